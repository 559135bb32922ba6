// The button pane at the top of the right-hand column: four skinned buttons (1001 the rules page,
// 1002 the settings, 1003 nothing, 1004 close) over the skin's "Operate2BK" background, laid out
// with equal gaps at every size. The buttons' commands go to the main window.
#pragma once
#include <windows.h>

#include "framework/controls/win32/ownerdrawbutton.h"
#include "framework/win32/formview.h"

class COperateView2 : public CGameFormView {
    DECLARE_DYNCREATE(COperateView2)
public:
    COperateView2();
    ~COperateView2() override;

    // The skin's background, button size and spacing, read again after a skin change.
    void ReloadSkin();
    int ButtonWidth() const { return m_ButtonWidth; }
    int ButtonHeight() const { return m_ButtonHeight; }

    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LayOutButtons(int width, int height);
    void OnPaint();

    COwnerDrawButton m_Buttons[4];
    bool m_ButtonsMade;
    HBITMAP m_hBackground;  // the skin library's, not ours
    int m_ButtonWidth;
    int m_ButtonHeight;
    int m_TopOffset;
    int m_Interval;
};
