// The timed actions on items, stepped by the core's tick on a hand-moved clock: move, show,
// fade, rotate, resize, wait, delete and the frames of a picture, and their grouping in Events.
#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <vector>

#include "engine/actions/timed_steps.h"
#include "engine/core/apply_steps.h"
#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"
#include "engine/render/screen_device.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"
#include "assets/tools/pps_writer.h"
#include "tests/engine/resource/res_test_util.h"

namespace {

uint32_t g_now = 0;
uint32_t Clock() { return g_now; }

// A 4-frame image of 2 x 2 pixels with frame times 100, 200, 300, 400.
ImageRecord* g_image = nullptr;
ImageRecord* Lookup(uint32_t id) { return id == 7 ? g_image : nullptr; }

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetEngineClockSource(Clock);
    g_now = 1000;
    ReadClockMs();
    m_target.Allocate(400, 300);
    static_cast<Screen*>(m_core.GetScreen())->Init(&m_target, 400, 300);
    m_core.SetActionStep(30);
    m_api = static_cast<EngineObject*>(m_core.RegisterObject(new EngineObject));

    m_pixels.assign(2 * 2 * 4 * 4, 0xFF);
    m_durations = {100, 200, 300, 400};
    m_imageRecord = ImageRecord{};
    m_imageRecord.id = 7;
    m_imageRecord.width = 2;
    m_imageRecord.height = 2;
    m_imageRecord.pixels = m_pixels.data();
    m_imageRecord.pixelBytes = static_cast<uint32_t>(m_pixels.size());
    m_imageRecord.frameCount = 4;
    m_imageRecord.flags = kImageDurations;
    m_imageRecord.frameDurations = m_durations.data();
    g_image = &m_imageRecord;
    SetRenderImageLookup(Lookup);
  }
  void TearDown() override {
    SetRenderImageLookup(nullptr);
    SetEngineClockSource(m_previous);
  }

  GraphicItem* Item(int32_t x, int32_t y, int32_t w = 10, int32_t h = 10) {
    GraphicItem* item = m_core.CreateItem(kItemPlain, "", x, y, w, h, 0.0, 1, 1, 1.0);
    item->AddToLayer(m_core.GetScreen(), 2);
    return item;
  }
  PictureItem* Picture() {
    auto* item = static_cast<PictureItem*>(
        m_core.CreateItem(kItemPicture, "", 50, 50, 2, 2, 0.0, 1, 1, 1.0));
    item->SetImage(7, 0, 0, 2, 2, 0xFF00FF);
    item->AddToLayer(m_core.GetScreen(), 2);
    return item;
  }
  void TickAt(uint32_t now) {
    g_now = now;
    m_core.Tick();
  }
  // The message types posted since the last call.
  std::vector<int32_t> Posted() {
    std::vector<int32_t> types;
    for (EngineMessage m = m_core.PopMessage(); m.type != 0; m = m_core.PopMessage()) {
      types.push_back(m.type);
      FreeMessageData(m.data);
    }
    return types;
  }
  const ApplyRecord* RecordOf(int32_t applyId) const {
    for (const TimedAction& a : m_core.ActiveActions()) {
      if (a.applyId == applyId) return &a.record;
    }
    return nullptr;
  }

  EngineClockSource m_previous = nullptr;
  HeadlessTarget m_target;
  std::vector<uint8_t> m_pixels;
  std::vector<uint32_t> m_durations;
  ImageRecord m_imageRecord{};
  EngineCore m_core;
  EngineObject* m_api = nullptr;
};

TEST_F(ActionTest, MoveAlongOneAxisTakesThreeStepsAndEndsOnTheFourth) {
  GraphicItem* item = Item(0, 0);
  ASSERT_NE(m_api->ApplyMove(item, 0, 10, 0, 4, 0, 501, nullptr, 0), 0);
  std::vector<int32_t> xs;
  for (uint32_t t = 1000; t <= 1150; t += 30) {
    TickAt(t);
    xs.push_back(item->GetX());
    if (!Posted().empty()) break;
  }
  // Taken in at 1000 (not yet due), then 4, 8, 10, and the fourth step reports completion.
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 4, 8, 10, 10}));
}

