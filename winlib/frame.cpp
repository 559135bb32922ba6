#include "winlib/frame.h"

#include "winlib/view.h"
#include "winlib/winthread.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

CFrameWnd::CFrameWnd() : m_pCreateContext(nullptr), m_pActiveView(nullptr), m_pDeleted(nullptr) {}

CFrameWnd::~CFrameWnd()
{
    if (m_pDeleted) *m_pDeleted = true;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA&)
{
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    CREATESTRUCTA cs = {};
    cs.style = style;
    cs.x = CW_USEDEFAULT;
    cs.y = CW_USEDEFAULT;
    cs.cx = CW_USEDEFAULT;
    cs.cy = CW_USEDEFAULT;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    bool deleted = false;
    m_pDeleted = &deleted;
    if (!PreCreateWindow(cs)) {
        m_pDeleted = nullptr;
        delete this;
        return FALSE;
    }
    m_pCreateContext = context;
    BOOL ok = CreateEx(cs.dwExStyle, nullptr, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu);
    if (deleted) return FALSE;  // its window was made and is gone with the object
    m_pDeleted = nullptr;
    m_pCreateContext = nullptr;
    if (!ok) {
        delete this;
        return FALSE;
    }
    if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId))) {
        ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCTA* cs)
{
    return OnCreateClient(cs, m_pCreateContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTA*, CCreateContext* context)
{
    if (!context || !context->m_pNewViewClass) return TRUE;  // a frame without a view
    return CreateView(context) != nullptr;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id, CWnd* parent)
{
    if (!context || !context->m_pNewViewClass) return nullptr;
    CObject* made = context->m_pNewViewClass->CreateObject();
    CView* view = dynamic_cast<CView*>(made);
    if (!view) {
        delete made;
        return nullptr;
    }
    RECT none = {0, 0, 0, 0};
    // A view that fails deletes itself once its window is gone; one whose window was never made
    // is deleted by Create.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, none, parent ? parent : this, id, context))
        return nullptr;
    return view;
}

void CFrameWnd::SetActiveView(CView* view)
{
    m_pActiveView = view;
    if (view && view->m_hWnd && ::GetFocus() != view->m_hWnd && ::IsWindowVisible(m_hWnd)) ::SetFocus(view->m_hWnd);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    if (cmdShow == -1) {
        CWinApp* app = AfxGetApp();
        cmdShow = app ? app->m_nCmdShow : SW_SHOWNORMAL;
    }
    ShowWindow(cmdShow);
    ::SetForegroundWindow(m_hWnd);
    ::UpdateWindow(m_hWnd);
}

namespace {
BOOL CALLBACK SendInitialUpdate(HWND child, LPARAM)
{
    ::SendMessageA(child, WM_INITIALUPDATE, 0, 0);
    return TRUE;
}
}  // namespace

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible)
{
    // Every descendant, panes inside splitters too.
    EnumChildWindows(m_hWnd, SendInitialUpdate, 0);
    if (!m_pActiveView) {
        HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
        m_pActiveView = dynamic_cast<CView*>(FromHandlePermanent(pane));
    }
    if (makeVisible) ActivateFrame();
    if (m_pActiveView && m_pActiveView->m_hWnd) ::SetFocus(m_pActiveView->m_hWnd);
}

void CFrameWnd::RecalcLayout()
{
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (!pane) return;
    RECT client;
    GetClientRect(&client);
    ::MoveWindow(pane, 0, 0, client.right, client.bottom, TRUE);
}

void CFrameWnd::OnDestroy()
{
    m_pActiveView = nullptr;
}

void CFrameWnd::OnClose()
{
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (Default() == -1) return -1;
        return OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY: OnDestroy(); return Default();
    case WM_CLOSE: OnClose(); return 0;
    case WM_SIZE:
        Default();
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        if (m_pActiveView && m_pActiveView->m_hWnd && ::IsWindowVisible(m_pActiveView->m_hWnd)) {
            ::SetFocus(m_pActiveView->m_hWnd);
            return 0;
        }
        return Default();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
