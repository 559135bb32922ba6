// Every hand function on arbitrary input: damaged count tables, ids outside any model, every rule
// bit. Under the address sanitizer a read or write outside a 64-entry table fails the test; the
// answers themselves must stay within their codes.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "rules/chicombo.h"
#include "rules/claimchecks.h"
#include "rules/hupatterns.h"
#include "tests/rules/rules_test_util.h"

namespace {

// Feeds the hand functions with pseudo-random calls drawn from a seed. Input wraps one generator;
// each of RunAll's 250 rounds draws a count table, a card, two more card ids and the flag words
// from it, then passes them to the searches, the claim checks, the counters and the card-list
// functions. One generator serves all draws, so adding, dropping or moving a draw changes every
// later input of that seed. The two tests run the same rounds, the second with BigCardModel under
// a guard.
struct Input {
    std::mt19937 rng;
    explicit Input(uint32_t seed) : rng(seed) {}
    // Both ends are included: Pick(-1000, -2) spans 999 values, so the remainder 0 to 998 lands on
    // -1000 to -2. hi must not be below lo; with hi equal to lo - 1 the span is 0 and the
    // remainder divides by zero.
    int32_t Pick(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1)); }
    CardId Card()
    {
        switch (rng() % 8) {
        case 0: return -1;
        case 1: return Pick(-1000, -2);
        case 2: return Pick(152, 100000);
        // The largest int32 value, where adding even 1 to the id in signed arithmetic would
        // overflow.
        case 3: return 2147483647;
        default: return Pick(0, 167);
        }
    }
    // Seven of ten tables are sparse (0 to 8 entries, so possibly empty), the others get 10 to 64.
    // An index may come up again: normal entries add up, so 3, 3 and 2 on one index make 8, while
    // the two damaged kinds overwrite what was there.
    void Fill(Table& t)
    {
        const int32_t kind = Pick(0, 9);
        const int32_t entries = kind < 7 ? Pick(0, 8) : Pick(10, 64);
        for (int32_t k = 0; k < entries; ++k) {
            const int32_t index = Pick(0, 63);
            switch (rng() % 10) {
            case 0: t[index] = Pick(-5, -1); break;
            case 1: t[index] = Pick(5, 1000000); break;
            default: t[index] += Pick(1, 3); break;
            }
        }
    }
    // Each listed bit is set with a chance of one in three, independently of the others, so
    // combinations mix freely and no other bit is ever set.
    uint32_t Flags()
    {
        static const uint32_t kBits[] = {0x1,    0x4,     0x8,       0x20,      0x100,     0x200,
                                         0x400,  0x4000,  0x400000,  0x1000000, 0x2000000, 0x4000000};
        uint32_t f = 0;
        for (uint32_t b : kBits)
            if (rng() % 3 == 0) f |= b;
        return f;
    }
};

// A failed expectation does not stop the round, so one wrong code does not hide the answers of the
// calls after it.
void CheckCodes(int32_t got, std::initializer_list<int32_t> allowed, const char* what)
{
    std::set<int32_t> ok(allowed);
    EXPECT_TRUE(ok.count(got)) << what << " returned " << got;
}