TEST_F(ActionTest, MoveDiagonallyAndWithGrowingCappedSpeed) {
  GraphicItem* item = Item(0, 0);
  m_api->ApplyMove(item, 0, 3, 4, 5, 0, 0, nullptr, 0);
  TickAt(1000);
  TickAt(1030);
  EXPECT_EQ(item->GetX(), 3);
  EXPECT_EQ(item->GetY(), 4);

  // p3 adds 100 a step, p4 grows by 500 per mille, p2 caps at 600.
  ApplyRecord r{};
  r.targetX = 1000;
  r.targetY = 0;
  r.p[1] = 200;
  r.p[2] = 600;
  r.p[3] = 100;
  r.p[4] = 500;
  GraphicItem* other = Item(0, 0);
  std::vector<int32_t> speeds;
  for (int i = 0; i < 3; ++i) {
    MoveStep(other, &r, &m_core, 0);
    speeds.push_back(r.p[1]);
  }
  EXPECT_EQ(speeds, (std::vector<int32_t>{450, 600, 600}));
  EXPECT_EQ(other->GetX(), 2 + 4 + 6);
}

TEST_F(ActionTest, MovesAcrossTheWholeCoordinateRangeDoNotOverflow) {
  struct Case {
    int32_t fromX, fromY, toX, toY, speed, cap;
  };
  const Case cases[] = {
      {INT32_MIN + 1, 0, INT32_MAX, 0, 200000, 0},  // along x, the whole range
      {0, INT32_MAX, 0, INT32_MIN, INT32_MAX, 0},   // along y, the largest speed
      {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX, 400, INT32_MIN},  // diagonal, odd cap
      {INT32_MAX - 1, 5, INT32_MAX, 0, -INT32_MAX, 0},  // walking away to the range's end
  };
  for (const Case& c : cases) {
    // Off the layers: only the step's own arithmetic is under test here.
    GraphicItem* item = m_core.CreateItem(kItemPlain, "", c.fromX, c.fromY, 10, 10, 0.0, 1, 1, 1.0);
    ApplyRecord r{};
    r.targetX = c.toX;
    r.targetY = c.toY;
    r.p[1] = c.speed;
    r.p[2] = c.cap;
    for (int i = 0; i < 3; ++i) MoveStep(item, &r, &m_core, 0);
    EXPECT_GE(item->GetX(), INT32_MIN);  // reached without a sanitizer report
  }
}

TEST_F(ActionTest, IntervalZeroMeansTheStepAndOtherIntervalsAreKept) {
  GraphicItem* a = Item(0, 0);
  GraphicItem* b = Item(0, 0);
  m_api->ApplyMove(a, 0, 1000, 0, 1, 0, 0, nullptr, 0);
  m_api->ApplyMove(b, 0, 1000, 0, 1, 100, 0, nullptr, 0);
  for (uint32_t t = 1000; t <= 1300; t += 10) TickAt(t);
  EXPECT_EQ(a->GetX(), 10);  // every 30 ms
  EXPECT_EQ(b->GetX(), 3);   // every 100 ms
}

TEST_F(ActionTest, FadeReachesItsTargetAndReportsOneStepLater) {
  GraphicItem* item = Item(0, 0);
  const int32_t id = m_api->ApplyFade(item, -0.3, 0.0, 0, 0, 601, nullptr, 0, 0);
  TickAt(1000);
  ASSERT_NE(RecordOf(id), nullptr);
  EXPECT_EQ(RecordOf(id)->p[1], -30);
  EXPECT_EQ(RecordOf(id)->p[2], 0);
  std::vector<double> alphas;
  for (uint32_t t = 1030; t <= 1150; t += 30) {
    TickAt(t);
    alphas.push_back(std::round(item->GetAlpha() * 100) / 100);
    EXPECT_TRUE(Posted().empty() || t == 1150) << t;
  }
  EXPECT_EQ(alphas, (std::vector<double>{0.7, 0.4, 0.1, 0.0, 0.0}));
  EXPECT_EQ(m_core.GetActionCount(), 0);
}

