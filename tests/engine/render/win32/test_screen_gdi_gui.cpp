// The screen presenting through GDI: a frame rendered into a memory device context's bitmap,
// first whole, then only the rectangle of a moved card.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"

namespace {

ImageRecord g_card{};
std::vector<uint32_t> g_cardPixels(4 * 4, 0xFFFFFFFFu);
ImageRecord* Find(uint32_t id) { return id == 7 ? &g_card : nullptr; }

// Reads the pixel of a 32-bit bitmap (engine byte order).
uint32_t PixelOf(HBITMAP bitmap, int width, int x, int y) {
  std::vector<uint32_t> bits(size_t(width) * (y + 1));
  GetBitmapBits(bitmap, LONG(bits.size() * 4), bits.data());
  return bits[size_t(y) * width + x] & 0xFFFFFF;
}

}  // namespace

TEST(ScreenGdi, RendersIntoTheTargetBitmap) {
  HDC screenDc = GetDC(nullptr);
  ASSERT_NE(screenDc, nullptr);
  if (GetDeviceCaps(screenDc, BITSPIXEL) != 32) {
    ReleaseDC(nullptr, screenDc);
    GTEST_SKIP() << "display is not 32-bit";
  }
  HDC target = CreateCompatibleDC(screenDc);
  HBITMAP bitmap = CreateCompatibleBitmap(screenDc, 32, 16);
  HGDIOBJ old = SelectObject(target, bitmap);
  ReleaseDC(nullptr, screenDc);

  g_card.width = 4;
  g_card.height = 4;
  g_card.pixels = reinterpret_cast<uint8_t*>(g_cardPixels.data());
  g_card.pixelBytes = uint32_t(g_cardPixels.size() * 4);
  g_card.frameCount = 1;
  g_card.colourKey = kNoColour;
  SetRenderImageLookup(&Find);
  {
    Screen screen;
    screen.Init(target, 32, 16);
    screen.SetBackgroundColor(0x0000FF, 0);
    PictureItem card;
    card.Init("", 4, 4, 4, 4, 0.0, 1, 1, 1.0);
    card.id = 1;
    card.SetImage(7, 0, 0, 4, 4, kNoColour);
    ASSERT_NE(card.AddToLayer(&screen, 4), 0u);
    EXPECT_EQ(screen.Render(1, target), 0);
    GdiFlush();
    EXPECT_EQ(PixelOf(bitmap, 32, 20, 10), 0xFF0000u);  // red background
    EXPECT_EQ(PixelOf(bitmap, 32, 3, 3), 0xFFFFFFu);    // the card
    card.MoveTo(20, 10);
    card.Refresh();
    EXPECT_EQ(screen.Render(2, target), 0);
    GdiFlush();
    EXPECT_EQ(PixelOf(bitmap, 32, 3, 3), 0xFF0000u);
    EXPECT_EQ(PixelOf(bitmap, 32, 20, 10), 0xFFFFFFu);
    EXPECT_EQ(screen.Render(3, target), -1);
    card.Release();
    screen.ReleaseGdi();
  }
  SetRenderImageLookup(nullptr);
  SelectObject(target, old);
  DeleteObject(bitmap);
  DeleteDC(target);
}
