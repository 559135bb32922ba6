/*
 * Checks how a launch record, fields joined by '|', is parsed into a GameCommandLine and written
 * back for a relaunch. Most tests pass ParseCommandLineRecord a text and a fallback port, compare
 * the returned field count and then look at members. Records from FormatRelaunchRecord go through
 * the parser again, so the two must agree on field order. The port range test also reads a log
 * file through its fixture, since a refused port shows there as well as in the result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/cmdline.h"
#include "tests/common/zellogfolder.h"

TEST(FwCmdLine, FullQuotedRecord)
{
    GameCommandLine r;
    // Fields count from 0: the title is field 10 and the port field 11. The port here is 9000, so
    // the fallback 21422 is not used.
    int n = ParseCommandLineRecord("\"7|game.example|12|4242|5|1001|3|2|0|0|桌子|9000|16388|66|9\"", 21422, r);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(r.gameId, 7);
    EXPECT_STREQ(r.serverHost, "game.example");
    EXPECT_EQ(r.roomId, 12);
    EXPECT_EQ(r.hallWnd, 4242);
    EXPECT_EQ(r.passThrough4, 5);
    EXPECT_EQ(r.userId, 1001);
    EXPECT_EQ(r.tableNo, 3);
    EXPECT_EQ(r.chairNo, 2);
    EXPECT_EQ(r.looker, 0);
    EXPECT_STREQ(r.windowTitle, "桌子");
    EXPECT_EQ(r.serverPort, 9000);
    EXPECT_EQ(r.roomFlagsA, 16388);
    EXPECT_EQ(r.roomFlagsB, 66);
    EXPECT_EQ(r.passThrough14, 9);
}

TEST(FwCmdLine, NineFieldsAndTooFew)
{
    GameCommandLine r;
    // Nine fields end at looker, field 8. What follows takes its default, and the port takes the
    // fallback argument.
    EXPECT_EQ(ParseCommandLineRecord("\"1|h|2|3|4|5|6|7|1\"", 21422, r), 9);
    EXPECT_EQ(r.looker, 1);
    EXPECT_EQ(r.restarted, 0);
    EXPECT_EQ(r.serverPort, 21422);
    EXPECT_STREQ(r.windowTitle, "");

    GameCommandLine untouched;
    // With eight fields the count is returned but table and chair stay -1, although fields 6 and 7
    // are present. A caller has to check the count before it uses the members.
    EXPECT_EQ(ParseCommandLineRecord("1|h|2|3|4|5|6|7", 21422, untouched), 8);
    EXPECT_EQ(untouched.tableNo, -1);
    EXPECT_EQ(untouched.chairNo, -1);
    // Empty text, null and a lone quote all count as one empty field, so the result is 1 and not
    // 0.
    EXPECT_EQ(ParseCommandLineRecord("", 21422, untouched), 1);
    EXPECT_EQ(ParseCommandLineRecord(nullptr, 21422, untouched), 1);
    EXPECT_EQ(ParseCommandLineRecord("\"", 21422, untouched), 1);
}

TEST(FwCmdLine, QuoteDropsExactlyOneCharacterEachEnd)
{
    GameCommandLine r;
    // The last character goes whatever it is: here the '9' of the port.
    ASSERT_EQ(ParseCommandLineRecord("\"1|h|2|3|4|5|6|7|0|0|t|8009", 21422, r), 12);
    EXPECT_EQ(r.serverPort, 800);
}

TEST(FwCmdLine, PortZeroAndNumbers)
{
    GameCommandLine r;
    // Text that does not start with a number reads as 0: "x1" for the game and "abc" for the user.
    // A port of 0 then gives way to the fallback.
    ParseCommandLineRecord("x1|h|-2|4294967295|4|abc|6|7|0|0|t|0", 21422, r);
    EXPECT_EQ(r.gameId, 0);
    EXPECT_EQ(r.roomId, -2);
    EXPECT_EQ(r.hallWnd, -1);  // low 32 bits of an unsigned handle
    EXPECT_EQ(r.userId, 0);
    EXPECT_EQ(r.serverPort, 21422);
    EXPECT_EQ(ReadRecordNumber("  12ab"), 12);
    EXPECT_EQ(ReadRecordNumber("99999999999999999999999999"), ReadRecordNumber("99999999999999999999999999"));
}

using FwCmdLinePort = testfiles::ZelLogFolderTest;

TEST_F(FwCmdLinePort, PortsOutsideTheRangeAreRefusedWithALogLine)
{
    struct Case {
        const char* port;
        int32_t expected;
        bool logged;
    };
    const Case cases[] = {
        {"1", 1, false},
        {"65535", 65535, false},
        {"0", 21422, false},
        {"", 21422, false},
        {"65536", 21422, true},
        {"70000", 21422, true},
        {"-1", 21422, true},
        {"4294967297", 21422, true},  // would read as 1 modulo 2^32
        {"99999999999999999999", 21422, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Each case starts without a log file. Otherwise a line from an earlier case would still
        // be there when a later case expects none.
        std::remove((folder_ + "ZELLog20261217.log").c_str());
        GameCommandLine r;
        const std::string line = std::string("7|h|1|2|3|4|5|6|0|0|t|") + c.port;
        // A refused port does not fail the record. All 12 fields are still counted, the empty port
        // after the last '|' included.
        ASSERT_EQ(ParseCommandLineRecord(line.c_str(), 21422, r), 12);
        EXPECT_EQ(r.serverPort, c.expected);
        const std::string log = LogOf("ZELLog");
        if (c.logged)
            EXPECT_NE(log.find(std::string("server port \"") + c.port + "\" is outside 1..65535"), std::string::npos)
                << log;
        else EXPECT_EQ(log, "<missing>");
    }
}

TEST(FwCmdLine, GbkTrailBytesAreNotSeparators)
{
    // 0x81 0x7C and 0x81 0x5C: double-byte characters whose trail bytes are '|' and '\'.
    std::string title = "A\x81|B\x81\\C";
    // Splitting byte by byte would find 16 fields here and take the port from the middle of the
    // title.
    std::string line = "1|h|2|3|4|5|6|7|0|0|" + title + "|9001|4|2|0";
    GameCommandLine r;
    ASSERT_EQ(ParseCommandLineRecord(line.c_str(), 21422, r), 15);
    EXPECT_EQ(std::string(r.windowTitle), title);
    EXPECT_EQ(r.serverPort, 9001);
    EXPECT_EQ(r.roomFlagsA, 4);
}

TEST(FwCmdLine, OverlongTextsAreCutOnCharacterBoundaries)
{
    std::string host(100, 'h');
    std::string title;
    title += 'x';
    for (int i = 0; i < 100; ++i) title += "\xb0\xa1";  // 啊
    std::string line = "1|" + host + "|2|3|4|5|6|7|0|0|" + title;
    GameCommandLine r;
    ASSERT_EQ(ParseCommandLineRecord(line.c_str(), 21422, r), 11);
    EXPECT_EQ(strlen(r.serverHost), 31u);
    EXPECT_EQ(strlen(r.windowTitle), 127u);  // 'x' and 63 whole characters
    EXPECT_EQ(std::string(r.windowTitle), title.substr(0, 127));
    // Many fields: the first 30 are taken, nothing overflows.
    std::string many = "1|h|2|3|4|5|6|7|0";
    // This makes 9 + 100 = 109 fields, well over the 30 that are kept.
    for (int i = 0; i < 100; ++i) many += "|9";
    EXPECT_EQ(ParseCommandLineRecord(many.c_str(), 21422, r), 30);
}

TEST(FwCmdLine, LoneLeadByteAtTheEndIsDropped)
{
    // A title that ends in a lead byte would take the '|' behind it in the relaunch record.
    GameCommandLine r;
    ASSERT_EQ(ParseCommandLineRecord("1|h|2|3|4|5|6|7|0|0|ab\x81", 21422, r), 11);
    EXPECT_STREQ(r.windowTitle, "ab");
    GameCommandLine back;
    EXPECT_EQ(ParseCommandLineRecord(FormatRelaunchRecord(r, 21422).c_str(), 1, back), 15);
}

TEST(FwCmdLine, RelaunchRecord)
{
    GameCommandLine r;
    // The port field is 0, so r.serverPort becomes 21422 and that is what the relaunch record
    // carries.
    ParseCommandLineRecord("7|srv|12|4242|5|1001|3|2|1|0|T|0|1|2|3", 21422, r);
    // The record is not a plain copy: looker goes from 1 to 0 and restarted from 0 to 1.
    EXPECT_EQ(FormatRelaunchRecord(r, r.serverPort), "\"7|srv|12|4242|5|1001|3|2|0|1|T|21422|1|2|3\"");
    GameCommandLine back;
    // The fallback is 1 here, so a port of 21422 can only have come from the record itself.
    ASSERT_EQ(ParseCommandLineRecord(FormatRelaunchRecord(r, 21422).c_str(), 1, back), 15);
    EXPECT_EQ(back.restarted, 1);
    EXPECT_EQ(back.looker, 0);
    EXPECT_EQ(back.serverPort, 21422);
}
