// The layers and the compositor on a headless target: dirty rectangles and their merging,
// culling, z order, hit tests with the focus threshold, the frame's background and what is
// presented.
#include <gtest/gtest.h>

#include <cstring>

#include "render_test_util.h"

using namespace rendertest;

namespace {

class ScreenTest : public ScreenFixture {
 protected:
  uint32_t SolidImage(int w, int h, uint32_t colour) {
    return images.Add(RgbImage(w, h, std::vector<uint32_t>(size_t(w) * h, colour)));
  }
  PictureItem* Picture(Screen& screen, int layer, uint32_t image, int x, int y, int w, int h,
                       int z = 1) {
    PictureItem* p = items.Make<PictureItem>(x, y, w, h, z);
    p->SetImage(int32_t(image), 0, 0, w, h, kNoColour);
    EXPECT_NE(p->AddToLayer(&screen, layer), 0u);
    return p;
  }
};

std::vector<RectI> Presented(const HeadlessTarget& t) { return t.presented; }

}  // namespace

// A frame that changes the whole screen (or most of it) is a full frame: composed whole and
// written straight into the target, as in full-screen mode, with nothing presented.
TEST_F(ScreenTest, FirstFrameCoversTheWholeScreenThenNothingIsDirty) {
  TestScreen& ts = MakeScreen(7, 5);  // odd sizes
  EXPECT_EQ(ts.Frame(), 0);
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{0, 0, 7, 5}}));
  EXPECT_TRUE(Presented(ts.target).empty());
  EXPECT_EQ(ts.target.fullWrites, 1);
  EXPECT_EQ(ts.Frame(), -1);
  EXPECT_EQ(ts.target.fullWrites, 1);
  EXPECT_TRUE(ts.target.presented.empty());
  ts.screen.SetFullRedraw(1);
  EXPECT_EQ(ts.Frame(), -1);  // also in full-screen mode
}

TEST_F(ScreenTest, BackgroundColourIsOpaqueRed) {
  TestScreen& ts = MakeScreen(4, 3);
  ts.Frame();
  EXPECT_EQ(ts.screen.SetBackgroundColor(0x0000FF, 1), kScreenOk);
  EXPECT_EQ(ts.Frame(), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(ts.screen.BackgroundSurface().At(x, y), 0xFFFF0000u);
      EXPECT_EQ(ts.target.Pixel(x, y), 0xFFFF0000u);
    }
}

// The last column of an odd-width rectangle is part of the invalidated area.
TEST_F(ScreenTest, OddWidthInvalidateCoversItsLastColumn) {
  TestScreen& ts = MakeScreen(20, 20);
  ts.Frame();
  ts.screen.Invalidate(3, 4, 8, 9);
  ts.Frame();
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{3, 4, 8, 9}}));
}

TEST_F(ScreenTest, DirtyRectanglesMerge) {
  TestScreen& ts = MakeScreen(100, 100);
  ts.Frame();
  // Inside an earlier one: nothing added.
  ts.screen.Invalidate(0, 0, 10, 10);
  ts.screen.Invalidate(2, 2, 5, 5);
  // Containing an earlier one: replaces it.
  ts.screen.Invalidate(40, 0, 44, 4);
  ts.screen.Invalidate(38, 0, 50, 6);
  // Same left and right: the union, even apart.
  ts.screen.Invalidate(60, 20, 70, 30);
  ts.screen.Invalidate(60, 50, 70, 60);
  // Any other pair stays two.
  ts.screen.Invalidate(80, 80, 90, 90);
  ts.screen.Invalidate(85, 85, 95, 95);
  ts.Frame();
  EXPECT_EQ(
      ts.screen.DirtyList(),
      (std::vector<RectI>{
          {0, 0, 10, 10}, {38, 0, 50, 6}, {60, 20, 70, 60}, {80, 80, 90, 90}, {85, 85, 95, 95}}));
  EXPECT_EQ(ts.target.presented, ts.screen.DirtyList());
}

// Moving a card repaints its old and its new box, and only those.
TEST_F(ScreenTest, MovedCardRepaintsOldAndNewBox) {
  TestScreen& ts = MakeScreen(64, 48);
  ts.screen.SetBackgroundColor(0x000000, 0);
  const uint32_t white = SolidImage(4, 6, 0xFFFFFFFF);
  PictureItem* card = Picture(ts.screen, 4, white, 10, 10, 4, 6);
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(10, 10), 0xFFFFFFFFu);
  card->MoveTo(40, 30);
  EXPECT_EQ(ts.screen.Layer(4).DirtyCount(), 0u);  // nothing reaches the layer before a refresh
  card->Refresh();
  EXPECT_EQ(ts.screen.Layer(4).DirtyCount(), 2u);
  ts.Frame();
  EXPECT_EQ(ts.target.presented, (std::vector<RectI>{{8, 7, 12, 13}, {38, 27, 42, 33}}));
  EXPECT_EQ(ts.target.Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(ts.target.Pixel(40, 30), 0xFFFFFFFFu);
  EXPECT_EQ(ts.target.Pixel(37, 30), 0xFF000000u);
  // A refresh without a change repaints the same box once.
  card->Refresh();
  ts.Frame();
  EXPECT_EQ(ts.target.presented, (std::vector<RectI>{{38, 27, 42, 33}}));
  // A removed card leaves no trace even when it had moved since it was last drawn.
  card->MoveTo(5, 5);
  card->RemoveFromLayer();
  ts.Frame();
  EXPECT_EQ(ts.target.presented, (std::vector<RectI>{{38, 27, 42, 33}}));
  EXPECT_EQ(ts.target.Pixel(40, 30), 0xFF000000u);
}

