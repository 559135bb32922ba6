// The game's rules: construction, the shuffle, the deal, the turned-up card, the banker.
#include <gtest/gtest.h>

#include <algorithm>

#include "rules_bigcard_util.h"

using namespace bigtest;

TEST(BigCardRules, ConstructionInstallsTheModelAndTheGamesValues)
{
    ModelGuard keep(DefaultCardModel());
    CBigCardRules rules;
    EXPECT_EQ(GetCardClass(45, 0), 1);
    EXPECT_EQ(GetCardValue(45, 0), 6);
    EXPECT_EQ(rules.GetChairCount(), 4);
    EXPECT_EQ(rules.GetDeckSize(), 80);
    EXPECT_EQ(rules.GetThrowWait(), 25);
    EXPECT_EQ(rules.GetResponseWait(), 20);
    EXPECT_EQ(rules.GetTargetScore(), 100);
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(rules.GetSeatStake(c), 100);
    EXPECT_EQ(rules.GetEmptyResultCode(), -1);
    rules.Reset(0);
    EXPECT_EQ(rules.GetSeatStake(0), 0) << "every reset clears the seat stakes";
    EXPECT_EQ(rules.GetEmptyResultCode(), -2);
    EXPECT_EQ(rules.GetShownCard(), -1);
    EXPECT_EQ(rules.GetFedBy(2, 0), -1);
}

TEST(BigCardRules, ShuffledIdsAreAPermutationAndRepeatWithinASecond)
{
    ClockGuard clock;
    std::vector<CardId> a, b, c;
    GenerateShuffledIds(a, 80, 7, 0);
    GenerateShuffledIds(b, 80, 7, 0);
    GenerateShuffledIds(c, 80, 8, 0);
    std::vector<CardId> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (CardId id = 0; id < 80; ++id) EXPECT_EQ(sorted[id], id);
    EXPECT_EQ(a, b) << "same second, same key: the same deal";
    EXPECT_NE(a, c);
    std::vector<CardId> more;
    GenerateShuffledIds(more, 80, 7, 4);
    EXPECT_EQ(more.size(), 84u);
}

TEST(BigCardRules, DealGivesFourteenEachAndTheBankerTheFifteenthAtPosition56)
{
    auto t = std::make_unique<BigRules>();
    t->Reset(0);
    std::vector<CardId> ids;
    for (CardId id = 0; id < 80; ++id) ids.push_back(id);
    t->BuildDeck(ids.data(), 80);
    t->SetBanker(2);
    // The first deal chair is the banker (the card rules base's PrepareGame sets it so).
    t->SetFirstDealChair(2);
    t->DealCards();
    const int32_t order[4] = {2, 1, 0, 3};
    for (int32_t pass = 0; pass < 14; ++pass)
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(t->GetDeck()[pass * 4 + k].m_Owner, order[k]) << "position " << pass * 4 + k;
            EXPECT_EQ(t->GetDeck()[pass * 4 + k].m_State, kCardHeld);
        }
    EXPECT_EQ(t->GetDeck()[56].m_Owner, 2);
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(t->CountChairCards(c), c == 2 ? 15 : 14);
    EXPECT_EQ(t->GetDrawPos(), 56);

    // Draws pass the banker's card, turn up 57 to 79, then find the wall empty.
    const int32_t* before = t->GetChairCounts(1);
    CardCountTable saved;
    std::memcpy(saved, before, sizeof saved);
    EXPECT_EQ(t->DrawCard(1), 57);
    EXPECT_EQ(t->GetDeck()[57].m_State, kCardTurnedUp);
    EXPECT_EQ(t->GetDeck()[57].m_Owner, 1);
    EXPECT_EQ(std::memcmp(saved, t->GetChairCounts(1), sizeof saved), 0) << "a turned-up card is not held";
    EXPECT_EQ(t->GetDrawCount(1), 1);
    int32_t last = 57;
    for (int32_t k = 2; k <= 23; ++k) last = t->DrawCard(0);
    EXPECT_EQ(last, 79);
    EXPECT_EQ(t->DrawCard(0), -1);
    EXPECT_EQ(t->DrawCard(0), -1);
    EXPECT_EQ(t->DrawCard(7), -1);
}

