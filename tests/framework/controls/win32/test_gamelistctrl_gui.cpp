// The list control in a real window: columns from layout texts, column and row look-ups,
// clearing the selection, a locked column whose divider does not move under a real drag, the
// header drawn by itself, and notifications from another thread that are never followed.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>

#include "controls_gui_util.h"
#include "framework/controls/win32/gamelistctrl.h"

using namespace controlstest;

namespace {

const char kPlayers[] = "用户名|140|0|银子|80|0|级别|60|0|积分|60|0|旁观对象|100|0|";

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create(30, 30, 620, 320));
        RECT r = {10, 10, 610, 310};
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, r, &m_parent, 200));
        ASSERT_NE(m_list.m_wndHeader.m_hWnd, nullptr);
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    int Columns() { return static_cast<int>(::SendMessageA(m_list.m_wndHeader.m_hWnd, HDM_GETITEMCOUNT, 0, 0)); }
    LVCOLUMNA Column(int i, char* text, int size)
    {
        LVCOLUMNA c = {};
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.pszText = text;
        c.cchTextMax = size;
        m_list.SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
        return c;
    }
    int AddRow(const char* text, LPARAM data)
    {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT));
        item.pszText = const_cast<char*>(text);
        item.lParam = data;
        return static_cast<int>(m_list.SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    TestParent m_parent;
    CGameListCtrl m_list;
};

}  // namespace

TEST_F(ListTest, ColumnsComeFromTheLayoutText)
{
    m_list.SetColumnSpec(kPlayers);
    EXPECT_EQ(Columns(), 0);  // storing the text changes no column
    m_list.ApplyColumnSpec();
    ASSERT_EQ(Columns(), 5);
    char text[64];
    LVCOLUMNA c = Column(1, text, sizeof text);
    EXPECT_STREQ(text, "银子");
    EXPECT_EQ(c.cx, 80);
    EXPECT_EQ(c.iSubItem, 1);
    AddRow("甲", 1);

    // Two calls switch the column set; the rows stay.
    m_list.SetColumnSpec("名次|x|2|Score|70");
    m_list.ApplyColumnSpec();
    ASSERT_EQ(Columns(), 1);  // the last triple lacks its format
    c = Column(0, text, sizeof text);
    EXPECT_EQ(c.cx, 0);  // not a number
    EXPECT_EQ(c.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
    EXPECT_EQ(m_list.SendMessage(LVM_GETITEMCOUNT), 1);
    m_list.SetColumnSpec("");
    m_list.ApplyColumnSpec();
    EXPECT_EQ(Columns(), 0);

    m_list.SetColumnSpec("Name|140|0|Silver|80|1|");
    EXPECT_EQ(m_list.FindColumnByName("SILVER"), 1);
    EXPECT_EQ(m_list.FindColumnByName("80"), -1);
    EXPECT_EQ(m_list.FindColumnByName("none"), -1);
    EXPECT_EQ(Columns(), 0);  // the answer comes from the text, not from the columns shown
}

TEST_F(ListTest, RowsSelectionAndExtendedStyle)
{
    m_list.SetColumnSpec(kPlayers);
    m_list.ApplyColumnSpec();
    EXPECT_EQ(m_list.DeselectAll(), 0);
    AddRow("a", 10);
    AddRow("b", 20);
    AddRow("c", 20);
    EXPECT_EQ(m_list.FindItemByData(20), 1);  // the upper of two
    EXPECT_EQ(m_list.FindItemByData(99), -1);
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    m_list.SendMessage(LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(m_list.DeselectAll(), 3);
    UINT after = static_cast<UINT>(m_list.SendMessage(LVM_GETITEMSTATE, 2, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(after, static_cast<UINT>(LVIS_FOCUSED));

    DWORD old = m_list.AddExtendedStyle(LVS_EX_FULLROWSELECT);
    EXPECT_FALSE(old & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(m_list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT);
}

TEST_F(ListTest, ALockedColumnKeepsItsWidthUnderADrag)
{
    m_list.SetColumnSpec(kPlayers);
    m_list.ApplyColumnSpec();
    m_list.m_nColumnLock[1] = 1;
    m_list.m_nColumnLock[2] = 2;  // only 1 locks
    EXPECT_EQ(m_list.IsColumnLocked(1), 1);
    EXPECT_EQ(m_list.IsColumnLocked(2), 0);
    EXPECT_EQ(m_list.IsColumnLocked(300), 0);
    EXPECT_EQ(m_list.IsColumnLocked(-1), 0);
    Pump(100);
    RECT header;
    ::GetClientRect(m_list.m_wndHeader.m_hWnd, &header);
    const int y = header.bottom / 2;
    auto drag = [&](int x) {
        POINT from = ScreenOf(m_list.m_wndHeader.m_hWnd, x, y);
        MoveMouse(from.x, from.y);
        Pump(80);
        MouseButton(MOUSEEVENTF_LEFTDOWN);
        Pump(80);
        for (int step = 1; step <= 6; ++step) {
            MoveMouse(from.x + step * 5, from.y);
            Pump(40);
        }
        MouseButton(MOUSEEVENTF_LEFTUP);
        Pump(100);
    };
    auto width = [&](int col) { return static_cast<int>(m_list.SendMessage(LVM_GETCOLUMNWIDTH, col)); };
    drag(140 + 80);  // the divider at the right edge of column 1
    EXPECT_EQ(width(1), 80);
    drag(140);  // column 0 still moves
    EXPECT_EQ(width(0), 170);
    drag(170 + 80 + 60);  // column 2: a lock flag of 2 does not lock
    EXPECT_EQ(width(2), 90);
}

TEST_F(ListTest, TheHeaderDrawsItsItemsInTheFaceColour)
{
    m_list.SetColumnSpec("Name|140|0|Silver|80|1|");
    m_list.ApplyColumnSpec();
    Pump(150);
    Shot shot = Capture(m_list.m_wndHeader.m_hWnd);
    ASSERT_GT(shot.h, 4);
    EXPECT_EQ(shot.Ref(135, shot.h / 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(shot.Count(GetSysColor(COLOR_BTNFACE), 0, 0, 140, shot.h), 140 * shot.h / 2);
    // Caption pixels in the text colour.
    EXPECT_LT(shot.Count(GetSysColor(COLOR_BTNFACE), 0, 0, 140, shot.h), 140 * shot.h);
}

TEST_F(ListTest, NotificationsFromAnotherThreadAreIgnored)
{
    m_list.SetColumnSpec(kPlayers);
    m_list.ApplyColumnSpec();
    HWND list = m_list.m_hWnd;
    LRESULT got = -1;
    std::thread other([&] { got = ::SendMessageA(list, WM_NOTIFY, 0, static_cast<LPARAM>(0x12345678)); });
    while (got == -1) Pump(10);
    other.join();
    EXPECT_EQ(got, 0);
    EXPECT_EQ(Columns(), 5);
}
