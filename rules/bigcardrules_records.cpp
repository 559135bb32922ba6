// The game's rules: the settings read before each game, the waits and time-outs, the bout number,
// leaving, the running scores, and the records that describe the table to the players.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rules/bigcardrules.h"
#include "rules/rulesprofile.h"
#include "zel/zellog.h"

// -- settings and waits
// ------------------------------------------------------------------------------

int32_t CBigCardRules::PrepareGame()
{
    // The table id in decimal is the key looked up under each setting name, so tables sharing one
    // settings file can have different values.
    char key[24];
    std::snprintf(key, sizeof key, "%ld", static_cast<long>(m_TableId));
    // Without a settings file the members get the same values that the reads below use as
    // defaults: no minimum number of games, 25 seconds to play, 20 seconds to answer.
    if (m_SettingsFile.empty()) {
        m_LeastBout = 0;
        m_ThrowWait = 25;
        m_ResponseWait = 20;
    } else {
        m_LeastBout = ReadProfileInt(m_SettingsFile, "leastbout", key, 0);
        m_ThrowWait = ReadProfileInt(m_SettingsFile, "throwwait", key, 25);
        m_ResponseWait = ReadProfileInt(m_SettingsFile, "pgchwait", key, 20);
    }
    // The base preparation runs last, when this game's settings are already in the members.
    return CCardRules::PrepareGame();
}

namespace {
// The difference is taken before it is widened to 64 bits. With 32-bit unsigned ticks it therefore
// survives a wrap of the counter: from 0xFFFFFF00 to 0x00000100 gives 512, where a widened
// subtraction would give a huge negative number.
int64_t Since(uint32_t tick) { return static_cast<int64_t>(GetRulesTick() - tick); }
}  // namespace

// The limit is the play wait in milliseconds plus two seconds of grace. With the default 25 that
// is 27000 ms, and exactly 27000 still counts as in time. The product is formed in 64 bits, so a
// large setting cannot overflow it.
int32_t CBigCardRules::IsWaitTimedOut(int32_t)
{
    // The chair whose turn it is has the play wait; the answer wait is the other seats' on a
    // shown card (IsClaimTimeUp).
    return Since(m_ThinkStartTick) > static_cast<int64_t>(m_ThrowWait) * 1000 + 2000 ? 1 : 0;
}

// Returns 0 only while some seat still has a claim open and the limit has not passed. With no
// claim open the answer is 1 at once, however little time has gone by. With the default answer
// wait of 20 the limit is 22000 ms.
int32_t CBigCardRules::IsClaimTimeUp(int32_t, int32_t* elapsed)
{
    const int64_t since = Since(m_ThinkStartTick);
    // The mask drops the sign bit, so the caller sees a non-negative number of milliseconds.
    if (elapsed) *elapsed = static_cast<int32_t>(since & 0x7fffffff);
    const int64_t limit = static_cast<int64_t>(m_ResponseWait) * 1000 + 2000;
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s)
        if (m_ClaimMask[s] != 0 && since <= limit) return 0;
    return 1;
}

// This limit is fixed and does not follow m_ThrowWait. It equals the play limit of IsWaitTimedOut
// only when the wait is 25 seconds.
int32_t CBigCardRules::IsTurnLongOverdue() { return Since(m_ThinkStartTick) > 27000 ? 1 : 0; }

// Picks the chair to hold responsible for a stalled table. The chair passed in is handed back when
// it is itself the active one or when the last activity is recent enough. After that it is the
// active chair during play, and otherwise the first chair whose flag 0x2 is not set.
int32_t CBigCardRules::GetTimedOutChair(int32_t chair, int32_t seconds)
{
    if (chair == m_ActiveChair) return chair;
    // A negative number of seconds counts as zero, so the deadline cannot lie before the last
    // activity.
    if (Since(m_ActivityTick) <= static_cast<int64_t>(std::max(0, seconds)) * 1000) return chair;
    if (m_State & kStatePlaying) return m_ActiveChair;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (!(m_ChairFlags[c] & 0x2)) return c;
    // Between games with flag 0x2 set on every chair there is nobody to name, so the chair passed
    // in is returned.
    return chair;
}

