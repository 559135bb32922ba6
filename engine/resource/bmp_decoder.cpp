// BMP: the OS/2 core header and the Windows headers of 40, 56, 108 and 124 bytes; 1, 4 and 8
// bits per pixel through the colour table, 16 and 32 bits through bit masks, 24 bits as blue,
// green, red. Run-length coded files are refused. Every row must be in the file. A pixel offset
// of 0 stands for the pixels right after the header and its tables.
#include <cstring>
#include <vector>

#include "engine/resource/picture_codecs.h"

namespace {

// One colour channel of a bit-masked pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        int top = 31;
        while (!((m >> top) & 1)) --top;
        width = top - shift + 1;
    }
    uint8_t Of(uint32_t pixel) const {
        if (!mask) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (width >= 8) return uint8_t(v >> (width - 8));
        return uint8_t(v * 255u / ((1u << width) - 1u));
    }
};

}  // namespace

bool DecodeBmp(const uint8_t* p, uint32_t n, uint64_t maxBytes, DecodedPicture* out) {
    if (!p || !out || n < 26 || p[0] != 'B' || p[1] != 'M') return false;
    uint32_t offset = PictureLe32(p + 10);
    const uint32_t header = PictureLe32(p + 14);
    if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124) return false;
    if (uint64_t(14) + header > n) return false;
    int64_t width, height;
    uint32_t planes, bits, compression = 0, colours = 0;
    if (header == 12) {
        width = PictureLe16(p + 18);
        height = PictureLe16(p + 20);
        planes = PictureLe16(p + 22);
        bits = PictureLe16(p + 24);
    } else {
        width = int32_t(PictureLe32(p + 18));
        height = int32_t(PictureLe32(p + 22));
        planes = PictureLe16(p + 26);
        bits = PictureLe16(p + 28);
        compression = PictureLe32(p + 30);
        colours = PictureLe32(p + 46);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff || planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return false;

    if (offset == 0) {
        // A writer that left the pixel offset out: the pixels follow the header, the bit masks
        // of a 40-byte header and the colour table (of 2^bits entries unless the header gives
        // its count; true-colour pictures may carry one too).
        const uint64_t masksBytes = header == 40 && compression == 3 ? 12 : 0;
        const uint64_t entries = colours && header != 12 ? colours : bits <= 8 ? (1u << bits) : 0;
        if (entries > 256) return false;
        offset = uint32_t(14 + header + masksBytes + entries * (header == 12 ? 3 : 4));
    }
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    if (bits == 16 || bits == 32) {
        if (compression == 0) {
            if (bits == 16) {
                masks[0] = 0x7c00;
                masks[1] = 0x03e0;
                masks[2] = 0x001f;
            } else {
                masks[0] = 0xff0000;
                masks[1] = 0xff00;
                masks[2] = 0xff;
                masks[3] = 0xff000000u;
            }
        } else {
            // The masks follow a 40-byte header, and are part of the longer ones.
            const int count = header == 40 ? 3 : 4;
            if (uint64_t(54) + 4u * uint32_t(count) > n) return false;
            for (int k = 0; k < count; ++k) masks[k] = PictureLe32(p + 54 + 4 * k);
            if (masks[0] == masks[1] && masks[1] == masks[2]) return false;
        }
    }
    uint8_t table[256][3];
    std::memset(table, 0, sizeof(table));
    if (bits <= 8) {
        const uint32_t entrySize = header == 12 ? 3 : 4;
        const uint64_t start = 14 + uint64_t(header);
        uint64_t entries = colours && header != 12 ? colours : (1u << bits);
        if (entries > 256) entries = 256;
        // The table ends where the pixels begin.
        const uint64_t room = offset > start ? (uint64_t(offset) - start) / entrySize : 0;
        if (entries > room) entries = room;
        if (entries == 0 || start + entries * entrySize > n) return false;
        for (uint64_t e = 0; e < entries; ++e) {
            const uint8_t* c = p + start + e * entrySize;
            table[e][0] = c[2];
            table[e][1] = c[1];
            table[e][2] = c[0];
        }
    }
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    if (uint64_t(width) * uint64_t(height) * 4 > maxBytes) return false;
    if (uint64_t(offset) + rowBytes * uint64_t(height) > n) return false;  // a cut file

    const Channel channels[4] = {Channel(masks[0]), Channel(masks[1]), Channel(masks[2]), Channel(masks[3])};
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    bool anyAlpha = false;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = p + offset + rowBytes * uint64_t(topDown ? y : height - 1 - y);
        uint8_t* o = &pixels[size_t(y) * size_t(width) * 4];
        for (int64_t x = 0; x < width; ++x, o += 4) {
            o[3] = 255;
            if (bits <= 8) {
                const uint64_t bit = uint64_t(x) * bits;
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                std::memcpy(o, table[index], 3);
            } else if (bits == 24) {
                o[0] = row[3 * x + 2];
                o[1] = row[3 * x + 1];
                o[2] = row[3 * x];
            } else {
                const uint32_t v = bits == 16 ? PictureLe16(row + 2 * x) : PictureLe32(row + 4 * x);
                for (int k = 0; k < 3; ++k) o[k] = channels[k].Of(v);
                if (masks[3]) {
                    o[3] = channels[3].Of(v);
                    anyAlpha = anyAlpha || o[3] != 0;
                }
            }
        }
    }
    // Many writers leave the fourth byte zero: an alpha plane with no pixel drawn is opaque.
    if (masks[3] && !anyAlpha)
        for (size_t k = 3; k < pixels.size(); k += 4) pixels[k] = 255;

    out->format = PictureFormat::kBmp;
    out->width = uint32_t(width);
    out->height = uint32_t(height);
    out->alphaValid = masks[3] != 0;
    out->frameCount = 0;
    out->pixels.swap(pixels);
    out->delaysMs.clear();
    return true;
}
