// The tile rules layer's parts of the table records: the status record, the meld block, the
// snapshot, the settlement record, and the automatic discard request.
#include <algorithm>
#include <cstring>

#include "rules/tilerules.h"

// Copies the table's state into flat records for callers outside the rules. The fills reset their
// own part of a record before writing it, so seats and slots not in use read as 0 or -1. The
// snapshot and settlement records arrive through a base pointer and are cast to the wider tile
// types, so the buffer must have the size the matching size method returns. CCardRules fills its
// share first for the snapshot and last for the settlement. The snapshot embeds the meld block,
// which cuts lists that are too long.
void CTileRules::FillStatusFields(TileStatusRecord* r)
{
    for (int32_t c = 0; c < kTableMaxChairs; ++c) r->m_ChairFlags[c] = m_ChairFlags[c];
    r->m_GamesCounter = m_GamesCounter;
    r->m_SilverStake = m_SilverStake;
    r->m_ScoreStake = m_ScoreStake;
    r->m_CurrentChair = m_CurrentChair;
    r->m_BankerStreak = m_BankerStreak;
    r->m_ActiveChair = GetActiveChair();
    r->m_State = m_State;
    r->m_FirstDealChair = m_FirstDealChair;
    r->m_LeadChair = m_LeadChair;
    r->m_ThrowWait = m_ThrowWait;
    r->m_ParamA = m_ParamA;
    r->m_ParamB = m_ParamB;
    r->m_AllHave4 = m_AllHave4;
    r->m_AllHave4000 = m_AllHave4000;
    std::copy(std::begin(m_Dice), std::end(m_Dice), r->m_Dice);
    r->m_AnyChairFlag = m_AnyChairFlag;
    // The rule bit forbids chi while the record says whether it is allowed, hence the swapped
    // values.
    r->m_ChiAllowed = (m_RuleFlags & kRuleNoChiOption) ? 0 : 1;
    r->m_Rule20000000 = (m_RuleFlags & 0x20000000u) ? 1 : 0;
    r->m_Rule40000000 = (m_RuleFlags & 0x40000000u) ? 1 : 0;
    r->m_Rule80000000 = (m_RuleFlags & 0x80000000u) ? 1 : 0;
    r->m_WallStart = m_WallStart;
    r->m_IndicatorPos = m_IndicatorPos;
    r->m_Wild1 = m_Wild1;
    r->m_Wild2 = m_Wild2;
    // The wall is read only once an indicator position is set; until then the record shows -1, no
    // card.
    r->m_IndicatorCard = m_IndicatorPos >= 0 ? GetCardIdAt(m_IndicatorPos) : -1;
    r->m_BackTaken = m_BackTaken;
    r->m_DrawPos = m_DrawPos;
    r->m_ResponseWait = m_ResponseWait;
    r->m_RecordMark = kTileRecordMark;
}

// The record is cleared first, so m_BankerHu reads 0 unless the test below sets it.
int32_t CTileRules::FillStatusRecord(TileStatusRecord* record, int32_t)
{
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    FillStatusFields(record);
    // Tests the current chair's hand as held. GetHuMask treats the first card as drawn, takes it
    // out of the counts and asks whether it completes the rest, so there is no need to know which
    // card came last.
    if ((m_State & kStatePlaying) && GetHuMask(m_CurrentChair, GetFirstChairCard(m_CurrentChair)) == kOpHu)
        record->m_BankerHu = kOpHu;
    return 1;
}

// Zero is right for the counts but not for the cards: card id 0 passes as a real card in this
// layer, so card slots and meld chairs are set to -1 after the clearing.
int32_t CTileRules::FillMeldRecord(TileMeldBlock* record, int32_t)
{
    if (!record) return 0;
    std::memset(record, 0, sizeof *record);
    for (TileMeldArea& area : record->m_Melds)
        for (auto& seat : area.m_Records)
            for (MeldRecord& m : seat) {
                std::fill(std::begin(m.m_Cards), std::end(m.m_Cards), -1);
                m.m_Chair = -1;
            }
    for (auto& list : record->m_Discards) std::fill(std::begin(list), std::end(list), -1);
    for (auto& list : record->m_Flowers) std::fill(std::begin(list), std::end(list), -1);
    // Bounded by the record's seats as well as the table's; seats beyond the chair count keep
    // their empty presets.
    for (int32_t s = 0; s < m_ChairCount && s < kTileSeats; ++s) {
        for (int32_t k = 0; k < kMeldKinds; ++k) {
            const MeldArray& melds = m_Melds[k][s];
            // The count written is the cut one, so it matches what was copied. With room for 4
            // records, a seat with 5 melds shows its first 4 and a count of 4.
            const int32_t n = std::min<int32_t>(static_cast<int32_t>(melds.size()), kMeldBlockRecords);
            std::copy(melds.begin(), melds.begin() + n, record->m_Melds[k].m_Records[s]);
            record->m_Melds[k].m_Counts[s] = n;
        }
        // Discards are appended as they are thrown, so a list that is too long loses its newest
        // cards here.
        const int32_t d = std::min<int32_t>(static_cast<int32_t>(m_Discards[s].size()), kMeldBlockCards);
        std::copy(m_Discards[s].begin(), m_Discards[s].begin() + d, record->m_Discards[s]);
        record->m_DiscardCounts[s] = d;
        const int32_t f = std::min<int32_t>(static_cast<int32_t>(m_Flowers[s].size()), kMeldBlockCards);
        std::copy(m_Flowers[s].begin(), m_Flowers[s].begin() + f, record->m_Flowers[s]);
        record->m_FlowerCounts[s] = f;
    }
    return 1;
}

