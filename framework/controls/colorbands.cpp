#include "framework/controls/colorbands.h"

static int StepComponent(int value, int background, int step)
{
    int next = value - step;
    if (step >= 0)
        return next < background ? background : next;
    return next > background ? background : next;
}

uint32_t NextBandColor(uint32_t c, uint32_t b, const ColorBandSteps& s)
{
    return MakeRgb(StepComponent(RgbRed(c), RgbRed(b), s.red), StepComponent(RgbGreen(c), RgbGreen(b), s.green),
                   StepComponent(RgbBlue(c), RgbBlue(b), s.blue));
}

ColorBandSteps ComputeColorBands(uint32_t f, uint32_t b, int peak, uint32_t bands[kColorBands])
{
    if (peak < 1 || peak >= kColorBands)
        peak = kColorBarPeak;
    ColorBandSteps s = {(RgbRed(f) - RgbRed(b)) / peak, (RgbGreen(f) - RgbGreen(b)) / peak,
                        (RgbBlue(f) - RgbBlue(b)) / peak};
    bands[peak] = f;
    for (int i = peak - 1; i >= 0; --i)
        bands[i] = NextBandColor(bands[i + 1], b, s);
    for (int i = peak + 1; i < kColorBands; ++i)
        bands[i] = NextBandColor(bands[i - 1], b, s);
    return s;
}

void RotateBandsRight(uint32_t bands[kColorBands])
{
    uint32_t last = bands[kColorBands - 1];
    for (int i = kColorBands - 1; i > 0; --i)
        bands[i] = bands[i - 1];
    bands[0] = last;
}

void BandSpan(int clientWidth, int band, int* left, int* width)
{
    int w = clientWidth / kColorBands;
    *left = band * w;
    *width = band == kColorBands - 1 ? clientWidth - *left : w;
}
