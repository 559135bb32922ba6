// JPEG: baseline, extended and progressive Huffman coding of 8-bit samples with one, three or
// four components, any integer sampling ratios, restart intervals and the Adobe colour
// transforms. Every marker segment is checked against its own length and the file's end, every
// table a scan uses must have been defined before it, and a file whose coded data ends before its
// last block, or before its end marker, is refused rather than shown with a grey remainder.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/resource/picture_codecs.h"

namespace {

// Natural (row-major) position of the k-th coefficient in zig-zag order.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Each block of a component costs at least one bit in its first DC scan: a file declaring more
// blocks than it has bits cannot hold the picture.
const uint64_t kBlocksPerByte = 8;
// Every scan walks all blocks of its components, however few bits it has: a bound on the scans
// keeps a small file from costing minutes. Real encoders write a dozen at most.
const int kMaxScans = 256;
// Bits that a scan may take beyond its data before it counts as cut: a whole file never needs
// any (its last byte is padded); one byte is left to writers that drop a last partial byte.
const uint64_t kOverrunBits = 8;

struct Huffman {
    bool defined = false;
    uint16_t fast[512];       // the next 9 bits: (code length << 8) | value, 0 for longer codes
    int32_t maxCode[17];      // largest code of each length, -1 for none
    int32_t valueOffset[17];  // index into values of a length's codes, minus its first code
    uint8_t values[256];
};

// Builds the canonical code of a DHT table; false when the counts overfill a code length.
bool BuildHuffman(const uint8_t* counts, const uint8_t* values, uint32_t total, Huffman* h) {
    std::memset(h->fast, 0, sizeof(h->fast));
    std::memset(h->values, 0, sizeof(h->values));
    std::memcpy(h->values, values, total);
    int32_t code = 0;
    uint32_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        const uint32_t count = counts[len - 1];
        h->maxCode[len] = -1;
        h->valueOffset[len] = 0;
        if (count) {
            h->valueOffset[len] = int32_t(k) - code;
            for (uint32_t j = 0; j < count; ++j, ++code, ++k) {
                if (code >= (1 << len)) return false;
                if (len <= 9) {
                    const uint32_t first = uint32_t(code) << (9 - len);
                    for (uint32_t s = 0; s < (1u << (9 - len)); ++s)
                        h->fast[first + s] = uint16_t((len << 8) | h->values[k]);
                }
            }
            h->maxCode[len] = code - 1;
        }
        code <<= 1;
    }
    h->defined = true;
    return true;
}

// Reads the entropy-coded bytes of a scan: stuffed zeros dropped, zero bits supplied once a
// marker or the end is reached, and the bits taken beyond the data counted.
class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t end, uint32_t pos) : m_data(data), m_end(end), m_pos(pos) {}

    uint32_t Peek16() {
        Fill();
        return m_buffer >> 16;
    }
    void Skip(int n) {
        m_buffer <<= n;
        m_bits -= n;
        m_used += uint64_t(n);
    }
    int Bits(int n) {  // 0 to 16 bits, first bit highest
        if (n == 0) return 0;
        Fill();
        const uint32_t v = m_buffer >> (32 - n);
        Skip(n);
        return int(v);
    }
    bool Overrun() const { return m_used > m_real + kOverrunBits; }

    // At a restart interval's end: the buffered bits go and the next marker must be a restart.
    bool Restart() {
        m_buffer = 0;
        m_bits = 0;
        m_used = m_real = 0;
        const uint32_t at = NextMarker();
        if (at >= m_end) return false;
        uint32_t q = at;
        while (q < m_end && m_data[q] == 0xFF) ++q;
        if (q >= m_end || m_data[q] < 0xD0 || m_data[q] > 0xD7) return false;
        m_pos = q + 1;
        m_marker = false;
        return true;
    }

    // Position of the marker that ends the scan's data (its first 0xFF), or the end.
    uint32_t NextMarker() {
        if (m_marker) return m_markerAt;
        while (m_pos < m_end) {
            if (m_data[m_pos] != 0xFF) {
                ++m_pos;
                continue;
            }
            uint32_t q = m_pos + 1;
            while (q < m_end && m_data[q] == 0xFF) ++q;
            if (q < m_end && m_data[q] == 0) {
                m_pos = q + 1;  // a stuffed 0xFF
                continue;
            }
            m_marker = true;
            m_markerAt = m_pos;
            return m_pos;
        }
        return m_end;
    }

