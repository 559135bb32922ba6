/*
 * Lays out and draws tagged GBK text line by line, walking it with one index, one pen and one
 * current style held in members. Run hands tags to ParseTag and characters to PlaceCharacter. A
 * line is first walked to learn its height; NewLine then flips the pass and rewinds to the line's
 * start and style, and the same bytes are walked again to draw. The next NewLine moves down.
 * MeasureText takes the same path without the second walk.
 */
#include "engine/text/font_manager.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/util/engutil.h"

namespace {

constexpr int32_t kMaxFontSize = 300;
// MeasureText lays out into a box this large: lines then break only at break tags.
constexpr int32_t kMeasureWidth = 9999999;
constexpr int32_t kMeasureHeight = 999999;

// Tag values and margins come from the text: positions are worked out in 64 bits and kept well
// inside the 32-bit range, so that no sum of them can overflow.
int32_t Clamp32(int64_t v) {
  constexpr int64_t kLimit = INT32_MAX / 4;
  return static_cast<int32_t>(std::max<int64_t>(-kLimit, std::min<int64_t>(kLimit, v)));
}

GlyphFont FontOf(const TextStyle& style) {
  GlyphFont font;
  font.size = style.size;
  font.weight = style.weight;
  font.italic = style.italic;
  font.underline = style.underline;
  std::memcpy(font.face, style.face, sizeof font.face);
  font.face[sizeof font.face - 1] = 0;
  return font;
}

}  // namespace

FontManager::FontManager(GlyphCache* glyphs) : m_glyphs(glyphs) {
  m_style.colour = 0xff7d327d;
  m_drawColour = m_style.colour;
}

void FontManager::SetFont(int32_t size, int32_t weight, const char* face, int32_t italic,
                          int32_t underline) {
  // The face may be the style's own: it is copied before the style changes.
  char wanted[sizeof m_style.face] = {};
  if (face) {
    const size_t n = GbkSafeLength(face, std::strlen(face), sizeof wanted - 1);
    std::memcpy(wanted, face, n);
  }
  if (m_fontMade && size == m_style.size && weight == m_style.weight && italic == m_style.italic &&
      underline == m_style.underline && std::strcmp(wanted, m_style.face) == 0) {
    return;
  }
  size = std::max(0, std::min(size, kMaxFontSize));
  m_style.size = size;
  m_style.charWidth = size;
  m_style.weight = weight;
  m_style.italic = italic;
  m_style.underline = underline;
  std::memcpy(m_style.face, wanted, sizeof wanted);
  m_fontMade = true;
  // The single-byte advance rounds up: size 15 gives 8. It has to follow the size.
  m_halfWidth = (size + 1) / 2;
}

// The zeros end italic and underline, so the pairs italic;size=20 leave upright text while
// size=20;italic leave italic text.
void FontManager::SetSize(int32_t size) { SetFont(size, m_style.weight, m_style.face, 0, 0); }

void FontManager::SetColour(uint32_t colour) {
  m_style.colour = colour;
  m_drawColour = colour;
}

uint32_t FontManager::ApplyStyle(const TextStyle& style) {
  const TextStyle copy = style;  // the argument may be one of our own styles
  SetFont(copy.size, copy.weight, copy.face, copy.italic, copy.underline);
  SetColour(copy.colour);
  // The whole copy brings in pitch, row space, margins and wrap, but also the uncut size, hence
  // the second cut below.
  m_style = copy;
  m_style.size = std::max(0, std::min(m_style.size, kMaxFontSize));
  m_style.charWidth = m_style.size;
  return copy.colour;
}

void FontManager::RestoreSaved() { ApplyStyle(m_saved); }

void FontManager::RenderText(uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                             int32_t y, const char* text) {
  m_widest = 0;
  m_bottom = y;
  if (!text || m_style.size >= kMaxFontSize) return;
  m_saved = m_style;
  m_drawColour = m_style.colour;
  // The first row must fit whole: with height 20, y 5 and size 16 it would need 21 rows, so
  // nothing is drawn.
  if (int64_t{height} < int64_t{y} + m_style.size) {
    RestoreSaved();
    return;
  }
  if (m_style.leftMargin > 0 && x < m_style.leftMargin) x = m_style.leftMargin;
  m_pixels = pixels;
  m_width = width;
  m_height = height;
  m_x = Clamp32(x);
  m_lineStartX = m_x;
  m_index = 0;
  m_lineStartIndex = 0;
  m_lineStartStyle = m_style;
  m_lineHeight = 1;
  m_lineTop = Clamp32(y);
  m_baseline = Clamp32(int64_t{m_lineTop} + 1);
  m_pass = kMeasuring;
  m_stopped = false;
  m_stopAt = -1;
  const size_t length = std::strlen(text);
  Run(text, static_cast<int32_t>(std::min<size_t>(length, INT32_MAX / 2)));
  m_bottom = m_baseline;
  m_pixels = nullptr;
}

