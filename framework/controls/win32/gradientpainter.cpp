#include "framework/controls/win32/gradientpainter.h"

#include <cstdarg>

CGradientPainter::CGradientPainter() : m_bUsePalette(0), m_palette(nullptr), m_nDirection(0), m_fScale(1.0f) {}

CGradientPainter::~CGradientPainter()
{
    m_arrPercent.clear();
    if (m_palette) DeleteObject(m_palette);
    m_arrStops.clear();
}

void CGradientPainter::SetColors(int count, ...)
{
    m_arrStops.clear();
    m_arrPercent.clear();
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) m_arrStops.push_back(va_arg(args, COLORREF));
    va_end(args);
    for (int i = 1; i < count; ++i) m_arrPercent.push_back(100.0 / (count - 1));
    if (m_palette) {
        DeleteObject(m_palette);
        m_palette = nullptr;
    }
}

GradientStops CGradientPainter::Stops() const
{
    GradientStops s;
    s.colors.assign(m_arrStops.begin(), m_arrStops.end());
    s.percent = m_arrPercent;
    return s;
}

void CGradientPainter::ComputeShiftedBands(std::vector<GradientBand>& bands, int shift, int length, int start, int end,
                                           uint32_t maxColors)
{
    ::ComputeShiftedBands(Stops(), bands, shift, length, start, end, maxColors);
}

void CGradientPainter::ComputeBands(std::vector<GradientBand>& bands, int length, int start, int end,
                                    uint32_t maxColors)
{
    ::ComputeBands(Stops(), bands, length, start, end, maxColors);
}

void CGradientPainter::AddSegmentBands(std::vector<GradientBand>& bands, COLORREF c0, COLORREF c1, int length,
                                       int start, int end, uint32_t maxSteps)
{
    ::AddSegmentBands(bands, c0, c1, length, start, end, maxSteps);
}

RECT CGradientPainter::GetBandRect(const RECT& rect, int start, int end) const
{
    BandRect r = GradientBandRect({rect.left, rect.top, rect.right, rect.bottom}, m_nDirection, start, end);
    return {r.left, r.top, r.right, r.bottom};
}

void CGradientPainter::EnsurePalette()
{
    if (!m_bUsePalette || m_palette) return;
    std::vector<GradientBand> bands;
    ComputeBands(bands, 236, 0, 236, 236);
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + bands.size() * sizeof(PALETTEENTRY));
    LOGPALETTE* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
        pal->palPalEntry[i] = {GetRValue(bands[i].color), GetGValue(bands[i].color), GetBValue(bands[i].color), 0};
    m_palette = CreatePalette(pal);
}

void CGradientPainter::Paint(HDC dc, const RECT& rect, int start, int end, int shift)
{
    const bool paletteDevice = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    if (!paletteDevice && GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) < 8) {
        // Too few colours for a gradient: the first colour (nothing without stops).
        if (!m_arrStops.empty()) {
            RECT r = GetBandRect(rect, start, end);
            COLORREF old = SetBkColor(dc, m_arrStops[0]);
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
            SetBkColor(dc, old);
        }
        return;
    }
    int extent = (m_nDirection == 2 || m_nDirection == 3) ? rect.bottom - rect.top : rect.right - rect.left;
    if (end == -1) end = extent;
    int length = static_cast<int>(static_cast<float>(extent) * m_fScale);
    uint32_t maxColors = paletteDevice ? 236 : kGradientNoLimit;
    std::vector<GradientBand> bands;
    ComputeShiftedBands(bands, shift, length, start, end, maxColors);
    HPALETTE oldPalette = nullptr;
    bool selected = false;
    if (paletteDevice && m_bUsePalette) {
        EnsurePalette();
        if (m_palette) {
            oldPalette = SelectPalette(dc, m_palette, FALSE);
            RealizePalette(dc);
            selected = true;
        }
    }
    int position = start;
    for (const GradientBand& band : bands) {
        RECT r = GetBandRect(rect, position, position + band.size);
        if (paletteDevice) {
            HBRUSH brush = CreateSolidBrush(selected ? (band.color | 0x02000000) : band.color);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        } else {
            COLORREF old = SetBkColor(dc, band.color);
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
            SetBkColor(dc, old);
        }
        position += band.size;
    }
    if (selected) SelectPalette(dc, oldPalette, TRUE);
}
