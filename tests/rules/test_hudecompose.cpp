// Hu decomposition on the generic tile model.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rules/hudecompose.h"
#include "tests/rules/rules_test_util.h"

namespace {

const CardId kWild15 = 40;   // class 1, value 5: index 15
// Suit ids come in blocks of 36 with copies 9 apart, so 96 is 72 + 6 + 18, the third copy of that
// card.
const CardId kWild27 = 96;   // class 2, value 7: index 27

// A positive member is a natural card's index, a negative one is the negated index of the wild
// card used, and 0 marks an unused place.
std::vector<int32_t> Members(const HuGroup& g)
{
    return std::vector<int32_t>(g.m_Members, g.m_Members + 4);
}

// Shortens the calls to DecomposeHand. Mind the order: the wild counts come first here and the
// wild ids last, while DecomposeHand takes the ids straight after the counts.
int32_t Decompose(const Table& t, int32_t w1c = 0, int32_t w2c = 0, HuResult* r = nullptr,
                  uint32_t flags = 0, uint32_t allowed = 0, uint32_t req = 0, CardId w1 = -1,
                  CardId w2 = -1)
{
    // Stands in when the caller wants no result, so DecomposeHand gets a valid pointer either way.
    HuResult scratch;
    return DecomposeHand(t, w1c, w2c, w1, w2, 0, flags, allowed, r ? r : &scratch, req);
}

// The groups of a result, counted back into a table (wild members counted apart).
void Recount(const HuResult& r, Table* natural, int32_t* wilds)
{
    *wilds = 0;
    // Counts are added to the table without clearing it, so the caller must pass an empty one.
    // Zero members match neither test and are skipped.
    for (int32_t k = 0; k < r.m_GroupCount; ++k)
        for (int32_t m : r.m_Groups[k].m_Members) {
            if (m > 0) ++(*natural)[m];
            if (m < 0) ++*wilds;
        }
}

TEST(HuDecompose, TripletBeforeSequenceRecordedInnermostFirst)
{
    HuResult r;
    Table t{1, 1, 1, 2, 3, 4, 5, 5};
    const Table before = t;
    ASSERT_EQ(Decompose(t, 0, 0, &r), 8);
    EXPECT_TRUE(t == before);
    ASSERT_EQ(r.m_GroupCount, 3);
    // The search takes the 1s, then 2-3-4, then the 5s, and records groups on the way back. The
    // last group found therefore stands first.
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupPair);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{5, 5, 0, 0}));
    EXPECT_EQ(r.m_Groups[1].m_Kind, kGroupSequence);
    EXPECT_EQ(Members(r.m_Groups[1]), (std::vector<int32_t>{2, 3, 4, 0}));
    EXPECT_EQ(r.m_Groups[2].m_Kind, kGroupTriplet);
    EXPECT_EQ(Members(r.m_Groups[2]), (std::vector<int32_t>{1, 1, 1, 0}));
}

TEST(HuDecompose, QuadTriedFirstThenTripletAndSequence)
{
    HuResult r;
    // Taking four 1s would leave 2 and 3 with no group. The search has to give that up and use
    // three 1s, so that the fourth can join 1-2-3.
    ASSERT_EQ(Decompose(Table{1, 1, 1, 1, 2, 3}, 0, 0, &r), 8);
    ASSERT_EQ(r.m_GroupCount, 2);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupSequence);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(r.m_Groups[1].m_Kind, kGroupTriplet);
    // A lone quad is a group of its own.
    ASSERT_EQ(Decompose(Table{7, 7, 7, 7}, 0, 0, &r), 8);
    EXPECT_EQ(CountQuadGroups(&r), 1);
}

TEST(HuDecompose, EmptyTablesAndWildOnlyGroups)
{
    HuResult r;
    // An empty hand counts as a win with no groups, so callers cannot take a win as proof that
    // there is a group to read.
    EXPECT_EQ(Decompose(Table{}, 0, 0, &r), 8);
    EXPECT_EQ(r.m_GroupCount, 0);
    EXPECT_EQ(Decompose(Table{}, 1, 0, &r), 0);
    // Three wild cards from two piles form one triplet.
    ASSERT_EQ(Decompose(Table{}, 2, 1, &r, kRuleWilds, 0, 0, kWild15, kWild27), 8);
    ASSERT_EQ(r.m_GroupCount, 1);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupTriplet);
    // From the smaller pile first (wild 2 has one), then wild 1.
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{-27, -15, -15, 0}));
    ASSERT_EQ(Decompose(Table{}, 0, 2, &r, kRuleWilds, 0, 0, kWild15, kWild27), 8);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupPair);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{-27, -27, 0, 0}));
    // Five wild cards split into a triplet and a pair.
    ASSERT_EQ(Decompose(Table{}, 5, 0, &r, kRuleWilds, 0, 0, kWild15), 8);
    EXPECT_EQ(r.m_GroupCount, 2);
    // Four do not work: a triplet leaves one over, two pairs are one pair too many, and no quad is
    // made of wild cards alone.
    EXPECT_EQ(Decompose(Table{}, 4, 0, &r, kRuleWilds, 0, 0, kWild15), 0);
}

