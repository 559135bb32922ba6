// The main frame's layout decisions: column widths, row heights, the button pane, the maximised
// window beside a taskbar on each edge, and the exit question.
#include <gtest/gtest.h>

#include "game/mainframelayout.h"

TEST(MainFrameLayout, Columns)
{
    EXPECT_EQ(TableColumnWidth(1024, false), 784);
    EXPECT_EQ(TableColumnWidth(1280, false), 980);
    EXPECT_EQ(TableColumnWidth(1025, false), 725);
    EXPECT_EQ(TableColumnWidth(800, false), 560);
    // Small screens give the table the whole width.
    EXPECT_EQ(TableColumnWidth(800, true), 800);
    EXPECT_EQ(PaneRowHeight(kPaneRowButtons, false), 50);
    EXPECT_EQ(PaneRowHeight(kPaneRowButtons, true), 50);
    EXPECT_EQ(PaneRowHeight(kPaneRowScoreBoard, false), 164);
    EXPECT_EQ(PaneRowHeight(kPaneRowScoreBoard, true), 132);
    EXPECT_EQ(PaneRowHeight(kPaneRowPlayers, false), 200);
    EXPECT_EQ(PaneRowHeight(kPaneRowPlayers, true), 120);
}

TEST(MainFrameLayout, ButtonPane)
{
    PaneRect b[4];
    LayOutButtonPane(240, 50, 40, 30, b);  // gap (240 - 160) / 5 = 16
    const int32_t xs[4] = {16, 72, 128, 184};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[i].x, xs[i]);
        EXPECT_EQ(b[i].y, 10);
        EXPECT_EQ(b[i].width, 40);
        EXPECT_EQ(b[i].height, 30);
    }
    EXPECT_EQ(b[3].x + b[3].width + 16, 240);
    LayOutButtonPane(300, 50, 60, 24, b);
    EXPECT_EQ(b[0].x, 12);
    EXPECT_EQ(b[3].x, 3 * 60 + 4 * 12);
    EXPECT_EQ(b[0].y, 13);
}

TEST(MainFrameLayout, MaximizedBesideTheTaskbar)
{
    struct Case {
        const char* where;
        bool bar;
        ScreenRect taskbar;
        PaneRect expected;
    } cases[] = {
        {"none", false, {}, {-4, -4, 1032, 776}},
        {"bottom", true, {0, 738, 1024, 768}, {-4, -4, 1032, 746}},
        {"top", true, {0, 0, 1024, 30}, {-4, 26, 1032, 746}},
        {"left", true, {0, 0, 60, 768}, {56, -4, 972, 776}},
        {"right", true, {964, 0, 1024, 768}, {-4, -4, 972, 776}},
        // Hidden taskbars stick out by a few pixels beyond the screen edge.
        {"left, off screen", true, {-58, 0, 2, 768}, {-2, -4, 972, 776}},
    };
    for (const auto& c : cases) {
        const PaneRect r = FitMaximizedWindow(1024, 768, 4, c.bar ? &c.taskbar : nullptr);
        EXPECT_EQ(r.x, c.expected.x) << c.where;
        EXPECT_EQ(r.y, c.expected.y) << c.where;
        EXPECT_EQ(r.width, c.expected.width) << c.where;
        EXPECT_EQ(r.height, c.expected.height) << c.where;
    }
}

TEST(MainFrameLayout, ExitQuestion)
{
    struct Case {
        GameExitFacts facts;
        GameExitQuestion expected;
    } cases[] = {
        {{false, 0, 1, false}, GameExitQuestion::LeaveRequest},
        {{false, 1, 1, true}, GameExitQuestion::LeaveRequest},
        // Two leave requests made: the deduction box instead.
        {{false, 2, 1, false}, GameExitQuestion::AskDeduction},
        {{false, 2, 1, true}, GameExitQuestion::Refuse},
        // Never in an auto-start room.
        {{true, 0, 1, false}, GameExitQuestion::AskDeduction},
        {{true, 0, 1, true}, GameExitQuestion::Refuse},
        // The round's leave-free flag cleared (a 211040 with 0 at 364).
        {{false, 0, 0, false}, GameExitQuestion::AskDeduction},
    };
    for (const auto& c : cases) EXPECT_EQ(GameExitQuestionFor(c.facts), c.expected);
}
