/*
 * Sends a control's notifications back to the control and lets it check that they are genuine.
 * Reflect puts a record of the message on a per-thread chain for the length of the send, and
 * WinlibIsReflected compares the control's message with the newest record. Menu items go to CMenu
 * instead.
 */
#include "winlib/reflect.h"

#include "winlib/menu.h"
#include "winlib/wnd.h"

namespace {

struct Reflection {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The enclosing reflection, restored when this one ends; records live on the stack of Reflect.
    const Reflection* outer;
};
thread_local const Reflection* t_reflecting = nullptr;

bool Reflect(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Only windows with a permanent library object get reflected messages.
    if (!child || !CWnd::FromHandlePermanent(child)) return false;
    // For example, WM_COMMAND 0x0111 plus the base 0x2000 is sent as 0x2111.
    Reflection r = {child, kReflectBase + message, wParam, lParam, t_reflecting};
    t_reflecting = &r;
    *result = ::SendMessageA(child, kReflectBase + message, wParam, lParam);
    t_reflecting = r.outer;
    return true;
}

}  // namespace

bool WinlibIsReflected(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Reflection* r = t_reflecting;
    return r && r->window == window && r->message == message && r->wParam == wParam && r->lParam == lParam;
}

BOOL WinlibReflectChildMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    switch (message) {
    case WM_COMMAND:
        // lParam is zero for menu and accelerator commands, which have no control to reflect to.
        if (lParam && ::GetParent(reinterpret_cast<HWND>(lParam)) == parent)
            Reflect(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &r);
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!d) return FALSE;
        if (d->CtlType == ODT_MENU) {
            if (!CMenu::DispatchDrawItem(d)) return FALSE;
            *result = TRUE;
            return TRUE;
        }
        // A zero answer means the child did not draw, so the message stays with the parent.
        if (::GetParent(d->hwndItem) != parent || !Reflect(d->hwndItem, message, wParam, lParam, &r) || !r)
            return FALSE;
        *result = TRUE;
        return TRUE;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!m) return FALSE;
        if (m->CtlType == ODT_MENU) {
            if (!CMenu::DispatchMeasureItem(m)) return FALSE;
            *result = TRUE;
            return TRUE;
        }
        // A measure request has no window handle, so the child is found by its control id.
        HWND child = ::GetDlgItem(parent, static_cast<int>(m->CtlID));
        if (!child || !Reflect(child, message, wParam, lParam, &r) || !r) return FALSE;
        *result = TRUE;
        return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        HWND child = reinterpret_cast<HWND>(lParam);
        // The answer is a brush handle; zero leaves the colours to the parent.
        if (::GetParent(child) != parent || !Reflect(child, message, wParam, lParam, &r) || !r) return FALSE;
        *result = r;
        return TRUE;
    }
    default: return FALSE;
    }
}
