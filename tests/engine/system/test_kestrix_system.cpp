// The system object on the headless presenter: start-up, the per-tick cycle drawing a frame into
// memory and onto the "window", stretching, resizing, input forwarding, the scene services and
// cleanup.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/control_record.h"
#include "engine/core/engine_clock.h"
#include "engine/input/input_manager.h"
#include "engine/render/screen.h"
#include "engine/render/screen_device.h"
#include "engine/resource/resource_manager.h"
#include "engine/system/engine_host.h"
#include "engine/system/kestrix_system.h"
#include "engine/util/engutil.h"
#include "testbed/enginehost/demo_scene.h"
#include "assets/tools/pps_writer.h"
#include "tests/engine/resource/res_test_util.h"

namespace {

uint32_t g_now = 0;
uint32_t Clock() { return g_now; }

// Engine pixel (0xAARRGGBB) of a COLORREF.
uint32_t Px(uint32_t colour) {
  return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }
// The window pixel matches the colour within a small rounding of the blitters.
::testing::AssertionResult Shows(const HeadlessTarget& window, int32_t x, int32_t y,
                                 uint32_t colour) {
  const uint32_t got = window.Pixel(x, y), want = Px(colour);
  for (int shift = 0; shift < 24; shift += 8) {
    const int d =
        static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (d < -2 || d > 2) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                           << Rgb(got) << ", not " << Rgb(want);
    }
  }
  return ::testing::AssertionSuccess();
}

struct HostRecord : EngineHostServices {
  int32_t kills = 0;
  std::vector<std::string> chat;
  bool KillEngineTimers() override {
    ++kills;
    return true;
  }
  void AppendChatText(const char* text) override { chat.push_back(text); }
};

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetEngineClockSource(Clock);
    g_now = 5000;
    SetEngineHostServices(&m_host);
  }
  void TearDown() override {
    SetEngineHostServices(nullptr);
    SetEngineClockSource(m_previous);
    SetMainWindowVisibleQuery(nullptr);
  }

  // The host's start-up, as the table view does it.
  void Attach(KestrixSystem& system, int32_t w, int32_t h) {
    ASSERT_EQ(system.CanAttach(), 1);
    system.InitGameSet();
    system.CustomizeGameSet();
    system.InitSystem();
    m_window.Allocate(w, h);
    system.InitScreen(&m_window, w, h);
    system.LoadCursors();
    system.LoadResources();
    system.OnGlobalInit();
    system.OnGameStart();
    system.OnLayout();
  }
  // Frame-timer ticks every `step` ms up to `until`; each drawn frame is painted.
  int32_t RunUntil(KestrixSystem& system, uint32_t until, uint32_t step = 10) {
    int32_t frames = 0;
    for (; g_now <= until; g_now += step) {
      if (system.RunFrameTick()) {
        ++frames;
        system.Paint(&m_window);
      }
    }
    return frames;
  }

  EngineClockSource m_previous = nullptr;
  HostRecord m_host;
  HeadlessTarget m_window;
};

TEST_F(SystemTest, StartUpMakesTheInputManagerAndSettings) {
  KestrixSystem system;
  EXPECT_EQ(system.InitGameSet(), 0);
  EXPECT_EQ(system.m_GameSet.m_MouseMoveSpeed, 5);
  system.InitSystem();
  ASSERT_NE(system.GetInputManager(), nullptr);
  EXPECT_EQ(system.GetCore()->GetInputManagerControl(), system.GetInputManager()->GetControlId());
  EXPECT_EQ(FindInputManager(system.GetCore()), system.GetInputManager());
  EXPECT_EQ(system.GetCore()->GetActionStep(), 30);
  EXPECT_EQ(system.GetEngineScreen()->GetPixelMode(), 1);
  EXPECT_EQ(system.IsReady(), 0);
  // Painting before the screen exists does nothing.
  HeadlessTarget window;
  window.Allocate(4, 4);
  EXPECT_EQ(system.Paint(&window), 0);
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// The vtable slot of a virtual member function (the common C++ ABI of GCC on x86 keeps the slot's
// byte offset plus one in a pointer to a virtual member).
template <typename F>
long Slot(F f) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adjust;
  } raw;
  static_assert(sizeof(f) == sizeof(raw), "pointer to member layout");
  std::memcpy(&raw, &f, sizeof raw);
  return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}

