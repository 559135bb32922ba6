/*
 * Checks the engine's utility helpers: the game log, paths beside the executable, file reading,
 * GBK text functions, hashes, array growth, the memory pool and the error box. Tests that write to
 * disk work in a folder the fixture makes and removes; those that check the log first point its
 * folder and clock there, so file names and time stamps are fixed. The log settings, error box
 * hook and window query outlive a single test, so they are set back to null afterwards. The last
 * test feeds pseudo-random bytes to the text helpers and checks bounds instead of exact results.
 */
#include "engine/util/engutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/util/util_platform.h"
#include "tests/common/testfiles.h"

namespace {

using testfiles::FakeClock;
using testfiles::ReadAll;
using testfiles::SetNow;

// A failed open ends only this helper, since ASSERT_NE returns from the function it stands in; the
// calling test is marked failed but runs on.
void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A fresh folder beside the test program, removed with its files.
class UtilFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Within one process
        // the name repeats, so mkdir succeeds only if the previous test's folder is gone.
        folder_ = std::string(GetModuleFolder()) + "engutil_tmp_" + std::to_string(getpid()) + "/";
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        // Null brings the log's default folder and clock back;
        // GameLog.DefaultFileIsBesideTheExecutable counts on the default folder.
        SetGameLogClock(nullptr);
        SetGameLogFolder(nullptr);
        if (DIR* d = opendir(folder_.c_str())) {
            // Skipping names that start with a dot leaves out "." and "..". The sweep doesn't
            // descend, and rmdir takes only an empty folder, so a test that makes subfolders has
            // to clear them itself.
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') std::remove((folder_ + e->d_name).c_str());
            closedir(d);
        }
        rmdir(folder_.c_str());
    }
    std::string folder_;
};

}  // namespace

// ---- log
// -------------------------------------------------------------------------------------------

TEST_F(UtilFolder, GameLogLineIsByteExact)
{
    SetGameLogFolder(folder_.c_str());
    SetGameLogClock(FakeClock);
    // Single-digit hour, minute and second show the zero padding: 9, 5, 3 becomes 09:05:03.
    SetNow(2026, 12, 17, 9, 5, 3);
    EXPECT_TRUE(WriteGameLog("abc"));
    EXPECT_TRUE(WriteGameLog("文件%s 打开失败!", "x\\y.pps"));
    EXPECT_EQ(ReadAll(folder_ + "Game20261217.log"),
              "2026/12/17     09:05:03      abc\r\n"
              "2026/12/17     09:05:03      文件x\\y.pps 打开失败!\r\n");
    // The file name follows the clock at each write, so a new day starts a new file.
    SetNow(2026, 12, 18, 0, 0, 0);
    EXPECT_TRUE(WriteGameLog("%s", "next day %d"));  // a built text is never a format
    EXPECT_EQ(ReadAll(folder_ + "Game20261218.log"),
              "2026/12/18     00:00:00      next day %d\r\n");
}

TEST_F(UtilFolder, GameLogCutsLongTextsSafelyAndSurvivesAMissingFolder)
{
    SetGameLogFolder(folder_.c_str());
    SetGameLogClock(FakeClock);
    SetNow(2026, 1, 2, 3, 4, 5);
    std::string gbk;
    for (int i = 0; i < 800; ++i) gbk += "\xB1\xED";
    EXPECT_TRUE(WriteGameLog("x%s", gbk.c_str()));  // 1601 bytes: cut at 1023, on a boundary
    std::string disk = ReadAll(folder_ + "Game20260102.log");
    const std::string stamp = "2026/01/02     03:04:05      ";
    ASSERT_EQ(disk.size(), stamp.size() + 1023 + 2);
    // The leading x shifts the pairs by one byte: 1 + 511 * 2 = 1023, so the cut falls between two
    // characters.
    EXPECT_EQ(disk, stamp + "x" + gbk.substr(0, 1022) + "\r\n");
    // The log appends to an existing file, so the first line must go before the second can be
    // compared alone.
    std::remove((folder_ + "Game20260102.log").c_str());
    EXPECT_TRUE(WriteGameLog("%s", gbk.c_str()));  // 1023 would split: 1022 kept
    disk = ReadAll(folder_ + "Game20260102.log");
    EXPECT_EQ(disk, stamp + gbk.substr(0, 1022) + "\r\n");

    // The log doesn't create a missing folder; the write just reports false.
    SetGameLogFolder((folder_ + "missing/").c_str());
    EXPECT_FALSE(WriteGameLog("lost"));
    EXPECT_TRUE(WriteGameLog(nullptr) == false);
}

