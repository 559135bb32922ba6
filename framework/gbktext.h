// GBK-aware text copy for the framework's records: texts are never cut inside a character
// (character boundaries: IsGbkLead and ZelGbkCutLength of zel/zelutil.h).
#pragma once
#include <cstddef>

// The length of the longest start of the text (length bytes, which need not be terminated) that
// has at most maxBytes bytes and ends on a character boundary; a lead byte without its trail byte
// at the end is left out.
size_t GbkWholeLength(const char* text, size_t length, size_t maxBytes);

// Copies at most size - 1 bytes of the text, cut on a character boundary, and terminates it; a
// lead byte without its trail byte at the end is dropped.
void CopyGbkText(char* destination, size_t size, const char* source);
