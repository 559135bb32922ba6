// The stand-in server's side of one client connection: reads the greeting, checks and reassembles
// the frames (CRC, chunks), undoes the AES layer, hands each request to OnRequest, and sends
// replies and notifications the same way back. Every event is a line of the server log.
// The same link serves the client's side of a connection (the referee's robots): it sends the
// greeting and requests, and takes replies (OnReply) and notifications (OnRequest).
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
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
// The log appended to the file (an empty path keeps standard error); false, said on standard
// error, when the file cannot be opened.
bool OpenServerLog(const std::string& path);
// Whether the command line asks for the options' list (--help or -h).
bool AsksForHelp(int argc, char** argv);
// Wall-clock milliseconds since 1970 (the stamps that the benchmark compares with the hall's).
long long UnixMs();
// The options of the server's connections that every mode of the server has.
struct LinkOptions {
    int port = 0;                // 0: any free one
    std::string portFile;        // where the port is written
    uint8_t key[16];             // the packet key (the built-in key unless told)
    int major, minor;            // the version it answers (the client's unless told)
    std::string log;             // empty: standard error
    int maxSeconds = 60;         // it ends after so long whatever happens

    LinkOptions();
};
// Takes the option `a` when it is one of those, its value from value(): 1 taken, 0 not one of
// them, -1 taken with a bad value.
int TakeLinkOption(const std::string& a, const std::function<const char*()>& value, LinkOptions& o);

// A listening socket on 127.0.0.1 (port 0: any free one, written to *actualPort); -1 on failure.
int ListenOnLoopback(int port, int* actualPort);
// Writes the port into the file (nothing for an empty path).
void WritePortFile(const std::string& path, int port);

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

    // The client's side: sends the greeting and expects none.
    void BeClient();
    // A request of the client's side; its reply comes to OnReply with the same sequence.
    void SendRequest(int32_t code, int32_t sequence, bool wantReply, const void* data, int32_t length);

protected:
    virtual void OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& request) = 0;
    virtual void OnGreeting() {}
    // Called after every wait for input (at least every IdleWaitMs): what the server does on
    // its own time (a scripted game's next steps).
    virtual void OnIdle() {}
    virtual int IdleWaitMs() { return 500; }
    virtual void OnReply(int32_t sequence, const ZelRequest& reply) {}

private:
    bool OnFrame(uint8_t* frame, int32_t n);
    void SendMessage(int32_t type, int32_t code, int32_t sequence, bool wantReply, const void* data, int32_t length);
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
    bool m_client = false;
};
