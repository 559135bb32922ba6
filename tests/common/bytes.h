// Byte writers of the tests that build records and files by hand: little-endian words appended or
// set in place, and an uncompressed 24-bit BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testbytes {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP file of width x height pixels, 24 bits, bottom-up, rows padded to 4 bytes, every byte of
// every pixel `value`.
inline Bytes Bmp24(int32_t width, int32_t height, uint8_t value)
{
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixels = row * static_cast<uint32_t>(height);
    Bytes b = {'B', 'M'};
    Put32(b, 14 + 40 + pixels);  // file size
    Put32(b, 0);
    Put32(b, 14 + 40);  // offset of the pixels
    Put32(b, 40);       // BITMAPINFOHEADER
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(height));
    Put16(b, 1);                              // planes
    Put16(b, 24);                             // bits per pixel
    for (int i = 0; i < 6; ++i) Put32(b, 0);  // no compression, sizes and palette left to the reader
    for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y) {
        b.insert(b.end(), static_cast<size_t>(width) * 3, value);
        b.insert(b.end(), row - static_cast<uint32_t>(width) * 3, 0);
    }
    return b;
}

}  // namespace testbytes
