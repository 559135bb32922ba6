#include "framework/controls/splitterlayout.h"

#include <gtest/gtest.h>

TEST(SplitterLayout, SharesTheSizeBetweenColumnsAndBars)
{
    struct Case {
        int32_t size;
        int32_t ideal0, min0, min1;
        int32_t want0, want1;
    } cases[] = {
        {800, 200, 10, 0, 200, 595}, {150, 200, 10, 0, 147, 0},  // the first takes all but the bar, the second is
                                                                 // hidden
        {210, 200, 10, 20, 207, 0},                              // second below its minimum: the first grows by 5 + 2
        {206, 200, 10, 0, 200, 1},   {0, 200, 10, 0, 0, 0},     {-5, 200, 10, 0, 0, 0},
        {800, 5, 10, 0, 0, 795},  // an ideal size below the minimum hides the column
    };
    for (const Case& c : cases) {
        SplitterRowCol cols[2] = {{c.min0, c.ideal0, 0}, {c.min1, 0, 0}};
        LayoutRowCol(cols, 2, c.size, 5);
        EXPECT_EQ(cols[0].curSize, c.want0) << c.size << " " << c.min1;
        EXPECT_EQ(cols[1].curSize, c.want1) << c.size << " " << c.min1;
    }
    SplitterRowCol cols[2] = {{10, 200, 0}, {0, 0, 0}};
    LayoutRowCol(cols, 2, 800, 5);
    std::vector<int32_t> x = SplitterPanePositions(cols, 2, 1, 5);
    EXPECT_EQ(x[0], 1);  // inside the 1-pixel border
    EXPECT_EQ(x[1], 206);
}

TEST(SplitterLayout, FourRowsOfTheRightColumn)
{
    SplitterRowCol rows[4] = {{0, 50, 0}, {0, 164, 0}, {0, 200, 0}, {0, 0, 0}};
    LayoutRowCol(rows, 4, 1000, 5);
    EXPECT_EQ(rows[0].curSize, 50);
    EXPECT_EQ(rows[1].curSize, 164);
    EXPECT_EQ(rows[2].curSize, 200);
    EXPECT_EQ(rows[3].curSize, 1000 - 50 - 164 - 200 - 15);
    std::vector<int32_t> y = SplitterPanePositions(rows, 4, 1, 5);
    EXPECT_EQ(y[3], 1 + 50 + 5 + 164 + 5 + 200 + 5);
}
