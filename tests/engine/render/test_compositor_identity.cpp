// A frame drawn through the dirty rectangles is pixel for pixel the frame a full redraw makes
// with the plain scalar variants (no vector loops, no kept forms of pictures, turned or not):
// random scenes (every image kind, scaled, turned, smooth, partial alpha, mattes, drawing onto
// opaque pixels only, inverting, clip rectangles, canvases, a mirror, a point set, all four
// drawn layers, colour and image backgrounds) are built twice, one screen composing only what
// changed and one redrawing everything, and random sequences of moves, turns, resizes, fades,
// hides, z changes, removals and re-additions are applied to both; the dirty side composes in
// its target's own pixels, or (a target it cannot reach) in its back surface. After every frame
// the targets must be equal in every pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/render/blit_simd.h"
#include "engine/render/blitters.h"
#include "render_test_util.h"

using namespace rendertest;

namespace {

constexpr int32_t kW = 173, kH = 131;  // odd sizes, several bands of rows

class Scene {
 public:
  Scene(ImageTable& images, const std::vector<uint32_t>& imageIds, uint32_t seed, bool full,
        uint32_t background, int backgroundMode, uint32_t backgroundImage, bool copying = false)
      : m_screen(kW, kH, copying ? new CopyingDevice() : new HeadlessScreenDevice()),
        m_images(images),
        m_ids(imageIds),
        m_rng(seed) {
    (void)m_images;
    m_screen.screen.SetFullRedraw(full ? 1 : 0);
    if (backgroundMode == 2)
      m_screen.screen.SetBackgroundImage(backgroundImage, 1, 2, 30, 20, background & 1);
    else
      m_screen.screen.SetBackgroundColor(background & 0xFFFFFF, background >> 24 & 1);
    const int count = 6 + int(Next(14));
    for (int i = 0; i < count; ++i) AddRandomItem();
    // A point set with its points inside its own box, and a mirror of the first picture.
    auto* points = m_items.Make<PointSetItem>(40, 40, 30, 30, 5);
    points->Create();
    for (int i = 0; i < 40; ++i)
      points->AddPoint(26 + int(Next(29)), 26 + int(Next(29)), uint32_t(Next(0xFFFFFFFFu)));
    // Both stay as they are: the points lie in the layer, not in their item's box, and a mirror
    // does not hear of changes to its source, so neither change would reach the dirty list.
    points->AddToLayer(&m_screen.screen, 2);
    if (m_firstPicture) {
      m_all.erase(std::find(m_all.begin(), m_all.end(), m_firstPicture));
      auto* mirror = m_items.Make<MirrorItem>(120, 90, 20, 24, 7);
      mirror->SetSource(m_firstPicture, 0);
      mirror->AddToLayer(&m_screen.screen, 4);
      m_all.push_back(mirror);
    }
  }

  uint32_t Next(uint32_t n) { return n ? uint32_t(m_rng() % n) : 0; }

  void AddRandomItem() {
    const int layer = 1 + int(Next(4));
    const int32_t x = -20 + int32_t(Next(kW + 40)), y = -20 + int32_t(Next(kH + 40));
    const int32_t z = int32_t(Next(20));
    GraphicItem* item;
    if (Next(5) == 0) {
      // A canvas with keyed-out and half-transparent pixels.
      const int32_t w = 5 + int32_t(Next(40)), h = 5 + int32_t(Next(30));
      auto* c = m_items.Make<CanvasItem>(x, y, w, h, z);
      c->Create(w, h, 0, 0xFF00FF);
      for (int i = 0; i < 60; ++i) c->SetPixel(int32_t(Next(w)), int32_t(Next(h)), Next(0xFFFFFF));
      c->KeyOutColour();
      uint32_t* px = c->GetPixels();
      for (int i = 0; i < 20; ++i) px[Next(uint32_t(w * h))] = uint32_t(Next(0xFFFFFFFFu));
      if (Next(4) == 0) c->SetBackColour(uint32_t(Next(0xFFFFFF)) | (Next(256) << 24));
      item = c;
    } else {
      const uint32_t id = m_ids[Next(uint32_t(m_ids.size()))];
      const ImageRecord* img = m_images.Get(id);
      int32_t w = img->width, h = img->height;
      if (Next(3) == 0) {
        w = 1 + int32_t(Next(60));
        h = 1 + int32_t(Next(50));
      }
      auto* p = m_items.Make<PictureItem>(x, y, w, h, z);
      uint32_t matte = kNoColour;
      if (Next(5) == 0) matte = uint32_t(Next(0xFFFFFF)) | (Next(256) << 24);
      p->SetImage(int32_t(id), 0, 0, img->width, img->height, matte);
      if (!m_firstPicture) m_firstPicture = p;
      item = p;
    }
    RandomLook(item);
    item->AddToLayer(&m_screen.screen, layer);
    m_all.push_back(item);
  }

