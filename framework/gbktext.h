// GBK-aware text copy for the framework's records: texts are never cut inside a character.
#pragma once
#include <cstddef>

// True for a GBK lead byte (0x81 to 0xFE).
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Copies at most size - 1 bytes of the text, cut on a character boundary, and terminates it; a
// lead byte without its trail byte at the end is dropped.
void CopyGbkText(char* destination, size_t size, const char* source);
