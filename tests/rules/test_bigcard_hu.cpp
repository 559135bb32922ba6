// The game's rules: the hu search, the special hands and the patterns.
#include <gtest/gtest.h>

#include <random>

#include "rules_bigcard_util.h"
#include "rules_golden.h"

using namespace bigtest;

namespace {
int32_t Pattern(const HuResult& r, int32_t p)
{
    return r.m_Counters[HuPatternWord(p) - 4];
}
}  // namespace

TEST(BigCardHu, SevenPairsAndItsFamily)
{
    struct Case {
        int32_t fours;
        int32_t pattern;
        int32_t score;
    };
    // 13 held cards and the seat's own turned-up card: seven pairs with no, one, two, three fours.
    for (const Case& c : {Case{0, kPatternSevenPairs, 40}, Case{1, kPatternSevenPairs, 40},
                          Case{2, kPatternSevenPairsTwoFours, 80}, Case{3, kPatternSevenPairsThreeFours, 100}}) {
        auto t = NewTable(0);
        int32_t pairs = 0, v = 1;
        for (int32_t f = 0; f < c.fours; ++f, ++v, pairs += 2)
            t->Give(1, {Small(v, 0), Small(v, 1), Small(v, 2), Small(v, 3)});
        for (; pairs < 7; ++v, ++pairs) t->Give(1, {Capital(v, 0), Capital(v, 1)});
        // The last card given is the one turned up.
        const CardId own = Capital(v - 1, 1);
        t->TakeBack(1, own);
        t->TurnUp(1, own);
        HuResult r;
        ClearHuResult(&r);
        EXPECT_EQ(t->EvaluateHu(1, own, &r, kHuOnOwnCard, 0), 1) << c.fours << " fours";
        EXPECT_TRUE(r.m_ShapeBits & kHuFlagSevenPairs);
        EXPECT_EQ(Pattern(r, c.pattern), c.score) << c.fours << " fours";
        EXPECT_EQ(t->SumUnitScores(&r, 32), c.score);
    }
}

TEST(BigCardHu, SevenPairsTakeEveryCard)
{
    auto t = NewTable(0);
    // Fourteen held cards in seven pairs and a fifteenth turned up: a card over, no seven pairs.
    for (int32_t v = 1; v <= 7; ++v) t->Give(2, {Small(v, 0), Small(v, 1)});
    t->TurnUp(2, Capital(10));
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(2, Capital(10), &r, kHuOnOwnCard, 0), 0);
    // Seven pairs of which one is a triplet's: a card over as well.
    auto u = NewTable(0);
    for (int32_t v = 1; v <= 6; ++v) u->Give(2, {Small(v, 0), Small(v, 1)});
    u->Give(2, {Capital(9, 0), Capital(9, 1), Capital(9, 2)});
    ClearHuResult(&r);
    EXPECT_EQ(u->EvaluateHu(2, -1, &r, kHuNaturalHand, 0), 0);
}

TEST(BigCardHu, FiveTriplesAndTwoFoursOnANaturalHand)
{
    auto t = NewTable(1);
    for (int32_t v = 1; v <= 5; ++v) t->Give(1, {Small(v, 0), Small(v, 1), Small(v, 2)});
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, -1, &r, kHuNaturalHand, 0), 1);
    EXPECT_TRUE(r.m_ShapeBits & kHuFlagFiveTriples);
    EXPECT_TRUE(r.m_ShapeBits & kHuOnOpenCard) << "a natural hand counts as an open win";
    EXPECT_EQ(Pattern(r, kPatternWuFu), 40);

    auto u = NewTable(1);
    u->Give(2, {Small(1, 0), Small(1, 1), Small(1, 2), Small(1, 3), Capital(3, 0), Capital(3, 1), Capital(3, 2),
                Capital(3, 3), Small(5), Small(7), Small(9), Capital(6), Capital(8), Capital(10)});
    ClearHuResult(&r);
    EXPECT_EQ(u->EvaluateHu(2, -1, &r, kHuNaturalHand, 0), 1);
    EXPECT_EQ(Pattern(r, kPatternShuangLong), 40);
}