  void RandomLook(GraphicItem* item) {
    static const double kAngles[] = {15.0, 30.0, 45.0, 90.0, 137.5, 200.0, 0.5};
    item->SetAngle(Next(3) == 0 ? kAngles[Next(7)] : 0.0);
    uint32_t flags = 0;
    if (Next(3) == 0) flags |= kDrawSmooth;
    if (Next(8) == 0) flags |= kDrawOnOpaque;
    if (Next(12) == 0) flags |= kDrawInvert;
    item->SetDrawFlags(flags);
    if (Next(8) == 0) {
      const int32_t l = int32_t(Next(kW)), t = int32_t(Next(kH));
      const int32_t clip[4] = {l, t, l + 10 + int32_t(Next(80)), t + 10 + int32_t(Next(60))};
      item->SetClipRect(clip);
    }
    item->SetAlpha(Next(4) == 0 ? 0.1 + 0.8 * (Next(100) / 100.0) : 1.0);
  }

  // Now and then every item changes, up to a few times: from a few dozen changed areas, small or
  // covering most of the screen between them, to more than are worth merging.
  void Scatter() {
    const uint32_t rounds = 1 + Next(8);
    const bool grow = Next(2) == 0;
    for (uint32_t k = 0; k < rounds; ++k)
      for (GraphicItem* item : m_all) {
        item->MoveBy(int32_t(Next(9)) - 4, int32_t(Next(9)) - 4);
        if (grow) item->SetSize(20 + int32_t(Next(60)), 20 + int32_t(Next(50)));
        item->Refresh();
      }
  }

  // One random change to one item (or a few), handed to the layer.
  void Step() {
    if (Next(8) == 0) return Scatter();
    const uint32_t n = 1 + Next(3);
    for (uint32_t k = 0; k < n; ++k) {
      GraphicItem* item = m_all[Next(uint32_t(m_all.size()))];
      switch (Next(10)) {
        case 0:
          item->MoveBy(int32_t(Next(31)) - 15, int32_t(Next(31)) - 15);
          break;
        case 1:
          item->MoveTo(int32_t(Next(kW)), int32_t(Next(kH)));
          break;
        case 2:
          item->SetAngle(Next(2) ? 0.0 : double(Next(360)));
          break;
        case 3:
          item->SetSize(1 + int32_t(Next(70)), 1 + int32_t(Next(60)));
          break;
        case 4:
          item->SetAlpha(Next(2) ? 1.0 : 0.05 + Next(95) / 100.0);
          break;
        case 5:
          if (item->visible)
            item->Hide();
          else
            item->Show();
          break;
        case 6:
          item->SetZ(int32_t(Next(25)));
          break;
        case 7:
          if (item->IsOnLayer()) {
            item->RemoveFromLayer();
            continue;
          }
          item->AddToLayer(&m_screen.screen, 1 + int(Next(4)));
          break;
        case 8:
          RandomLook(item);
          break;
        default:
          item->MoveBy(1, 0);
          break;
      }
      item->Refresh();
    }
    if (Next(15) == 0)
      m_screen.screen.Invalidate(int32_t(Next(kW)), int32_t(Next(kH)), int32_t(Next(kW)) + 20,
                                 int32_t(Next(kH)) + 20);
  }

  int32_t Frame(uint32_t now) { return m_screen.screen.Render(now, &m_screen.target); }
  const HeadlessTarget& Target() const { return m_screen.target; }

