// The Win32 share of the engine utilities, under Wine (with a display for the window check).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/util/engutil.h"

#include "tests/common/testfiles.h"

namespace {

using testfiles::FakeClock;
using testfiles::ReadAll;

std::string g_text, g_caption;
void CatchBox(const char* text, const char* caption)
{
    g_text = text;
    g_caption = caption;
}

class Win32Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::string(GetModuleFolder()) + "engutil_win_" +
                  std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    }
    void TearDown() override
    {
        SetGameLogFolder(nullptr);
        SetGameLogClock(nullptr);
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((folder_ + "*").c_str(), &d);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (d.cFileName[0] != '.') DeleteFileA((folder_ + d.cFileName).c_str());
            } while (FindNextFileA(h, &d));
            FindClose(h);
        }
        RemoveDirectoryA(folder_.c_str());
    }
    std::string folder_;
};

}  // namespace

TEST(EngUtilWin32, ModuleFolderIsTheExecutables)
{
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
    std::string folder = GetModuleFolder();
    ASSERT_GT(folder.size(), 3u);
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(std::string(exe).rfind(folder, 0), 0u);
    EXPECT_EQ(std::string(exe).find('\\', folder.size()), std::string::npos);
    const char* name = std::strrchr(exe, '\\') + 1;
    EXPECT_TRUE(FileExistsBesideExe(name));
    EXPECT_TRUE(FileExistsBesideExe("*.exe"));
    EXPECT_FALSE(FileExistsBesideExe("no_such_library.dll"));
    EXPECT_EQ(std::string(ModuleFilePath("skin.ini")), folder + "skin.ini");
}

TEST_F(Win32Folder, LogBytesAndFileReading)
{
    testfiles::SetNow(2026, 12, 17, 9, 5, 3);
    SetGameLogFolder(folder_.c_str());
    SetGameLogClock(FakeClock);
    EXPECT_TRUE(WriteGameLog("abc"));
    EXPECT_EQ(ReadAll(folder_ + "Game20261217.log"), "2026/12/17     09:05:03      abc\r\n");

    FILE* f = std::fopen((folder_ + "x.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("a\r\nb", 1, 4, f);
    std::fclose(f);
    std::string path = folder_ + "x.bin";
    for (char& c : path)
        if (c == '\\') c = '/';
    uint32_t length = 0;
    uint8_t* bytes = ReadFileWithSize(&path[0], &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 4u);  // no text translation
    EXPECT_EQ(std::memcmp(bytes, "a\r\nb", 4), 0);
    std::free(bytes);
    EXPECT_EQ(path, folder_ + "x.bin");
}

TEST(EngUtilWin32, SystemErrorTextComesFromTheSystem)
{
    SetErrorBoxHook(CatchBox);
    SetLastError(ERROR_FILE_NOT_FOUND);
    ShowSystemError("字体创建");
    SetErrorBoxHook(nullptr);
    EXPECT_EQ(g_caption, "错误");
    const std::string head = "字体创建 由于以下错误而失败: ";
    ASSERT_EQ(g_text.rfind(head, 0), 0u);
    std::string system = g_text.substr(head.size());
    EXPECT_FALSE(system.empty());
    EXPECT_NE(system.back(), '\n');
}

TEST(EngUtilWin32, MainWindowVisibility)
{
    EXPECT_FALSE(IsMainWindowVisible());  // this thread has no window yet
    HWND w = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsMainWindowVisible());
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_TRUE(IsMainWindowVisible());
    ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(IsMainWindowVisible());
    // The window that answered last is gone: another visible one answers; a visible window
    // with an owner is no main window.
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_TRUE(IsMainWindowVisible());
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                                 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    DestroyWindow(w);
    EXPECT_TRUE(IsMainWindowVisible());
    HWND owned = CreateWindowExA(0, "STATIC", "owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, other,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owned, nullptr);
    ShowWindow(other, SW_HIDE);
    EXPECT_FALSE(IsMainWindowVisible());
    DestroyWindow(owned);
    DestroyWindow(other);
    EXPECT_FALSE(IsMainWindowVisible());
}