TEST(BigCardHu, NaturalHandsWinOnlyAsTianhuOrASpecialHand)
{
    // A non-banker's complete natural hand that is no special hand: no win.
    auto t = NewTable(0);
    t->Give(2, {Small(1), Small(2), Small(3), Small(4), Small(5), Small(6), Capital(2), Capital(7), Capital(10),
                Small(8, 0), Small(8, 1), Small(8, 2), Capital(9, 0), Capital(9, 1)});
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(2, -1, &r, kHuNaturalHand, 0), 0);
    // The banker's: tianhu 10; its kan is no free card and needs no group.
    t->SetBanker(2);
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(2, -1, &r, kHuNaturalHand, 0), 10);
    EXPECT_TRUE(r.m_ShapeBits & kHuFlagTianhu);
    EXPECT_EQ(Pattern(r, kPatternTianhu), 10);
    // With a four in the hand: 20.
    auto u = NewTable(3);
    u->Give(3, {Small(1), Small(2), Small(3), Small(4), Small(5), Small(6), Capital(2), Capital(7), Capital(10),
                Small(8, 0), Small(8, 1), Small(8, 2), Small(8, 3), Capital(9, 0), Capital(9, 1)});
    ClearHuResult(&r);
    EXPECT_EQ(u->EvaluateHu(3, -1, &r, kHuNaturalHand, 0), 20);
}

TEST(BigCardHu, PatternsByTheGroupTheCardCompletes)
{
    // A run: 4. (Chair 3 deals, so chair 0's card is no banker's first card.)
    auto t = NewTable(3);
    t->Give(1, {Small(1), Small(2), Capital(5, 0), Capital(5, 1)});
    t->PlayShown(0, Small(3));
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, Small(3), &r, kHuOnPlayedCard, 0), 4);
    EXPECT_EQ(Pattern(r, kPatternShun), 4);
    EXPECT_TRUE(r.m_ShapeBits & kHuOnPlayedCard);

    // A triplet with two big melds laid: sanda 9; with three: siqing 9; else peng 5.
    for (int32_t melds : {0, 2, 3}) {
        auto u = NewTable(3);
        for (int32_t k = 0; k < melds; ++k) {
            u->Give(1, {Capital(k + 1, 0), Capital(k + 1, 1), Capital(k + 1, 2)});
            u->LayKan(1, Capital(k + 1, 0));
        }
        u->Give(1, {Small(7, 0), Small(7, 1), Small(9, 0), Small(9, 1)});
        u->PlayShown(0, Small(7, 2));
        ClearHuResult(&r);
        const int32_t score = u->EvaluateHu(1, Small(7, 2), &r, kHuOnPlayedCard, 0);
        if (melds == 2) EXPECT_EQ(Pattern(r, kPatternSanDa), 9);
        else if (melds == 3) EXPECT_EQ(Pattern(r, kPatternSiQing), 9);
        else EXPECT_EQ(Pattern(r, kPatternPeng), 5);
        EXPECT_EQ(score, melds ? 9 : 5);
    }

    // The card completing a pair only: word 4.
    auto w = NewTable(3);
    w->Give(1, {Small(1), Small(2), Small(3), Small(6)});
    w->PlayShown(0, Small(6, 1));
    ClearHuResult(&r);
    EXPECT_EQ(w->EvaluateHu(1, Small(6, 1), &r, kHuOnPlayedCard, 0), 4);
    EXPECT_EQ(r.m_Counters[0], 4);
}

TEST(BigCardHu, TheBestSplitIsKept)
{
    // With the card: 1-1-1, 1-2-3 and the pair C4 (peng 5), or 1-2-3, 1-1-1 (the card completes the
    // run first: shun 4). The search keeps the better.
    auto t = NewTable(3);
    t->Give(1, {Small(1, 0), Small(1, 1), Small(2), Small(3), Small(1, 2), Capital(4), Capital(4, 1)});
    t->PlayShown(0, Small(1, 3));
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, Small(1, 3), &r, kHuOnPlayedCard, 0), 5);
    EXPECT_EQ(r.m_GroupCount, 3);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kHuGroupTriplet);
    // The best card a waiting hand could win with.
    auto u = NewTable(3);
    u->Give(2, {Small(1), Small(2), Capital(5, 0), Capital(5, 1)});
    HuResult best;
    ClearHuResult(&best);
    EXPECT_EQ(u->FindBestHuCard(2, &best), 4);
    EXPECT_EQ(best.m_GroupCount, 2);
}

TEST(BigCardHu, APaoGroupJoinsTheSeatsOwnMeld)
{
    // Chair 2: a peng of small 3 from chair 1 and a pair of capital 1. Chair 2 turns up the
    // fourth small 3: the card joins the peng (paoqi 8).
    auto t = NewTable(0);
    t->Give(2, {Capital(1, 0), Capital(1, 1)});
    t->LayPeng(2, Small(3, 0), Small(3, 1), Small(3, 2), 1);
    t->TurnUp(2, Small(3, 3));
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(2, Small(3, 3), &r, kHuOnOwnCard, 0), 8);
    EXPECT_EQ(Pattern(r, kPatternPaoQi), 8);
    bool group = false;
    for (int32_t g = 0; g < r.m_GroupCount; ++g) group |= r.m_Groups[g].m_Kind == kHuGroupPaoOwn;
    EXPECT_TRUE(group);
}

