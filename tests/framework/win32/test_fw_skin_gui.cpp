// The skin configuration and our skin library under Wine: skins found and loaded, the setting's
// fall-back, the readers of skin.ini, the skin's bitmaps by name and after a change, the skin
// menu; and the screenshot writer: the desktop as a JPEG read back by the engine's decoder, the
// 16-bit fetch, and a file that cannot be made.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "framework/skinmenu.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/jpegfile.h"
#include "framework/win32/skinconfig.h"
#include "framework/win32/skinlib.h"
#include "tests/framework/controls/win32/controls_gui_util.h"

using namespace controlstest;

namespace {

class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("doviskin", 21422, 3, 4) {}
    CSkinConfig* GetSkinConfig() override { return &skin; }
    CSkinConfig skin;
};
TestApp g_app;

void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A 16 x 16 icon file of one colour.
void WriteIcon(const std::string& path, COLORREF colour)
{
    std::vector<uint8_t> b;
    auto put16 = [&](int v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(int(v & 0xFFFF));
        put16(int(v >> 16));
    };
    const uint32_t image = 40 + 16 * 16 * 4 + 16 * 4;
    put16(0), put16(1), put16(1);
    b.push_back(16), b.push_back(16), b.push_back(0), b.push_back(0);
    put16(1), put16(32), put32(image), put32(22);
    put32(40), put32(16), put32(32), put16(1), put16(32), put32(0), put32(16 * 16 * 4 + 16 * 4);
    put32(0), put32(0), put32(0), put32(0);
    for (int i = 0; i < 256; ++i) {
        b.push_back(GetBValue(colour)), b.push_back(GetGValue(colour)), b.push_back(GetRValue(colour));
        b.push_back(255);
    }
    b.insert(b.end(), 16 * 4, 0);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// A program folder of its own with skins\<name>\skin.ini for each name (empty names: a folder
// without skin.ini).
std::string MakeSkins(const char* test, const std::vector<std::pair<std::string, std::string>>& skins)
{
    std::string dir = TempFolder(test);
    CreateDirectoryA((dir + "skins").c_str(), nullptr);
    for (const auto& s : skins) {
        std::string folder = dir + "skins\\" + s.first;
        CreateDirectoryA(folder.c_str(), nullptr);
        if (!s.second.empty()) WriteText(folder + "\\skin.ini", s.second);
    }
    return dir;
}

std::string Setting()
{
    char path[300] = {};
    GetPrivateProfileStringA("SKIN", "Path", "", path, sizeof path, g_app.GetIniPath().c_str());
    return path;
}

std::string Trace()
{
    typedef int(WINAPI * TraceFn)(char*, int);
    HMODULE dll = GetModuleHandleA("lqSkin.dll");
    TraceFn trace = dll ? reinterpret_cast<TraceFn>(GetProcAddress(dll, "SkinLayerTrace")) : nullptr;
    if (!trace) return std::string();
    std::vector<char> text(static_cast<size_t>(trace(nullptr, 0)) + 1);
    trace(text.data(), static_cast<int>(text.size()));
    return text.data();
}

COLORREF BitmapPixel(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP bm = {};
    GetObjectA(bitmap, sizeof bm, &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void Reset(CSkinConfig& skin, const std::string& dir)
{
    skin.UnloadSkin();
    skin.m_SkinMap.clear();
    skin.m_SkinIniPath.clear();
    skin.m_ProgramDir = dir;
    WritePrivateProfileStringA("SKIN", nullptr, nullptr, g_app.GetIniPath().c_str());
}

}  // namespace

TEST(FwSkin, LoadFallsBackToSkin1AndScansEverySkinFolder)
{
    std::string dir = MakeSkins(
        "fwskin-load", {{"skin1", "[SKIN]\r\nName=翠绿\r\n"}, {"skin2", "[SKIN]\r\nName=朱红\r\n"}, {"notaskin", ""}});
    CSkinConfig& skin = g_app.skin;
    Reset(skin, dir);
    EXPECT_EQ(skin.LoadSkin(), 1);
    EXPECT_EQ(skin.GetSkinPath(), dir + "skins\\skin1\\skin.ini");
    EXPECT_EQ(Setting(), dir + "skins\\skin1\\skin.ini");  // the fall-back is written
    ASSERT_EQ(skin.m_SkinMap.size(), 2u);                  // a folder without skin.ini is no skin
    EXPECT_TRUE(skin.HasSkin());
    EXPECT_NE(Trace().find("load " + dir + "skins\\skin1\\skin.ini 1 -> 1"), std::string::npos);
    EXPECT_EQ(skin.GetSkinName(skin.m_SkinMap[skin.GetCurrentSkinIndex()].c_str()), "翠绿");

    // The setting in other letter case still names the current skin.
    std::string upper = dir + "SKINS\\SKIN2\\SKIN.INI";
    Reset(skin, dir);
    WritePrivateProfileStringA("SKIN", "Path", upper.c_str(), g_app.GetIniPath().c_str());
    EXPECT_EQ(skin.LoadSkin(), 1);
    EXPECT_EQ(skin.GetSkinPath(), upper);
    int index = skin.GetCurrentSkinIndex();
    ASSERT_GE(index, 0);
    EXPECT_EQ(skin.GetSkinName(skin.m_SkinMap[index].c_str()), "朱红");
    EXPECT_TRUE(skin.IsCurrentSkin((dir + "skins\\skin2\\skin.ini").c_str()));

    // A setting naming no file falls back; unloading empties the current skin.
    Reset(skin, dir);
    WritePrivateProfileStringA("SKIN", "Path", (dir + "skins\\gone\\skin.ini").c_str(), g_app.GetIniPath().c_str());
    EXPECT_EQ(skin.LoadSkin(), 1);
    EXPECT_EQ(skin.GetSkinPath(), dir + "skins\\skin1\\skin.ini");
    skin.UnloadSkin();
    EXPECT_FALSE(skin.HasSkin());
    EXPECT_NE(Trace().rfind("unload"), std::string::npos);

    // No skin at all: nothing is loaded and the readers give their defaults.
    std::string none = MakeSkins("fwskin-none", {});
    Reset(skin, none);
    size_t traced = Trace().size();
    EXPECT_EQ(skin.LoadSkin(), 0);
    EXPECT_FALSE(skin.HasSkin());
    EXPECT_EQ(Trace().size(), traced);  // the library is not called
    EXPECT_EQ(skin.GetSplitterWidth(), 8);
    EXPECT_EQ(skin.GetSplitterHeight(), 6);
    EXPECT_EQ(skin.GetAdvertLeft(), 3);
    EXPECT_EQ(skin.GetButtonWidth(), 0);
    EXPECT_EQ(skin.GetColor("CommColors", "WaitBarfg", RGB(46, 70, 26)), RGB(46, 70, 26));
    EXPECT_EQ(skin.GetBitmapResource("CommDlgBK"), "");
    skin.UnloadSkin();
}

TEST(FwSkin, ReadersOfSkinIni)
{
    std::string dir =
        MakeSkins("fwskin-read", {{"skin1", "[SKIN]\r\n"
                                            "[BitmapResource]\r\nCommDlgBK=  bk.bmp  \r\nDlgBarBKLeftWidth=12\r\n"
                                            "[JPGResource]\r\nBack=back.jpg\r\n"
                                            "[DLGBAR]\r\nAdvertLeft=5\r\nBTNWidth=64\r\nBTNHeight=24\r\n"
                                            "[SPLITTER]\r\nVerWidth=10\r\n"
                                            "[FRAMECOLOR]\r\nLeftIn=255\r\nLeftOut=10 20\r\n"
                                            "RightIn=  0 128 255  \r\n"
                                            "[CommColors]\r\nWaitBarfg=\r\n"}});
    CSkinConfig& skin = g_app.skin;
    Reset(skin, dir);
    ASSERT_EQ(skin.LoadSkin(), 1);
    std::string folder = dir + "skins\\skin1\\";
    EXPECT_EQ(skin.GetSkinDir(), folder);
    EXPECT_EQ(skin.GetBitmapResource("CommDlgBK"), folder + "bk.bmp");
    EXPECT_EQ(skin.GetBitmapResource("Missing"), folder);  // a key the skin lacks: the folder alone
    EXPECT_EQ(skin.GetJpgResource("Back"), folder + "back.jpg");
    EXPECT_EQ(skin.GetSkinName(skin.GetSkinPath().c_str()), "方案");
    EXPECT_EQ(skin.GetDlgBarBkLeftWidth(), 12);
    EXPECT_EQ(skin.GetAdvertLeft(), 5);
    EXPECT_EQ(skin.GetAdvertTop(), 3);
    EXPECT_EQ(skin.GetButtonWidth(), 64);
    EXPECT_EQ(skin.GetButtonHeight(), 24);
    EXPECT_EQ(skin.GetSplitterWidth(), 10);
    EXPECT_EQ(skin.GetSplitterHeight(), 6);
    SkinFrameColors c;
    skin.GetFrameColors(&c);
    EXPECT_EQ(c.leftIn, RGB(255, 255, 255));
    EXPECT_EQ(c.leftOut, RGB(10, 20, 20));
    EXPECT_EQ(c.rightIn, RGB(0, 128, 255));
    EXPECT_EQ(c.rightOut, RGB(255, 255, 255));  // the default
    EXPECT_EQ(skin.GetColor("CommColors", "WaitBarfg", RGB(46, 70, 26)), RGB(46, 70, 26));

    DeleteFileA((folder + "skin.ico").c_str());
    EXPECT_EQ(skin.LoadSkinIcon(skin.GetSkinPath().c_str()), nullptr);  // no skin.ico
    WriteIcon(folder + "skin.ico", RGB(200, 0, 0));
    HICON icon = skin.LoadSkinIcon(skin.GetSkinPath().c_str());
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(BitmapSize(info.hbmColor).cx, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    skin.UnloadSkin();
}

TEST(FwSkin, TheLibraryHandsOutTheSkinsBitmapsByName)
{
    std::string dir =
        MakeSkins("fwskin-bitmaps", {{"skin1", "[BitmapResource]\r\nSplitterVerBK= ver.bmp \r\nGone=gone.bmp\r\n"},
                                     {"skin2", "[BitmapResource]\r\nSplitterVerBK=ver.bmp\r\n"}});
    ASSERT_TRUE(WriteSolidBmp(dir + "skins\\skin1\\ver.bmp", 8, 64, RGB(20, 90, 50)));
    ASSERT_TRUE(WriteSolidBmp(dir + "skins\\skin2\\ver.bmp", 8, 64, RGB(150, 40, 40)));
    CSkinConfig& skin = g_app.skin;
    Reset(skin, dir);
    ASSERT_EQ(skin.LoadSkin(), 1);
    HBITMAP ver = SkinLibrary::GetBitmapRes("SplitterVerBK");
    ASSERT_NE(ver, nullptr);
    EXPECT_EQ(BitmapSize(ver).cx, 8);
    EXPECT_EQ(BitmapSize(ver).cy, 64);
    EXPECT_EQ(BitmapPixel(ver, 3, 30), RGB(20, 90, 50));
    EXPECT_EQ(SkinLibrary::GetBitmapRes("SplitterVerBK"), ver);   // kept by the library
    EXPECT_EQ(SkinLibrary::GetBitmapRes("Gone"), nullptr);        // its file is missing
    EXPECT_EQ(SkinLibrary::GetBitmapRes("Operate2BK"), nullptr);  // the skin names none

    // After the change the same name gives the new skin's picture.
    std::string second = dir + "skins\\skin2\\skin.ini";
    skin.SetSkinPath(second.c_str());
    EXPECT_EQ(SkinLibrary::Apply(second.c_str(), 1), 1);
    EXPECT_EQ(Setting(), second);
    HBITMAP ver2 = SkinLibrary::GetBitmapRes("SplitterVerBK");
    ASSERT_NE(ver2, nullptr);
    EXPECT_EQ(BitmapPixel(ver2, 3, 30), RGB(150, 40, 40));
    skin.UnloadSkin();
    EXPECT_EQ(SkinLibrary::GetBitmapRes("SplitterVerBK"), nullptr);
}

namespace {

struct MenuSeen {
    std::vector<UINT> ids;
    std::vector<bool> checked;
    bool pick = false;
};
MenuSeen g_seen;

void CALLBACK LookAtMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND popup = FindWindowA("#32768", nullptr);
    if (!popup || !IsWindowVisible(popup)) return;
    KillTimer(nullptr, id);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        g_seen.ids.push_back(GetMenuItemID(menu, i));
        g_seen.checked.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0);
    }
    if (g_seen.pick) {
        // The second item: the skin found first (the menu lists the last one found on top).
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        PressKey(VK_RETURN);
    } else {
        EndMenu();
    }
}

int Track(CSkinConfig& skin, HWND owner, bool pick)
{
    g_seen = MenuSeen();
    g_seen.pick = pick;
    UINT_PTR t = SetTimer(nullptr, 0, 50, &LookAtMenu);
    int command = skin.TrackSkinMenu(400, 100, owner);
    KillTimer(nullptr, t);
    return command;
}

}  // namespace

