// What the frame cycle needs of the display: memory device contexts with bitmaps of their own,
// a half-tone stretch between them, a copy of a finished frame into the window, and the few
// drawing calls of the debug overlay. The windows build uses GDI (frame_presenter_win32.cpp); the
// native build is headless: there a "device context" is a HeadlessTarget
// (engine/render/screen_device.h) and the bitmap is its pixels.
#pragma once

#include <cstdint>

struct RectI;

// One memory device context with the bitmap selected into it.
struct MemoryDc {
  void* dc = nullptr;
  void* bitmap = nullptr;
  void* previousBitmap = nullptr;  // selected back before the bitmap is deleted
  int32_t width = 0;
  int32_t height = 0;
  bool Empty() const { return dc == nullptr; }
};

class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // A DC compatible with `reference` holding a new compatible width x height bitmap; false (and
  // an empty record) when it cannot be made.
  virtual bool CreateMemoryDc(void* reference, int32_t width, int32_t height, MemoryDc* out) = 0;
  // Selects the previous bitmap back, deletes the bitmap and the DC and empties the record; an
  // empty record is left as it is, so that releasing twice does nothing.
  virtual void DeleteMemoryDc(MemoryDc* dc) = 0;
  // Stretch mode HALFTONE, brush origin (0, 0).
  virtual void SetHalftone(MemoryDc* dc) = 0;
  // The whole source (sw x sh) onto the whole destination (dw x dh), SRCCOPY.
  virtual void Stretch(void* dst, int32_t dw, int32_t dh, void* src, int32_t sw, int32_t sh) = 0;
  // width x height from (0, 0) of src to (0, 0) of dst, SRCCOPY.
  virtual void Copy(void* dst, int32_t width, int32_t height, void* src) = 0;

  // ---- the overlay ----
  virtual void* CreatePen(uint32_t colour) = 0;
  // Selects a pen into a DC; returns the pen it displaced.
  virtual void* SelectPen(void* dc, void* pen) = 0;
  virtual void DeletePen(void* pen) = 0;
  // Transparent background and the text colour (a COLORREF).
  virtual void SetTextMode(void* dc, uint32_t colour) = 0;
  virtual void DrawText(void* dc, int32_t x, int32_t y, const char* text) = 0;
  // Lines from (left, top) to (right, top), (right, bottom), (left, bottom) and back, with the
  // DC's pen.
  virtual void OutlineRect(void* dc, const RectI& rect) = 0;
};

// The half-tone stretch in software: each destination pixel is the rounded average of the 32-bit
// source pixels it covers (at least one). Strides are in pixels.
void StretchAverage32(const uint32_t* src, int32_t sw, int32_t sh, int32_t srcStride, uint32_t* dst,
                      int32_t dw, int32_t dh, int32_t dstStride);

// The build's own presenter; a new instance, owned by the caller.
FramePresenter* NewDefaultFramePresenter();

// The headless presenter (both builds; the native build's default).
FramePresenter* NewHeadlessFramePresenter();
