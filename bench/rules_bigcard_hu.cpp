// Hu evaluations per second of the game's own search (EvaluateHu: the special hands, every split
// of the hand into triplets, combinations and one pair, each split scored, the best kept) on
// random hands with a played card, beside a plain C++ anchor in the same run: a bare recursive
// test of the same splits on the same tables (whether some split exists), without scores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "rules/bigcardrules.h"

namespace {

// A table with one random hand of 11 or 14 held cards and a card of the wall to play.
struct Deal {
    std::vector<CardId> hand;
    CardId card;
};

std::vector<Deal> Deals()
{
    std::mt19937 rng(11);
    std::vector<Deal> deals(256);
    for (Deal& d : deals) {
        std::vector<CardId> ids(80);
        for (CardId k = 0; k < 80; ++k) ids[k] = k;
        std::shuffle(ids.begin(), ids.end(), rng);
        const size_t n = rng() % 2 ? 14 : 11;
        d.hand.assign(ids.begin(), ids.begin() + n);
        d.card = ids[n];
    }
    return deals;
}

class Table : public CBigCardRules {
public:
    void Lay(const Deal& d)
    {
        Reset(0);
        std::vector<CardId> ids(80);
        for (CardId k = 0; k < 80; ++k) ids[k] = k;
        BuildDeck(ids.data(), 80);
        m_CurrentChair = 1;
        SetStateWord(kStatePlaying);
        for (CardId id : d.hand) {
            m_Deck[id].m_State = kCardHeld;
            m_Deck[id].m_Owner = 0;
            CountCardAt(0, id);
        }
        m_Deck[d.card].m_State = kCardPlayed;
        m_Deck[d.card].m_Owner = 2;
    }
};

void BM_EvaluateHu(benchmark::State& state)
{
    static const std::vector<Deal> deals = Deals();
    std::vector<std::unique_ptr<Table>> tables;
    for (const Deal& d : deals) {
        tables.emplace_back(new Table);
        tables.back()->Lay(d);
    }
    size_t k = 0;
    int64_t wins = 0;
    for (auto _ : state) {
        const size_t i = k++ % deals.size();
        HuResult r;
        wins += tables[i]->EvaluateHu(0, deals[i].card, &r, kHuOnPlayedCard, 0) > 0;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<int64_t>(k));
    state.counters["wins"] = static_cast<double>(wins);
}
BENCHMARK(BM_EvaluateHu);

// The same splits, answered yes or no: triplet, pair (one), run, 2-7-10, mixed triples.
bool Splits(int32_t* t, bool pair)
{
    int32_t i = 1;
    while (i <= 20 && t[i] == 0) ++i;
    if (i > 20) return true;
    auto take = [&](int32_t a, int32_t b, int32_t c, bool p) {
        if (t[a] <= 0) return false;
        --t[a];
        if (b && t[b] <= 0) return ++t[a], false;
        if (b) --t[b];
        if (c && t[c] <= 0) {
            ++t[a];
            if (b) ++t[b];
            return false;
        }
        if (c) --t[c];
        const bool ok = Splits(t, p);
        ++t[a];
        if (b) ++t[b];
        if (c) ++t[c];
        return ok;
    };
    if (t[i] >= 3 && take(i, i, i, pair)) return true;
    if (!pair && t[i] >= 2 && take(i, i, 0, true)) return true;
    if (((i >= 1 && i <= 8) || (i >= 11 && i <= 18)) && take(i, i + 1, i + 2, pair)) return true;
    if ((i == 2 || i == 12) && take(i, i + 5, i + 8, pair)) return true;
    if (i <= 10 && (take(i, i, i + 10, pair) || take(i, i + 10, i + 10, pair))) return true;
    return false;
}

void BM_AnchorSplitTest(benchmark::State& state)
{
    static const std::vector<Deal> deals = Deals();
    std::vector<std::array<int32_t, 64>> tables(deals.size());
    for (size_t i = 0; i < deals.size(); ++i) {
        tables[i].fill(0);
        for (CardId id : deals[i].hand) ++tables[i][id / 40 * 10 + id % 10 + 1];
        ++tables[i][deals[i].card / 40 * 10 + deals[i].card % 10 + 1];
    }
    size_t k = 0;
    int64_t wins = 0;
    for (auto _ : state) {
        std::array<int32_t, 64> t = tables[k++ % tables.size()];
        wins += Splits(t.data(), false);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(static_cast<int64_t>(k));
    state.counters["wins"] = static_cast<double>(wins);
}
BENCHMARK(BM_AnchorSplitTest);

}  // namespace