// -- leaving, bouts, scores
// -----------------------------------------------------------------------------

int32_t CBigCardRules::CanLeaveFreely()
{
    // A game in progress blocks free leaving even when the minimum number of games has been
    // reached.
    if (m_State & kStatePlaying) return 0;
    return m_LeastBout == 0 || m_GamesCounter >= m_LeastBout ? 1 : 0;
}

// This is the exact complement of CanLeaveFreely: leaving costs something during play or while a
// set minimum is not reached. A change to one condition has to be made in both, or a chair could
// be told both things at once.
int32_t CBigCardRules::IsLeavingPenalised(int32_t, int32_t)
{
    if (m_LeastBout != 0 && m_GamesCounter < m_LeastBout) return 1;
    return (m_State & kStatePlaying) ? 1 : 0;
}

int32_t CBigCardRules::GetEscapePenalty(int32_t value)
{
    return CTableLogic::GetEscapePenalty(value);
}

// The flag comes in two forms that differ only when the counter equals the minimum. With a minimum
// of 3 and a counter of 3, the start and deal records, which pass false, get 0, while the table
// record, which passes true, gets 1. A minimum of 0 gives 1 in both.
int32_t CBigCardRules::LeaveFlag(bool strictlyBelow) const
{
    if (m_LeastBout == 0) return 1;
    const bool short_ =
        strictlyBelow ? m_GamesCounter < m_LeastBout : m_GamesCounter <= m_LeastBout;
    return short_ ? 0 : 1;
}

// The bout number stays within 1 to 10 once an increment is applied, and starts again at 1 when a
// step leaves that range: 9 plus 1 gives 10, 10 plus 1 gives 1. A zero increment or a null record
// leaves it as it was.
int32_t CBigCardRules::AdvanceBoutNumber(TableResultRecord* record, int32_t)
{
    if (!record) return m_BoutNumber;
    // The caller's record must really have the CardRulesSettlement layout, because the increment
    // is read through that type.
    const int32_t increment = reinterpret_cast<const CardRulesSettlement*>(record)->m_BoutIncrement;
    if (increment != 0) {
        const int64_t next = static_cast<int64_t>(m_BoutNumber) + increment;
        m_BoutNumber = next > 10 || next < 1 ? 1 : static_cast<int32_t>(next);
    }
    return m_BoutNumber;
}

int32_t CBigCardRules::SettleGame(TableResultRecord* record, int32_t a, int32_t b, int32_t discard,
                                  const LevelTitleMap* titles)
{
    // The base settlement runs first, and the silver changes are read from the record only
    // afterwards.
    const int32_t accepted = CTableLogic::SettleGame(record, a, b, discard, titles);
    if (!record) return 0;
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c) {
        m_LastScores[c] = record->m_SilverChanges[c];
        // The running total is added in 64 bits and held at the 32-bit limits, so a long session
        // cannot wrap from a large gain to a loss.
        m_TotalScores[c] = static_cast<int32_t>(std::max<int64_t>(
            INT32_MIN, std::min<int64_t>(INT32_MAX, static_cast<int64_t>(m_TotalScores[c]) +
                                                        m_LastScores[c])));
    }
    return accepted;
}

int32_t CBigCardRules::GetStakeMultiplier() { return 0; }

int32_t CBigCardRules::IsGameMessageSubCode(int32_t code)
{
    return code >= kGameSignalFirst && code <= kGameSignalLast ? 1 : 0;
}

// Returns -1 as soon as one seat has a non-zero stake and -2 when none has.
int32_t CBigCardRules::GetEmptyResultCode()
{
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c)
        if (m_SeatStake[c] != 0) return -1;
    return -2;
}

// -- the status record and the meld block
// ---------------------------------------------------------------

