// The game's rules set up by hand for the tests: a deck in id order with cards handed straight to
// the chairs, a fake clock, and the fields a case fixes directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "rules/bigcardrules.h"
#include "rules_test_util.h"

namespace bigtest {

// The rules clock the tests move by hand.
struct FakeClock {
    static int64_t& Seconds()
    {
        static int64_t s = 1000000;
        return s;
    }
    static uint32_t& Tick()
    {
        static uint32_t t = 500000;
        return t;
    }
    static int64_t GetSeconds() { return Seconds(); }
    static uint32_t GetTick() { return Tick(); }
};

class ClockGuard {
public:
    ClockGuard() { SetRulesClock(FakeClock::GetSeconds, FakeClock::GetTick); }
    ~ClockGuard() { SetRulesClock(nullptr, nullptr); }
    void Advance(uint32_t ms) { FakeClock::Tick() += ms; }
};

class BigRules : public CBigCardRules {
public:
    using CBigCardRules::ClaimValue;

    // Four players seated (user ids 1001..1004), the deck in id order, nobody holding a card, a
    // game running with the banker active.
    void LayDeck(int32_t banker = 0)
    {
        Reset(0);
        SeatPlayers();
        std::vector<CardId> ids;
        for (CardId id = 0; id < 80; ++id) ids.push_back(id);
        BuildDeck(ids.data(), 80);
        m_CurrentChair = banker;
        m_GamesCounter = 1;
        SetStateWord(kStatePlaying | kStateTurn);
        SetActiveChair(banker);
    }
    void SeatPlayers()
    {
        for (int32_t c = 0; c < 4; ++c) {
            if (GetPlayer(c)) continue;
            auto user = std::make_unique<TableUser>(1001 + c);
            user->m_Silver = 100000;
            user->m_Score = 1000;
            InsertUser(std::move(user));
            SeatPlayer(c, 1001 + c);
            SetChairOption(c, 0x4);
        }
    }
    void Give(int32_t chair, CardId id)
    {
        const int32_t pos = FindCardPosition(id);
        ASSERT_GE(pos, 0);
        ASSERT_EQ(m_Deck[pos].m_State, kCardInWall) << "card " << id;
        m_Deck[pos].m_State = kCardHeld;
        m_Deck[pos].m_Owner = chair;
        CountCardAt(chair, pos);
    }
    void Give(int32_t chair, std::initializer_list<CardId> ids)
    {
        for (CardId id : ids) Give(chair, id);
    }
    // The card lies open at the chair as its own draw would leave it.
    void TurnUp(int32_t chair, CardId id)
    {
        const int32_t pos = FindCardPosition(id);
        ASSERT_GE(pos, 0);
        m_Deck[pos].m_State = kCardTurnedUp;
        m_Deck[pos].m_Owner = chair;
        m_LastDrawPos = pos;
        ++m_DrawCount[chair];
    }
    uint32_t Play(int32_t chair, CardId card)
    {
        CardId ids[kHandListSlots];
        FillMinusOne(ids, kHandListSlots);
        ids[0] = card;
        return TakeCardsFromHand(chair, ids);
    }
    // A shown card without the checks of a play: the chair's discard, offered as the play offers it.
    void PlayShown(int32_t chair, CardId card)
    {
        Give(chair, card);
        ASSERT_NE(Play(chair, card), 0u);
    }
    // The card goes back into the wall.
    void TakeBack(int32_t chair, CardId id)
    {
        const int32_t pos = FindCardPosition(id);
        ASSERT_GE(pos, 0);
        ASSERT_EQ(m_Deck[pos].m_State, kCardHeld);
        m_Deck[pos].m_State = kCardInWall;
        m_Deck[pos].m_Owner = -1;
        UncountCardAt(chair, pos);
    }
    void SetFirstDealChair(int32_t chair) { m_FirstDealChair = chair; }
    void SetBanker(int32_t chair) { m_CurrentChair = chair; }
    void SetBankerRun(int32_t n) { m_BankerRun = n; }
    void SetLeastBout(int32_t n) { m_LeastBout = n; }
    void SetGames(int32_t n) { m_GamesCounter = n; }
    void SetBout(int32_t n) { m_BoutNumber = n; }
    void SetFiveBlessings(int32_t seat, int32_t on) { m_FiveBlessings[seat] = on; }
    void SetMask(int32_t seat, int32_t mask) { m_ClaimMask[seat] = mask; }
    void SetEndFlags(int32_t flags) { m_EndMode = flags; }
    void SetOutcome(int32_t winner, int32_t loser, CardId card)
    {
        m_FirstWinner = winner;
        m_WinnerCount = winner >= 0 ? 1 : 0;
        m_Loser = loser;
        m_WinningCard = card;
    }
    void SetHuScore(int32_t seat, int32_t score) { m_HuScore[seat] = score; }
    HuResult& Result(int32_t seat) { return m_HuResults[seat]; }
    void SetDrawPos(int32_t pos) { m_DrawPos = pos; }
    void SetMeldPoints(int32_t seat, int32_t points) { m_MeldPoints[seat] = points; }
    void SetLastThrow(uint32_t tick) { m_LastThrowTick = tick; }
    // A laid-out kan or long of the chair's held cards of an index, as the opening lays them.
    void LayKan(int32_t chair, CardId card) { ApplyMeldType80000(card, chair); }
    void LayLong(int32_t chair, CardId card) { ApplyMeldType32(card, chair); }
    // A peng of a played card, laid directly (the two own cards held by the chair).
    void LayPeng(int32_t chair, CardId own1, CardId own2, CardId card, int32_t from)
    {
        Give(chair, {own1, own2});
        PlayShown(from, card);
        BigCardRequest q = Request(chair, from, card, own1, own2);
        ApplyPeng(q.Operation());
    }
    static BigCardRequest Request(int32_t chair, int32_t from, CardId card, CardId own1 = -1, CardId own2 = -1,
                                  CardId own3 = -1)
    {
        BigCardRequest q;
        std::memset(&q, 0, sizeof q);
        q.m_Header.m_UserId = 1001 + chair;
        q.m_Header.m_Chair = chair;
        q.m_FromChair = from;
        q.m_Card = card;
        q.m_Own[0] = own1;
        q.m_Own[1] = own2;
        q.m_Own[2] = own3;
        return q;
    }
    // A hu request: word 24 0, or the natural-hand mark.
    static BigCardRequest HuRequest(int32_t chair, int32_t from, CardId card, int32_t natural = 0)
    {
        BigCardRequest q = Request(chair, from, card, natural, 0);
        return q;
    }
    // Every card is in exactly one place: the wall, a hand (and counted there), a discard list,
    // or one game meld.
    ::testing::AssertionResult CardsInOnePlace()
    {
        std::vector<int> places(80, 0);
        for (const CardRecord& r : m_Deck) {
            if (r.m_State == kCardInWall) ++places[r.m_Id];
            if (r.m_State == kCardHeld) ++places[r.m_Id];
        }
        for (int32_t s = 0; s < 4; ++s) {
            for (CardId id : m_Discards[s]) ++places[id];
            for (const MeldRecord& m : m_GameMelds[s])
                for (CardId id : m.m_Cards)
                    if (id >= 0) ++places[id];
            CardCountTable held = {};
            for (const CardRecord& r : m_Deck)
                if (r.m_State == kCardHeld && r.m_Owner == s) ++held[GetIndexOfCard(r.m_Id)];
            if (std::memcmp(held, m_ChairCounts[s], sizeof held) != 0)
                return ::testing::AssertionFailure() << "chair " << s << "'s count table";
        }
        for (CardId id = 0; id < 80; ++id)
            if (places[id] != 1)
                return ::testing::AssertionFailure() << "card " << id << " in " << places[id] << " places";
        return ::testing::AssertionSuccess();
    }
};

inline std::unique_ptr<BigRules> NewTable(int32_t banker = 0)
{
    auto t = std::make_unique<BigRules>();
    t->LayDeck(banker);
    return t;
}

}  // namespace bigtest
