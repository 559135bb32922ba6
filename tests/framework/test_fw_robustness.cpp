// Arbitrary outside input to the record parsers (under the sanitizers): the command-line record,
// the hall's enter data, looker and random-table blocks, wire records and the version reply.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/cmdline.h"
#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "framework/userinfo.h"
#include "zel/zelframe.h"

namespace {

// The caller's generator is advanced, so successive calls give different data while a fixed seed
// keeps the whole run repeatable.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n)
{
    std::vector<uint8_t> b(n);
    for (auto& c : b) c = static_cast<uint8_t>(rng());
    return b;
}

}  // namespace

TEST(FwRobustness, CommandLines)
{
    std::mt19937 rng(20261218);
    // The separator, quote and backslash come up often. 0x7c and 0x5c are also valid second bytes
    // of a GBK character, so a lead byte before them can hide a separator. The array's closing
    // zero is left out of the choice.
    const char alphabet[] = "0123456789|\"\\ -+abc\x81\x7c\x5c\xb0\xa1\xfe";
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        size_t n = rng() % 400;
        for (size_t k = 0; k < n; ++k) line += alphabet[rng() % (sizeof alphabet - 1)];
        GameCommandLine r;
        int fields = ParseCommandLineRecord(line.c_str(), 21422, r);
        // Even an empty line counts as one field.
        ASSERT_GE(fields, 1);
        ASSERT_LE(fields, kCmdLineMaxFields);
        // A length below the field's size proves that the terminator lies inside the field.
        ASSERT_LT(strnlen(r.serverHost, sizeof r.serverHost), sizeof r.serverHost);
        ASSERT_LT(strnlen(r.windowTitle, sizeof r.windowTitle), sizeof r.windowTitle);
        // A record with enough fields must survive being written out and parsed again, whatever
        // characters its texts hold.
        if (fields >= kCmdLineMinFields) {
            std::string back = FormatRelaunchRecord(r, r.serverPort);
            GameCommandLine again;
            ASSERT_GE(ParseCommandLineRecord(back.c_str(), 21422, again), 15) << back;
        }
    }
}

TEST(FwRobustness, HallAndServerBlocks)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        size_t n = rng() % 4000;
        std::vector<uint8_t> b = RandomBytes(rng, n);
        // Plausible counts often, so that the record paths run too.
        if (n >= 620 && rng() % 2) {
            // Player and looker counts of the table block, which starts at byte 444. Up to 9 + 4
            // records would need 4780 bytes, more than a block can have here, so counts that do
            // not fit come up as well.
            ZelPutInt(b.data() + 444 + 8, static_cast<int32_t>(rng() % 10));
            ZelPutInt(b.data() + 444 + 12, static_cast<int32_t>(rng() % 5));
        }
        GameUserTables t;
        // The results are ignored, since refusing is as good as accepting. The same tables take
        // all three inputs, so each call meets what the one before it left.
        t.ApplyEnterData(b.data(), b.size(), 1, 0, 0);
        t.AddLooker(b.data(), b.size());
        // The random-table block has its count at byte 8. It is set after the first two parsers
        // have read the block.
        if (n >= 12 && rng() % 2) ZelPutInt(b.data() + 8, static_cast<int32_t>(rng() % 10));
        int32_t chair = 0, table = 0;
        t.ApplyRandomTable(b.data(), b.size(), 1, &chair, &table);
        for (int c = 0; c < kMaxPlayers; ++c) {
            ASSERT_LT(strnlen(t.Player(c).name, 32), 32u);
            t.GetChairDisplayName(c);
        }
        if (n >= kUserWireSize) {
            GameUserInfo u;
            t.UserInfoFromWire(u, b.data());
            ASSERT_LT(strnlen(u.secondName, 16), 16u);
            ASSERT_LT(strnlen(u.levelText, 16), 16u);
        }
        std::string text;
        int major = 0, minor = 0;
        InterpretVersionReply(true, b.data(), static_cast<int32_t>(n), 3, 4, text, &major, &minor);
        InterpretLeaveRandomReply(kResultLeaveWait, b.data(), static_cast<int32_t>(n), text);
        std::vector<uint8_t> plain;
        uint8_t key[16] = {1};
        // The kind runs from 0 to 15, mixing known and unknown ones with lengths that mostly do
        // not suit them.
        DecryptHallBlock(key, static_cast<uint32_t>(rng() % 16), b.data(), n, plain);
    }
}