void FontManager::MeasureText(int32_t x, int32_t y, const char* text, int32_t* outWidth,
                              int32_t* outBottom) {
  // While this is set NewLine moves down at once and the pass stays at measuring, so the null
  // pixels are not touched.
  m_measureOnly = true;
  RenderText(nullptr, kMeasureWidth, kMeasureHeight, x, y, text);
  m_measureOnly = false;
  if (outWidth) *outWidth = m_widest;
  if (outBottom) *outBottom = m_bottom;
}

void FontManager::Run(const char* text, int32_t length) {
  while (!m_stopped && m_index < length) {
    // PlaceCharacter sets m_stopAt while measuring; the drawing pass gets as far as that character
    // and ends the text here.
    if (m_stopAt >= 0 && m_pass == kDrawing && m_index >= m_stopAt) {
      RestoreSaved();
      m_stopped = true;
      return;
    }
    const auto c = static_cast<unsigned char>(text[m_index]);
    if (c <= 128) {
      if (c == '<') {
        // A tag is 1 to 255 bytes between '<' and the next '>'.
        int32_t end = -1;
        const int32_t last = std::min(length - 1, m_index + 256);
        for (int32_t j = m_index + 1; j <= last; ++j) {
          if (text[j] == '>') {
            end = j;
            break;
          }
        }
        // An empty, unclosed or unknown tag falls through, and its '<' is placed as an ordinary
        // character.
        if (end > m_index + 1 && ParseTag(text + m_index + 1, end - m_index - 1)) {
          m_index = end + 1;
          // A break tag leaves the pen exactly here: width 200 and right margin 10 give x 190.
          // While a line is measured for drawing, NewLine moves m_index back, so the tag is read
          // again.
          if (m_x >= int64_t{m_width} - m_style.rightMargin) {
            NewLine();
          } else if (m_index >= length && !m_measureOnly && m_pass == kMeasuring) {
            NewLine();
          }
          continue;
        }
      }
      if (!PlaceCharacter(text, 1)) return;
    } else if (m_index + 1 >= length) {
      // A lead byte that lost its second byte: there is no character to draw.
      ++m_index;
    } else if (!PlaceCharacter(text, 2)) {
      return;
    }
    // The last line has been measured but not drawn; NewLine rewinds m_index and the loop goes on
    // to draw it.
    if (m_index >= length && m_pass == kMeasuring && !m_measureOnly) NewLine();
  }
}

bool FontManager::PlaceCharacter(const char* text, int32_t count) {
  const int32_t advance = count == 1 ? m_halfWidth : m_style.charWidth;
  // Pitch counts per byte, so a double-byte character gets it twice. With width 100, no right
  // margin, size 16 and pitch 2, such a character at x 80 ends at 80 + 4 + 16 = 100 and fits; at
  // 81 it does not.
  const int64_t nextX = int64_t{m_x} + int64_t{count} * m_style.pitch;
  if (int64_t{m_width} - m_style.rightMargin < nextX + advance) {
    // It does not fit on this line.
    const bool room = int64_t{m_height} >= int64_t{m_style.rowSpace} + m_lineHeight + m_lineTop +
                                               m_style.size;
    // A character that does not fit at the start of an empty line never will: wrapping again
    // would only add empty lines.
    const bool emptyLine = m_x == m_lineStartX && m_index == m_lineStartIndex;
    // Stopping while the line is only measured: the line is drawn up to here first, so that
    // the drawing stops at this character and not at the start of its line.
    const bool measuring = m_pass == kMeasuring && !m_measureOnly;
    const int32_t here = m_index;
    // When a text is drawn, room does not matter in the measuring pass: NewLine just starts the
    // drawing of this line. The drawing pass meets the same character again and then moves down
    // or, without room, stops.
    if (m_style.wrap && !emptyLine && (room || m_pass == kMeasuring)) {
      NewLine();
      if (int64_t{m_x} + advance <= m_width) return true;  // tried again on the new line
      if (measuring) {
        m_stopAt = here;
        return true;
      }
    } else if (measuring && !emptyLine) {
      m_stopAt = here;
      NewLine();
      return true;
    }
    RestoreSaved();
    m_stopped = true;
    return false;
  }
  // Pitch goes between characters, so the first one on a line gets none.
  if (m_x != m_lineStartX) m_x = Clamp32(nextX);
  DrawGlyph(reinterpret_cast<const uint8_t*>(text + m_index), count,
            Clamp32(int64_t{m_baseline} - m_style.size));
  m_index += count;
  // Placed characters widen the result; the jump of a break tag to the right edge does not.
  m_widest = std::max(m_widest, Clamp32(int64_t{m_x} + m_style.rightMargin));
  return true;
}

