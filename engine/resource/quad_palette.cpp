#include "engine/resource/quad_palette.h"

#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/util/gamelog.h"
#include "engine/util/fileutil.h"

QuadPalette::QuadPalette() : m_count(0) {
    std::memset(m_name, 0, sizeof(m_name));
    std::memset(m_colours, 0, sizeof(m_colours));
}

bool QuadPalette::LoadFile(const char* path) {
    if (!path) return false;
    char ext[264];
    GetFileExtension(path, ext);
    if (std::strcmp(ext, ".quad") != 0) return false;
    std::string copy(path);  // the reader rewrites separators in place
    uint32_t length = 0;
    uint8_t* bytes = ReadFileWithSize(&copy[0], &length);
    if (!bytes) return false;  // the reader has logged the failed open
    bool ok = LoadMemory(bytes, length);
    std::free(bytes);
    if (!ok) WriteGameLog("quad:调色板文件%s已损坏!", path);
    return ok;
}

bool QuadPalette::LoadMemory(const uint8_t* bytes, uint32_t length) {
    if (!bytes) return false;
    if (length < kHeaderBytes) {
        WriteGameLog("%s", "quad:调色板数据长度不足!");
        return false;
    }
    uint32_t count = bytes[32] | (uint32_t(bytes[33]) << 8);
    if (count > kMaxColours) {
        WriteGameLog("quad:调色板颜色数%u超过256!", count);
        return false;
    }
    if (uint64_t(kHeaderBytes) + uint64_t(count) * 3 > length) {
        WriteGameLog("%s", "quad:调色板数据长度不足!");
        return false;
    }
    std::memcpy(m_name, bytes, kNameBytes);
    m_name[kNameBytes] = 0;
    std::memset(m_colours, 0, sizeof(m_colours));
    std::memcpy(m_colours, bytes + kHeaderBytes, count * 3);
    m_count = count;
    return true;
}

void QuadPalette::SetColours(const uint8_t* colours, uint32_t count, const char* name) {
    if (count > kMaxColours) count = kMaxColours;
    std::memset(m_colours, 0, sizeof(m_colours));
    if (colours && count) std::memcpy(m_colours, colours, count * 3);
    m_count = colours ? count : 0;
    std::memset(m_name, 0, sizeof(m_name));
    if (name) std::strncpy(m_name, name, kNameBytes);
}

int QuadPalette::NearestIndex(int red, int green, int blue) const {
    // For channels 0..255 the distance fits 32 bits (3 x 255^3 < 2^31); 64 bits keep
    // callers that pass other values well defined.
    // The nearest entry wins however far it is (an empty palette gives 0).
    int64_t best = INT64_MAX;
    int result = 0;
    for (uint32_t i = 0; i < m_count; ++i) {
        int64_t dr = red - m_colours[i * 3], dg = green - m_colours[i * 3 + 1],
                db = blue - m_colours[i * 3 + 2];
        int64_t d = std::llabs(dr * dr * dr) + std::llabs(dg * dg * dg) + std::llabs(db * db * db);
        if (d == 0) return static_cast<int>(i);
        if (d < best) {
            best = d;
            result = static_cast<int>(i);
        }
    }
    return result;
}

int QuadPalette::NearestOfColour(uint32_t colour) const {
    return NearestIndex(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}
