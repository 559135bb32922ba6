// A menu object over a menu handle. Owner-drawn items of a popup tracked with TrackPopupMenu
// reach the menu object of the popup that holds them (DrawItem, MeasureItem) through the owner
// window's reflection (winlib/reflect.h); only popups of the menu being tracked by this thread
// are looked up, so a draw request about any other menu handle is never taken for ours.
#pragma once
#include <windows.h>

class CWnd;

class CMenu {
public:
    CMenu();
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu;
    operator HMENU() const { return m_hMenu; }
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL DestroyMenu();
    // The object attached to the handle (through the menu's own data), or null.
    static CMenu* FromHandle(HMENU menu);

    virtual void DrawItem(DRAWITEMSTRUCT* item) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT* item) {}

    // Shows the menu as a popup owned by the window and returns what TrackPopupMenu returns;
    // while it is open, its owner-drawn items are drawn by their menu objects.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // Used by the reflection: true when the item belonged to a popup of the tracked menu.
    static bool DispatchDrawItem(const DRAWITEMSTRUCT* item);
    static bool DispatchMeasureItem(MEASUREITEMSTRUCT* item);
};
