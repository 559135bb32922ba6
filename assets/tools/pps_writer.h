// Writer of the engine's .pps images and .quad palettes (native tools, tests, benchmarks).
//
// Header only: include it and link zlib. Every variant the engine's reader accepts can be made:
// codecs 1 to 6 (and the not-coded 0, 2 and above 6), indexed frames with or without alpha,
// colour frames with or without alpha, codec-6 frames that mix zlib and run-length coding,
// frames with durations, the trailer word, a local palette or a named global palette (or a name
// next to the local flag), a transparent index. Frames are given in their decoded layout (what
// the reader produces).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ppswriter {

using Bytes = std::vector<uint8_t>;

enum class Layout {
    Indexed,       // 1 byte per pixel: palette index
    IndexedAlpha,  // 2 bytes per pixel: index, alpha
    Colour,        // 4 bytes per pixel: blue, green, red, (alpha ignored: the reader makes 255)
    ColourAlpha,   // 4 bytes per pixel: blue, green, red, alpha
};

inline uint32_t BytesPerPixel(Layout layout) {
    switch (layout) {
    case Layout::Indexed: return 1;
    case Layout::IndexedAlpha: return 2;
    default: return 4;
    }
}

struct Frame {
    Bytes pixels;             // width x height pixels in the image's layout
    uint32_t duration = 100;  // milliseconds (written always, kept by the reader with durations)
    int zlibPart1 = -1;       // codec 6: 1 zlib, 0 run-length for this frame; -1 the image's choice
};

struct Image {
    uint16_t width = 0;
    uint16_t height = 0;
    Layout layout = Layout::ColourAlpha;
    uint8_t codec = 6;          // 1 raw, 2 not coded, 3 run-length, 4 run-length + zlib alpha,
                                // 5 zlib, 6 run-length or zlib part 1 + zlib alpha
    bool zlibPart1 = true;      // codec 6: part 1 zlib (frame flag 0x20) or run-length
    std::string globalPalette;  // non-empty: image flag 2 with this name (up to 32 bytes)
    Bytes localPalette;         // indexed without a global name: red, green, blue per entry
    uint16_t paletteCount = 0;  // 0: taken from the local palette (or 256 for a global one)
    bool transparent = false;   // image flag 1
    uint32_t transparentIndex = 0;
    bool durations = false;  // image flag 0x10
    bool trailer = false;    // image flag 0x20
    uint16_t trailerHigh = 0;
    uint16_t trailerLow = 0;
    uint32_t extraFlags = 0;  // or'ed into the header's image flags as they stand (e.g. 4
                              // next to 2); the rest of the file follows the fields above
    std::vector<Frame> frames;
};

// -- little-endian output ---------------------------------------------------------------------

inline void Put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void Set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// -- run-length coding ------------------------------------------------------------------------
// A control byte c: count n = c >> 2 (0..63) and kind c & 3: 0 run, 1 literal, 2 long run,
// 3 long literal; long kinds take a second byte b and count b * 64 + n (up to 16383).
// Units are bytes (index and alpha planes) or 3-byte pixels (colour planes).

inline void PutControl(Bytes& out, uint32_t count, uint32_t kind) {
    if (count < 64) {
        out.push_back(uint8_t((count << 2) | kind));
    } else {
        out.push_back(uint8_t(((count % 64) << 2) | (kind + 2)));
        out.push_back(uint8_t(count / 64));
    }
}

