// The windows build's screen device and the pictures it can compose frames in. Whether a 32-bit
// section holds its rows top first cannot be read back from it (GDI reports a positive height
// either way), so whoever makes one tells the device, and tells it again when it deletes it.
#pragma once

#include <windows.h>

void NoteTopDownSection(HBITMAP bitmap, void* bits);
void ForgetTopDownSection(HBITMAP bitmap);
