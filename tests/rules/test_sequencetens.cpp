// The generic hand analysis under the game's 80-card model: no sequence holds a ten, so none
// crosses from the small cards to the capitals, and the hu test and the pattern search agree.
#include <gtest/gtest.h>

#include "rules/claimchecks.h"
#include "rules/hupatterns.h"
#include "rules_test_util.h"

namespace {

TEST(SequenceTens, TheHuTestAndThePatternsAgreeOnATen)
{
    ModelGuard g(BigCardModel());
    // Three small 9s, a capital 1, three capital 2s; the small 10 played. A run 10-11-12 would
    // win it (9-9-9, 10-11-12, 12-12), and no wait pattern takes that run.
    const Table hand{9, 9, 9, 11, 12, 12, 12};
    HuResult r;
    EXPECT_EQ(CheckHu(HuCall{hand, Small(10), -1, -1, 0, 0, kHuFromDiscard}, &r), 0);
    EXPECT_EQ(CheckHuPatterns(HuCall{hand, Small(10), -1, -1, 0, 0, kHuFromDiscard}, &r, 0), 0);
    // Nor the other way round, from the capital side: small 10, capital 1 and 2 as 10-11-12.
    const Table other{10, 12, 15, 15};
    EXPECT_EQ(CheckHu(HuCall{other, Capital(1), -1, -1, 0, 0, kHuFromDiscard}, &r), 0);

    // Tens stay in triplets, pairs and quads.
    const Table tens{10, 10, 20, 20, 20};
    EXPECT_EQ(CheckHu(HuCall{tens, Small(10, 2), -1, -1, 0, 0, kHuFromDiscard}, &r), 8);
    EXPECT_EQ(CheckHuPatterns(HuCall{tens, Small(10, 2), -1, -1, 0, 0, kHuFromDiscard}, &r, 0), 8);

    // Runs within the nine values of a class are found as before, on both sides.
    const Table runs{11, 12, 17, 18, 19, 5, 5};
    EXPECT_EQ(CheckHu(HuCall{runs, Capital(3), -1, -1, 0, 0, kHuFromDiscard}, &r), 8);
    EXPECT_EQ(HuEdgeWait(HuCall{runs, Capital(3), -1, -1, 0, 0, kHuFromDiscard}, &r), 8);

    // A played ten is no outer end of a sequence (8-9-10) in the two-sided wait either.
    const Table below{8, 9, 1, 1};
    EXPECT_EQ(HuTwoSidedWait(HuCall{below, Small(10), -1, -1, 0, 0, kHuFromDiscard}, &r), 0);
    EXPECT_EQ(HasSequenceThrough(Table{8, 9, 10}, 10, -1, -1, 0), 0);
    EXPECT_EQ(HasSequenceThrough(Table{9, 10, 11}, 10, -1, -1, 0), 0);
    EXPECT_EQ(HasSequenceThrough(Table{11, 12, 13}, 11, -1, -1, 0), 1);
    EXPECT_EQ(CanChiCard(Table{11, 12}, Small(10), -1, -1, 0), 0);
}

TEST(SequenceTens, TheGenericSetIsUnchanged)
{
    ModelGuard g(DefaultCardModel());
    HuResult r;
    // The default set has no tens: its runs, 7-8-9 included, are what they were.
    EXPECT_EQ(CheckHu(HuCall{Table{7, 8, 5, 5}, TileOf(9), -1, -1, 0, 0, kHuFromDiscard}, &r), 8);
    EXPECT_EQ(CheckHu(HuCall{Table{21, 22, 5, 5}, TileOf(23), -1, -1, 0, 0, kHuFromDiscard}, &r), 8);
    EXPECT_EQ(CheckHu(HuCall{Table{9, 11, 5, 5}, TileOf(12), -1, -1, 0, 0, kHuFromDiscard}, &r), 0);
}

}  // namespace
