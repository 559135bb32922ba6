// dovi_paintprobe: the anchor of the start-up benchmark. A plain top-level window, shown
// maximised as the client's frame is, and the milliseconds from before its creation to the end
// of its first paint, printed as "paint_ms=N". Nothing of the client runs here: it is what the
// same Wine and display cost for any window.
#include <windows.h>

#include <cstdio>

namespace {
DWORD g_start = 0;
DWORD g_painted = 0;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH brush = CreateSolidBrush(RGB(0x1E, 0x5A, 0x1E));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        if (!g_painted) g_painted = GetTickCount();
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}
}  // namespace

int main()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DoviPaintProbe";
    RegisterClassA(&wc);
    g_start = GetTickCount();
    HWND h = CreateWindowExA(0, wc.lpszClassName, "probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                             nullptr, nullptr, wc.hInstance, nullptr);
    if (!h) return 1;
    ShowWindow(h, SW_SHOWMAXIMIZED);
    MSG msg;
    while (!g_painted && GetTickCount() - g_start < 10000) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!g_painted) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    printf("paint_ms=%lu\n", static_cast<unsigned long>(g_painted ? g_painted - g_start : 0));
    DestroyWindow(h);
    return g_painted ? 0 : 2;
}