void FontManager::DrawGlyph(const uint8_t* bytes, int32_t count, int32_t topY) {
  const int32_t full = count == 1 ? m_halfWidth : m_style.charWidth;
  int64_t a = full;
  if (int64_t{m_x} + a >= m_width) a = int64_t{m_width} - m_x;
  if (a <= 0) return;
  // Found while measuring and kept through the rewind, so the drawing pass starts with the final
  // baseline and small characters stand level with tall ones.
  if (m_style.size > m_lineHeight) {
    m_lineHeight = m_style.size;
    m_baseline = Clamp32(int64_t{m_lineTop} + m_style.size);
  }
  if (m_pass == kDrawing && (m_x < m_style.leftMargin || topY < 0)) {
    m_x = Clamp32(m_x + int64_t{count} * m_style.pitch + a);
    return;
  }
  const bool space = count == 1 && bytes[0] == ' ';
  if ((space && !m_style.underline) || m_pass == kMeasuring || !m_pixels) {
    m_x = Clamp32(m_x + a);
    return;
  }
  const GlyphFont font = FontOf(m_style);
  // The full advance is asked for even when the character is clipped: it is the row stride below,
  // and the cache redraws a glyph whose area differs.
  const uint8_t* coverage =
      m_glyphs ? m_glyphs->Get(font, bytes, count, m_style.size, full) : nullptr;
  if (coverage) {
    const uint32_t c = m_drawColour;
    const uint32_t cr = c & 0xFF, cg = (c >> 8) & 0xFF, cb = (c >> 16) & 0xFF;
    // Style colours hold red in the low byte, engine pixels blue: colour 0x0000FF becomes
    // 0xFF0000.
    const uint32_t solid = (cr << 16) | (cg << 8) | cb;
    for (int32_t r = 0; r < m_style.size; ++r) {
      const int64_t ty = int64_t{topY} + r;
      if (ty >= m_height) break;
      if (ty < 0) continue;
      const uint8_t* row = coverage + static_cast<size_t>(r) * full;
      uint32_t* line = m_pixels + static_cast<size_t>(ty) * static_cast<size_t>(m_width);
      for (int32_t j = 0; j < a; ++j) {
        const uint32_t k = row[j];
        if (k == 0) continue;
        const int64_t tx = int64_t{m_x} + j;
        if (tx < 0 || tx >= m_width) continue;
        uint32_t& p = line[tx];
        const uint32_t alpha = p >> 24;
        // A fully transparent pixel has no visible colour to mix with: it takes the text colour,
        // and the coverage becomes its alpha.
        if (alpha == 0) {
          p = (k << 24) | solid;
          continue;
        }
        const uint32_t ob = p & 0xFF, og = (p >> 8) & 0xFF, orr = (p >> 16) & 0xFF;
        const uint32_t nb = (cb * k + ob * (255 - k)) >> 8;
        const uint32_t ng = (cg * k + og * (255 - k)) >> 8;
        const uint32_t nr = (cr * k + orr * (255 - k)) >> 8;
        p = (std::max(alpha, k) << 24) | (nr << 16) | (ng << 8) | nb;
      }
    }
  }
  m_x = Clamp32(m_x + a);
}

void FontManager::NewLine() {
  // The first call for a drawn line replays what was measured. The second, reached at the same
  // spot in the drawing pass, gets past this and opens the next line.
  if (!m_measureOnly && m_pass == kMeasuring) {
    m_pass = kDrawing;
    RewindLine();
    return;
  }
  m_lineTop = Clamp32(int64_t{m_lineTop} + m_style.rowSpace + m_lineHeight);
  m_x = m_style.leftMargin;
  m_lineStartX = m_x;
  // A line with no characters still takes the current size in height; when only measuring it takes
  // 1.
  m_lineHeight = m_measureOnly ? 1 : m_style.size;
  m_baseline = Clamp32(int64_t{m_lineTop} + m_lineHeight);
  m_lineStartIndex = m_index;
  m_lineStartStyle = m_style;
  m_pass = kMeasuring;
}

void FontManager::RewindLine() {
  m_index = m_lineStartIndex;
  m_x = m_lineStartX;
  ApplyStyle(m_lineStartStyle);
}

