// What the screen's draws share across frames (the inside of BlitFrame): the palettes of indexed
// images, worked out once a frame, and kept forms of pictures. A form is a rectangle of an image
// as one of the plain variants would draw it at full strength without matte: per row, runs of
// skipped cells, cells copied (an opaque pixel covers whatever lies below it) and cells blended
// by the alpha rule, with the engine pixels of the cells that are drawn. An unrotated form holds
// the rectangle itself; a turned form holds the bounding square of the picture turned by an
// angle, each cell the source pixel that the nearest rotation samples for it. So a picture that
// stays turned is sampled once, not on every frame. Each form keeps a copy of the bytes (and
// palette) it was made from and is compared with them once a frame before its first use; a
// picture whose bytes change is drawn by the plain variants until they stay the same for a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/blitters.h"

struct ImageRecord;

namespace blitforms {

enum RunKind : uint8_t { kSkip, kCopy, kBlend };

// A run of cells of one row: cells start .. start + length - 1, their pixels from `offset` on in
// the form's pixels (skipped runs have none).
struct Run {
  uint16_t start;
  uint16_t length;
  RunKind kind;
  uint32_t offset;
};

// How the cells of a source become form pixels (one per plain variant family).
enum Family : uint8_t {
  kRgbAlpha,      // 32-bit with alpha: alpha 0 skipped, 255 copied, others blended
  kRgbKeyed,      // 32-bit without alpha: alpha byte 0 skipped, every other pixel copied whole
  kIndexedAlpha,  // index and alpha plane: palette colour with the pixel's alpha
  kIndexed,       // index only: the palette colour, opaque
};

struct Form {
  // Cells per row and rows: the rectangle, or the side of the turned square.
  int32_t width = 0, rows = 0;
  std::vector<uint32_t> pixels;
  std::vector<Run> runs;
  std::vector<uint32_t> rowStart;  // rows + 1 entries into runs
  // The bytes and palette it was made from, compared once a frame.
  std::vector<uint8_t> source, palette;
  uint64_t checked = 0, used = 0, seen = 0;
  bool made = false;
  size_t Bytes() const {
    return (pixels.size() + rowStart.size()) * 4 + runs.size() * sizeof(Run) + source.size() +
           palette.size();
  }
};

// What a form is a form of.
struct FormKey {
  const uint8_t* pixels;
  const uint8_t* palette;
  uint32_t flags, colourKey;
  int32_t width, strip;  // of the image's buffer
  int32_t sx, sy, w, h;  // the source rectangle
  int32_t pw, ph;        // the drawn size (turned forms)
  uint64_t angleBits;    // 0: unrotated
  bool operator==(const FormKey& o) const;
};
struct FormKeyHash {
  size_t operator()(const FormKey& k) const;
};

// Draws the cells `cells` (in the form's own coordinates) of a form with the cell (cells.left,
// cells.top) at (d.x0, d.y0), within d's clip rectangle.
void DrawForm(const BlitDest& d, const Form& form, const RectI& cells);

// The engine pixels (alpha 255) of an indexed image's palette; entries it lacks are black.
void BuildPalette(const ImageRecord* image, uint32_t table[256]);

// The blend rule of kBlend cells, pixel by pixel (the reference of RowRgbAlpha); in blitters.cpp.
void BlendRowScalar(uint32_t* dst, const uint8_t* src, int32_t n);

}  // namespace blitforms

struct BlitFrame::Impl {
  struct Palette {
    uint64_t serial = 0;
    uint32_t colours[256];
  };

  uint64_t serial = 1;
  uint64_t builds = 0;
  size_t bytes = 0;
  std::unordered_map<const ImageRecord*, Palette> palettes;
  std::unordered_map<blitforms::FormKey, std::unique_ptr<blitforms::Form>, blitforms::FormKeyHash>
      forms;

  // Forms are dropped after this many frames unused, and the oldest go when they hold more.
  static constexpr uint64_t kUnusedFrames = 600;
  static constexpr size_t kMaxBytes = size_t(48) << 20;
  // A turned square larger than this on a side is not kept.
  static constexpr int32_t kMaxTurnedSide = 2048;

  const Palette& PaletteOf(const ImageRecord* image);

  // The form of the rectangle (sx, sy, w, h) of the image drawn unrotated at its own size, made
  // now when missing or stale; null when a form does not pay for this draw (fewer drawn cells
  // than a quarter of the rectangle, and not yet checked in this frame). `palette` is the
  // image's engine palette (indexed images).
  const blitforms::Form* Unrotated(const ImageRecord* image, int32_t strip, int32_t sx, int32_t sy,
                                   int32_t w, int32_t h, const uint32_t* palette, int64_t drawn);

  // The turned form of the rectangle drawn at pw x ph turned by `angle`, or null. A form is made
  // the second frame the same turned picture is drawn with the same bytes: `make` then says to
  // call MakeTurned with the source as the variant samples it (scaled to pw x ph).
  blitforms::Form* Turned(const ImageRecord* image, int32_t strip, int32_t sx, int32_t sy,
                          int32_t w, int32_t h, int32_t pw, int32_t ph, double angle, bool* make);
  void MakeTurned(blitforms::Form* form, blitforms::Family family, const BlitSource& s,
                  double angle);

  void Trim();
};