TEST(GameLog, DefaultFileIsBesideTheExecutable)
{
    SetNow(2026, 12, 17, 9, 5, 3);
    char name[600];
    BuildGameLogFileName(testfiles::FakeNow(), name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(GetModuleFolder()) + "Game20261217.log");
}

// ---- paths and files
// -----------------------------------------------------------------------------

TEST(Paths, ModuleFolderAndFilePath)
{
    std::string folder = GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Both sides are char pointers, so this compares addresses: the same buffer has to come back,
    // not merely equal text.
    EXPECT_EQ(GetModuleFolder(), GetModuleFolder());  // computed once
    char* p = ModuleFilePath("a.ini");
    EXPECT_EQ(std::string(p), folder + "a.ini");
    // This call overwrites what p points to, so a caller that needs a path for longer must copy
    // it.
    char* q = ModuleFilePath("b.ini");
    EXPECT_EQ(p, q);  // one shared buffer
    EXPECT_EQ(std::string(p), folder + "b.ini");
    std::string huge(400, 'n');
    // The folder plus 400 letters is cut to 259 characters and still terminated.
    EXPECT_EQ(std::strlen(ModuleFilePath(huge.c_str())), 259u);
    EXPECT_EQ(std::string(ModuleFilePath(nullptr)), folder);
}

TEST_F(UtilFolder, FileExistsBesideExeTakesPatterns)
{
    // FileExistsBesideExe takes names relative to the program's folder, so that part is cut off
    // the fixture's path.
    std::string sub = folder_.substr(std::strlen(GetModuleFolder()));
    WriteFile(folder_ + "bass.dll", "x");
    EXPECT_TRUE(FileExistsBesideExe((sub + "bass.dll").c_str()));
    EXPECT_TRUE(FileExistsBesideExe((sub + "*.dll").c_str()));
    // The trailing slash is swapped for a backslash to show that both separators work.
    EXPECT_TRUE(FileExistsBesideExe((sub.substr(0, sub.size() - 1) + "\\bass.dll").c_str()));
    EXPECT_FALSE(FileExistsBesideExe((sub + "none.dll").c_str()));
    EXPECT_FALSE(FileExistsBesideExe(""));
    EXPECT_FALSE(FileExistsBesideExe(nullptr));
}

