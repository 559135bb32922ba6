// The owner-drawn button in a real window: its state colours on the screen as the mouse hovers,
// presses and leaves, the focus colours after a click, icons and the grey copy, a double click as
// two clicks, the check-box mode, the system colour reset, the focus moving on when it is
// disabled, one tooltip tool, the setters' result codes, and no GDI object left behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "controls_gui_util.h"
#include "framework/controls/win32/ownerdrawbutton.h"

using namespace controlstest;

namespace {

// Three pure colours that differ from one another, so a single sampled pixel tells which state's
// background was painted.
const COLORREF kIn = RGB(255, 0, 0), kOut = RGB(0, 0, 255), kFocus = RGB(0, 255, 0);

// A 16 x 16 icon of one colour.
HICON SolidIcon(COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, color);
    RECT r = {0, 0, 16, 16};
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
    // CreateBitmap without data leaves the bits undefined. Zero mask bits mean opaque, so the mask
    // is blackened to make every pixel of the icon show its colour.
    SelectObject(dc, mask);
    PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ICONINFO info = {TRUE, 8, 8, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are freed here while the returned icon stays
    // valid.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// Each test gets a fresh parent window. The buttons are locals of the test body, so they are
// destroyed before TearDown destroys their parent.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create(50, 50, 300, 200));
        // Parks the pointer outside the parent, which starts at 50, 50, so that no button begins
        // hovered.
        MoveMouse(0, 0);
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    // Counts over everything the parent has heard so far. A test that wants only its latest clicks
    // must clear the commands first.
    int Clicks(int id) const
    {
        int n = 0;
        for (const Heard& h : m_parent.commands)
            if (LOWORD(h.wParam) == id && HIWORD(h.wParam) == BN_CLICKED) ++n;
        return n;
    }
    // Pumps first so that pending paints reach the screen, then samples (3, 3), near the corner.
    // The buttons tested with it have no text or icon, so the pixel is plain background.
    COLORREF Middle(const COwnerDrawButton& b)
    {
        Pump(60);
        Shot s = Capture(b.m_hWnd);
        return s.Ref(3, 3);
    }
    TestParent m_parent;
};

}  // namespace

