// The game's rules: a shown card, the options of every seat, dead cards, claim priorities,
// windows and the checks of the claims.
#include <gtest/gtest.h>

#include "rules_bigcard_util.h"

using namespace bigtest;

// Lays a table by hand, shows one card and checks who may claim it, how rival claims rank and
// which requests pass. Typically Give fills the hands, then PlayShown plays a card, or TurnUp
// followed by OfferCardToSeats draws one, which sets the seats' option masks. MarkClaimOptions
// then passes for a seat, and the Check methods accept, refuse or hold back a request. The turn
// runs downwards, 0, 3, 2, 1, which decides who may chi a played card and how equal claims rank. A
// request check returns 1 to accept, while a window check returns 1 to make the claim wait.
TEST(BigCardClaims, AKanTakesTheFourthCardAsPaoAndNothingElse)
{
    auto t = NewTable(0);
    t->Give(1, {Small(5, 0), Small(5, 1), Small(5, 2), Small(4), Small(6), Capital(2)});
    t->LayKan(1, Small(5, 0));
    t->TurnUp(3, Small(5, 3));
    // TurnUp only marks the card and its owner; the offer is what makes it the shown card and adds
    // it to chair 3's discards.
    ASSERT_EQ(t->OfferCardToSeats(3, Small(5, 3)), 1);
    EXPECT_EQ(t->CanQuad(1, Small(5, 3), 0), kBigOptPao);
    EXPECT_EQ(t->GetClaimMask(1), kBigOptPao | kBigOptAny) << "no peng or chi beside the pao";
    EXPECT_EQ(t->GetShownCard(), Small(5, 3));
    EXPECT_EQ(t->GetDiscards(3).back(), Small(5, 3));
    EXPECT_EQ(t->GetClaimMask(0), 0);
    // A seat with an empty mask counts as having answered, so nobody waits for chair 0, while
    // chair 1 still owes an answer.
    EXPECT_EQ(t->HasAnswered(0), 1);
    EXPECT_EQ(t->HasAnswered(1), 0);
}

TEST(BigCardClaims, APengOfAPlayedCardCannotGrowButAKanCan)
{
    auto t = NewTable(0);
    t->LayPeng(2, Small(8, 0), Small(8, 1), Small(8, 2), 1);
    t->Give(2, {Capital(1), Capital(2)});
    t->PlayShown(0, Small(8, 3));
    EXPECT_EQ(t->CanQuad(2, Small(8, 3), 0), 0) << "a played card grows a sao or kan only";
    // The last small 8 is already played on the first table, so the turned-up case needs a table
    // of its own.
    auto u = NewTable(0);
    u->LayPeng(2, Small(8, 0), Small(8, 1), Small(8, 2), 1);
    u->TurnUp(0, Small(8, 3));
    EXPECT_EQ(u->CanQuad(2, Small(8, 3), 0), kBigOptPao) << "a turned-up card grows a peng too";
}

TEST(BigCardClaims, PassingAHuMakesTheCardDeadForHuAndPeng)
{
    auto t = NewTable(0);
    // Chair 2 waits on small 7 with a pair of it: 1-2-3, 4-5-6, 7-7.
    t->Give(2, {Small(1), Small(2), Small(3), Small(4), Small(5), Small(6), Small(7, 0), Small(7, 1)});
    t->TurnUp(3, Small(7, 2));
    t->OfferCardToSeats(3, Small(7, 2));
    ASSERT_TRUE(t->GetClaimMask(2) & kBigOptHu);
    ASSERT_TRUE(t->GetClaimMask(2) & kBigOptPeng);
    t->MarkClaimOptions(2, 3);
    // Dead cards are kept by seat and card index, not by id, so passing one small 7 also shuts the
    // last copy played below.
    const int32_t* dead = t->GetDeadCard(2, 7);
    EXPECT_EQ(dead[0], 1);
    EXPECT_EQ(dead[1], 1);
    EXPECT_EQ(dead[2], 7);
    t->PlayShown(1, Small(7, 3));
    EXPECT_EQ(t->GetClaimMask(2), 0) << "level 7 keeps the hu shut and no-take the peng";
}

