/*
 * Wraps one Winsock handle and has its events delivered as messages to a shared sink window, with
 * a registration that ties the handle to its object. Create and Attach store the handle, register
 * the object and then select events; Close and Detach undo this. INVALID_SOCKET in m_hSocket marks
 * a closed object, the only state in which Create and Attach succeed.
 */
#include "winlib/asyncsocket.h"

#include <cstring>

#include "winlib/socketcore.h"

CAsyncSocket::CAsyncSocket() : m_hSocket(INVALID_SOCKET) {}

CAsyncSocket::~CAsyncSocket()
{
    // Any derived part is already destroyed here, so the qualified name states which Close runs.
    if (m_hSocket != INVALID_SOCKET) CAsyncSocket::Close();
}

BOOL CAsyncSocket::ResolveAddress(const char* host, UINT port, SOCKADDR_IN* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<u_short>(port));
    if (host == nullptr || host[0] == '\0') {
        address->sin_addr.s_addr = htonl(INADDR_ANY);
        return TRUE;
    }
    // inet_addr and the host entry both give network byte order, so neither result is swapped.
    unsigned long dotted = inet_addr(host);
    if (dotted == INADDR_NONE) {
        hostent* entry = gethostbyname(host);
        if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr ||
            entry->h_length != 4) {
            // Every failed lookup reports this one code, whatever gethostbyname had set.
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        std::memcpy(&dotted, entry->h_addr_list[0], 4);
    }
    address->sin_addr.s_addr = dotted;
    return TRUE;
}

BOOL CAsyncSocket::Create(UINT port, int type, long events, const char* address)
{
    if (m_hSocket != INVALID_SOCKET) return FALSE;
    SOCKET s = socket(AF_INET, type, 0);
    if (s == INVALID_SOCKET) return FALSE;
    m_hSocket = s;
    winlib::AttachSocketObject(s, this);
    // Port 0 with a null address skips Bind and leaves the local address for the system to choose.
    if (!AsyncSelect(events) || ((port != 0 || address != nullptr) && !Bind(port, address))) {
        // Closing can overwrite the thread's last error, so the original cause is saved and
        // restored.
        const int error = WSAGetLastError();
        Close();
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Bind(UINT port, const char* address)
{
    SOCKADDR_IN sa;
    if (!ResolveAddress(address, port, &sa)) return FALSE;
    return bind(m_hSocket, reinterpret_cast<SOCKADDR*>(&sa), sizeof(sa)) != SOCKET_ERROR;
}

BOOL CAsyncSocket::AsyncSelect(long events)
{
    HWND sink = winlib::SocketSinkWindow();
    if (sink == nullptr) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    return WSAAsyncSelect(m_hSocket, sink, winlib::WM_SOCKET_NOTIFY, events) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Connect(const char* host, UINT port)
{
    SOCKADDR_IN sa;
    if (!ResolveAddress(host, port, &sa)) return FALSE;
    return Connect(reinterpret_cast<SOCKADDR*>(&sa), sizeof(sa));
}

BOOL CAsyncSocket::Connect(const SOCKADDR* address, int length)
{
    // WSAAsyncSelect made the socket non-blocking, so FALSE with WSAEWOULDBLOCK means the
    // connection is still in progress.
    return connect(m_hSocket, address, length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Listen(int backlog)
{
    return listen(m_hSocket, backlog) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* length)
{
    SOCKET s = accept(m_hSocket, address, length);
    if (s == INVALID_SOCKET) return FALSE;
    // connected must be closed beforehand, since Attach refuses an object that already holds a
    // socket.
    return connected.Attach(s);
}

int CAsyncSocket::Receive(void* buffer, int size, int flags)
{
    return recv(m_hSocket, static_cast<char*>(buffer), size, flags);
}

int CAsyncSocket::Send(const void* bytes, int length, int flags)
{
    return send(m_hSocket, static_cast<const char*>(bytes), length, flags);
}

void CAsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET) return;
    // Unregister first: once closed, the handle value can be reused by a new socket.
    winlib::DetachSocketObject(m_hSocket);
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

BOOL CAsyncSocket::GetPeerName(SOCKADDR* address, int* length)
{
    return getpeername(m_hSocket, address, length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Attach(SOCKET s, long events)
{
    if (m_hSocket != INVALID_SOCKET || s == INVALID_SOCKET) return FALSE;
    m_hSocket = s;
    winlib::AttachSocketObject(s, this);
    if (!AsyncSelect(events)) {
        // On failure the socket is unregistered but left open, so it still belongs to the caller.
        winlib::DetachSocketObject(s);
        m_hSocket = INVALID_SOCKET;
        return FALSE;
    }
    return TRUE;
}

SOCKET CAsyncSocket::Detach()
{
    SOCKET s = m_hSocket;
    if (s != INVALID_SOCKET) {
        // An event mask of 0 cancels notifications, but the socket stays non-blocking; the caller
        // now owns it and must close it.
        WSAAsyncSelect(s, winlib::SocketSinkWindow(), 0, 0);
        winlib::DetachSocketObject(s);
    }
    m_hSocket = INVALID_SOCKET;
    return s;
}
