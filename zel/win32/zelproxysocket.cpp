/*
 * Puts a proxy handshake between an asynchronous socket and its user, and adds a variant that
 * waits until the connection is usable. A connect goes to the proxy while the real target is
 * stored in the handshake object; the connect event then sends the first message, and read events
 * feed the replies to it until it reports success or failure. While the handshake is pending, the
 * public Receive and Send answer "would block", so the user's traffic cannot mix with it. The
 * blocking variant runs a message loop and learns the outcome from the notifications, through two
 * flags and an event.
 */
#include "zel/win32/zelproxysocket.h"

#include <cstring>

CProxySocket::CProxySocket() : m_proxyPort(0) {}

CProxySocket::~CProxySocket()
{
    m_handshake.End();
}

void CProxySocket::SetProxyType(int type)
{
    m_handshake.SetProxy(type);
}

void CProxySocket::SetProxy(int type, const char* proxyHost, int proxyPort)
{
    m_handshake.SetProxy(type);
    m_proxyHost = proxyHost ? proxyHost : "";
    m_proxyPort = proxyPort;
}

void CProxySocket::SetProxyAuth(int type, const char* proxyHost, int proxyPort, const char* user, const char* password)
{
    SetProxy(type, proxyHost, proxyPort);
    m_handshake.SetCredentials(user ? user : "", password ? password : "");
}

void CProxySocket::Close()
{
    m_handshake.End();
    CAsyncSocket::Close();
}

int CProxySocket::Receive(void* buffer, int size, int flags)
{
    // Clears an earlier error, so that a caller who checks the error code after this call does not
    // read a stale one.
    WSASetLastError(0);
    if (m_handshake.Pending()) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return CAsyncSocket::Receive(buffer, size, flags);
}

int CProxySocket::Send(const void* bytes, int length, int flags)
{
    WSASetLastError(0);
    if (m_handshake.Pending()) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return CAsyncSocket::Send(bytes, length, flags);
}

// Returns FALSE both for a connect still in progress and for one that failed at once. Callers tell
// them apart by the handshake's last error, which is set to ZEL_PROXYERR_CONNECT only in the
// second case.
BOOL CProxySocket::StartProxyConnect()
{
    if (CAsyncSocket::Connect(m_proxyHost.c_str(), static_cast<UINT>(m_proxyPort))) return TRUE;
    if (WSAGetLastError() == WSAEWOULDBLOCK) return FALSE;
    m_handshake.SetLastError(ZEL_PROXYERR_CONNECT);
    return FALSE;
}

