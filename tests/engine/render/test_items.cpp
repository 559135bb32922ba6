// Graphic items and their kinds: geometry with integer halves, linked children, refresh,
// picture frames and frame times, canvases, animations' frame player, particles, point sets and
// record lists.
#include <gtest/gtest.h>

#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/resource/resource_manager.h"
#include "render_test_util.h"

using namespace rendertest;

namespace {

using ItemTest = ScreenFixture;

}  // namespace

TEST_F(ItemTest, GeometryUsesIntegerHalves) {
  GraphicItem* odd = items.Plain(100, 50, 5, 3);
  GraphicItem* even = items.Plain(100, 50, 4, 4);
  EXPECT_EQ(odd->GetLeft(), 97);
  EXPECT_EQ(odd->GetRight(), 103);
  EXPECT_EQ(odd->GetTop(), 48);
  EXPECT_EQ(even->GetLeft(), 98);
  int32_t tl[2];
  even->GetTopLeft(tl);
  EXPECT_EQ(tl[0], 98);
  EXPECT_EQ(tl[1], 48);

  odd->dirty = 0;
  odd->MoveTo(100, 50);
  EXPECT_EQ(odd->dirty, 0);
  odd->Scale(1.0, 1.0);
  EXPECT_EQ(odd->dirty, 0);
  GraphicItem* five = items.Plain(0, 0, 5, 5);
  five->Scale(0.5, 0.5);
  EXPECT_EQ(five->GetWidth(), 2);
  EXPECT_EQ(five->GetHeight(), 2);
  EXPECT_EQ(five->dirty, 1);

  GraphicItem* turned = items.Plain(10, 0, 2, 2);
  turned->RotateAboutPoint(0, 0, 90.0);
  EXPECT_EQ(turned->GetX(), 0);
  EXPECT_EQ(turned->GetY(), -10);
  EXPECT_DOUBLE_EQ(turned->placement.angle, 90.0);
}

TEST_F(ItemTest, RefreshPassesOnlyStateWhenNothingMoved) {
  TestScreen& ts = MakeScreen(50, 50);
  const uint32_t img = images.Add(RgbImage(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF)));
  PictureItem* p = items.Make<PictureItem>(10, 10, 2, 2);
  p->SetImage(int32_t(img), 0, 0, 2, 2, kNoColour);
  p->AddToLayer(&ts.screen, 4);
  ts.Frame();
  // A move without a refresh is not seen by the layer.
  p->placement.x = 30;
  p->Refresh();  // not dirty: only visibility and alpha
  EXPECT_EQ(ts.screen.Layer(4).FindEntry(p->layerHandle)->placement.x, 10);
  p->MoveBy(1, 0);
  p->Refresh();
  EXPECT_EQ(ts.screen.Layer(4).FindEntry(p->layerHandle)->placement.x, 31);
  EXPECT_EQ(p->placement.screenX, 31);
  EXPECT_TRUE(p->IsOnScreen());
  p->MoveTo(500, 500);
  p->Refresh();
  EXPECT_FALSE(p->IsOnScreen());
}

