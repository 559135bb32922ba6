/*
 * Carries messages between a socket and the handlers of a derived class. Run polls and reads, Feed
 * cuts the stream into the greeting and whole frames, and OnFrame gathers chunks in m_assembly
 * until a message is complete and can be decoded and handed on. Outgoing messages pass through
 * SendMessage, Send, EncodeFrames and SendBytes. Close merely sets m_closed, which Run and Feed
 * test after the handlers have run. The free functions serve the options, the log and the
 * listening socket.
 */
#include "testbed/server/peerlink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "game/version.h"
#include "zel/zellayers.h"

namespace {
FILE* g_log = nullptr;
}  // namespace

void SetServerLog(FILE* file)
{
    // A file set earlier is not closed here; it stays with whoever opened it.
    g_log = file;
}

void ServerLog(const char* format, ...)
{
    FILE* f = g_log ? g_log : stderr;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    // Flushed at each line, so that a process watching the file sees an event as soon as it is
    // logged.
    fflush(f);
}

LinkOptions::LinkOptions() : major(kClientMajor), minor(kClientMinor) { memcpy(key, kDefaultPacketKey, 16); }

// value() is called inside the matching branch alone, so an option that is not one of these does
// not use up the next argument.
int TakeLinkOption(const std::string& a, const std::function<const char*()>& value, LinkOptions& o)
{
    if (a == "--port") o.port = atoi(value());
    else if (a == "--port-file") o.portFile = value();
    else if (a == "--key") return ParseKeyHex(value(), o.key) ? 1 : -1;
    else if (a == "--version") return sscanf(value(), "%d.%d", &o.major, &o.minor) == 2 ? 1 : -1;
    else if (a == "--log") o.log = value();
    else if (a == "--max-seconds") o.maxSeconds = atoi(value());
    else return 0;
    return 1;
}

bool OpenServerLog(const std::string& path)
{
    if (path.empty()) return true;
    FILE* log = fopen(path.c_str(), "a");
    if (!log) {
        perror(path.c_str());
        return false;
    }
    // Reached after a successful open, so a failure leaves the log where it was.
    SetServerLog(log);
    return true;
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    return false;
}

long long UnixMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each round waits, gives OnIdle its turn, then reads once. The deadline is tested at the top of
// each round, so a long handler can overrun it.
void ServerPeer::Run(std::chrono::steady_clock::time_point deadline)
{
    uint8_t buffer[8192];
    while (!m_closed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ServerLog("deadline");
            return;
        }
        pollfd p = {m_fd, POLLIN, 0};
        const int most = IdleWaitMs();
        // Waits for the shorter of the time left and the idle interval: with 2000 ms left and an
        // interval of 500 it waits 500, with 120 left it waits 120.
        int r = poll(&p, 1, static_cast<int>(left.count() > most ? most : left.count()));
        // Runs after each wait, also when input is ready. It may call Close, hence the test before
        // recv.
        OnIdle();
        if (m_closed)
            return;
        // A time-out or a failed poll, such as one broken off by a signal, just starts the next
        // round.
        if (r <= 0)
            continue;
        ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ServerLog("peer closed");
            return;
        }
        if (!Feed(buffer, static_cast<size_t>(n)))
            return;
    }
}

