#include "engine/render/blit_forms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/blit_simd.h"
#include "engine/resource/image_record.h"

namespace blitforms {

bool FormKey::operator==(const FormKey& o) const {
  return pixels == o.pixels && palette == o.palette && flags == o.flags &&
         colourKey == o.colourKey && width == o.width && strip == o.strip && sx == o.sx &&
         sy == o.sy && w == o.w && h == o.h && pw == o.pw && ph == o.ph && angleBits == o.angleBits;
}

size_t FormKeyHash::operator()(const FormKey& k) const {
  uint64_t h = reinterpret_cast<uintptr_t>(k.pixels) * 0x9E3779B97F4A7C15ull;
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
  mix(reinterpret_cast<uintptr_t>(k.palette));
  mix(k.flags);
  mix(uint64_t(uint32_t(k.sx)) << 32 | uint32_t(k.sy));
  mix(uint64_t(uint32_t(k.w)) << 32 | uint32_t(k.h));
  mix(uint64_t(uint32_t(k.pw)) << 32 | uint32_t(k.ph));
  mix(k.angleBits);
  mix(uint64_t(uint32_t(k.width)) << 32 | uint32_t(k.strip));
  return static_cast<size_t>(h ^ (h >> 31));
}

void DrawForm(const BlitDest& d, const Form& f, const RectI& cells) {
  if (!d.pixels || d.width <= 0 || d.height <= 0) return;
  RectI clip;
  if (!IntersectRects(&clip, d.clip, RectI{0, 0, d.width, d.height})) return;
  // The cells drawn: those of `cells` whose destination lies inside the clip.
  const int64_t dx = int64_t(d.x0) - cells.left, dy = int64_t(d.y0) - cells.top;
  const int64_t u0 = std::max<int64_t>({cells.left, int64_t(clip.left) - dx, 0});
  const int64_t u1 = std::min<int64_t>({cells.right, int64_t(clip.right) - dx, f.width});
  const int64_t v0 = std::max<int64_t>({cells.top, int64_t(clip.top) - dy, 0});
  const int64_t v1 = std::min<int64_t>({cells.bottom, int64_t(clip.bottom) - dy, f.rows});
  if (u0 >= u1 || v0 >= v1) return;
  const bool simd = BlitSimdActive();
  for (int64_t v = v0; v < v1; ++v) {
    uint32_t* const line = d.pixels + size_t(v + dy) * size_t(d.width);
    for (uint32_t r = f.rowStart[size_t(v)]; r < f.rowStart[size_t(v) + 1]; ++r) {
      const Run& run = f.runs[r];
      if (run.kind == kSkip) continue;
      const int64_t a = std::max<int64_t>(run.start, u0);
      const int64_t b = std::min<int64_t>(int64_t(run.start) + run.length, u1);
      if (a >= b) continue;
      const int32_t n = int32_t(b - a);
      const uint32_t* px = f.pixels.data() + run.offset + size_t(a - run.start);
      uint32_t* dst = line + size_t(a + dx);
      if (run.kind == kCopy) {
        std::memcpy(dst, px, size_t(n) * 4);
        continue;
      }
      const uint8_t* src = reinterpret_cast<const uint8_t*>(px);
      // A run of a pixel or two (the soft edge of a card) is quicker one by one.
      if (simd && n >= 4)
        RowRgbAlpha(dst, src, n);
      else
        BlendRowScalar(dst, src, n);
    }
  }
}

namespace {

// The kind and form pixel of one source pixel of a family.
inline RunKind Cell(Family family, const uint8_t* p, uint32_t key, const uint32_t* palette,
                    uint32_t* out) {
  switch (family) {
    case kRgbAlpha: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      *out = v;
      const uint32_t a = v >> 24;
      return a == 0 ? kSkip : a == 255 ? kCopy : kBlend;
    }
    case kRgbKeyed: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      *out = v;
      return (v >> 24) ? kCopy : kSkip;
    }
    case kIndexedAlpha: {
      if (p[0] == key || p[1] == 0) return kSkip;
      *out = (palette[p[0]] & 0xFFFFFFu) | (uint32_t(p[1]) << 24);
      return p[1] == 255 ? kCopy : kBlend;
    }
    case kIndexed:
    default:
      if (p[0] == key) return kSkip;
      *out = palette[p[0]];
      return kCopy;
  }
}

inline int32_t FamilyBytes(Family family) {
  return family == kIndexedAlpha ? 2 : family == kIndexed ? 1 : 4;
}

// Appends a cell to the row being made.
struct RowMaker {
  Form& f;
  uint32_t rowFirst = 0;
  void BeginRow() {
    f.rowStart.push_back(uint32_t(f.runs.size()));
    rowFirst = uint32_t(f.runs.size());
  }
  void Add(int32_t x, RunKind kind, uint32_t pixel) {
    if (f.runs.size() > rowFirst && f.runs.back().kind == kind && f.runs.back().length < 0xFFFF &&
        f.runs.back().start + f.runs.back().length == x) {
      ++f.runs.back().length;
    } else {
      f.runs.push_back(Run{uint16_t(x), 1, kind, uint32_t(f.pixels.size())});
    }
    if (kind != kSkip) f.pixels.push_back(pixel);
  }
  void End() { f.rowStart.push_back(uint32_t(f.runs.size())); }
};

