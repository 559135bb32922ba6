// The game's rules: the melds, who acts after each, and their points.
#include <gtest/gtest.h>

#include "rules_bigcard_util.h"

using namespace bigtest;

namespace {
int32_t PointsSum(BigRules& t)
{
    int32_t s = 0;
    for (int32_t c = 0; c < 4; ++c) s += t.GetMeldPoints(c);
    return s;
}
}  // namespace

TEST(BigCardMelds, PengPointsByPayerAndMeldCount)
{
    // A peng of a turned-up card with two melds laid already: 5 from every other chair.
    auto t = NewTable(0);
    t->Give(1, {Small(1, 0), Small(1, 1), Small(1, 2), Small(2, 0), Small(2, 1), Small(2, 2)});
    t->LayKan(1, Small(1, 0));
    t->LayKan(1, Small(2, 0));
    const int32_t before = t->GetMeldPoints(1);
    t->Give(1, {Small(8, 0), Small(8, 1), Capital(3), Capital(4)});
    t->TurnUp(2, Small(8, 2));
    t->OfferCardToSeats(2, Small(8, 2));
    BigCardRequest q = BigRules::Request(1, 2, Small(8, 2), Small(8, 0), Small(8, 1));
    t->ApplyPeng(q.Operation());
    EXPECT_EQ(t->GetMeldPoints(1) - before, 15);
    EXPECT_EQ(t->GetAppliedRequest().m_Words48[1], -1) << "nobody played it";
    EXPECT_EQ(PointsSum(*t), 0);

    // The same peng of a played card: the chair that played it pays 15.
    auto u = NewTable(0);
    u->Give(1, {Small(1, 0), Small(1, 1), Small(1, 2), Small(2, 0), Small(2, 1), Small(2, 2)});
    u->LayKan(1, Small(1, 0));
    u->LayKan(1, Small(2, 0));
    const int32_t p3 = u->GetMeldPoints(3);
    u->Give(1, {Small(8, 0), Small(8, 1), Capital(3), Capital(4)});
    u->PlayShown(3, Small(8, 2));
    q.m_FromChair = 3;
    u->ApplyPeng(q.Operation());
    EXPECT_EQ(u->GetMeldPoints(3) - p3, -15);
    EXPECT_EQ(u->GetAppliedRequest().m_Words48[1], 3);
    EXPECT_EQ(u->GetCardState(Small(8, 2)), kCardPengClaimed);
    EXPECT_EQ(u->GetCardState(Small(8, 0)), kCardPengOwn);
    EXPECT_EQ(u->GetCardOwner(Small(8, 2)), 1);
    EXPECT_TRUE(u->GetDiscards(3).empty());
    EXPECT_EQ(u->GetActiveChair(), 1) << "the maker plays next";
    EXPECT_TRUE(u->GetState() & kStateTurn);
    EXPECT_EQ(u->GetFedBy(1, 0), 3);
    EXPECT_EQ(u->GetShownCard(), -1) << "the card the peng took is no longer in play";
    EXPECT_TRUE(u->CardsInOnePlace());
}

