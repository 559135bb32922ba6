#include "engine/resource/pps_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/util/gamelog.h"

namespace {

uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Inflates a zlib stream into exactly the plane; false when the stream is damaged or does not
// fit. A stream that yields fewer bytes leaves the rest of the plane zero.
int64_t Inflate(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity) {
    uLongf outLength = capacity;
    uint8_t dummy = 0;
    int rc = uncompress(capacity ? out : &dummy, &outLength, in, inLength);
    if (rc != Z_OK) return -1;
    return static_cast<int64_t>(outLength);
}

// One plane of a frame, by codec: `first` is part 1 (index or colour plane), else the alpha.
int64_t DecodePlane(uint8_t codec, bool first, const uint8_t* in, uint32_t inLength, uint8_t* out,
                    uint32_t capacity, uint32_t frameFlags) {
    bool indexed = (frameFlags & kPpsFrameIndexed) != 0;
    switch (codec) {
    case 3:
        if (first && !indexed) return DecodeRlePixels(in, inLength, out, capacity);
        return DecodeRleBytes(in, inLength, out, capacity);
    case 4:
        if (!first) return Inflate(in, inLength, out, capacity);
        return indexed ? DecodeRleBytes(in, inLength, out, capacity)
                       : DecodeRlePixels(in, inLength, out, capacity);
    case 5:
        return Inflate(in, inLength, out, capacity);
    case 6:
        if (!first) return Inflate(in, inLength, out, capacity);
        return DecodePpsPart(in, inLength, out, capacity, frameFlags);
    default:
        return -1;
    }
}

// Decodes a plane and zeroes whatever the data left unwritten.
bool FillPlane(uint8_t codec, bool first, const uint8_t* in, uint32_t inLength, uint8_t* out,
               uint32_t capacity, uint32_t frameFlags) {
    int64_t n = DecodePlane(codec, first, in, inLength, out, capacity, frameFlags);
    if (n < 0) return false;
    if (static_cast<uint64_t>(n) < capacity) std::memset(out + n, 0, capacity - size_t(n));
    return true;
}

struct Owned {
    uint8_t* pixels = nullptr;
    uint8_t* palette = nullptr;
    uint32_t* durations = nullptr;
    ~Owned() {
        std::free(pixels);
        std::free(palette);
        std::free(durations);
    }
};

}  // namespace

int64_t DecodeRleBytes(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity) {
    uint64_t ip = 0, op = 0;
    while (ip < inLength) {
        uint32_t c = in[ip];
        uint64_t n = c >> 2;
        switch (c & 3) {
        case 0:  // run
            if (ip + 2 > inLength || op + n > capacity) return -1;
            std::memset(out + op, in[ip + 1], n);
            ip += 2;
            break;
        case 1:  // literal
            if (ip + 1 + n > inLength || op + n > capacity) return -1;
            std::memcpy(out + op, in + ip + 1, n);
            ip += 1 + n;
            break;
        case 2:  // long run
            if (ip + 3 > inLength) return -1;
            n += uint64_t(in[ip + 1]) * 64;
            if (op + n > capacity) return -1;
            std::memset(out + op, in[ip + 2], n);
            ip += 3;
            break;
        default:  // long literal
            if (ip + 2 > inLength) return -1;
            n += uint64_t(in[ip + 1]) * 64;
            if (ip + 2 + n > inLength || op + n > capacity) return -1;
            std::memcpy(out + op, in + ip + 2, n);
            ip += 2 + n;
            break;
        }
        op += n;
    }
    return static_cast<int64_t>(op);
}

int64_t DecodeRlePixels(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity) {
    uint64_t ip = 0, op = 0;
    while (ip < inLength) {
        uint32_t c = in[ip];
        uint64_t n = c >> 2;
        const uint8_t* px;
        switch (c & 3) {
        case 0:  // run of one pixel
            if (ip + 4 > inLength || op + 3 * n > capacity) return -1;
            px = in + ip + 1;
            for (uint64_t i = 0; i < n; ++i) std::memcpy(out + op + 3 * i, px, 3);
            ip += 4;
            break;
        case 1:  // literal pixels
            if (ip + 1 + 3 * n > inLength || op + 3 * n > capacity) return -1;
            std::memcpy(out + op, in + ip + 1, 3 * n);
            ip += 1 + 3 * n;
            break;
        case 2:  // long run
            if (ip + 5 > inLength) return -1;
            n += uint64_t(in[ip + 1]) * 64;
            if (op + 3 * n > capacity) return -1;
            px = in + ip + 2;
            for (uint64_t i = 0; i < n; ++i) std::memcpy(out + op + 3 * i, px, 3);
            ip += 5;
            break;
        default:  // long literal
            if (ip + 2 > inLength) return -1;
            n += uint64_t(in[ip + 1]) * 64;
            if (ip + 2 + 3 * n > inLength || op + 3 * n > capacity) return -1;
            std::memcpy(out + op, in + ip + 2, 3 * n);
            ip += 2 + 3 * n;
            break;
        }
        op += 3 * n;
    }
    return static_cast<int64_t>(op);
}

