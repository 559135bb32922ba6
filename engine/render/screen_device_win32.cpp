// The screen's device in the windows build: a memory device context with a bitmap compatible
// with the target, frame bits written with SetBitmapBits, changed rectangles copied with BitBlt.
// Frame bits whose layout is not the bitmap's own (a 32-bit frame for a palette display, packed
// 24-bit rows for a bitmap whose rows are padded) are handed to GDI as a device-independent
// picture instead, so that GDI maps the colours to the bitmap's format.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/screen_device.h"
#include "engine/render/screen_device_win32.h"

namespace {

// The top-down sections the process made, with their pixels (a few at a time: the frame
// cycle's pictures). Never destroyed: a static scene deletes its pictures as the program ends,
// after the function statics made later than it are gone.
struct Section {
  HBITMAP bitmap;
  void* bits;
};
std::vector<Section>& Sections() {
  static auto* sections = new std::vector<Section>();
  return *sections;
}

// Width, height and layout of a bitmap; false when it cannot be read.
bool BitmapInfoOf(HBITMAP bitmap, BITMAP* info) {
  *info = BITMAP{};
  return bitmap && GetObjectA(bitmap, sizeof *info, info) != 0 && info->bmWidth > 0 &&
         info->bmHeight != 0;
}

// Writes frame bits of width x height pixels into a bitmap selected into dc.
void WriteFrameBits(HDC dc, HBITMAP bitmap, const void* bits, uint32_t bytes) {
  BITMAP info;
  if (!dc || !BitmapInfoOf(bitmap, &info) || !bytes) return;
  const uint32_t w = uint32_t(info.bmWidth),
                 h = uint32_t(info.bmHeight < 0 ? -info.bmHeight : info.bmHeight);
  const uint64_t pixels = uint64_t(w) * h;
  const uint64_t own = uint64_t(info.bmWidthBytes) * h;
  if (bytes == own) {
    SetBitmapBits(bitmap, bytes, bits);
  } else if (bytes == pixels * 3 && info.bmBitsPixel == 24) {
    // Packed rows into the bitmap's padded ones.
    std::vector<uint8_t> padded(size_t(own), 0);
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(padded.data() + size_t(y) * info.bmWidthBytes,
                  static_cast<const uint8_t*>(bits) + size_t(y) * w * 3, size_t(w) * 3);
    SetBitmapBits(bitmap, LONG(own), padded.data());
  } else if (bytes == pixels * 4) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = LONG(w);
    bmi.bmiHeader.biHeight = -LONG(h);  // rows top first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bits, &bmi, DIB_RGB_COLORS);
  } else {
    SetBitmapBits(bitmap, bytes, bits);
  }
}

class GdiScreenDevice : public ScreenDevice {
 public:
  ~GdiScreenDevice() override { Release(); }

  int32_t DisplayBits(void* dc) override {
    HDC hdc = static_cast<HDC>(dc);
    HDC screen = hdc ? nullptr : GetDC(nullptr);
    const int bits = GetDeviceCaps(hdc ? hdc : screen, BITSPIXEL);
    if (screen) ReleaseDC(nullptr, screen);
    return bits > 0 ? bits : 32;
  }

