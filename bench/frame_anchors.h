// What the frame benchmarks (bench/engine_render.cpp, bench/game_scene.cpp) share: the anchors,
// a memcpy of a 1024 x 768 frame's 3 MB warm (the same two buffers every time) and cold (each copy
// between two of 16 frames that the last 7 copies, 42 MB, did not touch: a frame of the table does
// not stay in the cache from one frame to the next); the sweep that leaves a frame's own bytes as
// cold before it is drawn; the thread's CPU clock for renders timed in turn; and the goal rows of
// N cards moving.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"

namespace frameanchors {

constexpr size_t kFrameBytes = size_t(1024) * 768 * 4;

inline void MemcpyFrame(benchmark::State& state, bool cold)
{
    const size_t frames = cold ? 16 : 2;
    std::vector<std::vector<uint8_t>> buffers(frames, std::vector<uint8_t>(kFrameBytes, 0x5A));
    size_t next = 0;
    for (auto _ : state) {
        std::memcpy(buffers[next + 1].data(), buffers[next].data(), kFrameBytes);
        benchmark::DoNotOptimize(buffers[next + 1].data());
        benchmark::ClobberMemory();
        next = (next + 2) % frames;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

// Writes over 48 MB that no frame touches: what a frame reads and writes (its target, the
// screen's pictures, the card images) is out of the caches afterwards, as it is between two frames
// of the running client, whose timer, messages, window paint and other processes come between.
inline void EvictCaches()
{
    static std::vector<uint8_t> sweep(size_t(48) << 20);
    static uint8_t value = 0;
    std::memset(sweep.data(), ++value, sweep.size());
    benchmark::ClobberMemory();
}

using benchratio::ThreadCpuNs;

// "N cards move: dirty / full redraw" for each count, from the counters of BM_CardsMove/N.
inline void AddCardsMoveGoals(std::vector<benchratio::Goal>* goals, const std::vector<int>& counts)
{
    for (int n : counts) {
        const std::string name = "BM_CardsMove/" + std::to_string(n);
        goals->push_back({name + ":dirty_ns", name + ":full_ns", 1.0,
                          std::to_string(n) + " cards move: dirty / full redraw (in turn)"});
    }
}

}  // namespace frameanchors
