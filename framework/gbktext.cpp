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
    memcpy(destination, source, take);
    destination[take] = 0;
}
