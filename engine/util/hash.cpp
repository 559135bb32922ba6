/*
 * Turns zero-terminated key texts into 32-bit hash values, byte by byte, with unsigned wrap-around
 * as part of the result.
 */
#include "engine/util/hash.h"

uint32_t RSHash(const char* text)
{
    uint32_t a = 63689, h = 0;
    if (text) {
        for (const char* p = text; *p; ++p) {
            // The casts fix the sign whatever the compiler's char is: byte 0x81 adds -127, that is
            // 0xFFFFFF81.
            h = h * a + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            a *= 378551u;
        }
    }
    return h & 0x7fffffffu;
}

uint32_t JSHash(const char* text)
{
    uint32_t h = 1315423911u;
    if (text) {
        for (const char* p = text; *p; ++p)
            h ^= (h << 5) + (h >> 2) +
                 static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h & 0x7fffffffu;
}

uint32_t Hash31(const char* text)
{
    uint32_t h = 0;
    if (text) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
            h = h * 31u + *p;
    }
    return h;
}
