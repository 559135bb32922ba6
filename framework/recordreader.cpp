#include "framework/recordreader.h"

#include <cstring>

#include "framework/gbktext.h"

bool RecordReader::Int(size_t offset, int32_t* value) const
{
    if (!Has(offset, 4)) {
        if (value) *value = 0;
        return false;
    }
    const uint8_t* p = m_data + offset;
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    if (value) *value = static_cast<int32_t>(v);
    return true;
}

int32_t RecordReader::IntOr(size_t offset, int32_t fallback) const
{
    int32_t v = 0;
    return Int(offset, &v) ? v : fallback;
}

std::string RecordReader::Text(size_t offset, size_t maxBytes) const
{
    const char* p = reinterpret_cast<const char*>(At(offset));
    if (!p) return std::string();
    size_t room = Remaining(offset);
    const void* zero = memchr(p, 0, room);
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : room;
    return std::string(p, GbkWholeLength(p, n, maxBytes));
}