TEST_F(ScreenTest, EqualZDrawsInItemIdOrderAndHigherZOnTop) {
  TestScreen& ts = MakeScreen(10, 10);
  const uint32_t red = SolidImage(4, 4, 0xFFFF0000), blue = SolidImage(4, 4, 0xFF0000FF),
                 green = SolidImage(4, 4, 0xFF00FF00);
  PictureItem* a = Picture(ts.screen, 4, green, 5, 5, 4, 4, 7);
  PictureItem* b = Picture(ts.screen, 4, red, 5, 5, 4, 4, 3);
  PictureItem* c = Picture(ts.screen, 4, blue, 5, 5, 4, 4, 3);
  std::vector<int32_t> order;
  for (const LayerEntry& e : ts.screen.Layer(4).ZList()) order.push_back(e.itemId);
  EXPECT_EQ(order, (std::vector<int32_t>{b->id, c->id, a->id}));
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(5, 5), 0xFF00FF00u);
  a->SetZ(-5);  // the z list orders signed values
  a->Refresh();
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(5, 5), 0xFF0000FFu);
}

TEST_F(ScreenTest, RotatedItemsAreCulledByCircles) {
  TestScreen& ts = MakeScreen(100, 100);              // view radius 71
  GraphicItem* rim = items.Plain(50 + 72, 50, 2, 2);  // radius 1: d = 72 touches the rim only
  rim->placement.angle = 10.0;
  GraphicItem* inside = items.Plain(50 + 71, 50, 2, 2);
  inside->placement.angle = 10.0;
  rim->AddToLayer(&ts.screen, 4);
  inside->AddToLayer(&ts.screen, 4);
  EXPECT_FALSE(rim->IsOnScreen());
  EXPECT_TRUE(inside->IsOnScreen());
  // Unrotated culling uses the box.
  GraphicItem* edge = items.Plain(100 + 2, 50, 4, 4);  // left edge at x 100: outside
  edge->AddToLayer(&ts.screen, 4);
  EXPECT_FALSE(edge->IsOnScreen());
}

TEST_F(ScreenTest, ItemsAtTheEndsOfTheRangeAreCulledWithoutOverflow) {
  TestScreen& ts = MakeScreen(100, 100);
  GraphicItem* far = items.Plain(INT32_MIN + 4, INT32_MAX - 4, 400, 400);
  GraphicItem* farTurned = items.Plain(INT32_MAX - 4, INT32_MIN + 4, 400, 400);
  farTurned->placement.angle = 30.0;
  far->AddToLayer(&ts.screen, 4);
  farTurned->AddToLayer(&ts.screen, 4);
  EXPECT_FALSE(far->IsOnScreen());
  EXPECT_FALSE(farTurned->IsOnScreen());
  // A huge item near the view is still drawn, its box cut to the range.
  GraphicItem* huge = items.Plain(50, 50, INT32_MAX - 1, INT32_MAX - 1);
  huge->placement.drawFlags |= 0x2;
  huge->placement.clip[0] = 0;
  huge->placement.clip[1] = 0;
  huge->placement.clip[2] = 100;
  huge->placement.clip[3] = 100;
  huge->AddToLayer(&ts.screen, 4);
  EXPECT_TRUE(huge->IsOnScreen());
  ts.Frame();
}

