// GIF 87a and 89a: every picture of the file becomes one frame of the logical screen, drawn over
// what the frames before it left, with the transparency, delay and disposal of its graphic
// control block. Pixels no picture has drawn are clear (0, 0, 0, 0). A picture that reaches past
// the logical screen is clipped to it, and a file without any colour table is drawn with the
// default table (GifDefaultColourTable), as the usual readers show both.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/resource/picture_codecs.h"

namespace {

const int kMaxCodes = 4096;  // codes of at most 12 bits

// Number of pictures, counted from the block structure without decoding; -1 when the structure
// runs past the data. Lets the decoder refuse animations too large to hold before it starts.
int CountFrames(const uint8_t* p, uint32_t n) {
    uint64_t i = 13;
    if (p[10] & 0x80) i += 3u * (2u << (p[10] & 7));  // global colour table
    auto skipSubBlocks = [&]() {
        while (i < n) {
            const uint8_t len = p[i++];
            if (len == 0) return true;
            i += len;
        }
        return false;
    };
    int frames = 0;
    while (i < n) {
        const uint8_t b = p[i++];
        if (b == 0x3B) return frames;
        if (b == 0x21) {
            if (++i > n || !skipSubBlocks()) return -1;  // label, then data
        } else if (b == 0x2C) {
            if (i + 9 > n) return -1;
            const uint8_t flags = p[i + 8];
            i += 9;
            if (flags & 0x80) i += 3u * (2u << (flags & 7));  // local colour table
            if (++i > n || !skipSubBlocks()) return -1;      // code size, then data
            ++frames;
        } else {
            return frames;  // anything else ends the pictures
        }
    }
    return frames;
}

// Where the decoded indices of one picture go: its rectangle of the screen, rows in the order
// of the interlaced passes when it is interlaced.
class FrameWriter {
public:
    FrameWriter(uint8_t* screen, uint32_t screenWidth, uint32_t screenHeight, uint32_t x,
                uint32_t y, uint32_t w, uint32_t h, bool interlaced, const uint8_t* table,
                uint32_t entries, int32_t transparent)
        : m_screen(screen), m_screenWidth(screenWidth), m_screenHeight(screenHeight), m_x(x),
          m_y(y), m_w(w), m_h(h), m_interlaced(interlaced), m_table(table), m_entries(entries),
          m_transparent(transparent) {}

