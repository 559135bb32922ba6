#include "zel/zelutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(ZelBuffer, GrowsInKilobytesAndNeverShrinks)
{
    ZelBuffer b;
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_EQ(b.GetAt(0), nullptr);
    uint8_t one = 7;
    EXPECT_EQ(b.Append(&one, 1), 1);
    EXPECT_EQ(b.GetCapacity(), 1024);
    std::vector<uint8_t> k(1024, 0x55);
    EXPECT_EQ(b.Append(k.data(), 1024), 1024);
    EXPECT_EQ(b.GetSize(), 1025);
    EXPECT_EQ(b.GetCapacity(), 2048);
    EXPECT_EQ(*b.GetAt(0), 7);
    EXPECT_EQ(*b.GetAt(1024), 0x55);
    EXPECT_NE(b.GetAt(1025), nullptr);  // end of the held bytes
    EXPECT_EQ(b.GetAt(1026), nullptr);
    EXPECT_EQ(b.GetAt(-1), nullptr);
    EXPECT_EQ(b.DropFront(1025), 1025);
    EXPECT_EQ(b.GetCapacity(), 2048);
    EXPECT_EQ(b.Clear(), 0);  // already 2 KB
    EXPECT_EQ(b.GetCapacity(), 2048);
}

TEST(ZelBuffer, TakeFrontCutsToSizeButRefusesMoreThanCapacity)
{
    ZelBuffer b;
    b.Append("abcd", 4);
    char out[16] = {};
    EXPECT_EQ(b.TakeFront(out, 2000), 0);
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_EQ(b.TakeFront(out, 10), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.TakeFront(out, 1), 0);
    EXPECT_EQ(b.TakeFront(out, -5), 0);
}

TEST(ZelBuffer, PrependTakeAndDropKeepOrder)
{
    ZelBuffer b;
    b.Append("world", 5);
    EXPECT_EQ(b.Prepend("hello ", 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetAt(0)), b.GetSize()), "hello world");
    char head[6];
    EXPECT_EQ(b.TakeFront(head, 6), 6);
    EXPECT_EQ(std::string(head, 6), "hello ");
    EXPECT_EQ(b.DropFront(2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetAt(0)), b.GetSize()), "rld");
    // Prepend across a kilobyte boundary moves everything up.
    std::vector<uint8_t> big(1030, 1);
    EXPECT_EQ(b.Prepend(big.data(), 1030), 1030);
    EXPECT_EQ(b.GetSize(), 1033);
    EXPECT_EQ(b.GetCapacity(), 2048);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetAt(1030)), 3), "rld");
}

TEST(ZelBuffer, GrowReserveAndBadCounts)
{
    ZelBuffer b;
    EXPECT_EQ(b.Grow(1), 1024);
    EXPECT_EQ(b.Grow(1024), 0);
    EXPECT_EQ(b.Grow(1025), 2048);
    EXPECT_EQ(b.Reserve(100), 0);  // capacity already enough
    EXPECT_EQ(b.Reserve(4000), 4096);
    EXPECT_EQ(b.Append(nullptr, 3), 0);
    EXPECT_EQ(b.Append("x", 0), 0);
    EXPECT_EQ(b.Append("x", -1), 0);
    EXPECT_EQ(b.Grow(INT32_MAX), 0);  // cannot be rounded up
    EXPECT_EQ(b.GetCapacity(), 4096);
    ZelBuffer c;
    EXPECT_EQ(c.Clear(), 1024);
    EXPECT_EQ(c.GetSize(), 0);
}

TEST(ZelPath, GetPathPartsSelectsParts)
{
    struct Case {
        const char* path;
        int flags;
        const char* want;
    } cases[] = {
        {"C:\\Games\\dovi\\dovi.exe", 12, "dovi.exe"},
        {"C:\\Games\\dovi\\dovi.exe", 3, "C:\\Games\\dovi\\"},
        {"C:\\Games\\dovi\\dovi.exe", 0, ""},
        {"C:\\Games\\dovi\\dovi.exe", 1, "C:"},
        {"C:\\Games\\dovi\\dovi.exe", 8, ".exe"},
        {"C:\\Games\\dovi\\dovi.exe", 4, "dovi"},
        {"C:\\Games\\dovi\\dovi.exe", 15, "C:\\Games\\dovi\\dovi.exe"},
        {"C:\\a.b\\name", 8, ""},  // a dot in a folder is no extension
        {"C:\\a.b\\name", 4, "name"},
        {"archive.tar.gz", 4, "archive.tar"},
        {"archive.tar.gz", 8, ".gz"},
        {"/usr/lib/x.so", 3, "/usr/lib/"},
        {"noslash", 3, ""},
        {"", 15, ""},
        // "表" is B1 ED, "\x95\\" a character whose second byte is a backslash.
        {"C:\\\x95\\\\file.txt", 2, "\\\x95\\\\"},
        {"C:\\dir\\\x95\\.txt", 4, "\x95\\"},
    };
    for (const Case& c : cases) {
        char out[kZelMaxPath] = "junk";
        GetPathParts(c.path, c.flags, out);
        EXPECT_STREQ(out, c.want) << c.path << " flags " << c.flags;
    }
    char out[8] = "junk";
    GetPathParts(nullptr, 3, out);
    EXPECT_STREQ(out, "");
}