TEST(BigCardMelds, KanSaoAndLongPoints)
{
    auto t = NewTable(0);
    // Four kans: 2, 2, 6, 6; a long always 10 from each other chair.
    for (int32_t v = 1; v <= 4; ++v) t->Give(2, {Small(v, 0), Small(v, 1), Small(v, 2)});
    const int32_t gains[4] = {6, 6, 18, 18};
    for (int32_t v = 1; v <= 4; ++v) {
        const int32_t before = t->GetMeldPoints(2);
        t->LayKan(2, Small(v, 0));
        EXPECT_EQ(t->GetMeldPoints(2) - before, gains[v - 1]) << "kan " << v;
    }
    // A sao as fifth meld (four laid already) moves no points.
    t->Give(2, {Capital(9, 0), Capital(9, 1)});
    t->TurnUp(2, Capital(9, 2));
    const int32_t before = t->GetMeldPoints(2);
    EXPECT_EQ(t->ApplyDrawnCardMelds(2, Capital(9, 2)), 1);
    EXPECT_EQ(t->GetMeldPoints(2), before);
    auto u = NewTable(0);
    u->Give(0, {Capital(1, 0), Capital(1, 1), Capital(1, 2), Capital(1, 3)});
    u->LayLong(0, Capital(1, 0));
    EXPECT_EQ(u->GetMeldPoints(0), 30);
    for (int32_t c = 1; c < 4; ++c) EXPECT_EQ(u->GetMeldPoints(c), -10);
    EXPECT_EQ(u->GetMelds(kMeldConcealedQuad, 0).size(), 1u);
    EXPECT_EQ(u->CountChairCards(0), 0);
    EXPECT_EQ(u->CountMeldPoints(0, 0, 0, 0), 2);
}

TEST(BigCardMelds, TheDrawnCardMakesASaoOrATi)
{
    auto t = NewTable(0);
    t->Give(3, {Small(4, 0), Small(4, 1), Capital(2), Capital(5)});
    t->TurnUp(3, Small(4, 2));
    EXPECT_EQ(t->ApplyDrawnCardMelds(3, Small(4, 2)), 1);
    EXPECT_EQ(t->GetClaimMask(3), kBigOptSao);
    EXPECT_EQ(t->GetGameMelds(3).back().m_Type, kMeldTypeSao);
    EXPECT_EQ(t->GetLastMeldCards()[2], Small(4, 2));
    EXPECT_EQ(t->GetActiveChair(), 3) << "the chair plays a card after its sao";
    EXPECT_TRUE(t->CardsInOnePlace());

    // A kan and the fourth card turned up: a ti, and the chair plays a card while it has loose
    // cards and fewer than two four-card melds.
    auto u = NewTable(0);
    u->Give(3, {Small(4, 0), Small(4, 1), Small(4, 2), Capital(2), Capital(5)});
    u->LayKan(3, Small(4, 0));
    u->TurnUp(3, Small(4, 3));
    EXPECT_EQ(u->ApplyDrawnCardMelds(3, Small(4, 3)), 1);
    EXPECT_EQ(u->GetClaimMask(3), kBigOptTi);
    EXPECT_EQ(u->GetMelds(kMeldPeng, 3).size(), 0u);
    ASSERT_EQ(u->GetGameMelds(3).size(), 1u) << "the ti replaces the kan in the game's melds";
    EXPECT_EQ(u->GetGameMelds(3)[0].m_Type, kMeldTypeTi);
    EXPECT_EQ(u->GetCardState(Small(4, 3)), kCardQuadOwn);
    EXPECT_EQ(u->GetMeldPoints(3), 6 + 24);
    EXPECT_TRUE(u->CardsInOnePlace());

    // As the second four-card meld the ti passes the turn.
    auto w = NewTable(0);
    w->Give(3, {Small(4, 0), Small(4, 1), Small(4, 2), Capital(2, 0), Capital(2, 1), Capital(2, 2), Capital(2, 3),
                Capital(5)});
    w->LayLong(3, Capital(2, 0));
    w->LayKan(3, Small(4, 0));
    w->TurnUp(3, Small(4, 3));
    EXPECT_EQ(w->ApplyDrawnCardMelds(3, Small(4, 3)), 1);
    EXPECT_EQ(w->GetClaimMask(3), kBigOptTi | kBigOptTurnPasses);

    auto none = NewTable(0);
    none->Give(3, {Small(4, 0), Capital(2)});
    none->TurnUp(3, Small(4, 3));
    EXPECT_EQ(none->ApplyDrawnCardMelds(3, Small(4, 3)), 0);
}