// Callers size the buffer with this; FillResultRecord writes a whole TileSnapshotRecord into it.
int32_t CTileRules::GetResultRecordSize() { return static_cast<int32_t>(sizeof(TileSnapshotRecord)); }

int32_t CTileRules::FillResultRecord(TableStateRecord* record, int32_t size, int32_t viewer, int32_t hide)
{
    // The base part comes first, and if it refuses, the tile fields stay untouched.
    if (!CCardRules::FillResultRecord(record, size, viewer, hide)) return 0;
    TileSnapshotRecord& r = *reinterpret_cast<TileSnapshotRecord*>(record);
    r.m_ResponseWait = m_ResponseWait;
    r.m_TileParam = m_TileParam;
    r.m_FanRules = m_FanRules;
    r.m_FanRules2 = m_FanRules2;
    r.m_Reserved[0] = m_TileReserved[0];
    r.m_Reserved[1] = m_TileReserved[1];
    r.m_AnyChairFlag = m_AnyChairFlag;
    r.m_BankerStreak = m_BankerStreak;
    r.m_Wild2 = m_Wild2;
    r.m_FrontTaken = m_FrontTaken;
    r.m_BackTaken = m_BackTaken;
    r.m_DrawPos = m_DrawPos;
    // The copied length is that of the member array here and below, so the record's arrays must be
    // at least as long.
    std::copy(std::begin(m_ClaimMask), std::end(m_ClaimMask), r.m_ClaimMask);
    std::copy(std::begin(m_SeatFlags), std::end(m_SeatFlags), r.m_SeatFlags);
    r.m_RobCard = m_RobCard;
    r.m_RobMaker = m_RobMaker;
    r.m_RobFrom = m_RobFrom;
    std::copy(std::begin(m_WildDiscards), std::end(m_WildDiscards), r.m_WildDiscards);
    r.m_WildStreakSeat = m_WildStreakSeat;
    r.m_WildStreakCount = m_WildStreakCount;
    r.m_QuadChain = m_QuadChain;
    std::memcpy(r.m_PengFrom, m_PengFrom, sizeof m_PengFrom);
    std::memcpy(r.m_ChiFrom, m_ChiFrom, sizeof m_ChiFrom);
    std::memcpy(r.m_QuadFrom, m_QuadFrom, sizeof m_QuadFrom);
    FillMeldRecord(&r.m_MeldBlock, 0);
    return 1;
}

int32_t CTileRules::GetTableRecordSize() { return static_cast<int32_t>(sizeof(TileSettlementRecord)); }

// Starts with the tile part, then asks for the next banker, and leaves the remaining words to
// CCardRules at the end.
int32_t CTileRules::FillTableRecord(TableResultRecord* record, int32_t a, int32_t b)
{
    if (!record) return 0;
    TileSettlementRecord& r = *reinterpret_cast<TileSettlementRecord*>(record);
    // The tile part (580 to 703) is written whole; the card rules' words (560) and the tail
    // (704 on) belong to the caller and the classes above.
    std::memset(r.m_ExposedQuads, 0,
                offsetof(TileSettlementRecord, m_Unused704) - offsetof(TileSettlementRecord, m_ExposedQuads));
    for (int32_t s = 0; s < m_ChairCount && s < kTileSeats; ++s) {
        r.m_ExposedQuads[s] = static_cast<int32_t>(m_Melds[kMeldExposedQuad][s].size());
        r.m_ConcealedQuads[s] = static_cast<int32_t>(m_Melds[kMeldConcealedQuad][s].size());
        r.m_AddedQuads[s] = static_cast<int32_t>(m_Melds[kMeldAddedQuad][s].size());
        r.m_Flowers[s] = static_cast<int32_t>(m_Flowers[s].size());
        r.m_HuScore[s] = m_HuScore[s];
        // A winner is known by a positive score; 0 or less counts as not having won.
        r.m_Won[s] = m_HuScore[s] > 0 ? 1 : 0;
    }
    r.m_Loser = m_Loser;
    r.m_FirstWinner = m_FirstWinner;
    r.m_WinningCard = m_WinningCard;
    r.m_BankerStreak = m_BankerStreak;
    r.m_WinnerCount = m_WinnerCount;
    // Called once the seat and winner fields are in place, because it is handed this record. The
    // CCardRules part has not been filled at this point.
    r.m_NextBanker = GetNextBanker(record);
    return CCardRules::FillTableRecord(record, a, b);
}

// The caller sets the chair in the request header beforehand. The request then names that chair's
// first card and no other.
int32_t CTileRules::FillAutoDiscard(DiscardRequest* request)
{
    if (!request) return 0;
    std::fill(std::begin(request->m_Cards), std::end(request->m_Cards), -1);
    // A bad seat leaves a request with no cards and a count of 0, besides the 0 returned.
    if (!CheckSeat(request->m_Header.m_Chair, "FillAutoDiscard")) {
        request->m_CardCount = 0;
        return 0;
    }
    request->m_Cards[0] = GetFirstChairCard(request->m_Header.m_Chair);
    request->m_CardCount = 1;
    request->m_OwnDiscard = 1;
    return 1;
}
