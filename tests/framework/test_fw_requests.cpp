/*
 * Checks the framework's client-side protocol helpers against fixed values: version and leave
 * replies, request timeouts and result texts, outgoing binary records, encrypted hall blocks and
 * the colour bar's bands. Each case calls a builder or parser directly on local buffers and reads
 * the result back at fixed byte offsets, so a moved field fails here without a server. The cases
 * share no state and can run in any order. Within a case some objects are reused, such as the
 * statistics counter and the hall key, and there the order of calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/controls/colorbands.h"
#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "zel/zelframe.h"

TEST(FwRequests, VersionCheck)
{
    // Each row is the version the server reports, compared with a client at 3.4. A higher major
    // fills reqMajor alone, and a higher minor under the same major fills reqMinor alone. A lower
    // version such as 3.3 or 2.9 is refused too, with both outputs left at 0.
    struct Case {
        int major, minor;
        bool ok;
        const char* text;
        int reqMajor, reqMinor;
    } cases[] = {
        {3, 4, true, "", 0, 0},
        {3, 5, false, "您的游戏程序需要更新。", 0, 5},
        {4, 0, false, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 4, 0},
        {3, 3, false, "服务正在更新中，请稍候再试。", 0, 0},
        {2, 9, false, "服务正在更新中，请稍候再试。", 0, 0},
    };
    for (const auto& c : cases) {
        // The buffer has room for 28 bytes, but the length passed below is 8, which is just enough
        // for the two integers.
        uint8_t reply[28] = {};
        ZelPutInt(reply, c.major);
        ZelPutInt(reply + 4, c.minor);
        std::string text;
        int reqMajor = 0, reqMinor = 0;
        EXPECT_EQ(InterpretVersionReply(true, reply, 8, 3, 4, text, &reqMajor, &reqMinor), c.ok);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(reqMajor, c.reqMajor);
        EXPECT_EQ(reqMinor, c.reqMinor);
    }
    // These bytes would read as 3 and 4, the accepted version, if the last one were not missing.
    // The refusal therefore comes from the length of 7 and not from the numbers.
    uint8_t shortReply[7] = {3, 0, 0, 0, 4, 0, 0};
    std::string text;
    EXPECT_FALSE(InterpretVersionReply(true, shortReply, 7, 3, 4, text, nullptr, nullptr));
    EXPECT_EQ(text, "服务器繁忙，请稍候再试。");
    // A failed request may come with no reply at all, and the output pointers may be null.
    EXPECT_FALSE(InterpretVersionReply(false, nullptr, 0, 3, 4, text, nullptr, nullptr));
}

TEST(FwRequests, TimeoutsAndTexts)
{
    EXPECT_EQ(GetFrameworkRequestTimeout(200110), 30);
    EXPECT_EQ(GetFrameworkRequestTimeout(201001), 15);
    EXPECT_EQ(GetFrameworkRequestTimeout(201125), 5);
    EXPECT_EQ(GetFrameworkRequestTimeout(201130), 5);
    EXPECT_EQ(GetFrameworkRequestTimeout(201140), 10);
    EXPECT_EQ(GetFrameworkRequestTimeout(123), 10);
    // The text is filled beforehand to show that an unknown result code leaves the caller's string
    // as it was.
    std::string text = "kept";
    EXPECT_FALSE(GetFrameworkResultText(200500, text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(GetFrameworkResultText(210078, text));
    EXPECT_EQ(text, "进入游戏失败，请重新开始。");
}

TEST(FwRequests, Records)
{
    GameUserInfo own;
    // Clearing the whole struct makes the fields not set here zero, so nothing indeterminate gets
    // into the record.
    memset(&own, 0, sizeof own);
    own.userId = 1001;
    own.status = 0x1000;
    uint8_t enter[108];
    // The last value has 34 characters. The record keeps 31 of them and a terminating zero, which
    // is why the expected text stops at the final 'e'.
    EnterValues v = {7, 12, 3, 2, 0, 0, 77, "0123456789abcdef0123456789abcdefXX"};
    BuildEnterHeader(enter, own, v);
    EXPECT_EQ(ZelGetInt(enter + 0), 1001);
    EXPECT_EQ(ZelGetInt(enter + 4), 0x1000);
    EXPECT_EQ(ZelGetInt(enter + 8), 7);
    EXPECT_EQ(ZelGetInt(enter + 20), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(enter + 24)), "0123456789abcdef0123456789abcde");
    EXPECT_EQ(ZelGetInt(enter + 88), 77);

    uint8_t chat[128];
    // A chat text holds at most 61 bytes, so 70 are cut to 61.
    std::string longText(70, 'x');
    BuildChatRecord(chat, {1, 2, 3, 0}, "m", longText.c_str());
    EXPECT_EQ(strlen(reinterpret_cast<char*>(chat + 48)), 61u);
    // This text has 62 bytes, one over the limit. A plain cut at 61 would leave the lead byte 0xb0
    // alone at the end, so both bytes of the character go and 60 remain.
    std::string gbk = std::string(60, 'x') + "\xb0\xa1";  // cut before the character, not inside it
    BuildChatRecord(chat, {1, 2, 3, 0}, "m", gbk.c_str());
    EXPECT_EQ(strlen(reinterpret_cast<char*>(chat + 48)), 60u);

    uint8_t leave[96];
    BuildLeaveRecord(leave, {5, 2, 3, 1}, 0, 1001, "mid");
    EXPECT_EQ(ZelGetInt(leave + 16), 1);
    EXPECT_EQ(ZelGetInt(leave + 20), 3);
    EXPECT_EQ(ZelGetInt(leave + 28), 1001);
    EXPECT_STREQ(reinterpret_cast<char*>(leave + 32), "mid");

    RequestStats s;
    uint8_t stats[16];
    // A report without samples must give zeros and not divide by a count of 0.
    s.BuildReport(stats, 9);
    EXPECT_EQ(ZelGetInt(stats + 4), 0);
    EXPECT_EQ(ZelGetInt(stats + 8), 0);
    s.Add(100);
    s.Add(300);
    s.Add(90000);
    // The average uses the times as added: (100 + 300 + 90000) / 3 = 30133. The maximum is capped
    // at 60000. Capping the samples first would have given an average of 20133.
    s.BuildReport(stats, 9);
    EXPECT_EQ(ZelGetInt(stats + 4), 30133);
    EXPECT_EQ(ZelGetInt(stats + 8), 60000);
    // Building a report also starts a new period, so a second call would not see these samples
    // again.
    EXPECT_EQ(s.count, 0u);

    std::string text;
    uint8_t wait[4];
    ZelPutInt(wait, 42);
    EXPECT_TRUE(InterpretLeaveRandomReply(210085, wait, 4, text));
    EXPECT_NE(text.find("42"), std::string::npos);
    EXPECT_TRUE(InterpretLeaveRandomReply(210085, nullptr, 0, text));  // short: 0 seconds
    EXPECT_TRUE(InterpretLeaveRandomReply(210086, nullptr, 0, text));
    EXPECT_FALSE(InterpretLeaveRandomReply(10, nullptr, 0, text));
}

TEST(FwHallLink, BlocksAndExitReport)
{
    uint8_t key[16];
    ASSERT_TRUE(ParseKeyHex("000102030405060708090a0b0c0d0e0f", key));
    // The text must have exactly 32 hex digits: both a shorter one and one with extra characters
    // fail. The block calls below use whatever the buffer then holds for both directions, so they
    // agree in any case.
    EXPECT_FALSE(ParseKeyHex("0001", key));
    EXPECT_FALSE(ParseKeyHex("000102030405060708090a0b0c0d0e0fzz", key));
    // 320 bytes is the size of one user record, the least that a looker block may hold.
    std::vector<uint8_t> plain(320), cipher, back;
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(EncryptHallBlock(key, plain.data(), plain.size(), cipher));
    EXPECT_NE(cipher, plain);
    ASSERT_TRUE(DecryptHallBlock(key, kHallDataLooker, cipher.data(), cipher.size(), back));
    EXPECT_EQ(back, plain);
    EXPECT_FALSE(DecryptHallBlock(key, kHallDataLooker, cipher.data(), 319, back));
    EXPECT_FALSE(DecryptHallBlock(key, kHallDataLooker, cipher.data(), 304, back));  // below one record
    // An unknown block kind is refused even though the data and its length would do for a looker.
    EXPECT_FALSE(DecryptHallBlock(key, 99, cipher.data(), cipher.size(), back));
    // The least length depends on the kind: 256 bytes are too few for a sign answer, which needs
    // 272.
    EXPECT_FALSE(DecryptHallBlock(key, kHallDataSignAnswer, cipher.data(), 256, back));

    // The array starts uninitialised, so the zero expected in its last slot shows that the builder
    // writes beyond the nine values it is given.
    int32_t report[47];
    EXPECT_EQ(BuildExitReport({100, 1, 2, 3, 4, 0, 1, 7, 5}, report), 5u);
    EXPECT_EQ(report[6], 1);
    EXPECT_EQ(report[8], 5);
    EXPECT_EQ(report[46], 0);
    // This input differs from the first in its first, fifth, seventh and ninth values, now all 0,
    // and the returned code drops from 5 to 2.
    EXPECT_EQ(BuildExitReport({0, 1, 2, 3, 0, 0, 0, 7, 0}, report), 2u);


    // A sign answer: its text ends at its first zero or after 255 bytes, never past the block.
    std::vector<uint8_t> answer(272, 'x');
    ZelPutInt(answer.data(), 1001);
    ZelPutInt(answer.data() + 268, 0x1234);
    SignAnswer read;
    ASSERT_TRUE(ReadSignAnswer(answer.data(), answer.size(), &read));
    EXPECT_EQ(read.userId, 1001);
    EXPECT_EQ(read.queryReference, 0x1234u);
    EXPECT_EQ(read.text, std::string(255, 'x'));
    // The text starts at byte 8, so a zero at its fifth byte leaves four characters.
    answer[8 + 4] = 0;
    ASSERT_TRUE(ReadSignAnswer(answer.data(), answer.size(), &read));
    EXPECT_EQ(read.text, "xxxx");
    EXPECT_FALSE(ReadSignAnswer(answer.data(), 271, &read));
}

TEST(FwColorBar, Bands)
{
    // Three steps give six bands. The step is (200 - 50) / 3 = 50, so the values climb from 50 to
    // 200 at index 3 and come down again to 100.
    uint32_t bands[6];
    ComputeColorBands(MakeRgb(200, 200, 200), MakeRgb(50, 50, 50), 3, bands);
    const int want[6] = {50, 100, 150, 200, 150, 100};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bands[i], MakeRgb(want[i], want[i], want[i])) << i;
    ComputeColorBands(MakeRgb(9, 8, 7), MakeRgb(9, 8, 7), 3, bands);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bands[i], MakeRgb(9, 8, 7));
    // Foreground darker than background: the steps are negative and clamp at the background.
    ComputeColorBands(MakeRgb(0, 0, 0), MakeRgb(100, 100, 100), 3, bands);
    // The step of 100 / 3 is truncated to 33. Counted from the foreground 0, band 0 is 3 * 33 = 99
    // and not 100, and band 5 is 2 * 33 = 66.
    EXPECT_EQ(bands[0], MakeRgb(99, 99, 99));
    EXPECT_EQ(bands[5], MakeRgb(66, 66, 66));
    ComputeColorBands(MakeRgb(200, 200, 200), MakeRgb(50, 50, 50), 3, bands);
    // The last band wraps round to the front: 100 moves from index 5 to 0, and the peak of 200
    // from 3 to 4.
    RotateBandsRight(bands);
    EXPECT_EQ(bands[0], MakeRgb(100, 100, 100));
    EXPECT_EQ(bands[4], MakeRgb(200, 200, 200));
    int left, width;
    // 100 / 6 gives 16 pixels a band. The last band starts at 5 * 16 = 80 and takes the 4 left
    // over, so the bar is filled to its end.
    BandSpan(100, 0, &left, &width);
    EXPECT_EQ(width, 16);
    BandSpan(100, 5, &left, &width);
    EXPECT_EQ(left, 80);
    EXPECT_EQ(width, 20);
}
