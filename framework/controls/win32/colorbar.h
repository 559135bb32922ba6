// The wait dialog's moving colour bar: six bands, brightest in the middle, whose colours rotate
// one band per timer tick. Used on a static control of a dialog (subclassed).
#pragma once
#include "framework/controls/colorbands.h"
#include "winlib/wnd.h"

class CColorBar : public CWnd {
public:
    CColorBar();
    ~CColorBar() override;

    void SetColors(COLORREF foreground, COLORREF background);
    void StartAnimation(UINT periodMs);
    void StopAnimation();
    COLORREF BandColor(int band) const { return m_BandColors[band]; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RebuildBrushes();
    void Paint(HDC dc);

    COLORREF m_BandColors[kColorBands];
    COLORREF m_PeakColor;
    COLORREF m_EdgeColor;
    HBRUSH m_BandBrushes[kColorBands];
    int m_SideBySide;
    int m_RotateRight;
    int m_PeakIndex;
    int m_StepRed, m_StepGreen, m_StepBlue;
};