private:
    void Fill() {
        while (m_bits <= 24) {
            uint32_t byte = 0;
            if (!m_marker && m_pos < m_end) {
                byte = m_data[m_pos];
                if (byte != 0xFF) {
                    ++m_pos;
                    m_real += 8;
                } else {
                    uint32_t q = m_pos + 1;
                    while (q < m_end && m_data[q] == 0xFF) ++q;
                    if (q < m_end && m_data[q] == 0) {
                        m_pos = q + 1;
                        m_real += 8;
                    } else {
                        m_marker = true;
                        m_markerAt = m_pos;
                        byte = 0;
                    }
                }
            }
            m_buffer |= byte << (24 - m_bits);
            m_bits += 8;
        }
    }

    const uint8_t* m_data;
    uint32_t m_end;
    uint32_t m_pos;
    uint32_t m_buffer = 0;
    int m_bits = 0;
    bool m_marker = false;
    uint32_t m_markerAt = 0;
    uint64_t m_real = 0, m_used = 0;
};

int DecodeHuffman(BitReader& br, const Huffman& h) {
    const uint32_t look = br.Peek16();
    const uint16_t fast = h.fast[look >> 7];
    if (fast) {
        br.Skip(fast >> 8);
        return fast & 0xff;
    }
    for (int len = 10; len <= 16; ++len) {
        const int32_t code = int32_t(look >> (16 - len));
        if (code <= h.maxCode[len]) {
            const int32_t index = h.valueOffset[len] + code;
            if (index < 0 || index > 255) return -1;
            br.Skip(len);
            return h.values[index];
        }
    }
    return -1;
}

// The signed value of s bits (s from 1 to 16) as JPEG codes it.
int32_t Extend(int32_t v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }

int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

struct Component {
    int id = 0, h = 1, v = 1, tq = 0;
    uint32_t width = 0, height = 0;        // samples of the component
    uint32_t blocksPerLine = 0, blockRows = 0;  // blocks stored (padded to whole MCUs)
    std::vector<int16_t> coefficients;     // natural order, 64 per block
    uint16_t quant[64];
    bool quantLatched = false;
    bool hasDc = false;
    int32_t dcPred = 0;
    int td = 0, ta = 0;
};

struct Jpeg {
    uint32_t width = 0, height = 0;
    bool frame = false, progressive = false;
    int hMax = 1, vMax = 1;
    uint32_t mcusX = 0, mcusY = 0;
    std::vector<Component> comps;
    Huffman dc[4], ac[4];
    uint16_t quant[4][64];
    bool quantDefined[4] = {false, false, false, false};
    uint32_t restartInterval = 0;
    bool jfif = false;
    int adobeTransform = -1;
    int scans = 0;
    // The scan being decoded.
    int scanCount = 0;
    int scanComps[4] = {0, 0, 0, 0};
    int ss = 0, se = 63, ah = 0, al = 0;
    int32_t eobRun = 0;
};

// The next DC value of the component: its prediction plus the coded difference.
bool DecodeDc(Jpeg& j, Component& c, BitReader& br) {
    const int t = DecodeHuffman(br, j.dc[c.td]);
    if (t < 0 || t > 15) return false;
    const int32_t diff = t ? Extend(br.Bits(t), t) : 0;
    c.dcPred = Clamp16(c.dcPred + diff);
    return true;
}

bool DecodeBaselineBlock(Jpeg& j, Component& c, BitReader& br, int16_t* block) {
    std::memset(block, 0, 64 * sizeof(int16_t));  // a second scan of a component starts afresh
    if (!DecodeDc(j, c, br)) return false;
    block[0] = int16_t(c.dcPred);
    for (int k = 1; k < 64;) {
        const int rs = DecodeHuffman(br, j.ac[c.ta]);
        if (rs < 0) return false;
        const int r = rs >> 4, s = rs & 15;
        if (s == 0) {
            if (r != 15) break;  // end of block
            k += 16;
            continue;
        }
        k += r;
        if (k > 63) return false;
        block[kZigzag[k++]] = Clamp16(Extend(br.Bits(s), s));
    }
    return true;
}

bool DecodeDcFirst(Jpeg& j, Component& c, BitReader& br, int16_t* block) {
    if (!DecodeDc(j, c, br)) return false;
    block[0] = Clamp16(c.dcPred * (1 << j.al));
    return true;
}