void RunAll(uint32_t seed, bool gameModel)
{
    Input in(seed);
    for (int n = 0; n < 250; ++n) {
        Table t;
        in.Fill(t);
        const Table before = t;
        const CardId card = in.Card(), w1 = in.Card(), w2 = in.Card();
        const uint32_t flags = in.Flags();
        const uint32_t allowed = in.rng() % 2 ? static_cast<uint32_t>(kShapeMask) : 0u;
        const uint32_t req = (in.rng() % 8) | (in.rng() % 4 == 0 ? static_cast<uint32_t>(kShapeSevenPairs) : 0u);
        // The searches of a round share this record, so each one after the first starts with
        // whatever the previous call left in it.
        HuResult r;
        CheckCodes(CheckHu(HuCall{t, card, w1, w2, flags, allowed, req}, &r), {0, 8}, "CheckHu");
        EXPECT_GE(r.m_GroupCount, 0);
        EXPECT_LE(r.m_GroupCount, kHuMaxGroups);
        CheckCodes(CheckHuPatterns(HuCall{t, card, w1, w2, flags, allowed, req}, &r, in.Pick(0, 3)), {0, 8},
                   "CheckHuPatterns");
        EXPECT_LE(r.m_GroupCount, kHuMaxGroups);
        CheckCodes(HuWildPairWait(HuCall{t, card, w1, w2, flags, allowed, req | kHuSelfDrawn}, &r), {0, 8},
                   "HuWildPairWait");
        CheckCodes(HuSingleWaitByWild(HuCall{t, card, w1, w2, flags, allowed, req}, &r), {0, 8}, "by wild");
        CheckCodes(HuPairWaitByWild(HuCall{t, card, w1, w2, flags, allowed, req}, &r), {0, 8}, "by wild");
        CheckCodes(HuMiddleWaitByWild(HuCall{t, card, w1, w2, flags, allowed, req}, &r), {0, 8}, "by wild");
        CheckCodes(HuEdgeWaitByWild(HuCall{t, card, w1, w2, flags, allowed, req}, &r), {0, 8}, "by wild");
        CheckCodes(HuTwoSidedWaitByWild(HuCall{t, card, w1, w2, flags, allowed, req}, &r), {0, 8}, "by wild");
        // The picked numbers deliberately leave the valid range; the last one, -5 to 70,
        // overshoots the 64-entry table at both ends.
        CheckCodes(DecomposeHand(t, in.Pick(-1, 3), in.Pick(0, 3), w1, w2, in.Pick(-5, 70), flags,
                                 allowed, &r, req),
                   {0, 8}, "DecomposeHand");
        CheckCodes(CanPengCard(t, card, w1, w2, flags), {0, kClaimPeng}, "CanPengCard");
        CheckCodes(CanQuadCard(t, card, w1, w2, flags), {0, kClaimQuad}, "CanQuadCard");
        CheckCodes(CanChiCard(t, card, w1, w2, flags), {0, kClaimChi}, "CanChiCard");
        CheckCodes(CanFlowerCard(t, card, w1, w2, flags), {0, kClaimFlower}, "CanFlowerCard");
        int32_t quad = -1;
        CheckCodes(FindConcealedQuad(t, card, w1, w2, flags, &quad), {0, kClaimQuad}, "quad");
        // Checked whatever the answer was, so a refusal must leave a table index in quad as well.
        EXPECT_TRUE(IsTableIndex(quad));
        EXPECT_GE(HasSequenceThrough(t, in.Pick(-100, 100), w1, w2, flags), 0);
        int32_t extra = 0;
        // The counts of these two calls are ignored; they run for the memory checks and for the
        // comparison of t below.
        CountWildsInTable(t, w1, w2, flags, &extra);
        CountFlowersInTable(t, w1, w2, flags);
        CheckCodes(CanFormCombination(card, t), {0, 1}, "CanFormCombination");
        CheckCodes(CanCombineAddedCard(card, t), {0, 1}, "CanCombineAddedCard");
        CheckCodes(CanChiFromHand(card, t), {0, 1}, "CanChiFromHand");
        // The assertion returns from RunAll alone, so the test still goes on with its next seed.
        ASSERT_TRUE(t == before) << "a test changed its table, seed " << seed << " n " << n;
        Table work = t;
        // This call gets a table it may write to. When it answers no it must have put every count
        // back; after a yes the table's content is left open.
        if (!CanCombineAllCopies(card, work)) {
            EXPECT_TRUE(work == t);
        }
        Table taken = t;
        int32_t played = 0, w2c = 0;
        TakeOutWilds(taken, card, w1, w2, &played, flags, static_cast<int32_t>(in.rng() % 2), &w2c);
        EXPECT_TRUE(IsTableIndex(played));

        // Card lists of any ids.
        CardId list[12], out[12];
        for (CardId& id : list) id = in.Card();
        Table counted;
        const int32_t c = CountCardsIntoTable(list, 12, counted, flags);
        // The returned number must equal what was really added, so an id that is skipped may be
        // missing neither from one side nor the other alone.
        EXPECT_EQ(SumInts(counted, 64), c);
        // out has as many places as list, so a finder that wrote more than 12 ids would run past
        // its end.
        FindPengCards(list, 12, card, w1, w2, flags, out);
        FindQuadCards(list, 12, card, w1, w2, flags, out);
        FindConcealedQuadCards(list, 12, card, w1, w2, flags, out);
        FindChiPairs(list, 12, card, w1, w2, flags, out);
        CheckCodes(CanFormCombinationWith(card, list, 12), {0, 1}, "CanFormCombinationWith");
        ChiChoice choices[kChiMaxChoices];
        const int32_t nc = ListChiChoices(card, list, 12, choices, kChiMaxChoices);
        EXPECT_GE(nc, 0);
        EXPECT_LE(nc, kChiMaxChoices);
        for (int32_t k = 0; k < nc; ++k) {
            EXPECT_EQ(IsChiCombination(choices[k].m_Combination), 1);
            EXPECT_LE(choices[k].m_SubCount, kChiMaxFollowUps);
        }
        (void)gameModel;
    }
}

TEST(Robustness, TileModel)
{
    for (uint32_t seed = 1; seed <= 10; ++seed) RunAll(seed, false);
}

TEST(Robustness, GameModel)
{
    ModelGuard g(BigCardModel());
    for (uint32_t seed = 100; seed <= 110; ++seed) RunAll(seed, true);
}

}  // namespace
