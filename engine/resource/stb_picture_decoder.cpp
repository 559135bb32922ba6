// The picture decoder of both builds, on stb_image (PNG, JPEG, GIF, BMP, TGA, from memory);
// pictures stored with a palette (PNG of colour type 3, GIF, BMP up to 8 bits) keep it.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wtype-limits"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 65535
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Number of frames of a GIF, counted from its block structure without decoding; -1 when the
// structure runs past the data. Lets the decoder refuse animations too large to hold.
int CountGifFrames(const uint8_t* p, uint32_t n) {
    if (n < 13) return -1;
    uint64_t i = 13;
    if (p[10] & 0x80) i += 3u * (2u << (p[10] & 7));  // global colour table
    auto skipSubBlocks = [&]() {
        while (i < n) {
            uint8_t len = p[i++];
            if (len == 0) return true;
            i += len;
        }
        return false;
    };
    int frames = 0;
    while (i < n) {
        uint8_t b = p[i++];
        if (b == 0x3B) return frames;
        if (b == 0x21) {
            if (++i > n || !skipSubBlocks()) return -1;  // label, then data
        } else if (b == 0x2C) {
            if (i + 9 > n) return -1;
            uint8_t flags = p[i + 8];
            i += 9;
            if (flags & 0x80) i += 3u * (2u << (flags & 7));  // local colour table
            if (++i > n || !skipSubBlocks()) return -1;      // code size, then data
            ++frames;
        } else {
            return frames;  // anything else ends the picture for the decoder too
        }
    }
    return frames;
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// Palette entries of a picture stored with one, as red, green, blue, alpha (the alpha its
// pixels decode with), and the transparent index; false for true-colour pictures.
struct FilePalette {
    std::vector<uint8_t> rgba;
    int32_t transparent = -1;
    bool transparentIsBlank = false;  // pixels of the transparent index decode as 0, 0, 0, 0
};

// PNG of colour type 3: the PLTE entries, alphas from tRNS.
bool PngPalette(const uint8_t* p, uint32_t n, FilePalette* out) {
    if (n < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
    uint64_t i = 8;
    bool paletted = false;
    std::vector<uint8_t> alphas;
    while (i + 12 <= n) {
        uint32_t len = Be32(p + i);
        const uint8_t* type = p + i + 4;
        const uint8_t* data = p + i + 8;
        if (i + 12 + uint64_t(len) > n) return false;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (len < 13) return false;
            paletted = data[9] == 3;
            if (!paletted) return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (!paletted || len % 3 != 0 || len == 0 || len > 768) return false;
            out->rgba.clear();
            for (uint32_t e = 0; e < len / 3; ++e)
                out->rgba.insert(out->rgba.end(), {data[3 * e], data[3 * e + 1], data[3 * e + 2], 255});
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            alphas.assign(data, data + len);
        } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        i += 12 + uint64_t(len);
    }
    if (!paletted || out->rgba.empty()) return false;
    for (size_t e = 0; e < alphas.size() && e < out->rgba.size() / 4; ++e) out->rgba[4 * e + 3] = alphas[e];
    return true;
}

// GIF: the first picture's colour table (its local one, else the global one) and the
// transparent index of its graphic control block. Pixels left open decode as 0, 0, 0, 0.
bool GifPalette(const uint8_t* p, uint32_t n, FilePalette* out) {
    if (n < 13) return false;
    const uint8_t* table = nullptr;
    uint32_t entries = 0;
    uint64_t i = 13;
    if (p[10] & 0x80) {
        entries = 2u << (p[10] & 7);
        table = p + 13;
        i += 3u * entries;
    }
    int32_t transparent = -1;
    while (i < n) {
        uint8_t b = p[i++];
        if (b == 0x21) {
            if (i >= n) return false;
            uint8_t label = p[i++];
            if (label == 0xF9 && i + 5 <= n && p[i] >= 4)
                transparent = (p[i + 1] & 1) ? int32_t(p[i + 4]) : -1;
            while (i < n && p[i] != 0) i += 1u + p[i];  // sub-blocks
            ++i;
        } else if (b == 0x2C) {
            if (i + 9 > n) return false;
            uint8_t flags = p[i + 8];
            if (flags & 0x80) {
                entries = 2u << (flags & 7);
                table = p + i + 9;
            }
            break;
        } else {
            return false;
        }
    }
    if (!table || uint64_t(table - p) + 3u * entries > n) return false;
    out->rgba.clear();
    for (uint32_t e = 0; e < entries; ++e)
        out->rgba.insert(out->rgba.end(), {table[3 * e], table[3 * e + 1], table[3 * e + 2], 255});
    if (transparent >= int32_t(entries)) transparent = -1;
    out->transparent = transparent;
    out->transparentIsBlank = true;
    return true;
}

// BMP of 1, 4 or 8 bits per pixel: the colour table after the header.
bool BmpPalette(const uint8_t* p, uint32_t n, FilePalette* out) {
    if (n < 26 || p[0] != 'B' || p[1] != 'M') return false;
    const uint32_t header = Le32(p + 14);
    uint32_t bits, entries, entryBytes;
    if (header == 12) {
        bits = Le16(p + 24);
        entries = bits <= 8 ? 1u << bits : 0;
        entryBytes = 3;
    } else {
        if (header < 40 || n < 54) return false;
        bits = Le16(p + 28);
        entries = Le32(p + 46);
        if (entries == 0 && bits <= 8) entries = 1u << bits;
        entryBytes = 4;
    }
    if (bits > 8 || entries == 0 || entries > 256) return false;
    const uint64_t at = 14 + uint64_t(header);
    if (at + uint64_t(entries) * entryBytes > n) return false;
    out->rgba.clear();
    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* c = p + at + uint64_t(e) * entryBytes;
        out->rgba.insert(out->rgba.end(), {c[2], c[1], c[0], 255});
    }
    return true;
}

