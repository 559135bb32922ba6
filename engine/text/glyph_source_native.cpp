// The native build draws its texts with the fixed-metric glyphs: no display, the same pixels on
// every machine.
#include "engine/text/glyph_source.h"

GlyphSource* NewDefaultGlyphSource() { return NewFixedGlyphSource(); }
