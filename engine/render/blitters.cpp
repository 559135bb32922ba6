#include "engine/render/blitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/graphic_item.h"
#include "engine/resource/image_record.h"
#include "engine/util/gamelog.h"

namespace {

// ---- pixel arithmetic ------------------------------------------------------------------------

inline uint32_t Alpha(uint32_t p) { return p >> 24; }

// (X * k + Y * (255 - k)) >> 8 per colour channel, two channels per multiplication; alpha 0.
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t k) {
  const uint32_t ik = 255 - k;
  const uint32_t rb = (((x & 0xFF00FF) * k + (y & 0xFF00FF) * ik) >> 8) & 0xFF00FF;
  const uint32_t g = (((x & 0xFF00) * k + (y & 0xFF00) * ik) >> 8) & 0xFF00;
  return rb | g;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint32_t MattePixel(MatteColor matte) { return ColorRefToPixel(matte & 0xFFFFFF) & 0xFFFFFF; }
inline uint32_t MatteThreshold(MatteColor matte) { return matte >> 24; }
inline bool HasMatte(MatteColor matte) { return matte != kNoColour; }
inline bool IsFull(double alpha) { return alpha >= 1.0; }

// The clip rectangle within the destination.
RectI DestClip(const BlitDest& d) {
  RectI r;
  IntersectRects(&r, d.clip, RectI{0, 0, d.width, d.height});
  return r;
}

bool SourceFits(const BlitSource& s) {
  return s.pixels && s.w > 0 && s.h > 0 && s.sx >= 0 && s.sy >= 0 &&
         static_cast<int64_t>(s.sx) + s.w <= s.stride && static_cast<int64_t>(s.sy) + s.h <= s.rows;
}

bool DestFits(const BlitDest& d) { return d.pixels && d.width > 0 && d.height > 0; }

// The part of the 2r x 2r square at (x0, y0) inside the clip rectangle, as offsets into the
// square; worked out in 64 bits so that a square far off the surface cannot wrap into it.
void SquareSpan(const BlitDest& d, const RectI& clip, int32_t r, int32_t* i0, int32_t* i1,
                int32_t* j0, int32_t* j1) {
  const int64_t side = 2 * int64_t(r);
  const auto within = [side](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, side)); };
  *i0 = within(int64_t(clip.left) - d.x0);
  *i1 = within(int64_t(clip.right) - d.x0);
  *j0 = within(int64_t(clip.top) - d.y0);
  *j1 = within(int64_t(clip.bottom) - d.y0);
  if (*i0 >= *i1 || *j0 >= *j1) *i0 = *i1 = *j0 = *j1 = 0;
}

// ---- drivers: one loop per instantiation -------------------------------------------------------

// Unrotated: the w x h box at (x0, y0), clipped; px(dest pixel, source pixel bytes).
template <int BPP, class Px>
void Unrotated(const BlitDest& d, const BlitSource& s, Px px) {
  if (!DestFits(d) || !SourceFits(s)) return;
  const RectI clip = DestClip(d);
  const int32_t left = std::max(d.x0, clip.left);
  const int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t(d.x0) + s.w, clip.right));
  const int32_t top = std::max(d.y0, clip.top);
  const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t(d.y0) + s.h, clip.bottom));
  if (left >= right || top >= bottom) return;
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* dst = d.pixels + static_cast<size_t>(y) * d.width + left;
    const uint8_t* src =
        s.pixels + (static_cast<size_t>(s.sy + (y - d.y0)) * s.stride + (s.sx + (left - d.x0))) * BPP;
    for (int32_t x = left; x < right; ++x, ++dst, src += BPP) px(*dst, src);
  }
}

