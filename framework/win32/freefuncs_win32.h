// The Win32-bound free functions of the framework: the channel file (brnq.ini in the system
// folder) with the hall's paths and the machine id, the executable's wave sounds, bitmap tiling,
// text measuring and the scaling of 96-dpi design units to the screen.
#pragma once
#include <windows.h>

#include <string>

#include "framework/machineid.h"

// <system folder>\brnq.ini.
std::string GetChannelFilePath();
// The machine id into a 32-byte buffer (see framework/machineid.h).
void GetMachineUniqueId(char* id);
// The machine id's sources on this computer: the adapter list and the channel file.
class SystemMachineIdSource : public MachineIdSource {
public:
    int ReadAdapterAddresses(uint8_t* buffer) override;
    std::string ReadStoredId() override;
    bool StoreId(const char* id) override;
};

// Key ExePath of section SYSTEM of the channel file (empty when missing).
std::string GetHallExePath();
// Drive and folder of that path with its trailing backslash (empty when missing).
std::string GetHallDir();
// Hall folder + "Share\advert\domain.dat".
std::string GetAdvertDomainFile();

// Plays the program's resource of type "sound" with that id from memory, asynchronously, without
// the default sound and without stopping a sound that plays. False when the resource is missing
// or the sound cannot be played.
bool PlayResourceSound(UINT resourceId);
// The same with the caller's flags plus SND_NODEFAULT and SND_MEMORY.
bool PlayResourceSoundEx(UINT resourceId, UINT flags);

// Covers the rectangle with copies of the bitmap on a grid of the bitmap's size counted from the
// DC's origin (neighbouring rectangles join seamlessly), clipped to the rectangle; without a
// bitmap (width 0) fills the rectangle with the colour.
void TileBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, COLORREF colour);
// Measures the text in the font (the DC's font is restored); false when it cannot be measured.
bool GetTextExtentWithFont(SIZE* size, HDC dc, HFONT font, const char* text);

// value * LOGPIXELSX (or LOGPIXELSY) of the screen / 96, truncated; each factor is read once.
int DpiScaleX(int value);
int DpiScaleY(int value);
// MoveWindow with the four values scaled (the screen's factors read anew on each call).
BOOL MoveWindowDpi(HWND window, int x, int y, int width, int height, BOOL repaint);
