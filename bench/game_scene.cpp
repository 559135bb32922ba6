// The table scene with the shipped skin at 1024 x 768, all 80 cards placed (the dealt table and
// the rest of the pile): a whole frame next to a memcpy of the frame's bytes, and a frame in
// which one card glides next to the whole frame, all measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "engine/controls/image_button.h"
#include "engine/core/engine_clock.h"
#include "engine/render/item_kinds.h"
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
        // A card of the pile glides back and forth over the table.
        for (int32_t i = 0; i < kCardCount && !glider; ++i) {
            if (scene.GetCard(i)->m_State == kCardFree) glider = scene.GetCard(i);
        }
    }
    void Tick()
    {
        g_now += 30;
        scene.RunFrameTick();
    }
    // One frame drawn and shown on the window.
    void Frame()
    {
        g_now += 30;
        scene.Render();
        scene.Paint(&window);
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
}
BENCHMARK(BM_FullTableFrame)->Unit(benchmark::kMicrosecond);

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
    std::vector<uint8_t> from(size_t(kW) * kH * 4, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(
        argc, argv,
        {{"BM_FullTableFrame", "BM_MemcpyFrame", 60.0, "whole 1024x768 table, 80 cards / memcpy of the frame"},
         {"BM_OneCardGliding", "BM_FullTableFrame", 0.25, "one card gliding / whole table frame"}});
}