void Clear(Form& f, int32_t width, int32_t rows) {
  f.width = width;
  f.rows = rows;
  f.pixels.clear();
  f.runs.clear();
  f.rowStart.clear();
}

}  // namespace
}  // namespace blitforms

using namespace blitforms;

void blitforms::BuildPalette(const ImageRecord* image, uint32_t table[256]) {
  uint32_t count = image->palette ? image->paletteCount : 0;
  if (count == 0 && image->palette && (image->flags & kImageOwnPalette)) count = 256;
  if (count > 256) count = 256;
  const uint8_t* p = image->palette;
  for (uint32_t i = 0; i < count; ++i, p += 3)
    table[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  for (uint32_t i = count; i < 256; ++i) table[i] = 0xFF000000u;
}

namespace {

size_t PaletteBytes(const ImageRecord* image) {
  if (!image->palette) return 0;
  uint32_t count = image->paletteCount;
  if (count == 0 && (image->flags & kImageOwnPalette)) count = 256;
  return size_t(std::min<uint32_t>(count, 256)) * 3;
}

bool Indexed(const ImageRecord* image) {
  return (image->flags & (kImageGlobalPalette | kImageOwnPalette)) != 0;
}

Family FamilyOf(const ImageRecord* image) {
  if (Indexed(image)) return (image->flags & kImageAlpha) ? kIndexedAlpha : kIndexed;
  return (image->flags & kImageAlpha) ? kRgbAlpha : kRgbKeyed;
}

// Whether two byte ranges are equal, eight bytes at a time (the C library's comparison of the
// windows build goes byte by byte, and every kept form is compared once a frame).
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether the form's copy of its source still matches the rectangle's bytes and the palette.
bool SameSource(const Form& f, const ImageRecord* image, int32_t sx, int32_t sy, int32_t w,
                int32_t h) {
  const size_t bpp = ImageBytesPerPixel(image->flags), rowBytes = size_t(w) * bpp;
  if (f.source.size() != rowBytes * size_t(h) || f.palette.size() != PaletteBytes(image))
    return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = image->pixels + (size_t(sy + y) * image->width + size_t(sx)) * bpp;
    if (!SameBytes(f.source.data() + size_t(y) * rowBytes, row, rowBytes)) return false;
  }
  return f.palette.empty() || SameBytes(f.palette.data(), image->palette, f.palette.size());
}

void KeepSource(Form& f, const ImageRecord* image, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  const size_t bpp = ImageBytesPerPixel(image->flags), rowBytes = size_t(w) * bpp;
  f.source.resize(rowBytes * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(f.source.data() + size_t(y) * rowBytes,
                image->pixels + (size_t(sy + y) * image->width + size_t(sx)) * bpp, rowBytes);
  f.palette.assign(image->palette, image->palette + PaletteBytes(image));
}

FormKey KeyOf(const ImageRecord* image, int32_t strip, int32_t sx, int32_t sy, int32_t w, int32_t h,
              int32_t pw, int32_t ph, uint64_t angleBits) {
  return FormKey{image->pixels,
                 image->palette,
                 image->flags,
                 image->colourKey,
                 image->width,
                 strip,
                 sx,
                 sy,
                 w,
                 h,
                 pw,
                 ph,
                 angleBits};
}

}  // namespace

const BlitFrame::Impl::Palette& BlitFrame::Impl::PaletteOf(const ImageRecord* image) {
  Palette& p = palettes[image];
  if (p.serial != serial) {
    BuildPalette(image, p.colours);
    p.serial = serial;
  }
  return p;
}

const Form* BlitFrame::Impl::Unrotated(const ImageRecord* image, int32_t strip, int32_t sx,
                                       int32_t sy, int32_t w, int32_t h, const uint32_t* palette,
                                       int64_t drawn) {
  if (w <= 0 || h <= 0 || w > 0xFFFF) return nullptr;
  const FormKey key = KeyOf(image, strip, sx, sy, w, h, w, h, 0);
  auto it = forms.find(key);
  if (it != forms.end() && it->second->made && it->second->checked == serial) {
    it->second->used = serial;
    return it->second.get();
  }
  if (drawn * 4 < int64_t(w) * h) return nullptr;
  if (it == forms.end()) it = forms.emplace(key, std::make_unique<Form>()).first;
  Form& f = *it->second;
  if (!f.made || !SameSource(f, image, sx, sy, w, h)) {
    bytes -= std::min(bytes, f.Bytes());
    KeepSource(f, image, sx, sy, w, h);
    Clear(f, w, h);
    const Family family = FamilyOf(image);
    const size_t bpp = size_t(FamilyBytes(family));
    RowMaker rows{f};
    for (int32_t y = 0; y < h; ++y) {
      rows.BeginRow();
      const uint8_t* p = image->pixels + (size_t(sy + y) * image->width + size_t(sx)) * bpp;
      for (int32_t x = 0; x < w; ++x, p += bpp) {
        uint32_t pixel = 0;
        const RunKind kind = Cell(family, p, image->colourKey, palette, &pixel);
        rows.Add(x, kind, pixel);
      }
    }
    rows.End();
    f.made = true;
    bytes += f.Bytes();
    ++builds;
  }
  f.checked = f.used = serial;
  return &f;
}

Form* BlitFrame::Impl::Turned(const ImageRecord* image, int32_t strip, int32_t sx, int32_t sy,
                              int32_t w, int32_t h, int32_t pw, int32_t ph, double angle,
                              bool* make) {
  *make = false;
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return nullptr;
  const int32_t r = BoundingRadius(pw, ph);
  if (r <= 0 || 2 * r > kMaxTurnedSide) return nullptr;
  uint64_t angleBits;
  std::memcpy(&angleBits, &angle, sizeof angleBits);
  const FormKey key = KeyOf(image, strip, sx, sy, w, h, pw, ph, angleBits);
  auto it = forms.find(key);
  if (it == forms.end()) {
    // First seen: its bytes are kept so that the next frame can tell whether they stayed.
    it = forms.emplace(key, std::make_unique<Form>()).first;
    Form& f = *it->second;
    KeepSource(f, image, sx, sy, w, h);
    f.seen = f.checked = f.used = serial;
    bytes += f.Bytes();
    return nullptr;
  }
  Form& f = *it->second;
  f.used = serial;
  if (f.checked != serial) {
    f.checked = serial;
    if (!SameSource(f, image, sx, sy, w, h)) {
      bytes -= std::min(bytes, f.Bytes());
      KeepSource(f, image, sx, sy, w, h);
      Clear(f, 0, 0);
      f.made = false;
      f.seen = serial;
      bytes += f.Bytes();
      return nullptr;
    }
  }
  if (f.made) return &f;
  *make = f.seen < serial;
  return *make ? &f : nullptr;
}

void BlitFrame::Impl::MakeTurned(Form* form, Family family, const BlitSource& s, double angle) {
  Form& f = *form;
  bytes -= std::min(bytes, f.Bytes());
  // The nearest rotation's own arithmetic, over the whole square (see RotatedNearest).
  const int32_t r = BoundingRadius(s.w, s.h), side = 2 * r;
  const double rad = DegreesToRadians(angle);
  const int32_t c = static_cast<int32_t>(std::cos(rad) * 1024);
  const int32_t sn = static_cast<int32_t>(std::sin(rad) * 1024);
  const int32_t hw = (s.w + 1) / 2, hh = (s.h + 1) / 2;
  const size_t bpp = size_t(FamilyBytes(family));
  Clear(f, side, side);
  RowMaker rows{f};
  for (int32_t j = 0; j < side; ++j) {
    rows.BeginRow();
    const int32_t dy = j - r;
    int32_t ua = c * (0 - r) - sn * dy;
    int32_t va = -sn * (0 - r) - c * dy;
    for (int32_t i = 0; i < side; ++i, ua += c, va -= sn) {
      const int32_t u = hw + (ua >> 10);
      const int32_t v = hh - (va >> 10);
      if (u < 0 || u >= s.w || v < 0 || v >= s.h) {
        rows.Add(i, kSkip, 0);
        continue;
      }
      uint32_t pixel = 0;
      const uint8_t* p = s.pixels + (size_t(s.sy + v) * size_t(s.stride) + size_t(s.sx + u)) * bpp;
      const RunKind kind = Cell(family, p, s.transparentIndex, s.palette, &pixel);
      rows.Add(i, kind, pixel);
    }
  }
  rows.End();
  f.made = true;
  bytes += f.Bytes();
  ++builds;
}

void BlitFrame::Impl::Trim() {
  for (auto it = forms.begin(); it != forms.end();) {
    if (it->second->used + kUnusedFrames < serial) {
      bytes -= std::min(bytes, it->second->Bytes());
      it = forms.erase(it);
    } else {
      ++it;
    }
  }
  while (bytes > kMaxBytes && !forms.empty()) {
    auto oldest = forms.begin();
    for (auto it = forms.begin(); it != forms.end(); ++it)
      if (it->second->used < oldest->second->used) oldest = it;
    bytes -= std::min(bytes, oldest->second->Bytes());
    forms.erase(oldest);
  }
  if (palettes.size() > 4096) palettes.clear();
}

namespace {
bool g_formsAllowed = true;
}  // namespace

void BlitFrame::SetFormsAllowed(bool allowed) { g_formsAllowed = allowed; }
bool BlitFrame::FormsAllowed() { return g_formsAllowed; }
BlitFrame::BlitFrame() : m_impl(new Impl()) {}
BlitFrame::~BlitFrame() { delete m_impl; }
void BlitFrame::Begin() { ++m_impl->serial; }
void BlitFrame::End() { m_impl->Trim(); }
size_t BlitFrame::KeptForms() const {
  size_t n = 0;
  for (const auto& f : m_impl->forms) n += f.second->made ? 1 : 0;
  return n;
}
uint64_t BlitFrame::Builds() const { return m_impl->builds; }
