#include "framework/win32/formview.h"

#include "framework/win32/gameapp.h"
#include "framework/win32/skinlib.h"

IMPLEMENT_DYNAMIC(CGameFormView, CFormView)
IMPLEMENT_DYNAMIC(CGameTableView, CGameFormView)
IMPLEMENT_DYNCREATE(CGameDoc, CDocument)
IMPLEMENT_DYNCREATE(CGameView, CView)

// ---- form view base ------------------------------------------------------------------------------

CGameFormView::CGameFormView(UINT templateId)
    : CFormView(templateId), m_ClientWidth(0), m_ClientHeight(0), m_BackBitmap(nullptr)
{
}

CGameFormView::~CGameFormView()
{
    m_MemDC.DeleteDC();
    if (m_BackBitmap) DeleteObject(m_BackBitmap);
    m_InterfaceHolder.Release();
}

BOOL CGameFormView::ShowChildWindow(HWND child, int showCommand)
{
    if (showCommand == SW_HIDE) SkinLibrary::ReleaseWindow(child);
    return ::ShowWindow(child, showCommand);
}

void CGameFormView::Redraw()
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

CGameApp* CGameFormView::GetApp()
{
    return GetGameApp();
}

int CGameFormView::UpdateClientSize(UINT, int width, int height)
{
    if (width == 0 || height == 0 || (width == m_ClientWidth && height == m_ClientHeight)) return 0;
    m_ClientWidth = width;
    m_ClientHeight = height;
    return 1;
}

LRESULT CGameFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        LRESULT r = Default();
        // One pixel wider on every side: the pane's own edge lies under the splitter's bars.
        WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (pos) {
            pos->x -= 1;
            pos->y -= 1;
            pos->cx += 2;
            pos->cy += 2;
        }
        return r;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE: UpdateClientSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    }
    return CFormView::WindowProc(message, wParam, lParam);
}

// ---- table view base -----------------------------------------------------------------------------

CGameTableView::CGameTableView(UINT templateId)
    : CGameFormView(templateId), m_CursorMode(0), m_hBackSource(nullptr), m_hBackStretched(nullptr),
      m_hHandCursor(LoadCursor(nullptr, IDC_HAND)), m_hArrowCursor(LoadCursor(nullptr, IDC_ARROW)),
      m_hSizeAllCursor(LoadCursor(nullptr, IDC_SIZEALL)), m_ClockTimerId(0)
{
}

CGameTableView::~CGameTableView()
{
    // The three cursors are the system's shared ones: they are not destroyed.
    if (m_hBackSource) DeleteObject(m_hBackSource);
    if (m_hBackStretched) DeleteObject(m_hBackStretched);
}

int CGameTableView::StartClock()
{
    StopClock();
    m_ClockTimerId = static_cast<int>(SetTimer(kTableClockTimer, 1000));
    return m_ClockTimerId;
}

void CGameTableView::StopClock()
{
    if (m_ClockTimerId) {
        KillTimer(static_cast<UINT_PTR>(m_ClockTimerId));
        m_ClockTimerId = 0;
    }
}

void CGameTableView::OnPlayerEnter(const GameUserInfo&) {}
void CGameTableView::OnPlayerLeave(const GameUserInfo&) {}
void CGameTableView::OnRandomTable() {}
void CGameTableView::ResetTable() {}
void CGameTableView::SpareHook(int32_t, int32_t) {}

void CGameTableView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    SIZE none = {0, 0};
    SetScrollSizes(MM_TEXT, none);
}

void CGameTableView::SetBackSource(HBITMAP source)
{
    if (m_hBackSource && m_hBackSource != source) DeleteObject(m_hBackSource);
    m_hBackSource = source;
    RebuildStretchedBackground();
}

int CGameTableView::RebuildStretchedBackground()
{
    if (!m_hBackSource) return 0;
    if (m_hBackStretched) {
        DeleteObject(m_hBackStretched);
        m_hBackStretched = nullptr;
    }
    if (m_ClientWidth <= 0 || m_ClientHeight <= 0) return 0;
    BITMAP info = {};
    GetObjectA(m_hBackSource, sizeof info, &info);
    HDC screen = ::GetDC(nullptr);
    m_hBackStretched = CreateCompatibleBitmap(screen, m_ClientWidth, m_ClientHeight);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, m_hBackSource);
    HGDIOBJ oldTo = SelectObject(to, m_hBackStretched);
    StretchBlt(to, 0, 0, m_ClientWidth, m_ClientHeight, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ::ReleaseDC(nullptr, screen);
    return 1;
}

LRESULT CGameTableView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        switch (m_CursorMode) {
        case 0: SetCursor(m_hArrowCursor); break;
        case 1: SetCursor(m_hHandCursor); break;
        case 2: SetCursor(m_hSizeAllCursor); break;
        default: break;
        }
        return TRUE;
    case WM_SIZE: {
        int w = LOWORD(lParam), h = HIWORD(lParam);
        if (UpdateClientSize(static_cast<UINT>(wParam), w, h)) {
            RECT all = {0, 0, w, h};
            ::InvalidateRect(m_hWnd, &all, TRUE);
            RebuildStretchedBackground();
        }
        return 0;
    }
    case WM_DESTROY: StopClock(); return CView::WindowProc(message, wParam, lParam);
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}