TEST_F(UtilFolder, ReadWholeFileAndWithSize)
{
    SetGameLogFolder(folder_.c_str());
    SetGameLogClock(FakeClock);
    SetNow(2026, 12, 17, 9, 5, 3);
    // The explicit length keeps the zero byte in the middle; without it the string would end at
    // "ab".
    std::string bytes("ab\0c\r\n", 6);
    WriteFile(folder_ + "data.bin", bytes);

    std::string path = folder_ + "data.bin";
    // A value no read here returns, so a length left unwritten would show.
    uint32_t length = 99;
    uint8_t* got = ReadFileWithSize(&path[0], &length);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 6), bytes);
    // One zero byte follows the data and isn't counted in the length, so text can be used as a C
    // string.
    EXPECT_EQ(got[6], 0);
    std::free(got);
    EXPECT_EQ(path.find('/'), std::string::npos);  // separators rewritten in place

    // The path now has backslashes from the call before, so this also shows that such a path
    // opens. No length comes back, and the text seems to end at the zero byte.
    char* text = ReadWholeFile(&path[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    std::free(text);

    WriteFile(folder_ + "empty.txt", "");
    std::string emptyFile = folder_ + "empty.txt";
    // An empty file still gives a block to free; only a failed read gives null.
    got = ReadFileWithSize(&emptyFile[0], &length);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(length, 0u);
    std::free(got);

    std::string missing = folder_ + "missing.pps";
    EXPECT_EQ(ReadFileWithSize(&missing[0], &length), nullptr);
    EXPECT_EQ(length, 0u);
    char empty[1] = "";
    EXPECT_EQ(ReadFileWithSize(empty, &length), nullptr);  // no log line for an empty path
    EXPECT_EQ(ReadWholeFile(nullptr), nullptr);
    // The whole log is one line, so the empty and null paths added nothing. The name matches
    // because missing was itself rewritten by the call.
    std::string log = ReadAll(folder_ + "Game20261217.log");
    EXPECT_EQ(log, "2026/12/17     09:05:03      文件" + missing + " 打开失败!\r\n");
}

TEST_F(UtilFolder, NativePathsFindFilesWhateverTheCaseOfTheirLetters)
{
    // The engine lower-cases what it registers; the files keep their spelling, and the program's
    // own folder may have capitals in it.
    ASSERT_EQ(mkdir((folder_ + "Skins").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder_ + "Skins/Common").c_str(), 0700), 0);
    // "\xB0\x5C" is one GBK character whose second byte is a backslash.
    const std::string gbk = "\xB0\x5C"
                            "Face.PPS";
    WriteFile(folder_ + "Skins/Common/" + gbk, "pixels");
    const std::string wanted = folder_ + "Skins/Common/" + gbk;
    struct Case {
        std::string path;
        std::string expected;
    };
    // The literals break after \x5C because a hex escape swallows any hex digits that follow, and
    // F, a, c and e are such digits.
    const Case cases[] = {
        {folder_ + "skins\\common\\" +
             "\xB0\x5C"
             "face.pps",
         wanted},
        {folder_ + "SKINS/Common/" +
             "\xB0\x5C"
             "FACE.pps",
         wanted},
        {wanted, wanted},
        // A part with no match ends the lookup: the rest stays as written.
        {folder_ + "skins\\other\\Face.pps", folder_ + "Skins/other/Face.pps"},
        {folder_ + "skins\\common\\new.log", folder_ + "Skins/Common/new.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UtilNativePath(c.path.c_str()), c.expected);
    }
    // Reading goes through the same lookup: the lower-case name reaches the file with capitals,
    // whose "pixels" is 6 bytes long.
    std::string lowered = folder_ + "skins\\common\\" +
                          "\xB0\x5C"
                          "face.pps";
    uint32_t length = 0;
    uint8_t* got = ReadFileWithSize(&lowered[0], &length);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(length, 6u);
    std::free(got);
    // From the inside out, as rmdir refuses a folder that still has entries.
    std::remove(wanted.c_str());
    rmdir((folder_ + "Skins/Common").c_str());
    rmdir((folder_ + "Skins").c_str());
}

TEST(Text, LowerCaseGbk)
{
    char t[] = "AbC\xB1"
               "A"
               "Z\xC4";  // "A" after B1 is a second byte
    // The lone lead byte C4 at the end stays, and the terminator after it must not be taken for
    // its second byte.
    LowerCaseGbk(t);
    EXPECT_STREQ(t, "abc\xB1"
                    "Az\xC4");
    // 80 counts as a lead byte too, so the Q after it keeps its case.
    char u[] = "\x80Q";
    LowerCaseGbk(u);
    EXPECT_STREQ(u, "\x80Q");
    LowerCaseGbk(nullptr);
}

TEST(Text, FileExtensionAndStem)
{
    // Only the last dot after the last separator or drive colon starts an extension: "a.tar.gz"
    // gives ".gz", while the dot in "dir.d\noext" belongs to the folder.
    struct Case {
        const char* path;
        const char* ext;
        const char* stem;
    } cases[] = {
        {"C:\\skins\\Common\\Table.PPS", ".pps", "Table"},
        {"sound/win.Wav", ".wav", "win"},
        {"noext", "", "noext"},
        {"dir.d\\noext", "", "noext"},
        {"a.tar.gz", ".gz", "a.tar"},
        {"C:x.quad", ".quad", "x"},
        {"\xB1\\.pps", ".pps", "\xB1\\"},  // 0x5C as a second byte
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The junk shows that an empty result is really written and not just left out.
        char ext[264] = "junk", stem[264] = "junk";
        GetFileExtension(c.path, ext);
        GetFileStem(c.path, stem);
        EXPECT_STREQ(ext, c.ext) << c.path;
        EXPECT_STREQ(stem, c.stem) << c.path;
    }
    // Room for 3 bytes and the terminator. The stem is two 2-byte characters, so the second would
    // be split and only the first is kept.
    char small[4];
    GetFileStem("\xB1\xED\xB1\xED.x", small, sizeof small);
    EXPECT_STREQ(small, "\xB1\xED");
}

TEST(Text, TextToInt)
{
    // Leading blanks and one sign are accepted, reading stops at the first non-digit, and values
    // out of range stick at the nearest int32_t limit instead of wrapping.
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"\t 5", 5},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.want) << c.text;
    EXPECT_EQ(TextToInt(nullptr), 0);
}

