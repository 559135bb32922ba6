// The text renderer on the fixed-metric glyph source: tags, colours, fonts, line breaking on a
// common baseline, measuring, the glyph cache, caption fitting, and canvas text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/item_kinds.h"
#include "engine/text/font_manager.h"
#include "engine/text/glyph_source.h"

namespace {

// Engine pixel of an opaque COLORREF.
uint32_t Px(uint32_t colour) {
  return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// The fixed source, remembering the font of every glyph it drew.
class RecordingSource : public GlyphSource {
 public:
  bool Rasterize(const GlyphFont& font, const uint8_t* bytes, int32_t count, int32_t rows,
                 int32_t columns, uint8_t* out) override {
    fonts.push_back(font);
    chars.emplace_back(reinterpret_cast<const char*>(bytes), count);
    return m_fixed->Rasterize(font, bytes, count, rows, columns, out);
  }
  std::vector<GlyphFont> fonts;
  std::vector<std::string> chars;

 private:
  std::unique_ptr<GlyphSource> m_fixed{NewFixedGlyphSource()};
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fonts.SetFont(20, 400, "宋体", 0, 0);
    m_fonts.SetWrap(1);
    m_fonts.SetColour(0x00FF00);
  }
  // Draws into a fresh transparent w x h buffer.
  void Draw(int32_t w, int32_t h, const char* text, int32_t x = 0, int32_t y = 0) {
    m_w = w;
    m_h = h;
    m_pixels.assign(static_cast<size_t>(w) * h, 0u);
    m_fonts.DrawText(m_pixels.data(), w, h, x, y, text);
  }
  uint32_t At(int32_t x, int32_t y) const { return m_pixels[static_cast<size_t>(y) * m_w + x]; }
  // The font the source was last asked for with this character.
  const GlyphFont* FontOf(const std::string& c) const {
    for (size_t i = m_source.chars.size(); i-- > 0;) {
      if (m_source.chars[i] == c) return &m_source.fonts[i];
    }
    return nullptr;
  }

  RecordingSource m_source;
  GlyphCache m_cache{&m_source};
  FontManager m_fonts{&m_cache};
  std::vector<uint32_t> m_pixels;
  int32_t m_w = 0, m_h = 0;
};

TEST_F(TextTest, ColourTagsChangeTheColourInMidLineAndTheClosingTagReturnsToTheFirst) {
  Draw(60, 20, "<color=255>A</color>B");
  // Single-byte characters advance by half the size: A covers x 0..8, B x 10..18.
  EXPECT_EQ(At(2, 5), Px(0x0000FF));
  EXPECT_EQ(At(12, 5), Px(0x00FF00));
  EXPECT_EQ(At(9, 5), 0u);  // the gap the fixed glyphs leave
  // Drawn to its end: the style keeps what its tags left.
  EXPECT_EQ(m_fonts.Style().colour, 0x00FF00u);

  Draw(60, 20, "<rgb=0,128,255>A");
  EXPECT_EQ(At(2, 5), Px(0xFF8000));  // red 0, green 128, blue 255
  // Two numbers are no rgb value: the tag is drawn as text, A in the colour it had.
  m_fonts.SetColour(0x00FF00);
  int32_t width = 0, bottom = 0;
  m_fonts.MeasureText(0, 0, "<rgb=1,2>A", &width, &bottom);
  EXPECT_EQ(width, 10 * 10);
  Draw(200, 20, "<rgb=1,2>A");
  EXPECT_EQ(At(92, 5), Px(0x00FF00));
}

TEST_F(TextTest, TagPairsApplyUntilAnUnknownNameAndBadTagsAreText) {
  Draw(100, 40, "<size=24;color=65280>x");
  EXPECT_EQ(m_fonts.Style().size, 24);
  EXPECT_EQ(m_fonts.Style().colour, 65280u);
  m_fonts.SetFont(20, 400, "宋体", 0, 0);
  m_fonts.SetColour(0x0000FF);
  Draw(100, 40, "<size=24;nosuch;color=65280>x");
  EXPECT_EQ(m_fonts.Style().size, 24);
  EXPECT_EQ(m_fonts.Style().colour, 0x0000FFu);

  struct Case {
    const char* text;
    int32_t width;  // measured at size 20: 10 per byte of text
  } cases[] = {
      {"<>", 20},                    // empty
      {"<nosuch>", 80},              // first name unknown
      {"<;;>", 40},                  // no pair at all
      {"<color=1", 80},              // no '>'
      {"<//:a comment>", 0},         // comments draw nothing
      {"<script:运行 a>", 0},         // recorded, not drawn
      {"ab<break>", 20},
  };
  for (const Case& c : cases) {
    m_fonts.SetFont(20, 400, "宋体", 0, 0);
    int32_t width = -1, bottom = -1;
    m_fonts.MeasureText(0, 0, c.text, &width, &bottom);
    EXPECT_EQ(width, c.width) << c.text;
  }
  ASSERT_FALSE(m_fonts.Scripts().empty());
  EXPECT_EQ(m_fonts.Scripts().back(), "script:运行 a");

  // A '>' more than 255 bytes after the '<' ends no tag.
  const std::string far = "<size=40;" + std::string(300, ' ') + ">";
  m_fonts.SetFont(20, 400, "宋体", 0, 0);
  int32_t width = 0, bottom = 0;
  m_fonts.MeasureText(0, 0, far.c_str(), &width, &bottom);
  EXPECT_EQ(m_fonts.Style().size, 20);
  EXPECT_EQ(width, static_cast<int32_t>(far.size()) * 10);
}

TEST_F(TextTest, FontTagsChangeWeightFaceUnderlineAndItalicAsTheyShould) {
  Draw(400, 40, "<italic;underline>a<bold>b</bold>c<fontname=\"黑体\">d</fontname>e<size=30>f</size>g");
  ASSERT_NE(FontOf("a"), nullptr);
  EXPECT_EQ(FontOf("a")->italic, 1);
  EXPECT_EQ(FontOf("a")->underline, 1);
  // bold without a value: weight 700, underline and italic off.
  EXPECT_EQ(FontOf("b")->weight, 700);
  EXPECT_EQ(FontOf("b")->underline, 0);
  EXPECT_EQ(FontOf("b")->italic, 0);
  // the closing tag: the weight the drawing began with.
  EXPECT_EQ(FontOf("c")->weight, 400);
  EXPECT_STREQ(FontOf("d")->face, "黑体");
  EXPECT_STREQ(FontOf("e")->face, "宋体");
  EXPECT_EQ(FontOf("f")->size, 30);
  EXPECT_EQ(FontOf("g")->size, 20);
  Draw(100, 40, "<bold=550>h");
  EXPECT_EQ(FontOf("h")->weight, 550);
}

TEST_F(TextTest, SizesAbove300AreCutAnd300DrawsNothing) {
  m_fonts.SetFont(400, 400, "宋体", 0, 0);
  EXPECT_EQ(m_fonts.Style().size, 300);
  Draw(400, 400, "A");
  for (uint32_t p : m_pixels) ASSERT_EQ(p, 0u);
  m_fonts.SetFont(-5, 400, "宋体", 0, 0);
  EXPECT_EQ(m_fonts.Style().size, 0);
  Draw(40, 40, "AB中");  // nothing to see, nothing to crash on
}

TEST_F(TextTest, LinesWrapAtTheRightMarginOnACommonBaseline) {
  // 40 wide: a, b at 15 px each (size 30), c at 10 (size 20) fit; d starts the next line,
  // whose top is the first line's top + row space + the largest size on it.
  Draw(40, 80, "<rowspace=5;size=30>ab<size=20>cd");
  EXPECT_EQ(At(2, 2), Px(0x00FF00));   // a: rows 0..29
  EXPECT_EQ(At(32, 5), 0u);            // c sits on the baseline at 30: rows 10..29
  EXPECT_EQ(At(32, 15), Px(0x00FF00));
  EXPECT_EQ(At(32, 29), Px(0x00FF00));
  EXPECT_EQ(At(2, 34), 0u);            // the row space
  EXPECT_EQ(At(2, 35), Px(0x00FF00));  // d: rows 35..54
  EXPECT_EQ(At(2, 54), Px(0x00FF00));
  EXPECT_EQ(At(2, 55), 0u);

  // Without wrapping, the drawing stops at the margin and the style goes back to the start.
  m_fonts.SetFont(20, 400, "宋体", 0, 0);
  m_fonts.SetWrap(0);
  m_fonts.SetColour(0x00FF00);
  Draw(30, 40, "<color=255>abcd");
  EXPECT_EQ(At(22, 5), Px(0x0000FF));  // c
  EXPECT_EQ(m_fonts.Style().colour, 0x00FF00u);

  // A character that never fits stops the drawing instead of adding empty lines.
  m_fonts.SetWrap(1);
  Draw(5, 1000, "中文");
  int32_t width = 0, bottom = 0;
  m_fonts.MeasureText(0, 0, "<rightmargin=99999999>中", &width, &bottom);
  EXPECT_EQ(width, 0);
}

TEST_F(TextTest, MeasuringBreaksOnlyAtBreakTags) {
  int32_t width = 0, bottom = 0;
  m_fonts.MeasureText(0, 0, "中文<break>abc", &width, &bottom);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(bottom, 40);  // the bottom of the second line
  m_fonts.MeasureText(0, 0, "<leftmargin=20;rightmargin=20>ab<break>c", &width, &bottom);
  EXPECT_EQ(width, 20 + 20 + 20);
  EXPECT_EQ(bottom, 40);
  // The margins stay with the style (the text was measured to its end).
  EXPECT_EQ(m_fonts.Style().rightMargin, 20);
  m_fonts.ApplyStyle(DefaultCanvasStyle(20));
  // Far more text than fits in any box still measures on one line.
  const std::string line(2000, 'x');
  m_fonts.MeasureText(0, 0, line.c_str(), &width, &bottom);
  EXPECT_EQ(width, 20000);
  EXPECT_EQ(bottom, 20);
}

TEST_F(TextTest, LeftMarginsAndBrokenDoubleByteCharacters) {
  Draw(100, 40, "<leftmargin=30>a");
  EXPECT_EQ(At(32, 5), Px(0x00FF00));
  EXPECT_EQ(At(2, 5), 0u);
  // A lead byte without its second byte at the end is not drawn.
  Draw(100, 40, "a\xD6");
  EXPECT_EQ(At(12, 5), 0u);
  // A text that has no room for its first line draws nothing.
  Draw(100, 10, "abc", 0, 0);
  for (uint32_t p : m_pixels) ASSERT_EQ(p, 0u);
}

TEST_F(TextTest, GlyphsComeFromTheCacheOnceDrawn) {
  Draw(400, 40, "中文abc中");
  const uint64_t calls = m_cache.SourceCalls();
  EXPECT_EQ(calls, 5u);  // 中 twice, drawn once
  Draw(400, 40, "中文abc中");
  EXPECT_EQ(m_cache.SourceCalls(), calls);
  EXPECT_GE(m_cache.Hits(), 6u);
  // Another font is another glyph.
  Draw(400, 40, "<bold>中");
  EXPECT_EQ(m_cache.SourceCalls(), calls + 1);
  // A cache over its budget starts afresh instead of growing.
  GlyphCache small(&m_source, 1000);
  FontManager fonts(&small);
  fonts.SetFont(20, 400, "宋体", 0, 0);
  std::vector<uint32_t> pixels(400 * 40);
  fonts.DrawText(pixels.data(), 400, 40, 0, 0, "一二三四五六");
  EXPECT_LE(small.Bytes(), 1000u);
}

TEST_F(TextTest, BlendingOverOpaquePixelsMixesAndKeepsTheLargerAlpha) {
  // A coverage-128 glyph over an opaque blue pixel.
  class Half : public GlyphSource {
   public:
    bool Rasterize(const GlyphFont&, const uint8_t*, int32_t, int32_t rows, int32_t columns,
                   uint8_t* out) override {
      std::memset(out, 128, static_cast<size_t>(rows) * columns);
      return true;
    }
  } half;
  GlyphCache cache(&half);
  FontManager fonts(&cache);
  fonts.SetFont(4, 400, "宋体", 0, 0);
  fonts.SetColour(0x0000FF);  // red
  std::vector<uint32_t> pixels(16, 0xFF0000FFu);  // opaque blue
  pixels[15] = 0;  // a transparent one takes the colour and the coverage as alpha
  fonts.DrawText(pixels.data(), 4, 4, 0, 0, "中");
  // red = (255 * 128 + 0 * 127) >> 8, blue = (0 * 128 + 255 * 127) >> 8
  EXPECT_EQ(pixels[0], 0xFF7F007Eu);
  EXPECT_EQ(pixels[15], 0x80FF0000u);
}

TEST(FitCaption, FourChineseCharactersUseTwoRowsInATallBox) {
  TextStyle style = DefaultCanvasStyle(20);
  char caption[32] = "确定取消";
  const CaptionOffset at = FitCaption(100, 100, caption, &style, 0, 0, 0);
  EXPECT_EQ(style.size, 32);
  EXPECT_EQ(style.pitch, 2);
  EXPECT_EQ(style.rowSpace, 12);
  EXPECT_EQ(at.x, 16);
  EXPECT_EQ(at.y, 12);
  EXPECT_EQ(style.leftMargin, 16);
  EXPECT_STREQ(caption, "确定取消");

  // Drawn with that style, two characters stand on each row, the second row ending 12 px
  // above the bottom.
  std::unique_ptr<GlyphSource> source(NewFixedGlyphSource());
  GlyphCache cache(source.get());
  FontManager fonts(&cache);
  fonts.ApplyStyle(style);
  std::vector<uint32_t> pixels(100 * 100, 0);
  fonts.DrawText(pixels.data(), 100, 100, at.x, at.y, caption);
  auto inked = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 100 + x] != 0; };
  EXPECT_TRUE(inked(17, 13));
  EXPECT_TRUE(inked(53, 13));
  EXPECT_FALSE(inked(90, 13));
  EXPECT_TRUE(inked(17, 57));
  EXPECT_TRUE(inked(53, 87));
  EXPECT_FALSE(inked(53, 88));

  // One row in a flat box.
  style = DefaultCanvasStyle(20);
  char flat[32] = "确定";
  FitCaption(60, 24, flat, &style, 0, 0, 0);
  EXPECT_EQ(style.rowSpace, 0);
  EXPECT_EQ(style.size, 16);
}

