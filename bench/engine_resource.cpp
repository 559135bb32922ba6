// Loading and decoding .pps images per codec: a 640x126 card-face strip (indexed with alpha,
// 10 faces side by side, and the same strip in true colour with alpha) and a full-screen
// 1024x768 background (true colour, no alpha). Decoding from memory, and loading through the
// resource manager from a file. The art carries the grain of real pictures (paper texture and
// dithering on the faces, the weave of the felt), so that the codecs see what they will meet
// rather than flat areas that compress tens of times over; `ratio` is the raw size over the file.
// The anchors, measured in the same run: a memcpy of the decoded bytes for each decode, and
// reading the same file into memory for each load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_ratio.h"

#include "assets/tools/pps_writer.h"
#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"
#include "engine/resource/resource_manager.h"

namespace {

// The grain: a small signed deviation per pixel, the same in every run.
struct Grain {
    uint32_t seed = 12345;
    int Next(int amplitude)
    {
        seed = seed * 1103515245u + 12345u;
        const int a = int((seed >> 16) % uint32_t(2 * amplitude + 1)) - amplitude;
        seed = seed * 1103515245u + 12345u;
        const int b = int((seed >> 16) % uint32_t(2 * amplitude + 1)) - amplitude;
        return (a + b) / 2;  // peaks at 0, as real noise does
    }
};

uint8_t Clamp(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

using ppswriter::Bytes;
using ppswriter::Layout;

// Art-like content: flat card faces with a border, glyph strokes and a soft gradient.
ppswriter::Image CardStrip(Layout layout, uint8_t codec)
{
    ppswriter::Image img;
    img.width = 640;
    img.height = 126;
    img.layout = layout;
    img.codec = codec;
    const bool indexed = layout == Layout::Indexed || layout == Layout::IndexedAlpha;
    if (indexed)
        for (int i = 0; i < 64; ++i)
            img.localPalette.insert(img.localPalette.end(), {uint8_t(i * 4), uint8_t(200 - i), uint8_t(i * 3)});
    const uint32_t bpp = ppswriter::BytesPerPixel(layout);
    ppswriter::Frame f;
    f.pixels.resize(size_t(640) * 126 * bpp);
    Grain grain;
    for (int y = 0; y < 126; ++y) {
        for (int x = 0; x < 640; ++x) {
            int cx = x % 64;
            bool corner = (cx < 3 || cx > 60) && (y < 3 || y > 122);
            bool border = cx < 2 || cx > 61 || y < 2 || y > 123;
            bool glyph =
                ((cx - 20) * (cx - 20) + (y - 40) * (y - 40) < 90) || (cx > 28 && cx < 34 && y > 50 && y < 100);
            uint8_t index = border ? 1 : glyph ? uint8_t(10 + x / 64) : uint8_t(40 + y / 32);
            uint8_t alpha = corner ? 0 : 255;
            uint8_t* p = &f.pixels[(size_t(y) * 640 + x) * bpp];
            const int noise = grain.Next(border ? 2 : 5);
            if (indexed) {
                // Dithered paper: the face wanders over its neighbouring palette entries.
                p[0] = border || glyph ? index : uint8_t(index + noise / 2);
                if (bpp == 2) p[1] = alpha;
            } else {
                p[0] = Clamp(index * 4 + noise);
                p[1] = Clamp(200 - index + noise);
                p[2] = Clamp(index * 3 + (glyph ? 0 : y / 8) + noise);
                p[3] = alpha;
            }
        }
    }
    img.frames.push_back(f);
    return img;
}

ppswriter::Image Background(uint8_t codec)
{
    ppswriter::Image img;
    img.width = 1024;
    img.height = 768;
    img.layout = Layout::Colour;
    img.codec = codec;
    ppswriter::Frame f;
    f.pixels.resize(size_t(1024) * 768 * 4);
    Grain grain;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            uint8_t* p = &f.pixels[(size_t(y) * 1024 + x) * 4];
            // A felt table: bands of slowly changing green with a darker rim, and the weave.
            int rim = (x < 40 || x > 983 || y < 40 || y > 727) ? 40 : 0;
            const int weave = ((x + y) & 3) == 0 ? 3 : 0;
            const int noise = grain.Next(7);
            p[0] = Clamp(20 + (y / 24) - rim / 2 + noise / 2);
            p[1] = Clamp(110 + (x / 64) - rim + noise + weave);
            p[2] = Clamp(30 + ((x + y) / 96) + noise / 2);
            p[3] = 255;
        }
    }
    img.frames.push_back(f);
    return img;
}

void Decode(benchmark::State& state, const ppswriter::Image& img)
{
    Bytes file = ppswriter::EncodePps(img);
    for (auto _ : state) {
        ImageRecord rec{};
        uint32_t n = ReadPps(file.data(), uint32_t(file.size()), &rec);
        if (!n) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(rec.pixels);
        FreeImageRecord(&rec);
    }
    state.counters["file_bytes"] = double(file.size());
    state.counters["ratio"] = double(img.frames[0].pixels.size()) / double(file.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.frames[0].pixels.size()));
}

