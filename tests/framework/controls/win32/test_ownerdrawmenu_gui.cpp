// The owner-drawn menu: loading a menu resource (plain bar, owner-drawn popups, aligned
// shortcuts), the item operations, measuring, both looks drawn into a bitmap and checked pixel by
// pixel (check marks, selection, disabled items and images, shortcuts), a real popup opened and an
// item picked with the mouse, and no GDI object left behind.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "controls_gui_util.h"
#include "controls_test_res.h"
#include "framework/controls/menulayout.h"
#include "framework/controls/win32/ownerdrawmenu.h"

using namespace controlstest;

namespace {

COwnerDrawMenuItem* RecordOf(HMENU menu, UINT position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info) || !(info.fType & MFT_OWNERDRAW)) return nullptr;
    return reinterpret_cast<COwnerDrawMenuItem*>(info.dwItemData);
}

// A drawing surface for one item.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t* bits;
    int w, h;
    Canvas(int width, int height) : w(width), h(height)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        void* p = nullptr;
        bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        uint32_t p = bits[static_cast<size_t>(y) * w + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    std::vector<uint32_t> Pixels() const
    {
        GdiFlush();
        return std::vector<uint32_t>(bits, bits + static_cast<size_t>(w) * h);
    }
    int Count(COLORREF c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) == c) ++n;
        return n;
    }
};

DRAWITEMSTRUCT Item(const Canvas& c, HMENU menu, UINT id, UINT state, COwnerDrawMenuItem* record)
{
    DRAWITEMSTRUCT d = {};
    d.CtlType = ODT_MENU;
    d.itemID = id;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = reinterpret_cast<HWND>(menu);
    d.hDC = c.dc;
    d.rcItem = {0, 0, c.w, c.h};
    d.itemData = reinterpret_cast<ULONG_PTR>(record);
    return d;
}

HIMAGELIST RedImages()
{
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 1, 0);
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 16, 15);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, b);
    RECT r = {0, 0, 16, 15};
    HBRUSH brush = CreateSolidBrush(RGB(220, 0, 0));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ImageList_AddMasked(list, b, RGB(255, 0, 255));
    DeleteObject(b);
    return list;
}

}  // namespace

TEST(OwnerDrawMenu, LoadsAPlainBarWithOwnerDrawnPopupsAndAlignedShortcuts)
{
    COwnerDrawMenu menu;
    EXPECT_FALSE(menu.LoadFromResource(999u));
    ASSERT_TRUE(menu.LoadFromResource(static_cast<UINT>(IDM_TEST_PLAYER)));
    EXPECT_EQ(GetMenuItemCount(menu.m_hMenu), 2);
    EXPECT_EQ(RecordOf(menu.m_hMenu, 0), nullptr);  // the top level is plain text
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup->m_hMenu), 6);
    for (UINT i = 0; i < 6; ++i) EXPECT_NE(RecordOf(popup->m_hMenu, i), nullptr) << i;
    EXPECT_EQ(RecordOf(popup->m_hMenu, 0)->m_strText, L"名字");  // no tab: unchanged
    std::wstring detail = RecordOf(popup->m_hMenu, 1)->m_strText;
    size_t tab = detail.find(L'\t');
    ASSERT_NE(tab, std::wstring::npos);
    EXPECT_EQ(detail.substr(tab), L"\tCtrl+D");
    // Padded with blanks at least to the widest text before a tab (or whole text) and a blank.
    HDC dc = GetDC(nullptr);
    HFONT font = CreateMenuFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    auto width = [dc](const std::wstring& t) {
        SIZE s = {};
        GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
        return static_cast<int>(s.cx);
    };
    const int widest = width(L"一个很长很长的名字 ");
    EXPECT_GE(width(detail.substr(0, tab)), widest);
    EXPECT_LT(width(detail.substr(0, tab - 1)), widest);
    EXPECT_EQ(detail.substr(0, 4), L"详细资料");
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(menu.DestroyAll());
}

