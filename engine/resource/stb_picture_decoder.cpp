// The picture decoder of both builds, on stb_image (PNG, JPEG, GIF, BMP, TGA, from memory).
#include <cstdlib>
#include <cstring>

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

class StbPictureDecoder : public PictureDecoder {
public:
    bool Decode(const uint8_t* bytes, uint32_t length, const char* extension,
                DecodedPicture* out) override {
        if (!bytes || !out || length == 0 || length > 0x7fffffffu) return false;
        int w = 0, h = 0, comp = 0;
        if (!stbi_info_from_memory(bytes, int(length), &w, &h, &comp)) return false;
        // Refuse pictures whose decoded form would not fit the engine's limits before decoding.
        if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) * 4 > kPpsMaxDecodedBytes) return false;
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
        return true;
    }
};

}  // namespace

PictureDecoder* DefaultPictureDecoder() {
    static StbPictureDecoder decoder;
    return &decoder;
}
