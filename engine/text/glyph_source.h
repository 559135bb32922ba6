// Where the text renderer's glyphs come from. A glyph source draws one character in white on
// black with its top-left corner at (0, 0) and gives back its coverage; the renderer blends that
// coverage into engine pixels in the text colour. The windows build draws with GDI
// (engine/text/glyph_source_win32.cpp); the native build uses a fixed-metric source whose
// glyphs are plain boxes, so that layout, wrapping and fitting are tested without a display.
//
// Glyphs are cached: a character drawn once in a font is never drawn by the source again while
// it stays in the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The font a glyph is drawn in: what the renderer asks GDI for.
struct GlyphFont {
  int32_t size = 0;  // character height in pixels
  int32_t weight = 400;
  int32_t italic = 0;
  int32_t underline = 0;
  char face[32] = {};

  bool operator==(const GlyphFont& other) const;
};

// Glyphs larger than this are never drawn (the scratch bitmap's size).
constexpr int32_t kGlyphScratchSize = 300;

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Draws one character (1 or 2 GBK bytes) in the font and writes the coverage (0 none, 255
  // full) of its rows x columns pixels, row by row, into out. Rows and columns are 1 to
  // kGlyphScratchSize. False when nothing could be drawn (out is then all zero).
  virtual bool Rasterize(const GlyphFont& font, const uint8_t* bytes, int32_t count, int32_t rows,
                         int32_t columns, uint8_t* out) = 0;
};

// The build's own source (GDI in the windows build, fixed-metric natively); new, caller-owned.
GlyphSource* NewDefaultGlyphSource();
// The fixed-metric source of both builds: every character but the single-byte space is a box of
// full coverage over its whole height and all of its advance but the last column; with
// underline the space gets its bottom row.
GlyphSource* NewFixedGlyphSource();

class GlyphCache {
 public:
  // The cache uses the source (not owned); a cache keeps at most `budgetBytes` of coverage and
  // starts afresh when a new glyph would exceed it.
  explicit GlyphCache(GlyphSource* source, size_t budgetBytes = 8u << 20);
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // The coverage of a character (rows x columns bytes, row by row); null for sizes outside
  // 1..kGlyphScratchSize. The pointer stays valid until the next call.
  const uint8_t* Get(const GlyphFont& font, const uint8_t* bytes, int32_t count, int32_t rows,
                     int32_t columns);
  void Clear();
  GlyphSource* Source() const { return m_source; }
  // How often the source was asked (cache misses) and how often the cache answered.
  uint64_t SourceCalls() const { return m_misses; }
  uint64_t Hits() const { return m_hits; }
  size_t Bytes() const { return m_bytes; }

 private:
  int32_t FontId(const GlyphFont& font);

  GlyphSource* m_source;
  size_t m_budget;
  std::vector<GlyphFont> m_fonts;  // index + 1 is the font's id
  std::unordered_map<uint64_t, std::vector<uint8_t>> m_glyphs;
  size_t m_bytes = 0;
  uint64_t m_misses = 0;
  uint64_t m_hits = 0;
  int32_t m_lastFont = -1;
  GlyphFont m_lastFontKey;
};

// The process's cache over the build's own source, shared by every renderer of the engine (the
// resource manager's and the temporary ones of canvases without a renderer). Single-threaded
// like the rest of the engine.
GlyphCache* SharedGlyphCache();
