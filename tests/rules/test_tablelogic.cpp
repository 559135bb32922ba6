// The table logic: users and chairs, the start checks, think time, teams, the end of a game and
// the state record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rules/tablelogic.h"
#include "rules_golden.h"
#include "rules_table_util.h"

using namespace tabletest;

namespace {

// Checks CTableLogic through its public calls and through the state record it fills. Each test
// builds its own table, usually seats users on it (the user on chair c has id 100 + c), and lets
// time pass with Advance, in milliseconds, so elapsed times can be compared exactly. StartGame
// opens a game and EndGame closes it; the start tests take parameters that are accepted as they
// are and spoil them case by case.
class TableLogic : public RulesClock {};

// Takes a snapshot that can be compared byte by byte. The local record is not initialised, so two
// snapshots can match only because FillResultRecord clears the record before it fills it.
std::vector<unsigned char> StateBytes(CTableLogic& t)
{
    TableStateRecord r;
    t.FillResultRecord(&r, sizeof r, 0, 0);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
    return std::vector<unsigned char>(p, p + sizeof r);
}

TEST_F(TableLogic, ChairCountIsKeptWithinTheArrays)
{
    CTableLogic none(1, 1, 1, 0, 0, 0, 3), many(1, 1, 1, 9, 0, 0, 3), four(1, 1, 1, 4, 0, 0, 3);
    EXPECT_EQ(none.GetChairCount(), 1);
    EXPECT_EQ(many.GetChairCount(), kTableMaxChairs);
    EXPECT_EQ(none.PrevChairIndex(0), 0);   // a one-chair table turns to itself, never divides by 0
    // Turn order: chair c, then (c + 3) mod 4.
    EXPECT_EQ(four.PrevChairIndex(0), 3);
    // By the formula above, chair 3 gives (3 + 3) mod 4 = 2. NextChairIndex runs the opposite way
    // and wraps from 3 to 0.
    EXPECT_EQ(four.PrevChairIndex(3), 2);
    EXPECT_EQ(four.NextChairIndex(3), 0);
    EXPECT_EQ(four.IsValidChair(-1), 0);
    EXPECT_EQ(four.IsValidChair(4), 0);
    EXPECT_EQ(four.MarkChair(4), -1);
    EXPECT_EQ(four.MarkChair(-1), -1);
    EXPECT_EQ(four.MarkChair(2), 2);
    EXPECT_EQ(four.UseChairAllowance(-1), 0);
    EXPECT_EQ(four.SetActiveChair(7), -1);   // refused: no chair 7, nothing becomes active
}

TEST_F(TableLogic, UsersLookersAndChairs)
{
    CTableLogic t(1, 1, 1, 4, 0, 0, 3);
    Seat(t, 1);
    // InsertUser takes ownership of the record; from then on the test names the user by id, and
    // AddLooker ties that id to a chair.
    auto looker = std::make_unique<TableUser>(500);
    looker->m_LookerFlag = 1;
    ASSERT_TRUE(t.InsertUser(std::move(looker)));
    EXPECT_TRUE(t.AddLooker(1, 500));
    EXPECT_FALSE(t.AddLooker(4, 500));
    EXPECT_FALSE(t.SeatPlayer(1, 500));   // chair taken
    EXPECT_EQ(t.IsPlayer(101), 1);
    EXPECT_EQ(t.IsLooker(101), 0);
    EXPECT_EQ(t.IsLooker(500), 1);
    EXPECT_NE(t.FindPlayer(101), nullptr);
    EXPECT_EQ(t.FindPlayer(500), nullptr);
    EXPECT_NE(t.FindLooker(500), nullptr);
    EXPECT_EQ(t.HasUsers(), 1);

    // A looker-on taken off: no chair, the record goes.
    EXPECT_EQ(t.TakePlayerOffChair(500, 1), -1);
    EXPECT_EQ(t.IsLooker(500), 0);
    // A player taken off without deletion: the chair is cleared, the owner takes the record back.
    EXPECT_EQ(t.TakePlayerOffChair(101, 0), 1);
    EXPECT_EQ(t.GetPlayer(1), nullptr);
    EXPECT_EQ(t.IsPlayer(101), 0);
    // Reclaiming moves the record out of the table, so a second request for the same id finds
    // nothing and returns null.
    std::unique_ptr<TableUser> back = t.ReclaimUser(101);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_UserId, 101);
    EXPECT_EQ(t.ReclaimUser(101), nullptr);

