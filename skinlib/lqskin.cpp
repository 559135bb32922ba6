// Our own skin library. It remembers the loaded skin (the path of its skin.ini), hands out the
// skin's bitmaps by the names of its [BitmapResource] section (loaded once per skin and kept
// until the skin changes; the callers never free them) and marks the windows it dresses: a frame
// given to it carries the property "lqSkin.frame", a child window released before it is hidden
// carries "lqSkin.released", a dialog whose background it leaves alone carries "lqSkin.noerase".
// Applying a skin repaints the dressed frames. Every call is
// appended to a bounded trace that SkinLayerTrace hands out, so tests see what was asked of it.
//
// A dressed frame gets the player's way to the skin menu: an item "更换皮肤..." in its system menu
// and, on the frame's bar (a child dialog without caption, the dialog bar under the title), a
// button at the right end. Either sends the frame the skin-menu message (0x724) with the
// rectangle under which the menu drops, in the frame's window coordinates: the bar's button, or
// the caption when there is no bar. The library paints the bar itself: the skin's "DlgBarBK"
// with its left DlgBarBKLeftWidth columns as they are and the rest stretched over the bar, and
// the button from "SkinMenuBtn" (three looks stacked: normal, under the pointer, pressed).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/freefuncs.h"
#include "framework/skinmenu.h"

namespace {

const UINT kShowSkinMenu = 0x724;  // to the frame: wParam the rectangle the menu drops under
const char kOldProc[] = "lqSkin.proc";
const char kBarLook[] = "lqSkin.bar";  // the bar's button: 1 under the pointer, 2 pressed

CRITICAL_SECTION g_lock;
std::string g_skin;
std::vector<HWND> g_frames;
std::map<std::string, HBITMAP> g_bitmaps;  // of g_skin, by resource name
std::string g_trace;
const size_t kTraceLimit = 16 * 1024;

struct Lock {
    Lock() { EnterCriticalSection(&g_lock); }
    ~Lock() { LeaveCriticalSection(&g_lock); }
};

void Trace(const char* format, ...)
{
    char line[600];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Lock lock;
    // The oldest lines go first: the trace stays small however long the program runs.
    if (g_trace.size() + strlen(line) + 1 > kTraceLimit) {
        size_t cut = g_trace.find('\n', g_trace.size() / 2);
        g_trace.erase(0, cut == std::string::npos ? g_trace.size() : cut + 1);
    }
    g_trace += line;
    g_trace += '\n';
}

bool IsFile(const char* path)
{
    if (!path || !path[0]) return false;
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Frees the bitmaps of the skin that is going (the lock is held).
void DropBitmaps()
{
    for (auto& entry : g_bitmaps)
        if (entry.second) DeleteObject(entry.second);
    g_bitmaps.clear();
}

int TakeSkin(const char* path)
{
    if (!IsFile(path)) return 0;
    Lock lock;
    if (g_skin != path) DropBitmaps();
    g_skin = path;
    return 1;
}

// The bitmap file a resource name stands for in the skin, empty when the skin names none.
std::string BitmapFile(const std::string& skin, const char* name)
{
    char value[258] = {};
    GetPrivateProfileStringA("BitmapResource", name, "", value, sizeof value, skin.c_str());
    TrimBlanks(value);
    if (!value[0]) return std::string();
    return SkinFilePath(SkinDirOf(skin), value);
}

// The current skin's bitmap of that name, loaded once (the lock is held); null when none.
HBITMAP SkinBitmap(const char* name)
{
    auto found = g_bitmaps.find(name);
    if (found != g_bitmaps.end()) return found->second;
    if (g_skin.empty()) return nullptr;
    HBITMAP bitmap = nullptr;
    const std::string file = BitmapFile(g_skin, name);
    if (!file.empty())
        bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // A name the skin lacks is not looked for again until the skin changes.
    g_bitmaps[name] = bitmap;
    return bitmap;
}

// ---- dressing ---------------------------------------------------------------------------------

LRESULT CALLBACK FrameProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK BarProc(HWND, UINT, WPARAM, LPARAM);

void Subclass(HWND window, WNDPROC proc)
{
    if (GetPropA(window, kOldProc)) return;
    LONG_PTR old = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    SetPropA(window, kOldProc, reinterpret_cast<HANDLE>(old));
}

// The window goes: its procedure before ours, and ours no longer asked (a procedure set on top
// of ours is left as it is).
WNDPROC Unsubclass(HWND window, WNDPROC proc)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(RemovePropA(window, kOldProc));
    if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == proc)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    return old;
}

