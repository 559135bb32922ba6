// The connection against a loopback peer in the same process (a thread with blocking sockets that
// speaks the protocol through the portable codec): greeting, requests and replies, pushed
// notifications, time-outs, closing, attach, and the notices.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/testfiles.h"
#include "tests/common/win32/loopback.h"
#include "tests/zel/win32/loopback_peer.h"
#include "zel/win32/zelconnection.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

using namespace zeltest;

namespace {

class ZelConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        ASSERT_EQ(RegisterSocketWindowClass(), 1);
        ZelLog::Init(nullptr, 0x8);  // no log file from the tests
    }
    static void TearDownTestSuite() { UnregisterSocketWindowClass(); }
    void SetUp() override
    {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
    }
    void TearDown() override { DrainMessages(); }

    // A connection as the framework makes it, with the test's key.
    static CZelConnection* MakeConnection()
    {
        CZelConnection* c = new CZelConnection(nullptr, 0, 0, 0, 1, 4000);
        c->SetSecurity(kTestKey, 128, 0x100, 0);
        return c;
    }
    static bool Open(CZelConnection& c, LoopbackPeer& peer, HWND window = nullptr)
    {
        return c.Connect("127.0.0.1", peer.port, 10, window, window ? 0 : GetCurrentThreadId(), 0, kGreeting, 21, 10000,
                         0) == 1 &&
               peer.WaitConnected();
    }
    static int Request(CZelConnection& c, int32_t code, const std::string& data, bool want, ZelRequest* reply,
                       int* timedOut, int timeoutMs = 30000)
    {
        ZelConnHeader context = {static_cast<int32_t>(c.GetSocket()), 0, want ? 1 : 0, 0, {0, 0}};
        ZelRequest r = {};
        r.header[1] = code;
        r.length = static_cast<int32_t>(data.size());
        r.data = const_cast<char*>(data.data());
        return c.SendRequest(&context, &r, reply, timedOut, timeoutMs, 0, 0, 1, nullptr, 0);
    }
};

}  // namespace

TEST_F(ZelConnectionTest, GreetingRequestsRepliesAndNotifications)
{
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        if (q.code == 201001) p.Reply(q, 10, "version ok");
        else if (q.code == 220010) p.Reply(q, 10, std::string(9000, 'M'));  // three chunks
        else if (q.code == 220011) p.Reply(q, 200500, "");
        else if (q.code == 220020) p.Notify(220099, "pushed " + q.data);
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    EXPECT_EQ(c->IsConnected(), 1);
    EXPECT_NE(c->GetConnectionId(), 0);
    for (int i = 0; i < 3000 && peer.Greeting().empty(); ++i) Sleep(10);
    EXPECT_EQ(peer.Greeting(), std::string(kGreeting, 21));

    ZelRequest reply = {};
    int timedOut = 7;
    ASSERT_EQ(Request(*c, 201001, "", true, &reply, &timedOut), 1);
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(reply.header[1], 10);
    EXPECT_EQ(std::string(reply.data, reply.length), "version ok");
    FreeZelRequestData(&reply);

    ASSERT_EQ(Request(*c, 220010, std::string(5000, 'q'), true, &reply, &timedOut), 1);  // two chunks out
    EXPECT_EQ(reply.length, 9000);
    EXPECT_EQ(std::string(reply.data, reply.length), std::string(9000, 'M'));
    FreeZelRequestData(&reply);

    ASSERT_EQ(Request(*c, 220011, "x", true, &reply, &timedOut), 1);
    EXPECT_EQ(reply.header[1], 200500);
    EXPECT_EQ(reply.length, 0);
    EXPECT_EQ(reply.data, nullptr);

    // No reply wanted: returns once sent; the peer's notification arrives by thread message.
    ASSERT_EQ(Request(*c, 220020, "hello", false, nullptr, &timedOut), 1);
    Delivery d;
    ASSERT_TRUE(WaitDelivery(d));
    EXPECT_EQ(d.hwnd, nullptr);
    EXPECT_EQ(d.code, 220099);
    EXPECT_EQ(d.data, "pushed hello");
    EXPECT_EQ(d.header.connectionId, c->GetConnectionId());
    EXPECT_EQ(d.header.socket, static_cast<int32_t>(c->GetSocket()));
    EXPECT_EQ(d.header.context, 0x55);
    EXPECT_EQ(d.header.sequence, 1);

    std::vector<PeerRequest> seen = peer.Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].data, std::string(5000, 'q'));
    EXPECT_EQ(seen[0].wantReply, 1);
    EXPECT_EQ(seen[3].wantReply, 0);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].sequence, static_cast<int32_t>(i + 1));

    c->Close();
    EXPECT_EQ(c->GetSocket(), INVALID_SOCKET);
    EXPECT_EQ(c->GetConnectionId(), 0);
    timedOut = 7;
    EXPECT_EQ(Request(*c, 201001, "", true, &reply, &timedOut), 0);
    EXPECT_EQ(timedOut, 0);  // refused, not timed out
    c->Close();              // twice is harmless
    delete c;
}