TEST(BigCardMelds, PaoFirstAndSecondFourCardMeld)
{
    auto t = NewTable(0);
    // Chair 1: a kan of small 9 and loose cards; chair 0 plays the fourth small 9.
    t->Give(1, {Small(9, 0), Small(9, 1), Small(9, 2), Capital(1), Capital(2), Capital(6)});
    t->LayKan(1, Small(9, 0));
    t->PlayShown(0, Small(9, 3));
    ASSERT_TRUE(t->GetClaimMask(1) & kBigOptPao);
    BigCardRequest q = BigRules::Request(1, 0, Small(9, 3));
    t->ApplyQuad(q.Operation());
    const BigCardRequest& done = t->GetAppliedRequest();
    EXPECT_EQ(done.m_Words36[0], 0);
    EXPECT_EQ(done.m_Words48[0], 0) << "the chair that played the card pays a pao onto a kan";
    EXPECT_EQ(t->GetActiveChair(), 1) << "the first four-card meld with loose cards: the maker plays";
    EXPECT_EQ(t->GetGameMelds(1).back().m_Type, kMeldTypePao);
    EXPECT_EQ(t->GetGameMelds(1).size(), 1u);
    EXPECT_EQ(t->GetMeldPoints(0), -2 - 12);
    EXPECT_TRUE(t->CardsInOnePlace());

    auto u = NewTable(0);
    u->Give(1, {Small(9, 0), Small(9, 1), Small(9, 2), Capital(1, 0), Capital(1, 1), Capital(1, 2), Capital(1, 3),
                Capital(6)});
    u->LayLong(1, Capital(1, 0));
    u->LayKan(1, Small(9, 0));
    u->PlayShown(0, Small(9, 3));
    u->ApplyQuad(q.Operation());
    EXPECT_EQ(u->GetAppliedRequest().m_Words36[0], kBigOptTurnPasses);
    EXPECT_EQ(u->GetActiveChair(), 0) << "the second: no card is played and the next chair in turn goes on";
    EXPECT_TRUE(u->GetState() & kStateResponse);

    // A pao onto a peng: the peng's feeder pays 12.
    auto w = NewTable(0);
    w->Give(2, {Capital(5), Capital(6), Capital(7)});
    w->LayPeng(2, Small(3, 0), Small(3, 1), Small(3, 2), 1);
    w->TurnUp(0, Small(3, 3));
    w->OfferCardToSeats(0, Small(3, 3));
    ASSERT_TRUE(w->GetClaimMask(2) & kBigOptPao);
    const int32_t feeder = w->GetMeldPoints(1);
    BigCardRequest p = BigRules::Request(2, 0, Small(3, 3));
    w->ApplyQuad(p.Operation());
    EXPECT_EQ(w->GetMeldPoints(1) - feeder, -12);
    EXPECT_EQ(w->GetAppliedRequest().m_Words48[0], 1);
    EXPECT_EQ(w->GetGameMelds(2).back().m_Type, kMeldTypePaoOnPeng);
    EXPECT_EQ(w->GetGameMelds(2).back().m_Count, 5);
    EXPECT_EQ(w->GetMelds(kMeldPeng, 2).size(), 0u);
    EXPECT_EQ(PointsSum(*w), 0);
    EXPECT_TRUE(w->CardsInOnePlace());
}

