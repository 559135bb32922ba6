/*
 * Cuts at the first colon, so later ones stay untouched.
 */
#include "framework/controls/urlscheme.h"

std::string SchemeToHttpUrl(const std::string& address)
{
    size_t colon = address.find(':');
    return colon == std::string::npos ? std::string("http") : "http" + address.substr(colon);
}
