#include "framework/controls/hostfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Allowed(const char* address, const std::vector<std::string>& list)
{
    ParsedUrl u = ParseUrlForFilter(address);
    if (u.kind == UrlKind::Script) return true;
    return u.kind == UrlKind::Web && IsHostInList(u.host, list);
}

}  // namespace

TEST(HostFilter, LookUpsOfTheHost)
{
    const std::vector<std::string> list = {"game.cn", "cn", "shop.game.cn:8080"};
    struct Case {
        const char* address;
        bool allowed;
    } cases[] = {
        {"http://game.cn/", true},         // the host itself
        {"http://www.game.cn/a/b", true},  // after its first '.'
        {"http://a.b.game.cn", true},      // the last two labels
        {"http://x.y.z.game.cn/", true},
        {"HTTP://WWW.GAME.CN/Index.html", true},  // case does not matter
        {"https://www.game.cn/pay", true},        // https is judged like http
        {"http://other.cn/", true},               // "cn" allows every two-label host in cn
        {"http://a.other.cn/", false},            // ... but not three labels
        {"http://game.com/", false},
        {"http://gamecn/", false},
        {"http://shop.game.cn:8080/", true},  // a port must be in the entry
        {"http://x.shop.game.cn:8080/", true},
        {"http://game.cn:8080/", false},
        {"http://", false},
        {"http:///path", false},
        {"ftp://game.cn/", false},
        {"file://game.cn/c:/x", false},
        {"game.cn", false},  // no scheme
        {"about:blank", false},
        {"JavaScript:void(0)", true},  // allowed without the list
        {"javascript:alert('a/b')", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Allowed(c.address, list), c.allowed) << c.address;
}

TEST(HostFilter, CraftedAddressesReachNoOtherHost)
{
    const std::vector<std::string> list = {"game.cn"};
    const char* refused[] = {
        "http://game.cn@evil.com/",  // user information: the host is evil.com
        "http://www.game.cn:80@evil.com/",
        "http://evil.com?.game.cn",  // the query begins the host's end
        "http://evil.com#.game.cn",
        "http://evil.com\\.game.cn/",  // a backslash ends the authority as '/' does
        "http://evil.com/.game.cn",
        "http://evil.com%2egame.cn/",  // no escapes in a host
        "http://evil.com.",            // no empty labels
        "http://game..cn/",
        "http:// game.cn/",  // blanks and controls are read otherwise by browsers
        " http://game.cn/",
        "http://game\t.cn/",
        "ht\ntp://game.cn/",
        "http://[::1]/",
        "http://game.cn:/",  // an empty or non-numeric port
        "http://game.cn:8o/",
        "http://javascript:1/",
        "lqwnew:http://game.cn/",
        "http://\xb9\xfa.game.cn/",  // bytes beyond ASCII in the host
    };
    for (const char* a : refused) EXPECT_FALSE(Allowed(a, list)) << a;
    // What the browser reads after user information and slashes is what counts.
    EXPECT_TRUE(Allowed("http://evil.com@game.cn/", list));
    EXPECT_TRUE(Allowed("http:\\\\www.game.cn\\x", list));
    EXPECT_TRUE(Allowed("http:game.cn", list));
    EXPECT_EQ(ParseUrlForFilter("http://u:p@WWW.Game.CN:81/x?y#z").host, "www.game.cn:81");
    EXPECT_EQ(ParseUrlForFilter(nullptr).kind, UrlKind::Refused);
}

TEST(HostList, RecordsOf64BytesUnderTheKey)
{
    uint8_t key[kHostListKeySize];
    BuildDefaultHostListKey(key);
    std::vector<uint8_t> file;
    for (const char* host : {"Game.CN", "www.shop.cn"}) {
        uint8_t record[kHostListRecordSize];
        ASSERT_TRUE(EncodeHostListRecord(key, host, record));
        file.insert(file.end(), record, record + sizeof record);
    }
    file.push_back(1);
    file.push_back(2);  // 130 bytes: the last two are no record
    std::vector<std::string> list;
    EXPECT_EQ(DecodeHostList(key, file.data(), file.size(), list), 2u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "game.cn");  // entries are lower-cased
    EXPECT_EQ(list[1], "www.shop.cn");

    // Shorter than one record: nothing.
    list.clear();
    EXPECT_EQ(DecodeHostList(key, file.data(), 63, list), 0u);
    EXPECT_TRUE(list.empty());

    // A record that deciphers without a zero byte is read only up to its end.
    uint8_t junk[kHostListRecordSize];
    for (size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<uint8_t>(0x41 + i % 26);
    std::string host;
    ASSERT_TRUE(DecodeHostListRecord(key, junk, &host));
    EXPECT_LE(host.size(), kHostListRecordSize);

    // A host that does not fit a record is not written.
    uint8_t record[kHostListRecordSize];
    EXPECT_FALSE(EncodeHostListRecord(key, std::string(64, 'a'), record));
    EXPECT_TRUE(EncodeHostListRecord(key, std::string(63, 'a'), record));

    // The key comes out the same each time it is put together.
    uint8_t again[kHostListKeySize];
    BuildDefaultHostListKey(again);
    EXPECT_EQ(std::vector<uint8_t>(key, key + 16), std::vector<uint8_t>(again, again + 16));
}
