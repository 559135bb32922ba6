/*
 * Advances the popup's rectangle one step per call; only the top edge changes, so the bottom stays
 * fixed and the visible height grows or shrinks.
 */
#include "framework/controls/noticeslide.h"

int32_t NoticeDefaultLeft(int32_t workAreaRight, int32_t openCount)
{
    return workAreaRight - 10 * openCount - 250;
}

SlideStep NoticeSlideStep(SlideRect& rect, bool slidingIn, int32_t workAreaBottom, int32_t height,
                          NoticeSlideHooks& once, uint32_t* hooks)
{
    *hooks = 0;
    if (slidingIn) {
        rect.top -= 5;
        // The window is not moved on this step: it keeps the place of the previous one.
        if (rect.top <= workAreaBottom - height) return SlideStep::ShownFully;
        // The half hook is tested after the return above, so a step that ends the slide never
        // raises it.
        if ((once.pending & kSlideHookInHalf) && rect.bottom - rect.top >= height / 2) {
            once.pending &= ~kSlideHookInHalf;
            *hooks |= kSlideHookInHalf;
        }
        return SlideStep::Moved;
    }
    rect.top += 5;
    if (rect.top >= rect.bottom) return SlideStep::Gone;
    int32_t visible = rect.bottom - rect.top;
    // At height 120 the two outward hooks fall due at 80 and 60 visible pixels; a very low popup
    // can raise both in one step.
    if ((once.pending & kSlideHookOutTwoThirds) && visible <= 2 * height / 3) {
        once.pending &= ~kSlideHookOutTwoThirds;
        *hooks |= kSlideHookOutTwoThirds;
    }
    if ((once.pending & kSlideHookOutHalf) && visible <= height / 2) {
        once.pending &= ~kSlideHookOutHalf;
        *hooks |= kSlideHookOutHalf;
    }
    return SlideStep::Moved;
}
