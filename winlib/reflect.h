// Notifications that a control's parent hands back to the control: the parent calls
// WinlibReflectChildMessage for the messages it gets, and a control object of this library
// receives its own WM_COMMAND, WM_DRAWITEM, WM_MEASUREITEM and WM_CTLCOLOR* again as
// kReflectBase + the message. Owner-drawn menu items reach their menu objects the same way.
// Reflected messages carry pointers, and any process can post a number: a control acts on one only
// while its parent is reflecting exactly that message (WinlibIsReflected).
#pragma once
#include <windows.h>

constexpr UINT kReflectBase = WM_USER + 0x1C00;
constexpr UINT OCM_COMMAND = kReflectBase + WM_COMMAND;
constexpr UINT OCM_DRAWITEM = kReflectBase + WM_DRAWITEM;
constexpr UINT OCM_MEASUREITEM = kReflectBase + WM_MEASUREITEM;
constexpr UINT OCM_CTLCOLORBTN = kReflectBase + WM_CTLCOLORBTN;
constexpr UINT OCM_CTLCOLORSTATIC = kReflectBase + WM_CTLCOLORSTATIC;
constexpr UINT OCM_CTLCOLOREDIT = kReflectBase + WM_CTLCOLOREDIT;

// For a parent window: reflects a child control's message to the child (when the child is an
// object of this library) and passes owner-drawn menu items to their menus. True when the
// message is answered (*result holds the answer); WM_COMMAND always goes on to the parent as well.
BOOL WinlibReflectChildMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// For a control's handler of kReflectBase + message: true when the parent is reflecting exactly
// this message to this window at the moment.
bool WinlibIsReflected(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
