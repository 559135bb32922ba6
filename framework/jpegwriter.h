// Screenshots as JPEG files: the screen's pixels turned into packed RGB, and a baseline JPEG
// encoder of our own (JFIF, YCbCr with 2x2-subsampled chroma, the standard quantisation tables
// scaled by the quality and the standard Huffman tables). Everything here is plain arithmetic on
// buffers the caller owns; the desktop capture and the message to the user live in
// framework/win32/jpegfile.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Pixel layouts of a 16-bit screen (the masks of red, green and blue).
struct PixelMasks16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
constexpr PixelMasks16 kMasks555 = {0x7C00, 0x03E0, 0x001F};
constexpr PixelMasks16 kMasks565 = {0xF800, 0x07E0, 0x001F};

// A 5-bit component widened to 8 bits: 0 stays 0, 31 becomes 255, any other k becomes 8k + 8.
uint8_t Widen5(unsigned k);
// A 6-bit component the same way: 0, 63 becomes 255, any other k becomes 4k + 4.
uint8_t Widen6(unsigned k);

// Rows of 32-bit pixels (blue, green, red, unused) `stride` bytes apart into packed RGB rows of
// 3 x width bytes, in the same row order. False for sizes that do not fit the buffers' arithmetic.
bool ConvertRows32(const uint8_t* source, size_t stride, int width, int height, uint8_t* rgb);
// Rows of little-endian 16-bit pixels `stride` bytes apart (rows are padded to 4 bytes, so an odd
// width leaves two bytes at the end of each row) into packed RGB. Masks other than 5-5-5 and
// 5-6-5 are refused.
bool ConvertRows16(const uint8_t* source, size_t stride, int width, int height, PixelMasks16 masks, uint8_t* rgb);

// The output of the encoder: a callback that takes bytes; false stops the encoding.
class JpegSink {
public:
    virtual ~JpegSink() = default;
    virtual bool Write(const uint8_t* bytes, size_t count) = 0;
};

class VectorJpegSink : public JpegSink {
public:
    bool Write(const uint8_t* bytes, size_t count) override
    {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    }
    std::vector<uint8_t> data;
};

// Encodes packed RGB rows (3 x width bytes each) as a baseline JPEG of the given quality (1 to
// 100; values outside are brought inside). `rows` points at the row that becomes the picture's
// top; the next row down lies `rowStep` bytes further (negative for a bottom-up buffer). False
// for a width or height outside 1 to 65535 or when the sink refuses bytes.
bool EncodeBaselineJpeg(const uint8_t* rows, ptrdiff_t rowStep, int width, int height, int quality, JpegSink* sink);

// The luminance (0) or chrominance (1) quantisation table for a quality, in natural order, as
// the encoder writes it.
void JpegQuantTable(int which, int quality, uint8_t out[64]);

enum class JpegWriteResult {
    kWritten,
    kNoBuffer,    // null pixels: nothing happens
    kBadSize,     // width or height outside 1 to 65535
    kCannotOpen,  // the file cannot be created (its folder is missing, a folder has its name, ...)
    kWriteFailed  // writing or closing failed (a full disk): the partial file is removed
};

// Writes a bottom-up packed RGB buffer (the last row is the picture's top) to the file.
JpegWriteResult WriteRgbJpegFile(const std::string& path, const uint8_t* rgb, int width, int height, int quality);
