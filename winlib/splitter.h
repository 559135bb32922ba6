// A static splitter window: a fixed grid of rows and columns of panes separated by bars that the
// user drags. The window keeps the row and column records, finds and moves the bars, resizes the
// panes live while a bar is dragged, and asks its drawing hook for every bar, intersection, box
// and pane border; the layout of the panes is the derived class's (RecalcLayout).
#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "winlib/frame.h"
#include "winlib/wnd.h"

// Child identifiers of the panes: AFX_IDW_PANE_FIRST (winlib/frame.h), then 16 per row.

class CSplitterWnd : public CWnd {
public:
    enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
    struct CRowColInfo {
        int nMinSize;
        int nIdealSize;
        int nCurSize;
    };

    CSplitterWnd();
    ~CSplitterWnd() override;

    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);
    // Makes the pane at (row, col) with `create` (a child of this window with the pane's id, any
    // window), its initial size becoming the column's and row's ideal sizes.
    BOOL CreateView(int row, int col, const std::function<BOOL(HWND parent, UINT id, const RECT& rect)>& create,
                    SIZE size);
    UINT IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    HWND GetPane(int row, int col) const;
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int col, int ideal, int minimum);
    void GetRowInfo(int row, int& current, int& minimum) const;
    void GetColumnInfo(int col, int& current, int& minimum) const;

    // Places the panes after a change of size or of a bar.
    virtual void RecalcLayout() {}
    // Draws one element; without a device context it only asks for the element to be repainted.
    virtual void OnDrawSplitter(HDC dc, ESplitType type, const RECT& rect);

    // The client rectangle inside the border.
    void GetInsideRect(RECT* rect) const;
    // Every split bar (drawn, or only invalidated without a device context), bars reaching to
    // the given right and bottom edges.
    void DrawAllSplitBars(HDC dc, int cxInside, int cyInside);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nRows, m_nCols;
    std::vector<CRowColInfo> m_pRowInfo, m_pColInfo;
    int m_cxSplitter, m_cySplitter;  // bar sizes
    int m_cxBorderShare, m_cyBorderShare;
    int m_cxSplitterGap, m_cySplitterGap;  // room between panes
    int m_cxBorder, m_cyBorder;            // client border

protected:
    // The bar under a client point: a column bar (its column, *vertical true) or a row bar.
    bool HitBar(POINT p, int* index, bool* vertical) const;
    RECT BarRect(int index, bool vertical, int cxInside, int cyInside) const;
    void OnPaint();

private:
    int m_trackIndex;
    bool m_trackVertical;
    bool m_tracking;
};