LRESULT CallOld(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(window, kOldProc));
    return old ? CallWindowProcA(old, window, message, wParam, lParam)
               : DefWindowProcA(window, message, wParam, lParam);
}

// A frame's bar: a child dialog of the frame without a caption of its own.
bool IsBarOf(HWND frame, HWND child)
{
    char cls[16] = {};
    if (!child || GetParent(child) != frame || !GetClassNameA(child, cls, sizeof cls) || strcmp(cls, "#32770") != 0)
        return false;
    const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
    return (style & WS_CHILD) && (style & WS_CAPTION) != WS_CAPTION;
}

void DressBar(HWND bar)
{
    if (GetPropA(bar, kOldProc)) return;
    Subclass(bar, BarProc);
    InvalidateRect(bar, nullptr, TRUE);
    Trace("bar %p dressed", static_cast<void*>(bar));
}

BOOL CALLBACK DressBarsOf(HWND child, LPARAM frame)
{
    if (IsBarOf(reinterpret_cast<HWND>(frame), child)) DressBar(child);
    return TRUE;
}

// The bar's skin-menu button in its client coordinates.
RECT SkinButtonRect(HWND bar)
{
    RECT client;
    GetClientRect(bar, &client);
    int w = 60, h = client.bottom - 6;
    {
        Lock lock;
        BITMAP bm = {};
        if (HBITMAP button = SkinBitmap("SkinMenuBtn"))
            if (GetObjectA(button, sizeof bm, &bm)) w = bm.bmWidth, h = bm.bmHeight / 3;
    }
    if (h > client.bottom) h = client.bottom;
    if (h < 0) h = 0;
    const int x = client.right - w - 6, y = (client.bottom - h) / 2;
    return RECT{x, y, x + w, y + h};
}

struct BarFinder {
    HWND frame;
    HWND bar;
};
BOOL CALLBACK FindDressedBar(HWND child, LPARAM param)
{
    BarFinder* f = reinterpret_cast<BarFinder*>(param);
    if (IsBarOf(f->frame, child) && GetPropA(child, kOldProc) && IsWindowVisible(child)) {
        f->bar = child;
        return FALSE;
    }
    return TRUE;
}

// The frame is asked to show the skin menu under the bar's button, or under its caption.
void AskForSkinMenu(HWND frame)
{
    RECT window;
    GetWindowRect(frame, &window);
    BarFinder finder = {frame, nullptr};
    EnumChildWindows(frame, FindDressedBar, reinterpret_cast<LPARAM>(&finder));
    RECT r;
    if (finder.bar) {
        r = SkinButtonRect(finder.bar);
        MapWindowPoints(finder.bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
        OffsetRect(&r, -window.left, -window.top);
    } else {
        r = RECT{0, 0, window.right - window.left, GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION)};
    }
    Trace("skin menu asked of %p under %ld,%ld,%ld,%ld", static_cast<void*>(frame), r.left, r.top, r.right, r.bottom);
    // Sent: the frame reads the rectangle before this returns.
    SendMessageA(frame, kShowSkinMenu, reinterpret_cast<WPARAM>(&r), 0);
}

// Part of a bitmap stretched onto the device context.
void Stretch(HDC dc, const RECT& to, HDC from, int x, int y, int w, int h)
{
    if (to.right <= to.left || to.bottom <= to.top || w <= 0 || h <= 0) return;
    StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, from, x, y, w, h, SRCCOPY);
}

