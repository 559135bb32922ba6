// The fixed-metric glyph source: boxes instead of letters, the same in every run and on every
// machine, so that tests can tell exactly which pixels a character covers.
#include <cstring>

#include "engine/text/glyph_source.h"

namespace {

class FixedGlyphSource : public GlyphSource {
 public:
  bool Rasterize(const GlyphFont& font, const uint8_t* bytes, int32_t count, int32_t rows,
                 int32_t columns, uint8_t* out) override {
    std::memset(out, 0, static_cast<size_t>(rows) * columns);
    const bool space = count == 1 && bytes[0] == ' ';
    if (!space) {
      for (int32_t r = 0; r < rows; ++r) std::memset(out + static_cast<size_t>(r) * columns, 255, columns - 1);
    }
    if (font.underline) std::memset(out + static_cast<size_t>(rows - 1) * columns, 255, columns);
    return true;
  }
};

}  // namespace

GlyphSource* NewFixedGlyphSource() { return new FixedGlyphSource(); }