TEST(FwSkin, TheSkinMenu)
{
    std::string dir =
        MakeSkins("fwskin-menu", {{"skin1", "[SKIN]\r\nName=一\r\n"}, {"skin2", "[SKIN]\r\nName=二\r\n"}});
    CSkinConfig& skin = g_app.skin;
    Reset(skin, dir);
    ASSERT_EQ(skin.LoadSkin(), 1);
    TestParent owner;
    ASSERT_TRUE(owner.Create(100, 100, 300, 200));
    EXPECT_EQ(Track(skin, owner.m_hWnd, false), 0);
    ASSERT_EQ(g_seen.ids.size(), 4u);
    // The skins in reverse order of the scan, a separator, then "更多皮肤...".
    int first = skin.m_SkinMap.begin()->second == dir + "skins\\skin1\\skin.ini" ? 0 : 1;
    EXPECT_EQ(g_seen.ids[0], static_cast<UINT>(kSkinCommandFirst + 1));
    EXPECT_EQ(g_seen.ids[1], static_cast<UINT>(kSkinCommandFirst + 0));
    EXPECT_EQ(g_seen.checked[1 - first], true);  // skin1 is current
    EXPECT_EQ(g_seen.checked[first], false);
    EXPECT_EQ(g_seen.ids[2], 0u);
    EXPECT_EQ(g_seen.ids[3], static_cast<UINT>(kSkinCommandMore));
    EXPECT_EQ(Track(skin, owner.m_hWnd, true), kSkinCommandFirst + 0);

    // With no skin the menu holds "更多皮肤..." alone.
    Reset(skin, MakeSkins("fwskin-menu-none", {}));
    skin.LoadSkin();
    EXPECT_EQ(Track(skin, owner.m_hWnd, false), 0);
    ASSERT_EQ(g_seen.ids.size(), 1u);
    EXPECT_EQ(g_seen.ids[0], static_cast<UINT>(kSkinCommandMore));
    owner.DestroyWindow();
}