TEST_F(ItemTest, ChildrenFollowTheirParent) {
  TestScreen& ts = MakeScreen(200, 200);
  GraphicItem* parent = items.Plain(100, 100, 10, 10, 5);
  GraphicItem* child = items.Plain(110, 100, 4, 4, 6);
  GraphicItem* grandchild = items.Plain(120, 100, 2, 2, 7);
  parent->AddToLayer(&ts.screen, 4);
  child->AddToLayer(&ts.screen, 4);
  grandchild->AddToLayer(&ts.screen, 4);
  const uint32_t all = 0x1806F | kChildLinkZ | kChildLinkClip;
  ASSERT_EQ(parent->AttachChild(child, all), 1u);
  ASSERT_EQ(child->AttachChild(grandchild, all), 1u);

  parent->MoveBy(5, -5);
  EXPECT_EQ(child->GetX(), 115);
  EXPECT_EQ(grandchild->GetY(), 95);
  parent->SetZ(15);
  EXPECT_EQ(child->GetZ(), 16);
  EXPECT_EQ(grandchild->GetZ(), 17);
  parent->SetSize(20, 12);
  EXPECT_EQ(child->GetWidth(), 14);
  EXPECT_EQ(grandchild->GetHeight(), 4);
  parent->SetAlpha(0.25);
  EXPECT_DOUBLE_EQ(grandchild->GetAlpha(), 0.25);
  parent->Hide();
  EXPECT_EQ(grandchild->visible, 0);
  parent->Show();
  EXPECT_EQ(grandchild->visible, 1);
  // Turning the parent turns the children about its centre.
  parent->RotateBy(90.0);
  EXPECT_EQ(child->GetX(), parent->GetX());
  EXPECT_EQ(child->GetY(), parent->GetY() - 10);
  EXPECT_DOUBLE_EQ(grandchild->placement.angle, 90.0);
  // One refresh reaches the whole tree.
  parent->Refresh();
  EXPECT_EQ(ts.screen.Layer(4).FindEntry(grandchild->layerHandle)->placement.z, 17);
  // BringToFront goes 10 above the highest z of the layer.
  child->BringToFront(1);
  EXPECT_EQ(child->GetZ(), 27);
  EXPECT_EQ(grandchild->GetZ(), 28);
}

TEST_F(ItemTest, RememberedVisibility) {
  GraphicItem* parent = items.Plain(0, 0, 1, 1);
  GraphicItem* shown = items.Plain(0, 0, 1, 1);
  GraphicItem* hidden = items.Plain(0, 0, 1, 1);
  hidden->visible = 0;
  parent->AttachChild(shown, kChildLinkRememberVisible);
  parent->AttachChild(hidden, kChildLinkRememberVisible);
  parent->Hide();
  EXPECT_EQ(shown->visible, 0);
  EXPECT_EQ(parent->children[0].flags & kChildLinkHiddenMark, kChildLinkHiddenMark);
  EXPECT_EQ(parent->children[1].flags & kChildLinkHiddenMark, 0u);
  parent->Show();
  EXPECT_EQ(shown->visible, 1);
  EXPECT_EQ(hidden->visible, 0);
  EXPECT_EQ(parent->children[0].flags & kChildLinkHiddenMark, 0u);
}

