// Hu tests and wait patterns on the generic tile model.
#include <gtest/gtest.h>

#include <vector>

#include "rules/hupatterns.h"
#include "tests/rules/rules_test_util.h"

namespace {

// Equals Tile(15): 1 * 36 + (5 - 1) = 40. The played wild card further down uses another copy of
// the same index, so its id differs from this one.
const CardId kWild15 = 40;    // class 1, value 5: index 15
const uint32_t W = kRuleWilds;

// A tile id of the default model for an index (copy 0..3 of it).
CardId Tile(int32_t index, int32_t copy = 0)
{
    // Copies of an honour lie 7 ids apart and copies of a suit tile 9 apart: Tile(37, 3) is 108 +
    // 6 + 21 = 135, the highest id made here. An index ending in 0, such as 10 or 20, is no tile
    // and must not be passed, because the value part would become -1.
    if (index >= 31) return 108 + (index - 31) + 7 * copy;
    return (index / 10) * 36 + (index % 10 - 1) + 9 * copy;
}

// The shape checks and CheckHuPatterns take a third argument and do not fit this type, so they
// need a wrapper such as AllPatterns or a direct call.
typedef int32_t (*Pattern)(const HuCall& call, HuResult* result);

// The tests fill this by position, so the field order matters: table, card, flags, req, wild1,
// allowed. A short list such as Call{Table{2, 3, 7, 7}, Tile(4)} means a discard with no rule
// bits, no wild card and no shape allowed.
struct Call {
    Table t;
    CardId card;
    uint32_t flags = 0;
    uint32_t req = kHuFromDiscard;
    CardId wild1 = -1;
    uint32_t allowed = 0;
};

// Runs one pattern and checks that the table comes out as it went in, which matters because the
// tests reuse one Call for several patterns. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
int32_t Try(Pattern p, const Call& c, HuResult* r)
{
    const Table before = c.t;
    // HuCall has its own field order, with the wild cards ahead of the flags and req last. The
    // second wild card is fixed at -1.
    int32_t got = p(HuCall{c.t, c.card, c.wild1, -1, c.flags, c.allowed, c.req}, r);
    EXPECT_TRUE(c.t == before) << "the table was changed";
    return got;
}

int32_t AllPatterns(const HuCall& call, HuResult* result) { return CheckHuPatterns(call, result, 0); }

// Flattens the last recorded group, the one completed by the played card, to kind plus four
// members so that one comparison covers it. With no groups it returns an empty vector, so a
// mismatch is reported instead of index -1 being read.
std::vector<int32_t> LastGroup(const HuResult& r)
{
    if (r.m_GroupCount <= 0) return {};
    const HuGroup& g = r.m_Groups[r.m_GroupCount - 1];
    return {g.m_Kind, g.m_Members[0], g.m_Members[1], g.m_Members[2], g.m_Members[3]};
}

TEST(HuPatterns, TileHelperMatchesTheModel)
{
    // The first and last index of each class, where a wrong offset in Tile would show.
    for (int32_t index : {1, 9, 11, 19, 21, 29, 31, 37})
        for (int32_t copy = 0; copy < 4; ++copy) EXPECT_EQ(GetCardIndex(Tile(index, copy), 0), index);
}

TEST(HuPatterns, CheckHuBasics)
{
    HuResult r;
    // 1-2-3, 7-7 waiting on 4 (edge of 2-3-4)... hand 2,3 + 7,7: a 1 or a 4 wins.
    Call c{Table{2, 3, 7, 7}, Tile(4)};
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    c.card = Tile(1);
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    c.card = Tile(5);
    EXPECT_EQ(Try(CheckHu, c, &r), 0);
    // r has already been through two winning calls, so the count has to be 0 after a loss and not
    // left over from them.
    EXPECT_EQ(r.m_GroupCount, 0);
    // No played card: the table alone.
    c.t = Table{1, 2, 3, 7, 7};
    c.card = -1;
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    // A card id that is no card of the model never wins (and is never counted).
    c.t = Table{2, 3, 7, 7};
    c.card = 152;
    EXPECT_EQ(Try(CheckHu, c, &r), 0);
    c.card = 100000;
    EXPECT_EQ(Try(CheckHu, c, &r), 0);
    EXPECT_EQ(CheckHu(HuCall{nullptr, Tile(4), -1, -1, 0, 0, 0}, &r), 0);
}

TEST(HuPatterns, RuleBitsRefuseByCircumstance)
{
    HuResult r;
    Call c{Table{2, 3, 7, 7}, Tile(4)};
    c.flags = kRuleNoDiscardHu;
    const Pattern all[] = {CheckHu, HuSingleWait, HuPairWait, HuMiddleWait, HuEdgeWait,
                           HuTwoSidedWait};
    c.req = kHuFromDiscard;
    // This hand is a two-sided win, so CheckHu and HuTwoSidedWait are the ones that turn from 0 to
    // 8 below once the card is drawn.
    for (Pattern p : all) EXPECT_EQ(Try(p, c, &r), 0);
    c.req = kHuSelfDrawn;
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    EXPECT_EQ(Try(HuTwoSidedWait, c, &r), 8);
    c.flags = kRuleNoQuadHu;
    c.req = kHuFromQuad;
    EXPECT_EQ(Try(CheckHu, c, &r), 0);
    c.req = kHuFromDiscard;
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
}

// One hand, one played index and the expected return of five wait patterns, 8 or 0. The name is
// printed when a check fails.
struct WaitCase {
    const char* name;
    Table t;
    int32_t playedIndex;
    int32_t single, pair, middle, edge, twoSided;
};

TEST(HuPatterns, WaitPatternsWithoutWilds)
{
    // The split decides the wait: with 9, 9 held, a played 9 is a pair wait, since 9-9-9 leaves
    // 1-2-3 and 5-5, while a 9-9 pair would leave a lone 9. A 1 joining 2, 3 counts as two-sided
    // although it ends the suit.
    const WaitCase cases[] = {
        {"middle 4 of 3-4-5", Table{3, 5, 7, 7}, 4, 0, 0, 8, 0, 0},
        {"edge 3 of 1-2-3", Table{1, 2, 7, 7}, 3, 0, 0, 0, 8, 0},
        {"edge 7 of 7-8-9", Table{8, 9, 2, 2}, 7, 0, 0, 0, 8, 0},
        {"two-sided 3 of 3-4-5", Table{4, 5, 7, 7}, 3, 0, 0, 0, 0, 8},
        {"two-sided 6 of 4-5-6", Table{4, 5, 7, 7}, 6, 0, 0, 0, 0, 8},
        {"single wait on the pair", Table{1, 2, 3, 9}, 9, 8, 0, 0, 0, 0},
        {"pair wait on a triplet", Table{1, 2, 3, 9, 9, 5, 5}, 9, 0, 8, 0, 0, 0},
        {"a 9 is never a middle", Table{8, 11, 11}, 9, 0, 0, 0, 0, 0},
        {"a 1 is never an edge", Table{2, 3, 5, 5}, 1, 0, 0, 0, 0, 8},
        {"no win, no pattern", Table{2, 3, 7, 8}, 5, 0, 0, 0, 0, 0},
    };
    for (const WaitCase& w : cases) {
        // One result is shared by all the patterns of a case, so each must overwrite what the one
        // before it left.
        HuResult r;
        Call c{w.t, Tile(w.playedIndex)};
        EXPECT_EQ(Try(HuSingleWait, c, &r), w.single) << w.name;
        if (w.single) {
            EXPECT_EQ(r.m_WaitBits, kWaitSingle) << w.name;
        }
        EXPECT_EQ(Try(HuPairWait, c, &r), w.pair) << w.name;
        if (w.pair) {
            EXPECT_EQ(r.m_WaitBits, kWaitPair) << w.name;
        }
        EXPECT_EQ(Try(HuMiddleWait, c, &r), w.middle) << w.name;
        if (w.middle) {
            EXPECT_EQ(r.m_WaitBits, kWaitMiddle) << w.name;
        }
        EXPECT_EQ(Try(HuEdgeWait, c, &r), w.edge) << w.name;
        if (w.edge) {
            EXPECT_EQ(r.m_WaitBits, kWaitEdge) << w.name;
        }
        EXPECT_EQ(Try(HuTwoSidedWait, c, &r), w.twoSided) << w.name;
        if (w.twoSided) {
            EXPECT_EQ(r.m_WaitBits, kWaitTwoSided) << w.name;
        }
        // Relies on HuTwoSidedWait having run last. In the middle and edge cases an earlier
        // pattern has filled r, so the failing call must have emptied it.
        if (!w.twoSided) {
            EXPECT_EQ(r.m_GroupCount, 0) << w.name << ": stale record";
        }
        EXPECT_EQ(Try(HuWildPairWait, c, &r), 0) << w.name;   // never without wild cards
    }
}

TEST(HuPatterns, CompletedGroupIsRecordedWithTheRest)
{
    HuResult r;
    Call c{Table{3, 5, 7, 7, 11, 12, 13}, Tile(4)};
    ASSERT_EQ(Try(HuMiddleWait, c, &r), 8);
    // The pair 7-7, the sequence 11-12-13 and the completed 3-4-5, which comes last. Suit
    // sequences are stored in ascending order wherever the played card falls, and the unused
    // fourth member is 0.
    ASSERT_EQ(r.m_GroupCount, 3);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 3, 4, 5, 0}));
    c = Call{Table{1, 2, 7, 7}, Tile(3)};
    ASSERT_EQ(Try(HuEdgeWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 1, 2, 3, 0}));
    c = Call{Table{8, 9, 2, 2}, Tile(7)};
    ASSERT_EQ(Try(HuEdgeWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 7, 8, 9, 0}));
    c = Call{Table{1, 2, 3, 9, 9, 5, 5}, Tile(9)};
    ASSERT_EQ(Try(HuPairWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupTriplet, 9, 9, 9, 0}));
}