int32_t CBigCardRules::FillStatusRecord(TileStatusRecord* record, int32_t)
{
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    FillStatusFields(record);
    return 1;
}

// The whole record is cleared here because FillStatusRecord clears and fills only the m_Tile part.
int32_t CBigCardRules::FillGameStatusRecord(BigCardStatusRecord* record)
{
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    FillStatusRecord(&record->m_Tile, 0);
    record->m_BoutNumber = m_BoutNumber;
    return 1;
}

int32_t CBigCardRules::FillGameMeldBlock(BigCardMeldBlock* r)
{
    if (!r) return 0;
    std::memset(r, 0, sizeof *r);
    // Places without a meld or a card hold "none" (-1 ids), as every card list of the records.
    for (auto& seat : r->m_Melds)
        for (MeldRecord& m : seat) InitMeldRecord(&m);
    for (auto& list : r->m_Shown) std::fill(std::begin(list), std::end(list), -1);
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s) {
        const MeldArray& melds = m_GameMelds[s];
        // Melds beyond kBigShownMelds are left out, and the count sent is the capped one, so a
        // reader never runs past the array.
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(melds.size()), kBigShownMelds);
        for (int32_t k = 0; k < n; ++k) {
            r->m_Melds[s][k] = melds[static_cast<size_t>(k)];
            // Only the copy loses its chair. The game's own melds keep it, and scoring needs it
            // there to find who pays for a meld.
            r->m_Melds[s][k].m_Chair = 0;
        }
        r->m_MeldCounts[s] = n;
        const int32_t d =
            std::min<int32_t>(static_cast<int32_t>(m_Discards[s].size()), kBigHandIds);
        std::copy(m_Discards[s].begin(), m_Discards[s].begin() + d, r->m_Shown[s]);
        r->m_ShownCounts[s] = d;
        r->m_ClaimMasks[s] = m_ClaimMask[s];
    }
    // A card is in play only during the response state and with a valid shown card. Otherwise both
    // the chair and the card are -1, so a stale m_ShownCard is not sent.
    const bool inPlay = (m_State & kStateResponse) && IsCardId(m_ShownCard);
    r->m_InPlayChair = inPlay ? GetCardOwner(m_ShownCard) : -1;
    r->m_InPlayCard = inPlay ? m_ShownCard : -1;
    return 1;
}

// The game's block is built in its own type and then copied over the start of the larger layer
// record. Bytes beyond the block stay zero.
int32_t CBigCardRules::FillMeldRecord(TileMeldBlock* record, int32_t)
{
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    BigCardMeldBlock block;
    FillGameMeldBlock(&block);
    static_assert(sizeof(BigCardMeldBlock) <= sizeof(TileMeldBlock),
                  "the game's block fits the layer's");
    std::memcpy(record, &block, sizeof block);
    return 1;
}

// -- the game-start and deal records
// ------------------------------------------------------------------------

int32_t CBigCardRules::GetStartRecordSize()
{
    return static_cast<int32_t>(sizeof(BigCardStartRecord));
}
int32_t CBigCardRules::GetPlayerRecordSize()
{
    return static_cast<int32_t>(sizeof(BigCardDealRecord));
}

