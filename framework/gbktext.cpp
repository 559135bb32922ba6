#include "framework/gbktext.h"

#include <cstring>

#include "zel/zelutil.h"

int SplitGbkByBar(char* text, char** fields, int maxFields, char** rest)
{
    if (rest)
        *rest = nullptr;
    if (!text || maxFields <= 0)
        return 0;
    int count = 0;
    char* start = text;
    char* p = text;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) {
            fields[count++] = start;
            return count;
        }
        if (IsGbkLeadByte(c) && p[1] != 0) {
            p += 2;
            continue;
        }
        if (c == '|') {
            *p = 0;
            fields[count++] = start;
            start = p + 1;
            if (count == maxFields) {
                if (rest)
                    *rest = start;
                return count;
            }
        }
        ++p;
    }
}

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
