// Engine text on the screen under Wine: a known GBK line drawn into a canvas lands in the
// expected box in the expected colours (a tag turns the first two characters red), with real
// CJK glyphs, and a popup box from command 88 shows its text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "engine/text/font_manager.h"
#include "testbed/enginehost/engine_host_window.h"

namespace {

constexpr uint32_t kBackground = 0x402010;  // COLORREF
constexpr int32_t kBoxX = 300, kBoxY = 100, kBoxW = 200, kBoxH = 30;
constexpr int32_t kLeft = kBoxX - kBoxW / 2, kTop = kBoxY - kBoxH / 2;

class TextScene : public KestrixSystem {
 public:
  void OnGameStart() override {
    if (Screen* screen = GetEngineScreen()) screen->SetBackgroundColor(kBackground, 1);
    CanvasItem* line = CreateCanvas(4, kBoxX, kBoxY, kBoxW, kBoxH, 0x000000, "");
    line->SetRenderer(GetFontManager(), 1);
    line->SetTextColour(0xFFFFFF);
    line->DrawText(0, 0, "<color=255>中文</color>测试");
    ShowItem(line, 1);
  }
};

struct Shot {
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * w + x]; }
};

bool IsRed(uint32_t p) {
  return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
}
bool IsWhite(uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200; }
bool IsInk(uint32_t p) { return (p & 0xFFFFFF) != 0; }

struct Census {
  int red = 0, white = 0, ink = 0;
};
Census Count(const Shot& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Census c;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t p = s.At(x, y);
      c.red += IsRed(p);
      c.white += IsWhite(p);
      c.ink += IsInk(p);
    }
  }
  return c;
}

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });
  }
  void TearDown() override { SetEngineClockSource(m_previous); }
  EngineClockSource m_previous = nullptr;
};

TEST_F(TextScreenTest, ATaggedGbkLineLandsInItsBoxInItsColours) {
  auto* scene = new TextScene;
  enginehost::HostOptions options;
  options.width = 600;
  options.height = 300;
  {
    enginehost::EngineHostWindow host(scene, options);
    ASSERT_TRUE(host.Create("text test"));
    ASSERT_TRUE(host.PumpUntilSettled(300, 120000));  // the limit only catches a hang
    Shot shot;
    ASSERT_TRUE(host.Capture(&shot.pixels, &shot.w, &shot.h));
    ASSERT_EQ(shot.w, 600);
    enginehost::WriteBmp(std::string(GetModuleFolder()) + "text_screen.bmp", shot.pixels, shot.w,
                         shot.h);

    // 中文 in red (x 0 to 39 of the box), 测试 in white (40 to 79), the rest of the line and the
    // row below it black; the text is 20 pixels high.
    const Census tagged = Count(shot, kLeft, kTop, kLeft + 40, kTop + 20);
    const Census plain = Count(shot, kLeft + 40, kTop, kLeft + 80, kTop + 20);
    const Census rest = Count(shot, kLeft + 82, kTop, kLeft + kBoxW, kTop + kBoxH);
    const Census below = Count(shot, kLeft, kTop + 22, kLeft + 80, kTop + kBoxH);
    EXPECT_GT(tagged.red, 40);
    EXPECT_EQ(tagged.white, 0);
    EXPECT_GT(plain.white, 40);
    EXPECT_EQ(plain.red, 0);
    EXPECT_EQ(rest.ink, 0);
    EXPECT_EQ(below.ink, 0);
    // Outside the box: the background.
    EXPECT_EQ(shot.At(kLeft - 5, kTop + 5), 0x102040u);
    EXPECT_EQ(shot.At(kLeft + 10, kTop + kBoxH + 5), 0x102040u);

    // The glyph is 中 and not a stand-in: the right side of its box is a tall stroke.
    int tallest = 0;
    for (int32_t x = kLeft + 13; x < kLeft + 20; ++x) {
      int inked = 0;
      for (int32_t y = kTop; y < kTop + 20; ++y) inked += IsRed(shot.At(x, y));
      tallest = std::max(tallest, inked);
    }
    EXPECT_GE(tallest, 5);

    // A popup box (command 88) shows white text on its green ground.
    char* text = static_cast<char*>(NewMessageData(16));
    std::strcpy(text, "提示");
    scene->GetCore()->PostSystemMessage(88, text);
    // Until it has faded in: its ground at its own colour (it then waits for its button, and its
    // held fade-out stays queued, so the scene never settles). The limit only catches a hang.
    auto closeTo = [](uint32_t p, uint32_t want) {
      for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((p >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 3) return false;
      return true;
    };
    ASSERT_TRUE(host.PumpUntil(
        [&] { return host.Capture(&shot.pixels, &shot.w, &shot.h) && closeTo(shot.At(281, 131), 0x69C03F); },
        120000));
    // The box is centred: 40 x 80 around (300, 150), the text in its top 20 rows.
    const Census popup = Count(shot, 280, 110, 320, 130);
    EXPECT_GT(popup.white, 30);
    const uint32_t ground = shot.At(281, 131);
    EXPECT_NEAR(int((ground >> 16) & 0xFF), 0x69, 3);
    EXPECT_NEAR(int((ground >> 8) & 0xFF), 0xC0, 3);
    EXPECT_NEAR(int(ground & 0xFF), 0x3F, 3);
    enginehost::WriteBmp(std::string(GetModuleFolder()) + "text_popup.bmp", shot.pixels, shot.w,
                         shot.h);
  }
}

}  // namespace
