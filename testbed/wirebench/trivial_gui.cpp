// dovi_trivial_gui: a windows program that makes one window, takes it down and ends: what Wine's
// window system costs a program before it does anything (a second anchor of the start-up time).
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (window) DestroyWindow(window);
    return 0;
}
