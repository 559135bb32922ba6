// The platform's link schemes of its web pages: "lqwold:" opens the page in the same pane and
// "lqwnew:" in the user's browser, each with the scheme replaced by "http"; and the joining of a
// query to an address.
#pragma once
#include <string>

// True when the address begins with the scheme text (letter case ignored).
bool HasUrlPrefix(const std::string& address, const char* prefix);
inline bool IsOldSchemeUrl(const std::string& a) { return HasUrlPrefix(a, "lqwold:"); }
inline bool IsNewSchemeUrl(const std::string& a) { return HasUrlPrefix(a, "lqwnew:"); }
inline bool IsHttpSchemeUrl(const std::string& a) { return HasUrlPrefix(a, "http:"); }
inline bool IsAppSchemeUrl(const std::string& a) { return HasUrlPrefix(a, "lqwapp:"); }
// The whole address is "about:blank" (case ignored).
bool IsAboutBlankUrl(const std::string& address);

// "http" followed by the address from its first ':' on; "http" alone without a ':'.
std::string SchemeToHttpUrl(const std::string& address);

// The address followed by "?" (when it has none yet) or "&" and the query; unchanged for an
// empty query.
std::string AppendUrlQuery(const std::string& address, const std::string& query);
