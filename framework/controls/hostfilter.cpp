#include "framework/controls/hostfilter.h"

#include <cstring>

#include "zel/zellayers.h"

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (Lower(*text) != *prefix) return false;
    return true;
}

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// A host name of plain labels: no empty label, nothing but name characters.
bool IsPlainHostName(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsHostChar(name[i])) return false;
        if (name[i] == '.' && name[i + 1] == '.') return false;
    }
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    for (const std::string& entry : list)
        if (entry == text) return true;
    return false;
}

}  // namespace

ParsedUrl ParseUrlForFilter(const char* address)
{
    ParsedUrl out;
    if (!address) return out;
    // Browsers drop leading blanks and control characters and tabs or line breaks anywhere, so a
    // text with any of them would be read differently from what the filter sees: refuse it.
    for (const char* p = address; *p; ++p)
        if (static_cast<unsigned char>(*p) <= 0x20 || static_cast<unsigned char>(*p) == 0x7F) return out;
    if (StartsWithNoCase(address, "javascript:")) {
        out.kind = UrlKind::Script;
        return out;
    }
    const char* p = address;
    if (StartsWithNoCase(p, "https:")) p += 6;
    else if (StartsWithNoCase(p, "http:")) p += 5;
    else return out;
    // Web schemes take any run of slashes and backslashes before the authority.
    while (*p == '/' || *p == '\\') ++p;
    const char* end = p;
    while (*end && *end != '/' && *end != '\\' && *end != '?' && *end != '#') ++end;
    std::string authority(p, end);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    for (char& c : authority) c = Lower(c);
    std::string name = authority;
    std::string port;
    size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        name = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return out;
        for (char c : port)
            if (c < '0' || c > '9') return out;
    }
    if (!IsPlainHostName(name)) return out;
    out.kind = UrlKind::Web;
    out.host = port.empty() ? name : name + ":" + port;
    return out;
}

bool IsHostInList(const std::string& host, const std::vector<std::string>& list)
{
    if (host.empty()) return false;
    if (Contains(list, host)) return true;
    size_t firstDot = host.find('.');
    if (firstDot == std::string::npos) return false;
    if (Contains(list, host.substr(firstDot + 1))) return true;
    // The last two labels: the text after the last '.' of what stands before the last '.'.
    std::string before = host.substr(0, host.rfind('.'));
    size_t dot = before.rfind('.');
    std::string lastTwo = dot == std::string::npos ? host : host.substr(dot + 1);
    return Contains(list, lastTwo);
}

bool DecodeHostListRecord(const uint8_t key[kHostListKeySize], const uint8_t record[kHostListRecordSize],
                          std::string* host)
{
    uint8_t plain[kHostListRecordSize] = {};
    int32_t length = 0;
    ZelCipher cipher;
    if (!cipher.Process(key, 128, record, static_cast<int32_t>(kHostListRecordSize), plain, &length,
                        ZEL_ENCRYPT_AES | ZEL_DIR_BACKWARD))
        return false;
    // A record without a zero byte is read only up to its end.
    size_t n = strnlen(reinterpret_cast<const char*>(plain), kHostListRecordSize);
    host->assign(reinterpret_cast<const char*>(plain), n);
    for (char& c : *host) c = Lower(c);
    return true;
}

size_t DecodeHostList(const uint8_t key[kHostListKeySize], const uint8_t* data, size_t size,
                      std::vector<std::string>& list)
{
    size_t count = 0;
    for (size_t at = 0; data && at + kHostListRecordSize <= size; at += kHostListRecordSize) {
        std::string host;
        if (!DecodeHostListRecord(key, data + at, &host)) break;
        list.push_back(host);
        ++count;
    }
    return count;
}

bool EncodeHostListRecord(const uint8_t key[kHostListKeySize], const std::string& host,
                          uint8_t record[kHostListRecordSize])
{
    if (host.size() >= kHostListRecordSize) return false;
    uint8_t plain[kHostListRecordSize] = {};
    memcpy(plain, host.data(), host.size());
    uint8_t out[kHostListRecordSize + 16] = {};
    int32_t length = 0;
    ZelCipher cipher;
    if (!cipher.Process(key, 128, plain, static_cast<int32_t>(kHostListRecordSize), out, &length,
                        ZEL_ENCRYPT_AES | ZEL_DIR_FORWARD))
        return false;
    // The layer pads a whole last block with one more block; the record keeps the four of its own.
    memcpy(record, out, kHostListRecordSize);
    return true;
}

void BuildDefaultHostListKey(uint8_t key[kHostListKeySize])
{
    // Each byte from its position, so that no run of the key stands in the program's data.
    uint8_t b = 0x6B;
    for (size_t i = 0; i < kHostListKeySize; ++i) {
        b = static_cast<uint8_t>(b * 5 + 0x3D + i * 0x11);
        key[i] = static_cast<uint8_t>(b ^ (0xA7 - i * 7));
    }
}
