// The stand-in server's side of one client connection: reads the greeting, checks and reassembles
// the frames (CRC, chunks), undoes the AES layer, hands each request to OnRequest, and sends
// replies and notifications the same way back. Every event is a line of the server log.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "zel/zelframe.h"
#include "zel/zellayers.h"

// The server log (stderr until set) and one line of it.
void SetServerLog(FILE* file);
void ServerLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Wall-clock milliseconds since 1970 (the stamps that the benchmark compares with the hall's).
long long UnixMs();

class ServerPeer {
public:
    ServerPeer(int fd, const uint8_t key[16]) : m_fd(fd), m_security{key, 128, ZEL_ENCRYPT_AES, 0} {}
    virtual ~ServerPeer() {}

    // Runs until the peer closes, Close is called, or the deadline passes.
    void Run(std::chrono::steady_clock::time_point deadline);
    // Takes bytes as they arrive: the greeting, then frames, each request handed to OnRequest.
    // False when the connection is to end (a broken stream, or Close called).
    bool Feed(const uint8_t* bytes, size_t n);
    void Reply(int32_t sequence, int32_t result, const void* data, int32_t length);
    void Notify(int32_t code, const void* data, int32_t length);
    void Close(const char* why);
    // A little-endian int of the record's data; 0 beyond its end.
    static int32_t Int(const ZelRequest& r, int offset);

    // Raw access for the hostile modes: bytes as they stand, and the frames of one message (every
    // frame gets the next frame serial) without sending them.
    bool SendBytes(const void* bytes, size_t length);
    bool EncodeFrames(const ZelRequest& record, const ZelFrameHeader& header, ZelBuffer& out);
    int32_t NextNotifySequence() { return ++m_notifySequence; }
    bool IsClosed() const { return m_closed; }

protected:
    virtual void OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& request) = 0;
    virtual void OnGreeting() {}
    // Called after every wait for input (at least every IdleWaitMs): what the server does on
    // its own time (a scripted game's next steps).
    virtual void OnIdle() {}
    virtual int IdleWaitMs() { return 500; }

private:
    bool OnFrame(uint8_t* frame, int32_t n);
    void Send(const ZelRequest& record, const ZelFrameHeader& header);

    int m_fd;
    ZelSecurity m_security;
    std::vector<uint8_t> m_in;  // bytes read and not yet taken
    bool m_greeted = false;
    ZelBuffer m_assembly;
    int32_t m_chunk = 0;  // chunk index of the message being assembled, 0 when none
    int32_t m_serial = 0;
    int32_t m_notifySequence = 0;
    bool m_closed = false;
};
