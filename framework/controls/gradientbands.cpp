#include "framework/controls/gradientbands.h"

#include <algorithm>
#include <cstdlib>

namespace {

int Channel(uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

}  // namespace

void AddSegmentBands(std::vector<GradientBand>& bands, uint32_t c0, uint32_t c1, int32_t n, int32_t lo, int32_t hi,
                     uint32_t maxSteps)
{
    if (hi == -1) hi = n;
    int dr = Channel(c1, 0) - Channel(c0, 0);
    int dg = Channel(c1, 8) - Channel(c0, 8);
    int db = Channel(c1, 16) - Channel(c0, 16);
    uint32_t steps = static_cast<uint32_t>(std::max({std::abs(dr), std::abs(dg), std::abs(db)}));
    if (steps >= maxSteps) steps = maxSteps;
    if (n < 0 || static_cast<uint32_t>(n) < steps) steps = n < 0 ? 0 : static_cast<uint32_t>(n);
    if (steps == 0) steps = 1;
    float width = static_cast<float>(n) / static_cast<float>(steps);
    float ir = static_cast<float>(dr) / static_cast<float>(steps);
    float ig = static_cast<float>(dg) / static_cast<float>(steps);
    float ib = static_cast<float>(db) / static_cast<float>(steps);
    for (uint32_t u = 0; u < steps; ++u) {
        int32_t from = static_cast<int32_t>(static_cast<float>(u) * width);
        int32_t to = u + 1 == steps ? n : static_cast<int32_t>(static_cast<float>(u + 1) * width);
        if (to < lo) continue;
        from = std::max(from, lo);
        to = std::min(to, hi);
        int r = (Channel(c0, 0) + static_cast<int>(static_cast<float>(u) * ir)) & 0xFF;
        int g = (Channel(c0, 8) + static_cast<int>(static_cast<float>(u) * ig)) & 0xFF;
        int b = (Channel(c0, 16) + static_cast<int>(static_cast<float>(u) * ib)) & 0xFF;
        bands.push_back({static_cast<uint32_t>(r | (g << 8) | (b << 16)), to - from});
        if (to >= hi) break;
    }
}

void ComputeBands(const GradientStops& stops, std::vector<GradientBand>& bands, int32_t length, int32_t start,
                  int32_t end, uint32_t maxColors)
{
    if (end == -1) end = length;
    size_t count = stops.colors.size();
    if (count == 0) return;
    if (count == 1) {
        bands.push_back({stops.colors[0], end - start});
        return;
    }
    uint32_t perSegment =
        maxColors == kGradientNoLimit ? kGradientNoLimit : maxColors / static_cast<uint32_t>(count - 1);
    int32_t segmentStart = 0;
    double sum = 0.0;
    for (size_t i = 0; i + 1 < count; ++i) {
        sum += i < stops.percent.size() ? stops.percent[i] : 0.0;
        int32_t computed = static_cast<int32_t>(static_cast<double>(length) * sum * 0.01);
        int32_t segmentEnd = i + 2 == count ? length : computed;
        if (segmentEnd >= start) {
            int32_t lo = std::max(segmentStart, start) - segmentStart;
            int32_t hi = std::min(segmentEnd, end) - segmentStart;
            AddSegmentBands(bands, stops.colors[i], stops.colors[i + 1], segmentEnd - segmentStart, lo, hi, perSegment);
            if (std::min(segmentEnd, end) == end) return;
        }
        segmentStart = computed;
    }
}

void ComputeShiftedBands(const GradientStops& stops, std::vector<GradientBand>& bands, int32_t shift, int32_t length,
                         int32_t start, int32_t end, uint32_t maxColors)
{
    int64_t s = shift;
    if (length > 0) {
        while (s < 0) s += length;
        s %= length;
    }
    if (length == 0 || stops.colors.size() < 2 || s == 0) {
        ComputeBands(stops, bands, length, start, end, maxColors);
        return;
    }
    if (end == -1) end = length;
    std::vector<GradientBand> full;
    ComputeBands(stops, full, length, 0, -1, maxColors);
    if (full.size() < 2) {
        bands.push_back({stops.colors[0], end - start});
        return;
    }
    // Move whole bands from the tail to the front while they fit into the shift; the band that
    // would exceed it gives only the missing pixels.
    std::vector<GradientBand> front;
    int64_t moved = 0;
    while (!full.empty() && moved < s) {
        GradientBand& last = full.back();
        if (moved + last.size <= s) {
            front.insert(front.begin(), last);
            moved += last.size;
            full.pop_back();
        } else {
            int32_t part = static_cast<int32_t>(s - moved);
            front.insert(front.begin(), GradientBand{last.color, part});
            last.size -= part;
            moved = s;
        }
    }
    front.insert(front.end(), full.begin(), full.end());
    int32_t position = 0;
    for (const GradientBand& band : front) {
        int32_t bandStart = position;
        int32_t bandEnd = position + band.size;
        position = bandEnd;
        if (bandEnd <= start) continue;
        bands.push_back({band.color, std::min(bandEnd, end) - std::max(bandStart, start)});
        if (bandEnd >= end) break;
    }
}

BandRect GradientBandRect(const BandRect& r, int32_t direction, int32_t s, int32_t e)
{
    int32_t extent = direction == 2 || direction == 3 ? r.bottom - r.top : r.right - r.left;
    if (e == -1) e = extent;
    switch (direction) {
    case 1: return {r.right - e, r.top, r.right - s, r.bottom};
    case 2: return {r.left, r.top + s, r.right, r.top + e};
    case 3: return {r.left, r.bottom - e, r.right, r.bottom - s};
    default: return {r.left + s, r.top, r.left + e, r.bottom};
    }
}
