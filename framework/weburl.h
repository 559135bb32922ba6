// Web addresses that the client opens or signs: the check that an address is a plain http or
// https address (and of which host), the signed address with the hall's signature for the
// platform's own hosts, and the texts and blocks of opening a page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when the text begins with the prefix (written in lower case), letter case ignored.
bool StartsWithNoCase(const std::string& text, const char* prefix);

struct WebAddress {
    bool secure;       // https
    std::string host;  // lower case, without user info and port
    int port;          // 0 when the address names none
};

// True for an http or https address (scheme case ignored) with a host name or IPv4 or bracketed
// IPv6 host, an optional port of 1 to 65535, and no blank, quote, control character or backslash
// anywhere (so that it passes as one argument and no browser reads another host out of it). The
// authority ends at the first '/', '?' or '#'; user info before an '@' is allowed and skipped.
bool ParseWebAddress(const std::string& address, WebAddress* out);
inline bool IsWebAddress(const std::string& address)
{
    return ParseWebAddress(address, nullptr);
}

// True when the host is one of the listed hosts or below one of them ("a.b.example" below
// "example"); case ignored, empty entries never match.
bool IsListedHost(const std::string& host, const std::vector<std::string>& hosts);
// Host names from a setting text separated by blanks, commas or semicolons.
std::vector<std::string> ParseHostList(const std::string& text);

// Percent-encodes every byte but letters, digits and "-._~".
std::string UrlEncode(const std::string& text);
// The address followed by "?" (when it has none yet) or "&" and the query; unchanged for an
// empty query.
std::string AppendUrlQuery(const std::string& address, const std::string& query);
// The address with "uid=%d&sign=%s" (the signature URL-encoded) appended as query: after '?'
// when the address has none yet, else after '&'; in front of a '#' fragment.
std::string AppendSignedQuery(const std::string& address, int32_t userId, const std::string& sign);

// Longest address of a browser block (1023 bytes and the zero).
constexpr size_t kBrowserAddressMax = 1023;
// The address cut to what a browser block holds, on a character boundary.
std::string BrowserBlockAddress(const std::string& address);
// "正在打开%s..." with the first 32 characters of the address.
std::string OpeningPageText(const std::string& address);

// The advert page: the setting when it is not empty (blanks trimmed), else
// "%s/advert/window/%d/qz.htm" with the advert web root and the game id.
std::string AdvertPageAddress(const std::string& setting, const std::string& webRoot, int32_t gameId);