// Nearest rotation over the 2r x 2r square at (x0, y0), in 10-bit fixed point.
template <int BPP, class Px>
void RotatedNearest(const BlitDest& d, const BlitSource& s, double angle, Px px) {
  if (!DestFits(d) || !SourceFits(s)) return;
  const int32_t r = BoundingRadius(s.w, s.h);
  // Far beyond any screen the 10-bit steps would leave 32 bits: such a square draws nothing.
  if (r <= 0 || r > (1 << 19)) return;
  const double rad = DegreesToRadians(angle);
  const int32_t c = static_cast<int32_t>(std::cos(rad) * 1024);
  const int32_t sn = static_cast<int32_t>(std::sin(rad) * 1024);
  const int32_t hw = (s.w + 1) / 2, hh = (s.h + 1) / 2;
  const RectI clip = DestClip(d);
  int32_t i0, i1, j0, j1;
  SquareSpan(d, clip, r, &i0, &i1, &j0, &j1);
  for (int32_t j = j0; j < j1; ++j) {
    const int32_t dy = j - r;
    int32_t ua = c * (i0 - r) - sn * dy;   // c dx - s dy
    int32_t va = -sn * (i0 - r) - c * dy;  // -s dx - c dy
    uint32_t* dst = d.pixels + static_cast<size_t>(d.y0 + j) * d.width + d.x0;
    for (int32_t i = i0; i < i1; ++i, ua += c, va -= sn) {
      const int32_t u = hw + (ua >> 10);
      const int32_t v = hh - (va >> 10);
      if (u < 0 || u >= s.w || v < 0 || v >= s.h) continue;
      px(dst[i], s.pixels + (static_cast<size_t>(s.sy + v) * s.stride + (s.sx + u)) * BPP);
    }
  }
}

// The blend of a smooth sample. The destination's alpha never drops: an opaque destination
// stays opaque under a semi-transparent sample.
inline void BlendSample(uint32_t& dst, uint32_t sample, uint32_t a8) {
  const uint32_t b = (Alpha(sample) * a8) >> 8;
  const uint32_t da = Alpha(dst);
  if (da != 0) {
    dst = Mix(sample, dst, b) | (std::max(da, b) << 24);
  } else {
    dst = (sample & 0xFFFFFF) | (b << 24);
  }
}

// Bilinear rotation in 16.16 fixed point; fetch(ix, iy) gives the engine pixel of the source
// rectangle's pixel (ix, iy).
template <class Fetch>
void RotatedSmooth(const BlitDest& d, const BlitSource& s, double angle, double alpha, Fetch fetch) {
  if (!DestFits(d) || !SourceFits(s)) return;
  const int32_t r = BoundingRadius(s.w, s.h);
  if (r <= 0) return;
  const uint32_t a8 = AlphaByte(alpha);
  const double rad = DegreesToRadians(angle);
  const int64_t c = static_cast<int64_t>(std::cos(rad) * 65536);
  const int64_t sn = static_cast<int64_t>(std::sin(rad) * 65536);
  const int64_t cx = static_cast<int64_t>(s.w + 1) << 15, cy = static_cast<int64_t>(s.h + 1) << 15;
  const RectI clip = DestClip(d);
  int32_t i0, i1, j0, j1;
  SquareSpan(d, clip, r, &i0, &i1, &j0, &j1);
  const int32_t w = s.w, h = s.h;
  for (int32_t j = j0; j < j1; ++j) {
    const int64_t dy = j - r;
    int64_t fx = cx + c * (i0 - r) - sn * dy;
    int64_t fy = cy + sn * (i0 - r) + c * dy;
    uint32_t* dst = d.pixels + static_cast<size_t>(d.y0 + j) * d.width + d.x0;
    for (int32_t i = i0; i < i1; ++i, fx += c, fy += sn) {
      if (fx < 0 || fy < 0) continue;
      const int32_t ix = static_cast<int32_t>(fx >> 16), iy = static_cast<int32_t>(fy >> 16);
      if (ix >= w || iy >= h) continue;
      uint32_t sample;
      if (ix == 0 || iy == 0 || ix == w - 1 || iy == h - 1) {
        sample = fetch(ix, iy);
      } else {
        const uint32_t fxw = static_cast<uint32_t>(fx >> 8) & 0xFF;
        const uint32_t fyw = static_cast<uint32_t>(fy >> 8) & 0xFF;
        const uint32_t w11 = (fxw * fyw) >> 8, w10 = fxw - w11, w01 = fyw - w11;
        const uint32_t w00 = 256 - w10 - w01 - w11;
        const uint32_t p00 = fetch(ix, iy), p10 = fetch(ix + 1, iy);
        const uint32_t p01 = fetch(ix, iy + 1), p11 = fetch(ix + 1, iy + 1);
        const uint32_t rb = (((p00 & 0xFF00FF) * w00 + (p10 & 0xFF00FF) * w10 +
                              (p01 & 0xFF00FF) * w01 + (p11 & 0xFF00FF) * w11) >> 8) & 0xFF00FF;
        const uint32_t ag = ((((p00 >> 8) & 0xFF00FF) * w00 + ((p10 >> 8) & 0xFF00FF) * w10 +
                              ((p01 >> 8) & 0xFF00FF) * w01 + ((p11 >> 8) & 0xFF00FF) * w11) >> 8) &
                            0xFF00FF;
        sample = rb | (ag << 8);
      }
      BlendSample(dst[i], sample, a8);
    }
  }
}