TEST(BigCardClaims, ACardTheSeatPlayedIsNeverOfferedToItForPengOrChi)
{
    auto t = NewTable(0);
    t->Give(1, {Capital(3, 0), Capital(3, 1), Capital(2), Capital(4), Small(9)});
    // The pair left after the play could peng the last capital 3, and 2 and 4 could chi it, so the
    // hand itself does not explain the missing options below.
    t->Give(1, Capital(3, 2));
    // TakeCardsFromHand lets a card go out of three alike; the rule against breaking them is kept
    // by CanThrowCard.
    ASSERT_NE(t->Play(1, Capital(3, 2)), 0u);
    // Capital cards follow the ten small ones in the index, so capital 3 is 10 + 3 = 13.
    const int32_t* dead = t->GetDeadCard(1, 13);
    EXPECT_EQ(dead[0] + dead[1], 2);
    EXPECT_EQ(dead[2], 6);
    t->TurnUp(1, Capital(3, 3));
    t->OfferCardToSeats(1, Capital(3, 3));
    EXPECT_EQ(t->GetClaimMask(1) & (kBigOptPeng | kBigOptChi), 0);
}

TEST(BigCardClaims, APlayOfACardTheChairDoesNotHoldChangesNothing)
{
    auto t = NewTable(0);
    t->Give(0, {Small(1), Small(2)});
    t->Give(1, Small(9));
    EXPECT_EQ(t->Play(0, Small(9)), 0u) << "another chair's card";
    EXPECT_EQ(t->Play(0, Small(3)), 0u) << "a wall card";
    EXPECT_EQ(t->Play(0, -1), 0u);
    EXPECT_TRUE(t->GetDiscards(0).empty());
    EXPECT_EQ(t->GetShownCard(), -1);
    EXPECT_EQ(t->GetCardState(Small(9)), kCardHeld);
    CardId two[kHandListSlots];
    FillMinusOne(two, kHandListSlots);
    two[0] = Small(1);
    two[1] = Small(2);
    // Only small 1 leaves the hand, yet the call succeeds: a nonzero result does not mean that the
    // whole list was played.
    EXPECT_NE(t->TakeCardsFromHand(0, two), 0u);
    EXPECT_EQ(t->GetCardState(Small(2)), kCardHeld) << "one card is played a turn";
    EXPECT_TRUE(t->CardsInOnePlace());
}

TEST(BigCardClaims, ThePlayedCardsOptionsAndWhoMayChi)
{
    auto t = NewTable(0);
    // Chair 0 plays small 5; chair 3 is next in turn, chair 1 the chair before.
    t->Give(3, {Small(4), Small(6), Capital(9), Capital(8)});
    // 3-4 would complete 3-4-5, so chair 1 is refused for its place in the turn, not for want of
    // cards.
    t->Give(1, {Small(3), Small(4, 1), Capital(1), Capital(2)});
    t->Give(2, {Small(5, 1), Small(5, 2), Capital(7), Capital(6)});
    t->PlayShown(0, Small(5, 0));
    EXPECT_EQ(t->GetClaimMask(3), kBigOptChi | kBigOptAny);
    EXPECT_EQ(t->GetClaimMask(1), 0) << "only the next chair in turn may chi a played card";
    EXPECT_EQ(t->GetClaimMask(2), kBigOptPeng | kBigOptAny);
    EXPECT_EQ(t->HasAnswered(0), 1);
    EXPECT_EQ(t->HasAnswered(1), 1);
}

