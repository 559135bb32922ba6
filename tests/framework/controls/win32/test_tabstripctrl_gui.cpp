// The tab strip in a real window: what it draws, its scroll buttons held down, clicks and their
// notifications, a tab dragged to another place, the in-place rename cancelled and committed
// with typed keys, a vertical strip, the frame's layout message, and its GDI objects.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "controls_gui_util.h"
#include "framework/controls/win32/tabstripctrl.h"
#include "winlib/sizeparent.h"

using namespace controlstest;

namespace {

// Ends a rename edit that is still open (should the queued keys have gone astray), so that the
// rename loop cannot hold the test.
HWND g_strip = nullptr;
void CALLBACK EscapeRename(HWND, UINT, UINT_PTR, DWORD)
{
    HWND edit = g_strip ? FindWindowExA(g_strip, nullptr, "Edit", nullptr) : nullptr;
    if (edit) PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
}

class StripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MoveMouse(0, 0);
        ASSERT_TRUE(m_parent.Create(60, 300, 600, 120));
        m_parent.onNotify = [this](NMHDR* h) -> LRESULT {
            if (h->hwndFrom != m_strip.m_hWnd) return 0;
            const TabStripNotify* n = reinterpret_cast<const TabStripNotify*>(h);
            m_heard.push_back({static_cast<int>(h->code), n->index, n->text});
            return static_cast<int>(h->code) == kTabNotifyRename ? m_renameReply : 0;
        };
    }
    void TearDown() override
    {
        MouseButton(MOUSEEVENTF_LEFTUP);
        m_parent.DestroyWindow();
    }
    void Make(DWORD style, const RECT& r, int tabs)
    {
        ASSERT_TRUE(m_strip.Create(WS_VISIBLE | style, r, &m_parent, 500));
        for (int i = 0; i < tabs; ++i)
            ASSERT_EQ(m_strip.InsertTab(i, ("Sheet" + std::to_string(i)).c_str(), 100 + i), i);
        m_strip.SelectTab(0, true, false);
        Pump(50);
    }
    POINT TabCentre(int i)
    {
        const TabStripItem* t = m_strip.GetTab(i);
        return ScreenOf(m_strip.m_hWnd, (t->textRect.left + t->textRect.right) / 2,
                        (t->textRect.top + t->textRect.bottom) / 2);
    }
    int Heard(int code) const
    {
        int n = 0;
        for (const auto& h : m_heard) n += h.code == code;
        return n;
    }
    struct Note {
        int code, index;
        std::string text;
    };
    TestParent m_parent;
    CTabStripCtrl m_strip;
    std::vector<Note> m_heard;
    LRESULT m_renameReply = 0;
};

}  // namespace

