// A tile rules table the tests set up by hand: a deck in a given order, fixed dice and banker,
// cards handed straight to a seat, and (as a game's rules class would) a rating of hu matches
// and a payment of the win, switched on per test.
#pragma once

#include <vector>

#include "rules/tilerules.h"
#include "rules_table_util.h"

namespace tiletest {

// Tile ids of the default model: suit 0-2, value 1-9, copy 0-3; honours 1-7 (winds, dragons).
inline CardId Suit(int32_t suit, int32_t value, int32_t copy = 0) { return suit * 36 + copy * 9 + value - 1; }
inline CardId Honour(int32_t value, int32_t copy = 0) { return 108 + copy * 7 + value - 1; }

inline CardRulesParams TileDeck(int32_t deckSize = 136)
{
    CardRulesParams p;
    p.m_DeckSize = deckSize;
    p.m_IndexRange = 64;
    return p;
}

class ScriptedTileRules : public CTileRules {
public:
    explicit ScriptedTileRules(uint32_t rules = 0, int32_t fanRules = 0, int32_t chairs = 4,
                               int32_t deckSize = 136, int32_t fanRules2 = 0)
        : CTileRules(3, 1, 1, chairs, rules, 0, 3, TileDeck(deckSize), Tile(fanRules, fanRules2))
    {
    }
    static TileRulesParams Tile(int32_t fanRules, int32_t fanRules2)
    {
        TileRulesParams p;
        p.m_FanRules = fanRules;
        p.m_FanRules2 = fanRules2;
        return p;
    }

    // -- the start, fixed -------------------------------------------------------------------------
    std::vector<CardId> m_Order;        // the deck order a shuffle gives; empty: ids in order
    int32_t m_FixedDice[2] = {0, 0};    // 0: roll
    int32_t m_FixedBanker = -1;
    int32_t ShuffleDeck() override
    {
        if (m_Order.empty())
            for (CardId id = 0; id < m_DeckSize; ++id) m_Order.push_back(id);
        BuildDeck(m_Order.data(), static_cast<int32_t>(m_Order.size()));
        return 1;
    }
    int32_t RollDice() override
    {
        CTileRules::RollDice();
        if (m_FixedDice[0]) {
            m_Dice[0] = m_FixedDice[0];
            m_Dice[1] = m_FixedDice[1];
        }
        return 1;
    }
    int32_t PickBanker() override { return m_FixedBanker >= 0 ? m_FixedBanker : CTileRules::PickBanker(); }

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

    // -- a game's rating and payment -------------------------------------------------------------
    int32_t m_Rating = 0;        // every match rated so (0: the layer's own rating)
    int32_t m_WinUnits = 0;      // the win's payment: the loser pays 3 x, or each other seat 1 x
    int32_t ScoreHuPattern(int32_t chair, CardId card, HuResult* candidate, int32_t flag) override
    {
        const int32_t base = CTileRules::ScoreHuPattern(chair, card, candidate, flag);
        return m_Rating ? m_Rating : base;
    }
    int32_t ComputeWinScores(TableResultRecord* record, int32_t a, int32_t b, int32_t* amounts) override
    {
        if (!m_WinUnits || !IsSeat(m_FirstWinner)) return CTileRules::ComputeWinScores(record, a, b, amounts);
        if (IsSeat(m_Loser)) {
            amounts[m_FirstWinner] += 3 * m_WinUnits;
            amounts[m_Loser] -= 3 * m_WinUnits;
        } else {
            for (int32_t c = 0; c < m_ChairCount; ++c)
                if (c != m_FirstWinner) {
                    amounts[c] -= m_WinUnits;
                    amounts[m_FirstWinner] += m_WinUnits;
                }
        }
        return 0;
    }
};

inline OperationRequest Request(int32_t chair, int32_t from, CardId card, CardId own0 = -1, CardId own1 = -1,
                                CardId own2 = -1, int32_t quadKind = 0)
{
    OperationRequest q = {};
    q.m_Header.m_UserId = 100 + chair;
    q.m_Header.m_Chair = chair;
    q.m_FromChair = from;
    q.m_Card = card;
    q.m_Own[0] = own0;
    q.m_Own[1] = own1;
    q.m_Own[2] = own2;
    q.m_QuadKind = quadKind;
    return q;
}

// A hu request: kind 0x1 on a discard, 0x2 self-drawn, 0x4 robbing (sub-kind 0x1 exposed, 0x2 added).
inline OperationRequest HuRequest(int32_t chair, int32_t from, CardId card, int32_t kind, int32_t robKind = 0)
{
    return Request(chair, from, card, kind, robKind);
}

}  // namespace tiletest
