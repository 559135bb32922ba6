// Chi combinations of the game.
#include <gtest/gtest.h>

#include <vector>

#include "rules/chicombo.h"
#include "tests/rules/rules_test_util.h"

namespace {

// gtest builds a new fixture object for each test, so m_Model is constructed from BigCardModel()
// before the test body and destroyed after it. A plain TEST would run the same body without this
// guard.
class ChiCombo : public ::testing::Test {
protected:
    ModelGuard m_Model{BigCardModel()};
};

// Table indexes of the game: small value v at v, capital value v at 10 + v.
int32_t S(int32_t v) { return v; }
// C(1) is 11 and directly follows S(10), which is 10. With no gap between the classes, a run test
// that looked only for three consecutive indexes would accept 9-10-11, so several rows below rule
// that out.
int32_t C(int32_t v) { return 10 + v; }

struct FormCase {
    const char* name;
    CardId card;
    // Passed on as pointer and size. Some rows put -1 or ids outside the deck in here on purpose.
    std::vector<CardId> with;
    int32_t expected;
};

TEST_F(ChiCombo, CanFormCombinationWithTheOfferedCards)
{
    // The played card is one of the three, so the offered cards must supply the other two. A mixed
    // triple needs one value in both classes: small 5 with two capital 5s passes, while three
    // small 5s, or one small and one capital 5, do not.
    const FormCase cases[] = {
        {"run 1-2-3", Small(1), {Small(2), Small(3)}, 1},
        {"run with the card in the middle", Small(5), {Small(4), Small(6)}, 1},
        {"run at the top", Small(10), {Small(8), Small(9)}, 1},
        {"capital run", Capital(9), {Capital(8), Capital(10)}, 1},
        {"10 does not wrap to 1", Small(10), {Small(1), Small(2)}, 0},
        {"1 does not wrap to 10", Small(1), {Small(9), Small(10)}, 0},
        {"small 9 + small 10 + capital 1 crosses classes", Small(9), {Small(10), Capital(1)}, 0},
        {"capital 9 + capital 10 + small 1 crosses classes", Capital(9), {Capital(10), Small(1)}, 0},
        {"small 10 + capital 1 + capital 2 crosses classes", Small(10), {Capital(1), Capital(2)}, 0},
        {"2-7-10 small", Small(2), {Small(7), Small(10)}, 1},
        {"2-7-10 small played 7", Small(7), {Small(2), Small(10)}, 1},
        {"2-7-10 capital played 10", Capital(10), {Capital(2), Capital(7)}, 1},
        {"2-7-10 across classes is none", Small(2), {Capital(7), Small(10)}, 0},
        {"2-7-9 is none", Small(2), {Small(7), Small(9)}, 0},
        {"mixed: small + two capitals", Small(5), {Capital(5), Capital(5, 1)}, 1},
        {"mixed: two small + capital", Small(5), {Small(5, 1), Capital(5)}, 1},
        {"mixed: capital + two small", Capital(5), {Small(5), Small(5, 1)}, 1},
        {"mixed: only two cards", Small(5), {Capital(5)}, 0},
        {"three identical smalls are none", Small(5), {Small(5, 1), Small(5, 2)}, 0},
        {"three identical capitals are none", Capital(3), {Capital(3, 1), Capital(3, 2)}, 0},
        {"gap in the run", Small(4), {Small(2), Small(6)}, 0},
        {"nothing offered", Small(4), {}, 0},
        {"empty places are skipped", Small(4), {-1, Small(3), -1, Small(5)}, 1},
        {"ids outside the deck are ignored", Small(4), {Small(3), 80, Small(5), 500}, 1},
        {"card outside the deck", 80, {Small(1), Small(2)}, 0},
        {"card -1", -1, {Small(1), Small(2)}, 0},
    };
    // For the row that offers nothing, data() may be a null pointer and the size is 0, so the
    // function has to go by the count.
    for (const FormCase& c : cases)
        EXPECT_EQ(CanFormCombinationWith(c.card, c.with.data(), static_cast<int32_t>(c.with.size())),
                  c.expected)
            << c.name;
}

TEST_F(ChiCombo, CanFormCombinationLeavesTheTableAlone)
{
    // The table holds counts of the other cards, without the played one: small 2 and small 3 are
    // enough for small 1.
    Table t{S(2), S(3)};
    const Table before = t;
    EXPECT_EQ(CanFormCombination(Small(1), t), 1);
    EXPECT_TRUE(t == before);
    // A card held twice with one other class copy forms a mixed triple with the card.
    EXPECT_EQ(CanFormCombination(Capital(6), Table{S(6)}), 0);
    // Small 6 and capital 6 from the table plus the played capital 6 make three cards in two
    // classes. In the check above, the small 6 alone gives only two cards.
    EXPECT_EQ(CanFormCombination(Capital(6), Table{S(6), C(6)}), 1);
    EXPECT_EQ(CanFormCombination(Small(1), Table{}), 0);
    EXPECT_EQ(CanFormCombination(Small(1), nullptr), 0);
}

TEST_F(ChiCombo, CombineAddedCardLaysOutEveryCopy)
{
    struct Case {
        const char* name;
        CardId card;
        Table t;
        int32_t expected;
    };
    // The added card and the held copies of the same index must each find a place; other cards may
    // be left over. Small 4 added to 3-4-5-5-6 gives 3-4-5 and 4-5-6. Added to 3-4-5 it leaves one
    // 4 without a run. Three small 8s and three capital 8s split into small-small-capital and
    // small-capital-capital, but with only two capitals the last small 8 has a single partner.
    const Case cases[] = {
        {"3-4-5 and 4-5-6 place the held 4", Small(4), Table{S(3), S(4), S(5), S(5), S(6)}, 1},
        {"the held 4 cannot be placed", Small(4), Table{S(3), S(4), S(5)}, 0},
        {"no copy held", Small(4), Table{S(2), S(3)}, 1},
        {"nothing to combine with", Small(4), Table{S(9)}, 0},
        {"2-7-10 then a run for the copy", Small(2), Table{S(2), S(7), S(10), S(3), S(4)}, 1},
        {"mixed triple takes both copies", Small(8), Table{S(8), C(8)}, 1},
        {"copies in two mixed triples", Small(8), Table{S(8), C(8), C(8), S(8), C(8)}, 1},
        {"a third copy finds no partner", Small(8), Table{S(8), S(8), C(8), C(8)}, 0},
        {"two runs for two copies", Capital(5),
         Table{C(5), C(3), C(4), C(6), C(7)}, 1},
        {"a run that would cross classes is none", Small(10), Table{S(9), C(1)}, 0},
    };
    for (const Case& c : cases) {
        // The call gets its own copy, so c.t stays as the reference for the comparison below.
        Table copy = c.t;
        EXPECT_EQ(CanCombineAddedCard(c.card, copy), c.expected) << c.name;
        EXPECT_TRUE(copy == c.t) << c.name << ": table changed";
    }
}

TEST_F(ChiCombo, CombineAddedCardEqualsAllCopiesWithOneMore)
{
    // Every hand of up to five cards of values 1..5 and 10 of both classes, for every card:
    // the two formulations agree.
    const int32_t idx[] = {S(1), S(2), S(3), S(4), S(5), S(7), S(10), C(2), C(3), C(4), C(7)};
    const CardId cards[] = {Small(2), Small(3), Small(7), Capital(3), Capital(7), Small(10)};
    int checked = 0;
    // Each mask picks a subset of the eleven indexes, with at most one card per index. The 11 in
    // the shift and in the inner loop must match the length of idx.
    for (uint32_t mask = 0; mask < (1u << 11); ++mask) {
        Table t;
        for (int k = 0; k < 11; ++k)
            if (mask & (1u << k)) ++t[idx[k]];
        for (CardId card : cards) {
            // Built afresh for each card, because CanCombineAllCopies takes cards out on success.
            // The call on t must leave it intact, or the next card would be tested against a
            // different hand.
            Table plus = t;
            ++plus[GetCardIndex(card, 0)];
            EXPECT_EQ(CanCombineAddedCard(card, t), CanCombineAllCopies(card, plus)) << mask;
            ++checked;
        }
    }
    // 2048 masks times 6 cards make 12288 checks; the bound catches loops that were cut short by
    // mistake.
    EXPECT_GT(checked, 10000);
}

TEST_F(ChiCombo, CombineAllCopiesRemovesOnSuccessAndRestoresOnFailure)
{
    Table none{S(1), S(2)};
    // With no copy of the card in the table there is nothing to place, which counts as success and
    // takes nothing out.
    EXPECT_EQ(CanCombineAllCopies(Small(4), none), 1);
    EXPECT_TRUE(none == (Table{S(1), S(2)}));

    Table ok{S(4), S(5), S(6), S(9)};
    EXPECT_EQ(CanCombineAllCopies(Small(4), ok), 1);
    EXPECT_TRUE(ok == (Table{S(9)}));   // the run 4-5-6 stays removed

    // One 4 fits into 4-5-6, but the second has only the 2 left. The run already taken must be put
    // back before 0 is returned.
    Table fail{S(4), S(4), S(5), S(6), S(2)};
    const Table before = fail;
    EXPECT_EQ(CanCombineAllCopies(Small(4), fail), 0);
    EXPECT_TRUE(fail == before);

    // A negative count must not pass as "no copy held", which would answer 1 as in the first check
    // above.
    Table negative;
    negative[S(4)] = -1;
    EXPECT_EQ(CanCombineAllCopies(Small(4), negative), 0);
    EXPECT_EQ(negative[S(4)], -1);
}

TEST_F(ChiCombo, BoundariesOfTheTable)
{
    // Only entries 1..20 are read or written: a sentinel everywhere else stays untouched and
    // changes no answer.
    Table t{C(8), C(9)};
    // Capital 10 sits at entry 20, so a run search that looked one or two places higher would meet
    // these large counts.
    for (int k = 21; k < 64; ++k) t[k] = 1000;
    t[0] = 1000;
    EXPECT_EQ(CanFormCombination(Capital(10), t), 1);
    EXPECT_EQ(CanCombineAddedCard(Capital(10), t), 1);
    // CanCombineAllCopies expects the card to be in the table already, unlike the two calls before
    // it.
    ++t[C(10)];
    EXPECT_EQ(CanCombineAllCopies(Capital(10), t), 1);
    EXPECT_EQ(t[0], 1000);
    for (int k = 1; k <= 20; ++k) EXPECT_EQ(t[k], 0) << k;   // the run 8-9-10 was taken
    for (int k = 21; k < 64; ++k) EXPECT_EQ(t[k], 1000) << k;

    // A full table (every entry at its maximum) and a damaged one with huge counts: answers
    // come back quickly and the damaged one is refused.
    Table full;
    for (int k = 1; k <= 20; ++k) full[k] = 4;
    EXPECT_EQ(CanCombineAddedCard(Small(5), full), 1);   // two mixed triples and three runs
    Table three;
    for (int k = 1; k <= 20; ++k) three[k] = 3;
    // Three held copies and the added one make four small 5s. They fit, for instance, as 3-4-5
    // three times and 5-6-7 once.
    EXPECT_EQ(CanCombineAddedCard(Small(5), three), 1);
    Table huge;
    for (int k = 1; k <= 20; ++k) huge[k] = 1000000;
    // The count is refused and left as it was, so the search never tries to place a million
    // copies.
    EXPECT_EQ(CanCombineAllCopies(Small(5), huge), 0);
    EXPECT_EQ(huge[5], 1000000);
}

TEST_F(ChiCombo, ChiFromHandLeavesKansOut)
{
    // A kan of small 4s is no free card: the shown small 4 must combine with the rest alone.
    Table hand{S(4), S(4), S(4), S(5), S(6), C(9)};
    const Table before = hand;
    // If the three held 4s counted, four 4s would need a place and the single run 4-5-6 could take
    // only one. Without them, 5, 6 and capital 9 remain: three free cards, and the run works.
    EXPECT_EQ(CanChiFromHand(Small(4, 3), hand), 1);
    EXPECT_TRUE(hand == before);
    // Two free cards or fewer: no chi, even when they would combine.
    EXPECT_EQ(CanChiFromHand(Small(4), Table{S(5), S(6)}), 0);
    EXPECT_EQ(CanChiFromHand(Small(4), Table{S(5), S(6), C(9)}), 1);
    // Taking out the three 5s leaves small 6 and capital 9, which is too few free cards and also
    // has no run for the 4.
    EXPECT_EQ(CanChiFromHand(Small(4), Table{S(5), S(5), S(5), S(6), C(9)}), 0);
    EXPECT_EQ(CanChiFromHand(Small(4), nullptr), 0);
    Table t{S(1), S(1), S(1), S(2), S(2)};
    // The entry with three copies goes to zero, while the pair of 2s stays.
    ClearKanEntries(t);
    EXPECT_TRUE(t == (Table{S(2), S(2)}));

    const CardId yes[] = {Small(2), Small(7), Small(10)};
    const CardId no[] = {Small(9), Small(10), Capital(1)};
    EXPECT_EQ(IsChiCombination(yes), 1);
    EXPECT_EQ(IsChiCombination(no), 0);
}

// Vector copies of one ChiChoice, so that the tests can compare whole card lists with ==.
struct ChoiceView {
    std::vector<CardId> combination;
    std::vector<std::vector<CardId>> subs;
};

std::vector<ChoiceView> List(CardId card, std::vector<CardId> hand)
{
    ChiChoice choices[kChiMaxChoices];
    int32_t n = ListChiChoices(card, hand.data(), static_cast<int32_t>(hand.size()), choices,
                               kChiMaxChoices);
    std::vector<ChoiceView> out;
    for (int32_t k = 0; k < n; ++k) {
        ChoiceView v;
        v.combination.assign(choices[k].m_Combination, choices[k].m_Combination + 3);
        for (int32_t s = 0; s < choices[k].m_SubCount; ++s)
            v.subs.emplace_back(choices[k].m_SubCombinations[s], choices[k].m_SubCombinations[s] + 3);
        // Follow-up slots beyond m_SubCount must start with -1. EXPECT is used because ASSERT
        // returns without a value and would not compile in this function.
        for (int32_t s = choices[k].m_SubCount; s < kChiMaxFollowUps; ++s)
            EXPECT_EQ(choices[k].m_SubCombinations[s][0], -1);
        out.push_back(v);
    }
    return out;
}

TEST_F(ChiCombo, ChoicesWithoutFollowUps)
{
    auto c = List(Small(4), {Small(2), Small(3), Small(5), Small(6)});
    // ASSERT ends the test when the size is wrong, so the index accesses below cannot run past the
    // end. The expected order follows the hand: 2-3, then 3-5, then 5-6.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].combination, (std::vector<CardId>{Small(4), Small(2), Small(3)}));
    EXPECT_EQ(c[1].combination, (std::vector<CardId>{Small(4), Small(3), Small(5)}));
    EXPECT_EQ(c[2].combination, (std::vector<CardId>{Small(4), Small(5), Small(6)}));
    for (auto& v : c) EXPECT_TRUE(v.subs.empty());
}

TEST_F(ChiCombo, ChoicesWithFollowUpsForTheHeldCopy)
{
    const CardId held4 = Small(4, 1);
    auto c = List(Small(4), {Small(2), Small(3), held4, Small(5), Small(6)});
    // Without a held 4 this hand has three choices. Here 3-4-5 drops out, because the 2 and 6 that
    // remain cannot combine with the held 4.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].combination, (std::vector<CardId>{Small(4), Small(2), Small(3)}));
    ASSERT_EQ(c[0].subs.size(), 1u);
    EXPECT_EQ(c[0].subs[0], (std::vector<CardId>{held4, Small(5), Small(6)}));
    EXPECT_EQ(c[1].combination, (std::vector<CardId>{Small(4), Small(5), Small(6)}));
    ASSERT_EQ(c[1].subs.size(), 1u);
    EXPECT_EQ(c[1].subs[0], (std::vector<CardId>{held4, Small(2), Small(3)}));
}

TEST_F(ChiCombo, ChoicesKeepOutCardsHeldThreeTimesAndRepeatedPairs)
{
    // Three small 5s (a kan) are never offered; the two capital 5s are one index pair.
    auto c = List(Small(5), {Small(5, 1), Small(5, 2), Small(5, 3), Capital(5), Capital(5, 1),
                             Small(6), Small(7), Small(6, 1)});
    // Small(6, 1) with the 7 is the same index pair as Small(6) with the 7, so the run is listed
    // once, with the copy that comes first in the hand.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].combination, (std::vector<CardId>{Small(5), Capital(5), Capital(5, 1)}));
    EXPECT_EQ(c[1].combination, (std::vector<CardId>{Small(5), Small(6), Small(7)}));
    EXPECT_TRUE(List(Small(4), {Small(9), Capital(1)}).empty());
    EXPECT_TRUE(List(Small(4), {}).empty());
    EXPECT_TRUE(List(80, {Small(1), Small(2)}).empty());
    // Bad ids in the hand are ignored.
    EXPECT_EQ(List(Small(3), {-1, 200, Small(1), Small(2), -7}).size(), 1u);
}

}  // namespace