TEST(OwnerDrawMenu, ItemOperations)
{
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(static_cast<UINT>(IDM_TEST_PLAYER)));
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    ASSERT_NE(popup, nullptr);
    int position = -1;
    COwnerDrawMenu* holder = menu.FindCommand(1903, &position);  // in a popup of a popup
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder, popup);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(menu.FindCommand(4242, &position), nullptr);
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(menu.SetItemText(1903, "积分：100分", 0));
    EXPECT_EQ(holder->m_items[0]->m_strText, L"积分：100分");
    EXPECT_FALSE(menu.SetItemText(4242, "x", 0));
    EXPECT_TRUE(popup->SetItemText(0, "玩家甲", MF_BYPOSITION));
    EXPECT_FALSE(popup->SetItemText(6, "x", MF_BYPOSITION));

    // The player list's edits: an empty item before 1902, removed again; appending at -1.
    EXPECT_TRUE(menu.InsertItem(1902, 0, 1904, "", -1));
    EXPECT_EQ(GetMenuItemID(popup->m_hMenu, 3), 1904u);
    EXPECT_EQ(popup->m_items.size(), 7u);
    EXPECT_TRUE(menu.RemoveItem(1904, 0));
    EXPECT_EQ(GetMenuItemID(popup->m_hMenu, 3), 1902u);
    EXPECT_EQ(popup->m_items.size(), 6u);
    EXPECT_TRUE(popup->InsertItem(static_cast<UINT>(-1), MF_BYPOSITION, 3000, "最后", -1));
    EXPECT_EQ(GetMenuItemID(popup->m_hMenu, 6), 3000u);
    EXPECT_NE(RecordOf(popup->m_hMenu, 6), nullptr);
    EXPECT_TRUE(popup->AppendItem(0, 0, nullptr, -1));  // id 0: a separator
    EXPECT_TRUE(GetMenuState(popup->m_hMenu, 7, MF_BYPOSITION) & MF_SEPARATOR);
    // Removing the popup "更多" by position takes its records and its menu object along.
    EXPECT_EQ(popup->m_popups.size(), 1u);
    EXPECT_TRUE(popup->RemoveItem(4, MF_BYPOSITION));
    EXPECT_TRUE(popup->m_popups.empty());
    EXPECT_EQ(menu.FindCommand(1903, &position), nullptr);
    EXPECT_EQ(popup->m_items.size(), 7u);

    // Images: a copy of one image of the list, in every item of the command.
    HIMAGELIST images = RedImages();
    EXPECT_TRUE(menu.SetItemImage("我", 1900, images, 0));
    COwnerDrawMenuItem* me = RecordOf(popup->m_hMenu, 0);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->m_strText, L"我");
    EXPECT_EQ(me->m_nImageIndex, 0);
    EXPECT_EQ(me->m_nImageSource, 0);
    EXPECT_NE(me->m_imageList.m_hImageList, images);
    ImageList_Destroy(images);
    menu.SetBoldItem(1901);
    EXPECT_EQ(menu.m_nBoldItem, 1901u);
    menu.DestroyAll();
}

TEST(OwnerDrawMenu, Measuring)
{
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(static_cast<UINT>(IDM_TEST_PLAYER)));
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    MEASUREITEMSTRUCT m = {};
    m.CtlType = ODT_MENU;
    m.itemData = reinterpret_cast<ULONG_PTR>(RecordOf(popup->m_hMenu, 2));
    popup->MeasureItem(&m);
    EXPECT_EQ(m.itemWidth, 0u);
    EXPECT_EQ(m.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENU) / 2));
    m.itemData = reinterpret_cast<ULONG_PTR>(RecordOf(popup->m_hMenu, 0));
    popup->MeasureItem(&m);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateMenuFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s = {};
    GetTextExtentPoint32W(dc, L"名字", 2, &s);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(m.itemWidth, static_cast<UINT>(s.cx + 33));
    EXPECT_EQ(m.itemHeight, static_cast<UINT>(std::max(19, GetSystemMetrics(SM_CYMENU))));
    menu.DestroyAll();
}