 private:
  TestScreen m_screen;
  Items m_items;
  ImageTable& m_images;
  std::vector<uint32_t> m_ids;
  std::mt19937 m_rng;
  std::vector<GraphicItem*> m_all;
  PictureItem* m_firstPicture = nullptr;
};

// Images of every kind with alpha and indexes spread over the interesting values.
std::vector<uint32_t> MakeImages(ImageTable& table, std::mt19937& rng) {
  std::vector<uint32_t> ids;
  auto alphaByte = [&rng]() -> uint32_t {
    const uint32_t r = rng() % 10;
    return r < 4 ? 255u : r < 7 ? 0u : rng() % 256;
  };
  for (int k = 0; k < 12; ++k) {
    const int w = 2 + int(rng() % 40), h = 2 + int(rng() % 36);
    const int kind = k % 5;
    if (kind < 3) {
      std::vector<uint32_t> px(size_t(w) * h);
      for (uint32_t& p : px) p = (alphaByte() << 24) | (rng() & 0xFFFFFF);
      const uint32_t flags = kind == 0 ? kImageAlpha : kind == 1 ? kImageTransparent : 0;
      ids.push_back(table.Add(RgbImage(w, h, px, flags)));
    } else {
      const bool alphaPlane = kind == 3;
      std::vector<uint8_t> bytes;
      for (int i = 0; i < w * h; ++i) {
        bytes.push_back(uint8_t(rng() % 8));
        if (alphaPlane) bytes.push_back(uint8_t(alphaByte()));
      }
      std::vector<uint8_t> palette(256 * 3);
      for (uint8_t& b : palette) b = uint8_t(rng());
      ids.push_back(table.Add(IndexedImage(w, h, bytes, palette, 2,
                                           kImageTransparent | (alphaPlane ? kImageAlpha : 0u))));
    }
  }
  return ids;
}

void ExpectSamePixels(Scene& dirty, Scene& full, int scene, int step) {
  ASSERT_EQ(dirty.Target().bits.size(), full.Target().bits.size());
  if (dirty.Target().bits != full.Target().bits) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        ASSERT_EQ(dirty.Target().Pixel(x, y), full.Target().Pixel(x, y))
            << "scene " << scene << " step " << step << " at (" << x << ", " << y << ")";
  }
}

// Runs the scenes; counts the dirty side's frames composed in pieces and those it drew whole (a
// large or costly change), so that a test can see that both ways were compared.
void RunScenes(int scenes, int steps, bool fast, int* pieceFrames = nullptr,
               int* wholeFrames = nullptr, bool copying = false) {
  for (int scene = 0; scene < scenes; ++scene) {
    ImageTable images;
    std::mt19937 rng(1000 + scene);
    const std::vector<uint32_t> ids = MakeImages(images, rng);
    const uint32_t background = rng();
    const int mode = rng() % 4 == 0 ? 2 : 4;
    const uint32_t bgImage = ids[rng() % ids.size()];
    const uint32_t seed = rng();
    Scene dirty(images, ids, seed, false, background, mode, bgImage, copying);
    Scene full(images, ids, seed, true, background, mode, bgImage);
    // The full redraw is the reference: plain variants only.
    auto frames = [&](uint32_t now) {
      SetBlitSimdAllowed(fast);
      BlitFrame::SetFormsAllowed(fast);
      const int32_t writes = dirty.Target().fullWrites;
      const int32_t a = dirty.Frame(now);
      if (a == 0 && pieceFrames && wholeFrames)
        ++*(dirty.Target().fullWrites == writes ? pieceFrames : wholeFrames);
      SetBlitSimdAllowed(false);
      BlitFrame::SetFormsAllowed(false);
      const int32_t b = full.Frame(now);
      SetBlitSimdAllowed(true);
      BlitFrame::SetFormsAllowed(true);
      return a == b;
    };
    uint32_t now = 1;
    ASSERT_TRUE(frames(now));
    ExpectSamePixels(dirty, full, scene, 0);
    for (int step = 1; step <= steps; ++step) {
      dirty.Step();
      full.Step();
      now += 30;
      ASSERT_TRUE(frames(now));
      ExpectSamePixels(dirty, full, scene, step);
    }
  }
}

}  // namespace

TEST(CompositorIdentity, DirtyFramesEqualFullRedrawsInEveryPixel) {
  int pieces = 0, whole = 0;
  RunScenes(40, 30, true, &pieces, &whole);
  EXPECT_GT(pieces, 40 * 30 / 2);
  EXPECT_GT(whole, 40 * 2);
}

// The dirty rectangles alone (plain variants on both sides).
TEST(CompositorIdentity, PlainVariantsToo) { RunScenes(10, 20, false); }

// Where the target's pixels cannot be reached, frames go through the back surface and the memory
// picture: the same pixels again.
TEST(CompositorIdentity, FramesWrittenThroughTheMemoryPictureToo) {
  int pieces = 0, whole = 0;
  RunScenes(20, 30, true, &pieces, &whole, true);
  EXPECT_GT(pieces, 20 * 30 / 2);
}