TEST_F(ZelConnectionTest, RequestsGoOutAsTheFramesOfTheirMessages)
{
    // Each message leaves in one send; its bytes are still exactly its frames, one per chunk, with
    // the frame serials counting on across messages and each chunk its index and last flag. The
    // connection keeps its blocks from one message to the next: a message after a longer one, and
    // one after a message too long for the kept blocks, go out as they would on their own.
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        if (q.wantReply) p.Reply(q, 10, "");
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    struct Sent {
        int32_t code;
        size_t length;
        bool want;
    };
    const Sent sent[] = {{201001, 0, true},     {220001, 16, false},  {220002, 5000, true}, {220003, 70000, true},
                         {220004, 3971, false}, {220005, 200000, true}, {220006, 40, true}};
    std::vector<uint8_t> expected;
    int32_t serial = 0, sequence = 0;
    for (const Sent& m : sent) {
        SCOPED_TRACE(m.length);
        std::string data(m.length, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + m.code);
        ZelRequest reply = {};
        int timedOut = 0;
        ASSERT_EQ(Request(*c, m.code, data, m.want, &reply, &timedOut), 1);
        FreeZelRequestData(&reply);
        ZelRequest r = {};
        r.header[1] = m.code;
        r.length = static_cast<int32_t>(data.size());
        r.data = data.empty() ? nullptr : &data[0];
        ZelBuffer chunks, wire;
        ASSERT_GE(ZelEncodeMessage(r, ZelSecurity{kTestKey, 128, 0x100, 0}, 4000, chunks), 1);
        ZelFrameHeader h = {};
        h.type = 1;
        h.sequence = ++sequence;
        h.wantReply = m.want ? 1 : 0;
        ASSERT_EQ(ZelBuildMessageFrames(chunks, h, serial, true, wire), 1);
        expected.insert(expected.end(), wire.GetAt(0), wire.GetAt(0) + wire.GetSize());
    }
    EXPECT_EQ(serial, 1 + 1 + 2 + 18 + 2 + 51 + 1);
    for (int i = 0; i < 3000 && peer.Requests().size() < 7; ++i) Sleep(10);
    ASSERT_EQ(peer.Requests().size(), 7u);
    const std::vector<uint8_t> received = peer.Received();
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    c->Close();
    delete c;
}

TEST_F(ZelConnectionTest, ReplyTimeOutAndLateReplyIsNotReturned)
{
    std::atomic<int> held{0};
    PeerRequest first;
    LoopbackPeer peer([&](LoopbackPeer& p, const PeerRequest& q) {
        if (q.code == 1) {
            first = q;  // answered late, below
            held = 1;
        } else {
            p.Reply(q, 10, "second");
        }
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    ZelRequest reply = {};
    int timedOut = 0;
    EXPECT_EQ(Request(*c, 1, "", true, &reply, &timedOut, 300), 0);
    EXPECT_EQ(timedOut, 1);
    for (int i = 0; i < 3000 && !held; ++i) Sleep(10);
    peer.Reply(first, 10, "too late");
    Sleep(100);
    ASSERT_EQ(Request(*c, 2, "", true, &reply, &timedOut), 1);
    EXPECT_EQ(std::string(reply.data, reply.length), "second");
    FreeZelRequestData(&reply);
    // A late reply while another is awaited is ignored without an error notice.
    Delivery d;
    EXPECT_FALSE(WaitDelivery(d, 200));
    c->Close();
    delete c;
}

TEST_F(ZelConnectionTest, CloseWakesAWaitingRequest)
{
    LoopbackPeer peer([](LoopbackPeer&, const PeerRequest&) {});
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    std::atomic<int> result{-1}, timedOut{-1};
    std::thread requester([&] {
        ZelRequest reply = {};
        int t = 0;
        result = Request(*c, 5, "", true, &reply, &t, 120000);
        timedOut = t;
    });
    for (int i = 0; i < 3000 && peer.Requests().empty(); ++i) Sleep(10);
    const DWORD start = GetTickCount();
    c->Close();
    requester.join();
    EXPECT_LT(GetTickCount() - start, 60000u);  // the close, not the request's 120 s
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(timedOut.load(), 1);
    delete c;
}

TEST_F(ZelConnectionTest, PeerClosingEndsAWaitingRequestAtOnce)
{
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        if (q.code == 6) p.Reply(q, 10, "last words");  // answered, then gone
        Sleep(q.code == 6 ? 20 : 100);
        p.Drop();
    });
    for (int32_t code : {5, 6}) {
        SCOPED_TRACE(code);
        CZelConnection* c = MakeConnection();
        ASSERT_TRUE(Open(*c, peer));
        ZelRequest reply = {};
        int timedOut = -1;
        const DWORD start = GetTickCount();
        const int sent = Request(*c, code, "", true, &reply, &timedOut, 120000);
        EXPECT_LT(GetTickCount() - start, 60000u);  // not the 120 s of the time-out
        EXPECT_EQ(timedOut, 0);
        if (code == 6) {
            // A reply read before the close is still the answer.
            ASSERT_EQ(sent, 1);
            EXPECT_EQ(std::string(reply.data, reply.length), "last words");
            FreeZelRequestData(&reply);
            for (int i = 0; i < 3000 && !c->PeerClosed(); ++i) Sleep(10);
        } else {
            EXPECT_EQ(sent, 0);
        }
        EXPECT_EQ(c->PeerClosed(), 1);
        // Later requests are refused at once.
        EXPECT_EQ(Request(*c, 7, "", true, &reply, &timedOut, 120000), 0);
        EXPECT_EQ(timedOut, 0);
        c->Close();
        delete c;
        DrainMessages();
        if (code == 5) break;  // the peer serves one connection
    }
}

