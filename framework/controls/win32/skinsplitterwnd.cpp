/*
 * Lays out the panes of a splitter window and paints its borders and bars in one of five styles.
 * RecalcLayout turns the row and column records into sizes and positions, moves each pane through
 * PlaceChildWindow in one deferred batch, and then has the bars redrawn. OnDrawSplitter picks the
 * painting by m_nDrawStyle, from the bar colour or the bitmaps stored by SetBarBitmaps. The gaps
 * and borders set in the constructor feed the layout, so a change there moves panes as well as
 * bars.
 */
#include "framework/controls/win32/skinsplitterwnd.h"

#include <vector>

#include "framework/controls/splitterlayout.h"
#include "framework/win32/freefuncs_win32.h"

namespace {

void Outline(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    auto fill = [dc](int l, int t, int rr, int b, COLORREF c) {
        RECT e = {l, t, rr, b};
        COLORREF old = SetBkColor(dc, c);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &e, nullptr, 0, nullptr);
        SetBkColor(dc, old);
    };
    fill(r.left, r.top, r.right - 1, r.top + 1, topLeft);
    fill(r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
    fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
}

void FillBar(HDC dc, const RECT& r, COLORREF c)
{
    COLORREF old = SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

}  // namespace

CSkinSplitterWnd::CSkinSplitterWnd()
    : m_nDrawStyle(0), m_crBar(GetSysColor(COLOR_BTNSHADOW)), m_hVerBarBitmap(nullptr), m_hHorBarBitmap(nullptr),
      m_hGripBitmap(nullptr)
{
    // With no border share, the gap between panes equals the bar thickness; the two values have to
    // change together or bars and panes no longer meet.
    m_cxSplitter = m_cySplitter = 5;
    m_cxBorderShare = m_cyBorderShare = 0;
    m_cxSplitterGap = m_cySplitterGap = 5;
    m_cxBorder = m_cyBorder = 1;
}

CSkinSplitterWnd::~CSkinSplitterWnd() {}

void CSkinSplitterWnd::SetBarBitmaps(HBITMAP vertical, HBITMAP horizontal)
{
    // The handles are stored as given and the destructor frees nothing, so the caller must keep
    // the bitmaps alive while bars are drawn.
    m_hVerBarBitmap = vertical;
    m_hHorBarBitmap = horizontal;
}

void CSkinSplitterWnd::TileBitmap(HDC dc, const RECT& rect, HBITMAP bitmap)
{
    BITMAP bm = {};
    // A null handle, as before SetBarBitmaps, leaves the bar as the base class drew it.
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth == 0) return;
    // The framework's tiling counts its grid from the context's origin: the splitter's client
    // origin, so that neighbouring bars continue one pattern.
    ::TileBitmap(dc, rect, bitmap, 0);
}

void CSkinSplitterWnd::OnDrawSplitter(HDC dc, ESplitType type, const RECT& rect)
{
    if (m_nDrawStyle < 0 || m_nDrawStyle > 4) return;
    // RecalcLayout asks for a redraw with a null context; there is nothing to paint on, so the
    // base class handles that request.
    if (!dc) {
        CSplitterWnd::OnDrawSplitter(dc, type, rect);
        return;
    }
    if (type == splitBorder) {
        switch (m_nDrawStyle) {
        case 0: Outline(dc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)); break;
        case 1: Outline(dc, rect, GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_BTNHIGHLIGHT)); break;
        case 4: Outline(dc, rect, m_crBar, m_crBar); break;
        default: break;  // bitmap styles: the panes meet the bars directly
        }
        return;
    }
    // The base drawing comes first and the styles paint over it; style 0 keeps it as it is.
    CSplitterWnd::OnDrawSplitter(dc, type, rect);
    if (type != splitBar) return;
    switch (m_nDrawStyle) {
    case 1:
    case 4: FillBar(dc, rect, m_crBar); break;
    case 2:
    case 3: {
        // A bar 200 wide and 5 high takes the horizontal bitmap; a square one counts as vertical.
        bool wide = rect.right - rect.left > rect.bottom - rect.top;
        TileBitmap(dc, rect, wide ? m_hHorBarBitmap : m_hVerBarBitmap);
        BITMAP bm = {};
        if (m_nDrawStyle == 3 && m_hGripBitmap && GetObjectA(m_hGripBitmap, sizeof bm, &bm)) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, m_hGripBitmap);
            BitBlt(dc, rect.left, rect.top, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        break;
    }
    default: break;
    }
}

