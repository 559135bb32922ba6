// The skinned splitter in a real window: the main frame's two splitters (one row of two columns,
// four rows in the right column), where the panes stand, bars tiled from the skin's bitmaps and
// continuing one pattern, the drawing of the five styles, and a bar dragged with the mouse.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls_gui_util.h"
#include "framework/controls/win32/skinsplitterwnd.h"

using namespace controlstest;

namespace {

// A pane painted in one colour.
class ColourPane : public CWnd {
public:
    explicit ColourPane(COLORREF c) : m_colour(c) {}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_ERASEBKGND) {
            RECT r;
            ::GetClientRect(m_hWnd, &r);
            HBRUSH b = CreateSolidBrush(m_colour);
            FillRect(reinterpret_cast<HDC>(w), &r, b);
            DeleteObject(b);
            return 1;
        }
        return CWnd::WindowProc(m, w, l);
    }
    COLORREF m_colour;
};

auto Creator(ColourPane& pane)
{
    return [&pane](HWND parent, UINT id, const RECT& r) {
        return pane.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    };
}

// A bitmap whose column x has the colour RGB(x * 20, 0, 255 - x * 20) (rows alike), or whose
// row y has RGB(0, y * 20, 100) when `byRow`.
HBITMAP Stripes(int w, int h, bool byRow)
{
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(dc, x, y, byRow ? RGB(0, y * 20, 100) : RGB(x * 20, 0, 255 - x * 20));
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return b;
}

RECT RectIn(HWND child, HWND parent)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Create(10, 10, 802, 600));
        ASSERT_TRUE(m_outer.CreateStatic(&m_frame, 1, 2));
        ASSERT_TRUE(m_outer.CreateView(0, 0, Creator(m_table), {200, 600}));
        m_outer.SetColumnInfo(0, 200, 10);
        ASSERT_TRUE(m_inner.CreateStatic(&m_outer, 4, 1, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 1)));
        ColourPane* rows[4] = {&m_buttons, &m_advert, &m_players, &m_chat};
        const int heights[4] = {50, 164, 200, 100};
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(m_inner.CreateView(i, 0, Creator(*rows[i]), {300, heights[i]}));
        m_outer.RecalcLayout();
        m_inner.RecalcLayout();
        Pump(100);
    }
    void TearDown() override
    {
        MouseButton(MOUSEEVENTF_LEFTUP);
        m_frame.DestroyWindow();
    }
    TestParent m_frame;
    CSkinSplitterWnd m_outer, m_inner;
    ColourPane m_table{RGB(0, 128, 0)}, m_buttons{RGB(200, 200, 0)}, m_advert{RGB(0, 0, 200)},
        m_players{RGB(200, 0, 200)}, m_chat{RGB(0, 200, 200)};
};

}  // namespace

TEST_F(SplitterTest, PanesStandWhereTheLayoutPutsThem)
{
    EXPECT_EQ(m_outer.m_cxSplitter, 5);
    EXPECT_EQ(m_outer.m_cxSplitterGap, 5);
    EXPECT_EQ(m_outer.m_cxBorder, 1);
    EXPECT_EQ(m_outer.m_crBar, GetSysColor(COLOR_BTNSHADOW));
    RECT table = RectIn(m_table.m_hWnd, m_outer.m_hWnd);
    EXPECT_EQ(table.left, 1);
    EXPECT_EQ(table.right, 201);
    int cur = 0, min = 0;
    m_outer.GetColumnInfo(1, cur, min);
    EXPECT_EQ(cur, 595);
    // The nested splitter stands one pixel larger on each side than its column.
    RECT inner = RectIn(m_inner.m_hWnd, m_outer.m_hWnd);
    EXPECT_EQ(inner.left, 205);
    EXPECT_EQ(inner.right, 802);
    RECT buttons = RectIn(m_buttons.m_hWnd, m_inner.m_hWnd), advert = RectIn(m_advert.m_hWnd, m_inner.m_hWnd);
    EXPECT_EQ(buttons.top, 1);
    EXPECT_EQ(buttons.bottom, 51);
    EXPECT_EQ(advert.top, 56);
    EXPECT_EQ(advert.bottom, 220);

    // Too narrow for the second column: it is hidden and the first takes the rest.
    SetWindowPos(m_outer.m_hWnd, nullptr, 0, 0, 152, 600, SWP_NOZORDER | SWP_NOMOVE);
    m_outer.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 147);
    m_outer.GetColumnInfo(1, cur, min);
    EXPECT_EQ(cur, 0);
}

