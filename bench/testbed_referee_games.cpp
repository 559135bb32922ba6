// Robot games per second: whole games of four robots refereed by the game's rules, in one process
// without the wire (the referee composes every record and notification, the robots read them),
// beside a plain C++ anchor of a game's bare card work measured in the same run: a shuffle of the
// 80 cards, the deal into four count tables, the 23 cards of the wall turned up one by one, and a
// memcpy of the bytes of the records a game sends (four deal records and the settlement).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "testbed/server/referee/localtable.h"

namespace {

void BM_RobotGames(benchmark::State& state)
{
    uint32_t seed = 1;
    int64_t games = 0;
    for (auto _ : state) {
        RefereeOptions o;
        o.seed = seed++;
        o.games = 16;
        LocalTable table(o);
        if (!table.Run(4000000, false)) state.SkipWithError(table.GetFault().c_str());
        games += table.GetStats().games;
    }
    state.SetItemsProcessed(games);
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RobotGames)->Unit(benchmark::kMillisecond);

void BM_AnchorGameCards(benchmark::State& state)
{
    std::mt19937 rng(5);
    std::array<int32_t, 80> deck;
    std::vector<uint8_t> records(4 * 384 + 3288), sent(records.size());
    int64_t games = 0;
    for (auto _ : state) {
        for (int32_t g = 0; g < 16; ++g) {
            for (int32_t k = 0; k < 80; ++k) deck[k] = k;
            std::shuffle(deck.begin(), deck.end(), rng);
            int32_t counts[4][64] = {};
            for (int32_t k = 0; k < 57; ++k) ++counts[k % 4][deck[k] / 40 * 10 + deck[k] % 10 + 1];
            int32_t open[64] = {};
            for (int32_t k = 57; k < 80; ++k) ++open[deck[k] / 40 * 10 + deck[k] % 10 + 1];
            records[static_cast<size_t>(g)] = static_cast<uint8_t>(counts[g % 4][deck[0] % 20 + 1] + open[1]);
            std::memcpy(sent.data(), records.data(), records.size());
            benchmark::DoNotOptimize(sent.data());
        }
        games += 16;
    }
    state.SetItemsProcessed(games);
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnchorGameCards)->Unit(benchmark::kMillisecond);

}  // namespace
