// The small notice window that rises from the bottom edge of the desktop's work area, stays for a
// while, sinks back and deletes itself, painted with a vertical gradient. Owners make it with
// new, set it up, call Popup and forget it; derived popups add their texts and answers and call
// SlideOut when the user answers.
#pragma once
#include <windows.h>

#include "framework/controls/noticeslide.h"
#include "framework/controls/win32/gradientpainter.h"
#include "winlib/dialog.h"

class CNoticePopupDlg : public CDialog {
public:
    CNoticePopupDlg();
    ~CNoticePopupDlg() override;

    void SetSize(int width, int height);
    void SetLeft(int x);
    void MoveUpBy(int pixels);
    void SetShowSeconds(int seconds);
    void SetGradientColor(COLORREF color);
    void SetGradientEndColor(COLORREF color);
    // Creates the dialog from the template on the desktop and starts the slide; the window to
    // bring to the front goes back to the foreground. Non-zero when the window was made.
    BOOL Popup(UINT templateId, HWND front, HWND owner);
    // Sinks at once, also in the middle of rising.
    void SlideOut();

    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnSlideOutTwoThirds() {}
    virtual void OnSlideInHalf() {}
    virtual void OnSlideInDone() {}
    virtual void OnSlideOutHalf() {}

    // Popups popped up and not yet destroyed.
    static int s_nOpenCount;

    COLORREF m_crGradientEnd;
    COLORREF m_crGradient;
    RECT m_rcWindow;
    RECT m_rcWorkArea;
    int m_nLeft;
    int m_nWidth;
    int m_nHeight;
    int m_nShowTime;
    int m_bSlidingIn;
    CGradientPainter m_painter;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnTimer(UINT_PTR id);
    void PaintBackground(HDC dc);

private:
    static NoticeSlideHooks s_hooks;
};