void CSkinSplitterWnd::PlaceChildWindow(HWND pane, const RECT& target, HDWP* dwp)
{
    if (!pane) return;
    RECT r = target;
    CWnd* object = CWnd::FromHandlePermanent(pane);
    // These panes grow by one pixel on each side: 10,10,50,50 becomes 9,9,51,51.
    if ((::GetWindowLongA(pane, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) || dynamic_cast<CSplitterWnd*>(object))
        InflateRect(&r, 1, 1);
    RECT now;
    ::GetWindowRect(pane, &now);
    ::MapWindowPoints(nullptr, ::GetParent(pane), reinterpret_cast<POINT*>(&now), 2);
    // The window rectangle was mapped from screen to parent coordinates to match the target; a
    // pane already in place is not moved.
    if (EqualRect(&now, &r)) return;
    // DeferWindowPos may return a different handle, so it is written back for the next pane. With
    // a null handle the pane is moved directly.
    if (*dwp)
        *dwp = ::DeferWindowPos(*dwp, pane, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                SWP_NOACTIVATE | SWP_NOZORDER);
    else
        ::SetWindowPos(pane, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
}

void CSkinSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || m_nRows < 1 || m_nCols < 1) return;
    RECT client, inside;
    GetClientRect(&client);
    InflateRect(&client, -m_cxBorder, -m_cyBorder);
    GetInsideRect(&inside);
    std::vector<SplitterRowCol> cols(static_cast<size_t>(m_nCols)), rows(static_cast<size_t>(m_nRows));
    for (int i = 0; i < m_nCols; ++i)
        cols[i] = {m_pColInfo[i].nMinSize, m_pColInfo[i].nIdealSize, m_pColInfo[i].nCurSize};
    for (int i = 0; i < m_nRows; ++i)
        rows[i] = {m_pRowInfo[i].nMinSize, m_pRowInfo[i].nIdealSize, m_pRowInfo[i].nCurSize};
    LayoutRowCol(cols.data(), m_nCols, inside.right - inside.left, m_cxSplitterGap);
    LayoutRowCol(rows.data(), m_nRows, inside.bottom - inside.top, m_cySplitterGap);
    // The computed sizes go back into the splitter's own records, which the next layout starts
    // from.
    for (int i = 0; i < m_nCols; ++i) m_pColInfo[i] = {cols[i].minSize, cols[i].idealSize, cols[i].curSize};
    for (int i = 0; i < m_nRows; ++i) m_pRowInfo[i] = {rows[i].minSize, rows[i].idealSize, rows[i].curSize};

    // The count is just a starting size for the batch: 2 by 2 panes give 10.
    HDWP dwp = ::BeginDeferWindowPos((m_nCols + 1) * (m_nRows + 1) + 1);
    std::vector<int32_t> xs = SplitterPanePositions(cols.data(), m_nCols, client.left, m_cxSplitterGap);
    std::vector<int32_t> ys = SplitterPanePositions(rows.data(), m_nRows, client.top, m_cySplitterGap);
    for (int col = 0; col < m_nCols; ++col)
        for (int row = 0; row < m_nRows; ++row) {
            RECT r = {xs[col], ys[row], xs[col] + cols[col].curSize, ys[row] + rows[row].curSize};
            PlaceChildWindow(GetPane(row, col), r, &dwp);
        }
    if (dwp) ::EndDeferWindowPos(dwp);
    DrawAllSplitBars(nullptr, inside.right, inside.bottom);
}
