// Opening a web page in the user's browser on a worker thread: the browser block that travels to
// the thread and back to the frame (message 0x8618, which frees it).
#pragma once
#include <windows.h>

#include <cstdint>

#include "framework/weburl.h"

const UINT WM_FRAME_BROWSER_DONE = 0x8618;

struct BrowserBlock {
    HWND mainWnd;
    char address[kBrowserAddressMax + 1];
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(BrowserBlock) == 1028, "browser block of 1028 bytes");
#endif

// The thread: hands the address to the browser program ([WEB] Browser of the settings file,
// "iexplore" by default) as its one argument, or else to the shell's handler of web addresses;
// then posts the block (registered) to the main window. Only http and https addresses get here.
DWORD WINAPI BrowserThreadProc(void* block);
