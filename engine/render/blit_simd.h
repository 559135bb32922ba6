// Vector forms (SSE2) of the blitters' most used row loops, chosen at run time. Each gives the
// same bytes as the scalar rule it stands for (the scalar loops in blitters.cpp are the
// reference; the tests compare the two on random pixels). Rows are n pixels; sources are bytes
// (blue, green, red, alpha for 32-bit pixels; index, alpha pairs for indexed ones).
#pragma once

#include <cstddef>
#include <cstdint>

// True when the vector forms are in use (the processor has SSE2 and they are allowed).
bool BlitSimdActive();
// Tests switch the vector forms off to compare them with the scalar rules.
void SetBlitSimdAllowed(bool allowed);

// 32-bit source with alpha at full strength, no matte: a source alpha of 0 leaves the pixel; over
// a destination alpha of 0 the source is copied; otherwise mix(S, D, A) with alpha max(A, Da).
void RowRgbAlpha(uint32_t* dst, const uint8_t* src, int32_t n);
// The same with the item alpha byte a8 < 255 scaling the source alpha (A' = A x a8, rounded as the
// mix); the source alpha decides whether the pixel is drawn.
void RowRgbAlphaPartial(uint32_t* dst, const uint8_t* src, int32_t n, uint32_t a8);
// 32-bit source keyed by a zero alpha byte: at full strength the whole source pixel is copied.
void RowRgbKeyed(uint32_t* dst, const uint8_t* src, int32_t n);
// The same at a partial item alpha: mix(S, D, a8) with alpha 255.
void RowRgbKeyedPartial(uint32_t* dst, const uint8_t* src, int32_t n, uint32_t a8);
// Indexed source with an alpha plane at full strength, no matte: as RowRgbAlpha with the palette
// colour (`palette`: engine pixels, alpha 255) and the transparent index skipped.
void RowIndexedAlpha(uint32_t* dst, const uint8_t* src, int32_t n, const uint32_t* palette,
                     uint32_t key);
// n pixels set to the value.
void FillPixels(uint32_t* dst, uint32_t value, size_t n);
