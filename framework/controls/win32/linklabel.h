// A static text that looks and behaves like a web link: link, visited and hover colours, an
// optional underline, a hand cursor, its target as tooltip, and a click that reaches the owner as
// the static control's click notification. It opens nothing itself.
#pragma once
#include <windows.h>

#include <string>

#include "winlib/ctrls.h"

class CLinkLabel : public CStatic {
public:
    CLinkLabel();
    ~CLinkLabel() override;

    // -1 as hover colour: the system highlight colour.
    void SetColors(COLORREF link, COLORREF visited, COLORREF hover);
    // A null handle: no cursor of the label's own.
    void SetLinkCursor(HCURSOR cursor);

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COLORREF m_crNormal;
    COLORREF m_crVisited;
    COLORREF m_crHot;
    int m_bHot;
    int m_bShowVisited;
    int m_bUnderlined;
    int m_bFitToText;
    std::string m_strTarget;
    HFONT m_fontLabel;
    HCURSOR m_hHandCursor;
    CToolTipCtrl m_wndTip;

protected:
    // The reflected colour request: text colour by state, transparent background, hollow brush.
    HBRUSH CtlColor(HDC dc);
    BOOL OnSetCursor();
    // The pointer at (x, y) of the client area.
    void OnMouseMove(int x, int y);
    void FitToText();
    void LoadHandCursor();

private:
    void RedrawNow();
    bool m_ownsCursor;
};
