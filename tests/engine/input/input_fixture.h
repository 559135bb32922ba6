// A core with a real screen (headless target), an input manager made the way the system object
// makes it, a scene probe that receives the manager's own bindings, and probe controls on items.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/control_record.h"
#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/screen.h"
#include "engine/render/screen_device.h"

namespace inputtest {

struct Heard {
  std::string who;
  int32_t type;
  InputEvent event;  // copy of the data when it was an input record
};

class Probe : public ControlBase {
 public:
  Probe(std::vector<Heard>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  int32_t HandleMessage(EngineMessage* message) override {
    Heard heard{m_name, message->type, {}};
    if (message->data) heard.event = *static_cast<InputEvent*>(message->data);
    m_log->push_back(heard);
    return 1;
  }

 private:
  std::vector<Heard>* m_log;
  std::string m_name;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_target.Allocate(800, 600);
    m_screen = static_cast<Screen*>(m_core.GetScreen());
    m_screen->Init(&m_target, 800, 600);
    m_input = static_cast<InputManager*>(m_core.RegisterObject(new InputManager));
    m_core.SetInputManagerControl(m_input->GetControlId());
    m_scene = static_cast<Probe*>(m_core.RegisterObject(new Probe(&m_log, "S")));
    // The scene hears every event, wherever it happens.
    for (int32_t code = 1; code <= 23; ++code) {
      m_input->m_record->SetEventMessage(code, code, m_scene->GetControlId(), nullptr);
    }
  }

  // A probe control on a w x h item centred at (x, y), listening to the given codes.
  Probe* Control(const std::string& name, int32_t x, int32_t y, const std::set<int32_t>& codes,
                 int32_t layer = 4, int32_t w = 40, int32_t h = 40) {
    auto* probe = static_cast<Probe*>(m_core.RegisterObject(new Probe(&m_log, name)));
    GraphicItem* item = m_core.CreateItem(kItemPlain, name.c_str(), x, y, w, h, 0.0, 1, 1, 1.0);
    item->AddToLayer(m_screen, layer);
    probe->BindItem(item);
    for (int32_t code : codes) probe->SetEventMessage(code, 0, nullptr);
    return probe;
  }

  // Runs a script of raw input: "m x y", "ld", "lu", "rd", "ru", "md", "mu", "w delta",
  // "kd key", "ku key", "t" or "tN" (N hover ticks), "leave".
  void Run(const std::string& script) {
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
      if (op == "m") {
        int32_t x, y;
        in >> x >> y;
        m_input->OnMouseMove(x, y, 0);
      } else if (op == "ld") {
        m_input->OnLButtonDown(0, 0, 0);
      } else if (op == "lu") {
        m_input->OnLButtonUp(0, 0, 0);
      } else if (op == "rd") {
        m_input->OnRButtonDown(0, 0, 0);
      } else if (op == "ru") {
        m_input->OnRButtonUp(0, 0, 0);
      } else if (op == "md") {
        m_input->OnMButtonDown(0, 0, 0);
      } else if (op == "mu") {
        m_input->OnMButtonUp(0, 0, 0);
      } else if (op == "w") {
        int32_t delta;
        in >> delta;
        m_input->OnMouseWheel(0, 0, delta, 0);
      } else if (op == "kd") {
        int32_t key;
        in >> key;
        m_input->OnKeyDown(key, 1, 0);
      } else if (op == "ku") {
        int32_t key;
        in >> key;
        m_input->OnKeyUp(key, 1, 0);
      } else if (op == "leave") {
        m_input->OnMouseLeave();
      } else if (op[0] == 't') {
        const int32_t n = op.size() > 1 ? std::stoi(op.substr(1)) : 1;
        for (int32_t i = 0; i < n; ++i) m_input->OnHoverTick(0);
      } else {
        ADD_FAILURE() << "unknown step " << op;
      }
    }
  }

  // The log as "S4 A4 ...", only the given codes.
  std::string Log(const std::set<int32_t>& codes) const {
    std::string out;
    for (const auto& h : m_log) {
      if (!codes.count(h.type)) continue;
      if (!out.empty()) out += ' ';
      out += h.who + std::to_string(h.type);
    }
    return out;
  }

  HeadlessTarget m_target;
  std::vector<Heard> m_log;
  EngineCore m_core;
  Screen* m_screen = nullptr;
  InputManager* m_input = nullptr;
  Probe* m_scene = nullptr;
};

}  // namespace inputtest
