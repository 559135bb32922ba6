// The headless presenter: memory DCs are HeadlessTargets of the reference's depth, the stretch
// averages the source pixels each destination pixel covers (as a half-tone stretch does), and the
// overlay's text is drawn as a row of small blocks so that a test can see it.
#include <algorithm>
#include <cstring>

#include "engine/render/render_geometry.h"
#include "engine/render/screen_device.h"
#include "engine/system/frame_presenter.h"

namespace {

HeadlessTarget* T(void* dc) { return static_cast<HeadlessTarget*>(dc); }

struct HeadlessPen {
  uint32_t colour;
};

// Per-DC state the overlay calls set: the pen and the text colour.
struct OverlayState {
  HeadlessTarget* dc;
  HeadlessPen* pen;
  uint32_t textColour;
};

class HeadlessFramePresenter : public FramePresenter {
 public:
  bool CreateMemoryDc(void* reference, int32_t width, int32_t height, MemoryDc* out) override {
    *out = MemoryDc{};
    if (width < 0 || height < 0) return false;
    auto* target = new HeadlessTarget;
    const int32_t bpp = reference ? T(reference)->bitsPerPixel : 32;
    target->Allocate(width, height, bpp);
    *out = MemoryDc{target, target, nullptr, width, height};
    return true;
  }
  void DeleteMemoryDc(MemoryDc* dc) override {
    if (!dc || dc->Empty()) return;
    m_states.erase(std::remove_if(m_states.begin(), m_states.end(),
                                  [&](const OverlayState& s) { return s.dc == dc->dc; }),
                   m_states.end());
    delete T(dc->dc);
    *dc = MemoryDc{};
  }
  void SetHalftone(MemoryDc*) override {}
  void Stretch(void* dst, int32_t dw, int32_t dh, void* src, int32_t sw, int32_t sh) override {
    HeadlessTarget* d = T(dst);
    HeadlessTarget* s = T(src);
    if (!d || !s || d->bitsPerPixel != 32 || s->bitsPerPixel != 32) return;
    dw = std::min(dw, d->width);
    dh = std::min(dh, d->height);
    sw = std::min(sw, s->width);
    sh = std::min(sh, s->height);
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    StretchAverage32(reinterpret_cast<const uint32_t*>(s->bits.data()), sw, sh, s->width,
                     reinterpret_cast<uint32_t*>(d->bits.data()), dw, dh, d->width);
  }
  void Copy(void* dst, int32_t width, int32_t height, void* src) override {
    HeadlessTarget* d = T(dst);
    HeadlessTarget* s = T(src);
    if (!d || !s || d->bitsPerPixel != s->bitsPerPixel) return;
    const int32_t bpp = d->bitsPerPixel / 8;
    const int32_t w = std::min({width, d->width, s->width});
    const int32_t h = std::min({height, d->height, s->height});
    const RectI all{0, 0, w, h};
    const std::vector<RectI> whole{all};
    for (const RectI& area : d->paintClip.empty() ? whole : d->paintClip) {
      RectI r;
      if (!IntersectRects(&r, area, all)) continue;
      for (int32_t y = r.top; y < r.bottom; ++y) {
        std::memcpy(d->bits.data() + (static_cast<size_t>(y) * d->width + r.left) * bpp,
                    s->bits.data() + (static_cast<size_t>(y) * s->width + r.left) * bpp,
                    static_cast<size_t>(r.right - r.left) * bpp);
      }
    }
  }
  void* CreatePen(uint32_t colour) override { return new HeadlessPen{colour}; }
  void* SelectPen(void* dc, void* pen) override {
    OverlayState& s = State(dc);
    HeadlessPen* previous = s.pen;
    s.pen = static_cast<HeadlessPen*>(pen);
    return previous;
  }
  void DeletePen(void* pen) override { delete static_cast<HeadlessPen*>(pen); }
  void SetTextMode(void* dc, uint32_t colour) override { State(dc).textColour = colour; }
  void DrawText(void* dc, int32_t x, int32_t y, const char* text) override {
    // One 4 x 6 block per character in the text colour.
    const uint32_t colour = State(dc).textColour;
    const uint32_t pixel =
        0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    const size_t n = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < n; ++i) {
      Fill(T(dc), x + static_cast<int32_t>(i) * 5, y, 4, 6, pixel);
    }
  }
  void OutlineRect(void* dc, const RectI& r) override {
    const HeadlessPen* pen = State(dc).pen;
    if (!pen) return;
    const uint32_t c = pen->colour;
    const uint32_t pixel = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    HeadlessTarget* t = T(dc);
    Fill(t, r.left, r.top, r.right - r.left + 1, 1, pixel);
    Fill(t, r.left, r.bottom, r.right - r.left + 1, 1, pixel);
    Fill(t, r.left, r.top, 1, r.bottom - r.top + 1, pixel);
    Fill(t, r.right, r.top, 1, r.bottom - r.top + 1, pixel);
  }
  ~HeadlessFramePresenter() override = default;

 private:
  OverlayState& State(void* dc) {
    for (OverlayState& s : m_states) {
      if (s.dc == dc) return s;
    }
    m_states.push_back(OverlayState{T(dc), nullptr, 0});
    return m_states.back();
  }
  static void Fill(HeadlessTarget* t, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t px) {
    if (!t || t->bitsPerPixel != 32) return;
    auto* p = reinterpret_cast<uint32_t*>(t->bits.data());
    for (int32_t yy = std::max(y, 0); yy < std::min(y + h, t->height); ++yy) {
      for (int32_t xx = std::max(x, 0); xx < std::min(x + w, t->width); ++xx) {
        p[static_cast<size_t>(yy) * t->width + xx] = px;
      }
    }
  }

  std::vector<OverlayState> m_states;
};

}  // namespace

void StretchAverage32(const uint32_t* src, int32_t sw, int32_t sh, int32_t srcStride, uint32_t* dst,
                      int32_t dw, int32_t dh, int32_t dstStride) {
  if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  std::vector<int32_t> xs(static_cast<size_t>(dw) + 1);
  for (int32_t x = 0; x <= dw; ++x) xs[x] = static_cast<int32_t>(int64_t(x) * sw / dw);
  for (int32_t y = 0; y < dh; ++y) {
    const int32_t y0 = static_cast<int32_t>(int64_t(y) * sh / dh);
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(int64_t(y + 1) * sh / dh));
    uint32_t* out = dst + static_cast<size_t>(y) * dstStride;
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t x0 = xs[x], x1 = std::max(x0 + 1, xs[x + 1]);
      if (x1 - x0 == 1 && y1 - y0 == 1) {
        out[x] = src[static_cast<size_t>(y0) * srcStride + x0];
        continue;
      }
      uint32_t b = 0, g = 0, r = 0, a = 0, n = 0;
      for (int32_t yy = y0; yy < y1; ++yy) {
        const uint32_t* row = src + static_cast<size_t>(yy) * srcStride;
        for (int32_t xx = x0; xx < x1; ++xx) {
          const uint32_t p = row[xx];
          b += p & 0xFF;
          g += (p >> 8) & 0xFF;
          r += (p >> 16) & 0xFF;
          a += p >> 24;
          ++n;
        }
      }
      const uint32_t h = n / 2;
      out[x] = ((b + h) / n) | (((g + h) / n) << 8) | (((r + h) / n) << 16) | (((a + h) / n) << 24);
    }
  }
}

FramePresenter* NewHeadlessFramePresenter() { return new HeadlessFramePresenter(); }

#if !defined(_WIN32)
FramePresenter* NewDefaultFramePresenter() { return NewHeadlessFramePresenter(); }
#endif