TEST_F(ItemTest, ChildTable) {
  GraphicItem* parent = items.Plain(0, 0, 1, 1);
  std::vector<GraphicItem*> kids;
  for (int i = 0; i < 11; ++i) {
    kids.push_back(items.Plain(i, 0, 1, 1));
    EXPECT_EQ(parent->AttachChild(kids.back(), 0), uint32_t(i + 1));
  }
  EXPECT_EQ(parent->childCapacity, 20u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(parent->GetChild(i), kids[i]);
  EXPECT_EQ(parent->DetachChild(12345), 0u);
  EXPECT_EQ(parent->DetachChild(kids[1]->id), 10u);
  EXPECT_EQ(parent->GetChild(0), kids[0]);
  EXPECT_EQ(parent->GetChild(1), kids[2]);
  EXPECT_EQ(kids[1]->parent, nullptr);
  EXPECT_EQ(parent->GetChild(10), nullptr);
}

// An item cannot be linked to itself nor close a cycle: every propagation would never end.
TEST_F(ItemTest, LinksThatMakeACycleAreRefused) {
  GraphicItem* a = items.Plain(0, 0, 1, 1);
  GraphicItem* b = items.Plain(0, 0, 1, 1);
  GraphicItem* c = items.Plain(0, 0, 1, 1);
  EXPECT_EQ(a->AttachChild(a, kChildLinkPosition), 0u);
  ASSERT_EQ(a->AttachChild(b, kChildLinkPosition), 1u);
  ASSERT_EQ(b->AttachChild(c, kChildLinkPosition), 1u);
  EXPECT_EQ(c->AttachChild(a, kChildLinkPosition), 0u);
  EXPECT_EQ(c->childCount, 0u);
  a->MoveBy(1, 1);
  EXPECT_EQ(c->GetX(), 1);
}

TEST_F(ItemTest, AddToLayerNeedsContent) {
  TestScreen& ts = MakeScreen(10, 10);
  PictureItem* empty = items.Make<PictureItem>(1, 1, 1, 1);
  EXPECT_EQ(empty->AddToLayer(&ts.screen, 4), 0u);
  EXPECT_FALSE(empty->IsOnLayer());
  EXPECT_NE(items.Plain(1, 1, 1, 1)->AddToLayer(&ts.screen, 4), 0u);
}

TEST_F(ItemTest, PictureFrames) {
  auto strip = RgbImage(1, 2, std::vector<uint32_t>(8, 0xFFFFFFFF), 0, 4);
  strip->durations = {100, 200, 300, 400};
  strip->record.flags |= kImageDurations;
  strip->record.frameDurations = strip->durations.data();
  const uint32_t img = images.Add(std::move(strip));
  PictureItem* p = items.Make<PictureItem>(0, 0, 1, 2);
  EXPECT_EQ(p->SetFrame(1), 0);  // no content yet
  p->SetImage(int32_t(img), 0, 0, 1, 2, kNoColour);
  EXPECT_EQ(p->GetFrameCount(), 4);
  EXPECT_EQ(p->SetFrame(5), 200);
  EXPECT_EQ(p->GetFrame(), 1);
  EXPECT_EQ(p->Record()->sourceY, 2);
  EXPECT_EQ(p->GetCycleTime(), 1000);
  EXPECT_EQ(p->GetTimeBefore(0, 3), 600);
  EXPECT_EQ(p->GetTimeBefore(0, 4), 0);  // end not below the count
  EXPECT_EQ(p->NextFrame(), 300);
  EXPECT_EQ(p->GetFrame(), 2);
  // 1050 mod 1000 = 50: frame 0.
  EXPECT_EQ(p->SelectFrameAt(1050), 100);
  EXPECT_EQ(p->GetFrame(), 0);
  EXPECT_EQ(p->SelectFrameAt(2070), 0);  // already shown
  EXPECT_EQ(p->SelectFrameAt(350), 300);
  EXPECT_EQ(p->GetFrame(), 2);
  p->SetBackColour(0x123456);
  EXPECT_EQ(p->GetBackColour(), 0x123456u);
}

// Frame times that add up to nothing select no frame and never divide by zero.
TEST_F(ItemTest, ZeroFrameTimesSelectNothing) {
  auto strip = RgbImage(1, 1, std::vector<uint32_t>(3, 0xFFFFFFFF), 0, 3);
  strip->durations = {0, 0, 0};
  strip->record.flags |= kImageDurations;
  strip->record.frameDurations = strip->durations.data();
  const uint32_t img = images.Add(std::move(strip));
  PictureItem* p = items.Make<PictureItem>(0, 0, 1, 1);
  p->SetImage(int32_t(img), 0, 0, 1, 1, kNoColour);
  EXPECT_EQ(p->GetCycleTime(), 0);
  EXPECT_EQ(p->SelectFrameAt(500), 0);
  EXPECT_EQ(p->GetFrame(), 0);
}

TEST_F(ItemTest, CanvasPixels) {
  EXPECT_EQ(ColourToPixel(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(ColourToPixel(kNoColour), 0x00FF00FFu);
  CanvasItem* c = items.Make<CanvasItem>(0, 0, 1, 1);
  c->Create(0, 5, 0, 0);
  EXPECT_EQ(c->content, nullptr);
  c->Create(3, 2, 0, kNoColour);
  EXPECT_EQ(c->GetWidth(), 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c->GetPixels()[i], 0u);
  c->SetBaseColour(0x00FF00);
  EXPECT_EQ(c->GetPixels()[5], 0xFF00FF00u);
  EXPECT_EQ(c->SetPixel(9, 9, 0), 0xFF000000u);  // outside: written nowhere
  c->SetPixel(1, 1, 0x0000FF);
  EXPECT_EQ(c->ReplaceColour(0x0000FF, 0xFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(c->GetPixels()[4], 0xFFFFFFFFu);
  c->Resize(0, 10);
  EXPECT_EQ(c->Record()->width, 3);
  c->Resize(6, 2);
  EXPECT_EQ(c->Record()->width, 6);
  EXPECT_EQ(c->GetWidth(), 3);                // the item keeps its size
  EXPECT_EQ(c->GetPixels()[8], 0xFFFFFFFFu);  // column 2 of row 1 shows old column 1
  EXPECT_EQ(c->GetPixels()[9], 0xFFFFFFFFu);

  CanvasItem* one = items.Make<CanvasItem>(0, 0, 1, 1);
  one->Create(1, 1, 0, 0);
  one->DrawBorder(0xABCDEF);
  EXPECT_EQ(one->GetPixels()[0], ColourToPixel(0xABCDEF));
}

TEST_F(ItemTest, CanvasDrawImageKeysOutTheKeyColour) {
  const uint32_t img = images.Add(RgbImage(2, 1, {0xFFFF00FF, 0xFF00FF00}));
  CanvasItem* c = items.Make<CanvasItem>(0, 0, 4, 1);
  c->Create(4, 1, 0, 0x000000);
  ImageFrame frame{img, 0, 0, 2, 1, nullptr};
  c->DrawImageAt(1, 0, frame, 2, 1, 0.0, 1.0, kNoColour);
  EXPECT_EQ(c->GetPixels()[0], 0xFF000000u);
  EXPECT_EQ(c->GetPixels()[1], 0x00FF00FFu);  // the key colour became transparent
  EXPECT_EQ(c->GetPixels()[2], 0xFF00FF00u);
  // Wholly outside the canvas: nothing; image id 0: nothing.
  c->DrawImage(40, 0, frame, 2, 1, 0.0, 1.0, kNoColour);
  ImageFrame none{0, 0, 0, 2, 1, nullptr};
  c->DrawImageAt(0, 0, none, 2, 1, 0.0, 1.0, kNoColour);
  EXPECT_EQ(c->GetPixels()[0], 0xFF000000u);
}

TEST_F(ItemTest, FramePlayer) {
  FrameRecord frames[2] = {{7, 0, 0, 400}, {7, 0, 1, 600}};
  FrameSequence seq{1, 1, frames, 2, 0, 0, nullptr};
  AnimationItem* a = items.Make<AnimationItem>(0, 0, 1, 1);
  EXPECT_EQ(a->SetSequence(&seq, 2.0, kPlayerPlaying), 999999);
  EXPECT_EQ(seq.total, 1000);
  EXPECT_EQ(a->content->resourceId, 7);
  FramePlayer* P = a->Player();
  EXPECT_EQ(a->Step(1000), 1);
  EXPECT_EQ(P->sourceY, 0);
  EXPECT_EQ(a->Step(1250), 1);  // 500 ms of play at speed 2
  EXPECT_EQ(P->sourceY, 1);
  EXPECT_EQ(a->Step(1500), 0);  // the 1000 ms sequence ends after 500 ms
  EXPECT_EQ(P->active, 0);
  EXPECT_EQ(P->flags & kPlayerPlaying, 0u);
  EXPECT_EQ(a->Step(1600), 2);  // no longer playing

  // Held at the end with the end code.
  a->StartSequence(&seq, 1.0, kPlayerPlaying | kPlayerHoldEnd | kPlayerEndCode);
  EXPECT_EQ(a->Step(10), 1);
  EXPECT_EQ(a->Step(2000), 4096);
  // Looping after a long pause lands in the right frame at once.
  a->StartSequence(&seq, 1.0, kPlayerPlaying | kPlayerLoop);
  EXPECT_EQ(a->Step(5), 1);
  EXPECT_EQ(a->Step(5 + 1000u * 3600u + 450u), 1);
  EXPECT_EQ(P->sourceY, 1);
  // Three repeats: four passes of 1000 ms, then the end.
  a->StartSequence(&seq, 1.0, kPlayerPlaying);
  P->repeats = 3;
  EXPECT_EQ(a->Step(1), 1);
  EXPECT_EQ(a->Step(3300), 1);
  EXPECT_EQ(P->sourceY, 0);
  EXPECT_EQ(P->repeats, 0);
  EXPECT_EQ(a->Step(4100), 0);
  // A huge speed cannot overflow the elapsed time.
  a->StartSequence(&seq, 1e12, kPlayerPlaying | kPlayerLoop);
  EXPECT_EQ(a->Step(1), 1);
  EXPECT_EQ(a->Step(2), 1);
}

// A sequence whose frames last no time ends instead of wrapping for ever.
TEST_F(ItemTest, FramePlayerWithZeroTotal) {
  FrameRecord frames[2] = {{7, 0, 0, 0}, {7, 0, 1, 0}};
  FrameSequence seq{1, 1, frames, 2, 0, 0, nullptr};
  AnimationItem* a = items.Make<AnimationItem>(0, 0, 1, 1);
  a->SetSequence(&seq, 1.0, kPlayerPlaying | kPlayerLoop);
  EXPECT_EQ(a->Step(100), 0);
  EXPECT_EQ(a->Player()->active, 0);
  a->SetSequence(&seq, 0.0, kPlayerPlaying | kPlayerLoop);
  EXPECT_EQ(a->Step(100), 0);
}

// Giving a player that owns its frames the same sequence again keeps the sequence alive; the
// item frees it once, when it is released.
TEST_F(ItemTest, SameOwnedSequenceAgain) {
  ResourceManager* rm = ResourceManager::GetInstance();
  auto* frames = static_cast<FrameRecord*>(rm->NewMemRes(sizeof(FrameRecord), nullptr));
  auto* seq = static_cast<FrameSequence*>(rm->NewMemRes(sizeof(FrameSequence), nullptr));
  ASSERT_NE(frames, nullptr);
  ASSERT_NE(seq, nullptr);
  *frames = FrameRecord{7, 0, 0, 100};
  *seq = FrameSequence{1, 1, frames, 1, 0, 0, nullptr};
  AnimationItem* a = items.Make<AnimationItem>(0, 0, 1, 1);
  a->SetSequence(seq, 1.0, kPlayerFreeFrames | kPlayerPlaying);
  a->SetSequence(seq, 1.0, kPlayerFreeFrames | kPlayerPlaying);
  EXPECT_EQ(a->Player()->sequence, seq);
  EXPECT_EQ(a->Player()->sequence->total, 100);
}

TEST_F(ItemTest, ParticlesPointsAndRecords) {
  TestScreen& ts = MakeScreen(10, 10);
  ts.screen.SetBackgroundColor(0, 0);
  const uint32_t img = images.Add(RgbImage(2, 2, std::vector<uint32_t>(4, 0xFF00FF00)));
  ParticleItem* particles = items.Make<ParticleItem>(5, 5, 10, 10);
  particles->SetSource(int32_t(img), 1, 0, 5, 5);  // cut to 1 x 2
  ParticleSystem* sys = particles->System();
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->width, 1);
  EXPECT_EQ(sys->height, 2);
  Particle* p = sys->spawn();
  EXPECT_DOUBLE_EQ(p->alpha, 1.0);
  EXPECT_EQ(p->life, 100);
  p->originX = 3;
  p->originY = 3;
  p->vx = p->vy = 0;
  sys->particles = p;
  int steps = 1;
  while (sys->step(p)) ++steps;
  EXPECT_EQ(steps, 100);
  EXPECT_DOUBLE_EQ(p->alpha, 0.01);
  p->alpha = 1.0;
  particles->AddToLayer(&ts.screen, 4);

  PointSetItem* points = items.Make<PointSetItem>(5, 5, 10, 10);
  EXPECT_FALSE(points->AddPoint(0, 0, 0));
  points->Create();
  EXPECT_TRUE(points->AddPoint(8, 8, 0xFFFF0000));
  points->AddToLayer(&ts.screen, 4);
  ts.Frame();
  // Particle picture 1 x 2 centred at (3, 3): top-left (2, 2).
  EXPECT_EQ(ts.target.Pixel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(ts.target.Pixel(2, 3), 0xFF00FF00u);
  EXPECT_EQ(ts.target.Pixel(3, 2), 0xFF000000u);
  EXPECT_EQ(ts.target.Pixel(8, 8), 0xFFFF0000u);

  static int released = 0;
  released = 0;
  auto* source = new ListRecord[2]{{0, 3, 0, [](intptr_t a) { released += int(a); }},
                                   {0, 4, 0, [](intptr_t a) { released += int(a); }}};
  RecordListItem* list = items.Make<RecordListItem>(0, 0, 1, 1);
  list->SetRecords(source, 2, 1);
  list->Release();
  EXPECT_EQ(released, 7);
}

// An indexed particle picture becomes engine pixels through its palette: the transparent index
// and a zero alpha byte are transparent, the rest takes the palette colour and the alpha byte.
TEST_F(ItemTest, IndexedParticlePicture) {
  const std::vector<uint8_t> pal = {0, 0, 0, 255, 0, 0, 0, 0, 255};
  const uint32_t plain = images.Add(IndexedImage(3, 1, {0, 1, 2}, pal, 0, 0));
  const uint32_t alpha =
      images.Add(IndexedImage(3, 1, {1, 0x80, 2, 0, 0, 0xFF}, pal, 0, kImageAlpha));
  ParticleItem* a = items.Make<ParticleItem>(5, 5, 10, 10);
  a->SetSource(int32_t(plain), 0, 0, 3, 1);
  ASSERT_NE(a->System()->pixels, nullptr);
  EXPECT_EQ(a->System()->pixels[0], 0u);
  EXPECT_EQ(a->System()->pixels[1], 0xFFFF0000u);
  EXPECT_EQ(a->System()->pixels[2], 0xFF0000FFu);
  ParticleItem* b = items.Make<ParticleItem>(5, 5, 10, 10);
  b->SetSource(int32_t(alpha), 0, 0, 3, 1);
  EXPECT_EQ(b->System()->pixels[0], 0x80FF0000u);
  EXPECT_EQ(b->System()->pixels[1], 0u);
  EXPECT_EQ(b->System()->pixels[2], 0u);
  EXPECT_EQ(b->System()->imageFlags & kImageAlpha, kImageAlpha);
}

// The engine core makes its screen and its items through the compositor and the item kinds.
TEST(ItemFactory, CoreBuildsScreenAndKinds) {
  EngineCore core;
  ASSERT_NE(dynamic_cast<Screen*>(core.GetScreen()), nullptr);
  EXPECT_NE(dynamic_cast<PictureItem*>(core.CreateItem(kItemPicture, "", 0, 0, 1, 1, 0, 1, 1, 1)),
            nullptr);
  EXPECT_NE(dynamic_cast<CanvasItem*>(core.CreateItem(kItemCanvas, "", 0, 0, 1, 1, 0, 1, 1, 1)),
            nullptr);
  EXPECT_NE(
      dynamic_cast<AnimationItem*>(core.CreateItem(kItemAnimation, "", 0, 0, 1, 1, 0, 1, 1, 1)),
      nullptr);
  EXPECT_EQ(core.CreateItem(77, "", 0, 0, 1, 1, 0, 1, 1, 1), nullptr);
  GraphicItem* canvas = core.CreateItem(kItemCanvas, "", 5, 5, 4, 4, 0, 1, 1, 1);
  static_cast<CanvasItem*>(canvas)->Create(4, 4, 0, 0xFFFFFF);
  EXPECT_NE(canvas->AddToLayer(core.GetScreen(), 4), 0u);
  EXPECT_EQ(core.DeleteItem(canvas->GetId()), 1);
  core.Cleanup();
}