TEST(HuPatterns, HonourTwoSidedWait)
{
    HuResult r;
    Call c{Table{32, 33, 5, 5}, Tile(31)};
    EXPECT_EQ(Try(HuTwoSidedWait, c, &r), 0);   // honour groups need the rule bit
    c.flags = kRuleHonourSequences;
    ASSERT_EQ(Try(HuTwoSidedWait, c, &r), 8);
    // Unlike a suit sequence, an honour group lists the partners first and the played card last.
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 32, 33, 31, 0}));
    // With one partner and a wild card in the table.
    c = Call{Table{33, 15, 5, 5}, Tile(31), kRuleHonourSequences | W, kHuFromDiscard, kWild15};
    ASSERT_EQ(Try(HuTwoSidedWait, c, &r), 8);
    // A negative member is a wild card, written as minus its own index and not as the tile it
    // replaces.
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 33, -15, 31, 0}));
    int32_t marked[3], n = 0;
    // 32 and 34 are partners of 31, but 35 is not, so n is 2. With 32 and 35 alone one partner is
    // missing, which fails with a third argument of 0 and passes with 1. For 37 the partners are
    // 35 and 36; the held 37 is not counted.
    EXPECT_EQ(MarkHonourPartners(Table{32, 34, 35}, 31, 0, marked, &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(marked[1], 34);
    EXPECT_EQ(MarkHonourPartners(Table{32, 35}, 31, 0, marked, &n), 0);
    EXPECT_EQ(MarkHonourPartners(Table{32, 35}, 31, 1, marked, &n), 1);
    EXPECT_EQ(MarkHonourPartners(Table{35, 36, 37}, 37, 0, marked, &n), 1);
    EXPECT_EQ(n, 2);
}

TEST(HuPatterns, WildCardsFillTheCompletedGroup)
{
    HuResult r;
    // 1-2-3, 4-5-6, 7-8-9, 11-12-13 and a wild card: the played 25 pairs with the wild card.
    Table hand{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15};
    Call c{hand, Tile(25), W, kHuSelfDrawn, kWild15};
    // Both the wild-pair and the single wait fit this hand and record the same group, so
    // m_WaitBits is what tells which pattern answered.
    ASSERT_EQ(Try(AllPatterns, c, &r), 8);   // through the wild-pair pattern
    EXPECT_EQ(r.m_WaitBits, kWaitWildPair);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupPair, 25, -15, 0, 0}));
    c.req = kHuFromDiscard;
    ASSERT_EQ(Try(AllPatterns, c, &r), 8);   // the wild pair needs a drawn card
    EXPECT_EQ(r.m_WaitBits, kWaitSingle);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupPair, 25, -15, 0, 0}));
    c.flags = W | kRuleWildSingleSelfOnly;
    EXPECT_EQ(Try(HuSingleWait, c, &r), 0);
    c.flags = W | kRuleNoWildSingleOnQuad;
    c.req = kHuFromQuad;
    EXPECT_EQ(Try(HuSingleWait, c, &r), 0);

    // Middle, two-sided and pair waits filled by a wild card.
    c = Call{Table{3, 15, 7, 7}, Tile(4), W, kHuFromDiscard, kWild15};
    ASSERT_EQ(Try(HuMiddleWait, c, &r), 8);
    // The wild card stands for the 5 in 3-4-5, leaving 7-7 as the rest.
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 3, 4, -15, 0}));
    c.flags = W | kRuleWildMiddleSelfOnly;
    EXPECT_EQ(Try(HuMiddleWait, c, &r), 0);
    c.req = kHuSelfDrawn;
    EXPECT_EQ(Try(HuMiddleWait, c, &r), 8);

    c = Call{Table{6, 15, 9, 9}, Tile(4), W, kHuFromDiscard, kWild15};
    ASSERT_EQ(Try(HuTwoSidedWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 4, -15, 6, 0}));

    // One wild-filled try on each side of the card: with the nearer (middle: the lower)
    // neighbour held, a failed try does not go on to the other one, although the hand wins.
    c = Call{Table{6, 6, 6, 6, 7, 7, 8, 11, 12, 13, 15, 15, 15, 18, 19}, Tile(7), W, kHuSelfDrawn,
             kWild15};
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    EXPECT_EQ(Try(HuMiddleWait, c, &r), 0);
    EXPECT_EQ(r.m_GroupCount, 0);
    // Here the 2 is tried with a wild card as 3, which leaves three 2s and a stray 3. The 3 with a
    // wild card as 2 would have kept the four 2s together beside 16-16 and a wild card.
    c = Call{Table{2, 2, 2, 2, 3, 15, 15, 16, 16}, Tile(4), W, kHuSelfDrawn, kWild15};
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    EXPECT_EQ(Try(HuTwoSidedWait, c, &r), 0);
    c.t = Table{3, 15, 15, 9, 9};   // no 2 held: the try with the 3 is made
    ASSERT_EQ(Try(HuTwoSidedWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, -15, 3, 4, 0}));

    c = Call{Table{15, 15, 1, 2, 3}, Tile(8), W, kHuFromDiscard, kWild15};
    // Both wild cards join the 8 and 1-2-3 is all that remains, so a hand can win here without a
    // pair.
    ASSERT_EQ(Try(HuPairWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupTriplet, 8, -15, -15, 0}));
    c.flags = W | kRuleWildPairSelfOnly;
    EXPECT_EQ(Try(HuPairWait, c, &r), 0);
    c.req = kHuSelfDrawn;
    EXPECT_EQ(Try(HuPairWait, c, &r), 8);
}