// Needs no window of the button's own: 0 means accepted, 3 a bad colour index, 5 a shift out of
// range and 6 a refused pressed shift.
TEST_F(ButtonTest, SettersAndTheirCodes)
{
    COwnerDrawButton b;
    EXPECT_EQ(b.m_colors[0], GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(b.m_colors[1], GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(b.SetStateColor(6, 0), 3);
    EXPECT_EQ(b.SetStateColor(2, RGB(255, 255, 255)), 0);
    EXPECT_EQ(b.SetStateColor(0, RGB(255, 255, 255)), 0);
    EXPECT_EQ(b.ShiftStateColor(0, -255), 0);  // the face picker's black active background
    EXPECT_EQ(b.m_colors[0], RGB(0, 0, 0));
    b.SetStateColor(1, RGB(250, 10, 0));
    // The shift is cut to what the brightest channel can still take, then added to all three
    // alike: 255 - 250 leaves 5, so (250, 10, 0) becomes (255, 15, 5) and not (255, 30, 20).
    EXPECT_EQ(b.ShiftStateColor(1, 20), 0);
    EXPECT_EQ(b.m_colors[1], RGB(255, 15, 5));
    // One past the range is refused and the colour stays as it was.
    EXPECT_EQ(b.ShiftStateColor(1, 256), 5);
    EXPECT_EQ(b.m_colors[1], RGB(255, 15, 5));
    EXPECT_EQ(b.ShiftStateColor(9, 1), 3);
    EXPECT_EQ(b.SetPressedShift(1), 0);
    EXPECT_EQ(b.m_ptPressedShift.y, 2);
    EXPECT_EQ(b.SetPressedShift(2), 6);
    EXPECT_EQ(b.SetIcons(nullptr, nullptr), 0);
}

TEST_F(ButtonTest, StateColoursOnTheScreen)
{
    COwnerDrawButton b;
    RECT r = {20, 20, 100, 50};
    ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r, &m_parent, 401));
    // The caller asked for BS_PUSHBUTTON, yet the type bits of the live window read owner-drawn.
    EXPECT_EQ(GetWindowLongA(b.m_hWnd, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    b.SetStateColor(BTNST_COLOR_BK_IN, kIn);
    b.SetStateColor(BTNST_COLOR_BK_OUT, kOut);
    b.SetStateColor(BTNST_COLOR_BK_FOCUS, kFocus);
    EXPECT_EQ(Middle(b), kOut);
    POINT p = ScreenOf(b.m_hWnd, 40, 15);
    MoveMouse(p.x, p.y);
    // Hovering is noticed through window messages, so the test waits for the flag before it looks
    // at the colour.
    EXPECT_TRUE(PumpUntil([&] { return b.m_bHover == 1; }, 3000));
    EXPECT_EQ(Middle(b), kIn);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Pump(80);
    EXPECT_EQ(Middle(b), kIn);  // pressed keeps the active colours
    MouseButton(MOUSEEVENTF_LEFTUP);
    Pump(80);
    EXPECT_EQ(Clicks(401), 1);
    EXPECT_EQ(GetFocus(), b.m_hWnd);  // the click takes the focus
    // 200 pixels to the right is well outside a button 80 wide. The focus stays behind, so the
    // focus colour is expected and not the out colour.
    MoveMouse(p.x + 200, p.y + 100);
    EXPECT_TRUE(PumpUntil([&] { return b.m_bHover == 0; }, 3000));
    EXPECT_EQ(Middle(b), kFocus);

    // A system colour change drops what the owner set.
    SendMessageA(b.m_hWnd, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(b.m_colors[BTNST_COLOR_BK_FOCUS], GetSysColor(COLOR_BTNFACE));
}

TEST_F(ButtonTest, IconsDoubleClicksAndTheGreyCopy)
{
    COwnerDrawButton b;
    RECT r = {20, 20, 60, 60};
    ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &m_parent, 402));
    b.SetStateColor(BTNST_COLOR_BK_OUT, RGB(255, 255, 255));
    // GrayIcon() stands in for a second icon and asks for a grey copy of the first.
    ASSERT_EQ(b.SetIcons(SolidIcon(RGB(200, 0, 0)), COwnerDrawButton::GrayIcon()), 0);
    EXPECT_EQ(b.m_icons[0].width, 16);
    ASSERT_NE(b.m_icons[1].icon, nullptr);
    Pump(60);
    // Not hovered: the normal (grey) icon, centred: 12..27.
    Shot s = Capture(b.m_hWnd);
    // Only red contributes: 0.299 * 200 = 59.8, cut to 59.
    uint8_t g = static_cast<uint8_t>(0.299 * 200);
    EXPECT_EQ(s.Ref(20, 20), RGB(g, g, g));
    EXPECT_EQ(s.Ref(5, 5), RGB(255, 255, 255));
    POINT p = ScreenOf(b.m_hWnd, 20, 20);
    MoveMouse(p.x, p.y);
    EXPECT_TRUE(PumpUntil([&] { return b.m_bHover == 1; }, 3000));
    Pump(60);
    EXPECT_EQ(Capture(b.m_hWnd).Ref(20, 20), RGB(200, 0, 0));  // hovered: the active icon

    // Drops whatever was heard earlier, so the count below covers only these two clicks.
    m_parent.commands.clear();
    // No pumping between the four events, so the second press falls within the double-click time.
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    MouseButton(MOUSEEVENTF_LEFTUP);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    MouseButton(MOUSEEVENTF_LEFTUP);
    Pump(200);
    EXPECT_EQ(Clicks(402), 2);  // a double click counts as two clicks
}

TEST_F(ButtonTest, CheckBoxModeAndFocusOnDisable)
{
    COwnerDrawButton check, other;
    RECT r1 = {20, 20, 100, 50}, r2 = {20, 60, 100, 90};
    ASSERT_TRUE(check.Create("check", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, r1, &m_parent, 403));
    ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r2, &m_parent, 404));
    EXPECT_EQ(check.m_bToggles, 1);
    EXPECT_EQ(SendMessageA(check.m_hWnd, BM_GETCHECK, 0, 0), 0);
    POINT p = ScreenOf(check.m_hWnd, 30, 15);
    ClickAt(p.x, p.y);
    EXPECT_EQ(SendMessageA(check.m_hWnd, BM_GETCHECK, 0, 0), 1);
    ClickAt(p.x, p.y);
    EXPECT_EQ(SendMessageA(check.m_hWnd, BM_GETCHECK, 0, 0), 0);
    // 2 is the indeterminate state; it is stored as plain checked, 1.
    SendMessageA(check.m_hWnd, BM_SETCHECK, 2, 0);
    EXPECT_EQ(check.m_nChecked, 1);

    // The default style follows BM_SETSTYLE; the window stays owner-drawn.
    SendMessageA(other.m_hWnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(other.m_bDefault, 1);
    EXPECT_EQ(GetWindowLongA(other.m_hWnd, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    EXPECT_TRUE(SendMessageA(other.m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);

    // The focus must be on the button before it is disabled, otherwise there would be nothing to
    // hand on to the next tab stop.
    SetFocus(check.m_hWnd);
    EnableWindow(check.m_hWnd, FALSE);
    EXPECT_EQ(GetFocus(), other.m_hWnd);

    other.SetTipText("first");
    other.SetTipText("second");
    EXPECT_EQ(other.m_tip.GetToolCount(), 1);
    char text[32] = {};
    TOOLINFOA ti = {};
    // The shorter V2 size is accepted by older common controls too; a size the control does not
    // know would make the query fail.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = other.m_hWnd;
    ti.uId = 1;
    ti.lpszText = text;
    SendMessageA(other.m_tip.m_hWnd, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(text, "second");
    // A null text leaves the tool registered, so the count stays 1.
    other.SetTipText(nullptr);
    EXPECT_EQ(other.m_tip.GetToolCount(), 1);
}

TEST_F(ButtonTest, ARaisedButtonAndNoGdiObjectLeftBehind)
{
    // Everything a button draws, in every state, with icons and with a bitmap and its mask.
    auto lifetime = [this](bool check) {
        COwnerDrawButton b;
        RECT r = {20, 20, 120, 50};
        ASSERT_TRUE(b.Create("raised", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, &m_parent, 406));
        b.SetFlat(false);
        b.SetIcons(SolidIcon(RGB(0, 200, 0)), COwnerDrawButton::GrayIcon());
        Pump(60);
        if (check) {
            Shot s = Capture(b.m_hWnd);
            // The button is 100 wide, so its columns run from 0 to 99 and the raised right edge
            // takes the last two.
            EXPECT_EQ(s.Ref(0, 10), GetSysColor(COLOR_BTNHILIGHT));   // left edge
            EXPECT_EQ(s.Ref(99, 10), GetSysColor(COLOR_3DDKSHADOW));  // right edge
            EXPECT_EQ(s.Ref(98, 10), GetSysColor(COLOR_BTNSHADOW));
        }
        // Focus changes with period 2 and enabling with period 3, so the pairing varies over six
        // rounds. UpdateWindow paints at once, so no round is merged with the next.
        for (int i = 0; i < 30; ++i) {
            SetFocus(i % 2 ? b.m_hWnd : m_parent.m_hWnd);
            EnableWindow(b.m_hWnd, i % 3 != 0);
            InvalidateRect(b.m_hWnd, nullptr, TRUE);
            UpdateWindow(b.m_hWnd);
        }
        EnableWindow(b.m_hWnd, TRUE);
        // Nothing here deletes this bitmap, so the handle count at the end holds only if the
        // button frees it.
        b.SetBitmaps(CreateBitmap(8, 8, 1, 32, nullptr), RGB(0, 0, 0));
        for (int i = 0; i < 10; ++i) {
            EnableWindow(b.m_hWnd, i % 2);
            InvalidateRect(b.m_hWnd, nullptr, TRUE);
            UpdateWindow(b.m_hWnd);
        }
        b.SetParentBackground(true);
        InvalidateRect(b.m_hWnd, nullptr, TRUE);
        UpdateWindow(b.m_hWnd);
        Pump(60);
    };
    lifetime(false);  // the system's own caches fill on the first run
    Pump(100);
    // The baseline must follow the warm-up run, or handles cached by the system would look like a
    // leak.
    const int before = CountGdiObjects();
    lifetime(true);
    lifetime(false);
    Pump(100);
    // Two further lifetimes must add nothing, so even one handle lost per button fails the test.
    EXPECT_EQ(CountGdiObjects(), before);
}
