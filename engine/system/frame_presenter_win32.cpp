// The frame cycle's device contexts on GDI: memory DCs with pictures of the display's format, a
// half-tone StretchBlt, BitBlt to the window, and the overlay's pen, text and lines.
#include <windows.h>

#include <cstring>
#include <vector>

#include "engine/render/render_geometry.h"
#include "engine/render/screen_device_win32.h"
#include "engine/system/frame_presenter.h"

namespace {

class GdiFramePresenter : public FramePresenter {
 public:
  bool CreateMemoryDc(void* reference, int32_t width, int32_t height, MemoryDc* out) override {
    *out = MemoryDc{};
    HDC ref = static_cast<HDC>(reference);
    HDC dc = ::CreateCompatibleDC(ref);
    if (!dc) return false;
    // On a 32-bit display the picture is a top-down 32-bit section, the display's own format,
    // whose pixels the screen can compose a frame in directly. Otherwise a compatible bitmap of
    // the reference (the window), never of the fresh memory DC, which would be monochrome.
    HBITMAP bitmap = nullptr;
    if (ref && ::GetDeviceCaps(ref, BITSPIXEL) == 32 && width > 0 && height > 0) {
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
      bmi.bmiHeader.biWidth = width;
      bmi.bmiHeader.biHeight = -height;
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 32;
      bmi.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      bitmap = ::CreateDIBSection(ref, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (bitmap) NoteTopDownSection(bitmap, bits);
    }
    if (!bitmap) bitmap = ::CreateCompatibleBitmap(ref ? ref : dc, width, height);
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
    if (m->bitmap) {
      ForgetTopDownSection(static_cast<HBITMAP>(m->bitmap));
      ::DeleteObject(static_cast<HGDIOBJ>(m->bitmap));
    }
    ::DeleteDC(dc);
    *m = MemoryDc{};
  }
  void SetHalftone(MemoryDc* m) override {
    if (!m || m->Empty()) return;
    HDC dc = static_cast<HDC>(m->dc);
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
  }
  // On 32-bit bitmaps the half-tone average is computed here (GDI's HALFTONE stretch under Wine
  // takes about half a second for a 1024 x 768 frame); other depths use StretchBlt.
  void Stretch(void* dst, int32_t dw, int32_t dh, void* src, int32_t sw, int32_t sh) override {
    HDC d = static_cast<HDC>(dst), s = static_cast<HDC>(src);
    HBITMAP db = static_cast<HBITMAP>(::GetCurrentObject(d, OBJ_BITMAP));
    HBITMAP sb = static_cast<HBITMAP>(::GetCurrentObject(s, OBJ_BITMAP));
    BITMAP dinfo{}, sinfo{};
    if (db && sb && ::GetObjectA(db, sizeof dinfo, &dinfo) &&
        ::GetObjectA(sb, sizeof sinfo, &sinfo) && dinfo.bmBitsPixel == 32 &&
        sinfo.bmBitsPixel == 32 && dw <= dinfo.bmWidth && dh <= dinfo.bmHeight &&
        sw <= sinfo.bmWidth && sh <= sinfo.bmHeight && dw > 0 && dh > 0 && sw > 0 && sh > 0) {
      const size_t sCount = static_cast<size_t>(sinfo.bmWidth) * sinfo.bmHeight;
      const size_t dCount = static_cast<size_t>(dinfo.bmWidth) * dinfo.bmHeight;
      m_source.resize(sCount);
      m_target.resize(dCount);
      ::GdiFlush();
      if (::GetBitmapBits(sb, static_cast<LONG>(sCount * 4), m_source.data()) > 0) {
        if (dw < dinfo.bmWidth || dh < dinfo.bmHeight) {
          ::GetBitmapBits(db, static_cast<LONG>(dCount * 4), m_target.data());
        }
        StretchAverage32(m_source.data(), sw, sh, sinfo.bmWidth, m_target.data(), dw, dh,
                         dinfo.bmWidth);
        ::SetBitmapBits(db, static_cast<DWORD>(dCount * 4), m_target.data());
        return;
      }
    }
    ::StretchBlt(d, 0, 0, dw, dh, s, 0, 0, sw, sh, SRCCOPY);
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

 private:
  std::vector<uint32_t> m_source, m_target;
};

}  // namespace

FramePresenter* NewDefaultFramePresenter() { return new GdiFramePresenter(); }
