// Settlements per second and scripted tile hands per second (deal to hu, every record filled),
// each beside a plain C++ anchor of the same size measured in the same run:
//   - a settlement of four chairs against a hand-written zero-sum settlement loop (stakes times
//     units, a fee per hundred, the changes applied), the least such a settlement costs;
//   - a hand against a shuffle of its deck, a deal into four count tables and memcpy of the
//     bytes of every record the hand fills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "tests/rules/tilehand_script.h"

namespace {

class SettleTable : public CTableLogic {
public:
    SettleTable() : CTableLogic(9, 3, 1, 4, 0, 0, 3)
    {
        for (int32_t c = 0; c < 4; ++c) {
            InsertUser(std::unique_ptr<TableUser>(new TableUser(100 + c)));
            SeatPlayer(c, 100 + c);
            SetChairOption(c, kOptionSilver);
        }
        m_SettleMode = 6;
        m_FeeRate = 2;
        m_ScoreStake = 5;
        m_SilverStake = 100;
    }
};

// Units of 1,024 zero-sum games.
std::vector<std::array<int32_t, 4>> Games()
{
    std::mt19937 rng(77);
    std::vector<std::array<int32_t, 4>> games(1024);
    for (auto& g : games) {
        int32_t total = 0;
        for (int32_t c = 0; c < 3; ++c) {
            g[c] = static_cast<int32_t>(rng() % 21) - 10;
            total += g[c];
        }
        g[3] = -total;
    }
    return games;
}

void BM_Settlement(benchmark::State& state)
{
    static const auto games = Games();
    SettleTable t;
    TableResultRecord r;
    size_t k = 0;
    for (auto _ : state) {
        const auto& g = games[k++ % games.size()];
        for (int32_t c = 0; c < 4; ++c) {
            t.GetPlayer(c)->m_Silver = 5000;
            t.GetPlayer(c)->m_Score = 1000;
            t.SetScoreUnits(c, 0, g[c]);
        }
        benchmark::DoNotOptimize(t.SettleGame(&r, 0, 0, 0, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Settlement);

// The anchor: the same game settled by a plain loop.
void BM_SettlementAnchor(benchmark::State& state)
{
    static const auto games = Games();
    int32_t silver[4], score[4], changes[4], fees[4];
    size_t k = 0;
    for (auto _ : state) {
        const auto& g = games[k++ % games.size()];
        for (int32_t c = 0; c < 4; ++c) {
            silver[c] = 5000;
            score[c] = 1000;
            changes[c] = g[c] * 100;
            fees[c] = changes[c] > 100 ? std::min(2 * (changes[c] / 100), 5 * (changes[c] / 100)) : 0;
            changes[c] -= fees[c];
            silver[c] = std::max(0, silver[c] + changes[c]);
            score[c] += g[c] * 5;
        }
        benchmark::DoNotOptimize(silver);
        benchmark::DoNotOptimize(score);
        benchmark::DoNotOptimize(fees);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettlementAnchor);

class Discard : public tilehand::Recorder {
public:
    size_t m_Bytes = 0;
    void Record(const char*, const void* record, size_t size) override
    {
        benchmark::DoNotOptimize(record);
        m_Bytes += size;
    }
    void Fail(const char*) override { std::abort(); }
};

void BM_ScriptedTileHand(benchmark::State& state)
{
    static const std::vector<CardId> order = tilehand::DeckOrder();
    static const LevelTitleMap titles = tilehand::HandTitles();
    Discard sink;
    for (auto _ : state) {
        tilehand::FixedTileRules t(0, 0x800 | 0x1000 | 0x10000000);
        tilehand::SetUpTable(t, order);
        if (!tilehand::PlayHand(t, sink, titles)) state.SkipWithError("the hand went astray");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["record_bytes"] = static_cast<double>(sink.m_Bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptedTileHand)->Unit(benchmark::kMicrosecond);

// The anchor: shuffle the deck, deal it into four count tables and copy the hand's record bytes.
void BM_ScriptedTileHandAnchor(benchmark::State& state)
{
    static const std::vector<CardId> order = tilehand::DeckOrder();
    const size_t bytes = 7 * sizeof(TileSnapshotRecord) + 3 * sizeof(TileStatusRecord) + sizeof(TileSettlementRecord) +
                         sizeof(SettlementListHeader) + 4 * sizeof(SettlementEntry);
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    std::vector<CardId> deck = order;
    std::mt19937 rng(5);
    for (auto _ : state) {
        std::shuffle(deck.begin(), deck.end(), rng);
        CardCountTable tables[4] = {};
        for (size_t k = 0; k < 53; ++k) ++tables[k % 4][GetCardIndex(deck[k], 0)];
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(tables);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptedTileHandAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace
