// The text renderer with the fixed-metric glyph source (natively; bench/win32/ has the GDI
// run under Wine): a 20-line tagged chat bubble laid out and drawn, and 100 captions fitted
// and drawn into their buttons, in glyphs per second, next to a memcpy of the same canvas
// bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "text_workload.h"

namespace {

std::unique_ptr<GlyphSource> g_source(NewFixedGlyphSource());

void BM_ChatBubbleLayoutAndDraw(benchmark::State& state)
{
    GlyphCache cache(g_source.get());
    FontManager fonts(&cache);
    const std::string text = textbench::ChatBubble();
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        textbench::LayoutAndDrawBubble(fonts, text, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(double(textbench::CountGlyphs(text)) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["canvas bytes"] = double(pixels.size() * 4);
}
BENCHMARK(BM_ChatBubbleLayoutAndDraw);

// The anchor: copying the bubble's canvas bytes once.
void BM_MemcpyBubbleCanvas(benchmark::State& state)
{
    GlyphCache cache(g_source.get());
    FontManager fonts(&cache);
    std::vector<uint32_t> pixels;
    textbench::LayoutAndDrawBubble(fonts, textbench::ChatBubble(), pixels);
    std::vector<uint32_t> copy(pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels.data(), pixels.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size() * 4));
}
BENCHMARK(BM_MemcpyBubbleCanvas);

void BM_Fit100Captions(benchmark::State& state)
{
    GlyphCache cache(g_source.get());
    FontManager fonts(&cache);
    const std::vector<std::string> captions = textbench::Captions();
    std::vector<uint32_t> pixels;
    int32_t glyphs = 0;
    for (auto _ : state) {
        glyphs = textbench::FitAndDrawCaptions(fonts, captions, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fit100Captions);

// The anchor: copying 100 button canvases (80 x 30) once.
void BM_Memcpy100ButtonCanvases(benchmark::State& state)
{
    std::vector<uint32_t> from(80 * 30, 0x12345678u), to(80 * 30);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            std::memcpy(to.data(), from.data(), from.size() * 4);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 100 * int64_t(from.size() * 4));
}
BENCHMARK(BM_Memcpy100ButtonCanvases);

}  // namespace
