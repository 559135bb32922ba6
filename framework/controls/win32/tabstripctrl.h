// An owner-drawn strip of overlapping trapezoid tabs along one edge of a window: navigation
// buttons scroll it, clicks select and mark tabs, a drag moves a tab (or copies it with Ctrl),
// a double click renames the selected tab in place, and everything reaches the parent as
// WM_NOTIFY with a TabStripNotify record. Horizontal or vertical, at any edge.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/tabstripmodel.h"
#include "winlib/ctrls.h"

// The record of every notification.
struct TabStripNotify {
    NMHDR hdr;  // the strip, its identifier, the code
    int32_t index;
    char text[32];
    int32_t data;
    RECT textRect;
    int32_t x, y;
    int32_t selected;
    int32_t marked;
};

// Notification codes besides the common NM_ ones.
enum : int32_t {
    kTabNotifySelected = 0,
    kTabNotifyMarked = 1,
    kTabNotifyMoved = 2,
    kTabNotifyCopied = 3,
    kTabNotifyRename = 4,
};

class CTabStripCtrl : public CWnd {
public:
    CTabStripCtrl();
    ~CTabStripCtrl() override;

    // Set-up (the strip has no defaults for these beyond the built-in glyphs and the GUI font).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle = 0);
    void SetCursors(HCURSOR move, HCURSOR copy);
    // Fonts are taken over.
    void SetFonts(HFONT normal, HFONT bold);
    // A monochrome strip of 8 x 7 glyphs (glyph n at x = 8n; figure pixels black), taken over.
    void SetGlyphs(HBITMAP strip);
    void SetGlyphColors(COLORREF normal, COLORREF hot, COLORREF pressed, COLORREF fourth);
    // Face images of four state frames each (taken over), side by side or stacked, with the
    // left, right, top and bottom borders kept unstretched.
    void SetFaceImages(HBITMAP a, bool aSideBySide, const RECT& aMargins, HBITMAP b, bool bSideBySide,
                       const RECT& bMargins);
    void EnableToolTips(bool on);

    int InsertTab(int index, const char* text, int32_t data);
    int MoveTab(int from, int to, bool notify);
    int CopyTab(int from, int to, bool notify);
    int SelectTab(int index, bool scroll, bool ctrl);
    int SelectTabQuiet(int index) { return SelectTab(index, false, false); }
    int UpdateMarks(int index, bool notify, bool ctrl);
    int HitTest(int x, int y) const;
    void RecalcLayout(int kind, int index);
    int BeginRename(int index, bool byMouse);

    int GetTabCount() const { return m_model.Count(); }
    const TabStripItem* GetTab(int index) const;
    int GetSelected() const { return m_model.selected; }
    const TabStripModel& Model() const { return m_model; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint();
    void OnSize(int width, int height);
    LRESULT OnSizeParent(LPARAM lParam);
    void OnLButtonDown(WPARAM keys, POINT p);
    void OnLButtonDblClk(WPARAM keys, POINT p);
    void OnLButtonUp(POINT p);
    void OnMouseMove(WPARAM keys, POINT p);
    void OnMouseLeave();
    void OnTimer(UINT_PTR id);
    void OnEditUpdate();
    void PressAt(int hit, WPARAM keys, POINT p);
    LRESULT Notify(int code, int index, POINT p);
    void DrawTab(HDC dc, const TabStripItem& tab, int index);
    void DrawButtonFace(HDC dc, const RECT& r, HBITMAP face, bool sideBySide, const RECT& margins, int frame);
    void DrawGlyph(HDC dc, const RECT& r, int glyph, COLORREF color);

private:
    bool Vertical() const { return (GetWindowLongA(m_hWnd, GWL_STYLE) & kTabStripVertical) != 0; }
    bool RightToLeft() const { return (GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }
    POINT ToStrip(POINT window) const;
    RECT ToWindow(const TabRect& r) const;
    void SyncGeometry();
    void AfterLayout();
    void Redraw();
    void NotifyMarks();
    void EndRename(bool commit);

    TabStripModel m_model;
    HCURSOR m_hMoveCursor;
    HCURSOR m_hCopyCursor;
    HFONT m_fontNormal;
    HFONT m_fontBold;
    int m_nPressed;
    DWORD m_dwLastStep;
    COLORREF m_crGlyph[4];
    HBITMAP m_hGlyphs;
    HBITMAP m_hFaceA, m_hFaceB;
    int m_bFramesSideBySideA, m_bFramesSideBySideB;
    RECT m_rcMarginsA, m_rcMarginsB;
    int m_bToolTips;
    CEdit m_wndEdit;
    std::string m_strRenameOld;
    CToolTipCtrl m_wndTip;
    std::vector<HRGN> m_regions;
    int m_nToolTabs;
};
