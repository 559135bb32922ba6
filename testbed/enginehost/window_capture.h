// Pictures of windows for the testbed's programs and tests: a window's client area as 32-bit
// pixels, taken from the window's own DC or from the screen (which also holds child windows that
// the window's DC may not), and a BMP writer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace enginehost {

// The client area: pixels 0x00RRGGBB, rows top first; false when it cannot be taken.
inline bool CaptureClientArea(HWND window, bool fromScreen, std::vector<uint32_t>* pixels,
                              int32_t* width, int32_t* height) {
  RECT client{};
  if (!window || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
    return false;
  const int32_t w = client.right, h = client.bottom;
  POINT origin{0, 0};
  if (fromScreen) ClientToScreen(window, &origin);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HWND source = fromScreen ? nullptr : window;
  HDC dc = GetDC(source);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (memory && dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    ok = BitBlt(memory, 0, 0, w, h, dc, origin.x, origin.y, SRCCOPY) != 0;
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels->assign(p, p + static_cast<size_t>(w) * h);
    for (uint32_t& v : *pixels) v &= 0xFFFFFF;
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  ReleaseDC(source, dc);
  *width = w;
  *height = h;
  return ok;
}

// Writes 0x00RRGGBB pixels as a 32-bit bottom-up BMP file.
inline bool WriteBmp(const std::string& path, const std::vector<uint32_t>& pixels, int32_t w,
                     int32_t h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t imageBytes = static_cast<uint32_t>(w) * h * 4;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  fh.bfSize = fh.bfOffBits + imageBytes;
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = imageBytes;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1;
  for (int32_t y = h - 1; ok && y >= 0; --y) {
    ok = std::fwrite(&pixels[static_cast<size_t>(y) * w], 4, static_cast<size_t>(w), f) ==
         static_cast<size_t>(w);
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace enginehost