TEST(BigCardClaims, PrioritiesRankInTurnOrderFromTheShower)
{
    auto t = NewTable(0);
    // Chair 1 shows: turn order after it is 0, 3, 2.
    EXPECT_EQ(t->GetClaimPriority(1, 1, kBigOptHu), 400);
    // The rank is a base for the strongest option, 400 hu, 300 pao, 200 peng or 100 chi, less the
    // steps in turn from the shower, (from - chair + 4) % 4. Chair 0 after chair 1 gives (1 - 0 +
    // 4) % 4 = 1, so 399. With three steps at most, a weaker kind never outranks a stronger one.
    EXPECT_EQ(t->GetClaimPriority(0, 1, kBigOptHu), 399);
    EXPECT_EQ(t->GetClaimPriority(3, 1, kBigOptHu), 398);
    EXPECT_EQ(t->GetClaimPriority(2, 1, kBigOptHu), 397);
    EXPECT_EQ(t->GetClaimPriority(0, 1, kBigOptPao | kBigOptPeng), 299);
    EXPECT_EQ(t->GetClaimPriority(3, 1, kBigOptPeng | kBigOptChi), 198);
    EXPECT_EQ(t->GetClaimPriority(0, 1, kBigOptChi), 99);
    EXPECT_EQ(t->GetClaimPriority(0, 1, kBigOptAny), 0);
}

TEST(BigCardClaims, APaoCannotBePassed)
{
    auto t = NewTable(0);
    t->Give(2, {Small(5, 0), Small(5, 1), Small(5, 2), Small(1), Small(2)});
    t->LayKan(2, Small(5, 0));
    t->TurnUp(0, Small(5, 3));
    t->OfferCardToSeats(0, Small(5, 3));
    // A pass on a mask with a pao registers the pao instead of giving it up.
    EXPECT_EQ(t->MarkClaimOptions(2, 0), 1) << "the registered pao decides the claims";
    EXPECT_EQ(t->GetClaimMask(2), kBigOptPao);
    EXPECT_EQ(t->GetRegisteredPriority(2), 300 - 2);
    EXPECT_EQ(t->AreClaimsSettled(0), 0);
}

TEST(BigCardClaims, PassesDecideOnlyWhenNoBetterClaimCanCome)
{
    // The guard must stand before the card is shown, so that the waiting time is measured on one
    // clock. Its tick is static and not set back between tests, so only differences count.
    ClockGuard clock;
    auto t = NewTable(0);
    // Chair 0 plays small 5; chair 2 may peng it, chair 3 (next) chi it.
    t->Give(3, {Small(4), Small(6), Capital(9), Capital(8)});
    t->Give(2, {Small(5, 1), Small(5, 2), Capital(7), Capital(6)});
    t->PlayShown(0, Small(5, 0));
    BigCardRequest chi = BigRules::Request(3, 0, Small(5, 0), Small(4), Small(6));
    EXPECT_EQ(t->GetActiveChair(), 0);
    t->ReactivateChair();
    EXPECT_EQ(t->GetActiveChair(), 3) << "the next chair in turn is active while the card is shown";
    t->OnCardThrown();
    ASSERT_EQ(t->CheckChiRequestFull(&chi), 1);
    // The peng is worth 200 - 2 = 198 against 100 - 1 = 99 for the chi, which is registered and
    // held.
    EXPECT_EQ(t->CheckChiAgainstOthers(chi.Operation()), 1) << "the peng ranks higher: the chi waits";
    EXPECT_EQ(t->GetRegisteredPriority(3), 99);
    EXPECT_EQ(t->MarkClaimOptions(2, 0), 1) << "the peng passed: the registered chi is the best claim";
    EXPECT_EQ(t->GetDeadCard(2, 5)[0], 1);

    // The same wait ends when the answer time is over: the lower claim goes ahead.
    auto u = NewTable(0);
    u->Give(3, {Small(4), Small(6), Capital(9), Capital(8)});
    u->Give(2, {Small(5, 1), Small(5, 2), Capital(7), Capital(6)});
    u->PlayShown(0, Small(5, 0));
    // Advance moves the tick but not the seconds, so the answer time runs on ticks.
    clock.Advance(19000);
    // The request built for the first table fits here because both tables deal the same ids.
    EXPECT_EQ(u->CheckChiAgainstOthers(chi.Operation()), 0);
    EXPECT_EQ(u->GetRegisteredPriority(3), 0);
}

