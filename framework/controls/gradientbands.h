// The gradient painter's band arithmetic: a gradient of colour stops becomes a run of solid bands
// along one axis (never one fill per pixel), optionally shifted cyclically and clipped to a range.
#pragma once
#include <cstdint>
#include <vector>

struct GradientBand {
    uint32_t color;  // COLORREF
    int32_t size;    // pixels along the gradient axis
};

// The largest number of colours when there is no limit.
constexpr uint32_t kGradientNoLimit = 0xFFFFFFFFu;

struct GradientStops {
    std::vector<uint32_t> colors;  // first to last
    std::vector<double> percent;   // one entry fewer than the colours
};

// Bands of one segment from c0 to c1 of length n, for the range [lo, hi) (hi -1: n), with at most
// maxSteps colours.
void AddSegmentBands(std::vector<GradientBand>& bands, uint32_t c0, uint32_t c1, int32_t n, int32_t lo, int32_t hi,
                     uint32_t maxSteps);
// Bands of the whole gradient of length `length` for the range [start, end) (end -1: length).
void ComputeBands(const GradientStops& stops, std::vector<GradientBand>& bands, int32_t length, int32_t start,
                  int32_t end, uint32_t maxColors);
// The same, the gradient shifted forward cyclically by `shift` pixels first.
void ComputeShiftedBands(const GradientStops& stops, std::vector<GradientBand>& bands, int32_t shift, int32_t length,
                         int32_t start, int32_t end, uint32_t maxColors);

struct BandRect {
    int32_t left, top, right, bottom;
};
// The rectangle of the range [start, end) (end -1: the extent along the axis) for a direction: 0
// first stop at the left, 1 at the right, 2 at the top, 3 at the bottom.
BandRect GradientBandRect(const BandRect& rect, int32_t direction, int32_t start, int32_t end);