bool DecodeDcRefine(Jpeg& j, BitReader& br, int16_t* block) {
    if (br.Bits(1)) block[0] = Clamp16(block[0] | (1 << j.al));
    return true;
}

bool DecodeAcFirst(Jpeg& j, Component& c, BitReader& br, int16_t* block) {
    if (j.eobRun > 0) {
        --j.eobRun;
        return true;
    }
    for (int k = j.ss; k <= j.se; ++k) {
        const int rs = DecodeHuffman(br, j.ac[c.ta]);
        if (rs < 0) return false;
        const int r = rs >> 4, s = rs & 15;
        if (s == 0) {
            if (r < 15) {
                j.eobRun = (1 << r) - 1;
                if (r) j.eobRun += br.Bits(r);
                break;
            }
            k += 15;
            continue;
        }
        k += r;
        if (k > 63) return false;
        block[kZigzag[k]] = Clamp16(Extend(br.Bits(s), s) * (1 << j.al));
    }
    return true;
}

// One correction bit for a coefficient that is already nonzero.
void Refine(BitReader& br, int16_t* coef, int32_t p1) {
    if (br.Bits(1) && (*coef & p1) == 0) *coef = Clamp16(*coef >= 0 ? *coef + p1 : *coef - p1);
}

bool DecodeAcRefine(Jpeg& j, Component& c, BitReader& br, int16_t* block) {
    const int32_t p1 = 1 << j.al;
    int k = j.ss;
    if (j.eobRun == 0) {
        for (; k <= j.se; ++k) {
            const int rs = DecodeHuffman(br, j.ac[c.ta]);
            if (rs < 0) return false;
            int r = rs >> 4;
            const int s = rs & 15;
            int32_t value = 0;
            if (s) {
                value = br.Bits(1) ? p1 : -p1;  // a new coefficient of magnitude 1 (s should be 1)
            } else if (r != 15) {
                j.eobRun = 1 << r;
                if (r) j.eobRun += br.Bits(r);
                break;
            }
            // Skip r zero coefficients, refining the nonzero ones passed on the way.
            while (k <= j.se) {
                int16_t* coef = &block[kZigzag[k]];
                if (*coef != 0) {
                    Refine(br, coef, p1);
                } else {
                    if (r == 0) break;
                    --r;
                }
                ++k;
            }
            if (value && k <= j.se) block[kZigzag[k]] = int16_t(value);
        }
    }
    if (j.eobRun > 0) {
        for (; k <= j.se; ++k) {
            int16_t* coef = &block[kZigzag[k]];
            if (*coef != 0) Refine(br, coef, p1);
        }
        --j.eobRun;
    }
    return true;
}

bool DecodeBlock(Jpeg& j, Component& c, BitReader& br, uint32_t bx, uint32_t by) {
    if (bx >= c.blocksPerLine || by >= c.blockRows) return false;
    int16_t* block = &c.coefficients[(size_t(by) * c.blocksPerLine + bx) * 64];
    if (!j.progressive) return DecodeBaselineBlock(j, c, br, block);
    if (j.ss == 0) return j.ah == 0 ? DecodeDcFirst(j, c, br, block) : DecodeDcRefine(j, br, block);
    return j.ah == 0 ? DecodeAcFirst(j, c, br, block) : DecodeAcRefine(j, c, br, block);
}

// Decodes the scan's data from `pos`; returns the position of the marker after it, or 0 when the
// data is broken or ends before the scan's last block.
uint32_t DecodeScan(Jpeg& j, const uint8_t* p, uint32_t n, uint32_t pos) {
    BitReader br(p, n, pos);
    for (int s = 0; s < j.scanCount; ++s) j.comps[j.scanComps[s]].dcPred = 0;
    j.eobRun = 0;
    uint64_t units, columns;
    if (j.scanCount == 1) {
        const Component& c = j.comps[j.scanComps[0]];
        columns = (c.width + 7) / 8;
        units = columns * ((c.height + 7) / 8);
    } else {
        columns = j.mcusX;
        units = uint64_t(j.mcusX) * j.mcusY;
    }
    for (uint64_t u = 0; u < units; ++u) {
        if (u && j.restartInterval && u % j.restartInterval == 0) {
            if (!br.Restart()) return 0;
            for (int s = 0; s < j.scanCount; ++s) j.comps[j.scanComps[s]].dcPred = 0;
            j.eobRun = 0;
        }
        const uint32_t ux = uint32_t(u % columns), uy = uint32_t(u / columns);
        if (j.scanCount == 1) {
            if (!DecodeBlock(j, j.comps[j.scanComps[0]], br, ux, uy)) return 0;
        } else {
            for (int s = 0; s < j.scanCount; ++s) {
                Component& c = j.comps[j.scanComps[s]];
                for (int v = 0; v < c.v; ++v)
                    for (int h = 0; h < c.h; ++h)
                        if (!DecodeBlock(j, c, br, ux * c.h + h, uy * c.v + v)) return 0;
            }
        }
        if (br.Overrun()) return 0;
    }
    const uint32_t next = br.NextMarker();
    return next ? next : n;
}

