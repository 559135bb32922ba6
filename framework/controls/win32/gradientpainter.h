// Paints a colour gradient of several stops along one axis of a rectangle as solid bands, on
// palette devices with at most 236 colours (and its own palette when asked to).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "framework/controls/gradientbands.h"

class CGradientPainter {
public:
    CGradientPainter();
    virtual ~CGradientPainter();
    CGradientPainter(const CGradientPainter&) = delete;
    CGradientPainter& operator=(const CGradientPainter&) = delete;

    // count colours follow (COLORREF); the segments share the length equally.
    void SetColors(int count, ...);
    // Paints [start, end) of the gradient (end -1: the whole extent) into the rectangle.
    virtual void Paint(HDC dc, const RECT& rect, int start, int end, int shift);
    virtual void ComputeShiftedBands(std::vector<GradientBand>& bands, int shift, int length, int start, int end,
                                     uint32_t maxColors);
    virtual void ComputeBands(std::vector<GradientBand>& bands, int length, int start, int end, uint32_t maxColors);
    virtual void AddSegmentBands(std::vector<GradientBand>& bands, COLORREF c0, COLORREF c1, int length, int start,
                                 int end, uint32_t maxSteps);
    RECT GetBandRect(const RECT& rect, int start, int end) const;
    void EnsurePalette();

    std::vector<COLORREF> m_arrStops;
    int m_bUsePalette;
    HPALETTE m_palette;
    std::vector<double> m_arrPercent;
    int m_nDirection;
    float m_fScale;

private:
    GradientStops Stops() const;
};
