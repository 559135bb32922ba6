// The tile rules layer: construction, reset, the wall, the deal and the draws, the banker.
#include "rules/tilerules.h"

#include <algorithm>
#include <cstring>

#include "zel/zellog.h"

// Runs the tile game of one table on top of CCardRules: wall positions, the deal, draws from both
// ends and the choice of banker. The dice fix the wall start, the two together give the indicator
// position, and that gives the wild tile, so these values must be set in that order. DealCards
// moves tiles from the wall into hands, and OnCardsDealt then sets the counters from which
// DrawCard goes on. Front and back draws share the tile states in m_Deck, and the wall ends when
// m_FrontTaken plus m_BackTaken reaches the deck size.
CTileRules::CTileRules(int32_t tableId, int32_t tableNumber, int32_t levelUnit, int32_t chairCount,
                       uint32_t ruleFlags, int32_t reserved, int32_t chairAllowance,
                       const CardRulesParams& cardParams, const TileRulesParams& tileParams)
    : CCardRules(tableId, tableNumber, levelUnit, chairCount, ruleFlags, reserved, chairAllowance,
                 cardParams)
{
    // The per-seat arrays are walked up to kTileSeats, so a larger chair count would index past
    // them.
    if (m_ChairCount > kTileSeats) {
        ZelLog::Printf("CTileRules: %d chairs, the tile layer serves %d", static_cast<int>(m_ChairCount),
                       static_cast<int>(kTileSeats));
        m_ChairCount = kTileSeats;
    }
    m_ResponseWait = tileParams.m_ResponseWait;
    m_TileParam = tileParams.m_TileParam;
    m_FanRules = m_FanRules2 = 0;
    m_TileReserved[0] = m_TileReserved[1] = 0;
    m_FanRules = tileParams.m_FanRules;
    m_FanRules2 = tileParams.m_FanRules2;
    m_BankerStreak = 1;
    m_AnyChairFlag = 0;
    // The qualified name ties the call to this class's Reset, whatever a derived class defines.
    // SetCardModel follows it, so the reset cannot undo the chosen model.
    CTileRules::Reset(1);
    SetCardModel(tileParams.m_Model);
}

CTileRules::~CTileRules() { CTileRules::Reset(1); }

// Clears one round. The banker streak and m_AnyChairFlag outlive a partial reset because they span
// rounds; only a nonzero full returns them to their start values. Chairs, cards and positions use
// -1 for "none", since 0 is a valid value for them.
void CTileRules::Reset(int32_t full)
{
    CCardRules::Reset(full);
    if (full) {
        m_AnyChairFlag = 0;
        m_BankerStreak = 1;
    }
    m_Wild2 = -1;
    m_FrontTaken = m_BackTaken = m_DrawPos = 0;
    std::fill(std::begin(m_ClaimMask), std::end(m_ClaimMask), 0);
    std::fill(std::begin(m_SeatFlags), std::end(m_SeatFlags), 0);
    m_RobCard = m_RobMaker = m_RobFrom = -1;
    std::fill(std::begin(m_WildDiscards), std::end(m_WildDiscards), 0);
    m_WildStreakSeat = -1;
    m_WildStreakCount = 0;
    m_QuadChain = 0;
    m_RobWindowTick = 0;
    for (int32_t s = 0; s < kTileSeats; ++s) {
        // Swapping with an empty temporary also gives up the storage, which clear() would keep.
        for (int32_t k = 0; k < kMeldKinds; ++k) MeldArray().swap(m_Melds[k][s]);
        std::vector<CardId>().swap(m_Discards[s]);
        std::vector<CardId>().swap(m_Flowers[s]);
    }
    std::memset(m_PengFrom, 0, sizeof m_PengFrom);
    std::memset(m_ChiFrom, 0, sizeof m_ChiFrom);
    std::memset(m_QuadFrom, 0, sizeof m_QuadFrom);
    std::fill(std::begin(m_DrawCount), std::end(m_DrawCount), 0);
    std::fill(std::begin(m_HuScore), std::end(m_HuScore), 0);
    std::memset(m_HuResults, 0, sizeof m_HuResults);
    m_Loser = -1;
    m_FirstWinner = -1;
    m_WinnerCount = 0;
    m_WinningCard = -1;
    // Only these three flags are dropped here; the other bits of m_State stay as CCardRules::Reset
    // left them.
    m_State &= ~(kStateAfterChi | kStateAfterPeng | kStateAfterQuad);
}