BOOL CProxySocket::Connect(const char* host, UINT port)
{
    m_handshake.SetLastError(0);
    if (m_handshake.Type() == ZEL_PROXY_NONE) return CAsyncSocket::Connect(host, port);
    SOCKADDR_IN target;
    // The target is resolved locally first. When that fails or the host is empty, SOCKS4 has to
    // give up because its request carries an IPv4 address, while the other types get the name and
    // leave resolving to the proxy.
    if (!CAsyncSocket::ResolveAddress(host, port, &target) || host == nullptr || host[0] == '\0') {
        if (m_handshake.Type() == ZEL_PROXY_SOCKS4) {
            m_handshake.SetLastError(ZEL_PROXYERR_UNRESOLVED);
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        const BOOL started = StartProxyConnect();
        if (!started && m_handshake.LastError() == ZEL_PROXYERR_CONNECT) return FALSE;
        // Begin takes the port in network byte order, hence htons here: port 80 (0x0050) is passed
        // as 0x5000 on a little-endian machine. The sin_port used in the other calls is already in
        // that order.
        m_handshake.Begin(ZEL_PROXYOP_CONNECT, 0, htons(static_cast<u_short>(port)), host ? host : "");
        m_targetName = host ? host : "";
        // Unlike the path by address, this returns TRUE even while the connect to the proxy is
        // still in progress.
        return TRUE;
    }
    const BOOL result = ConnectAddr(reinterpret_cast<SOCKADDR*>(&target), sizeof(target));
    if (result || WSAGetLastError() == WSAEWOULDBLOCK) {
        // Set after ConnectAddr, which clears the target name.
        m_targetName = host;
        // ConnectAddr has begun the handshake with an empty name. For HTTP it is begun again, now
        // with the host name beside the address.
        if (m_handshake.Type() == ZEL_PROXY_HTTP)
            m_handshake.Begin(ZEL_PROXYOP_CONNECT, target.sin_addr.s_addr, target.sin_port, host);
    }
    return result;
}

BOOL CProxySocket::ConnectAddr(const SOCKADDR* address, int length)
{
    m_handshake.SetLastError(0);
    if (m_handshake.Type() == ZEL_PROXY_NONE) return CAsyncSocket::Connect(address, length);
    if (address == nullptr || length < static_cast<int>(sizeof(SOCKADDR_IN))) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    const SOCKADDR_IN* target = reinterpret_cast<const SOCKADDR_IN*>(address);
    const BOOL result = StartProxyConnect();
    if (!result && m_handshake.LastError() == ZEL_PROXYERR_CONNECT) return FALSE;
    // Kept across Begin and restored below, so that the caller still finds WSAEWOULDBLOCK when the
    // connect is in progress.
    const int error = WSAGetLastError();
    m_handshake.Begin(ZEL_PROXYOP_CONNECT, target->sin_addr.s_addr, target->sin_port, "");
    m_targetName.clear();
    WSASetLastError(error);
    return result;
}

// TRUE means that the request is under way, not that the proxy listens yet. The listening address
// arrives later through OnProxyListen, and the incoming peer through OnAccept.
BOOL CProxySocket::ListenViaProxy(const SOCKADDR_IN* address)
{
    if (address == nullptr) return FALSE;
    const BOOL result = StartProxyConnect();
    if (!result && m_handshake.LastError() == ZEL_PROXYERR_CONNECT) return FALSE;
    m_handshake.Begin(ZEL_PROXYOP_LISTEN, address->sin_addr.s_addr, 0, "");
    return TRUE;
}

BOOL CProxySocket::Listen()
{
    return CAsyncSocket::Listen(5);
}

BOOL CProxySocket::AcceptVia(CAsyncSocket& other)
{
    if (m_handshake.Type() == ZEL_PROXY_NONE) return CAsyncSocket::Accept(other);
    // With a proxy, the accepted peer talks over the same socket that carried the handshake, so
    // the handle itself moves to the other object and this one gives it up.
    SOCKET s = Detach();
    return other.Attach(s, CAsyncSocket::kAllEvents);
}

void CProxySocket::FailHandshake(int32_t error)
{
    // Read before Fail, so that the notice names the operation that was running even if failing
    // resets the state.
    const int operation = m_handshake.Operation();
    m_handshake.Fail(error);
    CAsyncSocket::Close();
    OnProxyError(operation);
}

bool CProxySocket::SendWhole(const std::string& bytes)
{
    // Calls the base class because this class's own Send refuses while the handshake is pending. A
    // partial send counts as failure, as the remainder is not kept for a later write event.
    return CAsyncSocket::Send(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

void CProxySocket::OnConnect(int errorCode)
{
    WSASetLastError(0);
    CAsyncSocket::OnConnect(errorCode);
    if (errorCode != 0) {
        // The proxy cannot be reached: say so in the error code, which the caller can read.
        if (m_handshake.Pending()) m_handshake.SetLastError(ZEL_PROXYERR_CONNECT);
        m_handshake.End();
        return;
    }
    // Stage 0 means that nothing has been sent to the proxy yet; a repeated connect event must not
    // send the first message twice.
    if (!m_handshake.Pending() || m_handshake.Stage() != 0) return;
    std::string first;
    const int operation = m_handshake.Operation();
    if (!m_handshake.FirstMessage(first)) {
        CAsyncSocket::Close();
        OnProxyError(operation);
        return;
    }
    if (!SendWhole(first)) FailHandshake(ZEL_PROXYERR_REQUEST);
}

void CProxySocket::OnReceive(int errorCode)
{
    CAsyncSocket::OnReceive(errorCode);
    if (!m_handshake.Pending()) return;
    // Data before our first message has gone out cannot be a reply to it, so the handshake fails.
    if (m_handshake.Stage() == 0) {
        FailHandshake(ZEL_PROXYERR_REQUEST);
        return;
    }
    uint8_t buffer[512];
    while (m_handshake.Pending()) {
        // Reads no more than the handshake asks for, so that bytes following the proxy's reply
        // stay in the socket for the user. A want of 600 is cut to the buffer's 512, and Want is
        // asked again on the next round.
        int want = m_handshake.Want();
        if (want <= 0) return;
        if (want > static_cast<int>(sizeof(buffer))) want = sizeof(buffer);
        const int got = CAsyncSocket::Receive(buffer, want);
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            return;  // the rest comes with the next read event
        // Zero bytes means that the proxy closed the connection, which in mid-handshake is a
        // failure just like a socket error.
        if (got <= 0) {
            const int operation = m_handshake.Operation();
            m_handshake.FailReceive();
            CAsyncSocket::Close();
            OnProxyError(operation);
            return;
        }
        std::string send;
        const int operation = m_handshake.Operation();
        const ZelProxyStep step = m_handshake.Feed(buffer, got, send);
        if (!send.empty() && !SendWhole(send)) {
            FailHandshake(ZEL_PROXYERR_REQUEST);
            return;
        }
        switch (step) {
        case ZEL_PROXYSTEP_WAIT: break;
        case ZEL_PROXYSTEP_CONNECTED:
            // OnTunnelOpen must come before OnSend: the blocking variant sets its open flag in the
            // first and signals its event in the second only if that flag is set.
            OnTunnelOpen();
            OnSend(0);
            return;
        case ZEL_PROXYSTEP_LISTENING: {
            unsigned long address = m_handshake.ListenAddress();
            // A listen address of 0 names no host, so the address of the proxy we are connected to
            // is reported instead.
            if (address == 0) {
                SOCKADDR_IN proxy;
                int length = sizeof(proxy);
                if (GetPeerName(reinterpret_cast<SOCKADDR*>(&proxy), &length)) address = proxy.sin_addr.s_addr;
            }
            OnProxyListen(address, m_handshake.ListenPort());
            // Leaves the switch but not the loop: the handshake goes on until the proxy reports
            // the incoming peer.
            break;
        }
        case ZEL_PROXYSTEP_ACCEPTED: OnAccept(0); return;
        case ZEL_PROXYSTEP_FAILED:
            CAsyncSocket::Close();
            OnProxyError(operation);
            return;
        }
    }
}

CBlockingProxySocket::CBlockingProxySocket()
    : m_event(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_writeNotices(0), m_failed(false), m_open(false)
{
}

CBlockingProxySocket::~CBlockingProxySocket()
{
    Close();
    if (m_event) CloseHandle(m_event);
}

void CBlockingProxySocket::OnTunnelOpen()
{
    m_open = true;
}

void CBlockingProxySocket::OnSend(int errorCode)
{
    CProxySocket::OnSend(errorCode);
    ++m_writeNotices;
    // Only a completed handshake ends the wait: a second write-ready event of the system alone
    // does not mean that the tunnel is open.
    if (m_open) SetEvent(m_event);
}

void CBlockingProxySocket::OnConnect(int errorCode)
{
    CProxySocket::OnConnect(errorCode);
    if (errorCode != 0) {
        m_failed = true;  // the proxy (or, without one, the server) cannot be reached
        SetEvent(m_event);
    } else if (GetProxyType() == ZEL_PROXY_NONE) {
        m_open = true;  // a plain connect is complete once it is connected
        SetEvent(m_event);
    }
}

void CBlockingProxySocket::OnProxyError(int operation)
{
    m_failed = true;
    SetEvent(m_event);
}

int CBlockingProxySocket::ConnectBlocking(const char* host, int port, int proxyType, const char* proxyHost,
                                          int proxyPort, const char* user, const char* password, int idleTimeoutSeconds,
                                          int unused)
{
    // An empty user name counts as none, so SOCKS5 and HTTP then go without credentials. SOCKS4
    // and SOCKS4A ignore the user and password given here.
    const bool hasUser = user != nullptr && user[0] != '\0';
    if (proxyType == ZEL_PROXY_NONE) SetProxyType(ZEL_PROXY_NONE);
    else if (proxyType == ZEL_PROXY_SOCKS4 || proxyType == ZEL_PROXY_SOCKS4A ||
             ((proxyType == ZEL_PROXY_SOCKS5 || proxyType == ZEL_PROXY_HTTP) && !hasUser))
        SetProxy(proxyType, proxyHost, proxyPort);
    else if (proxyType == ZEL_PROXY_SOCKS5 || proxyType == ZEL_PROXY_HTTP)
        SetProxyAuth(proxyType, proxyHost, proxyPort, user, password);
    else return 0;
    if (m_event == nullptr) return 0;
    Close();
    if (!Create(0, SOCK_STREAM, CAsyncSocket::kAllEvents)) return 0;
    // Clears a signal left by an earlier attempt, which would otherwise end the new wait before
    // its handshake is done.
    ResetEvent(m_event);
    m_writeNotices = 0;
    m_failed = false;
    m_open = false;
    Connect(host, static_cast<UINT>(port));  // a start that fails ends in the proxy error or the idle time-out
    if (GetProxyError() == ZEL_PROXYERR_UNRESOLVED || GetProxyError() == ZEL_PROXYERR_CONNECT) {
        Close();
        return 0;
    }
    // The limit is on silence, not on the whole connect: each message that arrives starts it
    // afresh. A value of 10 gives 10000 ms; zero or less gives up as soon as nothing is waiting.
    const DWORD idle = static_cast<DWORD>(idleTimeoutSeconds > 0 ? idleTimeoutSeconds : 0) * 1000u;
    for (;;) {
        MSG msg;
        // The queue is emptied before each wait, because MsgWaitForMultipleObjects does not wake
        // for messages that were already seen and left there. Other windows of the thread are
        // served too, so their handlers can run inside this call.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The thread is asked to end: give up, and leave the request for its own loop.
                Close();
                PostQuitMessage(static_cast<int>(msg.wParam));
                return 0;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const DWORD r = MsgWaitForMultipleObjects(1, &m_event, FALSE, idle, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            // The event is signalled for success and failure alike; the flags tell which it was.
            if (m_failed || !m_open) {
                Close();
                return 0;
            }
            return 1;
        }
        if (r == WAIT_OBJECT_0 + 1) continue;
        Close();
        return 0;
    }
}
