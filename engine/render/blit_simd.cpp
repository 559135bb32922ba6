#include "engine/render/blit_simd.h"

#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define DOVI_BLIT_SSE2 1
#endif

namespace {
std::atomic<bool> g_simdAllowed{true};

#if DOVI_BLIT_SSE2
bool Sse2Present() {
  static const bool present = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return present;
}
#endif
}  // namespace

bool BlitSimdActive() {
#if DOVI_BLIT_SSE2
  return g_simdAllowed.load(std::memory_order_relaxed) && Sse2Present();
#else
  return false;
#endif
}

void SetBlitSimdAllowed(bool allowed) { g_simdAllowed.store(allowed, std::memory_order_relaxed); }

#if DOVI_BLIT_SSE2

#if defined(__i386__)
// 32-bit Windows keeps only a 4-byte aligned stack; vector spills need 16.
#define BLIT_SIMD __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define BLIT_SIMD __attribute__((target("sse2")))
#endif
#define BLIT_SIMD_INLINE __attribute__((target("sse2"), always_inline)) inline

namespace {

BLIT_SIMD_INLINE __m128i Load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
BLIT_SIMD_INLINE void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
BLIT_SIMD_INLINE __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
BLIT_SIMD_INLINE __m128i AlphaMask() { return _mm_set1_epi32(int32_t(0xFF000000u)); }

// (S x k + D x (255 - k) + 255) >> 8 per colour channel of four pixels, k per pixel in the low
// byte of its 32-bit lane. The sums stay below 65536, so 16-bit lanes hold them exactly. The
// alpha byte of the result is meaningless.
BLIT_SIMD_INLINE __m128i MixLanes(__m128i s, __m128i d, __m128i k32) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k16 = _mm_or_si128(k32, _mm_slli_epi32(k32, 16));
  const __m128i klo = _mm_unpacklo_epi32(k16, k16), khi = _mm_unpackhi_epi32(k16, k16);
  const __m128i ff = _mm_set1_epi16(255);
  const __m128i lo =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), klo),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ff, klo)));
  const __m128i hi =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), khi),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ff, khi)));
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, ff), 8),
                          _mm_srli_epi16(_mm_add_epi16(hi, ff), 8));
}

// Four pixels of the alpha rule at full strength (see RowRgbAlpha).
BLIT_SIMD_INLINE __m128i AlphaStep(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128(), amask = AlphaMask();
  const __m128i a32 = _mm_srli_epi32(s, 24);
  const __m128i skip = _mm_cmpeq_epi32(a32, zero);
  const int skipped = _mm_movemask_epi8(skip);
  if (skipped == 0xFFFF) return d;
  const __m128i full = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
  // Opaque pixels (and skipped ones): the source itself, whatever lies below.
  if ((_mm_movemask_epi8(full) | skipped) == 0xFFFF) return Select(skip, d, s);
  const __m128i dz = _mm_cmpeq_epi32(_mm_and_si128(d, amask), zero);
  const __m128i mix = MixLanes(s, d, a32);
  __m128i r = _mm_or_si128(_mm_andnot_si128(amask, mix), _mm_and_si128(_mm_max_epu8(s, d), amask));
  r = Select(dz, s, r);
  return Select(skip, d, r);
}

BLIT_SIMD_INLINE __m128i AlphaPartialStep(__m128i s, __m128i d, __m128i a8) {
  const __m128i zero = _mm_setzero_si128(), amask = AlphaMask();
  const __m128i a32 = _mm_srli_epi32(s, 24);
  const __m128i skip = _mm_cmpeq_epi32(a32, zero);
  const __m128i dz = _mm_cmpeq_epi32(_mm_and_si128(d, amask), zero);
  const __m128i ae =
      _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(a32, a8), _mm_set1_epi32(255)), 8);
  const __m128i aeTop = _mm_slli_epi32(ae, 24);
  const __m128i mix = MixLanes(s, d, ae);
  __m128i r =
      _mm_or_si128(_mm_andnot_si128(amask, mix), _mm_and_si128(_mm_max_epu8(aeTop, d), amask));
  r = Select(dz, _mm_or_si128(_mm_andnot_si128(amask, s), aeTop), r);
  return Select(skip, d, r);
}

BLIT_SIMD_INLINE __m128i KeyedPartialStep(__m128i s, __m128i d, __m128i a8) {
  const __m128i amask = AlphaMask();
  const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(s, amask), _mm_setzero_si128());
  const __m128i r = _mm_or_si128(MixLanes(s, d, a8), amask);
  return Select(skip, d, r);
}

// A tail of fewer than four pixels through the four-pixel step: the missing source pixels are
// zero (skipped by every rule here), the missing destination pixels are never stored.
template <class Step>
BLIT_SIMD_INLINE void Tail(uint32_t* dst, const uint8_t* src, int32_t n, Step step) {
  if (n <= 0) return;
  uint32_t s[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0};
  std::memcpy(s, src, size_t(n) * 4);
  std::memcpy(d, dst, size_t(n) * 4);
  Store(d, step(Load(s), Load(d)));
  std::memcpy(dst, d, size_t(n) * 4);
}

