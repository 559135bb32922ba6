// The system object's frame cycle on the headless presenter: one due frame of the demo scene at
// 1024 x 768 with 50 or 200 sprites that keep moving (messages, timed actions, render into the
// logical DC, paint), with dirty rectangles next to full redraw, and with a fixed logical size
// stretched to the window. Every measured tick draws a frame (checked). Then the ticks of an idle
// scene: painted only when a frame was drawn (the host's way) or on every due frame (the old way).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/engine_clock.h"
#include "engine/render/screen_device.h"
#include "testbed/enginehost/demo_scene.h"
#include "bench_ratio.h"

namespace {

uint32_t g_now = 0;
uint32_t BenchClock()
{
    return g_now;
}

struct Host {
    HeadlessTarget window;
    demo::DemoScene* scene;
    Host(int32_t sprites, int32_t logicalW, int32_t logicalH, bool full)
    {
        SetEngineClockSource(BenchClock);
        g_now = 1000;
        scene = new demo::DemoScene(logicalW, logicalH, sprites);
        scene->CanAttach();
        scene->InitGameSet();
        scene->CustomizeGameSet();
        scene->InitSystem();
        window.Allocate(1024, 768);
        scene->InitScreen(&window, 1024, 768);
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->SetFullRedraw(full ? 1 : 0);
    }
    ~Host()
    {
        scene->CleanupSystem();
        delete scene;
        SetEngineClockSource(nullptr);
    }
    // One frame-timer tick 30 ms after the last.
    // The table view paints every due frame; a lazy host only the frames that changed.
    int32_t Tick(bool everyDueFrame = false)
    {
        g_now += 30;
        const int32_t result = scene->RunFrameTick();
        if (result == 2 || (result == 1 && everyDueFrame)) scene->Paint(&window);
        return result;
    }
};

void Frames(benchmark::State& state, int32_t logicalW, int32_t logicalH, bool full)
{
    Host host(static_cast<int32_t>(state.range(0)), logicalW, logicalH, full);
    // Past the demo's own animations: from here on only the sprites move.
    for (int i = 0; i < 60; ++i) host.Tick();
    int64_t drawn = 0;
    for (auto _ : state) drawn += host.Tick() == 2 ? 1 : 0;
    if (drawn != static_cast<int64_t>(state.iterations())) state.SkipWithError("a tick drew no frame");
    state.counters["fps_possible"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameDirtyRects(benchmark::State& state)
{
    Frames(state, 0, 0, false);
}
void BM_FrameFullRedraw(benchmark::State& state)
{
    Frames(state, 0, 0, true);
}
void BM_FrameStretched780x720(benchmark::State& state)
{
    Frames(state, 780, 720, false);
}

// Nothing moves: the due frames find nothing dirty and draw nothing; the host paints only drawn
// frames, or (the old way) every due frame.
void BM_IdleTick(benchmark::State& state)
{
    Host host(0, 0, 0, false);
    const bool everyDueFrame = state.range(0) != 0;
    for (int i = 0; i < 100; ++i) host.Tick(everyDueFrame);  // the demo's animations end
    for (auto _ : state) benchmark::DoNotOptimize(host.Tick(everyDueFrame));
}

BENCHMARK(BM_FrameDirtyRects)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameFullRedraw)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStretched780x720)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(
        argc, argv,
        {{"BM_FrameDirtyRects/50", "BM_FrameFullRedraw/50", 1.0, "demo frame, 50 sprites: dirty / full"},
         {"BM_FrameDirtyRects/200", "BM_FrameFullRedraw/200", 1.0, "demo frame, 200 sprites: dirty / full"}});
}
