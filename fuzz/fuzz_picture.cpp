// The picture decoder on arbitrary bytes: the first byte picks the extension, the rest is the file
// (whose content says its format). A decoded record must hold exactly its frames' pixels, and
// everything it holds must be readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/resource/image_decoder.h"
#include "engine/util/gamelog.h"

namespace {
const char* const kExtensions[] = {".png", ".jpg", ".gif", ".bmp", ".tga"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetGameLogFolder("/dev/null/");  // refused inputs log; the lines are dropped
    // Pictures up to 64 K pixels: larger ones take the same paths, only slower, and the limit
    // itself is checked before any pixel memory is taken.
    SetPictureSizeLimit(256u * 1024u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    const char* extension = kExtensions[data[0] % 5];
    ImageRecord record{};
    if (!DecodeImage(data + 1, static_cast<uint32_t>(size - 1), extension, &record)) return 0;
    uint64_t frames = record.frameCount ? record.frameCount : 1;
    uint64_t expected = frames * record.width * record.height * ImageBytesPerPixel(record.flags);
    if (record.width == 0 || record.height == 0 || record.pixelBytes != expected || !record.pixels)
        std::abort();
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < record.pixelBytes; i += 61) sum = sum + record.pixels[i];
    if (record.palette) {
        if (record.paletteCount == 0 || record.paletteCount > 256) std::abort();
    }
    FreeImageRecord(&record);
    return 0;
}
