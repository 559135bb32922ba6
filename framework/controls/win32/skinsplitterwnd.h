// The splitter of the main frame: narrow bars, its own layout of the panes, and bars and pane
// borders drawn in one of five styles (0 standard, 1 colour bar, 2 skin bitmaps, 3 bitmaps and a
// grip, 4 flat colour). The bitmaps belong to the skin library, not to the splitter.
#pragma once
#include <windows.h>

#include "winlib/splitter.h"

class CSkinSplitterWnd : public CSplitterWnd {
public:
    CSkinSplitterWnd();
    ~CSkinSplitterWnd() override;

    void SetDrawStyle(int style) { m_nDrawStyle = style; }
    void SetBarBitmaps(HBITMAP vertical, HBITMAP horizontal);
    void RecalcLayout() override;
    void OnDrawSplitter(HDC dc, ESplitType type, const RECT& rect) override;

    int m_nDrawStyle;
    COLORREF m_crBar;
    HBITMAP m_hVerBarBitmap;
    HBITMAP m_hHorBarBitmap;
    HBITMAP m_hGripBitmap;

protected:
    // Tiles the rectangle with the bitmap anchored at the splitter's client origin; nothing
    // without a bitmap.
    void TileBitmap(HDC dc, const RECT& rect, HBITMAP bitmap);
    // Adds the pane's move to the deferred positioning when its place changes.
    void PlaceChildWindow(HWND pane, const RECT& rect, HDWP* dwp);
};