TEST_F(ScreenTest, HitTestsAndFocusThreshold) {
  TestScreen& ts = MakeScreen(100, 100);
  const uint32_t img = SolidImage(10, 10, 0xFFFFFFFF);
  PictureItem* low = Picture(ts.screen, 1, img, 50, 50, 10, 10, 99);
  PictureItem* top = Picture(ts.screen, 4, img, 50, 50, 10, 10, 1);
  low->SetInputFlag(1);
  top->SetInputFlag(1);
  EXPECT_EQ(ts.screen.HitTest(50, 50), top->id);  // layer 4 first
  // Edges are exclusive: the box runs from 45 to 55.
  EXPECT_EQ(ts.screen.Layer(4).HitTest(45, 50), 0);
  EXPECT_EQ(ts.screen.Layer(4).HitTest(46, 50), top->id);
  EXPECT_EQ(ts.screen.Layer(4).HitTest(54, 50), top->id);
  EXPECT_EQ(ts.screen.Layer(4).HitTest(55, 50), 0);
  // Without focus the threshold is 0: z 0 is not hit, a negative z is (unsigned).
  top->SetZ(0);
  top->Refresh();
  EXPECT_EQ(ts.screen.Layer(4).HitTest(50, 50), 0);
  top->SetZ(-3);
  top->Refresh();
  EXPECT_EQ(ts.screen.Layer(4).HitTest(50, 50), top->id);
  // Alpha 0: never drawn, still hit.
  top->SetZ(1);
  top->SetAlpha(0.0);
  top->Refresh();
  EXPECT_TRUE(ts.screen.Layer(4).ZList().empty());
  EXPECT_EQ(ts.screen.Layer(4).HitTest(50, 50), top->id);

  // A dialog of z 50 takes the focus: z 1 can no longer be hit, z 50 and above can.
  PictureItem* dialog = Picture(ts.screen, 4, img, 20, 20, 10, 10, 50);
  PictureItem* above = Picture(ts.screen, 4, img, 80, 80, 10, 10, 60);
  dialog->SetInputFlag(1);
  above->SetInputFlag(1);
  ts.screen.SetFocus(dialog->layerHandle);
  EXPECT_EQ(ts.screen.GetFocusItem(), dialog->id);
  EXPECT_EQ(ts.screen.HitTest(50, 50), low->id);  // layer 4 gives nothing, layer 1 answers
  EXPECT_EQ(ts.screen.HitTest(20, 20), dialog->id);
  EXPECT_EQ(ts.screen.HitTest(80, 80), above->id);
  dialog->MoveTo(30, 30);
  dialog->SetAlpha(0.5);
  dialog->Refresh();
  EXPECT_EQ(ts.screen.HitTest(30, 30), dialog->id);
  EXPECT_EQ(ts.screen.Layer(4).HitTest(50, 50), 0);
  // Hiding the focus item gives the focus back to the previous one of the stack (none here).
  ts.screen.SetFocus(above->layerHandle);
  ts.screen.SetFocus(dialog->layerHandle);
  dialog->Hide();
  dialog->Refresh();
  EXPECT_EQ(ts.screen.GetFocusItem(), above->id);
  // Taking input away from the focus item clears the threshold but keeps the stack.
  ts.screen.SetItemInput(4, above->layerHandle, 0);
  EXPECT_EQ(ts.screen.Layer(4).GetFocusThreshold(), 0u);
  EXPECT_EQ(ts.screen.Layer(4).FocusStack().size(), 1u);
}

TEST_F(ScreenTest, RotatedAndPixelExactHits) {
  TestScreen& ts = MakeScreen(100, 100);
  // 3x3 picture whose middle pixel is transparent. The box runs from 48 to 52 exclusive, so
  // the points 49 to 51 are inside: local columns 1 to 3, the last of them outside the frame.
  std::vector<uint32_t> px(9, 0xFFFFFFFF);
  px[4] = 0;
  const uint32_t img = images.Add(RgbImage(3, 3, px, kImageAlpha));
  PictureItem* p = Picture(ts.screen, 4, img, 50, 50, 3, 3, 5);
  p->SetInputFlag(1);
  EXPECT_EQ(ts.screen.HitTest(49, 49), p->id);
  p->SetDrawFlags(kDrawHitPixel);
  p->Refresh();
  EXPECT_EQ(ts.screen.HitTest(49, 49), 0);
  EXPECT_EQ(ts.screen.HitTest(50, 49), p->id);
  EXPECT_EQ(ts.screen.HitTest(51, 51), 0);
  // A long thin item turned by 90 degrees is hit along its new direction.
  GraphicItem* bar = items.Plain(20, 20, 20, 2);
  bar->AddToLayer(&ts.screen, 3);
  bar->SetInputFlag(1);
  EXPECT_EQ(ts.screen.Layer(3).HitTest(20, 27), 0);
  bar->SetAngle(90.0);
  bar->Refresh();
  EXPECT_EQ(ts.screen.Layer(3).HitTest(20, 27), bar->id);
  EXPECT_EQ(ts.screen.Layer(3).HitTest(27, 20), 0);
}

TEST_F(ScreenTest, MaxZIsUnsignedAndLayerFiveIsOutOfRange) {
  TestScreen& ts = MakeScreen(10, 10);
  items.Plain(1, 1, 1, 1, 5)->AddToLayer(&ts.screen, 2);
  items.Plain(1, 1, 1, 1, -1)->AddToLayer(&ts.screen, 2);
  EXPECT_EQ(ts.screen.GetMaxZ(2, 1), -1);
  EXPECT_EQ(ts.screen.GetMaxZ(7, 0), 100000);
}

