// The game's rules: hu requests, the value of a win and the settlement's amounts.
#include <gtest/gtest.h>

#include "rules_bigcard_util.h"

using namespace bigtest;

namespace {
// Builds a result from pairs of word and amount. Words are numbered from 4, so word 4 lands in
// counter 0; a smaller word would index before the array. The result is cleared first, so unnamed
// words count as 0.
HuResult Words(std::initializer_list<std::pair<int32_t, int32_t>> words)
{
    HuResult r;
    ClearHuResult(&r);
    for (const auto& w : words) r.m_Counters[w.first - 4] = w.second;
    return r;
}
// Adds the four chairs. The amount arrays passed in have eight entries, and the upper four are
// left out of the zero-sum checks.
int32_t Sum(const int32_t* a)
{
    return a[0] + a[1] + a[2] + a[3];
}
}  // namespace

TEST(BigCardSettle, UnitScoresAddAndMultiply)
{
    auto t = NewTable(0);
    // A positive counter adds and a negative one multiplies, in word order. Here 4 is added and
    // then doubled to 8. With the two swapped below, the doubling meets an empty sum and 4
    // remains.
    HuResult a = Words({{4, 4}, {5, -2}});
    EXPECT_EQ(t->SumUnitScores(&a, 32), 8);
    HuResult b = Words({{4, -2}, {5, 4}});
    EXPECT_EQ(t->SumUnitScores(&b, 32), 4);
    // The banker winning again: twice, and 2 more for a sao word of 4, 8 more for tilong.
    HuResult sao = Words({{HuPatternWord(kPatternSao), 4}});
    HuResult tilong = Words({{HuPatternWord(kPatternTiLong), 4}});
    // Chair 0 is the banker of this table, so making it the winner is what lets the banker run
    // matter.
    t->SetOutcome(0, -1, -1);
    EXPECT_EQ(t->SumUnitScores(&sao, 32), 4) << "the table's first game: no banker run";
    t->SetBankerRun(1);
    // The 4 doubles to 8 and the sao extra of 2 makes 10; tilong goes from 8 to 16 with its extra
    // of 8.
    EXPECT_EQ(t->SumUnitScores(&sao, 32), 10);
    EXPECT_EQ(t->SumUnitScores(&tilong, 32), 16);
    HuResult wufu = Words({{HuPatternWord(kPatternWuFu), 40}, {4, 1}});
    EXPECT_EQ(t->SumUnitScores(&wufu, 32), 61);
    // The run still stands, but the winner is not the banker, so neither the doubling nor the
    // extra applies.
    t->SetOutcome(2, -1, -1);
    EXPECT_EQ(t->SumUnitScores(&sao, 32), 4) << "another chair won";
}