TEST(HuDecompose, GeneralCasesTable)
{
    struct Case {
        const char* name;
        Table t;
        int32_t wilds;
        uint32_t flags;
        int32_t expected;
    };
    // A wild card may stand at either end or in the middle of a run, so 8-9 works with it as the
    // 7. With 8-1-1 and one wild card, either the 8 stays alone or two pairs result, and both
    // fail. Honour runs need their rule bit even with a wild card, and they stay within the winds
    // or within the dragons.
    const Case cases[] = {
        {"a triplet needs no pair", Table{4, 4, 4}, 0, 0, 8},
        {"two pairs", Table{4, 4, 6, 6}, 0, 0, 0},
        {"sequences never wrap 8-9-1", Table{8, 9, 11}, 0, 0, 0},
        {"no sequence across suits", Table{9, 11, 12}, 0, 0, 0},
        {"honour run without the rule bit", Table{31, 32, 33}, 0, 0, 0},
        {"honour run with the rule bit", Table{31, 32, 33}, 0, kRuleHonourSequences, 8},
        {"dragons with the rule bit", Table{35, 36, 37, 2, 2}, 0, kRuleHonourSequences, 8},
        {"wind and dragon do not mix", Table{33, 34, 35}, 0, kRuleHonourSequences, 0},
        {"honour triplet without the bit", Table{31, 31, 31, 2, 2}, 0, 0, 8},
        {"lone 9 pairs with a wild", Table{9}, 1, kRuleWilds, 8},
        {"an 8 starts no sequence with a wild", Table{8, 1, 1}, 1, kRuleWilds, 0},
        {"8-9 and a wild", Table{8, 9, 1, 1}, 1, kRuleWilds, 8},
        {"wild fills a gap", Table{3, 5, 7, 7}, 1, kRuleWilds, 8},
        {"wild fills an end", Table{2, 3, 7, 7}, 1, kRuleWilds, 8},
        {"wild honour group", Table{31, 33, 5, 5}, 1, kRuleWilds | kRuleHonourSequences, 8},
        {"one card short", Table{1, 2, 4, 5}, 0, 0, 0},
        {"fourteen-card hand", Table{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 11, 25, 25}, 0, 0, 8},
    };
    for (const Case& c : cases) {
        HuResult r;
        const Table before = c.t;
        // The wild id is passed only when the row has wild cards; otherwise -1 says there is none.
        EXPECT_EQ(Decompose(c.t, c.wilds, 0, &r, c.flags, 0, 0, c.wilds ? kWild15 : -1), c.expected)
            << c.name;
        EXPECT_TRUE(c.t == before) << c.name;
        if (c.expected) {
            Table natural;
            int32_t wilds = 0;
            Recount(r, &natural, &wilds);
            // A win must use up the hand exactly. A group with an invented card, or a natural card
            // left out, shows up as a difference here.
            EXPECT_TRUE(natural == c.t) << c.name << ": groups do not add up to the hand";
            EXPECT_EQ(wilds, c.wilds) << c.name;
        } else {
            // Groups tried during a failed search must not remain in the result.
            EXPECT_EQ(r.m_GroupCount, 0) << c.name;
        }
    }
}

TEST(HuDecompose, WildMembersStandWhereTheMissingCardWould)
{
    HuResult r;
    ASSERT_EQ(Decompose(Table{9}, 1, 0, &r, kRuleWilds, 0, 0, kWild15), 8);
    ASSERT_EQ(r.m_GroupCount, 1);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupPair);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{9, -15, 0, 0}));

    ASSERT_EQ(Decompose(Table{3, 5}, 1, 0, &r, kRuleWilds, 0, 0, kWild15), 8);  // no pair needed
    // The wild card takes the middle place, so the members read as the run 3-4-5 with the 4
    // replaced.
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{3, -15, 5, 0}));
    ASSERT_EQ(Decompose(Table{3, 5, 7, 7}, 1, 0, &r, kRuleWilds, 0, 0, kWild15), 8);
    ASSERT_EQ(r.m_GroupCount, 2);
    // The run starts at the lowest index, so it is taken first and recorded last, behind the pair
    // of 7s.
    EXPECT_EQ(Members(r.m_Groups[1]), (std::vector<int32_t>{3, -15, 5, 0}));

    ASSERT_EQ(Decompose(Table{31, 33, 5, 5}, 1, 0, &r, kRuleWilds | kRuleHonourSequences, 0, 0,
                        kWild15), 8);
    // Here the pair of 5s has the lowest index and is taken first, which puts the honour run at
    // place 0.
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{31, -15, 33, 0}));
    EXPECT_EQ(CountWildMembers(&r), 1);
    // The wild card's own face (15) would not complete the honour group.
    EXPECT_EQ(CountNaturalWildGroups(&r, kWild15, -1, kRuleWilds | kRuleHonourSequences), 0);
}

