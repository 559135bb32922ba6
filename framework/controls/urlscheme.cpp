#include "framework/controls/urlscheme.h"

#include <cstring>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool HasUrlPrefix(const std::string& address, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (address.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(address[i]) != Lower(prefix[i])) return false;
    return true;
}

bool IsAboutBlankUrl(const std::string& address)
{
    return address.size() == 11 && HasUrlPrefix(address, "about:blank");
}

std::string SchemeToHttpUrl(const std::string& address)
{
    size_t colon = address.find(':');
    return colon == std::string::npos ? std::string("http") : "http" + address.substr(colon);
}

std::string AppendUrlQuery(const std::string& address, const std::string& query)
{
    if (query.empty()) return address;
    return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}
