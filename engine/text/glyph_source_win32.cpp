// Glyphs drawn by GDI: one memory DC with a 300 x 300 top-down 32-bit DIB section, white text on
// black, and the font the renderer asks for (character height in pixels, GB2312 character set,
// proof quality). The text is GBK whatever the system's ANSI code page is, so it is turned into
// UTF-16 with code page 936 before it is drawn.
#include <windows.h>

#include <cstring>

#include "engine/text/glyph_source.h"
#include "engine/util/engutil.h"

namespace {

constexpr int kScratch = kGlyphScratchSize;

class GdiGlyphSource : public GlyphSource {
 public:
  GdiGlyphSource() {
    m_dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kScratch;
    info.bmiHeader.biHeight = -kScratch;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (m_dc) m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pixels = static_cast<uint8_t*>(bits);
    if (!m_bitmap || !m_pixels) {
      WriteGameLog("%s", "字体创建错误，m_hBitmap==NULL||m_data==NULL");
      ShowSystemError("字体创建");
      return;
    }
    m_previousBitmap = ::SelectObject(m_dc, m_bitmap);
    ::SetBkColor(m_dc, RGB(0, 0, 0));
    ::SetTextColor(m_dc, RGB(255, 255, 255));
    ::SetBkMode(m_dc, TRANSPARENT);
    std::memset(m_pixels, 0, static_cast<size_t>(kScratch) * kScratch * 4);
  }

  ~GdiGlyphSource() override {
    if (m_dc) {
      if (m_previousFont) ::SelectObject(m_dc, m_previousFont);
      if (m_previousBitmap) ::SelectObject(m_dc, m_previousBitmap);
    }
    if (m_font) ::DeleteObject(m_font);
    if (m_bitmap) ::DeleteObject(m_bitmap);
    if (m_dc) ::DeleteDC(m_dc);
  }

  bool Rasterize(const GlyphFont& font, const uint8_t* bytes, int32_t count, int32_t rows,
                 int32_t columns, uint8_t* out) override {
    std::memset(out, 0, static_cast<size_t>(rows) * columns);
    if (!m_pixels || !SelectFont(font)) return false;
    wchar_t wide[2];
    const int n = ::MultiByteToWideChar(936, 0, reinterpret_cast<const char*>(bytes), count, wide, 2);
    if (n <= 0) return false;
    ::TextOutW(m_dc, 0, 0, wide, n);
    ::GdiFlush();
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* row = m_pixels + static_cast<size_t>(r) * kScratch * 4;
      uint8_t* to = out + static_cast<size_t>(r) * columns;
      for (int32_t j = 0; j < columns; ++j) to[j] = row[j * 4 + 2];  // the red byte
    }
    // A glyph may reach beyond its advance and below its height (italics, a tall cell): the
    // rows it can touch are cleared for the next one.
    int32_t touched = rows * 2 + 8;
    if (touched > kScratch) touched = kScratch;
    std::memset(m_pixels, 0, static_cast<size_t>(touched) * kScratch * 4);
    return true;
  }

 private:
  bool SelectFont(const GlyphFont& font) {
    if (m_font && m_current == font) return true;
    HFONT made = ::CreateFontA(-font.size, 0, 0, 0, font.weight, font.italic ? TRUE : FALSE,
                               font.underline ? TRUE : FALSE, FALSE, GB2312_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                               VARIABLE_PITCH, font.face);
    if (!made) return false;
    HGDIOBJ previous = ::SelectObject(m_dc, made);
    if (!m_previousFont) m_previousFont = previous;
    if (m_font) ::DeleteObject(m_font);
    m_font = made;
    m_current = font;
    return true;
  }

  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  HGDIOBJ m_previousFont = nullptr;
  uint8_t* m_pixels = nullptr;
  HFONT m_font = nullptr;
  GlyphFont m_current;
};

}  // namespace

GlyphSource* NewDefaultGlyphSource() { return new GdiGlyphSource(); }