TEST_F(ScreenTest, LayerZeroIsNeverDrawnNorHit) {
  TestScreen& ts = MakeScreen(10, 10);
  const uint32_t img = SolidImage(4, 4, 0xFFFFFFFF);
  PictureItem* p = Picture(ts.screen, 0, img, 5, 5, 4, 4);
  p->SetInputFlag(1);
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(5, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(ts.screen.HitTest(5, 5), 0);
}

TEST_F(ScreenTest, BackgroundImageStretchedAndRefused) {
  TestScreen& ts = MakeScreen(4, 2);
  const uint32_t img = images.Add(RgbImage(2, 1, {0xFF000001, 0xFF000002}));
  EXPECT_EQ(ts.screen.SetBackgroundImage(img, 5, 0, 2, 1, 0), 0);  // source x beyond the frame
  EXPECT_EQ(ts.screen.GetBackgroundMode(), kBackgroundColour);
  EXPECT_EQ(ts.screen.SetBackgroundImage(999, 0, 0, 2, 1, 0), 0);  // not held
  EXPECT_EQ(ts.screen.SetBackgroundImage(img, 0, 0, 2, 1, 1), kScreenOk);
  ts.Frame();
  // Columns 0 0 1 1, both rows.
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(ts.target.Pixel(0, y), 0xFF000001u);
    EXPECT_EQ(ts.target.Pixel(1, y), 0xFF000001u);
    EXPECT_EQ(ts.target.Pixel(2, y), 0xFF000002u);
    EXPECT_EQ(ts.target.Pixel(3, y), 0xFF000002u);
  }
}

TEST_F(ScreenTest, BackgroundOfAnOddSizedScreenStartsAtTheCorner) {
  TestScreen& ts = MakeScreen(5, 3);
  ts.screen.SetBackgroundColor(0x00FF00, 0);
  ts.Frame();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ts.target.Pixel(x, y), 0xFF00FF00u) << x << "," << y;
}

TEST_F(ScreenTest, NewTargetSizeRebuildsBuffers) {
  TestScreen& ts = MakeScreen(8, 8);
  ts.Frame();
  const int32_t builds = ts.device->BuildCount();
  ts.target.Allocate(12, 6);
  ts.screen.Invalidate(0, 0, 1, 1);
  EXPECT_EQ(ts.Frame(), 0);
  EXPECT_EQ(ts.device->BuildCount(), builds + 1);
  EXPECT_EQ(ts.screen.BackSurface().width, 12);
  EXPECT_EQ(ts.screen.BackSurface().height, 6);
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{0, 0, 12, 6}}));
  EXPECT_EQ(ts.target.fullWrites, 2);  // the first frame and the rebuilt one, whole
}

// Nearly all the screen changed: one full frame instead of the many small ones.
TEST_F(ScreenTest, LargeDirtyAreaFallsBackToAFullFrame) {
  TestScreen& ts = MakeScreen(100, 100);
  ts.Frame();
  const int32_t before = ts.target.fullWrites;
  ts.screen.Invalidate(0, 0, 100, 30);  // 30 %: pieces
  ts.Frame();
  EXPECT_EQ(ts.target.fullWrites, before);
  EXPECT_EQ(Presented(ts.target), (std::vector<RectI>{{0, 0, 100, 30}}));
  ts.screen.Invalidate(0, 0, 100, 91);  // 91 %
  ts.Frame();
  EXPECT_EQ(ts.target.fullWrites, before + 1);
  EXPECT_TRUE(Presented(ts.target).empty());
  // So many changes that they are not merged at all: the list is the whole screen.
  for (int i = 0; i < 200; ++i) ts.screen.Invalidate(i % 90, i / 3, i % 90 + 2, i / 3 + 2);
  ts.Frame();
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{0, 0, 100, 100}}));
  EXPECT_EQ(ts.target.fullWrites, before + 2);
}

TEST_F(ScreenTest, FullRedrawWritesTheTargetDirectly) {
  TestScreen& ts = MakeScreen(6, 6);
  ts.Frame();
  ts.screen.SetFullRedraw(1);
  const uint32_t img = SolidImage(2, 2, 0xFF123456);
  Picture(ts.screen, 4, img, 3, 3, 2, 2);
  const int32_t before = ts.target.fullWrites;
  EXPECT_EQ(ts.Frame(), 0);
  EXPECT_TRUE(ts.target.presented.empty());
  EXPECT_EQ(ts.target.fullWrites, before + 1);
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{0, 0, 6, 6}}));
  EXPECT_EQ(ts.target.Pixel(2, 2), 0xFF123456u);
}