TEST(BigCardHu, AWinWithoutACardScoresTheSaoOrTiThatLastTurnedUpCardMade)
{
    auto t = NewTable(0);
    t->Give(3, {Small(1), Small(2), Small(3), Small(4, 0), Small(4, 1)});
    // The card turned up last lies at position 79: the draw position has come round to 0.
    t->TurnUp(3, Capital(10, 3));
    t->SetDrawPos(0);
    ASSERT_EQ(t->FindCardPosition(Capital(10, 3)), 79);
    t->Give(3, {Capital(10, 0), Capital(10, 1)});
    ASSERT_EQ(t->ApplyDrawnCardMelds(3, Capital(10, 3)), 1);
    EXPECT_EQ(t->GetClaimMask(3), kBigOptSao | kBigOptHu | kBigOptAny) << "the sao completes the hand";
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->ClassifyHuCard(3, -1, &r), kMeldTypeSao);
    EXPECT_EQ(t->EvaluateHu(3, -1, &r, kHuOnOwnCard, 0), 4);
    EXPECT_EQ(Pattern(r, kPatternSao), 4);
}

TEST(BigCardHu, DihuOnTheBankersFirstCard)
{
    auto t = NewTable(0);
    t->Give(1, {Small(5, 0), Small(6), Capital(3, 0), Capital(3, 1)});
    t->Give(1, {Capital(8, 0), Capital(8, 1), Capital(8, 2)});
    t->LayKan(1, Capital(8, 0));
    t->PlayShown(0, Small(4));
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, Small(4), &r, kHuOnPlayedCard, 0), 4 + 4);
    EXPECT_TRUE(r.m_ShapeBits & kHuFlagDihu);
    EXPECT_EQ(Pattern(r, kPatternDihu), 4);
    t->TurnUp(1, Small(9));
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, Small(4), &r, kHuOnPlayedCard, 0), 4) << "a chair that drew has no dihu";
}

TEST(BigCardHu, FiveBlessingsRuleWhenItsFlagIsSet)
{
    auto t = NewTable(3);
    for (int32_t k = 0; k < 4; ++k) {
        t->Give(1, {Capital(k + 1, 0), Capital(k + 1, 1), Capital(k + 1, 2)});
        t->LayKan(1, Capital(k + 1, 0));
    }
    t->Give(1, {Small(7, 0), Small(7, 1), Small(9, 0), Small(9, 1)});
    t->PlayShown(0, Small(7, 2));
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, Small(7, 2), &r, kHuOnPlayedCard, 0), 5) << "flag clear: four melds score peng";
    t->SetFiveBlessings(1, 1);
    ClearHuResult(&r);
    EXPECT_EQ(t->EvaluateHu(1, Small(7, 2), &r, kHuOnPlayedCard, 0), 40);
    EXPECT_EQ(Pattern(r, kPatternWuFuMelds), 40);
}

TEST(BigCardHu, GroupsMatchAndAreCounted)
{
    auto t = NewTable(0);
    HuResult r;
    ClearHuResult(&r);
    for (int32_t k = 0; k < 9; ++k) t->AddHuUnit(&r, 8, k, k, k, k);
    EXPECT_EQ(r.m_GroupCount, 8) << "a ninth group is not stored";
    EXPECT_EQ(t->CountType8Units(&r), 8);
    HuGroup a = {1, {3, 1, 2, -1}, {0, 0}}, b = {1, {1, 2, 3, -1}, {0, 0}}, c = {2, {5, 5, 5, -1}, {0, 0}},
            d = {2, {5, 6, 7, -1}, {0, 0}};
    EXPECT_EQ(t->MatchHuPattern(&a, &b), 1);
    EXPECT_EQ(t->MatchHuPattern(&c, &d), 1);
    EXPECT_EQ(t->MatchHuPattern(&a, &c), 0);
    t->Give(1, {Small(3, 0), Small(3, 1), Small(3, 2), Small(4), Small(5)});
    t->LayKan(1, Small(3, 0));
    t->PlayShown(0, Small(6));
    BigCardRequest chi = BigRules::Request(1, 0, Small(6), Small(5), Small(4));
    t->ApplyChiCombinations(&chi);
    ClearHuResult(&r);
    EXPECT_EQ(t->CollectMeldUnits(1, &r, 1 | 4), 2);
    EXPECT_EQ(r.m_Groups[1].m_Members[0], 4) << "a chi's indexes sorted";
    EXPECT_EQ(t->FanRule16(1, -1, &r, 0x2), 0) << "the seat has melds";
    EXPECT_EQ(t->FanRule17(1, -1, &r, 0x1), 0);
    EXPECT_STREQ(BigRules::HuPatternName(3), "跑起连胡");
    EXPECT_STREQ(BigRules::HuPatternName(20), "");
}