// Tells every decoded pixel by the index of its palette entry (the first of equal entries).
// Leaves the picture true colour when a pixel matches no entry (e.g. a later GIF frame with a
// colour table of its own).
void FindIndices(const FilePalette& pal, DecodedPicture* out) {
    const size_t entries = pal.rgba.size() / 4;
    std::unordered_map<uint32_t, uint8_t> byKey;
    for (size_t e = 0; e < entries; ++e) {
        uint32_t key = 0;
        if (!(pal.transparentIsBlank && int32_t(e) == pal.transparent)) std::memcpy(&key, &pal.rgba[4 * e], 4);
        byKey.emplace(key, uint8_t(e));  // the first of equal entries stays
    }
    const size_t pixels = out->pixels.size() / 4;
    std::vector<uint8_t> indices(pixels);
    uint32_t lastKey = 0;
    int last = -1;
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t key;
        std::memcpy(&key, &out->pixels[4 * i], 4);
        if (last < 0 || key != lastKey) {
            auto it = byKey.find(key);
            if (it == byKey.end()) return;
            last = it->second;
            lastKey = key;
        }
        indices[i] = uint8_t(last);
    }
    out->palette.clear();
    for (size_t e = 0; e < entries; ++e)
        out->palette.insert(out->palette.end(), pal.rgba.begin() + 4 * e, pal.rgba.begin() + 4 * e + 3);
    out->indices.swap(indices);
    out->transparentIndex = pal.transparent;
}

// A picture stored with a palette keeps it: PNG of colour type 3, GIF and BMP up to 8 bits.
void RecoverPalette(const uint8_t* bytes, uint32_t length, const char* extension,
                    DecodedPicture* out) {
    FilePalette pal;
    bool found = false;
    if (std::strcmp(extension, ".png") == 0) {
        found = PngPalette(bytes, length, &pal);
        if (found) {
            // Entries that are wholly clear or wholly opaque make a transparent index (one clear
            // entry) rather than an alpha channel; anything else keeps the alpha.
            int clear = 0, partial = 0, first = -1;
            for (size_t e = 0; e < pal.rgba.size() / 4; ++e) {
                uint8_t a = pal.rgba[4 * e + 3];
                if (a == 0 && clear++ == 0) first = int(e);
                if (a != 0 && a != 255) ++partial;
            }
            if (partial == 0 && clear <= 1) {
                out->alphaValid = false;
                pal.transparent = first;
            }
        }
    } else if (std::strcmp(extension, ".gif") == 0) {
        found = GifPalette(bytes, length, &pal);
    } else if (std::strcmp(extension, ".bmp") == 0) {
        found = BmpPalette(bytes, length, &pal);
    }
    if (found && !pal.rgba.empty() && pal.rgba.size() <= 256 * 4) FindIndices(pal, out);
}

