// The frame cycle's device contexts on GDI: memory DCs with compatible bitmaps, a half-tone
// StretchBlt, BitBlt to the window, and the overlay's pen, text and lines.
#include <windows.h>

#include <cstring>

#include "engine/render/render_geometry.h"
#include "engine/system/frame_presenter.h"

namespace {

class GdiFramePresenter : public FramePresenter {
 public:
  bool CreateMemoryDc(void* reference, int32_t width, int32_t height, MemoryDc* out) override {
    *out = MemoryDc{};
    HDC ref = static_cast<HDC>(reference);
    HDC dc = ::CreateCompatibleDC(ref);
    if (!dc) return false;
    // A compatible bitmap of the reference (the window), never of the fresh memory DC, which
    // would be monochrome.
    HBITMAP bitmap = ::CreateCompatibleBitmap(ref ? ref : dc, width, height);
    if (!bitmap) {
      ::DeleteDC(dc);
      return false;
    }
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    *out = MemoryDc{dc, bitmap, previous, width, height};
    return true;
  }
  void DeleteMemoryDc(MemoryDc* m) override {
    if (!m || m->Empty()) return;
    HDC dc = static_cast<HDC>(m->dc);
    if (m->previousBitmap) ::SelectObject(dc, static_cast<HGDIOBJ>(m->previousBitmap));
    if (m->bitmap) ::DeleteObject(static_cast<HGDIOBJ>(m->bitmap));
    ::DeleteDC(dc);
    *m = MemoryDc{};
  }
  void SetHalftone(MemoryDc* m) override {
    if (!m || m->Empty()) return;
    HDC dc = static_cast<HDC>(m->dc);
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
  }
  void Stretch(void* dst, int32_t dw, int32_t dh, void* src, int32_t sw, int32_t sh) override {
    ::StretchBlt(static_cast<HDC>(dst), 0, 0, dw, dh, static_cast<HDC>(src), 0, 0, sw, sh,
                 SRCCOPY);
  }
  void Copy(void* dst, int32_t width, int32_t height, void* src) override {
    ::BitBlt(static_cast<HDC>(dst), 0, 0, width, height, static_cast<HDC>(src), 0, 0, SRCCOPY);
  }
  void* CreatePen(uint32_t colour) override {
    return ::CreatePen(PS_SOLID, 1, static_cast<COLORREF>(colour));
  }
  void* SelectPen(void* dc, void* pen) override {
    if (!dc || !pen) return nullptr;
    return ::SelectObject(static_cast<HDC>(dc), static_cast<HGDIOBJ>(pen));
  }
  void DeletePen(void* pen) override {
    if (pen) ::DeleteObject(static_cast<HGDIOBJ>(pen));
  }
  void SetTextMode(void* dc, uint32_t colour) override {
    ::SetBkMode(static_cast<HDC>(dc), TRANSPARENT);
    ::SetTextColor(static_cast<HDC>(dc), static_cast<COLORREF>(colour));
  }
  void DrawText(void* dc, int32_t x, int32_t y, const char* text) override {
    if (!text) return;
    ::TextOutA(static_cast<HDC>(dc), x, y, text, static_cast<int>(std::strlen(text)));
  }
  void OutlineRect(void* dc, const RectI& r) override {
    HDC h = static_cast<HDC>(dc);
    ::MoveToEx(h, r.left, r.top, nullptr);
    ::LineTo(h, r.right, r.top);
    ::LineTo(h, r.right, r.bottom);
    ::LineTo(h, r.left, r.bottom);
    ::LineTo(h, r.left, r.top);
  }
};

}  // namespace

FramePresenter* NewDefaultFramePresenter() { return new GdiFramePresenter(); }
