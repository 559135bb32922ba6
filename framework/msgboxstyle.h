// The framework's message boxes without their windows: which icon and second button a style
// gives, how the count-down ends and which answer a key gives.
#pragma once

enum class MsgBoxIcon { kNone, kInformation, kStop, kQuestion, kExclamation };

struct MsgBoxStyle {
    MsgBoxIcon icon;
    bool cancelEnabled;  // button 2 and the close item of the system menu
};

// 0 information, 16 stop, 48 exclamation: button 2 disabled; 33 question and 65 information:
// enabled; any other style: no icon, button 2 enabled.
MsgBoxStyle MsgBoxStyleOf(int style);

// One tick of the count-down: the seconds drop by one. 0 while the box stays open (the new value
// is shown), else the answer it closes with: 2 when button 2 is enabled, otherwise 1. A box that
// starts at 0 or less closes at its first tick.
int MsgBoxCountDownTick(int* seconds, bool cancelEnabled);

// Enter or Space in the box: the answer of the focused button. With the focus on an enabled
// button 2 that is 2 (a key the user pressed on "取消" never answers "确定"); anywhere else 1.
int MsgBoxKeyAnswer(bool focusOnCancel, bool cancelEnabled);