TEST_F(ActionTest, FadeParametersAreHundredthsTruncated) {
  GraphicItem* item = Item(0, 0);
  const int32_t up = m_api->ApplyFade(item, 0.1, 1.0, 0, 0, 0, nullptr, 0, 0);
  const int32_t down = m_api->ApplyFade(item, -0.01, 0.0, 0, 0, 0, nullptr, 0, 0);
  TickAt(1000);
  EXPECT_EQ(RecordOf(up)->p[1], 10);
  EXPECT_EQ(RecordOf(up)->p[2], 100);
  EXPECT_EQ(RecordOf(down)->p[1], -1);
  EXPECT_EQ(RecordOf(down)->p[2], 0);
}

TEST_F(ActionTest, ShowHidesAndDeletesWhenAsked) {
  GraphicItem* item = Item(0, 0);
  const int32_t id = item->GetId();
  m_api->ApplyShow(item, 0, 0, 0, 0, nullptr, 0);
  TickAt(1000);
  TickAt(1030);
  EXPECT_EQ(item->visible, 0);
  m_api->ApplyShow(item, 1, 0, 0, 0, nullptr, 1);
  TickAt(1060);
  TickAt(1090);
  EXPECT_EQ(m_core.FindItem(id), nullptr);
}

TEST_F(ActionTest, RotateTurnsToTheTargetWithAGrowingStep) {
  GraphicItem* item = Item(100, 100);
  m_api->ApplyRotate(item, 10.0, 5.0, 60.0, 0, 0, 701, nullptr, 0);
  std::vector<double> angles;
  for (uint32_t t = 1030; t <= 1180; t += 30) {
    TickAt(t);
    angles.push_back(item->placement.angle);
  }
  // 10, 10 + 15, 25 + 20 = 45, then 45 + 25 passes 60: the target, done.
  EXPECT_EQ(angles, (std::vector<double>{10.0, 25.0, 45.0, 60.0, 60.0, 60.0}));
  EXPECT_EQ(Posted(), (std::vector<int32_t>{701}));
  // A step that turns away from the target ends at once.
  GraphicItem* other = Item(100, 100);
  other->SetAngle(90.0);
  m_api->ApplyRotate(other, 10.0, 0.0, 60.0, 0, 0, 702, nullptr, 0);
  TickAt(1210);
  TickAt(1240);
  EXPECT_EQ(other->placement.angle, 90.0);
  EXPECT_EQ(Posted(), (std::vector<int32_t>{702}));
}

TEST_F(ActionTest, ResizeStepsAndAZeroStepOnlyJumpsUp) {
  GraphicItem* item = Item(100, 100);
  m_api->ApplyResize(item, 10, 10, 35, 20, 10, 10, 0, 0, 801, nullptr, 0);
  EXPECT_EQ(item->GetWidth(), 10);
  std::vector<int32_t> widths;
  for (uint32_t t = 1030; t <= 1150; t += 30) {
    TickAt(t);
    widths.push_back(item->GetWidth());
  }
  EXPECT_EQ(widths, (std::vector<int32_t>{20, 30, 35, 35, 35}));
  EXPECT_EQ(item->GetHeight(), 20);
  EXPECT_EQ(Posted(), (std::vector<int32_t>{801}));

  GraphicItem* stuck = Item(100, 100);
  m_api->ApplyResize(stuck, 50, 50, 30, 50, 0, 0, 0, 0, 802, nullptr, 0);
  for (uint32_t t = 1180; t <= 2000; t += 30) TickAt(t);
  EXPECT_EQ(stuck->GetWidth(), 50);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(m_core.GetActionCount(), 1);
}