// Scenes override the hooks by slot: their order after the object's own operations is fixed,
// counted from the object's first operation after the destructor (the core's Cleanup hook).
TEST(SystemSlots, TheHooksAndControlOperationsKeepTheirOrder) {
  using K = KestrixSystem;
  const long base = Slot(&K::Cleanup) - 1;
  const std::vector<long> hooks = {Slot(&K::Destruct),
                                   Slot(&K::HandleMessage),
                                   Slot(&K::SetCore),
                                   Slot(&K::OnCreate),
                                   Slot(&K::Destroy),
                                   Slot(&K::SetSystemCursor),
                                   Slot(&K::SetCursorResource),
                                   Slot(&K::CanAttach),
                                   Slot(&K::InitGameSet),
                                   Slot(&K::CustomizeGameSet),
                                   Slot(&K::LoadCursors),
                                   Slot(&K::LoadResources),
                                   Slot(&K::OnGlobalInit),
                                   Slot(&K::OnGameStart),
                                   Slot(&K::OnTimer),
                                   Slot(&K::OnUserMessage),
                                   Slot(&K::OnCleanup),
                                   Slot(&K::OnLayout),
                                   Slot(&K::OnFrame),
                                   Slot(&K::SpareHook),
                                   Slot(&K::InitDefaultFont),
                                   Slot(&K::BuildMessageBox),
                                   Slot(&K::OnConsoleCommand),
                                   Slot(&K::OnMouseLeave),
                                   Slot(&K::OnMouseEnter),
                                   Slot(&K::OnSize),
                                   Slot(&K::OnDrawOverlay),
                                   Slot(&K::OnHiddenCommand),
                                   Slot(&K::ShowHint),
                                   Slot(&K::HideHint),
                                   Slot(&K::CreateScriptSystem),
                                   Slot(&K::TakeRedrawFlag),
                                   Slot(&K::OnMouseMove),
                                   Slot(&K::OnMouseWheel),
                                   Slot(&K::OnMButtonUp),
                                   Slot(&K::OnMButtonDown),
                                   Slot(&K::OnLButtonUp),
                                   Slot(&K::OnLButtonDown),
                                   Slot(&K::OnRButtonUp),
                                   Slot(&K::OnRButtonDown),
                                   Slot(&K::OnKeyDown),
                                   Slot(&K::OnKeyUp),
                                   Slot(&K::OnHoverTimer)};
  ASSERT_EQ(hooks.size(), 43u);  // slots 2 to 44 of the 45
  for (size_t i = 0; i < hooks.size(); ++i) EXPECT_EQ(hooks[i] - base, static_cast<long>(i) + 2);

  using C = ControlBase;
  const long cbase = Slot(&C::Cleanup) - 1;
  const std::vector<long> ops = {Slot(&C::BindItem),
                                 Slot(&C::MoveBy),
                                 Slot(&C::MoveTo),
                                 Slot(&C::SetZ),
                                 Slot(&C::SetSize),
                                 Slot(&C::Scale),
                                 Slot(&C::SetAlpha),
                                 Slot(&C::SetDrawFlags),
                                 Slot(&C::SetClipRect),
                                 Slot(&C::RotateBy),
                                 Slot(&C::SetAngle),
                                 Slot(&C::RotateAboutPoint),
                                 Slot(&C::Show),
                                 Slot(&C::Hide),
                                 Slot(&C::Enable),
                                 Slot(&C::SetFocus),
                                 Slot(&C::KillFocus),
                                 Slot(&C::SetKeyTarget),
                                 Slot(&C::ClearKeyTarget),
                                 Slot(&C::SetParentControl),
                                 Slot(&C::SetParentRecord),
                                 Slot(&C::SetEventMessage),
                                 Slot(&C::CheckHover)};
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i] - cbase, static_cast<long>(i) + 9);
}
#endif

TEST_F(SystemTest, FramesAreDueEveryActionStepAcrossTheClockWrap) {
  KestrixSystem system;
  system.InitSystem();
  g_now = 0xFFFFFFF0u;
  EXPECT_EQ(system.IsFrameDue(), 1);  // the first tick always draws
  g_now += 29;
  EXPECT_EQ(system.IsFrameDue(), 0);
  g_now += 1;  // 30 ms later, past the wrap
  EXPECT_EQ(system.IsFrameDue(), 1);
  g_now += 30;
  EXPECT_EQ(system.IsFrameDue(), 1);
}

