// The engine's 32-bit pixel surfaces (bytes in memory: blue, green, red, alpha; stride = width)
// and the colour forms the drawing code uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kNoColour = 0xFF00FF;  // the engine-wide colour key: "no colour"

// A destination the blitters draw into: someone else's pixels (a surface, a canvas).
struct SurfaceView {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
};

struct Surface {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 4;  // of the data currently held (2 right after reading a 16-bit display)
  uint32_t colourKey = kNoColour;

  // Reallocates to w x h zeroed pixels (an empty surface for a size below 1).
  void Allocate(int32_t w, int32_t h) {
    if (w < 1 || h < 1) w = h = 0;
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  }
  uint32_t* Data() { return pixels.data(); }
  const uint32_t* Data() const { return pixels.data(); }
  SurfaceView View() { return SurfaceView{pixels.data(), width, height}; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A caller's COLORREF (0x00BBGGRR) as an opaque engine pixel 0xFFRRGGBB.
inline uint32_t ColorRefToPixel(uint32_t colour) {
  return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