TEST(OwnerDrawMenu, ClassicLook)
{
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(static_cast<UINT>(IDM_TEST_PLAYER)));
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    COwnerDrawMenuItem* check = RecordOf(popup->m_hMenu, 5);
    const COLORREF face = GetSysColor(IsModernShell() ? COLOR_3DFACE : COLOR_MENU);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT);
    std::printf("modern shell %d, face %06lx, menu %06lx: DrawItem takes the %s look\n", IsModernShell(), face,
                GetSysColor(COLOR_MENU), face != GetSysColor(COLOR_MENU) ? "flat" : "classic");
    {
        // Check-marked, not selected: a 3-D-light box with a thin sunken edge and a tick.
        Canvas c(150, 23);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1906, ODS_CHECKED, check);
        popup->DrawItemClassic(&d);
        const int dy = (23 - 15 - 4) / 2;
        const RECT box = {1, dy + 2, 17, dy + 17};
        EXPECT_EQ(c.At(100, 1), face);
        if (IsModernShell()) {
            EXPECT_EQ(c.At(box.left + 2, box.bottom - 3), GetSysColor(COLOR_3DLIGHT));
            EXPECT_EQ(c.At(box.left, box.top + 5), GetSysColor(COLOR_BTNSHADOW));  // sunken: shadow top-left
        }
        // The tick: seven columns, three pixels each, from (left + 4, top + 4).
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(c.At(box.left + 4 + i, box.top + 4 + kMenuTickTops[i] + k), text) << i << " " << k;
        EXPECT_NE(c.At(box.left + 4, box.top + 4 + 1), text);  // above column 0's run
    }
    {
        // Selected: the highlight right of the image column, a menu-coloured box.
        Canvas c(150, 23);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1906, ODS_CHECKED | ODS_SELECTED, check);
        popup->DrawItemClassic(&d);
        EXPECT_EQ(c.At(16 + 5, 1), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(c.At(140, 20), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(c.At(4, 12), GetSysColor(COLOR_MENU));
        EXPECT_GT(c.Count(GetSysColor(COLOR_HIGHLIGHTTEXT), 25, 0, 150, 23), 5);  // the text
    }
    {
        // A disabled item not selected: drawn once in the highlight colour one pixel down and
        // right, then in the disabled grey.
        Canvas c(200, 23);
        COwnerDrawMenuItem grayed;
        grayed.m_strText = L"银子\tF5";
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1905, ODS_GRAYED, &grayed);
        popup->DrawItemClassic(&d);
        EXPECT_GT(c.Count(RGB(128, 128, 128), 25, 0, 200, 23), 5);
        // The shortcut after the tab stands right-aligned W pixels before the right edge.
        EXPECT_EQ(c.Count(RGB(128, 128, 128), 200 - 16, 0, 200, 23), 0);
        EXPECT_GT(c.Count(RGB(128, 128, 128), 200 - 16 - 30, 0, 200 - 16, 23), 3);
    }
    {
        Canvas c(150, 9);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 0, 0, RecordOf(popup->m_hMenu, 2));
        popup->DrawItemClassic(&d);  // a separator: an etched line in the middle
        EXPECT_EQ(c.At(50, 0), face);
        EXPECT_EQ(c.At(50, 4), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(c.At(50, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    menu.DestroyAll();
}

TEST(OwnerDrawMenu, FlatLookWithImages)
{
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(static_cast<UINT>(IDM_TEST_PLAYER)));
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    HIMAGELIST images = RedImages();
    menu.SetItemImage(nullptr, 1900, images, 0);
    ImageList_Destroy(images);
    COwnerDrawMenuItem* me = RecordOf(popup->m_hMenu, 0);
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT), column = GetSysColor(IsModernShell() ? COLOR_3DFACE : COLOR_MENU);
    {
        // Selected: the light selection fill framed in the highlight colour; the image drawn.
        Canvas c(150, 23);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1900, ODS_SELECTED, me);
        popup->DrawItemFlat(&d);
        EXPECT_EQ(c.At(0, 10), hl);
        EXPECT_EQ(c.At(149, 10), hl);
        EXPECT_EQ(c.At(100, 1), LightenColor(hl, 0.7));
        EXPECT_EQ(c.At(3 + 8, 4 + 7), RGB(220, 0, 0));  // the image at (L + 3, T + dy + 2)
    }
    {
        // Not selected: the column in its colour, the rest in the menu colour.
        Canvas c(150, 23);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1900, 0, me);
        popup->DrawItemFlat(&d);
        EXPECT_EQ(c.At(19, 1), column);
        EXPECT_EQ(c.At(100, 1), GetSysColor(COLOR_MENU));
        EXPECT_EQ(c.At(11, 11), RGB(220, 0, 0));
    }
    {
        // Disabled: the image embossed (shadow with a highlight edge), no red left; selected or
        // not, the same picture.
        Canvas a(150, 23), b(150, 23);
        DRAWITEMSTRUCT da = Item(a, popup->m_hMenu, 1900, ODS_GRAYED, me);
        DRAWITEMSTRUCT db = Item(b, popup->m_hMenu, 1900, ODS_GRAYED | ODS_SELECTED, me);
        popup->DrawItemFlat(&da);
        popup->DrawItemFlat(&db);
        EXPECT_EQ(a.Pixels(), b.Pixels());
        EXPECT_EQ(a.Count(RGB(220, 0, 0), 0, 0, 30, 23), 0);
        EXPECT_GT(a.Count(GetSysColor(COLOR_BTNSHADOW), 2, 4, 18, 19), 100);
        EXPECT_GT(a.Count(RGB(128, 128, 128), 25, 0, 150, 23), 3);
    }
    {
        // Check-marked without image: a light box framed in the highlight colour with the tick.
        Canvas c(150, 23);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1906, ODS_CHECKED, RecordOf(popup->m_hMenu, 5));
        popup->DrawItemFlat(&d);
        const int dy = 2;
        EXPECT_EQ(c.At(2, dy + 2 + 5), hl);
        EXPECT_EQ(c.At(5, dy + 2 + 1), LightenColor(hl, 0.85));
        EXPECT_EQ(c.At(2 + 5, dy + 2 + 4 + 2), GetSysColor(COLOR_MENUTEXT));
    }
    {
        // An item lower than H + 4 has dy 0: the image box begins one pixel in.
        Canvas c(150, 12);
        DRAWITEMSTRUCT d = Item(c, popup->m_hMenu, 1900, 0, me);
        popup->DrawItemFlat(&d);
        EXPECT_EQ(c.At(3 + 1, 2 + 1), RGB(220, 0, 0));
    }
    menu.DestroyAll();
}