// A child linked for clip gets the parent's clip rectangle and is drawn only inside it.
TEST_F(ScreenTest, ClippedChild) {
  TestScreen& ts = MakeScreen(12, 4);
  ts.screen.SetBackgroundColor(0, 0);
  const uint32_t img = SolidImage(8, 2, 0xFFFFFFFF);
  GraphicItem* parent = items.Plain(6, 2, 12, 4);
  parent->AddToLayer(&ts.screen, 4);
  PictureItem* child = Picture(ts.screen, 4, img, 6, 2, 8, 2);
  ASSERT_EQ(parent->AttachChild(child, kChildLinkClip | kChildLinkRefresh | kChildLinkPosition),
            1u);
  const int32_t clip[4] = {4, 0, 7, 4};
  parent->SetClipRect(clip);
  parent->Refresh();
  ts.Frame();
  std::string row;
  for (int x = 0; x < 12; ++x) row += ts.target.Pixel(x, 2) == 0xFFFFFFFFu ? '#' : '.';
  EXPECT_EQ(row, "....###.....");
  // Moving the parent carries the child; the clip stays where it was.
  parent->MoveBy(-2, 0);
  parent->Refresh();
  ts.Frame();
  row.clear();
  for (int x = 0; x < 12; ++x) row += ts.target.Pixel(x, 2) == 0xFFFFFFFFu ? '#' : '.';
  EXPECT_EQ(row, "....###.....");
  EXPECT_EQ(child->GetX(), 4);
}

TEST_F(ScreenTest, MirrorShowsItsSourceAndNothingWithoutIt) {
  TestScreen& ts = MakeScreen(20, 10);
  ts.screen.SetBackgroundColor(0, 0);
  const uint32_t img = SolidImage(2, 2, 0xFFABCDEF);
  PictureItem* src = Picture(ts.screen, 4, img, 3, 3, 2, 2);
  MirrorItem* mirror = items.Make<MirrorItem>(15, 5, 2, 2);
  mirror->SetSource(src, 0);
  ASSERT_NE(mirror->AddToLayer(&ts.screen, 4), 0u);
  MirrorItem* ofMirror = items.Make<MirrorItem>(1, 1, 2, 2);
  ofMirror->SetSource(mirror, 0);  // a mirror is no source
  EXPECT_EQ(ofMirror->content, nullptr);
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(15, 5), 0xFFABCDEFu);
  src->RemoveFromLayer();
  mirror->Refresh();
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(15, 5), 0xFF000000u);
}

TEST_F(ScreenTest, CanvasDrawsItsOwnPixelsWithKeyedOutColour) {
  TestScreen& ts = MakeScreen(6, 2);
  ts.screen.SetBackgroundColor(0x0000FF, 0);
  CanvasItem* canvas = items.Make<CanvasItem>(3, 1, 1, 1);
  canvas->Create(6, 2, 0, 0x00FF00);
  canvas->SetPixel(0, 0, kNoColour);  // the key: transparent
  ASSERT_NE(canvas->AddToLayer(&ts.screen, 4), 0u);
  ts.Frame();
  // Canvases draw through their alpha channel; an opaque pixel comes out as itself.
  EXPECT_EQ(ts.target.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(ts.target.Pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(ts.target.Pixel(5, 1), 0xFF00FF00u);
}

TEST_F(ScreenTest, AnimationStepsWithTheFrameClock) {
  TestScreen& ts = MakeScreen(4, 4);
  const uint32_t img = images.Add(RgbImage(1, 1, {0xFF000001, 0xFF000002}, 0, 2));
  FrameRecord frames[2] = {{int32_t(img), 0, 0, 100}, {int32_t(img), 0, 1, 100}};
  FrameSequence seq{1, 1, frames, 2, 0, 0, nullptr};
  AnimationItem* anim = items.Make<AnimationItem>(1, 1, 1, 1);
  anim->SetSequence(&seq, 1.0, kPlayerPlaying | kPlayerScreenSteps | kPlayerLoop);
  ASSERT_NE(anim->AddToLayer(&ts.screen, 4), 0u);
  ts.Frame(1000);  // starts the pass
  EXPECT_EQ(ts.target.Pixel(0, 0), 0xFF000001u);
  anim->Refresh();
  ts.Frame(1150);
  EXPECT_EQ(ts.target.Pixel(0, 0), 0xFF000002u);
  anim->Refresh();
  ts.Frame(1250);  // looped
  EXPECT_EQ(ts.target.Pixel(0, 0), 0xFF000001u);
}

TEST_F(ScreenTest, ScrollingTheWorldRepaintsEverything) {
  TestScreen& ts = MakeScreen(10, 10);
  ts.screen.SetWorldSize(40, 10);
  ts.Frame();
  ts.screen.ScrollTo(20, 5, 1);
  Viewport v;
  ts.screen.GetViewport(&v);
  EXPECT_EQ(v.centreX, 20);
  const int32_t before = ts.target.fullWrites;
  ts.Frame();
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{0, 0, 10, 10}}));
  EXPECT_EQ(ts.target.fullWrites, before + 1);
  int32_t pt[2];
  ts.screen.ScreenToLayer(pt, 1, 0, 0);
  EXPECT_EQ(pt[0], 15);
  ts.screen.ScreenToLayer(pt, 4, 0, 0);
  EXPECT_EQ(pt[0], 0);
  // Even world and screen: any scroll keeps the centre at the half sizes.
  ts.screen.SetWorldSize(10, 10);
  ts.screen.ScrollTo(80, -3, 1);
  ts.screen.GetViewport(&v);
  EXPECT_EQ(v.centreX, 5);
  EXPECT_EQ(v.centreY, 5);
}

