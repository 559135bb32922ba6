#include "framework/weburl.h"

#include <cstdio>

#include "framework/gbktext.h"

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool ParsePort(const std::string& digits, int* port)
{
    if (digits.empty() || digits.size() > 5) return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    *port = value;
    return true;
}

}  // namespace

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || Lower(text[i]) != prefix[i]) return false;
    return true;
}

bool ParseWebAddress(const std::string& address, WebAddress* out)
{
    for (char ch : address) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
    }
    WebAddress a;
    size_t start;
    if (StartsWithNoCase(address, "http://")) {
        a.secure = false;
        start = 7;
    } else if (StartsWithNoCase(address, "https://")) {
        a.secure = true;
        start = 8;
    } else {
        return false;
    }
    size_t end = address.find_first_of("/?#", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    a.port = 0;
    std::string host;
    if (!hostPort.empty() && hostPort[0] == '[') {
        size_t close = hostPort.find(']');
        if (close == std::string::npos || close < 2) return false;
        host = hostPort.substr(0, close + 1);
        for (size_t i = 1; i < close; ++i) {
            char c = Lower(host[i]);
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return false;
            host[i] = c;
        }
        std::string rest = hostPort.substr(close + 1);
        if (!rest.empty() && (rest[0] != ':' || !ParsePort(rest.substr(1), &a.port))) return false;
    } else {
        size_t colon = hostPort.rfind(':');
        host = colon == std::string::npos ? hostPort : hostPort.substr(0, colon);
        if (colon != std::string::npos && !ParsePort(hostPort.substr(colon + 1), &a.port)) return false;
        if (host.empty() || host[0] == '.' || host[0] == '-') return false;
        for (char& c : host) {
            c = Lower(c);
            if (!IsHostChar(c)) return false;
        }
    }
    a.host = host;
    if (out) *out = a;
    return true;
}

bool IsListedHost(const std::string& host, const std::vector<std::string>& hosts)
{
    std::string h;
    for (char c : host) h += Lower(c);
    for (const std::string& entry : hosts) {
        std::string e;
        for (char c : entry) e += Lower(c);
        if (e.empty()) continue;
        if (h == e) return true;
        if (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
            h[h.size() - e.size() - 1] == '.')
            return true;
    }
    return false;
}

std::vector<std::string> ParseHostList(const std::string& text)
{
    std::vector<std::string> hosts;
    std::string current;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == ';' || c == '\t') {
            if (!current.empty()) hosts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return hosts;
}

std::string UrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string AppendUrlQuery(const std::string& address, const std::string& query)
{
    if (query.empty()) return address;
    return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

std::string AppendSignedQuery(const std::string& address, int32_t userId, const std::string& sign)
{
    size_t hash = address.find('#');
    std::string base = hash == std::string::npos ? address : address.substr(0, hash);
    std::string fragment = hash == std::string::npos ? std::string() : address.substr(hash);
    char query[48];
    snprintf(query, sizeof query, "uid=%d&sign=", userId);
    return AppendUrlQuery(base, query + UrlEncode(sign)) + fragment;
}

std::string BrowserBlockAddress(const std::string& address)
{
    return address.substr(0, GbkWholeLength(address.data(), address.size(), kBrowserAddressMax));
}

std::string OpeningPageText(const std::string& address)
{
    return "正在打开" + address.substr(0, GbkWholeLength(address.data(), address.size(), 32)) + "...";
}

std::string AdvertPageAddress(const std::string& setting, const std::string& webRoot, int32_t gameId)
{
    size_t first = setting.find_first_not_of(' ');
    if (first != std::string::npos) {
        size_t last = setting.find_last_not_of(' ');
        return setting.substr(first, last - first + 1);
    }
    char tail[48];
    snprintf(tail, sizeof tail, "/advert/window/%d/qz.htm", gameId);
    return webRoot + tail;
}
