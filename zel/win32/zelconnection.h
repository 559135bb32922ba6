// The library's TCP connection: opened and used from the owning thread, read by a socket thread
// of its own that receives the socket's events in a hidden window, cuts frames, reassembles
// messages and delivers them (message 0x7E9) or hands replies to the waiting request.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>

#include "zel/zelaes.h"
#include "zel/zelframe.h"
#include "zel/zellayers.h"

const UINT ZEL_WM_DELIVERY = 0x7E9;      // wParam ZelConnHeader*, lParam ZelRequest* (receiver frees;
                                          // the header is registered, zel/zelposted.h)
const UINT ZEL_WM_SOCKET_EVENT = 0x2B11; // asynchronous socket events of the socket thread
const UINT ZEL_WM_THREAD_READY = 0x2B12; // ready probe posted to the socket thread
const DWORD kThreadReadyMs = 5100;       // longest wait for the socket thread to get ready
extern const char kZelSocketWindowClass[];  // "Zel Socket Window"

// Argument values of Connect, Attach and SendRequest.
constexpr int kZelSendGreeting = 0;          // waitGreeting: send our greeting at once
constexpr int kZelWaitGreeting = 1;          // waitGreeting: wait for the peer's greeting first
constexpr int kZelStreamSocket = 0;          // socketKind: a TCP stream
constexpr int32_t kZelConnectionFlags = 0;   // encryption or compression flags: the connection's own
constexpr int32_t kZelFrameCrc = 1;          // crcFlag: each frame carries its CRC-32
constexpr const char* kZelFirstPeer = nullptr;  // host (with port 0): the connection's one peer

// A peer's bad input: how many lines a run of alike faults writes to the log before the rest are
// only counted, and after how many broken reads in a row the connection is ended.
constexpr int32_t kLoggedInARun = 3;
constexpr int32_t kBrokenReadsToClose = 8;

// Owns one critical section.
class ZelLock {
public:
    ZelLock() { InitializeCriticalSection(&m_section); }
    ~ZelLock() { DeleteCriticalSection(&m_section); }
    ZelLock(const ZelLock&) = delete;
    ZelLock& operator=(const ZelLock&) = delete;
    CRITICAL_SECTION* Get() { return &m_section; }

private:
    CRITICAL_SECTION m_section;
};