TEST(BigCardSettle, TheRequesterWinsOnlyWithItsOwnWin)
{
    ClockGuard clock;
    // Chair 2 plays small 3. Chair 1 (next in turn) and chair 0 could both win on it.
    auto t = NewTable(2);
    // Chair 1 needs small 3 for its run of 1, 2, 3 beside a pair. Chair 0 below completes three of
    // a kind with the same card, and chair 3 holds two loose cards.
    t->Give(1, {Small(1), Small(2), Capital(5, 0), Capital(5, 1)});
    t->Give(0, {Small(3, 1), Small(3, 2), Capital(9, 0), Capital(9, 1)});
    t->Give(3, {Capital(1), Capital(2)});
    t->PlayShown(2, Small(3, 0));
    t->OnCardThrown();
    ASSERT_TRUE(t->GetClaimMask(1) & kBigOptHu);
    ASSERT_TRUE(t->GetClaimMask(0) & kBigOptHu);
    BigCardRequest q3 = BigRules::HuRequest(3, 2, Small(3, 0));
    EXPECT_EQ(t->CheckRequest(q3.Operation()), 0) << "chair 3 cannot win, whoever else could";
    // The result is copied before the refused request is applied, so the comparison shows that a
    // refusal leaves it byte for byte as it was.
    HuResult kept = t->Result(3);
    EXPECT_EQ(t->ApplyResult(q3.Operation()), 0);
    EXPECT_EQ(std::memcmp(&kept, &t->Result(3), sizeof kept), 0);
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(t->GetHuScore(c), 0);
    // Chair 0 asks first, but chair 1 ranks before it in turn and has not answered: it waits.
    BigCardRequest q0 = BigRules::HuRequest(0, 2, Small(3, 0));
    EXPECT_EQ(t->CheckRequest(q0.Operation()), 1);
    EXPECT_EQ(t->CheckHuWindow(q0.Operation()), 1);
    // The priority falls by one for each step in turn from the player: 2 to 1 to 0 is two steps,
    // hence 400 - 2.
    EXPECT_EQ(t->GetRegisteredPriority(0), 400 - 2);
    BigCardRequest q1 = BigRules::HuRequest(1, 2, Small(3, 0));
    // Nobody ranks before chair 1, so its window is closed at once and it need not wait for chair
    // 0.
    EXPECT_EQ(t->CheckHuWindow(q1.Operation()), 0);
    ASSERT_EQ(t->ApplyResult(q1.Operation()), 1);
    EXPECT_EQ(t->GetFirstWinner(), 1);
    EXPECT_EQ(t->GetLoser(), 2);
    EXPECT_EQ(t->GetWinningCard(), Small(3, 0));
    EXPECT_GT(t->GetHuScore(1), 0);
    EXPECT_EQ(t->GetHuScore(0), 0) << "a later claim does not win as well";
    // The call returns the end flag and also stores it, which the next line reads back as the end
    // mode.
    EXPECT_EQ(t->UpdateEndFlags(0), kHuOnPlayedCard);
    EXPECT_EQ(t->GetEndMode(), kHuOnPlayedCard);
}

TEST(BigCardSettle, NaturalAndCardlessHuRequests)
{
    auto t = NewTable(1);
    // Seven pairs, small 1 to 7, are the hand that OnCardsDealt marks as natural below; the mark
    // does not exist before that call.
    for (int32_t v = 1; v <= 7; ++v) t->Give(3, {Small(v, 0), Small(v, 1)});
    t->Give(1, {Capital(1), Capital(3), Capital(5)});
    t->OnCardsDealt();
    ASSERT_EQ(t->GetNaturalHu(3), kNaturalHuMark);
    // A natural hand wins without a card, so the request carries -1 and the mark instead.
    BigCardRequest q = BigRules::HuRequest(3, 3, -1, kNaturalHuMark);
    BigCardRequest other = q;
    other.m_Header.m_Chair = 0;
    // With the sender and the from chair both 0, the request claims a natural hand for chair 0,
    // which has none.
    other.m_FromChair = 0;
    EXPECT_EQ(t->CheckRequest(other.Operation()), 0) << "another chair's natural hand is no reason";
    EXPECT_EQ(t->CheckRequest(q.Operation()), 1);
    BigCardRequest fromOther = q;
    // Only the sender changes; the from chair is still 3. That field names the holder of the hand,
    // so chair 3 is the winner although chair 1 sent the request.
    fromOther.m_Header.m_Chair = 1;
    EXPECT_EQ(t->CheckRequest(fromOther.Operation()), 1) << "every client declares the natural hand it was dealt";
    ASSERT_EQ(t->ApplyResult(fromOther.Operation()), 1);
    EXPECT_EQ(t->GetFirstWinner(), 3);
    EXPECT_EQ(t->UpdateEndFlags(0), kHuOnOpenCard);
    EXPECT_EQ(t->GetLoser(), -1);

    // A hu without a card needs the seat's own hu option.
    auto u = NewTable(0);
    // A run of small 1 to 3 and two pairs. The turned-up capital 10 joins its pair, and what is
    // left in hand is complete without another card.
    u->Give(3, {Small(1), Small(2), Small(3), Small(4, 0), Small(4, 1), Capital(10, 0), Capital(10, 1)});
    u->TurnUp(3, Capital(10, 2));
    ASSERT_EQ(u->ApplyDrawnCardMelds(3, Capital(10, 2)), 1);
    BigCardRequest self = BigRules::HuRequest(3, 3, -1);
    // A hu without a card must name the requester itself as the from chair; chair 2 here makes it
    // invalid.
    BigCardRequest wrongFrom = BigRules::HuRequest(3, 2, -1);
    EXPECT_EQ(u->CheckRequest(wrongFrom.Operation()), 0);
    EXPECT_EQ(u->CheckRequest(self.Operation()), 1);
    EXPECT_EQ(u->ScoreHuSelf(3, 0), 1);
    EXPECT_EQ(u->GetFirstWinner(), 3);
    EXPECT_EQ(u->GetWinningCard(), -1);
    // Winning uses up the seat's options, so the mask is empty afterwards.
    EXPECT_EQ(u->GetClaimMask(3), 0);
    u->Give(2, Capital(3));
    EXPECT_EQ(u->ScoreHuClaimed(2, 0), 0);
}