void PaintBar(HWND bar, HDC dc)
{
    RECT client;
    GetClientRect(bar, &client);
    const RECT button = SkinButtonRect(bar);
    const int look = static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(bar, kBarLook)));
    Lock lock;
    HBITMAP band = SkinBitmap("DlgBarBK");
    HBITMAP face = SkinBitmap("SkinMenuBtn");
    const int left = g_skin.empty() ? 0 : static_cast<int>(GetPrivateProfileIntA("BitmapResource", "DlgBarBKLeftWidth", 0, g_skin.c_str()));
    HDC memory = CreateCompatibleDC(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
    BITMAP bm = {};
    if (band && GetObjectA(band, sizeof bm, &bm)) {
        HGDIOBJ old = SelectObject(memory, band);
        int l = left < 0 ? 0 : left;
        if (l > bm.bmWidth) l = bm.bmWidth;
        if (l > client.right) l = client.right;
        Stretch(dc, RECT{0, 0, l, client.bottom}, memory, 0, 0, l, bm.bmHeight);
        Stretch(dc, RECT{l, 0, client.right, client.bottom}, memory, l, 0, bm.bmWidth - l, bm.bmHeight);
        SelectObject(memory, old);
    } else {
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    }
    if (face && GetObjectA(face, sizeof bm, &bm) && bm.bmHeight >= 3) {
        HGDIOBJ old = SelectObject(memory, face);
        const int h = bm.bmHeight / 3;
        Stretch(dc, button, memory, 0, h * (look > 2 ? 2 : look), bm.bmWidth, h);
        SelectObject(memory, old);
    } else {
        RECT r = button;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (look == 2 ? DFCS_PUSHED : 0));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, "换肤", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DeleteDC(memory);
}

void SetBarLook(HWND bar, int look)
{
    if (static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(bar, kBarLook))) == look) return;
    if (look) SetPropA(bar, kBarLook, reinterpret_cast<HANDLE>(static_cast<intptr_t>(look)));
    else RemovePropA(bar, kBarLook);
    const RECT button = SkinButtonRect(bar);
    InvalidateRect(bar, &button, TRUE);
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: PaintBar(bar, reinterpret_cast<HDC>(wParam)); return 1;
    case WM_SIZE: InvalidateRect(bar, nullptr, TRUE); break;
    case WM_MOUSEMOVE: {
        const RECT button = SkinButtonRect(bar);
        const POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const bool inside = PtInRect(&button, p) != 0;
        if (inside && !GetPropA(bar, kBarLook)) {
            TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, bar, 0};
            TrackMouseEvent(&t);
        }
        SetBarLook(bar, inside ? 1 : 0);
        break;
    }
    case WM_MOUSELEAVE: SetBarLook(bar, 0); break;
    case WM_LBUTTONDOWN: {
        const RECT button = SkinButtonRect(bar);
        const POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (!PtInRect(&button, p)) break;
        SetBarLook(bar, 2);
        UpdateWindow(bar);
        // The menu runs its own loop; the bar looks pressed until it has gone.
        AskForSkinMenu(GetParent(bar));
        if (IsWindow(bar)) SetBarLook(bar, 0);
        return 0;
    }
    case WM_NCDESTROY: {
        RemovePropA(bar, kBarLook);
        WNDPROC old = Unsubclass(bar, BarProc);
        return old ? CallWindowProcA(old, bar, message, wParam, lParam) : DefWindowProcA(bar, message, wParam, lParam);
    }
    }
    return CallOld(bar, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kSkinMenuSysCommand) {
            AskForSkinMenu(frame);
            return 0;
        }
        break;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_CREATE && IsBarOf(frame, reinterpret_cast<HWND>(lParam)))
            DressBar(reinterpret_cast<HWND>(lParam));
        break;
    case WM_NCDESTROY: {
        WNDPROC old = Unsubclass(frame, FrameProc);
        return old ? CallWindowProcA(old, frame, message, wParam, lParam)
                   : DefWindowProcA(frame, message, wParam, lParam);
    }
    }
    return CallOld(frame, message, wParam, lParam);
}

