#include "framework/win32/richedit2.h"

#include <windows.h>

bool InitRichEdit2()
{
    static HMODULE v1 = LoadLibraryA("RICHED32.DLL");
    static HMODULE v2 = LoadLibraryA("RICHED20.DLL");
    (void)v1;
    return v2 != nullptr;
}
