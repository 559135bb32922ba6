// The stand-in game server: native, on 127.0.0.1, speaking the framework's requests over the
// library's frames (greeting, AES layer, chunks, CRC). It answers the version check with the
// version it is told, checks the enter request field by field, answers the game-running test,
// records leaves and chat, and on cue pushes a notification or closes the socket. Every event is
// one line of its log, which the end-to-end tests read.
//
// dovi_standin_server [--port N | --port-file F] [--key HEX] [--version M.m] [--log F]
//   [--expect-enter k=v,...] [--enter-result N] [--running] [--notify CODE] [--close-after-enter]
//   [--close-after-version] [--silent-version] [--connections N] [--max-seconds S]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "zel/zelframe.h"
#include "zel/zellayers.h"

namespace {

struct Options {
    int port = 0;
    std::string portFile;
    uint8_t key[16];
    int major = 1, minor = 0;
    std::string log;
    std::map<std::string, long> expect;
    int enterResult = kResultEntered;
    bool running = false;
    int notify = 0;
    bool closeAfterEnter = false;
    bool closeAfterVersion = false;
    bool silentVersion = false;
    int connections = 1;
    int maxSeconds = 60;
};

FILE* g_log = stderr;

long long UnixMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(g_log, format, args);
    va_end(args);
    fputc('\n', g_log);
    fflush(g_log);
}

class Session {
public:
    Session(int fd, const Options& o) : m_fd(fd), m_o(o) {}

    // Runs until the peer closes, a cue closes, or the deadline passes.
    void Run(std::chrono::steady_clock::time_point deadline)
    {
        std::vector<uint8_t> in;
        bool greeted = false;
        uint8_t buffer[8192];
        while (!m_closed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                Log("deadline");
                return;
            }
            pollfd p = {m_fd, POLLIN, 0};
            int r = poll(&p, 1, static_cast<int>(left.count() > 500 ? 500 : left.count()));
            if (r <= 0)
                continue;
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                Log("peer closed");
                return;
            }
            in.insert(in.end(), buffer, buffer + n);
            for (;;) {
                if (in.size() < 4)
                    break;
                int32_t length = ZelGetInt(in.data());
                if (!greeted) {
                    if (length < 0 || length > 1024) {
                        Log("bad greeting length %d", length);
                        return;
                    }
                    if (in.size() < 4u + length)
                        break;
                    std::string greeting(reinterpret_cast<char*>(in.data() + 4), length);
                    Log("greeting %s len %d %s", greeting.c_str(), length,
                        length == kServerGreetingLength && greeting == std::string(kServerGreeting, 21) ? "ok"
                                                                                                      : "wrong");
                    in.erase(in.begin(), in.begin() + 4 + length);
                    greeted = true;
                    continue;
                }
                if (length < ZEL_FRAME_SHORT || length > ZEL_MAX_CHUNK_LIMIT + ZEL_FRAME_OVERHEAD) {
                    Log("bad frame length %d", length);
                    return;
                }
                if (in.size() < 4u + length)
                    break;
                std::vector<uint8_t> frame(in.begin(), in.begin() + 4 + length);
                in.erase(in.begin(), in.begin() + 4 + length);
                if (!OnFrame(frame.data() + 4, length))
                    return;
                if (m_closed)
                    return;
            }
        }
    }