inline Bytes EncodeRle(const uint8_t* data, size_t units, size_t unit) {
    const size_t kMax = 16383;
    Bytes out;
    size_t i = 0, literalStart = 0;
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(data + a * unit, data + b * unit, unit) == 0;
    };
    auto flushLiteral = [&](size_t end) {
        while (literalStart < end) {
            size_t n = end - literalStart;
            if (n > kMax) n = kMax;
            PutControl(out, uint32_t(n), 1);
            out.insert(out.end(), data + literalStart * unit, data + (literalStart + n) * unit);
            literalStart += n;
        }
    };
    while (i < units) {
        size_t run = 1;
        while (i + run < units && run < kMax && same(i, i + run)) ++run;
        if (run >= 3) {
            flushLiteral(i);
            PutControl(out, uint32_t(run), 0);
            out.insert(out.end(), data + i * unit, data + (i + 1) * unit);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flushLiteral(units);
    return out;
}

inline Bytes EncodeRleBytes(const uint8_t* data, size_t count) {
    return EncodeRle(data, count, 1);
}
inline Bytes EncodeRlePixels(const uint8_t* data, size_t pixels) {
    return EncodeRle(data, pixels, 3);
}

inline Bytes Deflate(const uint8_t* data, size_t size, int level = 6) {
    uLongf bound = compressBound(uLong(size));
    Bytes out(bound ? bound : 1);
    uLongf length = bound;
    uint8_t dummy = 0;
    if (compress2(out.data(), &length, size ? data : &dummy, uLong(size), level) != Z_OK)
        return Bytes();
    out.resize(length);
    return out;
}

// -- .pps ---------------------------------------------------------------------------------------

inline uint32_t ImageFlags(const Image& img) {
    uint32_t flags = 0;
    bool indexed = img.layout == Layout::Indexed || img.layout == Layout::IndexedAlpha;
    if (img.transparent) flags |= 1;
    if (indexed && !img.globalPalette.empty()) flags |= 2;
    if (indexed && img.globalPalette.empty()) flags |= 4;
    if (img.layout == Layout::IndexedAlpha || img.layout == Layout::ColourAlpha) flags |= 8;
    if (img.durations) flags |= 0x10;
    if (img.trailer) flags |= 0x20;
    return flags | img.extraFlags;
}

// Encodes one frame's two parts and its frame flags.
inline void EncodeFrame(const Image& img, const Frame& frame, Bytes& part1, Bytes& part2,
                        uint32_t& frameFlags) {
    const size_t p = size_t(img.width) * img.height;
    const bool indexed = img.layout == Layout::Indexed || img.layout == Layout::IndexedAlpha;
    const bool alpha = img.layout == Layout::IndexedAlpha || img.layout == Layout::ColourAlpha;
    frameFlags = (indexed ? 1u : 0u) | (alpha ? 4u : 0u);
    part1.clear();
    part2.clear();
    if (img.codec == 1) {
        part1 = frame.pixels;
        if (img.layout == Layout::Colour)
            for (size_t i = 0; i < p; ++i) part1[4 * i + 3] = 255;
        return;
    }
    if (img.codec < 3 || img.codec > 6) return;  // not coded: the reader leaves zeros
    Bytes first, a;
    if (indexed) {
        first.resize(p);
        if (alpha) a.resize(p);
        for (size_t i = 0; i < p; ++i) {
            first[i] = frame.pixels[i * (alpha ? 2 : 1)];
            if (alpha) a[i] = frame.pixels[2 * i + 1];
        }
    } else {
        first.resize(3 * p);
        if (alpha) a.resize(p);
        for (size_t i = 0; i < p; ++i) {
            std::memcpy(&first[3 * i], &frame.pixels[4 * i], 3);
            if (alpha) a[i] = frame.pixels[4 * i + 3];
        }
    }
    auto rle = [&](const Bytes& plane, bool pixels) {
        return pixels ? EncodeRlePixels(plane.data(), plane.size() / 3)
                      : EncodeRleBytes(plane.data(), plane.size());
    };
    switch (img.codec) {
    case 3:
        part1 = rle(first, !indexed);
        if (alpha) part2 = rle(a, false);
        break;
    case 4:
        part1 = rle(first, !indexed);
        if (alpha) part2 = Deflate(a.data(), a.size());
        break;
    case 5:
        part1 = Deflate(first.data(), first.size());
        if (alpha) part2 = Deflate(a.data(), a.size());
        break;
    default:  // 6
        if (frame.zlibPart1 >= 0 ? frame.zlibPart1 != 0 : img.zlibPart1) {
            frameFlags |= 0x20;
            part1 = Deflate(first.data(), first.size());
        } else {
            part1 = rle(first, !indexed);
        }
        if (alpha) part2 = Deflate(a.data(), a.size());
        break;
    }
}

// The whole file; empty when the image is inconsistent (a frame of the wrong size).
inline Bytes EncodePps(const Image& img) {
    const uint32_t bpp = BytesPerPixel(img.layout);
    const uint32_t frameBytes = uint32_t(img.width) * img.height * bpp;
    for (const Frame& f : img.frames)
        if (f.pixels.size() != frameBytes) return Bytes();
    const uint32_t flags = ImageFlags(img);
    uint16_t paletteCount = img.paletteCount;
    if (paletteCount == 0) {
        if (flags & 2) paletteCount = 256;
        else if (flags & 4) paletteCount = uint16_t(img.localPalette.size() / 3);
    }
    Bytes out;
    out.push_back('p');
    out.push_back('p');
    out.push_back('s');
    out.push_back(img.codec);
    Put32(out, flags);
    Put16(out, uint32_t(img.frames.size()));
    Put16(out, img.width);
    Put16(out, img.height);
    Put16(out, 0);
    Put32(out, img.transparentIndex);
    Put32(out, frameBytes * uint32_t(img.frames.size()));
    Put32(out, 0);
    Put16(out, paletteCount);
    Put16(out, 0);
    if (flags & 2) {
        char name[32] = {0};
        std::memcpy(name, img.globalPalette.data(),
                    img.globalPalette.size() < 32 ? img.globalPalette.size() : 32);
        out.insert(out.end(), name, name + 32);
    } else if (flags & 4) {
        Bytes pal(img.localPalette);
        pal.resize(size_t(paletteCount) * 3, 0);
        out.insert(out.end(), pal.begin(), pal.end());
    }
    Bytes part1, part2;
    for (const Frame& f : img.frames) {
        uint32_t frameFlags = 0;
        EncodeFrame(img, f, part1, part2, frameFlags);
        Put16(out, frameFlags);
        Put16(out, 0);
        Put32(out, f.duration);
        Put32(out, uint32_t(part1.size()));
        Put32(out, uint32_t(part2.size()));
        Put32(out, frameBytes);
        out.insert(out.end(), part1.begin(), part1.end());
        out.insert(out.end(), part2.begin(), part2.end());
    }
    if (img.trailer) Put32(out, (uint32_t(img.trailerHigh) << 16) | img.trailerLow);
    return out;
}

// -- .quad --------------------------------------------------------------------------------------

// name (up to 32 bytes), colours as red, green, blue; at most 256 entries are written.
inline Bytes EncodeQuad(const std::string& name, const Bytes& colours) {
    size_t count = colours.size() / 3;
    if (count > 256) count = 256;
    Bytes out(32, 0);
    std::memcpy(out.data(), name.data(), name.size() < 32 ? name.size() : 32);
    Put16(out, uint32_t(count));
    out.insert(out.end(), colours.begin(), colours.begin() + count * 3);
    return out;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace ppswriter