TEST_F(SystemTest, TheAverageFrameTimeCountsTheLastHundredFrames) {
  struct Slow : KestrixSystem {
    uint32_t cost = 40;
    void OnFrame() override { g_now += cost; }  // each frame takes `cost` ms
  } system;
  Attach(system, 64, 48);
  EXPECT_EQ(system.RunFrameTick(), 1);    // due, nothing dirty
  EXPECT_EQ(system.m_AverageFrameMs, 0);  // 40 / 100: the unwritten entries count as 0
  for (int i = 1; i < 3; ++i) {
    g_now += 30;
    system.RunFrameTick();
  }
  EXPECT_EQ(system.m_AverageFrameMs, 1);  // 120 / 100
  for (int i = 3; i < 100; ++i) {
    g_now += 30;
    system.RunFrameTick();
  }
  EXPECT_EQ(system.m_AverageFrameMs, 40);
  system.cost = 140;  // the ring wraps: the oldest entries go first
  for (int i = 0; i < 50; ++i) {
    g_now += 30;
    system.RunFrameTick();
  }
  EXPECT_EQ(system.m_AverageFrameMs, 90);
  // The redraw flag is taken once per change.
  system.InvalidateScreen();
  EXPECT_GE(system.Render(), 0);
  EXPECT_EQ(system.TakeRedrawFlag(), 1);
  EXPECT_EQ(system.TakeRedrawFlag(), 0);
}

TEST_F(SystemTest, TheDemoSceneSettlesIntoItsFrame) {
  demo::DemoScene scene;
  Attach(scene, 800, 600);
  const int32_t frames = RunUntil(scene, 5000 + demo::kSettledMs);
  EXPECT_GT(frames, 40);
  EXPECT_LE(frames, 51);  // at most one frame per 30 ms
  using namespace demo;
  EXPECT_TRUE(Shows(m_window, kMoverEndX, kMoverY, kMoverColour));
  EXPECT_TRUE(Shows(m_window, kMoverStartX - 20, kMoverY, kBackground));
  // Half the green over the background.
  const uint32_t faded = m_window.Pixel(kFaderX, kFaderY);
  EXPECT_NEAR(static_cast<int>((faded >> 8) & 0xFF), (0xFF + 0x20) / 2, 3);
  // The bar stands upright: above its centre it is blue, beside it background.
  EXPECT_TRUE(Shows(m_window, kTurnerX, kTurnerY - 60, kTurnerColour));
  EXPECT_TRUE(Shows(m_window, kTurnerX + 60, kTurnerY, kBackground));
  EXPECT_TRUE(Shows(m_window, kButtonX, kButtonY, kButtonColour));
  EXPECT_EQ(scene.GetCore()->GetActionCount(), 0);
  // Nothing moves any more: the due frames draw nothing.
  EXPECT_EQ(scene.Render(), -1);
}

TEST_F(SystemTest, AClickOnTheButtonRaisesItsEventAndRepaints) {
  demo::DemoScene scene;
  Attach(scene, 800, 600);
  RunUntil(scene, 5200);
  scene.OnMouseMove(0, demo::kButtonX, demo::kButtonY);
  scene.OnLButtonDown(0, demo::kButtonX, demo::kButtonY);
  scene.OnLButtonUp(0, demo::kButtonX, demo::kButtonY);
  RunUntil(scene, 5300);
  EXPECT_EQ(scene.ButtonClicks(), 1);
  EXPECT_EQ(scene.SceneClicks(), 1);
  EXPECT_TRUE(Shows(m_window, demo::kButtonX, demo::kButtonY, demo::kPressedColour));
}