    Seat(t, 2);
    t.RemoveUserEverywhere(102, 1);
    EXPECT_EQ(t.GetPlayer(2), nullptr);
    // No users at all also proves that the looker-on and player 101 left nothing behind earlier in
    // the test.
    EXPECT_EQ(t.HasUsers(), 0);
}

// One refused start. setup is a plain function pointer, so the lambdas in the list cannot capture
// anything and must work through their two arguments.
struct StartCase {
    const char* what;
    int32_t expected;
    int32_t chair;   // the chair written, -1 when none
    void (*setup)(CTableLogic&, TableStartParams&);
};

TEST_F(TableLogic, StartChecksRunInOrderAndARefusalChangesNothing)
{
    const StartCase cases[] = {
        {"empty chair", kStartEmptyChair, 2,
         [](CTableLogic& t, TableStartParams&) { t.TakePlayerOffChair(102, 1); }},
        {"silver below the minimum", kStartLowSilver, 1,
         [](CTableLogic& t, TableStartParams& p) {
             for (int32_t c = 0; c < 4; ++c) t.SetChairOption(c, kOptionSilver);
             t.GetPlayer(1)->m_Silver = 10;
             p.m_MinSilver = 100;
             p.m_SilverBase = 1;
         }},
        {"two scores below the minimum name the lower chair", kStartLowScore, 1,
         [](CTableLogic& t, TableStartParams& p) {
             // Chairs 1 and 3 both fall below the minimum of 50; the scan has to report 1, the
             // first of them.
             t.GetPlayer(1)->m_Score = 1;
             t.GetPlayer(3)->m_Score = 1;
             p.m_MinScore = 50;
         }},
        {"a score above the maximum", kStartHighScore, 3,
         [](CTableLogic& t, TableStartParams& p) {
             t.GetPlayer(3)->m_Score = 900;
             p.m_MaxScore = 500;
         }},
        {"a per-player limit of 0", kStartPlayerGames, 0,
         [](CTableLogic&, TableStartParams& p) { p.m_PlayerGamesLimit = 0; }},
        {"the table's games limit", kStartTableGames, -1,
         [](CTableLogic&, TableStartParams& p) { p.m_TableGamesLimit = 0; }},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTableLogic t(1, 1, 1, 4, 0, 0, 3);
        SeatAll(t);
        TableStartParams p = OpenStart();
        c.setup(t, p);
        const std::vector<unsigned char> before = StateBytes(t);
        // A value no chair has. It shows whether StartGame wrote the chair: for the table's games
        // limit, which concerns no single chair, -77 must still be there.
        int32_t chair = -77;
        // Time passes between the snapshot and the comparison, so with no game running nothing in
        // the record may move with the clock.
        Advance(1500);
        EXPECT_EQ(t.StartGame(&chair, p), c.expected);
        EXPECT_EQ(chair, c.chair < 0 ? -77 : c.chair);
        // Nothing raised: no games counter, stake, tick or player counter.
        EXPECT_EQ(StateBytes(t), before);
        for (int32_t k = 0; k < 4; ++k)
            if (t.GetPlayer(k)) {
                EXPECT_EQ(t.GetPlayer(k)->m_GamesCounter, 0);
            }
        // No time has passed since the call, so a start tick stored by a refused start would make
        // this answer 1.
        EXPECT_EQ(t.IsWithinSecondsOfStart(100), 0);
    }
}

