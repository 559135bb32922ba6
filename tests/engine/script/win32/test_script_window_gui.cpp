// A script drives items in a real window under Wine: the script text is registered as a script
// resource and loaded by the resource manager, started at the game's start, moves a square in
// steps with waits on the real clock (its bound child following), draws text on a canvas, starts
// a second script in parallel that leaves a half-transparent square; the screenshot of the settled
// window shows it all.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/screen.h"
#include "engine/script/script_system.h"
#include "engine/util/paths.h"
#include "testbed/enginehost/engine_host_window.h"

namespace {

constexpr uint32_t kBackground = 0x202020;  // COLORREF

const char* kScripts =
    "脚本开始 main();\r\n"
    "a = 创建平面(60, 60, 颜色(255, 0, 0));\r\n"
    "操作实体(a, 坐标, 100, 100, 显示, 图层, 5);\r\n"
    "b = 创建平面(20, 20, 颜色(0, 0, 255));\r\n"
    "操作实体(b, 坐标, 100, 100, 显示, 图层, 6);\r\n"
    "绑定实体(a, b);\r\n"
    "// ten steps of 20 pixels, one every 30 ms\r\n"
    "从(i = 0; i < 10; i = i + 1){\r\n"
    "  操作实体(a, 位移, 20, 0);\r\n"
    "  等待(30);\r\n"
    "}\r\n"
    "t = 创建平面(120, 30, 0);\r\n"
    "操作平面(t, 文字, 4, 4, \"<color=65535>中文\");\r\n"
    "操作实体(t, 坐标, 100, 300, 显示);\r\n"
    "并行;\r\n"
    "corner(颜色(0, 255, 0));\r\n"
    "脚本结束;\r\n"
    "脚本开始 corner(colour);\r\n"
    "等待(50);\r\n"
    "c = 创建平面(40, 40, colour);\r\n"
    "操作实体(c, 坐标, 500, 300, 半透明, 0.5, 显示);\r\n"
    "脚本结束;\r\n";

class ScriptWindowScene : public KestrixSystem {
 public:
  explicit ScriptWindowScene(std::string file) : m_file(std::move(file)) {}
  void LoadResources() override {
    m_resource = ResourceManager::GetInstance()->RegisterFile(m_file.c_str(), "scripts", ".script",
                                                              1, 0);
  }
  void OnGameStart() override {
    if (Screen* screen = GetEngineScreen()) screen->SetBackgroundColor(kBackground, 1);
    if (ScriptSystem* scripts = GetScriptSystem()) m_started = scripts->StartScript("main", "");
  }
  uint32_t m_resource = 0;
  int32_t m_started = 0;

 private:
  std::string m_file;
};

uint32_t Rgb(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 4) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) {
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ScriptWindow, AScriptMovesItemsInARealWindow) {
  EngineClockSource previous =
      SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });
  const std::string file =
      std::string(GetModuleFolder()) + "script-window-" + std::to_string(GetCurrentProcessId()) + ".qzs";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(kScripts, 1, std::strlen(kScripts), f);
  std::fclose(f);

  auto* scene = new ScriptWindowScene(file);
  {
    enginehost::HostOptions options;
    options.width = 640;
    options.height = 400;
    enginehost::EngineHostWindow host(scene, options);
    ASSERT_TRUE(host.Create("script window test"));
    ScriptSystem* scripts = scene->GetScriptSystem();
    ASSERT_NE(scripts, nullptr);
    EXPECT_NE(scene->m_resource, 0u);
    EXPECT_EQ(scripts->GetLoadedCount(), 2);
    EXPECT_EQ(scene->m_started, kScriptWaiting);
    // The main script waits ten times, then the corner script waits once.
    const DWORD start = GetTickCount();
    // Until both have ended and what they moved is drawn and painted; the limit only catches a hang.
    ASSERT_TRUE(host.PumpUntil([&] { return scripts->GetRunningCount() == 0 && host.Settled(); }, 120000));
    EXPECT_GE(GetTickCount() - start, 250u);  // ten waits of 30 ms on the real clock

    std::vector<uint32_t> shot;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(host.Capture(&shot, &w, &h));
    ASSERT_EQ(w, 640);
    auto at = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(y) * w + x]; };
    EXPECT_TRUE(Near(at(300 - 25, 100), Rgb(0x0000FF)));   // the red square moved 200 pixels
    EXPECT_TRUE(Near(at(300, 100), Rgb(0xFF0000)));        // its blue child came along
    EXPECT_TRUE(Near(at(100, 100), Rgb(kBackground)));     // where it started
    // Half of the green square over the background.
    EXPECT_TRUE(Near(at(500, 300), (((0xFF + 0x20) / 2) << 8) | (0x20 / 2 << 16) | 0x20 / 2, 8))
        << std::hex << at(500, 300);
    // The text the script drew with the renderer's GDI glyphs, yellow by its tag.
    int yellow = 0;
    for (int32_t y = 285; y < 315; ++y) {
      for (int32_t x = 40; x < 160; ++x) yellow += Near(at(x, y), 0xFFFF00, 16) ? 1 : 0;
    }
    EXPECT_GT(yellow, 20);
    DestroyWindow(host.Window());
    host.PumpFor(50);
  }
  delete scene;
  std::remove(file.c_str());
  SetEngineClockSource(previous);
}

}  // namespace