// Bytes that do not yet make a whole frame stay in m_in for the next call, so the stream may be
// split anywhere.
bool ServerPeer::Feed(const uint8_t* bytes, size_t n)
{
    m_in.insert(m_in.end(), bytes, bytes + n);
    // Frames are taken from the front; the bytes they leave are moved down once at the end.
    size_t at = 0;
    bool open = true;
    while (open && m_in.size() - at >= 4) {
        const uint8_t* p = m_in.data() + at;
        const size_t held = m_in.size() - at;
        // The length does not count its own four bytes: a length of 21 needs 25 bytes held.
        int32_t length = ZelGetInt(p);
        if (!m_greeted) {
            // Tested before waiting for the body, so a senseless length ends the link at once
            // instead of collecting bytes for it.
            if (length < 0 || length > 1024) {
                ServerLog("bad greeting length %d", length);
                return false;
            }
            if (held < 4u + length)
                break;
            std::string greeting(reinterpret_cast<const char*>(p + 4), length);
            // A wrong greeting is logged and the connection goes on; only its length can end it.
            ServerLog("greeting %s len %d %s", greeting.c_str(), length,
                length == kServerGreetingLength && greeting == std::string(kServerGreeting, 21) ? "ok" : "wrong");
            at += 4 + length;
            // Set before OnGreeting, so that whatever follows in the buffer is read as frames.
            m_greeted = true;
            OnGreeting();
            open = !m_closed;
            continue;
        }
        if (length < ZEL_FRAME_SHORT || length > ZEL_MAX_CHUNK_LIMIT + ZEL_FRAME_OVERHEAD) {
            ServerLog("bad frame length %d", length);
            return false;
        }
        if (held < 4u + length)
            break;
        // Copied because OnFrame takes a writable frame, while m_in still holds the bytes behind
        // it.
        std::vector<uint8_t> frame(p, p + 4 + length);
        at += 4 + length;
        open = OnFrame(frame.data() + 4, length) && !m_closed;
    }
    m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(at));
    return open;
}


bool ServerPeer::OnFrame(uint8_t* frame, int32_t n)
{
    // The frame is validated before a header field is read or a chunk kept.
    if (!ZelValidateFrame(frame, n, ZEL_MAX_CHUNK_LIMIT)) {
        ServerLog("frame rejected (length or crc)");
        return false;
    }
    // The shortest frame carries no message. It is accepted without touching the message being
    // assembled.
    if (n == ZEL_FRAME_SHORT)
        return true;
    ZelFrameHeader h;
    ZelLoadFrameHeader(frame, ZEL_FRAME_HEADER, h);
    // Replies are accepted on the client's side alone; a server that gets one ends the connection.
    const bool typeOk = h.type == ZEL_FRAME_REQUEST || (m_client && h.type == ZEL_FRAME_REPLY);
    if (ZelGetInt(frame + ZEL_FRAME_HEADER) != n - ZEL_FRAME_OVERHEAD || !typeOk) {
        ServerLog("frame malformed");
        return false;
    }
    // The chunks of a message come in order, and no message grows past the library's bound.
    if (h.chunkIndex == 1) {
        // Chunk 1 starts afresh and drops a message that was left unfinished.
        m_assembly.Clear();
    } else if (m_chunk == 0 || h.chunkIndex != m_chunk + 1) {
        // Chunk 2 with no message begun, or chunk 3 right after chunk 1, ends up here.
        ServerLog("frame out of order (chunk %d after %d)", h.chunkIndex, m_chunk);
        return false;
    }
    m_chunk = h.chunkIndex;
    if (m_assembly.GetSize() + n > ZEL_MAX_ASSEMBLY) {
        ServerLog("message too long");
        return false;
    }
    ZelAppendChunk(m_assembly, frame, m_fd, 1);
    if (!h.lastChunk)
        return true;
    // Cleared before the handler runs: the next message must begin with chunk 1.
    m_chunk = 0;
    ZelConnHeader* conn = nullptr;
    ZelRequest* record = nullptr;
    if (!DecodeMessage(m_assembly.GetAt(0), m_assembly.GetSize(), &conn, &record, m_security,
                       ZEL_MAX_CHUNK_LIMIT)) {
        ServerLog("message undecodable");
        return false;
    }
    if (h.type == ZEL_FRAME_REPLY) OnReply(h.sequence, *record);
    else OnRequest(h.sequence, h.wantReply, *record);
    // The record is freed as soon as the handler returns, so a handler that needs its data later
    // must copy it.
    FreeZelDelivery(conn, record);
    return true;
}


