#include "framework/win32/webpage.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "framework/win32/gameapp.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

DWORD WINAPI BrowserThreadProc(void* param)
{
    BrowserBlock* block = static_cast<BrowserBlock*>(param);
    if (!block) return 0;
    std::string address(block->address, strnlen(block->address, sizeof block->address));
    // Checked again here: whatever reaches the shell is a plain web address, one argument, never
    // a program, a path or a command line of its own.
    if (IsWebAddress(address)) {
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        char browser[MAX_PATH] = {};
        CGameApp* app = GetGameApp();
        if (app)
            GetPrivateProfileStringA("WEB", "Browser", "iexplore", browser, sizeof browser, app->GetIniPath().c_str());
        std::string argument = "\"" + address + "\"";
        INT_PTR r = browser[0] ? reinterpret_cast<INT_PTR>(
                                     ShellExecuteA(nullptr, nullptr, browser, argument.c_str(), nullptr, SW_SHOWNORMAL))
                               : 0;
        if (r <= 32) {
            r = reinterpret_cast<INT_PTR>(
                ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
            if (r <= 32) ZelLog::Printf("no browser could open %s", address.c_str());
        }
        if (SUCCEEDED(com)) CoUninitialize();
    } else {
        ZelLog::Printf("browser block without a web address dropped");
    }
    RegisterPostedBlock(block);
    if (!block->mainWnd || !PostMessageA(block->mainWnd, WM_FRAME_BROWSER_DONE, reinterpret_cast<WPARAM>(block), 0)) {
        if (TakePostedBlock(block)) free(block);
    }
    return 0;
}
