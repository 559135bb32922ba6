// PNG: every colour type and bit depth, interlaced or not, with PLTE and tRNS; sixteen-bit
// samples keep their high byte. The zlib stream of the IDAT chunks is inflated by zlib.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/resource/picture_codecs.h"

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Deflate turns at most 2 bits into 258 bytes: no zlib stream inflates more than 1032 times its
// size. A picture that needs more filtered bytes than that cannot be in the file.
const uint64_t kInflateRatio = 1032;

// Adam7's passes: first column, first row, column step, row step.
const uint8_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
const uint8_t kWholePass[4] = {0, 0, 1, 1};

int Channels(uint8_t colourType) {
    switch (colourType) {
    case 0: return 1;  // grey
    case 2: return 3;  // red, green, blue
    case 3: return 1;  // palette index
    case 4: return 2;  // grey, alpha
    case 6: return 4;  // red, green, blue, alpha
    default: return 0;
    }
}

bool DepthAllowed(uint8_t colourType, uint8_t depth) {
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

struct Png {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colourType = 0, interlace = 0;
    int channels = 0;
    uint8_t palette[256][4];  // red, green, blue, alpha
    uint32_t paletteEntries = 0;
    bool hasTransparency = false;
    uint16_t keyColour[3] = {0, 0, 0};  // tRNS of grey and true-colour pictures, raw samples
};

uint64_t RowBytes(uint64_t width, int bitsPerPixel) { return (width * uint64_t(bitsPerPixel) + 7) / 8; }

// Columns and rows of one pass (0 for an empty one).
void PassSize(const Png& png, const uint8_t* pass, uint64_t* columns, uint64_t* rows) {
    *columns = png.width > pass[0] ? (png.width - pass[0] + pass[2] - 1) / pass[2] : 0;
    *rows = png.height > pass[1] ? (png.height - pass[1] + pass[3] - 1) / pass[3] : 0;
    if (*columns == 0 || *rows == 0) *columns = *rows = 0;
}

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes the row filters of one pass in place (each row: filter byte, then rowBytes bytes).
bool Unfilter(uint8_t* data, uint64_t rows, uint64_t rowBytes, uint64_t bytesPerPixel) {
    const uint8_t* prior = nullptr;
    for (uint64_t y = 0; y < rows; ++y) {
        uint8_t* row = data + y * (rowBytes + 1);
        const uint8_t filter = row[0];
        uint8_t* cur = row + 1;
        if (filter > 4) return false;
        for (uint64_t x = 0; x < rowBytes; ++x) {
            const int a = x >= bytesPerPixel ? cur[x - bytesPerPixel] : 0;
            const int b = prior ? prior[x] : 0;
            const int c = prior && x >= bytesPerPixel ? prior[x - bytesPerPixel] : 0;
            switch (filter) {
            case 1: cur[x] = uint8_t(cur[x] + a); break;
            case 2: cur[x] = uint8_t(cur[x] + b); break;
            case 3: cur[x] = uint8_t(cur[x] + ((a + b) >> 1)); break;
            case 4: cur[x] = uint8_t(cur[x] + Paeth(a, b, c)); break;
            default: break;
            }
        }
        prior = cur;
    }
    return true;
}

// Sample `index` of a row (bit-packed below 8 bits, big-endian words at 16).
uint32_t Sample(const uint8_t* row, uint64_t index, uint8_t depth) {
    switch (depth) {
    case 16: return PictureBe16(row + 2 * index);
    case 8: return row[index];
    default: {
        const uint64_t bit = index * depth;
        const uint32_t shift = 8 - depth - uint32_t(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << depth) - 1);
    }
    }
}

// A raw sample as 8 bits: the high byte of 16-bit samples, small depths scaled up.
uint8_t To8(uint32_t sample, uint8_t depth) {
    switch (depth) {
    case 16: return uint8_t(sample >> 8);
    case 8: return uint8_t(sample);
    case 4: return uint8_t(sample * 17);
    case 2: return uint8_t(sample * 85);
    default: return uint8_t(sample * 255);
    }
}

// Writes the pixels of one unfiltered pass into the picture.
void StorePass(const Png& png, const uint8_t* data, const uint8_t* pass, uint64_t columns, uint64_t rows,
               uint8_t* pixels) {
    const uint64_t rowBytes = RowBytes(columns, png.channels * png.depth);
    for (uint64_t y = 0; y < rows; ++y) {
        const uint8_t* row = data + y * (rowBytes + 1) + 1;
        const uint64_t py = pass[1] + y * pass[3];
        for (uint64_t x = 0; x < columns; ++x) {
            const uint64_t px = pass[0] + x * pass[2];
            uint8_t* out = pixels + 4 * (py * png.width + px);
            const uint64_t s = x * png.channels;
            switch (png.colourType) {
            case 0: {
                const uint32_t grey = Sample(row, s, png.depth);
                out[0] = out[1] = out[2] = To8(grey, png.depth);
                out[3] = png.hasTransparency && grey == png.keyColour[0] ? 0 : 255;
                break;
            }
            case 2: {
                const uint32_t r = Sample(row, s, png.depth), g = Sample(row, s + 1, png.depth),
                               b = Sample(row, s + 2, png.depth);
                out[0] = To8(r, png.depth);
                out[1] = To8(g, png.depth);
                out[2] = To8(b, png.depth);
                out[3] = png.hasTransparency && r == png.keyColour[0] && g == png.keyColour[1] &&
                                 b == png.keyColour[2]
                             ? 0
                             : 255;
                break;
            }
            case 3: std::memcpy(out, png.palette[Sample(row, s, png.depth) & 0xff], 4); break;
            case 4:
                out[0] = out[1] = out[2] = To8(Sample(row, s, png.depth), png.depth);
                out[3] = To8(Sample(row, s + 1, png.depth), png.depth);
                break;
            default:
                for (int c = 0; c < 4; ++c) out[c] = To8(Sample(row, s + c, png.depth), png.depth);
                break;
            }
        }
    }
}

