// Window-message driven socket: the events of the socket arrive as calls of its On... handlers on
// the thread that created it (through that thread's socket sink window).
#pragma once
#include <winsock2.h>
#include <windows.h>

// WSAStartup (version 2.2); true when sockets can be used. Safe to call more than once.
BOOL AfxSocketInit();

class CAsyncSocket {
public:
    enum { kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE };

    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    SOCKET m_hSocket;

    // Makes a socket (bound to the port, 0 = any, and the address, null = any) that reports the
    // given events. False with the socket error set on failure.
    BOOL Create(UINT port = 0, int type = SOCK_STREAM, long events = kAllEvents, const char* address = nullptr);
    BOOL Bind(UINT port, const char* address = nullptr);
    BOOL AsyncSelect(long events = kAllEvents);
    // Starts a connect (asynchronous: false with WSAEWOULDBLOCK while it runs).
    BOOL Connect(const char* host, UINT port);
    BOOL Connect(const SOCKADDR* address, int length);
    BOOL Listen(int backlog = 5);
    virtual BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* length = nullptr);
    virtual int Receive(void* buffer, int size, int flags = 0);
    virtual int Send(const void* bytes, int length, int flags = 0);
    virtual void Close();
    BOOL GetPeerName(SOCKADDR* address, int* length);
    // Takes over a socket handle (with the events), or hands the handle out: after Detach the
    // object neither receives the socket's events nor closes it.
    BOOL Attach(SOCKET s, long events = kAllEvents);
    SOCKET Detach();

    // Event handlers; the base does nothing.
    virtual void OnReceive(int errorCode) {}
    virtual void OnSend(int errorCode) {}
    virtual void OnOutOfBandData(int errorCode) {}
    virtual void OnAccept(int errorCode) {}
    virtual void OnConnect(int errorCode) {}
    virtual void OnClose(int errorCode) {}

    // Fills an IPv4 address from a dotted address or a host name; false (WSAEINVAL) when the
    // name does not resolve.
    static BOOL ResolveAddress(const char* host, UINT port, SOCKADDR_IN* address);
};
