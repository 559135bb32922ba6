// Our own skin library. It remembers the loaded skin (the path of its skin.ini), hands out the
// skin's bitmaps by the names of its [BitmapResource] section (loaded once per skin and kept
// until the skin changes; the callers never free them) and marks the windows it dresses: a frame
// given to it carries the property "lqSkin.frame", a child window released before it is hidden
// carries "lqSkin.released", a dialog whose background it leaves alone carries "lqSkin.noerase".
// Applying a skin repaints the dressed frames. Every call is
// appended to a bounded trace that SkinLayerTrace hands out, so tests see what was asked of it.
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
        Lock lock;
        std::vector<HWND> alive;
        for (HWND f : g_frames)
            if (IsWindow(f) && f != window) alive.push_back(f);
        alive.push_back(window);
        g_frames.swap(alive);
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
    std::string file;
    if (name && name[0]) {
        Lock lock;
        auto found = g_bitmaps.find(name);
        if (found != g_bitmaps.end()) {
            bitmap = found->second;
        } else if (!g_skin.empty()) {
            file = BitmapFile(g_skin, name);
            if (!file.empty())
                bitmap = static_cast<HBITMAP>(
                    LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
            // A name the skin lacks is not looked for again until the skin changes.
            g_bitmaps[name] = bitmap;
        }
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