TEST(ScreenDepth, SixteenBitConversions) {
  const uint32_t px[2] = {0xFFFF8040, 0xFF0000FF};
  uint16_t words[2];
  Screen::PackPixels16(px, words, 2);
  EXPECT_EQ(words[0], 0xFC08);
  EXPECT_EQ(words[1], 0x001F);
  uint32_t back[2];
  Screen::WidenPixels16(words, back, 2);
  EXPECT_EQ(back[0], 0x00F88040u);
  EXPECT_EQ(back[1], 0x000000F8u);
}

// A turned item is redrawn for a changed rectangle that meets its turned box, not for one that
// only meets the corners of its bounding square.
TEST_F(ScreenTest, TurnedItemsAreSelectedByTheirTurnedBox) {
  TestScreen& ts = MakeScreen(100, 100);
  const uint32_t img = SolidImage(10, 10, 0xFFFFFFFF);
  PictureItem* p = items.Make<PictureItem>(50, 50, 10, 10, 1, 45.0);
  p->SetImage(int32_t(img), 0, 0, 10, 10, kNoColour);
  ASSERT_NE(p->AddToLayer(&ts.screen, 4), 0u);
  ScreenLayer& layer = ts.screen.Layer(4);
  layer.SelectDirty({RectI{43, 43, 45, 45}});
  EXPECT_TRUE(layer.DrawList().empty());
  layer.SelectDirty({RectI{48, 48, 52, 52}});
  EXPECT_EQ(layer.DrawList().size(), 1u);
  layer.ClearDrawList();
  // Its dirty area is the bounding square of radius 7.
  ts.Frame();
  p->MoveBy(20, 0);
  p->Refresh();
  ts.Frame();
  // Old and new squares share their top and bottom: one rectangle.
  EXPECT_EQ(ts.screen.DirtyList(), (std::vector<RectI>{{43, 43, 77, 57}}));
  EXPECT_EQ(ts.target.Pixel(70, 50), 0xFFFFFFFFu);
  EXPECT_NE(ts.target.Pixel(64, 44), 0xFFFFFFFFu);  // a corner of the square stays background
}

// Background mode 1 starts each frame from the target's own picture.
TEST_F(ScreenTest, TargetCopyBackground) {
  TestScreen& ts = MakeScreen(4, 4);
  ts.Frame();
  for (int i = 0; i < 16; ++i) {
    const uint32_t v = 0xFF000000u | uint32_t(i);
    std::memcpy(ts.target.bits.data() + i * 4, &v, 4);
  }
  ts.screen.SetBackgroundMode(kBackgroundTarget);
  const uint32_t img = SolidImage(2, 2, 0xFFFFFFFF);
  Picture(ts.screen, 4, img, 1, 1, 2, 2);
  ts.Frame();
  EXPECT_EQ(ts.target.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ts.target.Pixel(3, 3), 0xFF00000Fu);
}

// On a 16-bit display the frame is written as 5-6-5 words.
TEST_F(ScreenTest, SixteenBitDisplay) {
  auto* device = new HeadlessScreenDevice();
  Screen screen(device);
  HeadlessTarget target;
  target.Allocate(3, 2, 16);
  screen.Init(&target, 3, 2);
  EXPECT_EQ(screen.DisplayBits(), 16);
  screen.SetBackgroundColor(0x0000FF, 0);
  EXPECT_EQ(screen.Render(1, &target), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(target.Pixel(x, y), 0xF800u);
}

namespace {

// A card: indexed with an alpha plane, transparent corners (index 0), an opaque face and a
// half-transparent bottom row.
std::unique_ptr<TestImage> Card(int w, int h) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      bytes.push_back(corner ? 0 : uint8_t(1 + (x + y) % 5));
      bytes.push_back(corner ? 0 : y == h - 1 ? 128 : 255);
    }
  std::vector<uint8_t> palette(256 * 3);
  for (int i = 0; i < 256 * 3; ++i) palette[i] = uint8_t(i * 37 + 11);
  return IndexedImage(w, h, bytes, palette, 0, kImageTransparent | kImageAlpha);
}

// 32-bit without alpha flag or key: copied as it is, its zero alpha bytes included.
std::unique_ptr<TestImage> CheckerWithZeroAlpha(int w, int h) {
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.push_back(((x + y) % 2 ? 0xFF000000u : 0u) | uint32_t(x * 0x0A0B0C + y));
  return RgbImage(w, h, px, 0);
}

}  // namespace

