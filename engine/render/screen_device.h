// What the screen needs of the display: its depth, the size of the picture in a target device
// context, a memory picture of the frame's size, writing frame bits into it (or straight into
// the target's picture), copying rectangles of it to the target, and reading the target back.
// The windows build's device uses GDI (screen_device_win32.cpp); the native build's is headless:
// its "device context" is a HeadlessTarget.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_geometry.h"

class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;
  // Bits per pixel of the display behind dc (32 when unknown).
  virtual int32_t DisplayBits(void* dc) = 0;
  // Size of the picture selected into the target dc; false when there is none.
  virtual bool TargetSize(void* dc, int32_t* width, int32_t* height) = 0;
  // (Re)builds the memory picture of w x h compatible with dc (which may be null).
  virtual void CreateBackBuffer(void* dc, int32_t width, int32_t height) = 0;
  // Writes frame bits (rows top first, bytes per pixel of the display) into the memory picture.
  virtual void WriteBits(const void* bits, uint32_t bytes) = 0;
  // Writes the rectangle `rect` of a frame of width x height pixels (rows top first, bytes per
  // pixel of the display) into the same place of the memory picture.
  virtual void WriteBitsRect(const void* frame, int32_t width, int32_t height,
                             int32_t bytesPerPixel, const RectI& rect) = 0;
  // Writes them into the picture selected into the target dc instead (full-screen mode).
  virtual void WriteTargetBits(void* dc, const void* bits, uint32_t bytes) = 0;
  // The pixels of the picture selected into the target dc, for a frame composed straight into
  // it: width x height 32-bit pixels, rows top first, no padding; null when the picture is not
  // of that size and layout or cannot be reached. A frame composed in them ends with
  // EndTargetFrame and the rectangles it changed, in order (none: the whole picture).
  virtual uint32_t* BeginTargetFrame(void* dc, int32_t width, int32_t height) = 0;
  virtual void EndTargetFrame(void* dc, const std::vector<RectI>& changed) = 0;
  // Copies a rectangle of the memory picture to the same place in the target dc.
  virtual void Present(void* dc, const RectI& rect) = 0;
  // Copies the whole target picture into the memory picture and reads it back (bytes of the
  // display's depth); false when it cannot.
  virtual bool CaptureTarget(void* dc, void* bits, uint32_t bytes) = 0;
  // Frees the memory picture and its device context.
  virtual void Release() = 0;
};

// The build's own device (never null); a new instance per call, owned by the caller.
ScreenDevice* NewDefaultScreenDevice();

// The headless target: what a native "device context" points to.
struct HeadlessTarget {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 32;
  std::vector<uint8_t> bits;     // width x height x bytes per pixel, rows top first
  std::vector<RectI> presented;  // rectangles copied or composed in, in order (a record for tests)
  int32_t fullWrites = 0;        // whole frames written or composed straight into the target
  // While not empty, copies of a finished frame into this target (a window's paint) touch only
  // these rectangles, as a paint is clipped to the window's update region.
  std::vector<RectI> paintClip;
  void Allocate(int32_t w, int32_t h, int32_t bpp = 32) {
    width = w;
    height = h;
    bitsPerPixel = bpp;
    bits.assign(static_cast<size_t>(w) * h * (bpp / 8), 0);
  }
  uint32_t Pixel(int32_t x, int32_t y) const;
};

class HeadlessScreenDevice : public ScreenDevice {
 public:
  int32_t DisplayBits(void* dc) override;
  bool TargetSize(void* dc, int32_t* width, int32_t* height) override;
  void CreateBackBuffer(void* dc, int32_t width, int32_t height) override;
  void WriteBits(const void* bits, uint32_t bytes) override;
  void WriteBitsRect(const void* frame, int32_t width, int32_t height, int32_t bytesPerPixel,
                     const RectI& rect) override;
  void WriteTargetBits(void* dc, const void* bits, uint32_t bytes) override;
  uint32_t* BeginTargetFrame(void* dc, int32_t width, int32_t height) override;
  void EndTargetFrame(void* dc, const std::vector<RectI>& changed) override;
  void Present(void* dc, const RectI& rect) override;
  bool CaptureTarget(void* dc, void* bits, uint32_t bytes) override;
  void Release() override;

  int32_t BackWidth() const { return m_width; }
  int32_t BackHeight() const { return m_height; }
  int32_t BuildCount() const { return m_builds; }
  // Pixels written into the memory picture so far (whole frames and rectangles).
  uint64_t PixelsWritten() const { return m_pixelsWritten; }

 private:
  int32_t m_width = 0, m_height = 0, m_bpp = 32, m_builds = 0;
  uint64_t m_pixelsWritten = 0;
  std::vector<uint8_t> m_memory;
};
