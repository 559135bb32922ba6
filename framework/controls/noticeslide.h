// The sliding notice popup's movement without a window: where the popup stands after each 20 ms
// step, when the show time starts, when it is gone, and which of the once-only hooks are due.
#pragma once
#include <cstdint>

struct SlideRect {
    int32_t left, top, right, bottom;
};

// The default left edge: 250 pixels from the work area's right edge, 10 more per open popup.
int32_t NoticeDefaultLeft(int32_t workAreaRight, int32_t openCount);

enum class SlideStep {
    Moved,       // move and show the window at the new rectangle
    ShownFully,  // stop the slide timer, start the show timer; the window is not moved
    Gone,        // stop the slide timer and destroy the window
};

// Hooks that a step passes (each at most once per process, see NoticeSlideHooks).
enum : uint32_t {
    kSlideHookInHalf = 1,
    kSlideHookOutTwoThirds = 2,
    kSlideHookOutHalf = 4,
};

// The process-wide once-only flags of the three hooks: set at start, cleared for good the first
// time each hook runs.
struct NoticeSlideHooks {
    uint32_t pending = kSlideHookInHalf | kSlideHookOutTwoThirds | kSlideHookOutHalf;
};

// One slide step: moves the top of the rectangle 5 pixels (up while sliding in, down while
// sliding out) and tells what to do; *hooks receives the hooks that run now (taken from `once`).
SlideStep NoticeSlideStep(SlideRect& rect, bool slidingIn, int32_t workAreaBottom, int32_t height,
                          NoticeSlideHooks& once, uint32_t* hooks);
