// Card model and hand counts.
#include <gtest/gtest.h>

#include "rules/cardmodel.h"
#include "tests/rules/rules_test_util.h"

namespace {

// The slots are compared by function address, so this holds only while no other test has left its
// own model installed.
TEST(CardModel, SlotsStartWithTheDefaultModel)
{
    CardModel m = GetCardModel();
    EXPECT_EQ(m.m_Class, &GetDefaultCardClass);
    EXPECT_EQ(m.m_Value, &GetDefaultCardValue);
    EXPECT_EQ(m.m_IsFlower, &DefaultIsFlowerIndex);
    EXPECT_EQ(m.m_IsHonour, &DefaultIsHonourIndex);
    EXPECT_EQ(m.m_IsWild, &DefaultIsWildIndex);
    EXPECT_EQ(m.m_Substitute, &DefaultWildSubstitute);
}

TEST(CardModel, InstallingTheGameModelReplacesClassAndValueOnly)
{
    // The guard must put the former model back at the end of the scope: later tests without a
    // guard expect the default ids.
    ModelGuard g(BigCardModel());
    CardModel m = GetCardModel();
    EXPECT_EQ(m.m_Class, &GetBigCardClass);
    EXPECT_EQ(m.m_Value, &GetBigCardValue);
    EXPECT_EQ(m.m_IsFlower, &DefaultIsFlowerIndex);
    EXPECT_EQ(m.m_IsWild, &DefaultIsWildIndex);
    // A null operation never lands in a slot.
    SetCardModel(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A null slot falls back to the default operation, not to the game's that was installed
    // before. Id 108 then reads as class 3, value 1, index 31.
    EXPECT_EQ(GetCardModel().m_Class, &GetDefaultCardClass);
    EXPECT_EQ(GetCardIndex(108, 0), 31);
}

// One id and what it must map to. The index is class * 10 + value, so id 49 with class 1 and value
// 10 gives 20.
struct IdCase {
    CardId id;
    int32_t cls, value, index;
};

TEST(CardModel, GameIdsClassValueIndex)
{
    ModelGuard g(BigCardModel());
    // Faces repeat every ten ids within the 40 ids of a class. Outside the deck the class is -1
    // and the formula goes negative: id 80 still has value 1, so its index is -10 + 1 = -9.
    const IdCase cases[] = {
        {0, 0, 1, 1},   {9, 0, 10, 10}, {10, 0, 1, 1},  {30, 0, 1, 1},   {39, 0, 10, 10},
        {40, 1, 1, 11}, {49, 1, 10, 20}, {79, 1, 10, 20}, {80, -1, 1, -9}, {-1, -1, 0, -10},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(GetCardClass(c.id, 0), c.cls) << c.id;
        EXPECT_EQ(GetCardValue(c.id, 0), c.value) << c.id;
        EXPECT_EQ(GetCardIndex(c.id, 0), c.index) << c.id;
    }
    // The lowest id with the index is returned: 40 is the first of the four copies of capital 1.
    EXPECT_EQ(FindCardIdByIndex(11, 0), 40);
    EXPECT_EQ(FindCardIdByIndex(10, 0), 9);
    EXPECT_EQ(FindCardIdByIndex(21, 0), -1);
    // The copies of a face share one index; the same value in the other class does not.
    EXPECT_EQ(IsSameCardIndex(Small(10), Small(10, 3), 0), 1);
    EXPECT_EQ(IsSameCardIndex(Small(1), Capital(1), 0), 0);
}

TEST(CardModel, DefaultIdsClassValueIndex)
{
    // Classes 0 to 2 take 36 ids each with nine values, class 3 the 28 ids from 108, and class 4
    // the 16 from 136. Id 151 has value 16, so its index 56 runs past the usual ten of a class.
    const IdCase cases[] = {
        {0, 0, 1, 1},     {8, 0, 9, 9},     {35, 0, 9, 9},     {36, 1, 1, 11},
        {107, 2, 9, 29},  {108, 3, 1, 31},  {135, 3, 7, 37},   {136, 4, 1, 41},
        {151, 4, 16, 56}, {152, -1, 0, -10}, {-5, -1, 0, -10},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(GetCardClass(c.id, 0), c.cls) << c.id;
        EXPECT_EQ(GetCardValue(c.id, 0), c.value) << c.id;
        EXPECT_EQ(GetCardIndex(c.id, 0), c.index) << c.id;
    }
    EXPECT_EQ(FindCardIdByIndex(31, 0), 108);
    // Index 0 stands for no card, so no id is found for it.
    EXPECT_EQ(FindCardIdByIndex(0, 0), -1);
}

TEST(CardModel, IndexOperations)
{
    // An invalid class or value gives 0 here, whereas GetCardIndex gives a negative index for an
    // id outside the deck.
    EXPECT_EQ(MakeCardIndex(-1, 5), 0);
    EXPECT_EQ(MakeCardIndex(1, 0), 0);
    EXPECT_EQ(MakeCardIndex(1, 5), 15);
    EXPECT_EQ(DefaultIsFlowerIndex(39, -1, -1, 0), 0);
    EXPECT_EQ(DefaultIsFlowerIndex(40, -1, -1, 0), 1);
    EXPECT_EQ(DefaultIsFlowerIndex(63, -1, -1, 0), 1);
    EXPECT_EQ(DefaultIsFlowerIndex(-1, -1, -1, 0), 0);
    EXPECT_EQ(DefaultIsHonourIndex(30, -1, -1, 0), 0);
    EXPECT_EQ(DefaultIsHonourIndex(31, -1, -1, 0), 1);
    EXPECT_EQ(DefaultIsHonourIndex(37, -1, -1, 0), 1);
    EXPECT_EQ(DefaultIsHonourIndex(38, -1, -1, 0), 0);
    // The wind, dragon and substitute checks return the index itself as their true value, so test
    // them against 0, not against 1.
    EXPECT_EQ(IsWindIndex(34), 34);
    EXPECT_EQ(IsWindIndex(35), 0);
    EXPECT_EQ(IsDragonIndex(35), 35);
    EXPECT_EQ(DefaultWildSubstitute(0, 0, 0), 37);
    // Going through all 64 table entries proves there are no extra hits: the values 2, 5 and 8 in
    // classes 0 to 2 make nine.
    int32_t n258 = 0;
    for (int32_t i = 0; i < 64; ++i) n258 += Is258Index(i);
    EXPECT_EQ(n258, 9);
    EXPECT_EQ(Is258Index(25), 1);
    EXPECT_EQ(Is258Index(35), 0);
    EXPECT_EQ(GetWildTotal(2, 1), 3);
    // A negative first count voids the total instead of being added to the 3.
    EXPECT_EQ(GetWildTotal(-1, 3), 0);
}

TEST(CardModel, WildIndexFollowsRuleBitAndWildFaces)
{
    const CardId wild15 = 36 + 4;   // class 1 value 5: index 15
    // The face matches, but without the rule bit nothing is wild.
    EXPECT_EQ(DefaultIsWildIndex(15, wild15, -1, 0), 0);
    EXPECT_EQ(DefaultIsWildIndex(15, wild15, -1, kRuleWilds), 1);
    EXPECT_EQ(DefaultIsWildIndex(16, wild15, -1, kRuleWilds), 0);
    EXPECT_EQ(DefaultIsWildIndex(0, wild15, -1, kRuleWilds), 0);
    // An unset first wild switches the check off altogether, even though the second wild is the
    // very face asked for.
    EXPECT_EQ(DefaultIsWildIndex(15, -1, wild15, kRuleWilds), 0);   // wild 1 unset
    EXPECT_EQ(DefaultIsWildIndex(31, wild15, 108, kRuleWilds), 1);  // wild 2
    // Nine ids further on is the next copy of the same face, so wildness goes by index and not by
    // id.
    EXPECT_EQ(IsWildCard(wild15 + 9, wild15, -1, kRuleWilds), 1);   // another copy
    EXPECT_EQ(IsWildCard(-1, wild15, -1, kRuleWilds), 0);
    // A flower wild card of value 16 (index 56) is recognised by its whole index.
    EXPECT_EQ(DefaultIsWildIndex(56, 151, -1, kRuleWilds), 1);
}

TEST(CardModel, WildAndSubstituteHelpers)
{
    // 99 is a marker: an unset wild leaves its output as it was, so callers must set both before
    // the call. The return value counts the indexes written.
    int32_t i1 = 99, i2 = 99;
    EXPECT_EQ(GetWildIndexes(-1, 5, 0, &i1, &i2), 1);
    EXPECT_EQ(i1, 99);
    EXPECT_EQ(i2, 6);
    EXPECT_EQ(GetWildIndexes(108, -1, 0, &i1, &i2), 1);
    EXPECT_EQ(i1, 31);

    // The table is listed by index: two cards of index 6 and one of 31.
    Table t{6, 6, 31};
    int32_t extra = 10;
    EXPECT_EQ(CountWildsInTable(t, 5, 108, 0, &extra), 0);   // bit clear
    EXPECT_EQ(extra, 10);
    // The two cards of the first wild are returned, while the one of the second is added to extra,
    // taking it from 10 to 11. Extra is not reset by the call.
    EXPECT_EQ(CountWildsInTable(t, 5, 108, kRuleWilds, &extra), 2);
    EXPECT_EQ(extra, 11);
    EXPECT_EQ(CountWildsInTable(t, -1, 108, kRuleWilds, &extra), 0);

    EXPECT_EQ(GetSubstituteIndex(5, -1, 0), 37);
    EXPECT_EQ(IsSubstituteIndex(37, 5, -1, 0), 37);
    EXPECT_EQ(IsSubstituteIndex(36, 5, -1, 0), 0);
    // Id 114 is the seventh card from 108, value 7 of class 3, and so index 37.
    EXPECT_EQ(IsSubstituteCard(114, 5, -1, 0), 37);
    EXPECT_EQ(IsFlowerCard(136, -1, -1, 0), 1);
    EXPECT_EQ(IsFlowerCard(135, -1, -1, 0), 0);
    Table f{41, 41, 56, 5};
    EXPECT_EQ(CountFlowersInTable(f, -1, -1, 0), 3);
}

TEST(CardModel, CountCardsIntoTableAddsAndSkips)
{
    ModelGuard g(BigCardModel());
    Table t;
    // Ids 0 and 10 are both small 1 and 40 is capital 1, so three cards count and the -1 is passed
    // over.
    const CardId list[] = {0, -1, 10, 40};
    EXPECT_EQ(CountCardsIntoTable(list, 4, t, 0), 3);
    EXPECT_EQ(t[1], 2);
    EXPECT_EQ(t[11], 1);
    EXPECT_EQ(SumInts(t, 64), 3);
    // Not cleared first.
    EXPECT_EQ(CountCardsIntoTable(list, 1, t, 0), 1);
    EXPECT_EQ(t[1], 3);
    // Ids outside the deck have no entry: skipped, not counted, nothing written out of the table.
    int32_t guarded[64 + 32] = {};
    // Sixteen spare entries lie on either side of the 64. Id 80 has index -9, which would land in
    // the lower spare part if it were written.
    int32_t* table = guarded + 16;
    const CardId bad[] = {80, 1000, -2, 2147483647, 79};
    EXPECT_EQ(CountCardsIntoTable(bad, 5, table, 0), 1);
    EXPECT_EQ(table[20], 1);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(guarded[k], 0);
        EXPECT_EQ(guarded[16 + 64 + k], 0);
    }
    EXPECT_EQ(CountCardsIntoTable(nullptr, 3, table, 0), 0);
    EXPECT_EQ(CountCardsIntoTable(list, 0, table, 0), 0);
}

TEST(CardModel, CollectCards)
{
    ModelGuard g(BigCardModel());
    // Ids 5, 15, 25 and 35 are the four copies of small 6, but room for two ends the collecting
    // there and slot 2 stays -1.
    const CardId list[] = {5, -1, 15, 45, 25, 35};
    CardId out[6];
    FillMinusOne(out, 6);
    EXPECT_EQ(CollectSameCards(list, 6, 5, out, 2, 0), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 15);
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(CollectCardsOfIndex(list, 6, 16, out, 6, 0), 1);
    EXPECT_EQ(out[0], 45);
    EXPECT_EQ(CollectCardsOfIndex(list, 6, 16, out, 0, 0), 0);
}

TEST(CardModel, CardLists)
{
    CardId list[4] = {7, 7, 7, 7};
    // A length of 0 must write nothing, which the untouched 7 shows.
    FillMinusOne(list, 0);
    EXPECT_EQ(list[0], 7);
    FillMinusOne(list, 4);
    EXPECT_EQ(CountValidIds(list, 4), 0);
    const CardId a[] = {1, 2, -1};
    const CardId b[] = {2, 1, -1};
    const CardId c[] = {1, 2};
    const CardId d[] = {1, -1, -1, 1};
    EXPECT_EQ(CountValidIds(a, 3), 2);
    // The order does not matter, yet the lengths do: the same two ids in a list of length 2 fail
    // on the next line against a list of length 3.
    EXPECT_EQ(IsSameIdSet(a, 3, b, 3), 1);
    EXPECT_EQ(IsSameIdSet(c, 2, a, 3), 0);
    EXPECT_EQ(AreIdsDistinct(a, 3), 1);
    // Repeated -1 entries are no cards; the id 1 at both ends is what breaks the rule.
    EXPECT_EQ(AreIdsDistinct(d, 4), 0);
    EXPECT_EQ(ContainsId(a, 3, 2), 1);
    EXPECT_EQ(ContainsId(a, 3, -1), 0);
    EXPECT_EQ(ContainsId(a, 3, 3), 0);
    EXPECT_EQ(ContainsAllIds(a, 3, c, 2), 1);
    // The needed list names 1 twice and has empty slots. Empty slots are skipped, and one held 1
    // answers for both, so this is no check of quantities.
    EXPECT_EQ(ContainsAllIds(c, 2, d, 4), 1);
    const CardId e[] = {3};
    EXPECT_EQ(ContainsAllIds(a, 3, e, 1), 0);
    const int32_t ints[] = {3, -1, 4};
    // A plain sum: -1 is subtracted here, not skipped as in the id lists.
    EXPECT_EQ(SumInts(ints, 3), 6);
    EXPECT_EQ(SumInts(ints, -2), 0);
}

}  // namespace