TEST_F(SystemTest, FullRedrawAndDirtyRectanglesPaintTheSameFrame) {
  // The same second of the scene with twelve moving sprites, drawn each way.
  std::vector<uint8_t> frames[2];
  for (int full = 0; full < 2; ++full) {
    g_now = 5000;
    ReadClockMs();
    demo::DemoScene scene(0, 0, 12);
    Attach(scene, 640, 480);
    scene.SetFullRedraw(full);
    RunUntil(scene, 6000);
    frames[full] = m_window.bits;
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

// The host repaints only what the drawn frames changed, as the window's update region: the
// window then shows what painting the whole device rectangle after every frame shows. The first
// frame, and those drawn with the overlay or just after it, change the whole rectangle.
TEST_F(SystemTest, PaintingWhatChangedLeavesTheWindowAsAWholePaint) {
  std::vector<uint8_t> windows[2];
  int partial = 0;
  for (int whole = 0; whole < 2; ++whole) {
    g_now = 5000;
    ReadClockMs();
    demo::DemoScene scene(0, 0, 12);
    Attach(scene, 640, 480);
    const RectI device{0, 0, 640, 480};
    std::vector<RectI> changed;
    scene.TakeChangedDeviceRects(&changed);
    EXPECT_EQ(changed, std::vector<RectI>{device});
    for (; g_now <= 6200; g_now += 10) {
      if (g_now == 5600) EXPECT_EQ(scene.OnConsoleCommand("/showfps"), 1);
      if (g_now == 5700) EXPECT_EQ(scene.OnConsoleCommand("/hidefps"), 1);
      if (scene.RunFrameTick() != 2) continue;
      scene.TakeChangedDeviceRects(&changed);
      const bool all = changed == std::vector<RectI>{device};
      if (g_now >= 5600 && g_now < 5740) EXPECT_TRUE(all) << g_now;
      if (!whole) {
        partial += all ? 0 : 1;
        m_window.paintClip = changed;
      }
      scene.Paint(&m_window);
      m_window.paintClip.clear();
    }
    windows[whole] = m_window.bits;
  }
  EXPECT_GT(partial, 20);
  EXPECT_TRUE(windows[0] == windows[1]);
}

TEST_F(SystemTest, AFixedLogicalSizeIsStretchedAndPointerMovesScaled) {
  demo::DemoScene scene(780, 720);
  Attach(scene, 1024, 768);
  EXPECT_EQ(scene.m_GameSet.m_ScreenLogicalWidth, 780);
  RunUntil(scene, 5000 + demo::kSettledMs);
  // The button's centre (400, 400) lands at (400 * 1024 / 780, 400 * 768 / 720).
  EXPECT_TRUE(Shows(m_window, 525, 426, demo::kButtonColour));
  EXPECT_TRUE(Shows(m_window, 1000, 700, demo::kBackground));

  scene.OnMouseMove(0, 512, 384);
  EXPECT_EQ(scene.GetInputManager()->Event().x, 390);
  EXPECT_EQ(scene.GetInputManager()->Event().y, 360);
  scene.OnMouseWheel(0, 120, 512, 384);  // wheel coordinates are not scaled (nor used)
  EXPECT_EQ(scene.GetInputManager()->Event().x, 390);

  // A resize with a fixed logical size rebuilds only the stretch DC.
  HeadlessTarget bigger;
  bigger.Allocate(1280, 960);
  EXPECT_EQ(scene.OnSize(&bigger, 1280, 960), 1);
  EXPECT_EQ(scene.m_GameSet.m_ScreenLogicalWidth, 780);
  EXPECT_EQ(scene.m_GameSet.m_ScreenDeviceWidth, 1280);
}

TEST_F(SystemTest, ResizeFollowsTheWindowWithoutAFixedSize) {
  demo::DemoScene scene;
  Attach(scene, 400, 300);
  RunUntil(scene, 5100);
  HeadlessTarget bigger;
  bigger.Allocate(600, 500);
  EXPECT_GE(scene.OnSize(&bigger, 600, 500), 0);
  EXPECT_EQ(scene.m_GameSet.m_ScreenLogicalWidth, 600);
  m_window = bigger;
  RunUntil(scene, 5000 + demo::kSettledMs + 200);
  EXPECT_TRUE(Shows(m_window, demo::kButtonX, demo::kButtonY, demo::kButtonColour));
  EXPECT_TRUE(Shows(m_window, 590, 490, demo::kBackground));

  // Without a fixed size the logical size copies the device size.
  scene.SetLogicalSize(&bigger, 10, 10, 0);
  EXPECT_EQ(scene.m_GameSet.m_ScreenLogicalWidth, 600);
  EXPECT_EQ(scene.m_GameSet.m_ScreenLogicalHeight, 500);
}

TEST_F(SystemTest, AHiddenMainWindowDrawsNothingAndKeepsTheLastFrame) {
  demo::DemoScene scene;
  Attach(scene, 400, 300);
  RunUntil(scene, 5100);
  const std::vector<uint8_t> before = m_window.bits;
  SetMainWindowVisibleQuery([] { return false; });
  RunUntil(scene, 5400);
  EXPECT_EQ(m_window.bits, before);
  SetMainWindowVisibleQuery(nullptr);
  RunUntil(scene, 5600);
  EXPECT_NE(m_window.bits, before);
}

TEST_F(SystemTest, TheFpsOverlayIsPaintedFromItsOwnDc) {
  demo::DemoScene scene;
  Attach(scene, 400, 300);
  EXPECT_EQ(scene.OnConsoleCommand("/showfps"), 1);
  EXPECT_EQ(scene.OnConsoleCommand("/showfps "), 0);
  EXPECT_EQ(scene.OnConsoleCommand("/ShowFps"), 0);
  RunUntil(scene, 5100);
  EXPECT_EQ(Rgb(m_window.Pixel(1, 1)), 0xFF0000u);  // red text at (0, 0)
  EXPECT_EQ(scene.OnConsoleCommand("/hidefps"), 1);
  scene.InvalidateScreen();
  RunUntil(scene, 5200);
  EXPECT_TRUE(Shows(m_window, 1, 1, demo::kBackground));
  // The other switches, and the end of the program through the main window.
  EXPECT_EQ(scene.OnConsoleCommand("/invalidate fullscreen"), 1);
  EXPECT_EQ(scene.GetEngineScreen()->GetFullRedraw(), 1);
  EXPECT_EQ(scene.OnConsoleCommand("/invalidate need"), 1);
  EXPECT_EQ(scene.GetEngineScreen()->GetFullRedraw(), 0);
  RecordingPlatform platform;
  ResourceManager::GetInstance()->SetPlatform(&platform);
  EXPECT_EQ(scene.OnConsoleCommand("/endgame"), 1);
  ResourceManager::GetInstance()->SetPlatform(nullptr);
  EXPECT_EQ(platform.quitCodes, (std::vector<int>{0}));
  EXPECT_EQ(scene.OnConsoleCommand("/nosuchcommand"), 0);
}

TEST_F(SystemTest, MessagesPostedWhileDrainingAreHandledInTheSameCall) {
  struct Relay : KestrixSystem {
    std::vector<int32_t> seen;
    int32_t OnUserMessage(int32_t type, void*, int32_t) override {
      seen.push_back(type);
      if (type == 500) GetCore()->PostSystemMessage(501, nullptr);
      return 1;
    }
  } system;
  system.InitSystem();
  system.GetCore()->PostSystemMessage(500, nullptr);
  // A message for a control that does not exist: its block is freed, not leaked.
  system.GetCore()->PostMessage(12345, 600, NewMessageData(16), 1);
  system.ProcessMessages();
  EXPECT_EQ(system.seen, (std::vector<int32_t>{500, 501}));
  EXPECT_EQ(system.GetCore()->GetMessageCount(), 0);
  // Unknown system commands are answered and freed.
  EXPECT_EQ(system.SystemCommand(33, nullptr, 0), 1);
  EXPECT_EQ(system.SystemCommand(84, nullptr, 0), 0);
}

TEST_F(SystemTest, ASlotsOwnBlockReachesTheSceneEveryTimeAndStaysWithTheSlot) {
  struct Scene : KestrixSystem {
    std::vector<std::string> seen;
    int32_t OnUserMessage(int32_t type, void* data, int32_t) override {
      if (type == 600) seen.push_back(static_cast<const char*>(data));
      return 1;  // "handled": the loop frees what is not a slot's own
    }
  };
  char* block = static_cast<char*>(NewMessageData(8));
  std::strcpy(block, "moved");
  {
    Scene scene;
    Attach(scene, 320, 240);
    // Bound with its own data and no target: the scene hears it wherever the pointer moves.
    scene.GetInputManager()->m_record->SetEventMessage(kEventMove, 600, 0, block);
    for (int32_t x = 10; x < 13; ++x) {
      scene.OnMouseMove(0, x, 10);
      scene.ProcessMessages();
    }
    EXPECT_EQ(scene.seen, (std::vector<std::string>{"moved", "moved", "moved"}));
    // One more still queued when the scene goes: the destructor leaves it to the slot, too.
    scene.OnMouseMove(0, 20, 10);
  }
  EXPECT_STREQ(block, "moved");
  EXPECT_FALSE(TakeBackSlotBlock(block));  // no loan left over
  FreeMessageData(block);
}

TEST_F(SystemTest, ShowAndMoveRecheckTheHover) {
  demo::DemoScene scene;
  Attach(scene, 800, 600);
  RunUntil(scene, 5100);
  GraphicItem* button = scene.Button()->BoundItem();
  scene.OnMouseMove(0, demo::kButtonX, demo::kButtonY);
  ASSERT_EQ(scene.GetInputManager()->Event().hoveredItem, button->GetId());
  EXPECT_EQ(scene.MoveItemTo(button, demo::kButtonX + 10, demo::kButtonY), 1);  // still under
  EXPECT_EQ(scene.MoveItemTo(button, 100, 500), 0);  // away: the recheck drops the hover
  EXPECT_EQ(scene.GetInputManager()->Event().hoveredItem, 0);
  EXPECT_EQ(scene.MoveItemBy(button, demo::kButtonX - 100, demo::kButtonY - 500), 0);
  // Moving it back under the pointer does not recheck; showing it does.
  EXPECT_EQ(scene.GetInputManager()->Event().hoveredItem, 0);
  scene.ShowItem(button, 0);
  scene.ShowItem(button, 1);
  EXPECT_EQ(scene.GetInputManager()->Event().hoveredItem, button->GetId());
  scene.ShowItem(button, 0);
  EXPECT_EQ(scene.GetInputManager()->Event().hoveredItem, 0);
  scene.ShowItem(nullptr, 1);
  EXPECT_EQ(scene.MoveItemTo(nullptr, 1, 1), 0);
}

TEST_F(SystemTest, PendingDeletesCancelThenDelete) {
  demo::DemoScene scene;
  Attach(scene, 400, 300);
  CanvasItem* a = scene.Square(2, 50, 50, 10, 10, 0xFF, 1);
  const int32_t id = a->GetId();
  scene.ApplyMove(a, 0, 300, 50, 1, 0, 777, nullptr, 0);
  scene.AddPendingDelete(id);
  scene.AddPendingDelete(99999);  // gone already: only the cancellation is queued
  const int32_t pending = scene.GetCore()->GetPendingCount();
  scene.DeletePendingItems();
  EXPECT_EQ(scene.GetCore()->GetPendingCount(), pending + 3);
  RunUntil(scene, 5200);
  EXPECT_EQ(scene.FindItem(id), nullptr);
}

TEST_F(SystemTest, DrawImageOnCanvasRefusesMissingTargets) {
  demo::DemoScene scene;
  Attach(scene, 400, 300);
  ImageFrame frame{};
  EXPECT_EQ(scene.DrawImageOnCanvas(4242, 0, 0, 0, 0, frame, 0.0, 1.0, 0xFF00FF, 0), 0);
  CanvasItem* canvas = scene.Square(2, 50, 50, 20, 20, 0xFF, 1);
  EXPECT_EQ(scene.DrawImageOnCanvas(canvas->GetId(), 0, 0, 0, 0, frame, 0.0, 1.0, 0xFF00FF, 0), 0);
}

TEST_F(SystemTest, DrawImageOnCanvasPlacesTheFrameByItsCorner) {
  TempDir dir;
  ppswriter::Image image;
  image.width = 4;
  image.height = 4;
  ppswriter::Frame red;
  for (int i = 0; i < 16; ++i) red.pixels.insert(red.pixels.end(), {0, 0, 255, 255});
  image.frames.push_back(red);
  const std::string path = dir.Path("dot.pps");
  ASSERT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(image)));
  demo::DemoScene scene;
  Attach(scene, 400, 300);
  const uint32_t id =
      ResourceManager::GetInstance()->RegisterFile(path.c_str(), "dot", ".imge", 1, 0);
  ImageFrame frame{};
  scene.GetImageFrame(&frame, id, 0);
  ASSERT_EQ(frame.width, 4);
  CanvasItem* canvas = scene.Square(2, 100, 100, 20, 20, 0x000000, 1);
  const uint32_t* pixels = canvas->GetPixels();
  // Width and height 0: the centre is the corner itself and the frame keeps its size.
  EXPECT_EQ(scene.DrawImageOnCanvas(canvas->GetId(), 6, 6, 0, 0, frame, 0.0, 1.0, 0xFF00FF, 0),
            999999);
  auto isRed = [](uint32_t p) { return ((p >> 16) & 0xFF) >= 250 && (p & 0xFFFF) == 0; };
  EXPECT_TRUE(isRed(pixels[4 * 20 + 4]));
  EXPECT_TRUE(isRed(pixels[7 * 20 + 7]));
  EXPECT_EQ(pixels[8 * 20 + 8] & 0xFFFFFF, 0u);
  EXPECT_EQ(pixels[3 * 20 + 3] & 0xFFFFFF, 0u);
  // Wholly left of the canvas: nothing drawn.
  const std::vector<uint32_t> before(pixels, pixels + 400);
  EXPECT_EQ(scene.DrawImageOnCanvas(canvas->GetId(), -10, 6, 0, 0, frame, 0.0, 1.0, 0xFF00FF, 0),
            0);
  EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 400), before);
  // Numbers at the ends of the range (a script's) draw nothing and overflow nothing.
  const int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  EXPECT_EQ(scene.DrawImageOnCanvas(canvas->GetId(), kMax, kMax, kMax, kMax, frame, 0.0, 1.0,
                                    0xFF00FF, 0),
            0);
  EXPECT_EQ(scene.DrawImageOnCanvas(canvas->GetId(), kMin, kMin, kMax, kMax, frame, 30.0, 1.0,
                                    0xFF00FF, 0),
            0);
  EXPECT_EQ(
      scene.DrawImageOnCanvas(canvas->GetId(), kMin, 0, -5, kMin, frame, 0.0, 1.0, 0xFF00FF, 0), 0);
  EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 400), before);
  scene.CleanupSystem();
}

