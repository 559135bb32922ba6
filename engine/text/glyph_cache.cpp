/*
 * Keeps the coverage of characters already drawn, so that the glyph source is asked just for what
 * is missing. Get builds a 64-bit key from the font's index, the byte count and the character
 * code, and looks it up before calling Rasterize. Fonts and glyphs are cleared together, because
 * the keys hold font indices.
 */
#include <cstring>

#include "engine/text/glyph_source.h"
#include "engine/text/text_style.h"
#include "engine/util/fileutil.h"

bool GlyphFont::operator==(const GlyphFont& other) const {
  // The face comparison stops at the terminator, so bytes after it do not matter.
  return size == other.size && weight == other.weight && italic == other.italic &&
         underline == other.underline && std::strncmp(face, other.face, sizeof face) == 0;
}

void SetStyleFace(TextStyle* style, const char* face) {
  std::memset(style->face, 0, sizeof style->face);
  if (!face) return;
  const size_t n = GbkSafeLength(face, std::strlen(face), sizeof style->face - 1);
  std::memcpy(style->face, face, n);
}

TextStyle DefaultCanvasStyle(int32_t size) {
  TextStyle style{};
  SetStyleFace(&style, "宋体");
  style.size = size;
  style.charWidth = size;
  style.weight = 400;
  style.wrap = 1;
  return style;
}

GlyphCache::GlyphCache(GlyphSource* source, size_t budgetBytes)
    : m_source(source), m_budget(budgetBytes) {}

void GlyphCache::Clear() {
  m_glyphs.clear();
  m_fonts.clear();
  m_bytes = 0;
  m_lastFont = -1;
}

int32_t GlyphCache::FontId(const GlyphFont& font) {
  // Texts change fonts rarely; the last one answers nearly every lookup.
  if (m_lastFont >= 0 && m_lastFontKey == font) return m_lastFont;
  int32_t id = -1;
  for (size_t i = 0; i < m_fonts.size(); ++i) {
    if (m_fonts[i] == font) {
      id = static_cast<int32_t>(i);
      break;
    }
  }
  if (id < 0) {
    m_fonts.push_back(font);
    id = static_cast<int32_t>(m_fonts.size() - 1);
  }
  m_lastFont = id;
  m_lastFontKey = font;
  return id;
}

const uint8_t* GlyphCache::Get(const GlyphFont& font, const uint8_t* bytes, int32_t count,
                               int32_t rows, int32_t columns) {
  if (!bytes || count < 1 || count > 2 || rows < 1 || columns < 1 || rows > kGlyphScratchSize ||
      columns > kGlyphScratchSize) {
    return nullptr;
  }
  const size_t area = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  // Done before FontId, since clearing empties m_fonts and would leave an index taken earlier
  // without its font.
  if (m_bytes + area > m_budget) Clear();
  const uint32_t code = count == 2 ? (uint32_t{bytes[0]} << 8) | bytes[1] : bytes[0];
  // Font index 2 with bytes B0 A1 gives 0x0202B0A1; the count keeps one-byte and two-byte codes
  // apart.
  const uint64_t key = (static_cast<uint64_t>(FontId(font)) << 24) |
                       (static_cast<uint64_t>(count) << 16) | code;
  auto found = m_glyphs.find(key);
  if (found != m_glyphs.end() && found->second.size() == area) {
    ++m_hits;
    return found->second.data();
  }
  std::vector<uint8_t> coverage(area, 0);
  ++m_misses;
  if (m_source && !m_source->Rasterize(font, bytes, count, rows, columns, coverage.data())) {
    // A failure is stored as blank coverage, so a repeat is answered from the cache without
    // another try.
    std::fill(coverage.begin(), coverage.end(), 0);
  }
  // The iterator is used before the insertion below, which may rehash the map and invalidate it.
  if (found != m_glyphs.end()) m_bytes -= found->second.size();
  m_bytes += area;
  std::vector<uint8_t>& stored = m_glyphs[key];
  stored.swap(coverage);
  return stored.data();
}

GlyphCache* SharedGlyphCache() {
  // Constructed first, so destroyed last: the cache holds a bare pointer to it.
  static std::unique_ptr<GlyphSource> source(NewDefaultGlyphSource());
  static GlyphCache cache(source.get());
  return &cache;
}
