#include "zel/zellog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/testfiles.h"
#include "tests/common/zellogfolder.h"
#include "zel/zelutil.h"

namespace {

using testfiles::ReadAll;
using testfiles::SetNow;

using ZelLogTest = testfiles::ZelLogFolderTest;

}  // namespace

TEST_F(ZelLogTest, LineFormatIsByteExact)
{
    ZelLog::Init("Game", 0xA001D);
    ZelLog::Printf("seq %d %s", 42, "abc");
    ZelLog::Printf("second");
    ZelLog::Exit();
    EXPECT_EQ(ReadAll(folder_ + "Game20261217.log"), "2026/12/17  09:05:03  seq 42 abc\r\r\n"
                                                     "2026/12/17  09:05:03  second\r\r\n");
}

TEST_F(ZelLogTest, DefaultsBeforeInitAndAfterExit)
{
    ZelLog::Printf("early");  // before Init: written with the defaults
    ZelLog::Init(nullptr, 0);
    ZelLog::Printf("plain");
    ZelLog::Exit();
    ZelLog::Printf("late");  // after Exit: still defined
    EXPECT_EQ(ReadAll(folder_ + "ZELLog20261217.log"), "2026/12/17  09:05:03  early\r\r\n"
                                                       "2026/12/17  09:05:03  plain\r\r\n"
                                                       "2026/12/17  09:05:03  late\r\r\n");
}

TEST_F(ZelLogTest, MidnightStartsANewFile)
{
    ZelLog::Init("Game", 0xA001D);
    SetNow(2026, 12, 31, 23, 59, 59);
    ZelLog::Printf("old year");
    SetNow(2027, 1, 1, 0, 0, 0);
    ZelLog::Printf("new year");
    EXPECT_EQ(ReadAll(folder_ + "Game20261231.log"), "2026/12/31  23:59:59  old year\r\r\n");
    EXPECT_EQ(ReadAll(folder_ + "Game20270101.log"), "2027/01/01  00:00:00  new year\r\r\n");
}

TEST_F(ZelLogTest, FlagWordControlsFileAndLineEnd)
{
    ZelLog::Init("NoFile", 0x8);
    ZelLog::Printf("dropped");
    EXPECT_EQ(ReadAll(folder_ + "NoFile20261217.log"), "<missing>");

    ZelLog::Init("Joined", 0x80000);
    ZelLog::Printf("a");
    ZelLog::Printf("b");
    EXPECT_EQ(ReadAll(folder_ + "Joined20261217.log"), "2026/12/17  09:05:03  a2026/12/17  09:05:03  b");

    // A newline inside the message goes to disk as a text-mode stream writes it.
    ZelLog::Init("Inner", 0x80008);
    ZelLog::Printf("x\ny");
    EXPECT_EQ(ReadAll(folder_ + "Inner20261217.log"), "2026/12/17  09:05:03  x\r\ny\r\r\n");
}

TEST_F(ZelLogTest, LongAndDoubleByteMessagesAreCutSafely)
{
    ZelLog::Init("Game", 0xA001D);
    // 3000 two-byte characters: the message buffer keeps 2047 of them (4094 bytes), then the
    // line keeps 2035 (4070 bytes) so that stamp, text and line end fit 4095 bytes.
    std::string gbk;
    for (int i = 0; i < 3000; ++i) gbk += "\xB1\xED";
    ZelLog::Printf("%s", gbk.c_str());
    std::string disk = ReadAll(folder_ + "Game20261217.log");
    ASSERT_GE(disk.size(), 25u);
    EXPECT_EQ(disk.substr(0, 22), "2026/12/17  09:05:03  ");
    EXPECT_EQ(disk.substr(disk.size() - 3), "\r\r\n");
    std::string text = disk.substr(22, disk.size() - 25);
    EXPECT_EQ(text.size(), 4070u);
    EXPECT_EQ(text, gbk.substr(0, 4070));

    // A single-byte text of 4071 characters fits exactly; one more is cut.
    std::remove((folder_ + "Game20261217.log").c_str());
    ZelLog::Printf("%s", std::string(4072, 'q').c_str());
    disk = ReadAll(folder_ + "Game20261217.log");
    EXPECT_EQ(disk.size(), 22u + 4071u + 3u);

    char line[kZelLogBufferSize];
    std::string odd = "a" + gbk;  // characters end exactly at the 4071st byte
    size_t n = ZelLog::BuildLine(odd.c_str(), testfiles::FakeNow(), line);
    EXPECT_EQ(n, 22u + 4071u + 2u);
    EXPECT_EQ(std::string(line + 22, 4071), odd.substr(0, 4071));
    std::string even = "ab" + gbk;  // the 4071st byte would be the first of a character
    n = ZelLog::BuildLine(even.c_str(), testfiles::FakeNow(), line);
    EXPECT_EQ(n, 22u + 4070u + 2u);
    EXPECT_EQ(std::string(line + 22, 4070), even.substr(0, 4070));
    EXPECT_EQ(std::string(line + n - 2), "\r\n");
    ZelLog::BuildLine(nullptr, testfiles::FakeNow(), line);
    EXPECT_STREQ(line, "2026/12/17  09:05:03  \r\n");
}

