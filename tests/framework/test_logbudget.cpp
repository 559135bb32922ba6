// The log's budget under a flood: the first lines of a kind in a window, then one line that
// counts the rest; kinds apart; the window's end and the log's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/logbudget.h"

namespace {

struct Log {
    std::vector<std::string> lines;
    LogBudget::Writer Writer()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

TEST(LogBudget, AFloodWritesTheFirstLinesAndOneCount)
{
    Log log;
    LogBudget budget(log.Writer(), 3, 10000);
    int32_t written = 0;
    for (int i = 0; i < 10000; ++i) written += budget.Admit(0, "unknown notifications", 5000u + i / 10);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(budget.Held(0), 9997);
    EXPECT_TRUE(log.lines.empty()) << "the count waits for the window's end";
    // Another kind has a budget of its own.
    EXPECT_TRUE(budget.Admit(1, "scene signals accepted", 5999));
    // Once the window is over, the next line of any kind first says what was left out.
    EXPECT_TRUE(budget.Admit(1, "scene signals accepted", 15000));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "9997 more unknown notifications within 10 s were not logged");
    EXPECT_TRUE(budget.Admit(0, "unknown notifications", 15001)) << "a new window";
}

TEST(LogBudget, TheLogsEndCountsWhatWasLeftOutAndTheClockMayWrap)
{
    Log log;
    LogBudget budget(log.Writer(), 1, 1000);
    const uint32_t late = 0xFFFFFF00u;
    EXPECT_TRUE(budget.Admit(2, "refused records", late));
    EXPECT_FALSE(budget.Admit(2, "refused records", late + 10));
    EXPECT_FALSE(budget.Admit(2, "refused records", late + 20));
    // 0x100 ms later the clock has wrapped: still inside the window.
    EXPECT_FALSE(budget.Admit(2, "refused records", late + 0x100));
    EXPECT_TRUE(budget.Admit(2, "refused records", late + 1000)) << "the window ended across the wrap";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "3 more refused records within 1 s were not logged");
    EXPECT_FALSE(budget.Admit(2, "refused records", late + 1001));
    budget.Flush();
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "1 more refused records within 1 s were not logged");
    budget.Flush();
    EXPECT_EQ(log.lines.size(), 2u) << "nothing left out, nothing said";
    // A kind outside the table is never held back.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(budget.Admit(kLogBudgetKinds, "x", 0));
    EXPECT_TRUE(budget.Admit(-1, "x", 0));
}

}  // namespace
