#include "winlib/splitter.h"

CSplitterWnd::CSplitterWnd()
    : m_nRows(0), m_nCols(0), m_cxSplitter(7), m_cySplitter(7), m_cxBorderShare(1), m_cyBorderShare(1),
      m_cxSplitterGap(7), m_cySplitterGap(7), m_cxBorder(2), m_cyBorder(2), m_trackIndex(-1), m_trackVertical(false),
      m_tracking(false)
{
}

CSplitterWnd::~CSplitterWnd() {}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    if (m_hWnd || !parent || rows < 1 || cols < 1 || rows > 16 || cols > 16) return FALSE;
    m_nRows = rows;
    m_nCols = cols;
    m_pRowInfo.assign(static_cast<size_t>(rows), CRowColInfo{0, 0, 0});
    m_pColInfo.assign(static_cast<size_t>(cols), CRowColInfo{0, 0, 0});
    RECT r;
    ::GetClientRect(parent->m_hWnd, &r);
    if (!CreateEx(0, nullptr, "", style | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom, parent->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, const std::function<BOOL(HWND, UINT, const RECT&)>& create, SIZE size)
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !create || GetPane(row, col)) return FALSE;
    m_pColInfo[static_cast<size_t>(col)].nIdealSize = size.cx;
    m_pRowInfo[static_cast<size_t>(row)].nIdealSize = size.cy;
    RECT r = {0, 0, size.cx, size.cy};
    return create(m_hWnd, IdFromRowCol(row, col), r);
}

HWND CSplitterWnd::GetPane(int row, int col) const
{
    return m_hWnd ? ::GetDlgItem(m_hWnd, static_cast<int>(IdFromRowCol(row, col))) : nullptr;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (row >= 0 && row < m_nRows)
        m_pRowInfo[static_cast<size_t>(row)] = {minimum, ideal, m_pRowInfo[static_cast<size_t>(row)].nCurSize};
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum)
{
    if (col >= 0 && col < m_nCols)
        m_pColInfo[static_cast<size_t>(col)] = {minimum, ideal, m_pColInfo[static_cast<size_t>(col)].nCurSize};
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    current = minimum = 0;
    if (row >= 0 && row < m_nRows) {
        current = m_pRowInfo[static_cast<size_t>(row)].nCurSize;
        minimum = m_pRowInfo[static_cast<size_t>(row)].nMinSize;
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const
{
    current = minimum = 0;
    if (col >= 0 && col < m_nCols) {
        current = m_pColInfo[static_cast<size_t>(col)].nCurSize;
        minimum = m_pColInfo[static_cast<size_t>(col)].nMinSize;
    }
}

void CSplitterWnd::GetInsideRect(RECT* rect) const
{
    ::GetClientRect(m_hWnd, rect);
    InflateRect(rect, -m_cxBorder, -m_cyBorder);
}

RECT CSplitterWnd::BarRect(int index, bool vertical, int cxInside, int cyInside) const
{
    RECT inside;
    GetInsideRect(&inside);
    if (vertical) {
        int x = inside.left;
        for (int i = 0; i <= index; ++i)
            x += m_pColInfo[static_cast<size_t>(i)].nCurSize + (i < index ? m_cxSplitterGap : 0);
        return {x, inside.top - m_cyBorder, x + m_cxSplitter, cyInside + m_cyBorder};
    }
    int y = inside.top;
    for (int i = 0; i <= index; ++i)
        y += m_pRowInfo[static_cast<size_t>(i)].nCurSize + (i < index ? m_cySplitterGap : 0);
    return {inside.left - m_cxBorder, y, cxInside + m_cxBorder, y + m_cySplitter};
}

void CSplitterWnd::DrawAllSplitBars(HDC dc, int cxInside, int cyInside)
{
    for (int col = 0; col < m_nCols - 1; ++col) OnDrawSplitter(dc, splitBar, BarRect(col, true, cxInside, cyInside));
    for (int row = 0; row < m_nRows - 1; ++row) OnDrawSplitter(dc, splitBar, BarRect(row, false, cxInside, cyInside));
}

void CSplitterWnd::OnDrawSplitter(HDC dc, ESplitType type, const RECT& rect)
{
    if (!dc) {
        ::InvalidateRect(m_hWnd, &rect, type == splitBorder);
        return;
    }
    RECT r = rect;
    if (type == splitBorder) {
        // Sunken edge around the pane.
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void CSplitterWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT inside;
    GetInsideRect(&inside);
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col) {
            HWND pane = GetPane(row, col);
            if (!pane || !::IsWindowVisible(pane)) continue;
            RECT r;
            ::GetWindowRect(pane, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            InflateRect(&r, m_cxBorder, m_cyBorder);
            OnDrawSplitter(dc, splitBorder, r);
        }
    DrawAllSplitBars(dc, inside.right, inside.bottom);
    ::EndPaint(m_hWnd, &ps);
}

bool CSplitterWnd::HitBar(POINT p, int* index, bool* vertical) const
{
    RECT inside;
    GetInsideRect(&inside);
    for (int col = 0; col < m_nCols - 1; ++col) {
        RECT r = BarRect(col, true, inside.right, inside.bottom);
        if (PtInRect(&r, p)) {
            *index = col;
            *vertical = true;
            return true;
        }
    }
    for (int row = 0; row < m_nRows - 1; ++row) {
        RECT r = BarRect(row, false, inside.right, inside.bottom);
        if (PtInRect(&r, p)) {
            *index = row;
            *vertical = false;
            return true;
        }
    }
    return false;
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) RecalcLayout();
        return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR: {
        if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(m_hWnd, &p);
            int index;
            bool vertical;
            if (m_tracking || HitBar(p, &index, &vertical)) {
                bool v = m_tracking ? m_trackVertical : vertical;
                ::SetCursor(LoadCursor(nullptr, v ? IDC_SIZEWE : IDC_SIZENS));
                return TRUE;
            }
        }
        return Default();
    }
    case WM_LBUTTONDOWN: {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (HitBar(p, &m_trackIndex, &m_trackVertical)) {
            m_tracking = true;
            ::SetCapture(m_hWnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_tracking) {
            POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT inside;
            GetInsideRect(&inside);
            // The dragged bar's left (or top) edge follows the pointer; the pane before it takes
            // the size up to there.
            int start = m_trackVertical ? inside.left : inside.top;
            std::vector<CRowColInfo>& info = m_trackVertical ? m_pColInfo : m_pRowInfo;
            const int gap = m_trackVertical ? m_cxSplitterGap : m_cySplitterGap;
            for (int i = 0; i < m_trackIndex; ++i) start += info[static_cast<size_t>(i)].nCurSize + gap;
            int size = (m_trackVertical ? p.x : p.y) - start;
            info[static_cast<size_t>(m_trackIndex)].nIdealSize = size < 0 ? 0 : size;
            RecalcLayout();
            ::UpdateWindow(m_hWnd);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (m_tracking) {
            m_tracking = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: m_tracking = false; return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
