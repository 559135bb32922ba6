// The engine in a real window under Wine: the host drives the demo scene as the table view does;
// a screenshot of the settled scene shows the pictures that moved, faded and turned, and a click
// with synthetic input reaches the button's control.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include <cstdio>
#include <vector>

#include "testbed/enginehost/demo_scene.h"
#include "testbed/enginehost/engine_host_window.h"

namespace {

struct Shot {
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

// 0x00RRGGBB of a COLORREF.
uint32_t Rgb(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 3) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d =
        static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) {
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

// The time-out of the waits below: only a hang runs into it.
constexpr uint32_t kHang = 120000;

// Pumps until the button heard the click.
void WaitForClick(enginehost::EngineHostWindow& host, const demo::DemoScene& scene) {
  host.PumpUntil([&] { return scene.ButtonClicks() != 0; }, kHang);
}

// Pumps until the screen shows the colour at (x, y).
void WaitForColour(enginehost::EngineHostWindow& host, int32_t x, int32_t y, uint32_t colour) {
  host.PumpUntil(
      [&] {
        Shot shot;
        return host.Capture(&shot.pixels, &shot.w, &shot.h) && x < shot.w && y < shot.h && Near(shot.At(x, y), colour);
      },
      kHang);
}

// The clicks move the real pointer: the host's window goes away from the corner where the other
// window tests of the run (which share the display) put theirs, as far as it still fits the
// screen whole (also at the size the test gives it later), and above theirs.
void AwayFromTheCorner(enginehost::EngineHostWindow& host, int32_t widest, int32_t tallest) {
  RECT outer{0, 0, widest, tallest};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  const int32_t x = std::max<int32_t>(0, std::min<int32_t>(350, GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)));
  const int32_t y = std::max<int32_t>(0, std::min<int32_t>(310, GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)));
  SetWindowPos(host.Window(), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

class EngineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });
  }
  void TearDown() override { SetEngineClockSource(m_previous); }
  EngineClockSource m_previous = nullptr;
};

TEST_F(EngineHostTest, TheSettledSceneIsOnTheScreenAndAClickReachesTheButton) {
  auto* scene = new demo::DemoScene;
  {
    enginehost::HostOptions options;
    options.width = 800;
    options.height = 600;
    enginehost::EngineHostWindow host(scene, options);
    const DWORD created = GetTickCount();
    ASSERT_TRUE(host.Create("engine host test"));
    AwayFromTheCorner(host, 900, 660);
    EXPECT_GE(host.HoverTimer(), 19840323u);  // from the resource manager's timer ids
    // The known moment: every animation has ended and the last frame is on the screen.
    ASSERT_TRUE(host.PumpUntilSettled(demo::kSettledMs, kHang));

    Shot shot;
    ASSERT_TRUE(host.Capture(&shot.pixels, &shot.w, &shot.h));
    ASSERT_EQ(shot.w, 800);
    ASSERT_EQ(shot.h, 600);
    using namespace demo;
    EXPECT_TRUE(Near(shot.At(kMoverEndX, kMoverY), Rgb(kMoverColour)));
    EXPECT_TRUE(Near(shot.At(kMoverStartX - 20, kMoverY), Rgb(kBackground)));
    EXPECT_NEAR(static_cast<int>((shot.At(kFaderX, kFaderY) >> 8) & 0xFF), (0xFF + 0x20) / 2, 4);
    EXPECT_TRUE(Near(shot.At(kTurnerX, kTurnerY - 60), Rgb(kTurnerColour)));
    EXPECT_TRUE(Near(shot.At(kTurnerX + 60, kTurnerY), Rgb(kBackground)));
    EXPECT_TRUE(Near(shot.At(kButtonX, kButtonY), Rgb(kButtonColour)));
    // The animations were drawn as they ran (how many frames a loaded machine draws varies).
    EXPECT_GE(host.FramesDrawn(), 2u);
    // At most one frame per 30 ms of the run.
    EXPECT_LE(host.FramesDue(), (GetTickCount() - created) / 30 + 2);

    host.Click(kButtonX, kButtonY, false);
    WaitForClick(host, *scene);
    WaitForColour(host, kButtonX, kButtonY, Rgb(kPressedColour));
    EXPECT_EQ(scene->ButtonClicks(), 1);
    EXPECT_EQ(scene->SceneClicks(), 1);
    ASSERT_TRUE(host.Capture(&shot.pixels, &shot.w, &shot.h));
    EXPECT_TRUE(Near(shot.At(kButtonX, kButtonY), Rgb(kPressedColour)));

    // A larger window: the logical screen follows it and the new area is drawn.
    RECT frame{0, 0, 900, 660};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(host.Window(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The new size is taken and the window painted at it.
    const uint32_t before = host.Paints();
    host.PumpUntil(
        [&] { return scene->m_GameSet.m_ScreenLogicalWidth == 900 && host.Paints() > before && host.Settled(); },
        kHang);
    EXPECT_EQ(scene->m_GameSet.m_ScreenLogicalWidth, 900);
    EXPECT_EQ(scene->m_GameSet.m_ScreenDeviceHeight, 660);
    ASSERT_TRUE(host.Capture(&shot.pixels, &shot.w, &shot.h));
    ASSERT_EQ(shot.w, 900);
    EXPECT_TRUE(Near(shot.At(890, 650), Rgb(kBackground)));
    EXPECT_TRUE(Near(shot.At(kMoverEndX, kMoverY), Rgb(kMoverColour)));

    DestroyWindow(host.Window());
    host.PumpFor(50);
    EXPECT_TRUE(host.Destroyed());
    EXPECT_EQ(scene->GetCore()->GetItemCount(), 0);
  }
  delete scene;
}

TEST_F(EngineHostTest, AStretchedSceneTakesScaledInput) {
  auto* scene = new demo::DemoScene(780, 720);
  {
    enginehost::HostOptions options;  // 1024 x 768
    enginehost::EngineHostWindow host(scene, options);
    ASSERT_TRUE(host.Create("engine host stretched"));
    AwayFromTheCorner(host, 1024, 768);
    const DWORD t0 = GetTickCount();
    ASSERT_TRUE(host.PumpUntilSettled(demo::kSettledMs, kHang));
    std::printf("settle %lu ms: %u ticks, %u due, %u drawn, %u paints, average frame %d ms\n",
                GetTickCount() - t0, host.FrameTicks(), host.FramesDue(), host.FramesDrawn(),
                host.Paints(), scene->m_AverageFrameMs);
    Shot shot;
    ASSERT_TRUE(host.Capture(&shot.pixels, &shot.w, &shot.h));
    // The button's centre (400, 400) of 780 x 720 lands near (525, 427) of 1024 x 768.
    EXPECT_TRUE(Near(shot.At(525, 427), Rgb(demo::kButtonColour)));
    EXPECT_TRUE(Near(shot.At(1010, 750), Rgb(demo::kBackground)));
    host.Click(525, 427, true);
    WaitForClick(host, *scene);
    EXPECT_EQ(scene->ButtonClicks(), 1);
    DestroyWindow(host.Window());
    host.PumpFor(50);
  }
  delete scene;
}

}  // namespace
