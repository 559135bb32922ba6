#include "framework/controls/win32/noticepopupdlg.h"

#include "winlib/dc.h"
#include "winlib/reflect.h"

namespace {

const UINT_PTR kSlideTimer = 10;
const UINT_PTR kShowTimer = 100;
const UINT kSlideMs = 20;

}  // namespace

int CNoticePopupDlg::s_nOpenCount = 0;
NoticeSlideHooks CNoticePopupDlg::s_hooks;

CNoticePopupDlg::CNoticePopupDlg()
    : m_crGradientEnd(RGB(255, 255, 255)), m_crGradient(GetSysColor(COLOR_BTNFACE)), m_rcWindow(), m_rcWorkArea(),
      m_nLeft(0), m_nWidth(240), m_nHeight(120), m_nShowTime(3000), m_bSlidingIn(1)
{
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &m_rcWorkArea, 0);
    m_nLeft = NoticeDefaultLeft(m_rcWorkArea.right, s_nOpenCount);
}

CNoticePopupDlg::~CNoticePopupDlg() {}

void CNoticePopupDlg::SetSize(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
}

void CNoticePopupDlg::SetLeft(int x)
{
    m_nLeft = x;
}

void CNoticePopupDlg::MoveUpBy(int pixels)
{
    m_rcWorkArea.bottom -= pixels;
}

void CNoticePopupDlg::SetShowSeconds(int seconds)
{
    m_nShowTime = seconds * 1000;
}

void CNoticePopupDlg::SetGradientColor(COLORREF color)
{
    m_crGradient = color;
}

void CNoticePopupDlg::SetGradientEndColor(COLORREF color)
{
    m_crGradientEnd = color;
}

BOOL CNoticePopupDlg::Popup(UINT templateId, HWND front, HWND)
{
    m_rcWindow = {m_nLeft, m_rcWorkArea.bottom, m_nLeft + m_nWidth, m_rcWorkArea.bottom};
    m_painter.m_nDirection = 2;
    m_painter.SetColors(3, m_crGradient, m_crGradient, m_crGradientEnd);
    BOOL created = Create(templateId & 0xFFFF, GetDesktopWindow());
    if (front && IsWindow(front)) SetForegroundWindow(front);
    if (m_hWnd) SetTimer(kSlideTimer, kSlideMs);
    ++s_nOpenCount;
    return created;
}

void CNoticePopupDlg::SlideOut()
{
    KillTimer(kShowTimer);
    SetTimer(kSlideTimer, kSlideMs);
    m_bSlidingIn = 0;
}

BOOL CNoticePopupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CNoticePopupDlg::PostNcDestroy()
{
    delete this;
    --s_nOpenCount;
}

void CNoticePopupDlg::PaintBackground(HDC dc)
{
    RECT r = {0, 0, m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top};
    m_painter.Paint(dc, r, 0, -1, 0);
}

void CNoticePopupDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintBackground(dc);
}

BOOL CNoticePopupDlg::OnEraseBkgnd(HDC dc)
{
    PaintBackground(dc);
    return TRUE;
}

void CNoticePopupDlg::OnTimer(UINT_PTR id)
{
    if (id == kShowTimer) {
        KillTimer(kShowTimer);
        SetTimer(kSlideTimer, kSlideMs);
        m_bSlidingIn = 0;
        return;
    }
    if (id != kSlideTimer) {
        Default();
        return;
    }
    SlideRect r = {m_rcWindow.left, m_rcWindow.top, m_rcWindow.right, m_rcWindow.bottom};
    uint32_t hooks = 0;
    SlideStep step = NoticeSlideStep(r, m_bSlidingIn != 0, m_rcWorkArea.bottom, m_nHeight, s_hooks, &hooks);
    m_rcWindow = {r.left, r.top, r.right, r.bottom};
    if (step == SlideStep::ShownFully) {
        KillTimer(kSlideTimer);
        SetTimer(kShowTimer, static_cast<UINT>(m_nShowTime));
        OnSlideInDone();
        return;
    }
    if (step == SlideStep::Gone) {
        KillTimer(kSlideTimer);
        DestroyWindow();
        return;
    }
    if (hooks & kSlideHookInHalf) OnSlideInHalf();
    if (hooks & kSlideHookOutTwoThirds) OnSlideOutTwoThirds();
    if (hooks & kSlideHookOutHalf) OnSlideOutHalf();
    // The whole window is painted again: the gradient is laid out for the new height, so no old
    // pixels may be copied along.
    ::SetWindowPos(m_hWnd, nullptr, m_rcWindow.left, m_rcWindow.top, m_rcWindow.right - m_rcWindow.left,
                   m_rcWindow.bottom - m_rcWindow.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    ShowWindow(SW_SHOWNOACTIVATE);
}

LRESULT CNoticePopupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The popup's labels answer their own colour requests and get their clicks back.
    LRESULT reflected = 0;
    if (WinlibReflectChildMessage(m_hWnd, message, wParam, lParam, &reflected)) return reflected;
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_CTLCOLORSTATIC: {
        // A label of the popup (a link label) chooses its colours itself; the others show the
        // gradient behind them.
        LRESULT label = 0;
        if (WinlibReflectChildMessage(m_hWnd, message, wParam, lParam, &label)) return label;
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    default: return CDialog::WindowProc(message, wParam, lParam);
    }
}
