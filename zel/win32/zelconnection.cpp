#include "zel/win32/zelconnection.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zel/zellayers.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"
#include "zel/zelutil.h"

const char kZelSocketWindowClass[] = "Zel Socket Window";

namespace {

volatile LONG g_connectionCounter = 0;

// Bytes that one read event takes at most before it lets the frames be cut; the socket reports
// the rest with its next read event.
const int kMaxReadPerEvent = 256 * 1024;

LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void DeletePeer(ZelPeer* peer)
{
    if (peer == nullptr)
        return;
    if (peer->event)
        CloseHandle(peer->event);
    FreeZelRequestData(&peer->reply);
    delete peer;
}

// Frame processing of one peer, wired to the connection's own operations.
class PeerHooks : public ZelFrameHooks, public ZelFrameSteps {
public:
    PeerHooks(CZelConnection* c, ZelPeer* p) : conn(c), peer(p) {}
    void LockAssembly() override { EnterCriticalSection(peer->assemblyLock.Get()); }
    void UnlockAssembly() override { LeaveCriticalSection(peer->assemblyLock.Get()); }
    void GetReplyState(int32_t* awaited, int32_t* chunks) override { conn->GetReplyState(awaited, chunks, peer); }
    void ResetReply(int32_t sequence) override { conn->ResetReply(sequence, peer); }
    void AppendChunk(ZelBuffer& buffer, const uint8_t* frame) override { conn->AppendChunk(buffer, frame, peer); }
    int DeliverRequest(const uint8_t* bytes, int32_t length) override { return conn->DeliverRequest(bytes, length, peer); }
    int DeliverReply(const uint8_t* bytes, int32_t length) override { return conn->DeliverReply(bytes, length, peer); }
    int Validate(uint8_t* frame, int32_t n) override { return conn->ValidateFrame(frame, n, peer); }
    int Process(uint8_t* frame, int32_t n) override { return conn->ProcessFrame(frame, n, peer); }

    CZelConnection* conn;
    ZelPeer* peer;
};

// The frames of one message, built into one buffer; each frame takes the peer's next serial.
class FrameCollector : public ZelChunkSink {
public:
    FrameCollector(ZelPeer* p, const ZelFrameHeader& h, bool crc, ZelBuffer& out)
        : m_peer(p), m_header(h), m_crc(crc), m_out(out)
    {
    }
    int SendChunk(const uint8_t* chunk, int32_t length, int32_t index, bool last) override
    {
        m_header.serial = InterlockedIncrement(&m_peer->frameCounter);
        m_header.chunkIndex = index;
        m_header.lastChunk = last ? 1 : 0;
        ZelBuildFrame(chunk, length, m_header, m_crc, m_out);
        return 1;
    }

private:
    ZelPeer* m_peer;
    ZelFrameHeader m_header;
    bool m_crc;
    ZelBuffer& m_out;
};

}  // namespace

std::string MakePeerKey(const char* host, int port)
{
    char key[160];
    std::snprintf(key, sizeof(key), "%.127s:%d", host ? host : "", port);
    return key;
}

int ResolveSockAddr(const char* host, int port, SOCKADDR_IN* address)
{
    char name[128];
    CopyString(0, name, host ? host : "", 127);
    name[127] = '\0';
    std::memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<u_short>(port));
    if (name[0] == '\0') {
        address->sin_addr.s_addr = htonl(INADDR_ANY);
        return 1;
    }
    unsigned long dotted = inet_addr(name);
    if (dotted == INADDR_NONE) {
        hostent* entry = gethostbyname(name);
        if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr ||
            entry->h_length != 4) {
            WSASetLastError(WSAEINVAL);
            return 0;
        }
        std::memcpy(&dotted, entry->h_addr_list[0], 4);
    }
    address->sin_addr.s_addr = dotted;
    return 1;
}

int GetSocketConnectTime(SOCKET socket)
{
    if (socket == INVALID_SOCKET || socket == 0)
        return -1;
    uint32_t flags = 0;
    if (!GetWindowsVersionFlags(&flags) || flags < 0x10)
        return 1;
    DWORD seconds = 0;
    int size = sizeof(seconds);
    if (getsockopt(socket, SOL_SOCKET, 0x700C /* SO_CONNECT_TIME */, reinterpret_cast<char*>(&seconds), &size) == 0)
        return seconds == 0xFFFFFFFFu ? -1 : static_cast<int>(seconds);
    // Where the option is not offered, a socket with a peer address is connected.
    const int error = WSAGetLastError();
    if (error == WSAENOPROTOOPT || error == WSAEINVAL) {
        SOCKADDR_IN peer;
        int length = sizeof(peer);
        if (getpeername(socket, reinterpret_cast<SOCKADDR*>(&peer), &length) == 0)
            return 0;
    }
    return -1;
}

