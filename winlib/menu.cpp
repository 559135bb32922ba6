/*
 * Stores each menu object's address in its menu's own data and routes owner-draw requests back
 * through it. TrackPopupMenu records the root handle for this thread while the popup is open, and
 * both dispatchers search from that root; with no popup open the root is null and they return
 * false.
 */
#include "winlib/menu.h"

#include "winlib/wnd.h"

namespace {

thread_local HMENU t_tracking = nullptr;

bool InTree(HMENU root, HMENU menu, int depth = 0)
{
    // The root is at depth 0 and menus down to depth 16 are compared, which bounds the recursion.
    if (!root || depth > 16) return false;
    if (root == menu) return true;
    int n = ::GetMenuItemCount(root);
    for (int i = 0; i < n; ++i) {
        HMENU sub = ::GetSubMenu(root, i);
        if (sub && InTree(sub, menu, depth + 1)) return true;
    }
    return false;
}

// The popup of the tree that holds an item with this data.
HMENU HolderOf(HMENU root, ULONG_PTR data, int depth = 0)
{
    if (!root || !data || depth > 16) return nullptr;
    int n = ::GetMenuItemCount(root);
    for (int i = 0; i < n; ++i) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA | MIIM_SUBMENU;
        if (!::GetMenuItemInfoA(root, static_cast<UINT>(i), TRUE, &info)) continue;
        // An item's own data is tested before its submenu is entered, so with duplicate data the
        // first holder in depth-first order wins.
        if (info.dwItemData == data) return root;
        if (info.hSubMenu) {
            HMENU h = HolderOf(info.hSubMenu, data, depth + 1);
            if (h) return h;
        }
    }
    return nullptr;
}

}  // namespace

CMenu::CMenu() : m_hMenu(nullptr) {}

CMenu::~CMenu()
{
    DestroyMenu();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu) return FALSE;
    m_hMenu = menu;
    MENUINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIM_MENUDATA;
    info.dwMenuData = reinterpret_cast<ULONG_PTR>(this);
    ::SetMenuInfo(menu, &info);
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    // Clear the back pointer only while it still names this object, since another object may have
    // attached to the same handle.
    if (h && FromHandle(h) == this) {
        MENUINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = MIM_MENUDATA;
        ::SetMenuInfo(h, &info);
    }
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu()
{
    HMENU h = Detach();
    return h ? ::DestroyMenu(h) : FALSE;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu) return nullptr;
    MENUINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIM_MENUDATA;
    if (!::GetMenuInfo(menu, &info)) return nullptr;
    return reinterpret_cast<CMenu*>(info.dwMenuData);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect)
{
    // Saved and restored so that a popup opened while another is showing gives the outer root
    // back.
    HMENU outer = t_tracking;
    t_tracking = m_hMenu;
    BOOL r = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
    t_tracking = outer;
    return r;
}

bool CMenu::DispatchDrawItem(const DRAWITEMSTRUCT* item)
{
    // A request sent from another thread (or process) is not about a menu this thread shows.
    if (!item || ::InSendMessage()) return false;
    HMENU menu = reinterpret_cast<HMENU>(item->hwndItem);
    // Until the handle is found in the tracked tree it is only compared; its data is not read as
    // an object pointer.
    if (!InTree(t_tracking, menu)) return false;
    CMenu* object = FromHandle(menu);
    if (!object) return false;
    object->DrawItem(const_cast<DRAWITEMSTRUCT*>(item));
    return true;
}

bool CMenu::DispatchMeasureItem(MEASUREITEMSTRUCT* item)
{
    if (!item || ::InSendMessage()) return false;
    // A measure request carries no menu handle, so the popup is found by item data; zero data
    // finds nothing.
    CMenu* object = FromHandle(HolderOf(t_tracking, item->itemData));
    if (!object) return false;
    object->MeasureItem(item);
    return true;
}
