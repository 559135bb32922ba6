// The communication thread and its wait dialog, the colour bar, the list header and the memory DC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <windows.h>
#include <commctrl.h>

#include "framework/controls/win32/colorbar.h"
#include "framework/controls/win32/headerctrl.h"
#include "framework/controls/win32/memorydc.h"
#include "framework/halllink.h"
#include "framework/win32/commthread.h"
#include "framework/win32/gameapp.h"
#include "tests/common/bytes.h"
#include "zel/zelposted.h"
#include "zel/win32/zelconnection.h"
#include "zel/zelframe.h"

namespace {

class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("dovitest", 21422, 3, 4) {}
};
TestApp g_app;

CGameCommThread* CommThread() { return g_app.GetCommThread(); }

void Pump(int ms)
{
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

// Waits until the condition holds; the limit only catches a hang.
template <class F>
bool WaitFor(F condition, int ms = 60000)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (condition())
            return true;
        Pump(10);
    }
    return condition();
}

// The thread makes its windows while its starter goes on: the wait dialog is there once it has.
bool WaitDialogMade()
{
    return WaitFor([] { return CommThread() && IsWindow(CommThread()->WaitDialog().m_hWnd); });
}

std::string WaitText()
{
    char text[256] = {};
    GetDlgItemTextA(CommThread()->WaitDialog().m_hWnd, IDC_WAIT_TEXT, text, sizeof text);
    return text;
}

struct Received {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == ZEL_WM_DELIVERY) {
            auto* header = reinterpret_cast<ZelConnHeader*>(w);
            auto* record = reinterpret_cast<ZelRequest*>(l);
            if (!TakePostedBlock(header))
                return 0;  // not forwarded by the communication thread
            lastCode = record->header[1];
            FreeZelDelivery(header, record);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
    static int lastCode;
};
int Received::lastCode = 0;

void PostDelivery(int32_t code)
{
    auto* header = static_cast<ZelConnHeader*>(calloc(1, sizeof(ZelConnHeader)));
    auto* record = static_cast<ZelRequest*>(calloc(1, sizeof(ZelRequest)));
    record->header[1] = code;
    record->length = 3;
    record->data = static_cast<char*>(malloc(3));
    RegisterPostedBlock(header);  // as the connection does before it posts a delivery
    CommThread()->PostThreadMessage(ZEL_WM_DELIVERY, reinterpret_cast<WPARAM>(header),
                                     reinterpret_cast<LPARAM>(record));
}

// A hall on a thread of its own: answers each sign query at the wait dialog with the configured
// user id, as the real hall does.
struct SignHall {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == kHallMsgSignQuery) {
            lastReference = static_cast<int32_t>(l);
            std::vector<uint8_t> answer(272, 0), cipher;
            ZelPutInt(answer.data(), answerUser);
            strcpy(reinterpret_cast<char*>(answer.data() + 8), "sig-0123");
            ZelPutInt(answer.data() + 268, static_cast<int32_t>(l));
            EncryptHallBlock(g_app.HallKey(), answer.data(), answer.size(), cipher);
            COPYDATASTRUCT cds = {kHallDataSignAnswer, static_cast<DWORD>(cipher.size()), cipher.data()};
            DWORD_PTR r = 0;
            SendMessageTimeoutA(reinterpret_cast<HWND>(w), WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                                reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
    static volatile int32_t answerUser;
    static volatile int32_t lastReference;
};
volatile int32_t SignHall::answerUser = 0;
volatile int32_t SignHall::lastReference = 0;

}  // namespace