namespace {

// A frame with a caption and a system menu that keeps the skin-menu requests it gets.
class DressedFrame : public CWnd {
public:
    std::vector<RECT> asked;
    bool Create()
    {
        return CreateEx(0, nullptr, "dressed", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 500, 300,
                        nullptr, nullptr) != FALSE;
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == 0x724 && w) asked.push_back(*reinterpret_cast<const RECT*>(w));
        return CWnd::WindowProc(m, w, l);
    }
};

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A child dialog of the window without a caption: the frame's bar.
HWND MakeBar(HWND frame, int width, int height)
{
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } bar = {};
    bar.t.style = WS_CHILD | WS_VISIBLE;
    bar.t.cx = 100;
    bar.t.cy = 10;
    HWND h = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &bar.t, frame, PlainDialog, 0);
    if (h) ::MoveWindow(h, 0, 0, width, height, TRUE);
    return h;
}

}  // namespace

TEST(FwSkin, TheLibraryGivesADressedFrameItsWayToTheSkinMenuAndPaintsItsBar)
{
    std::string dir = MakeSkins("fwskin-dress", {{"skin1", "[BitmapResource]\r\nDlgBarBK=bar.bmp\r\n"
                                                           "DlgBarBKLeftWidth=30\r\nSkinMenuBtn=button.bmp\r\n"}});
    ASSERT_TRUE(WriteSolidBmp(dir + "skins\\skin1\\bar.bmp", 200, 20, RGB(20, 90, 50)));
    ASSERT_TRUE(WriteSolidBmp(dir + "skins\\skin1\\button.bmp", 60, 66, RGB(230, 190, 100)));
    CSkinConfig& skin = g_app.skin;
    Reset(skin, dir);
    ASSERT_EQ(skin.LoadSkin(), 1);
    DressedFrame frame;
    ASSERT_TRUE(frame.Create());
    ASSERT_EQ(SkinLibrary::SkinFrame(frame.m_hWnd, 128), 1);
    RECT window;
    ::GetWindowRect(frame.m_hWnd, &window);

    // The system menu's item: the menu drops under the caption.
    char text[64] = {};
    ASSERT_GT(GetMenuStringA(GetSystemMenu(frame.m_hWnd, FALSE), kSkinMenuSysCommand, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "更换皮肤...");
    frame.SendMessage(WM_SYSCOMMAND, kSkinMenuSysCommand);
    ASSERT_EQ(frame.asked.size(), 1u);
    EXPECT_EQ(frame.asked[0].right, window.right - window.left);
    EXPECT_EQ(frame.asked[0].bottom, GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
    // Dressing again adds no second item.
    SkinLibrary::SkinFrame(frame.m_hWnd, 128);
    HMENU system = GetSystemMenu(frame.m_hWnd, FALSE);
    int items = 0;
    for (int i = 0; i < GetMenuItemCount(system); ++i) items += GetMenuItemID(system, i) == kSkinMenuSysCommand;
    EXPECT_EQ(items, 1);

    // A bar made afterwards is painted with the skin's band and its button at the right end; a
    // press on the button asks for the menu under the button.
    HWND bar = MakeBar(frame.m_hWnd, 400, 28);
    ASSERT_NE(bar, nullptr);
    ::RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump(50);
    Shot shot = Capture(bar);
    ASSERT_EQ(shot.w, 400);
    EXPECT_EQ(shot.Ref(10, 14), RGB(20, 90, 50));
    EXPECT_EQ(shot.Ref(200, 14), RGB(20, 90, 50));
    EXPECT_EQ(shot.Ref(360, 14), RGB(230, 190, 100));  // the button: 334 to 394, 3 to 25
    EXPECT_EQ(shot.Ref(330, 14), RGB(20, 90, 50));
    RECT barWindow;
    ::GetWindowRect(bar, &barWindow);
    ::SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(360, 14));
    ::SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 14));  // beside it: nothing
    ASSERT_EQ(frame.asked.size(), 2u);
    EXPECT_EQ(frame.asked[1].left, barWindow.left - window.left + 334);
    EXPECT_EQ(frame.asked[1].top, barWindow.top - window.top + 3);
    EXPECT_EQ(frame.asked[1].bottom, barWindow.top - window.top + 25);
    // With a bar, the system menu's item drops the menu under the bar's button too.
    frame.SendMessage(WM_SYSCOMMAND, kSkinMenuSysCommand);
    ASSERT_EQ(frame.asked.size(), 3u);
    EXPECT_EQ(frame.asked[2].bottom, frame.asked[1].bottom);
    ::DestroyWindow(bar);
    frame.DestroyWindow();
    skin.UnloadSkin();
}

