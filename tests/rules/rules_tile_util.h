// A tile rules table the tests set up by hand: the scripted hand's table (a deck in a given order,
// fixed dice and banker, a rating of hu matches and a payment of the win) with cards handed
// straight to a seat and the layer's fields set directly.
#pragma once

#include <vector>

#include "rules_table_util.h"
#include "tilehand_script.h"

namespace tiletest {

using tilehand::Honour;
using tilehand::Request;
using tilehand::Suit;
using tilehand::TileDeck;

class ScriptedTileRules : public tilehand::FixedTileRules {
public:
    explicit ScriptedTileRules(uint32_t rules = 0, int32_t fanRules = 0, int32_t chairs = 4,
                               int32_t deckSize = 136, int32_t fanRules2 = 0)
        : FixedTileRules(rules, fanRules, chairs, deckSize, fanRules2)
    {
    }

    // -- a table set by hand ------------------------------------------------------------------------
    // The deck in id order, nobody holding anything, a game running.
    void LayDeck()
    {
        Reset(0);
        std::vector<CardId> ids;
        for (CardId id = 0; id < m_DeckSize; ++id) ids.push_back(id);
        BuildDeck(ids.data(), m_DeckSize);
        SetStateWord(kStatePlaying | kStateTurn);
    }
    void Give(int32_t chair, CardId id)
    {
        const int32_t pos = FindCardPosition(id);
        ASSERT_GE(pos, 0);
        ASSERT_EQ(m_Deck[pos].m_State, kCardInWall);
        m_Deck[pos].m_State = kCardHeld;
        m_Deck[pos].m_Owner = chair;
        CountCardAt(chair, pos);
    }
    void Give(int32_t chair, std::initializer_list<CardId> ids)
    {
        for (CardId id : ids) Give(chair, id);
    }
    // A discard by the chair of a card it holds (the list form of the request).
    uint32_t Discard(int32_t chair, CardId card)
    {
        CardId ids[kHandListSlots];
        FillMinusOne(ids, kHandListSlots);
        ids[0] = card;
        return TakeCardsFromHand(chair, ids);
    }
    void SetBanker(int32_t chair) { m_CurrentChair = chair; }
    void SetWilds(CardId wild1) { m_Wild1 = wild1; }
    void SetIndicator(int32_t position) { m_IndicatorPos = position; }
    void SetDrawPos(int32_t position) { m_DrawPos = position; }
    void SetTaken(int32_t front, int32_t back)
    {
        m_FrontTaken = front;
        m_BackTaken = back;
    }
    void SetWallStart(int32_t position) { m_WallStart = position; }
    void SetQuadChain(int32_t n) { m_QuadChain = n; }
    void SetHuScore(int32_t seat, int32_t score) { m_HuScore[seat] = score; }
    void SetOutcome(int32_t winner, int32_t count)
    {
        m_FirstWinner = winner;
        m_WinnerCount = count;
    }
    void SetEndFlags(int32_t flags) { m_EndMode = flags; }
    void SetFrom(int32_t from, int32_t taker, int32_t pengs) { m_PengFrom[from][taker] = pengs; }
    void AddMeld(int32_t kind, int32_t seat, CardId a, CardId b, CardId c, CardId d = -1)
    {
        AppendMeld(kind, seat, a, b, c, d, seat);
    }
    void AddFlower(int32_t seat, CardId id) { m_Flowers[seat].push_back(id); }
    void AddDiscardRecord(int32_t seat, CardId id) { m_Discards[seat].push_back(id); }
    void SetLastThrow(uint32_t tick) { m_LastThrowTick = tick; }
};

// A hu request: kind 0x1 on a discard, 0x2 self-drawn, 0x4 robbing (sub-kind 0x1 exposed, 0x2 added).
inline OperationRequest HuRequest(int32_t chair, int32_t from, CardId card, int32_t kind, int32_t robKind = 0)
{
    return Request(chair, from, card, kind, robKind);
}

}  // namespace tiletest
