// The software blitters: an image (or a rectangle of one) drawn onto a 32-bit surface at an
// item's placement, scaled to the placement's size, rotated by its angle, blended with an item
// alpha and optionally against a matte colour, clipped to the surface or to the item's clip.
#pragma once

#include <cstdint>

#include "engine/render/render_geometry.h"
#include "engine/render/surface.h"

struct ImageRecord;
struct ItemPlacement;

// Draw flags read by the blitters (the layer reads 0x2 and 0x4 too).
enum : uint32_t {
  kDrawClip = 0x2,
  kDrawHitPixel = 0x4,
  kDrawOnOpaque = 0x8,
  kDrawSmooth = 0x20,
  kDrawInvert = 0x800,
  kDrawInViewMarks = 0x10000010,
};

// Low 24 bits a COLORREF, top byte a threshold; kNoColour means none.
using MatteColor = uint32_t;

// Destination of one variant: the pixels, the box origin and the clip rectangle.
struct BlitDest {
  uint32_t* pixels;
  int32_t x0, y0;
  int32_t width, height;
  RectI clip;
};

// Source of one variant: a rectangle (sx, sy, w, h) of a buffer of `stride` pixels per row and
// `rows` rows. Indexed sources carry their transparent index and a 256-entry colour table
// (engine pixels, alpha 255).
struct BlitSource {
  const uint8_t* pixels;
  int32_t sx, sy;
  int32_t stride, rows;
  int32_t w, h;
  uint32_t transparentIndex;
  const uint32_t* palette;
};

// What the screen's draws share (engine/render/blit_forms.h): the palettes of indexed images,
// worked out once a frame, and kept forms of pictures drawn at full strength without matte,
// unrotated or turned, checked against the image's bytes and palette before their first use in
// each frame. A form's opaque runs are copies, as an opaque pixel covers whatever lies below it.
class BlitFrame {
 public:
  // Tests switch the expanded forms off to compare with the plain variants.
  static void SetFormsAllowed(bool allowed);
  static bool FormsAllowed();

  BlitFrame();
  ~BlitFrame();
  BlitFrame(const BlitFrame&) = delete;
  BlitFrame& operator=(const BlitFrame&) = delete;
  // A new frame begins: kept forms are checked again before their next use.
  void Begin();
  // The frame is drawn: forms unused for long are dropped.
  void End();
  // Inspection for tests: kept expanded forms and how often one was (re)built.
  size_t KeptForms() const;
  uint64_t Builds() const;

  struct Impl;
  Impl* impl() const { return m_impl; }

 private:
  Impl* m_impl;
};

// `clip` (optional) limits the draw to a rectangle of the destination: the pixels inside it come
// out exactly as they would without it, and nothing outside it is touched.
void Blit(const SurfaceView& dest, ItemPlacement* placement, const ImageRecord* image, int32_t sx,
          int32_t sy, int32_t w, int32_t h, double alpha, MatteColor matte,
          const RectI* clip = nullptr, BlitFrame* frame = nullptr);

// The variants. Unrotated ones take the box origin (x0, y0) of the w x h box, rotated ones that
// of the 2r x 2r square.
void BlitRgbAlpha(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte);
void BlitRgbAlphaOnOpaque(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte);
void BlitRgbAlphaRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                         MatteColor matte);
void BlitRgbKeyed(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte);
void BlitRgbKeyedRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                         MatteColor matte);
void BlitRgbCopy(const BlitDest& d, const BlitSource& s);
void BlitIndexedAlpha(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte);
void BlitIndexedAlphaOnOpaque(const BlitDest& d, const BlitSource& s, double alpha,
                              MatteColor matte);
void BlitIndexedAlphaRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                             MatteColor matte);
void BlitIndexed(const BlitDest& d, const BlitSource& s, double alpha, MatteColor matte);
void BlitIndexedRotated(const BlitDest& d, const BlitSource& s, double angle, double alpha,
                        MatteColor matte);
// Smooth (bilinear) rotation; bytesPerPixel 4 (32-bit), 2 (index and alpha) or 1 (index).
void BlitRgbRotatedSmooth(const BlitDest& d, const BlitSource& s, double angle, double alpha);
void BlitIndexedAlphaRotatedSmooth(const BlitDest& d, const BlitSource& s, double angle,
                                   double alpha);
void BlitIndexedRotatedSmooth(const BlitDest& d, const BlitSource& s, double angle, double alpha);
// Inverts the destination under the source's drawn pixels (nearest rotation, also at angle 0);
// bytesPerPixel 4, 2 or 1.
void InvertIndexed(const BlitDest& d, const BlitSource& s, double angle, int32_t bytesPerPixel);
void InvertRgb(const BlitDest& d, const BlitSource& s, double angle);

// Nearest-neighbour scaling of a rectangle into a new zero-filled buffer (delete[] by the
// caller, or FreeScaledCopy); null when the new size is 0 or the rectangle leaves the buffer.
uint32_t* ScaleNearest(const uint32_t* src, int32_t stride, int32_t rows, int32_t sx, int32_t sy,
                       int32_t w, int32_t h, int32_t nw, int32_t nh);
// The same for 2-byte (index and alpha, image flag 8) or 1-byte pixels.
uint8_t* ScaleIndexedNearest(const uint8_t* src, int32_t stride, int32_t rows, int32_t sx,
                             int32_t sy, int32_t w, int32_t h, int32_t nw, int32_t nh,
                             uint32_t imageFlags);
void FreeScaledCopy(void* buffer);

// The item's clip rectangle moved by (centre - screen centre), within the destination.
RectI ItemClipRect(const SurfaceView& dest, const ItemPlacement& placement);

// One point of a point set: position and colour bytes blue, green, red, alpha.
struct PointRecord {
  int32_t x;
  int32_t y;
  uint32_t colour;
  int32_t reserved;
};
void DrawPointList(const SurfaceView& dest, int32_t ox, int32_t oy, const RectI& clip,
                   const PointRecord* points, int32_t count, double alpha);

// Byte of an alpha: its integer part x 255, taken as a byte.
inline uint32_t AlphaByte(double alpha) {
  if (!(alpha > 0.0)) return 0;
  if (alpha >= 1.0) return 255;
  return static_cast<uint32_t>(alpha * 255.0) & 0xFF;
}