// ---- per-pixel rules ---------------------------------------------------------------------------

// 32-bit source with alpha (and the indexed alpha plane, which yields the same colour and alpha).
// Mode: 0 plain, 1 on opaque only. Threshold compare: 0 none (rotated), 1 greater, 2 at least.
template <bool Partial, bool Matte, bool OnOpaque, int Threshold>
struct AlphaRule {
  uint32_t a8, matte, threshold;
  inline void operator()(uint32_t& dst, uint32_t s, uint32_t a) const {
    if (a == 0) return;
    const uint32_t da = Alpha(dst);
    if (OnOpaque && da != 255) return;
    const uint32_t ae = Partial ? ((a * a8) >> 8) : a;
    if (Matte) {
      if (Threshold == 1 && !(a > threshold)) return;
      if (Threshold == 2 && !(a >= threshold)) return;
      dst = Mix(s, matte, ae) | ((OnOpaque ? da : 255u) << 24);
      return;
    }
    if (OnOpaque) {
      dst = Mix(s, dst, ae) | (da << 24);
    } else if (da != 0) {
      dst = Mix(s, dst, ae) | (std::max(ae, da) << 24);
    } else {
      dst = (s & 0xFFFFFF) | (ae << 24);
    }
  }
};

// Sources without alpha (32-bit keyed by a zero alpha byte, or indexed without alpha plane).
// Full strength copies (32-bit: the whole pixel; indexed: the palette colour, opaque).
template <bool Partial, bool Matte>
struct OpaqueRule {
  uint32_t a8, matte;
  inline void operator()(uint32_t& dst, uint32_t s) const {
    if (!Partial) {
      dst = s;
    } else {
      dst = Mix(s, Matte ? matte : dst, a8) | 0xFF000000u;
    }
  }
};

// Dispatch helpers: one instantiation per (partial, matte) combination.
template <template <bool, bool> class Body, class... Args>
void ByMode(double alpha, MatteColor matte, Args&&... args) {
  const uint32_t a8 = AlphaByte(alpha), m = MattePixel(matte);
  const bool partial = !IsFull(alpha), hasMatte = HasMatte(matte);
  if (!partial && !hasMatte) Body<false, false>::Run(a8, m, MatteThreshold(matte), args...);
  else if (!partial) Body<false, true>::Run(a8, m, MatteThreshold(matte), args...);
  else if (!hasMatte) Body<true, false>::Run(a8, m, MatteThreshold(matte), args...);
  else Body<true, true>::Run(a8, m, MatteThreshold(matte), args...);
}

