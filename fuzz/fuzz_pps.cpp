// The .pps reader on arbitrary bytes: it either refuses the file or produces a record whose
// pixel buffer, palette and durations hold everything their users read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/gamelog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused inputs each write a log line: send them nowhere (a line that cannot be written is
    // dropped) so that the log does not grow by megabytes a second.
    SetGameLogFolder("/dev/null/");
    // The global palette that the seed images name (16 colours).
    uint8_t colours[16 * 3];
    for (int i = 0; i < 16 * 3; ++i) colours[i] = uint8_t(i * 5);
    QuadPalette sample;
    sample.SetColours(colours, 16, "sample");
    ResourceManager::GetInstance()->AddPalette(sample);
    return 0;
}

// The same bytes through the resource manager, which binds the global palette.
static void BindThroughManager(const uint8_t* data, size_t size) {
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size + 1));
    if (!copy) return;
    if (size) std::memcpy(copy, data, size);
    ImageRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    ResourceManager* rm = ResourceManager::GetInstance();
    uint32_t n = rm->BindPpsPalette(copy, static_cast<uint32_t>(size), &rec);  // frees the copy
    if (n && (rec.flags & kImageGlobalPalette)) {
        QuadPalette* p = rm->FindPalette("sample");
        if (rec.palette != p->Colours() || rec.paletteCount > p->Count()) std::abort();
        volatile uint32_t sum = 0;
        for (uint32_t i = 0; i < rec.pixelBytes; ++i) sum += rec.palette[3 * rec.pixels[i] + 2];
        (void)sum;
    }
    FreeImageRecord(&rec);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    // Images above 4 MB decode by the same code as small ones; leaving them out keeps the
    // fuzzer fast (the reader's own limit is tested by the unit tests).
    if (size >= 24 && (uint32_t(data[20]) | (uint32_t(data[21]) << 8) | (uint32_t(data[22]) << 16) |
                       (uint32_t(data[23]) << 24)) > (4u << 20))
        return 0;
    BindThroughManager(data, size);
    ImageRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    uint32_t n = ReadPps(data, static_cast<uint32_t>(size), &rec);
    if (n == 0) {
        if (rec.pixels || rec.palette || rec.frameDurations) std::abort();
        return 0;
    }
    const uint64_t frame = uint64_t(rec.width) * rec.height * ImageBytesPerPixel(rec.flags);
    if (rec.frameCount == 0 || rec.pixelBytes != n || frame * rec.frameCount > rec.pixelBytes)
        std::abort();
    // Read every byte that a blitter may read: pixels, the palette entry of every index byte,
    // and every frame duration.
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < rec.pixelBytes; ++i) sum += rec.pixels[i];
    if (rec.flags & kImageOwnPalette) {
        for (uint32_t i = 0; i < 256 * 3; ++i) sum += rec.palette[i];
    }
    if (rec.flags & kImageGlobalPalette) {
        if (!rec.palette || std::strlen(reinterpret_cast<const char*>(rec.palette)) > 32) std::abort();
        std::free(rec.palette);
        rec.palette = nullptr;
    }
    if (rec.flags & kImageDurations) {
        for (uint32_t i = 0; i < rec.frameCount; ++i)
            if (rec.frameDurations[i] == 0) std::abort();
    }
    (void)sum;
    FreeImageRecord(&rec);
    return 0;
}
