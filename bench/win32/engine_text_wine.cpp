// The text renderer with GDI glyphs under Wine (bench/engine_text.cpp is the native run with
// the fixed-metric source): the 20-line tagged chat bubble and the 100 captions, first with an
// empty glyph cache (every glyph drawn by GDI once) and then warm (no GDI call), in time per
// operation and glyphs per second, next to a memcpy of the same canvas bytes in the same run.
// Usage (from a windows build with a started wine fixture): bench/text_wine.sh
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../text_workload.h"

namespace {

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

template <typename Op>
double MsPerRun(int runs, Op op)
{
    const double start = NowMs();
    for (int i = 0; i < runs; ++i) op();
    return (NowMs() - start) / runs;
}

double MemcpyMs(size_t bytes, int runs)
{
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    volatile uint8_t sink = 0;
    const double ms = MsPerRun(runs, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        sink = sink + to[bytes / 2];
    });
    return ms;
}

}  // namespace

int main()
{
    std::unique_ptr<GlyphSource> source(NewDefaultGlyphSource());
    const std::string bubble = textbench::ChatBubble();
    const int32_t bubbleGlyphs = textbench::CountGlyphs(bubble);
    std::vector<uint32_t> pixels;

    GlyphCache cache(source.get());
    FontManager fonts(&cache);
    const double coldBubble = MsPerRun(1, [&] { textbench::LayoutAndDrawBubble(fonts, bubble, pixels); });
    const uint64_t coldCalls = cache.SourceCalls();
    const int runs = 200;
    const double warmBubble = MsPerRun(runs, [&] { textbench::LayoutAndDrawBubble(fonts, bubble, pixels); });
    const uint64_t warmCalls = cache.SourceCalls() - coldCalls;
    const size_t bubbleBytes = pixels.size() * 4;
    const double bubbleCopy = MemcpyMs(bubbleBytes, 2000);

    GlyphCache captionCache(source.get());
    FontManager captionFonts(&captionCache);
    const std::vector<std::string> captions = textbench::Captions();
    int32_t captionGlyphs = 0;
    const double coldCaptions =
        MsPerRun(1, [&] { captionGlyphs = textbench::FitAndDrawCaptions(captionFonts, captions, pixels); });
    const double warmCaptions = MsPerRun(runs, [&] { textbench::FitAndDrawCaptions(captionFonts, captions, pixels); });
    const double captionCopy = MemcpyMs(80 * 30 * 4 * 100, 2000);

    std::printf("chat bubble (20 lines, %d glyphs, canvas %zu bytes), GDI glyphs:\n", bubbleGlyphs, bubbleBytes);
    std::printf("  first drawing (empty cache): %8.3f ms, %llu GDI glyphs\n", coldBubble,
                static_cast<unsigned long long>(coldCalls));
    std::printf("  warm:                        %8.3f ms per layout and draw, %.0f glyphs/s, %llu "
                "GDI glyphs in %d runs\n",
                warmBubble, bubbleGlyphs / (warmBubble / 1000.0), static_cast<unsigned long long>(warmCalls), runs);
    std::printf("  memcpy of the canvas bytes:  %8.4f ms (%.0fx)\n", bubbleCopy, warmBubble / bubbleCopy);
    std::printf("100 captions fitted and drawn (%d glyphs):\n", captionGlyphs);
    std::printf("  first (empty cache):         %8.3f ms\n", coldCaptions);
    std::printf("  warm:                        %8.3f ms per 100 (%.1f us each), %.0f glyphs/s\n", warmCaptions,
                warmCaptions * 10.0, captionGlyphs / (warmCaptions / 1000.0));
    std::printf("  memcpy of 100 button canvases:%7.4f ms (%.0fx)\n", captionCopy, warmCaptions / captionCopy);
    return 0;
}
