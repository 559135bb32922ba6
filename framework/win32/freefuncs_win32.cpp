#include "framework/win32/freefuncs_win32.h"

#include <mmsystem.h>

#include <cstring>

#include "framework/freefuncs.h"
#include "zel/zelutil.h"

namespace {

const char kChannelSection[] = "SYSTEM";

std::string ReadChannelKey(const char* key)
{
    char value[kZelMaxPath] = "";
    GetPrivateProfileStringA(kChannelSection, key, "", value, sizeof value, GetChannelFilePath().c_str());
    return value;
}

int ScreenDpi(int index)
{
    HDC screen = GetDC(nullptr);
    if (!screen) return 96;
    int dpi = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Floor of a / b for b > 0.
LONG FloorDiv(LONG a, LONG b)
{
    LONG q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

bool PlayFromResource(UINT resourceId, UINT flags)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "sound");
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return false;
    const void* data = LockResource(loaded);
    if (!data) return false;
    return sndPlaySoundA(static_cast<LPCSTR>(data), flags) != FALSE;
}

}  // namespace

std::string GetChannelFilePath()
{
    char folder[MAX_PATH] = "";
    UINT n = GetSystemDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) folder[0] = '\0';
    return ChannelFilePath(folder);
}

int SystemMachineIdSource::ReadAdapterAddresses(uint8_t* buffer)
{
    return GetEthernetMacAddresses(buffer, 128);
}

std::string SystemMachineIdSource::ReadStoredId()
{
    return ReadChannelKey("UniqueID");
}

bool SystemMachineIdSource::StoreId(const char* id)
{
    return WritePrivateProfileStringA(kChannelSection, "UniqueID", id, GetChannelFilePath().c_str()) != FALSE;
}

void GetMachineUniqueId(char* id)
{
    SystemMachineIdSource source;
    BuildMachineUniqueId(source, id);
}

std::string GetHallExePath()
{
    return ReadChannelKey("ExePath");
}

std::string GetHallDir()
{
    return HallDirFromExePath(GetHallExePath().c_str());
}

std::string GetAdvertDomainFile()
{
    return AdvertDomainFileFor(GetHallDir());
}

bool PlayResourceSound(UINT resourceId)
{
    return PlayFromResource(resourceId, SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP);
}

bool PlayResourceSoundEx(UINT resourceId, UINT flags)
{
    return PlayFromResource(resourceId, flags | SND_NODEFAULT | SND_MEMORY);
}

void TileBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, COLORREF colour)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top) return;
    BITMAP info;
    std::memset(&info, 0, sizeof info);
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        HBRUSH brush = CreateSolidBrush(colour);
        if (brush) {
            FillRect(dc, &rect, brush);
            DeleteObject(brush);
        }
        return;
    }
    HDC source = CreateCompatibleDC(dc);
    if (!source) return;
    HGDIOBJ old = SelectObject(source, bitmap);
    const LONG w = info.bmWidth, h = info.bmHeight;
    for (LONG y = FloorDiv(rect.top, h) * h; y < rect.bottom; y += h) {
        LONG top = y < rect.top ? rect.top : y;
        LONG bottom = y + h > rect.bottom ? rect.bottom : y + h;
        for (LONG x = FloorDiv(rect.left, w) * w; x < rect.right; x += w) {
            LONG left = x < rect.left ? rect.left : x;
            LONG right = x + w > rect.right ? rect.right : x + w;
            BitBlt(dc, left, top, right - left, bottom - top, source, left - x, top - y, SRCCOPY);
        }
    }
    SelectObject(source, old);
    DeleteDC(source);
}

bool GetTextExtentWithFont(SIZE* size, HDC dc, HFONT font, const char* text)
{
    if (!size || !dc) return false;
    size->cx = size->cy = 0;
    if (!text) text = "";
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    BOOL ok = GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), size);
    if (old) SelectObject(dc, old);
    return ok != FALSE;
}

int DpiScaleX(int value)
{
    static const int dpi = ScreenDpi(LOGPIXELSX);
    return ScaleForDpi(value, dpi);
}

int DpiScaleY(int value)
{
    static const int dpi = ScreenDpi(LOGPIXELSY);
    return ScaleForDpi(value, dpi);
}

BOOL MoveWindowDpi(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    int dx = ScreenDpi(LOGPIXELSX), dy = ScreenDpi(LOGPIXELSY);
    return MoveWindow(window, ScaleForDpi(x, dx), ScaleForDpi(y, dy), ScaleForDpi(width, dx), ScaleForDpi(height, dy),
                      repaint);
}
