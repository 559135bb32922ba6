#include "framework/gbktext.h"

#include <cstring>

#include "zel/zelutil.h"

void CopyGbkText(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return;
    if (!source) {
        destination[0] = 0;
        return;
    }
    size_t length = strlen(source);
    size_t take = ZelGbkCutLength(source, length, size - 1);
    // A lead byte without its trail byte at the end is no character: it would take the next
    // separator of a record that this text is written into as its trail byte.
    for (size_t i = 0; i < take;) {
        if (IsGbkLead(static_cast<unsigned char>(source[i]))) {
            if (i + 1 >= take) {
                take = i;
                break;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    memcpy(destination, source, take);
    destination[take] = 0;
}
