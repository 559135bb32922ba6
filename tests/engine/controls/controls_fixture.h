// Shared set-up of the control and system-command tests: a system object on the headless
// presenter at 400 x 300 with a hand-moved clock, a recording sound platform, the engine log of
// the test's own folder, mouse helpers and small images written as .pps files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/tools/pps_writer.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_clock.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen_device.h"
#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_platform.h"
#include "engine/system/engine_host.h"
#include "engine/system/kestrix_system.h"
#include "tests/engine/resource/res_test_util.h"
#include "tests/engine/sound/sound_test_util.h"

namespace controlstest {

inline uint32_t g_now = 0;
inline uint32_t Clock() { return g_now; }

// A scene that records the messages that reach it without a target.
class RecordingScene : public KestrixSystem {
 public:
  int32_t OnUserMessage(int32_t type, void* data, int32_t target) override {
    heard.push_back(type);
    return 1;
  }
  std::vector<int32_t> heard;
};

struct ChatRecord : EngineHostServices {
  std::vector<std::string> lines;
  bool KillEngineTimers() override { return true; }
  void AppendChatText(const char* text) override { lines.push_back(text); }
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousClock = SetEngineClockSource(Clock);
    g_now = 5000;
    m_previousSound = SetSoundPlatform(&m_sound);
    SetEngineHostServices(&m_chat);
    m_log = std::make_unique<LogWatch>(m_dir.Root());
    m_scene = std::make_unique<RecordingScene>();
    m_scene->CanAttach();
    m_scene->InitGameSet();
    m_scene->CustomizeGameSet();
    m_scene->InitSystem();
    m_window.Allocate(400, 300);
    m_scene->InitScreen(&m_window, 400, 300);
  }
  void TearDown() override {
    m_scene->CleanupSystem();
    m_scene.reset();
    m_log.reset();
    SetEngineHostServices(nullptr);
    SetSoundPlatform(m_previousSound);
    SetEngineClockSource(m_previousClock);
  }

  // Frame-timer ticks 30 ms apart: messages, timed actions, a frame.
  void Tick(int32_t count = 1) {
    for (int32_t i = 0; i < count; ++i) {
      g_now += 30;
      m_scene->RunFrameTick();
    }
  }
  void PointerTo(int32_t x, int32_t y) {
    m_scene->OnMouseMove(0, x, y);
    m_scene->ProcessMessages();
  }
  void Press() {
    m_scene->OnLButtonDown(0, 0, 0);
    m_scene->ProcessMessages();
  }
  void Release() {
    m_scene->OnLButtonUp(0, 0, 0);
    m_scene->ProcessMessages();
  }
  void Click(int32_t x, int32_t y) {
    PointerTo(x, y);
    Press();
    Release();
  }
  EngineCore* Core() { return m_scene->GetCore(); }

  // An image of `frames` frames of w x h, frame f filled with colours[f] (blue, green, red),
  // registered under its name; returns its id.
  uint32_t MakeImage(const std::string& name, int w, int h,
                     const std::vector<uint32_t>& colours) {
    ppswriter::Image image;
    image.width = static_cast<uint16_t>(w);
    image.height = static_cast<uint16_t>(h);
    for (uint32_t c : colours) {
      ppswriter::Frame frame;
      for (int i = 0; i < w * h; ++i) {
        frame.pixels.insert(frame.pixels.end(),
                            {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255});
      }
      image.frames.push_back(frame);
    }
    const std::string path = m_dir.Path(name + ".pps");
    EXPECT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(image)));
    return ResourceManager::GetInstance()->RegisterFile(path.c_str(), name.c_str(), ".imge", 1, 0);
  }

  TempDir m_dir;
  std::unique_ptr<LogWatch> m_log;
  soundtest::RecordingPlatform m_sound;
  ChatRecord m_chat;
  HeadlessTarget m_window;
  std::unique_ptr<RecordingScene> m_scene;
  EngineClockSource m_previousClock = nullptr;
  SoundPlatform* m_previousSound = nullptr;
};

}  // namespace controlstest
