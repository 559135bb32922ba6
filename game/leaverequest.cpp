/*
 * Works out what the leave dialog shows, trims the typed reason and places the popup for another
 * player's request, all from the arguments alone.
 */
#include "game/leaverequest.h"

#include <cstdio>

#include "framework/freefuncs.h"
#include "framework/gbktext.h"

LeaveDialogLayout LayOutLeaveDialog(int32_t requestsMade, bool forcedExitBarred)
{
    LeaveDialogLayout layout;
    // Gives 2 for no requests, 1 after one and 0 from two on; a negative count is treated as none.
    const int32_t left = requestsMade <= 1 ? kLeaveRequestsAllowed - (requestsMade > 0 ? requestsMade : 0) : 0;
    char caption[32];
    snprintf(caption, sizeof caption, "请求退出(%d)", static_cast<int>(left));
    layout.requestCaption = caption;
    layout.requestEnabled = requestsMade <= 1;
    if (forcedExitBarred) {
        layout.request = {62, 115, 82, 25, true};
        layout.keepPlaying = {187, 115, 80, 25, true};
        // The hidden button keeps its usual place, while the other two move inward around it.
        layout.forcedExit = {127, 115, 80, 25, false};
    } else {
        layout.request = {22, 115, 82, 25, true};
        layout.forcedExit = {127, 115, 80, 25, true};
        layout.keepPlaying = {227, 115, 80, 25, true};
    }
    return layout;
}

std::string LeaveReasonText(const std::string& typed)
{
    return typed.substr(0, GbkWholeLength(typed.data(), typed.size(), kLeaveReasonMax));
}

LeavePopupPlace PlaceLeavePopup(int32_t mainRight, int32_t mainBottom, int32_t workBottom, int32_t dpi)
{
    LeavePopupPlace place;
    place.width = ScaleForDpi(200, dpi);
    place.height = ScaleForDpi(105, dpi);
    place.left = mainRight - ScaleForDpi(200 + 10, dpi);
    // At 96 dpi, a window bottom of 1000 and a work area bottom of 1040 give 10 + 40 = 50.
    place.raise = ScaleForDpi(10, dpi) + (workBottom - mainBottom);
    if (place.raise < 0) place.raise = 0;  // a main window reaching below the work area
    return place;
}