TEST_F(ZelConnectionTest, AStreamThatStaysBrokenIsLoggedBoundedAndEnded)
{
    char dir[kZelMaxPath];
    ASSERT_EQ(GetModuleDir(dir), 1);
    const std::string folder = std::string(dir) + "zelconn_log_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    ZelLog::SetFolder(folder.c_str());
    ZelLog::Init("Broken", 0x80008);
    std::atomic<bool> ended{false};
    LoopbackPeer peer([&ended](LoopbackPeer& p, const PeerRequest&) {
        // Read after read of bytes that can never be cut into frames, until the client has had
        // enough (however many sends a loaded machine reads at once).
        const uint8_t garbage[16] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (int i = 0; i < 4000 && !ended; ++i) {
            p.SendBytes(garbage, sizeof garbage);
            Sleep(15);
        }
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    int timedOut = 0;
    ASSERT_EQ(Request(*c, 3, "", false, nullptr, &timedOut), 1);
    int errors = 0;
    bool closed = false;
    Delivery d;
    while (!closed && WaitDelivery(d)) {
        if (d.code == ZEL_NOTICE_ERROR) ++errors;
        closed = d.code == ZEL_NOTICE_CLOSED;
    }
    ended = true;
    EXPECT_TRUE(closed);
    EXPECT_EQ(errors, kBrokenReadsToClose - 1);
    EXPECT_EQ(c->PeerClosed(), 1);
    c->Close();
    delete c;
    ZelLog::Init("ZELLog", 0x8);
    ZelLog::SetFolder(nullptr);

    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "Broken*.log").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    const std::string file = folder + found.cFileName;
    const std::string log = testfiles::ReadAll(file);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
    size_t lines = 0;
    for (size_t at = log.find("broken frame stream"); at != std::string::npos;
         at = log.find("broken frame stream", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(kLoggedInARun)) << log;
    EXPECT_NE(log.find("stayed broken for 8 reads: connection closed"), std::string::npos) << log;
}

TEST_F(ZelConnectionTest, AStreamThatBreaksWhileAReplyIsAwaitedEndsTheWaitAtOnce)
{
    // The answer comes behind bytes that cannot be cut into frames: it is lost with them.
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        std::vector<uint8_t> bytes = {0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
        const std::vector<uint8_t> reply = p.Frames(2, q.sequence, 10, "lost");
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        p.SendBytes(bytes.data(), static_cast<int>(bytes.size()));
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    ZelRequest reply = {};
    int timedOut = -1;
    const DWORD start = GetTickCount();
    EXPECT_EQ(Request(*c, 5, "", true, &reply, &timedOut, 120000), 0);
    EXPECT_LT(GetTickCount() - start, 60000u);  // not the 120 s of the time-out
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(c->PeerClosed(), 1);
    Delivery d;
    ASSERT_TRUE(WaitDelivery(d));
    EXPECT_EQ(d.code, ZEL_NOTICE_CLOSED);  // stands for the broken read's error notice
    c->Close();
    delete c;
}

TEST_F(ZelConnectionTest, PeerClosingMidMessagePostsTheClosedNotice)
{
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        std::vector<uint8_t> f = p.Frames(1, 1, 220050, std::string(6000, 'h'));
        p.SendBytes(f.data(), static_cast<int>(f.size()) / 2);  // half the message, then gone
        Sleep(50);
        p.Drop();
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    const int32_t id = c->GetConnectionId();
    int timedOut = 0;
    ASSERT_EQ(Request(*c, 3, "", false, nullptr, &timedOut), 1);
    Delivery d;
    ASSERT_TRUE(WaitDelivery(d));
    EXPECT_EQ(d.code, ZEL_NOTICE_CLOSED);  // no partial message before it
    EXPECT_EQ(d.data, "");
    EXPECT_EQ(d.header.connectionId, id);
    EXPECT_EQ(d.header.sequence, 0);
    c->Close();
    delete c;
}

TEST_F(ZelConnectionTest, BrokenStreamPostsTheErrorNoticeToTheWindowOnly)
{
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        if (q.code == 9) {
            std::vector<uint8_t> f = p.Frames(1, 1, 220060, "fine");
            f[40] ^= 0x01;  // CRC mismatch: dropped with an error
            std::vector<uint8_t> g = p.Frames(1, 2, 220061, "after");
            f.insert(f.end(), g.begin(), g.end());
            p.SendBytes(f.data(), static_cast<int>(f.size()));  // one read for both
        } else {
            p.Send(1, 3, 220062, "later");
        }
    });
    HWND window = CreateWindowExA(0, kZelSocketWindowClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    CZelConnection* c = MakeConnection();
    // Both a window and a thread: messages reach the window only.
    ASSERT_EQ(c->Connect("127.0.0.1", peer.port, 10, window, GetCurrentThreadId(), 0, kGreeting, 21, 10000, 0), 1);
    int timedOut = 0;
    ASSERT_EQ(Request(*c, 9, "", false, nullptr, &timedOut), 1);
    Delivery d;
    ASSERT_TRUE(WaitDelivery(d));
    EXPECT_EQ(d.hwnd, window);
    EXPECT_EQ(d.code, ZEL_NOTICE_ERROR);
    // The frame after the broken one stays buffered and is read with the next read event.
    ASSERT_EQ(Request(*c, 10, "", false, nullptr, &timedOut), 1);
    ASSERT_TRUE(WaitDelivery(d));
    EXPECT_EQ(d.hwnd, window);
    EXPECT_EQ(d.code, 220061);
    EXPECT_EQ(d.data, "after");
    ASSERT_TRUE(WaitDelivery(d));
    EXPECT_EQ(d.code, 220062);
    c->Close();
    delete c;
    DestroyWindow(window);
}

TEST_F(ZelConnectionTest, AttachToAConnectedSocket)
{
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) { p.Reply(q, 10, "attached " + q.data); });
    SOCKET s = testnet::ConnectLoopback(peer.port);
    ASSERT_NE(s, INVALID_SOCKET);
    CZelConnection* c = MakeConnection();
    ASSERT_EQ(c->Attach(s, nullptr, GetCurrentThreadId(), 0, kGreeting, 21, 10000, nullptr, 0, 5), 1);
    EXPECT_EQ(c->GetSocket(), s);
    ZelRequest reply = {};
    int timedOut = 0;
    ASSERT_EQ(Request(*c, 4, "me", true, &reply, &timedOut), 1);
    EXPECT_EQ(std::string(reply.data, reply.length), "attached me");
    FreeZelRequestData(&reply);
    EXPECT_EQ(peer.Greeting(), std::string(kGreeting, 21));
    c->Close();
    delete c;
}

