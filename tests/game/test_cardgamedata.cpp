// The data store against the byte offsets the server's records use: fields written at their raw
// offsets are what the store's operations read; the round-start and round-end records land where
// they belong and leave the rest alone; short and over-announcing records are refused or bounded.
// The byte image of a whole table (enter reply, round start, round end) is pinned by a golden
// fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "game/cardgamedata.h"
#include "tests/rules/rules_golden.h"
#include "zel/zelframe.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, size_t at, int32_t v)
{
    ZelPutInt(b.data() + at, v);
}

constexpr size_t kStart = 0, kState = 1628, kPlayers = 3380, kAll = 4916;

void Fill(CCardGameData& store, const Bytes& b)
{
    ASSERT_LE(b.size(), static_cast<size_t>(CCardGameData::kBufferSize));
    memcpy(store.GetBuffer(), b.data(), b.size());
}

}  // namespace

TEST(CardGameData, OperationsReadTheServersOffsets)
{
    struct Field {
        size_t offset;
        int32_t value;
        std::function<int32_t(CCardGameData&)> read;
    } fields[] = {
        {kStart + 32, 7, [](CCardGameData& d) { return d.GetRoundNumber(); }},
        {kStart + 36, 50, [](CCardGameData& d) { return d.GetBaseSilver(); }},
        {kStart + 40, 2, [](CCardGameData& d) { return d.GetBaseScore(); }},
        {kStart + 44, 3, [](CCardGameData& d) { return d.GetBanker(); }},
        {kStart + 48, 4, [](CCardGameData& d) { return d.GetBankerDealCount(); }},
        {kStart + 52, 1, [](CCardGameData& d) { return d.GetCurrentChair(); }},
        {kStart + 56, 0x2101, [](CCardGameData& d) { return d.GetGameFlags(); }},
        {kStart + 72, 25, [](CCardGameData& d) { return d.GetDecisionSeconds(); }},
        {kStart + 88, 1, [](CCardGameData& d) { return d.IsForcedExitBarred(); }},
        {kStart + 156, 20, [](CCardGameData& d) { return d.GetReportSeconds(); }},
        {kStart + 160, 2, [](CCardGameData& d) { return d.GetRecordMark(); }},
        {kStart + 164, 9, [](CCardGameData& d) { return d.GetBoutNumber(); }},
        {kStart + 1356 + 8, 14, [](CCardGameData& d) { return d.GetHandCount(2); }},
        {kStart + 1584 + 4, 2, [](CCardGameData& d) { return d.GetLeaveRequestCount(1); }},
        {kState + 680, 2, [](CCardGameData& d) { return d.GetWinningChair(); }},
    };
    Bytes b(kAll, 0);
    for (const auto& f : fields) Put(b, f.offset, f.value);
    CCardGameData store;
    Fill(store, b);
    for (const auto& f : fields) EXPECT_EQ(f.read(store), f.value) << "offset " << f.offset;

    EXPECT_EQ(store.IsRoundRunning(), 1);
    EXPECT_EQ(store.GetMeldBlock(), &store.GetStartBlock()->m_MeldBlock);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(store.GetMeldBlock()) - reinterpret_cast<uint8_t*>(store.GetBuffer()), 196);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(store.GetStateBlock()) - reinterpret_cast<uint8_t*>(store.GetBuffer()), 1628);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(store.GetPlayerRecord(3)) - reinterpret_cast<uint8_t*>(store.GetBuffer()),
              3380 + 3 * 384);

    // End-mode bits of the state block, each 0 or 1.
    Put(b, kState + 0, 0x2);
    Fill(store, b);
    EXPECT_EQ(store.IsDrawnRound(), 1);
    EXPECT_EQ(store.IsWinOnDiscard(), 0);
    Put(b, kState + 0, 0x100000);
    Fill(store, b);
    EXPECT_EQ(store.IsDrawnRound(), 0);
    EXPECT_EQ(store.IsWinOnDiscard(), 1);

    // Writers.
    store.SetCurrentChair(3);
    store.SetBanker(0);
    store.SetGameFlags(0x100);
    EXPECT_EQ(ZelGetInt(static_cast<uint8_t*>(store.GetBuffer()) + 52), 3);
    EXPECT_EQ(ZelGetInt(static_cast<uint8_t*>(store.GetBuffer()) + 44), 0);
    EXPECT_EQ(store.IsRoundRunning(), 0);
    store.AddOwnLeaveRequest(1);
    EXPECT_EQ(store.GetLeaveRequestCount(1), 3);

    // Chairs outside the table read nothing and write nothing.
    EXPECT_EQ(store.GetHandCount(4), 0);
    EXPECT_EQ(store.GetHandCount(-1), 0);
    EXPECT_EQ(store.GetLeaveRequestCount(7), 0);
    store.AddOwnLeaveRequest(-1);
    EXPECT_EQ(store.GetPlayerRecord(4), nullptr);
}