bool ReadFrame(Jpeg& j, const uint8_t* s, uint32_t len, bool progressive, uint32_t fileLength, uint64_t maxBytes) {
    if (j.frame || len < 6 || s[0] != 8) return false;
    j.height = PictureBe16(s + 1);
    j.width = PictureBe16(s + 3);
    const uint32_t count = s[5];
    if (j.width == 0 || j.height == 0 || (count != 1 && count != 3 && count != 4) || len != 6 + 3 * count)
        return false;
    // Checked before any memory is taken: the decoded size, and the bits the blocks need.
    if (uint64_t(j.width) * j.height * 4 > maxBytes) return false;
    if (uint64_t((j.width + 7) / 8) * ((j.height + 7) / 8) > kBlocksPerByte * fileLength) return false;
    j.comps.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        Component& c = j.comps[i];
        c.id = s[6 + 3 * i];
        c.h = s[7 + 3 * i] >> 4;
        c.v = s[7 + 3 * i] & 15;
        c.tq = s[8 + 3 * i];
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return false;
        if (c.h > j.hMax) j.hMax = c.h;
        if (c.v > j.vMax) j.vMax = c.v;
    }
    j.mcusX = (j.width + 8 * j.hMax - 1) / (8 * j.hMax);
    j.mcusY = (j.height + 8 * j.vMax - 1) / (8 * j.vMax);
    for (Component& c : j.comps) {
        // Sampling ratios must divide: every sample then covers whole output pixels.
        if (j.hMax % c.h || j.vMax % c.v) return false;
        c.width = (j.width * c.h + j.hMax - 1) / j.hMax;
        c.height = (j.height * c.v + j.vMax - 1) / j.vMax;
        c.blocksPerLine = j.mcusX * c.h;
        c.blockRows = j.mcusY * c.v;
        c.coefficients.assign(size_t(c.blocksPerLine) * c.blockRows * 64, 0);
    }
    j.progressive = progressive;
    j.frame = true;
    return true;
}

bool ReadHuffmanTables(Jpeg& j, const uint8_t* s, uint32_t len) {
    uint32_t i = 0;
    while (i < len) {
        if (len - i < 17) return false;
        const int tc = s[i] >> 4, th = s[i] & 15;
        if (tc > 1 || th > 3) return false;
        uint32_t total = 0;
        for (int k = 0; k < 16; ++k) total += s[i + 1 + k];
        if (total > 256 || total > len - i - 17) return false;
        if (!BuildHuffman(s + i + 1, s + i + 17, total, tc ? &j.ac[th] : &j.dc[th])) return false;
        i += 17 + total;
    }
    return true;
}

bool ReadQuantTables(Jpeg& j, const uint8_t* s, uint32_t len) {
    uint32_t i = 0;
    while (i < len) {
        const int pq = s[i] >> 4, tq = s[i] & 15;
        if (pq > 1 || tq > 3) return false;
        const uint32_t need = 1 + 64 * (pq + 1);
        if (len - i < need) return false;
        for (int k = 0; k < 64; ++k)
            j.quant[tq][kZigzag[k]] = uint16_t(pq ? PictureBe16(s + i + 1 + 2 * k) : s[i + 1 + k]);
        j.quantDefined[tq] = true;
        i += need;
    }
    return true;
}