template <bool P, bool M>
struct RgbAlphaBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s) {
    const AlphaRule<P, M, false, 1> rule{a8, m, t};
    Unrotated<4>(d, s, [&](uint32_t& dst, const uint8_t* p) {
      const uint32_t v = Load32(p);
      rule(dst, v, v >> 24);
    });
  }
};
template <bool P, bool M>
struct RgbAlphaOnOpaqueBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s) {
    // With a matte the rule always uses the alpha scaled by the item's alpha.
    const AlphaRule<P || M, M, true, 1> rule{M && !P ? 255u : a8, m, t};
    Unrotated<4>(d, s, [&](uint32_t& dst, const uint8_t* p) {
      const uint32_t v = Load32(p);
      rule(dst, v, v >> 24);
    });
  }
};
template <bool P, bool M>
struct RgbAlphaRotatedBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s,
                  double angle) {
    // With a matte the weight is always the alpha scaled by the item's alpha (A x a8 >> 8).
    const AlphaRule<P || M, M, false, 0> rule{M && !P ? 255u : a8, m, t};
    RotatedNearest<4>(d, s, angle, [&](uint32_t& dst, const uint8_t* p) {
      const uint32_t v = Load32(p);
      rule(dst, v, v >> 24);
    });
  }
};
template <bool P, bool M>
struct RgbKeyedBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t, const BlitDest& d, const BlitSource& s) {
    const OpaqueRule<P, M> rule{a8, m};
    Unrotated<4>(d, s, [&](uint32_t& dst, const uint8_t* p) {
      const uint32_t v = Load32(p);
      if (v >> 24) rule(dst, v);
    });
  }
};
template <bool P, bool M>
struct RgbKeyedRotatedBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t, const BlitDest& d, const BlitSource& s,
                  double angle) {
    const OpaqueRule<P, M> rule{a8, m};
    RotatedNearest<4>(d, s, angle, [&](uint32_t& dst, const uint8_t* p) {
      const uint32_t v = Load32(p);
      if (v >> 24) rule(dst, v);
    });
  }
};
template <bool P, bool M>
struct IndexedAlphaBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s) {
    // With a matte the weight is always the alpha scaled by the item's alpha (A x a8 >> 8).
    const AlphaRule<P || M, M, false, 2> rule{M && !P ? 255u : a8, m, t};
    const uint32_t key = s.transparentIndex;
    const uint32_t* pal = s.palette;
    if (!P && !M) {
      // Card faces are mostly opaque: the mix of an opaque pixel over an opaque destination
      // depends on the palette entry only, so it is worked out once per entry.
      uint32_t opaque[256];
      for (int i = 0; i < 256; ++i) opaque[i] = Mix(pal[i], 0, 255) | 0xFF000000u;
      Unrotated<2>(d, s, [&](uint32_t& dst, const uint8_t* p) {
        if (p[0] == key) return;
        if (p[1] == 255 && (dst >> 24) != 0) dst = opaque[p[0]];
        else rule(dst, pal[p[0]], p[1]);
      });
      return;
    }
    Unrotated<2>(d, s, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key) rule(dst, pal[p[0]], p[1]);
    });
  }
};
template <bool P, bool M>
struct IndexedAlphaOnOpaqueBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s) {
    const AlphaRule<P || M, M, true, 2> rule{M && !P ? 255u : a8, m, t};
    const uint32_t key = s.transparentIndex;
    const uint32_t* pal = s.palette;
    Unrotated<2>(d, s, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key) rule(dst, pal[p[0]], p[1]);
    });
  }
};
template <bool P, bool M>
struct IndexedAlphaRotatedBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s,
                  double angle) {
    const AlphaRule<P || M, M, false, 0> rule{M && !P ? 255u : a8, m, t};
    const uint32_t key = s.transparentIndex;
    const uint32_t* pal = s.palette;
    RotatedNearest<2>(d, s, angle, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key) rule(dst, pal[p[0]], p[1]);
    });
  }
};
template <bool P, bool M>
struct IndexedBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t, const BlitDest& d, const BlitSource& s) {
    const OpaqueRule<P, M> rule{a8, m};
    const uint32_t key = s.transparentIndex;
    const uint32_t* pal = s.palette;
    Unrotated<1>(d, s, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key) rule(dst, pal[p[0]]);
    });
  }
};
template <bool P, bool M>
struct IndexedRotatedBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t, const BlitDest& d, const BlitSource& s,
                  double angle) {
    const OpaqueRule<P, M> rule{a8, m};
    const uint32_t key = s.transparentIndex;
    const uint32_t* pal = s.palette;
    RotatedNearest<1>(d, s, angle, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key) rule(dst, pal[p[0]]);
    });
  }
};

inline const uint8_t* PixelAt(const BlitSource& s, int32_t ix, int32_t iy, int bpp) {
  return s.pixels + (static_cast<size_t>(s.sy + iy) * s.stride + (s.sx + ix)) * bpp;
}

}  // namespace

// ---- the variants ------------------------------------------------------------------------------