TEST_F(ZelConnectionTest, OpenFailuresLeaveTheObjectClosed)
{
    // A port where nothing listens: refused at once, not after the time-out.
    const int closedPort = testnet::ClosedLoopbackPort();
    CZelConnection* c = MakeConnection();
    const DWORD start = GetTickCount();
    EXPECT_EQ(c->Connect("127.0.0.1", closedPort, 3, nullptr, GetCurrentThreadId(), 0, kGreeting, 21, 10000, 0), 0);
    EXPECT_LT(GetTickCount() - start, 3500u);
    EXPECT_EQ(c->GetSocket(), INVALID_SOCKET);
    EXPECT_EQ(c->GetConnectionId(), 0);
    EXPECT_EQ(c->GetFirstPeer(nullptr), nullptr);
    // A name that does not resolve.
    EXPECT_EQ(c->Connect("no-such-host.invalid", 1, 1, nullptr, GetCurrentThreadId(), 0, kGreeting, 21, 10000, 0), 0);
    EXPECT_EQ(c->GetFirstPeer(nullptr), nullptr);

    // A socket that is no socket: nothing can read it, so the open fails.
    SOCKET dead = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    closesocket(dead);
    EXPECT_EQ(c->Attach(dead, nullptr, GetCurrentThreadId(), 0, kGreeting, 21, 10000, nullptr, 0, 5), 0);
    EXPECT_EQ(c->Attach(dead, nullptr, GetCurrentThreadId(), 1, nullptr, 0, 10000, nullptr, 0, 5), 0);
    EXPECT_EQ(c->GetSocket(), INVALID_SOCKET);

    // Waiting for a greeting that never comes.
    LoopbackPeer silent([](LoopbackPeer&, const PeerRequest&) {});
    EXPECT_EQ(c->Connect("127.0.0.1", silent.port, 3, nullptr, GetCurrentThreadId(), 1, nullptr, 0, 300, 0), 0);
    EXPECT_EQ(c->GetSocket(), INVALID_SOCKET);
    delete c;
}