// Uncompressed BMP and TGA pictures must hold all their rows: the decoder would fill a cut
// file's missing rows with zeros and hand over a damaged picture as if it were whole.
bool RawRowsPresent(const uint8_t* p, uint32_t n, const char* extension, int w, int h) {
    if (n >= 34 && p[0] == 'B' && p[1] == 'M') {
        const uint32_t header = Le32(p + 14);
        if (header < 40) return true;  // the old core header: left to the decoder
        const uint32_t bits = Le16(p + 28), compression = Le32(p + 30);
        if (compression != 0 && compression != 3) return true;  // run-length coded
        const uint64_t row = (uint64_t(w) * bits + 31) / 32 * 4;
        return uint64_t(Le32(p + 10)) + row * uint64_t(h) <= n;
    }
    if (extension && std::strcmp(extension, ".tga") == 0 && n >= 18) {
        const uint8_t type = p[2];
        if (type != 1 && type != 2 && type != 3) return true;  // run-length coded
        const uint64_t mapBytes = p[1] ? uint64_t(Le16(p + 5)) * ((p[7] + 7u) / 8u) : 0;
        const uint64_t pixelBytes = (p[16] + 7u) / 8u;
        return 18u + uint64_t(p[0]) + mapBytes + uint64_t(w) * uint64_t(h) * pixelBytes <= n;
    }
    return true;
}

class StbPictureDecoder : public PictureDecoder {
public:
    bool Decode(const uint8_t* bytes, uint32_t length, const char* extension,
                DecodedPicture* out) override {
        if (!bytes || !out || length == 0 || length > 0x7fffffffu) return false;
        int w = 0, h = 0, comp = 0;
        if (!stbi_info_from_memory(bytes, int(length), &w, &h, &comp)) return false;
        // Refuse pictures whose decoded form would not fit the engine's limits before decoding.
        if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) * 4 > kPpsMaxDecodedBytes) return false;
        if (!RawRowsPresent(bytes, length, extension, w, h)) return false;
        const bool gif = extension && std::strcmp(extension, ".gif") == 0;
        if (gif) {
            int counted = CountGifFrames(bytes, length);
            if (counted <= 0 ||
                uint64_t(w) * uint64_t(h) * 4 * uint64_t(counted) > kPpsMaxDecodedBytes)
                return false;
            int* delays = nullptr;
            int frames = 0;
            stbi_uc* data = stbi_load_gif_from_memory(bytes, int(length), &delays, &w, &h, &frames,
                                                      &comp, 4);
            if (!data) return false;
            uint64_t size = uint64_t(w) * h * 4 * uint64_t(frames > 0 ? frames : 1);
            if (frames <= 0 || size > kPpsMaxDecodedBytes) {
                stbi_image_free(data);
                std::free(delays);
                return false;
            }
            out->width = uint32_t(w);
            out->height = uint32_t(h);
            out->alphaValid = false;  // a GIF has a transparent index, not an alpha channel
            out->frameCount = frames > 1 ? uint32_t(frames) : 0;
            out->pixels.assign(data, data + size);
            out->delaysMs.clear();
            for (int i = 0; i < frames; ++i) out->delaysMs.push_back(delays ? uint32_t(delays[i] < 0 ? 0 : delays[i]) : 0);
            stbi_image_free(data);
            std::free(delays);
            RecoverPalette(bytes, length, extension, out);
            return true;
        }
        stbi_uc* data = stbi_load_from_memory(bytes, int(length), &w, &h, &comp, 4);
        if (!data) return false;
        out->width = uint32_t(w);
        out->height = uint32_t(h);
        out->alphaValid = comp == 2 || comp == 4;
        out->frameCount = 0;
        out->pixels.assign(data, data + size_t(w) * h * 4);
        out->delaysMs.clear();
        stbi_image_free(data);
        if (extension) RecoverPalette(bytes, length, extension, out);
        return true;
    }
};

}  // namespace

PictureDecoder* DefaultPictureDecoder() {
    static StbPictureDecoder decoder;
    return &decoder;
}