// ---- screenshots -----------------------------------------------------------------------------------

namespace {

bool DecodeFile(const std::string& path, DecodedPicture* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return DefaultPictureDecoder()->Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), ".jpg", out);
}

class ColourWindow : public CWnd {
public:
    COLORREF colour = RGB(200, 40, 40);
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_ERASEBKGND) {
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            HBRUSH b = CreateSolidBrush(colour);
            FillRect(reinterpret_cast<HDC>(w), &rc, b);
            DeleteObject(b);
            return 1;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

}  // namespace

TEST(FwScreenshot, TheDesktopAsAJpegReadBack)
{
    ColourWindow red;
    ASSERT_TRUE(red.CreateEx(WS_EX_TOPMOST, nullptr, "shot", WS_POPUP | WS_VISIBLE, 40, 30, 120, 90, nullptr, nullptr));
    Pump(300);
    std::string path = TempFolder("fwshot") + "desktop.jpg";
    DeleteFileA(path.c_str());
    ASSERT_TRUE(JpegFile::SaveDesktop(path.c_str(), 75));
    DecodedPicture p;
    ASSERT_TRUE(DecodeFile(path, &p));
    EXPECT_EQ(p.width, static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(p.height, static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
    // The window's middle, with the first scan line at the top of the screen.
    const uint8_t* px = &p.pixels[(static_cast<size_t>(75) * p.width + 100) * 4];
    EXPECT_NEAR(px[0], 200, 12);
    EXPECT_NEAR(px[1], 40, 12);
    EXPECT_NEAR(px[2], 40, 12);
    red.DestroyWindow();
}

TEST(FwScreenshot, SixteenBitRowsWithTheirStride)
{
    // Three pixels a row (6 bytes, padded to 8): red, green, blue over white, white, black.
    BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD)));
    info->bmiHeader.biSize = sizeof info->bmiHeader;
    info->bmiHeader.biWidth = 3;
    info->bmiHeader.biHeight = 2;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 16;
    info->bmiHeader.biCompression = BI_BITFIELDS;
    DWORD* masks = reinterpret_cast<DWORD*>(info->bmiColors);
    masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    const uint16_t rows[8] = {0xFFFF, 0xFFFF, 0x0000, 0, 0xF800, 0x07E0, 0x001F, 0};  // bottom row first
    memcpy(bits, rows, sizeof rows);
    HDC dc = GetDC(nullptr);
    std::vector<BYTE> rgb;
    ASSERT_TRUE(JpegFile::BitmapToRgb(dc, dib, 3, 2, 16, &rgb));
    ReleaseDC(nullptr, dc);
    const BYTE want[18] = {255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    ASSERT_EQ(rgb.size(), sizeof want);
    EXPECT_EQ(0, memcmp(rgb.data(), want, sizeof want));
    EXPECT_FALSE(JpegFile::BitmapToRgb(dc, dib, 3, 2, 8, &rgb));
    DeleteObject(dib);
    free(info);
}