TEST_F(SystemTest, DebugCommandsPrintMoveAndScrollByTheInputRecord) {
  demo::DemoScene scene;
  Attach(scene, 800, 600);
  InputEvent event{};
  event.x = 123;
  event.y = 45;
  event.hoveredControl = scene.Button()->GetControlId();
  EXPECT_EQ(scene.SystemCommand(82, &event, 0), 1);
  EXPECT_EQ(m_host.chat,
            (std::vector<std::string>{
                "MousePoint:(123,45)\r\n",
                std::string("GetObject:") + std::to_string(event.hoveredControl) + "\r\n"}));
  EXPECT_EQ(scene.SystemCommand(83, &event, 0), 1);
  EXPECT_EQ(scene.Button()->BoundItem()->GetX(), 123);
  EXPECT_EQ(scene.Button()->BoundItem()->GetY(), 45);
  // Looks and moves of the hovered control's item.
  EXPECT_EQ(scene.SystemCommand(38, &event, 0), 1);
  EXPECT_DOUBLE_EQ(scene.Button()->BoundItem()->GetAlpha(), 0.8);
  event.dx = 3;
  event.dy = -2;
  EXPECT_EQ(scene.SystemCommand(45, &event, 0), 1);
  EXPECT_EQ(scene.Button()->BoundItem()->GetX(), 126);
  EXPECT_EQ(scene.Button()->BoundItem()->GetY(), 43);
  EXPECT_EQ(scene.SystemCommand(45, nullptr, 0), 1);  // no record: nothing

  // The edge scroll of a world larger than the view.
  Screen* screen = scene.GetEngineScreen();
  screen->SetWorldSize(1600, 600);
  Viewport before{}, after{};
  screen->GetViewport(&before);
  event.x = 795;
  EXPECT_EQ(scene.SystemCommand(86, &event, 0), 1);
  screen->GetViewport(&after);
  EXPECT_EQ(after.centreX, before.centreX + 5);
  event.x = 790;  // not within 10 of the edge
  scene.SystemCommand(86, &event, 0);
  screen->GetViewport(&before);
  EXPECT_EQ(before.centreX, after.centreX);
}