int32_t CTileRules::RollDice()
{
    RollTwoDice(&m_Dice[0], &m_Dice[1], 0);
    if (m_RuleFlags & kRuleSecondDice) {
        // Offset 1 is needed because a second roll with offset 0 in the same second would repeat
        // the first pair.
        RollTwoDice(&m_Dice[2], &m_Dice[3], 1);
    } else {
        m_Dice[2] = m_Dice[3] = 0;
    }
    return 1;
}

int32_t CTileRules::StartGame(int32_t* outChair, const TableStartParams& params)
{
    const int32_t result = CCardRules::StartGame(outChair, params);
    // The flag is refreshed only after a successful start; a refused one leaves the former value.
    if (result == kStartOk) m_AnyChairFlag = AnyHasBits(m_ChairFlags, m_ChairCount, 0x1);
    return result;
}

int32_t CTileRules::PickBanker()
{
    // Chance decides only while the games counter is 1; after that the current chair stands.
    return m_GamesCounter == 1 ? RandomChair(m_ChairCount) : m_CurrentChair;
}

int32_t CTileRules::GetWallStartPosition()
{
    const int64_t n = m_ChairCount, deck = m_DeckSize;
    const int64_t s = static_cast<int64_t>(m_Dice[0]) + m_Dice[1];
    // Picks a side of the wall by the dice sum, then goes in by that many stacks of two. With 4
    // chairs, 136 tiles, chair 0 and sum 7 this is 34 * (0 + 4 - 3) + 14 = 48. Chair count and
    // deck size must be nonzero, as both divide.
    const int64_t pos = (deck / n) * (m_CurrentChair + n - (s % n)) + 2 * s;
    return static_cast<int32_t>(((pos % deck) + deck) % deck);
}

int32_t CTileRules::GetIndicatorPosition()
{
    if (!(m_RuleFlags & kRuleWilds)) return -1;
    const int64_t deck = m_DeckSize;
    const int64_t s = static_cast<int64_t>(m_Dice[0]) + m_Dice[1];
    // Goes back from the wall start by as many stacks as the dice show: start 48 and sum 7 give
    // 34. The even distance makes it the upper tile of a stack in the back-draw order, which
    // GetBackDrawPosition relies on when it steps over it.
    const int64_t pos = m_WallStart - 2 * s + deck;
    return static_cast<int32_t>(((pos % deck) + deck) % deck);
}

CardId CTileRules::GetWildCardId()
{
    // m_IndicatorPos must be set before this is called; a negative position means no wild tile.
    if (!(m_RuleFlags & kRuleWilds) || m_IndicatorPos < 0) return -1;
    const CardId shown = GetCardIdAt(m_IndicatorPos);
    if (shown < 0) return -1;
    return (m_RuleFlags & kRuleWildIsNext) ? GetNextTileId(shown) : shown;
}

CardId CTileRules::GetNextTileId(CardId id)
{
    // Ids below 108 form three runs of 36, each closing on itself. From 108 on they come in groups
    // of seven, split into four and three, and the end of either part returns to its start in the
    // first group: 125 gives 108 and 128 gives 112. INT32_MAX is kept as it is because adding 1
    // would overflow.
    switch (id) {
    case 35: return 0;
    case 71: return 36;
    case 107: return 72;
    case 111: case 118: case 125: case 132: return 108;
    case 114: case 121: case 128: case 135: return 112;
    default: return id == INT32_MAX ? id : id + 1;
    }
}