private:
    bool OnFrame(uint8_t* frame, int32_t n)
    {
        if (!ZelValidateFrame(frame, n, ZEL_MAX_CHUNK_LIMIT)) {
            Log("frame rejected (length or crc)");
            return false;
        }
        if (n == ZEL_FRAME_SHORT)
            return true;
        ZelFrameHeader h;
        ZelLoadFrameHeader(frame, ZEL_FRAME_HEADER, h);
        if (ZelGetInt(frame + ZEL_FRAME_HEADER) != n - ZEL_FRAME_OVERHEAD || h.type != ZEL_FRAME_REQUEST) {
            Log("frame malformed");
            return false;
        }
        if (h.chunkIndex == 1)
            m_assembly.Clear();
        ZelAppendChunk(m_assembly, frame, m_fd, 1);
        if (!h.lastChunk)
            return true;
        ZelConnHeader* conn = nullptr;
        ZelRequest* record = nullptr;
        if (!DecodeMessage(m_assembly.GetAt(0), m_assembly.GetSize(), &conn, &record, m_o.key, 128, ZEL_ENCRYPT_AES, 0,
                           ZEL_MAX_CHUNK_LIMIT)) {
            Log("message undecodable");
            return false;
        }
        HandleRequest(h.sequence, h.wantReply, *record);
        FreeZelDelivery(conn, record);
        return true;
    }

    int32_t Int(const ZelRequest& r, int offset) const
    {
        return r.length >= offset + 4 ? ZelGetInt(reinterpret_cast<const uint8_t*>(r.data) + offset) : 0;
    }

    void HandleRequest(int32_t sequence, int32_t wantReply, const ZelRequest& r)
    {
        int32_t code = r.header[1];
        Log("request %d len %d want %d", code, r.length, wantReply);
        switch (code) {
        case kReqCheckVersion: {
            if (m_o.silentVersion) {
                Log("version not answered");
                return;
            }
            uint8_t data[28] = {};
            ZelPutInt(data, m_o.major);
            ZelPutInt(data + 4, m_o.minor);
            Reply(sequence, 0, data, sizeof data);
            Log("version answered %d.%d at %lld", m_o.major, m_o.minor, UnixMs());
            if (m_o.closeAfterVersion)
                Close("after version");
            return;
        }
        case kReqEnterGame: {
            bool ok = CheckEnter(r);
            uint8_t data[64] = {};
            ZelPutInt(data, 0x5157);
            Reply(sequence, ok ? m_o.enterResult : 210060, data, sizeof data);
            Log("enter %s result %d", ok ? "ok" : "mismatch", ok ? m_o.enterResult : 210060);
            if (m_o.notify) {
                uint8_t note[8] = {};
                ZelPutInt(note, 1234);
                Notify(m_o.notify, note, sizeof note);
                Log("notified %d", m_o.notify);
            }
            if (m_o.closeAfterEnter)
                Close("after enter");
            return;
        }
        case kReqIsGameRunning: {
            uint8_t data[4];
            ZelPutInt(data, 0x4004);
            Reply(sequence, m_o.running ? kResultGameRunning : kResultOk, data, 4);
            return;
        }
        case kReqLeaveTable:
            Log("leave user %d chair %d other %d", Int(r, 0), Int(r, 12), Int(r, 16));
            return;
        case kReqChat:
        case kReqRelayedChat:
            Log("chat %.61s", r.length >= 110 ? r.data + 48 : "");
            return;
        case kReqNetStats:
            Log("stats user %d average %d longest %d", Int(r, 0), Int(r, 4), Int(r, 8));
            return;
        default:
            if (wantReply)
                Reply(sequence, 10000, nullptr, 0);
            return;
        }
    }

    bool CheckEnter(const ZelRequest& r)
    {
        bool ok = true;
        auto check = [&](const char* name, long value) {
            auto it = m_o.expect.find(name);
            if (it == m_o.expect.end())
                return;
            bool same = it->second == value;
            Log("enter field %s %s (%ld, expected %ld)", name, same ? "ok" : "mismatch", value, it->second);
            ok = ok && same;
        };
        check("size", r.length);
        if (r.length < kEnterHeaderSize) {
            Log("enter record short");
            return false;
        }
        check("user", Int(r, 0));
        check("status", Int(r, 4));
        check("game", Int(r, 8));
        check("room", Int(r, 12));
        check("table", Int(r, 16));
        check("chair", Int(r, 20));
        check("looker", Int(r, 56));
        check("param", Int(r, 72));
        check("enter", Int(r, 88));
        std::string machine(r.data + 24, strnlen(r.data + 24, 32));
        bool hex = !machine.empty() && machine.size() <= 31 &&
                   machine.find_first_not_of("0123456789abcdef") == std::string::npos;
        check("machine", hex ? 1 : 0);
        Log("enter machine %s", machine.c_str());
        for (int i : {60, 64, 68, 76, 80, 84, 92, 96, 100, 104})
            if (Int(r, i) != 0) {
                Log("enter field zero-%d mismatch", i);
                ok = false;
            }
        if (r.length >= kEnterRecordRandomSize)
            Log("enter own record user %d chair %d", Int(r, 108), Int(r, 108 + 16));
        return ok;
    }

    void Send(const ZelRequest& record, const ZelFrameHeader& header)
    {
        ZelBuffer chunks, out;
        if (ZelEncodeMessage(record, m_o.key, 128, ZEL_ENCRYPT_AES, 0, ZEL_MAX_CHUNK_LIMIT, chunks) <= 0 ||
            !ZelBuildMessageFrames(chunks, header, m_serial, true, out)) {
            Log("encode failed");
            return;
        }
        const uint8_t* p = out.GetAt(0);
        int32_t left = out.GetSize();
        while (left > 0) {
            ssize_t n = send(m_fd, p, left, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            p += n;
            left -= static_cast<int32_t>(n);
        }
    }

    void Reply(int32_t sequence, int32_t result, const void* data, int32_t length)
    {
        ZelRequest record = {};
        record.header[1] = result;
        record.length = length;
        record.data = const_cast<char*>(static_cast<const char*>(data));
        ZelFrameHeader h = {};
        h.type = ZEL_FRAME_REPLY;
        h.sequence = sequence;
        Send(record, h);
    }

    void Notify(int32_t code, const void* data, int32_t length)
    {
        ZelRequest record = {};
        record.header[1] = code;
        record.length = length;
        record.data = const_cast<char*>(static_cast<const char*>(data));
        ZelFrameHeader h = {};
        h.type = ZEL_FRAME_REQUEST;
        h.sequence = ++m_notifySequence;
        Send(record, h);
    }

    void Close(const char* why)
    {
        Log("closing %s", why);
        m_closed = true;
    }

    int m_fd;
    const Options& m_o;
    ZelBuffer m_assembly;
    int32_t m_serial = 0;
    int32_t m_notifySequence = 0;
    bool m_closed = false;
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    memcpy(o.key, kDefaultPacketKey, 16);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--port") o.port = atoi(value());
        else if (a == "--port-file") o.portFile = value();
        else if (a == "--key") {
            if (!ParseKeyHex(value(), o.key)) return false;
        } else if (a == "--version") {
            if (sscanf(value(), "%d.%d", &o.major, &o.minor) != 2) return false;
        } else if (a == "--log") o.log = value();
        else if (a == "--expect-enter") {
            std::string list = value();
            size_t start = 0;
            while (start < list.size()) {
                size_t end = list.find(',', start);
                std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
                size_t eq = item.find('=');
                if (eq != std::string::npos)
                    o.expect[item.substr(0, eq)] = strtol(item.c_str() + eq + 1, nullptr, 10);
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else if (a == "--enter-result") o.enterResult = atoi(value());
        else if (a == "--running") o.running = true;
        else if (a == "--notify") o.notify = atoi(value());
        else if (a == "--close-after-enter") o.closeAfterEnter = true;
        else if (a == "--close-after-version") o.closeAfterVersion = true;
        else if (a == "--silent-version") o.silentVersion = true;
        else if (a == "--connections") o.connections = atoi(value());
        else if (a == "--max-seconds") o.maxSeconds = atoi(value());
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        fprintf(stderr, "dovi_standin_server: bad arguments\n");
        return 2;
    }
    if (!o.log.empty()) {
        g_log = fopen(o.log.c_str(), "a");
        if (!g_log) {
            perror(o.log.c_str());
            return 2;
        }
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(o.port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
        perror("bind");
        return 2;
    }
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);
    Log("listening %d", port);
    if (!o.portFile.empty()) {
        std::string tmp = o.portFile + ".tmp";
        FILE* f = fopen(tmp.c_str(), "w");
        if (f) {
            fprintf(f, "%d\n", port);
            fclose(f);
            rename(tmp.c_str(), o.portFile.c_str());
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.maxSeconds);
    for (int served = 0; served < o.connections;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            Log("deadline");
            break;
        }
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count() > 500 ? 500 : left.count())) <= 0)
            continue;
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++served;
        Log("accepted at %lld", UnixMs());
        Session session(fd, o);
        session.Run(deadline);
        close(fd);
        Log("connection ended");
    }
    close(listener);
    Log("server exits");
    return 0;
}