void BlitRgbAlpha(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte) {
  ByMode<RgbAlphaBody>(alpha, matte, d, s);
}
void BlitRgbAlphaOnOpaque(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte) {
  ByMode<RgbAlphaOnOpaqueBody>(alpha, matte, d, s);
}
void BlitRgbAlphaRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                         MatteColor matte) {
  ByMode<RgbAlphaRotatedBody>(alpha, matte, d, s, angle);
}
void BlitRgbKeyed(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte) {
  ByMode<RgbKeyedBody>(alpha, matte, d, s);
}
void BlitRgbKeyedRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                         MatteColor matte) {
  ByMode<RgbKeyedRotatedBody>(alpha, matte, d, s, angle);
}
void BlitIndexedAlpha(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte) {
  if (s.palette) ByMode<IndexedAlphaBody>(alpha, matte, d, s);
}
void BlitIndexedAlphaOnOpaque(const BlitDest& d, const BlitSource& s, double alpha,
                              MatteColor matte) {
  if (s.palette) ByMode<IndexedAlphaOnOpaqueBody>(alpha, matte, d, s);
}
void BlitIndexedAlphaRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                             MatteColor matte) {
  if (s.palette) ByMode<IndexedAlphaRotatedBody>(alpha, matte, d, s, angle);
}
void BlitIndexed(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte) {
  if (s.palette) ByMode<IndexedBody>(alpha, matte, d, s);
}
void BlitIndexedRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                        MatteColor matte) {
  if (s.palette) ByMode<IndexedRotatedBody>(alpha, matte, d, s, angle);
}

void BlitRgbCopy(const BlitDest& d, const BlitSource& s) {
  if (!DestFits(d) || !SourceFits(s)) return;
  const RectI clip = DestClip(d);
  const int32_t left = std::max(d.x0, clip.left);
  const int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t(d.x0) + s.w, clip.right));
  const int32_t top = std::max(d.y0, clip.top);
  const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t(d.y0) + s.h, clip.bottom));
  if (left >= right || top >= bottom) return;
  const size_t bytes = static_cast<size_t>(right - left) * 4;
  for (int32_t y = top; y < bottom; ++y) {
    std::memcpy(d.pixels + static_cast<size_t>(y) * d.width + left,
                s.pixels + (static_cast<size_t>(s.sy + (y - d.y0)) * s.stride + (s.sx + (left - d.x0))) * 4,
                bytes);
  }
}

void BlitRgbRotatedSmooth(const BlitDest& d, const BlitSource& s, double angle, double alpha) {
  RotatedSmooth(d, s, angle, alpha,
                [&](int32_t ix, int32_t iy) { return Load32(PixelAt(s, ix, iy, 4)); });
}

void BlitIndexedAlphaRotatedSmooth(const BlitDest& d, const BlitSource& s, double angle,
                                   double alpha) {
  if (!s.palette) return;
  const uint32_t* pal = s.palette;
  RotatedSmooth(d, s, angle, alpha, [&](int32_t ix, int32_t iy) {
    const uint8_t* p = PixelAt(s, ix, iy, 2);
    return (pal[p[0]] & 0xFFFFFF) | (static_cast<uint32_t>(p[1]) << 24);
  });
}

void BlitIndexedRotatedSmooth(const BlitDest& d, const BlitSource& s, double angle, double alpha) {
  if (!s.palette) return;
  const uint32_t* pal = s.palette;
  RotatedSmooth(d, s, angle, alpha,
                [&](int32_t ix, int32_t iy) { return pal[*PixelAt(s, ix, iy, 1)] | 0xFF000000u; });
}

void InvertIndexed(const BlitDest& d, const BlitSource& s, double angle, int32_t bytesPerPixel) {
  const uint32_t key = s.transparentIndex;
  auto invert = [](uint32_t& dst) { dst = (~dst & 0xFFFFFF) | 0xFF000000u; };
  if (bytesPerPixel == 2) {
    RotatedNearest<2>(d, s, angle, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key && p[1] != 0) invert(dst);
    });
  } else if (bytesPerPixel == 1) {
    RotatedNearest<1>(d, s, angle, [&](uint32_t& dst, const uint8_t* p) {
      if (p[0] != key) invert(dst);
    });
  }
}

