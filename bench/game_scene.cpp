// The table scene as a player sees it: the shipped skin (made at build time) at 1024 x 768, the
// dealt table of 79 cards (the other seats' hands and melds turned, 34 cards) with seat plates,
// clock and panels, and the last card of the pile; each frame painted onto the window as the
// host paints it (the parts of the device rectangle that the frame changed). Measured in the same
// run:
// - a whole frame of the table next to a memcpy of the frame's 3 MB, each warm and cold (the
//   memcpy's buffers not touched for 42 MB of copies, the frame drawn after 48 MB written
//   elsewhere: a frame of the table does not stay in the cache);
// - a frame in which one card glides over the table next to the whole frame;
// - frames in which 1 to 79 cards move, spread over the table, drawn with dirty rectangles next to
//   the same moves redrawn in full (two tables in turn, each render timed on the thread's clock).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "frame_anchors.h"
#include "engine/controls/image_button.h"
#include "engine/core/engine_clock.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "engine/render/screen_device.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/paths.h"
#include "rules/cardmodel.h"
#include "testbed/scenehost/scene_testbed.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

uint32_t g_now = 1000;
uint32_t Clock()
{
    return g_now;
}

struct Table {
    scenetest::TestSceneApp app;
    CCardGameScene scene;
    HeadlessTarget window;
    CCardSprite* glider = nullptr;
    std::vector<CCardSprite*> placed;  // the cards on the table, in the scene's order
    std::vector<RectI> changed;

    Table()
    {
        SetEngineClockSource(Clock);
        InstallBigCardModel();
        app.exeDir = GetModuleFolder();
        scene.SetApp(&app);
        scene.CanAttach();
        scene.InitGameSet();
        scene.CustomizeGameSet();
        scene.InitSystem();
        window.Allocate(kW, kH);
        scene.InitScreen(&window, kW, kH);
        scene.LoadCursors();
        scene.LoadResources();
        scene.OnGlobalInit();
        scene.OnGameStart();
        scene.OnLayout();
        scene.m_StartButton->Hide();
        scenetest::DealShowcase(&scene);
        for (int32_t i = 0; i < 100; ++i) Tick();
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene.GetCard(i);
            // A card of the pile glides back and forth over the table.
            if (card->m_State == kCardFree) {
                if (!glider) glider = card;
            } else {
                placed.push_back(card);
            }
        }
        // Two frames: every turned picture has its kept form from then on.
        Frame();
        scene.InvalidateScreen();
        Frame();
    }
    void Tick()
    {
        g_now += 30;
        scene.RunFrameTick();
    }
    // One frame drawn and painted as the host paints it: the window's update region is what the
    // frame changed.
    void Frame()
    {
        g_now += 30;
        if (scene.Render() < 0) return;
        scene.TakeChangedDeviceRects(&changed);
        window.paintClip = changed;
        scene.Paint(&window);
        window.paintClip.clear();
    }
    // Turned and unturned: how many of the table's cards are drawn turned.
    int32_t Turned() const
    {
        int32_t n = 0;
        for (const CCardSprite* card : placed) n += card->GetPicture()->placement.angle != 0.0;
        return n;
    }
};

Table& TheTable()
{
    static Table table;
    return table;
}

void BM_FullTableFrame(benchmark::State& state)
{
    Table& t = TheTable();
    for (auto _ : state) {
        t.scene.InvalidateScreen();
        t.Frame();
        benchmark::DoNotOptimize(t.window.bits.data());
    }
    state.counters["cards"] = double(t.placed.size());
    state.counters["turned"] = double(t.Turned());
}
BENCHMARK(BM_FullTableFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the caches cold, as the cold memcpy is: between two frames, 48 MB that the
// frame does not touch are written (not timed).
void BM_FullTableFrameCold(benchmark::State& state)
{
    Table& t = TheTable();
    for (auto _ : state) {
        state.PauseTiming();
        frameanchors::EvictCaches();
        state.ResumeTiming();
        t.scene.InvalidateScreen();
        t.Frame();
        benchmark::DoNotOptimize(t.window.bits.data());
    }
}
BENCHMARK(BM_FullTableFrameCold)->Unit(benchmark::kMicrosecond);

void BM_OneCardGliding(benchmark::State& state)
{
    Table& t = TheTable();
    GraphicItem* item = t.glider->GetPicture();
    int32_t step = 6;
    for (auto _ : state) {
        // One glide step of the card: what the timed action does each frame.
        if (item->GetX() > kW - 100 || item->GetX() < 100) step = -step;
        item->MoveBy(step, 0);
        item->Refresh();
        t.Frame();
        benchmark::DoNotOptimize(t.window.bits.data());
    }
}
BENCHMARK(BM_OneCardGliding)->Unit(benchmark::kMicrosecond);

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

// N of the table's cards move a few pixels each frame, every (79 / N)-th card, on two tables
// alike: each frame one of them is drawn with dirty rectangles and the other in full, the two
// swapping their ways and their order every frame, so that neither table nor order (which finds
// the other's bytes in the cache) favours one way. Taken in turn, both see the same load of a
// shared machine.
void BM_CardsMove(benchmark::State& state)
{
    static Table* tables[2] = {new Table, new Table};
    const size_t moving = size_t(state.range(0));
    uint64_t ns[2] = {0, 0};  // dirty, full
    uint32_t step = 0;
    for (auto _ : state) {
        const int32_t dx = (step & 1) ? -3 : 3, dy = (step & 1) ? 2 : -2;
        for (Table* t : tables) {
            for (size_t i = 0; i < moving; ++i) {
                GraphicItem* card = t->placed[i * t->placed.size() / moving]->GetPicture();
                card->MoveBy(dx, dy);
                card->Refresh();
            }
        }
        // Frame k: table k & 1 is the dirty one; bit 1 says which goes first.
        const int dirtyTable = int(step & 1), firstWay = int((step >> 1) & 1);
        for (int k = 0; k < 2; ++k) {
            const int way = k ^ firstWay;  // 0 dirty, 1 full
            Table* t = tables[way == 0 ? dirtyTable : 1 - dirtyTable];
            t->scene.SetFullRedraw(way);
            const uint64_t t0 = frameanchors::ThreadCpuNs();
            t->Frame();
            ns[way] += frameanchors::ThreadCpuNs() - t0;
        }
        ++step;
    }
    state.counters["dirty_ns"] = benchmark::Counter(double(ns[0]), benchmark::Counter::kAvgIterations);
    state.counters["full_ns"] = benchmark::Counter(double(ns[1]), benchmark::Counter::kAvgIterations);
}
const std::vector<int> kMoving = {1, 2, 4, 8, 12, 16, 20, 30, 40, 60, 79};
BENCHMARK(BM_CardsMove)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : kMoving) b->Arg(n);
    })
    ->Unit(benchmark::kMicrosecond);

std::vector<benchratio::Goal> Goals()
{
    std::vector<benchratio::Goal> goals = {
        {"BM_FullTableFrameCold", "BM_MemcpyFrameCold", 5.0, "whole table frame (79 cards, 34 turned), cold / cold memcpy"},
        {"BM_FullTableFrame", "BM_MemcpyFrame", 0.0, "whole table frame, warm / warm memcpy of the frame"},
        {"BM_FullTableFrame", "BM_MemcpyFrameCold", 0.0, "whole table frame, warm / cold memcpy"},
        {"BM_OneCardGliding", "BM_FullTableFrame", 0.05, "one card gliding, changed parts painted / whole frame"},
    };
    frameanchors::AddCardsMoveGoals(&goals, kMoving);
    return goals;
}

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(argc, argv, Goals());
}
