/*
 * Checks the handling of web addresses before they reach a browser: splitting and refusing them,
 * matching the host against a list, adding the signed query and shortening text for display.
 * Parsing yields a lower-case host and a port, and the list check works on such a host, so user
 * info or an '@' in the path must not change which host is seen. The remaining cases cover texts
 * cut to fixed lengths without splitting a two-byte character. All functions are called on plain
 * strings; nothing is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/weburl.h"

TEST(WebAddress, OnlyPlainHttpAndHttps)
{
    // A port of 0 in the result means that the address names none, which is why an explicit ":0"
    // is refused. Valid ports end at 65535, and a colon must be followed by digits.
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"http://www.example.com/a/b?c=d#e", true, "www.example.com", 0},
        {"HTTPS://WWW.Example.COM:8443", true, "www.example.com", 8443},
        {"http://user:pw@good.example/x", true, "good.example", 0},
        {"http://good.example@evil.example/", true, "evil.example", 0},  // the host is after the '@'
        {"http://evil.example/@good.example", true, "evil.example", 0},  // '@' in the path is no user info
        {"http://evil.example?@good.example", true, "evil.example", 0},
        {"http://evil.example#@good.example", true, "evil.example", 0},
        {"http://127.0.0.1:8080/n.txt", true, "127.0.0.1", 8080},
        {"http://[::1]:80/", true, "[::1]", 80},
        {"http://evil.example\\@good.example/", false, "", 0},  // a backslash: browsers read it as '/'
        {"http://a.example/x y", false, "", 0},
        {"http://a.example/\"&calc", false, "", 0},
        {"http://a.example/\tx", false, "", 0},
        {"http://", false, "", 0},
        {"http://:80/", false, "", 0},
        {"http://a.example:0/", false, "", 0},
        {"http://a.example:65536/", false, "", 0},
        {"http://a.example:/", false, "", 0},
        {"http://a_b.example/", false, "", 0},
        {"http://[::1/", false, "", 0},
        {"ftp://a.example/", false, "", 0},
        {"file:///c:/windows/system32/calc.exe", false, "", 0},
        {"javascript:alert(1)", false, "", 0},
        {"calc.exe", false, "", 0},
        {"C:\\windows\\notepad.exe", false, "", 0},
        {"lqwold://a.example/", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        WebAddress a{};
        EXPECT_EQ(ParseWebAddress(c.address, &a), c.ok) << c.address;
        // Host and port are compared for accepted addresses alone; after a refusal they carry no
        // meaning here.
        if (c.ok) {
            EXPECT_EQ(a.host, c.host) << c.address;
            EXPECT_EQ(a.port, c.port) << c.address;
        }
    }
    EXPECT_TRUE(IsWebAddress("https://x.example"));
}

TEST(WebAddress, ListedHosts)
{
    // Commas and semicolons both separate entries, blanks around an entry are dropped and the
    // empty entry between ";;" is skipped.
    std::vector<std::string> hosts = ParseHostList(" example.com, games.test ;;web.example ");
    // This one must stop the case on failure, because the next line indexes the list.
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[1], "games.test");
    EXPECT_TRUE(IsListedHost("example.com", hosts));
    EXPECT_TRUE(IsListedHost("WWW.Example.com", hosts));
    // Any depth below a listed host matches, and letter case does not count.
    EXPECT_TRUE(IsListedHost("a.b.games.test", hosts));
    EXPECT_FALSE(IsListedHost("evilexample.com", hosts));  // not below it
    EXPECT_FALSE(IsListedHost("example.com.evil", hosts));
    EXPECT_FALSE(IsListedHost("", hosts));
    // Every host name ends with the empty string, so a bare suffix comparison would let an empty
    // entry match them all.
    EXPECT_FALSE(IsListedHost("example.com", {""}));
}

TEST(WebAddress, SignedQueryIsEncodedAndBeforeTheFragment)
{
    // The query starts with '?' or, if the address already has one, goes on with '&'. It goes in
    // front of a '#', because browsers do not send the part behind it. Characters with a meaning
    // in a query are escaped byte by byte, so the two bytes of a GBK character become %B0%A1.
    struct Case {
        const char* address;
        const char* sign;
        const char* want;
    } cases[] = {
        {"http://w/p.htm", "ab12", "http://w/p.htm?uid=1001&sign=ab12"},
        {"http://w/p?x=1", "ab12", "http://w/p?x=1&uid=1001&sign=ab12"},
        {"http://w/p", "", "http://w/p?uid=1001&sign="},  // no answer: an empty value
        {"http://w/p#top", "s", "http://w/p?uid=1001&sign=s#top"},
        {"http://w/p", "a&b=c d+/%", "http://w/p?uid=1001&sign=a%26b%3Dc%20d%2B%2F%25"},
        {"http://w/p", "\xb0\xa1-._~", "http://w/p?uid=1001&sign=%B0%A1-._~"},
    };
    for (const Case& c : cases) EXPECT_EQ(AppendSignedQuery(c.address, 1001, c.sign), c.want);
    // The user id is written as a signed number.
    EXPECT_EQ(AppendSignedQuery("http://w/p", -5, ""), "http://w/p?uid=-5&sign=");
}

TEST(WebAddress, BlocksTextsAndTheAdvertPage)
{
    std::string long_(2000, 'a');
    EXPECT_EQ(BrowserBlockAddress(long_).size(), kBrowserAddressMax);
    // 1024 bytes are too many for the address field, so the two-byte character at the end is
    // dropped whole and 1022 remain.
    std::string gbk = std::string(1022, 'a') + "\xb0\xa1";
    EXPECT_EQ(BrowserBlockAddress(gbk), std::string(1022, 'a'));  // the character is not split
    EXPECT_EQ(OpeningPageText("http://a.example/"), "正在打开http://a.example/...");
    // At most 32 bytes of the address are shown. In the next check 31 + 2 = 33 is too long, so the
    // text falls back to 31. The dots follow in every case, even after an address that fits.
    EXPECT_EQ(OpeningPageText(std::string(40, 'x')), "正在打开" + std::string(32, 'x') + "...");
    EXPECT_EQ(OpeningPageText(std::string(31, 'x') + "\xb0\xa1"), "正在打开" + std::string(31, 'x') + "...");
    // A configured address wins once its blanks are trimmed. If nothing is left, the page is built
    // from the root and the number, and an empty root leaves just the path.
    EXPECT_EQ(AdvertPageAddress("  http://ad.example/w3  ", "http://root", 7), "http://ad.example/w3");
    EXPECT_EQ(AdvertPageAddress("   ", "http://root", 7), "http://root/advert/window/7/qz.htm");
    EXPECT_EQ(AdvertPageAddress("", "", 7), "/advert/window/7/qz.htm");
}