// The scan header; false when it names what the frame lacks or tables not yet defined.
bool ReadScanHeader(Jpeg& j, const uint8_t* s, uint32_t len) {
    if (!j.frame || len < 1 || ++j.scans > kMaxScans) return false;
    const int count = s[0];
    if (count < 1 || count > 4 || size_t(count) > j.comps.size() || len != 4u + 2u * uint32_t(count)) return false;
    j.scanCount = count;
    for (int i = 0; i < count; ++i) {
        int which = -1;
        for (size_t c = 0; c < j.comps.size(); ++c)
            if (j.comps[c].id == s[1 + 2 * i]) {
                which = int(c);
                break;
            }
        if (which < 0) return false;
        for (int k = 0; k < i; ++k)
            if (j.scanComps[k] == which) return false;
        j.scanComps[i] = which;
        j.comps[which].td = s[2 + 2 * i] >> 4;
        j.comps[which].ta = s[2 + 2 * i] & 15;
        if (j.comps[which].td > 3 || j.comps[which].ta > 3) return false;
    }
    const uint8_t* tail = s + 1 + 2 * count;
    j.ss = tail[0];
    j.se = tail[1];
    j.ah = tail[2] >> 4;
    j.al = tail[2] & 15;
    if (j.progressive) {
        if (j.ss > j.se || j.se > 63 || (j.ss == 0 && j.se != 0) || (j.ss > 0 && count != 1) || j.ah > 13 ||
            j.al > 13)
            return false;
    } else {
        if (j.ss != 0 || j.ah != 0 || j.al != 0) return false;
        j.se = 63;
    }
    for (int i = 0; i < count; ++i) {
        Component& c = j.comps[j.scanComps[i]];
        const bool needDc = !j.progressive || (j.ss == 0 && j.ah == 0);
        const bool needAc = !j.progressive || j.ss > 0;
        if ((needDc && !j.dc[c.td].defined) || (needAc && !j.ac[c.ta].defined)) return false;
        // A component keeps the quantisation table that was in force at its first scan.
        if (!c.quantLatched) {
            if (!j.quantDefined[c.tq]) return false;
            std::memcpy(c.quant, j.quant[c.tq], sizeof(c.quant));
            c.quantLatched = true;
        }
        if (needDc) c.hasDc = true;
    }
    return true;
}

// Pre-computed cosines of the inverse DCT: kIdct[x][u] = C(u) / 2 * cos((2x + 1) u pi / 16).
struct IdctTable {
    float c[8][8];
    IdctTable() {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) {
                const double cu = u == 0 ? 0.70710678118654752 : 1.0;
                const double angle = (2 * x + 1) * u * 3.14159265358979323846 / 16.0;
                c[x][u] = float(cu / 2.0 * std::cos(angle));
            }
    }
};

uint8_t ClampSample(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(v + 0.5f);
}

// Dequantises a block and writes its 8 x 8 samples.
void IdctBlock(const int16_t* coef, const uint16_t* quant, uint8_t* out, size_t stride) {
    static const IdctTable table;
    float in[64];
    bool acZero = true;
    for (int i = 0; i < 64; ++i) {
        in[i] = float(int32_t(coef[i]) * int32_t(quant[i]));
        if (i && coef[i]) acZero = false;
    }
    if (acZero) {
        const uint8_t v = ClampSample(in[0] / 8.0f + 128.0f);
        for (int y = 0; y < 8; ++y) std::memset(out + y * stride, v, 8);
        return;
    }
    float rows[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            float sum = 0;
            for (int u = 0; u < 8; ++u) sum += table.c[x][u] * in[y * 8 + u];
            rows[y * 8 + x] = sum;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            float sum = 0;
            for (int v = 0; v < 8; ++v) sum += table.c[y][v] * rows[v * 8 + x];
            out[y * stride + x] = ClampSample(sum + 128.0f);
        }
}

uint8_t Clamp8(float v) { return ClampSample(v); }

void YccToRgb(int y, int cb, int cr, uint8_t* rgb) {
    const float fcb = float(cb - 128), fcr = float(cr - 128);
    rgb[0] = Clamp8(float(y) + 1.402f * fcr);
    rgb[1] = Clamp8(float(y) - 0.344136f * fcb - 0.714136f * fcr);
    rgb[2] = Clamp8(float(y) + 1.772f * fcb);
}

