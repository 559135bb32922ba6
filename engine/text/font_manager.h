// The text renderer: draws GBK text with inline tags into 32-bit engine pixels (blue, green,
// red, alpha). Tags in angle brackets change colour, size, font, weight, underline, italic,
// spacing and margins in mid-text and force line breaks. Lines wrap at the right margin; each
// line is laid out twice, first to find its height and then to draw it on a common baseline.
// Single-byte characters advance by half the size, double-byte ones by the whole size.
//
// Glyphs come from a GlyphCache (by default the process's shared one over the build's glyph
// source), so the renderer itself makes no GDI call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/glyph_source.h"
#include "engine/text/text_style.h"

class FontManager {
 public:
  explicit FontManager(GlyphCache* glyphs = SharedGlyphCache());
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // A size above 300 is cut to 300 (and a size of 300 draws nothing); below 0 counts as 0.
  void SetFont(int32_t size, int32_t weight, const char* face, int32_t italic, int32_t underline);
  void SetSize(int32_t size);
  void SetColour(uint32_t colour);
  void SetWrap(int32_t wrap) { m_style.wrap = wrap ? 1 : 0; }
  // Font, then colour, then the whole style; returns the style's colour.
  uint32_t ApplyStyle(const TextStyle& style);
  void GetStyle(TextStyle* out) const { *out = m_style; }
  const TextStyle& Style() const { return m_style; }

  // Draws into width x height pixels from (x, y). A text drawn to its end keeps the style its
  // tags left; a drawing that stops early (no room) restores the style it began with.
  // (<windows.h> renames DrawText to DrawTextA in the files that include it; the second name
  // serves those files.)
  void DrawText(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                const char* text) {
    RenderText(pixels, width, height, x, y, text);
  }
#if defined(_WIN32) && !defined(DrawText)
  void DrawTextA(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                 const char* text) {
    RenderText(pixels, width, height, x, y, text);
  }
#endif
  void RenderText(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                  const char* text);
  // Lays the text out without drawing (lines break only at break tags): the widest x reached,
  // right margin included, and the bottom of the last line.
  void MeasureText(int32_t x, int32_t y, const char* text, int32_t* outWidth, int32_t* outBottom);

  // The texts of the <script:...> tags met so far.
  const std::vector<std::string>& Scripts() const { return m_scripts; }
  void ClearScripts() { m_scripts.clear(); }
  GlyphCache* Glyphs() const { return m_glyphs; }

 private:
  enum Pass { kMeasuring = 0, kDrawing = 1 };

  void Run(const char* text, int32_t length);
  // Places one character of `count` bytes at the pen; false when the drawing has to stop.
  bool PlaceCharacter(const char* text, int32_t count);
  void DrawGlyph(const uint8_t* bytes, int32_t count, int32_t topY);
  void NewLine();
  void RewindLine();
  bool ParseTag(const char* tag, int32_t length);
  bool ApplyTagPair(const std::string& name, const std::string& value);
  void RestoreSaved();

  GlyphCache* m_glyphs;
  int32_t m_halfWidth = 0;
  TextStyle m_style{};
  TextStyle m_saved{};
  bool m_fontMade = false;
  uint32_t m_drawColour = 0;

  // The drawing in progress.
  uint32_t* m_pixels = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_x = 0;
  int32_t m_lineTop = 0;
  int32_t m_lineHeight = 0;
  int32_t m_baseline = 0;
  int32_t m_index = 0;
  int32_t m_lineStartIndex = 0;
  int32_t m_lineStartX = 0;
  TextStyle m_lineStartStyle{};
  Pass m_pass = kMeasuring;
  bool m_measureOnly = false;
  bool m_stopped = false;
  int32_t m_stopAt = -1;  // the drawing pass stops at this index (-1: nowhere)
  int32_t m_widest = 0;
  int32_t m_bottom = 0;
  std::vector<std::string> m_scripts;
};

struct CaptionOffset {
  int32_t x;
  int32_t y;
};

// Fits a short caption into a width x height box: chooses the size, pitch, row space and left
// margin of the style so that the caption fills the box (on two rows when that gives a larger
// size), shortening the caption in place (with two full stops) when it cannot fit. Margins and
// a fixed size of 0 are chosen automatically. Returns where the caption starts in the box.
CaptionOffset FitCaption(int32_t width, int32_t height, char* caption, TextStyle* style,
                         int32_t marginX, int32_t marginY, int32_t fixedSize);