void InvertRgb(const BlitDest& d, const BlitSource& s, double angle) {
  RotatedNearest<4>(d, s, angle, [](uint32_t& dst, const uint8_t* p) {
    if (p[3] != 0) dst = (~dst & 0xFFFFFF) | 0xFF000000u;
  });
}

// ---- scaling -----------------------------------------------------------------------------------

namespace {
// No scaled copy is larger than this many pixels (a wild item size draws nothing instead of
// exhausting memory).
constexpr int64_t kMaxScaledPixels = int64_t(1) << 26;

template <class T, int N>
T* ScaleCells(const T* src, int32_t stride, int32_t rows, int32_t sx, int32_t sy, int32_t w,
              int32_t h, int32_t nw, int32_t nh) {
  if (nw <= 0 || nh <= 0 || w <= 0 || h <= 0 || !src) return nullptr;
  if (int64_t(nw) * nh > kMaxScaledPixels) return nullptr;
  if (sx < 0 || sy < 0 || int64_t(sx) + w > stride || int64_t(sy) + h > rows) return nullptr;
  T* out = new T[static_cast<size_t>(nw) * nh * N]();
  const int64_t stepX = (int64_t(w) * 1024) / nw, stepY = (int64_t(h) * 1024) / nh;
  int64_t ay = 0;
  for (int32_t j = 0; j < nh; ++j, ay += stepY) {
    const int64_t v = std::min<int64_t>(ay >> 10, h - 1);
    const T* row = src + (static_cast<size_t>(sy + v) * stride + sx) * N;
    T* dst = out + static_cast<size_t>(j) * nw * N;
    int64_t ax = 0;
    for (int32_t i = 0; i < nw; ++i, ax += stepX) {
      const int64_t u = std::min<int64_t>(ax >> 10, w - 1);
      for (int k = 0; k < N; ++k) dst[i * N + k] = row[u * N + k];
    }
  }
  return out;
}
}  // namespace

uint32_t* ScaleNearest(const uint32_t* src, int32_t stride, int32_t rows, int32_t sx, int32_t sy,
                       int32_t w, int32_t h, int32_t nw, int32_t nh) {
  if (nw <= 0 || nh <= 0) return nullptr;
  if (w == nw && h == nh) {
    if (!src || w <= 0 || h <= 0 || sx < 0 || sy < 0 || int64_t(sx) + w > stride ||
        int64_t(sy) + h > rows)
      return nullptr;
    uint32_t* out = new uint32_t[static_cast<size_t>(nw) * nh];
    for (int32_t j = 0; j < h; ++j)
      std::memcpy(out + static_cast<size_t>(j) * w, src + static_cast<size_t>(sy + j) * stride + sx,
                  static_cast<size_t>(w) * 4);
    return out;
  }
  return ScaleCells<uint32_t, 1>(src, stride, rows, sx, sy, w, h, nw, nh);
}

uint8_t* ScaleIndexedNearest(const uint8_t* src, int32_t stride, int32_t rows, int32_t sx,
                             int32_t sy, int32_t w, int32_t h, int32_t nw, int32_t nh,
                             uint32_t imageFlags) {
  if (imageFlags & kImageAlpha) return ScaleCells<uint8_t, 2>(src, stride, rows, sx, sy, w, h, nw, nh);
  return ScaleCells<uint8_t, 1>(src, stride, rows, sx, sy, w, h, nw, nh);
}

void FreeScaledCopy(void* buffer) { delete[] static_cast<uint8_t*>(buffer); }

RectI ItemClipRect(const SurfaceView& dest, const ItemPlacement& p) {
  const int32_t dx = p.x - p.screenX, dy = p.y - p.screenY;
  const RectI moved{p.clip[0] + dx, p.clip[1] + dy, p.clip[2] + dx, p.clip[3] + dy};
  RectI r;
  IntersectRects(&r, moved, RectI{0, 0, dest.width, dest.height});
  return r;
}

// ---- Blit --------------------------------------------------------------------------------------

