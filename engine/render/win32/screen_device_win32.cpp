// The screen's device in the windows build: a memory device context with a bitmap compatible
// with the target, frame bits written with SetBitmapBits, changed rectangles copied with BitBlt.
#include <windows.h>

#include "engine/render/screen_device.h"

namespace {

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
    if (m_bitmap && bytes) SetBitmapBits(m_bitmap, bytes, bits);
  }

  void WriteTargetBits(void* dc, const void* bits, uint32_t bytes) override {
    HDC hdc = static_cast<HDC>(dc);
    if (!hdc || !bytes) return;
    HBITMAP target = static_cast<HBITMAP>(GetCurrentObject(hdc, OBJ_BITMAP));
    if (target) SetBitmapBits(target, bytes, bits);
  }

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