TEST_F(TableLogic, AcceptedStart)
{
    CTableLogic t(1, 1, 1, 4, 0, 0, 3);
    SeatAll(t);
    int32_t chair = -1;
    ASSERT_EQ(t.StartGame(&chair, OpenStart()), kStartOk);
    EXPECT_EQ(t.GetGamesCounter(), 1);
    EXPECT_EQ(t.GetBoutNumber(), 1);
    EXPECT_TRUE(t.GetState() & kStatePlaying);
    EXPECT_EQ(t.GetActiveChair(), t.GetCurrentChair());
    EXPECT_EQ(t.GetScoreStake(), 5);
    EXPECT_EQ(std::strlen(t.GetGameId()), 30u);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(t.GetTeam(c), c);
        EXPECT_EQ(t.GetPlayer(c)->m_GamesCounter, 1);
    }
    // The throw itself is not pinned, just its range: four dice, each from 1 to 6.
    for (int32_t d = 0; d < 4; ++d) {
        EXPECT_GE(t.GetDice()[d], 1);
        EXPECT_LE(t.GetDice()[d], 6);
    }
    EXPECT_EQ(t.CanLeaveFreely(), 0);
    EXPECT_EQ(t.IsLeavingPenalised(0, 0), 1);
    EXPECT_EQ(t.IsWithinSecondsOfStart(2), 1);
    Advance(2500);
    EXPECT_EQ(t.IsWithinSecondsOfStart(2), 0);

    // The end of the game keeps the players, the counters and the banker's place.
    TableResultRecord record = {};
    // An arbitrary flag handed to EndGame, to be found again below as m_LastResultFlags in the
    // state record.
    record.m_ResultFlags = 0x40;
    EXPECT_EQ(t.EndGame(&record, 0), 1);
    EXPECT_EQ(t.GetState(), 0);
    EXPECT_EQ(t.GetGamesCounter(), 1);
    EXPECT_EQ(t.GetActiveChair(), -1);
    EXPECT_NE(t.GetPlayer(0), nullptr);
    TableStateRecord r;
    t.FillResultRecord(&r, sizeof r, 0, 0);
    EXPECT_EQ(r.m_LastResultFlags, 0x40);
    // Unlike the active chair, which is -1 by now, the current chair stays a real one after the
    // end of the game.
    EXPECT_TRUE(t.IsValidChair(r.m_CurrentChair));
}

TEST_F(TableLogic, ThinkTimeGoesToTheChairThatThought)
{
    CTableLogic t(1, 1, 1, 4, 0, 0, 3);
    t.SetActiveChair(1);
    Advance(700);
    t.SetActiveChair(1);   // already active: its time keeps running
    Advance(300);
    // Time is booked when the turn passes on. Chair 1 has thought for 700 + 300 = 1000 ms, but its
    // total stays 0 until chair 2 becomes active.
    EXPECT_EQ(t.GetThinkTotal(1), 0);
    t.SetActiveChair(2);
    EXPECT_EQ(t.GetThinkTotal(1), 1000);
    EXPECT_EQ(t.GetThinkTotal(2), 0);
    Advance(250);
    TableStateRecord r;
    t.FillResultRecord(&r, sizeof r, 0, 0);
    // The 250 ms of the running turn are reported as elapsed time and are not yet part of any
    // total.
    EXPECT_EQ(r.m_ThinkElapsed, 250);
    EXPECT_EQ(r.m_ThinkTotals[1], 1000);
    EXPECT_EQ(r.m_ActiveChair, 2);

    // Time-outs count from the last activity; the active chair itself is never timed out.
    EXPECT_EQ(t.GetTimedOutChair(2, 0), 2);
    // Chair 2 has been active for 250 ms, less than the 1 second given, so the answer is the chair
    // passed in. After another 1000 ms it is chair 2.
    EXPECT_EQ(t.GetTimedOutChair(0, 1), 0);
    Advance(1000);
    EXPECT_EQ(t.GetTimedOutChair(0, 1), 2);
}