int32_t CBigCardRules::FillStartRecord(void* record, int32_t size, int32_t viewer, int32_t hide)
{
    if (!record || size <= 0) return 0;
    // The whole buffer is cleared before its size is checked, so a buffer that is too small comes
    // back zeroed together with the 0 result.
    std::memset(record, 0, static_cast<size_t>(size));
    if (size < GetStartRecordSize()) {
        ZelLog::Printf("FillStartRecord: %d bytes given, the record has %d", static_cast<int>(size),
                       static_cast<int>(GetStartRecordSize()));
        return 0;
    }
    // The record is assembled locally and copied out at the end, so the caller's untyped buffer
    // needs no particular alignment.
    BigCardStartRecord r;
    std::memset(&r, 0, sizeof r);
    FillGameStatusRecord(&r.m_Status);
    FillGameMeldBlock(&r.m_MeldBlock);
    std::fill(std::begin(r.m_Hand), std::end(r.m_Hand), -1);
    // When hiding is asked for or the viewer is not a seat, the hand stays all -1. The hand counts
    // below are sent either way.
    if (!hide && IsSeat(viewer)) ListChairCards(viewer, r.m_Hand, kBigHandIds);
    r.m_DealCard = -1;
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c) {
        r.m_HandCounts[c] = CountChairCards(c);
        // Added quads are not part of this sum. ComputeMeldScores matches each of them with a peng
        // of the same index, and that peng is already counted here.
        r.m_BigMelds[c] = static_cast<int32_t>(m_Melds[kMeldPeng][c].size() +
                                               m_Melds[kMeldExposedQuad][c].size() +
                                               m_Melds[kMeldConcealedQuad][c].size());
        r.m_MeldPoints[c] = m_MeldPoints[c];
        r.m_LastScores[c] = m_LastScores[c];
        r.m_TotalScores[c] = m_TotalScores[c];
        r.m_LeaveRequests[c] = m_LeaveRequests[c];
    }
    r.m_BankerRun = m_BankerRun;
    r.m_LeaveFree = LeaveFlag(false);
    std::memcpy(record, &r, sizeof r);
    return 1;
}

int32_t CBigCardRules::FillPlayerRecord(void* record, int32_t size, int32_t chair, int32_t hide)
{
    if (!record || size <= 0) return 0;
    std::memset(record, 0, static_cast<size_t>(size));
    if (size < GetPlayerRecordSize()) {
        ZelLog::Printf("FillPlayerRecord: %d bytes given, the record has %d",
                       static_cast<int>(size), static_cast<int>(GetPlayerRecordSize()));
        return 0;
    }
    BigCardDealRecord r;
    std::memset(&r, 0, sizeof r);
    FillGameStatusRecord(&r.m_Status);
    // These are the fixed sizes of a fresh deal, not a count of the deck: the current chair starts
    // with one card more than the others.
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c)
        r.m_HandCounts[c] = c == m_CurrentChair ? 15 : 14;
    std::fill(std::begin(r.m_Hand), std::end(r.m_Hand), -1);
    if (!hide && IsSeat(chair)) ListCardsOwnedBy(chair, r.m_Hand, kBigHandIds);
    // The extra card lies directly after all the hands in the deck order. With 4 chairs and a hand
    // size of 14 that is position 56.
    r.m_DealCard = GetCardIdAt(m_ChairCount * GetHandSize());
    std::copy(std::begin(m_NaturalHu), std::end(m_NaturalHu), r.m_NaturalHu);
    r.m_BankerRun = m_BankerRun;
    r.m_LeaveFree = LeaveFlag(false);
    std::memcpy(record, &r, sizeof r);
    return 1;
}

// Walks the deck in its order and goes by owner alone, whatever state a card is in. Unused places
// in the output hold -1, and cards beyond the given length are dropped without a message.
int32_t CBigCardRules::ListCardsOwnedBy(int32_t chair, CardId* out, int32_t length)
{
    if (!out || length <= 0) return 0;
    FillMinusOne(out, length);
    int32_t n = 0;
    for (const CardRecord& r : m_Deck)
        if (n < length && r.m_Id != -1 && r.m_Owner == chair) out[n++] = r.m_Id;
    return n;
}

// The output must have room for kBigRestIds ids. The limit is tested before each write, so exactly
// that many cards pass quietly and only one more is logged and dropped.
int32_t CBigCardRules::CollectRestCards(CardId* out)
{
    if (!out) return 0;
    int32_t n = 0;
    for (const CardRecord& r : m_Deck) {
        if (r.m_State != kCardInWall) continue;
        if (n == kBigRestIds) {
            ZelLog::Printf("Too Many RestCards");
            return kBigRestIds;
        }
        out[n++] = r.m_Id;
    }
    return n;
}

// -- the game-state record
// ----------------------------------------------------------------------------------

