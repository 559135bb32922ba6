// The proxy socket against real proxy servers on 127.0.0.1 (started by proxy/run-proxies.sh,
// which passes their ports): danted for SOCKS4 and SOCKS5 with and without user name and password,
// tinyproxy for HTTP CONNECT with Basic credentials, and a small fake for SOCKS4A, which no
// packaged server speaks. The target behind the proxies is an echo server in this program.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/win32/loopback.h"
#include "tests/zel/win32/loopback_peer.h"
#include "winlib/asyncsocket.h"
#include "zel/win32/zelconnection.h"
#include "zel/win32/zelproxysocket.h"
#include "zel/zellog.h"

using namespace zeltest;

namespace {

int EnvPort(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool RecvExactly(SOCKET s, char* out, int n, int ms = 5000)
{
    int got = 0;
    const DWORD start = GetTickCount();
    while (got < n && GetTickCount() - start < static_cast<DWORD>(ms)) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(s, &r);
        timeval tv = {0, 50000};
        if (select(0, &r, nullptr, nullptr, &tv) <= 0) continue;
        int k = recv(s, out + got, n - got, 0);
        if (k <= 0) return false;
        got += k;
    }
    return got == n;
}

// Echoes every byte on every accepted connection.
class EchoTarget {
public:
    EchoTarget()
    {
        m_listen = testnet::BindLoopback(&port);
        m_thread = std::thread([this] {
            for (;;) {
                SOCKET c = accept(m_listen, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                std::lock_guard<std::mutex> l(m_lock);
                m_clients.push_back(c);
                m_workers.emplace_back([c] {
                    char buf[512];
                    int n;
                    while ((n = recv(c, buf, sizeof(buf), 0)) > 0) send(c, buf, n, 0);
                });
            }
        });
    }
    ~EchoTarget()
    {
        closesocket(m_listen);
        m_thread.join();
        std::lock_guard<std::mutex> l(m_lock);
        for (SOCKET c : m_clients) {
            shutdown(c, SD_BOTH);
            closesocket(c);
        }
        for (auto& w : m_workers) w.join();
    }
    int port = 0;

private:
    SOCKET m_listen;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<SOCKET> m_clients;
    std::vector<std::thread> m_workers;
};

// SOCKS4A stand-in: checks nothing, records the request, grants it and then echoes. With
// `silent` it accepts and never answers.
class FakeSocks4a {
public:
    explicit FakeSocks4a(bool silent = false)
    {
        m_listen = testnet::BindLoopback(&port);
        m_thread = std::thread([this, silent] {
            SOCKET c = accept(m_listen, nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            m_client = c;
            if (silent) return;
            std::string req;
            char ch;
            int zeros = 0;
            while (zeros < 2 && recv(c, &ch, 1, 0) == 1) {  // header, user id and name, each zero-ended
                req += ch;
                if (req.size() > 8 && ch == 0) ++zeros;
            }
            {
                std::lock_guard<std::mutex> l(m_lock);
                request = req;
            }
            const char grant[8] = {0, 90, 0, 0, 0, 0, 0, 0};
            send(c, grant, 8, 0);
            char buf[256];
            int n;
            while ((n = recv(c, buf, sizeof(buf), 0)) > 0) send(c, buf, n, 0);
        });
    }
    ~FakeSocks4a()
    {
        closesocket(m_listen);
        if (m_client != INVALID_SOCKET) {
            shutdown(m_client, SD_BOTH);
            closesocket(m_client);
        }
        m_thread.join();
    }
    std::string Request()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return request;
    }
    int port = 0;

private:
    SOCKET m_listen;
    std::atomic<SOCKET> m_client{INVALID_SOCKET};
    std::thread m_thread;
    std::mutex m_lock;
    std::string request;
};

bool Echoes(SOCKET s, const std::string& text)
{
    if (send(s, text.data(), static_cast<int>(text.size()), 0) != static_cast<int>(text.size())) return false;
    std::string back(text.size(), '\0');
    return RecvExactly(s, &back[0], static_cast<int>(back.size())) && back == text;
}

class ProxySocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AfxSocketInit();
        RegisterSocketWindowClass();
        ZelLog::Init(nullptr, 0x8);
    }
    void SetUp() override
    {
        socksPort = EnvPort("DOVI_SOCKS_PORT");
        socksAuthPort = EnvPort("DOVI_SOCKS_AUTH_PORT");
        httpPort = EnvPort("DOVI_HTTP_PORT");
        user = Env("DOVI_PROXY_USER");
        pass = Env("DOVI_PROXY_PASS");
        if (!socksPort || !socksAuthPort || !httpPort)
            GTEST_SKIP() << "no proxy servers: run through tests/zel/proxy/run-proxies.sh";
    }
    int socksPort = 0, socksAuthPort = 0, httpPort = 0;
    std::string user, pass;
};

}  // namespace