// Engine pixels of up to four index, alpha pairs; the transparent index gets alpha 0.
BLIT_SIMD_INLINE __m128i ExpandIndexed(const uint8_t* src, int32_t n, const uint32_t* palette,
                                       uint32_t key) {
  uint32_t px[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t index = src[2 * i], a = src[2 * i + 1];
    px[i] = index == key ? 0u : ((palette[index] & 0xFFFFFFu) | (a << 24));
  }
  return Load(px);
}

}  // namespace

namespace {
// The four-pixel steps as function objects for the row loop (lambdas would not carry the
// instruction set on the 32-bit build).
struct AlphaFn {
  BLIT_SIMD_INLINE __m128i operator()(__m128i s, __m128i d) const { return AlphaStep(s, d); }
};
struct AlphaPartialFn {
  __m128i k;
  BLIT_SIMD_INLINE __m128i operator()(__m128i s, __m128i d) const {
    return AlphaPartialStep(s, d, k);
  }
};
struct KeyedFn {
  BLIT_SIMD_INLINE __m128i operator()(__m128i s, __m128i d) const {
    return Select(_mm_cmpeq_epi32(_mm_and_si128(s, AlphaMask()), _mm_setzero_si128()), d, s);
  }
};
struct KeyedPartialFn {
  __m128i k;
  BLIT_SIMD_INLINE __m128i operator()(__m128i s, __m128i d) const {
    return KeyedPartialStep(s, d, k);
  }
};

template <class Step>
BLIT_SIMD_INLINE void Rows(uint32_t* dst, const uint8_t* src, int32_t n, Step step) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) Store(dst + i, step(Load(src + 4 * i), Load(dst + i)));
  Tail(dst + i, src + 4 * i, n - i, step);
}
}  // namespace

BLIT_SIMD void RowRgbAlpha(uint32_t* dst, const uint8_t* src, int32_t n) {
  Rows(dst, src, n, AlphaFn{});
}

BLIT_SIMD void RowRgbAlphaPartial(uint32_t* dst, const uint8_t* src, int32_t n, uint32_t a8) {
  Rows(dst, src, n, AlphaPartialFn{_mm_set1_epi32(int32_t(a8))});
}

BLIT_SIMD void RowRgbKeyed(uint32_t* dst, const uint8_t* src, int32_t n) {
  Rows(dst, src, n, KeyedFn{});
}

BLIT_SIMD void RowRgbKeyedPartial(uint32_t* dst, const uint8_t* src, int32_t n, uint32_t a8) {
  Rows(dst, src, n, KeyedPartialFn{_mm_set1_epi32(int32_t(a8))});
}

BLIT_SIMD void RowIndexedAlpha(uint32_t* dst, const uint8_t* src, int32_t n,
                               const uint32_t* palette, uint32_t key) {
  const __m128i full = _mm_set1_epi16(255), keys = _mm_set1_epi16(int16_t(key & 0xFF));
  const bool keyIsIndex = key < 256;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t* s = src + 2 * i;
    const __m128i pairs = Load(s);
    const __m128i alpha = _mm_srli_epi16(pairs, 8);
    const __m128i index = _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
    const bool keyed = keyIsIndex && _mm_movemask_epi8(_mm_cmpeq_epi16(index, keys)) != 0;
    if (!keyed && _mm_movemask_epi8(_mm_cmpeq_epi16(alpha, full)) == 0xFFFF) {
      // Eight opaque pixels: their palette entries, whatever lies below.
      for (int j = 0; j < 8; ++j) dst[i + j] = palette[s[2 * j]] | 0xFF000000u;
      continue;
    }
    Store(dst + i, AlphaStep(ExpandIndexed(s, 4, palette, key), Load(dst + i)));
    Store(dst + i + 4, AlphaStep(ExpandIndexed(s + 8, 4, palette, key), Load(dst + i + 4)));
  }
  for (; i < n; i += 4) {
    const int32_t m = n - i < 4 ? n - i : 4;
    uint32_t d[4] = {0, 0, 0, 0};
    std::memcpy(d, dst + i, size_t(m) * 4);
    Store(d, AlphaStep(ExpandIndexed(src + 2 * i, m, palette, key), Load(d)));
    std::memcpy(dst + i, d, size_t(m) * 4);
  }
}

BLIT_SIMD void FillPixels(uint32_t* dst, uint32_t value, size_t n) {
  const __m128i v = _mm_set1_epi32(int32_t(value));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) Store(dst + i, v);
  for (; i < n; ++i) dst[i] = value;
}

#else

// Without vector instructions the callers keep to the scalar rules; only the fill is needed.
void FillPixels(uint32_t* dst, uint32_t value, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = value;
}
void RowRgbAlpha(uint32_t*, const uint8_t*, int32_t) {}
void RowRgbAlphaPartial(uint32_t*, const uint8_t*, int32_t, uint32_t) {}
void RowRgbKeyed(uint32_t*, const uint8_t*, int32_t) {}
void RowRgbKeyedPartial(uint32_t*, const uint8_t*, int32_t, uint32_t) {}
void RowIndexedAlpha(uint32_t*, const uint8_t*, int32_t, const uint32_t*, uint32_t) {}

#endif
