#include "framework/msgboxstyle.h"

MsgBoxStyle MsgBoxStyleOf(int style)
{
    switch (style) {
    case 0: return {MsgBoxIcon::kInformation, false};
    case 16: return {MsgBoxIcon::kStop, false};
    case 33: return {MsgBoxIcon::kQuestion, true};
    case 48: return {MsgBoxIcon::kExclamation, false};
    case 65: return {MsgBoxIcon::kInformation, true};
    default: return {MsgBoxIcon::kNone, true};
    }
}

int MsgBoxCountDownTick(int* seconds, bool cancelEnabled)
{
    int before = (*seconds)--;
    if (before > 1) return 0;
    return cancelEnabled ? 2 : 1;
}

int MsgBoxKeyAnswer(bool focusOnCancel, bool cancelEnabled)
{
    return focusOnCancel && cancelEnabled ? 2 : 1;
}
