// The three string hashes of the resource manager's keys. A null text hashes as the empty text.
#pragma once
#include <cstdint>

// RS hash over signed bytes: a = 63689, h = h * a + b, a *= 378551; result & 0x7fffffff.
uint32_t RSHash(const char* text);
// JS hash over signed bytes: h = 1315423911, h ^= (h << 5) + (h >> 2) + b; result & 0x7fffffff.
uint32_t JSHash(const char* text);
// h = h * 31 + b over unsigned bytes, no mask.
uint32_t Hash31(const char* text);