int32_t CTileRules::GetFirstDealChair() { return m_CurrentChair; }
int32_t CTileRules::GetLeadChair() { return m_CurrentChair; }
int32_t CTileRules::GetHandSize() { return (m_RuleFlags & kRuleSixteen) ? 16 : 13; }

// Deals in blocks of four, then the remainder, and returns the number of tiles really handed out.
// With 4 full hands that is 53 tiles for 13-tile hands and 65 for 16, the banker holding one
// extra.
int32_t CTileRules::DealCards()
{
    const int32_t hand = GetHandSize();
    if (hand != 13 && hand != 16) return 0;
    const int32_t n = static_cast<int32_t>(m_Deck.size());
    if (n == 0) return 0;
    int64_t p = m_WallStart;
    const int32_t banker = ChairOk(m_FirstDealChair) ? m_FirstDealChair : 0;
    int32_t dealt = 0;
    // The position p and the total are captured by reference, so successive calls go on along the
    // wall where the last one stopped.
    auto take = [&](int32_t chair, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            const int32_t pos = static_cast<int32_t>(((p % m_DeckSize) + m_DeckSize) % m_DeckSize);
            ++p;
            // A deck smaller than the deal would come round to dealt tiles: those are passed.
            if (pos >= n || m_Deck[pos].m_State != kCardInWall) continue;
            m_Deck[pos].m_State = kCardHeld;
            m_Deck[pos].m_Owner = chair;
            CountCardAt(chair, pos);
            ++dealt;
        }
    };
    // Three passes give 12 tiles of 13, four give all 16; the code below adds what is missing and
    // the banker's extra tile.
    const int32_t passes = hand == 13 ? 3 : 4;
    for (int32_t pass = 0; pass < passes; ++pass) {
        int32_t c = banker;
        for (int32_t i = 0; i < m_ChairCount; ++i, c = PrevChairIndex(c)) take(c, 4);
    }
    if (hand == 13) {
        take(banker, 2);
        for (int32_t c = PrevChairIndex(banker); c != banker; c = PrevChairIndex(c)) take(c, 1);
    } else {
        take(banker, 1);
    }
    return dealt;
}

int32_t CTileRules::OnCardsDealt()
{
    const int32_t hand = GetHandSize();
    if (hand == 13 || hand == 16) {
        // Must agree with the total of a full deal in DealCards: 4 chairs with 13 tiles make 53.
        // With the wall start at 48, the next draw is then at 101.
        m_FrontTaken = m_ChairCount * hand + 1;
        m_DrawPos = static_cast<int32_t>((static_cast<int64_t>(m_FrontTaken) + m_WallStart) % m_DeckSize);
    }
    return 1;
}

bool CTileRules::IsDrawable(int32_t position) const
{
    // The bounds are tested first because the later terms index m_Deck.
    return position >= 0 && position < static_cast<int32_t>(m_Deck.size()) &&
           position != m_IndicatorPos && m_Deck[position].m_Id >= 0 &&
           m_Deck[position].m_State == kCardInWall;
}

