/*
 * Pure arithmetic for the main frame's panes and maximised window, plus the choice of question
 * when a running game is closed.
 */
#include "game/mainframelayout.h"

int32_t TableColumnWidth(int32_t screenWidth, bool smallScreen)
{
    if (smallScreen) return screenWidth;
    return screenWidth - (screenWidth <= 1024 ? 240 : 300);
}

int32_t PaneRowHeight(int row, bool smallScreen)
{
    switch (row) {
    case kPaneRowButtons: return 50;
    case kPaneRowScoreBoard: return smallScreen ? 132 : 164;
    case kPaneRowPlayers: return smallScreen ? 120 : 200;
    default: return 0;  // the chat takes what is left
    }
}

void LayOutButtonPane(int32_t width, int32_t height, int32_t bw, int32_t bh, PaneRect out[4])
{
    // Four buttons leave five gaps: width 300 with buttons of 60 gives a gap of 12 and left edges
    // 12, 84, 156 and 228.
    const int32_t gap = (width - 4 * bw) / 5;
    const int32_t y = (height - bh) / 2;
    for (int i = 0; i < 4; ++i) out[i] = PaneRect{gap + i * (bw + gap), y, bw, bh};
}

PaneRect FitMaximizedWindow(int32_t screenWidth, int32_t screenHeight, int32_t border, const ScreenRect* taskbar)
{
    PaneRect r = {-border, -border, screenWidth + 2 * border, screenHeight + 2 * border};
    if (!taskbar) return r;
    const int32_t barWidth = taskbar->right - taskbar->left;
    const int32_t barHeight = taskbar->bottom - taskbar->top;
    // A 60-pixel bar at the left of a 1920-wide screen with border 4 turns x from -4 to 56 and the
    // width from 1928 to 1868; at the right edge only the width shrinks.
    if (barWidth < screenWidth) {
        r.width -= barWidth;
        if (taskbar->left <= 0) r.x += taskbar->right;
    } else {
        r.height -= barHeight;
        if (taskbar->top <= 0) r.y += taskbar->bottom;
    }
    return r;
}

GameExitQuestion GameExitQuestionFor(const GameExitFacts& f)
{
    // Tested before leaveForbidden, so a free leave request is offered even where leaving is
    // forbidden.
    if (!f.autoStartRoom && f.ownLeaveRequests < kMaxLeaveRequests && f.leaveFree != 0)
        return GameExitQuestion::LeaveRequest;
    return f.leaveForbidden ? GameExitQuestion::Refuse : GameExitQuestion::AskDeduction;
}