TEST(HuDecompose, SevenPairs)
{
    HuResult r;
    const uint32_t allow = kShapeSevenPairs;
    Table fourteen{1, 1, 1, 1, 3, 3, 5, 5, 12, 12, 24, 24, 31, 31};
    ASSERT_EQ(Decompose(fourteen, 0, 0, &r, 0, allow), 8);
    // The four 1s are recorded as a single quad and stand for two of the seven pairs, so fourteen
    // cards give six groups. Unlike in the general search, the groups run from the lowest index
    // upwards.
    ASSERT_EQ(r.m_GroupCount, 6);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupQuad);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(r.m_Groups[1].m_Kind, kGroupPair);

    // The single 33 has no partner and there is no wild card to fill it.
    Table thirteen{1, 1, 3, 3, 5, 5, 12, 12, 24, 24, 31, 31, 33};
    EXPECT_EQ(Decompose(thirteen, 0, 0, &r, 0, allow), 0);
    Table twelve{1, 1, 3, 3, 5, 5, 12, 12, 24, 24, 31, 31};
    // The number of pairs is not fixed at seven: twelve cards in six pairs pass as well.
    EXPECT_EQ(Decompose(twelve, 0, 0, &r, 0, allow), 8);
    EXPECT_EQ(r.m_GroupCount, 6);
    EXPECT_EQ(Decompose(twelve, 0, 0, &r, 0, 0), 0);   // not allowed

    // Odd counts filled by wild cards.
    Table withWild{1, 1, 1, 3, 5, 5, 12, 12, 24, 24, 31, 31};
    // The three 1s and the single 3 are the two odd counts, and each takes one wild card. With a
    // single wild card, as in the last check, one of them stays open.
    ASSERT_EQ(Decompose(withWild, 2, 0, &r, kRuleWilds, allow, 0, kWild15), 8);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{1, 1, 1, -15}));
    EXPECT_EQ(Members(r.m_Groups[1]), (std::vector<int32_t>{3, -15, 0, 0}));
    EXPECT_EQ(Decompose(withWild, 1, 0, &r, kRuleWilds, allow, 0, kWild15), 0);  // one short
}

TEST(HuDecompose, SpecialShapes)
{
    HuResult r;
    // Within each suit the values are at least three apart, and no honour appears twice.
    Table unrelated{1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34, 35};
    EXPECT_EQ(Decompose(unrelated, 0, 0, &r, 0, kShapeUnrelated), 8);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupUnrelated);
    // The 3 replaces the 4 and stands only two away from the 1, which is enough to refuse the
    // hand.
    Table close{1, 3, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34, 35};
    EXPECT_EQ(Decompose(close, 0, 0, &r, 0, kShapeUnrelated), 0);
    Table nine{1, 4, 9, 11, 14, 17, 22, 25, 28, 31, 32, 33, 34, 35};   // a 9 has no upper gap to keep
    EXPECT_EQ(Decompose(nine, 0, 0, &r, 0, kShapeUnrelated), 8);

    Table seven{1, 4, 7, 12, 15, 18, 23, 31, 32, 33, 34, 35, 36, 37};
    EXPECT_EQ(Decompose(seven, 0, 0, &r, 0, kShapeSevenHonours), 8);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupSevenHonours);
    Table sixHonours{1, 4, 7, 12, 15, 18, 23, 31, 32, 33, 34, 35, 36};
    // Index 37 is missing and the wild card stands for it. The call below differs only in the rule
    // bit that forbids this.
    EXPECT_EQ(Decompose(sixHonours, 1, 0, &r, kRuleWilds, kShapeSevenHonours, 0, kWild15), 8);
    EXPECT_EQ(Decompose(sixHonours, 1, 0, &r, kRuleWilds | kRuleNoWildInSevenHonours,
                        kShapeSevenHonours, 0, kWild15), 0);
    // The seven-honours shape asks only for the seven honours: the other cards may pair or
    // touch, and their number is free; the unrelated shape refuses the same hand.
    Table pairs{1, 1, 4, 4, 7, 7, 12, 31, 32, 33, 34, 35, 36, 37};
    EXPECT_EQ(Decompose(pairs, 0, 0, &r, 0, kShapeSevenHonours), 8);
    EXPECT_EQ(Decompose(pairs, 0, 0, &r, 0, kShapeUnrelated), 0);
    EXPECT_EQ(Decompose(Table{31, 32, 33, 34, 35, 36, 37}, 0, 0, &r, 0, kShapeSevenHonours), 8);
    // Six honours and no wild card: the extra 2 and 3 cannot stand for the missing one.
    EXPECT_EQ(Decompose(Table{31, 32, 33, 34, 35, 36, 2, 3}, 0, 0, &r, 0, kShapeSevenHonours), 0);
    // Two missing honours take two wild cards.
    Table five{31, 32, 33, 34, 35};
    EXPECT_EQ(Decompose(five, 1, 0, &r, kRuleWilds, kShapeSevenHonours, 0, kWild15), 0);
    // The two wild cards may come from different piles; their total has to cover the missing
    // honours.
    EXPECT_EQ(Decompose(five, 1, 1, &r, kRuleWilds, kShapeSevenHonours, 0, kWild15, kWild27), 8);
    EXPECT_EQ(r.m_GroupCount, 1);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupSevenHonours);

    // These four cards form no ordinary groups, so the win comes from the shape alone. One number
    // card among them, as in the next check with index 6, is enough to lose it.
    EXPECT_EQ(Decompose(Table{31, 31, 35, 36}, 0, 0, &r, 0, kShapeAllHonours), 8);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupAllHonours);
    EXPECT_EQ(Decompose(Table{31, 31, 35, 6}, 0, 0, &r, 0, kShapeAllHonours), 0);
    EXPECT_EQ(Decompose(Table{2, 5, 8, 12, 25, 28}, 0, 0, &r, 0, kShapeAll258), 8);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupAll258);
    // Index 13 is a 3 and breaks the rule that each card has the value 2, 5 or 8.
    EXPECT_EQ(Decompose(Table{2, 5, 8, 13}, 0, 0, &r, 0, kShapeAll258), 0);
    // The general search already accepts the empty hand, so no special group is recorded even
    // though both shapes are allowed.
    EXPECT_EQ(Decompose(Table{}, 0, 0, &r, 0, kShapeAll258 | kShapeAllHonours), 8);  // general
    EXPECT_EQ(r.m_GroupCount, 0);
}

