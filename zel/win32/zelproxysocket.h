// Asynchronous socket that reaches its target through a SOCKS4, SOCKS4A, SOCKS5 or HTTP CONNECT
// proxy; the handshake runs inside the socket's event handlers. CBlockingProxySocket adds a
// connect that pumps the thread's messages until the tunnel is open.
#pragma once
#include <string>

#include "winlib/asyncsocket.h"
#include "zel/zelproxyproto.h"

class CProxySocket : public CAsyncSocket {
public:
    CProxySocket();
    ~CProxySocket() override;

    void SetProxyType(int type);
    void SetProxy(int type, const char* proxyHost, int proxyPort);
    void SetProxyAuth(int type, const char* proxyHost, int proxyPort, const char* user, const char* password);

    void Close() override;
    int Receive(void* buffer, int size, int flags = 0) override;
    int Send(const void* bytes, int length, int flags = 0) override;
    void OnReceive(int errorCode) override;
    void OnConnect(int errorCode) override;

    virtual BOOL ConnectAddr(const SOCKADDR* address, int length);
    // Non-zero when the connect was started; 0 with the socket error set otherwise (WSAEWOULDBLOCK
    // while an asynchronous connect runs, as for a plain socket).
    virtual BOOL Connect(const char* host, UINT port);
    virtual BOOL AcceptVia(CAsyncSocket& other);
    virtual BOOL ListenViaProxy(const SOCKADDR_IN* address);
    virtual BOOL Listen();
    virtual void OnProxyError(int operation) = 0;
    virtual void OnProxyListen(unsigned long address, unsigned short port) = 0;

    int GetProxyError() const { return m_handshake.LastError(); }
    int GetProxyType() const { return m_handshake.Type(); }
    const std::string& GetTargetName() const { return m_targetName; }

protected:
    // Called just before the write-ready callback that reports an open tunnel.
    virtual void OnTunnelOpen() {}

private:
    void FailHandshake(int32_t error);
    bool SendWhole(const std::string& bytes);
    BOOL StartProxyConnect();

    ZelProxyHandshake m_handshake;
    std::string m_targetName;
    std::string m_proxyHost;
    int m_proxyPort;
};

class CBlockingProxySocket : public CProxySocket {
public:
    CBlockingProxySocket();
    ~CBlockingProxySocket() override;

    void OnSend(int errorCode) override;
    void OnConnect(int errorCode) override;
    void OnProxyError(int operation) override;
    void OnProxyListen(unsigned long address, unsigned short port) override {}

    // 1 when the tunnel to host:port is open, 0 when the proxy failed, the idle time-out passed
    // with no message handled, or WM_QUIT arrived (which is posted again for the thread's own
    // loop). On success the socket is open in m_hSocket: whoever takes it over takes it with
    // Detach(), after which this object neither receives its events nor closes it.
    int ConnectBlocking(const char* host, int port, int proxyType, const char* proxyHost, int proxyPort,
                        const char* user, const char* password, int idleTimeoutSeconds, int unused);

protected:
    void OnTunnelOpen() override;

private:
    HANDLE m_event;
    int m_writeNotices;
    bool m_failed;
    bool m_open;
};
