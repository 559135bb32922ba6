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