TEST_F(StripTest, DrawsTabsButtonsAndTheBackground)
{
    Make(kTabStripFourButtons | kTabStripTopOrLeft, {0, 0, 400, 24}, 12);
    const TabStripModel& m = m_strip.Model();
    EXPECT_EQ(m.ButtonCount(), 4);  // the tabs do not fit
    Shot s = Capture(m_strip.m_hWnd);
    ASSERT_EQ(s.w, 400);
    const TabStripItem* first = m_strip.GetTab(0);
    const TabStripItem* second = m_strip.GetTab(1);
    EXPECT_EQ(s.Ref(first->box.left + 2, 1), RGB(91, 144, 93));    // beside the tab's slanted side
    EXPECT_EQ(s.Ref(first->box.left + 16, 12), RGB(67, 104, 72));  // selected
    EXPECT_EQ(s.Ref(second->box.right - 16, 6), RGB(90, 104, 72));
    EXPECT_GT(s.Count(GetSysColor(COLOR_WINDOWTEXT), first->textRect.left, 2, first->textRect.right, 20), 5);
    TabRect next = m.ButtonRect(kTabHitNext);
    EXPECT_GT(s.Count(GetSysColor(COLOR_BTNTEXT), next.left, next.top, next.right, next.bottom), 8);  // the glyph
    // The base line runs on the document side, open under the selected tab.
    EXPECT_EQ(s.Ref(second->box.left + 30, 22), GetSysColor(COLOR_BTNTEXT));
    EXPECT_NE(s.Ref(first->box.left + 20, 22), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(m_strip.HitTest(first->box.left + 20, 10), 0);
    EXPECT_EQ(m_strip.HitTest(next.left + 3, next.top + 3), kTabHitNext);
}

TEST_F(StripTest, HoldingNextScrollsAgainAndAgain)
{
    Make(0, {0, 0, 400, 24}, 12);
    TabRect next = m_strip.Model().ButtonRect(kTabHitNext);
    POINT p = ScreenOf(m_strip.m_hWnd, next.left + 4, next.top + 4);
    MoveMouse(p.x, p.y);
    Pump(60);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Pump(40);
    EXPECT_EQ(m_strip.Model().firstVisible, 1);  // at once
    Pump(900);
    int held = m_strip.Model().firstVisible;
    EXPECT_GE(held, 2);  // then one more every 250 to 300 ms: never faster
    EXPECT_LE(held, 4);
    MouseButton(MOUSEEVENTF_LEFTUP);
    Pump(400);
    EXPECT_EQ(m_strip.Model().firstVisible, held);
    EXPECT_NE(m_strip.Model().StateOf(kTabHitNext), kTabButtonPressed);  // hot while the pointer stays
    EXPECT_GE(Heard(NM_CLICK), 1);
}

TEST_F(StripTest, ClicksDragsAndNotifications)
{
    Make(kTabStripDragMove, {0, 0, 560, 24}, 4);
    m_strip.SetCursors(LoadCursor(nullptr, IDC_SIZEALL), nullptr);
    m_heard.clear();
    POINT two = TabCentre(2);
    ClickAt(two.x, two.y);
    EXPECT_EQ(m_strip.GetSelected(), 2);
    ASSERT_GE(m_heard.size(), 2u);
    EXPECT_EQ(m_heard[0].code, NM_CLICK);
    EXPECT_EQ(m_heard[0].index, 2);
    EXPECT_EQ(Heard(kTabNotifySelected), 1);
    MoveMouse(two.x, two.y);
    Pump(40);
    MouseButton(MOUSEEVENTF_RIGHTDOWN);
    MouseButton(MOUSEEVENTF_RIGHTUP);
    Pump(80);
    EXPECT_EQ(Heard(NM_RCLICK), 1);

    // Drag tab 0 past tab 2: it lands before the tab that was at 3.
    m_heard.clear();
    POINT zero = TabCentre(0);
    const int target = ScreenOf(m_strip.m_hWnd, m_strip.GetTab(2)->textRect.right + 8, 0).x;
    MoveMouse(zero.x, zero.y);
    Pump(60);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Pump(400);  // the drag begins after 300 ms
    for (int x = zero.x; x <= target; x += 8) {
        MoveMouse(x, zero.y);
        Pump(25);
    }
    MoveMouse(target, zero.y);
    Pump(60);
    MouseButton(MOUSEEVENTF_LEFTUP);
    Pump(100);
    EXPECT_EQ(Heard(kTabNotifyMoved), 1);
    EXPECT_EQ(m_strip.GetTab(2)->text, "Sheet0");
    EXPECT_EQ(m_strip.GetTab(0)->text, "Sheet1");
    EXPECT_EQ(m_strip.GetSelected(), 2);  // the moved tab is selected
}

TEST_F(StripTest, RenameInPlaceCancelledAndCommitted)
{
    Make(kTabStripRename, {0, 0, 560, 24}, 3);
    g_strip = m_strip.m_hWnd;
    UINT_PTR guard = SetTimer(nullptr, 0, 3000, &EscapeRename);
    // A double click on a tab that is not selected: it is selected, then renamed. Escape brings
    // the old text back even after the tab grew with the typed text.
    POINT one = TabCentre(1);
    MoveMouse(one.x, one.y);
    Pump(60);
    for (int i = 0; i < 2; ++i) {
        MouseButton(MOUSEEVENTF_LEFTDOWN);
        MouseButton(MOUSEEVENTF_LEFTUP);
    }
    for (WORD vk : {'X', 'Y', 'Z'}) PressKey(vk);
    PressKey(VK_ESCAPE);
    Pump(300);
    EXPECT_EQ(m_strip.GetSelected(), 1);
    EXPECT_EQ(m_strip.GetTab(1)->text, "Sheet1");
    EXPECT_EQ(Heard(NM_DBLCLK), 1);

    // Enter: the parent is asked (code 4); its first answer refuses and keeps the edit open,
    // the second Enter commits.
    m_renameReply = 1;
    m_parent.onNotify = [this, inner = m_parent.onNotify](NMHDR* h) -> LRESULT {
        LRESULT r = inner(h);
        if (static_cast<int>(h->code) == kTabNotifyRename) m_renameReply = 0;
        return r;
    };
    MoveMouse(one.x, one.y);
    Pump(60);
    for (int i = 0; i < 2; ++i) {
        MouseButton(MOUSEEVENTF_LEFTDOWN);
        MouseButton(MOUSEEVENTF_LEFTUP);
    }
    for (WORD vk : {'N', 'E', 'W'}) PressKey(vk);
    PressKey(VK_RETURN);
    PressKey(VK_RETURN);
    Pump(400);
    EXPECT_EQ(Heard(kTabNotifyRename), 2);
    EXPECT_EQ(m_strip.GetTab(1)->text, "new");
    KillTimer(nullptr, guard);
    EXPECT_EQ(m_strip.BeginRename(0, false), -5);  // not the selected tab
    EXPECT_EQ(m_strip.BeginRename(7, false), -2);
}

TEST_F(StripTest, VerticalStripAndTheFramesLayoutMessage)
{
    Make(kTabStripVertical | kTabStripRename, {10, 0, 34, 110}, 3);
    EXPECT_EQ(m_strip.BeginRename(0, false), -10);
    const TabStripItem* t = m_strip.GetTab(0);
    // Window point (x, y) is strip point (height - y, x): the strip starts at the bottom.
    EXPECT_EQ(m_strip.HitTest(12, 110 - (t->box.left + 24)), 0);
    Shot s = Capture(m_strip.m_hWnd);
    EXPECT_EQ(s.w, 24);
    EXPECT_EQ(s.h, 110);
    EXPECT_EQ(s.Ref(12, 110 - (t->box.left + 16) - 1), RGB(67, 104, 72));

    // The layout message: only the frame's registered record moves the strip.
    AFX_SIZEPARENTPARAMS params = {};
    params.rect = {0, 0, 600, 120};
    SendSizeParent(m_strip.m_hWnd, &params);
    EXPECT_EQ(params.rect.right, 600 - 24);  // a vertical strip at the right edge
    RECT r;
    GetWindowRect(m_strip.m_hWnd, &r);
    MapWindowPoints(nullptr, m_parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 576);
    EXPECT_EQ(r.bottom - r.top, 120);
    // The same number with a pointer from elsewhere is ignored.
    EXPECT_EQ(SendMessageA(m_strip.m_hWnd, WM_SIZEPARENT, 0, static_cast<LPARAM>(0x1234)), 0);
    PostMessageA(m_strip.m_hWnd, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&params));
    Pump(50);
    EXPECT_EQ(params.rect.right, 600 - 24);
}

TEST_F(StripTest, PaintingLeavesNoGdiObjects)
{
    Make(kTabStripFourButtons | kTabStripExtraButton, {0, 0, 300, 24}, 10);
    m_strip.EnableToolTips(true);
    for (int i = 0; i < 5; ++i) {
        InvalidateRect(m_strip.m_hWnd, nullptr, FALSE);
        UpdateWindow(m_strip.m_hWnd);
    }
    Pump(50);
    const int before = CountGdiObjects();
    for (int i = 0; i < 30; ++i) {
        m_strip.SelectTab(i % 10, true, false);
        m_strip.RecalcLayout(i % 2 ? kTabLayoutNext : kTabLayoutPrevious, 0);
        InvalidateRect(m_strip.m_hWnd, nullptr, FALSE);
        UpdateWindow(m_strip.m_hWnd);
    }
    Pump(50);
    EXPECT_LE(CountGdiObjects(), before);  // thirty layouts and paints: nothing piles up
}
