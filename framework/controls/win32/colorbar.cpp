#include "framework/controls/win32/colorbar.h"

#include "winlib/dc.h"

static const UINT_PTR kAnimationTimer = 1;

CColorBar::CColorBar()
    : m_BandColors(),
      m_PeakColor(0),
      m_EdgeColor(RGB(255, 255, 255)),
      m_BandBrushes(),
      m_SideBySide(1),
      m_RotateRight(1),
      m_PeakIndex(kColorBarPeak),
      m_StepRed(0),
      m_StepGreen(0),
      m_StepBlue(0)
{
    for (auto& c : m_BandColors)
        c = m_EdgeColor;
    RebuildBrushes();
}

CColorBar::~CColorBar()
{
    for (auto& b : m_BandBrushes)
        if (b)
            DeleteObject(b);
}

void CColorBar::RebuildBrushes()
{
    for (int i = 0; i < kColorBands; ++i) {
        if (m_BandBrushes[i])
            DeleteObject(m_BandBrushes[i]);
        m_BandBrushes[i] = CreateSolidBrush(m_BandColors[i]);
    }
}

void CColorBar::SetColors(COLORREF foreground, COLORREF background)
{
    m_PeakColor = foreground;
    m_EdgeColor = background;
    uint32_t bands[kColorBands];
    ColorBandSteps s = ComputeColorBands(foreground, background, m_PeakIndex, bands);
    m_StepRed = s.red;
    m_StepGreen = s.green;
    m_StepBlue = s.blue;
    for (int i = 0; i < kColorBands; ++i)
        m_BandColors[i] = bands[i];
    RebuildBrushes();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CColorBar::StartAnimation(UINT periodMs)
{
    if (!m_hWnd)
        return;
    KillTimer(kAnimationTimer);
    SetTimer(kAnimationTimer, periodMs);
}

void CColorBar::StopAnimation()
{
    if (m_hWnd)
        KillTimer(kAnimationTimer);
}

void CColorBar::Paint(HDC dc)
{
    RECT client;
    GetClientRect(&client);
    HBRUSH edge = CreateSolidBrush(m_EdgeColor);
    FillRect(dc, &client, edge);
    DeleteObject(edge);
    int width = client.right - client.left;
    for (int i = 0; i < kColorBands; ++i) {
        int left, w;
        BandSpan(width, i, &left, &w);
        RECT band = {client.left + left, client.top, client.left + left + w, client.bottom};
        FillRect(dc, &band, m_BandBrushes[i]);
    }
}

LRESULT CColorBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        Paint(dc);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER: {
        uint32_t bands[kColorBands];
        for (int i = 0; i < kColorBands; ++i)
            bands[i] = m_BandColors[i];
        RotateBandsRight(bands);
        for (int i = 0; i < kColorBands; ++i)
            m_BandColors[i] = bands[i];
        RebuildBrushes();
        CClientDC dc(this);
        Paint(dc);
        return 0;
    }
    case WM_DESTROY:
        KillTimer(kAnimationTimer);
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