namespace {

std::string g_boxText;
void CALLBACK CloseBox(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindWindowA("#32770", nullptr);
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    char text[600] = {};
    GetDlgItemTextA(box, 1010, text, sizeof text);
    g_boxText = text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(FwScreenshot, AFileThatCannotBeMadeIsReportedAndTheProgramGoesOn)
{
    std::vector<BYTE> rgb(8 * 8 * 3, 128);
    EXPECT_EQ(JpegFile::WriteRgbJpeg("C:\\no\\such\\folder\\x.jpg", nullptr, 8, 8, 75), 0);  // null: nothing
    ASSERT_TRUE(g_app.ParseCommandLineText("7|srv|12|0|5|1001|3|2|0|0|截图"));
    g_boxText.clear();
    UINT_PTR t = SetTimer(nullptr, 0, 50, &CloseBox);
    EXPECT_EQ(JpegFile::WriteRgbJpeg("C:\\no\\such\\folder\\x.jpg", rgb.data(), 8, 8, 75), 0);
    KillTimer(nullptr, t);
    EXPECT_EQ(g_boxText, "JpegFile :\nCan't open C:\\no\\such\\folder\\x.jpg\n");
    std::string path = TempFolder("fwshot") + "small.jpg";
    EXPECT_EQ(JpegFile::WriteRgbJpeg(path, rgb.data(), 8, 8, 75), 1);
    DecodedPicture p;
    ASSERT_TRUE(DecodeFile(path, &p));
    EXPECT_EQ(p.width, 8u);
}
