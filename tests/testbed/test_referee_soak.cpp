// The referee's table with four robots, without the wire: whole games by the game's rules, with
// the table checked after every step (every card in one place, the counts in step, the meld
// points zero-sum, no stale bytes in the records), every settlement zero-sum and every robot's
// view of its hand the table's. DOVI_SOAK_GAMES sets how many games (make soak: 1000).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "testbed/server/referee/localtable.h"

namespace {

int32_t SoakGames()
{
    const char* v = std::getenv("DOVI_SOAK_GAMES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 120;
}

void LogLine(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

RefereeOptions Options(uint32_t seed, int32_t games)
{
    if (std::getenv("DOVI_REFEREE_LOG")) SetRefereeLog(LogLine);
    RefereeOptions o;
    o.seed = seed;
    o.games = games;
    o.check = true;
    return o;
}

}  // namespace

TEST(RefereeSoak, WholeGamesWithDifferentSeeds)
{
    const int32_t total = SoakGames();
    const int32_t perTable = 20;
    int32_t played = 0, wins = 0, draws = 0;
    int64_t claims = 0;
    for (uint32_t seed = 1; played < total; ++seed) {
        const int32_t games = std::min(perTable, total - played);
        LocalTable t(Options(seed, games));
        ASSERT_TRUE(t.Run(2000000, true)) << "seed " << seed << ": " << t.GetFault();
        EXPECT_EQ(t.GetStats().games, games);
        EXPECT_EQ(t.GetStats().timeouts, 0) << "the robots answer everything";
        played += t.GetStats().games;
        wins += t.GetStats().wins;
        draws += t.GetStats().draws;
        claims += t.GetStats().claims;
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(claims, 0);
    std::printf("soak: %d games, %d won, %d drawn, %lld claims\n", played, wins, draws, static_cast<long long>(claims));
}

TEST(RefereeSoak, ASeedPlaysTheSameGames)
{
    LocalTable a(Options(77, 6)), b(Options(77, 6)), c(Options(78, 6));
    ASSERT_TRUE(a.Run(1000000, false)) << a.GetFault();
    ASSERT_TRUE(b.Run(1000000, false)) << b.GetFault();
    ASSERT_TRUE(c.Run(1000000, false)) << c.GetFault();
    EXPECT_EQ(a.GetStats().digest, b.GetStats().digest);
    EXPECT_NE(a.GetStats().digest, c.GetStats().digest);
}

TEST(RefereeSoak, SilentChairsArePlayedByTheTimeOuts)
{
    LocalTable t(Options(5, 4), 0x5);
    ASSERT_TRUE(t.Run(2000000, false)) << t.GetFault();
    EXPECT_EQ(t.GetStats().games, 4);
    EXPECT_GT(t.GetStats().timeouts, 0);
}
