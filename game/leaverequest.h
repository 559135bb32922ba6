// The leave request's portable share: what the request dialog offers for the number of requests
// already made and whether a forced exit is barred, where its buttons stand, the reason as it is
// sent, and where another player's request pops up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kLeaveRequestsAllowed = 2;
// The reason box takes at most this many bytes (30 Chinese characters).
constexpr size_t kLeaveReasonMax = 60;
// The reason field of the request record.
constexpr size_t kLeaveReasonField = 64;

struct DialogButtonPlace {
    int32_t x, y, width, height;  // 96-dpi design units
    bool shown;
};

struct LeaveDialogLayout {
    std::string requestCaption;  // "请求退出(%d)"
    bool requestEnabled;
    DialogButtonPlace request, forcedExit, keepPlaying;
};
// requestsMade: this chair's leave requests so far.
LeaveDialogLayout LayOutLeaveDialog(int32_t requestsMade, bool forcedExitBarred);

// The reason typed into the box as it goes out: at most 60 bytes, never cut inside a character.
std::string LeaveReasonText(const std::string& typed);

// Another player's request pops up 200 x 105 design units at the main window's bottom right: its
// left edge 210 units left of the window's right edge, its bottom 10 units above the window's
// bottom (raised from the work area's bottom by that and the gap between the two). Pixels.
struct LeavePopupPlace {
    int32_t width, height, left, raise;
};
LeavePopupPlace PlaceLeavePopup(int32_t mainRight, int32_t mainBottom, int32_t workBottom, int32_t dpi);
constexpr int32_t kLeavePopupSeconds = 30;
