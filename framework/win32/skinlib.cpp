#include "framework/win32/skinlib.h"

#include <string>

#include "zel/zellog.h"

namespace {

typedef void(WINAPI* UnloadFn)();
typedef int(WINAPI* PathFn)(const char*, int);
typedef int(WINAPI* FrameFn)(HWND, int);
typedef int(WINAPI* WindowFn)(HWND);
typedef HBITMAP(WINAPI* BitmapFn)(const char*);
typedef BOOL(WINAPI* EraseFn)(HWND, BOOL);

// GetProcAddress gives every export one type; the library's calls have these.
template <typename Fn>
Fn As(FARPROC p)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

struct Library {
    HMODULE module = nullptr;
    UnloadFn unload = nullptr;
    PathFn load = nullptr;
    PathFn apply = nullptr;
    FrameFn frame = nullptr;
    WindowFn release = nullptr;
    BitmapFn bitmap = nullptr;
    EraseFn erase = nullptr;
};

const Library& Get()
{
    static Library lib;
    static LONG done = 0;
    if (InterlockedCompareExchange(&done, 1, 0) != 0) return lib;
    // From the program's own folder only: a skin library elsewhere on the search path is not ours.
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string file(path, n);
    size_t slash = file.find_last_of("\\/");
    file = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "lqSkin.dll";
    lib.module = LoadLibraryA(file.c_str());
    if (!lib.module) {
        ZelLog::Printf("skin library not found: the windows are drawn unskinned");
        return lib;
    }
    auto ordinal = [&](int n) { return GetProcAddress(lib.module, MAKEINTRESOURCEA(n)); };
    lib.unload = As<UnloadFn>(ordinal(2));
    lib.load = As<PathFn>(ordinal(3));
    lib.apply = As<PathFn>(ordinal(5));
    lib.frame = As<FrameFn>(ordinal(12));
    lib.release = As<WindowFn>(ordinal(39));
    lib.bitmap = As<BitmapFn>(GetProcAddress(lib.module, "skinppGetBitmapRes"));
    lib.erase = As<EraseFn>(GetProcAddress(lib.module, "skinppSetDialogEraseBkgnd"));
    return lib;
}

}  // namespace

namespace SkinLibrary {

bool Available()
{
    return Get().module != nullptr;
}

int Load(const char* skinIni, int flag)
{
    const Library& l = Get();
    return l.load ? l.load(skinIni, flag) : 0;
}

void Unload()
{
    const Library& l = Get();
    if (l.unload) l.unload();
}

int Apply(const char* skinIni, int flag)
{
    const Library& l = Get();
    return l.apply ? l.apply(skinIni, flag) : 0;
}

int SkinFrame(HWND frame, int flags)
{
    const Library& l = Get();
    return l.frame ? l.frame(frame, flags) : 0;
}

int ReleaseWindow(HWND child)
{
    const Library& l = Get();
    return l.release ? l.release(child) : 0;
}

HBITMAP GetBitmapRes(const char* name)
{
    const Library& l = Get();
    return l.bitmap ? l.bitmap(name) : nullptr;
}

BOOL SetDialogEraseBkgnd(HWND dialog, BOOL erase)
{
    const Library& l = Get();
    return l.erase ? l.erase(dialog, erase) : FALSE;
}

}  // namespace SkinLibrary