TEST(FwCommThread, WaitTextsNotificationsAndStop)
{
    ASSERT_TRUE(g_app.StartCommThread());
    ASSERT_NE(CommThread(), nullptr);
    // A wait text shown before the thread has made its dialog is not lost.
    g_app.ShowWaitText("正在连接游戏服务器......", true);
    ASSERT_TRUE(WaitDialogMade());
    HWND dlg = CommThread()->WaitDialog().m_hWnd;
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dlg) != 0; }));
    EXPECT_EQ(WaitText(), "正在连接游戏服务器......");
    g_app.ShowWaitText(nullptr, false);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dlg); }));
    EXPECT_FALSE(IsWindowVisible(dlg));

    g_app.ShowWaitText("正在连接游戏服务器......", true);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dlg) != 0; }));
    EXPECT_EQ(WaitText(), "正在连接游戏服务器......");
    g_app.ShowWaitText(nullptr, false);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dlg); }));

    // With seconds the dialog hides itself.
    g_app.ShowWaitTextFor("一秒", 1);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dlg) != 0; }));
    EXPECT_EQ(WaitText(), "一秒");
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dlg); }));

    // No skin: the default colours, peak band the foreground.
    CCommWaitDlg& wait = CommThread()->WaitDialog();
    EXPECT_TRUE(IsWindow(wait.ColorBar().m_hWnd));
    // (The bar rotates while it runs: look for the colour in any band.)
    auto hasBand = [&](COLORREF c) {
        for (int i = 0; i < 6; ++i)
            if (wait.ColorBar().BandColor(i) == c)
                return true;
        return false;
    };
    EXPECT_TRUE(hasBand(RGB(46, 70, 26)));
    // A skin's colours (an empty entry keeps its default) and its background bitmap.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string ini = std::string(dir) + "dovi_fw_skin.ini";
    std::string bmp = std::string(dir) + "dovi_fw_wait.bmp";
    WritePrivateProfileStringA("CommColors", "WaitBarfg", "200 10 20", ini.c_str());
    WritePrivateProfileStringA("CommColors", "WaitBarbg", "", ini.c_str());
    WritePrivateProfileStringA("BitmapResource", "CommDlgBK", "dovi_fw_wait.bmp", ini.c_str());
    {
        const testbytes::Bytes file = testbytes::Bmp24(2, 2, 0);
        FILE* f = fopen(bmp.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(file.data(), file.size(), 1, f);
        fclose(f);
    }
    char* path = static_cast<char*>(calloc(260, 1));
    strncpy(path, ini.c_str(), 259);
    RegisterPostedBlock(path);
    // Taken and freed there: the answer tells the sender that the block is no longer its own.
    EXPECT_EQ(SendMessageA(wait.m_hWnd, WM_WAIT_SKIN_PATH, reinterpret_cast<WPARAM>(path), 0), 1);
    EXPECT_TRUE(hasBand(RGB(200, 10, 20)));
    EXPECT_TRUE(hasBand(RGB(116, 148, 65)));  // three steps from the peak, towards the default background
    EXPECT_TRUE(wait.HasBackground());
    DeleteFileA(ini.c_str());
    DeleteFileA(bmp.c_str());

    // Blocks that this process did not hand over (as another process would post them) are
    // dropped without being read or freed.
    WPARAM foreign = 0x1234;
    EXPECT_EQ(SendMessageA(wait.m_hWnd, WM_WAIT_SKIN_PATH, foreign, 0), 0);
    EXPECT_TRUE(hasBand(RGB(200, 10, 20)));  // the skin stayed
    g_app.ShowWaitText("本进程", true);
    ASSERT_TRUE(WaitFor([&] { return WaitText() == "本进程"; }));
    CommThread()->PostThreadMessage(WM_COMM_WAIT_TEXT, foreign, 0);
    Pump(100);
    EXPECT_EQ(WaitText(), "本进程");
    g_app.ShowWaitText(nullptr, false);

    // Before a frame is registered notifications are freed there; afterwards they reach the frame.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Received::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FwTestFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    PostDelivery(211000);
    Pump(200);
    EXPECT_EQ(Received::lastCode, 0);
    CommThread()->PostThreadMessage(WM_COMM_REGISTER_FRAME, reinterpret_cast<WPARAM>(frame), 0);
    PostDelivery(211010);
    EXPECT_TRUE(WaitFor([] { return Received::lastCode == 211010; }));
    PostMessageA(frame, ZEL_WM_DELIVERY, 0x1234, 0x5678);  // not from the thread: not followed
    Pump(50);
    EXPECT_EQ(Received::lastCode, 211010);
    // Nor is one posted to the thread that the connection did not register.
    CommThread()->PostThreadMessage(ZEL_WM_DELIVERY, 0x1234, 0x5678);
    PostDelivery(211020);
    EXPECT_TRUE(WaitFor([] { return Received::lastCode == 211020; }));

    g_app.StopCommThread();
    EXPECT_EQ(CommThread(), nullptr);
    EXPECT_FALSE(IsWindow(dlg));
    g_app.StopCommThread();  // a second stop does nothing
    g_app.ShowWaitText("nobody", true);  // nor do texts without the thread
    DestroyWindow(frame);
}

TEST(FwColorBar, AnimatesOnAStatic)
{
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, parent, nullptr, nullptr, nullptr);
    CColorBar b;
    ASSERT_TRUE(b.SubclassWindow(bar));
    b.SetColors(RGB(200, 200, 200), RGB(50, 50, 50));
    EXPECT_EQ(b.BandColor(3), RGB(200, 200, 200));
    EXPECT_EQ(b.BandColor(0), RGB(50, 50, 50));
    b.StartAnimation(20);
    ASSERT_TRUE(WaitFor([&] { return b.BandColor(4) == RGB(200, 200, 200); }));
    b.StopAnimation();
    DestroyWindow(parent);
}

TEST(FwMemoryDC, CopiesToTheTargetOnce)
{
    HDC screen = GetDC(nullptr);
    CDC target;
    target.Attach(CreateCompatibleDC(screen));
    HBITMAP bmp = CreateCompatibleBitmap(screen, 50, 50);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = target.SelectObject(bmp);
    RECT all = {0, 0, 50, 50};
    target.FillSolidRect(all, RGB(0, 0, 0));
    {
        RECT part = {10, 10, 30, 30};
        CMemoryDC mem(&target, part);
        EXPECT_TRUE(mem.IsMemoryDC());
        mem.FillSolidRect(part, RGB(255, 0, 0));  // target coordinates
        EXPECT_EQ(GetPixel(target, 15, 15), RGB(0, 0, 0));
    }
    EXPECT_EQ(GetPixel(target, 15, 15), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target, 9, 9), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target, 30, 30), RGB(0, 0, 0));
    target.SelectObject(old);
    DeleteObject(bmp);
    target.DeleteDC();
}

