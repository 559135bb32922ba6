// The GDI presenter of the frame cycle: memory DCs with their own bitmaps, released once, the
// averaged stretch between 32-bit bitmaps, the copy to another DC, the overlay's pen and text,
// and USER's cursors for the input manager.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "engine/input/input_cursor.h"
#include "engine/render/render_geometry.h"
#include "engine/system/frame_presenter.h"

namespace {

std::vector<uint32_t> Bits(const MemoryDc& m) {
  std::vector<uint32_t> bits(static_cast<size_t>(m.width) * m.height);
  GdiFlush();
  GetBitmapBits(static_cast<HBITMAP>(m.bitmap), static_cast<LONG>(bits.size() * 4), bits.data());
  return bits;
}

void SetBits(const MemoryDc& m, const std::vector<uint32_t>& bits) {
  SetBitmapBits(static_cast<HBITMAP>(m.bitmap), static_cast<DWORD>(bits.size() * 4), bits.data());
}

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screen = GetDC(nullptr);
    if (GetDeviceCaps(m_screen, BITSPIXEL) != 32) GTEST_SKIP() << "needs a 32-bit display";
  }
  void TearDown() override { ReleaseDC(nullptr, m_screen); }
  std::unique_ptr<FramePresenter> m_presenter{NewDefaultFramePresenter()};
  HDC m_screen = nullptr;
};

TEST_F(PresenterTest, MemoryDcsAreMadeAndReleasedOnce) {
  MemoryDc dc;
  ASSERT_TRUE(m_presenter->CreateMemoryDc(m_screen, 64, 32, &dc));
  EXPECT_NE(dc.dc, nullptr);
  EXPECT_EQ(GetCurrentObject(static_cast<HDC>(dc.dc), OBJ_BITMAP), dc.bitmap);
  BITMAP info{};
  ASSERT_NE(GetObjectA(static_cast<HBITMAP>(dc.bitmap), sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 64);
  EXPECT_EQ(info.bmBitsPixel, 32);  // compatible with the display, not with the memory DC
  HGDIOBJ bitmap = static_cast<HGDIOBJ>(dc.bitmap);
  m_presenter->DeleteMemoryDc(&dc);
  EXPECT_TRUE(dc.Empty());
  EXPECT_EQ(GetObjectType(bitmap), 0u);  // the bitmap is gone
  m_presenter->DeleteMemoryDc(&dc);      // a second release does nothing
}

TEST_F(PresenterTest, TheStretchAveragesAndTheCopyCopies) {
  MemoryDc small, big, window;
  ASSERT_TRUE(m_presenter->CreateMemoryDc(m_screen, 4, 2, &small));
  ASSERT_TRUE(m_presenter->CreateMemoryDc(m_screen, 2, 1, &big));
  ASSERT_TRUE(m_presenter->CreateMemoryDc(m_screen, 4, 2, &window));
  m_presenter->SetHalftone(&big);
  EXPECT_EQ(GetStretchBltMode(static_cast<HDC>(big.dc)), HALFTONE);
  SetBits(small, {0x000000, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x0000FF, 0x000000, 0x000000});
  // 4 x 2 down to 2 x 1: each destination pixel averages a 2 x 2 block.
  m_presenter->Stretch(big.dc, 2, 1, small.dc, 4, 2);
  const std::vector<uint32_t> got = Bits(big);
  EXPECT_EQ(got[0] & 0xFFFFFF, 0x000080u);
  EXPECT_EQ(got[1] & 0xFFFFFF, 0x808080u);

  m_presenter->Copy(window.dc, 4, 2, small.dc);
  EXPECT_EQ(Bits(window), Bits(small));
  for (MemoryDc* m : {&small, &big, &window}) m_presenter->DeleteMemoryDc(m);
}

TEST_F(PresenterTest, TheOverlayPenAndTextDraw) {
  MemoryDc dc;
  ASSERT_TRUE(m_presenter->CreateMemoryDc(m_screen, 40, 20, &dc));
  SetBits(dc, std::vector<uint32_t>(800, 0));
  void* pen = m_presenter->CreatePen(0x00FF00);
  void* previous = m_presenter->SelectPen(dc.dc, pen);
  EXPECT_NE(previous, nullptr);
  m_presenter->OutlineRect(dc.dc, RectI{2, 2, 10, 10});
  m_presenter->SetTextMode(dc.dc, 0x0000FF);
  m_presenter->DrawText(dc.dc, 12, 0, "FCT:3");
  const std::vector<uint32_t> bits = Bits(dc);
  EXPECT_EQ(bits[2 * 40 + 5] & 0xFFFFFF, 0x00FF00u);  // the top edge
  bool red = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 12; x < 40; ++x) red = red || (bits[y * 40 + x] & 0xFFFFFF) == 0xFF0000u;
  }
  EXPECT_TRUE(red);
  m_presenter->SelectPen(dc.dc, previous);
  m_presenter->DeletePen(pen);
  m_presenter->DeleteMemoryDc(&dc);
}

TEST(CursorPlatform, TheArrowIsASystemCursor) {
  InputCursorPlatform* platform = GetInputCursorPlatform();
  const intptr_t arrow = platform->LoadSystemCursor(reinterpret_cast<const char*>(kArrowCursorId));
  EXPECT_NE(arrow, 0);
  platform->ShowCursor(arrow);
  EXPECT_EQ(platform->ShowCursor(arrow), arrow);
}

}  // namespace