int64_t DecodePpsPart(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity,
                      uint32_t frameFlags) {
    if (frameFlags & kPpsFrameZlib) return Inflate(in, inLength, out, capacity);
    if (frameFlags & kPpsFrameIndexed) return DecodeRleBytes(in, inLength, out, capacity);
    return DecodeRlePixels(in, inLength, out, capacity);
}

void JoinPpsPlanes(const uint8_t* first, const uint8_t* alpha, uint8_t* out, uint32_t pixels,
                   int bits) {
    if (bits == 8) {
        for (uint32_t i = 0; i < pixels; ++i) {
            out[2 * i] = first[i];
            out[2 * i + 1] = alpha[i];
        }
        return;
    }
    for (uint32_t i = 0; i < pixels; ++i) {
        out[4 * i] = first[3 * i];
        out[4 * i + 1] = first[3 * i + 1];
        out[4 * i + 2] = first[3 * i + 2];
        out[4 * i + 3] = alpha[i];
    }
}

bool DecodePpsFrame(const uint8_t* data, const PpsHeader& header, const PpsFrameHeader& frame,
                    uint8_t* out) {
    const uint32_t d = frame.decodedBytes;
    const uint64_t available = uint64_t(frame.part1Length) + frame.part2Length;
    const uint8_t codec = header.codec;
    if (codec == 1) {
        if (d > available) return false;
        std::memcpy(out, data, d);
        return true;
    }
    if (codec < 3 || codec > 6) return true;  // nothing is coded: the frame stays zero

    const uint64_t p = uint64_t(header.width) * header.height;
    const bool indexed = (frame.flags & kPpsFrameIndexed) != 0;
    const bool alpha = (frame.flags & kPpsFrameAlpha) != 0;
    const uint8_t* part1 = data;
    const uint8_t* part2 = data + frame.part1Length;
    if (indexed && !alpha) return FillPlane(codec, true, part1, frame.part1Length, out, d, frame.flags);

    if (indexed) {
        if (2 * p > d) return false;
        uint32_t half = d / 2;
        std::unique_ptr<uint8_t[]> index(new (std::nothrow) uint8_t[half + 1]),
            a(new (std::nothrow) uint8_t[half + 1]);
        if (!index || !a) return false;  // no memory for the planes: the frame is refused
        if (!FillPlane(codec, true, part1, frame.part1Length, index.get(), half, frame.flags) ||
            !FillPlane(codec, false, part2, frame.part2Length, a.get(), half, frame.flags))
            return false;
        JoinPpsPlanes(index.get(), a.get(), out, static_cast<uint32_t>(p), 8);
        return true;
    }
    if (4 * p > d) return false;
    uint32_t quarter = d / 4;
    std::unique_ptr<uint8_t[]> colour(new (std::nothrow) uint8_t[size_t(quarter) * 3 + 1]),
        a(new (std::nothrow) uint8_t[quarter + 1]);
    if (!colour || !a) return false;
    if (!FillPlane(codec, true, part1, frame.part1Length, colour.get(), quarter * 3, frame.flags))
        return false;
    if (alpha) {
        if (!FillPlane(codec, false, part2, frame.part2Length, a.get(), quarter, frame.flags))
            return false;
    } else {
        std::memset(a.get(), 255, quarter);
    }
    JoinPpsPlanes(colour.get(), a.get(), out, static_cast<uint32_t>(p), 24);
    return true;
}

