// Control wrappers: window objects over the system's control classes (static, button, edit, list
// view, header), the tooltip control and image lists. A control object either creates its
// window or takes over a control of a dialog; PreSubclassWindow runs once the object has its
// window, in both cases.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "winlib/wnd.h"

class CControlWnd : public CWnd {
public:
    // Creates a child of the class and takes it over.
    BOOL CreateControl(const char* className, const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       DWORD exStyle = 0);
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Runs when the object has taken over its window (the window's messages already reach it).
    virtual void PreSubclassWindow() {}
};

class CStatic : public CControlWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CreateControl("STATIC", text, style, rect, parent, id);
    }
};

class CButton : public CControlWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl("BUTTON", text, style, rect, parent, id);
    }
    // BN_CLICKED reflected back by the parent (winlib/reflect.h).
};

class CEdit : public CControlWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl("EDIT", "", style, rect, parent, id);
    }
};

class CListCtrl : public CControlWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl(WC_LISTVIEWA, "", style, rect, parent, id);
    }
};

// The tooltip control of one window: a top-level popup owned by that window, destroyed with the
// object.
class CToolTipCtrl {
public:
    CToolTipCtrl() : m_hWnd(nullptr) {}
    ~CToolTipCtrl() { DestroyWindow(); }
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;

    HWND m_hWnd;
    BOOL Create(HWND owner, DWORD style = 0);
    void DestroyWindow();
    // Tools are windows' client rectangles or rectangles in them, with a text. Without
    // TTF_SUBCLASS in the flags the owner relays the mouse messages (RelayEvent).
    BOOL AddTool(HWND window, const char* text, const RECT* rect, UINT_PTR id, UINT flags = 0);
    void DelTool(HWND window, UINT_PTR id);
    void UpdateTipText(const char* text, HWND window, UINT_PTR id);
    void SetToolRect(HWND window, UINT_PTR id, const RECT& rect);
    int GetToolCount() const;
    void Activate(BOOL on);
    void SetMaxTipWidth(int width);
    void RelayEvent(MSG* msg);
};

// An owned image list.
class CImageList {
public:
    CImageList() : m_hImageList(nullptr) {}
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList;
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
};