int32_t CBigCardRules::GetTableRecordSize()
{
    // The size depends on the number of chairs, because one player result per chair follows the
    // fixed state part.
    return static_cast<int32_t>(sizeof(BigCardStateRecord)) +
           m_ChairCount * static_cast<int32_t>(sizeof(BigCardPlayerResult));
}

int32_t CBigCardRules::FillPlayerResultRecord(int32_t chair, BigCardPlayerResult* record,
                                              const HuResult* result)
{
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    record->m_Chair = chair;
    if (!result) return 1;
    record->m_Flags = result->m_ShapeBits;
    record->m_Word1 = result->m_WaitBits;
    std::memcpy(record->m_Groups, result->m_Groups, sizeof record->m_Groups);
    std::memcpy(record->m_Scores, result->m_Counters, sizeof record->m_Scores);
    // The sum is taken from the seat's stored result, not from the argument. FillTableRecord
    // passes that same stored result, so the two agree there.
    record->m_UnitScore = IsSeat(chair) ? SumUnitScores(&m_HuResults[chair], 32) : 0;
    return 1;
}

int32_t CBigCardRules::FillTableRecord(TableResultRecord* record, int32_t a, int32_t b)
{
    if (!record) return 0;
    BigCardTableRecord& r = *reinterpret_cast<BigCardTableRecord*>(record);
    BigCardStateRecord& s = r.m_State;
    const int32_t chairs = std::min<int32_t>(m_ChairCount, kBigSeats);
    for (int32_t c = 0; c < chairs; ++c) {
        s.m_HandCounts[c] = CountChairCards(c);
        ListChairCards(c, s.m_Hands[c], kBigHandIds);
    }
    for (int32_t c = chairs; c < kBigSeats; ++c)
        std::fill(std::begin(s.m_Hands[c]), std::end(s.m_Hands[c]), -1);
    std::fill(std::begin(s.m_RestCards), std::end(s.m_RestCards), -1);
    s.m_RestCount = 0;
    // ApplyResult adds the meld groups when it accepts a win. A draw has no such step, so they are
    // added here, before the player results are copied. The remaining cards are listed only for
    // other endings.
    if (m_EndMode == kEndDraw) {
        for (int32_t c = 0; c < chairs; ++c) AddMeldGroups(c, &m_HuResults[c]);
    } else {
        s.m_RestCount = CollectRestCards(s.m_RestCards);
    }
    std::memset(s.m_PatternNames, 0, sizeof s.m_PatternNames);
    size_t at = 0;
    for (int32_t p = 0; p < kPatternSlots; ++p) {
        const char* name = HuPatternName(p);
        const size_t len = strnlen(name, kPatternNameBytes);
        // A name is written only if it and its separator leave at least one byte over, so the text
        // stays zero-terminated. With 16 bytes and 10 used, a name of 4 fits and a name of 5 ends
        // the list.
        if (at + len + 1 >= sizeof s.m_PatternNames) break;
        std::memcpy(s.m_PatternNames + at, name, len);
        at += len;
        if (p + 1 < kPatternSlots) s.m_PatternNames[at++] = '|';
    }
    for (int32_t c = 0; c < chairs; ++c)
        FillPlayerResultRecord(c, &r.m_Players[c], &m_HuResults[c]);
    s.m_Settlement.m_PlayerRecordCount = chairs;
    const int32_t accepted = CTileRules::FillTableRecord(record, a, b);
    // The run changes only after the player results are written, because SumUnitScores reads it as
    // it stood during the game. A draw resets it to 0, a win by the current chair takes 2 to 3,
    // and a win by another chair sets it to 1.
    if (m_EndMode & kEndDraw) m_BankerRun = 0;
    else if (m_WinnerCount != 0 && IsSeat(m_FirstWinner))
        m_BankerRun = m_FirstWinner == m_CurrentChair ? m_BankerRun + 1 : 1;
    s.m_BankerRun = m_BankerRun;
    s.m_LeaveFree = LeaveFlag(true);
    return accepted;
}
