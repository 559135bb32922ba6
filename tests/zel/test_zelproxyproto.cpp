// Proxy handshakes as byte exchanges, and the Base64 coder behind the HTTP credentials.
#include <gtest/gtest.h>

#include <string>

#include "zel/zelbase64.h"
#include "zel/zelproxyproto.h"

namespace {

// Taking integers instead of a literal keeps zero bytes inside the message, where a C string would
// end at the first 0, and allows values such as 0xFF without a narrowing error.
std::string S(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// 10.1.2.3 and port 21422 (0x53AE) in network order, as the socket layer hands them over.
const uint32_t kAddr = 0x0302010A;
// On a little-endian machine the low byte 0x53 comes first in memory, so the requests below carry
// the port as 0x53, 0xAE.
const uint16_t kPort = 0xAE53;

// Passes the explicit size, so zero bytes count as data. After a WAIT step the tests read from
// send the message that has to go to the proxy next.
ZelProxyStep Feed(ZelProxyHandshake& h, const std::string& bytes, std::string& send)
{
    return h.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), send);
}

}  // namespace

TEST(ZelProxy, Socks4AndSocks4A)
{
    ZelProxyHandshake h;
    h.SetProxy(ZEL_PROXY_SOCKS4);
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    std::string out, send;
    ASSERT_TRUE(h.FirstMessage(out));
    EXPECT_EQ(out, S({4, 1, 0x53, 0xAE, 10, 1, 2, 3, 0}));
    EXPECT_EQ(h.Want(), 8);
    // The 8-byte reply arrives in two halves. The status 90 sits in the first, so it must be
    // remembered until the second completes the reply, and Want() drops from 8 to the 4 bytes
    // still due.
    EXPECT_EQ(Feed(h, S({0, 90, 0, 0}), send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(h.Want(), 4);
    EXPECT_EQ(Feed(h, S({0, 0, 0, 0}), send), ZEL_PROXYSTEP_CONNECTED);
    EXPECT_FALSE(h.Pending());

    // Refused (91) is error 2; a name SOCKS4 cannot carry is error 7.
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    h.FirstMessage(out);
    EXPECT_EQ(Feed(h, S({0, 91, 0, 0, 0, 0, 0, 0}), send), ZEL_PROXYSTEP_FAILED);
    EXPECT_EQ(h.LastError(), ZEL_PROXYERR_REQUEST);
    // Address 0 together with a name means the name still has to be resolved. A plain SOCKS4
    // request has room only for an address, so no first message can be built.
    h.Begin(ZEL_PROXYOP_CONNECT, 0, kPort, "game.example");
    EXPECT_FALSE(h.FirstMessage(out));
    EXPECT_EQ(h.LastError(), ZEL_PROXYERR_UNRESOLVED);

    ZelProxyHandshake a;
    a.SetProxy(ZEL_PROXY_SOCKS4A);
    a.Begin(ZEL_PROXYOP_CONNECT, 0, kPort, "game.example");
    ASSERT_TRUE(a.FirstMessage(out));
    EXPECT_EQ(out, S({4, 1, 0x53, 0xAE, 0, 0, 0, 1, 0}) + "game.example" + S({0}));
    EXPECT_EQ(out.size(), 10u + 12u);
    EXPECT_EQ(Feed(a, S({0, 90, 0, 0, 0, 0, 0, 0}), send), ZEL_PROXYSTEP_CONNECTED);

    // Bind: the first reply says where the proxy listens, the second that a peer came in.
    a.Begin(ZEL_PROXYOP_LISTEN, kAddr, 0, "");
    a.FirstMessage(out);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(Feed(a, S({0, 90, 0x12, 0x34, 1, 2, 3, 4}), send), ZEL_PROXYSTEP_LISTENING);
    // Port and address stay in network order, as kPort does: the bytes 0x12, 0x34 read as 0x3412
    // on a little-endian machine.
    EXPECT_EQ(a.ListenPort(), 0x3412);
    EXPECT_EQ(a.ListenAddress(), 0x04030201u);
    // LISTENING does not end the handshake; the same object takes a second 8-byte reply without
    // another Begin.
    EXPECT_EQ(Feed(a, S({0, 90, 0, 0, 0, 0, 0, 0}), send), ZEL_PROXYSTEP_ACCEPTED);
}

TEST(ZelProxy, Socks5WithAndWithoutCredentials)
{
    std::string out, send;
    ZelProxyHandshake h;
    h.SetProxy(ZEL_PROXY_SOCKS5);
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    ASSERT_TRUE(h.FirstMessage(out));
    EXPECT_EQ(out, S({5, 1, 0}));
    EXPECT_EQ(Feed(h, S({5, 0}), send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(send, S({5, 1, 0, 1, 10, 1, 2, 3, 0x53, 0xAE}));
    // The length of a SOCKS5 reply depends on its address type, so only the first 5 bytes are
    // asked for. They reach the first address byte, and type 1 then leaves 3 address bytes and 2
    // port bytes.
    EXPECT_EQ(h.Want(), 5);
    EXPECT_EQ(Feed(h, S({5, 0, 0, 1, 127}), send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(h.Want(), 5);
    EXPECT_EQ(Feed(h, S({0, 0, 1, 0, 80}), send), ZEL_PROXYSTEP_CONNECTED);

    ZelProxyHandshake c;
    c.SetProxy(ZEL_PROXY_SOCKS5);
    c.SetCredentials("bob", "s3cret");
    c.Begin(ZEL_PROXYOP_CONNECT, 0, kPort, "game.example.com");  // 16-byte name
    ASSERT_TRUE(c.FirstMessage(out));
    // With credentials two methods are offered, user name with password (2) and none (0). The
    // proxy picks one, and the connect request waits until that choice has been dealt with.
    EXPECT_EQ(out, S({5, 2, 2, 0}));
    EXPECT_EQ(Feed(c, S({5, 2}), send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(send, S({1, 3}) + "bob" + S({6}) + "s3cret");
    EXPECT_EQ(Feed(c, S({1, 0}), send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(send, S({5, 1, 0, 3, 16}) + "game.example.com" + S({0x53, 0xAE}));
    // A reply with a 12-byte name is 19 bytes long.
    EXPECT_EQ(Feed(c, S({5, 0, 0, 3, 12}), send), ZEL_PROXYSTEP_WAIT);
    // The fifth byte is the name length, so the total is 4 + 1 + 12 + 2 = 19, and 5 of those have
    // been read.
    EXPECT_EQ(c.Want(), 14);
    EXPECT_EQ(Feed(c, std::string("proxy.local") + S({'x', 0, 1}), send), ZEL_PROXYSTEP_CONNECTED);

    // An IPv6 reply is 22 bytes.
    c.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    c.FirstMessage(out);
    // The proxy may pick method 0 although credentials are set; the authentication exchange is
    // then skipped and the next answer is already the connect reply.
    Feed(c, S({5, 0}), send);
    EXPECT_EQ(Feed(c, S({5, 0, 0, 4, 0}), send), ZEL_PROXYSTEP_WAIT);
    // 4 header bytes, 16 address bytes and 2 port bytes make 22, less the 5 already read.
    EXPECT_EQ(c.Want(), 17);
}

TEST(ZelProxy, Socks5Errors)
{
    // An empty second answer means the handshake must already fail at the method answer; otherwise
    // the first answer must give WAIT and the second one the failure.
    const struct {
        bool creds;
        std::string answer;
        std::string second;
        int32_t error;
    } cases[] = {
        {false, S({4, 0}), "", ZEL_PROXYERR_VERSION},
        {true, S({5, 0xFF}), "", ZEL_PROXYERR_METHOD},
        {false, S({5, 1}), "", ZEL_PROXYERR_METHOD},
        {false, S({5, 2}), "", ZEL_PROXYERR_NEED_AUTH},
        {true, S({5, 2}), S({1, 1}), ZEL_PROXYERR_AUTH},
        {false, S({5, 0}), S({5, 5, 0, 1, 0}), ZEL_PROXYERR_REQUEST},  // connection refused
        {false, S({5, 0}), S({4, 0, 0, 1, 0}), ZEL_PROXYERR_REQUEST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ZelProxyHandshake h;
        h.SetProxy(ZEL_PROXY_SOCKS5);
        if (c.creds) h.SetCredentials("u", "p");
        h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
        std::string out, send;
        ASSERT_TRUE(h.FirstMessage(out));
        ZelProxyStep step = Feed(h, c.answer, send);
        if (!c.second.empty()) {
            ASSERT_EQ(step, ZEL_PROXYSTEP_WAIT);
            step = Feed(h, c.second, send);
        }
        EXPECT_EQ(step, ZEL_PROXYSTEP_FAILED);
        EXPECT_EQ(h.LastError(), c.error);
        EXPECT_FALSE(h.Pending());
    }
    // A receive that fails at the authentication answer is error 5, elsewhere error 2.
    ZelProxyHandshake h;
    h.SetProxy(ZEL_PROXY_SOCKS5);
    h.SetCredentials("u", "p");
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    std::string out, send;
    h.FirstMessage(out);
    // The error depends on how far the handshake has come: here the method answer is outstanding,
    // while below the proxy has chosen method 2 and its verdict on the credentials is awaited.
    EXPECT_EQ(h.FailReceive(), ZEL_PROXYSTEP_FAILED);
    EXPECT_EQ(h.LastError(), ZEL_PROXYERR_REQUEST);
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    h.FirstMessage(out);
    Feed(h, S({5, 2}), send);
    h.FailReceive();
    EXPECT_EQ(h.LastError(), ZEL_PROXYERR_AUTH);
    // Data before the first request was sent is an error.
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    // Begin alone is not enough: FirstMessage must run before any data is fed.
    EXPECT_EQ(Feed(h, S({5}), send), ZEL_PROXYSTEP_FAILED);
}

TEST(ZelProxy, HttpConnect)
{
    std::string out, send;
    ZelProxyHandshake h;
    h.SetProxy(ZEL_PROXY_HTTP);
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "game.example");
    ASSERT_TRUE(h.FirstMessage(out));
    // The name wins over the address when both are given, and the port is converted from network
    // order to decimal text.
    EXPECT_EQ(out, "CONNECT game.example:21422 HTTP/1.1\r\nHost: game.example:21422\r\n\r\n");
    // An HTTP reply header has no length known in advance. Reading one byte at a time stops
    // exactly at the blank line, so no tunnelled data behind it is consumed.
    EXPECT_EQ(h.Want(), 1);
    const std::string ok = "HTTP/1.1 200 Connection established\r\nProxy-agent: t\r\n\r\n";
    // Every byte but the last must give WAIT, which pins the success to the final newline of the
    // blank line and not to the status line.
    for (size_t i = 0; i + 1 < ok.size(); ++i) ASSERT_EQ(Feed(h, ok.substr(i, 1), send), ZEL_PROXYSTEP_WAIT) << i;
    EXPECT_EQ(Feed(h, ok.substr(ok.size() - 1), send), ZEL_PROXYSTEP_CONNECTED);

    // 407 fails as soon as the status line is complete.
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "game.example");
    h.FirstMessage(out);
    const std::string denied = "HTTP/1.0 407 Proxy Authentication Required\r\n";
    for (size_t i = 0; i + 1 < denied.size(); ++i) ASSERT_EQ(Feed(h, denied.substr(i, 1), send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(Feed(h, "\n", send), ZEL_PROXYSTEP_FAILED);
    EXPECT_EQ(h.LastError(), ZEL_PROXYERR_REQUEST);
    // Anything but "HTTP/" fails at its first wrong byte.
    h.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "game.example");
    h.FirstMessage(out);
    EXPECT_EQ(Feed(h, "H", send), ZEL_PROXYSTEP_WAIT);
    EXPECT_EQ(Feed(h, "X", send), ZEL_PROXYSTEP_FAILED);

    // Credentials: both lines carry one Base64 token, never broken across lines.
    ZelProxyHandshake c;
    c.SetProxy(ZEL_PROXY_HTTP);
    c.SetCredentials("user", "pass");
    c.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "");
    ASSERT_TRUE(c.FirstMessage(out));
    // With an empty name the address is written in dotted form.
    EXPECT_EQ(out, "CONNECT 10.1.2.3:21422 HTTP/1.1\r\nHost: 10.1.2.3:21422\r\n"
                   "Authorization: Basic dXNlcjpwYXNz\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
    ZelProxyHandshake l;
    l.SetProxy(ZEL_PROXY_HTTP);
    // 40 + 1 + 40 = 81 bytes encode to 108 characters, more than the 72 at which the text form
    // breaks, so a break inside the token would show up here.
    l.SetCredentials(std::string(40, 'u'), std::string(40, 'p'));
    l.Begin(ZEL_PROXYOP_CONNECT, kAddr, kPort, "h");
    ASSERT_TRUE(l.FirstMessage(out));
    EXPECT_EQ(out.find("\r\n", out.find("Authorization: Basic ")), out.find("\r\nProxy-Authorization"));
}

TEST(ZelBase64, EncodingAndDecoding)
{
    CBase64Coder coder;
    std::string t;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"user:pass", "dXNlcjpwYXNz"}};
    for (const auto& c : cases) {
        // Inputs of one, two and three bytes cover two, one and no padding characters.
        coder.Encode(c.in, t);
        EXPECT_EQ(t, c.out);
        std::string back;
        coder.Decode(c.out, back);
        EXPECT_EQ(back, c.in);
    }
    // The text form breaks the line once, after the first 72 characters.
    std::string long54(54, 'a'), long120(120, 'b');
    coder.EncodeToText(long54, t);
    // 54 bytes give exactly 72 characters, and the break is added even though nothing follows it.
    EXPECT_EQ(t.size(), 74u);
    EXPECT_EQ(t.substr(72), "\r\n");
    coder.EncodeToText(long120, t);
    // 120 bytes give 160 characters. A second break would be due after 144, but find and rfind
    // meet at the same place, so there is only one.
    EXPECT_EQ(t.size(), 160u + 2u);
    EXPECT_EQ(t.find("\r\n"), 72u);
    EXPECT_EQ(t.rfind("\r\n"), 72u);
    // 53 bytes also encode to 72 characters, but the last group is padded, and then no break is
    // added.
    coder.EncodeToText(std::string(53, 'c'), t);
    EXPECT_EQ(t.find("\r\n"), std::string::npos);

    std::string out;
    // The result is 1 when padding ends the text. A result of 0 comes both with kept and with
    // emptied output, so each case checks the output as well.
    EXPECT_EQ(coder.Decode("TWE=", out), 1);
    EXPECT_EQ(out, "Ma");
    EXPECT_EQ(coder.Decode("TWFu", out), 0);  // ends after a complete group: kept
    EXPECT_EQ(out, "Man");
    EXPECT_EQ(coder.Decode("TWFu\r\nTWFu", out), 0);  // skipped characters
    EXPECT_EQ(out, "ManMan");
    EXPECT_EQ(coder.Decode("TWF", out), 0);  // ends inside a group
    EXPECT_EQ(out, "");
    EXPECT_EQ(coder.Decode("TWFu ", out), 0);  // a skipped character opens a group
    EXPECT_EQ(out, "");
    // The skipped character leaves only three usable ones, so the group stays incomplete and the
    // output is emptied.
    EXPECT_EQ(coder.Decode("TW*u", out), 0);
    EXPECT_EQ(out, "");
}
