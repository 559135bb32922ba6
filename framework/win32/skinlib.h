// The calls of the skin library (lqSkin.dll beside the program), by ordinal as it exports them
// and by name for the bitmap and dialog calls. Without the library every call does nothing and
// returns 0 (logged once): the windows are then drawn unskinned.
#pragma once
#include <windows.h>

namespace SkinLibrary {

// Ordinal 3: loads the skin of that skin.ini.
int Load(const char* skinIni, int flag);
// Ordinal 2.
void Unload();
// Ordinal 5: switches to the skin of that skin.ini.
int Apply(const char* skinIni, int flag);
// Ordinal 12: dresses a frame window.
int SkinFrame(HWND frame, int flags);
// Ordinal 39: the library lets go of a child window that is about to be hidden.
int ReleaseWindow(HWND child);
// skinppGetBitmapRes: a bitmap of the current skin by name (null when none).
HBITMAP GetBitmapRes(const char* name);
// skinppSetDialogEraseBkgnd.
BOOL SetDialogEraseBkgnd(HWND dialog, BOOL erase);
// True when the library was found.
bool Available();

}  // namespace SkinLibrary
