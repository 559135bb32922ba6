/*
 * Copies round records into one block of memory and answers questions about it by chair. The two
 * setters check the length first, so a refused record leaves the previous data standing. Nothing
 * is reset between records: what a record doesn't cover keeps its old value until Clear. A
 * client's own hand is read from the start block, the hands by chair from the state block.
 */
#include "game/cardgamedata.h"

#include <cstring>

#include "zel/zellog.h"

// GetBuffer exposes the store as raw memory, so its order and size must hold exactly: 1628 + 1752
// + 1536 = 4916.
static_assert(offsetof(GameDataBlocks, m_Start) == 0, "the store begins with the game-start block");
static_assert(CCardGameData::kBufferSize == 1628 + 1752 + 4 * 384, "the whole game data is 4916 bytes");

namespace {

bool IsChair(int32_t chair)
{
    return chair >= 0 && chair < kGameChairs;
}

// All ids are copied, but counting stops at the first -1: 5, 9, -1, 7 gives 2. Without a -1 the
// result is kBigHandIds.
int32_t CopyHand(const CardId* hand, CardId out[32])
{
    memcpy(out, hand, sizeof(CardId) * kBigHandIds);
    int32_t n = 0;
    while (n < kBigHandIds && out[n] != -1) ++n;
    return n;
}

}  // namespace

CCardGameData::CCardGameData() : m_ViewPermission(0)
{
    memset(&m_Blocks, 0, sizeof m_Blocks);
}

CCardGameData::~CCardGameData() = default;

bool CCardGameData::SetStartData(const uint8_t* record, size_t length)
{
    if (!record || length < static_cast<size_t>(kRoundStartReadBytes)) {
        ZelLog::Printf("round-start record of %u bytes dropped (needs %d)", static_cast<unsigned>(length),
                       kRoundStartReadBytes);
        return false;
    }
    uint8_t* start = reinterpret_cast<uint8_t*>(&m_Blocks.m_Start);
    // Offsets in the table count bytes from the start of each side; fields it doesn't list stay
    // unchanged.
    for (const RoundStartCopy& c : kRoundStartCopies)
        memcpy(start + c.to, record + c.from, static_cast<size_t>(c.size));
    return true;
}

bool CCardGameData::SetStateData(const uint8_t* record, size_t length)
{
    constexpr size_t kState = sizeof(GameStateBlock);
    constexpr size_t kPlayer = sizeof(GamePlayerRecord);
    if (!record || length < kState) {
        ZelLog::Printf("round-end record of %u bytes dropped (needs %u)", static_cast<unsigned>(length),
                       static_cast<unsigned>(kState));
        return false;
    }
    // Copied before the players because the announced count lies inside this block.
    memcpy(&m_Blocks.m_State, record, kState);
    int32_t announced = m_Blocks.m_State.m_Settlement.m_PlayerRecordCount;
    // Limits the count to the array: -3 becomes 0, 9 becomes 4.
    int32_t count = announced < 0 ? 0 : announced > kGameChairs ? kGameChairs : announced;
    // Whole records only: 2552 bytes leave 800 after the state block, which holds 2, so an
    // announced 4 is cut to 2.
    const size_t held = (length - kState) / kPlayer;
    if (static_cast<size_t>(count) > held) {
        ZelLog::Printf("round-end record announces %d player records and holds %u", announced,
                       static_cast<unsigned>(held));
        count = static_cast<int32_t>(held);
    }
    memcpy(m_Blocks.m_Players, record + kState, static_cast<size_t>(count) * kPlayer);
    m_Blocks.m_Start.m_BankerRun = m_Blocks.m_State.m_BankerRun;
    return true;
}

int32_t CCardGameData::GetOwnHand(CardId out[32])
{
    return CopyHand(m_Blocks.m_Start.m_Hand, out);
}

int32_t CCardGameData::GetChairHand(int32_t chair, CardId out[32])
{
    if (!IsChair(chair)) {
        // Filled with -1 so that a caller who ignores the count still finds an empty hand.
        for (int i = 0; i < kBigHandIds; ++i) out[i] = -1;
        return 0;
    }
    return CopyHand(m_Blocks.m_State.m_Hands[chair], out);
}

int32_t CCardGameData::GetHandCount(int32_t chair)
{
    return IsChair(chair) ? m_Blocks.m_Start.m_HandCounts[chair] : 0;
}

void CCardGameData::Clear()
{
    memset(&m_Blocks, 0, sizeof m_Blocks);
}

int32_t CCardGameData::GetLeaveRequestCount(int32_t chair) const
{
    return IsChair(chair) ? m_Blocks.m_Start.m_LeaveRequests[chair] : 0;
}

void CCardGameData::AddOwnLeaveRequest(int32_t chair)
{
    if (IsChair(chair)) ++m_Blocks.m_Start.m_LeaveRequests[chair];
}

GamePlayerRecord* CCardGameData::GetPlayerRecord(int32_t chair)
{
    return IsChair(chair) ? &m_Blocks.m_Players[chair] : nullptr;
}