TEST(HuPatterns, PlayedWildCard)
{
    HuResult r;
    // Copy 1 has id 49 while the call names id 40 as the wild card, so wild cards are matched by
    // index and not by id.
    const CardId wild = Tile(15, 1);
    // From another seat a wild card plays only as its own face.
    Call c{Table{1, 2, 3, 5}, wild, W, kHuFromDiscard, kWild15};
    EXPECT_EQ(Try(CheckHu, c, &r), 0);
    c.t = Table{14, 16, 5, 5};
    EXPECT_EQ(Try(CheckHu, c, &r), 0);
    // The hand needs a real 15 between 14 and 16, yet even that is refused on a discard until this
    // bit is set. The group then holds a plain 15, not -15.
    c.flags = W | kRuleWildOwnFace;
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    EXPECT_EQ(Try(HuMiddleWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 14, 15, 16, 0}));

    // Drawn: the wild card stands for whatever the group needs (the by-wild variants).
    c = Call{Table{1, 2, 3, 5}, wild, W, kHuSelfDrawn, kWild15};
    ASSERT_EQ(Try(HuSingleWait, c, &r), 8);
    // The sign depends on the variant: for a drawn wild card, pairs and triplets repeat the tile
    // it stands for, suit sequences show -15, and the honour group further down shows a plain 15.
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupPair, 5, 5, 0, 0}));
    c.t = Table{1, 3, 7, 7};
    ASSERT_EQ(Try(HuMiddleWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 1, -15, 3, 0}));
    c.t = Table{1, 2, 5, 5};
    ASSERT_EQ(Try(HuEdgeWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 1, 2, -15, 0}));
    c.t = Table{28, 29, 5, 5};
    ASSERT_EQ(Try(HuEdgeWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, -15, 28, 29, 0}));
    // One edge try per suit: with 1 and 2 held the suit's 8 and 9 are not tried; another
    // suit's 8 and 9 still are.
    c.t = Table{1, 2, 3, 5, 5, 8, 9};
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    EXPECT_EQ(Try(HuEdgeWait, c, &r), 0);
    EXPECT_EQ(r.m_GroupCount, 0);
    c.t = Table{1, 2, 3, 5, 5, 18, 19};
    ASSERT_EQ(Try(HuEdgeWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, -15, 18, 19, 0}));
    c.t = Table{4, 4, 1, 2, 3};
    ASSERT_EQ(Try(HuPairWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupTriplet, 4, 4, 4, 0}));
    c.t = Table{};
    // The table holds a count for each tile index, so this puts a single 15 in the hand.
    c.t[15] = 1;   // only another wild card: a pair of two wild cards
    ASSERT_EQ(Try(HuSingleWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupPair, 0, -15, 0, 0}));
    c.t = Table{32, 33, 5, 5};
    c.flags = W | kRuleHonourSequences;
    ASSERT_EQ(Try(HuTwoSidedWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 32, 33, 15, 0}));
    // Without a drawn card the by-wild variants are not tried.
    c.req = 0;
    c.t = Table{1, 3, 7, 7};
    c.flags = W;
    EXPECT_EQ(Try(HuMiddleWait, c, &r), 0);
}