TEST(ZelPath, GetPathPartsCutsOutputWithoutSplittingCharacters)
{
    char out[6];
    GetPathParts("\xB1\xED\xB1\xED\xB1\xED.txt", 4, out, sizeof out);
    EXPECT_STREQ(out, "\xB1\xED\xB1\xED");  // the third character does not fit
    std::string longPath(600, 'a');
    char full[kZelMaxPath];
    GetPathParts(longPath.c_str(), 15, full);
    EXPECT_EQ(std::strlen(full), size_t(kZelMaxPath - 1));
}

TEST(ZelPath, ModuleDirAndPathExists)
{
    char dir[kZelMaxPath];
    ASSERT_EQ(GetModuleDir(dir), 1);
    size_t n = std::strlen(dir);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(dir[n - 1], '/');
    EXPECT_EQ(PathExists(dir, 1), 1);
    EXPECT_EQ(PathExists(dir, 0), 0);

    std::string folder = std::string(dir) + "zelutil_tmp_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string file = folder + "/some.dat";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(PathExists(file.c_str(), 0), 1);
    EXPECT_EQ(PathExists(file.c_str(), 1), 0);
    EXPECT_EQ(PathExists((folder + "/*.dat").c_str(), 0), 1);
    EXPECT_EQ(PathExists((folder + "/*.none").c_str(), 0), 0);
    EXPECT_EQ(PathExists((folder + "/missing").c_str(), 0), 0);
    EXPECT_EQ(PathExists("", 0), 0);
    EXPECT_EQ(PathExists(nullptr, 1), 0);
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

TEST(ZelText, CopyString)
{
    char d[8] = "zzzzzzz";
    CopyString(0, d, "abc", -1);
    EXPECT_STREQ(d, "abc");
    std::memset(d, 'z', 7);
    CopyString(0, d, "abc", 2);
    EXPECT_EQ(std::string(d, 3), "abz");
    CopyString(0, nullptr, "abc", -1);
    CopyString(0, d, nullptr, -1);
}

TEST(ZelText, BytesToHexAppends)
{
    const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    std::string s = "id:";
    BytesToHex(bytes, 4, s);
    EXPECT_EQ(s, "id:000fa0ff");
    BytesToHex(bytes, 0, s);
    BytesToHex(bytes, -3, s);
    EXPECT_EQ(s, "id:000fa0ff");

    char buf[8] = "x";
    BytesToHex(bytes, 4, buf, sizeof buf);  // room for three bytes after "x"
    EXPECT_STREQ(buf, "x000fa0");
}

TEST(ZelText, IntLog2AndPowerOfTwo)
{
    const int logs[][2] = {{1, 0}, {1024, 10}, {1023, 9}, {0, 0}, {-8, 0}, {2, 1}, {INT32_MAX, 30}};
    for (auto& c : logs) EXPECT_EQ(IntLog2(c[0]), c[1]) << c[0];
    EXPECT_EQ(PowerOfTwo(0), 1u);
    EXPECT_EQ(PowerOfTwo(-4), 1u);
    EXPECT_EQ(PowerOfTwo(10), 1024u);
    EXPECT_EQ(PowerOfTwo(31), 0x80000000u);
    EXPECT_EQ(PowerOfTwo(32), 0u);
    EXPECT_EQ(PowerOfTwo(100), 0u);
}

TEST(ZelText, GbkCutLengthNeverSplitsACharacter)
{
    const char* t = "a\xB1\xED"
                    "b";
    EXPECT_EQ(ZelGbkCutLength(t, 4, 10), 4u);
    EXPECT_EQ(ZelGbkCutLength(t, 4, 4), 4u);
    EXPECT_EQ(ZelGbkCutLength(t, 4, 3), 3u);
    EXPECT_EQ(ZelGbkCutLength(t, 4, 2), 1u);  // would split B1 ED
    EXPECT_EQ(ZelGbkCutLength(t, 4, 0), 0u);
    // A trail byte in the ASCII range is not taken for a lead.
    EXPECT_EQ(ZelGbkCutLength("\x95\\\x95\\", 4, 3), 2u);
}

TEST(ZelSystem, WindowsVersionFlagsTable)
{
    struct Case {
        uint32_t platform, major, minor;
        bool ext;
        uint8_t product;
        const char* reg;
        uint32_t want;
    } cases[] = {
        {0, 3, 10, false, 0, nullptr, 0x1},
        {1, 4, 0, false, 0, nullptr, 0x2},
        {1, 3, 95, false, 0, nullptr, 0x2},
        {1, 4, 10, false, 0, nullptr, 0x4},
        {1, 4, 90, false, 0, nullptr, 0x8},
        {1, 4, 50, false, 0, nullptr, 0},
        {2, 4, 0, false, 0, "WinNT", 0x10 | 0x10000},
        {2, 4, 0, false, 0, "ServerNT", 0x10 | 0x40000},
        {2, 4, 0, false, 0, "LanmanNT", 0x10},
        {2, 5, 0, true, 1, nullptr, 0x20 | 0x20000},
        {2, 5, 1, true, 1, "SERVERNT", 0x40 | 0x20000},  // the record wins over the registry
        {2, 5, 2, true, 3, nullptr, 0x40000},            // 5.2 has no version bit
        {2, 6, 0, true, 2, nullptr, 0x80 | 0x80000},
        {2, 6, 1, true, 1, nullptr, 0x100 | 0x20000},
        {2, 6, 2, true, 1, nullptr, 0x200 | 0x20000},
        {2, 6, 3, true, 1, nullptr, 0x20000},
        {2, 10, 0, true, 1, nullptr, 0x10000000 | 0x20000},
        {3, 1, 0, true, 1, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeWindowsVersionFlags(c.platform, c.major, c.minor, c.ext, c.product, c.reg), c.want)
            << c.platform << " " << c.major << "." << c.minor;
    uint32_t flags = 123;
    EXPECT_EQ(GetWindowsVersionFlags(&flags), 0);  // no Windows here
    EXPECT_EQ(flags, 0u);
}

namespace {
int FillCounting(void* buffer, int count)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(i * 17);
    return 1;
}
int FillFailing(void*, int)
{
    return 0;
}
}  // namespace

TEST(ZelSystem, MakeUniqueId)
{
    char id[31] = "";
    EXPECT_EQ(MakeUniqueIdFrom(id, FillCounting), 1);
    EXPECT_STREQ(id, "00112233445566778899aabbccddee");
    char kept[31] = "keep";
    EXPECT_EQ(MakeUniqueIdFrom(kept, FillCounting), 0);
    EXPECT_STREQ(kept, "keep");
    char failed[31] = "";
    EXPECT_EQ(MakeUniqueIdFrom(failed, FillFailing), 0);
    EXPECT_STREQ(failed, "");

    char a[31] = "", b[31] = "";
    EXPECT_EQ(MakeUniqueIdIfEmpty(a), 1);
    EXPECT_EQ(MakeUniqueIdIfEmpty(b), 1);
    EXPECT_EQ(std::strlen(a), 30u);
    EXPECT_EQ(std::strspn(a, "0123456789abcdef"), 30u);
    EXPECT_STRNE(a, b);
}

TEST(ZelSystem, CollectEthernetAddresses)
{
    ZelAdapterEntry list[] = {
        {6, 6, {1, 2, 3, 4, 5, 6}},
        {71, 6, {9, 9, 9, 9, 9, 9}},  // wireless
        {6, 6, {0xa, 0xb, 0xc, 0xd, 0xe, 0xf}},
        {24, 0, {}},  // loopback
    };
    uint8_t buf[128] = {};
    EXPECT_EQ(CollectEthernetAddresses(list, 2, buf, sizeof buf), 1);
    EXPECT_EQ(std::memcmp(buf, "\1\2\3\4\5\6\0", 7), 0);
    EXPECT_EQ(CollectEthernetAddresses(list, 4, buf, sizeof buf), 2);
    EXPECT_EQ(std::memcmp(buf + 6, "\x0a\x0b\x0c\x0d\x0e\x0f", 6), 0);
    // Addresses that no longer fit are left out, never written past the buffer.
    std::vector<ZelAdapterEntry> many(30, ZelAdapterEntry{6, 6, {1, 1, 1, 1, 1, 1}});
    std::vector<uint8_t> small(130, 0xEE);
    EXPECT_EQ(CollectEthernetAddresses(many.data(), 30, small.data(), 128), 21);
    EXPECT_EQ(small[125], 1);
    EXPECT_EQ(small[126], 0xEE);  // 21 addresses fill 126 bytes
    // An address length beyond the record is clamped.
    ZelAdapterEntry odd = {6, 200, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(CollectEthernetAddresses(&odd, 1, buf, sizeof buf), 1);
    EXPECT_EQ(CollectEthernetAddresses(nullptr, 1, buf, sizeof buf), 0);
    EXPECT_EQ(GetEthernetMacAddresses(buf), -1);  // no adapter list natively
}

TEST(ZelSystem, FillRandomBytes)
{
    uint8_t a[40] = {}, b[40] = {};
    EXPECT_EQ(FillRandomBytes(a, 40), 1);
    EXPECT_EQ(FillRandomBytes(b, 40), 1);
    EXPECT_NE(std::memcmp(a, b, 40), 0);
}