TEST(BigCardSettle, TheWinnersMeldsJoinItsResult)
{
    auto t = NewTable(3);
    for (int32_t k = 0; k < 4; ++k) {
        t->Give(1, {Capital(k + 1, 0), Capital(k + 1, 1), Capital(k + 1, 2)});
        t->LayKan(1, Capital(k + 1, 0));
    }
    t->Give(1, {Capital(7, 0), Capital(7, 1), Capital(7, 2), Capital(7, 3)});
    t->LayLong(1, Capital(7, 0));
    // With the played small 3 the hand splits into a run and a pair of 9, the two groups that come
    // before the five laid melds.
    t->Give(1, {Small(1), Small(2), Small(9, 0), Small(9, 1)});
    t->PlayShown(0, Small(3));
    t->OnCardThrown();
    BigCardRequest q = BigRules::HuRequest(1, 0, Small(3));
    ASSERT_EQ(t->ApplyResult(q.Operation()), 1);
    EXPECT_EQ(t->Result(1).m_GroupCount, 7) << "two groups of the split and five melds";
    // Groups 0 and 1 are the split, so index 2 is the first meld, and that is the long one
    // although it was laid last.
    EXPECT_EQ(t->Result(1).m_Groups[2].m_Kind, kMeldTypeLong);
    // A ninth group is not stored.
    auto u = NewTable(3);
    for (int32_t k = 0; k < 6; ++k) {
        u->Give(2, {Capital(k + 1, 0), Capital(k + 1, 1), Capital(k + 1, 2)});
        u->LayKan(2, Capital(k + 1, 0));
    }
    // Small 1, 2 and small 4, 5 both want the 3, and one played card can serve just one of them.
    u->Give(2, {Small(1), Small(2), Small(4), Small(5), Small(9, 0), Small(9, 1)});
    u->PlayShown(0, Small(3));
    u->OnCardThrown();
    BigCardRequest w = BigRules::HuRequest(2, 0, Small(3));
    ASSERT_EQ(u->CheckRequest(w.Operation()), 0) << "two runs with one card: no win";
    auto v = NewTable(3);
    for (int32_t k = 0; k < 6; ++k) {
        v->Give(2, {Capital(k + 1, 0), Capital(k + 1, 1), Capital(k + 1, 2)});
        v->LayKan(2, Capital(k + 1, 0));
    }
    // The 5s are three of a kind already, so the 3 completes the hand: three groups and six melds
    // make nine, of which eight are kept.
    v->Give(2, {Small(1), Small(2), Small(9, 0), Small(9, 1), Small(5, 0), Small(5, 1), Small(5, 2)});
    v->PlayShown(0, Small(3));
    v->OnCardThrown();
    // The request built for the other table is reused, because it holds nothing but the chairs and
    // the card, which are the same here.
    ASSERT_EQ(v->ApplyResult(w.Operation()), 1);
    EXPECT_EQ(v->Result(2).m_GroupCount, 8);
}