TEST_F(SystemTest, MouseEventCodesOutOfRangeBindNothing) {
  KestrixSystem system;
  system.InitSystem();
  system.SetMouseEventMessage(30, 77, 0);
  system.SetMouseEventMessage(4, 78, 0);
  ControlRecord* own = system.GetInputManager()->m_record;
  EXPECT_EQ(own->GetEventMessage(4)->type, 78);
  system.MapKey(65, 66);
  system.SetMouseEventMessage(22, 79, 0);
  system.OnKeyDown(65, 1, 0);
  EXPECT_EQ(system.GetInputManager()->Event().keyDown, 66);
}

TEST_F(SystemTest, CleanupStopsTheTimersAndReleasesEachDcOnce) {
  auto* scene = new demo::DemoScene;
  Attach(*scene, 400, 300);
  RunUntil(*scene, 5100);
  scene->CleanupSystem();
  EXPECT_EQ(m_host.kills, 1);
  EXPECT_EQ(scene->GetCore()->GetItemCount(), 0);
  EXPECT_EQ(scene->GetCore()->GetObjectCount(), 0);
  // Input and frames after cleanup reach nothing and crash nothing.
  scene->OnMouseMove(0, 10, 10);
  scene->OnLButtonDown(0, 10, 10);
  scene->OnHoverTimer(1);
  RunUntil(*scene, 5200);
  delete scene;  // the destructor must not release the logical and overlay DCs again
}

}  // namespace