TEST(BigCardMelds, ChiWithTwoFurtherCombinations)
{
    auto t = NewTable(0);
    // Chair 3 takes small 5 with 4-6 and holds two more small 5s: 5-6-7 and 5-C5-C5.
    t->Give(3, {Small(4), Small(6, 0), Small(5, 1), Small(6, 1), Small(7), Small(5, 2), Capital(5, 0), Capital(5, 1),
                Capital(9)});
    t->PlayShown(0, Small(5, 0));
    BigCardRequest q = BigRules::Request(3, 0, Small(5, 0), Small(4), Small(6, 0));
    q.m_Words36[0] = Small(5, 1);
    q.m_Words36[1] = Small(6, 1);
    q.m_Words36[2] = Small(7);
    q.m_Words48[0] = Small(5, 2);
    q.m_Words48[1] = Capital(5, 0);
    q.m_Words48[2] = Capital(5, 1);
    q.m_Combinations = 2;
    t->ReactivateChair();
    t->OnCardThrown();
    ASSERT_EQ(t->CheckChiRequestFull(&q), 1);
    t->ApplyChiCombinations(&q);
    const MeldArray& chis = t->GetMelds(kMeldChi, 3);
    ASSERT_EQ(chis.size(), 3u);
    EXPECT_EQ(chis[0].m_Count, 3);
    EXPECT_EQ(chis[1].m_Count, 0);
    EXPECT_EQ(chis[2].m_Count, 0);
    EXPECT_EQ(chis[1].m_Cards[2], Small(5, 1)) << "a further combination lists the copy last";
    EXPECT_EQ(t->GetGameMelds(3).size(), 3u);
    EXPECT_EQ(t->CountChairCards(3), 1);
    EXPECT_EQ(t->GetActiveChair(), 3);
    EXPECT_EQ(t->GetAppliedRequest().m_TurnPasses, 0);
    EXPECT_TRUE(t->CardsInOnePlace());

    // Without a loose card left the turn passes.
    auto u = NewTable(0);
    u->Give(3, {Small(4), Small(6)});
    u->Give(3, {Capital(8, 0), Capital(8, 1), Capital(8, 2)});
    u->LayKan(3, Capital(8, 0));
    u->Give(3, {Capital(1), Capital(1, 1), Capital(1, 2)});
    u->PlayShown(0, Small(5, 0));
    BigCardRequest v = BigRules::Request(3, 0, Small(5, 0), Small(4), Small(6));
    u->ApplyChiCombinations(&v);
    EXPECT_EQ(u->GetAppliedRequest().m_TurnPasses, 1);
    EXPECT_EQ(u->GetActiveChair(), 2);
}

TEST(BigCardMelds, RemoveMeldFindsTheSetInAnyOrderAndKeepsTheGrownMeld)
{
    auto t = NewTable(0);
    t->LayPeng(2, Small(3, 0), Small(3, 1), Small(3, 2), 1);
    const CardId set[3] = {Small(3, 2), Small(3, 0), Small(3, 1)};
    EXPECT_EQ(t->RemoveMeld(2, set, 3), 1);
    EXPECT_TRUE(t->GetMelds(kMeldPeng, 2).empty());
    EXPECT_TRUE(t->GetGameMelds(2).empty());
}

TEST(BigCardMelds, SeatTablesAndHelpers)
{
    auto t = NewTable(0);
    t->Give(1, {Small(3, 0), Small(3, 1), Small(3, 2), Capital(4), Capital(4, 1), Capital(7)});
    t->LayKan(1, Small(3, 0));
    CardCountTable out;
    t->GetSeatCountTable(1, out, 1);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(out[14], 2);
    t->GetSeatCountTable(1, out, 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(t->HasLooseCards(1), 1);
    CardId other[3];
    EXPECT_EQ(t->FindOtherCardsOfIndex(other, Small(3, 0), 1), 2);
    MeldRecord m;
    BigRules::InitMeldRecord(&m);
    EXPECT_EQ(m.m_Cards[3], -1);
    EXPECT_EQ(m.m_Chair, -1);
    EXPECT_EQ(m.m_Type, 0);
    t->AddMeldPoints(1, 2, 3);
    EXPECT_EQ(t->GetMeldPoints(3), -2 - 6);
    EXPECT_EQ(PointsSum(*t), 0);
}

TEST(BigCardMelds, FedByKeepsFourChairs)
{
    auto t = NewTable(0);
    for (int32_t k = 0; k < 5; ++k) {
        BigCardRequest q = BigRules::Request(2, k % 4, Small(1));
        t->OnPengApplied(q.Operation());
    }
    EXPECT_EQ(t->GetFedBy(2, 0), 0);
    EXPECT_EQ(t->GetFedBy(2, 3), 3);
}