TEST(CardGameData, Hands)
{
    Bytes b(kAll, 0);
    for (int i = 0; i < 32; ++i) Put(b, kStart + 1372 + 4 * i, i < 14 ? 40 + i : -1);
    for (int i = 0; i < 32; ++i) Put(b, kState + 848 + 128 * 2 + 4 * i, i);  // a full hand
    CCardGameData store;
    Fill(store, b);
    CardId hand[32];
    EXPECT_EQ(store.GetOwnHand(hand), 14);
    EXPECT_EQ(hand[0], 40);
    EXPECT_EQ(hand[13], 53);
    EXPECT_EQ(hand[14], -1);
    EXPECT_EQ(store.GetChairHand(2, hand), 32);
    EXPECT_EQ(hand[31], 31);
    EXPECT_EQ(store.GetChairHand(0, hand), 32);  // all zero: id 0 is a card, so 32 of them
    EXPECT_EQ(store.GetChairHand(4, hand), 0);
    EXPECT_EQ(hand[0], -1);
}

TEST(CardGameData, RoundStartRefreshesOnlyTheRoundFields)
{
    Bytes whole(kAll, 0);
    Put(whole, kStart + 196, 11);   // a meld of the previous round
    Put(whole, kStart + 1520, 3);   // big melds
    Put(whole, kStart + 1536, 12);  // meld points
    Put(whole, kStart + 1584, 1);   // leave requests
    Put(whole, kStart + 1608, 1);   // leave-free flag
    CCardGameData store;
    Fill(store, whole);

    Bytes round(384, 0);
    Put(round, 32, 2);    // round number
    Put(round, 44, 1);    // banker
    Put(round, 196, 15);  // banker's hand count
    Put(round, 200, 14);
    for (int i = 0; i < 32; ++i) Put(round, 212 + 4 * i, i < 15 ? 60 + i : -1);
    Put(round, 340, 77);          // card turned up
    Put(round, 344 + 4, 0x8000);  // chair 1 wins as dealt
    Put(round, 360, 2);           // zhongzhuang
    Put(round, 364, 0);           // leave-free: the scene's, not stored
    ASSERT_TRUE(store.SetStartData(round.data(), 368));

    const uint8_t* p = static_cast<uint8_t*>(store.GetBuffer());
    EXPECT_EQ(store.GetRoundNumber(), 2);
    EXPECT_EQ(store.GetBanker(), 1);
    EXPECT_EQ(store.GetHandCount(0), 15);
    CardId hand[32];
    EXPECT_EQ(store.GetOwnHand(hand), 15);
    EXPECT_EQ(ZelGetInt(p + 1500), 77);
    EXPECT_EQ(ZelGetInt(p + 1508), 0x8000);
    EXPECT_EQ(ZelGetInt(p + 1604), 2);
    // What the record does not carry keeps its value.
    EXPECT_EQ(ZelGetInt(p + 196), 11);
    EXPECT_EQ(ZelGetInt(p + 1520), 3);
    EXPECT_EQ(ZelGetInt(p + 1536), 12);
    EXPECT_EQ(store.GetLeaveRequestCount(0), 1);
    EXPECT_EQ(ZelGetInt(p + 1608), 1);

    // A record shorter than what is read changes nothing.
    Put(round, 32, 99);
    EXPECT_FALSE(store.SetStartData(round.data(), 367));
    EXPECT_EQ(store.GetRoundNumber(), 2);
    EXPECT_FALSE(store.SetStartData(nullptr, 400));
}

