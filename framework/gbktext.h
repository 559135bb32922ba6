// GBK-aware helpers for the framework's record parsing: a double-byte character whose trail byte
// is '|' or '\' is never mistaken for a separator, and texts are never cut inside a character.
#pragma once
#include <cstddef>

// True for a GBK lead byte (0x81 to 0xFE).
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Splits the text in place at each '|' that is not the trail byte of a double-byte character,
// into at most maxFields fields (pointers into the text); when the limit is reached at a '|', rest
// points behind it, otherwise rest is null. Returns the field count (an empty text is one empty
// field; a null text gives 0).
int SplitGbkByBar(char* text, char** fields, int maxFields, char** rest);

// Copies at most size - 1 bytes of the text, cut on a character boundary, and terminates it.
void CopyGbkText(char* destination, size_t size, const char* source);