TEST(HuPatterns, ShapePatterns)
{
    HuResult r;
    Call c{Table{1, 1, 3, 3, 5, 5, 12, 12, 24, 24, 31, 31, 33}, Tile(33)};
    c.allowed = kShapeSevenPairs;
    ASSERT_EQ(Try(HuSevenPairsShape, c, &r), 8);
    EXPECT_EQ(r.m_ShapeBits, static_cast<int32_t>(kShapeSevenPairs));
    // The waits run the same decomposition, shapes included: the single wait on the 33 (six
    // pairs left) holds first.
    EXPECT_EQ(Try(AllPatterns, c, &r), 8);
    EXPECT_EQ(r.m_WaitBits, kWaitSingle);
    // The earlier seven-pairs call had set the shape bits in r, so a win through a wait must clear
    // them.
    EXPECT_EQ(r.m_ShapeBits, 0);
    c.allowed = 0;
    EXPECT_EQ(Try(HuSevenPairsShape, c, &r), 0);

    c = Call{Table{31, 31, 31, 32, 32, 32, 35, 35, 35, 36, 36, 36, 37}, Tile(37)};
    c.allowed = kShapeAllHonours;
    // The hand splits into four triplets and a pair. It passes with a last argument of 0 or 1 and
    // is refused with 2.
    EXPECT_EQ(HuAllHonoursShape(HuCall{c.t, c.card, -1, -1, 0, c.allowed, c.req}, &r, 0), 8);
    EXPECT_EQ(r.m_ShapeBits, static_cast<int32_t>(kShapeAllHonours));
    EXPECT_EQ(HuAllHonoursShape(HuCall{c.t, c.card, -1, -1, 0, c.allowed, c.req}, &r, 1), 8);
    EXPECT_EQ(HuAllHonoursShape(HuCall{c.t, c.card, -1, -1, 0, c.allowed, c.req}, &r, 2), 0);
    // Two 2s are held, so the played one is copy 2. These tiles do not split into groups, and the
    // last argument works the other way round from the honours hand: 2 passes and 1 is refused.
    c = Call{Table{2, 2, 5, 5, 8, 8, 12, 15, 18, 22, 25, 28, 28}, Tile(2, 2)};
    c.allowed = kShapeAll258;
    EXPECT_EQ(HuAll258Shape(HuCall{c.t, c.card, -1, -1, 0, c.allowed, c.req}, &r, 2), 8);
    EXPECT_EQ(HuAll258Shape(HuCall{c.t, c.card, -1, -1, 0, c.allowed, c.req}, &r, 1), 0);
    // With no shape allowed only the ordinary split is left, and it fails for this hand.
    EXPECT_EQ(CheckHuPatterns(HuCall{c.t, c.card, -1, -1, 0, 0, c.req}, &r, 0), 0);
    EXPECT_EQ(r.m_GroupCount, 0);
}

