// The game's rules: settings, waits, leaving, bouts and the records for the players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "rules_bigcard_util.h"
#include "zel/zelframe.h"

using namespace bigtest;

namespace {

// Builds the start settings shared by the tests that deal through StartGame. Both game limits take
// the same large number in one chained assignment, so they cannot drift apart when it is edited.
TableStartParams StartParams()
{
    TableStartParams p;
    p.m_PlayerGamesLimit = p.m_TableGamesLimit = 1000000;
    // 1 << 30 is the largest power of two a 32-bit signed int holds; one more shift would no
    // longer fit.
    p.m_MaxScore = 1 << 30;
    p.m_SilverBase = 1;
    return p;
}

// Fills the record twice, into a cleared buffer and one full of another byte: the same bytes
// both times, so no byte of the record is left as the buffer held it.
template <typename Fill>
::testing::AssertionResult FillsEveryByte(size_t size, Fill fill)
{
    // A byte the filler skips stays 0 in a and 0xA5 in b, so the two buffers differ at its offset.
    // The filler must give the same output on both calls: a value that changes between them would
    // be reported as stale too.
    std::vector<uint8_t> a(size, 0), b(size, 0xA5);
    fill(a.data());
    fill(b.data());
    for (size_t k = 0; k < size; ++k)
        if (a[k] != b[k]) return ::testing::AssertionFailure() << "byte " << k << " is stale";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(BigCardRecords, SettingsAreReadPerGameWithDefaults)
{
    ClockGuard clock;
    const std::string path = ::testing::TempDir() + "bigcard_settings.ini";
    {
        std::ofstream f(path);
        // Sections are named after the setting and keys after the game number, so 8=1 belongs to
        // game 8 and must not reach either table below.
        f << "[leastbout]\n7=3\n[throwwait]\n7=11\n[pgchwait]\n7=9\n8=1\n";
    }
    // The first argument, 7, is the number looked up as the key in each section; it finds 3, 11
    // and 9.
    CBigCardRules t(7, 1, 1, 4, 0, 0, 3, CBigCardRules::GameCardParams(), CBigCardRules::GameTileParams());
    // The path is handed over first, then PrepareGame runs, and the settings are read back after
    // that. Keep this order.
    t.SetSettingsFile(path);
    t.PrepareGame();
    EXPECT_EQ(t.GetLeastBout(), 3);
    EXPECT_EQ(t.GetThrowWait(), 11);
    EXPECT_EQ(t.GetResponseWait(), 9);
    // Game 5 has no key in any section, so the same file leaves it with the defaults: least bout
    // 0, throw wait 25, answer wait 20.
    CBigCardRules other(5, 1, 1, 4, 0, 0, 3, CBigCardRules::GameCardParams(), CBigCardRules::GameTileParams());
    other.SetSettingsFile(path);
    other.PrepareGame();
    EXPECT_EQ(other.GetLeastBout(), 0);
    EXPECT_EQ(other.GetThrowWait(), 25);
    EXPECT_EQ(other.GetResponseWait(), 20);
    // The file has a fixed name in the temporary directory, so it would stay behind for later runs
    // if it were not removed.
    std::remove(path.c_str());
}

TEST(BigCardRecords, WaitsUseThePlayAndTheAnswerTimes)
{
    ClockGuard clock;
    auto t = NewTable(0);
    t->SetActiveChair(1);
    // Clock steps are milliseconds: 22000 is below the 25 s plus 2 s of grace, 27000 in all, that
    // a play may take.
    clock.Advance(22000);
    EXPECT_EQ(t->IsWaitTimedOut(0), 0) << "25 s to play a card, 2 s of grace";
    EXPECT_EQ(t->IsClaimTimeUp(0, nullptr), 1) << "no seat holds an option: up at once";
    // Once a seat holds an option there is somebody to wait for, so the same 22000 ms that counted
    // as up a moment ago are now still running.
    t->SetMask(2, kBigOptPeng | kBigOptAny);
    int32_t elapsed = 0;
    EXPECT_EQ(t->IsClaimTimeUp(0, &elapsed), 0);
    EXPECT_EQ(elapsed, 22000);
    // This makes 23000 ms in all. The claim time runs out somewhere after 22000 and no later than
    // here, well before the time for playing a card does.
    clock.Advance(1000);
    EXPECT_EQ(t->IsClaimTimeUp(0, &elapsed), 1);
    // The total is now exactly 27000 ms. Reaching the limit is not yet a time-out; it has to be
    // passed.
    clock.Advance(4000);
    EXPECT_EQ(t->IsWaitTimedOut(0), 0);
    EXPECT_EQ(t->IsTurnLongOverdue(), 0);
    // With 28001 ms gone, both the ordinary time-out and the long overdue check report the turn.
    clock.Advance(1001);
    EXPECT_EQ(t->IsWaitTimedOut(0), 1);
    EXPECT_EQ(t->IsTurnLongOverdue(), 1);
    EXPECT_EQ(t->GetTimedOutChair(1, 1), 1) << "the active chair itself";
    EXPECT_EQ(t->GetTimedOutChair(3, 1), 1) << "a game runs: the active chair";
}

TEST(BigCardRecords, LeavingAndTheLeaveFlags)
{
    auto t = NewTable(0);
    t->SetLeastBout(3);
    // Three games meet the least bout of 3, so the refusal below comes from the running game and
    // not from the count.
    t->SetGames(3);
    EXPECT_EQ(t->CanLeaveFreely(), 0) << "a game runs";
    EXPECT_EQ(t->IsLeavingPenalised(0, 0), 1);
    BigCardStartRecord start;
    t->FillStartRecord(&start, sizeof start, 0, 0);
    EXPECT_EQ(start.m_LeaveFree, 0);
    // Clearing the state word ends the running game, which leaves the game count to decide: 3 of 3
    // is enough, while 2 of 3 below is not.
    t->SetStateWord(0);
    EXPECT_EQ(t->CanLeaveFreely(), 1);
    EXPECT_EQ(t->IsLeavingPenalised(0, 0), 0);
    t->SetGames(2);
    EXPECT_EQ(t->CanLeaveFreely(), 0);
    EXPECT_EQ(t->IsLeavingPenalised(0, 0), 1);
    // The penalty comes back as a negative amount, ready to be added to a score: 7 gives -7.
    EXPECT_EQ(t->GetEscapePenalty(7), -7);
}

// The three advances build on each other, since the table keeps the number it returns: 10 + 1
// wraps round to 1, 1 + 0 stays 1, and 1 + 4 gives 5.
TEST(BigCardRecords, BoutNumberRunsOneToTen)
{
    auto t = NewTable(0);
    BigCardTableRecord record = {};
    t->SetBout(10);
    record.m_State.m_Settlement.m_Cards.m_BoutIncrement = 1;
    // The pointer names the inner table part, but the increment lies in the card part around it.
    // The argument must therefore point into a whole record, not at a table part standing alone.
    EXPECT_EQ(t->AdvanceBoutNumber(&record.m_State.m_Settlement.m_Cards.m_Table, 0), 1);
    record.m_State.m_Settlement.m_Cards.m_BoutIncrement = 0;
    EXPECT_EQ(t->AdvanceBoutNumber(&record.m_State.m_Settlement.m_Cards.m_Table, 0), 1);
    record.m_State.m_Settlement.m_Cards.m_BoutIncrement = 4;
    EXPECT_EQ(t->AdvanceBoutNumber(&record.m_State.m_Settlement.m_Cards.m_Table, 0), 5);
    // Both ends of the accepted range count as inside; the codes one below and one above are
    // refused.
    EXPECT_EQ(t->IsGameMessageSubCode(19840324), 1);
    EXPECT_EQ(t->IsGameMessageSubCode(19840342), 1);
    EXPECT_EQ(t->IsGameMessageSubCode(19840323), 0);
    EXPECT_EQ(t->IsGameMessageSubCode(19840343), 0);
    EXPECT_EQ(t->GetStakeMultiplier(), 0);
}

TEST(BigCardRecords, StartAndDealRecordsOfADealtTable)
{
    ClockGuard clock;
    auto t = std::make_unique<BigRules>();
    t->SeatPlayers();
    int32_t chair = 0;
    ASSERT_EQ(t->StartGame(&chair, StartParams()), kStartOk);
    // Straight after the start the current chair is the banker, the one chair dealt a fifteenth
    // card.
    const int32_t banker = t->GetCurrentChair();
    for (int32_t viewer = 0; viewer < 4; ++viewer) {
        EXPECT_TRUE(FillsEveryByte(sizeof(BigCardDealRecord),
                                   [&](uint8_t* p) { t->FillPlayerRecord(p, sizeof(BigCardDealRecord), viewer, 0); }));
        EXPECT_TRUE(FillsEveryByte(sizeof(BigCardStartRecord),
                                   [&](uint8_t* p) { t->FillStartRecord(p, sizeof(BigCardStartRecord), viewer, 0); }));
        BigCardDealRecord deal;
        t->FillPlayerRecord(&deal, sizeof deal, viewer, 0);
        EXPECT_EQ(deal.m_Status.m_Tile.m_RecordMark, 2);
        EXPECT_EQ(deal.m_Status.m_Tile.m_CurrentChair, banker);
        EXPECT_EQ(deal.m_Status.m_BoutNumber, 1);
        EXPECT_EQ(deal.m_Status.m_Tile.m_BankerHu, 0) << "offset 60 is not written";
        EXPECT_EQ(deal.m_HandCounts[banker], 15);
        EXPECT_EQ(deal.m_HandCounts[(banker + 1) % 4], 14);
        // Hands are lists closed by -1. With at most 15 cards in 32 slots, the slot at index n
        // checked below exists and must hold the closing mark.
        const int32_t n = CountValidIds(deal.m_Hand, 32);
        EXPECT_EQ(n, viewer == banker ? 15 : 14);
        EXPECT_EQ(deal.m_Hand[n], -1);
        for (int32_t k = 0; k < n; ++k) EXPECT_EQ(t->GetCardOwner(deal.m_Hand[k]), viewer);
        // The deal hands out 15 + 3 * 14 = 57 cards, so position 56, counted from 0, is the 57th
        // card.
        EXPECT_EQ(deal.m_DealCard, t->GetCardIdAt(56));
        EXPECT_EQ(deal.m_LeaveFree, 1);
        BigCardDealRecord hidden;
        // The last argument 1 hides the hand even from the chair that owns it.
        t->FillPlayerRecord(&hidden, sizeof hidden, viewer, 1);
        EXPECT_EQ(CountValidIds(hidden.m_Hand, 32), 0);
    }
    BigCardStartRecord start;
    t->FillStartRecord(&start, sizeof start, banker, 0);
    EXPECT_EQ(start.m_HandCounts[banker], 15);
    EXPECT_EQ(CountValidIds(start.m_Hand, 32), 15);
    EXPECT_EQ(start.m_DealCard, -1);
    EXPECT_EQ(start.m_MeldBlock.m_InPlayCard, -1);
    EXPECT_EQ(start.m_MeldBlock.m_Melds[0][0].m_Cards[0], -1);
    EXPECT_EQ(start.m_MeldBlock.m_Shown[1][0], -1);
    // A buffer too small is refused with 0. The 32 hand slots alone need more than these 100
    // bytes.
    uint8_t small[100];
    EXPECT_EQ(t->FillStartRecord(small, sizeof small, 0, 0), 0);
    EXPECT_EQ(t->FillPlayerRecord(small, sizeof small, 0, 0), 0);
}

TEST(BigCardRecords, TheMeldBlockShowsMeldsShownCardsAndTheCardInPlay)
{
    auto t = NewTable(0);
    t->Give(1, {Small(8, 0), Small(8, 1), Small(8, 2), Capital(1), Capital(2)});
    t->LayKan(1, Small(8, 0));
    // Chair 2 gets two copies of capital 1, so the third copy that chair 0 plays next offers it a
    // peng.
    t->Give(2, {Capital(1, 1), Capital(1, 2), Capital(3)});
    t->PlayShown(0, Capital(1, 3));
    // The claim masks are worked out here, after the card is in play; the block filled below
    // copies them.
    t->OnCardThrown();
    BigCardMeldBlock b;
    EXPECT_TRUE(
        FillsEveryByte(sizeof b, [&](uint8_t* p) { t->FillGameMeldBlock(reinterpret_cast<BigCardMeldBlock*>(p)); }));
    t->FillGameMeldBlock(&b);
    EXPECT_EQ(b.m_MeldCounts[1], 1);
    EXPECT_EQ(b.m_Melds[1][0].m_Type, kMeldTypeKan);
    EXPECT_EQ(b.m_Melds[1][0].m_Chair, 0);
    // Chair 1 has one meld, so its slot 1 is unused and must read -1 rather than hold leftovers.
    EXPECT_EQ(b.m_Melds[1][1].m_Cards[0], -1);
    EXPECT_EQ(b.m_ShownCounts[0], 1);
    EXPECT_EQ(b.m_Shown[0][0], Capital(1, 3));
    EXPECT_EQ(b.m_InPlayChair, 0);
    EXPECT_EQ(b.m_InPlayCard, Capital(1, 3));
    EXPECT_EQ(b.m_ClaimMasks[2], kBigOptPeng | kBigOptAny);
    TileMeldBlock tile;
    t->FillMeldRecord(&tile, 0);
    // Both ways of filling the block must give the same bytes. Comparing raw memory works because
    // the check above showed that no byte, padding included, is left unwritten.
    EXPECT_EQ(std::memcmp(&tile, &b, sizeof b), 0);
}

TEST(BigCardRecords, TheSettlementOfAWinAndOfADrawnGame)
{
    ClockGuard clock;
    auto t = std::make_unique<BigRules>();
    t->SeatPlayers();
    int32_t chair = 0;
    ASSERT_EQ(t->StartGame(&chair, StartParams()), kStartOk);
    const int32_t banker = t->GetCurrentChair();
    // A drawn game: every chair's melds become groups, no rest cards are listed.
    t->SetEndFlags(kEndDraw);
    // The buffer takes its size from the table itself and starts full of 0xA5, so that words the
    // settlement leaves alone can be recognised.
    std::vector<uint8_t> buffer(static_cast<size_t>(t->GetTableRecordSize()), 0xA5);
    ASSERT_EQ(t->GetTableRecordSize(), 3288);
    TableResultRecord* record = reinterpret_cast<TableResultRecord*>(buffer.data());
    ASSERT_EQ(t->SettleGame(record, 0, 0, 0, nullptr), 1);
    BigCardTableRecord r;
    std::memcpy(&r, buffer.data(), sizeof r);
    // A word counts as stale when all four of its bytes kept the fill. A real amount of
    // -1515870811 would look the same, but no such score arises here.
    for (size_t k = 0; k + 4 <= buffer.size(); k += 4)
        EXPECT_NE(ZelGetInt(buffer.data() + k), static_cast<int32_t>(0xA5A5A5A5)) << "stale word at " << k;
    EXPECT_EQ(r.m_State.m_Settlement.m_Cards.m_Table.m_EndMode, kEndDraw);
    EXPECT_EQ(r.m_State.m_RestCount, 0);
    EXPECT_EQ(r.m_State.m_RestCards[0], -1);
    EXPECT_EQ(r.m_State.m_BankerRun, 0);
    EXPECT_EQ(r.m_State.m_Settlement.m_PlayerRecordCount, 4);
    // The turn runs downwards through the chairs, so three up modulo 4 is the next chair in turn:
    // banker 0 hands over to chair 3.
    EXPECT_EQ(r.m_State.m_Settlement.m_NextBanker, (banker + 3) % 4);
    EXPECT_EQ(r.m_State.m_HandCounts[banker], 15);
    // The names: fifteen, each followed by '|', then 16 more separators.
    const std::string names(r.m_State.m_PatternNames);
    // The 129 bytes hold 31 separators, 15 behind the names and 16 more, which leaves 98 bytes for
    // the names.
    EXPECT_EQ(names.size(), 129u);
    EXPECT_EQ(std::count(names.begin(), names.end(), '|'), 31);
    // Five bytes cover two characters and the bar, so each character takes two bytes. The literal
    // matches only if the source is compiled in that same encoding.
    EXPECT_EQ(names.substr(0, 5), std::string("顺胡|"));
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(r.m_Players[c].m_Chair, c);
    EXPECT_EQ(t->GetLastScore(0), r.m_State.m_Settlement.m_Cards.m_Table.m_SilverChanges[0]);
}

TEST(BigCardRecords, RestCardsAndCardsOwned)
{
    auto t = NewTable(0);
    // One slot more than the 23 cards the list is cut to.
    CardId rest[24];
    EXPECT_EQ(t->CollectRestCards(rest), 23) << "more than 23 wall cards are cut and logged";
    // Giving away ids 0 to 77 leaves 78 and 79 in the wall, so the rest list shrinks to two.
    for (CardId id = 0; id < 78; ++id) t->Give(id % 4, id);
    EXPECT_EQ(t->CollectRestCards(rest), 2);
    EXPECT_EQ(rest[0], 78);
    CardId owned[32];
    // Chair 1 was given the ids 1, 5, 9 up to 77, which makes 20, listed in ascending order.
    EXPECT_EQ(t->ListCardsOwnedBy(1, owned, 32), 20);
    EXPECT_EQ(owned[0], 1);
    EXPECT_EQ(owned[1], 5);
}
