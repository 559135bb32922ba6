// The system object's frame cycle on the headless presenter: one due frame of the demo scene at
// 1024 x 768 (messages, timed actions, render into the logical DC, paint) with dirty rectangles
// and with full redraw, with a fixed logical size stretched to the window, and a tick while
// nothing moves (painted every due frame, as the table view does, or only when changed). Each
// benchmark reports the time of one frame-timer tick that drew a frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/engine_clock.h"
#include "engine/render/screen_device.h"
#include "testbed/enginehost/demo_scene.h"

namespace {

uint32_t g_now = 0;
uint32_t BenchClock() { return g_now; }

struct Host {
  HeadlessTarget window;
  demo::DemoScene* scene;
  Host(int32_t sprites, int32_t logicalW, int32_t logicalH, bool full) {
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
  ~Host() {
    scene->CleanupSystem();
    delete scene;
    SetEngineClockSource(nullptr);
  }
  // One frame-timer tick 30 ms after the last.
  // The table view paints every due frame; a lazy host only the frames that changed.
  int32_t Tick(bool lazy = false) {
    g_now += 30;
    const int32_t result = scene->RunFrameTick();
    if (result == 2 || (result == 1 && !lazy)) scene->Paint(&window);
    return result;
  }
};

void Frames(benchmark::State& state, int32_t logicalW, int32_t logicalH, bool full) {
  Host host(static_cast<int32_t>(state.range(0)), logicalW, logicalH, full);
  int64_t drawn = 0;
  for (auto _ : state) drawn += host.Tick() == 2 ? 1 : 0;
  state.counters["frames_drawn"] = static_cast<double>(drawn);
  state.counters["fps_possible"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void BM_FrameDirtyRects(benchmark::State& state) { Frames(state, 0, 0, false); }
void BM_FrameFullRedraw(benchmark::State& state) { Frames(state, 0, 0, true); }
void BM_FrameStretched780x720(benchmark::State& state) { Frames(state, 780, 720, false); }

// Nothing moves: the due frames find nothing dirty and copy nothing.
void BM_FrameIdle(benchmark::State& state) {
  Host host(0, 0, 0, false);
  for (int i = 0; i < 100; ++i) host.Tick();  // the demo's animations end
  for (auto _ : state) benchmark::DoNotOptimize(host.Tick());
}

void BM_FrameIdleLazy(benchmark::State& state) {
  Host host(0, 0, 0, false);
  for (int i = 0; i < 100; ++i) host.Tick(true);
  for (auto _ : state) benchmark::DoNotOptimize(host.Tick(true));
}

BENCHMARK(BM_FrameDirtyRects)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameFullRedraw)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStretched780x720)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameIdleLazy)->Unit(benchmark::kMicrosecond);

}  // namespace