// Holds a critical section for its scope.
class ZelAutoLock {
public:
    explicit ZelAutoLock(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
    explicit ZelAutoLock(ZelLock& lock) : ZelAutoLock(lock.Get()) {}
    ~ZelAutoLock() { LeaveCriticalSection(m_section); }
    ZelAutoLock(const ZelAutoLock&) = delete;
    ZelAutoLock& operator=(const ZelAutoLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

// Counts one running operation on an interlocked counter for its scope.
class ZelBusyGuard {
public:
    // A null counter counts nothing.
    explicit ZelBusyGuard(volatile LONG* counter) : m_counter(counter)
    {
        if (m_counter)
            InterlockedIncrement(m_counter);
    }
    ~ZelBusyGuard()
    {
        if (m_counter)
            InterlockedDecrement(m_counter);
    }
    ZelBusyGuard(const ZelBusyGuard&) = delete;
    ZelBusyGuard& operator=(const ZelBusyGuard&) = delete;

private:
    volatile LONG* m_counter;
};

// One remote end of a connection.
struct ZelPeer {
    volatile LONG closingMark = 0;  // above 0: no more sends
    // Reply event (greeting event while a greeting is awaited). It resets itself when a wait
    // takes it, so a request that got its reply leaves it clear for the next one; only a wait
    // that ended otherwise (a time-out, a close) can leave a late reply's signal behind, and the
    // next request then clears it before it sends (eventMaySet; the sending thread's own).
    HANDLE event = nullptr;
    bool eventMaySet = false;
    ZelRequest reply = {};          // last complete reply; its data block belongs to the peer
    ZelLock replyLock;
    ZelPeerAssembly assembly;       // receive, request and reply buffers and their state
    ZelLock assemblyLock;           // over the reply buffer and its state
    volatile LONG messageCounter = 0;
    volatile LONG frameCounter = 0;
};

typedef std::map<std::string, ZelPeer*> ZelPeerMap;

class CZelConnection {
public:
    CZelConnection(const uint8_t* key, int32_t keyBits, int32_t encryptFlags, int32_t compressFlags, int32_t crcFlag,
                   int32_t maxChunk);
    virtual ~CZelConnection();
    CZelConnection(const CZelConnection&) = delete;
    CZelConnection& operator=(const CZelConnection&) = delete;

    virtual int Connect(const char* host, int port, int connectTimeoutSeconds, HWND notifyWindow, DWORD notifyThreadId,
                        int waitGreeting, const void* greeting, int greetingLength, int greetingTimeoutMs,
                        int socketKind);
    virtual void Close();
    virtual int Attach(SOCKET socket, HWND notifyWindow, DWORD notifyThreadId, int waitGreeting, const void* greeting,
                       int greetingLength, int greetingTimeoutMs, const char* host, int port,
                       int connectTimeoutSeconds);
    // context: six words {socket, 0, want-reply, 0, 0, 0}; only the third is read. Encryption and
    // compression flags of 0 mean the connection's own. Returns 1 when sent (and, when a reply is
    // wanted, when it arrived in time: the reply record then holds a copy with its own data block,
    // which the caller frees with FreeZelRequestData). timedOut is 1 when the wait for the reply
    // ended by the time-out or by Close; a peer that closes the connection ends the wait at once
    // with 0 and timedOut 0 (PeerClosed is then 1).
    virtual int SendRequest(const int32_t* context, const ZelRequest* request, ZelRequest* reply, int* timedOut,
                            int timeoutMs, int32_t encryptFlags, int32_t compressFlags, int32_t crcFlag,
                            const char* host, int port);
    // The same with the context in the shape of a connection header (its third word, `context`,
    // is the want-reply flag).
    int SendRequest(const ZelConnHeader* context, const ZelRequest* request, ZelRequest* reply, int* timedOut,
                    int timeoutMs, int32_t encryptFlags, int32_t compressFlags, int32_t crcFlag, const char* host,
                    int port)
    {
        return SendRequest(reinterpret_cast<const int32_t*>(context), request, reply, timedOut, timeoutMs, encryptFlags,
                           compressFlags, crcFlag, host, port);
    }
    virtual SOCKET GetSocket();
    virtual int32_t GetConnectionId();
    virtual void SetConnectionId(int32_t id);
    virtual int IsConnected();
    // The packet key (kept by the caller while the connection uses it), its bits, and the flags
    // of the messages' layers.
    virtual int SetSecurity(const uint8_t* key, int32_t keyBits, int32_t encryptFlags, int32_t compressFlags);
    const ZelSecurity& Security() const { return m_security; }
    virtual int Open(SOCKET socket, HWND notifyWindow, DWORD notifyThreadId, int waitGreeting, const void* greeting,
                     int greetingLength, int greetingTimeoutMs, const char* host, int port, int connectTimeoutSeconds,
                     int attached);
    virtual void MarkPeersClosed();
    virtual void FreePeers();
    virtual int AddPeer(const char* host, int port);
    virtual ZelPeer* FindPeer(const char* host, int port, std::string* keyOut);
    virtual ZelPeer* GetFirstPeer(std::string* keyOut);
    virtual void SetPeer(const char* host, int port, ZelPeer* peer);
    virtual SOCKET CreateSocket(int kind);
    virtual int ConnectSocket(const char* host, int port, int timeoutSeconds, int attached);
    virtual int BindSocket(const char* host, int port);
    virtual HWND CreateSocketWindow();
    virtual int WaitThreadReady(DWORD threadId);
    virtual DWORD ThreadLoop();
    virtual int ValidateFrame(uint8_t* frame, int32_t n, ZelPeer* peer);
    virtual int ProcessFrame(uint8_t* frame, int32_t n, ZelPeer* peer);
    virtual int DeliverRequest(const uint8_t* bytes, int32_t length, ZelPeer* peer);
    virtual int DeliverReply(const uint8_t* bytes, int32_t length, ZelPeer* peer);
    virtual int OnError();
    virtual int OnClose();
    // A read of the peer's whose bytes could not be cut into frames: the error notice (the first
    // few of a run logged); after kBrokenReadsToClose such reads in a row, or at once while a
    // request waits for the peer's reply (the reply may be among the broken bytes or stuck behind
    // them, and its wait would only run out), the connection stops reading and ends as if the
    // peer had closed it. 0 when the caller posts the error notice.
    virtual int OnBrokenRead(ZelPeer* peer);
    // 1 once the peer has closed the connection (or it was ended for a stream that stayed
    // broken): requests are refused, and a wait for a reply ends at once.
    int PeerClosed();
    virtual int OnRead();
    virtual int OnWrite();
    virtual int SendChunked(ZelBuffer& chunks, int32_t wantReply, int32_t crcFlag, const char* host, int port);
    virtual int SendFrame(const uint8_t* chunk, int32_t length, const ZelFrameHeader& header, int32_t crcFlag,
                          const char* host, int port);
    virtual int SendRaw(const void* bytes, int32_t length, const char* host, int port);
    virtual int Receive(SOCKET socket, void* buffer, int size, std::string* host, int* port);
    virtual int Send(SOCKET socket, const void* bytes, int length, const char* host, int port);
    virtual int ReadAll(ZelPeerMap& peers);
    virtual int SendAll(ZelBuffer& buffer, const char* host, int port);
    virtual int GetReadSize();
    virtual int OnRawData(ZelPeer* peer, const uint8_t* bytes, int length);
    virtual void ResetReply(int32_t sequence, ZelPeer* peer);
    virtual void GetReplyState(int32_t* awaited, int32_t* chunks, ZelPeer* peer);
    virtual void AppendChunk(ZelBuffer& buffer, const uint8_t* frame, ZelPeer* peer);
    virtual int WaitPeerEvent(int timeoutMs, const char* host, int port);
    virtual int OnFirstData(ZelPeer* peer);
    virtual int Compose(ZelBuffer& message, ZelBuffer& chunks, int32_t maxChunk);
    virtual int Decompose(ZelBuffer& chunks, ZelBuffer& message, int32_t maxChunk);

    // Counters of the socket thread (for diagnostics and tests).
    int32_t BytesRead() const { return m_bytesRead; }
    int32_t ReadEvents() const { return m_readEvents; }
    HWND NotifyWindow() const { return m_notifyWindow; }

private:
    static DWORD WINAPI ThreadStart(void* self);
    int PostDelivery(ZelConnHeader* header, ZelRequest* record);
    int PostNotice(int32_t code);
    void CloseEvents();
    void MarkPeerClosed();
    void PrepareRoundKeys();

    SOCKET m_socket;
    volatile LONG m_connectionId;
    ZelSecurity m_security;
    ZelAes m_roundKeys;  // the packet key, expanded once when it is set
    int32_t m_crcFlag;
    int32_t m_maxChunk;
    int32_t m_waitGreeting;
    HWND m_notifyWindow;
    DWORD m_notifyThreadId;
    HANDLE m_thread;
    HANDLE m_stopEvent;
    HANDLE m_writableEvent;
    HWND m_socketWindow;
    HANDLE m_readyEvent;
    HANDLE m_closedEvent;  // set once the peer has closed (manual reset)
    volatile LONG m_peerClosed;  // the same, read without a call into the system
    // The socket connected when the connection opened. The system's answer (the socket's connect
    // time) stays the same until the socket is closed, which only Close does; under Wine each
    // question is a call into the Wine server, and every request and send asks.
    volatile LONG m_connected;
    int32_t m_bytesRead;
    int32_t m_readEvents;
    int32_t m_brokenReads;  // broken reads in a row (socket thread)
    int32_t m_undecodable;  // undecodable messages in a row (socket thread)
    ZelLock m_peerLock;
    ZelPeerMap m_peers;
    volatile LONG m_busy;
    volatile LONG m_replyWaits = 0;  // requests sent that wait for their reply
    DWORD m_threadId;
    // The blocks a request passes through on its way out (record, layers, chunks, frames), kept
    // from one request to the next under m_sendLock. A block freshly taken from the heap costs a
    // page fault for every page the request writes (under Wine, with the memory given back to the
    // system as the block is freed): for 64 KB, more than the request's wire time.
    struct SendBuffers {
        ZelBuffer message, spare, chunks, frames;
        // A block grown for an unusually long message is given back, not kept for good.
        void Trim();
    };
    ZelLock m_sendLock;
    SendBuffers m_send;
};

// "%s:%d" of host (null counts as empty) and port.
std::string MakePeerKey(const char* host, int port);
// IPv4 address of host (empty: any address; dotted; else by name, first answer) and port.
// 0 with WSAEINVAL when the name does not resolve. Host names are limited to 127 characters.
int ResolveSockAddr(const char* host, int port, SOCKADDR_IN* address);
int IsSocketConnected(SOCKET socket);
// Seconds the socket has been connected; -1 when not connected or for no socket.
int GetSocketConnectTime(SOCKET socket);
int RegisterSocketWindowClass();
void UnregisterSocketWindowClass();
int32_t NextConnectionId();