TEST(FitCaption, AFixedSizeThatDoesNotFitShortensTheCaptionOnCharacterBoundaries) {
  TextStyle style = DefaultCanvasStyle(20);
  char latin[32] = "abcdefgh";
  FitCaption(60, 30, latin, &style, 0, 0, 20);
  EXPECT_STREQ(latin, "ab..");
  EXPECT_EQ(style.size, 20);

  char chinese[32] = "一二三四五六";
  FitCaption(60, 30, chinese, &style, 0, 0, 20);
  EXPECT_STREQ(chinese, "一..");

  char tiny[8] = "ab";
  FitCaption(10, 10, tiny, &style, 0, 0, 40);
  EXPECT_STREQ(tiny, "");

  // A fixed size below the box's minimum ends after one attempt with the caption as it is.
  char steady[32] = "abcdefghij";
  FitCaption(400, 400, steady, &style, 0, 0, 10);
  EXPECT_STREQ(steady, "abcdefghij");
  EXPECT_EQ(style.size, 10);

  // Without a fixed size a caption too long for the box is shortened until it fits.
  char longer[64] = "abcdefghijklmnopqrstuvwxyz";
  FitCaption(80, 80, longer, &style, 0, 0, 0);
  EXPECT_LT(std::strlen(longer), 26u);
  EXPECT_NE(std::strstr(longer, ".."), nullptr);

  char empty[4] = "";
  style.size = 7;
  const CaptionOffset at = FitCaption(80, 80, empty, &style, 0, 0, 0);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  EXPECT_EQ(style.size, 7);
}