// Swaps the system's presenter for one of the test's.
class KestrixSystemTestAccess {
 public:
  static void SetPresenter(KestrixSystem& system, FramePresenter* presenter) {
    system.m_Presenter.reset(presenter);
  }
};

namespace {

// The headless presenter, counting what is made and released.
struct PresenterCounts {
  std::vector<void*> made, released, pensMade, pensReleased;
  std::vector<std::pair<void*, void*>> penSelections;  // (dc, pen)
};

class CountingPresenter : public FramePresenter {
 public:
  explicit CountingPresenter(PresenterCounts* counts)
      : m_inner(NewHeadlessFramePresenter()), m_counts(counts) {}
  bool CreateMemoryDc(void* reference, int32_t w, int32_t h, MemoryDc* out) override {
    const bool ok = m_inner->CreateMemoryDc(reference, w, h, out);
    if (ok) m_counts->made.push_back(out->dc);
    return ok;
  }
  void DeleteMemoryDc(MemoryDc* dc) override {
    if (!dc->Empty()) m_counts->released.push_back(dc->dc);
    m_inner->DeleteMemoryDc(dc);
  }
  void SetHalftone(MemoryDc* dc) override { m_inner->SetHalftone(dc); }
  void Stretch(void* d, int32_t dw, int32_t dh, void* s, int32_t sw, int32_t sh) override {
    m_inner->Stretch(d, dw, dh, s, sw, sh);
  }
  void Copy(void* d, int32_t w, int32_t h, void* s) override { m_inner->Copy(d, w, h, s); }
  void* CreatePen(uint32_t colour) override {
    void* pen = m_inner->CreatePen(colour);
    m_counts->pensMade.push_back(pen);
    return pen;
  }
  void* SelectPen(void* dc, void* pen) override {
    m_counts->penSelections.emplace_back(dc, pen);
    return m_inner->SelectPen(dc, pen);
  }
  void DeletePen(void* pen) override {
    m_counts->pensReleased.push_back(pen);
    m_inner->DeletePen(pen);
  }
  void SetTextMode(void* dc, uint32_t colour) override { m_inner->SetTextMode(dc, colour); }
  void DrawText(void* dc, int32_t x, int32_t y, const char* t) override {
    m_inner->DrawText(dc, x, y, t);
  }
  void OutlineRect(void* dc, const RectI& r) override { m_inner->OutlineRect(dc, r); }