TEST_F(ProxySocketTest, SocksAndHttpTunnelsToTheTarget)
{
    EchoTarget target;
    struct Case {
        int type;
        int port;
        bool creds;
        const char* what;
    };
    const Case cases[] = {
        {1, socksPort, false, "SOCKS4"},
        {3, socksPort, false, "SOCKS5"},
        {3, socksAuthPort, true, "SOCKS5 with user name and password"},
        {4, httpPort, true, "HTTP CONNECT with Basic credentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBlockingProxySocket p;
        ASSERT_EQ(p.ConnectBlocking("127.0.0.1", target.port, c.type, "127.0.0.1", c.port, c.creds ? user.c_str() : "",
                                    c.creds ? pass.c_str() : "", 5, 1),
                  1)
            << "proxy error " << p.GetProxyError();
        EXPECT_EQ(p.GetProxyError(), 0);
        EXPECT_TRUE(Echoes(p.m_hSocket, std::string("through ") + c.what));
        const SOCKET handed = p.Detach();
        EXPECT_NE(handed, INVALID_SOCKET);
        EXPECT_EQ(p.m_hSocket, INVALID_SOCKET);
        p.Close();  // the handle was taken over: closing the object leaves it open
        EXPECT_TRUE(Echoes(handed, "still open"));
        closesocket(handed);
    }
}

TEST_F(ProxySocketTest, RefusalsEndTheConnectWithTheirErrors)
{
    EchoTarget target;
    const std::string wrong = pass + "x";
    struct Case {
        int type;
        int port;
        const char* user;
        const char* pass;
        int error;
        const char* what;
    };
    const Case cases[] = {
        {3, socksAuthPort, user.c_str(), wrong.c_str(), 5, "SOCKS5 wrong password"},
        {3, socksAuthPort, "", "", 4, "SOCKS5 server wants credentials, none offered"},
        {4, httpPort, user.c_str(), wrong.c_str(), 2, "HTTP wrong password"},
        {4, httpPort, "", "", 2, "HTTP without credentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBlockingProxySocket p;
        const DWORD start = GetTickCount();
        EXPECT_EQ(p.ConnectBlocking("127.0.0.1", target.port, c.type, "127.0.0.1", c.port, c.user, c.pass, 10, 1), 0);
        EXPECT_EQ(p.GetProxyError(), c.error);
        EXPECT_LT(GetTickCount() - start, 5000u);  // the refusal, not the idle time-out, ends it
        EXPECT_EQ(p.m_hSocket, INVALID_SOCKET);
    }
}

TEST_F(ProxySocketTest, Socks4aPassesTheNameAndSocks4CannotUseIt)
{
    FakeSocks4a fake;
    CBlockingProxySocket p;
    ASSERT_EQ(p.ConnectBlocking("dovi-target.invalid", 21422, 2, "127.0.0.1", fake.port, "", "", 5, 1), 1);
    const SOCKET named = p.Detach();
    EXPECT_TRUE(Echoes(named, "named target"));
    EXPECT_EQ(fake.Request(),
              std::string("\x04\x01\x53\xAE\x00\x00\x00\x01\x00", 9) + "dovi-target.invalid" + std::string(1, '\0'));
    closesocket(named);

    CBlockingProxySocket s4;
    const DWORD start = GetTickCount();
    EXPECT_EQ(s4.ConnectBlocking("dovi-target.invalid", 21422, 1, "127.0.0.1", socksPort, "", "", 10, 1), 0);
    EXPECT_EQ(s4.GetProxyError(), 7);
    EXPECT_LT(GetTickCount() - start, 5000u);
}

TEST_F(ProxySocketTest, UnreachableAndSilentProxies)
{
    const int closedPort = testnet::ClosedLoopbackPort();
    CBlockingProxySocket p;
    DWORD start = GetTickCount();
    EXPECT_EQ(p.ConnectBlocking("127.0.0.1", 21422, 3, "127.0.0.1", closedPort, "", "", 10, 1), 0);
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(p.GetProxyError(), 1);
    EXPECT_EQ(p.ConnectBlocking("127.0.0.1", 21422, 9, "127.0.0.1", socksPort, "", "", 10, 1), 0);  // no such type

    // A proxy that accepts and never answers is given up after the idle time-out.
    FakeSocks4a silent(true);
    CBlockingProxySocket q;
    start = GetTickCount();
    EXPECT_EQ(q.ConnectBlocking("127.0.0.1", 21422, 2, "127.0.0.1", silent.port, "", "", 1, 1), 0);
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 4000u);
}

TEST_F(ProxySocketTest, QuitRequestEndsTheWaitAndStaysForTheThreadsLoop)
{
    FakeSocks4a silent(true);
    CBlockingProxySocket p;
    PostQuitMessage(7);
    const DWORD start = GetTickCount();
    EXPECT_EQ(p.ConnectBlocking("127.0.0.1", 21422, 2, "127.0.0.1", silent.port, "", "", 10, 1), 0);
    EXPECT_LT(GetTickCount() - start, 5000u);  // the quit, not the idle time-out, ended it
    EXPECT_EQ(p.m_hSocket, INVALID_SOCKET);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(ProxySocketTest, PlainConnectWithoutProxy)
{
    EchoTarget target;
    CBlockingProxySocket p;
    ASSERT_EQ(p.ConnectBlocking("127.0.0.1", target.port, 0, "", 0, "", "", 5, 1), 1);
    const SOCKET direct = p.Detach();
    EXPECT_TRUE(Echoes(direct, "direct"));
    closesocket(direct);
}

TEST_F(ProxySocketTest, ConnectionAttachedToTheTunnel)
{
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    LoopbackPeer peer([](LoopbackPeer& p, const PeerRequest& q) {
        p.Reply(q, 10, "via proxy: " + q.data);
        p.Notify(220077, "pushed");
    });
    for (int type : {3, 4}) {
        SCOPED_TRACE(type);
        CBlockingProxySocket proxy;
        const int port = type == 3 ? socksAuthPort : httpPort;
        ASSERT_EQ(
            proxy.ConnectBlocking("127.0.0.1", peer.port, type, "127.0.0.1", port, user.c_str(), pass.c_str(), 10, 1),
            1);
        CZelConnection c(nullptr, 0, 0, 0, 1, 4000);
        c.SetSecurity(kTestKey, 128, 0x100, 0);
        ASSERT_EQ(c.Attach(proxy.Detach(), nullptr, GetCurrentThreadId(), 0, kGreeting, 21, 10000, nullptr, 0, 5), 1);
        ASSERT_TRUE(peer.WaitConnected());
        const int32_t context[6] = {static_cast<int32_t>(c.GetSocket()), 0, 1, 0, 0, 0};
        ZelRequest r = {};
        r.header[1] = 201001;
        r.length = 5;
        r.data = const_cast<char*>("hello");
        ZelRequest reply = {};
        int timedOut = 0;
        ASSERT_EQ(c.SendRequest(context, &r, &reply, &timedOut, 5000, 0, 0, 1, nullptr, 0), 1);
        EXPECT_EQ(std::string(reply.data, reply.length), "via proxy: hello");
        FreeZelRequestData(&reply);
        Delivery d;
        ASSERT_TRUE(WaitDelivery(d));
        EXPECT_EQ(d.code, 220077);
        EXPECT_EQ(peer.Greeting(), std::string(kGreeting, 21));
        c.Close();
        proxy.Close();
        break;  // the loopback peer serves one connection
    }
}