bool FontManager::ParseTag(const char* tag, int32_t length) {
  char buf[256];
  const int32_t n = std::min<int32_t>(length, sizeof buf - 1);
  std::memcpy(buf, tag, n);
  buf[n] = 0;
  // Names and values are read in lower case; a script text is taken from the untouched tag.
  LowerCaseGbk(buf);

  int32_t pos = 0;
  while (pos < n && buf[pos] == ' ') ++pos;
  int32_t end = pos;
  while (end < n && buf[end] != ':' && buf[end] != '>') ++end;
  const std::string token(buf + pos, buf + end);
  if (token == "script") {
    m_scripts.emplace_back(tag, tag + length);
    return true;
  }
  if (token == "//") return true;

  int32_t applied = 0;
  pos = 0;
  for (;;) {
    while (pos < n && (buf[pos] == ' ' || buf[pos] == ';')) ++pos;
    if (pos >= n) break;
    int32_t start = pos;
    while (pos < n && buf[pos] != '=' && buf[pos] != ';' && buf[pos] != '>') ++pos;
    // The text size=20;c=255 gives size with 20, then c with 255. Blanks before the equals sign
    // stay in the name, so "size =20" is not recognised.
    const std::string name(buf + start, buf + pos);
    std::string value;
    if (pos < n && buf[pos] == '=') {
      while (pos < n && (buf[pos] == ' ' || buf[pos] == '=')) ++pos;
      start = pos;
      while (pos < n && buf[pos] != ';' && buf[pos] != '>') ++pos;
      value.assign(buf + start, buf + pos);
    }
    // An unknown name ends the tag, but the pairs before it stay applied and the tag still counts
    // as one.
    if (!ApplyTagPair(name, value)) break;
    ++applied;
  }
  return applied > 0;
}

bool FontManager::ApplyTagPair(const std::string& name, const std::string& value) {
  const int32_t v = TextToInt(value.c_str());
  TextStyle& s = m_style;
  if (name == "color" || name == "c") {
    // The saved colour is the one before the latest colour tag, so /color goes back one step.
    m_saved.colour = s.colour;
    SetColour(static_cast<uint32_t>(v));
  } else if (name == "rgb") {
    std::vector<std::string> parts;
    if (SplitByComma(value.c_str(), parts) != 3) return false;
    // Parts keep their low 8 bits, so 256 counts as 0. The value 255,128,0 becomes 255 + 128 * 256
    // = 33023.
    const uint32_t r = static_cast<uint32_t>(TextToInt(parts[0].c_str())) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(TextToInt(parts[1].c_str())) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(TextToInt(parts[2].c_str())) & 0xFF;
    m_saved.colour = s.colour;
    SetColour(r | (g << 8) | (b << 16));
  } else if (name == "/color") {
    SetColour(m_saved.colour);
  } else if (name == "size") {
    SetSize(v);
  } else if (name == "/size") {
    // Unlike the colour, the saved size is set just at the start of RenderText: after two nested
    // size tags this returns to the starting size.
    SetSize(m_saved.size);
  } else if (name == "fontname") {
    SetFont(s.size, s.weight, QuotedText(value.c_str()).c_str(), 0, 0);
  } else if (name == "/fontname") {
    SetFont(s.size, s.weight, m_saved.face, 0, 0);
  } else if (name == "bold") {
    SetFont(s.size, value.empty() ? 700 : v, s.face, 0, 0);
  } else if (name == "/bold") {
    SetFont(s.size, m_saved.weight, s.face, 0, 0);
  } else if (name == "underline") {
    SetFont(s.size, s.weight, s.face, s.italic, 1);
  } else if (name == "/underline") {
    SetFont(s.size, s.weight, s.face, s.italic, 0);
  } else if (name == "italic") {
    SetFont(s.size, s.weight, s.face, 1, s.underline);
  } else if (name == "/italic") {
    SetFont(s.size, s.weight, s.face, 0, s.underline);
  } else if (name == "rowspace") {
    s.rowSpace = v;
  } else if (name == "/rowspace") {
    s.rowSpace = m_saved.rowSpace;
  } else if (name == "pitch") {
    s.pitch = v;
  } else if (name == "/pitch") {
    s.pitch = m_saved.pitch;
  } else if (name == "rightmargin") {
    s.rightMargin = v;
  } else if (name == "/rightmargin") {
    s.rightMargin = m_saved.rightMargin;
  } else if (name == "leftmargin") {
    s.leftMargin = v;
    if (m_lineStartX < v) {
      // Nothing placed on the line yet: the pen moves with its start, as the drawing pass
      // (which goes back to the line start) will have it, so that measuring agrees.
      if (m_x == m_lineStartX) m_x = v;
      m_lineStartX = v;
    }
  } else if (name == "/leftmargin") {
    s.leftMargin = m_saved.leftMargin;
  } else if (name == "break") {
    m_x = Clamp32(int64_t{m_width} - s.rightMargin);
  } else {
    return false;
  }
  return true;
}