TEST_F(SplitterTest, SkinBitmapsTileTheBarsAsOnePattern)
{
    HBITMAP vertical = Stripes(10, 10, false), horizontal = Stripes(10, 10, true);
    m_outer.SetColumnInfo(0, 22, 10);  // the bar's left edge at x = 1 + 22 = 23
    for (CSkinSplitterWnd* s : {&m_outer, &m_inner}) {
        s->SetDrawStyle(2);
        s->SetBarBitmaps(vertical, horizontal);
        s->RecalcLayout();
    }
    InvalidateRect(m_outer.m_hWnd, nullptr, TRUE);
    InvalidateRect(m_inner.m_hWnd, nullptr, TRUE);
    Pump(150);
    Shot shot = Capture(m_outer.m_hWnd);
    // (The nested splitter, one pixel larger than its column, covers the bar's last column.)
    for (int x = 23; x < 27; ++x)
        EXPECT_EQ(shot.Ref(x, 300), RGB((x % 10) * 20, 0, 255 - (x % 10) * 20)) << x;  // column 3 first
    // A bar between rows (wider than high) takes the horizontal bitmap, anchored at the inner
    // splitter's own origin.
    Shot rows = Capture(m_inner.m_hWnd);
    for (int y = 51; y < 56; ++y) EXPECT_EQ(rows.Ref(100, y), RGB(0, (y % 10) * 20, 100)) << y;
    DeleteObject(vertical);
    DeleteObject(horizontal);
}

TEST_F(SplitterTest, TheFiveStyles)
{
    // Drawn into a bitmap of its own, element by element.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(dc, canvas);
    ReleaseDC(nullptr, screen);
    const COLORREF blank = RGB(1, 2, 3);
    auto draw = [&](int style, CSplitterWnd::ESplitType type) {
        RECT all = {0, 0, 40, 40};
        HBRUSH b = CreateSolidBrush(blank);
        FillRect(dc, &all, b);
        DeleteObject(b);
        m_outer.SetDrawStyle(style);
        RECT r = {5, 5, 35, 35};
        m_outer.OnDrawSplitter(dc, type, r);
    };
    m_outer.m_crBar = RGB(10, 20, 30);
    draw(0, CSplitterWnd::splitBorder);
    EXPECT_EQ(GetPixel(dc, 5, 20), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 20, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 34, 20), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 20, 34), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 20, 20), blank);
    draw(1, CSplitterWnd::splitBorder);
    EXPECT_EQ(GetPixel(dc, 5, 20), GetSysColor(COLOR_GRAYTEXT));
    draw(1, CSplitterWnd::splitBar);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(10, 20, 30));
    draw(2, CSplitterWnd::splitBorder);  // bitmap styles draw no borders
    EXPECT_EQ(GetPixel(dc, 5, 20), blank);
    draw(2, CSplitterWnd::splitBar);  // without a bitmap the bar stays as the library drew it
    EXPECT_EQ(GetPixel(dc, 20, 20), GetSysColor(COLOR_BTNFACE));
    draw(4, CSplitterWnd::splitBorder);
    EXPECT_EQ(GetPixel(dc, 5, 20), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 34, 20), RGB(10, 20, 30));
    draw(5, CSplitterWnd::splitBar);  // an unknown style draws nothing at all
    EXPECT_EQ(GetPixel(dc, 20, 20), blank);
    draw(5, CSplitterWnd::splitBorder);
    EXPECT_EQ(GetPixel(dc, 5, 20), blank);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

TEST_F(SplitterTest, DraggingTheBarMovesTheColumn)
{
    POINT bar = ScreenOf(m_outer.m_hWnd, 203, 300);
    MoveMouse(bar.x, bar.y);
    Pump(80);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Pump(80);
    for (int step = 1; step <= 10; ++step) {
        MoveMouse(bar.x + step * 10, bar.y);
        Pump(30);
    }
    MouseButton(MOUSEEVENTF_LEFTUP);
    Pump(100);
    RECT table = RectIn(m_table.m_hWnd, m_outer.m_hWnd);
    EXPECT_NEAR(table.right - table.left, 200 + 100 + 2, 2);  // the bar followed the pointer
    RECT inner = RectIn(m_inner.m_hWnd, m_outer.m_hWnd);
    EXPECT_EQ(inner.left, table.right + 4);
}
