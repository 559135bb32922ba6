// The screenshot writer: the whole screen as a JPEG file. SaveDesktop captures the desktop and
// turns its pixels into packed RGB; WriteRgbJpeg compresses such a buffer (bottom row first) with
// the framework's baseline encoder. A file that cannot be created is reported in the
// application's message box; no failure ends the program.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace JpegFile {

// False when nothing was written (a screen of other than 32 or 16 bits per pixel, a failed
// capture, or a file that cannot be written).
bool SaveDesktop(const char* path, int quality);
// 1 when the file was written; 0 for a null buffer (nothing happens) or a file that cannot be
// created (after the message "JpegFile :\nCan't open %s\n") or written.
int WriteRgbJpeg(std::string path, const BYTE* buffer, int width, int height, int quality);

// The pixels of a bitmap (not selected into a device context) fetched at the given depth (32 or
// 16 bits; the rows as the device-independent form lays them out, bottom row first) and turned
// into packed RGB, bottom row first. False for another depth or a failed fetch.
bool BitmapToRgb(HDC dc, HBITMAP bitmap, int width, int height, int bitsPerPixel, std::vector<BYTE>* rgb);

}  // namespace JpegFile