void BM_CardStripIndexedAlpha(benchmark::State& state)
{
    Decode(state, CardStrip(Layout::IndexedAlpha, uint8_t(state.range(0))));
}
void BM_CardStripColourAlpha(benchmark::State& state)
{
    Decode(state, CardStrip(Layout::ColourAlpha, uint8_t(state.range(0))));
}
void BM_Background(benchmark::State& state)
{
    Decode(state, Background(uint8_t(state.range(0))));
}

// Through the resource manager: the file is read and decoded at each use after a release.
void Load(benchmark::State& state, const ppswriter::Image& img, const char* name)
{
    char dir[] = "/tmp/dovi-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp folder");
        return;
    }
    std::string path = std::string(dir) + "/" + name + ".pps";
    ppswriter::WriteFile(path, ppswriter::EncodePps(img));
    ResourceManager* rm = ResourceManager::GetInstance();
    uint32_t id = rm->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    for (auto _ : state) {
        ImageRecord* rec = rm->GetImage(id);
        if (!rec) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(rec);
        rm->ReleaseResource(id);
    }
    rm->RemoveResource(id);
    std::remove(path.c_str());
    rmdir(dir);
}

void BM_LoadCardStrip(benchmark::State& state)
{
    Load(state, CardStrip(Layout::IndexedAlpha, uint8_t(state.range(0))), "strip");
}
void BM_LoadBackground(benchmark::State& state)
{
    Load(state, Background(uint8_t(state.range(0))), "background");
}

// The anchors.
void Memcpy(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
void BM_MemcpyCardStripIndexedAlpha(benchmark::State& state)
{
    Memcpy(state, size_t(640) * 126 * 2);
}
void BM_MemcpyCardStripColourAlpha(benchmark::State& state)
{
    Memcpy(state, size_t(640) * 126 * 4);
}
void BM_MemcpyBackground(benchmark::State& state)
{
    Memcpy(state, size_t(1024) * 768 * 4);
}

void ReadFile(benchmark::State& state, const ppswriter::Image& img)
{
    char path[] = "/tmp/dovi-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temp file");
        return;
    }
    close(fd);
    const Bytes file = ppswriter::EncodePps(img);
    ppswriter::WriteFile(path, file);
    std::vector<uint8_t> buffer(file.size());
    for (auto _ : state) {
        FILE* f = std::fopen(path, "rb");
        if (!f || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) state.SkipWithError("not read");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    std::remove(path);
}
void BM_ReadCardStripFile(benchmark::State& state)
{
    ReadFile(state, CardStrip(Layout::IndexedAlpha, uint8_t(state.range(0))));
}
void BM_ReadBackgroundFile(benchmark::State& state)
{
    ReadFile(state, Background(uint8_t(state.range(0))));
}

#define CODECS ->Arg(1)->Arg(3)->Arg(4)->Arg(5)->Arg(6)
BENCHMARK(BM_CardStripIndexedAlpha) CODECS;
BENCHMARK(BM_CardStripColourAlpha) CODECS;
BENCHMARK(BM_Background) CODECS;
BENCHMARK(BM_LoadCardStrip) CODECS;
BENCHMARK(BM_LoadBackground) CODECS;
BENCHMARK(BM_MemcpyCardStripIndexedAlpha);
BENCHMARK(BM_MemcpyCardStripColourAlpha);
BENCHMARK(BM_MemcpyBackground);
BENCHMARK(BM_ReadCardStripFile) CODECS;
BENCHMARK(BM_ReadBackgroundFile) CODECS;

}  // namespace

int main(int argc, char** argv)
{
    std::vector<benchratio::Goal> lines;
    for (const char* codec : {"1", "3", "4", "5", "6"}) {
        const std::string c = codec;
        lines.push_back({"BM_CardStripIndexedAlpha/" + c, "BM_MemcpyCardStripIndexedAlpha", 0,
                         "decode strip, indexed + alpha, codec " + c + " / memcpy"});
        lines.push_back({"BM_CardStripColourAlpha/" + c, "BM_MemcpyCardStripColourAlpha", 0,
                         "decode strip, colour + alpha, codec " + c + " / memcpy"});
        lines.push_back(
            {"BM_Background/" + c, "BM_MemcpyBackground", 0, "decode background, codec " + c + " / memcpy"});
        lines.push_back(
            {"BM_LoadCardStrip/" + c, "BM_ReadCardStripFile/" + c, 0, "load strip, codec " + c + " / read its file"});
        lines.push_back({"BM_LoadBackground/" + c, "BM_ReadBackgroundFile/" + c, 0,
                         "load background, codec " + c + " / read its file"});
    }
    return benchratio::Main(argc, argv, lines);
}