namespace {

// A scaled copy that is freed on every path out of Blit.
struct ScaledCopy {
  uint8_t* bytes = nullptr;
  ~ScaledCopy() { FreeScaledCopy(bytes); }
};

void BuildPalette(const ImageRecord* image, uint32_t table[256]) {
  uint32_t count = image->paletteCount;
  if (count == 0 && (image->flags & kImageOwnPalette)) count = 256;
  if (count > 256) count = 256;
  const uint8_t* p = image->palette;
  for (uint32_t i = 0; i < count; ++i, p += 3)
    table[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  for (uint32_t i = count; i < 256; ++i) table[i] = 0xFF000000u;
}

void BlitIndexedImage(const SurfaceView& dest, ItemPlacement* P, const ImageRecord* image, int32_t sx,
                      int32_t sy, int32_t w, int32_t h, int32_t strip, double alpha,
                      MatteColor matte) {
  if (!image->palette) {
    WriteGameLog("%s", "256color pic without rgbquad!");
    return;
  }
  uint32_t palette[256];
  BuildPalette(image, palette);
  const bool alphaPlane = (image->flags & kImageAlpha) != 0;
  const int32_t bpp = alphaPlane ? 2 : 1;
  const RectI box = ItemScreenBounds(P);
  BlitSource s{image->pixels, sx, sy, image->width, strip, w, h, image->colourKey, palette};
  ScaledCopy scaled;
  if (P->width != w || P->height != h) {
    scaled.bytes = ScaleIndexedNearest(image->pixels, image->width, strip, sx, sy, w, h, P->width,
                                       P->height, image->flags);
    if (!scaled.bytes) return;
    s = BlitSource{scaled.bytes, 0, 0, P->width, P->height, P->width, P->height, image->colourKey,
                   palette};
  }
  BlitDest d{dest.pixels, box.left, box.top, dest.width, dest.height,
             (P->drawFlags & kDrawClip) ? ItemClipRect(dest, *P)
                                        : RectI{0, 0, dest.width, dest.height}};
  if ((P->drawFlags & kDrawInvert) && (image->flags & kImageTransparent)) {
    // The inverted area is sampled over the bounding square, so it starts at its corner.
    const int32_t r = BoundingRadius(s.w, s.h);
    d.x0 = P->screenX - r;
    d.y0 = P->screenY - r;
    InvertIndexed(d, s, P->angle, bpp);
    return;
  }
  if (alphaPlane) {
    if (P->angle == 0.0) {
      if (P->drawFlags & kDrawOnOpaque) BlitIndexedAlphaOnOpaque(d, s, alpha, matte);
      else BlitIndexedAlpha(d, s, alpha, matte);
    } else if (P->drawFlags & kDrawSmooth) {
      BlitIndexedAlphaRotatedSmooth(d, s, P->angle, alpha);
    } else {
      BlitIndexedAlphaRotated(d, s, P->angle, alpha, matte);
    }
  } else {
    if (P->angle == 0.0) BlitIndexed(d, s, alpha, matte);
    else if (P->drawFlags & kDrawSmooth) BlitIndexedRotatedSmooth(d, s, P->angle, alpha);
    else BlitIndexedRotated(d, s, P->angle, alpha, matte);
  }
}

void BlitRgbImage(const SurfaceView& dest, ItemPlacement* P, const ImageRecord* image, int32_t sx, int32_t sy,
                  int32_t w, int32_t h, int32_t strip, double alpha, MatteColor matte) {
  int32_t x0, y0;
  if (P->angle == 0.0) {
    x0 = P->screenX - (P->width + 1) / 2;
    y0 = P->screenY - (P->height + 1) / 2;
  } else {
    if (P->radius <= 0) P->radius = BoundingRadius(P->width, P->height);
    x0 = P->screenX - P->radius;
    y0 = P->screenY - P->radius;
  }
  BlitSource s{image->pixels, sx, sy, image->width, strip, w, h, image->colourKey, nullptr};
  ScaledCopy scaled;
  if (P->width != w || P->height != h) {
    if (P->width <= 0 || P->height <= 0) return;
    uint32_t* copy = ScaleNearest(reinterpret_cast<const uint32_t*>(image->pixels), image->width,
                                  strip, sx, sy, w, h, P->width, P->height);
    if (!copy) return;
    scaled.bytes = reinterpret_cast<uint8_t*>(copy);
    s = BlitSource{scaled.bytes, 0, 0, P->width, P->height, P->width, P->height, image->colourKey,
                   nullptr};
  }
  BlitDest d{dest.pixels, x0, y0, dest.width, dest.height,
             (P->drawFlags & kDrawClip) ? ItemClipRect(dest, *P)
                                        : RectI{0, 0, dest.width, dest.height}};
  if ((P->drawFlags & kDrawInvert) && (image->flags & kImageTransparent)) {
    if (alpha == 0.0) return;
    const int32_t r = BoundingRadius(s.w, s.h);
    d.x0 = P->screenX - r;
    d.y0 = P->screenY - r;
    InvertRgb(d, s, P->angle);
    return;
  }
  if (image->flags & kImageAlpha) {
    if (P->angle == 0.0) {
      if (P->drawFlags & kDrawOnOpaque) BlitRgbAlphaOnOpaque(d, s, alpha, matte);
      else BlitRgbAlpha(d, s, alpha, matte);
    } else if (P->drawFlags & kDrawSmooth) {
      BlitRgbRotatedSmooth(d, s, P->angle, alpha);
    } else {
      BlitRgbAlphaRotated(d, s, P->angle, alpha, matte);
    }
  } else {
    if (P->angle == 0.0) {
      if ((image->flags & kImageTransparent) || alpha < 1.0) BlitRgbKeyed(d, s, alpha, matte);
      else BlitRgbCopy(d, s);
    } else if (P->drawFlags & kDrawSmooth) {
      BlitRgbRotatedSmooth(d, s, P->angle, alpha);
    } else {
      BlitRgbKeyedRotated(d, s, P->angle, alpha, matte);
    }
  }
}

}  // namespace

void Blit(const SurfaceView& dest, ItemPlacement* P, const ImageRecord* image, int32_t sx, int32_t sy,
          int32_t w, int32_t h, double alpha, MatteColor matte) {
  if (!dest.pixels || !P || !image || dest.width <= 0 || dest.height <= 0) return;
  // No caller passes an alpha of 0 or below; such a draw shows nothing.
  if (!(alpha > 0.0)) return;
  const int32_t fw = image->width;
  const int32_t strip = image->frameCount > 1 ? int32_t(image->height) * image->frameCount
                                              : int32_t(image->height);
  h = std::min(h, strip - sy);
  w = std::min(w, fw - sx);
  if (h < 0 || w < 0) return;
  // A rectangle starting before the image, or a pixel buffer shorter than its strip, is bad
  // input: nothing is drawn.
  if (sx < 0 || sy < 0 || !image->pixels) return;
  const uint64_t need = uint64_t(fw) * uint64_t(strip) * ImageBytesPerPixel(image->flags);
  if (need > image->pixelBytes) return;
  if (image->flags & (kImageGlobalPalette | kImageOwnPalette))
    BlitIndexedImage(dest, P, image, sx, sy, w, h, strip, alpha, matte);
  else
    BlitRgbImage(dest, P, image, sx, sy, w, h, strip, alpha, matte);
}

// ---- points ------------------------------------------------------------------------------------

void DrawPointList(const SurfaceView& dest, int32_t ox, int32_t oy, const RectI& clip,
                   const PointRecord* points, int32_t count, double alpha) {
  if (!dest.pixels || !points || dest.width <= 0) return;
  const uint32_t k = AlphaByte(alpha);
  for (int32_t i = 0; i < count; ++i) {
    const PointRecord& pt = points[i];
    if (pt.x < clip.left || pt.x >= clip.right || pt.y < clip.top || pt.y >= clip.bottom) continue;
    const int64_t px = int64_t(pt.x) - ox, py = int64_t(pt.y) - oy;
    // The clip is the caller's; the surface bounds are ours.
    if (px < 0 || py < 0 || px >= dest.width || py >= dest.height) continue;
    uint32_t& dst = dest.pixels[static_cast<size_t>(py) * dest.width + static_cast<size_t>(px)];
    const uint32_t pa = pt.colour >> 24;
    if (k == 255) {
      dst = (pa == 255 ? (pt.colour & 0xFFFFFF) : Mix(pt.colour, dst, pa)) | 0xFF000000u;
    } else {
      const uint32_t g = (pa * k) >> 8;
      dst = Mix(pt.colour, dst, g) | 0xFF000000u;
    }
  }
}
