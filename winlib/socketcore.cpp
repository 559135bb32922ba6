/*
 * Delivers socket events to CAsyncSocket objects through one hidden message window per thread.
 * Notifications carry the socket handle, which SinkProc looks up in the thread's table before
 * calling the matching virtual method. Table and window are thread-local, so a socket must be
 * attached, looked up and detached on the same thread.
 */
#include "winlib/socketcore.h"

#include <map>

#include "winlib/asyncsocket.h"

namespace {

const char kSinkClass[] = "WinlibSocketSink";

struct ThreadSockets {
    HWND sink = nullptr;
    std::map<SOCKET, CAsyncSocket*> objects;
    ~ThreadSockets()
    {
        // Runs at thread end, on the thread that created the window, as DestroyWindow requires.
        if (sink) DestroyWindow(sink);
    }
};

thread_local ThreadSockets t_sockets;

LRESULT CALLBACK SinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != winlib::WM_SOCKET_NOTIFY) return DefWindowProcA(hwnd, msg, wParam, lParam);
    CAsyncSocket* socket = winlib::LookupSocketObject(static_cast<SOCKET>(wParam));
    if (socket == nullptr) return 0;  // an event of a socket that is already closed
    const int error = WSAGETSELECTERROR(lParam);
    // One handler runs per message and the object is not touched afterwards, so a handler may
    // delete it.
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: socket->OnReceive(error); break;
    case FD_WRITE: socket->OnSend(error); break;
    case FD_OOB: socket->OnOutOfBandData(error); break;
    case FD_ACCEPT: socket->OnAccept(error); break;
    case FD_CONNECT: socket->OnConnect(error); break;
    case FD_CLOSE: socket->OnClose(error); break;
    default: break;
    }
    return 0;
}

bool RegisterSinkClass()
{
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = SinkProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kSinkClass;
        // A class that is already registered counts as success.
        return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

BOOL AfxSocketInit()
{
    // Winsock is started once per process, and the first result, even a failure, is returned from
    // then on.
    static const BOOL ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0 ? TRUE : FALSE;
    }();
    return ok;
}

namespace winlib {

HWND SocketSinkWindow()
{
    // Created on first use; after a failure sink stays null and the next call tries again.
    if (t_sockets.sink == nullptr && RegisterSinkClass())
        t_sockets.sink = CreateWindowExA(0, kSinkClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
    return t_sockets.sink;
}

void AttachSocketObject(SOCKET s, CAsyncSocket* object)
{
    t_sockets.objects[s] = object;
}

void DetachSocketObject(SOCKET s)
{
    // Erased first, so that a late event finds no object.
    t_sockets.objects.erase(s);
    HWND sink = t_sockets.sink;
    if (sink == nullptr) return;
    // Events of this socket that are still queued must not reach a later socket that the system
    // gives the same handle: stop them and take them out of the queue.
    WSAAsyncSelect(s, sink, 0, 0);
    MSG queued[64];
    int kept = 0;
    MSG msg;
    // The filter takes only socket notifications, leaving the sink's other messages queued.
    while (PeekMessageA(&msg, sink, WM_SOCKET_NOTIFY, WM_SOCKET_NOTIFY, PM_REMOVE)) {
        if (static_cast<SOCKET>(msg.wParam) != s && kept < 64) queued[kept++] = msg;
    }
    // Events kept for other sockets go back in their original order.
    for (int i = 0; i < kept; ++i) PostMessageA(sink, queued[i].message, queued[i].wParam, queued[i].lParam);
}

CAsyncSocket* LookupSocketObject(SOCKET s)
{
    auto it = t_sockets.objects.find(s);
    return it == t_sockets.objects.end() ? nullptr : it->second;
}

}  // namespace winlib
