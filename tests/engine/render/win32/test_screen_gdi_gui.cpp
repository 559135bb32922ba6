// The screen presenting through GDI: a frame rendered into a memory device context's picture,
// first whole, then only the rectangle of a moved card.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"
#include "engine/render/screen_device_win32.h"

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

// Both kinds of target picture: a compatible bitmap, which the frame is written into, and a
// top-down 32-bit section (the frame presenter's kind on a 32-bit display), in whose own pixels
// the frame is composed.
class ScreenGdiTarget : public ::testing::TestWithParam<bool> {};

TEST_P(ScreenGdiTarget, RendersIntoTheTargetPicture) {
  HDC screenDc = GetDC(nullptr);
  ASSERT_NE(screenDc, nullptr);
  if (GetDeviceCaps(screenDc, BITSPIXEL) != 32) {
    ReleaseDC(nullptr, screenDc);
    GTEST_SKIP() << "display is not 32-bit";
  }
  HDC target = CreateCompatibleDC(screenDc);
  HBITMAP bitmap = nullptr;
  void* sectionBits = nullptr;
  if (GetParam()) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = 32;
    bmi.bmiHeader.biHeight = -16;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(screenDc, &bmi, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    ASSERT_NE(sectionBits, nullptr);
    NoteTopDownSection(bitmap, sectionBits);
  } else {
    bitmap = CreateCompatibleBitmap(screenDc, 32, 16);
  }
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
    // The section's frame was composed in its own pixels, the other one written in.
    EXPECT_EQ(screen.BackSurface().At(20, 10) == 0, GetParam());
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
  ForgetTopDownSection(bitmap);
  DeleteObject(bitmap);
  DeleteDC(target);
}

INSTANTIATE_TEST_SUITE_P(Targets, ScreenGdiTarget, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Section" : "CompatibleBitmap");
                         });

// A palette target (an 8-bit picture): the 32-bit frame is mapped to the target's palette
// instead of being copied byte for byte.
TEST(ScreenGdi, PaletteTargetGetsMappedColours) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 8;
  info.header.biHeight = -4;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 256;
  for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{40, 40, 40, 0};
  info.colours[5] = RGBQUAD{0, 0, 255, 0};      // red
  info.colours[6] = RGBQUAD{255, 255, 255, 0};  // white
  HDC screenDc = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screenDc);
  ReleaseDC(nullptr, screenDc);
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(target, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  HGDIOBJ old = SelectObject(target, picture);

  g_card.width = 4;
  g_card.height = 4;
  g_card.pixels = reinterpret_cast<uint8_t*>(g_cardPixels.data());
  g_card.pixelBytes = uint32_t(g_cardPixels.size() * 4);
  g_card.frameCount = 1;
  g_card.colourKey = kNoColour;
  SetRenderImageLookup(&Find);
  for (int full = 0; full <= 1; ++full) {
    std::memset(bits, 0, 8 * 4);
    Screen screen;
    screen.Init(target, 8, 4);
    screen.SetFullRedraw(full);
    screen.SetBackgroundColor(0x0000FF, 0);
    PictureItem card;
    card.Init("", 2, 2, 4, 4, 0.0, 1, 1, 1.0);
    card.id = 1;
    card.SetImage(7, 0, 0, 4, 4, kNoColour);
    ASSERT_NE(card.AddToLayer(&screen, 4), 0u);
    EXPECT_EQ(screen.Render(1, target), 0);
    GdiFlush();
    const uint8_t* index = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(index[1 * 8 + 1], 6) << "full " << full;  // the card
    EXPECT_EQ(index[2 * 8 + 6], 5) << "full " << full;  // the background
    card.Release();
    screen.ReleaseGdi();
  }
  SetRenderImageLookup(nullptr);
  SelectObject(target, old);
  DeleteObject(picture);
  DeleteDC(target);
}