namespace {

std::vector<std::string> g_reported;
bool g_told = false;
bool RecordReport(const char* fileName)
{
    g_reported.push_back(fileName);
    return g_told;
}

}  // namespace

TEST_F(ZelLogTest, UnwritableFolderIsReportedOnce)
{
    g_reported.clear();
    g_told = false;
    ZelLog::Init("Game", 0xA001D);
    ZelLog::SetFailureReport(&RecordReport);
    const std::string missing = folder_ + "missing/";
    ZelLog::SetFolder(missing.c_str());
    ZelLog::Printf("lost");
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0], missing + "Game20261217.log");
    // Not told yet (the report could not show it on this thread): asked again.
    g_told = true;
    EXPECT_FALSE(ZelLog::WriteLine("lost too"));
    EXPECT_EQ(g_reported.size(), 2u);
    // Told: never again, whatever fails later.
    ZelLog::Printf("lost again");
    EXPECT_FALSE(ZelLog::WriteLine("and again"));
    EXPECT_EQ(g_reported.size(), 2u);
    ZelLog::SetFolder(folder_.c_str());
    EXPECT_TRUE(ZelLog::WriteLine("kept"));
    EXPECT_EQ(ReadAll(folder_ + "Game20261217.log"), "2026/12/17  09:05:03  kept\r\r\n");
    ZelLog::Printf(nullptr);  // no format: an empty message
    EXPECT_EQ(g_reported.size(), 2u);

    // Without a report the first failure goes to the standard error stream, once.
    ZelLog::ResetForTest();
    ZelLog::Init("Game", 0xA001D);
    ZelLog::SetFolder(missing.c_str());
    testing::internal::CaptureStderr();
    ZelLog::Printf("one");
    ZelLog::Printf("two");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "the log cannot be written: " + missing + "Game20261217.log\n");
}

TEST_F(ZelLogTest, DefaultFolderIsTheExecutables)
{
    ZelLog::SetFolder(nullptr);
    ZelLog::Init("Game", 0);
    char name[kZelMaxPath * 2];
    ZelLog::BuildFileName(testfiles::FakeNow(), name, sizeof name);
    char dir[kZelMaxPath];
    GetModuleDir(dir);
    EXPECT_EQ(std::string(name), std::string(dir) + "Game20261217.log");
    // A name that does not fit is not cut into the name of another file.
    const size_t fits = std::strlen(name) + 1;
    ZelLog::BuildFileName(testfiles::FakeNow(), name, fits - 1);
    EXPECT_STREQ(name, "");
    ZelLog::BuildFileName(testfiles::FakeNow(), name, fits);
    EXPECT_EQ(std::string(name), std::string(dir) + "Game20261217.log");
}

TEST_F(ZelLogTest, ThreadsNeverMixLines)
{
    ZelLog::Init("Game", 0xA001D);
    auto worker = [](char c) {
        std::string s(100, c);
        for (int i = 0; i < 200; ++i) ZelLog::Printf("%s", s.c_str());
    };
    std::thread a(worker, 'a'), b(worker, 'b');
    a.join();
    b.join();
    std::string disk = ReadAll(folder_ + "Game20261217.log");
    const size_t lineLen = 22 + 100 + 3;
    ASSERT_EQ(disk.size(), 400 * lineLen);
    for (size_t at = 0; at < disk.size(); at += lineLen) {
        std::string text = disk.substr(at + 22, 100);
        EXPECT_TRUE(text == std::string(100, 'a') || text == std::string(100, 'b'));
    }
}
