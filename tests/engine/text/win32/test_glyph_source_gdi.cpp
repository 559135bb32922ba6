// Glyphs from GDI under Wine: "宋体" and the dialogs' font resolve to the CJK font and draw 中
// as 中 (not like 十) at the sizes the engine and the message boxes use; glyphs drawn once come
// from the cache.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/text/font_manager.h"
#include "engine/text/glyph_source.h"

namespace {

// The most inked rows of any column in the right third of a glyph: the right side of 中's box
// is a tall stroke there, while 十 only crosses it with its horizontal stroke.
int RightStroke(const std::vector<uint8_t>& coverage, int rows, int columns) {
  int best = 0;
  for (int x = columns * 2 / 3; x < columns; ++x) {
    int inked = 0;
    for (int y = 0; y < rows; ++y) inked += coverage[size_t(y) * columns + x] > 100;
    best = std::max(best, inked);
  }
  return best;
}

GlyphFont Font(int size, const char* face) {
  GlyphFont font;
  font.size = size;
  std::strncpy(font.face, face, sizeof font.face - 1);
  return font;
}

TEST(GdiGlyphs, ChineseFacesDrawRealCjkGlyphs) {
  std::unique_ptr<GlyphSource> source(NewDefaultGlyphSource());
  for (int size : {12, 16, 20, 24}) {
    for (const char* face : {"宋体", "SimSun"}) {
      std::vector<uint8_t> zhong(size_t(size) * size), shi(size_t(size) * size);
      ASSERT_TRUE(source->Rasterize(Font(size, face), reinterpret_cast<const uint8_t*>("中"), 2,
                                    size, size, zhong.data()));
      ASSERT_TRUE(source->Rasterize(Font(size, face), reinterpret_cast<const uint8_t*>("十"), 2,
                                    size, size, shi.data()));
      // 十's horizontal stroke is one to three rows thick at these sizes.
      EXPECT_GE(RightStroke(zhong, size, size), size / 3) << face << " at " << size;
      EXPECT_LE(RightStroke(shi, size, size), std::max(2, size / 6)) << face << " at " << size;
    }
  }
  // A single-byte character, and a space that draws nothing.
  std::vector<uint8_t> a(20 * 10), space(20 * 10, 7);
  ASSERT_TRUE(source->Rasterize(Font(20, "宋体"), reinterpret_cast<const uint8_t*>("A"), 1, 20, 10,
                                a.data()));
  ASSERT_TRUE(source->Rasterize(Font(20, "宋体"), reinterpret_cast<const uint8_t*>(" "), 1, 20, 10,
                                space.data()));
  int inked = 0;
  for (uint8_t k : a) inked += k > 100;
  EXPECT_GT(inked, 10);
  for (uint8_t k : space) EXPECT_EQ(k, 0);
}

TEST(GdiGlyphs, TheMessageBoxFontDrawsChineseRight) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 64;
  info.bmiHeader.biHeight = -64;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  auto draw = [&](const wchar_t* text) {
    std::memset(bits, 0, 64 * 64 * 4);
    TextOutW(dc, 0, 0, text, 1);
    GdiFlush();
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, 1, &extent);
    std::vector<uint8_t> coverage(size_t(tm.tmHeight) * extent.cx);
    for (int y = 0; y < tm.tmHeight; ++y) {
      for (int x = 0; x < extent.cx; ++x) {
        coverage[size_t(y) * extent.cx + x] = static_cast<const uint8_t*>(bits)[(y * 64 + x) * 4 + 2];
      }
    }
    return std::make_pair(coverage, int(extent.cx));
  };
  const auto zhong = draw(L"\x4E2D");  // 中
  const auto shi = draw(L"\x5341");    // 十
  EXPECT_GE(RightStroke(zhong.first, tm.tmHeight, zhong.second), tm.tmHeight / 4)
      << metrics.lfMessageFont.lfFaceName << " " << metrics.lfMessageFont.lfHeight;
  EXPECT_LE(RightStroke(shi.first, tm.tmHeight, shi.second), 2);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(GdiGlyphs, AGlyphDrawnOnceCostsNoSecondGdiCall) {
  std::unique_ptr<GlyphSource> source(NewDefaultGlyphSource());
  GlyphCache cache(source.get());
  FontManager fonts(&cache);
  fonts.SetFont(20, 400, "宋体", 0, 0);
  fonts.SetColour(0xFFFFFF);
  std::vector<uint32_t> pixels(400 * 40, 0);
  fonts.DrawText(pixels.data(), 400, 40, 0, 0, "中文测试 abc 中文");
  const uint64_t calls = cache.SourceCalls();
  EXPECT_EQ(calls, 7u);  // 中 文 测 试 a b c: the space is never drawn
  fonts.DrawText(pixels.data(), 400, 40, 0, 0, "中文测试 abc 中文");
  EXPECT_EQ(cache.SourceCalls(), calls);
}

}  // namespace