  bool TargetSize(void* dc, int32_t* width, int32_t* height) override {
    HDC hdc = static_cast<HDC>(dc);
    if (!hdc) return false;
    HGDIOBJ bitmap = GetCurrentObject(hdc, OBJ_BITMAP);
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) == 0) return false;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return true;
  }

  void CreateBackBuffer(void* dc, int32_t width, int32_t height) override {
    Release();
    HDC hdc = static_cast<HDC>(dc);
    m_dc = CreateCompatibleDC(hdc);
    if (!m_dc) return;
    SetGraphicsMode(m_dc, GM_ADVANCED);
    SetBkMode(m_dc, TRANSPARENT);
    HDC ref = hdc ? hdc : GetDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(ref, width > 0 ? width : 1, height > 0 ? height : 1);
    if (!hdc) ReleaseDC(nullptr, ref);
    if (m_bitmap) m_oldBitmap = SelectObject(m_dc, m_bitmap);
  }

  void WriteBits(const void* bits, uint32_t bytes) override {
    if (m_bitmap && bytes) WriteFrameBits(m_dc, m_bitmap, bits, bytes);
  }

  void WriteBitsRect(const void* frame, int32_t width, int32_t height, int32_t bytesPerPixel,
                     const RectI& r) override {
    if (!m_bitmap || !m_dc || width <= 0 || height <= 0) return;
    const int32_t left = r.left < 0 ? 0 : r.left, top = r.top < 0 ? 0 : r.top;
    const int32_t right = r.right > width ? width : r.right,
                  bottom = r.bottom > height ? height : r.bottom;
    if (left >= right || top >= bottom) return;
    if (bytesPerPixel != 4) {
      // Packed 16- and 24-bit frames go in whole, as the bitmap's own bits.
      WriteFrameBits(m_dc, m_bitmap, frame,
                     uint32_t(width) * uint32_t(height) * uint32_t(bytesPerPixel));
      return;
    }
    // The rows of the rectangle as a top-down picture of their own; GDI places its columns.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -(bottom - top);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    const auto* rows = static_cast<const uint8_t*>(frame) + size_t(top) * size_t(width) * 4;
    SetDIBitsToDevice(m_dc, left, top, DWORD(right - left), DWORD(bottom - top), left, 0, 0,
                      UINT(bottom - top), rows, &bmi, DIB_RGB_COLORS);
  }

  void WriteTargetBits(void* dc, const void* bits, uint32_t bytes) override {
    HDC hdc = static_cast<HDC>(dc);
    if (!hdc || !bytes) return;
    HBITMAP target = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
    if (target) WriteFrameBits(hdc, target, bits, bytes);
  }

  // A top-down 32-bit section is reached through its own bits (the frame presenter makes the
  // logical frame's picture so on a 32-bit display); any other picture is written with GDI.
  uint32_t* BeginTargetFrame(void* dc, int32_t width, int32_t height) override {
    HDC hdc = static_cast<HDC>(dc);
    if (!hdc || width <= 0 || height <= 0) return nullptr;
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
    const auto& known = Sections();
    const auto it = std::find_if(known.begin(), known.end(),
                                 [bitmap](const Section& s) { return s.bitmap == bitmap; });
    DIBSECTION section{};
    if (!bitmap || it == known.end() ||
        GetObjectA(bitmap, sizeof section, &section) != int(sizeof section))
      return nullptr;
    const BITMAPINFOHEADER& h = section.dsBmih;
    if (section.dsBm.bmBits != it->bits || h.biBitCount != 32 || h.biCompression != BI_RGB ||
        section.dsBm.bmWidth != width || section.dsBm.bmHeight != height ||
        section.dsBm.bmWidthBytes != width * 4)
      return nullptr;
    // Drawing still queued for the picture lands before the frame is composed over it.
    GdiFlush();
    return static_cast<uint32_t*>(section.dsBm.bmBits);
  }
  void EndTargetFrame(void*, const std::vector<RectI>&) override {}

  void Present(void* dc, const RectI& r) override {
    HDC hdc = static_cast<HDC>(dc);
    if (!hdc || !m_dc) return;
    BitBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, m_dc, r.left, r.top, SRCCOPY);
  }

  bool CaptureTarget(void* dc, void* bits, uint32_t bytes) override {
    HDC hdc = static_cast<HDC>(dc);
    int32_t w = 0, h = 0;
    if (!hdc || !m_dc || !m_bitmap || !TargetSize(dc, &w, &h)) return false;
    BitBlt(m_dc, 0, 0, w, h, hdc, 0, 0, SRCCOPY);
    return GetBitmapBits(m_bitmap, bytes, bits) > 0;
  }

  void Release() override {
    if (m_dc) {
      if (m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
      DeleteDC(m_dc);
    }
    if (m_bitmap) DeleteObject(m_bitmap);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_oldBitmap = nullptr;
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
};

}  // namespace

ScreenDevice* NewDefaultScreenDevice() { return new GdiScreenDevice(); }

void NoteTopDownSection(HBITMAP bitmap, void* bits) {
  if (!bitmap || !bits) return;
  ForgetTopDownSection(bitmap);
  Sections().push_back(Section{bitmap, bits});
}

void ForgetTopDownSection(HBITMAP bitmap) {
  auto& known = Sections();
  known.erase(std::remove_if(known.begin(), known.end(),
                             [bitmap](const Section& s) { return s.bitmap == bitmap; }),
              known.end());
}
