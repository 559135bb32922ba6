#include "framework/win32/jpegfile.h"

#include <cstdio>

#include "framework/jpegwriter.h"
#include "framework/win32/gameapp.h"
#include "zel/zellog.h"

namespace JpegFile {

namespace {

struct DibHeader {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

}  // namespace

bool BitmapToRgb(HDC dc, HBITMAP bitmap, int width, int height, int bitsPerPixel, std::vector<BYTE>* rgb)
{
    if ((bitsPerPixel != 32 && bitsPerPixel != 16) || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return false;
    DibHeader info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = height;  // bottom row first
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.header.biCompression = BI_RGB;
    PixelMasks16 masks = kMasks555;
    if (bitsPerPixel == 16) {
        // Ask for the 5-6-5 layout that 16-bit screens use; a system that answers with another
        // layout says so in the masks it writes back.
        info.header.biCompression = BI_BITFIELDS;
        info.masks[0] = kMasks565.red;
        info.masks[1] = kMasks565.green;
        info.masks[2] = kMasks565.blue;
    }
    // Rows of a device-independent bitmap are padded to 4 bytes, whatever the device's rows are.
    const size_t stride = (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
    std::vector<BYTE> bits(stride * height);
    int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                         DIB_RGB_COLORS);
    if (rows != height) return false;
    rgb->assign(static_cast<size_t>(width) * height * 3, 0);
    if (bitsPerPixel == 32) return ConvertRows32(bits.data(), stride, width, height, rgb->data());
    if (info.header.biCompression == BI_BITFIELDS)
        masks = {static_cast<uint16_t>(info.masks[0]), static_cast<uint16_t>(info.masks[1]),
                 static_cast<uint16_t>(info.masks[2])};
    return ConvertRows16(bits.data(), stride, width, height, masks, rgb->data());
}

bool SaveDesktop(const char* path, int quality)
{
    HWND desktop = GetDesktopWindow();
    HDC screen = GetDC(desktop);
    if (!screen) return false;
    int bpp = GetDeviceCaps(screen, BITSPIXEL);
    int width = GetDeviceCaps(screen, HORZRES);
    int height = GetDeviceCaps(screen, VERTRES);
    if (bpp != 32 && bpp != 16) {
        ReleaseDC(desktop, screen);
        ZelLog::Printf("screenshot not written: the screen has %d bits per pixel", bpp);
        return false;
    }
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    std::vector<BYTE> rgb;
    bool captured = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BOOL copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        captured = copied && BitmapToRgb(memory, bitmap, width, height, bpp, &rgb);
        DeleteObject(bitmap);
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(desktop, screen);
    if (!captured) {
        ZelLog::Printf("screenshot not written: the screen could not be read");
        return false;
    }
    return WriteRgbJpeg(path ? path : "", rgb.data(), width, height, quality) == 1;
}

int WriteRgbJpeg(std::string path, const BYTE* buffer, int width, int height, int quality)
{
    switch (WriteRgbJpegFile(path, buffer, width, height, quality)) {
    case JpegWriteResult::kWritten: return 1;
    case JpegWriteResult::kNoBuffer: return 0;
    case JpegWriteResult::kCannotOpen: {
        char text[600];
        snprintf(text, sizeof text, "JpegFile :\nCan't open %s\n", path.c_str());
        ZelLog::Printf("%s", text);
        if (CGameApp* app = GetGameApp()) {
            int seconds = 10;
            app->ShowMessageBox(text, "确定", "", &seconds, 0, 0, 0, 1, 1);
        }
        return 0;
    }
    case JpegWriteResult::kBadSize:
        ZelLog::Printf("screenshot %s not written: a picture of %d x %d", path.c_str(), width, height);
        return 0;
    case JpegWriteResult::kWriteFailed:
        ZelLog::Printf("screenshot %s could not be written (disk full?); the partial file was removed", path.c_str());
        return 0;
    }
    return 0;
}

}  // namespace JpegFile