TEST(CardGameData, RoundEndCopiesTheAnnouncedPlayerRecordsItHolds)
{
    struct Case {
        int32_t announced;
        size_t players;  // player records the record holds
        int32_t copied;
    } cases[] = {
        {4, 4, 4}, {2, 4, 2}, {9, 4, 4}, {-3, 4, 0}, {4, 2, 2}, {4, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes end(1752 + c.players * 384 + 100, 0);  // a partial record after the whole ones
        Put(end, 724, c.announced);
        Put(end, 1712, 5);  // zhongzhuang
        for (size_t i = 0; i < c.players; ++i) Put(end, 1752 + 384 * i, 100 + static_cast<int32_t>(i));
        CCardGameData store;
        Bytes before(kAll, 0);
        for (int i = 0; i < 4; ++i) Put(before, kPlayers + 384 * i, -7);
        Fill(store, before);
        ASSERT_TRUE(store.SetStateData(end.data(), end.size()));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(store.GetPlayerRecord(i)->m_Chair, i < c.copied ? 100 + i : -7)
                << "announced " << c.announced << ", held " << c.players << ", chair " << i;
        EXPECT_EQ(ZelGetInt(static_cast<uint8_t*>(store.GetBuffer()) + 1604), 5);
    }
    CCardGameData store;
    Bytes shortEnd(1751, 1);
    EXPECT_FALSE(store.SetStateData(shortEnd.data(), shortEnd.size()));
    EXPECT_EQ(store.GetStateBlock()->m_RestCount, 0);
}

TEST(CardGameData, ClearKeepsTheViewPermission)
{
    CCardGameData store;
    EXPECT_EQ(store.m_ViewPermission, 0);
    store.m_ViewPermission = 1;
    Bytes b(kAll, 0x5A);
    Fill(store, b);
    store.Clear();
    const uint8_t* p = static_cast<uint8_t*>(store.GetBuffer());
    for (int i = 0; i < CCardGameData::kBufferSize; ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(store.m_ViewPermission, 1);
}

// A table as the server's records carry it, built through the shared layouts by field name; the
// golden text pins every byte at its offset, so a field that moves in a layout shows here.
TEST(CardGameData, TableRecordsArePinnedByTheirGoldenBytes)
{
    GoldenFile golden("gamedata_store");
    GameDataBlocks blocks;
    memset(&blocks, 0, sizeof blocks);
    GameStartBlock& s = blocks.m_Start;
    s.m_Status.m_Tile.m_GamesCounter = 3;
    s.m_Status.m_Tile.m_SilverStake = 100;
    s.m_Status.m_Tile.m_ScoreStake = 10;
    s.m_Status.m_Tile.m_CurrentChair = 2;
    s.m_Status.m_Tile.m_BankerStreak = 1;
    s.m_Status.m_Tile.m_ActiveChair = 2;
    s.m_Status.m_Tile.m_State = kGameFlagRunning | kGameFlagDiscard | kGameFlagOpened;
    s.m_Status.m_Tile.m_ThrowWait = 25;
    s.m_Status.m_Tile.m_ResponseWait = 20;
    s.m_Status.m_Tile.m_RecordMark = 2;
    s.m_Status.m_BoutNumber = 4;
    s.m_MeldBlock.m_Melds[1][0] = MeldRecord{{5, 15, 25, -1}, 1, kMeldTypeChi, 3};
    s.m_MeldBlock.m_MeldCounts[1] = 1;
    s.m_MeldBlock.m_InPlayChair = -1;
    s.m_MeldBlock.m_InPlayCard = -1;
    for (int c = 0; c < 4; ++c) s.m_HandCounts[c] = c == 2 ? 15 : 14;
    for (int i = 0; i < 32; ++i) s.m_Hand[i] = i < 14 ? 2 * i : -1;
    s.m_DealCard = -1;
    s.m_TotalScores[0] = -20;
    s.m_TotalScores[2] = 20;
    s.m_LeaveRequests[3] = 1;
    s.m_LeaveFree = 1;
    GameStateBlock& e = blocks.m_State;
    e.m_Settlement.m_Cards.m_Table.m_EndMode = kGameEndOnPlayedCard;
    e.m_Settlement.m_Cards.m_Table.m_SilverChanges[0] = -100;
    e.m_Settlement.m_Cards.m_Table.m_SilverChanges[2] = 100;
    e.m_Settlement.m_Won[2] = 1;
    e.m_Settlement.m_Loser = 0;
    e.m_Settlement.m_FirstWinner = 2;
    e.m_Settlement.m_PlayerRecordCount = 4;
    e.m_RestCount = 3;
    for (int i = 0; i < kBigRestIds; ++i) e.m_RestCards[i] = i < 3 ? 70 + i : -1;
    e.m_BankerRun = 1;
    memcpy(e.m_PatternNames, "\xcb\xb3\xba\xfa|\xc6\xdf\xb6\xd4", 9);  // 顺胡|七对
    for (int c = 0; c < 4; ++c) blocks.m_Players[c].m_Chair = c;
    blocks.m_Players[2].m_Scores[1 + kPatternShun] = 6;  // pattern p at 240 + 4p
    golden.Check("enter reply", &blocks, sizeof blocks);

    CCardGameData store;
    memcpy(store.GetBuffer(), &blocks, sizeof blocks);
    EXPECT_EQ(store.GetBanker(), 2);
    EXPECT_EQ(store.GetBaseSilver(), 100);
    EXPECT_EQ(store.IsWinOnDiscard(), 1);
    EXPECT_EQ(store.GetWinningChair(), 2);
    CardId hand[32];
    EXPECT_EQ(store.GetOwnHand(hand), 14);
}