int IsSocketConnected(SOCKET socket) { return GetSocketConnectTime(socket) != -1 ? 1 : 0; }

int RegisterSocketWindowClass()
{
    WNDCLASSA wc = {};
    wc.style = 0;
    wc.lpfnWndProc = SocketWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kZelSocketWindowClass;
    if (RegisterClassA(&wc) != 0)
        return 1;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

void UnregisterSocketWindowClass() { UnregisterClassA(kZelSocketWindowClass, GetModuleHandleA(nullptr)); }

int32_t NextConnectionId()
{
    LONG id = InterlockedIncrement(&g_connectionCounter);
    if (id == 0)  // after wrapping: 0 means "no connection"
        id = InterlockedIncrement(&g_connectionCounter);
    return id;
}

CZelConnection::CZelConnection(const uint8_t* key, int32_t keyBits, int32_t encryptFlags, int32_t compressFlags,
                               int32_t crcFlag, int32_t maxChunk)
    : m_socket(INVALID_SOCKET), m_connectionId(0), m_security{key, keyBits, encryptFlags, compressFlags},
      m_crcFlag(crcFlag), m_maxChunk(maxChunk), m_waitGreeting(0),
      m_notifyWindow(nullptr), m_notifyThreadId(0), m_thread(nullptr), m_stopEvent(nullptr),
      m_writableEvent(nullptr), m_socketWindow(nullptr), m_readyEvent(nullptr), m_closedEvent(nullptr),
      m_peerClosed(0), m_connected(0), m_bytesRead(0), m_readEvents(0), m_brokenReads(0), m_undecodable(0), m_busy(0), m_threadId(0)
{
    PrepareRoundKeys();
}

CZelConnection::~CZelConnection()
{
    // A socket thread must not outlive the object it works on (a connection that is still open at
    // program exit, for instance): stop it first.
    if (m_thread != nullptr)
        Close();
    ZelAutoLock lock(m_peerLock);
    for (auto& entry : m_peers)
        DeletePeer(entry.second);
    m_peers.clear();
}

int CZelConnection::Connect(const char* host, int port, int connectTimeoutSeconds, HWND notifyWindow,
                            DWORD notifyThreadId, int waitGreeting, const void* greeting, int greetingLength,
                            int greetingTimeoutMs, int socketKind)
{
    SOCKET s = CreateSocket(socketKind);
    if (s == INVALID_SOCKET)
        return 0;
    return Open(s, notifyWindow, notifyThreadId, waitGreeting, greeting, greetingLength, greetingTimeoutMs, host,
                port, connectTimeoutSeconds, 0);
}

int CZelConnection::Attach(SOCKET socket, HWND notifyWindow, DWORD notifyThreadId, int waitGreeting,
                           const void* greeting, int greetingLength, int greetingTimeoutMs, const char* host, int port,
                           int connectTimeoutSeconds)
{
    return Open(socket, notifyWindow, notifyThreadId, waitGreeting, greeting, greetingLength, greetingTimeoutMs, host,
                port, connectTimeoutSeconds, 1);
}

int CZelConnection::Open(SOCKET socket, HWND notifyWindow, DWORD notifyThreadId, int waitGreeting,
                         const void* greeting, int greetingLength, int greetingTimeoutMs, const char* host, int port,
                         int connectTimeoutSeconds, int attached)
{
    if (m_stopEvent != nullptr || m_thread != nullptr)
        Close();  // a connection is opened once at a time
    m_notifyWindow = notifyWindow;
    m_notifyThreadId = notifyThreadId;
    m_waitGreeting = waitGreeting;
    m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_writableEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_readyEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_closedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    InterlockedExchange(&m_peerClosed, 0);
    InterlockedExchange(&m_connected, 0);
    m_brokenReads = 0;
    m_undecodable = 0;
    m_socket = socket;
    SetConnectionId(NextConnectionId());
    if (!m_stopEvent || !m_writableEvent || !m_readyEvent || !m_closedEvent) {
        Close();
        return 0;
    }
    if (!ConnectSocket(host, port, connectTimeoutSeconds, attached) || !AddPeer(host, port)) {
        Close();
        return 0;
    }
    InterlockedExchange(&m_connected, IsSocketConnected(m_socket));
    // Each request is sent and its reply waited for: without this, a small message sent while the
    // last one is still unacknowledged would wait for the peer's delayed acknowledgement.
    BOOL noDelay = TRUE;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    if (waitGreeting == 0 && !SendRaw(greeting, greetingLength, host, port)) {
        Close();
        return 0;
    }
    m_thread = CreateThread(nullptr, 0, ThreadStart, this, 0, &m_threadId);
    if (m_thread == nullptr || !WaitThreadReady(m_threadId)) {
        Close();
        return 0;
    }
    if (waitGreeting != 0 && !WaitPeerEvent(greetingTimeoutMs, host, port)) {
        Close();
        return 0;
    }
    return 1;
}

void CZelConnection::CloseEvents()
{
    InterlockedExchange(&m_peerClosed, 0);
    for (HANDLE* h : {&m_writableEvent, &m_stopEvent, &m_readyEvent, &m_closedEvent}) {
        if (*h)
            CloseHandle(*h);
        *h = nullptr;
    }
}

void CZelConnection::Close()
{
    if (m_stopEvent)
        SetEvent(m_stopEvent);
    bool threadEnded = true;
    if (m_thread) {
        threadEnded = false;
        if (GetCurrentThreadId() != m_threadId) {
            // The socket thread never blocks on the network; 200 ms is its usual time to end.
            // Freeing the peers under a thread that still runs would pull buffers from under it,
            // so a late thread gets up to three seconds more before the peers are given up.
            for (int waited = 0; waited < 3200 && !threadEnded; waited += 50) {
                PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
                threadEnded = WaitForSingleObject(m_thread, 50) == WAIT_OBJECT_0;
            }
        } else {
            PostQuitMessage(0);
        }
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_threadId = 0;
    }
    InterlockedExchange(&m_connected, 0);
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    SetConnectionId(0);
    m_bytesRead = 0;
    m_readEvents = 0;
    MarkPeersClosed();
    for (int i = 0; i < 30 && InterlockedCompareExchange(&m_busy, 0, 0) >= 1; ++i)
        Sleep(100);
    const bool idle = InterlockedCompareExchange(&m_busy, 0, 0) < 1;
    // Events are closed once no sender can still be waiting on them.
    if (idle)
        CloseEvents();
    if (threadEnded && idle) {
        FreePeers();
    } else {
        ZelLog::Printf("connection closed while still in use; its buffers are left in place");
        ZelAutoLock lock(m_peerLock);
        m_peers.clear();  // left to the thread or senders that still hold them
    }
    InterlockedExchange(&m_busy, 0);
}

SOCKET CZelConnection::GetSocket() { return m_socket; }

int32_t CZelConnection::GetConnectionId() { return InterlockedCompareExchange(&m_connectionId, 0, 0); }

void CZelConnection::SetConnectionId(int32_t id) { InterlockedExchange(&m_connectionId, id); }

int CZelConnection::IsConnected()
{
    return m_socket != INVALID_SOCKET && m_socket != 0 && InterlockedCompareExchange(&m_connected, 0, 0) ? 1 : 0;
}

int CZelConnection::SetSecurity(const uint8_t* key, int32_t keyBits, int32_t encryptFlags, int32_t compressFlags)
{
    m_security = ZelSecurity{key, keyBits, encryptFlags, compressFlags};
    PrepareRoundKeys();
    return 1;
}

void CZelConnection::PrepareRoundKeys()
{
    // Every message's layers use the key expanded here; a key that cannot be expanded is left to
    // fail in each pass as before.
    if (m_security.key && m_roundKeys.SetKey(m_security.key, m_security.keyBits))
        m_security.roundKeys = &m_roundKeys;
}

void CZelConnection::MarkPeersClosed()
{
    ZelAutoLock lock(m_peerLock);
    for (auto& entry : m_peers)
        if (entry.second)
            InterlockedIncrement(&entry.second->closingMark);
}

void CZelConnection::FreePeers()
{
    ZelAutoLock lock(m_peerLock);
    for (auto& entry : m_peers)
        DeletePeer(entry.second);
    m_peers.clear();
}

int CZelConnection::AddPeer(const char* host, int port)
{
    ZelAutoLock lock(m_peerLock);
    const std::string key = MakePeerKey(host, port);
    auto it = m_peers.find(key);
    if (it != m_peers.end()) {
        DeletePeer(it->second);
        m_peers.erase(it);
    }
    ZelPeer* peer = new ZelPeer;
    peer->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (peer->event == nullptr) {
        delete peer;
        return 0;
    }
    SetPeer(host, port, peer);
    return 1;
}

ZelPeer* CZelConnection::FindPeer(const char* host, int port, std::string* keyOut)
{
    ZelAutoLock lock(m_peerLock);
    const std::string key = MakePeerKey(host, port);
    auto it = m_peers.find(key);
    if (it == m_peers.end())
        return nullptr;
    if (keyOut)
        *keyOut = key;
    return it->second;
}

ZelPeer* CZelConnection::GetFirstPeer(std::string* keyOut)
{
    ZelAutoLock lock(m_peerLock);
    if (m_peers.empty())
        return nullptr;
    if (keyOut)
        *keyOut = m_peers.begin()->first;
    return m_peers.begin()->second;
}

void CZelConnection::SetPeer(const char* host, int port, ZelPeer* peer)
{
    ZelAutoLock lock(m_peerLock);
    m_peers[MakePeerKey(host, port)] = peer;
}

SOCKET CZelConnection::CreateSocket(int kind) { return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }

int CZelConnection::ConnectSocket(const char* host, int port, int timeoutSeconds, int attached)
{
    if (attached) {
        // A socket handed over by an asynchronous owner (the proxy socket) is still non-blocking;
        // the greeting goes out before the socket thread exists, so nothing would wake a send
        // that had to wait. Blocking again until the thread selects its own events.
        u_long blocking = 0;
        ioctlsocket(m_socket, FIONBIO, &blocking);
        return 1;
    }
    SOCKADDR_IN address;
    if (!ResolveSockAddr(host, port, &address))
        return 0;
    // The attempt runs non-blocking so that the time-out bounds it; a refusal ends it at once.
    u_long nonBlocking = 1;
    if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        return 0;
    int ok = 0;
    if (connect(m_socket, reinterpret_cast<SOCKADDR*>(&address), sizeof(address)) == 0) {
        ok = 1;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(m_socket, &writable);
        FD_SET(m_socket, &failed);
        timeval wait = {timeoutSeconds > 0 ? timeoutSeconds : 0, 0};
        if (select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(m_socket, &writable)) {
            int error = 0;
            int size = sizeof(error);
            ok = getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
        }
    }
    u_long blocking = 0;
    ioctlsocket(m_socket, FIONBIO, &blocking);
    return ok;
}

int CZelConnection::BindSocket(const char* host, int port)
{
    SOCKADDR_IN address;
    if (!ResolveSockAddr(host, port, &address))
        return 0;
    return bind(m_socket, reinterpret_cast<SOCKADDR*>(&address), sizeof(address)) == 0 ? 1 : 0;
}

HWND CZelConnection::CreateSocketWindow()
{
    // A message-only window: it never shows and needs no desktop.
    return CreateWindowExA(0, kZelSocketWindowClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

int CZelConnection::WaitThreadReady(DWORD threadId)
{
    // The socket thread sets the ready event itself as soon as its window exists and the
    // socket's events are selected, so the wait ends the moment the thread is there (rather
    // than at the next of a series of fixed sleeps). It ends at once when the connection is
    // closed or the thread ends without getting ready, and gives up after about five seconds.
    if (m_thread == nullptr)
        return 0;
    HANDLE readyStopEnded[3] = {m_readyEvent, m_stopEvent, m_thread};
    if (WaitForMultipleObjects(3, readyStopEnded, FALSE, kThreadReadyMs) != WAIT_OBJECT_0)
        return 0;
    // The ready probe still goes to the thread's queue, as the loop expects it.
    PostThreadMessageA(threadId, ZEL_WM_THREAD_READY, 0, 0);
    return 1;
}

DWORD WINAPI CZelConnection::ThreadStart(void* self) { return static_cast<CZelConnection*>(self)->ThreadLoop(); }

DWORD CZelConnection::ThreadLoop()
{
    HWND window = CreateSocketWindow();
    if (window == nullptr)
        return 0;
    m_socketWindow = window;
    if (WSAAsyncSelect(m_socket, window, ZEL_WM_SOCKET_EVENT, FD_READ | FD_WRITE | FD_CLOSE) == SOCKET_ERROR) {
        DestroyWindow(window);
        m_socketWindow = nullptr;
        return 0;
    }
    // The window (and with it the message queue) exists and the events are selected: ready.
    SetEvent(m_readyEvent);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == ZEL_WM_THREAD_READY) {
            SetEvent(m_readyEvent);
        } else if (msg.message == ZEL_WM_SOCKET_EVENT && msg.hwnd == window) {
            if (WSAGETSELECTERROR(msg.lParam) != 0) {
                OnError();
            } else {
                switch (WSAGETSELECTEVENT(msg.lParam)) {
                case FD_READ:
                    if (!OnRead())
                        OnError();
                    break;
                case FD_WRITE: OnWrite(); break;
                case FD_CLOSE:
                    // What the peer sent before it closed is still read (a reply among it); then
                    // every wait for a reply ends at once.
                    if (GetReadSize() > 0 && !OnRead())
                        OnError();
                    MarkPeerClosed();
                    OnClose();
                    break;
                default: break;
                }
            }
            continue;
        }
        DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    m_socketWindow = nullptr;
    return 0;
}

int CZelConnection::ValidateFrame(uint8_t* frame, int32_t n, ZelPeer* peer)
{
    return ZelValidateFrame(frame, n, m_maxChunk);
}

int CZelConnection::ProcessFrame(uint8_t* frame, int32_t n, ZelPeer* peer)
{
    PeerHooks hooks(this, peer);
    return ZelProcessFrame(frame, n, peer->assembly, hooks);
}

int CZelConnection::PostDelivery(ZelConnHeader* header, ZelRequest* record)
{
    // The receiver follows the pointers only when it finds the header registered here, so a
    // delivery message that another process posts is never followed.
    RegisterPostedBlock(header);
    BOOL posted = FALSE;
    if (m_notifyWindow)
        posted = PostMessageA(m_notifyWindow, ZEL_WM_DELIVERY, reinterpret_cast<WPARAM>(header),
                              reinterpret_cast<LPARAM>(record));
    else if (m_notifyThreadId)
        posted = PostThreadMessageA(m_notifyThreadId, ZEL_WM_DELIVERY, reinterpret_cast<WPARAM>(header),
                                    reinterpret_cast<LPARAM>(record));
    if (!posted) {
        TakePostedBlock(header);
        FreeZelDelivery(header, record);
    }
    return 1;
}

int CZelConnection::DeliverRequest(const uint8_t* bytes, int32_t length, ZelPeer* peer)
{
    ZelConnHeader* header = nullptr;
    ZelRequest* record = nullptr;
    if (!DecodeMessage(bytes, length, &header, &record, m_security, m_maxChunk)) {
        // A peer that sends nothing else must not fill the log: the first few of a run are
        // written, the rest counted.
        if (++m_undecodable <= kLoggedInARun)
            ZelLog::Printf("undecodable message from the peer dropped (%d bytes)", static_cast<int>(length));
        return 0;
    }
    if (m_undecodable > kLoggedInARun)
        ZelLog::Printf("%d more undecodable messages from the peer were dropped", m_undecodable - kLoggedInARun);
    m_undecodable = 0;
    return PostDelivery(header, record);
}

int CZelConnection::DeliverReply(const uint8_t* bytes, int32_t length, ZelPeer* peer)
{
    ZelConnHeader* header = nullptr;
    ZelRequest* record = nullptr;
    if (!DecodeMessage(bytes, length, &header, &record, m_security, m_maxChunk))
        return 0;
    std::free(header);
    {
        ZelAutoLock lock(peer->replyLock);
        FreeZelRequestData(&peer->reply);
        CopyZelRequest(&peer->reply, record);
    }
    FreeZelDelivery(nullptr, record);
    ResetReply(0, peer);
    SetEvent(peer->event);
    return 1;
}

int CZelConnection::PostNotice(int32_t code)
{
    if (m_notifyWindow == nullptr && m_notifyThreadId == 0)
        return 1;
    ZelConnHeader* header = static_cast<ZelConnHeader*>(std::calloc(1, sizeof(ZelConnHeader)));
    ZelRequest* record = static_cast<ZelRequest*>(std::calloc(1, sizeof(ZelRequest)));
    if (header == nullptr || record == nullptr) {
        FreeZelDelivery(header, record);
        return 1;
    }
    header->socket = static_cast<int32_t>(m_socket);
    header->connectionId = GetConnectionId();
    record->header[1] = code;
    return PostDelivery(header, record);
}

int CZelConnection::OnError() { return PostNotice(ZEL_NOTICE_ERROR); }

int CZelConnection::OnBrokenRead(ZelPeer* peer)
{
    ++m_brokenReads;
    int32_t awaited = 0;
    if (peer && InterlockedCompareExchange(&m_replyWaits, 0, 0) > 0)
        GetReplyState(&awaited, nullptr, peer);
    if (m_brokenReads <= kLoggedInARun || awaited)
        ZelLog::Printf("broken frame stream from the peer: error notice posted");
    if (m_brokenReads < kBrokenReadsToClose && !awaited)
        return 0;
    // The stream has stayed broken for read after read, or broke while a reply is awaited: nothing
    // good can come of it any more. The connection stops reading and ends like one that the peer
    // closed (a wait for the reply ends at once); the owner closes it.
    if (awaited)
        ZelLog::Printf("the peer's frame stream broke while its reply to %d was awaited: connection closed", awaited);
    else
        ZelLog::Printf("the peer's frame stream stayed broken for %d reads: connection closed", m_brokenReads);
    WSAAsyncSelect(m_socket, m_socketWindow, 0, 0);
    shutdown(m_socket, SD_BOTH);
    MarkPeerClosed();
    MarkPeersClosed();
    OnClose();
    return 1;  // the closed notice stands for this read's error notice
}

void CZelConnection::MarkPeerClosed()
{
    InterlockedExchange(&m_peerClosed, 1);
    SetEvent(m_closedEvent);
}

int CZelConnection::PeerClosed() { return InterlockedCompareExchange(&m_peerClosed, 0, 0) ? 1 : 0; }

int CZelConnection::OnClose() { return PostNotice(ZEL_NOTICE_CLOSED); }

int CZelConnection::OnRead()
{
    if (m_readEvents < INT32_MAX)
        ++m_readEvents;
    ZelPeerMap peers;
    // A running total: it wraps after 4 GB like any 32-bit counter.
    m_bytesRead = static_cast<int32_t>(static_cast<uint32_t>(m_bytesRead) + static_cast<uint32_t>(ReadAll(peers)));
    for (auto& entry : peers) {
        ZelPeer* peer = entry.second;
        if (peer == nullptr)
            continue;
        if (m_readEvents == 1 && OnFirstData(peer)) {
            peer->assembly.receive.Clear();
            continue;
        }
        PeerHooks steps(this, peer);
        if (!ZelCutFrames(peer->assembly.receive, steps, m_maxChunk)) {
            // A length word out of range leaves nothing that could ever be cut into frames: those
            // bytes are dropped rather than kept and added to for as long as the peer sends.
            ZelBuffer& in = peer->assembly.receive;
            if (in.GetSize() >= 4) {
                const int32_t n = ZelGetInt(in.GetAt(0));
                if (n <= 0 || n > m_maxChunk + ZEL_FRAME_OVERHEAD)
                    in.Clear();
            }
            return OnBrokenRead(peer);
        }
    }
    if (m_brokenReads > kLoggedInARun)
        ZelLog::Printf("%d more broken reads from the peer were not logged", m_brokenReads - kLoggedInARun);
    m_brokenReads = 0;
    return 1;
}

int CZelConnection::OnWrite()
{
    SetEvent(m_writableEvent);
    return 1;
}

int CZelConnection::SendChunked(ZelBuffer& chunks, int32_t wantReply, int32_t crcFlag, const char* host, int port)
{
    ZelPeer* peer = FindPeer(host, port, nullptr);
    if (peer == nullptr)
        peer = GetFirstPeer(nullptr);
    if (peer == nullptr || InterlockedCompareExchange(&peer->closingMark, 0, 0) > 0)
        return 0;
    if (m_socket == INVALID_SOCKET || m_socket == 0 || !IsConnected())
        return 0;
    ZelFrameHeader header = {};
    header.type = ZEL_FRAME_REQUEST;
    header.wantReply = wantReply;
    header.context = 0;
    header.sequence = InterlockedIncrement(&peer->messageCounter);
    if (wantReply) {
        // Under the assembly lock, which the socket thread holds while it hands a reply over: a
        // late reply to an earlier request either lands before this (and its signal is cleared
        // here) or meets the new awaited sequence and is ignored. It can never wake this request.
        ZelAutoLock lock(peer->assemblyLock);
        ResetReply(header.sequence, peer);
        if (peer->eventMaySet) {
            ResetEvent(peer->event);
            peer->eventMaySet = false;
        }
    }
    // Every frame of the message in one buffer, sent with one call: the bytes are those of the
    // frames sent one by one, but each send is a call into the system (under Wine, into the Wine
    // server), and a message of many frames made as many.
    ZelAutoLock sending(m_sendLock);
    ZelBuffer& frames = m_send.frames;
    frames.Truncate(0);
    frames.Reserve(ZelFramesSize(chunks));
    FrameCollector collector(peer, header, crcFlag == 1 || m_crcFlag != 0, frames);
    // A broken chunk record ends the message there; the frames before it still go, as they would
    // have gone one by one.
    const int walked = ZelWalkChunks(chunks, collector);
    const int32_t bytes = frames.GetSize();
    if (bytes > 0 && SendAll(frames, host, port) != bytes)
        return 0;
    return walked;
}

int CZelConnection::SendFrame(const uint8_t* chunk, int32_t length, const ZelFrameHeader& header, int32_t crcFlag,
                              const char* host, int port)
{
    if (m_socket == INVALID_SOCKET || m_socket == 0 || !IsConnected())
        return 0;
    ZelBuffer frame;
    ZelBuildFrame(chunk, length, header, crcFlag == 1 || m_crcFlag != 0, frame);
    return SendAll(frame, host, port) == length + ZEL_FRAME_OVERHEAD + 4 ? 1 : 0;
}

int CZelConnection::SendRaw(const void* bytes, int32_t length, const char* host, int port)
{
    if (m_socket == INVALID_SOCKET || m_socket == 0 || !IsConnected() || length < 0 || (length > 0 && !bytes))
        return 0;
    ZelBuffer raw;
    ZelBuildGreeting(bytes, length, raw);
    return SendAll(raw, host, port) == length + 4 ? 1 : 0;
}

int CZelConnection::Receive(SOCKET socket, void* buffer, int size, std::string* host, int* port)
{
    return recv(socket, static_cast<char*>(buffer), size, 0);
}

int CZelConnection::Send(SOCKET socket, const void* bytes, int length, const char* host, int port)
{
    return send(socket, static_cast<const char*>(bytes), length, 0);
}

int CZelConnection::ReadAll(ZelPeerMap& peers)
{
    int total = 0;
    while (GetReadSize() > 0 && total < kMaxReadPerEvent) {
        const int size = GetReadSize();
        uint8_t* block = new uint8_t[size];
        std::string host;
        int port = 0;
        const int got = Receive(m_socket, block, size, &host, &port);
        if (got <= 0) {
            delete[] block;
            break;
        }
        total += got;
        std::string key;
        ZelPeer* peer = FindPeer(host.c_str(), port, &key);
        if (peer == nullptr)
            peer = GetFirstPeer(&key);
        if (peer != nullptr) {
            if (!OnRawData(peer, block, got))
                ZelAppendGrowing(peer->assembly.receive, block, got);
            peers[key] = peer;
        }
        delete[] block;
        // A short read took everything the socket held: asking again would only hear that it
        // would block (each call costs a trip through the Wine server). Bytes that arrive later
        // bring their own read event.
        if (got < size)
            break;
    }
    return total;
}

int CZelConnection::SendAll(ZelBuffer& buffer, const char* host, int port)
{
    if (buffer.GetSize() == 0)
        return 0;
    int total = 0;
    while (buffer.GetSize() > 0) {
        const int sent = Send(m_socket, buffer.GetAt(0), buffer.GetSize(), host, port);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                break;
            HANDLE events[2] = {m_stopEvent, m_writableEvent};
            if (!m_stopEvent || !m_writableEvent || WaitForMultipleObjects(2, events, FALSE, 1000) != WAIT_OBJECT_0 + 1)
                break;
            continue;
        }
        total += sent;
        buffer.DropFront(sent);
    }
    return total;
}

int CZelConnection::GetReadSize() { return 4096; }

int CZelConnection::OnRawData(ZelPeer* peer, const uint8_t* bytes, int length) { return 0; }

void CZelConnection::ResetReply(int32_t sequence, ZelPeer* peer)
{
    ZelAutoLock lock(peer->assemblyLock);
    ResetReplyState(peer->assembly, sequence);
}

void CZelConnection::GetReplyState(int32_t* awaited, int32_t* chunks, ZelPeer* peer)
{
    ZelAutoLock lock(peer->assemblyLock);
    if (awaited)
        *awaited = peer->assembly.awaitedSeq;
    if (chunks)
        *chunks = peer->assembly.replyChunks;
}

void CZelConnection::AppendChunk(ZelBuffer& buffer, const uint8_t* frame, ZelPeer* peer)
{
    ZelAppendChunk(buffer, frame, static_cast<int32_t>(m_socket), GetConnectionId());
}

int CZelConnection::WaitPeerEvent(int timeoutMs, const char* host, int port)
{
    ZelPeer* peer = FindPeer(host, port, nullptr);
    if (peer == nullptr)
        return 0;
    // The event resets itself as the wait takes it.
    return WaitForSingleObject(peer->event, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0 ? 1 : 0;
}

int CZelConnection::OnFirstData(ZelPeer* peer)
{
    if (m_waitGreeting == 0)
        return 0;
    SetEvent(peer->event);
    return 1;
}

int CZelConnection::Compose(ZelBuffer& message, ZelBuffer& chunks, int32_t maxChunk)
{
    return ComposeMessage(message, chunks, maxChunk);
}

int CZelConnection::Decompose(ZelBuffer& chunks, ZelBuffer& message, int32_t maxChunk)
{
    return DecomposeMessage(chunks, message, maxChunk);
}

void CZelConnection::SendBuffers::Trim()
{
    // Room for the longest message that the client sends in play (64 KB of record) in every block.
    constexpr int32_t kKept = 96 * 1024;
    for (ZelBuffer* b : {&message, &spare, &chunks, &frames}) {
        b->Truncate(0);
        if (b->GetCapacity() > kKept) {
            ZelBuffer released;
            b->Swap(released);
        }
    }
}

int CZelConnection::SendRequest(const int32_t* context, const ZelRequest* request, ZelRequest* reply, int* timedOut,
                                int timeoutMs, int32_t encryptFlags, int32_t compressFlags, int32_t crcFlag,
                                const char* host, int port)
{
    ZelBusyGuard busy(&m_busy);
    // Every failure but a wait that ends without the reply reports 0 here, so set it first.
    if (timedOut)
        *timedOut = 0;
    ZelPeer* peer = FindPeer(host, port, nullptr);
    if (peer == nullptr)
        peer = GetFirstPeer(nullptr);
    if (peer == nullptr || InterlockedCompareExchange(&peer->closingMark, 0, 0) > 0 || PeerClosed())
        return 0;
    if (request == nullptr)
        return 0;
    const int32_t wantReply = context ? context[2] : 0;
    // From the request's sending to the end of its wait a reply is awaited (a stream that breaks
    // meanwhile ends the wait).
    ZelBusyGuard waiting(wantReply ? &m_replyWaits : nullptr);
    {
        // The connection's own blocks, held until the frames are out (not during the wait).
        ZelAutoLock sending(m_sendLock);
        ZelBuffer& message = m_send.message;
        const bool sent = [&] {
            if (!SerializeZelRequest(*request, message))
                return false;
            // Flags of 0 mean the connection's own.
            ZelSecurity security = m_security;
            if (encryptFlags)
                security.encryptFlags = encryptFlags;
            if (compressFlags)
                security.compressFlags = compressFlags;
            ZelPacketCodec codec(security);
            codec.SetSpare(&m_send.spare);
            if (!codec.Process(message, ZEL_DIR_FORWARD) || Compose(message, m_send.chunks, m_maxChunk) < 0)
                return false;
            // A late reply's signal is cleared by SendChunked, under the assembly lock.
            return SendChunked(m_send.chunks, wantReply ? 1 : 0, crcFlag, host, port) != 0;
        }();
        m_send.Trim();
        if (!sent)
            return 0;
    }
    if (!wantReply)
        return 1;
    // The reply comes before the peer's close when both are there: it was read first.
    HANDLE events[3] = {m_stopEvent, peer->event, m_closedEvent};
    const DWORD waited = WaitForMultipleObjects(3, events, FALSE, static_cast<DWORD>(timeoutMs));
    // Only a wait that took the reply event has cleared it; after any other, a reply may still
    // come and set it.
    if (waited != WAIT_OBJECT_0 + 1)
        peer->eventMaySet = true;
    if (waited == WAIT_OBJECT_0 + 2)
        return 0;  // the peer closed the connection: no reply will come
    if (waited != WAIT_OBJECT_0 + 1) {
        if (timedOut)
            *timedOut = 1;
        return 0;
    }
    ZelAutoLock lock(peer->replyLock);
    if (reply)
        CopyZelRequest(reply, &peer->reply);
    FreeZelRequestData(&peer->reply);
    return 1;
}