TEST(BigCardRules, StartGameDealsMarksOneNaturalHandAndPicksTheBanker)
{
    ClockGuard clock;
    auto t = std::make_unique<BigRules>();
    t->SeatPlayers();
    TableStartParams p;
    p.m_PlayerGamesLimit = p.m_TableGamesLimit = 1000;
    p.m_MaxScore = 1 << 30;
    int32_t chair = -1;
    ASSERT_EQ(t->StartGame(&chair, p), kStartOk);
    const int32_t banker = t->GetCurrentChair();
    EXPECT_EQ(banker, RandomChair(4)) << "the first game's banker is the table logic's random chair";
    EXPECT_EQ(t->GetActiveChair(), banker);
    int32_t total = 0;
    for (int32_t c = 0; c < 4; ++c) total += t->CountChairCards(c);
    EXPECT_EQ(total, 57);
    int32_t marked = 0;
    for (int32_t c = 0; c < 4; ++c) marked += t->GetNaturalHu(c) != 0;
    EXPECT_LE(marked, 1);
    EXPECT_EQ(t->PickBanker(), RandomChair(4));
    t->SetGames(2);
    t->SetBanker(3);
    EXPECT_EQ(t->PickBanker(), 3) << "after the first game the banker stays where the last game put it";
}

TEST(BigCardRules, OnlyTheFirstNaturalHandFromTheBankerIsMarked)
{
    auto t = NewTable(1);
    // Chairs 1 and 0 (turn order from banker 1: 1, 0, 3, 2) both hold seven pairs.
    for (int32_t chair : {1, 0}) {
        const int32_t copy = chair == 1 ? 0 : 2;
        for (int32_t v = 1; v <= 7; ++v) t->Give(chair, {Small(v, copy), Small(v, copy + 1)});
    }
    t->Give(1, Capital(9));
    t->OnCardsDealt();
    EXPECT_EQ(t->GetNaturalHu(1), 0) << "fifteen cards: seven pairs and a card over are no natural hand";
    EXPECT_EQ(t->GetNaturalHu(0), kNaturalHuMark);
    EXPECT_EQ(t->GetNaturalHu(3) + t->GetNaturalHu(2), 0);

    auto u = NewTable(1);
    for (int32_t chair : {1, 0}) {
        const int32_t copy = chair == 1 ? 0 : 2;
        for (int32_t v = 1; v <= 7; ++v) u->Give(chair, {Small(v, copy), Small(v, copy + 1)});
    }
    u->OnCardsDealt();
    EXPECT_EQ(u->GetNaturalHu(1), kNaturalHuMark);
    EXPECT_EQ(u->GetNaturalHu(0), 0) << "later chairs are not tested";
}

TEST(BigCardRules, NextBankerAfterAWinADrawnGameAndNoWinner)
{
    auto t = NewTable(1);
    t->SetOutcome(3, -1, 5);
    EXPECT_EQ(t->GetNextBanker(nullptr), 3);
    t->SetEndFlags(kEndDraw);
    EXPECT_EQ(t->GetNextBanker(nullptr), 0) << "a drawn game passes the bank to the next chair in turn";
    t->SetEndFlags(0);
    t->SetOutcome(-1, -1, -1);
    EXPECT_EQ(t->GetNextBanker(nullptr), 1) << "without a winner the banker keeps the bank (never -1)";
    BigCardTableRecord record = {};
    record.m_State.m_Settlement.m_NextBanker = -1;
    EXPECT_EQ(t->GetBankerForNextGame(&record.m_State.m_Settlement.m_Cards.m_Table, 0), 1);
    record.m_State.m_Settlement.m_NextBanker = 2;
    EXPECT_EQ(t->GetBankerForNextGame(&record.m_State.m_Settlement.m_Cards.m_Table, 0), 2);
}

TEST(BigCardRules, SortAndCardRecords)
{
    auto t = std::make_unique<BigRules>();
    CardId ids[5] = {40, 3, 17, 0, 79};
    EXPECT_EQ(t->SortCardIds(ids, 5), 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[4], 79);
    CardId hands[4 * 32], rest[20];
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t i = 0; i < 32; ++i) hands[c * 32 + i] = i < 20 ? c * 20 + i : -1;
    for (int32_t i = 0; i < 20; ++i) rest[i] = i;
    t->Reset(0);
    t->BuildCardRecords(hands, rest);
    ASSERT_EQ(t->GetDeck().size(), 100u);
    EXPECT_EQ(t->GetDeck()[0].m_Id, 0);
    EXPECT_EQ(t->GetDeck()[1].m_Id, 20);
    EXPECT_EQ(t->GetDeck()[4].m_Id, 1);
    EXPECT_EQ(t->GetDeck()[41].m_Class, 0);
    EXPECT_EQ(t->GetDeck()[43].m_Value, 1);
    EXPECT_EQ(t->GetDeck()[43].m_Class, 1);
    EXPECT_EQ(t->GetDeck()[43].m_Owner, -1);
    EXPECT_EQ(t->CheckDeckCounts(), 1);
}
