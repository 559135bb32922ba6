// The compositor and the blitters on an engine-only table: the shipped skin's card art (made at
// build time) at 1024x768, the table picture as kept background, 80 cards of which 34 are turned
// (two seats' hands and some discards) and 20 text canvases. Measured in the same run: a full
// frame next to a memcpy of the frame's bytes, each warm and cold (buffers not touched for 42 MB
// of copies, a frame drawn after 48 MB written elsewhere: a frame does not stay in the cache), a
// frame in which one card moves (dirty rectangles) next to the full frame, frames in which 1 to
// 80 cards move, spread over the table, with dirty rectangles next to the same moves redrawn in
// full, and each blitter variant in pixels per second next to a memcpy of a card. The goals are
// printed as ratios at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/render/blitters.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/paths.h"
#include "bench_ratio.h"
#include "frame_anchors.h"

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

// An image of the shipped skin (skins\\Common beside the benchmark) as the scene registers it,
// keyed by 0xFF00FF; 0 when it is missing.
uint32_t SkinImage(const char* file)
{
    if (!FileExistsBesideExe((std::string("skins\\Common\\") + file).c_str())) return 0;
    const std::string folder = std::string(GetModuleFolder()) + "skins\\Common\\";
    ResourceManager* resources = ResourceManager::GetInstance();
    resources->SetBaseFolder(folder.c_str());
    // The skin's indexed pictures take their colours from its palette.
    static const bool palette = resources->LoadPaletteFile("pal.quad", 1) != nullptr;
    (void)palette;
    const uint32_t id = resources->RegisterFile(file, nullptr, ".imge", 1, 1);
    ImageRecord* image = id ? resources->GetImage(id) : nullptr;
    if (!image) return 0;
    ApplyImageColourKey(image, 0xFF00FF);
    return id;
}

// The table on a headless screen.
struct Table1024 {
    static constexpr int32_t kSkinCardW = 32, kSkinCardH = 126;
    HeadlessTarget target;
    Screen screen;
    std::vector<std::unique_ptr<GraphicItem>> items;
    std::vector<PictureItem*> cards;
    PictureItem* mover = nullptr;
    bool ready = false;
    Table1024()
    {
        SetRenderImageLookup(nullptr);
        static const uint32_t table = SkinImage("大字牌桌面.pps");
        static const uint32_t faces = SkinImage("大写字牌面.pps");
        static const uint32_t back = SkinImage("大写字背面.pps");
        if (!table || !faces || !back) return;
        target.Allocate(kW, kH);
        screen.Init(&target, kW, kH);
        const ImageRecord* cloth = ResourceManager::GetInstance()->GetImage(table);
        screen.SetBackgroundImage(table, 0, 0, cloth->width, cloth->height, 1);
        int32_t id = 0;
        // x, y, step x, step y, count, angle, face up: the own hand, the seat across (backs), the
        // two side seats' hands turned, and the discards in the middle (some turned).
        const struct {
            int32_t x, y, dx, dy, count;
            double angle;
            bool face;
        } rows[] = {{230, 680, 28, 0, 20, 0.0, true},  {330, 90, 26, 0, 14, 0.0, false},
                    {110, 170, 0, 32, 14, 90.0, false}, {914, 170, 0, 32, 14, 270.0, false},
                    {380, 330, 36, 0, 12, 0.0, true},  {420, 500, 40, 0, 6, 90.0, true}};
        for (const auto& r : rows)
            for (int32_t k = 0; k < r.count; ++k) {
                auto p = std::make_unique<PictureItem>();
                p->Init("", r.x + k * r.dx, r.y + k * r.dy, kSkinCardW, kSkinCardH, r.angle, 10 + id, 1, 1.0);
                p->id = ++id;
                const int32_t face = (id * 7) % 20;
                if (r.face)
                    p->SetImage(int32_t(faces), face * kSkinCardW, 0, kSkinCardW, kSkinCardH, kNoColour);
                else
                    p->SetImage(int32_t(back), 0, 0, kSkinCardW, kSkinCardH, kNoColour);
                p->AddToLayer(&screen, 4);
                cards.push_back(p.get());
                items.push_back(std::move(p));
            }
        mover = cards[70];  // a discard in the middle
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
        // Two frames: the turned cards have their kept forms from then on.
        screen.Render(1, &target);
        screen.InvalidateAll();
        screen.Render(2, &target);
        ready = true;
    }
    ~Table1024()
    {
        for (auto& item : items) item->Release();
    }
    int32_t Turned() const
    {
        int32_t n = 0;
        for (const PictureItem* p : cards) n += p->placement.angle != 0.0;
        return n;
    }
};

