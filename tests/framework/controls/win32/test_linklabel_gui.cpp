// The link label in a real window: attached to a static control it notifies clicks, shows its
// text as tooltip, draws in the link colour and turns to the hover colour while the pointer is
// over it (and back at once when it leaves), fits itself to its text, and sets its cursor.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "controls_gui_util.h"
#include "framework/controls/win32/linklabel.h"

using namespace controlstest;

namespace {

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

int CountNear(const Shot& s, COLORREF c, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (Near(s.Ref(x, y), c, tolerance)) ++n;
    return n;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create(40, 40, 400, 200));
        m_font = CreateFontA(-20, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Tahoma");
    }
    void TearDown() override
    {
        m_parent.DestroyWindow();
        DeleteObject(m_font);
    }
    HWND MakeStatic(const char* text, DWORD style, int x, int y, int w, int h, int id)
    {
        HWND s = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
        SendMessageA(s, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        return s;
    }
    TestParent m_parent;
    HFONT m_font = nullptr;
};

}  // namespace

TEST_F(LabelTest, AttachedToAStaticItNotifiesAndShowsItsText)
{
    MakeStatic("MMMM link", SS_LEFT, 20, 20, 200, 30, 301);
    CLinkLabel label;
    ASSERT_TRUE(label.SubclassDlgItem(301, &m_parent));
    EXPECT_TRUE(GetWindowLongA(label.m_hWnd, GWL_STYLE) & SS_NOTIFY);
    EXPECT_EQ(label.m_strTarget, "MMMM link");  // an empty target takes the window text
    ASSERT_NE(label.m_wndTip.m_hWnd, nullptr);
    EXPECT_EQ(label.m_wndTip.GetToolCount(), 1);
    char tip[80] = {};
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = label.m_hWnd;
    ti.uId = 1;
    ti.lpszText = tip;
    SendMessageA(label.m_wndTip.m_hWnd, TTM_GETTEXTA, sizeof tip, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(tip, "MMMM link");
    ASSERT_NE(label.m_fontLabel, nullptr);
    EXPECT_NE(reinterpret_cast<HFONT>(SendMessageA(label.m_hWnd, WM_GETFONT, 0, 0)), m_font);  // its own copy
    std::printf("hand cursor from winhlp32.exe: %s\n", label.m_hHandCursor ? "loaded" : "missing");

    // The link colour, then the hover colour while the pointer is over it.
    MoveMouse(5, 5);
    Pump(150);
    Shot normal = Capture(label.m_hWnd);
    EXPECT_GT(CountNear(normal, RGB(0, 0, 238)), 20);
    POINT over = ScreenOf(label.m_hWnd, 10, 12);
    MoveMouse(over.x, over.y);
    EXPECT_TRUE(PumpUntil([&] { return label.m_bHot == 1; }, 3000));
    EXPECT_EQ(GetCapture(), label.m_hWnd);
    Pump(50);
    Shot hot = Capture(label.m_hWnd);
    EXPECT_GT(CountNear(hot, GetSysColor(COLOR_HIGHLIGHT)), 20);
    EXPECT_LT(CountNear(hot, RGB(0, 0, 238), 10), 5);
    // A quick jump far away: the capture delivers the move, the colour goes back at once.
    MoveMouse(over.x + 300, over.y + 300);
    EXPECT_TRUE(PumpUntil([&] { return label.m_bHot == 0; }, 3000));
    EXPECT_NE(GetCapture(), label.m_hWnd);
    Pump(50);
    EXPECT_GT(CountNear(Capture(label.m_hWnd), RGB(0, 0, 238)), 20);

    // A click reaches the owner as the static control's click notification.
    m_parent.commands.clear();
    ClickAt(over.x, over.y);
    Pump(100);
    bool clicked = false;
    for (const Heard& h : m_parent.commands) clicked |= LOWORD(h.wParam) == 301 && HIWORD(h.wParam) == STN_CLICKED;
    EXPECT_TRUE(clicked);
}

TEST_F(LabelTest, ColoursFittingAndCursor)
{
    MakeStatic("right", SS_RIGHT, 20, 60, 300, 40, 302);
    CLinkLabel label;
    label.m_bFitToText = 1;
    label.m_strTarget = "http://www.game.cn/";
    ASSERT_TRUE(label.SubclassDlgItem(302, &m_parent));
    RECT r;
    GetWindowRect(label.m_hWnd, &r);
    MapWindowPoints(nullptr, m_parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.right, 320);  // keeps its right edge
    EXPECT_LT(r.right - r.left, 100);
    HDC dc = GetDC(label.m_hWnd);
    HGDIOBJ old = SelectObject(dc, label.m_fontLabel);
    SIZE size = {};
    GetTextExtentPoint32A(dc, "right", 5, &size);
    SelectObject(dc, old);
    ReleaseDC(label.m_hWnd, dc);
    EXPECT_EQ(r.right - r.left, size.cx);
    EXPECT_EQ(r.bottom - r.top, size.cy);

    label.SetColors(RGB(200, 0, 0), RGB(0, 200, 0), static_cast<COLORREF>(-1));
    EXPECT_EQ(label.m_crHot, GetSysColor(COLOR_HIGHLIGHT));
    Pump(100);
    EXPECT_GT(CountNear(Capture(label.m_hWnd), RGB(200, 0, 0)), 10);

    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    label.SetLinkCursor(hand);
    EXPECT_EQ(SendMessageA(label.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), HTCLIENT), TRUE);
    EXPECT_EQ(GetCursor(), hand);
    label.SetLinkCursor(nullptr);  // no cursor of its own: the message is not handled
    EXPECT_EQ(SendMessageA(label.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(label.m_hWnd), HTCLIENT), FALSE);
}

TEST_F(LabelTest, AColourRequestPostedFromOutsideIsNotAnswered)
{
    MakeStatic("text", SS_LEFT, 20, 20, 200, 30, 303);
    CLinkLabel label;
    ASSERT_TRUE(label.SubclassDlgItem(303, &m_parent));
    HDC dc = GetDC(label.m_hWnd);
    // Only the parent's reflection is answered; the same number sent by anyone else is not.
    EXPECT_EQ(SendMessageA(label.m_hWnd, OCM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(label.m_hWnd)),
              0);
    LRESULT brush = 0;
    EXPECT_TRUE(WinlibReflectChildMessage(m_parent.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(label.m_hWnd), &brush));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    ReleaseDC(label.m_hWnd, dc);
}