namespace {

HMENU s_popup;
HWND s_owner;
COLORREF s_column;

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}

void CALLBACK ClickItem1902(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    RECT r;
    if (!GetMenuItemRect(nullptr, s_popup, 3, &r)) return;
    HDC screen = GetDC(nullptr);
    s_column = GetPixel(screen, r.left + 4, r.top + 1);
    ReleaseDC(nullptr, screen);
    MoveMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Sleep(50);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    MouseButton(MOUSEEVENTF_LEFTUP);
}

}  // namespace

TEST(OwnerDrawMenu, APopupPickedWithTheMouseAndNoGdiObjectLeft)
{
    TestParent owner;
    ASSERT_TRUE(owner.Create(100, 100, 300, 200));
    auto use = [&](bool pick) -> UINT {
        COwnerDrawMenu menu;
        if (!menu.LoadFromResource(static_cast<UINT>(IDM_TEST_PLAYER))) return 0;
        COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
        menu.SetItemText(1902, "级别：高手", 0);
        menu.SetBoldItem(1901);
        s_popup = popup->m_hMenu;
        s_owner = owner.m_hWnd;
        s_column = CLR_INVALID;
        // Once the popup is open: look at it, then click the item 1902.
        SetTimer(nullptr, 0, 300, &ClickItem1902);
        // Whatever happens, the popup does not stay open.
        SetTimer(nullptr, 0, 4000, &CloseMenu);
        UINT command = 0;
        if (pick)
            command = static_cast<UINT>(
                popup->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, 120, 120, &owner));
        menu.DestroyAll();
        return command;
    };
    EXPECT_EQ(use(true), 1902u);  // also fills the system's caches of menu drawing
    EXPECT_EQ(s_column, GetSysColor(IsModernShell() ? COLOR_3DFACE : COLOR_MENU));
    Pump(100);
    const int before = CountGdiObjects();
    EXPECT_EQ(use(true), 1902u);
    use(false);
    Pump(100);
    EXPECT_EQ(CountGdiObjects(), before);
    owner.DestroyWindow();
}
