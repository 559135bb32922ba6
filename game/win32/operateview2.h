// The button pane at the top of the right-hand column: four skinned buttons (1001 the rules page,
// 1002 the settings, 1003 nothing, 1004 close) over the skin's "Operate2BK" background, laid out
// with equal gaps at every size. The buttons' commands go to the main window.
//
// Each button draws the pane's background under it and then its face: the skin's "Operate2Btn"
// (three looks stacked: normal, under the pointer, pressed) stretched to the button, its caption
// in the skin's [DLGBAR] BTNTextColor; without them, a raised face of the system's. A button
// without a caption (1003) is a face like the others. Without "Operate2BK" the pane's background
// is the table view's colour.
#pragma once
#include <windows.h>

#include "framework/controls/win32/ownerdrawbutton.h"
#include "framework/win32/formview.h"

class COperateView2;

class CPaneButton : public COwnerDrawButton {
public:
    COperateView2* m_pPane = nullptr;

protected:
    void DrawBackground(HDC dc, const RECT& rect) override;
};

class COperateView2 : public CGameFormView {
    DECLARE_DYNCREATE(COperateView2)
public:
    COperateView2();
    ~COperateView2() override;

    // The skin's background, button faces, size and spacing, read again after a skin change.
    void ReloadSkin();
    int ButtonWidth() const { return m_ButtonWidth; }
    int ButtonHeight() const { return m_ButtonHeight; }
    // The pane's background over a rectangle of the pane (a button's place included).
    void PaintBackground(HDC dc, const RECT& paneRect) const;
    HBITMAP ButtonFace() const { return m_hButtonFace; }

    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LayOutButtons(int width, int height);
    void OnPaint();

    CPaneButton m_Buttons[4];
    bool m_ButtonsMade;
    HBITMAP m_hBackground;  // the skin library's, not ours
    HBITMAP m_hButtonFace;  // the skin library's
    int m_ButtonWidth;
    int m_ButtonHeight;
    int m_TopOffset;
    int m_Interval;
};
