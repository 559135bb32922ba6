#include "engine/render/blitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/graphic_item.h"
#include "engine/render/blit_forms.h"
#include "engine/render/blit_simd.h"
#include "engine/resource/image_record.h"
#include "engine/util/gamelog.h"

namespace {

// ---- pixel arithmetic ------------------------------------------------------------------------

inline uint32_t Alpha(uint32_t p) { return p >> 24; }

// (X * k + Y * (255 - k) + 255) >> 8 per colour channel, two channels per multiplication;
// alpha 0. The 255 added before the shift makes it a division by 255 that lands on one of the
// two neighbouring integers and is exact where the quotient is whole: k = 255 gives X, k = 0
// gives Y, and a colour mixed with itself stays that colour (a bare shift would take one level
// off every opaque pixel drawn).
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t k) {
  const uint32_t ik = 255 - k;
  const uint32_t rb = (((x & 0xFF00FF) * k + (y & 0xFF00FF) * ik + 0xFF00FF) >> 8) & 0xFF00FF;
  const uint32_t g = (((x & 0xFF00) * k + (y & 0xFF00) * ik + 0xFF00) >> 8) & 0xFF00;
  return rb | g;
}

// A weight scaled by another (both 0..255), rounded as Mix: 255 x k gives k.
inline uint32_t Weigh(uint32_t a, uint32_t k) { return (a * k + 255) >> 8; }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint32_t MattePixel(MatteColor matte) {
  return ColorRefToPixel(matte & 0xFFFFFF) & 0xFFFFFF;
}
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
  const auto within = [side](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, side));
  };
  *i0 = within(int64_t(clip.left) - d.x0);
  *i1 = within(int64_t(clip.right) - d.x0);
  *j0 = within(int64_t(clip.top) - d.y0);
  *j1 = within(int64_t(clip.bottom) - d.y0);
  if (*i0 >= *i1 || *j0 >= *j1) *i0 = *i1 = *j0 = *j1 = 0;
}

// ---- drivers: one loop per instantiation -------------------------------------------------------

// Unrotated: the w x h box at (x0, y0), clipped; row(dest pixels, source bytes, count) for each
// clipped row.
template <int BPP, class Row>
void UnrotatedRows(const BlitDest& d, const BlitSource& s, Row row) {
  if (!DestFits(d) || !SourceFits(s)) return;
  const RectI clip = DestClip(d);
  const int32_t left = static_cast<int32_t>(std::max<int64_t>(d.x0, clip.left));
  const int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t(d.x0) + s.w, clip.right));
  const int32_t top = static_cast<int32_t>(std::max<int64_t>(d.y0, clip.top));
  const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t(d.y0) + s.h, clip.bottom));
  if (left >= right || top >= bottom) return;
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* dst = d.pixels + static_cast<size_t>(y) * d.width + left;
    const uint8_t* src = s.pixels + (static_cast<size_t>(s.sy + (int64_t(y) - d.y0)) * s.stride +
                                     static_cast<size_t>(s.sx + (int64_t(left) - d.x0))) *
                                        BPP;
    row(dst, src, right - left);
  }
}

// The same, pixel by pixel: px(dest pixel, source pixel bytes).
template <int BPP, class Px>
void Unrotated(const BlitDest& d, const BlitSource& s, Px px) {
  UnrotatedRows<BPP>(d, s, [&](uint32_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t x = 0; x < n; ++x, ++dst, src += BPP) px(*dst, src);
  });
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
  const uint32_t b = Weigh(Alpha(sample), a8);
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
void RotatedSmooth(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                   Fetch fetch) {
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
                              (p01 & 0xFF00FF) * w01 + (p11 & 0xFF00FF) * w11) >>
                             8) &
                            0xFF00FF;
        const uint32_t ag = ((((p00 >> 8) & 0xFF00FF) * w00 + ((p10 >> 8) & 0xFF00FF) * w10 +
                              ((p01 >> 8) & 0xFF00FF) * w01 + ((p11 >> 8) & 0xFF00FF) * w11) >>
                             8) &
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
    const uint32_t ae = Partial ? Weigh(a, a8) : a;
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
  if (!partial && !hasMatte)
    Body<false, false>::Run(a8, m, MatteThreshold(matte), args...);
  else if (!partial)
    Body<false, true>::Run(a8, m, MatteThreshold(matte), args...);
  else if (!hasMatte)
    Body<true, false>::Run(a8, m, MatteThreshold(matte), args...);
  else
    Body<true, true>::Run(a8, m, MatteThreshold(matte), args...);
}