void Finish(Jpeg& j, DecodedPicture* out) {
    std::vector<std::vector<uint8_t>> planes(j.comps.size());
    for (size_t i = 0; i < j.comps.size(); ++i) {
        Component& c = j.comps[i];
        const size_t stride = size_t(c.blocksPerLine) * 8;
        planes[i].assign(stride * c.blockRows * 8, 0);
        for (uint32_t by = 0; by < c.blockRows; ++by)
            for (uint32_t bx = 0; bx < c.blocksPerLine; ++bx)
                IdctBlock(&c.coefficients[(size_t(by) * c.blocksPerLine + bx) * 64], c.quant,
                          &planes[i][size_t(by) * 8 * stride + size_t(bx) * 8], stride);
        std::vector<int16_t>().swap(c.coefficients);
    }
    const size_t count = j.comps.size();
    const bool rgbIds = count == 3 && j.comps[0].id == 'R' && j.comps[1].id == 'G' && j.comps[2].id == 'B';
    const bool rgbDirect = count == 3 && (rgbIds || (j.adobeTransform == 0 && !j.jfif));
    std::vector<uint8_t> pixels(size_t(j.width) * j.height * 4);
    for (uint32_t y = 0; y < j.height; ++y) {
        for (uint32_t x = 0; x < j.width; ++x) {
            int s[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < count; ++i) {
                const Component& c = j.comps[i];
                const size_t stride = size_t(c.blocksPerLine) * 8;
                s[i] = planes[i][size_t(y / uint32_t(j.vMax / c.v)) * stride + x / uint32_t(j.hMax / c.h)];
            }
            uint8_t* o = &pixels[(size_t(y) * j.width + x) * 4];
            if (count == 1) {
                o[0] = o[1] = o[2] = uint8_t(s[0]);
            } else if (count == 3) {
                if (rgbDirect) {
                    o[0] = uint8_t(s[0]);
                    o[1] = uint8_t(s[1]);
                    o[2] = uint8_t(s[2]);
                } else {
                    YccToRgb(s[0], s[1], s[2], o);
                }
            } else {
                // Adobe writes ink inverted: 255 is no ink. YCCK carries the first three as YCC.
                uint8_t cmy[3] = {uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2])};
                if (j.adobeTransform == 2) {
                    YccToRgb(s[0], s[1], s[2], cmy);
                    for (uint8_t& v : cmy) v = uint8_t(255 - v);
                }
                for (int k = 0; k < 3; ++k) o[k] = uint8_t((cmy[k] * s[3] + 127) / 255);
            }
            o[3] = 255;
        }
    }
    out->format = PictureFormat::kJpeg;
    out->width = j.width;
    out->height = j.height;
    out->alphaValid = false;
    out->frameCount = 0;
    out->pixels.swap(pixels);
    out->delaysMs.clear();
}

}  // namespace

bool DecodeJpeg(const uint8_t* p, uint32_t n, uint64_t maxBytes, DecodedPicture* out) {
    if (!p || !out || n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    Jpeg j;
    uint32_t i = 2;
    for (;;) {
        // Bytes between segments are skipped up to the next marker; fill bytes before it too.
        while (i < n && p[i] != 0xFF) ++i;
        while (i < n && p[i] == 0xFF) ++i;
        if (i >= n) return false;  // no end marker: a cut file
        const uint8_t m = p[i++];
        if (m == 0xD9) break;
        if (m == 0x00 || m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (n - i < 2) return false;
        const uint32_t len = PictureBe16(p + i);
        if (len < 2 || len > n - i) return false;
        const uint8_t* s = p + i + 2;
        const uint32_t sl = len - 2;
        bool ok = true;
        switch (m) {
        case 0xC0:
        case 0xC1:
        case 0xC2: ok = ReadFrame(j, s, sl, m == 0xC2, n, maxBytes); break;
        case 0xC4: ok = ReadHuffmanTables(j, s, sl); break;
        case 0xDB: ok = ReadQuantTables(j, s, sl); break;
        case 0xDD:
            ok = sl == 2;
            if (ok) j.restartInterval = PictureBe16(s);
            break;
        case 0xDA: {
            if (!ReadScanHeader(j, s, sl)) return false;
            const uint32_t next = DecodeScan(j, p, n, i + len);
            if (next == 0) return false;
            i = next;
            continue;
        }
        case 0xE0:
            if (sl >= 5 && std::memcmp(s, "JFIF\0", 5) == 0) j.jfif = true;
            break;
        case 0xEE:
            if (sl >= 12 && std::memcmp(s, "Adobe", 5) == 0) j.adobeTransform = s[11];
            break;
        default:
            // Lossless, hierarchical and arithmetic-coded frames are not decoded.
            if (m >= 0xC3 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return false;
            break;
        }
        if (!ok) return false;
        i += len;
    }
    if (!j.frame || j.scans == 0) return false;
    for (const Component& c : j.comps)
        if (!c.hasDc) return false;  // a component without its DC scan was never coded
    Finish(j, out);
    return true;
}
