// The colour arithmetic of the wait dialog's moving colour bar: six bands, brightest at the peak
// band, fading by a fixed step per band towards the background colour, rotated one band per tick.
#pragma once
#include <cstdint>

constexpr int kColorBands = 6;
constexpr int kColorBarPeak = 3;

// Colours as Windows colour values: red + green * 256 + blue * 65536.
inline uint32_t MakeRgb(int r, int g, int b)
{
    return static_cast<uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline int RgbRed(uint32_t c) { return c & 0xFF; }
inline int RgbGreen(uint32_t c) { return (c >> 8) & 0xFF; }
inline int RgbBlue(uint32_t c) { return (c >> 16) & 0xFF; }

struct ColorBandSteps {
    int red, green, blue;
};

// Per-band steps ((F - B) / peak, truncated toward zero) and the six band colours.
ColorBandSteps ComputeColorBands(uint32_t foreground, uint32_t background, int peak, uint32_t bands[kColorBands]);
// One colour further from the peak: each component minus its step, but not past the background.
uint32_t NextBandColor(uint32_t color, uint32_t background, const ColorBandSteps& steps);
// Moves every colour one band to the right; the last becomes the first.
void RotateBandsRight(uint32_t bands[kColorBands]);
// Left edge and width of band i across a client width.
void BandSpan(int clientWidth, int band, int* left, int* width);