uint32_t ReadPps(const uint8_t* bytes, uint32_t length, ImageRecord* record) {
    if (!bytes || !record || length < 3 || bytes[0] != 'p' || bytes[1] != 'p' || bytes[2] != 's')
        return 0;
    if (length < kPpsHeaderBytes) {
        WriteGameLog("%s", "pps:结构加载错误,文件头不完整!");
        return 0;
    }
    PpsHeader h;
    h.codec = bytes[3];
    h.flags = Rd32(bytes + 4);
    h.frameCount = Rd16(bytes + 8);
    h.width = Rd16(bytes + 10);
    h.height = Rd16(bytes + 12);
    h.transparentIndex = Rd32(bytes + 16);
    h.totalBytes = Rd32(bytes + 20);
    h.paletteCount = Rd16(bytes + 28);
    if (h.totalBytes == 0) return 0;
    if (h.frameCount == 0 || h.width == 0 || h.height == 0) {
        WriteGameLog("%s", "pps:结构加载错误,图片尺寸或帧数为0!");
        return 0;
    }

    uint32_t flags = h.flags;
    const bool global = (flags & kImageGlobalPalette) != 0;
    if (global) flags &= ~kImageOwnPalette;  // the palette belongs to the palette table then
    const bool indexedImage = (flags & (kImageGlobalPalette | kImageOwnPalette)) != 0;
    if (indexedImage && h.paletteCount > 256) {
        WriteGameLog("pps:结构加载错误,调色板长度%u超过256!", unsigned(h.paletteCount));
        return 0;
    }
    // The users of the record read frameCount x width x height pixels of the image's layout.
    uint64_t needed = uint64_t(h.frameCount) * h.width * h.height * ImageBytesPerPixel(flags);
    if (needed > h.totalBytes || h.totalBytes > kPpsMaxDecodedBytes) {
        WriteGameLog("pps:结构加载错误,图片数据长度%u不符!", unsigned(h.totalBytes));
        return 0;
    }

    Owned owned;
    uint64_t pos = kPpsHeaderBytes;
    if (global) {
        if (pos + kPpsPaletteNameBytes > length) {
            WriteGameLog("%s", "pps:结构加载错误,调色板数据不完整!");
            return 0;
        }
        owned.palette = static_cast<uint8_t*>(std::calloc(kPpsPaletteNameBytes + 1, 1));
        if (!owned.palette) return 0;
        std::memcpy(owned.palette, bytes + pos, kPpsPaletteNameBytes);
        pos += kPpsPaletteNameBytes;
    } else if (flags & kImageOwnPalette) {
        uint32_t paletteBytes = uint32_t(h.paletteCount) * 3;
        if (pos + paletteBytes > length) {
            WriteGameLog("%s", "pps:结构加载错误,调色板数据不完整!");
            return 0;
        }
        owned.palette = static_cast<uint8_t*>(std::calloc(256 * 3, 1));
        if (!owned.palette) return 0;
        std::memcpy(owned.palette, bytes + pos, paletteBytes);
        pos += paletteBytes;
    }
    if (flags & kImageDurations) {
        owned.durations = static_cast<uint32_t*>(std::calloc(h.frameCount, sizeof(uint32_t)));
        if (!owned.durations) return 0;
    }
    owned.pixels = static_cast<uint8_t*>(std::calloc(h.totalBytes, 1));
    if (!owned.pixels) {
        WriteGameLog("%s", "pps:结构加载错误,内存不足!");
        return 0;
    }

    uint64_t outPos = 0;
    for (uint32_t i = 0; i < h.frameCount; ++i) {
        if (pos + kPpsFrameHeaderBytes > length) {
            WriteGameLog("pps:结构加载错误,第%u帧数据不完整!", i);
            return 0;
        }
        const uint8_t* fh = bytes + pos;
        PpsFrameHeader f;
        f.flags = Rd16(fh);
        f.duration = Rd32(fh + 4);
        f.part1Length = Rd32(fh + 8);
        f.part2Length = Rd32(fh + 12);
        f.decodedBytes = Rd32(fh + 16);
        pos += kPpsFrameHeaderBytes;
        if (pos + f.part1Length + f.part2Length > length) {
            WriteGameLog("pps:结构加载错误,第%u帧数据不完整!", i);
            return 0;
        }
        if (outPos + f.decodedBytes > h.totalBytes) {
            WriteGameLog("pps:结构加载错误,第%u帧超出图片数据!", i);
            return 0;
        }
        if ((flags & kImageDurations) && f.duration == 0) {
            WriteGameLog("pps:结构加载错误,第%u帧时长为0!", i);
            return 0;
        }
        if (!DecodePpsFrame(bytes + pos, h, f, owned.pixels + outPos)) {
            WriteGameLog("pps:结构加载错误,第%u帧解码失败!", i);
            return 0;
        }
        if (flags & kImageDurations) owned.durations[i] = f.duration;
        pos += uint64_t(f.part1Length) + f.part2Length;
        outPos += f.decodedBytes;
    }

    uint16_t trailerHigh = 0, trailerLow = 0;
    if (flags & kImageTrailer) {
        if (pos + 4 > length) {
            WriteGameLog("%s", "pps:结构加载错误,文件尾不完整!");
            return 0;
        }
        uint32_t t = Rd32(bytes + pos);
        trailerHigh = static_cast<uint16_t>(t >> 16);
        trailerLow = static_cast<uint16_t>(t & 0xffff);
    }

    record->width = h.width;
    record->height = h.height;
    record->pixelBytes = h.totalBytes;
    record->colourKey = (global && !(flags & kImageTransparent)) ? 256u : h.transparentIndex;
    record->frameCount = h.frameCount;
    record->flags = flags;
    record->paletteCount = h.paletteCount;
    record->trailerHigh = trailerHigh;
    record->trailerLow = trailerLow;
    record->pixels = owned.pixels;
    record->palette = owned.palette;
    record->frameDurations = owned.durations;
    owned.pixels = nullptr;
    owned.palette = nullptr;
    owned.durations = nullptr;
    return h.totalBytes;
}
