// The Win32 share of the library utilities and the log's bytes on disk, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zel/zellog.h"
#include "zel/zelutil.h"

TEST(ZelUtilWin32, ModuleDirIsTheExecutablesFolder)
{
    char dir[kZelMaxPath];
    ASSERT_EQ(GetModuleDir(dir), 1);
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
    size_t n = std::strlen(dir);
    // Longer than three characters means a real folder, not just a drive root such as C:\.
    ASSERT_GT(n, 3u);
    EXPECT_EQ(dir[1], ':');
    EXPECT_EQ(dir[n - 1], '\\');
    EXPECT_EQ(std::strncmp(dir, exe, n), 0);
    EXPECT_EQ(std::strchr(exe + n, '\\'), nullptr);

    EXPECT_EQ(PathExists(dir, 1), 0);  // FindFirstFile does not match a trailing backslash
    std::string noSlash(dir, n - 1);
    EXPECT_EQ(PathExists(noSlash.c_str(), 1), 1);
    EXPECT_EQ(PathExists(exe, 0), 1);
    // The second argument 1 asks for a folder, so an existing plain file does not count.
    EXPECT_EQ(PathExists(exe, 1), 0);
    EXPECT_EQ(PathExists((std::string(dir) + "*.exe").c_str(), 0), 1);
    EXPECT_EQ(PathExists((std::string(dir) + "no_such_file.xyz").c_str(), 0), 0);
}

TEST(ZelUtilWin32, AdapterAddressesKeepTheContract)
{
    // The last 16 bytes are a guard filled with 0xEE. The 128 bytes before it hold at most 21
    // addresses of 6 bytes, which is 126.
    uint8_t buf[128 + 16];
    std::memset(buf, 0xEE, sizeof buf);
    std::memset(buf, 0, 128);
    int n = GetEthernetMacAddresses(buf);
    // Wine may report no adapter, some, or no list at all.
    ASSERT_GE(n, -1);
    EXPECT_LE(n, 21);
    for (size_t i = 128; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xEE) << "written past the buffer";
    if (n > 0) {
        bool anyNonZero = false;
        for (int i = 0; i < 6 * n; ++i) anyNonZero |= buf[i] != 0;
        EXPECT_TRUE(anyNonZero);
    }
    // Bytes after the last address must still be zero: with n = 2 those are 12 to 127. A result of
    // -1 makes no promise about the contents.
    if (n >= 0) {
        for (int i = 6 * n; i < 128; ++i) EXPECT_EQ(buf[i], 0) << i;
    }
    uint8_t again[128] = {};
    EXPECT_EQ(GetEthernetMacAddresses(again), n);
    if (n > 0) {
        EXPECT_EQ(std::memcmp(buf, again, 6 * n), 0);
    }
}

TEST(ZelUtilWin32, RandomBytesFromUuids)
{
    // 37 is two whole 16-byte UUIDs plus 5 bytes of a third, which exercises the cut at the end.
    uint8_t a[37], b[37];
    std::memset(a, 0, sizeof a);
    std::memset(b, 0, sizeof b);
    ASSERT_EQ(FillRandomBytes(a, 37), 1);  // the last piece is part of a UUID
    ASSERT_EQ(FillRandomBytes(b, 37), 1);
    EXPECT_NE(std::memcmp(a, b, 37), 0);
    // Room for 30 hex digits and the terminator; it starts empty because only an empty id is to be
    // filled.
    char id[31] = "";
    ASSERT_EQ(MakeUniqueIdIfEmpty(id), 1);
    EXPECT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(std::strspn(id, "0123456789abcdef"), 30u);
}

TEST(ZelUtilWin32, VersionFlagsNameAnNtSystem)
{
    uint32_t flags = 0;
    ASSERT_EQ(GetWindowsVersionFlags(&flags), 1);
    EXPECT_GE(flags, 0x10u);
    EXPECT_EQ(GetWindowsVersionFlags(nullptr), 0);
}

namespace {
// The clock callback has no context parameter, so the time it returns has to sit in a global.
struct tm g_fixed;
void FixedClock(struct tm* now)
{
    *now = g_fixed;
}
}  // namespace

TEST(ZelUtilWin32, LogBytesOnDiskMatchTheNativeBuild)
{
    char dir[kZelMaxPath];
    ASSERT_EQ(GetModuleDir(dir), 1);
    std::string folder = std::string(dir) + "zellog_win_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    folder += "\\";
    std::memset(&g_fixed, 0, sizeof g_fixed);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026, as in the file
    // name below.
    g_fixed.tm_year = 126;
    g_fixed.tm_mon = 11;
    g_fixed.tm_mday = 17;
    g_fixed.tm_hour = 9;
    g_fixed.tm_min = 5;
    g_fixed.tm_sec = 3;
    ZelLog::ResetForTest();
    ZelLog::SetFolder(folder.c_str());
    ZelLog::SetClock(FixedClock);
    ZelLog::Init("Game", 0xA001D);
    ZelLog::Printf("abc %d", 7);
    ZelLog::Exit();
    // The folder is deleted below and the log's settings are shared by the process, so clock,
    // folder and state are all put back first.
    ZelLog::SetClock(nullptr);
    ZelLog::SetFolder(nullptr);
    ZelLog::ResetForTest();

    std::string file = folder + "Game20261217.log";
    // Binary mode keeps the carriage returns that text mode would translate; the expected line
    // ends in two of them.
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char data[128];
    size_t got = std::fread(data, 1, sizeof data, f);
    std::fclose(f);
    EXPECT_EQ(std::string(data, got), "2026/12/17  09:05:03  abc 7\r\r\n");
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
}
