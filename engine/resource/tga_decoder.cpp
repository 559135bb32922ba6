// TGA: colour-mapped, true-colour and grey pictures, uncompressed or run-length coded (types 1,
// 2, 3, 9, 10, 11), in either row order and either column order. Fifteen- and sixteen-bit
// colours are 5-5-5 without alpha; a 32-bit colour and a 16-bit grey carry alpha.
#include <cstring>
#include <vector>

#include "engine/resource/picture_codecs.h"

namespace {

// A run-length packet holds at most 128 pixels.
const uint64_t kPixelsPerPacket = 128;

struct TgaHeader {
    uint32_t idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
    // Types 9, 10 and 11 are types 1, 2 and 3 with bit 3 set, so the mask gives both forms the
    // same kind: 10 & 7 = 2.
    uint32_t kind() const { return type & 7; }  // 1 colour-mapped, 2 true colour, 3 grey
    bool rle() const { return (type & 8) != 0; }
};

// Accepts only the type and depth pairs that Colour and DecodeTga can handle, so those do not
// check them again. On failure h may be partly filled.
bool ReadHeader(const uint8_t* p, uint32_t n, TgaHeader* h) {
    if (n < 18) return false;
    h->idLength = p[0];
    h->mapType = p[1];
    h->type = p[2];
    h->mapFirst = PictureLe16(p + 3);
    h->mapLength = PictureLe16(p + 5);
    h->mapBits = p[7];
    h->width = PictureLe16(p + 12);
    h->height = PictureLe16(p + 14);
    h->bits = p[16];
    h->descriptor = p[17];
    if (h->mapType > 1 || h->width == 0 || h->height == 0) return false;
    if (h->type != 1 && h->type != 2 && h->type != 3 && h->type != 9 && h->type != 10 && h->type != 11) return false;
    // Checked for true-colour and grey pictures too: a map they carry is not used, but its size is
    // needed to find the pixels behind it.
    if (h->mapType == 1 && h->mapBits != 8 && h->mapBits != 15 && h->mapBits != 16 && h->mapBits != 24 &&
        h->mapBits != 32)
        return false;
    switch (h->kind()) {
    case 1: return h->mapType == 1 && h->mapLength > 0 && (h->bits == 8 || h->bits == 16);
    case 2: return h->bits == 15 || h->bits == 16 || h->bits == 24 || h->bits == 32;
    default: return h->bits == 8 || h->bits == 16;
    }
}

// A stored colour of `bits` bits as red, green, blue, alpha.
void Colour(const uint8_t* c, uint32_t bits, bool grey, uint8_t* o) {
    if (grey) {
        o[0] = o[1] = o[2] = c[0];
        o[3] = bits == 16 ? c[1] : 255;
        return;
    }
    switch (bits) {
    case 8: o[0] = o[1] = o[2] = c[0]; o[3] = 255; break;
    case 15:
    case 16: {
        const uint32_t v = PictureLe16(c);
        // Five bits are stretched to eight: 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131. Bit
        // 15 is dropped.
        o[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        o[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        o[2] = uint8_t((v & 31) * 255 / 31);
        o[3] = 255;
        break;
    }
    case 24: o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; o[3] = 255; break;
    default: o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; o[3] = c[3]; break;
    }
}

}  // namespace

// TGA has no signature at its start, so this only tells that the header is plausible; whether the
// pixels are present is left to DecodeTga.
bool IsTgaHeader(const uint8_t* p, uint32_t n) {
    TgaHeader h;
    return p && ReadHeader(p, n, &h);
}

// out is written only after the last pixel has been read, so a failed call leaves it as it was.
bool DecodeTga(const uint8_t* p, uint32_t n, uint64_t maxBytes, DecodedPicture* out) {
    TgaHeader h;
    if (!p || !out || !ReadHeader(p, n, &h)) return false;
    const uint32_t mapEntryBytes = (h.mapBits + 7) / 8;
    const uint64_t mapStart = 18 + uint64_t(h.idLength);
    const uint64_t mapBytes = h.mapType ? uint64_t(h.mapLength) * mapEntryBytes : 0;
    uint64_t at = mapStart + mapBytes;
    // Also keeps the unsigned n - at further down from wrapping round.
    if (at > n) return false;
    const uint64_t count = uint64_t(h.width) * h.height;
    const uint32_t pixelBytes = (h.bits + 7) / 8;
    // Refuses the size before stored and pixels are allocated. Both sides are 16-bit values, so
    // the 64-bit product cannot overflow.
    if (count * 4 > maxBytes) return false;
    // The pixels must be in the file: all of them, or a packet for every 128 of them.
    if (!h.rle() && at + count * pixelBytes > n) return false;
    // 300 pixels need at least (300 + 127) / 128 = 3 packets, which at 24 bits is 3 * (1 + 3) = 12
    // bytes.
    if (h.rle() && (count + kPixelsPerPacket - 1) / kPixelsPerPacket * (1 + pixelBytes) > n - at) return false;

    std::vector<uint8_t> map;
    if (h.kind() == 1) {
        map.resize(size_t(h.mapLength) * 4);
        for (uint32_t e = 0; e < h.mapLength; ++e)
            Colour(p + mapStart + uint64_t(e) * mapEntryBytes, h.mapBits, false, &map[4 * e]);
    }
    // Stored pixels in file order: bottom row first unless bit 5 says top first.
    std::vector<uint8_t> stored(size_t(count) * 4);
    uint64_t done = 0;
    auto store = [&](const uint8_t* value) {
        uint8_t* o = &stored[size_t(done) * 4];
        if (h.kind() == 1) {
            // The map holds entries from mapFirst on: with mapFirst 16, index 20 takes entry 4.
            const uint32_t index = h.bits == 16 ? PictureLe16(value) : value[0];
            if (index >= h.mapFirst && index - h.mapFirst < h.mapLength)
                std::memcpy(o, &map[4 * (index - h.mapFirst)], 4);
            else
                std::memcpy(o, "\0\0\0\xff", 4);  // an index outside the map is black
        } else {
            Colour(value, h.bits, h.kind() == 3, o);
        }
        ++done;
    };
    while (done < count) {
        if (!h.rle()) {
            store(p + at);
            at += pixelBytes;
            continue;
        }
        if (at >= n) return false;
        const uint8_t packet = p[at++];
        // The low seven bits hold the run less one: 0x83 repeats one value 4 times, 0x03 is
        // followed by 4 separate values.
        const uint64_t run = (packet & 0x7f) + 1u;
        if (packet & 0x80) {
            if (pixelBytes > n - at) return false;
            // The done < count test cuts a run that goes past the last pixel; without it store
            // would write beyond the end of stored.
            for (uint64_t k = 0; k < run && done < count; ++k) store(p + at);
            at += pixelBytes;
        } else {
            if (run * pixelBytes > n - at) return false;  // a cut file
            for (uint64_t k = 0; k < run && done < count; ++k) store(p + at + k * pixelBytes);
            at += run * pixelBytes;
        }
    }
    std::vector<uint8_t> pixels(stored.size());
    const bool topFirst = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    for (uint32_t y = 0; y < h.height; ++y) {
        // In a bottom-first file of 3 rows, output row 0 comes from stored row 2.
        const uint32_t sy = topFirst ? y : h.height - 1 - y;
        for (uint32_t x = 0; x < h.width; ++x) {
            const uint32_t sx = rightToLeft ? h.width - 1 - x : x;
            std::memcpy(&pixels[(size_t(y) * h.width + x) * 4], &stored[(size_t(sy) * h.width + sx) * 4], 4);
        }
    }
    out->format = PictureFormat::kTga;
    out->width = h.width;
    out->height = h.height;
    // These are the cases in which Colour takes the alpha from the file instead of setting 255.
    out->alphaValid = (h.kind() == 2 && h.bits == 32) || (h.kind() == 3 && h.bits == 16) ||
                      (h.kind() == 1 && h.mapBits == 32);
    out->frameCount = 0;
    out->pixels.swap(pixels);
    out->delaysMs.clear();
    return true;
}