void BM_FullFrame(benchmark::State& state)
{
    Table1024 table;
    if (!table.ready) return state.SkipWithError("the skin's images are missing");
    table.screen.SetFullRedraw(1);
    for (auto _ : state) {
        table.screen.InvalidateAll();
        benchmark::DoNotOptimize(table.screen.Render(2, &table.target));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
    state.counters["turned"] = double(table.Turned());
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

// The same with the caches cold, as the cold memcpy is.
void BM_FullFrameCold(benchmark::State& state)
{
    Table1024 table;
    if (!table.ready) return state.SkipWithError("the skin's images are missing");
    table.screen.SetFullRedraw(1);
    for (auto _ : state) {
        state.PauseTiming();
        frameanchors::EvictCaches();
        state.ResumeTiming();
        table.screen.InvalidateAll();
        benchmark::DoNotOptimize(table.screen.Render(2, &table.target));
    }
}
BENCHMARK(BM_FullFrameCold)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state)
{
    frameanchors::MemcpyFrame(state, false);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrameCold(benchmark::State& state)
{
    frameanchors::MemcpyFrame(state, true);
}
BENCHMARK(BM_MemcpyFrameCold)->Unit(benchmark::kMicrosecond);

void BM_OneCardMoves(benchmark::State& state)
{
    Table1024 table;
    if (!table.ready) return state.SkipWithError("the skin's images are missing");
    int step = 0;
    for (auto _ : state) {
        table.mover->MoveBy((step++ & 1) ? -3 : 3, 0);
        table.mover->Refresh();
        benchmark::DoNotOptimize(table.screen.Render(3, &table.target));
    }
}
BENCHMARK(BM_OneCardMoves)->Unit(benchmark::kMicrosecond);

// N of the 80 cards move a few pixels each frame, every (80 / N)-th card, on two tables alike:
// each frame one of them is drawn with dirty rectangles and the other in full, the two swapping
// their ways and their order every frame, so that neither table nor order (which finds the
// other's bytes in the cache) favours one way; each render is timed on the thread's CPU clock.
// Taken in turn, both see the same load of a shared machine.
void BM_CardsMove(benchmark::State& state)
{
    Table1024 tables[2];
    if (!tables[0].ready || !tables[1].ready) return state.SkipWithError("the skin's images are missing");
    const size_t moving = size_t(state.range(0));
    uint64_t ns[2] = {0, 0};  // dirty, full
    uint32_t step = 0;
    for (auto _ : state) {
        const int32_t dx = (step & 1) ? -3 : 3, dy = (step & 1) ? 2 : -2;
        for (Table1024& t : tables)
            for (size_t i = 0; i < moving; ++i) {
                PictureItem* card = t.cards[i * t.cards.size() / moving];
                card->MoveBy(dx, dy);
                card->Refresh();
            }
        const int dirtyTable = int(step & 1), firstWay = int((step >> 1) & 1);
        for (int k = 0; k < 2; ++k) {
            const int way = k ^ firstWay;  // 0 dirty, 1 full
            Table1024& t = tables[way == 0 ? dirtyTable : 1 - dirtyTable];
            t.screen.SetFullRedraw(way);
            const uint64_t t0 = frameanchors::ThreadCpuNs();
            benchmark::DoNotOptimize(t.screen.Render(uint32_t(3 + step), &t.target));
            ns[way] += frameanchors::ThreadCpuNs() - t0;
        }
        ++step;
    }
    state.counters["dirty_ns"] = benchmark::Counter(double(ns[0]), benchmark::Counter::kAvgIterations);
    state.counters["full_ns"] = benchmark::Counter(double(ns[1]), benchmark::Counter::kAvgIterations);
}
const std::vector<int> kMoving = {1, 4, 10, 20, 40, 60, 80};
BENCHMARK(BM_CardsMove)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : kMoving) b->Arg(n);
    })
    ->Unit(benchmark::kMicrosecond);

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

std::vector<benchratio::Goal> Goals()
{
    std::vector<benchratio::Goal> goals = {
        {"BM_FullFrameCold", "BM_MemcpyFrameCold", 5.0, "skin-art frame (80 cards, 34 turned), cold / cold memcpy"},
        {"BM_FullFrame", "BM_MemcpyFrame", 0.0, "skin-art frame, warm / warm memcpy of the frame"},
        {"BM_OneCardMoves", "BM_FullFrame", 0.05, "one card moves (dirty) / full frame"},
    };
    frameanchors::AddCardsMoveGoals(&goals, kMoving);
    return goals;
}

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(argc, argv, Goals());
}
