#include "framework/gbktext.h"

#include <cstring>

#include "zel/zelutil.h"

size_t GbkWholeLength(const char* text, size_t length, size_t maxBytes)
{
    if (!text)
        return 0;
    size_t take = ZelGbkCutLength(text, length, maxBytes);
    // A lead byte without its trail byte at the end is no character: it would take the next
    // separator of a record that this text is written into as its trail byte.
    for (size_t i = 0; i < take;) {
        if (IsGbkLead(static_cast<unsigned char>(text[i]))) {
            if (i + 1 >= take)
                return i;
            i += 2;
        } else {
            ++i;
        }
    }
    return take;
}

void CopyGbkText(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return;
    if (!source) {
        destination[0] = 0;
        return;
    }
    size_t take = GbkWholeLength(source, strlen(source), size - 1);
    memcpy(destination, source, take);
    destination[take] = 0;
}
