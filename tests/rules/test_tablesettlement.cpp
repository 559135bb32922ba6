// The table's settlement: stakes, loss limits, fees, the refusal of a settlement that creates
// silver, levels and titles, the settlement and chair lists, and a property test over many random
// zero-sum games.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>

#include "rules/tablelogic.h"
#include "rules_golden.h"
#include "rules_table_util.h"

using namespace tabletest;

namespace {

class SettleTable : public CTableLogic {
public:
    explicit SettleTable(uint32_t rules = 0, int32_t chairs = 4) : CTableLogic(9, 3, 1, chairs, rules, 0, 3) {}
    void SetMode(int32_t mode, int32_t reserve = 0, int32_t feeRate = 0)
    {
        m_SettleMode = mode;
        m_Reserve = reserve;
        m_FeeRate = feeRate;
    }
    void SetStakes(int32_t score, int32_t silver)
    {
        m_ScoreStake = score;
        m_SilverStake = silver;
    }
    void SetStakeCap(int32_t cap) { m_StakeCap = cap; }
    void SetEscape(int32_t cap, int32_t share)
    {
        m_EscapeLossCap = cap;
        m_EscapeShare = share;
    }
    void SetBigWin(int32_t threshold) { m_BigWinThreshold = threshold; }
    void SetSilverBase(int32_t base) { m_SilverBase = base; }
    void SetTeam(int32_t chair, int32_t team) { m_Teams[chair] = team; }
};

class Settlement : public RulesClock {};

void AllSilver(CTableLogic& t)
{
    for (int32_t c = 0; c < t.GetChairCount(); ++c) t.SetChairOption(c, kOptionSilver);
}

TEST_F(Settlement, FeesPerHundredWon)
{
    SettleTable t;
    t.SetMode(6, 0, 3);
    struct Case {
        int32_t win, fee;
    } cases[] = {
        {100, 0},        // no fee up to 100
        {101, 3},        // one hundred: one fee-rate unit
        {10000, 300},    // 100 hundreds
        {25000, 1250},   // ceil(1.25) = 2 times rate x 250 = 1500, capped at 5 x 250
        {-500, 0},       // losers pay none
    };
    for (const Case& c : cases) {
        int32_t results[4] = {c.win, 0, 0, 0}, fees[4] = {};
        EXPECT_EQ(t.TakeFees(results, fees), c.fee) << c.win;
        EXPECT_EQ(fees[0], c.fee);
        EXPECT_EQ(results[0] + fees[0], c.win);   // the fee moves, nothing is made or lost
    }
    t.SetMode(6, 0, 1);
    int32_t results[4] = {25000, 0, 0, 0}, fees[4] = {};
    EXPECT_EQ(t.TakeFees(results, fees), 500);   // ceil(1.25) x 1 x 250, under the cap
    t.SetMode(6, 0, -4);                         // a negative rate takes nothing, gives nothing
    int32_t r2[4] = {5000, 0, 0, 0}, f2[4] = {};
    EXPECT_EQ(t.TakeFees(r2, f2), 0);
    EXPECT_EQ(r2[0], 5000);
}

TEST_F(Settlement, TableFeeIsTakenFromWhoCanPay)
{
    SettleTable t;
    Seat(t, 0, 0, 5);      // can pay 5 of a fee of 20
    Seat(t, 1, 0, 1000);
    Seat(t, 2, 0, 1000);
    Seat(t, 3, 0, 1000);
    t.SetMode(1, 20);
    int32_t results[4] = {0, 30, -10, -20}, fees[4] = {};
    EXPECT_EQ(t.TakeFees(results, fees), 75);
    EXPECT_EQ(fees[0], 5);
    EXPECT_EQ(results[0], -5);
    EXPECT_EQ(results[2], -30);
    // Of the missing 15, the chairs that still have a positive result pay what they have.
    EXPECT_EQ(fees[1], 30);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(std::accumulate(results, results + 4, 0) + std::accumulate(fees, fees + 4, 0), 0);
}

TEST_F(Settlement, LossesAreLimitedAndGivenBackExactly)
{
    SettleTable t;
    // Two losers of -300 with a cover of 100, one winner of +600.
    int32_t available[4] = {1000, 100, 100, 1000};
    int32_t results[4] = {600, -300, -300, 0};
    EXPECT_EQ(t.LimitLosses(available, results), 0);
    EXPECT_EQ(results[0], 200);
    EXPECT_EQ(results[1], -100);
    EXPECT_EQ(results[2], -100);

    // Give-backs that do not divide evenly still add up to the excess, to the unit.
    int32_t avail2[4] = {1000, 1000, 1000, 10};
    int32_t r2[4] = {7, 7, 7, -21};
    EXPECT_EQ(t.LimitLosses(avail2, r2), 0);
    EXPECT_EQ(r2[3], -10);
    EXPECT_EQ(r2[0] + r2[1] + r2[2], 10);
    for (int32_t c = 0; c < 3; ++c) EXPECT_GE(r2[c], 3);

    // With rule 0x4000000 every chair's own silver is its cover.
    SettleTable own(kRuleOwnCover);
    int32_t avail3[4] = {1000, 50, 500, 1000};
    int32_t r3[4] = {400, -200, -200, 0};
    EXPECT_EQ(own.LimitLosses(avail3, r3), 0);
    EXPECT_EQ(r3[1], -50);
    EXPECT_EQ(r3[2], -200);
    EXPECT_EQ(r3[0], 250);
}

TEST_F(Settlement, DepositMultiplierAndSilverStake)
{
    SettleTable t;
    const int32_t lows[][2] = {{50, 1}, {800, 8}, {1000, 8}};
    for (const auto& l : lows) {
        const int32_t values[4] = {l[0], 5000, 5000, 5000};
        EXPECT_EQ(t.GetDepositMultiplier(values, 0), l[1]) << l[0];
    }
    SeatAll(t, 100, 1600);
    AllSilver(t);
    // Factor: the table number (3) unless every chair has option 0x2; 3 / 10 + 1 = 1.
    t.SetMode(0);
    EXPECT_EQ(t.ComputeSilverStake(10), 160);
    t.SetStakeCap(100);
    EXPECT_EQ(t.ComputeSilverStake(10), 100);
    t.SetMode(7, 600);   // mode 7: the reserve is not at stake; the cap only when the lowest reaches it
    EXPECT_EQ(t.ComputeSilverStake(10), 100);
    t.SetStakeCap(2000);
    EXPECT_EQ(t.ComputeSilverStake(10), 80);
    EXPECT_EQ(t.ComputeScoreStake(7), 7);
    EXPECT_EQ(t.ComputeScoreStake(0), 5);   // the level multiplier of the lowest score (100: level 4)
}

TEST_F(Settlement, SharesEscapesAndPairs)
{
    SettleTable t;
    SeatAll(t, 100, 300);
    t.InitTeams();
    EXPECT_EQ(t.ShareAmongOpponents(0, 0, 10), 0);
    // Three opponents share 10: 3 each, the remainder to the loser's next opponent (chair 3).
    EXPECT_EQ(t.ShareAmongOpponents(3, 0, 10), 4);
    EXPECT_EQ(t.ShareAmongOpponents(2, 0, 10), 3);
    EXPECT_EQ(t.ShareAmongOpponents(1, 0, 10), 3);
    EXPECT_EQ(t.ShareAmongOpponents(1, 9, 10), 0);

    SettleTable pair(0, 2);
    pair.SetTeam(0, 0);
    pair.SetTeam(1, 0);
    EXPECT_EQ(pair.ShareAmongOpponents(1, 0, 10), 0);   // nobody to share among: refused

    t.SetStakes(1, 50);
    t.SetEscape(0, 50);
    int32_t paid = 0;
    EXPECT_EQ(t.ComputeEscapeLoss(1, -4, &paid), -200);
    EXPECT_EQ(paid, 100);
    EXPECT_EQ(t.ComputeEscapeLoss(1, -10, &paid), -300);   // no more than the player's silver
    t.SetEscape(120, 50);
    EXPECT_EQ(t.ComputeEscapeLoss(1, -10, &paid), -120);   // nor more than the cap
    EXPECT_EQ(paid, 60);
    EXPECT_EQ(t.ComputeEscapeLoss(7, -10, &paid), 0);
    EXPECT_EQ(t.GetEscapePenalty(8), -8);

    EXPECT_EQ(t.GetPairShare(1, 1, 30), -30);
    EXPECT_EQ(t.GetPairShare(1, 2, 30), 1);   // kept as the table has it: 1 for any opponent
}

// A game of four players whose silver results are `units` times the stakes.
void Play(SettleTable& t, const int32_t* units)
{
    for (int32_t c = 0; c < 4; ++c) t.SetScoreUnits(c, 0, units[c]);
}

TEST_F(Settlement, SilverGameIsSettledZeroSum)
{
    SettleTable t(0);
    SeatAll(t, 100, 1000);
    AllSilver(t);
    t.SetMode(6, 0, 2);
    t.SetStakes(5, 100);
    t.SetSilverBase(100);
    const int32_t units[4] = {6, -2, -2, -2};
    Play(t, units);
    TableResultRecord r = {};
    LevelTitleMap titles;
    titles[4] = LevelTitle{0, "\xb8\xdf\xca\xd6"};   // GBK text
    // Sixteen bytes of double-byte characters: the record keeps seven of them.
    titles[3] = LevelTitle{0, "\xb8\xdf\xb8\xdf\xb8\xdf\xb8\xdf\xb8\xdf\xb8\xdf\xb8\xdf\xb8\xdf"};
    ASSERT_EQ(t.SettleGame(&r, 0, 0, 0, &titles), 1);
    EXPECT_EQ(r.m_SilverResults[0], 600);
    EXPECT_EQ(r.m_ScoreChanges[0], 30);
    EXPECT_EQ(r.m_ScoreChanges[1], -10);
    EXPECT_EQ(r.m_Fees[0], 12);
    EXPECT_EQ(r.m_SilverChanges[0], 588);
    EXPECT_EQ(r.m_SilverChanges[1], -200);
    EXPECT_EQ(t.GetPlayer(0)->m_Silver, 1588);
    EXPECT_EQ(t.GetPlayer(1)->m_Silver, 800);
    EXPECT_EQ(t.GetPlayer(0)->m_Score, 130);
    EXPECT_EQ(r.m_NewLevels[0], 4);   // 130 reaches 100
    EXPECT_STREQ(r.m_LevelTitles[0], "\xb8\xdf\xca\xd6");
    EXPECT_EQ(r.m_NewLevels[1], 3);   // 90 reaches 60
    EXPECT_EQ(std::strlen(r.m_LevelTitles[1]), 14u);
    EXPECT_EQ(r.m_NextSilverStake, 100 * 8);   // lowest deposit 800 after the game
    ASSERT_NE(t.GetKeptResult(), nullptr);

    SettlementListHeader header;
    SettlementEntry entries[4];
    ASSERT_EQ(t.BuildSettlementList(&r, 0, 0, 77, &header, entries), 1);
    EXPECT_EQ(header.m_ChairCount, 4);
    EXPECT_EQ(header.m_TableId, 9);
    EXPECT_EQ(header.m_CallerValue, 77);
    EXPECT_EQ(header.m_Flags, 0);
    EXPECT_EQ(entries[0].m_Won, 1);
    EXPECT_EQ(entries[1].m_Lost, 1);
    EXPECT_EQ(entries[0].m_SilverChange, 588);
    EXPECT_EQ(entries[0].m_Fee, 12);
    EXPECT_EQ(entries[2].m_UserId, 102);
    EXPECT_EQ(entries[3].m_One, 1);

    // The list may come back and be applied to the kept record again; a list of other users or
    // one that creates silver may not.
    SettlementEntry wrong[4];
    std::memcpy(wrong, entries, sizeof wrong);
    wrong[2].m_UserId = 999;
    EXPECT_EQ(t.ReapplySettlement(&header, wrong, &titles), 0);
    std::memcpy(wrong, entries, sizeof wrong);
    wrong[1].m_SilverChange = 0;
    EXPECT_EQ(t.ReapplySettlement(&header, wrong, &titles), 0);
    SettlementListHeader other = header;
    other.m_ChairCount = 3;
    EXPECT_EQ(t.ReapplySettlement(&other, entries, &titles), 0);
    EXPECT_EQ(t.ReapplySettlement(&header, entries, &titles), 1);
    EXPECT_EQ(t.GetPlayer(0)->m_Silver, 1588);   // from the entries' before values: the same result
}

TEST_F(Settlement, SettlementThatWouldCreateSilverIsRefused)
{
    SettleTable t(kRuleBigWin);
    SeatAll(t, 100, 1000);
    AllSilver(t);
    t.SetMode(0);
    t.SetStakes(1, 10);
    const int32_t units[4] = {5, 5, -2, 0};   // +100 and -20: silver out of nothing
    Play(t, units);
    TableResultRecord r = {};
    EXPECT_EQ(t.SettleGame(&r, 0, 0, 0, nullptr), 0);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(r.m_SilverChanges[c], 0);
        EXPECT_EQ(r.m_ScoreChanges[c], 0);
        EXPECT_EQ(t.GetPlayer(c)->m_Silver, 1000);
        EXPECT_EQ(t.GetPlayer(c)->m_Score, 100);
    }
}

