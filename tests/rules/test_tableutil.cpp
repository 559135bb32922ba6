// Table logic utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "rules/tableutil.h"

namespace {

// Both clocks are file globals that tests change and nothing resets, so a test must not rely on
// their starting values: the dice test leaves g_Now at 2000099 and the elapsed-time test leaves
// g_Tick at 500.
int64_t g_Now = 1000000;
uint32_t g_Tick = 5000;
int64_t FixedSeconds() { return g_Now; }
uint32_t FixedTick() { return g_Tick; }

class TableUtil : public ::testing::Test {
protected:
    // The installed functions read the globals on each call, so a test moves time by plain
    // assignment, without installing the clock again.
    void SetUp() override { SetRulesClock(FixedSeconds, FixedTick); }
    void TearDown() override { SetRulesClock(nullptr, nullptr); }
};

TEST_F(TableUtil, DiceAndChairsFollowTheSeededClock)
{
    int32_t a1, b1, a2, b2, a3, b3;
    RollTwoDice(&a1, &b1, 0);
    RollTwoDice(&a2, &b2, 0);
    EXPECT_EQ(a1, a2);   // same second, same offset: the same throw
    EXPECT_EQ(b1, b2);
    // Different offsets within one second draw independently: over many offsets every face
    // comes up and the throws differ.
    std::set<int32_t> faces;
    int differ = 0;
    for (int32_t offset = 1; offset <= 200; ++offset) {
        EXPECT_EQ(RollTwoDice(&a3, &b3, offset), 1);
        ASSERT_GE(a3, 1);
        ASSERT_LE(a3, 6);
        ASSERT_GE(b3, 1);
        ASSERT_LE(b3, 6);
        faces.insert(a3);
        faces.insert(b3);
        // Two fair dice repeat a given throw once in 36, so about 194 of the 200 offsets should
        // differ from the first throw; the bound of 150 leaves wide room for chance.
        differ += (a3 != a1 || b3 != b1);
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_GT(differ, 150);

    std::set<int32_t> chairs;
    for (int k = 0; k < 100; ++k) {
        // RandomChair takes no offset, so the clock has to move a second per draw; under a frozen
        // clock the loop could not expect to see all four chairs.
        g_Now = 2000000 + k;
        const int32_t c = RandomChair(4);
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 4);
        chairs.insert(c);
    }
    EXPECT_EQ(chairs.size(), 4u);
    EXPECT_EQ(RandomChair(0), 0);
    EXPECT_EQ(RandomChair(-3), 0);
    EXPECT_EQ(RollTwoDice(nullptr, nullptr, 0), 1);
}

TEST_F(TableUtil, ShuffleGivesAPermutation)
{
    std::vector<int32_t> order(80);
    EXPECT_EQ(ShuffleIndexes(order.data(), 80, 3), 1);
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // The vector starts as all zeros, so finding 0 to 79 once each also proves that every slot was
    // written.
    for (int32_t k = 0; k < 80; ++k) EXPECT_EQ(sorted[k], k);
    std::vector<int32_t> again(80);
    ShuffleIndexes(again.data(), 80, 3);
    EXPECT_EQ(order, again);
    ShuffleIndexes(again.data(), 80, 4);
    EXPECT_NE(order, again);
    // Every order of three is reachable.
    std::set<std::vector<int32_t>> seen;
    for (int32_t offset = 0; offset < 200; ++offset) {
        std::vector<int32_t> three(3);
        ShuffleIndexes(three.data(), 3, offset);
        seen.insert(three);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(ShuffleIndexes(nullptr, 5, 0), 1);
    // The 7 must be replaced by 0, the only index there is: the function fills the array with
    // indexes and does not rearrange what was in it.
    int32_t one = 7;
    ShuffleIndexes(&one, 1, 0);
    EXPECT_EQ(one, 0);
}

TEST_F(TableUtil, ElapsedSeconds)
{
    int32_t s = -1, m = -1;
    EXPECT_EQ(GetElapsedSeconds(0, &s, &m, 1000), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m, 0);
    // The tick is 62999, which is 61999 ms after a start of 1000. The odd 999 ms are dropped,
    // giving 61 seconds and 1 whole minute.
    g_Tick = 1000 + 61000 + 999;
    EXPECT_EQ(GetElapsedSeconds(1000, &s, &m, 1000), 1);
    EXPECT_EQ(s, 61);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(GetElapsedSeconds(1000, &s, &m, 60), 1);   // above the limit
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m, 0);
    g_Tick = 500;   // the tick wrapped since the start
    // The start lies 1500 ms before the 32-bit tick wraps and the tick now reads 500, so unsigned
    // subtraction gives 2000 ms, or 2 seconds.
    EXPECT_EQ(GetElapsedSeconds(0xFFFFFFFFu - 1499, &s, &m, 1000), 1);
    EXPECT_EQ(s, 2);
}

TEST_F(TableUtil, Levels)
{
    // Each row is an amount, a divisor and the expected level. 20 over 2 is 10 and reaches level
    // 1, while 19 over 2 truncates to 9 and stays at 0. Negative amounts give 0, and amounts far
    // past 86640 stay at 19.
    const int32_t cases[][3] = {{9, 1, 0},     {10, 1, 1},     {86639, 1, 18}, {86640, 1, 19},
                                {999999, 1, 19}, {0, 1, 0},    {-5, 1, 0},     {20, 2, 1},
                                {19, 2, 0},    {2147483647, 100000, 15}};
    for (const auto& c : cases) EXPECT_EQ(GetLevelOf(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    const int32_t scores[] = {5000, 200};
    EXPECT_EQ(GetLevelMultiplierOf(scores, 0, 2, 1), 10);
    EXPECT_EQ(GetLevelMultiplierOf(scores, 0, 0, 1), 1);
    const int32_t deposits[] = {99, 5000};
    EXPECT_EQ(GetDepositMultiplierOf(deposits, 0, 2), 1);
    EXPECT_EQ(GetDepositMultiplierOf(deposits, 25, 2), 3);
    // The second deposit is 5000 in both arrays, so the rise from 1 to 8 comes from the first one
    // alone.
    const int32_t rich[] = {1000, 5000};
    EXPECT_EQ(GetDepositMultiplierOf(rich, 0, 2), 8);   // 1000 / 100 = 10: power of two 8
    EXPECT_EQ(GetDepositMultiplierOf(rich, 10, 2), 16);

    LevelTitleMap titles;
    LevelTitle t{3, {}};
    std::strcpy(t.m_Text, "title three");
    titles[3] = t;
    char text[32] = "unchanged";
    EXPECT_EQ(LookupLevelTitle(titles, 4, text), 0);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(LookupLevelTitle(titles, 3, text), 1);
    EXPECT_STREQ(text, "title three");
    // A title without its terminator is cut at 31 characters.
    std::memset(titles[5].m_Text, 'x', sizeof titles[5].m_Text);
    // The fill leaves no zero byte in the title, so the copy has to stop by itself; 31 characters
    // and a terminator exactly fill the 32 bytes of text.
    CopyLevelTitle(titles, 5, text);
    EXPECT_EQ(std::strlen(text), 31u);
}

TEST_F(TableUtil, BitsOverChairs)
{
    const int32_t words[] = {0x4006, 0x4002, 0x4004};
    EXPECT_EQ(AllHaveBits(words, 3, 0x4000), 1);
    EXPECT_EQ(AllHaveBit4000(words, 3), 1);
    EXPECT_EQ(AllHaveBit2(words, 3), 0);
    EXPECT_EQ(AllHaveBit4(words, 3), 0);
    EXPECT_EQ(AllHaveBit2(words, 2), 1);
    EXPECT_EQ(AnyHasBits(words, 3, 0x6), 1);
    EXPECT_EQ(AnyHasBits(words, 3, 0x8), 0);
    // With no words to look at, the "all" form holds and the "any" form does not.
    EXPECT_EQ(AllHaveBits(words, 0, 0x8), 1);
    EXPECT_EQ(AnyHasBits(words, 0, 0x2), 0);
}

TEST_F(TableUtil, MeldsAndBackDraws)
{
    MeldArray source{{{1, 2, 3, -1}, 2, 1, 3}, {{4, 14, 24, 34}, 0, 64, 4}};
    MeldArray target{{{9, 9, 9, 9}, 1, 2, 4}};
    EXPECT_EQ(CopyMeldArray(target, source), 2);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[1].m_Cards[3], 34);
    EXPECT_EQ(target[1].m_Type, 64);
    // Copying an array onto itself must keep both melds, so the target cannot simply be emptied
    // before the source is read.
    EXPECT_EQ(CopyMeldArray(target, target), 2);
    EXPECT_EQ(CopyMeldArray(target, MeldArray{}), 0);

    int32_t counter = 2, skipped = -1;
    // An even counter n gives start - n - 2 and an odd one start - n, so 2 gives 10 - 4 = 6. The
    // indicator at 7 would come up only at counter 3, hence nothing is skipped.
    EXPECT_EQ(GetBackDrawPosition(10, 7, 100, &counter, &skipped), 6);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(skipped, 0);
    counter = 4;
    EXPECT_EQ(GetBackDrawPosition(10, 7, 100, &counter, &skipped), 4);
    EXPECT_EQ(skipped, 0);
    // The order: start-2, start-1, start-4, start-3, ...
    const int32_t expected[] = {8, 9, 6, 7, 4, 5};
    counter = 0;
    for (int32_t pos : expected) EXPECT_EQ(GetBackDrawPosition(10, -1, 100, &counter, &skipped), pos);
    EXPECT_EQ(counter, 6);
    // The indicator card is skipped.
    counter = 0;
    // The skip uses up a counter step as well, so one call moves the counter from 0 to 2.
    EXPECT_EQ(GetBackDrawPosition(10, 8, 100, &counter, &skipped), 9);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(counter, 2);
    // Wrapping below the start of the wall, and positions that stay inside the wall.
    counter = 0;
    EXPECT_EQ(GetBackDrawPosition(0, -1, 100, &counter, &skipped), 98);
    counter = 0;
    EXPECT_EQ(GetBackDrawPosition(0, 99, 100, &counter, &skipped), 98);
    counter = 1;
    // A skip moves one position up, from 99 round to 0; it does not go on to the next place in the
    // alternating order, which would be 96.
    EXPECT_EQ(GetBackDrawPosition(0, 99, 100, &counter, &skipped), 0);   // 99 skipped, wraps
    counter = 1000;
    // 5 - 1002 is -997, so adding the wall size once would still leave a negative position.
    const int32_t far = GetBackDrawPosition(5, -1, 100, &counter, &skipped);
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 100);
    EXPECT_EQ(GetBackDrawPosition(5, -1, 0, &counter, &skipped), 0);
}

}  // namespace
