/*
 * Checks small helper functions, mostly with tables of inputs and expected results: trimming,
 * splitting at bars, wealth titles, colour text, addresses, paths and DPI scaling. TrimBlanks and
 * SplitByBar work in the caller's buffer, so the tests give them writable arrays, and the fields
 * and the rest that come back point into that same buffer. The last test feeds pseudo-random bytes
 * to the text functions and checks that those pointers and lengths stay inside the text. The tests
 * share no state.
 */
#include "framework/freefuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(TrimBlanks, BlanksOnly)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  ab c  ", "ab c"}, {"abc", "abc"}, {"", ""},       {"    ", ""},
        {" x", "x"},          {"x ", "x"},    {"\tx\t", "\tx\t"},  // tabs are not blanks
    };
    for (const Case& c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        // Compares addresses: the trimmed text has to start at the front of the buffer, so leading
        // blanks are closed up and not skipped by a moved pointer.
        EXPECT_EQ(TrimBlanks(buf), buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
    EXPECT_EQ(TrimBlanks(nullptr), nullptr);
}

TEST(SplitByBar, FieldsRestAndLimits)
{
    char text[] = "a|b|c";
    char* f[8] = {};
    // A junk value, so that a call which left it unset would show.
    char* rest = reinterpret_cast<char*>(1);
    // With room for two fields, the text after the second bar is handed out as the rest and is not
    // joined to the last field.
    EXPECT_EQ(SplitByBar(text, f, 2, &rest), 2);
    EXPECT_STREQ(f[0], "a");
    EXPECT_STREQ(f[1], "b");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "c");

    char t2[] = "x||y|";
    EXPECT_EQ(SplitByBar(t2, f, 8, &rest), 4);
    EXPECT_STREQ(f[0], "x");
    EXPECT_STREQ(f[1], "");
    EXPECT_STREQ(f[2], "y");
    EXPECT_STREQ(f[3], "");  // the text after a final '|'
    EXPECT_EQ(rest, nullptr);

    char t3[] = "";
    // An empty text is one empty field, while a null text further down has none.
    EXPECT_EQ(SplitByBar(t3, f, 8, &rest), 1);
    EXPECT_STREQ(f[0], "");

    char t4[] = "a|b";
    EXPECT_EQ(SplitByBar(t4, f, 2, &rest), 2);  // the limit reached at the end: no rest
    EXPECT_EQ(rest, nullptr);

    char t5[] = "a|b|";
    // Unlike "a|b", a bar follows the last field that fits, so the rest is an empty string and not
    // null.
    EXPECT_EQ(SplitByBar(t5, f, 2, &rest), 2);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "");

    EXPECT_EQ(SplitByBar(nullptr, f, 8, &rest), 0);
    EXPECT_EQ(rest, nullptr);
    char t6[] = "a|b";
    EXPECT_EQ(SplitByBar(t6, f, 0, &rest), 0);
    // A limit of 0 writes nothing into the text, so its bar is still there for the next call,
    // which also shows that the rest pointer may be null.
    EXPECT_STREQ(t6, "a|b");
    EXPECT_EQ(SplitByBar(t6, f, 8, nullptr), 2);
}

TEST(SplitByBar, DoubleByteCharacterWithBarSecondByte)
{
    // 0x81 0x7C is one GBK character whose second byte is '|'.
    char text[] = "\x81|name|\xB1\xED";
    char* f[4] = {};
    char* rest = nullptr;
    EXPECT_EQ(SplitByBar(text, f, 4, &rest), 2);
    EXPECT_STREQ(f[0], "\x81|name");
    EXPECT_STREQ(f[1], "\xB1\xED");
    char lone[] = "a\x81";  // a lead byte at the end stays in its field
    EXPECT_EQ(SplitByBar(lone, f, 4, &rest), 1);
    EXPECT_STREQ(f[0], "a\x81");
}

TEST(WealthTitle, Bounds)
{
    // A title holds from its bound up to one below the next: 100 to 199 is one title, 200 starts
    // another.
    struct Case {
        int64_t amount;
        const char* title;
    } cases[] = {
        {-1, "负债"},        {INT64_MIN, "负债"},       {0, "待业"},
        {99, "待业"},        {100, "临时工"},           {199, "临时工"},
        {200, "合同工"},     {799, "正式工"},           {1600, "主管"},
        {12800, "副总经理"}, {102400, "总裁"},          {819200, "董事长"},
        {26214399, "超级大富豪"}, {26214400, "世界首富"}, {INT64_MAX, "世界首富"},
    };
    for (const Case& c : cases) {
        char out[kWealthTitleSize] = "junk";
        GetWealthTitle(c.amount, out);
        EXPECT_STREQ(out, c.title) << c.amount;
    }
    // Each bound from 100 on is twice the previous one.
    int64_t bound = 100;
    // Nineteen rounds lead from 100 to 100 * 2^18 = 26214400, the bound of the highest title.
    for (int i = 0; i < 19; ++i, bound *= 2)
        EXPECT_STRNE(WealthTitleOf(bound - 1), WealthTitleOf(bound)) << bound;
    // Five bytes hold two GBK characters of two bytes each and the terminating zero.
    char small[5];
    GetWealthTitle(26214400, small, sizeof small);  // cut on a character boundary
    EXPECT_STREQ(small, "世界");
}

