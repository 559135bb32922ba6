#include "framework/controls/win32/linklabel.h"

#include <vector>

#include "framework/controls/buttonlayout.h"
#include "winlib/reflect.h"

CLinkLabel::CLinkLabel()
    : m_crNormal(RGB(0, 0, 238)), m_crVisited(RGB(85, 26, 139)), m_crHot(GetSysColor(COLOR_HIGHLIGHT)), m_bHot(0),
      m_bShowVisited(0), m_bUnderlined(0), m_bFitToText(0), m_fontLabel(nullptr), m_hHandCursor(nullptr),
      m_ownsCursor(false)
{
}

CLinkLabel::~CLinkLabel()
{
    m_wndTip.DestroyWindow();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_fontLabel) DeleteObject(m_fontLabel);
    if (m_ownsCursor && m_hHandCursor) DestroyCursor(m_hHandCursor);
}

void CLinkLabel::SetColors(COLORREF link, COLORREF visited, COLORREF hover)
{
    m_crNormal = link;
    m_crVisited = visited;
    m_crHot = hover == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_HIGHLIGHT) : hover;
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CLinkLabel::SetLinkCursor(HCURSOR cursor)
{
    if (m_ownsCursor && m_hHandCursor && m_hHandCursor != cursor) DestroyCursor(m_hHandCursor);
    m_ownsCursor = false;
    m_hHandCursor = cursor;
}

void CLinkLabel::PreSubclassWindow()
{
    ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | SS_NOTIFY);
    if (m_strTarget.empty()) {
        int n = ::GetWindowTextLengthA(m_hWnd);
        std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
        ::GetWindowTextA(m_hWnd, text.data(), n + 1);
        m_strTarget = text.data();
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    LOGFONTA lf = {};
    if (!font || !GetObjectA(font, sizeof lf, &lf)) GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    lf.lfUnderline = m_bUnderlined ? TRUE : FALSE;
    HFONT copy = CreateFontIndirectA(&lf);
    if (copy) {
        if (m_fontLabel) DeleteObject(m_fontLabel);
        m_fontLabel = copy;
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontLabel), TRUE);
    }
    FitToText();
    LoadHandCursor();
    if (m_wndTip.Create(m_hWnd)) {
        RECT client;
        GetClientRect(&client);
        m_wndTip.AddTool(m_hWnd, m_strTarget.c_str(), &client, 1);
    }
    CStatic::PreSubclassWindow();
}

BOOL CLinkLabel::PreTranslateMessage(MSG* msg)
{
    m_wndTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

HBRUSH CLinkLabel::CtlColor(HDC dc)
{
    ::SetTextColor(dc, m_bHot ? m_crHot : m_bShowVisited ? m_crVisited : m_crNormal);
    ::SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CLinkLabel::RedrawNow()
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

void CLinkLabel::OnMouseMove(int x, int y)
{
    Default();
    if (!m_bHot) {
        m_bHot = 1;
        RedrawNow();
        ::SetCapture(m_hWnd);
        return;
    }
    POINT p = {x, y};
    RECT client;
    GetClientRect(&client);
    if (!PtInRect(&client, p)) {
        m_bHot = 0;
        ::ReleaseCapture();
        RedrawNow();
    }
}

BOOL CLinkLabel::OnSetCursor()
{
    if (!m_hHandCursor) return FALSE;
    ::SetCursor(m_hHandCursor);
    return TRUE;
}

void CLinkLabel::FitToText()
{
    if (!m_hWnd || !m_bFitToText) return;
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&r), 2);
    int n = ::GetWindowTextLengthA(m_hWnd);
    std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(m_hWnd, text.data(), n + 1);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, m_fontLabel);
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.data(), n, &size);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    LabelAlign align = LabelAlign::Left;
    if ((style & SS_TYPEMASK) == SS_CENTER) align = LabelAlign::Center;
    else if ((style & SS_TYPEMASK) == SS_RIGHT) align = LabelAlign::Right;
    CtlRect fitted =
        FitLabelRect({r.left, r.top, r.right, r.bottom}, size.cx, size.cy, (style & SS_CENTERIMAGE) != 0, align);
    ::SetWindowPos(m_hWnd, nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLinkLabel::LoadHandCursor()
{
    if (m_hHandCursor) return;
    char folder[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return;
    std::string path = std::string(folder) + "\\winhlp32.exe";
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return;
    HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCEA(106));
    if (cursor) {
        m_hHandCursor = CopyCursor(cursor);
        m_ownsCursor = m_hHandCursor != nullptr;
    }
    FreeLibrary(module);
}

LRESULT CLinkLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OCM_CTLCOLORSTATIC:
        if (!WinlibIsReflected(m_hWnd, message, wParam, lParam)) return 0;
        return reinterpret_cast<LRESULT>(CtlColor(reinterpret_cast<HDC>(wParam)));
    case WM_SETCURSOR: return OnSetCursor();
    case WM_MOUSEMOVE: OnMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return 0;
    default: return CStatic::WindowProc(message, wParam, lParam);
    }
}