TEST_F(Settlement, ReserveModeAndBigWinAndLists)
{
    SettleTable t(kRuleBigWin);
    SeatAll(t, 100, 1000);
    AllSilver(t);
    t.SetMode(7, 300);
    t.SetStakes(1, 100);
    t.SetBigWin(500);
    const int32_t units[4] = {9, -3, -3, -3};
    Play(t, units);
    TableResultRecord r = {};
    ASSERT_EQ(t.SettleGame(&r, 0, 0, 0, nullptr), 1);
    // Every chair's reserve (300) goes to the fee column; the losses are limited by what lies
    // above it (700), which the -300 each does not reach.
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(r.m_Fees[c], 300);
    EXPECT_EQ(r.m_SilverChanges[0], 600);
    EXPECT_EQ(r.m_SilverChanges[1], -600);
    int32_t sum = 0;
    for (int32_t c = 0; c < 4; ++c) sum += r.m_SilverChanges[c] + r.m_Fees[c];
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(t.IsBigWin(&r), 1);
    GoldenFile golden("table_settlement");
    golden.Check("reserve mode result", &r, sizeof r);

    SettlementListHeader header;
    SettlementEntry entries[4];
    ASSERT_EQ(t.BuildSettlementList(&r, 0, 0, 5, &header, entries), 1);
    EXPECT_EQ(header.m_Flags, kSettleBigWin);
    golden.Check("settlement list header", &header, sizeof header);
    golden.Check("settlement entries", entries, sizeof entries);

    ChairList list;
    EXPECT_EQ(t.BuildChairList(&list, nullptr), 0);   // not every chair flagged
    for (int32_t c = 0; c < 4; ++c) t.SetChairFlags(c, 0x1);
    LevelTitleMap titles;
    titles[4] = LevelTitle{0, "Lord"};
    ASSERT_EQ(t.BuildChairList(&list, &titles), 1);
    EXPECT_EQ(list.m_ChairCount, 4);
    EXPECT_EQ(list.m_Entries[1].m_UserId, 101);
    EXPECT_EQ(list.m_Entries[0].m_Silver, 1000 + 600);
    golden.Check("chair list", &list, sizeof list);
}

