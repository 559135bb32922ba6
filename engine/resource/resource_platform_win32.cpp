// The resource manager's platform in the windows build: system message box, end of the
// process, WM_QUIT to the main window and the system's cursor-from-file loader.
#include <windows.h>

#include <cstdlib>

#include "engine/resource/resource_platform.h"

namespace {

// The main window of this thread's application: the first visible top-level window of the
// process that has no owner, found among the thread's windows.
BOOL CALLBACK FindMainWindow(HWND hwnd, LPARAM param) {
    if (GetWindow(hwnd, GW_OWNER) == nullptr && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

class Win32ResourcePlatform : public ResourcePlatform {
public:
    void ShowMessage(const char* text) override {
        MessageBoxA(nullptr, text ? text : "", nullptr, MB_OK);  // the system caption
    }
    void EndProcess(int exitCode) override { std::exit(exitCode); }
    void PostQuit(int exitCode) override {
        HWND main = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindMainWindow, reinterpret_cast<LPARAM>(&main));
        if (main)
            PostMessageA(main, WM_QUIT, WPARAM(exitCode), 0);
        else
            PostQuitMessage(exitCode);
    }
    intptr_t LoadCursorFromPath(const char* path) override {
        return reinterpret_cast<intptr_t>(::LoadCursorFromFileA(path));
    }
};

}  // namespace

ResourcePlatform* DefaultResourcePlatform() {
    static Win32ResourcePlatform platform;
    return &platform;
}
