#include "engine/resource/image_decoder.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/resource/pps_reader.h"
#include "engine/resource/quad_palette.h"
#include "engine/util/fileutil.h"
#include "engine/util/hash.h"

namespace {

bool IsFormat(const char* ext, const char* what) { return ext && std::strcmp(ext, what) == 0; }

// Formats the decoder is asked for; the others of the extension table are refused.
bool KnownFormat(const char* ext) {
    static const char* const kFormats[] = {".gif", ".bmp", ".png", ".jpg", ".ico", ".tif",
                                           ".tga", ".mng", ".pcx", ".wbmp", ".wmf"};
    for (const char* f : kFormats)
        if (IsFormat(ext, f)) return true;
    return false;
}

}  // namespace

int DecodeImageFile(const char* file, const char* extension, ImageRecord* record) {
    if (!file) return 0;
    std::string path(file);  // the reader rewrites separators in place
    uint32_t length = 0;
    uint8_t* bytes = ReadFileWithSize(&path[0], &length);
    if (!bytes) return 0;
    int rc = DecodeImage(bytes, length, extension, record);
    std::free(bytes);
    return rc;
}

int DecodeImage(const uint8_t* bytes, uint32_t length, const char* extension, ImageRecord* record) {
    if (!bytes || !record || !KnownFormat(extension)) return 0;
    DecodedPicture pic;
    if (!DefaultPictureDecoder()->Decode(bytes, length, extension, &pic)) return 0;
    if (pic.width == 0 || pic.height == 0 || pic.width > 0xffff || pic.height > 0xffff) return 0;
    const uint32_t frames = pic.frameCount ? pic.frameCount : 1;
    if (frames > 0xffff) return 0;
    const uint64_t framePixels = uint64_t(pic.width) * pic.height;
    const uint64_t total = framePixels * frames * 4;
    if (total > PictureSizeLimit() || pic.pixels.size() < total) return 0;

    uint32_t flags = kImageTransparent;
    if (pic.alphaValid) flags |= kImageAlpha;
    uint32_t* durations = nullptr;
    if (frames > 1) {
        flags |= kImageDurations;
        durations = static_cast<uint32_t*>(std::calloc(frames, sizeof(uint32_t)));
        if (!durations) return 0;
        durations[0] = 100;
        for (uint32_t i = 1; i < frames; ++i) {
            uint32_t delay = i < pic.delaysMs.size() ? pic.delaysMs[i] : 0;
            // A frame without a delay would stall an animation: it shows for the default time.
            durations[i] = delay ? delay : 100;
        }
    }
    // GIF and PNG carry their own transparency; for the other formats magenta is the key.
    const bool ownKey = pic.format == PictureFormat::kGif || pic.format == PictureFormat::kPng;
    const size_t entries = pic.palette.size() / 3;
    if (entries >= 1 && entries <= 256 && pic.palette.size() % 3 == 0 &&
        pic.indices.size() >= framePixels * frames) {
        // A picture with a palette: 1 byte per pixel (the index), 2 with alpha (index, alpha).
        const uint32_t bpp = pic.alphaValid ? 2 : 1;
        const uint64_t bytes = framePixels * frames * bpp;
        uint8_t* pixels = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
        uint8_t* palette = static_cast<uint8_t*>(std::calloc(256 * 3, 1));  // room for any index
        if (!pixels || !palette) {
            std::free(pixels);
            std::free(palette);
            std::free(durations);
            return 0;
        }
        std::memcpy(palette, pic.palette.data(), pic.palette.size());
        int64_t transparent = -1;
        uint32_t colourKey = 0xff00ff;
        if (ownKey) {
            transparent = pic.transparentIndex >= 0 && size_t(pic.transparentIndex) < entries
                              ? pic.transparentIndex
                              : -1;
            colourKey = uint32_t(transparent);  // -1: no index is transparent
        } else {
            // The entry nearest to the key colour is transparent only when it is that colour.
            QuadPalette nearest;
            nearest.SetColours(palette, uint32_t(entries), "");
            int index = nearest.NearestOfColour(colourKey);
            const uint8_t* c = palette + 3 * index;
            if (c[0] == 0xff && c[1] == 0 && c[2] == 0xff) {
                transparent = index;
                colourKey = uint32_t(index);
            }
        }
        flags |= kImageOwnPalette;
        uint64_t keyed = 0;
        for (uint64_t i = 0; i < framePixels * frames; ++i) {
            const uint8_t index = pic.indices[size_t(i)];
            pixels[bpp * i] = index;
            if (bpp == 2) pixels[2 * i + 1] = pic.pixels[size_t(4 * i + 3)];
            if (index == transparent) ++keyed;
        }
        if (!pic.alphaValid && keyed == 0) flags &= ~kImageTransparent;
        record->width = static_cast<uint16_t>(pic.width);
        record->height = static_cast<uint16_t>(pic.height);
        record->pixels = pixels;
        record->pixelBytes = static_cast<uint32_t>(bytes);
        record->colourKey = colourKey;
        record->frameCount = static_cast<uint16_t>(frames);
        record->flags = flags;
        record->palette = palette;
        record->paletteCount = static_cast<uint16_t>(entries);
        record->frameDurations = durations;
        record->trailerHigh = 0;
        record->trailerLow = 0;
        return 1;
    }

    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(size_t(total)));
    if (!pixels) {
        std::free(durations);
        return 0;
    }
    uint64_t keyed = 0;
    const uint8_t* src = pic.pixels.data();
    for (uint64_t i = 0; i < framePixels * frames; ++i, src += 4) {
        uint8_t* dst = pixels + 4 * i;
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        uint8_t a;
        if (pic.alphaValid) {
            a = src[3];
        } else if (ownKey ? src[3] == 0 : (src[0] == 0xff && src[1] == 0 && src[2] == 0xff)) {
            a = 0;
            ++keyed;
        } else {
            a = 255;
        }
        dst[3] = a;
    }
    if (!pic.alphaValid && keyed == 0) flags &= ~kImageTransparent;

    record->width = static_cast<uint16_t>(pic.width);
    record->height = static_cast<uint16_t>(pic.height);
    record->pixels = pixels;
    record->pixelBytes = static_cast<uint32_t>(total);
    record->colourKey = 0xff00ff;
    record->frameCount = static_cast<uint16_t>(frames);
    record->flags = flags;
    record->palette = nullptr;
    record->paletteCount = 0;
    record->frameDurations = durations;
    record->trailerHigh = 0;
    record->trailerLow = 0;
    return 1;
}

void FreeImageRecord(ImageRecord* record) {
    if (!record) return;
    if (record->flags & kImageDurations) std::free(record->frameDurations);
    if (record->flags & kImageOwnPalette) std::free(record->palette);
    std::free(record->pixels);
    std::memset(record, 0, sizeof(*record));
}

const char* ImageExtensionOfKey(uint32_t key) {
    static const char* const kExtensions[] = {".pps", ".bmp", ".png", ".gif", ".jpg", ".ico",
                                              ".tga", ".tif", ".mng", ".pcx", ".wbmp", ".wmf"};
    for (const char* e : kExtensions)
        if (RSHash(e) == key) return e;
    return "";
}
