// Helpers of the picture tests: stb's writers (their implementation: include this once per test
// program), PNG chunks with their CRC, and zlib's compression of a block.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace picturetest {

using Bytes = std::vector<uint8_t>;

// Appends one PNG chunk: length, type, data, CRC.
inline void AppendPngChunk(Bytes& out, const char* type, const Bytes& data) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(data.size() >> s));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
}

inline Bytes Deflate(const Bytes& raw) {
    uLongf n = compressBound(uLong(raw.size()));
    Bytes z(n);
    compress(z.data(), &n, raw.data(), uLong(raw.size()));
    z.resize(n);
    return z;
}

}  // namespace picturetest
