// dovi_idle_anchor: the anchor of the idle-table benchmark, started by the stand-in hall as it
// starts the client: an empty window, maximised as the client's frame is, with the table view's
// two timers (1 ms and 100 ms) whose ticks do nothing. With DOVI_IDLE_ANCHOR=hover the 100 ms tick
// reads the cursor position and the window's rectangle, as the table view's hover timer does (what
// that read costs an idle program by itself). With DOVI_IDLE_ANCHOR=sleep it makes no window and
// only waits, so that the hall's own load on the Wine server and the display can be measured and
// left out. It runs until the hall ends it (the hall's --timeout).
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

bool g_readCursor = false;

LRESULT CALLBACK EmptyProc(HWND hwnd, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_TIMER:
        if (g_readCursor && w == 2) {
            POINT cursor;
            RECT window;
            GetCursorPos(&cursor);
            GetWindowRect(hwnd, &window);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, message, w, l);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    const char* mode = std::getenv("DOVI_IDLE_ANCHOR");
    if (mode && std::strcmp(mode, "sleep") == 0) {
        Sleep(INFINITE);
        return 0;
    }
    g_readCursor = mode && std::strcmp(mode, "hover") == 0;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = EmptyProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "DoviIdleAnchor";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("DoviIdleAnchor", "dovi idle anchor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 1024, 768, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWMAXIMIZED);
    SetTimer(window, 1, 1, nullptr);
    SetTimer(window, 2, 100, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