TEST_F(ZelConnectionTest, GreetingWaitAndPeerKeys)
{
    EXPECT_EQ(MakePeerKey(nullptr, 0), ":0");
    EXPECT_EQ(MakePeerKey("game.host", 21422), "game.host:21422");
    SOCKADDR_IN a;
    ASSERT_EQ(ResolveSockAddr("", 80, &a), 1);
    EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_ANY));
    ASSERT_EQ(ResolveSockAddr("10.2.3.4", 80, &a), 1);
    EXPECT_EQ(a.sin_addr.s_addr, inet_addr("10.2.3.4"));
    EXPECT_EQ(a.sin_port, htons(80));
    EXPECT_EQ(ResolveSockAddr("no-such-host.invalid", 80, &a), 0);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(IsSocketConnected(INVALID_SOCKET), 0);

    // This side waits for the peer's greeting: the peer's first bytes are dropped.
    LoopbackPeer peer([](LoopbackPeer&, const PeerRequest&) {});
    std::thread greeter([&] {
        peer.WaitConnected();
        const char hello[] = "\x05\x00\x00\x00hello";
        peer.SendBytes(hello, 9);
    });
    CZelConnection* c = MakeConnection();
    EXPECT_EQ(c->Connect("127.0.0.1", peer.port, 3, nullptr, GetCurrentThreadId(), 1, nullptr, 0, 5000, 0), 1);
    greeter.join();
    Delivery d;
    EXPECT_FALSE(WaitDelivery(d, 100));
    c->Close();
    delete c;
}

TEST_F(ZelConnectionTest, DestroyingAnOpenConnectionStopsItsThread)
{
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) { p.Notify(220001, "late"); });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    int timedOut = 0;
    ASSERT_EQ(Request(*c, 1, "", false, nullptr, &timedOut), 1);
    delete c;  // no Close: the socket thread is stopped by the destructor
    for (int i = 0; i < 3000 && !peer.readClosed; ++i) Sleep(10);
    EXPECT_TRUE(peer.readClosed);
}

TEST_F(ZelConnectionTest, ManyRequestsWhileNotificationsFlow)
{
    // Every request is answered with its own data reversed and followed by a pushed notice, so
    // replies and notifications interleave on the stream; sizes cross the chunk boundaries.
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        p.Notify(220300, "before " + std::to_string(q.code));
        p.Reply(q, q.code, std::string(q.data.rbegin(), q.data.rend()));
        p.Notify(220301, std::to_string(q.code));
    });
    CZelConnection* c = MakeConnection();
    ASSERT_TRUE(Open(*c, peer));
    const int kRequests = 120;
    for (int i = 0; i < kRequests; ++i) {
        std::string data;
        const int size = (i * 997) % 9000;
        for (int k = 0; k < size; ++k) data += static_cast<char>('a' + (k * 7 + i) % 26);
        ZelRequest reply = {};
        int timedOut = 0;
        ASSERT_EQ(Request(*c, 300000 + i, data, true, &reply, &timedOut), 1) << i;
        EXPECT_EQ(reply.header[1], 300000 + i);
        ASSERT_EQ(reply.length, size);
        EXPECT_EQ(std::string(reply.data ? reply.data : "", reply.length), std::string(data.rbegin(), data.rend()));
        FreeZelRequestData(&reply);
    }
    int notices = 0;
    Delivery d;
    while (notices < 2 * kRequests && WaitDelivery(d)) {
        EXPECT_TRUE(d.code == 220300 || d.code == 220301);
        ++notices;
    }
    EXPECT_EQ(notices, 2 * kRequests);
    c->Close();
    delete c;
}
