// Inside the library: the per-thread hidden window that turns asynchronous socket events into
// calls on the socket objects of that thread. Code outside winlib uses CAsyncSocket
// (winlib/asyncsocket.h) instead.
#pragma once
#include <winsock2.h>
#include <windows.h>

class CAsyncSocket;

namespace winlib {

// Message that the socket sink window receives for every selected socket event.
const UINT WM_SOCKET_NOTIFY = 0x0373;

// The calling thread's sink window (message-only), created on first use; null on failure.
HWND SocketSinkWindow();
// Registers or removes a socket of the calling thread.
void AttachSocketObject(SOCKET s, CAsyncSocket* object);
void DetachSocketObject(SOCKET s);
CAsyncSocket* LookupSocketObject(SOCKET s);

}  // namespace winlib