// Inflates exactly `want` bytes from the zlib stream; false when it holds fewer or is broken.
bool Inflate(const std::vector<uint8_t>& stream, uint8_t* out, uint64_t want) {
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out;
    z.avail_out = uInt(want);
    int rc = Z_OK;
    while (z.avail_out > 0 && rc == Z_OK) rc = inflate(&z, Z_NO_FLUSH);
    const bool whole = z.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR);
    inflateEnd(&z);
    return whole;
}

}  // namespace

bool PngTransparencyFits(uint8_t colourType, uint32_t paletteEntries, uint32_t length) {
    switch (colourType) {
    case 0: return length == 2;  // a grey sample
    case 2: return length == 6;  // red, green and blue samples
    case 3: return paletteEntries > 0 && length > 0 && length <= paletteEntries;  // after PLTE
    default: return false;  // a picture with an alpha channel has no key colour
    }
}

bool DecodePng(const uint8_t* p, uint32_t n, uint64_t maxBytes, DecodedPicture* out) {
    if (!p || !out || n < 8 || std::memcmp(p, kSignature, 8) != 0) return false;
    Png png;
    std::memset(png.palette, 0, sizeof(png.palette));
    for (auto& entry : png.palette) entry[3] = 255;
    std::vector<uint8_t> stream;
    bool header = false, ended = false, seenData = false;
    uint64_t i = 8;
    while (i + 12 <= n && !ended) {
        const uint32_t len = PictureBe32(p + i);
        const uint8_t* type = p + i + 4;
        const uint8_t* data = p + i + 8;
        if (len > 0x7fffffffu || i + 12 + uint64_t(len) > n) return false;
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (header == isHeader) return false;  // IHDR first, and only once
        if (isHeader) {
            if (len != 13) return false;
            png.width = PictureBe32(data);
            png.height = PictureBe32(data + 4);
            png.depth = data[8];
            png.colourType = data[9];
            png.interlace = data[12];
            png.channels = Channels(png.colourType);
            if (png.width == 0 || png.height == 0 || png.width > 0xffff || png.height > 0xffff ||
                !DepthAllowed(png.colourType, png.depth) || data[10] != 0 || data[11] != 0 ||
                png.interlace > 1)
                return false;
            header = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (seenData || len == 0 || len % 3 != 0 || len > 768) return false;
            png.paletteEntries = len / 3;
            for (uint32_t e = 0; e < png.paletteEntries; ++e) std::memcpy(png.palette[e], data + 3 * e, 3);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            // An ancillary chunk's fault costs that chunk: a tRNS after the pixels, repeated, or
            // not fitting the colour type or palette is passed over and the picture kept.
            if (!seenData && !png.hasTransparency &&
                PngTransparencyFits(png.colourType, png.paletteEntries, len)) {
                if (png.colourType == 3) {
                    for (uint32_t e = 0; e < len; ++e) png.palette[e][3] = data[e];
                } else {
                    for (int c = 0; c < png.channels; ++c)
                        png.keyColour[c] = uint16_t(PictureBe16(data + 2 * c));
                }
                png.hasTransparency = true;
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (png.colourType == 3 && png.paletteEntries == 0) return false;
            seenData = true;
            stream.insert(stream.end(), data, data + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            return false;  // a critical chunk this decoder does not know
        }
        i += 12 + uint64_t(len);
    }
    if (!ended || !seenData) return false;  // a cut file
    if (uint64_t(png.width) * png.height * 4 > maxBytes) return false;

    const int bitsPerPixel = png.channels * png.depth;
    const uint64_t bytesPerPixel = bitsPerPixel >= 8 ? uint64_t(bitsPerPixel / 8) : 1;
    const int passCount = png.interlace ? 7 : 1;
    uint64_t filtered = 0;
    for (int k = 0; k < passCount; ++k) {
        uint64_t columns, rows;
        PassSize(png, png.interlace ? kPasses[k] : kWholePass, &columns, &rows);
        if (rows) filtered += rows * (1 + RowBytes(columns, bitsPerPixel));
    }
    if (filtered > uint64_t(stream.size()) * kInflateRatio + kInflateRatio) return false;

    std::vector<uint8_t> raw(size_t(filtered), 0);
    if (!Inflate(stream, raw.data(), filtered)) return false;
    std::vector<uint8_t> pixels(size_t(uint64_t(png.width) * png.height * 4), 0);
    uint64_t at = 0;
    for (int k = 0; k < passCount; ++k) {
        const uint8_t* pass = png.interlace ? kPasses[k] : kWholePass;
        uint64_t columns, rows;
        PassSize(png, pass, &columns, &rows);
        if (!rows) continue;
        const uint64_t rowBytes = RowBytes(columns, bitsPerPixel);
        if (!Unfilter(raw.data() + at, rows, rowBytes, bytesPerPixel)) return false;
        StorePass(png, raw.data() + at, pass, columns, rows, pixels.data());
        at += rows * (rowBytes + 1);
    }

    out->format = PictureFormat::kPng;
    out->width = png.width;
    out->height = png.height;
    // A key colour makes pixels clear without an alpha channel; a palette's alphas are one.
    out->alphaValid = png.colourType == 4 || png.colourType == 6 || (png.colourType == 3 && png.hasTransparency);
    out->frameCount = 0;
    out->pixels.swap(pixels);
    out->delaysMs.clear();
    return true;
}
