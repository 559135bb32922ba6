// The picture decoder of both builds: the format is told by the file's content and each format
// has its decoder (picture_codecs.h); pictures stored with a palette (PNG of colour type 3, GIF,
// BMP up to 8 bits) keep it.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "engine/resource/picture_codecs.h"
#include "engine/resource/pps_reader.h"

namespace {

uint64_t g_sizeLimit = kPpsMaxDecodedBytes;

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
    bool paletted = false, seenTransparency = false;
    std::vector<uint8_t> alphas;
    while (i + 12 <= n) {
        uint32_t len = PictureBe32(p + i);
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
            // The decoder's rule: the first tRNS that fits the palette read before it.
            if (!seenTransparency && PngTransparencyFits(3, uint32_t(out->rgba.size() / 4), len)) {
                alphas.assign(data, data + len);
                seenTransparency = true;
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        i += 12 + uint64_t(len);
    }
    if (!paletted || out->rgba.empty()) return false;
    for (size_t e = 0; e < alphas.size() && e < out->rgba.size() / 4; ++e) out->rgba[4 * e + 3] = alphas[e];
    return true;
}

// GIF: the first picture's colour table (its local one, else the global one, else the default
// one) and the transparent index of its graphic control block. Pixels left open decode as
// 0, 0, 0, 0.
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
    if (!table) {
        table = GifDefaultColourTable();
        entries = kGifDefaultColourEntries;
    } else if (uint64_t(table - p) + 3u * entries > n) {
        return false;
    }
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
    const uint32_t header = PictureLe32(p + 14);
    uint32_t bits, entries, entryBytes;
    if (header == 12) {
        bits = PictureLe16(p + 24);
        entries = bits <= 8 ? 1u << bits : 0;
        entryBytes = 3;
    } else {
        if (header < 40 || n < 54) return false;
        bits = PictureLe16(p + 28);
        entries = PictureLe32(p + 46);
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
void RecoverPalette(const uint8_t* bytes, uint32_t length, DecodedPicture* out) {
    FilePalette pal;
    bool found = false;
    if (out->format == PictureFormat::kPng) {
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
    } else if (out->format == PictureFormat::kGif) {
        found = GifPalette(bytes, length, &pal);
    } else if (out->format == PictureFormat::kBmp) {
        found = BmpPalette(bytes, length, &pal);
    }
    if (found && !pal.rgba.empty() && pal.rgba.size() <= 256 * 4) FindIndices(pal, out);
}

class OwnPictureDecoder : public PictureDecoder {
public:
    // The extension does not choose the decoder: a file is read as what its content says it is.
    bool Decode(const uint8_t* bytes, uint32_t length, const char* /*extension*/,
                DecodedPicture* out) override {
        if (!bytes || !out || length == 0) return false;
        DecodedPicture pic;
        bool ok = false;
        switch (DetectPictureFormat(bytes, length)) {
        case PictureFormat::kPng: ok = DecodePng(bytes, length, g_sizeLimit, &pic); break;
        case PictureFormat::kBmp: ok = DecodeBmp(bytes, length, g_sizeLimit, &pic); break;
        case PictureFormat::kGif: ok = DecodeGif(bytes, length, g_sizeLimit, &pic); break;
        case PictureFormat::kJpeg: ok = DecodeJpeg(bytes, length, g_sizeLimit, &pic); break;
        case PictureFormat::kTga: ok = DecodeTga(bytes, length, g_sizeLimit, &pic); break;
        default: break;
        }
        if (!ok) return false;
        RecoverPalette(bytes, length, &pic);
        *out = std::move(pic);
        return true;
    }
};

}  // namespace

PictureFormat DetectPictureFormat(const uint8_t* p, uint32_t n) {
    if (!p) return PictureFormat::kUnknown;
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureFormat::kPng;
    if (n >= 2 && p[0] == 'B' && p[1] == 'M') return PictureFormat::kBmp;
    if (n >= 6 && std::memcmp(p, "GIF8", 4) == 0 && (p[4] == '7' || p[4] == '9') && p[5] == 'a')
        return PictureFormat::kGif;
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return PictureFormat::kJpeg;
    // A TGA has no signature: only a header that makes sense tells it.
    if (IsTgaHeader(p, n)) return PictureFormat::kTga;
    return PictureFormat::kUnknown;
}

PictureDecoder* DefaultPictureDecoder() {
    static OwnPictureDecoder decoder;
    return &decoder;
}

void SetPictureSizeLimit(uint64_t bytes) {
    g_sizeLimit = bytes == 0 || bytes > kPpsMaxDecodedBytes ? uint64_t(kPpsMaxDecodedBytes) : bytes;
}

uint64_t PictureSizeLimit() { return g_sizeLimit; }