TEST(BigCardClaims, TheChiWindowWaitsForAnySeatWithAnOption)
{
    ClockGuard clock;
    auto t = NewTable(0);
    t->Give(3, {Small(4), Small(6), Capital(9), Capital(8)});
    t->Give(1, {Small(5, 1), Small(5, 2), Capital(7), Capital(6)});
    t->PlayShown(0, Small(5, 0));
    BigCardRequest chi = BigRules::Request(3, 0, Small(5, 0), Small(4), Small(6));
    // The chi is registered with 1 here, not with the 99 that CheckChiAgainstOthers stores for the
    // same claim.
    EXPECT_EQ(t->CheckChiWindow(chi.Operation()), 1);
    EXPECT_EQ(t->GetRegisteredPriority(3), 1);
    t->MarkClaimOptions(1, 0);
    EXPECT_EQ(t->CheckChiWindow(chi.Operation()), 0);
}

TEST(BigCardClaims, ClaimChecks)
{
    ClockGuard clock;
    auto t = NewTable(0);
    t->Give(2, {Small(5, 1), Small(5, 2), Capital(7), Capital(6)});
    t->Give(3, {Small(3), Small(4), Small(5, 3), Small(6), Small(7), Capital(9)});
    t->PlayShown(0, Small(5, 0));
    t->ReactivateChair();
    t->OnCardThrown();
    BigCardRequest peng = BigRules::Request(2, 0, Small(5, 0), Small(5, 1), Small(5, 2));
    EXPECT_EQ(t->CheckPengRequest(peng.Operation()), 1);
    // Chair 2 does hold capital 7, so the refusal comes from the card's index, which must match
    // small 5.
    BigCardRequest wrongOwn = BigRules::Request(2, 0, Small(5, 0), Small(5, 1), Capital(7));
    EXPECT_EQ(t->CheckPengRequest(wrongOwn.Operation()), 0);
    BigCardRequest wrongFrom = BigRules::Request(2, 1, Small(5, 0), Small(5, 1), Small(5, 2));
    EXPECT_EQ(t->CheckPengRequest(wrongFrom.Operation()), 0);

    // Chair 3 holds a small 5 too: a chi must lay it out in a further combination.
    BigCardRequest keepsCopy = BigRules::Request(3, 0, Small(5, 0), Small(4), Small(6));
    EXPECT_EQ(t->CheckChiRequestFull(&keepsCopy), 0) << "a held small 5 may not be kept back";
    BigCardRequest chi = BigRules::Request(3, 0, Small(5, 0), Small(3), Small(4));
    // The own cards here are the two laid with the shown card; the three words name a further
    // combination, which m_Combinations must count.
    chi.m_Words36[0] = Small(5, 3);
    chi.m_Words36[1] = Small(6);
    chi.m_Words36[2] = Capital(5);
    chi.m_Combinations = 1;
    EXPECT_EQ(t->CheckChiRequestFull(&chi), 0) << "capital 5 is not the chair's";
    chi.m_Words36[1] = Small(4);
    // 4-5-6 is a run, but the chair's one small 4 already serves beside the shown card.
    chi.m_Words36[2] = Small(6);
    EXPECT_EQ(t->CheckChiRequestFull(&chi), 0) << "small 4 named twice";
    chi.m_Words36[1] = Small(6);
    chi.m_Words36[2] = Small(7);
    EXPECT_EQ(t->CheckChiRequestFull(&chi), 1) << "3-4 with the card, then 5-6-7 with the held copy";
    // With a count of 0 the three words do not help, and the held small 5 is again kept back.
    chi.m_Combinations = 0;
    EXPECT_EQ(t->CheckChiRequestFull(&chi), 0);
    chi.m_Combinations = 1;
    BigCardRequest notNext = chi;
    notNext.m_Header.m_Chair = 2;
    EXPECT_EQ(t->CheckChiRequestFull(&notNext), 0) << "the chair before the shower may not chi";
    EXPECT_EQ(t->CheckQuadRequest(peng.Operation()), 0);
    EXPECT_EQ(t->CheckChiAgainstOthers(chi.Operation()), 1) << "the peng option ranks above: the chi waits";
    EXPECT_EQ(t->CheckChiRequestFull(&chi), 1) << "its own registered claim does not shut it out";
    EXPECT_EQ(t->CheckPengWindow(peng.Operation()), 0) << "nothing ranks above the peng";
    t->CheckHuWindow(BigRules::HuRequest(1, 0, Small(5, 0)).Operation());
    EXPECT_EQ(t->CheckChiRequestFull(&chi), 1) << "a hu window that found nothing registers nothing";
}

