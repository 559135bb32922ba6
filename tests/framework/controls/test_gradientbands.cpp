/*
 * These tests pin down how a gradient is cut into solid bands and where each band lands on screen.
 * Stop lists go through ComputeBands, or ComputeShiftedBands for a rotated gradient, and the
 * resulting sizes and colours are compared with values worked out by hand. GradientBandRect then
 * turns an offset range into a rectangle for a direction. Output vectors are emptied before they
 * are reused for a new result, so that old bands don't count towards the new totals.
 */
#include "framework/controls/gradientbands.h"

#include <gtest/gtest.h>

namespace {

// Red sits in the low byte, so masking a colour with 0xFF reads its red part.
uint32_t Rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r | (g << 8) | (b << 16));
}

GradientStops Stops(std::initializer_list<uint32_t> colors)
{
    GradientStops s;
    s.colors = colors;
    // n colours get n - 1 equal shares that sum to 100: two give {100}, three give {50, 50}. With
    // no colour or one, the loop body never runs, so size() - 1 is not evaluated on an empty list.
    for (size_t i = 1; i < s.colors.size(); ++i) s.percent.push_back(100.0 / static_cast<double>(s.colors.size() - 1));
    return s;
}

int32_t Total(const std::vector<GradientBand>& bands)
{
    int32_t n = 0;
    for (const GradientBand& b : bands) n += b.size;
    return n;
}

}  // namespace

TEST(GradientBands, StepsAreCappedByPixelsAndColours)
{
    std::vector<GradientBand> bands;
    ComputeBands(Stops({Rgb(255, 255, 255), Rgb(0, 0, 0)}), bands, 100, 0, -1, kGradientNoLimit);
    ASSERT_EQ(bands.size(), 100u);  // 255 steps capped to the 100 pixels
    for (const GradientBand& b : bands) EXPECT_EQ(b.size, 1);
    EXPECT_EQ(bands[0].color, Rgb(255, 255, 255));
    EXPECT_EQ(bands[1].color, Rgb(253, 253, 253));  // 255 + trunc(-2.55)
    // Each band is computed from the start colour, not from its neighbour, so truncation doesn't
    // add up: 255 + trunc(-2.55 * 99) = 255 - 252 = 3. The end colour itself is not reached.
    EXPECT_EQ(bands[99].color, Rgb(3, 3, 3));

    bands.clear();
    ComputeBands(Stops({Rgb(10, 20, 30), Rgb(10, 20, 30)}), bands, 80, 0, -1, kGradientNoLimit);
    ASSERT_EQ(bands.size(), 1u);  // equal stops: one band
    EXPECT_EQ(bands[0].size, 80);

    bands.clear();
    ComputeBands(Stops({Rgb(0, 0, 0), Rgb(0, 0, 0)}), bands, 0, 0, -1, kGradientNoLimit);
    // Only the total is checked, so an extent of 0 may give no bands or empty ones.
    EXPECT_EQ(Total(bands), 0);

    // On a palette device (236 colours) two segments take at most 118 colours each.
    bands.clear();
    // Each half has 500 pixels and 255 colour steps, so the palette share of 236 / 2 = 118 is the
    // limit. 500 is no multiple of 118, yet the sizes must still add up to the full extent.
    ComputeBands(Stops({Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 0, 0)}), bands, 1000, 0, -1, 236);
    EXPECT_EQ(bands.size(), 236u);
    EXPECT_EQ(Total(bands), 1000);

    bands.clear();
    ComputeBands(Stops({}), bands, 50, 0, -1, kGradientNoLimit);
    EXPECT_TRUE(bands.empty());
    // A lone colour fills the range [10, 30) with one band of 30 - 10 = 20 pixels.
    ComputeBands(Stops({Rgb(1, 2, 3)}), bands, 50, 10, 30, kGradientNoLimit);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].size, 20);
}

