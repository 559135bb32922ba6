// GBK-aware text copy for the framework's records: texts are never cut inside a character
// (character boundaries: IsGbkLead and ZelGbkCutLength of zel/zelutil.h).
#pragma once
#include <cstddef>

// Copies at most size - 1 bytes of the text, cut on a character boundary, and terminates it; a
// lead byte without its trail byte at the end is dropped.
void CopyGbkText(char* destination, size_t size, const char* source);