// Cards drawn from their expanded forms give the plain variants' pixels, over colour, over a
// kept background with zero alpha pixels, and over a copied picture whose alpha bytes are zero.
TEST_F(ScreenTest, ExpandedFormsAgreeWithThePlainVariants) {
  const uint32_t card = images.Add(Card(20, 14));
  const uint32_t checker = images.Add(CheckerWithZeroAlpha(16, 12));
  for (int background = 0; background < 3; ++background) {
    std::vector<uint8_t> bits[2];
    for (int forms = 0; forms < 2; ++forms) {
      BlitFrame::SetFormsAllowed(forms != 0);
      TestScreen ts(64, 48);
      Items local;  // released before its screen
      if (background == 1) ts.screen.SetBackgroundImage(checker, 0, 0, 16, 12, 1);
      if (background == 2) ts.screen.SetBackgroundColor(0x123456, 0);
      const struct {
        uint32_t image;
        int x, y, w, h, z;
      } placed[] = {
          {checker, 20, 20, 16, 12, 1}, {card, 24, 22, 20, 14, 2}, {card, 50, 12, 20, 14, 3}};
      for (const auto& q : placed) {
        PictureItem* p = local.Make<PictureItem>(q.x, q.y, q.w, q.h, q.z);
        p->SetImage(int32_t(q.image), 0, 0, q.w, q.h, kNoColour);
        p->AddToLayer(&ts.screen, 4);
      }
      ts.Frame();
      bits[forms] = ts.target.bits;
    }
    BlitFrame::SetFormsAllowed(true);
    EXPECT_EQ(bits[0], bits[1]) << "background " << background;
  }
}

// A kept form is checked against the image before each frame's first use: pixels or palette
// changed in place show in the next frame.
TEST_F(ScreenTest, KeptFormsFollowChangesToTheImage) {
  const uint32_t card = images.Add(Card(20, 14));
  TestScreen& ts = MakeScreen(40, 30);
  Picture(ts.screen, 4, card, 20, 15, 20, 14, 1);
  ts.Frame();
  const uint32_t before = ts.target.Pixel(15, 12);
  ImageRecord* img = images.Get(card);
  // The pixel at (15, 12) of the screen is (5, 4) of the card.
  img->pixels[(4 * 20 + 5) * 2] = 4;
  ts.screen.InvalidateAll();
  ts.Frame();
  const uint32_t afterPixels = ts.target.Pixel(15, 12);
  EXPECT_NE(afterPixels, before);
  img->palette[4 * 3] ^= 0xFF;
  ts.screen.InvalidateAll();
  ts.Frame();
  EXPECT_NE(ts.target.Pixel(15, 12), afterPixels);
  // Each matches a fresh draw without forms.
  BlitFrame::SetFormsAllowed(false);
  TestScreen plain(40, 30);
  Items others;
  PictureItem* p = others.Make<PictureItem>(20, 15, 20, 14, 1);
  p->SetImage(int32_t(card), 0, 0, 20, 14, kNoColour);
  p->AddToLayer(&plain.screen, 4);
  plain.Frame();
  BlitFrame::SetFormsAllowed(true);
  EXPECT_EQ(plain.target.bits, ts.target.bits);
}

namespace {

// The same scene on two screens, one drawing with kept forms and one with the plain variants.
struct TwinScreens {
  TestScreen formed{48, 40};
  TestScreen plain{48, 40};
  Items items;  // released before the screens
  std::vector<PictureItem*> pictures[2];

  void Add(uint32_t image, int w, int h, int x, int y, int pw, int ph, double angle,
           const int32_t* clip) {
    for (int k = 0; k < 2; ++k) {
      PictureItem* p = items.Make<PictureItem>(x, y, pw, ph, 1 + int(pictures[k].size()), angle);
      p->SetImage(int32_t(image), 0, 0, w, h, kNoColour);
      if (clip) p->SetClipRect(clip);
      p->AddToLayer(&(k ? plain : formed).screen, 4);
      pictures[k].push_back(p);
    }
  }
  void Move(int dx, int dy) {
    for (auto& list : pictures)
      for (PictureItem* p : list) {
        p->MoveBy(dx, dy);
        p->Refresh();
      }
  }
  // One frame on each; false when the targets differ.
  bool Frame(uint32_t now) {
    formed.Frame(now);
    BlitFrame::SetFormsAllowed(false);
    plain.Frame(now);
    BlitFrame::SetFormsAllowed(true);
    return formed.target.bits == plain.target.bits;
  }
};

std::vector<uint32_t> Speckled(int w, int h, bool alpha) {
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = !alpha ? ((x + y) % 7 ? 0x80u : 0u)
                                : (x + 2 * y) % 5 == 0 ? 0u : (x * y) % 3 ? 255u : 90u;
      px.push_back(a << 24 | uint32_t(x * 0x0B0503 + y * 0x010709));
    }
  return px;
}

std::unique_ptr<TestImage> SpeckledIndexed(int w, int h, bool alphaPlane) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bytes.push_back(uint8_t((x + 3 * y) % 6));
      if (alphaPlane) bytes.push_back(uint8_t((x * y) % 4 ? 255 : (x + y) % 3 ? 0 : 120));
    }
  std::vector<uint8_t> palette(256 * 3);
  for (int i = 0; i < 256 * 3; ++i) palette[i] = uint8_t(i * 53 + 7);
  return IndexedImage(w, h, bytes, palette, 2, kImageTransparent | (alphaPlane ? kImageAlpha : 0u));
}

}  // namespace