TEST(HuDecompose, RequestShapeBitRestrictsTheSearch)
{
    HuResult r;
    Table pairs{1, 1, 2, 2, 3, 3, 12, 12, 24, 24, 31, 31, 33, 33};
    EXPECT_EQ(Decompose(pairs, 0, 0, &r, 0, kShapeSevenPairs, kShapeSevenPairs), 8);
    EXPECT_EQ(r.m_Groups[0].m_Kind, kGroupPair);
    Table plain{1, 2, 3, 5, 5};
    // Allowing a shape only adds to the general search, so 1-2-3 with a pair of 5s still wins.
    // Requesting the shape, as in the next check, shuts the general search out.
    EXPECT_EQ(Decompose(plain, 0, 0, &r, 0, kShapeSevenPairs, 0), 8);
    EXPECT_EQ(Decompose(plain, 0, 0, &r, 0, kShapeSevenPairs, kShapeSevenPairs), 0);
    EXPECT_EQ(r.m_GroupCount, 0);
    // The shape must also be allowed.
    EXPECT_EQ(Decompose(pairs, 0, 0, &r, 0, 0, kShapeSevenPairs), 0);
}

TEST(HuDecompose, FlowersNeverWin)
{
    HuResult r;
    const uint32_t all = kShapeMask;
    EXPECT_EQ(Decompose(Table{41}, 0, 0, &r, 0, all), 0);
    EXPECT_EQ(Decompose(Table{1, 2, 3, 50}, 0, 0, &r, 0, all), 0);
    // These are seven clean pairs apart from index 41, so the flowers must be what makes the hand
    // lose.
    Table pairs{1, 1, 2, 2, 3, 3, 12, 12, 24, 24, 31, 31, 41, 41};
    EXPECT_EQ(Decompose(pairs, 0, 0, &r, 0, all), 0);
    // Requests each shape in turn, so that none of them lets the flower pair through on its own
    // path.
    for (uint32_t shape : {kShapeSevenPairs, kShapeUnrelated, kShapeSevenHonours,
                           kShapeAllHonours, kShapeAll258})
        EXPECT_EQ(Decompose(pairs, 0, 0, &r, 0, all, shape), 0);
}

TEST(HuDecompose, DamagedAndFullTablesAreRefusedQuickly)
{
    HuResult r;
    Table full;
    // Fills the whole table, including the flower range and the unused indexes between the suits.
    for (int k = 1; k < 64; ++k) full[k] = 4;
    EXPECT_EQ(Decompose(full, 0, 0, &r, 0, kShapeMask), 0);
    Table noFlowers;
    for (int k = 1; k < 40; ++k) noFlowers[k] = 4;
    EXPECT_EQ(Decompose(noFlowers, 0, 0, &r, kRuleHonourSequences, kShapeMask), 0);
    Table negative{1, 2, 3};
    // The run 1-2-3 would win on its own, so the 0 comes from the negative entry. The same run
    // serves for the count at entry 0 and for the negative number of wild cards below.
    negative[9] = -3;
    EXPECT_EQ(Decompose(negative, 0, 0, &r), 0);
    Table zero{1, 2, 3};
    zero[0] = 1;
    EXPECT_EQ(Decompose(zero, 0, 0, &r), 0);
    EXPECT_EQ(Decompose(Table{1, 2, 3}, -1, 0, &r), 0);
    EXPECT_EQ(DecomposeHand(nullptr, 0, 0, -1, -1, 0, 0, 0, &r, 0), 0);
    // Eight quads fill the result exactly; thirty-three cards no longer fit.
    Table eight{1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7, 9, 9, 9, 9, 12, 12, 12, 12,
                14, 14, 14, 14, 16, 16, 16, 16};
    EXPECT_EQ(Decompose(eight, 0, 0, &r), 8);
    EXPECT_EQ(r.m_GroupCount, 8);
    // Raises the hand from 32 to 33 cards.
    ++eight[18];
    EXPECT_EQ(Decompose(eight, 0, 0, &r), 0);
    // Nine triplets are 27 cards but nine groups: refused rather than overflowing the result.
    Table nine{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9};
    // No index holds four copies, so a group can use at most three cards. Whether split into
    // triplets or runs, 27 cards need nine groups.
    EXPECT_EQ(Decompose(nine, 0, 0, &r), 0);
}