TEST_F(TableLogic, Teams)
{
    CTableLogic t(1, 1, 1, 4, 0, 0, 3);
    t.InitTeams();
    EXPECT_EQ(t.CountTeams(), 4);
    EXPECT_EQ(t.FindNextTeammate(0, t.GetTeam(0)), -1);   // every chair on a team of its own
    EXPECT_EQ(t.FindNextOpponent(0, t.GetTeam(0)), 3);   // walking by the turn order
    EXPECT_EQ(t.CountTeamChairs(2), 1);
    EXPECT_EQ(t.CountTeamChairs(9), 0);
    EXPECT_EQ(t.CountOtherTeamChairs(0), 3);
    // Chair 9 does not exist; the answer is the same -1 as for a chair without a teammate, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(t.FindNextTeammate(9, 0), -1);
}

TEST_F(TableLogic, LeaveGraceAndAllowance)
{
    // The last argument is the allowance of each chair: with 2, the third UseChairAllowance for
    // chair 0 below is refused.
    CTableLogic t(1, 1, 1, 4, 0, 0, 2);
    t.SetChairTick(1, GetRulesTick());
    EXPECT_EQ(t.IsWithinLeaveGrace(1, 5), 0);   // grace switched off
    t.SetGraceSwitch(1);
    EXPECT_EQ(t.IsWithinLeaveGrace(1, 5), 1);
    EXPECT_EQ(t.IsWithinLeaveGrace(2, 5), 0);   // no tick
    // Exactly the 5 seconds asked about, and already outside: the limit itself does not belong to
    // the grace time.
    Advance(5000);
    EXPECT_EQ(t.IsWithinLeaveGrace(1, 5), 0);
    EXPECT_EQ(t.UseChairAllowance(0), 1);
    EXPECT_EQ(t.UseChairAllowance(0), 1);
    EXPECT_EQ(t.UseChairAllowance(0), 0);
}

TEST_F(TableLogic, StateRecordIsClearedAndPinned)
{
    CTableLogic t(7, 12, 1, 4, 0x20, 0, 3);
    SeatAll(t);
    // Every chair gets two of the options and none gets the third, so the record must show 1, 0
    // and 1 for them.
    for (int32_t c = 0; c < 4; ++c) t.SetChairOption(c, kOptionAll2 | kOptionAll4000);
    t.SetChairMark(2, 0x1);
    // Set before the start on purpose: the -3 is expected in the record afterwards, so StartGame
    // must not reset the units.
    t.SetScoreUnits(1, 2, -3);
    // The chair pointer may be null when the caller does not want to know which chair caused a
    // refusal.
    ASSERT_EQ(t.StartGame(nullptr, OpenStart()), kStartOk);
    Advance(40);

    // Stale bytes of the caller's buffer never go out.
    std::vector<unsigned char> buffer(sizeof(TableStateRecord) + 8, 0xAB);
    TableStateRecord* r = reinterpret_cast<TableStateRecord*>(buffer.data());
    ASSERT_EQ(t.FillResultRecord(r, static_cast<int32_t>(buffer.size()), 0, 0), 1);
    EXPECT_EQ(buffer[sizeof(TableStateRecord)], 0);
    EXPECT_EQ(r->m_Unused436[0], 0);
    EXPECT_EQ(r->m_Zero116, 0);
    EXPECT_EQ(r->m_TableNumber, 12);
    EXPECT_EQ(r->m_RuleFlags, 0x20);
    EXPECT_EQ(r->m_AllHave2, 1);
    EXPECT_EQ(r->m_AllHave4, 0);
    EXPECT_EQ(r->m_AllHave4000, 1);
    EXPECT_EQ(r->m_HasMarkedChair, 1);
    EXPECT_EQ(r->m_ScoreUnitsB[1], -3);
    EXPECT_EQ(r->m_ThinkElapsed, 40);
    GoldenFile golden("table_state");
    // The whole record is handed over as bytes, so a field that moved or changed size shows here
    // even if the named checks above still pass.
    golden.Check("started table", r, sizeof *r);

    // A buffer shorter than the record is cleared and refused.
    std::vector<unsigned char> small(100, 0xCD);
    EXPECT_EQ(t.FillResultRecord(reinterpret_cast<TableStateRecord*>(small.data()), 100, 0, 0), 0);
    for (unsigned char b : small) EXPECT_EQ(b, 0);
}

}  // namespace
