// A scripted hand of the tile rules layer, from the deal to a hu and its settlement, with every
// record the layer fills handed to a recorder at each step. The golden-fixture test and the
// benchmark play the same hand. No test framework here.
//
// The hand, at a table of four with banker 0 (turn order 0, 3, 2, 1) and dice 1 and 1:
//   chair 0 discards a 5 of the first suit, chair 2 pengs it;
//   chair 2 discards a 5 of the second suit, chair 1 (next) chis it with its 4 and 6;
//   chair 1 discards the north wind, nobody claims; chair 0 draws and discards a 3 of the third
//   suit, with which chair 3 wins (1-2-3); chair 0 pays; the game ends.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "rules/tilerules.h"

namespace tilehand {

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

// The tile layer with what a test fixes or a game adds: the deck's order, the dice and the
// banker of a start, a rating of hu matches and a payment of the win.
class FixedTileRules : public CTileRules {
public:
    FixedTileRules(uint32_t rules, int32_t fanRules, int32_t chairs = 4, int32_t deckSize = 136,
                   int32_t fanRules2 = 0)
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

    std::vector<CardId> m_Order;        // the order a shuffle gives; empty: ids in order
    int32_t m_FixedDice[2] = {0, 0};    // 0: rolled
    int32_t m_FixedBanker = -1;         // -1: picked
    int32_t m_Rating = 0;               // every hu match rated so (0: the layer's own rating)
    int32_t m_WinUnits = 0;             // the loser pays 3 x, or each other seat 1 x (0: nothing)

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

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void Record(const char* name, const void* record, size_t size) = 0;
    // A step did not go as the script says.
    virtual void Fail(const char* what) = 0;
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

const CardId kPengCard = Suit(0, 5), kChiCard = Suit(1, 5), kPassCard = Honour(4), kWinCard = Suit(2, 3);
const CardId kDrawnCard = Honour(6, 2);

inline std::vector<CardId> HandOf(int32_t chair)
{
    switch (chair) {
    case 0:
        return {kPengCard, kWinCard, Suit(0, 1), Suit(0, 2), Suit(0, 3), Suit(0, 7), Suit(0, 9), Suit(1, 7),
                Suit(1, 8), Suit(1, 9), Suit(2, 5), Suit(2, 6), Honour(3), Honour(5)};
    case 1:
        return {Suit(1, 4), Suit(1, 6), kPassCard, Suit(0, 4), Suit(0, 4, 1), Suit(1, 3), Suit(1, 3, 1),
                Suit(2, 8, 1), Suit(2, 9, 1), Honour(7), Honour(7, 1), Honour(1, 2), Suit(0, 2, 1)};
    case 2:
        return {Suit(0, 5, 1), Suit(0, 5, 2), kChiCard, Suit(0, 8), Suit(0, 8, 1), Suit(2, 4), Suit(2, 6, 1),
                Honour(2), Honour(2, 1), Honour(6), Honour(6, 1), Honour(3, 1), Suit(1, 9, 1)};
    default:
        return {Suit(1, 1), Suit(1, 1, 1), Suit(1, 1, 2), Suit(1, 2), Suit(1, 2, 1), Suit(1, 2, 2),
                Suit(2, 7), Suit(2, 8), Suit(2, 9), Suit(2, 1), Suit(2, 2), Honour(1), Honour(1, 1)};
    }
}

// The deck order that deals these hands from the wall of dice 1 and 1, and then the drawn tile.
inline std::vector<CardId> DeckOrder()
{
    // Where the deal puts its tiles: deal an identity deck once and read the owners.
    FixedTileRules probe(0, 0);
    probe.m_FixedDice[0] = probe.m_FixedDice[1] = 1;
    probe.m_FixedBanker = 0;
    for (int32_t c = 0; c < 4; ++c) {
        probe.InsertUser(std::unique_ptr<TableUser>(new TableUser(100 + c)));
        probe.SeatPlayer(c, 100 + c);
    }
    TableStartParams open;
    open.m_MaxScore = open.m_PlayerGamesLimit = open.m_TableGamesLimit = 1000;
    probe.StartGame(nullptr, open);
    std::vector<CardId> order(136, -1);
    std::vector<char> used(136, 0);
    size_t next[4] = {0, 0, 0, 0};
    for (int32_t pos = 0; pos < 136; ++pos) {
        const int32_t owner = probe.GetCardState(pos) == kCardHeld ? probe.GetCardOwner(pos) : -1;
        if (owner < 0) continue;
        const std::vector<CardId> hand = HandOf(owner);
        order[pos] = hand[next[owner]++];
        used[order[pos]] = 1;
    }
    order[probe.GetDrawPos()] = kDrawnCard;
    used[kDrawnCard] = 1;
    CardId filler = 0;
    for (CardId& id : order) {
        if (id >= 0) continue;
        while (used[filler]) ++filler;
        id = filler;
        used[filler] = 1;
    }
    return order;
}

// A fresh table for the hand: four seated players (score 100, 1000 silver, playing for silver).
inline void SetUpTable(FixedTileRules& t, const std::vector<CardId>& order)
{
    t.m_Order = order;
    t.m_FixedDice[0] = t.m_FixedDice[1] = 1;
    t.m_FixedBanker = 0;
    t.m_Rating = 10;
    t.m_WinUnits = 2;
    for (int32_t c = 0; c < 4; ++c) {
        TableUser* u = new TableUser(100 + c);
        u->m_Score = 100;
        u->m_Silver = 1000;
        t.InsertUser(std::unique_ptr<TableUser>(u));
        t.SeatPlayer(c, 100 + c);
        t.SetChairOption(c, kOptionSilver);
    }
}

inline TableStartParams HandStart()
{
    TableStartParams p;
    p.m_SilverBase = 10;
    p.m_FeeRate = 1;
    p.m_SettleMode = 6;
    p.m_ScoreBase = 5;
    p.m_MaxScore = 100000;
    p.m_PlayerGamesLimit = 100;
    p.m_TableGamesLimit = 100;
    return p;
}

inline LevelTitleMap HandTitles()
{
    LevelTitleMap titles;
    titles[3] = LevelTitle{3, "\xc6\xd5\xcd\xa8"};             // GBK text
    titles[4] = LevelTitle{4, "\xb8\xdf\xca\xd6"};
    return titles;
}

// Plays the hand; every record goes to the recorder. True when every step went as scripted.
inline bool PlayHand(FixedTileRules& t, Recorder& rec, const LevelTitleMap& titles)
{
    bool ok = true;
    auto expect = [&](bool condition, const char* what) {
        if (!condition) {
            ok = false;
            rec.Fail(what);
        }
    };
    std::unique_ptr<TileSnapshotRecord> snapshotRecord(new TileSnapshotRecord);
    TileSnapshotRecord& snapshot = *snapshotRecord;
    TileStatusRecord status;
    auto snap = [&](const char* name, int32_t viewer, int32_t hide) {
        t.FillResultRecord(&snapshot.m_Cards.m_Table, sizeof snapshot, viewer, hide);
        rec.Record(name, &snapshot, sizeof snapshot);
    };
    auto stat = [&](const char* name) {
        t.FillStatusRecord(&status, 0);
        rec.Record(name, &status, sizeof status);
    };
    auto discard = [&](int32_t chair, CardId card) {
        CardId ids[kHandListSlots];
        FillMinusOne(ids, kHandListSlots);
        ids[0] = card;
        expect(t.TakeCardsFromHand(chair, ids) != 0, "discard");
        t.OnCardThrown();
    };

    expect(t.StartGame(nullptr, HandStart()) == kStartOk, "start");
    stat("start: status");
    snap("start: snapshot for chair 0", 0, 0);
    snap("start: snapshot for chair 3, hidden", 3, 1);

    // 1. A peng of chair 0's discard by chair 2.
    discard(0, kPengCard);
    expect(t.GetSeatFlags(2) == kSeatMayClaim, "chair 2 alone may claim");
    const OperationRequest peng = Request(2, 0, kPengCard, Suit(0, 5, 1), Suit(0, 5, 2));
    expect(t.CheckPengRequest(&peng) == 1, "peng check");
    t.ApplyPeng(&peng);
    snap("peng: snapshot for chair 2", 2, 0);

    // 2. A chi of chair 2's discard by chair 1, whose turn it is.
    discard(2, kChiCard);
    expect(t.GetSeatFlags(1) == kSeatMayClaim, "chair 1 alone may claim");
    t.PassTurn();
    const OperationRequest chi = Request(1, 2, kChiCard, Suit(1, 4), Suit(1, 6));
    expect(t.CheckChiRequest(&chi) == 1, "chi check");
    t.ApplyChi(&chi);
    snap("chi: snapshot for chair 1", 1, 0);

    // 3. A discard nobody claims; the next chair draws and discards the winning tile.
    discard(1, kPassCard);
    expect(t.AreClaimsSettled(1) == 1, "nobody claims the wind");
    t.PassTurn();
    t.EnterTurnState();
    const int32_t pos = t.DrawCard(0);
    expect(pos >= 0 && t.GetCardIdAt(pos) == kDrawnCard, "the draw");
    discard(0, kWinCard);
    expect(t.GetClaimMask(3) == (kOpChi | kOpHu), "chair 3 may chi or win");
    stat("discard: status");
    snap("discard: snapshot for chair 3", 3, 0);

    // 4. The win, the settlement, the end of the game.
    OperationRequest hu = Request(3, 0, kWinCard);
    hu.m_Own[0] = kHuFromDiscard;
    expect(t.CheckRequest(&hu) == 1, "hu check");
    expect(t.ApplyResult(&hu) == 1, "one winner");
    expect(t.UpdateEndFlags(0) == kEndWonOnDiscard, "won on a discard");
    TileSettlementRecord settlement;
    expect(t.SettleGame(&settlement.m_Cards.m_Table, 0, 0, 0, &titles) == 1, "settled");
    rec.Record("settlement", &settlement, sizeof settlement);
    SettlementListHeader header;
    SettlementEntry entries[4];
    t.BuildSettlementList(&settlement.m_Cards.m_Table, 0, 0, 42, &header, entries);
    rec.Record("settlement list: header", &header, sizeof header);
    rec.Record("settlement list: entries", entries, sizeof entries);
    settlement.m_Cards.m_BoutIncrement = 1;
    t.EndGame(&settlement.m_Cards.m_Table, 0);
    stat("end: status");
    snap("end: snapshot for chair 0", 0, 0);
    return ok;
}

}  // namespace tilehand