TEST(HuDecompose, RandomHandsRecountToTheTable)
{
    // Random 14-card hands, with and without wild cards: every decomposition found accounts for
    // every card, holds at most one pair, and leaves the table as it was.
    std::mt19937 rng(12345);
    int wins = 0;
    for (int n = 0; n < 3000; ++n) {
        Table t;
        // Two hands in three have no wild cards; the third has zero to two. The loop below fills
        // up to fourteen cards in total.
        const int32_t wilds = n % 3 == 0 ? static_cast<int32_t>(rng() % 3) : 0;
        for (int k = 0; k < 14 - wilds; ++k) {
            int32_t index;
            do {
                const int32_t suit = static_cast<int32_t>(rng() % 3);
                // Twelve indexes with four copies each give 48 cards. At most 14 are drawn, so the
                // retry loop always finds a free one. Index 27 is outside this range, so the wild
                // card never appears among the natural cards.
                index = suit * 10 + 1 + static_cast<int32_t>(rng() % 4);   // a dense range
            } while (t[index] >= 4);
            ++t[index];
        }
        const Table before = t;
        HuResult r;
        int32_t got = Decompose(t, wilds, 0, &r, kRuleWilds, 0, 0, kWild27);
        EXPECT_TRUE(t == before);
        if (!got) continue;
        ++wins;
        Table natural;
        int32_t w = 0;
        Recount(r, &natural, &w);
        EXPECT_TRUE(natural == t) << n;
        EXPECT_EQ(w, wilds) << n;
        int pairs = 0;
        for (int32_t k = 0; k < r.m_GroupCount; ++k) pairs += r.m_Groups[k].m_Kind == kGroupPair;
        // Checked on the recorded groups, because the recount alone would also accept a hand split
        // into several pairs.
        EXPECT_LE(pairs, 1);
    }
    // The loop skips losing hands, so without this bound a search that never wins would pass the
    // test.
    EXPECT_GT(wins, 50);
}

TEST(HuDecompose, GeneralSearchUndoesEveryChange)
{
    // The search changes the caller's table in place; whatever it tried, success or failure,
    // the table is as it was afterwards.
    std::mt19937 rng(777);
    const uint32_t flags = kRuleWilds | kRuleHonourSequences;
    int wins = 0, losses = 0;
    for (int n = 0; n < 2000; ++n) {
        Table t;
        const int32_t cards = 2 + static_cast<int32_t>(rng() % 13);
        for (int k = 0; k < cards; ++k) {
            const int32_t index = rng() % 4 == 0 ? 31 + static_cast<int32_t>(rng() % 7)
                                                 : 1 + static_cast<int32_t>(rng() % 9);
            // A draw that would make a fifth copy is skipped and not repeated, so the hand may be
            // smaller than the number drawn.
            if (t[index] < 4) ++t[index];
        }
        const Table before = t;
        HuResult r;
        // DecomposeGeneral adds to the groups already present, so the result has to be cleared
        // before each call.
        ClearHuResult(&r);
        const int32_t w1 = static_cast<int32_t>(rng() % 3), w2 = static_cast<int32_t>(rng() % 2);
        // The wild cards are given as table indexes here, not as card ids as in DecomposeHand. The
        // n % 2 argument says whether the pair is already taken, so half of the hands may not form
        // one.
        const int32_t got = DecomposeGeneral(t, w1, w2, 15, 27, flags, static_cast<int32_t>(n % 2), &r);
        ASSERT_TRUE(t == before) << n;
        (got ? wins : losses)++;
    }
    EXPECT_GT(wins, 100);
    EXPECT_GT(losses, 100);

    // With the pair already taken no second pair is made.
    HuResult r;
    ClearHuResult(&r);
    Table pair{5, 5};
    EXPECT_EQ(DecomposeGeneral(pair, 0, 0, 0, 0, 0, 0, &r), 8);
    ClearHuResult(&r);
    // The same two cards won a line earlier; only the argument for the taken pair has changed.
    EXPECT_EQ(DecomposeGeneral(pair, 0, 0, 0, 0, 0, 1, &r), 0);
    // Groups already in the result count against the room for eight.
    ClearHuResult(&r);
    // Two triplets on top of seven groups would make nine, one more than fits. From six groups
    // they fill the result exactly.
    r.m_GroupCount = 7;
    Table two{1, 1, 1, 2, 2, 2};
    EXPECT_EQ(DecomposeGeneral(two, 0, 0, 0, 0, 0, 0, &r), 0);
    r.m_GroupCount = 6;
    EXPECT_EQ(DecomposeGeneral(two, 0, 0, 0, 0, 0, 0, &r), 8);
    EXPECT_EQ(r.m_GroupCount, 8);
}