TEST(ParseRgbText, Parts)
{
    // Red is the lowest byte, so "1 2 3" gives 0x030201. Missing parts repeat the last one given:
    // "10 20" is read as 10, 20, 20. Text without any part gives the fallback. In "256 -1 300" the
    // low bytes are 0x00, 0xFF and 0x2C.
    struct Case {
        const char* text;
        uint32_t want;
    } cases[] = {
        {"255", 0xFFFFFF},
        {"", 0x123456},
        {"   ", 0x123456},
        {"1 2 3", 0x030201},
        {"1  2   3", 0x030201},
        {"10 20", 0x14140A},
        {"70 26", 0x1A1A46},
        {"115 148 66", 0x429473},
        {"256 -1 300", 0x2CFF00},  // each part cut to 8 bits
        {"10 ", 0x0A0A0A},
        {"x y z", 0},
        {"99999999999 0 0", 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRgbText(c.text, 0x123456), c.want) << c.text;
    EXPECT_EQ(ParseRgbText(nullptr, 7u), 7u);
}

TEST(SmallText, IntToTextAndHttpPrefix)
{
    EXPECT_EQ(IntToText(0), "0");
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToText(21422), "21422");

    // The scheme is matched whatever its case and has to be complete: "http:/" lacks a slash and
    // so gets the prefix.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"www.example.com/x", "http://www.example.com/x"},
        {"HTTP://a.b", "HTTP://a.b"},
        {"http://a.b", "http://a.b"},
        {"https://a.b", "https://a.b"},  // an https address keeps its scheme
        {"HTTPS://a.b", "HTTPS://a.b"},
        {"", "http://"},
        {"http:/", "http://http:/"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_NO_FATAL_FAILURE(EnsureHttpPrefix(s));
        EXPECT_EQ(s, c.out);
    }
}

TEST(HallPaths, FromTheChannelFileValues)
{
    EXPECT_EQ(ChannelFilePath("C:\\windows\\system32"), "C:\\windows\\system32\\brnq.ini");
    // The directory keeps its final backslash, since the advert path below is appended to it
    // directly.
    EXPECT_EQ(HallDirFromExePath("D:\\Games\\Hall\\hall.exe"), "D:\\Games\\Hall\\");
    EXPECT_EQ(HallDirFromExePath(""), "");
    EXPECT_EQ(HallDirFromExePath(nullptr), "");
    EXPECT_EQ(AdvertDomainFileFor("D:\\Games\\Hall\\"), "D:\\Games\\Hall\\Share\\advert\\domain.dat");
    EXPECT_EQ(AdvertDomainFileFor(""), "Share\\advert\\domain.dat");
}

TEST(Dpi, Scale)
{
    EXPECT_EQ(ScaleForDpi(100, 96), 100);
    EXPECT_EQ(ScaleForDpi(100, 120), 125);
    // 96 is the unscaled DPI: 7 * 144 / 96 = 10.5. Truncation goes towards zero, so -7 gives -10
    // and not -11.
    EXPECT_EQ(ScaleForDpi(7, 144), 10);  // 10.5 truncated
    EXPECT_EQ(ScaleForDpi(-7, 144), -10);
    EXPECT_EQ(ScaleForDpi(50, 0), 50);
    // Doubling gives 4000000000, beyond an int, so the result stops at the largest int.
    EXPECT_EQ(ScaleForDpi(2000000000, 192), 2147483647);
}

TEST(Robustness, ArbitraryBytesStayInsideTheirText)
{
    uint32_t seed = 12345;
    // The upper half is used because the low bits of such a generator repeat after a short period.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char alphabet[] = {'|', ' ', '1', '9', '-', 'a', '\x81', '\xB1', '\xFE', '\x7C', '\x5C'};
    for (int round = 0; round < 3000; ++round) {
        size_t n = next() % 40;
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(next() % 3 ? alphabet[next() % sizeof alphabet] : static_cast<char>(next() % 255 + 1));
        std::vector<char> buf(s.begin(), s.end());
        buf.push_back('\0');
        char* fields[8];
        char* rest = nullptr;
        // 0 to 8, never more than the array above holds.
        int max = static_cast<int>(next() % 9);
        int count = SplitByBar(buf.data(), fields, max, &rest);
        ASSERT_LE(count, max);
        for (int i = 0; i < count; ++i) {
            ASSERT_GE(fields[i], buf.data());
            // buf.data() + n is the terminating zero, the last place where a field may end or the
            // rest may start.
            ASSERT_LE(fields[i] + std::strlen(fields[i]), buf.data() + n);
        }
        if (rest) {
            ASSERT_LE(rest, buf.data() + n);
        }

        // The colour does not matter here; the call only has to get through any bytes.
        ParseRgbText(s.c_str(), 0);
        std::vector<char> t(s.begin(), s.end());
        t.push_back('\0');
        TrimBlanks(t.data());
        ASSERT_LE(std::strlen(t.data()), n);
    }
}