TEST(GradientBands, ThePopupsHalfPlainHalfFading)
{
    // Stops: colour, colour, white in two halves of a 120-pixel extent.
    const uint32_t c = Rgb(100, 150, 200), white = Rgb(255, 255, 255);
    std::vector<GradientBand> bands;
    // An end of -1 means the end of the extent. The equal first pair collapses into one band of 60
    // pixels.
    ComputeBands(Stops({c, c, white}), bands, 120, 0, -1, kGradientNoLimit);
    ASSERT_GE(bands.size(), 2u);
    EXPECT_EQ(bands[0].color, c);
    EXPECT_EQ(bands[0].size, 60);
    EXPECT_EQ(Total(bands), 120);
    EXPECT_EQ(bands[1].color, c);  // the fade begins at the colour itself
    // The last of the 60 fading steps stops just short of white: red is 100 + trunc(155 * 59 / 60)
    // = 252.
    EXPECT_GT(bands.back().color & 0xFF, 250u);

    // A range inside the gradient: the bands cover exactly [30, 90).
    bands.clear();
    ComputeBands(Stops({c, c, white}), bands, 120, 30, 90, kGradientNoLimit);
    EXPECT_EQ(Total(bands), 60);
    EXPECT_EQ(bands[0].color, c);
}

TEST(GradientBands, ShiftsRotateCyclically)
{
    GradientStops s = Stops({Rgb(0, 0, 0), Rgb(200, 0, 0)});
    std::vector<GradientBand> plain, shifted;
    ComputeBands(s, plain, 50, 0, -1, kGradientNoLimit);
    // These are all multiples of the length 50, so each must leave the gradient as it was.
    for (int32_t shift : {0, 50, 100, -50}) {
        shifted.clear();
        ComputeShiftedBands(s, shifted, shift, 50, 0, -1, kGradientNoLimit);
        ASSERT_EQ(shifted.size(), plain.size()) << shift;
        for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(shifted[i].color, plain[i].color);
    }
    // A negative shift is the shift plus the length.
    std::vector<GradientBand> minus, plus;
    ComputeShiftedBands(s, minus, -10, 50, 0, -1, kGradientNoLimit);
    ComputeShiftedBands(s, plus, 40, 50, 0, -1, kGradientNoLimit);
    ASSERT_EQ(minus.size(), plus.size());
    for (size_t i = 0; i < minus.size(); ++i) {
        EXPECT_EQ(minus[i].color, plus[i].color);
        EXPECT_EQ(minus[i].size, plus[i].size);
    }
    // Shifted by 10: the last ten pixels of the plain gradient come first.
    EXPECT_EQ(plus.size(), plain.size());
    EXPECT_EQ(Total(plus), 50);
    // The plain gradient has one band per pixel, so a shift of 40 brings band 50 - 40 = 10 to the
    // front.
    EXPECT_EQ(plus[0].color, plain[plain.size() - 40].color);
}

TEST(GradientBands, BandRectanglesByDirection)
{
    BandRect r = {10, 20, 110, 70};
    // s and e are offsets from the edge where the gradient starts: left, right, top and bottom for
    // directions 0 to 3. Direction 1 with 0 to 10 therefore gives 110 - 10 = 100 up to 110, and an
    // e of -1 reaches the opposite edge.
    struct Case {
        int direction, s, e;
        BandRect want;
    } cases[] = {
        {0, 5, 15, {15, 20, 25, 70}},  {1, 0, 10, {100, 20, 110, 70}},  // the first stop at the right edge
        {2, 5, -1, {10, 25, 110, 70}}, {3, 0, 10, {10, 60, 110, 70}},   // at the bottom edge
        {0, 0, -1, {10, 20, 110, 70}},
    };
    for (const Case& c : cases) {
        BandRect got = GradientBandRect(r, c.direction, c.s, c.e);
        EXPECT_EQ(got.left, c.want.left) << c.direction;
        EXPECT_EQ(got.top, c.want.top) << c.direction;
        EXPECT_EQ(got.right, c.want.right) << c.direction;
        EXPECT_EQ(got.bottom, c.want.bottom) << c.direction;
    }
}
