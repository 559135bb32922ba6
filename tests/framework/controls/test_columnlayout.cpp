#include "framework/controls/columnlayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>

TEST(ColumnSpec, TriplesWidthsAndFormats)
{
    struct Case {
        const char* layout;
        size_t columns;
    } cases[] = {
        {"", 0},
        {"a|", 0},
        {"用户名|140|0|银子|80|0|级别|60|0|积分|60|0|旁观对象|100|0|", 5},
        {"用户名|140|0|银子|80|0|级别|60|0|积分|60|0|旁观对象|100|0", 5},  // without the last '|'
        {"a|1|0|b|2", 1},                                                  // the last triple lacks its format
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColumnLayout(c.layout).size(), c.columns) << c.layout;

    std::vector<ColumnEntry> cols = ParseColumnLayout("|x|2|名字| 30|1|w|-5x|abc|");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].title, "");
    EXPECT_EQ(cols[0].width, 0);  // not a number
    EXPECT_EQ(cols[0].format, 2);
    EXPECT_EQ(cols[1].width, 30);
    EXPECT_EQ(cols[1].format, 1);
    EXPECT_EQ(cols[2].width, -5);
    EXPECT_EQ(cols[2].format, 0);

    // At most 1024 fields: 341 columns, whatever follows.
    std::string big;
    for (int i = 0; i < 400; ++i) big += "c|10|0|";
    EXPECT_EQ(ParseColumnLayout(big).size(), 341u);
}

TEST(ColumnSpec, FindsTitlesOnly)
{
    const std::string layout = "Name|140|0|Silver|80|0|140|1|0|";
    EXPECT_EQ(FindColumnInLayout(layout, "silver", strcasecmp), 1);
    EXPECT_EQ(FindColumnInLayout(layout, "NAME", strcasecmp), 0);
    EXPECT_EQ(FindColumnInLayout(layout, "80", strcasecmp), -1);  // a width is no title
    EXPECT_EQ(FindColumnInLayout(layout, "140", strcasecmp), 2);  // ... but a title may look like one
    EXPECT_EQ(FindColumnInLayout(layout, "none", strcasecmp), -1);
    EXPECT_EQ(FindColumnInLayout(layout, nullptr, strcasecmp), -1);
}

TEST(ColumnSpec, ColumnsAreFittedToTheListSoThatOnlyTheLastLiesBeyond)
{
    // The player list's columns in a pane of 240 and of 300 pixels (a scroll bar's width off),
    // each at least as wide as its title: 用户名, 级别, 积分 and 银子 fill the list, 旁观对象
    // lies beyond.
    const std::vector<int32_t> players = {140, 60, 80, 60, 100}, titles = {56, 44, 44, 44, 68};
    struct Case {
        int32_t available;
        std::vector<int32_t> fitted;
    } cases[] = {
        {220, {75, 47, 51, 47, 74}},
        {280, {109, 53, 65, 53, 87}},
        {340, {140, 60, 80, 60, 100}},  // the front columns fit as they are
        {600, {140, 60, 80, 60, 100}},
        {150, {56, 44, 44, 44, 68}},  // not even the titles fit
        {0, {140, 60, 80, 60, 100}},    // no list yet
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> got = FitColumnWidths(players, titles, c.available);
        EXPECT_EQ(got, c.fitted) << c.available;
        if (c.available >= 188 && c.available < 340) {
            int32_t front = 0;
            for (size_t i = 0; i + 1 < got.size(); ++i) front += got[i];
            EXPECT_EQ(front, c.available);
        }
    }
    // Without minimums every column gives up its share; one column, or none, is left as it is;
    // a negative width counts as none, a minimum above the width as the width.
    EXPECT_EQ(FitColumnWidths(players, {}, 220), (std::vector<int32_t>{93, 38, 51, 38, 64}));
    EXPECT_EQ(FitColumnWidths({300}, {}, 100), std::vector<int32_t>{300});
    EXPECT_TRUE(FitColumnWidths({}, {}, 100).empty());
    EXPECT_EQ(FitColumnWidths({-5, 200, 50}, {10, 300, 0}, 100), (std::vector<int32_t>{0, 200, 0}));
}
