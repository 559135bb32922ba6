// The platform's link schemes of its web pages: "lqwold:" opens the page in the same pane and
// "lqwnew:" in the user's browser, each with the scheme replaced by "http".
#pragma once
#include <string>

#include "framework/weburl.h"

// Each: the address begins with the scheme, letter case ignored.
inline bool IsOldSchemeUrl(const std::string& a)
{
    return StartsWithNoCase(a, "lqwold:");
}
inline bool IsNewSchemeUrl(const std::string& a)
{
    return StartsWithNoCase(a, "lqwnew:");
}
inline bool IsHttpSchemeUrl(const std::string& a)
{
    return StartsWithNoCase(a, "http:");
}
inline bool IsAppSchemeUrl(const std::string& a)
{
    return StartsWithNoCase(a, "lqwapp:");
}
// The whole address is "about:blank" (case ignored).
inline bool IsAboutBlankUrl(const std::string& a)
{
    return a.size() == 11 && StartsWithNoCase(a, "about:blank");
}

// "http" followed by the address from its first ':' on; "http" alone without a ':'.
std::string SchemeToHttpUrl(const std::string& address);