template <bool P, bool M>
struct RgbAlphaBody {
  static void Run(uint32_t a8, uint32_t m, uint32_t t, const BlitDest& d, const BlitSource& s) {
    if (!M && BlitSimdActive()) {
      UnrotatedRows<4>(d, s, [a8](uint32_t* dst, const uint8_t* src, int32_t n) {
        if (P)
          RowRgbAlphaPartial(dst, src, n, a8);
        else
          RowRgbAlpha(dst, src, n);
      });
      return;
    }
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
    // With a matte the weight is always the alpha scaled by the item's alpha (A x a8, rounded as
    // Mix).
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
    if (!M && BlitSimdActive()) {
      UnrotatedRows<4>(d, s, [a8](uint32_t* dst, const uint8_t* src, int32_t n) {
        if (P)
          RowRgbKeyedPartial(dst, src, n, a8);
        else
          RowRgbKeyed(dst, src, n);
      });
      return;
    }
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
    // With a matte the weight is always the alpha scaled by the item's alpha (A x a8, rounded as
    // Mix).
    const AlphaRule<P || M, M, false, 2> rule{M && !P ? 255u : a8, m, t};
    const uint32_t key = s.transparentIndex;
    const uint32_t* pal = s.palette;
    if (!P && !M) {
      // Card faces are mostly opaque: an opaque pixel is its palette entry, whatever lies below.
      if (BlitSimdActive()) {
        UnrotatedRows<2>(d, s, [&](uint32_t* dst, const uint8_t* src, int32_t n) {
          RowIndexedAlpha(dst, src, n, pal, key);
        });
        return;
      }
      Unrotated<2>(d, s, [&](uint32_t& dst, const uint8_t* p) {
        if (p[0] == key) return;
        if (p[1] == 255)
          dst = pal[p[0]] | 0xFF000000u;
        else
          rule(dst, pal[p[0]], p[1]);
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
    std::memcpy(
        d.pixels + static_cast<size_t>(y) * d.width + left,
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

// Cells (i0 .. i0 + pw, j0 .. j0 + ph) of the nearest-neighbour scaling of the rectangle to
// nw x nh, in a new zero-filled buffer of pw x ph; the whole scaling when the part is all of it.
// The source positions are the products of the 10-bit steps, as the running sums give them.
template <class T, int N>
T* ScaleCellsPart(const T* src, int32_t stride, int32_t rows, int32_t sx, int32_t sy, int32_t w,
                  int32_t h, int32_t nw, int32_t nh, int32_t i0, int32_t j0, int32_t pw,
                  int32_t ph) {
  if (nw <= 0 || nh <= 0 || w <= 0 || h <= 0 || !src) return nullptr;
  if (int64_t(nw) * nh > kMaxScaledPixels) return nullptr;
  if (sx < 0 || sy < 0 || int64_t(sx) + w > stride || int64_t(sy) + h > rows) return nullptr;
  if (pw <= 0 || ph <= 0 || i0 < 0 || j0 < 0 || int64_t(i0) + pw > nw || int64_t(j0) + ph > nh)
    return nullptr;
  T* out = new T[static_cast<size_t>(pw) * ph * N]();
  const int64_t stepX = (int64_t(w) * 1024) / nw, stepY = (int64_t(h) * 1024) / nh;
  int64_t ay = stepY * j0;
  for (int32_t j = 0; j < ph; ++j, ay += stepY) {
    const int64_t v = std::min<int64_t>(ay >> 10, h - 1);
    const T* row = src + (static_cast<size_t>(sy + v) * stride + sx) * N;
    T* dst = out + static_cast<size_t>(j) * pw * N;
    int64_t ax = stepX * i0;
    for (int32_t i = 0; i < pw; ++i, ax += stepX) {
      const int64_t u = std::min<int64_t>(ax >> 10, w - 1);
      for (int k = 0; k < N; ++k) dst[i * N + k] = row[u * N + k];
    }
  }
  return out;
}

template <class T, int N>
T* ScaleCells(const T* src, int32_t stride, int32_t rows, int32_t sx, int32_t sy, int32_t w,
              int32_t h, int32_t nw, int32_t nh) {
  return ScaleCellsPart<T, N>(src, stride, rows, sx, sy, w, h, nw, nh, 0, 0, nw, nh);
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
  if (imageFlags & kImageAlpha)
    return ScaleCells<uint8_t, 2>(src, stride, rows, sx, sy, w, h, nw, nh);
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

// The clip rectangle of a draw: the item's own clip or the destination, within the caller's.
bool DrawClip(const SurfaceView& dest, const ItemPlacement& P, const RectI* extra, RectI* out) {
  *out = (P.drawFlags & kDrawClip) ? ItemClipRect(dest, P) : RectI{0, 0, dest.width, dest.height};
  if (extra && !IntersectRects(out, *out, *extra)) return false;
  return !RectIsEmpty(*out);
}

// The part of an unrotated box of w x h at (x0, y0) that lies inside the clip, as cells of the
// box; false when none does.
bool VisibleCells(int32_t x0, int32_t y0, int32_t w, int32_t h, const RectI& clip, int32_t* i0,
                  int32_t* j0, int32_t* pw, int32_t* ph) {
  const int64_t left = std::max<int64_t>(x0, clip.left), top = std::max<int64_t>(y0, clip.top);
  const int64_t right = std::min<int64_t>(int64_t(x0) + w, clip.right);
  const int64_t bottom = std::min<int64_t>(int64_t(y0) + h, clip.bottom);
  if (left >= right || top >= bottom) return false;
  *i0 = static_cast<int32_t>(left - x0);
  *j0 = static_cast<int32_t>(top - y0);
  *pw = static_cast<int32_t>(right - left);
  *ph = static_cast<int32_t>(bottom - top);
  return true;
}

}  // namespace

// The full-strength alpha rule over engine pixels, pixel by pixel (the reference of RowRgbAlpha).
void blitforms::BlendRowScalar(uint32_t* dst, const uint8_t* src, int32_t n) {
  const AlphaRule<false, false, false, 1> rule{255, 0, 0};
  for (int32_t i = 0; i < n; ++i, src += 4) {
    const uint32_t v = Load32(src);
    rule(dst[i], v, v >> 24);
  }
}

namespace {

enum FormUse { kNoForm, kUnrotatedForm, kTurnedForm };

// Which kept form can stand for a draw. Forms stand for the plain variants at full strength
// without matte and not inverted: unrotated ones for unscaled draws that are not limited to
// opaque pixels, turned ones for the nearest rotation (scaled or not).
FormUse FormUseOf(const ItemPlacement& P, double alpha, MatteColor matte, bool invert,
                  bool unscaled, const BlitFrame* frame) {
  if (!frame || !BlitFrame::FormsAllowed() || !IsFull(alpha) || HasMatte(matte) || invert)
    return kNoForm;
  if (P.angle == 0.0) return unscaled && !(P.drawFlags & kDrawOnOpaque) ? kUnrotatedForm : kNoForm;
  return (P.drawFlags & kDrawSmooth) ? kNoForm : kTurnedForm;
}

// An unrotated, unscaled draw from the rectangle's kept form at (d.x0, d.y0); true when it is
// done that way (or nothing of it lies in the clip), false when no form pays for it.
bool DrawUnrotatedForm(BlitFrame* frame, const ImageRecord* image, int32_t strip, int32_t sx,
                       int32_t sy, int32_t w, int32_t h, const uint32_t* palette,
                       const BlitDest& d) {
  int32_t i0, j0, pw, ph;
  if (!VisibleCells(d.x0, d.y0, w, h, d.clip, &i0, &j0, &pw, &ph)) return true;
  const auto* form =
      frame->impl()->Unrotated(image, strip, sx, sy, w, h, palette, int64_t(pw) * ph);
  if (!form) return false;
  blitforms::DrawForm(d, *form, RectI{0, 0, w, h});
  return true;
}

// A turned picture's kept form: looked up before the source is scaled, and when one is due,
// made from the source as the variant samples it (scaled to the drawn size).
struct TurnedForm {
  BlitFrame* frame = nullptr;
  blitforms::Form* form = nullptr;
  double angle = 0.0;

  // True when the draw came from a kept form.
  bool Find(BlitFrame* owner, const ImageRecord* image, int32_t strip, int32_t sx, int32_t sy,
            int32_t w, int32_t h, const ItemPlacement& P, const BlitDest& d) {
    bool make = false;
    form = owner->impl()->Turned(image, strip, sx, sy, w, h, P.width, P.height, P.angle, &make);
    if (!form) return false;
    if (make) {
      frame = owner;
      angle = P.angle;
      return false;
    }
    Draw(d);
    return true;
  }
  // True when a form was due and the draw came from it.
  bool Make(blitforms::Family family, const BlitSource& s, const BlitDest& d) {
    if (!frame || !SourceFits(s)) return false;
    frame->impl()->MakeTurned(form, family, s, angle);
    Draw(d);
    return true;
  }
  void Draw(const BlitDest& d) const {
    blitforms::DrawForm(d, *form, RectI{0, 0, form->width, form->rows});
  }
};

void BlitIndexedImage(const SurfaceView& dest, ItemPlacement* P, const ImageRecord* image,
                      int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t strip, double alpha,
                      MatteColor matte, const RectI* extraClip, BlitFrame* frame) {
  if (!image->palette) {
    WriteGameLog("%s", "256color pic without rgbquad!");
    return;
  }
  const RectI box = ItemScreenBounds(P);
  RectI clip;
  if (!DrawClip(dest, *P, extraClip, &clip)) return;
  uint32_t own[256];
  const uint32_t* palette = own;
  const BlitFrame::Impl::Palette* shared = frame ? &frame->impl()->PaletteOf(image) : nullptr;
  if (shared)
    palette = shared->colours;
  else
    blitforms::BuildPalette(image, own);
  const bool alphaPlane = (image->flags & kImageAlpha) != 0;
  const int32_t bpp = alphaPlane ? 2 : 1;
  const bool invert = (P->drawFlags & kDrawInvert) && (image->flags & kImageTransparent);
  BlitSource s{
      image->pixels, sx, sy, image->width, strip, w, h, image->colourKey, palette,
  };
  BlitDest d{dest.pixels, box.left, box.top, dest.width, dest.height, clip};
  const bool unscaled = P->width == w && P->height == h;
  const FormUse use = FormUseOf(*P, alpha, matte, invert, unscaled, frame);
  if (use == kUnrotatedForm && DrawUnrotatedForm(frame, image, strip, sx, sy, w, h, palette, d))
    return;
  TurnedForm turned;
  if (use == kTurnedForm && turned.Find(frame, image, strip, sx, sy, w, h, *P, d)) return;
  ScaledCopy scaled;
  if (!unscaled) {
    if (P->angle == 0.0 && !invert) {
      // Only the cells that can show are scaled.
      int32_t i0, j0, pw, ph;
      if (!VisibleCells(box.left, box.top, P->width, P->height, clip, &i0, &j0, &pw, &ph)) return;
      scaled.bytes = alphaPlane
                         ? ScaleCellsPart<uint8_t, 2>(image->pixels, image->width, strip, sx, sy, w,
                                                      h, P->width, P->height, i0, j0, pw, ph)
                         : ScaleCellsPart<uint8_t, 1>(image->pixels, image->width, strip, sx, sy, w,
                                                      h, P->width, P->height, i0, j0, pw, ph);
      if (!scaled.bytes) return;
      s = BlitSource{scaled.bytes, 0, 0, pw, ph, pw, ph, image->colourKey, palette};
      d.x0 = box.left + i0;
      d.y0 = box.top + j0;
    } else {
      scaled.bytes = ScaleIndexedNearest(image->pixels, image->width, strip, sx, sy, w, h, P->width,
                                         P->height, image->flags);
      if (!scaled.bytes) return;
      s = BlitSource{scaled.bytes,     0,      0, P->width, P->height, P->width, P->height,
                     image->colourKey, palette};
    }
  }
  if (turned.Make(alphaPlane ? blitforms::kIndexedAlpha : blitforms::kIndexed, s, d)) return;
  if (invert) {
    // The inverted area is sampled over the bounding square, so it starts at its corner.
    const int32_t r = BoundingRadius(s.w, s.h);
    d.x0 = P->screenX - r;
    d.y0 = P->screenY - r;
    InvertIndexed(d, s, P->angle, bpp);
    return;
  }
  if (alphaPlane) {
    if (P->angle == 0.0) {
      if (P->drawFlags & kDrawOnOpaque)
        BlitIndexedAlphaOnOpaque(d, s, alpha, matte);
      else
        BlitIndexedAlpha(d, s, alpha, matte);
    } else if (P->drawFlags & kDrawSmooth) {
      BlitIndexedAlphaRotatedSmooth(d, s, P->angle, alpha);
    } else {
      BlitIndexedAlphaRotated(d, s, P->angle, alpha, matte);
    }
  } else {
    if (P->angle == 0.0)
      BlitIndexed(d, s, alpha, matte);
    else if (P->drawFlags & kDrawSmooth)
      BlitIndexedRotatedSmooth(d, s, P->angle, alpha);
    else
      BlitIndexedRotated(d, s, P->angle, alpha, matte);
  }
}

void BlitRgbImage(const SurfaceView& dest, ItemPlacement* P, const ImageRecord* image, int32_t sx,
                  int32_t sy, int32_t w, int32_t h, int32_t strip, double alpha, MatteColor matte,
                  const RectI* extraClip, BlitFrame* frame) {
  int32_t x0, y0;
  if (P->angle == 0.0) {
    x0 = P->screenX - (P->width + 1) / 2;
    y0 = P->screenY - (P->height + 1) / 2;
  } else {
    if (P->radius <= 0) P->radius = BoundingRadius(P->width, P->height);
    x0 = P->screenX - P->radius;
    y0 = P->screenY - P->radius;
  }
  RectI clip;
  if (!DrawClip(dest, *P, extraClip, &clip)) return;
  const bool invert = (P->drawFlags & kDrawInvert) && (image->flags & kImageTransparent);
  BlitSource s{image->pixels, sx, sy, image->width, strip, w, h, image->colourKey, nullptr};
  BlitDest d{dest.pixels, x0, y0, dest.width, dest.height, clip};
  const bool unscaled = P->width == w && P->height == h;
  const FormUse use = FormUseOf(*P, alpha, matte, invert, unscaled, frame);
  // An opaque picture without key is copied as it is: no form is quicker.
  if (use == kUnrotatedForm && (image->flags & (kImageAlpha | kImageTransparent)) &&
      DrawUnrotatedForm(frame, image, strip, sx, sy, w, h, nullptr, d))
    return;
  TurnedForm turned;
  if (use == kTurnedForm && turned.Find(frame, image, strip, sx, sy, w, h, *P, d)) return;
  ScaledCopy scaled;
  if (!unscaled) {
    if (P->width <= 0 || P->height <= 0) return;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(image->pixels);
    if (P->angle == 0.0 && !invert) {
      // Only the cells that can show are scaled.
      int32_t i0, j0, pw, ph;
      if (!VisibleCells(x0, y0, P->width, P->height, clip, &i0, &j0, &pw, &ph)) return;
      uint32_t* part = ScaleCellsPart<uint32_t, 1>(pixels, image->width, strip, sx, sy, w, h,
                                                   P->width, P->height, i0, j0, pw, ph);
      if (!part) return;
      scaled.bytes = reinterpret_cast<uint8_t*>(part);
      s = BlitSource{scaled.bytes, 0, 0, pw, ph, pw, ph, image->colourKey, nullptr};
      d.x0 = x0 + i0;
      d.y0 = y0 + j0;
    } else {
      uint32_t* copy = ScaleNearest(pixels, image->width, strip, sx, sy, w, h, P->width, P->height);
      if (!copy) return;
      scaled.bytes = reinterpret_cast<uint8_t*>(copy);
      s = BlitSource{scaled.bytes,     0,      0, P->width, P->height, P->width, P->height,
                     image->colourKey, nullptr};
    }
  }
  if (turned.Make((image->flags & kImageAlpha) ? blitforms::kRgbAlpha : blitforms::kRgbKeyed, s, d))
    return;
  if (invert) {
    if (alpha == 0.0) return;
    const int32_t r = BoundingRadius(s.w, s.h);
    d.x0 = P->screenX - r;
    d.y0 = P->screenY - r;
    InvertRgb(d, s, P->angle);
    return;
  }
  if (image->flags & kImageAlpha) {
    if (P->angle == 0.0) {
      if (P->drawFlags & kDrawOnOpaque)
        BlitRgbAlphaOnOpaque(d, s, alpha, matte);
      else
        BlitRgbAlpha(d, s, alpha, matte);
    } else if (P->drawFlags & kDrawSmooth) {
      BlitRgbRotatedSmooth(d, s, P->angle, alpha);
    } else {
      BlitRgbAlphaRotated(d, s, P->angle, alpha, matte);
    }
  } else {
    if (P->angle == 0.0) {
      if ((image->flags & kImageTransparent) || alpha < 1.0) {
        BlitRgbKeyed(d, s, alpha, matte);
      } else {
        BlitRgbCopy(d, s);
      }
    } else if (P->drawFlags & kDrawSmooth) {
      BlitRgbRotatedSmooth(d, s, P->angle, alpha);
    } else {
      BlitRgbKeyedRotated(d, s, P->angle, alpha, matte);
    }
  }
}

}  // namespace

void Blit(const SurfaceView& dest, ItemPlacement* P, const ImageRecord* image, int32_t sx,
          int32_t sy, int32_t w, int32_t h, double alpha, MatteColor matte, const RectI* clip,
          BlitFrame* frame) {
  if (!dest.pixels || !P || !image || dest.width <= 0 || dest.height <= 0) return;
  // No caller passes an alpha of 0 or below; such a draw shows nothing.
  if (!(alpha > 0.0)) return;
  const int32_t fw = image->width;
  const int32_t strip =
      image->frameCount > 1 ? int32_t(image->height) * image->frameCount : int32_t(image->height);
  h = std::min(h, strip - sy);
  w = std::min(w, fw - sx);
  if (h < 0 || w < 0) return;
  // A rectangle starting before the image, or a pixel buffer shorter than its strip, is bad
  // input: nothing is drawn.
  if (sx < 0 || sy < 0 || !image->pixels) return;
  const uint64_t need = uint64_t(fw) * uint64_t(strip) * ImageBytesPerPixel(image->flags);
  if (need > image->pixelBytes) return;
  if (image->flags & (kImageGlobalPalette | kImageOwnPalette))
    BlitIndexedImage(dest, P, image, sx, sy, w, h, strip, alpha, matte, clip, frame);
  else
    BlitRgbImage(dest, P, image, sx, sy, w, h, strip, alpha, matte, clip, frame);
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
      const uint32_t g = Weigh(pa, k);
      dst = Mix(pt.colour, dst, g) | 0xFF000000u;
    }
  }
}
