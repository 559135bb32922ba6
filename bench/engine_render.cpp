// The compositor and the blitters: a full 1024x768 frame of the table (background, 80 card
// pictures, 20 text canvases) next to a memcpy of the frame's bytes, a frame in which one card
// moves (dirty rectangles) next to the full frame, frames in which many cards move with dirty
// rectangles next to the same moves redrawn in full, and each blitter variant in pixels per
// second next to a memcpy of a card. The anchors are measured in the same run; the goals are
// printed as ratios at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/blitters.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"
#include "engine/resource/image_record.h"
#include "bench_ratio.h"

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kCardW = 64, kCardH = 126;

struct OwnedImage {
    ImageRecord record{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

std::map<uint32_t, std::unique_ptr<OwnedImage>>& Table()
{
    static std::map<uint32_t, std::unique_ptr<OwnedImage>> table;
    return table;
}
ImageRecord* Find(uint32_t id)
{
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : &it->second->record;
}

// A card face: indexed with an alpha plane, rounded transparent corners, a border and a glyph.
OwnedImage* CardImage(bool indexed, bool alpha)
{
    auto img = std::make_unique<OwnedImage>();
    const int bpp = indexed ? (alpha ? 2 : 1) : 4;
    img->pixels.resize(size_t(kCardW) * kCardH * bpp);
    for (int y = 0; y < kCardH; ++y)
        for (int x = 0; x < kCardW; ++x) {
            const bool corner = (x < 3 || x > kCardW - 4) && (y < 3 || y > kCardH - 4);
            const bool border = x < 2 || x > kCardW - 3 || y < 2 || y > kCardH - 3;
            const bool glyph = (x - 32) * (x - 32) + (y - 40) * (y - 40) < 90;
            const uint8_t index = corner ? 0 : border ? 1 : glyph ? 2 : 3;
            const uint8_t a = corner ? 0 : (y > kCardH - 8 ? 128 : 255);
            uint8_t* p = img->pixels.data() + (size_t(y) * kCardW + x) * bpp;
            if (indexed) {
                p[0] = index;
                if (alpha) p[1] = a;
            } else {
                const uint32_t v = (uint32_t(alpha ? a : (corner ? 0 : 255)) << 24) | (index * 0x303030u);
                std::memcpy(p, &v, 4);
            }
        }
    if (indexed) {
        img->palette.assign(256 * 3, 0);
        for (int i = 0; i < 256; ++i) img->palette[i * 3] = uint8_t(i * 7), img->palette[i * 3 + 1] = uint8_t(200 - i);
    }
    ImageRecord& r = img->record;
    r.width = kCardW;
    r.height = kCardH;
    r.pixels = img->pixels.data();
    r.pixelBytes = uint32_t(img->pixels.size());
    r.colourKey = indexed ? 0 : kNoColour;
    r.frameCount = 1;
    r.flags =
        (indexed ? (kImageOwnPalette | kImageTransparent) : kImageTransparent) | (alpha ? uint32_t(kImageAlpha) : 0u);
    r.palette = indexed ? img->palette.data() : nullptr;
    r.paletteCount = indexed ? 256 : 0;
    OwnedImage* raw = img.get();
    const uint32_t id = uint32_t(Table().size() + 1);
    r.id = id;
    Table()[id] = std::move(img);
    return raw;
}

// The table scene on a headless screen.
struct Table1024 {
    HeadlessTarget target;
    Screen screen;
    std::vector<std::unique_ptr<GraphicItem>> items;
    PictureItem* mover = nullptr;
    Table1024()
    {
        SetRenderImageLookup(&Find);
        const uint32_t card = CardImage(true, true)->record.id;
        target.Allocate(kW, kH);
        screen.Init(&target, kW, kH);
        screen.SetBackgroundColor(0x2F6B1E, 1);
        int32_t id = 0;
        for (int i = 0; i < 80; ++i) {
            auto p = std::make_unique<PictureItem>();
            p->Init("", 60 + (i % 20) * 46, 90 + (i / 20) * 170, kCardW, kCardH, 0.0, 10 + i, 1, 1.0);
            p->id = ++id;
            p->SetImage(int32_t(card), 0, 0, kCardW, kCardH, kNoColour);
            p->AddToLayer(&screen, 4);
            if (i == 40) mover = p.get();
            items.push_back(std::move(p));
        }
        for (int i = 0; i < 20; ++i) {
            auto c = std::make_unique<CanvasItem>();
            c->Init("", 100 + (i % 5) * 200, 40 + (i / 5) * 190, 160, 24, 0.0, 200 + i, 1, 1.0);
            c->id = ++id;
            c->Create(160, 24, 0, 0xFF00FF);
            c->DrawBorder(0xFFFFFF);
            for (int x = 10; x < 150; x += 3) c->SetPixel(x, 12, 0x00FFFF);
            c->KeyOutColour();
            c->AddToLayer(&screen, 4);
            items.push_back(std::move(c));
        }
        screen.Render(1, &target);
    }
    ~Table1024()
    {
        for (auto& item : items) item->Release();
        SetRenderImageLookup(nullptr);
    }
};

void BM_FullFrame(benchmark::State& state)
{
    Table1024 table;
    table.screen.SetFullRedraw(1);
    for (auto _ : state) {
        table.screen.InvalidateAll();
        benchmark::DoNotOptimize(table.screen.Render(2, &table.target));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint32_t> a(size_t(kW) * kH, 1), b(size_t(kW) * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_OneCardMoves(benchmark::State& state)
{
    Table1024 table;
    int step = 0;
    for (auto _ : state) {
        table.mover->MoveBy((step++ & 1) ? -3 : 3, 0);
        table.mover->Refresh();
        benchmark::DoNotOptimize(table.screen.Render(3, &table.target));
    }
}
BENCHMARK(BM_OneCardMoves)->Unit(benchmark::kMicrosecond);

// Many cards of the table move at once (every second card of the first rows): the same moves on
// two tables, one drawn with dirty rectangles and one in full, frame by frame in turn (in both
// orders), each render timed on the thread's CPU clock. Taken in turn, both see the same load of a shared
// machine, so their ratio holds where two runs one after the other would differ by more than
// the difference being measured.
uint64_t ThreadCpuNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

void BM_CardsMove(benchmark::State& state)
{
    Table1024 dirty, full;
    full.screen.SetFullRedraw(1);
    const int64_t moving = state.range(0);
    dirty.screen.Render(2, &dirty.target);
    full.screen.Render(2, &full.target);
    uint64_t dirtyNs = 0, fullNs = 0;
    int step = 0;
    for (auto _ : state) {
        const int32_t dx = (step++ & 1) ? -3 : 3;
        for (Table1024* t : {&dirty, &full}) {
            for (int64_t i = 0; i < moving; ++i) {
                GraphicItem* card = t->items[size_t(i * 2 % 80)].get();
                card->MoveBy(dx, 1 - 2 * (step & 1));
                card->Refresh();
            }
        }
        // Taken in both orders, so that neither render always finds the other's bytes in the cache.
        Table1024* first = (step & 2) ? &full : &dirty;
        Table1024* second = first == &dirty ? &full : &dirty;
        const uint64_t t0 = ThreadCpuNs();
        benchmark::DoNotOptimize(first->screen.Render(uint32_t(3 + step), &first->target));
        const uint64_t t1 = ThreadCpuNs();
        benchmark::DoNotOptimize(second->screen.Render(uint32_t(3 + step), &second->target));
        const uint64_t t2 = ThreadCpuNs();
        (first == &dirty ? dirtyNs : fullNs) += t1 - t0;
        (first == &dirty ? fullNs : dirtyNs) += t2 - t1;
    }
    state.counters["dirty_ns"] = benchmark::Counter(double(dirtyNs), benchmark::Counter::kAvgIterations);
    state.counters["full_ns"] = benchmark::Counter(double(fullNs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CardsMove)->Arg(4)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// The variants through Blit, each drawing one card per iteration onto a grey surface.
enum Variant {
    kCopy,
    kKeyed,
    kKeyedHalf,
    kKeyedMatte,
    kAlpha,
    kAlphaHalf,
    kAlphaMatte,
    kAlphaOnOpaque,
    kAlphaRotated,
    kKeyedRotated,
    kRgbSmooth,
    kIdxAlpha,
    kIdxAlphaOnOpaque,
    kIdxAlphaRotated,
    kIdxAlphaSmooth,
    kIdx,
    kIdxRotated,
    kIdxSmooth,
    kIdxInvert,
    kRgbInvert,
    kScaled,
    kIdxScaled,
};

void BM_Blit(benchmark::State& state)
{
    const Variant v = Variant(state.range(0));
    static OwnedImage* rgb = CardImage(false, false);
    static OwnedImage* rgba = CardImage(false, true);
    static OwnedImage* idx = CardImage(true, false);
    static OwnedImage* idxa = CardImage(true, true);
    Surface s;
    s.Allocate(256, 256);
    std::fill(s.pixels.begin(), s.pixels.end(), 0xFF808080u);
    ItemPlacement p{};
    p.screenX = p.x = 128;
    p.screenY = p.y = 128;
    p.width = kCardW;
    p.height = kCardH;
    double alpha = 1.0, angle = 0.0;
    uint32_t matte = kNoColour;
    const ImageRecord* img = &rgb->record;
    ImageRecord opaque = rgb->record;
    opaque.flags = 0;
    switch (v) {
    case kCopy: img = &opaque; break;
    case kKeyed: break;
    case kKeyedHalf: alpha = 0.5; break;
    case kKeyedMatte:
        alpha = 0.5;
        matte = 0xFFFFFF;
        break;
    case kAlpha: img = &rgba->record; break;
    case kAlphaHalf:
        img = &rgba->record;
        alpha = 0.5;
        break;
    case kAlphaMatte:
        img = &rgba->record;
        matte = 0x40FFFFFF;
        break;
    case kAlphaOnOpaque:
        img = &rgba->record;
        p.drawFlags = kDrawOnOpaque;
        break;
    case kAlphaRotated:
        img = &rgba->record;
        angle = 30;
        break;
    case kKeyedRotated: angle = 30; break;
    case kRgbSmooth:
        img = &rgba->record;
        angle = 30;
        p.drawFlags = kDrawSmooth;
        break;
    case kIdxAlpha: img = &idxa->record; break;
    case kIdxAlphaOnOpaque:
        img = &idxa->record;
        p.drawFlags = kDrawOnOpaque;
        break;
    case kIdxAlphaRotated:
        img = &idxa->record;
        angle = 30;
        break;
    case kIdxAlphaSmooth:
        img = &idxa->record;
        angle = 30;
        p.drawFlags = kDrawSmooth;
        break;
    case kIdx: img = &idx->record; break;
    case kIdxRotated:
        img = &idx->record;
        angle = 30;
        break;
    case kIdxSmooth:
        img = &idx->record;
        angle = 30;
        p.drawFlags = kDrawSmooth;
        break;
    case kIdxInvert:
        img = &idxa->record;
        p.drawFlags = kDrawInvert;
        break;
    case kRgbInvert: p.drawFlags = kDrawInvert; break;
    case kScaled:
        img = &rgba->record;
        p.width = 96;
        p.height = 189;
        break;
    case kIdxScaled:
        img = &idxa->record;
        p.width = 96;
        p.height = 189;
        break;
    }
    p.angle = angle;
    p.radius = BoundingRadius(p.width, p.height);
    const int64_t pixels = (angle != 0.0 || (p.drawFlags & kDrawInvert)) ? int64_t(2 * p.radius) * (2 * p.radius)
                                                                         : int64_t(p.width) * p.height;
    for (auto _ : state) {
        Blit(s.View(), &p, img, 0, 0, kCardW, kCardH, alpha, matte);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}
const char* const kVariantNames[] = {
    "RgbCopy",          "RgbKeyed",          "RgbKeyedHalfAlpha",    "RgbKeyedMatte",       "RgbAlpha",
    "RgbAlphaHalf",     "RgbAlphaMatte",     "RgbAlphaOnOpaque",     "RgbAlphaRotated",     "RgbKeyedRotated",
    "RgbRotatedSmooth", "IndexedAlpha",      "IndexedAlphaOnOpaque", "IndexedAlphaRotated", "IndexedAlphaRotatedSmooth",
    "Indexed",          "IndexedRotated",    "IndexedRotatedSmooth", "InvertIndexed",       "InvertRgb",
    "RgbAlphaScaled",   "IndexedAlphaScaled"};

// One named benchmark per variant (pixels per second in items_per_second).
const bool kRegistered = [] {
    for (int v = kCopy; v <= kIdxScaled; ++v)
        benchmark::RegisterBenchmark((std::string("BM_Blit/") + kVariantNames[v]).c_str(), BM_Blit)->Arg(v);
    return true;
}();

// A memcpy of one card's 32-bit bytes, to read the variants against.
void BM_MemcpyCard(benchmark::State& state)
{
    std::vector<uint32_t> a(size_t(kCardW) * kCardH, 1), b(size_t(kCardW) * kCardH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCardW * kCardH);
}
BENCHMARK(BM_MemcpyCard);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(
        argc, argv,
        {{"BM_FullFrame", "BM_MemcpyFrame", 3.0, "full 1024x768 table frame / memcpy of its bytes"},
         {"BM_OneCardMoves", "BM_FullFrame", 0.05, "one card moves (dirty) / full frame"},
         {"BM_CardsMove/4:dirty_ns", "BM_CardsMove/4:full_ns", 1.0, "4 cards move: dirty / full redraw (in turn)"},
         {"BM_CardsMove/20:dirty_ns", "BM_CardsMove/20:full_ns", 1.0, "20 cards move: dirty / full redraw (in turn)"},
         {"BM_CardsMove/40:dirty_ns", "BM_CardsMove/40:full_ns", 1.0, "40 cards move: dirty / full redraw (in turn)"}});
}