TEST(HuDecompose, TakeOutWilds)
{
    const uint32_t W = kRuleWilds;
    struct Case {
        const char* name;
        uint32_t flags;
        // Keeping the wild cards in the table takes both this argument and the own-face bit, as
        // the fourth row shows.
        int32_t keep;
        int32_t expectW1, expectW2, at15, at27, at37;
    };
    // Hand: two of index 15 (wild 1), one of 27 (wild 2), one of 37 (the substitute); played 15.
    const Case cases[] = {
        {"no wild cards", 0, 0, 0, 0, 3, 1, 1},
        {"jokers out", W, 0, 3, 1, 0, 0, 1},
        {"own face kept", W | kRuleWildOwnFace, 1, 0, 0, 3, 1, 1},
        {"own face but not asked to keep", W | kRuleWildOwnFace, 0, 3, 1, 0, 0, 1},
        {"substitute takes wild 1's place", W | kRuleSubstitute, 0, 3, 1, 1, 0, 0},
        {"substitute with kept wilds", W | kRuleWildOwnFace | kRuleSubstitute, 1, 0, 0, 4, 1, 0},
    };
    for (const Case& c : cases) {
        Table t{15, 15, 27, 37};
        // The value -5 is no valid result, so an output that was never written is noticed.
        int32_t played = -5, w2 = -5;
        // Nine ids further is another copy of the same card, so the played card is wild without
        // sharing the id of wild 1. The call turns it into its index, 15.
        EXPECT_EQ(TakeOutWilds(t, kWild15 + 9, kWild15, kWild27, &played, c.flags, c.keep, &w2),
                  c.expectW1) << c.name;
        EXPECT_EQ(played, 15) << c.name;
        EXPECT_EQ(w2, c.expectW2) << c.name;
        EXPECT_EQ(t[15], c.at15) << c.name;
        EXPECT_EQ(t[27], c.at27) << c.name;
        EXPECT_EQ(t[37], c.at37) << c.name;
    }
    Table t;
    int32_t played = -5, w2 = 0;
    // With no played card the index comes back as 0 and nothing is added to the table.
    EXPECT_EQ(TakeOutWilds(t, -1, -1, -1, &played, W, 0, &w2), 0);
    EXPECT_EQ(played, 0);
    EXPECT_EQ(TakeOutWilds(t, 152, -1, -1, &played, 0, 0, &w2), 0);   // not a card
    EXPECT_EQ(played, 0);
    EXPECT_TRUE(t == Table{});
}

TEST(HuDecompose, WildPiles)
{
    int32_t s1, s2, p1 = 2, p2 = 1;
    // The first two outputs keep the piles as they were before the call, here 2 and 1, so that the
    // search can put the wild cards back later.
    EXPECT_EQ(UseWilds(&s1, &s2, &p1, &p2, 2), 2);
    EXPECT_EQ(s1, 2);
    EXPECT_EQ(s2, 1);
    EXPECT_EQ(p1, 1);   // smaller pile first: pile 2, then the tie goes to pile 1
    EXPECT_EQ(p2, 0);
    // Five are asked for but one is left, so the call takes that one and returns the number
    // actually used. It also overwrites s1 and s2, which is why the next call names 2 and 1
    // directly.
    EXPECT_EQ(UseWilds(&s1, &s2, &p1, &p2, 5), 1);
    EXPECT_EQ(RestoreWilds(2, 1, &p1, &p2), 1);
    EXPECT_EQ(p1, 2);
    int32_t u1 = 1, u2 = 1;
    // The return value is the index of the wild card taken. Pile 1 goes first when both hold one,
    // and 0 means that both are empty.
    EXPECT_EQ(TakeOneWild(&u1, &u2, 15, 27), 15);
    EXPECT_EQ(TakeOneWild(&u1, &u2, 15, 27), 27);
    EXPECT_EQ(TakeOneWild(&u1, &u2, 15, 27), 0);
}