TEST(BigCardSettle, AmountsOfAWinOnAPlayedCardAndOnAnOpenCard)
{
    auto t = NewTable(3);
    t->SetOutcome(1, 2, Small(4));
    t->SetEndFlags(kHuOnPlayedCard);
    // The win is worth 4 + 2 = 6 for each payer, and the amounts below are multiples of that.
    t->Result(1) = Words({{HuPatternWord(kPatternShun), 4}, {4, 2}});
    // Meld points are settled on top of the win, so the pair of +3 and -3 has to balance for the
    // total to stay 0.
    t->SetMeldPoints(1, 3);
    t->SetMeldPoints(0, -3);
    int32_t a[8] = {};
    t->ComputeScores(nullptr, 0, 0, a);
    // On a played card the player pays for all three chairs, 3 * 6 = 18; on an open card further
    // down each chair pays its own 6.
    EXPECT_EQ(a[1], 18 + 3);
    EXPECT_EQ(a[2], -18);
    EXPECT_EQ(a[0], -3);
    EXPECT_EQ(Sum(a), 0);

    t->SetEndFlags(kHuOnOpenCard);
    t->SetOutcome(1, -1, Small(4));
    int32_t b[8] = {};
    t->ComputeScores(nullptr, 0, 0, b);
    EXPECT_EQ(b[1], 18 + 3);
    EXPECT_EQ(b[0], -6 - 3);
    EXPECT_EQ(b[3], -6);
    // A drawn game moves only the meld points.
    t->SetEndFlags(kEndDraw);
    int32_t c[8] = {};
    t->ComputeScores(nullptr, 0, 0, c);
    EXPECT_EQ(c[1], 3);
    EXPECT_EQ(c[0], -3);
    EXPECT_EQ(t->IsWinner(nullptr, 0, 0), 1);
}

TEST(BigCardSettle, PaoqiIsPaidByThePengsFeeder)
{
    auto t = NewTable(3);
    t->Give(2, {Capital(1, 0), Capital(1, 1)});
    // The last argument, 1, is the chair that fed the peng, and it decides who pays later.
    t->LayPeng(2, Small(3, 0), Small(3, 1), Small(3, 2), 1);
    // The fourth small 3 extends the peng, and the pair of capital 1 left in hand makes the win.
    t->TurnUp(2, Small(3, 3));
    t->OfferCardToSeats(2, Small(3, 3));
    BigCardRequest q = BigRules::HuRequest(2, 2, Small(3, 3));
    ASSERT_EQ(t->ApplyResult(q.Operation()), 1);
    t->UpdateEndFlags(0);
    EXPECT_EQ(t->GetEndMode(), kHuOnOwnCard);
    int32_t a[8] = {};
    t->ComputeScores(nullptr, 0, 0, a);
    // Meld points are part of the same amounts, so they are taken out to leave the 24, 3 * 8, of
    // the win itself.
    const int32_t meld1 = t->GetMeldPoints(1), meld2 = t->GetMeldPoints(2);
    EXPECT_EQ(a[1], meld1 - 24) << "paoqi 8, three times by the chair that fed the peng";
    EXPECT_EQ(a[2], meld2 + 24);
    EXPECT_EQ(Sum(a), 0);
}

TEST(BigCardSettle, BonusAndMeldScoresOfTheLayerAreZeroSum)
{
    auto t = NewTable(3);
    t->Give(0, {Capital(2, 0), Capital(2, 1), Capital(2, 2), Capital(2, 3)});
    t->LayLong(0, Capital(2, 0));
    int32_t a[8] = {};
    EXPECT_EQ(t->ComputeMeldScores(nullptr, 0, 0, a), 1);
    // The long meld brings its owner 6, paid by the others, so the sum stays 0.
    EXPECT_EQ(a[0], 6);
    EXPECT_EQ(Sum(a), 0);
    // With no outcome and no pengs recorded there is no chair to charge, which is reported as -1.
    EXPECT_EQ(t->ComputeBonusScores(nullptr, 0, 0, a), -1);
    t->SetOutcome(2, -1, -1);
    // Chair 2 takes a peng from each of the other chairs, with chair 3 last.
    for (int32_t from : {0, 1, 3}) {
        BigCardRequest q = BigRules::Request(2, from, Small(1));
        t->OnPengApplied(q.Operation());
    }
    // The win starts as 3 from each loser. Chair 3 then takes over all three shares and goes to
    // -9, chairs 0 and 1 come out even, and the winner's 9 stays.
    int32_t b[8] = {-3, -3, 9, -3};
    EXPECT_EQ(t->ComputeBonusScores(nullptr, 0, 0, b), 3);
    EXPECT_EQ(b[3], -9);
    EXPECT_EQ(b[0] + b[1], 0);
    EXPECT_EQ(Sum(b), 0);
}