// The search's answers on many hands, pinned: hands split from the game's groups (triplets, runs,
// 2-7-10, mixed triples, a pair) and random hands; with a peng or kan on the table; won on a card
// played by another chair, on the chair's own turned-up card, or tried as a natural hand. Each
// hand's score, shape bits, group count and a digest of its whole result are kept in
// golden/hu_search.txt, so that a faster search must give every hand the same answer.
TEST(BigCardHu, SearchAnswersOverManyHandsArePinned)
{
    std::vector<std::array<int32_t, 3>> groups;
    for (int32_t i = 1; i <= 20; ++i) groups.push_back({i, i, i});
    for (int32_t i : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}) groups.push_back({i, i + 1, i + 2});
    groups.push_back({2, 7, 10});
    groups.push_back({12, 17, 20});
    for (int32_t i = 1; i <= 10; ++i) {
        groups.push_back({i, i, i + 10});
        groups.push_back({i, i + 10, i + 10});
    }
    std::mt19937 rng(2024);
    std::vector<int32_t> answers;
    for (int32_t n = 0; n < 300; ++n) {
        auto t = NewTable(static_cast<int32_t>(rng() % 4));
        int32_t copies[21] = {};
        auto id = [&](int32_t index) {
            const int32_t value = index > 10 ? index - 10 : index;
            return index > 10 ? Capital(value, copies[index]++) : Small(value, copies[index]++);
        };
        const int32_t seat = 1;
        // A peng of an index on the table now and then (a card of that index may join it).
        if (rng() % 4 == 0) {
            const int32_t i = 1 + static_cast<int32_t>(rng() % 20);
            const CardId a = id(i), b = id(i), c = id(i);
            t->LayPeng(seat, a, b, c, 3);
        }
        std::vector<int32_t> indexes;
        if (n % 3 == 2) {
            for (int32_t k = 0, count = 8 + static_cast<int32_t>(rng() % 8); k < count; ++k) {
                const int32_t i = 1 + static_cast<int32_t>(rng() % 20);
                if (copies[i] + std::count(indexes.begin(), indexes.end(), i) < 4) indexes.push_back(i);
            }
        } else {
            int32_t held[21] = {};
            for (int32_t i = 1; i <= 20; ++i) held[i] = copies[i];
            for (int32_t k = 0, count = 2 + static_cast<int32_t>(rng() % 5), tries = 0; k < count && tries < 100;
                 ++tries) {
                const auto& g = groups[rng() % groups.size()];
                int32_t need[21] = {};
                bool fits = true;
                for (int32_t i : g) fits &= held[i] + ++need[i] <= 4;
                if (!fits) continue;
                for (int32_t i : g) {
                    ++held[i];
                    indexes.push_back(i);
                }
                ++k;
            }
            const int32_t pair = 1 + static_cast<int32_t>(rng() % 20);
            if (rng() % 2 && held[pair] <= 2) indexes.insert(indexes.end(), {pair, pair});
        }
        if (indexes.empty()) continue;
        std::shuffle(indexes.begin(), indexes.end(), rng);
        const CardId card = id(indexes.back());
        indexes.pop_back();
        for (int32_t i : indexes) t->Give(seat, id(i));
        const int32_t how = static_cast<int32_t>(rng() % 4);
        int32_t flags = kHuOnPlayedCard;
        if (how == 1) {
            t->TurnUp(seat, card);
            flags = kHuOnOwnCard;
        } else if (how == 2) {
            t->Give(seat, card);
            flags = kHuNaturalHand;
        } else {
            t->PlayShown((seat + 1 + static_cast<int32_t>(rng() % 3)) % 4, card);
        }
        HuResult r;
        ClearHuResult(&r);
        const int32_t score = t->EvaluateHu(seat, how == 2 ? -1 : card, &r, flags, 0);
        uint32_t digest = 2166136261u;
        for (int32_t w = 0; w < kHuResultWords; ++w) digest = (digest ^ static_cast<uint32_t>(GetHuWord(&r, w))) * 16777619u;
        answers.insert(answers.end(), {n, score, r.m_ShapeBits, r.m_GroupCount, static_cast<int32_t>(digest)});
    }
    ASSERT_GT(answers.size(), 250u * 5);
    GoldenFile golden("hu_search");
    golden.Check("answers: hand, score, shape bits, groups, digest", answers.data(), answers.size() * sizeof(int32_t));
}
