/*
 * Keeps the layout record being sent on this thread, so a bar can check the pointer it receives;
 * the previous record returns after each send, which permits nesting.
 */
#include "winlib/sizeparent.h"

namespace {

thread_local AFX_SIZEPARENTPARAMS* t_sending = nullptr;

}  // namespace

LRESULT SendSizeParent(HWND child, AFX_SIZEPARENTPARAMS* params)
{
    AFX_SIZEPARENTPARAMS* outer = t_sending;
    t_sending = params;
    LRESULT r = ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(params));
    t_sending = outer;
    return r;
}

AFX_SIZEPARENTPARAMS* RegisteredSizeParent(LPARAM lParam)
{
    return t_sending && reinterpret_cast<LPARAM>(t_sending) == lParam && !::InSendMessage() ? t_sending : nullptr;
}
