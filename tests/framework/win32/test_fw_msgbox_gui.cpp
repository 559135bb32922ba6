// The framework's message boxes: count-down and its answer by style, Enter and Space answering the
// focused button (button 1 elsewhere),
// seconds left, measuring and growing, the single centred button, and the modeless box that asks
// the main window to close when it goes away.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <windows.h>

#include "framework/win32/gameapp.h"
#include "framework/win32/msgbox.h"
#include "winlib/wnd.h"

namespace {

class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("dovitest", 21422, 3, 4) {}
};
TestApp g_app;
const char kTitle[] = "盒子测试";

// Runs the action on the box once it is open, from a thread timer of the modal loop.
std::function<void(HWND)> g_action;
void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindWindowA("#32770", kTitle);
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    if (g_action) g_action(box);
}

int RunBox(const char* text, int* seconds, int style, int extraHeight, int extraWidth, int hideCancel,
           std::function<void(HWND)> action)
{
    g_action = std::move(action);
    UINT_PTR t = g_action ? SetTimer(nullptr, 0, 20, OnTick) : 0;
    int r = g_app.ShowMessageBox(text, "确定", "取消", seconds, style, extraHeight, extraWidth, hideCancel, 0);
    if (t) KillTimer(nullptr, t);
    g_action = nullptr;
    return r;
}

int Height(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

class MainWindow : public CWnd {
public:
    int closes = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_CLOSE) {
            ++closes;
            return 0;
        }
        return CWnd::WindowProc(m, w, l);
    }
};

void Pump(int ms)
{
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (CWnd::WalkPreTranslateTree(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

}  // namespace

TEST(FwMsgBox, CountDownAnswersByStyle)
{
    ASSERT_TRUE(g_app.ParseCommandLineText((std::string("7|srv|12|0|5|1001|3|2|0|0|") + kTitle).c_str()));
    int seconds = 1;
    EXPECT_EQ(RunBox("style 65", &seconds, 65, 0, 0, 0, nullptr), 2);  // button 2 enabled: Cancel
    EXPECT_EQ(seconds, 0);
    seconds = 1;
    EXPECT_EQ(RunBox("style 0", &seconds, 0, 0, 0, 0, nullptr), 1);  // button 2 disabled: OK
}

TEST(FwMsgBox, KeysTitleCaptionsAndSecondsLeft)
{
    int seconds = 10;
    std::string title, count;
    int r = RunBox("问题", &seconds, 33, 0, 0, 0, [&](HWND box) {
        char text[64] = {};
        GetWindowTextA(box, text, sizeof text);
        title = text;
        GetDlgItemTextA(box, IDC_MSGBOX_COUNT, text, sizeof text);
        count = text;
        HWND cancel = GetDlgItem(box, IDCANCEL);
        SetFocus(cancel);
        PostMessageA(cancel, WM_KEYDOWN, VK_RETURN, 0);  // Enter on a focused "取消" is Cancel
    });
    EXPECT_EQ(r, 2);
    EXPECT_EQ(title, kTitle);
    EXPECT_EQ(count, "10");
    EXPECT_EQ(seconds, 10);
    seconds = 10;
    EXPECT_EQ(RunBox("空格", &seconds, 65, 0, 0, 0,
                     [](HWND box) { PostMessageA(GetDlgItem(box, IDCANCEL), WM_KEYDOWN, VK_SPACE, 0); }),
              2);
    // On button 1, or on the box itself, the key is button 1.
    seconds = 10;
    EXPECT_EQ(RunBox("回车", &seconds, 33, 0, 0, 0,
                     [](HWND box) { PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 0); }),
              1);
    seconds = 10;
    EXPECT_EQ(RunBox("回车", &seconds, 33, 0, 0, 0, [](HWND box) { PostMessageA(box, WM_KEYDOWN, VK_SPACE, 0); }), 1);
    // Escape on a box whose button 2 is disabled gives no answer; button 1 still does.
    seconds = 10;
    bool cancelEnabled = true;
    EXPECT_EQ(RunBox("停止", &seconds, 16, 0, 0, 0,
                     [&](HWND box) {
                         cancelEnabled = IsWindowEnabled(GetDlgItem(box, IDCANCEL)) != 0;
                         SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
                         PostMessageA(box, WM_COMMAND, IDOK, 0);
                     }),
              1);
    EXPECT_FALSE(cancelEnabled);
}

TEST(FwMsgBox, MeasuringGrowingAndSingleButton)
{
    int seconds = 10, oneLine = 0, manyLines = 0, widened = 0;
    RunBox("一行", &seconds, 65, 0, 0, 0, [&](HWND box) {
        oneLine = Height(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    std::string lines;
    for (int i = 0; i < 12; ++i) lines += "第" + std::to_string(i) + "行\r\n";
    RunBox(lines.c_str(), &seconds, 65, 0, 0, 0, [&](HWND box) {
        manyLines = Height(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_GT(manyLines, oneLine);
    // A given width turns the measuring off: the many lines keep the template's height.
    RunBox(lines.c_str(), &seconds, 65, 0, 30, 0, [&](HWND box) {
        widened = Height(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(widened, oneLine);

    bool cancelVisible = true;
    int okCentre = 0, boxCentre = 0;
    RunBox("单钮", &seconds, 65, 0, 0, 1, [&](HWND box) {
        HWND ok = GetDlgItem(box, IDOK);
        cancelVisible = IsWindowVisible(GetDlgItem(box, IDCANCEL)) != 0;
        RECT b, client;
        GetWindowRect(ok, &b);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&b), 2);
        GetClientRect(box, &client);
        okCentre = (b.left + b.right) / 2;
        boxCentre = client.right / 2;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(cancelVisible);
    EXPECT_LE(abs(okCentre - boxCentre), 1);
}

TEST(FwMsgBox, ModelessBoxClosesTheMainWindow)
{
    MainWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
    g_app.m_pMainWnd = &main;
    ASSERT_TRUE(g_app.ShowMessageBoxModeless("断开", "确定", "取消", 30, 65, 0, 0, 0, 0));
    HWND box = FindWindowA("#32770", kTitle);
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);  // no link: nothing is opened
    Pump(200);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(main.closes, 1);

    // Destroyed from elsewhere: the main window is asked as well.
    ASSERT_TRUE(g_app.ShowMessageBoxModeless("再见", "确定", "取消", 0, 0, 0, 0, 0, 0));
    box = FindWindowA("#32770", kTitle);
    ASSERT_NE(box, nullptr);
    DestroyWindow(box);
    Pump(100);
    EXPECT_EQ(main.closes, 2);
    // Its count-down closes it too (button 2 of style 65).
    ASSERT_TRUE(g_app.ShowMessageBoxModeless("计时", "确定", "取消", 1, 65, 0, 0, 0, 0));
    box = FindWindowA("#32770", kTitle);
    Pump(1500);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(main.closes, 3);
    g_app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}
