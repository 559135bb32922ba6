// Claim checks on tile runs.
#include <gtest/gtest.h>

#include <vector>

#include "rules/chicombo.h"
#include "rules/claimchecks.h"
#include "tests/rules/rules_test_util.h"

namespace {

const CardId kWild15 = 40;   // class 1, value 5: index 15
// Without this bit the wild ids passed to the checks have no effect, as the peng test with flags 0
// shows.
const uint32_t W = kRuleWilds;

// Turns a table index and copy number into a card id. Suits take 36 ids each with copies 9 apart,
// so Tile(15, 1) is 36 + 4 + 9 = 49. Honours start at 108 with copies 7 apart, and from index 41
// on the copy is ignored. The higher ranges must be tested first. An index ending in 0 below 31 is
// no valid input: 20 would give 71, the same id as Tile(19, 3).
CardId Tile(int32_t index, int32_t copy = 0)
{
    if (index >= 41) return 136 + (index - 41);
    if (index >= 31) return 108 + (index - 31) + 7 * copy;
    return (index / 10) * 36 + (index % 10 - 1) + 9 * copy;
}

TEST(ClaimChecks, PengAndQuad)
{
    EXPECT_EQ(CanPengCard(Table{7}, Tile(7, 1), -1, -1, 0), 0);
    // The table holds the hand without the claimed tile, so a peng needs two copies there and a
    // quad needs three.
    EXPECT_EQ(CanPengCard(Table{7, 7}, Tile(7, 2), -1, -1, 0), kClaimPeng);
    EXPECT_EQ(CanPengCard(Table{7, 7, 7}, Tile(7, 3), -1, -1, 0), kClaimPeng);
    EXPECT_EQ(CanQuadCard(Table{7, 7}, Tile(7, 2), -1, -1, 0), 0);
    EXPECT_EQ(CanQuadCard(Table{7, 7, 7}, Tile(7, 3), -1, -1, 0), kClaimQuad);
    // A wild card is refused unless it may play as its own face.
    Table wilds{15, 15, 15};
    EXPECT_EQ(CanPengCard(wilds, Tile(15, 3), kWild15, -1, W), 0);
    EXPECT_EQ(CanQuadCard(wilds, Tile(15, 3), kWild15, -1, W), 0);
    // The claimed tile is copy 3 while kWild15 is copy 0, so a wild card is recognised by its
    // index and not by its id.
    EXPECT_EQ(CanPengCard(wilds, Tile(15, 3), kWild15, -1, W | kRuleWildOwnFace), kClaimPeng);
    EXPECT_EQ(CanPengCard(wilds, Tile(15, 3), kWild15, -1, 0), kClaimPeng);
    // Ids outside the model, and no table.
    EXPECT_EQ(CanPengCard(Table{7, 7}, 152, -1, -1, 0), 0);
    EXPECT_EQ(CanPengCard(Table{7, 7}, -1, -1, -1, 0), 0);
    EXPECT_EQ(CanQuadCard(nullptr, Tile(7), -1, -1, 0), 0);
}

TEST(ClaimChecks, ChiByTheSequenceTest)
{
    struct Case {
        const char* name;
        Table t;
        int32_t cardIndex;
        uint32_t flags;
        int32_t expected;
    };
    // kWild15 is passed in each row but matters only with the W bit. The own-face and substitute
    // bits turn down even 4-5-6 when W is missing. Suits are separated by an unused index, so
    // 8-9-11 is not consecutive.
    const Case cases[] = {
        {"5 with 4 and 6", Table{4, 6}, 5, 0, kClaimChi},
        {"5 with 6 and 7", Table{6, 7}, 5, 0, kClaimChi},
        {"5 with 3 and 4", Table{3, 4}, 5, 0, kClaimChi},
        {"5 with 7 and 8", Table{7, 8}, 5, 0, 0},
        {"no chi rule", Table{4, 6}, 5, kRuleNoChi, 0},
        {"9 with 8 and 11 crosses suits", Table{8, 11}, 9, 0, 0},
        {"1 with 2 and 3", Table{2, 3}, 1, 0, kClaimChi},
        {"honours without the rule bit", Table{32, 33}, 31, 0, 0},
        {"honours with the rule bit", Table{32, 33}, 31, kRuleHonourSequences, kClaimChi},
        {"own-face rule without wilds", Table{4, 6}, 5, kRuleWildOwnFace, 0},
        {"substitute rule without wilds", Table{4, 6}, 5, kRuleSubstitute, 0},
        {"own-face rule with wilds", Table{4, 6}, 5, W | kRuleWildOwnFace, kClaimChi},
        {"honour bit and substitute", Table{4, 6}, 5, kRuleHonourSequences | W | kRuleSubstitute, 0},
        {"honour bit and own face", Table{4, 6}, 5, kRuleHonourSequences | kRuleWildOwnFace, 0},
        {"held wild never fills a chi", Table{4, 15}, 5, W, 0},
    };
    for (const Case& c : cases) {
        const Table before = c.t;
        EXPECT_EQ(CanChiCard(c.t, Tile(c.cardIndex, 1), kWild15, -1, c.flags), c.expected) << c.name;
        EXPECT_TRUE(c.t == before) << c.name;
    }
    // A wild card itself is refused for a chi unless it plays as its own face.
    EXPECT_EQ(CanChiCard(Table{14, 16}, Tile(15, 1), kWild15, -1, W), 0);
    // With its own face allowed, the tile is a plain 15 and completes 14-15-16.
    EXPECT_EQ(CanChiCard(Table{14, 16}, Tile(15, 1), kWild15, -1, W | kRuleWildOwnFace), kClaimChi);
    EXPECT_EQ(CanChiCard(Table{14, 16}, 152, -1, -1, 0), 0);
}

TEST(ClaimChecks, ConcealedQuadAndFlower)
{
    int32_t index = -1;
    Table t{3, 3, 3, 3, 7, 7, 7, 7};
    // Both 3 and 7 are held four times; the lower index is reported.
    EXPECT_EQ(FindConcealedQuad(t, -1, -1, -1, 0, &index), kClaimQuad);
    EXPECT_EQ(index, 3);
    const CardId wild3 = Tile(3);
    // Index 3 is now wild and is passed over, so the search goes on to 7.
    EXPECT_EQ(FindConcealedQuad(t, -1, wild3, -1, W, &index), kClaimQuad);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(FindConcealedQuad(t, -1, wild3, -1, W | kRuleWildOwnFace, &index), kClaimQuad);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(FindConcealedQuad(Table{3, 3, 3}, -1, -1, -1, 0, &index), 0);
    // A failed search writes 0, so the 3 from the call before does not linger.
    EXPECT_EQ(index, 0);
    Table five;
    five[4] = 5;
    EXPECT_EQ(FindConcealedQuad(five, -1, -1, -1, 0, &index), 0);   // exactly four

    EXPECT_EQ(CanFlowerCard(Table{41}, Tile(41), -1, -1, 0), kClaimFlower);
    // Holding another flower is not enough, and in the next check a matching honour is no flower.
    EXPECT_EQ(CanFlowerCard(Table{42}, Tile(41), -1, -1, 0), 0);
    EXPECT_EQ(CanFlowerCard(Table{31}, Tile(31), -1, -1, 0), 0);
    EXPECT_EQ(CanFlowerCard(Table{41}, 152, -1, -1, 0), 0);
}

TEST(ClaimChecks, ListForms)
{
    // The same buffer serves the calls below, so each failing call has to overwrite the ids that
    // an earlier success left in it.
    CardId out[4];
    const CardId peng[] = {Tile(7, 0), Tile(7, 1)};
    EXPECT_EQ(FindPengCards(peng, 2, Tile(7, 2), -1, -1, 0, out), kClaimPeng);
    EXPECT_EQ(out[0], peng[0]);
    EXPECT_EQ(out[1], peng[1]);
    const CardId notPeng[] = {Tile(7, 0), Tile(8, 1)};
    EXPECT_EQ(FindPengCards(notPeng, 2, Tile(7, 2), -1, -1, 0, out), 0);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    const CardId quad[] = {Tile(7, 0), Tile(7, 1), Tile(7, 2)};
    EXPECT_EQ(FindQuadCards(quad, 3, Tile(7, 3), -1, -1, 0, out), kClaimQuad);
    EXPECT_EQ(out[2], quad[2]);
    // The copies are out of order on purpose: the result keeps the order of the hand, not that of
    // the ids.
    const CardId concealed[] = {Tile(9, 3), Tile(9, 1), Tile(9, 2), Tile(9, 0)};
    EXPECT_EQ(FindConcealedQuadCards(concealed, 4, -1, -1, -1, 0, out), kClaimQuad);
    EXPECT_EQ(out[0], concealed[0]);
    EXPECT_EQ(out[3], concealed[3]);

    const CardId chi[] = {Tile(4), Tile(6)};
    EXPECT_EQ(FindChiPairs(chi, 2, Tile(5), -1, -1, 0, out), kClaimChi);
    EXPECT_EQ(out[0], chi[0]);
    EXPECT_EQ(out[1], chi[1]);
    // Two copies of 4 beside a 5 are no run, although each alone could be part of one.
    const CardId same[] = {Tile(4), Tile(4, 1)};
    EXPECT_EQ(FindChiPairs(same, 2, Tile(5), -1, -1, 0, out), 0);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    // More qualifying pairs than the output holds: it stops at the output's end.
    CardId guarded[8];
    FillMinusOne(guarded, 8);
    // The output is four ids, or two pairs, long. This marker directly behind it shows whether a
    // third pair was written.
    guarded[4] = 12345;
    // Three pairs qualify with the 5, found in hand order: 4-6, 4-3 and 6-7. The first two fill
    // the output and 6-7 is dropped.
    const CardId many[] = {Tile(4), Tile(6), Tile(3), Tile(7)};
    EXPECT_EQ(FindChiPairs(many, 4, Tile(5), -1, -1, 0, guarded), kClaimChi);
    EXPECT_EQ(guarded[0], Tile(4));
    EXPECT_EQ(guarded[1], Tile(6));
    EXPECT_EQ(guarded[2], Tile(4));
    EXPECT_EQ(guarded[3], Tile(3));
    EXPECT_EQ(guarded[4], 12345);
    // Ids outside the model are not counted.
    const CardId bad[] = {Tile(4), 9999};
    EXPECT_EQ(FindChiPairs(bad, 2, Tile(5), -1, -1, 0, out), 0);
}

TEST(ClaimChecks, TheGameChiIsNotTheTileRun)
{
    // Under the game's model the generic run test knows neither 2-7-10 nor mixed triples, and no
    // generic sequence holds a ten (none crosses into the capitals): the game's chi is asked of
    // the combination tests, never of CanChiCard.
    ModelGuard g(BigCardModel());
    // The temporary vector lives until the end of the full expression, so its data() stays valid
    // during the call.
    EXPECT_EQ(CanFormCombinationWith(Small(2), std::vector<CardId>{Small(7), Small(10)}.data(), 2), 1);
    EXPECT_EQ(CanChiCard(Table{7, 10}, Small(2), -1, -1, 0), 0);
    EXPECT_EQ(CanFormCombinationWith(Small(5), std::vector<CardId>{Capital(5), Capital(5, 1)}.data(), 2), 1);
    EXPECT_EQ(CanChiCard(Table{15, 15}, Small(5), -1, -1, 0), 0);
    EXPECT_EQ(CanFormCombinationWith(Small(10), std::vector<CardId>{Small(9), Capital(1)}.data(), 2), 0);
    // The indexes 9, 10 and 11 are consecutive, yet small 10 and capital 1 belong to different
    // classes.
    EXPECT_EQ(CanChiCard(Table{9, 11}, Small(10), -1, -1, 0), 0);
    EXPECT_EQ(CanChiCard(Table{11, 12}, Small(10), -1, -1, 0), 0);
    // A plain run inside one class, here capital 1-2-3, is still a run to CanChiCard.
    EXPECT_EQ(CanChiCard(Table{12, 13}, Capital(1), -1, -1, 0), kClaimChi);
}

}  // namespace
