// Hands decomposed per second over a fixed set of 10,000 random 15-card hands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "rules/chicombo.h"
#include "rules/hudecompose.h"
#include "rules/hupatterns.h"

namespace {

struct Hand {
    CardCountTable t;
};

// 10,000 hands of 15 cards dealt from a shuffled deck of `deckSize` ids, counted by the model in
// force. Fixed seed: every run measures the same hands.
std::vector<Hand> DealHands(int32_t deckSize)
{
    std::mt19937 rng(20261218);
    std::vector<CardId> deck(deckSize);
    std::vector<Hand> hands(10000);
    for (Hand& h : hands) {
        for (int32_t k = 0; k < deckSize; ++k) deck[k] = k;
        std::shuffle(deck.begin(), deck.end(), rng);
        std::memset(h.t, 0, sizeof h.t);
        CountCardsIntoTable(deck.data(), 15, h.t, 0);
    }
    return hands;
}

void RunDecompose(benchmark::State& state, const std::vector<Hand>& hands, uint32_t flags, uint32_t allowed)
{
    HuResult r;
    int64_t wins = 0;
    for (auto _ : state) {
        for (const Hand& h : hands) wins += DecomposeHand(h.t, 0, 0, -1, -1, 0, flags, allowed, &r, 0) != 0;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hands.size()));
    state.counters["wins_per_pass"] = static_cast<double>(wins) / static_cast<double>(state.iterations());
}

// The generic tile set: 136 tiles without flowers (three suits, winds, dragons).
void BM_DecomposeTileHands(benchmark::State& state)
{
    InstallDefaultCardModel();
    static const std::vector<Hand> hands = DealHands(136);
    RunDecompose(state, hands, kRuleHonourSequences, kShapeMask);
}
BENCHMARK(BM_DecomposeTileHands)->Unit(benchmark::kMillisecond);

// 10,000 winning 15-card tile hands: five random triplets or sequences (at most four copies of
// a tile), so that every decomposition searches to the end.
std::vector<Hand> WinningTileHands()
{
    std::mt19937 rng(4242);
    std::vector<Hand> hands(10000);
    for (Hand& h : hands) {
        std::memset(h.t, 0, sizeof h.t);
        int32_t groups = 0;
        while (groups < 5) {
            const int32_t suit = static_cast<int32_t>(rng() % 3) * 10;
            if (rng() % 2) {
                const int32_t low = suit + 1 + static_cast<int32_t>(rng() % 7);
                if (h.t[low] >= 4 || h.t[low + 1] >= 4 || h.t[low + 2] >= 4) continue;
                ++h.t[low], ++h.t[low + 1], ++h.t[low + 2];
            } else {
                const int32_t index = suit + 1 + static_cast<int32_t>(rng() % 9);
                if (h.t[index] > 1) continue;
                h.t[index] += 3;
            }
            ++groups;
        }
    }
    return hands;
}

void BM_DecomposeWinningTileHands(benchmark::State& state)
{
    InstallDefaultCardModel();
    static const std::vector<Hand> hands = WinningTileHands();
    RunDecompose(state, hands, 0, 0);
}
BENCHMARK(BM_DecomposeWinningTileHands)->Unit(benchmark::kMillisecond);

// The game's 80 cards under its own card model.
void BM_DecomposeGameHands(benchmark::State& state)
{
    InstallBigCardModel();
    static const std::vector<Hand> hands = DealHands(80);
    RunDecompose(state, hands, 0, 0);
    InstallDefaultCardModel();
}
BENCHMARK(BM_DecomposeGameHands)->Unit(benchmark::kMillisecond);

// 10,000 winning 15-card hands of the game's 80 cards: five random triplets or runs of three
// within the small characters or within the capitals (at most four copies of a card). Values 1
// to 9: the decomposition's runs end at 9 (hands that need the tens are the game rules' own).
std::vector<Hand> WinningGameHands()
{
    std::mt19937 rng(8080);
    std::vector<Hand> hands(10000);
    for (Hand& h : hands) {
        std::memset(h.t, 0, sizeof h.t);
        int32_t groups = 0;
        while (groups < 5) {
            const int32_t cls = static_cast<int32_t>(rng() % 2) * 10;
            if (rng() % 2) {
                const int32_t low = cls + 1 + static_cast<int32_t>(rng() % 7);
                if (h.t[low] >= 4 || h.t[low + 1] >= 4 || h.t[low + 2] >= 4) continue;
                ++h.t[low], ++h.t[low + 1], ++h.t[low + 2];
            } else {
                const int32_t index = cls + 1 + static_cast<int32_t>(rng() % 9);
                if (h.t[index] > 1) continue;
                h.t[index] += 3;
            }
            ++groups;
        }
    }
    return hands;
}

void BM_DecomposeWinningGameHands(benchmark::State& state)
{
    InstallBigCardModel();
    static const std::vector<Hand> hands = WinningGameHands();
    RunDecompose(state, hands, 0, 0);
    if (state.counters["wins_per_pass"] != static_cast<double>(hands.size()))
        state.SkipWithError("a winning hand did not win");
    InstallDefaultCardModel();
}
BENCHMARK(BM_DecomposeWinningGameHands)->Unit(benchmark::kMillisecond);

// The game's chi test on the same kind of hands: every card of the deck offered to each hand.
void BM_ChiCombineAddedCard(benchmark::State& state)
{
    InstallBigCardModel();
    static const std::vector<Hand> hands = DealHands(80);
    int64_t yes = 0;
    for (auto _ : state) {
        for (const Hand& h : hands) {
            CardCountTable t;
            std::memcpy(t, h.t, sizeof t);
            for (int32_t k = 0; k < kCardTableSize; ++k)
                if (t[k] > 2) t[k] = 0;
            for (CardId card = 0; card < 80; card += 4) yes += CanCombineAddedCard(card, t);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hands.size()) * 20);
    benchmark::DoNotOptimize(yes);
    InstallDefaultCardModel();
}
BENCHMARK(BM_ChiCombineAddedCard)->Unit(benchmark::kMillisecond);

}  // namespace
