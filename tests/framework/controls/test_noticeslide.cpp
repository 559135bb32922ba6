/*
 * These tests drive a popup's slide in and out by calling NoticeSlideStep until it stops returning
 * Moved. The rectangle carries the current height from call to call, so a slide can turn round at
 * any point, and the NoticeSlideHooks object remembers which hooks have already fired.
 */
#include "framework/controls/noticeslide.h"

#include <gtest/gtest.h>

TEST(NoticeSlide, TwentyThreeStepsInThenTheShowTime)
{
    const int32_t bottom = 1000, height = 120;
    // The popup starts with no height, its top on the bottom edge.
    SlideRect r = {500, bottom, 740, bottom};
    NoticeSlideHooks once;
    uint32_t hooks = 0, seen = 0;
    int moves = 0;
    SlideStep step;
    while ((step = NoticeSlideStep(r, true, bottom, height, once, &hooks)) == SlideStep::Moved) {
        ++moves;
        seen |= hooks;
        if (hooks & kSlideHookInHalf) {
            EXPECT_EQ(r.bottom - r.top, 60);
        }
    }
    EXPECT_EQ(step, SlideStep::ShownFully);
    // Each step adds 5 pixels: 23 moves reach 115, and the next call reports ShownFully instead of
    // Moved.
    EXPECT_EQ(moves, 23);
    EXPECT_EQ(seen, static_cast<uint32_t>(kSlideHookInHalf));

    // Sliding out from there: the hooks at two thirds and half, then gone.
    int outMoves = 0;
    seen = 0;
    int32_t atTwoThirds = -1, atHalf = -1;
    while ((step = NoticeSlideStep(r, false, bottom, height, once, &hooks)) == SlideStep::Moved) {
        ++outMoves;
        if (hooks & kSlideHookOutTwoThirds) atTwoThirds = r.bottom - r.top;
        if (hooks & kSlideHookOutHalf) atHalf = r.bottom - r.top;
    }
    EXPECT_EQ(step, SlideStep::Gone);
    EXPECT_EQ(outMoves, 23);  // 115 ... 5
    EXPECT_EQ(atTwoThirds, 80);
    EXPECT_EQ(atHalf, 60);

    // The hooks run once per process: a second popup passes them silently.
    SlideRect second = {500, bottom, 740, bottom};
    // The same hooks object is passed again, which is what keeps this popup silent. A fresh one
    // would let the hooks fire again.
    uint32_t any = 0;
    while (NoticeSlideStep(second, true, bottom, height, once, &hooks) == SlideStep::Moved) any |= hooks;
    while (NoticeSlideStep(second, false, bottom, height, once, &hooks) == SlideStep::Moved) any |= hooks;
    EXPECT_EQ(any, 0u);
}

TEST(NoticeSlide, SlidingOutMidwayReversesFromTheCurrentHeight)
{
    SlideRect r = {0, 500, 240, 500};
    NoticeSlideHooks once;
    uint32_t hooks;
    for (int i = 0; i < 6; ++i) NoticeSlideStep(r, true, 500, 120, once, &hooks);
    EXPECT_EQ(r.bottom - r.top, 30);
    EXPECT_EQ(NoticeSlideStep(r, false, 500, 120, once, &hooks), SlideStep::Moved);
    EXPECT_EQ(r.bottom - r.top, 25);
    int left = 0;
    while (NoticeSlideStep(r, false, 500, 120, once, &hooks) == SlideStep::Moved) ++left;
    // From 25 the moves go to 20, 15, 10 and 5, then the next call returns Gone.
    EXPECT_EQ(left, 4);
}

TEST(NoticeSlide, DefaultLeftEdgeStepsLeftPerOpenPopup)
{
    // The left edge is 250 pixels in from the screen width, less 10 per open popup: 1280 - 250 - 3
    // * 10 = 1000.
    EXPECT_EQ(NoticeDefaultLeft(1280, 0), 1030);
    EXPECT_EQ(NoticeDefaultLeft(1280, 1), 1020);
    EXPECT_EQ(NoticeDefaultLeft(1280, 3), 1000);
}