TEST(HuPatterns, SubstituteCardPlaysAsTheWildFace)
{
    // Under the substitute rule the substitute card (index 37) plays as wild 1's face (15).
    HuResult r;
    const uint32_t f = W | kRuleSubstitute;
    Call c{Table{14, 16, 5, 5}, Tile(37), f, kHuFromDiscard, kWild15};
    EXPECT_EQ(Try(CheckHu, c, &r), 8);
    ASSERT_EQ(Try(HuMiddleWait, c, &r), 8);
    // The group shows 15, the face played, and not 37. A discard is enough here, without the
    // own-face bit that a real wild card needs.
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 14, 15, 16, 0}));
    // Class 3, value 7 is index 37, the substitute. The answer follows the face it takes on: 1 for
    // a wild 13, whose value is 3, and 0 for a wild 15. The check below does the same for a 7, and
    // gives 0 without the substitute bit.
    EXPECT_EQ(IsThreeAboveWild(3, 7, Tile(13), -1, f), 1);
    EXPECT_EQ(IsThreeAboveWild(3, 7, kWild15, -1, f), 0);
    EXPECT_EQ(IsThreeBelowWild(3, 7, Tile(17), -1, f), 1);
    EXPECT_EQ(IsThreeBelowWild(3, 7, Tile(17), -1, W), 0);
    // With wild 1 at index 13, the substitute plays as 13 and completes 11-12-13, an edge wait.
    c = Call{Table{11, 12, 5, 5}, Tile(37), f, kHuFromDiscard, Tile(13)};
    ASSERT_EQ(Try(HuEdgeWait, c, &r), 8);
    EXPECT_EQ(LastGroup(r), (std::vector<int32_t>{kGroupSequence, 11, 12, 13, 0}));
}

}  // namespace