TEST_F(ActionTest, WaitAndDeletePostTheirMessages) {
  GraphicItem* item = Item(0, 0);
  const int32_t id = item->GetId();
  m_api->ApplyWait(500, 210037, nullptr, 0, 0);
  m_api->ApplyDelete(item, 0, 0, 902, nullptr);
  std::vector<std::pair<uint32_t, int32_t>> seen;
  for (uint32_t t = 1000; t <= 1600; t += 30) {
    TickAt(t);
    for (int32_t type : Posted()) seen.push_back({t, type});
  }
  // The wait's first step is at 1030, so it ends at the step at or after 1530.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{1030, 902}, {1540, 210037}}));
  EXPECT_EQ(m_core.FindItem(id), nullptr);
  EXPECT_EQ(m_api->ApplyDelete(nullptr, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(m_api->ApplyMove(nullptr, 0, 0, 0, 1, 0, 0, nullptr, 0), 0);
}

TEST_F(ActionTest, WaitsAndMovesRunOnAcrossTheClockWrap) {
  g_now = 0xFFFFFF00u;
  ReadClockMs();
  GraphicItem* item = Item(0, 0);
  m_api->ApplyWait(300, 301, nullptr, 0, 0);
  m_api->ApplyMove(item, 0, 40, 0, 1, 0, 302, nullptr, 0);
  std::vector<std::pair<uint32_t, int32_t>> seen;
  for (uint32_t t = 0xFFFFFF00u, n = 0; n < 60; t += 30, ++n) {
    TickAt(t);
    for (int32_t type : Posted()) seen.push_back({t - 0xFFFFFF00u, type});
  }
  // The wait's first step is 30 ms in; the move needs 40 steps plus the one that reports.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{330, 301}, {1230, 302}}));
}

TEST_F(ActionTest, PlayFramesModes) {
  PictureItem* picture = Picture();
  EXPECT_EQ(m_api->ApplyPlayFrames(picture, 4, 1, 2, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(picture->GetFrame(), 0);

  // Mode 1: shows the start frame at once, then one frame per step at each frame's time.
  m_api->ApplyPlayFrames(picture, 1, 2, 1, 0, 901, nullptr, 0);
  EXPECT_EQ(picture->GetFrame(), 1);
  TickAt(1000);
  TickAt(1199);
  EXPECT_EQ(picture->GetFrame(), 1);
  TickAt(1200);
  EXPECT_EQ(picture->GetFrame(), 2);
  TickAt(1500);
  EXPECT_EQ(picture->GetFrame(), 3);
  EXPECT_EQ(Posted(), (std::vector<int32_t>{901}));

  // Mode 3 jumps.
  m_api->ApplyPlayFrames(picture, 3, 1, 0, 0, 0, nullptr, 0);
  TickAt(1600);
  TickAt(1700);
  EXPECT_EQ(picture->GetFrame(), 1);

  // Mode 2 plays by the elapsed time for 700 ms: frame 2 covers 300..600 of the cycle.
  g_now = 2000;
  ReadClockMs();
  m_api->ApplyPlayFrames(picture, 2, 700, 0, 0, 902, nullptr, 0);
  TickAt(2000);
  TickAt(2100);  // first step: the clock of the action starts
  TickAt(2500);
  EXPECT_EQ(picture->GetFrame(), 2);
  TickAt(2800);  // 700 ms: not beyond the limit; frame 3 for 400 ms
  EXPECT_EQ(picture->GetFrame(), 3);
  EXPECT_TRUE(Posted().empty());
  TickAt(3199);
  EXPECT_TRUE(Posted().empty());
  TickAt(3200);
  EXPECT_EQ(Posted(), (std::vector<int32_t>{902}));
}

TEST_F(ActionTest, ACycleTimeLimitBeyondHalfTheClockStillEnds) {
  PictureItem* picture = Picture();
  ApplyRecord r{};
  r.p[1] = 0;   // cycles
  r.p[2] = -1;  // rounds unlimited: only the time limit ends it
  r.duration = 0x90000000u;
  EXPECT_EQ(FramesStep(picture, &r, &m_core, 1000), 0);  // the first call starts the clock
  EXPECT_EQ(FramesStep(picture, &r, &m_core, 1000 + 0x90000000u), 0);
  EXPECT_EQ(FramesStep(picture, &r, &m_core, 1001 + 0x90000000u), 1);
  EXPECT_EQ(picture->GetFrame(), picture->GetFrameCount() - 1);
}

TEST_F(ActionTest, AnEventRunsItsMembersTogetherAndTheChainedOneAfter) {
  GraphicItem* item = Item(0, 0);
  const int32_t e = m_api->BeginEvent();
  m_api->ApplyMove(item, 0, 6, 0, 2, 0, 1, nullptr, 0);       // 3 steps
  m_api->ApplyFade(item, -0.5, 0.0, 0, 0, 2, nullptr, 0, 0);  // 2 steps
  m_api->NextEvent();
  m_api->ApplyRotate(item, 45.0, 0.0, 90.0, 0, 0, 3, nullptr, 0);
  m_api->EndEvent();
  m_api->RunEvent(e);
  std::vector<std::pair<uint32_t, int32_t>> seen;
  std::vector<double> angles;
  for (uint32_t t = 1000; t <= 1300; t += 30) {
    TickAt(t);
    for (int32_t type : Posted()) seen.push_back({t, type});
    angles.push_back(item->placement.angle);
  }
  // Fade ends on its 3rd step, the move on its 4th; the rotation starts only then and needs
  // two steps.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{1090, 2}, {1120, 1}, {1180, 3}}));
  EXPECT_EQ(angles[4], 0.0);
  EXPECT_EQ(angles[6], 90.0);
}

TEST_F(ActionTest, ASequenceKeyRunsActionsOneAfterAnother) {
  GraphicItem* item = Item(0, 0);
  const int32_t key = m_api->NewEventId();
  m_api->ApplyFade(item, 0.5, 1.0, key, 0, 0, nullptr, 0, 0);
  item->SetAlpha(0.0);
  m_api->ApplyMove(item, key, 4, 0, 2, 0, 0, nullptr, 0);
  TickAt(1000);
  TickAt(1030);
  TickAt(1060);
  EXPECT_EQ(item->GetX(), 0);  // the move waits for the fade
  for (uint32_t t = 1090; t <= 1300; t += 30) TickAt(t);
  EXPECT_EQ(item->GetX(), 4);
  EXPECT_EQ(item->GetAlpha(), 1.0);
}

TEST_F(ActionTest, AnAnimationPlaysItsImageOnceAndDeletesItself) {
  // A 3-frame image of 4 x 4 with frame times 50, 60, 70 registered with the resource manager.
  TempDir dir;
  ppswriter::Image image;
  image.width = 4;
  image.height = 4;
  image.durations = true;
  for (uint32_t t : {50u, 60u, 70u}) {
    ppswriter::Frame frame;
    frame.pixels.assign(4 * 4 * 4, 0xFF);
    frame.duration = t;
    image.frames.push_back(frame);
  }
  const std::string path = dir.Path("anim.pps");
  ASSERT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(image)));
  ResourceManager* resources = ResourceManager::GetInstance();
  const uint32_t id = resources->RegisterFile(path.c_str(), "anim", ".imge", 1, 0);
  ASSERT_NE(id, 0u);

  GraphicItem* item = m_api->CreateAnimation(2, 60, 60, id, 0, 1, 0, "anim");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->kind, static_cast<uint32_t>(kItemAnimation));
  const int32_t itemId = item->GetId();
  FramePlayer* player = static_cast<AnimationItem*>(item)->Player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->sequence->frameCount, 3);
  EXPECT_EQ(player->sequence->total, 180);
  EXPECT_EQ(player->sequence->frames[2].sourceY, 8);
  // Not playing yet: the action waits.
  for (uint32_t t = 1000; t <= 1300; t += 30) TickAt(t);
  EXPECT_NE(m_core.FindItem(itemId), nullptr);
  static_cast<AnimationItem*>(item)->Play();
  uint32_t t = 1330;
  for (; t <= 2000 && m_core.FindItem(itemId); t += 30) TickAt(t);
  EXPECT_EQ(m_core.FindItem(itemId), nullptr);
  EXPECT_GE(t, 1330u + 180u);
  EXPECT_EQ(m_core.GetActionCount(), 0);
  resources->ReleaseAll();
  EXPECT_EQ(m_api->CreateAnimation(2, 0, 0, 999999, 0, 0, 0, "none"), nullptr);
}

}  // namespace