TEST(Text, QuotedText)
{
    EXPECT_EQ(QuotedText("\"宋体\""), "宋体");
    // The text runs from the first quote to the last, so inner quotes stay; a single quote leaves
    // the text as it is.
    EXPECT_EQ(QuotedText("x\"a\"b\"c"), "a\"b");
    EXPECT_EQ(QuotedText("one \" quote"), "one \" quote");
    EXPECT_EQ(QuotedText("plain"), "plain");
    EXPECT_EQ(QuotedText("\"\""), "");
    EXPECT_EQ(QuotedText(nullptr), "");
}

TEST(Text, SplitByComma)
{
    // A comma closes an item, and a last item is added only if text follows: "1,2," gives two
    // items and "," gives one empty one.
    struct Case {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"255,0,128", {"255", "0", "128"}},
        {"1,,2", {"1", "", "2"}},
        {"1,2,", {"1", "2"}},
        {",", {""}},
        {"solo", {"solo"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list;
        EXPECT_EQ(SplitByComma(c.text, list), static_cast<int>(c.want.size())) << c.text;
        EXPECT_EQ(list, c.want) << c.text;
    }
    std::vector<std::string> list = {"kept"};
    // The list isn't cleared: one item kept plus two added makes 3.
    EXPECT_EQ(SplitByComma("a,b", list), 3);  // the count is the whole list's
}

TEST(Hash, KnownValues)
{
    EXPECT_EQ(RSHash(""), 0u);
    EXPECT_EQ(JSHash(""), 1315423911u);
    // Each step is h * 31 + byte: (97 * 31 + 98) * 31 + 99 = 96354.
    EXPECT_EQ(Hash31("abc"), 97u * 961 + 98 * 31 + 99);
    EXPECT_EQ(Hash31(nullptr), 0u);
    // Worked by hand: RS("a") = 97; RS("ab") = 97 * (63689 * 378551) + 98, as a grows per byte.
    EXPECT_EQ(RSHash("a"), 97u);
    // The product wraps at 32 bits, and the mask then clears the top bit, so the result fits a
    // positive int.
    EXPECT_EQ(RSHash("ab"), (97u * (63689u * 378551u) + 98u) & 0x7fffffffu);
    // JS("a") = 1315423911 ^ ((1315423911 << 5) + (1315423911 >> 2) + 97).
    uint32_t h = 1315423911u;
    EXPECT_EQ(JSHash("a"), (h ^ ((h << 5) + (h >> 2) + 97u)) & 0x7fffffffu);
    // Bytes above 0x7F count as negative in RS and JS, as unsigned in Hash31.
    EXPECT_EQ(RSHash("\xFF"), 0x7fffffffu);  // h = -1
    EXPECT_EQ(JSHash("\xFF"), (h ^ ((h << 5) + (h >> 2) - 1u)) & 0x7fffffffu);
    EXPECT_EQ(Hash31("\xFF"), 255u);
    // 32-bit wrap-around over a long text stays deterministic.
    EXPECT_EQ(RSHash(".imge"), RSHash(".imge"));
    EXPECT_NE(RSHash(".imge"), RSHash(".pps"));
}

TEST(Memory, GrowArrayKeepsAndZeroes)
{
    int32_t capacity = 10;
    int* a = static_cast<int*>(std::calloc(10, sizeof(int)));
    for (int i = 0; i < 10; ++i) a[i] = i + 1;
    // A step of 0 doubles the capacity, 10 to 20; the step of 5 below adds to it, 20 to 25. The
    // result replaces the old pointer.
    a = static_cast<int*>(GrowArray(a, sizeof(int), &capacity, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(capacity, 20);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], i + 1);
    for (int i = 10; i < 20; ++i) EXPECT_EQ(a[i], 0);
    a = static_cast<int*>(GrowArray(a, sizeof(int), &capacity, 5));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(capacity, 25);
    EXPECT_EQ(a[9], 10);
    // Sizes that do not fit leave the block and the capacity alone.
    int32_t big = INT32_MAX;
    // Doubling INT32_MAX can't be held in an int32_t. After the refusal a is still valid, which is
    // why it can be freed below.
    EXPECT_EQ(GrowArray(a, sizeof(int), &big, 0), nullptr);
    EXPECT_EQ(big, INT32_MAX);
    int32_t negative = -1;
    EXPECT_EQ(GrowArray(a, sizeof(int), &negative, 1), nullptr);
    std::free(a);
    // Doubling 0 would stay at 0, so an empty array grows to one element.
    int32_t zero = 0;
    void* fresh = GrowArray(nullptr, 8, &zero, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(zero, 1);
    std::free(fresh);
}

TEST(Memory, MemoryPoolCountsBlocks)
{
    // The byte count is shared by the pools of the process, so the checks compare against its
    // value at the start.
    uint32_t before = MemoryPoolProcessBytes();
    MemoryPool pool;
    std::memset(&pool, 0, sizeof pool);
    ASSERT_TRUE(pool.Init(16, 32));
    EXPECT_EQ(pool.m_blockDataSize, (16u + 8u) * 32u);
    EXPECT_EQ(pool.m_blockCount, 1u);
    EXPECT_EQ(pool.m_firstBytes, 768u);
    EXPECT_EQ(pool.m_secondBytes, 768u);
    ASSERT_NE(pool.m_firstBlock, nullptr);
    EXPECT_EQ(pool.m_firstBlock->dataSize, 768u);
    ASSERT_NE(pool.m_firstBlock->firstFree, nullptr);
    // A new block is a single free chunk: 768 bytes less its own header.
    EXPECT_EQ(pool.m_firstBlock->firstFree->length, 768u - kPoolChunkHeader);
    EXPECT_EQ(pool.m_firstBlock->firstFree->next, nullptr);
    EXPECT_EQ(MemoryPoolProcessBytes(), before + 768u);

    PoolBlock* second = pool.NewBlock(100);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pool.m_firstBlock->next, second);
    EXPECT_EQ(pool.m_blockCount, 2u);
    // The asked size is added as it is: 768 + 100 = 868.
    EXPECT_EQ(pool.m_firstBytes, 868u);
    EXPECT_EQ(pool.NewBlock(-7), nullptr);
    pool.FreeAll();
    EXPECT_EQ(pool.m_firstBlock, nullptr);
    EXPECT_EQ(MemoryPoolProcessBytes(), before);
    pool.FreeAll();  // twice is harmless

    MemoryPool bad;
    // With the fields zeroed, m_firstBlock starts as null, and the failed Init must leave it so.
    std::memset(&bad, 0, sizeof bad);
    // The item size times this count is far beyond 32 bits; a wrapped product would give a block
    // much too small.
    EXPECT_FALSE(bad.Init(0xFFFFFFF0u, 0xFFFFu));
    EXPECT_EQ(bad.m_firstBlock, nullptr);
}

// ---- system -------------------------------------------------------------------------------------

namespace {
// CatchBox has no context argument, so it leaves copies here for the test to read.
std::string g_boxText, g_boxCaption;
void CatchBox(const char* text, const char* caption)
{
    g_boxText = text;
    g_boxCaption = caption;
}
bool Hidden() { return false; }
}  // namespace

TEST(System, ErrorBoxAndMainWindowQuery)
{
    EXPECT_EQ(SystemErrorBoxText("字体创建", "拒绝访问。"),
              "字体创建 由于以下错误而失败: 拒绝访问。");
    // With the hook in place the text goes to CatchBox, so no real box waits for a click.
    SetErrorBoxHook(CatchBox);
    ShowSystemError("字体创建");
    SetErrorBoxHook(nullptr);
    EXPECT_EQ(g_boxCaption, "错误");
    // The reason after the prefix depends on the system, so only the start is compared; rfind with
    // position 0 tests just that.
    EXPECT_EQ(g_boxText.rfind("字体创建 由于以下错误而失败: ", 0), 0u);

    EXPECT_TRUE(IsMainWindowVisible());  // headless: drawn
    SetMainWindowVisibleQuery(Hidden);
    EXPECT_FALSE(IsMainWindowVisible());
    SetMainWindowVisibleQuery(nullptr);
}

TEST(Robustness, ArbitraryBytesThroughTheTextHelpers)
{
    // The fixed seed repeats the same inputs on each run. The upper 16 bits are used because the
    // low bits of such a generator repeat after short cycles.
    uint32_t seed = 777;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char alphabet[] = {'.', '\\', '/',    ',',    '"',    ' ', '-',
                             '7', 'A',  '\x81', '\xB1', '\x5C', ':'};
    for (int round = 0; round < 3000; ++round) {
        size_t n = next() % 40;
        std::string s;
        // About two bytes in three come from the alphabet, rich in separators, quotes and lead
        // bytes. The rest are 1 to 255, never zero, so strlen equals n.
        for (size_t i = 0; i < n; ++i)
            s.push_back(next() % 3 ? alphabet[next() % sizeof alphabet]
                                   : static_cast<char>(next() % 255 + 1));
        // Eight bytes are fewer than many of the inputs, which forces the cutting paths.
        char ext[8], stem[8];
        GetFileExtension(s.c_str(), ext, sizeof ext);
        GetFileStem(s.c_str(), stem, sizeof stem);
        ASSERT_LT(std::strlen(ext), sizeof ext);
        ASSERT_LT(std::strlen(stem), sizeof stem);
        std::vector<char> t(s.begin(), s.end());
        t.push_back('\0');
        LowerCaseGbk(t.data());
        ASSERT_EQ(std::strlen(t.data()), n);
        ASSERT_LE(QuotedText(s.c_str()).size(), n);
        std::vector<std::string> list;
        // n bytes hold at most n commas, hence at most n + 1 items.
        ASSERT_LE(SplitByComma(s.c_str(), list), static_cast<int>(n) + 1);
        TextToInt(s.c_str());
        size_t cut = GbkSafeLength(s.data(), n, n / 2);
        ASSERT_LE(cut, n / 2);
        // Adding 1 to cut avoids an unsigned subtraction that would wrap at 0. For n = 0 both
        // choices are 0; otherwise the limit is n / 2.
        ASSERT_GE(cut + 1, n / 2 < n ? n / 2 : n);  // loses at most one byte
    }
}
