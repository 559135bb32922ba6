// Shared helpers of the engine core tests: a hand-moved clock, a recording engine object, a
// small screen with layers and a focus order, and a capture of the core's log lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/core_log.h"
#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"
#include "engine/render/screen_link.h"

namespace coretest {

inline uint32_t g_now = 0;
inline uint32_t TestClock() { return g_now; }

struct Received {
  int32_t receiver;  // control id of the receiving object at the time
  int32_t type;
  void* data;
};

// Everything that happened to the test objects, in order.
struct Journal {
  std::vector<Received> messages;
  std::vector<std::string> events;  // "cleanup:<tag>", "delete:<tag>"
};

class RecordingObject : public EngineObject {
 public:
  RecordingObject(Journal* journal, std::string tag, int32_t result = 1)
      : m_journal(journal), m_tag(std::move(tag)), m_result(result) {}
  ~RecordingObject() override { m_journal->events.push_back("delete:" + m_tag); }
  void Cleanup() override { m_journal->events.push_back("cleanup:" + m_tag); }
  int32_t HandleMessage(EngineMessage* message) override {
    m_journal->messages.push_back({GetControlId(), message->type, message->data});
    return m_result;
  }
  void SetResult(int32_t result) { m_result = result; }

 private:
  Journal* m_journal;
  std::string m_tag;
  int32_t m_result;
};

// Five layers of handles and the focus order of layer 4 (top last).
class FakeScreen : public ScreenLink {
 public:
  uint32_t AddItem(int32_t layer, const char*, int32_t itemId, ItemPlacement*, double, int32_t,
                   ItemContent*) override {
    if (layer < 0 || layer > 4) return 0;
    const uint32_t handle = ++m_lastHandle;
    m_entries[handle] = {layer, itemId};
    return handle;
  }
  void RemoveItem(int32_t, uint32_t handle) override {
    m_entries.erase(handle);
    RemoveFocus(handle);
  }
  int32_t ItemIdOfHandle(int32_t, uint32_t handle) override {
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? 0 : it->second.second;
  }
  int32_t SetItemInput(int32_t, uint32_t handle, int32_t flag) override {
    m_input[handle] = flag;
    return 1;
  }
  void SetFocus(uint32_t handle) override {
    RemoveFocus(handle);
    m_focus.push_back(handle);
  }
  void RemoveFocus(uint32_t handle) override {
    m_focus.erase(std::remove(m_focus.begin(), m_focus.end(), handle), m_focus.end());
  }
  int32_t GetFocusItem() override {
    return m_focus.empty() ? 0 : ItemIdOfHandle(4, m_focus.back());
  }
  size_t EntryCount() const { return m_entries.size(); }
  const std::vector<uint32_t>& FocusOrder() const { return m_focus; }

 private:
  uint32_t m_lastHandle = 0;
  std::map<uint32_t, std::pair<int32_t, int32_t>> m_entries;
  std::map<uint32_t, int32_t> m_input;
  std::vector<uint32_t> m_focus;
};

inline std::vector<std::string>* g_log = nullptr;
inline void CaptureLog(const char* line, void*) {
  if (g_log) g_log->push_back(line);
}

// A core with the test clock, a fake screen and the log captured.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    m_previousClock = SetEngineClockSource(TestClock);
    ReadClockMs();
    g_log = &m_log;
    SetCoreLogObserver(CaptureLog, nullptr);
    m_screen = new FakeScreen;
    m_core.SetScreen(m_screen);
  }
  void TearDown() override {
    SetCoreLogObserver(nullptr, nullptr);
    g_log = nullptr;
    SetEngineClockSource(m_previousClock);
  }

  // A registered object with a control record (as the system object registers its objects).
  RecordingObject* Register(const std::string& tag, int32_t result = 1) {
    auto* object = new RecordingObject(&m_journal, tag, result);
    EXPECT_EQ(m_core.RegisterObject(object), object);
    return object;
  }
  // A plain item on a layer.
  GraphicItem* Item(int32_t layer = 4) {
    GraphicItem* item = m_core.CreateItem(kItemPlain, "", 10, 10, 20, 20, 0.0, 1, 1, 1.0);
    item->AddToLayer(m_screen, layer);
    return item;
  }
  bool Deleted(const std::string& tag) const {
    return std::count(m_journal.events.begin(), m_journal.events.end(), "delete:" + tag) == 1;
  }
  // Moves the clock and runs one tick.
  void TickAt(uint32_t now) {
    g_now = now;
    m_core.Tick();
    m_ticked = true;
  }

  // Declared before the core, which may still report to them while it is destroyed.
  Journal m_journal;
  std::vector<std::string> m_log;
  EngineClockSource m_previousClock = nullptr;
  EngineCore m_core;
  FakeScreen* m_screen = nullptr;
  bool m_ticked = false;
};

}  // namespace coretest
