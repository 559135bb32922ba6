// Helpers of the window controls' tests under Wine: a top-level parent that reflects its
// children's notifications and records what it hears, a message pump, screen captures, synthetic
// mouse and keyboard input, and a count of the process's GDI objects.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "winlib/reflect.h"
#include "winlib/wnd.h"

namespace controlstest {

inline void Pump(int ms)
{
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (CWnd::WalkPreTranslateTree(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(2);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

// Pumps until the condition holds or the time is up; true when it held.
inline bool PumpUntil(const std::function<bool()>& done, int ms)
{
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    while (!done()) {
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        Pump(5);
    }
    return true;
}

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A visible top-level window at a fixed place that records what its children tell it (their
// notifications are reflected to them by the window's default handling).
class TestParent : public CWnd {
public:
    std::vector<Heard> commands;
    std::vector<NMHDR> notifies;
    std::function<LRESULT(NMHDR*)> onNotify;
    bool Create(int x, int y, int w, int h, const char* title = "controls test")
    {
        return CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, nullptr, nullptr) !=
               FALSE;
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_COMMAND) commands.push_back({m, w, l});
        if (m == WM_NOTIFY && l) {
            NMHDR* h = reinterpret_cast<NMHDR*>(l);
            notifies.push_back(*h);
            if (onNotify) return onNotify(h);
        }
        if (m == WM_ERASEBKGND) {
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            FillRect(reinterpret_cast<HDC>(w), &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            return 1;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

// What the window shows on the screen: 0x00RRGGBB per pixel of its client area.
struct Shot {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    // COLORREF of a pixel.
    COLORREF Ref(int x, int y) const
    {
        uint32_t p = At(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Count(COLORREF c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const
    {
        if (x1 < 0) x1 = w;
        if (y1 < 0) y1 = h;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Ref(x, y) == c) ++n;
        return n;
    }
};

inline Shot Capture(HWND window)
{
    Shot s;
    RECT rc;
    ::GetClientRect(window, &rc);
    s.w = rc.right;
    s.h = rc.bottom;
    if (s.w <= 0 || s.h <= 0) return s;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.w;
    bi.bmiHeader.biHeight = -s.h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, s.w, s.h, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    s.pixels.assign(p, p + static_cast<size_t>(s.w) * s.h);
    for (uint32_t& px : s.pixels) px &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return s;
}

// Synthetic input at screen positions.
inline void MoveMouse(int x, int y)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}
inline void MouseButton(DWORD flag)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flag;
    SendInput(1, &in, sizeof in);
}
inline void ClickAt(int x, int y, int settleMs = 60)
{
    MoveMouse(x, y);
    Pump(settleMs);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Pump(settleMs);
    MouseButton(MOUSEEVENTF_LEFTUP);
    Pump(settleMs);
}
inline void Key(WORD vk, bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}
inline void PressKey(WORD vk)
{
    Key(vk, false);
    Key(vk, true);
}
// Screen position of a client point of the window.
inline POINT ScreenOf(HWND window, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    return p;
}

// The live GDI objects of the process. Wine has no GetGuiResources, but it takes the 16-bit
// index of a GDI handle for the handle, so every live object answers GetObjectType by its index.
inline int CountGdiObjects()
{
    DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n) return static_cast<int>(n);
    int count = 0;
    for (UINT_PTR i = 1; i < 0x10000; ++i)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(i))) ++count;
    return count;
}

// A 24-bit BMP file of one colour.
inline bool WriteSolidBmp(const std::string& path, int w, int h, COLORREF colour)
{
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride * h);
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rows[static_cast<size_t>(y) * stride + x * 3];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&ih, sizeof ih, 1, f);
    std::fwrite(rows.data(), 1, rows.size(), f);
    return std::fclose(f) == 0;
}

// A folder of its own under the temporary folder, ending in a backslash.
inline std::string TempFolder(const char* name)
{
    char base[MAX_PATH] = {};
    GetTempPathA(sizeof base, base);
    std::string dir = std::string(base) + name + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

}  // namespace controlstest
