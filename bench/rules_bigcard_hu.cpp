// Hu evaluations per second of the game's own search (EvaluateHu: the special hands, every split
// of the hand into triplets, combinations and one pair, each split scored, the best kept) on
// winning hands of the game: hands built from its groups (triplets, runs, 2-7-10, mixed triples
// of small and capital cards, at most one pair), the winning card played by another chair. Four
// kinds of hand: any groups, hands full of tens (the cards that runs hardly reach), hands of
// 2-7-10 and hands of mixed triples. Every hand is checked to win before it is timed. Beside them,
// for scale, the same search on random hands (most of which do not win) and a bare yes/no split
// test of the winning hands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "rules/bigcardrules.h"

namespace {

// A table with one hand and a card played from another chair's hand.
struct Deal {
    std::vector<CardId> hand;
    CardId card;
};

// The groups of the game's winning hands, as card indexes (1-10 small, 11-20 capitals).
using Group = std::array<int32_t, 3>;

std::vector<Group> AllGroups()
{
    std::vector<Group> g;
    for (int32_t i = 1; i <= 20; ++i) g.push_back({i, i, i});
    for (int32_t i : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}) g.push_back({i, i + 1, i + 2});
    g.push_back({2, 7, 10});
    g.push_back({12, 17, 20});
    for (int32_t i = 1; i <= 10; ++i) {
        g.push_back({i, i, i + 10});
        g.push_back({i, i + 10, i + 10});
    }
    return g;
}

bool HasTen(const Group& g)
{
    return std::find(g.begin(), g.end(), 10) != g.end() || std::find(g.begin(), g.end(), 20) != g.end();
}

bool IsTwoSevenTen(const Group& g)
{
    return (g[0] == 2 && g[1] == 7) || (g[0] == 12 && g[1] == 17);
}

bool IsMixed(const Group& g)
{
    return g[2] - g[0] == 10;
}

enum Kind { kAnyGroups, kTens, kTwoSevenTen, kMixedTriples };

// Hands of 4 to 6 groups (and a pair in every other hand) whose first two groups are of the kind
// asked for; ids are drawn for the indexes, at most four of each.
std::vector<Deal> WinningDeals(Kind kind)
{
    const std::vector<Group> all = AllGroups();
    std::vector<Group> wanted;
    for (const Group& g : all)
        if (kind == kAnyGroups || (kind == kTens && HasTen(g)) || (kind == kTwoSevenTen && IsTwoSevenTen(g)) ||
            (kind == kMixedTriples && IsMixed(g)))
            wanted.push_back(g);
    std::mt19937 rng(17 + kind);
    std::vector<Deal> deals;
    while (deals.size() < 256) {
        int32_t count[21] = {};
        std::vector<int32_t> indexes;
        auto take = [&](const Group& g) {
            int32_t need[21] = {};
            for (int32_t i : g) ++need[i];
            for (int32_t i = 1; i <= 20; ++i)
                if (count[i] + need[i] > 4) return false;
            for (int32_t i : g) {
                ++count[i];
                indexes.push_back(i);
            }
            return true;
        };
        const int32_t groups = 4 + static_cast<int32_t>(rng() % 3);
        for (int32_t n = 0, tries = 0; n < groups && tries < 200; ++tries) {
            const std::vector<Group>& from = n < 2 ? wanted : all;
            if (take(from[rng() % from.size()])) ++n;
        }
        if (rng() % 2) {
            const int32_t i = 1 + static_cast<int32_t>(rng() % 20);
            if (count[i] <= 2) {
                count[i] += 2;
                indexes.push_back(i);
                indexes.push_back(i);
            }
        }
        // Ids for the indexes: index i (class c, value v) is one of v - 1 + 10 k + 40 c.
        int32_t used[21] = {};
        std::vector<CardId> ids;
        for (int32_t i : indexes) {
            const int32_t c = i > 10 ? 1 : 0, v = i - 10 * c;
            ids.push_back(static_cast<CardId>(40 * c + v - 1 + 10 * used[i]++));
        }
        std::shuffle(ids.begin(), ids.end(), rng);
        Deal d;
        d.card = ids.back();
        ids.pop_back();
        d.hand = ids;
        deals.push_back(d);
    }
    return deals;
}

// Random hands of 11 or 14 cards and a card of the wall.
std::vector<Deal> RandomDeals()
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

void RunEvaluations(benchmark::State& state, const std::vector<Deal>& deals, bool allWin)
{
    std::vector<std::unique_ptr<Table>> tables;
    for (const Deal& d : deals) {
        tables.emplace_back(new Table);
        tables.back()->Lay(d);
    }
    if (allWin)
        for (size_t i = 0; i < deals.size(); ++i) {
            HuResult r;
            if (tables[i]->EvaluateHu(0, deals[i].card, &r, kHuOnPlayedCard, 0) <= 0) {
                state.SkipWithError("a hand built to win does not win");
                return;
            }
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
    state.counters["wins"] = benchmark::Counter(static_cast<double>(wins) / static_cast<double>(k ? k : 1));
}

void BM_HuWinning(benchmark::State& state)
{
    static const std::vector<Deal> deals[4] = {WinningDeals(kAnyGroups), WinningDeals(kTens),
                                               WinningDeals(kTwoSevenTen), WinningDeals(kMixedTriples)};
    RunEvaluations(state, deals[state.range(0)], true);
}
BENCHMARK(BM_HuWinning)->Arg(kAnyGroups)->Arg(kTens)->Arg(kTwoSevenTen)->Arg(kMixedTriples);

void BM_HuRandomHands(benchmark::State& state)
{
    static const std::vector<Deal> deals = RandomDeals();
    RunEvaluations(state, deals, false);
}
BENCHMARK(BM_HuRandomHands);

// The same splits of the winning hands, answered yes or no: triplet, pair (one), run, 2-7-10,
// mixed triples.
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

void BM_SplitTestWinning(benchmark::State& state)
{
    static const std::vector<Deal> deals = WinningDeals(kAnyGroups);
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
    state.counters["wins"] = benchmark::Counter(static_cast<double>(wins) / static_cast<double>(k ? k : 1));
}
BENCHMARK(BM_SplitTestWinning);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(argc, argv, {},
                            {{"BM_HuWinning/0", 1e6, "hu search, winning hands of any groups"},
                             {"BM_HuWinning/1", 1e6, "hu search, winning hands full of tens"},
                             {"BM_HuWinning/2", 1e6, "hu search, winning hands of 2-7-10"},
                             {"BM_HuWinning/3", 1e6, "hu search, winning hands of mixed triples"}});
}
