// Shared helpers of the drawing tests: tiny images held by the test and found through the
// drawing code's image lookup, a headless screen, and items that are released at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <memory>
#include <vector>

#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"
#include "engine/resource/image_record.h"

inline void PrintTo(const RectI& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace rendertest {

// An image whose buffers the test owns.
struct TestImage {
  ImageRecord record{};
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  std::vector<uint32_t> durations;
};

// 32-bit image of w x h per frame; pixels given as engine values (0xAARRGGBB), frames stacked.
inline std::unique_ptr<TestImage> RgbImage(int w, int h, const std::vector<uint32_t>& px,
                                           uint32_t flags = 0, int frames = 1) {
  auto img = std::make_unique<TestImage>();
  img->pixels.resize(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i)
    for (int b = 0; b < 4; ++b) img->pixels[i * 4 + b] = uint8_t(px[i] >> (8 * b));
  ImageRecord& r = img->record;
  r.width = uint16_t(w);
  r.height = uint16_t(h);
  r.pixels = img->pixels.data();
  r.pixelBytes = uint32_t(img->pixels.size());
  r.colourKey = kNoColour;
  r.frameCount = uint16_t(frames);
  r.flags = flags;
  return img;
}

// Indexed image: bytes are indexes (1 per pixel) or index, alpha pairs (with kImageAlpha).
inline std::unique_ptr<TestImage> IndexedImage(int w, int h, const std::vector<uint8_t>& bytes,
                                               const std::vector<uint8_t>& rgbPalette,
                                               uint32_t transparentIndex, uint32_t flags) {
  auto img = std::make_unique<TestImage>();
  img->pixels = bytes;
  img->palette = rgbPalette;
  ImageRecord& r = img->record;
  r.width = uint16_t(w);
  r.height = uint16_t(h);
  r.pixels = img->pixels.data();
  r.pixelBytes = uint32_t(img->pixels.size());
  r.colourKey = transparentIndex;
  r.frameCount = 1;
  r.flags = flags | kImageOwnPalette;
  r.palette = img->palette.empty() ? nullptr : img->palette.data();
  r.paletteCount = uint16_t(rgbPalette.size() / 3);
  return img;
}

// Installs a table of images as the drawing code's image source for the test's lifetime.
class ImageTable {
 public:
  ImageTable() {
    Current() = this;
    SetRenderImageLookup(&ImageTable::Find);
  }
  ~ImageTable() {
    SetRenderImageLookup(nullptr);
    Current() = nullptr;
  }
  uint32_t Add(std::unique_ptr<TestImage> img) {
    const uint32_t id = m_next++;
    img->record.id = id;
    m_images[id] = std::move(img);
    return id;
  }
  ImageRecord* Get(uint32_t id) { return &m_images.at(id)->record; }

 private:
  static ImageTable*& Current() {
    static ImageTable* current = nullptr;
    return current;
  }
  static ImageRecord* Find(uint32_t id) {
    ImageTable* t = Current();
    if (!t) return nullptr;
    auto it = t->m_images.find(id);
    return it == t->m_images.end() ? nullptr : &it->second->record;
  }
  std::map<uint32_t, std::unique_ptr<TestImage>> m_images;
  uint32_t m_next = 100;
};

// Items made by the test; Release runs for each at the end, children first.
class Items {
 public:
  ~Items() {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) (*it)->Release();
  }
  template <class T>
  T* Make(int32_t x, int32_t y, int32_t w, int32_t h, int32_t z = 1, double angle = 0.0) {
    auto item = std::make_unique<T>();
    item->Init("", x, y, w, h, angle, z, 1, 1.0);
    item->id = ++m_lastId;
    T* raw = item.get();
    m_items.push_back(std::move(item));
    return raw;
  }
  GraphicItem* Plain(int32_t x, int32_t y, int32_t w, int32_t h, int32_t z = 1) {
    auto item = std::make_unique<GraphicItem>(kItemPlain, nullptr);
    item->Init("", x, y, w, h, 0.0, z, 1, 1.0);
    item->id = ++m_lastId;
    GraphicItem* raw = item.get();
    m_items.push_back(std::move(item));
    return raw;
  }

 private:
  std::vector<std::unique_ptr<GraphicItem>> m_items;
  int32_t m_lastId = 0;
};

// A headless screen of w x h with its target; the first frame has been drawn.
struct TestScreen {
  HeadlessScreenDevice* device;
  Screen screen;
  HeadlessTarget target;
  // The screen owns the device; by default one that lets frames be composed in the target.
  TestScreen(int32_t w, int32_t h, HeadlessScreenDevice* own = new HeadlessScreenDevice())
      : device(own), screen(own) {
    target.Allocate(w, h);
    screen.Init(&target, w, h);
  }
  int32_t Frame(uint32_t now = 1) {
    target.presented.clear();
    return screen.Render(now, &target);
  }
  uint32_t Back(int32_t x, int32_t y) const {
    return const_cast<Screen&>(screen).BackSurface().At(x, y);
  }
};

// A headless device whose target's pixels cannot be reached (as a picture of another layout):
// frames are composed in the back surface and written into the memory picture or the target.
class CopyingDevice : public HeadlessScreenDevice {
 public:
  uint32_t* BeginTargetFrame(void*, int32_t, int32_t) override { return nullptr; }
};

// A test with its images, one headless screen made on demand and its items. The screen outlives
// the items, which leave it when they are released.
class ScreenFixture : public ::testing::Test {
 protected:
  ImageTable images;
  std::unique_ptr<TestScreen> m_screen;
  Items items;

  TestScreen& MakeScreen(int32_t w, int32_t h) {
    m_screen = std::make_unique<TestScreen>(w, h);
    return *m_screen;
  }
};

}  // namespace rendertest
