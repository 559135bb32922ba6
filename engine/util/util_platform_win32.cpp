// The engine utilities' platform services on Win32.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "engine/util/util_platform.h"

bool UtilExecutablePath(char* out, size_t size)
{
    if (!out || size == 0) return false;
    out[0] = '\0';
    DWORD cap = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
    DWORD n = GetModuleFileNameA(nullptr, out, cap);
    if (n == 0 || n >= cap) {  // failed, or cut short
        out[0] = '\0';
        return false;
    }
    return true;
}

bool UtilPatternExists(const char* pattern)
{
    if (!pattern || !*pattern) return false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

void UtilLastErrorText(char* out, size_t size)
{
    if (!out || size == 0) return;
    DWORD code = GetLastError();
    out[0] = '\0';
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), out,
                             size > 0xFFFF ? 0xFFFF : static_cast<DWORD>(size), nullptr);
    if (n == 0) {
        std::snprintf(out, size, "%lu", static_cast<unsigned long>(code));
        return;
    }
    // The system's text ends in a line end; the box needs none.
    while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == '\n' || out[n - 1] == ' '))
        out[--n] = '\0';
}

void UtilErrorBox(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text ? text : "", caption ? caption : "", MB_OK | MB_ICONERROR);
}

namespace {

BOOL CALLBACK FindVisibleMainWindow(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool UtilMainWindowVisibleDefault()
{
    // The window found last time answers while it still is a visible unowned window of this
    // thread (the engine asks for every frame it draws, and listing the thread's windows is a
    // round trip to the window system); otherwise the thread's windows are looked through.
    thread_local HWND last = nullptr;
    if (last && IsWindow(last) && IsWindowVisible(last) && GetWindow(last, GW_OWNER) == nullptr &&
        GetWindowThreadProcessId(last, nullptr) == GetCurrentThreadId())
        return true;
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindVisibleMainWindow, reinterpret_cast<LPARAM>(&found));
    last = found;
    return found != nullptr;
}

std::FILE* UtilOpenFile(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}