TEST(FwHeaderCtrl, DrawsFaceAndCaptionInsideItsMargins)
{
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 40, nullptr, nullptr, nullptr, nullptr);
    HWND header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 20, parent, nullptr, nullptr,
                                  nullptr);
    CGameHeaderCtrl h;
    ASSERT_TRUE(h.SubclassWindow(header));
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.cxy = 100;
    item.fmt = HDF_LEFT;
    item.pszText = const_cast<char*>("一个很长很长很长很长很长很长的标题");
    h.SendMessage(HDM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    h.MakeItemsOwnerDrawn();

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all = {0, 0, 100, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_HEADER;
    d.itemID = 0;
    d.hwndItem = header;
    d.hDC = dc;
    d.rcItem = {0, 0, 100, 20};
    h.DrawItem(&d);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int textPixels = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y)
            if (GetPixel(dc, x, y) != face)
                ++textPixels;
    EXPECT_GT(textPixels, 0);
    // The margins (two blank widths each side) stay face-coloured.
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(GetPixel(dc, 0, y), face);
        EXPECT_EQ(GetPixel(dc, 99, y), face);
    }
    // An item too narrow for its margins gets no text at all.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    d.rcItem = {0, 0, 6, 20};
    h.DrawItem(&d);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(GetPixel(dc, x, 10), face);
    EXPECT_EQ(GetPixel(dc, 7, 10), RGB(255, 255, 255));  // clipped to the item
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    DestroyWindow(parent);
}

TEST(FwCommThread, SignQueriesAnsweredAtTheWaitDialog)
{
    ASSERT_TRUE(g_app.StartCommThread());
    ASSERT_TRUE(WaitDialogMade());
    HWND hall = nullptr;
    DWORD hallThreadId = 0;
    HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread hallThread([&] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = SignHall::Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FwTestSignHall";
        RegisterClassA(&wc);
        hallThreadId = GetCurrentThreadId();
        hall = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetEvent(made);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        DestroyWindow(hall);
    });
    WaitForSingleObject(made, 5000);
    CloseHandle(made);
    ASSERT_NE(hall, nullptr);
    std::string line = "7|srv|12|" + std::to_string(reinterpret_cast<intptr_t>(hall)) + "|5|1001|3|2|0";
    ASSERT_TRUE(g_app.ParseCommandLineText(line.c_str()));

    WritePrivateProfileStringA("WEB", "SignHosts", "w", g_app.GetIniPath().c_str());
    EXPECT_EQ(g_app.BuildSignedUrl("http://w/p.htm", false), "http://w/p.htm");
    SignHall::answerUser = 1001;
    // Only the platform's own hosts get the signature; nothing is asked of the hall for others.
    int32_t before = SignHall::lastReference;
    EXPECT_EQ(g_app.BuildSignedUrl("http://elsewhere.example/p.htm", true), "http://elsewhere.example/p.htm");
    EXPECT_EQ(g_app.BuildSignedUrl("lqwold://w/p.htm", true), "lqwold://w/p.htm");
    EXPECT_EQ(SignHall::lastReference, before);
    EXPECT_EQ(g_app.BuildSignedUrl("http://w/p.htm?a=1", true), "http://w/p.htm?a=1&uid=1001&sign=sig-0123");
    // An answer for another user releases the query at once, without a signature.
    SignHall::answerUser = 1002;
    DWORD start = GetTickCount();
    EXPECT_EQ(g_app.BuildSignedUrl("http://w/p.htm", true), "http://w/p.htm?uid=1001&sign=");
    EXPECT_LT(GetTickCount() - start, 5000u);

    // A late answer for a finished query, and one for no query at all, are dropped.
    auto* finished = reinterpret_cast<HallSignQuery*>(static_cast<intptr_t>(SignHall::lastReference));
    EXPECT_EQ(finished->event, nullptr);
    std::vector<uint8_t> late(272, 0);
    ZelPutInt(late.data(), 1001);
    strcpy(reinterpret_cast<char*>(late.data() + 8), "late");
    ZelPutInt(late.data() + 268, SignHall::lastReference);
    g_app.OnHallSignAnswer(late.data(), late.size());
    EXPECT_STREQ(finished->answer, "");
    ZelPutInt(late.data() + 268, 0x12345678);
    g_app.OnHallSignAnswer(late.data(), late.size());

    PostThreadMessageA(hallThreadId, WM_QUIT, 0, 0);
    hallThread.join();
    // The hall is gone: no query, an empty signature.
    EXPECT_EQ(g_app.QueryHallSign(), "");
    WritePrivateProfileStringA("WEB", "SignHosts", nullptr, g_app.GetIniPath().c_str());
    g_app.StopCommThread();
}