// Returns the position in the deck, unlike DrawReplacement, which returns the card id; -1 means no
// draw. The quad chain and the claim options are cleared before the checks, so a refused draw
// clears them too.
int32_t CTileRules::DrawCard(int32_t chair)
{
    m_QuadChain = 0;
    BeginOperation();
    ClearClaimOptions();
    if (!CheckSeat(chair, "DrawCard") || IsWallExhausted(chair)) return -1;
    // Tiles that are no longer in the wall are passed. The indicator stays turned in its place:
    // the front passes it too, and counts it as taken once, so that the front and the back
    // together take every position exactly once.
    int32_t pos = -1;
    for (int32_t k = 0; k < m_DeckSize; ++k) {
        const int32_t p = static_cast<int32_t>((static_cast<int64_t>(m_DrawPos) + k) % m_DeckSize);
        if (p == m_IndicatorPos && p < static_cast<int32_t>(m_Deck.size()) &&
            m_Deck[p].m_State == kCardInWall) {
            // Once it is marked as played, a later draw no longer enters this branch and cannot
            // count it again.
            m_Deck[p].m_State = kCardPlayed;
            ++m_FrontTaken;
            continue;
        }
        if (IsDrawable(p)) {
            pos = p;
            break;
        }
    }
    // With 136 tiles and 20 taken at the back, the front count rises to at least 116, which makes
    // IsWallExhausted return 1.
    if (pos < 0) {
        // Nothing is left: the counters say so from now on.
        m_FrontTaken = std::max(m_FrontTaken, m_DeckSize - m_BackTaken);
        return -1;
    }
    CardRecord& r = m_Deck[pos];
    r.m_State = kCardHeld;
    r.m_Owner = chair;
    CountCardAt(chair, pos);
    ++m_FrontTaken;
    // Continues after the tile found, not after the old draw position, so passed tiles are not
    // searched again.
    m_DrawPos = static_cast<int32_t>((static_cast<int64_t>(pos) + 1) % m_DeckSize);
    ++m_DrawCount[chair];
    return pos;
}

// Takes the next drawable tile out of play without giving it an owner or counting it as a draw.
// The result is the following draw position, not the burned tile; if nothing is drawable it is
// unchanged.
int32_t CTileRules::BurnNextCard()
{
    for (int32_t k = 0; k < m_DeckSize; ++k) {
        const int32_t p = static_cast<int32_t>((static_cast<int64_t>(m_DrawPos) + k) % m_DeckSize);
        if (!IsDrawable(p)) continue;
        m_Deck[p].m_State = kCardPlayed;
        ++m_FrontTaken;
        m_DrawPos = static_cast<int32_t>((static_cast<int64_t>(p) + 1) % m_DeckSize);
        break;
    }
    return m_DrawPos;
}

CardId CTileRules::DrawReplacement(int32_t chair)
{
    if (!CheckSeat(chair, "DrawReplacement")) return -1;
    // Each step takes the next back position; a position whose tile is gone is passed, so a
    // replacement never hands over a tile twice.
    while (!IsBackWallExhausted(chair)) {
        int32_t skipped = 0;
        // This call advances m_BackTaken, even when the position turns out to hold no drawable
        // tile. That growth is what ends the loop once the wall counts as exhausted.
        const int32_t pos = GetBackDrawPosition(m_WallStart, m_IndicatorPos, m_DeckSize, &m_BackTaken, &skipped);
        if (skipped && m_IndicatorPos >= 0 && m_IndicatorPos < static_cast<int32_t>(m_Deck.size()) &&
            m_Deck[m_IndicatorPos].m_State == kCardInWall) {
            // Marking the skipped indicator as played keeps DrawCard from counting it again from
            // the front.
            m_Deck[m_IndicatorPos].m_State = kCardPlayed;
            m_Deck[m_IndicatorPos].m_Owner = chair;
        }
        if (!IsDrawable(pos)) continue;
        CardRecord& r = m_Deck[pos];
        CountCardAt(chair, pos);
        r.m_State = kCardHeld;
        r.m_Owner = chair;
        ++m_DrawCount[chair];
        return r.m_Id;
    }
    return -1;
}

int32_t CTileRules::IsWallExhausted(int32_t)
{
    // Both ends share one wall, so the chair does not matter. The sum is taken in 64 bits to rule
    // out overflow.
    return static_cast<int64_t>(m_FrontTaken) + m_BackTaken >= m_DeckSize ? 1 : 0;
}

int32_t CTileRules::IsBackWallExhausted(int32_t chair) { return IsWallExhausted(chair); }

CardId CTileRules::FindHeldFlower(int32_t chair)
{
    if (!IsSeat(chair)) return -1;
    // Searches in deck order, so with several flowers in hand the one at the lowest position is
    // returned, whatever order they were drawn in.
    for (const CardRecord& r : m_Deck)
        if (r.m_Owner == chair && r.m_State == kCardHeld && IsFlowerCard(r.m_Id, m_Wild1, m_Wild2, m_RuleFlags))
            return r.m_Id;
    return -1;
}

