// Loopback sockets of the Windows tests: a listener on a free port of 127.0.0.1, a port where
// nothing listens, and a connected client socket. Winsock is started by the test.
#pragma once
#include <winsock2.h>
#include <windows.h>

namespace testnet {

// A stream socket bound to 127.0.0.1 on a free port, which goes to *port; listening when asked.
inline SOCKET BindLoopback(int* port, bool listening = true)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<SOCKADDR*>(&a), sizeof a);
    int length = sizeof a;
    getsockname(s, reinterpret_cast<SOCKADDR*>(&a), &length);
    *port = ntohs(a.sin_port);
    if (listening) listen(s, 8);
    return s;
}

// A port of 127.0.0.1 where nothing listens (it was free a moment ago).
inline int ClosedLoopbackPort()
{
    int port = 0;
    closesocket(BindLoopback(&port, false));
    return port;
}

// A stream socket connected to 127.0.0.1:port, or INVALID_SOCKET.
inline SOCKET ConnectLoopback(int port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    if (connect(s, reinterpret_cast<SOCKADDR*>(&a), sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace testnet
