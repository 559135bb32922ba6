// .quad palettes: the file layout, damaged files and the nearest-colour search.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/tools/pps_writer.h"
#include "engine/resource/quad_palette.h"
#include "tests/engine/resource/res_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(QuadPalette, ReadsTheLayout) {
    // Hand-made: 32-byte name, count 2 at offset 32, entries from offset 34.
    Bytes file(32, 0);
    file[0] = 'b';
    file[1] = 'g';
    file.insert(file.end(), {2, 0, 10, 20, 30, 40, 50, 60, 0xEE});  // one spare byte after
    QuadPalette p;
    ASSERT_TRUE(p.LoadMemory(file.data(), uint32_t(file.size())));
    EXPECT_STREQ(p.Name(), "bg");
    EXPECT_EQ(p.Count(), 2u);
    EXPECT_EQ(Bytes(p.Colours(), p.Colours() + 7), (Bytes{10, 20, 30, 40, 50, 60, 0}));

    // The writer makes the same bytes.
    Bytes written = ppswriter::EncodeQuad("bg", {10, 20, 30, 40, 50, 60});
    EXPECT_EQ(written, Bytes(file.begin(), file.end() - 1));

    // A name filling all 32 bytes stays a terminated text of 32 characters.
    Bytes full = ppswriter::EncodeQuad(std::string(40, 'n'), {1, 2, 3});
    QuadPalette q;
    ASSERT_TRUE(q.LoadMemory(full.data(), uint32_t(full.size())));
    EXPECT_EQ(std::string(q.Name()), std::string(32, 'n'));
}

TEST(QuadPalette, DamagedDataLeavesThePaletteAlone) {
    QuadPalette p;
    Bytes good = ppswriter::EncodeQuad("keep", {1, 2, 3});
    ASSERT_TRUE(p.LoadMemory(good.data(), uint32_t(good.size())));

    Bytes over(32, 'x');
    over.push_back(0x2C);  // 300 entries
    over.push_back(0x01);
    over.resize(34 + 900, 7);
    Bytes shortEntries = ppswriter::EncodeQuad("short", {1, 2, 3, 4, 5, 6});
    shortEntries.pop_back();
    const Bytes cases[] = {Bytes(10, 0), over, shortEntries};
    for (const Bytes& c : cases) {
        EXPECT_FALSE(p.LoadMemory(c.data(), uint32_t(c.size())));
        EXPECT_STREQ(p.Name(), "keep");
        EXPECT_EQ(p.Count(), 1u);
    }
    EXPECT_FALSE(p.LoadMemory(nullptr, 100));
    EXPECT_STREQ(p.Name(), "keep");
}

TEST(QuadPalette, LoadFileChecksTheExtension) {
    TempDir dir;
    Bytes bytes = ppswriter::EncodeQuad("disk", {9, 8, 7, 6, 5, 4});
    ASSERT_TRUE(ppswriter::WriteFile(dir.Path("a.QUAD"), bytes));
    ASSERT_TRUE(ppswriter::WriteFile(dir.Path("a.pal"), bytes));

    QuadPalette p;
    EXPECT_FALSE(p.LoadFile(dir.Path("a.pal").c_str()));
    EXPECT_EQ(p.Count(), 0u);
    ASSERT_TRUE(p.LoadFile(dir.Path("a.QUAD").c_str()));
    EXPECT_STREQ(p.Name(), "disk");
    EXPECT_EQ(p.Count(), 2u);

    LogWatch log(dir.Root());
    EXPECT_FALSE(p.LoadFile(dir.Path("missing.quad").c_str()));
    EXPECT_STREQ(p.Name(), "disk");
    EXPECT_TRUE(log.Contains("打开失败!"));
}

TEST(QuadPalette, NearestIndex) {
    QuadPalette p;
    // Entry 7 is exact; entry 6 is almost as close.
    Bytes colours(8 * 3, 0);
    colours[6 * 3] = 101;
    colours[7 * 3] = 100;
    p.SetColours(colours.data(), 8, "n");
    EXPECT_EQ(p.NearestIndex(100, 0, 0), 7);
    EXPECT_EQ(p.NearestOfColour(0x000064), 7);  // red is the low byte

    // The nearest entry is found however far it is (distances of 1000000 and more too).
    QuadPalette two;
    const uint8_t pair[] = {0, 250, 0, 0, 0, 0};
    two.SetColours(pair, 2, "");
    EXPECT_EQ(two.NearestIndex(0, 0, 100), 1);
    EXPECT_EQ(two.NearestIndex(0, 0, 255), 1);
    EXPECT_EQ(two.NearestIndex(0, 0, 99), 1);
    const uint8_t far[] = {255, 255, 255, 250, 250, 250};
    two.SetColours(far, 2, "");
    EXPECT_EQ(two.NearestIndex(0, 0, 0), 1);
    EXPECT_EQ(two.NearestOfColour(0x630000), 1);  // blue 99

    QuadPalette empty;
    EXPECT_EQ(empty.NearestIndex(1, 2, 3), 0);
}

TEST(QuadPalette, SetColoursKeeps256) {
    Bytes colours(300 * 3, 0x11);
    QuadPalette p;
    p.SetColours(colours.data(), 300, "big");
    EXPECT_EQ(p.Count(), 256u);
    EXPECT_STREQ(p.Name(), "big");
}

}  // namespace