TEST(CanvasText, DrawsWithItsOwnStyleAndGivesTheRendererItsStyleBack) {
  std::unique_ptr<GlyphSource> source(NewFixedGlyphSource());
  GlyphCache cache(source.get());
  FontManager shared(&cache);
  shared.SetFont(20, 400, "宋体", 0, 0);
  shared.SetColour(0x123456);

  CanvasItem canvas;
  canvas.Init("", 50, 10, 100, 20, 0.0, 1, 1, 1.0);
  canvas.Create(100, 20, 0, kNoColour);
  EXPECT_EQ(canvas.Record()->style.size, 10);  // half the height
  EXPECT_STREQ(canvas.Record()->style.face, "宋体");
  canvas.SetRenderer(&shared, 1);
  EXPECT_EQ(canvas.Record()->style.size, 20);
  canvas.SetTextColour(0x0000FF);
  canvas.SetFont(16, 700, "黑体");
  canvas.DrawText(0, 0, "<color=65280>a");
  EXPECT_EQ(canvas.GetPixels()[2 + 100 * 2], Px(0x00FF00));
  EXPECT_EQ(shared.Style().colour, 0x123456u);
  EXPECT_EQ(shared.Style().size, 20);
  EXPECT_EQ(shared.Style().weight, 400);

  canvas.FitToText("中文<break>abc");
  EXPECT_EQ(canvas.Record()->width, 32);
  EXPECT_EQ(canvas.Record()->height, 32);
  canvas.Release();
}

}  // namespace
