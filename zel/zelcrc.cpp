#include "zel/zelcrc.h"

namespace {
const uint32_t kCrcPolynomial = 0x04C11DB7u;

struct CrcTable {
    uint32_t entries[256];
    CrcTable() { BuildCrcTable(entries); }
};

const uint32_t* SharedCrcTable()
{
    // Built once; every frame would otherwise rebuild the same 256 words.
    static const CrcTable table;
    return table.entries;
}
}  // namespace

uint32_t ReflectBits(uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i) {
        if (value & 1u)
            result |= 1u << (bits - 1 - i);
        value >>= 1;
    }
    return result;
}

void BuildCrcTable(uint32_t table[256])
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = ReflectBits(i, 8) << 24;
        for (int step = 0; step < 8; ++step)
            value = (value & 0x80000000u) ? (value << 1) ^ kCrcPolynomial : (value << 1);
        table[i] = ReflectBits(value, 32);
    }
}

uint32_t UpdateCrc32(const uint32_t table[256], uint32_t crc, const uint8_t* bytes, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFFu];
    return crc;
}

uint32_t ComputeCrc32(const void* bytes, int32_t length)
{
    if (bytes == nullptr || length <= 0)
        return 0;
    return ~UpdateCrc32(SharedCrcTable(), 0xFFFFFFFFu, static_cast<const uint8_t*>(bytes), length);
}
