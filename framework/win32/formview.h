// The framework's panes: CGameFormView, the base of every pane (a dialog template shown as a
// view), which keeps the pane's edges under the splitter bars, never erases its background,
// remembers its client size and hides child windows through the skin library; CGameTableView,
// the base of the view that hosts the engine, with its cursors, a stretched background picture
// and the one-second table clock; and the plain document and view classes.
#pragma once
#include <windows.h>

#include <cstdint>

#include "framework/userinfo.h"
#include "framework/controls/win32/interfaceholder.h"
#include "winlib/dc.h"
#include "winlib/document.h"
#include "winlib/view.h"

class CGameApp;

class CGameFormView : public CFormView {
    DECLARE_DYNAMIC(CGameFormView)
public:
    explicit CGameFormView(UINT templateId);
    ~CGameFormView() override;

    // Hides a child through the skin library first (command 0), then shows or hides it; the
    // child's visibility before.
    virtual BOOL ShowChildWindow(HWND child, int showCommand);
    // Invalidates the whole client area with erasing and paints it at once.
    virtual void Redraw();
    // The application object, as GetGameApp gives it.
    virtual CGameApp* GetApp();

    // Stores a new client size: 0 (nothing changed) when a side is 0 or both equal the stored
    // size, else 1. Derived panes repaint only on 1.
    int UpdateClientSize(UINT sizeType, int width, int height);
    int GetClientWidth() const { return m_ClientWidth; }
    int GetClientHeight() const { return m_ClientHeight; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int m_ClientWidth;
    int m_ClientHeight;
    CDC m_MemDC;
    HBITMAP m_BackBitmap;
    CInterfaceHolder m_InterfaceHolder;
};

class CGameTableView : public CGameFormView {
    DECLARE_DYNAMIC(CGameTableView)
public:
    explicit CGameTableView(UINT templateId);
    ~CGameTableView() override;

    // Restarts timer 1000 (1000 ms) on the view; its id.
    virtual int StartClock();
    virtual void StopClock();
    // Hooks of the notification sink and the frame; all do nothing here.
    virtual void OnPlayerEnter(const GameUserInfo& record);
    virtual void OnPlayerLeave(const GameUserInfo& record);
    virtual void OnRandomTable();
    virtual void ResetTable();
    virtual void SpareHook(int32_t a, int32_t b);

    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The picture stretched over the client area (the view takes it over; null for none).
    void SetBackSource(HBITMAP source);
    // Rebuilds the stretched copy at the client size; 0 without a source picture.
    int RebuildStretchedBackground();

    int m_CursorMode;
    HBITMAP m_hBackSource;
    HBITMAP m_hBackStretched;
    HCURSOR m_hHandCursor;
    HCURSOR m_hArrowCursor;
    HCURSOR m_hSizeAllCursor;
    int m_ClockTimerId;
};

// Timer of the table clock on the table view.
const UINT_PTR kTableClockTimer = 1000;
// The table view's background colour, where nothing is drawn on it yet: the green of the table.
const COLORREF kTableViewBackColor = RGB(0x1f, 0x5a, 0x3a);

class CGameDoc : public CDocument {
    DECLARE_DYNCREATE(CGameDoc)
public:
    BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }
};

class CGameView : public CView {
    DECLARE_DYNCREATE(CGameView)
public:
    void OnDraw(CDC*) override {}
};