 private:
  std::unique_ptr<FramePresenter> m_inner;
  PresenterCounts* m_counts;
};

TEST_F(SystemTest, EveryDcAndThePenAreReleasedExactlyOnce) {
  PresenterCounts counts;
  auto* scene = new demo::DemoScene;
  KestrixSystemTestAccess::SetPresenter(*scene, new CountingPresenter(&counts));
  Attach(*scene, 400, 300);
  scene->OnSize(&m_window, 400, 300);  // a resize rebuilds all three
  RunUntil(*scene, 5100);
  ASSERT_EQ(counts.made.size(), 6u);
  ASSERT_EQ(counts.pensMade.size(), 1u);
  const size_t beforeCleanup = counts.released.size();
  EXPECT_EQ(beforeCleanup, 3u);  // the first three, replaced by the resize
  scene->CleanupSystem();
  EXPECT_EQ(counts.released.size(), beforeCleanup + 2);  // the logical and the overlay DC
  delete scene;
  EXPECT_EQ(counts.released.size(), beforeCleanup + 3);  // and the stretch DC
  std::vector<void*> made = counts.made, released = counts.released;
  std::sort(made.begin(), made.end());
  std::sort(released.begin(), released.end());
  EXPECT_EQ(made, released);  // each one once
  EXPECT_EQ(counts.pensReleased, counts.pensMade);
  // The pen was selected out of the overlay DC (the displaced one back) before it was deleted.
  ASSERT_FALSE(counts.penSelections.empty());
  EXPECT_NE(counts.penSelections.back().second, counts.pensMade[0]);
}

}  // namespace
