// dovi_roundtrip: the time of one request and its reply as the framework makes them (a
// CGameConnection request sent on the calling thread; the reply read by the connection's socket
// thread and handed to the waiting caller) against the stand-in server, next to a raw Winsock
// exchange of the same byte counts with a native echo peer (blocking send and recv on one
// thread), in one run and rounds interleaved. Requests of 16, 4000 and 65536 record bytes, each
// with an empty answer (one frame, one full frame, seventeen frames), and a discard through the
// game's own request path (the game's connection builds the record and waits under the game's
// time-out; the server answers its result).
// With --only request or --only echo just that path runs (to count its calls into the Wine server).
// Usage: dovi_roundtrip.exe --server-port P --echo-port Q [--rounds N] [--report FILE] [--only PATH]
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/halllink.h"
#include "framework/fwrequests.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "game/gamewire_layout.h"
#include "game/win32/cardgameapp.h"
#include "winlib/asyncsocket.h"
#include "zel/zelframe.h"
#include "zel/zellayers.h"
#include "zel/zelutil.h"

namespace {

// The game's application, only for its connection (the game's requests reach the application
// that owns it).
CCardGameApp g_app;

constexpr int32_t kBigCode = 209999;  // unknown to the server: answered with an empty record

// Bytes on the wire of one message of `length` record bytes, as this connection frames it.
int32_t WireBytes(int32_t code, int32_t length)
{
    std::vector<char> data(size_t(length) + 1, 'x');
    ZelRequest r = {};
    r.header[1] = code;
    r.length = length;
    r.data = data.data();
    ZelBuffer chunks, wire;
    if (ZelEncodeMessage(r, ZelSecurity{kDefaultPacketKey, 128, ZEL_ENCRYPT_AES, 0}, 4000, chunks) <= 0) return 0;
    ZelFrameHeader h = {};
    h.type = 1;
    h.sequence = 1;
    int32_t serial = 0;
    ZelBuildMessageFrames(chunks, h, serial, true, wire);
    return wire.GetSize();
}

double NowUs()
{
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return v;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1e6 / double(f.QuadPart);
}

bool SendAll(SOCKET s, const char* p, int n)
{
    while (n > 0) {
        const int put = send(s, p, n, 0);
        if (put <= 0) return false;
        p += put;
        n -= put;
    }
    return true;
}

bool RecvAll(SOCKET s, char* p, int n)
{
    while (n > 0) {
        const int got = recv(s, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

struct Stats {
    std::vector<double> us;
    double Pick(double q) const
    {
        std::vector<double> v = us;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    }
};

}  // namespace

int main(int argc, char** argv)
{
    int serverPort = 0, echoPort = 0, rounds = 400;
    std::string report, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        if (o == "--server-port") serverPort = std::atoi(argv[i + 1]);
        else if (o == "--echo-port") echoPort = std::atoi(argv[i + 1]);
        else if (o == "--rounds") rounds = std::max(10, std::atoi(argv[i + 1]));
        else if (o == "--report") report = argv[i + 1];
        else if (o == "--only") only = argv[i + 1];
    }
    if (serverPort <= 0 || echoPort <= 0) {
        std::fprintf(stderr, "usage: dovi_roundtrip --server-port P --echo-port Q [--rounds N] [--report FILE]\n");
        return 2;
    }
    AfxSocketInit();
    RegisterSocketWindowClass();
    if (!g_app.ParseCommandLineText("\"7|127.0.0.1|12|0|5|1001|3|2|0|0|T|0|0|0|0\"")) return 3;
    CCardGameConnection& connection = *g_app.GetGameConnection();
    connection.InitSecurity(kDefaultPacketKey);
    int proxyFailed = 0;
    if (!connection.ConnectServer("", "127.0.0.1", serverPort, &proxyFailed)) return 4;
    SOCKET echo = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(u_short(echoPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    BOOL noDelay = TRUE;
    setsockopt(echo, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    if (connect(echo, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 5;

    struct Size {
        const char* name;
        int32_t code, length, replyLength;
    };
    const CardId discarded = 5;
    const Size sizes[] = {{"16B", kBigCode, 16, 0},
                          {"4000B", kBigCode, 4000, 0},
                          {"64KB", kBigCode, 65536, 0},
                          {"discard", kGameReqDiscard, kDiscardRequestBytes + 4, 0}};
    const bool requests = only != "echo", echoes = only != "request";
    FILE* out = report.empty() ? stdout : std::fopen(report.c_str(), "w");
    if (!out) return 6;
    std::vector<char> record(65536, 'r'), buffer(1 << 17);
    for (const Size& size : sizes) {
        const int32_t sent = WireBytes(size.code, size.length);
        const int32_t back = WireBytes(0, size.replyLength);
        Stats request, raw;
        for (int i = 0; i < rounds + 20; ++i) {
            // The framework's request, or the game's sender.
            std::string text;
            int32_t length = size.length, result = 0;
            void* reply = nullptr;
            bool ok = false;
            double t0 = NowUs();
            if (!requests) {
                ok = true;
            } else if (size.code == kGameReqDiscard) {
                result = connection.RequestDiscard(text, g_app.GetChairNo(), &discarded, 1);
                ok = result != kGameResultNotMade;
            } else {
                ok = connection.Request(text, size.code, &length, size.length ? record.data() : nullptr, &result,
                                        &reply, 1);
            }
            double t1 = NowUs();
            std::free(reply);
            if (!ok) return 7;
            // The same byte counts through a plain socket.
            ZelPutInt(reinterpret_cast<uint8_t*>(buffer.data()), sent);
            ZelPutInt(reinterpret_cast<uint8_t*>(buffer.data()) + 4, back);
            double t2 = NowUs();
            if (echoes && (!SendAll(echo, buffer.data(), sent) || !RecvAll(echo, buffer.data(), back))) return 8;
            double t3 = NowUs();
            if (i >= 20) {  // the first rounds warm both paths up
                request.us.push_back(t1 - t0);
                raw.us.push_back(t3 - t2);
            }
        }
        std::fprintf(out,
                     "%s sent=%d back=%d request_median_us=%.1f request_p10_us=%.1f request_p90_us=%.1f "
                     "echo_median_us=%.1f echo_p10_us=%.1f echo_p90_us=%.1f\n",
                     size.name, sent, back, request.Pick(0.5), request.Pick(0.1), request.Pick(0.9), raw.Pick(0.5),
                     raw.Pick(0.1), raw.Pick(0.9));
    }
    if (out != stdout) std::fclose(out);
    uint8_t end[8] = {};
    SendAll(echo, reinterpret_cast<char*>(end), 8);
    closesocket(echo);
    connection.Disconnect();
    return 0;
}