// The frame's way to the skin menu, once.
void DressFrame(HWND frame)
{
    if (GetPropA(frame, kOldProc)) return;
    Subclass(frame, FrameProc);
    if (HMENU menu = GetSystemMenu(frame, FALSE)) {
        if (GetMenuState(menu, kSkinMenuSysCommand, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, kSkinMenuSysCommand, "更换皮肤...");
        }
    }
    EnumChildWindows(frame, DressBarsOf, reinterpret_cast<LPARAM>(frame));
}

}  // namespace

extern "C" {

void WINAPI SkinUnload()
{
    Trace("unload");
    Lock lock;
    DropBitmaps();
    g_skin.clear();
}

int WINAPI SkinLoad(const char* path, int flag)
{
    int r = TakeSkin(path);
    Trace("load %s %d -> %d", path ? path : "(null)", flag, r);
    return r;
}

int WINAPI SkinApply(const char* path, int flag)
{
    int r = TakeSkin(path);
    Trace("apply %s %d -> %d", path ? path : "(null)", flag, r);
    if (!r) return 0;
    std::vector<HWND> frames;
    {
        Lock lock;
        frames = g_frames;
    }
    for (HWND frame : frames)
        if (IsWindow(frame))
            RedrawWindow(frame, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 1;
}

int WINAPI SkinFrameWindow(HWND window, int flags)
{
    int r = IsWindow(window) ? 1 : 0;
    if (r) {
        SetPropA(window, "lqSkin.frame", reinterpret_cast<HANDLE>(static_cast<intptr_t>(flags ? flags : -1)));
        {
            Lock lock;
            std::vector<HWND> alive;
            for (HWND f : g_frames)
                if (IsWindow(f) && f != window) alive.push_back(f);
            alive.push_back(window);
            g_frames.swap(alive);
        }
        // Only a window of this thread: its procedure runs here.
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) DressFrame(window);
    }
    Trace("frame %p %d -> %d", static_cast<void*>(window), flags, r);
    return r;
}

int WINAPI SkinReleaseWindow(HWND window)
{
    int r = IsWindow(window) ? 1 : 0;
    if (r) SetPropA(window, "lqSkin.released", reinterpret_cast<HANDLE>(1));
    Trace("release %p -> %d", static_cast<void*>(window), r);
    return r;
}

HBITMAP WINAPI skinppGetBitmapRes(const char* name)
{
    HBITMAP bitmap = nullptr;
    if (name && name[0]) {
        Lock lock;
        bitmap = SkinBitmap(name);
    }
    Trace("bitmap %s -> %s", name ? name : "(null)", bitmap ? "ok" : "none");
    return bitmap;
}

BOOL WINAPI skinppSetDialogEraseBkgnd(HWND window, BOOL erase)
{
    BOOL r = IsWindow(window);
    if (r) {
        if (erase) RemovePropA(window, "lqSkin.noerase");
        else SetPropA(window, "lqSkin.noerase", reinterpret_cast<HANDLE>(1));
    }
    Trace("erase %p %d -> %d", static_cast<void*>(window), erase, r);
    return r;
}

// The trace of calls so far into the buffer (cut to its size, terminated); returns its length.
int WINAPI SkinLayerTrace(char* buffer, int size)
{
    Lock lock;
    if (buffer && size > 0) {
        size_t n = g_trace.size() < static_cast<size_t>(size - 1) ? g_trace.size() : static_cast<size_t>(size - 1);
        memcpy(buffer, g_trace.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(g_trace.size());
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
    else if (reason == DLL_PROCESS_DETACH) DeleteCriticalSection(&g_lock);
    return TRUE;
}

}  // extern "C"