TEST_F(Settlement, DiscardedSettlementKeepsThePlayers)
{
    SettleTable t;
    SeatAll(t, 40, 1000);
    t.SetStakes(3, 0);
    const int32_t units[4] = {2, -2, 0, 0};
    Play(t, units);
    TableResultRecord r = {};
    ASSERT_EQ(t.SettleGame(&r, 0, 0, 1, nullptr), 1);
    EXPECT_EQ(r.m_ScoreChanges[0], 0);
    EXPECT_EQ(r.m_NewLevels[0], t.GetPlayer(0)->m_Level);
    EXPECT_EQ(t.GetPlayer(0)->m_Score, 40);
}

// Many random games: silver moves zero-sum, no player's silver goes below 0 and nothing is made.
TEST_F(Settlement, RandomZeroSumGamesStayZeroSum)
{
    std::mt19937 rng(20240601);
    const int32_t modes[] = {0, 1, 6, 7};
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        SettleTable t(rng() % 2 ? static_cast<uint32_t>(kRuleOwnCover) : 0u);
        int32_t before[4];
        for (int32_t c = 0; c < 4; ++c) {
            before[c] = static_cast<int32_t>(rng() % 3000);
            Seat(t, c, static_cast<int32_t>(rng() % 500), before[c]);
        }
        AllSilver(t);
        t.SetMode(modes[rng() % 4], static_cast<int32_t>(rng() % 200), static_cast<int32_t>(rng() % 8));
        t.SetStakes(static_cast<int32_t>(rng() % 10) + 1, static_cast<int32_t>(rng() % 200) + 1);
        // Zero-sum units: three random, the fourth balances them.
        int32_t units[4], total = 0;
        for (int32_t c = 0; c < 3; ++c) {
            units[c] = static_cast<int32_t>(rng() % 41) - 20;
            total += units[c];
        }
        units[3] = -total;
        Play(t, units);
        TableResultRecord r = {};
        const int32_t ok = t.SettleGame(&r, 0, 0, 0, nullptr);
        int64_t sum = 0;
        for (int32_t c = 0; c < 4; ++c) {
            sum += static_cast<int64_t>(r.m_SilverChanges[c]) + r.m_Fees[c];
            ASSERT_GE(r.m_Fees[c], 0);
            const int32_t after = t.GetPlayer(c)->m_Silver;
            ASSERT_GE(after, 0);
            ASSERT_EQ(after, before[c] + r.m_SilverChanges[c]) << "silver clamped: made from nothing";
        }
        ASSERT_EQ(sum, 0) << "round " << round;
        accepted += ok;
    }
    EXPECT_EQ(accepted, 4000);
}

}  // namespace
