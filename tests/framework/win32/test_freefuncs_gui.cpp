// The Win32 share of the framework's free functions under Wine: the channel file in the system
// folder (every test puts back what it changed), the machine id, sounds, tiling, measuring, dpi.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/freefuncs.h"
#include "framework/win32/freefuncs_win32.h"

namespace {

// Saves the channel file's two keys (and whether the file existed) and restores them.
class ChannelFileGuard {
public:
    ChannelFileGuard() : path_(GetChannelFilePath())
    {
        existed_ = GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
        hadExe_ = Read("ExePath", exe_);
        hadId_ = Read("UniqueID", id_);
    }
    ~ChannelFileGuard()
    {
        WritePrivateProfileStringA("SYSTEM", "ExePath", hadExe_ ? exe_.c_str() : nullptr, path_.c_str());
        WritePrivateProfileStringA("SYSTEM", "UniqueID", hadId_ ? id_.c_str() : nullptr, path_.c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());  // flush
        if (!existed_) DeleteFileA(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    bool Read(const char* key, std::string& out)
    {
        char buf[MAX_PATH];
        GetPrivateProfileStringA("SYSTEM", key, "\x01missing", buf, sizeof buf, path_.c_str());
        if (std::strcmp(buf, "\x01missing") == 0) return false;
        out = buf;
        return true;
    }
    std::string path_;
    bool existed_ = false, hadExe_ = false, hadId_ = false;
    std::string exe_, id_;
};

struct NoAdapters : SystemMachineIdSource {
    int ReadAdapterAddresses(uint8_t*) override { return 0; }
};

}  // namespace

TEST(ChannelFile, HallPathsFromExePath)
{
    ChannelFileGuard guard;
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    EXPECT_EQ(guard.path(), std::string(system) + "\\brnq.ini");

    WritePrivateProfileStringA("SYSTEM", "ExePath", nullptr, guard.path().c_str());
    EXPECT_EQ(GetHallExePath(), "");
    EXPECT_EQ(GetHallDir(), "");
    EXPECT_EQ(GetAdvertDomainFile(), "Share\\advert\\domain.dat");

    ASSERT_TRUE(WritePrivateProfileStringA("SYSTEM", "ExePath", "C:\\Hall\\bin\\hall.exe", guard.path().c_str()));
    EXPECT_EQ(GetHallExePath(), "C:\\Hall\\bin\\hall.exe");
    EXPECT_EQ(GetHallDir(), "C:\\Hall\\bin\\");
    EXPECT_EQ(GetAdvertDomainFile(), "C:\\Hall\\bin\\Share\\advert\\domain.dat");
}

TEST(ChannelFile, MachineIdWithoutAdaptersIsMadeOnceAndKept)
{
    ChannelFileGuard guard;
    WritePrivateProfileStringA("SYSTEM", "UniqueID", nullptr, guard.path().c_str());
    NoAdapters source;
    char id[kMachineIdSize];
    BuildMachineUniqueId(source, id);
    ASSERT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(std::strspn(id, "0123456789abcdef"), 30u);
    char stored[64] = "";
    GetPrivateProfileStringA("SYSTEM", "UniqueID", "", stored, sizeof stored, guard.path().c_str());
    EXPECT_STREQ(stored, id);
    char again[kMachineIdSize];
    BuildMachineUniqueId(source, again);
    EXPECT_STREQ(again, id);

    WritePrivateProfileStringA("SYSTEM", "UniqueID", "  feedbeef  ", guard.path().c_str());
    BuildMachineUniqueId(source, again);
    EXPECT_STREQ(again, "feedbeef");
}

TEST(ChannelFile, MachineIdOfThisComputer)
{
    ChannelFileGuard guard;
    char id[kMachineIdSize];
    GetMachineUniqueId(id);
    size_t n = std::strlen(id);
    EXPECT_GE(n, 30u);
    EXPECT_LE(n, 31u);
    EXPECT_EQ(std::strspn(id, "0123456789abcdef"), n);
    char again[kMachineIdSize];
    GetMachineUniqueId(again);
    EXPECT_STREQ(again, id);  // the same computer keeps its id
}

TEST(Sounds, MissingResourceIsReported)
{
    EXPECT_FALSE(PlayResourceSound(54321));
    EXPECT_FALSE(PlayResourceSoundEx(54321, SND_ASYNC));
}

namespace {

HBITMAP MakeDib(HDC dc, int w, int h, uint32_t** bits)
{
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<uint32_t*>(p);
    return b;
}

}  // namespace

TEST(Drawing, TileBitmapFollowsTheOriginGrid)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    uint32_t* target = nullptr;
    HBITMAP surface = MakeDib(dc, 20, 20, &target);
    ASSERT_NE(surface, nullptr);
    HGDIOBJ old = SelectObject(dc, surface);
    // A 4 x 3 tile whose pixel (x, y) is x + 16 * y + 1.
    uint32_t* tileBits = nullptr;
    HBITMAP tile = MakeDib(dc, 4, 3, &tileBits);
    ASSERT_NE(tile, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) tileBits[y * 4 + x] = static_cast<uint32_t>(x + 16 * y + 1);
    GdiFlush();
    for (int i = 0; i < 400; ++i) target[i] = 0xDEAD;