TEST(BigCardClaims, AClaimNamesTheCardInPlayAndNoOlderOne)
{
    ClockGuard clock;
    auto t = NewTable(0);
    t->Give(2, {Small(5, 1), Small(5, 2), Small(9, 1), Small(9, 2), Capital(7)});
    t->PlayShown(0, Small(5, 0));
    t->MarkClaimOptions(2, 0);
    t->PlayShown(3, Small(9, 0));
    t->OnCardThrown();
    // Chair 0 did play small 5 and chair 2 still holds both copies, so the request would have
    // fitted while that card was shown.
    BigCardRequest old = BigRules::Request(2, 0, Small(5, 0), Small(5, 1), Small(5, 2));
    EXPECT_EQ(t->CheckPengRequest(old.Operation()), 0) << "small 5 is no longer in play";
    BigCardRequest now = BigRules::Request(2, 3, Small(9, 0), Small(9, 1), Small(9, 2));
    EXPECT_EQ(t->CheckPengRequest(now.Operation()), 1);
}

TEST(BigCardClaims, AutoDiscardPrefersSinglesThenPairs)
{
    auto t = NewTable(0);
    t->Give(1, {Small(7, 0), Small(7, 1), Small(2, 0), Small(2, 1), Capital(4), Capital(4, 1)});
    // Only the chair is an input; FillAutoDiscard writes the count, the own-discard mark and the
    // card list.
    DiscardRequest r = {};
    r.m_Header.m_Chair = 1;
    EXPECT_EQ(t->FillAutoDiscard(&r), 1);
    EXPECT_EQ(r.m_CardCount, 1);
    EXPECT_EQ(r.m_OwnDiscard, 1);
    EXPECT_EQ(t->GetIndexOf(r.m_Cards[0]), 2) << "a hand of pairs plays one of the lowest pair";
    EXPECT_EQ(r.m_Cards[1], -1);
    // A single goes before any pair even with a higher index: capital 9 is 19, the pair played
    // before is 2.
    t->Give(1, Capital(9));
    t->FillAutoDiscard(&r);
    EXPECT_EQ(r.m_Cards[0], Capital(9));
}

TEST(BigCardClaims, AKanIsNeverBroken)
{
    auto t = NewTable(0);
    // Three alike count as a kan while still in the hand, with nothing laid out.
    t->Give(0, {Small(6, 0), Small(6, 1), Small(6, 2), Small(1)});
    CardId ids[kHandListSlots], out[kHandListSlots];
    FillMinusOne(ids, kHandListSlots);
    ids[0] = Small(6, 0);
    EXPECT_EQ(t->CanThrowCard(0, ids, 0, 0, out), 0);
    ids[0] = Small(1);
    EXPECT_EQ(t->CanThrowCard(0, ids, 0, 0, out), 1);
}

TEST(BigCardClaims, TurnStateAndRobbersOfTheGame)
{
    auto t = NewTable(2);
    // LayDeck left kStateTurn set; entering the turn state replaces it with kStateResponse.
    t->EnterTurnState();
    EXPECT_TRUE(t->GetState() & kStateResponse);
    EXPECT_FALSE(t->GetState() & kStateTurn);
    EXPECT_EQ(t->ReactivateChair(), 1);
    EXPECT_EQ(t->BeginOperation(), 1);
    BigCardRequest q = BigRules::Request(1, 2, Small(3));
    q.m_Words36[0] = 7;
    QuadRobbers robbers = {};
    // The record is filled from the request although the result is 0, so filled fields do not mean
    // that a robber was found.
    EXPECT_EQ(t->FindQuadRobbers(q.Operation(), &robbers), 0);
    EXPECT_EQ(robbers.m_Requester, 1);
    EXPECT_EQ(robbers.m_FromChair, 2);
    EXPECT_EQ(robbers.m_Card, Small(3));
    EXPECT_EQ(robbers.m_QuadKind, 7);
}
