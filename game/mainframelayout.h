// What the main frame decides without a window: the widths and heights of its panes, the places
// of the button pane's four buttons, the maximised window fitted beside the taskbar, and which
// question closing a running game asks.
#pragma once
#include <cstdint>

#include "framework/chatlines.h"  // PaneRect

// The left column (the table view): the whole screen in small-screen mode, else the screen less
// the right-hand column, 240 pixels on screens up to 1024 wide and 300 beyond.
int32_t TableColumnWidth(int32_t screenWidth, bool smallScreen);

// Rows of the right-hand column, top to bottom: the button pane, the score board, the player
// list, the chat (which takes what is left).
enum { kPaneRowButtons, kPaneRowScoreBoard, kPaneRowPlayers, kPaneRowChat, kPaneRows };
int32_t PaneRowHeight(int row, bool smallScreen);

// The four buttons (1001 to 1004, left to right) of the button pane of `width` x `height`, each
// buttonWidth x buttonHeight, with equal gaps between and at both ends, centred vertically.
void LayOutButtonPane(int32_t width, int32_t height, int32_t buttonWidth, int32_t buttonHeight, PaneRect out[4]);

// The maximised window: the screen enlarged by the frame border on every side (so the border
// lies off the screen), less the taskbar. A taskbar narrower than the screen stands at the left
// or right edge and takes its width (moving the window right when it stands at the left edge);
// otherwise it takes its height (moving the window down when it stands at the top).
struct ScreenRect {
    int32_t left, top, right, bottom;
};
PaneRect FitMaximizedWindow(int32_t screenWidth, int32_t screenHeight, int32_t border, const ScreenRect* taskbar);

// Closing while a game runs and this client plays.
enum class GameExitQuestion {
    LeaveRequest,  // the leave-request dialog: its "强行退出" leaves, anything else stays
    Refuse,        // leaving a running game is forbidden in this room: the box, and stay
    AskDeduction,  // the question whether to leave with the deduction
};
struct GameExitFacts {
    bool autoStartRoom;
    int32_t ownLeaveRequests;  // leave requests this chair has made
    int32_t leaveFree;         // the current round's leave-free flag the scene keeps
    bool leaveForbidden;
};
GameExitQuestion GameExitQuestionFor(const GameExitFacts& facts);
constexpr int32_t kMaxLeaveRequests = 2;