TEST(HuDecompose, HasSequenceThrough)
{
    struct Case {
        Table t;
        int32_t index;
        uint32_t flags;
        int32_t expected;
    };
    // The index is tried as the low, middle and high card of a run. Entry 63 is the last one, so
    // the search there must not look at 64 or beyond, and indexes 0, 64 and -3 are answered with
    // 0.
    const Case cases[] = {
        {Table{1, 2, 3}, 1, 0, 1},     {Table{1, 2, 3}, 3, 0, 1},   {Table{8, 9, 11}, 9, 0, 0},
        {Table{9, 11, 12}, 11, 0, 0},  {Table{7, 8, 9}, 9, 0, 1},   {Table{8, 9}, 8, 0, 0},
        {Table{7, 8, 9}, 8, 0, 1},     {Table{1, 2, 3}, 2, 0, 1},   {Table{2, 3, 4}, 2, 0, 1},
        {Table{4, 6}, 5, 0, 0},        {Table{4, 5, 6}, 5, 0, 1},
        {Table{31, 32, 34}, 31, 0, 0}, {Table{31, 32, 34}, 31, kRuleHonourSequences, 1},
        {Table{35, 36}, 35, kRuleHonourSequences, 0},
        {Table{61, 62, 63}, 63, 0, 1}, {Table{63}, 63, 0, 0},  // flower indexes at the top edge
        {Table{1, 2, 3}, 0, 0, 0},     {Table{1, 2, 3}, 64, 0, 0}, {Table{1, 2, 3}, -3, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasSequenceThrough(c.t, c.index, -1, -1, c.flags), c.expected) << c.index;
    // Under the substitute rule the substitute index stands for wild 1's face.
    Table t{14, 15, 16};
    // Index 37 is looked up as 15 and finds 14 and 16 beside it. Without the substitute bit it
    // stays an honour with no run.
    EXPECT_EQ(HasSequenceThrough(t, 37, kWild15, -1, kRuleWilds | kRuleSubstitute), 1);
    EXPECT_EQ(HasSequenceThrough(t, 37, kWild15, -1, kRuleWilds), 0);
}

TEST(HuDecompose, AppendGroupMembers)
{
    struct Case {
        int32_t kind, index, u1, u2, variant, sub;
        std::vector<int32_t> members;
    };
    // For runs, sub picks the spacing without wild cards: 4-5-6, 4-6-7 or 4-5-7. With one wild
    // card, variant says whether it goes before, between or after the natural cards. Arguments
    // that have no layout, such as a run with two wild cards, still add a group of the given kind,
    // but its members are zeros.
    const Case cases[] = {
        {kGroupQuad, 4, 0, 0, 0, 0, {4, 4, 4, 4}},     {kGroupQuad, 4, 1, 0, 0, 0, {4, 4, 4, -15}},
        {kGroupQuad, 4, 1, 1, 0, 0, {4, 4, 4, 0}},     {kGroupTriplet, 4, 0, 0, 0, 0, {4, 4, 4, 0}},
        {kGroupTriplet, 4, 0, 1, 0, 0, {4, 4, -27, 0}}, {kGroupTriplet, 4, 1, 1, 0, 0, {4, -15, -27, 0}},
        {kGroupPair, 4, 0, 0, 0, 0, {4, 4, 0, 0}},     {kGroupPair, 4, 1, 0, 0, 0, {4, -15, 0, 0}},
        {kGroupPair, 4, 2, 0, 0, 0, {-15, -15, 0, 0}},
        {kGroupSequence, 4, 0, 0, 0, 0, {4, 5, 6, 0}}, {kGroupSequence, 4, 0, 0, 0, 1, {4, 6, 7, 0}},
        {kGroupSequence, 4, 0, 0, 0, 2, {4, 5, 7, 0}}, {kGroupSequence, 4, 1, 0, 0, 0, {-15, 4, 5, 0}},
        {kGroupSequence, 4, 1, 0, 1, 0, {4, -15, 6, 0}}, {kGroupSequence, 4, 1, 0, 1, 2, {4, -15, 7, 0}},
        {kGroupSequence, 4, 1, 0, 2, 0, {4, 5, -15, 0}}, {kGroupSequence, 4, 1, 0, 2, 1, {4, -15, 7, 0}},
        {kGroupSequence, 4, 1, 0, 1, 1, {0, 0, 0, 0}}, {kGroupSequence, 4, 2, 0, 0, 0, {0, 0, 0, 0}},
        {kGroupUnrelated, 4, 0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        HuResult r;
        ClearHuResult(&r);
        EXPECT_EQ(AppendGroup(&r, c.kind, c.index, c.u1, c.u2, 15, 27, c.variant, c.sub), 1);
        EXPECT_EQ(r.m_Groups[0].m_Kind, c.kind);
        EXPECT_EQ(Members(r.m_Groups[0]), c.members) << c.kind << " " << c.u1 << c.u2 << c.variant << c.sub;
    }
    HuResult r;
    ClearHuResult(&r);
    // The return value matches the number of groups after the append: 1 here and 2 for the quad
    // below, whose members stay zero.
    EXPECT_EQ(AppendWildGroup(&r, kGroupPair, 1, 1, 15, 27), 1);
    EXPECT_EQ(Members(r.m_Groups[0]), (std::vector<int32_t>{-15, -27, 0, 0}));
    EXPECT_EQ(AppendWildGroup(&r, kGroupQuad, 2, 2, 15, 27), 2);
    EXPECT_EQ(Members(r.m_Groups[1]), (std::vector<int32_t>{0, 0, 0, 0}));
    // The result holds eight groups; a ninth is dropped, never written past the end.
    for (int k = 0; k < 10; ++k) AppendGroupRaw(&r, kGroupPair, 1, 1, 0, 0);
    EXPECT_EQ(r.m_GroupCount, kHuMaxGroups);
    // The groups fill words 69 to 124 and m_Unused starts at 125, so a ninth group would be
    // written right here.
    EXPECT_EQ(r.m_Unused[0], 0);
}

TEST(HuDecompose, ResultWords)
{
    HuResult r;
    ClearHuResult(&r);
    AppendGroupRaw(&r, kGroupTriplet, 7, 7, 7, 0);
    r.m_ShapeBits = 0x10;
    r.m_WaitBits = 0x40;
    r.m_Counters[1] = 33;
    r.m_Counters2[0] = 44;
    EXPECT_EQ(GetHuWord(&r, 0), 0x10);
    EXPECT_EQ(GetHuWord(&r, 1), 0x40);
    // The result can be read as a flat row of words. m_Counters starts at word 4, m_Counters2 at
    // 36, the group count is word 68, and the groups follow from 69.
    EXPECT_EQ(GetHuWord(&r, 5), 33);
    EXPECT_EQ(GetHuWord(&r, 36), 44);
    EXPECT_EQ(GetHuWord(&r, 68), 1);
    EXPECT_EQ(GetHuWord(&r, 69), kGroupTriplet);
    EXPECT_EQ(GetHuWord(&r, 70), 7);
    EXPECT_EQ(GetHuWord(&r, 73), 0);
    // A group takes seven words, the kind first and its four members next, so the second group
    // starts at 76.
    SetHuWord(&r, 69 + 7, kGroupPair);   // the second group's kind
    EXPECT_EQ(r.m_Groups[1].m_Kind, kGroupPair);
    SetHuWord(&r, 128, 9);
    EXPECT_EQ(r.m_Unused[3], 9);
    // Word 128 is the last one. Writes to 129 and -1 are ignored, and reads there give 0.
    SetHuWord(&r, 129, 1);
    SetHuWord(&r, -1, 1);
    EXPECT_EQ(GetHuWord(&r, 129), 0);
    EXPECT_EQ(GetHuWord(&r, -1), 0);
}

TEST(HuDecompose, ResultQueriesAndMerge)
{
    HuResult r;
    ClearHuResult(&r);
    // The wild card's index is 5 and it stands between 4 and 6, so its own face completes the run.
    // The triplet below is natural in the same way.
    AppendGroupRaw(&r, kGroupSequence, 4, -5, 6, 0);
    AppendGroupRaw(&r, kGroupTriplet, 2, 2, -2, 0);
    AppendGroupRaw(&r, kGroupQuad, 9, 9, 9, 9);
    EXPECT_EQ(CountQuadGroups(&r), 1);
    EXPECT_EQ(CountWildMembers(&r), 2);
    // The quad has no wild member and is not counted, although it is natural.
    EXPECT_EQ(CountNaturalWildGroups(&r, -1, -1, 0), 2);
    AppendGroupRaw(&r, kGroupPair, 3, -4, 0, 0);
    // One group whose wild card does not fit by its own face brings the whole count to 0, not just
    // down to the two that fit.
    EXPECT_EQ(CountNaturalWildGroups(&r, -1, -1, 0), 0);   // 3 and 4 are no natural pair
    EXPECT_EQ(IsGroupNatural(&r.m_Groups[2], -1, -1, 0), 1);
    HuGroup seven{kGroupUnrelated, {0, 0, 0, 0}, {0, 0}};
    EXPECT_EQ(IsGroupNatural(&seven, -1, -1, 0), 0);

    HuResult target, source;
    ClearHuResult(&target);
    ClearHuResult(&source);
    target.m_ShapeBits = 0x10;
    source.m_ShapeBits = 0x2;
    source.m_WaitBits = 0x40;
    target.m_Counters[3] = 5;
    source.m_Counters[3] = 7;
    source.m_Counters2[31] = 2;
    source.m_GroupCount = 3;
    // The bits are joined with OR, so 0x10 and 0x2 give 0x12, and the counters are added, 5 + 7 =
    // 12. The groups are not carried over: the target keeps its own count of 0 although the source
    // has 3.
    MergeHuResult(&target, &source);
    EXPECT_EQ(target.m_ShapeBits, 0x12);
    EXPECT_EQ(target.m_WaitBits, 0x40);
    EXPECT_EQ(target.m_Counters[3], 12);
    EXPECT_EQ(target.m_Counters2[31], 2);
    EXPECT_EQ(target.m_GroupCount, 0);
}

}  // namespace