    void Put(uint32_t index) {
        if (m_row >= m_h || m_w == 0) return;  // codes beyond the last pixel are ignored
        // Transparent pixels, indices outside the table and pixels outside the screen leave
        // what was there.
        if (int32_t(index) != m_transparent && index < m_entries &&
            m_x + m_column < m_screenWidth && m_y + m_row < m_screenHeight) {
            uint8_t* o = m_screen + 4 * ((uint64_t(m_y) + m_row) * m_screenWidth + m_x + m_column);
            o[0] = m_table[3 * index];
            o[1] = m_table[3 * index + 1];
            o[2] = m_table[3 * index + 2];
            o[3] = 255;
        }
        if (++m_column < m_w) return;
        m_column = 0;
        if (!m_interlaced) {
            ++m_row;
            return;
        }
        static const uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        m_row += kStep[m_pass];
        while (m_row >= m_h && m_pass < 3) m_row = kStart[++m_pass];
    }

private:
    uint8_t* m_screen;
    uint32_t m_screenWidth, m_screenHeight, m_x, m_y, m_w, m_h;
    bool m_interlaced;
    const uint8_t* m_table;
    uint32_t m_entries;
    int32_t m_transparent;
    uint32_t m_row = 0, m_column = 0;
    int m_pass = 0;
};

// Decodes the LZW codes of one picture (its sub-blocks joined); false for a code that no table
// entry can have.
bool DecodeLzw(const std::vector<uint8_t>& data, int minCodeSize, FrameWriter& writer) {
    uint16_t prefix[kMaxCodes], suffix[kMaxCodes], first[kMaxCodes], stack[kMaxCodes + 1];
    const int clear = 1 << minCodeSize, end = clear + 1;
    for (int c = 0; c < clear; ++c) {
        prefix[c] = 0;
        suffix[c] = first[c] = uint16_t(c);
    }
    int next = clear + 2, size = minCodeSize + 1, prev = -1;
    uint32_t bits = 0;
    int count = 0;
    size_t at = 0;
    for (;;) {
        while (count < size && at < data.size()) {
            bits |= uint32_t(data[at++]) << count;
            count += 8;
        }
        if (count < size) return true;  // the data ends without an end code
        const int code = int(bits & ((1u << size) - 1));
        bits >>= size;
        count -= size;
        if (code == clear) {
            next = clear + 2;
            size = minCodeSize + 1;
            prev = -1;
            continue;
        }
        if (code == end) return true;
        if (prev < 0) {
            if (code >= clear) return false;
            writer.Put(uint32_t(code));
            prev = code;
            continue;
        }
        if (code > next || (code == next && next >= kMaxCodes)) return false;
        // A new entry: the previous string and the first index of this one (of the previous
        // one when this code is the entry being made).
        if (next < kMaxCodes) {
            prefix[next] = uint16_t(prev);
            suffix[next] = first[code == next ? prev : code];
            first[next] = first[prev];
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
        // Every entry's prefix is an older code, so the walk ends at the string's first index.
        int depth = 0, c = code;
        for (; c >= clear + 2 && depth < kMaxCodes; c = prefix[c]) stack[depth++] = suffix[c];
        stack[depth++] = uint16_t(c);
        while (depth > 0) writer.Put(stack[--depth]);
        prev = code;
    }
}

}  // namespace

const uint8_t* GifDefaultColourTable() {
    // The format leaves a file without colour tables to the reader's own table and asks that it
    // begin with black and white, so that two-colour pictures show; the other entries are greys
    // of their index.
    struct Table {
        uint8_t rgb[3 * kGifDefaultColourEntries];
        Table() {
            for (uint32_t e = 0; e < kGifDefaultColourEntries; ++e)
                rgb[3 * e] = rgb[3 * e + 1] = rgb[3 * e + 2] = e == 1 ? 255 : uint8_t(e);
        }
    };
    static const Table table;
    return table.rgb;
}

bool DecodeGif(const uint8_t* p, uint32_t n, uint64_t maxBytes, DecodedPicture* out) {
    if (!p || !out || n < 13 || std::memcmp(p, "GIF8", 4) != 0 || (p[4] != '7' && p[4] != '9') || p[5] != 'a')
        return false;
    const uint32_t width = PictureLe16(p + 6), height = PictureLe16(p + 8);
    if (width == 0 || height == 0) return false;
    const int frameCount = CountFrames(p, n);
    const uint64_t screenBytes = uint64_t(width) * height * 4;
    if (frameCount <= 0 || screenBytes * uint64_t(frameCount) > maxBytes) return false;

    uint64_t i = 13;
    const uint8_t* global = nullptr;
    uint32_t globalEntries = 0;
    if (p[10] & 0x80) {
        globalEntries = 2u << (p[10] & 7);
        global = p + 13;
        i += 3u * globalEntries;
    }
    std::vector<uint8_t> screen(size_t(screenBytes), 0), saved;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(screenBytes) * size_t(frameCount));
    std::vector<uint32_t> delays;
    std::vector<uint8_t> data;
    int32_t transparent = -1;
    uint32_t delay = 0, disposal = 0;
    while (i < n && delays.size() < size_t(frameCount)) {
        const uint8_t b = p[i++];
        if (b == 0x21) {
            if (i >= n) break;
            const uint8_t label = p[i++];
            if (label == 0xF9 && i + 5 <= n && p[i] >= 4) {
                const uint8_t packed = p[i + 1];
                delay = PictureLe16(p + i + 2) * 10;
                transparent = (packed & 1) ? int32_t(p[i + 4]) : -1;
                disposal = (packed >> 2) & 7;
            }
            while (i < n && p[i] != 0) i += 1u + p[i];
            ++i;
            continue;
        }
        if (b != 0x2C || i + 10 > n) break;  // the trailer, or anything else, ends the pictures
        const uint32_t fx = PictureLe16(p + i), fy = PictureLe16(p + i + 2), fw = PictureLe16(p + i + 4),
                       fh = PictureLe16(p + i + 6);
        const uint8_t flags = p[i + 8];
        i += 9;
        const uint8_t* table = global;
        uint32_t entries = globalEntries;
        if (flags & 0x80) {
            entries = 2u << (flags & 7);
            table = p + i;
            i += 3u * entries;
        }
        if (!table) {
            table = GifDefaultColourTable();
            entries = kGifDefaultColourEntries;
        }
        if (i >= n) break;
        const int minCodeSize = p[i++];
        data.clear();
        while (i < n && p[i] != 0) {
            const uint32_t len = p[i];
            if (i + 1 + len > n) break;
            data.insert(data.end(), p + i + 1, p + i + 1 + len);
            i += 1u + len;
        }
        ++i;
        if (minCodeSize < 1 || minCodeSize > 11) break;
        if (disposal == 3) saved = screen;
        FrameWriter writer(screen.data(), width, height, fx, fy, fw, fh, (flags & 0x40) != 0, table,
                           entries, transparent);
        if (!DecodeLzw(data, minCodeSize, writer)) break;
        pixels.insert(pixels.end(), screen.begin(), screen.end());
        delays.push_back(delay);
        // What the picture leaves for the next one.
        if (disposal == 2 && fx < width) {
            const uint32_t clippedWidth = std::min(fw, width - fx);
            for (uint32_t y = fy; y < fy + fh && y < height; ++y)
                std::memset(&screen[(size_t(y) * width + fx) * 4], 0, size_t(clippedWidth) * 4);
        } else if (disposal == 3) {
            screen.swap(saved);
        }
        transparent = -1;
        delay = 0;
        disposal = 0;
    }
    if (delays.empty()) return false;
    out->format = PictureFormat::kGif;
    out->width = width;
    out->height = height;
    out->alphaValid = false;  // a GIF has a transparent index, not an alpha channel
    out->frameCount = delays.size() > 1 ? uint32_t(delays.size()) : 0;
    out->pixels.swap(pixels);
    out->delaysMs.swap(delays);
    return true;
}
