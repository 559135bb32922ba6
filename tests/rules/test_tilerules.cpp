// The tile rules layer: the wall, the deal and the draws, the turn state, the discard and its
// options, the request checks, the appliers, the hu search and fan rules, and the layer's records.
#include <gtest/gtest.h>

#include <cstring>

#include "rules/tilerules.h"
#include "rules_golden.h"
#include "rules_table_util.h"
#include "rules_test_util.h"
#include "rules_tile_util.h"

using namespace tabletest;
using namespace tiletest;

namespace {

class TileRules : public RulesClock {
protected:
    ModelGuard m_Model{DefaultCardModel()};
};

const CardId A1 = Suit(0, 1), A2 = Suit(0, 2), A3 = Suit(0, 3), A4 = Suit(0, 4), A5 = Suit(0, 5),
             A6 = Suit(0, 6), A7 = Suit(0, 7), A8 = Suit(0, 8), A9 = Suit(0, 9);

// A hand of 13 that waits on the middle tile B5 (copy picks which copies it uses).
std::vector<CardId> WaitsOnB5(int32_t copy)
{
    return {Suit(1, 4, copy), Suit(1, 6, copy), Suit(0, 1, copy), Suit(0, 2, copy), Suit(0, 3, copy),
            Suit(0, 4, copy), Suit(0, 5, copy), Suit(0, 6, copy), Suit(0, 7, copy), Suit(0, 8, copy),
            Suit(0, 9, copy), Suit(2, 9, 2 * copy % 4), Suit(2, 9, (2 * copy + 1) % 4)};
}

void GiveAll(ScriptedTileRules& t, int32_t chair, const std::vector<CardId>& ids)
{
    for (CardId id : ids) t.Give(chair, id);
}

// -- construction, wall and deal --------------------------------------------------------------------

TEST_F(TileRules, ConstructionInstallsTheModelAndKeepsFourSeats)
{
    {
        TileRulesParams p;
        p.m_Model = BigCardModel();
        CTileRules game(-1, -1, 1, 4, 0, 0, 3, CardRulesParams(), p);
        EXPECT_EQ(GetCardIndex(40, 0), 11);   // the game's card model is in force
        EXPECT_EQ(game.GetCardClass(45), 1);
        EXPECT_EQ(game.GetCardValue(45), 6);
    }
    EXPECT_EQ(GetCardIndex(40, 0), 11);   // nothing restores it ...
    ScriptedTileRules five(0, 0, 5);      // ... until another rules object installs its own
    EXPECT_EQ(five.GetChairCount(), kTileSeats);
    EXPECT_EQ(five.GetEscapePenalty(3), -8);
    EXPECT_EQ(GetCardIndex(40, 0), 15);
}

TEST_F(TileRules, WallDiceAndDeal)
{
    ScriptedTileRules t(kRuleWilds | kRuleWildIsNext);
    SeatAll(t);
    t.m_FixedDice[0] = 3;
    t.m_FixedDice[1] = 4;
    t.m_FixedBanker = 0;
    ASSERT_EQ(t.StartGame(nullptr, OpenStart()), kStartOk);
    EXPECT_EQ(t.GetWallStart(), 48);   // (34 x (0 + 4 - 3) + 14) mod 136
    EXPECT_EQ(t.GetIndicatorPos(), 34);
    EXPECT_EQ(t.GetWild1(), 35);   // the tile after the indicator's tile (id 34)
    EXPECT_EQ(t.GetDice()[2], 0);   // no second pair without its rule
    EXPECT_EQ(t.CountChairCards(0), 14);
    for (int32_t c = 1; c < 4; ++c) EXPECT_EQ(t.CountChairCards(c), 13);
    EXPECT_EQ(t.GetFrontTaken(), 53);
    EXPECT_EQ(t.GetDrawPos(), 101);
    // Four at a time from the banker in turn order, then the banker's two, then one each.
    EXPECT_EQ(t.GetCardOwner(48), 0);
    EXPECT_EQ(t.GetCardOwner(52), 3);
    EXPECT_EQ(t.GetCardOwner(96), 0);
    EXPECT_EQ(t.GetCardOwner(97), 0);
    EXPECT_EQ(t.GetCardOwner(98), 3);
    EXPECT_EQ(t.GetCardOwner(100), 1);
    EXPECT_EQ(t.GetCardState(101), kCardInWall);
    EXPECT_EQ(t.GetState() & (kStatePlaying | kStateTurn), kStatePlaying | kStateTurn);
    EXPECT_EQ(t.GetActiveChair(), 0);

    ScriptedTileRules sixteen(kRuleSixteen | kRuleSecondDice);
    SeatAll(sixteen);
    sixteen.m_FixedBanker = 2;
    ASSERT_EQ(sixteen.StartGame(nullptr, OpenStart()), kStartOk);
    EXPECT_EQ(sixteen.CountChairCards(2), 17);
    EXPECT_EQ(sixteen.CountChairCards(1), 16);
    EXPECT_EQ(sixteen.GetFrontTaken(), 65);
    EXPECT_EQ(sixteen.GetIndicatorPos(), -1);   // no wild cards: no indicator
    EXPECT_EQ(sixteen.GetWild1(), -1);
    EXPECT_GE(sixteen.GetDice()[2], 1);

    const CardId next[][2] = {{8, 9}, {35, 0}, {71, 36}, {107, 72}, {111, 108}, {118, 108},
                              {114, 112}, {135, 112}, {140, 141}};
    for (const auto& n : next) EXPECT_EQ(t.GetNextTileId(n[0]), n[1]) << n[0];
}

TEST_F(TileRules, NextBankerAndStreak)
{
    ScriptedTileRules t;
    t.SetBanker(1);
    TileSettlementRecord r = {};
    r.m_WinnerCount = 1;
    t.SetHuScore(1, 5);
    t.SetEndFlags(kEndDraw);
    EXPECT_EQ(t.GetNextBanker(&r.m_Cards.m_Table), 0);   // a drawn game passes the deal on
    t.SetEndFlags(0);
    EXPECT_EQ(t.GetNextBanker(&r.m_Cards.m_Table), 1);   // the banker won: keeps the deal
    t.SetHuScore(1, 0);
    EXPECT_EQ(t.GetNextBanker(&r.m_Cards.m_Table), 0);
    r.m_WinnerCount = 0;
    EXPECT_EQ(t.GetNextBanker(&r.m_Cards.m_Table), 0);

    EXPECT_EQ(t.GetBankerStreak(), 1);
    r.m_NextBanker = 1;
    EXPECT_EQ(t.UpdateBankerStreak(&r.m_Cards.m_Table), 2);
    EXPECT_EQ(t.PickNextBanker(&r.m_Cards.m_Table, 0), 1);
    EXPECT_EQ(t.GetBankerStreak(), 3);
    r.m_NextBanker = 2;
    EXPECT_EQ(t.UpdateBankerStreak(&r.m_Cards.m_Table), 1);
    t.Reset(0);
    t.UpdateBankerStreak(&r.m_Cards.m_Table);
    EXPECT_EQ(t.GetBankerStreak(), 1);
    r.m_NextBanker = 1;
    t.UpdateBankerStreak(&r.m_Cards.m_Table);
    t.Reset(0);   // a game-end reset keeps the streak, a full reset does not
    EXPECT_EQ(t.GetBankerStreak(), 2);
    t.Reset(1);
    EXPECT_EQ(t.GetBankerStreak(), 1);
}

TEST_F(TileRules, DrawsPassTheIndicatorAndEndWithTheWall)
{
    ScriptedTileRules t(kRuleWilds);
    t.LayDeck();
    t.SetWallStart(10);
    t.SetIndicator(6);
    t.SetDrawPos(4);
    t.SetTaken(120, 0);
    t.Give(1, 5);   // position 5 already held
    EXPECT_EQ(t.DrawCard(0), 4);
    // Position 5 is held, 6 is the indicator: neither is drawn, and the next draw does not
    // meet the indicator again.
    EXPECT_EQ(t.DrawCard(0), 7);
    EXPECT_EQ(t.DrawCard(0), 8);
    EXPECT_EQ(t.GetDrawCount(0), 3);
    EXPECT_EQ(t.GetFrontTaken(), 124);   // three draws and the indicator passed
    EXPECT_EQ(t.GetCardOwner(7), 0);
    EXPECT_EQ(t.CountChairCards(0), 3);
    EXPECT_EQ(t.DrawCard(7), -1);

    // Until nothing is left: then -1, and the wall says it is exhausted.
    int32_t draws = 0;
    while (t.DrawCard(2) >= 0) ++draws;
    EXPECT_EQ(draws, 12);
    EXPECT_EQ(t.IsWallExhausted(2), 1);
    EXPECT_EQ(t.DrawCard(2), -1);

    // Replacement draws: two before the wall start, one before it, then four and three before,
    // stepping over the indicator (which is burnt) and passing tiles already gone.
    ScriptedTileRules back(kRuleWilds);
    back.LayDeck();
    back.SetWallStart(10);
    back.SetIndicator(6);
    back.Give(3, 4);
    EXPECT_EQ(back.DrawReplacement(1), 8);
    EXPECT_EQ(back.DrawReplacement(1), 9);
    EXPECT_EQ(back.DrawReplacement(1), 7);
    EXPECT_EQ(back.GetCardState(6), kCardPlayed);
    EXPECT_EQ(back.DrawReplacement(1), 5);   // position 4 is chair 3's
    EXPECT_EQ(back.GetDrawCount(1), 4);
    EXPECT_EQ(back.CountChairCards(1), 4);
    EXPECT_EQ(back.DrawReplacement(-1), -1);
}

// -- the discard and the options --------------------------------------------------------------------

TEST_F(TileRules, DiscardGivesOptionsAndOnlyALoneClaimantTheFlag)
{
    ScriptedTileRules t;
    t.LayDeck();
    // Each hand holds a lone dragon, so that no hand of these few tiles wins with the discard.
    t.Give(0, {A5, A7, Suit(0, 7, 1), Suit(0, 7, 2), Honour(5)});
    t.Give(3, {A4, A6, Honour(6)});                       // chi: only chair 3 follows chair 0
    t.Give(2, {Suit(0, 5, 1), Suit(0, 5, 2), Honour(7)}); // peng
    t.Give(1, {Suit(0, 4, 1), Suit(0, 6, 1), Honour(5, 1)});  // would chi, but is not next
    t.SetActiveChair(0);
    ASSERT_EQ(t.Discard(0, A5), 4u);
    EXPECT_EQ(t.GetClaimMask(3), kOpChi);
    EXPECT_EQ(t.GetClaimMask(2), kOpPeng);
    EXPECT_EQ(t.GetClaimMask(1), 0);
    for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(t.GetSeatFlags(s), 0);   // two claimants: no flag
    EXPECT_EQ(t.GetDiscards(0), std::vector<CardId>{A5});
    EXPECT_EQ(t.GetCardState(A5), kCardPlayed);

    // The discarder's own options are computed too; CanClaim never gives them to it.
    ASSERT_EQ(t.Discard(0, A7), 4u);
    EXPECT_EQ(t.GetClaimMask(0), kOpPeng);
    EXPECT_EQ(t.CanClaim(0, 0), 0);
    EXPECT_EQ(t.GetSeatFlags(0), 0);

    // A lone claimant gets the flag; a chi claimant only when it follows the discarder.
    ScriptedTileRules one;
    one.LayDeck();
    one.Give(0, A5);
    one.Give(2, {Suit(0, 5, 1), Suit(0, 5, 2)});
    one.Discard(0, A5);
    EXPECT_EQ(one.GetSeatFlags(2), kSeatMayClaim);

    // A card the chair does not hold is no discard: nothing changes.
    EXPECT_EQ(one.Discard(1, A9), 0u);
    EXPECT_EQ(one.Discard(1, -1), 0u);
    EXPECT_EQ(one.Discard(9, A9), 0u);
    EXPECT_TRUE(one.GetDiscards(1).empty());
    EXPECT_EQ(one.GetSeatFlags(2), kSeatMayClaim);
    EXPECT_EQ(one.CountChairCards(1), 0);
}

TEST_F(TileRules, ClaimChecksAndWindows)
{
    ScriptedTileRules t;
    SeatAll(t);
    t.LayDeck();
    t.Give(0, A5);
    t.Give(3, {A4, A6, Honour(6)});
    t.Give(2, {Suit(0, 5, 1), Suit(0, 5, 2), Honour(7)});
    t.SetActiveChair(0);
    t.Discard(0, A5);
    t.OnCardThrown();
    EXPECT_TRUE(t.GetState() & kStateResponse);
    const OperationRequest chi = Request(3, 0, A5, A4, A6);
    EXPECT_EQ(t.CheckChiRequest(&chi), 0);   // chair 3 follows, but is not the active chair yet
    t.PassTurn();
    EXPECT_EQ(t.GetActiveChair(), 3);
    EXPECT_EQ(t.CheckChiRequest(&chi), 1);
    const OperationRequest peng = Request(2, 0, A5, Suit(0, 5, 1), Suit(0, 5, 2));
    EXPECT_EQ(t.CheckPengRequest(&peng), 1);
    const OperationRequest pengOfOthers = Request(2, 0, A5, A4, A6);
    EXPECT_EQ(t.CheckPengRequest(&pengOfOthers), 0);   // not its cards
    const OperationRequest pengFromNowhere = Request(2, 9, A5, Suit(0, 5, 1), Suit(0, 5, 2));
    EXPECT_EQ(t.CheckPengRequest(&pengFromNowhere), 0);
    const OperationRequest pengByNoChair = Request(-1, 0, A5, Suit(0, 5, 1), Suit(0, 5, 2));
    EXPECT_EQ(t.CheckPengRequest(&pengByNoChair), 0);
    t.SetStateFlags(kStateBlocked);
    EXPECT_EQ(t.CheckPengRequest(&peng), 0);
    EXPECT_EQ(t.IsAcceptingRequests(0), 0);
    t.ClearStateFlags(kStateBlocked);

    // The windows: another seat's hu keeps a peng waiting while the response time runs, until
    // less than a second of it is left.
    const uint32_t thrown = GetRulesTick();
    t.SetLastThrow(thrown);
    EXPECT_EQ(t.CheckPengWindow(&peng), 0);   // no seat can win
    EXPECT_EQ(t.CheckChiWindow(&chi), 1);     // chair 2's peng outranks the chi
    Advance(18999);
    EXPECT_EQ(t.CheckChiWindow(&chi), 1);
    Advance(1);
    EXPECT_EQ(t.CheckChiWindow(&chi), 0);

    // Claims are settled once the response time is within half a second of its end, or when
    // no seat besides the discarder and its neighbour after it holds an option.
    t.SetLastThrow(GetRulesTick());
    EXPECT_EQ(t.AreClaimsSettled(0), 0);   // chair 2 still holds its peng
    Advance(19499);
    EXPECT_EQ(t.AreClaimsSettled(0), 0);
    Advance(1);
    EXPECT_EQ(t.AreClaimsSettled(0), 1);
    t.SetLastThrow(GetRulesTick());
    // Asked for other discarders: the seats passed over are the discarder and the chair after
    // it in chair order (for chair 1: chair 2; for chair 3: chair 0; for chair 2: chair 3).
    EXPECT_EQ(t.AreClaimsSettled(1), 0);
    EXPECT_EQ(t.AreClaimsSettled(3), 0);
    EXPECT_EQ(t.AreClaimsSettled(2), 1);
}

TEST_F(TileRules, SelfDrawnHuAndWildRun)
{
    ScriptedTileRules t(kRuleWilds | kRuleWildRun);
    t.LayDeck();
    const std::vector<CardId> hand = WaitsOnB5(0);
    GiveAll(t, 1, hand);
    t.Give(1, Suit(1, 5));
    t.SetActiveChair(1);
    t.SetStateWord(kStatePlaying | kStateTurn);
    EXPECT_EQ(t.CheckSelfDrawnHu(1, 1, Suit(1, 5)), 1);
    EXPECT_EQ(t.CheckSelfDrawnHu(1, 2, Suit(1, 5)), 0);   // the card comes from the winner
    EXPECT_EQ(t.CheckSelfDrawnHu(0, 0, Suit(1, 5)), 0);
    t.EnterPengState();
    EXPECT_EQ(t.CheckSelfDrawnHu(1, 1, Suit(1, 5)), 0);   // right after a peng
    const OperationRequest self = HuRequest(1, 1, Suit(1, 5), kHuSelfDrawn);
    EXPECT_EQ(t.CheckRequest(&self), 0);
    t.EnterTurnState();
    EXPECT_EQ(t.CheckRequest(&self), 1);

    // A seat that discards a wild card blocks claims of discards until it discards a plain card.
    t.SetWilds(Suit(2, 1));
    t.Give(0, {Suit(2, 1), Suit(2, 2), Suit(2, 3, 2)});
    t.Give(2, {Suit(2, 2, 1), Suit(2, 2, 2)});
    t.Discard(0, Suit(2, 1));
    t.OnCardThrown();
    t.Discard(0, Suit(2, 2));
    const OperationRequest peng = Request(2, 0, Suit(2, 2), Suit(2, 2, 1), Suit(2, 2, 2));
    t.OnCardThrown();
    EXPECT_EQ(t.CheckPengRequest(&peng), 1);   // the plain discard ended the run
    ScriptedTileRules run(kRuleWilds | kRuleWildRun);
    run.LayDeck();
    run.SetWilds(Suit(2, 1));
    run.Give(0, {Suit(2, 1), Suit(2, 2)});
    run.Give(2, {Suit(2, 1, 1), Suit(2, 1, 2)});
    run.Discard(0, Suit(2, 1));
    run.OnCardThrown();
    // (wild cards are no peng without their own-face rule either; the run refuses first)
    const OperationRequest blocked = Request(2, 0, Suit(2, 1), Suit(2, 1, 1), Suit(2, 1, 2));
    EXPECT_EQ(run.CheckPengRequest(&blocked), 0);
    TileSnapshotRecord snap;
    run.FillResultRecord(&snap.m_Cards.m_Table, sizeof snap, 0, 0);
    EXPECT_EQ(snap.m_WildStreakSeat, 0);
    EXPECT_EQ(snap.m_WildStreakCount, 1);
    EXPECT_EQ(snap.m_WildDiscards[0], 1);
}

TEST_F(TileRules, QuadChecksRefuseAMismatchedFourthCard)
{
    ScriptedTileRules t;
    t.LayDeck();
    t.Give(0, {A3, Suit(0, 3, 1), Suit(0, 3, 2), Suit(0, 3, 3), A8});
    t.SetActiveChair(0);
    const OperationRequest concealed = Request(0, 0, Suit(0, 3, 3), A3, Suit(0, 3, 1), Suit(0, 3, 2));
    EXPECT_EQ(t.CheckConcealedQuadRequest(&concealed), 1);
    // The fourth card named again among the three: not four cards.
    const OperationRequest again = Request(0, 0, A3, A3, Suit(0, 3, 1), Suit(0, 3, 2));
    EXPECT_EQ(t.CheckConcealedQuadRequest(&again), 0);

    // An added quad: the card must be of the named peng's face.
    ScriptedTileRules a;
    a.LayDeck();
    a.Give(1, {A2, Suit(0, 2, 1), A8, Suit(0, 8, 1), Suit(0, 2, 2), Suit(0, 8, 2)});
    a.AddMeld(kMeldPeng, 1, A2, Suit(0, 2, 1), Suit(0, 2, 3));
    a.AddMeld(kMeldPeng, 1, A8, Suit(0, 8, 1), Suit(0, 8, 3));
    a.SetActiveChair(1);
    const OperationRequest right = Request(1, 1, Suit(0, 2, 2), A2, Suit(0, 2, 1), Suit(0, 2, 3));
    EXPECT_EQ(a.CheckAddedQuadRequest(&right), 1);
    const OperationRequest wrong = Request(1, 1, Suit(0, 8, 2), A2, Suit(0, 2, 1), Suit(0, 2, 3));
    EXPECT_EQ(a.CheckAddedQuadRequest(&wrong), 0);
    EXPECT_EQ(a.CanAddQuad(1, Suit(0, 8, 2)), kOpQuad);   // though some peng takes it
    EXPECT_EQ(a.IsExistingPeng(1, right.m_Own, 3), 1);
    const CardId dup[3] = {A2, A2, Suit(0, 2, 3)};
    EXPECT_EQ(a.IsExistingPeng(1, dup, 3), 0);
    const OperationRequest byKind = Request(1, 1, Suit(0, 2, 2), A2, Suit(0, 2, 1), Suit(0, 2, 3), kQuadFromHand);
    EXPECT_EQ(a.CheckQuadRequestByKind(&byKind), 1);
}

// -- appliers ---------------------------------------------------------------------------------------------

TEST_F(TileRules, PengFromADiscard)
{
    ScriptedTileRules t;
    t.LayDeck();
    const CardId own1 = Suit(1, 3, 1), own2 = Suit(1, 3, 2), card = Suit(1, 3);
    t.Give(0, {own1, own2, A1});
    t.Give(2, card);
    t.SetActiveChair(2);
    t.Discard(2, card);
    t.OnCardThrown();
    const OperationRequest q = Request(0, 2, card, own1, own2);
    ASSERT_EQ(t.CheckPengRequest(&q), 1);
    t.ApplyPeng(&q);
    const MeldArray& pengs = t.GetMelds(kMeldPeng, 0);
    ASSERT_EQ(pengs.size(), 1u);
    const MeldRecord expected{{own1, own2, card, -1}, 2, 0, 0};
    EXPECT_EQ(std::memcmp(&pengs[0], &expected, sizeof expected), 0);
    EXPECT_TRUE(t.GetDiscards(2).empty());
    EXPECT_EQ(t.CountChairCards(0), 1);
    EXPECT_EQ(t.GetCardState(own1), kCardPengOwn);
    EXPECT_EQ(t.GetCardState(card), kCardPengClaimed);
    EXPECT_EQ(t.GetActiveChair(), 0);
    EXPECT_EQ(t.GetState() & 0xFFF0, kStateAfterPeng | kStateTurn);
    TileSnapshotRecord snap;
    t.FillResultRecord(&snap.m_Cards.m_Table, sizeof snap, 0, 0);
    EXPECT_EQ(snap.m_PengFrom[2][0], 1);
    EXPECT_EQ(snap.m_MeldBlock.m_Melds[kMeldPeng].m_Counts[0], 1);
    EXPECT_EQ(snap.m_MeldBlock.m_Melds[kMeldPeng].m_Records[0][0].m_Chair, 2);

    // The peng grows into an added quad: its 10s become 12, its 30 becomes 32, the card 12; the
    // peng stays among the pengs.
    const CardId fourth = Suit(1, 3, 3);
    t.Give(0, fourth);
    const OperationRequest added = Request(0, 0, fourth, own1, own2, card, kQuadFromHand);
    ASSERT_EQ(t.CheckAddedQuadRequest(&added), 1);
    t.ApplyAddedQuad(&added);
    EXPECT_EQ(t.GetCardState(own1), kCardQuadOwn);
    EXPECT_EQ(t.GetCardState(card), kCardQuadClaimed);
    EXPECT_EQ(t.GetCardState(fourth), kCardQuadOwn);
    EXPECT_EQ(t.GetMelds(kMeldPeng, 0).size(), 1u);
    EXPECT_EQ(t.GetMelds(kMeldAddedQuad, 0).size(), 1u);
    EXPECT_EQ(t.IsInAddedQuad(0, added.m_Own, 3), 1);
    EXPECT_EQ(t.GetQuadChain(), 1);
    EXPECT_TRUE(t.GetState() & kStateAfterQuad);
    EXPECT_EQ(t.RemoveMeld(0, added.m_Own, 3), 1);
    EXPECT_TRUE(t.GetMelds(kMeldPeng, 0).empty());
}

TEST_F(TileRules, ChiQuadsAndFlowers)
{
    ScriptedTileRules t(0, 0, 4, 144);
    t.LayDeck();
    t.Give(1, {A4, A6, Suit(2, 2), Suit(2, 2, 1), Suit(2, 2, 2), Suit(2, 5), Suit(2, 5, 1), Suit(2, 5, 2),
               Suit(2, 5, 3), 136});
    t.Give(2, {A5, Suit(2, 2, 3)});
    t.SetActiveChair(2);
    t.Discard(2, A5);
    t.OnCardThrown();
    t.PassTurn();
    const OperationRequest chi = Request(1, 2, A5, A4, A6);
    ASSERT_EQ(t.CheckChiRequest(&chi), 1);
    t.ApplyChi(&chi);
    EXPECT_EQ(t.GetCardState(A5), kCardChiClaimed);
    EXPECT_TRUE(t.GetState() & kStateAfterChi);

    t.SetActiveChair(2);
    t.EnterTurnState();
    t.Discard(2, Suit(2, 2, 3));
    t.OnCardThrown();
    const OperationRequest quad = Request(1, 2, Suit(2, 2, 3), Suit(2, 2), Suit(2, 2, 1), Suit(2, 2, 2));
    ASSERT_EQ(t.CheckQuadRequest(&quad), 1);
    t.ApplyQuad(&quad);
    EXPECT_EQ(t.GetMelds(kMeldExposedQuad, 1).size(), 1u);
    EXPECT_EQ(t.GetCardState(Suit(2, 2, 3)), kCardQuadClaimed);
    EXPECT_EQ(t.GetActiveChair(), 1);

    const OperationRequest concealed = Request(1, 1, Suit(2, 5, 3), Suit(2, 5), Suit(2, 5, 1), Suit(2, 5, 2));
    ASSERT_EQ(t.CheckConcealedQuadRequest(&concealed), 1);
    t.ApplyConcealedQuad(&concealed);
    EXPECT_EQ(t.GetCardState(Suit(2, 5, 3)), kCardQuadOwn);
    EXPECT_EQ(t.GetQuadChain(), 2);

    OperationRequest flower = Request(1, 136, -1);
    ASSERT_EQ(t.CheckFlowerRequest(&flower), 1);
    EXPECT_EQ(t.FindHeldFlower(1), 136);
    t.SetWallStart(60);
    const CardId drawn = t.ReplaceFlower(1, 136);
    EXPECT_EQ(drawn, 58);
    EXPECT_EQ(t.GetCardState(136), kCardFlower);
    EXPECT_EQ(t.GetFlowers(1), std::vector<CardId>{136});
    EXPECT_EQ(t.GetQuadChain(), 3);
    EXPECT_EQ(t.CountChairCards(1), 1);   // the replacement alone
    TileSettlementRecord s = {};
    t.FillTableRecord(&s.m_Cards.m_Table, 0, 0);
    EXPECT_EQ(s.m_ExposedQuads[1], 1);
    EXPECT_EQ(s.m_ConcealedQuads[1], 1);
    EXPECT_EQ(s.m_Flowers[1], 1);

    // An applier that is given a chair outside the table changes nothing.
    const OperationRequest stray = Request(6, 2, A5, A4, A6);
    t.ApplyPeng(&stray);
    t.ApplyChi(&stray);
    EXPECT_EQ(t.GetMelds(kMeldChi, 1).size(), 1u);
}

// -- hu ---------------------------------------------------------------------------------------------------

TEST_F(TileRules, OneCardTwoWinners)
{
    for (bool several : {false, true}) {
        SCOPED_TRACE(several ? "several may win" : "the first after the discarder");
        ScriptedTileRules t(several ? static_cast<uint32_t>(kRuleSeveralWinners) : 0u);
        t.m_Rating = 10;
        t.LayDeck();
        GiveAll(t, 3, WaitsOnB5(0));
        GiveAll(t, 1, WaitsOnB5(1));
        t.Give(0, Suit(1, 5));
        t.SetActiveChair(0);
        t.Discard(0, Suit(1, 5));
        t.OnCardThrown();
        EXPECT_EQ(t.GetClaimMask(1) & kOpHu, kOpHu);
        EXPECT_EQ(t.GetClaimMask(3) & kOpHu, kOpHu);
        const OperationRequest hu = HuRequest(1, 0, Suit(1, 5), kHuFromDiscard);
        ASSERT_EQ(t.CheckRequest(&hu), 1);
        const int32_t winners = t.ApplyResult(&hu);
        EXPECT_EQ(t.GetLoser(), 0);
        EXPECT_EQ(t.GetWinningCard(), Suit(1, 5));
        if (!several) {
            EXPECT_EQ(winners, 1);
            EXPECT_EQ(t.GetHuScore(3), 10);   // chair 3 comes first after chair 0
            EXPECT_EQ(t.GetHuScore(1), 0);
            EXPECT_EQ(t.GetFirstWinner(), 3);
            EXPECT_EQ(t.UpdateEndFlags(0), kEndWonOnDiscard);
        } else {
            EXPECT_EQ(winners, 2);
            EXPECT_EQ(t.GetWinnerCount(), 2);
            EXPECT_EQ(t.GetFirstWinner(), 1);
            EXPECT_EQ(t.UpdateEndFlags(0), kEndWonOnDiscard | kEndSeveralWinners);
        }
        EXPECT_EQ(t.GetHuResult(3)->m_WaitBits, kWaitMiddle);
        EXPECT_EQ(t.GetClaimMask(1), 0);   // the options are cleared once somebody won
    }
}

TEST_F(TileRules, ARefusedHuLeavesTheResults)
{
    ScriptedTileRules t;
    t.m_Rating = 7;
    t.LayDeck();
    GiveAll(t, 3, WaitsOnB5(0));
    t.Give(0, {Suit(1, 5), Suit(2, 1)});
    t.SetActiveChair(0);
    t.Discard(0, Suit(1, 5));
    t.OnCardThrown();
    const OperationRequest hu = HuRequest(3, 0, Suit(1, 5), kHuFromDiscard);
    ASSERT_EQ(t.ApplyResult(&hu), 1);
    HuResult before[4];
    for (int32_t s = 0; s < 4; ++s) before[s] = *t.GetHuResult(s);
    // Another card that nobody wins with.
    t.Discard(0, Suit(2, 1));
    t.OnCardThrown();
    const OperationRequest nothing = HuRequest(3, 0, Suit(2, 1), kHuFromDiscard);
    EXPECT_EQ(t.ApplyResult(&nothing), 0);
    for (int32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(std::memcmp(t.GetHuResult(s), &before[s], sizeof(HuResult)), 0) << s;
        EXPECT_EQ(t.GetHuScore(s), 0);
    }
    EXPECT_EQ(t.GetHuResultCode(3), kHuResultCodeNone);
    t.SetHuScore(3, 7);
    EXPECT_EQ(t.GetHuResultCode(3), kHuResultCodeNone);
    t.SetHuScore(3, -1000);
    EXPECT_EQ(t.GetHuResultCode(3), kHuResultCodeDone);
    const OperationRequest unknown = HuRequest(3, 0, Suit(2, 1), 0x10);
    EXPECT_EQ(t.CheckRequest(&unknown), 0);
}

TEST_F(TileRules, SelfDrawnWinAndTheLayersOwnRating)
{
    ScriptedTileRules t;
    t.LayDeck();
    GiveAll(t, 2, WaitsOnB5(0));
    t.Give(2, Suit(1, 5));
    EXPECT_EQ(t.GetHuMask(2, Suit(1, 5)), kOpHu);   // the held card counted once
    EXPECT_EQ(t.GetHuMask(2, -1), 0);
    // The layer alone rates every match 0: no win, and the result keeps only the flag bits.
    HuResult r;
    ClearHuResult(&r);
    EXPECT_EQ(t.EvaluateHuEntry(2, Suit(1, 5), &r, kHuSelfDrawn), 0);
    EXPECT_EQ(r.m_ShapeBits, kHuSelfDrawn);
    EXPECT_EQ(r.m_GroupCount, 0);

    t.m_Rating = 10;
    t.SetActiveChair(2);
    const OperationRequest hu = HuRequest(2, 2, Suit(1, 5), kHuSelfDrawn);
    ASSERT_EQ(t.CheckRequest(&hu), 1);
    EXPECT_EQ(t.ApplyResult(&hu), 1);
    EXPECT_EQ(t.GetLoser(), -1);
    EXPECT_EQ(t.GetFirstWinner(), 2);
    EXPECT_EQ(t.UpdateEndFlags(0), kEndSelfDrawn);

    // With one rating for every match the first matching pattern stays: a hand that wins by a
    // single wait (the pair) and a two-sided wait (5-6-7) keeps the single wait.
    ScriptedTileRules both;
    both.m_Rating = 10;
    both.LayDeck();
    both.Give(1, {A1, A2, A3, A4, A5, A6, Suit(2, 1), Suit(2, 1, 1), Suit(2, 1, 2), Suit(1, 5), Suit(1, 5, 1),
                  Suit(1, 6), Suit(1, 7)});
    HuResult first;
    ClearHuResult(&first);
    EXPECT_EQ(both.EvaluateHuEntry(1, Suit(1, 5, 2), &first, kHuFromDiscard), 10);
    EXPECT_EQ(first.m_WaitBits, kWaitSingle);
    HuResult twoSided;
    ClearHuResult(&twoSided);
    EXPECT_EQ(HuTwoSidedWait(HuCall{both.GetChairCounts(1), Suit(1, 5, 2), -1, -1, 0, 0, kHuFromDiscard}, &twoSided), 8);
}

TEST_F(TileRules, LiableSeatPaysForTheTable)
{
    ScriptedTileRules t(kRuleLiableSeat);
    SeatAll(t);
    t.SetOutcome(0, 1);
    t.SetFrom(1, 0, 3);   // the winner made three pengs of chair 1's discards
    TileSettlementRecord r = {};
    int32_t amounts[8] = {30, -10, -10, -10};
    EXPECT_EQ(t.ComputeBonusScores(&r.m_Cards.m_Table, 0, 0, amounts), 1);
    EXPECT_EQ(amounts[0], 30);
    EXPECT_EQ(amounts[1], -30);
    EXPECT_EQ(amounts[2], 0);
    EXPECT_EQ(amounts[3], 0);
    EXPECT_EQ(r.m_LiableUserId, 101);
    ScriptedTileRules none(kRuleLiableSeat);
    none.SetOutcome(0, 1);
    int32_t same[8] = {30, -10, -10, -10};
    EXPECT_EQ(none.ComputeBonusScores(&r.m_Cards.m_Table, 0, 0, same), -1);
    EXPECT_EQ(same[1], -10);
}

// -- fan rules -----------------------------------------------------------------------------------------

HuResult Match(std::initializer_list<std::pair<int32_t, int32_t>> groups)
{
    HuResult r;
    ClearHuResult(&r);
    for (const auto& g : groups) {
        const int32_t kind = g.first, index = g.second;
        const int32_t n = kind == kGroupPair ? 2 : kind == kGroupQuad ? 4 : 3;
        int32_t members[4] = {};
        for (int32_t k = 0; k < n; ++k) members[k] = kind == kGroupSequence ? index + k : index;
        AppendGroupRaw(&r, kind, members[0], members[1], members[2], members[3]);
    }
    return r;
}

TEST_F(TileRules, FanRules)
{
    ScriptedTileRules t;
    t.LayDeck();
    t.SetBanker(2);
    HuResult r = Match({{kGroupTriplet, 1}, {kGroupPair, 5}});
    EXPECT_EQ(t.FanRule3(2, A1, &r, 0), 0x800);
    EXPECT_EQ(r.m_ShapeBits & 0x800, 0x800);
    EXPECT_EQ(t.FanRule3(1, A1, &r, 0), 0);

    EXPECT_EQ(t.FanRule4(1, A1, &r, 0), 0x1000);
    HuResult seq = Match({{kGroupSequence, 1}, {kGroupPair, 5}});
    EXPECT_EQ(t.FanRule4(1, A1, &seq, 0), 0);
    HuResult pairs = Match({{kGroupTriplet, 1}, {kGroupPair, 5}, {kGroupPair, 7}});
    EXPECT_EQ(t.FanRule4(1, A1, &pairs, 0), 0);
    t.AddMeld(kMeldChi, 1, A1, A2, A3);
    EXPECT_EQ(t.FanRule4(1, A1, &r, 0), 0);

    // A single-card hand: one card, or two when the winning card was drawn into it.
    t.Give(3, A9);
    EXPECT_EQ(t.FanRule13(3, A9, &r, kHuFromDiscard), 0x200000);
    EXPECT_EQ(t.FanRule13(3, A9, &r, kHuSelfDrawn), 0);
    t.Give(3, Suit(0, 9, 1));
    EXPECT_EQ(t.FanRule13(3, A9, &r, kHuSelfDrawn), 0x200000);

    // Right after a quad or flower: both a laid-out quad or flower and an unbroken chain.
    EXPECT_EQ(t.FanRule12(0, A1, &r, 0), 0);
    t.AddMeld(kMeldConcealedQuad, 0, A7, Suit(0, 7, 1), Suit(0, 7, 2), Suit(0, 7, 3));
    EXPECT_EQ(t.FanRule12(0, A1, &r, 0), 0);
    t.SetQuadChain(1);
    EXPECT_EQ(t.FanRule12(0, A1, &r, 0), 0x100000);

    // Melds of one shape.
    ScriptedTileRules m;
    m.LayDeck();
    m.AddMeld(kMeldPeng, 0, Honour(1), Honour(1, 1), Honour(1, 2));
    EXPECT_EQ(m.GetMeldShapeFlags(0), 1);
    m.AddMeld(kMeldPeng, 1, Suit(1, 2), Suit(1, 5), Suit(2, 8));
    EXPECT_EQ(m.GetMeldShapeFlags(1), 2);
    m.AddMeld(kMeldPeng, 2, A1, Suit(0, 1, 1), Suit(0, 1, 2));
    EXPECT_EQ(m.GetMeldShapeFlags(2), 0x10000000);
    EXPECT_EQ(m.GetMeldShapeFlags(3), 0);

    // One suit, mixed with honours, honours only.
    HuResult clean = Match({{kGroupSequence, 11}, {kGroupPair, 15}});
    EXPECT_EQ(m.FanRule5(3, A1, &clean, 0), 0x2000);
    HuResult mixed = Match({{kGroupSequence, 11}, {kGroupPair, 31}});
    EXPECT_EQ(m.FanRule5(3, A1, &mixed, 0), 0);
    EXPECT_EQ(m.FanRule6(3, A1, &mixed, 0), 0x4000);
    HuResult honours = Match({{kGroupTriplet, 35}, {kGroupPair, 31}});
    EXPECT_EQ(m.FanRule7(3, A1, &honours, 0), 0x8000);
    EXPECT_EQ(m.FanRule7(0, A1, &honours, 0), 0x8000);   // with its honour meld
    EXPECT_EQ(m.FanRule16(0, A1, &honours, 0), 0);   // a peng is an open meld
    EXPECT_EQ(m.FanRule16(3, A1, &honours, 0), 0x10000000);

    // The switches: ScoreHuPattern marks only the fans that the rules switch on.
    ScriptedTileRules fans(0, 0x800 | 0x1000);
    fans.LayDeck();
    fans.SetBanker(1);
    HuResult c = Match({{kGroupTriplet, 1}, {kGroupPair, 5}});
    EXPECT_EQ(fans.ScoreHuPattern(1, A1, &c, 0), 0);
    EXPECT_EQ(c.m_ShapeBits, 0x800 | 0x1000);
}

// -- records ---------------------------------------------------------------------------------------------

TEST_F(TileRules, MeldBlockKeepsSixAndClearsTheEmptySeats)
{
    ScriptedTileRules t(0, 0, 3);
    t.LayDeck();
    for (int32_t k = 0; k < 7; ++k) t.AddMeld(kMeldPeng, 0, Suit(k % 3, k + 1), Suit(k % 3, k + 1, 1), -1);
    for (int32_t k = 0; k < 40; ++k) t.AddDiscardRecord(1, k);
    TileMeldBlock block;
    std::memset(&block, 0x5A, sizeof block);
    t.FillMeldRecord(&block, 0);
    EXPECT_EQ(block.m_Melds[kMeldPeng].m_Counts[0], 6);
    EXPECT_EQ(block.m_Melds[kMeldPeng].m_Records[0][5].m_Cards[0], Suit(2, 6));
    EXPECT_EQ(block.m_DiscardCounts[1], 36);
    EXPECT_EQ(block.m_Discards[1][35], 35);
    // Seat 3 of a three-chair table, and every empty place: -1 ids and chairs, zero words.
    EXPECT_EQ(block.m_Melds[kMeldPeng].m_Counts[3], 0);
    const MeldRecord& empty = block.m_Melds[kMeldChi].m_Records[3][0];
    EXPECT_EQ(empty.m_Cards[0], -1);
    EXPECT_EQ(empty.m_Chair, -1);
    EXPECT_EQ(empty.m_Type, 0);
    EXPECT_EQ(empty.m_Count, 0);
    EXPECT_EQ(block.m_Flowers[3][0], -1);

    TileSettlementRecord s;
    std::memset(&s, 0x5A, sizeof s);
    t.SetHuScore(3, 4);   // no such seat at this table
    t.FillTableRecord(&s.m_Cards.m_Table, 0, 0);
    EXPECT_EQ(s.m_Won[3], 0);
    EXPECT_EQ(s.m_ExposedQuads[3], 0);
    EXPECT_EQ(s.m_LiableUserId, 0);
    EXPECT_EQ(s.m_Cards.m_Table.m_Unused548[0], 0);
}

TEST_F(TileRules, StatusRecordAndAutoDiscard)
{
    ScriptedTileRules t;
    t.LayDeck();
    t.SetBanker(1);
    GiveAll(t, 1, WaitsOnB5(0));
    t.Give(1, Suit(1, 5));
    TileStatusRecord s;
    std::memset(&s, 0x77, sizeof s);
    t.FillStatusRecord(&s, 0);
    EXPECT_EQ(s.m_BankerHu, kOpHu);   // the banker's dealt hand already wins
    EXPECT_EQ(s.m_IndicatorCard, -1);
    EXPECT_EQ(s.m_RecordMark, 2);
    EXPECT_EQ(s.m_ChiAllowed, 1);
    EXPECT_EQ(s.m_CurrentChair, 1);
    t.SetBanker(2);
    t.FillStatusRecord(&s, 0);
    EXPECT_EQ(s.m_BankerHu, 0);

    DiscardRequest d;
    std::memset(&d, 0, sizeof d);
    d.m_Header.m_Chair = 1;
    EXPECT_EQ(t.FillAutoDiscard(&d), 1);
    EXPECT_EQ(d.m_Cards[0], t.GetFirstChairCard(1));
    EXPECT_EQ(d.m_Cards[1], -1);
    EXPECT_EQ(d.m_CardCount, 1);
    EXPECT_EQ(d.m_OwnDiscard, 1);
    d.m_Header.m_Chair = 8;
    EXPECT_EQ(t.FillAutoDiscard(&d), 0);
    EXPECT_EQ(d.m_CardCount, 0);
}

TEST_F(TileRules, RobbingAQuad)
{
    ScriptedTileRules t(kRuleRobAddedQuad);
    t.m_Rating = 1;
    t.LayDeck();
    GiveAll(t, 3, WaitsOnB5(0));
    const CardId b5 = Suit(1, 5), b5a = Suit(1, 5, 1), b5b = Suit(1, 5, 2), b5c = Suit(1, 5, 3);
    t.Give(1, {b5a, b5b, b5});
    t.AddMeld(kMeldPeng, 1, b5a, b5b, b5c);
    t.SetActiveChair(1);
    const OperationRequest quad = Request(1, 1, b5, b5a, b5b, b5c, kQuadFromHand);
    QuadRobbers robbers = {};
    EXPECT_EQ(t.FindQuadRobbers(&quad, &robbers), 1);
    EXPECT_EQ(robbers.m_Seats[3], kOpHu);
    EXPECT_EQ(robbers.m_Card, b5);
    EXPECT_EQ(t.CheckAddedQuadWindow(&quad), 0);   // no window open yet: it counts from 0
    t.OpenRobQuadWindow(&quad);
    EXPECT_TRUE(t.GetState() & kStateRobAdded);
    EXPECT_EQ(t.CheckAddedQuadWindow(&quad), 1);
    const OperationRequest rob = HuRequest(3, 1, b5, kHuFromQuad, kRobAddedQuad);
    ASSERT_EQ(t.CheckRequest(&rob), 1);
    const OperationRequest robSelf = HuRequest(1, 1, b5, kHuFromQuad, kRobAddedQuad);
    EXPECT_EQ(t.CheckRequest(&robSelf), 0);
    EXPECT_EQ(t.ApplyResult(&rob), 1);
    EXPECT_EQ(t.GetLoser(), 1);   // whose quad was robbed
    EXPECT_FALSE(t.GetState() & kStateRobAdded);   // closed by the win
    EXPECT_EQ(t.UpdateEndFlags(0), kEndRobbedQuad);
}

}  // namespace
