// Records shared by the resource manager, the image readers and everything that draws images.
#pragma once

#include <cstdint>

// Flags of an ImageRecord.
enum : uint32_t {
    kImageTransparent = 0x01,     // colourKey is in use (transparent index or colour)
    kImageGlobalPalette = 0x02,   // palette points into a QuadPalette of the palette table (not owned)
    kImageOwnPalette = 0x04,      // palette is owned by the record
    kImageAlpha = 0x08,           // alpha present (indexed: 2 bytes per pixel, index then alpha)
    kImageDurations = 0x10,       // frameDurations holds frameCount entries (owned)
    kImageTrailer = 0x20,         // the .pps trailer word was read
};

// A loaded image: every frame stacked in one pixel buffer; frame i occupies rows
// i * height .. i * height + height - 1. Indexed images (flag 2 or 4) have 1 byte per pixel
// (index) or 2 bytes (index, alpha) with flag 8; every other image has 4 bytes per pixel in the
// order blue, green, red, alpha. The palette holds 3 bytes per entry (red, green, blue); an
// owned palette always has room for 256 entries, so any index byte stays inside it.
struct ImageRecord {
    uint32_t id;
    uint16_t width;
    uint16_t height;
    uint8_t* pixels;
    uint32_t pixelBytes;
    uint32_t colourKey;
    uint16_t frameCount;
    uint32_t flags;
    uint8_t* palette;
    uint16_t paletteCount;
    uint32_t* frameDurations;
    uint16_t trailerHigh;
    uint16_t trailerLow;
};

// Bytes per pixel of an image with these flags (1, 2 or 4).
inline uint32_t ImageBytesPerPixel(uint32_t flags) {
    if (flags & (kImageGlobalPalette | kImageOwnPalette)) return (flags & kImageAlpha) ? 2u : 1u;
    return 4u;
}

// One frame (or any rectangle) of an image resource.
struct ImageFrame {
    uint32_t imageId;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint8_t* pixels;
};

// Growable array kept in ResourceManager::NewMemRes memory.
struct MemArray {
    void* items;
    int32_t count;
    int32_t capacity;
    int32_t growStep;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ImageFrame) == 24, "ImageFrame is six words");
static_assert(sizeof(MemArray) == 16, "MemArray is four words");
#endif