// With a length of 12, offset 8 reads the last word and offset 9 gives 0.
int32_t ServerPeer::Int(const ZelRequest& r, int offset)
{
    return r.length >= offset + 4 ? ZelGetInt(reinterpret_cast<const uint8_t*>(r.data) + offset) : 0;
}


bool ServerPeer::EncodeFrames(const ZelRequest& record, const ZelFrameHeader& header, ZelBuffer& out)
{
    ZelBuffer chunks;
    if (ZelEncodeMessage(record, m_security, ZEL_MAX_CHUNK_LIMIT, chunks) <= 0 ||
        !ZelBuildMessageFrames(chunks, header, m_serial, true, out)) {
        ServerLog("encode failed");
        return false;
    }
    return true;
}

// send may take a part of the bytes, so the rest is offered again until all are gone. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the process.
bool ServerPeer::SendBytes(const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        ssize_t n = send(m_fd, p, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void ServerPeer::Send(const ZelRequest& record, const ZelFrameHeader& header)
{
    ZelBuffer out;
    if (EncodeFrames(record, header, out))
        SendBytes(out.GetAt(0), static_cast<size_t>(out.GetSize()));
}

void ServerPeer::SendMessage(int32_t type, int32_t code, int32_t sequence, bool wantReply, const void* data,
                             int32_t length)
{
    ZelRequest record = {};
    // The same header word holds the code of a request and the result of a reply.
    record.header[1] = code;
    record.length = length;
    record.data = const_cast<char*>(static_cast<const char*>(data));
    ZelFrameHeader h = {};
    h.type = type;
    h.sequence = sequence;
    h.wantReply = wantReply ? 1 : 0;
    Send(record, h);
}

void ServerPeer::Reply(int32_t sequence, int32_t result, const void* data, int32_t length)
{
    SendMessage(ZEL_FRAME_REPLY, result, sequence, false, data, length);
}

// A notification is a request frame that wants no reply, numbered by a counter of its own that
// begins at 1.
void ServerPeer::Notify(int32_t code, const void* data, int32_t length)
{
    SendMessage(ZEL_FRAME_REQUEST, code, ++m_notifySequence, false, data, length);
}

// The socket stays open; the loops stop at their next test of m_closed.
void ServerPeer::Close(const char* why)
{
    ServerLog("closing %s", why);
    m_closed = true;
}

void ServerPeer::BeClient()
{
    m_client = true;
    // The server side sends no greeting back, so the first bytes received must already be read as
    // a frame.
    m_greeted = true;
    ZelBuffer greeting;
    ZelBuildGreeting(kServerGreeting, kServerGreetingLength, greeting);
    SendBytes(greeting.GetAt(0), static_cast<size_t>(greeting.GetSize()));
}

void ServerPeer::SendRequest(int32_t code, int32_t sequence, bool wantReply, const void* data, int32_t length)
{
    SendMessage(ZEL_FRAME_REQUEST, code, sequence, wantReply, data, length);
}

int ListenOnLoopback(int port, int* actualPort)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    // Lets a restarted server bind its port while connections of the last run still linger in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        perror("bind");
        close(listener);
        return -1;
    }
    socklen_t size = sizeof address;
    // With port 0 the system picks the port, so the real one has to be asked for after bind.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    if (actualPort) *actualPort = ntohs(address.sin_port);
    return listener;
}

void WritePortFile(const std::string& path, int port)
{
    if (path.empty()) return;
    // Written aside and renamed, so that a reader never sees half a number.
    const std::string tmp = path + ".tmp";
    // The temporary file lies beside the target, so the rename stays within one file system. If it
    // cannot be opened, no port file is written.
    if (FILE* f = fopen(tmp.c_str(), "w")) {
        fprintf(f, "%d\n", port);
        fclose(f);
        rename(tmp.c_str(), path.c_str());
    }
}