int32_t CTileRules::IsFlower(CardId id) { return IsFlowerCard(id, m_Wild1, m_Wild2, m_RuleFlags); }

int32_t CTileRules::CountWildsInHand(int32_t chair)
{
    if (!IsSeat(chair)) return 0;
    int32_t extra = 0;
    // The count comes back in two parts, the return value and extra; the hand's total needs both.
    const int32_t n = CountWildsInTable(m_ChairCounts[chair], m_Wild1, m_Wild2, m_RuleFlags, &extra);
    return n + extra;
}

int32_t CTileRules::IsWild(CardId id) { return IsWildCard(id, m_Wild1, m_Wild2, m_RuleFlags); }
// The leading :: reaches the free function; without it the lookup would find this one-argument
// member.
int32_t CTileRules::GetCardClass(CardId id) { return ::GetCardClass(id, m_RuleFlags); }
int32_t CTileRules::GetCardValue(CardId id) { return ::GetCardValue(id, m_RuleFlags); }
int32_t CTileRules::GetEscapePenalty(int32_t) { return -8; }

// Reads the end mode and the scores from the members even when a record is given, so it must run
// before Reset clears m_HuScore. A record passed in must really be a TileSettlementRecord. After a
// win, banker 2 stays if m_HuScore[2] is above 0; otherwise PrevChairIndex(2) takes over.
int32_t CTileRules::GetNextBanker(const TableResultRecord* record)
{
    const int32_t winners = record ? reinterpret_cast<const TileSettlementRecord*>(record)->m_WinnerCount
                                   : m_WinnerCount;
    if (m_EndMode & kEndDraw) return PrevChairIndex(m_CurrentChair);
    if (winners == 0) return 0;
    if (IsSeat(m_CurrentChair) && m_HuScore[m_CurrentChair] > 0) return m_CurrentChair;
    return PrevChairIndex(m_CurrentChair);
}

int32_t CTileRules::UpdateBankerStreak(const TableResultRecord* record)
{
    const int32_t next = record ? reinterpret_cast<const TileSettlementRecord*>(record)->m_NextBanker
                                : GetNextBanker(nullptr);
    // Compares with the old banker, so it must run before m_CurrentChair changes. Each call with
    // the same banker adds one: a streak of 1 becomes 2.
    m_BankerStreak = next == m_CurrentChair ? m_BankerStreak + 1 : 1;
    return m_BankerStreak;
}

int32_t CTileRules::PickNextBanker(TableResultRecord* record, int32_t)
{
    // The streak is updated here, so a caller that also calls UpdateBankerStreak would count the
    // game twice. m_CurrentChair is left for the caller to change.
    UpdateBankerStreak(record);
    return record ? reinterpret_cast<const TileSettlementRecord*>(record)->m_NextBanker
                  : GetNextBanker(nullptr);
}

const MeldArray& CTileRules::GetMelds(int32_t kind, int32_t seat) const
{
    // A static empty array lets a bad kind or seat return a reference that stays valid. For a good
    // one the reference is to the live array, which Reset empties.
    static const MeldArray kNone;
    return kind >= 0 && kind < kMeldKinds && IsSeat(seat) ? m_Melds[kind][seat] : kNone;
}

const std::vector<CardId>& CTileRules::GetDiscards(int32_t seat) const
{
    static const std::vector<CardId> kNone;
    return IsSeat(seat) ? m_Discards[seat] : kNone;
}

const std::vector<CardId>& CTileRules::GetFlowers(int32_t seat) const
{
    static const std::vector<CardId> kNone;
    return IsSeat(seat) ? m_Flowers[seat] : kNone;
}

int32_t CTileRules::HandCount(int32_t chair) const
{
    // Adds up the seat's count table instead of scanning the deck, so it is only as right as the
    // counts kept there.
    return IsSeat(chair) ? SumInts(m_ChairCounts[chair], kCardTableSize) : 0;
}