    RECT r = {3, 2, 15, 11};
    TileBitmap(dc, r, tile, RGB(1, 2, 3));
    GdiFlush();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            uint32_t want =
                (x >= 3 && x < 15 && y >= 2 && y < 11) ? static_cast<uint32_t>((x % 4) + 16 * (y % 3) + 1) : 0xDEAD;
            ASSERT_EQ(target[y * 20 + x], want) << x << "," << y;
        }
    }
    // No bitmap: the colour.
    RECT f = {0, 0, 2, 2};
    TileBitmap(dc, f, nullptr, RGB(0x10, 0x20, 0x30));
    GdiFlush();
    EXPECT_EQ(target[0] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(target[21] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(target[2], 0xDEADu);

    SelectObject(dc, old);
    DeleteObject(tile);
    DeleteObject(surface);
    DeleteDC(dc);
}

TEST(Drawing, TextExtentRestoresTheFont)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "SimSun");
    ASSERT_NE(big, nullptr);
    HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
    SIZE withBig = {}, plain = {};
    ASSERT_TRUE(GetTextExtentWithFont(&withBig, dc, big, "WWWW"));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
    ASSERT_TRUE(GetTextExtentWithFont(&plain, dc, nullptr, "WWWW"));
    EXPECT_GT(withBig.cy, plain.cy);
    EXPECT_GT(withBig.cx, 0);
    SIZE empty = {5, 5};
    EXPECT_TRUE(GetTextExtentWithFont(&empty, dc, big, ""));
    EXPECT_EQ(empty.cx, 0);
    EXPECT_FALSE(GetTextExtentWithFont(nullptr, dc, big, "x"));
    DeleteObject(big);
    DeleteDC(dc);
}

TEST(Drawing, DpiScalingUsesTheScreen)
{
    HDC screen = GetDC(nullptr);
    int dx = GetDeviceCaps(screen, LOGPIXELSX), dy = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(DpiScaleX(960), 960 * dx / 96);
    EXPECT_EQ(DpiScaleY(960), 960 * dy / 96);
    EXPECT_EQ(DpiScaleX(0), 0);

    HWND w =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(MoveWindowDpi(w, 10, 20, 96, 48, FALSE));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10 * dx / 96);
    EXPECT_EQ(r.top, 20 * dy / 96);
    EXPECT_EQ(r.right - r.left, 96 * dx / 96);
    EXPECT_EQ(r.bottom - r.top, 48 * dy / 96);
    DestroyWindow(w);
}