// Turned pictures of every kind, drawn from their kept forms from the second frame on, give the
// plain variants' pixels, scaled or not, clipped to their own rectangle, moving; a change to the
// picture's bytes or palette in place shows in the next frame.
TEST(KeptForms, TurnedPicturesAgreeWithThePlainVariantsAndFollowChanges) {
  ImageTable images;
  const uint32_t kinds[] = {
      images.Add(RgbImage(9, 13, Speckled(9, 13, true), kImageAlpha)),
      images.Add(RgbImage(9, 13, Speckled(9, 13, false), kImageTransparent)),
      images.Add(SpeckledIndexed(9, 13, true)),
      images.Add(SpeckledIndexed(9, 13, false)),
  };
  const int32_t clip[4] = {8, 6, 30, 28};
  for (uint32_t image : kinds) {
    for (double angle : {90.0, 270.0, 33.0}) {
      TwinScreens twins;
      twins.Add(image, 9, 13, 14, 14, 9, 13, angle, nullptr);
      twins.Add(image, 9, 13, 30, 22, 14, 20, angle, nullptr);  // scaled
      twins.Add(image, 9, 13, 18, 26, 9, 13, angle, clip);
      uint32_t now = 1;
      for (int frame = 0; frame < 4; ++frame, now += 30) {
        ASSERT_TRUE(twins.Frame(now)) << "image " << image << " angle " << angle << " frame " << frame;
        twins.Move(frame % 2 ? -2 : 3, 1);
      }
      ASSERT_GT(twins.formed.screen.Layer(4).ZList().size(), 0u);
      ImageRecord* img = images.Get(image);
      const bool indexed = (img->flags & kImageOwnPalette) != 0;
      // Bytes in the middle of the picture, then (indexed) the palette.
      const size_t bpp = ImageBytesPerPixel(img->flags);
      img->pixels[(6 * 9 + 4) * bpp] ^= 0x5A;
      if (indexed) img->pixels[(6 * 9 + 4) * bpp] = 1;
      for (int frame = 0; frame < 3; ++frame, now += 30) {
        twins.formed.screen.InvalidateAll();
        twins.plain.screen.InvalidateAll();
        ASSERT_TRUE(twins.Frame(now)) << "image " << image << " angle " << angle << " changed " << frame;
        if (frame == 0 && indexed) img->palette[1 * 3 + 1] ^= 0xFF;
      }
    }
  }
}

// A picture moved a little changes its old and new box: the frame composes their bounding box
// once. Changes that overlap without being worth joining are cut apart, so that no pixel is
// composed twice: over the target's own picture a half-transparent picture is blended once in
// the overlap as everywhere else.
TEST_F(ScreenTest, OverlappingChangesAreComposedOnce) {
  TestScreen& ts = MakeScreen(60, 60);
  const uint32_t img = SolidImage(10, 10, 0xFFFFFFFF);
  PictureItem* p = Picture(ts.screen, 4, img, 20, 20, 10, 10);
  ts.Frame();
  p->MoveBy(3, 2);
  p->Refresh();
  ts.Frame();
  EXPECT_EQ(ts.screen.DirtyList().size(), 2u);
  EXPECT_EQ(ts.screen.ComposedRegion(), (std::vector<RectI>{{15, 15, 28, 27}}));

  ts.screen.SetBackgroundMode(kBackgroundTarget);
  const uint32_t grey = SolidImage(60, 60, 0x80808080);
  PictureItem* veil = Picture(ts.screen, 4, grey, 30, 30, 60, 60, 0);
  veil->SetAlpha(0.5);
  veil->Refresh();
  ts.Frame();
  const uint32_t before = ts.target.Pixel(5, 5);
  // An L of two changes: their bounding box would be far larger than both.
  ts.screen.Invalidate(0, 0, 50, 10);
  ts.screen.Invalidate(0, 0, 10, 50);
  ts.Frame();
  const std::vector<RectI>& region = ts.screen.ComposedRegion();
  int64_t area = 0;
  for (size_t i = 0; i < region.size(); ++i) {
    area += RectArea(region[i]);
    for (size_t j = i + 1; j < region.size(); ++j) {
      RectI cut;
      EXPECT_FALSE(IntersectRects(&cut, region[i], region[j])) << i << " " << j;
    }
  }
  EXPECT_EQ(area, 50 * 10 + 10 * 40);
  // Blended once more everywhere in the L, the overlap included.
  EXPECT_NE(ts.target.Pixel(5, 5), before);
  EXPECT_EQ(ts.target.Pixel(5, 5), ts.target.Pixel(40, 5));
  EXPECT_EQ(ts.target.Pixel(5, 5), ts.target.Pixel(5, 40));
}
