// Helpers of the rules class tests: a clock the test moves by hand, and tables with seated
// players.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "rules/tablelogic.h"

namespace tabletest {

inline int64_t& Seconds()
{
    static int64_t s = 1700000000;
    return s;
}
inline uint32_t& Tick()
{
    static uint32_t t = 500000;
    return t;
}
inline int64_t ClockSeconds() { return Seconds(); }
inline uint32_t ClockTick() { return Tick(); }
inline void Advance(uint32_t ms)
{
    Tick() += ms;
    Seconds() += ms / 1000;
}

// Every test of the rules classes runs on this clock.
class RulesClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        Seconds() = 1700000000;
        Tick() = 500000;
        SetRulesClock(ClockSeconds, ClockTick);
    }
    void TearDown() override { SetRulesClock(nullptr, nullptr); }
};

// Seats a player with the given score and silver on the chair (user id 100 + chair).
inline TableUser* Seat(CTableLogic& t, int32_t chair, int32_t score = 100, int32_t silver = 1000)
{
    auto user = std::make_unique<TableUser>(100 + chair);
    user->m_Score = score;
    user->m_Silver = silver;
    TableUser* raw = user.get();
    EXPECT_TRUE(t.InsertUser(std::move(user)));
    EXPECT_TRUE(t.SeatPlayer(chair, 100 + chair));
    return raw;
}

inline void SeatAll(CTableLogic& t, int32_t score = 100, int32_t silver = 1000)
{
    for (int32_t c = 0; c < t.GetChairCount(); ++c) Seat(t, c, score, silver);
}

// Start parameters that every check lets through.
inline TableStartParams OpenStart()
{
    TableStartParams p;
    p.m_ScoreBase = 5;
    p.m_MinScore = -1000000;
    p.m_MaxScore = 1000000;
    p.m_PlayerGamesLimit = 1000;
    p.m_TableGamesLimit = 1000;
    return p;
}

}  // namespace tabletest
