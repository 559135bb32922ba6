/*
 * Turns screen pixels into packed RGB and compresses RGB rows into a baseline JPEG.
 * EncodeBaselineJpeg walks the picture in bands of 16 rows, converts them to luma and chroma
 * planes and hands 8x8 blocks to Encoder, which transforms, quantises and Huffman-codes them. The
 * codes pass through BitWriter's buffer to a JpegSink. The headers must go out before the blocks,
 * and the bit stream must be flushed before the end marker. WriteRgbJpegFile wraps this for a
 * bottom-up buffer and a file on disk.
 */
#include "framework/jpegwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Zigzag position -> natural (row-major) index of an 8x8 block.
const uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The example tables of the JPEG standard (natural order), which every decoder is tuned for.
const uint8_t kLumaQuant[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};
const uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Huffman tables: code counts per length 1..16, then the symbols in code order.
struct HuffTable {
    // The counts add up to symbolCount; BuildCodes walks symbols by these counts alone, while
    // Headers writes symbolCount symbols.
    uint8_t counts[16];
    const uint8_t* symbols;
    int symbolCount;
};

// A DC symbol is just the bit size of the difference. Both DC tables share this list and differ
// only in their code lengths.
const uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// An AC symbol holds the run of zeros before a coefficient in its high four bits and the
// coefficient's bit size in the low four. 0x00 ends a block and 0xF0 stands for sixteen zeros.
const uint8_t kLumaAcSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
const uint8_t kChromaAcSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

const HuffTable kLumaDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, kDcSymbols, 12};
const HuffTable kChromaDc = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, kDcSymbols, 12};
const HuffTable kLumaAc = {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, kLumaAcSymbols, 162};
const HuffTable kChromaAc = {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, kChromaAcSymbols, 162};

// Code and length of every symbol, built the canonical way from a table's counts.
struct HuffCodes {
    // Both arrays are indexed by symbol, not by code order. A length of 0 marks a symbol the table
    // does not have.
    uint16_t code[256];
    uint8_t length[256];
};

// Codes of one length count upwards, and each step to the next length doubles the counter. For
// kLumaDc, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110. A decoder
// rebuilds the same codes from the counts in the header, so this order must not change.
void BuildCodes(const HuffTable& table, HuffCodes* out)
{
    std::memset(out, 0, sizeof *out);
    unsigned code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < table.counts[len - 1]; ++i, ++k) {
            out->code[table.symbols[k]] = static_cast<uint16_t>(code++);
            out->length[table.symbols[k]] = static_cast<uint8_t>(len);
        }
        code <<= 1;
    }
}

int ClampQuality(int quality)
{
    return quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

// Bits out, most significant first, with a zero byte stuffed after every 0xFF; bytes gather in a
// small buffer before they reach the sink.
class BitWriter {
public:
    explicit BitWriter(JpegSink* sink) : m_sink(sink) {}

    // Appends the low count bits of value and sends out each completed byte. At most 7 bits are
    // left over from earlier calls and a Huffman code has at most 16, so the 32-bit accumulator
    // has room. Only this path stuffs zeros; markers and header bytes go through Byte unstuffed.
    void Bits(uint32_t value, int count)
    {
        m_acc = (m_acc << count) | (value & ((1u << count) - 1u));
        m_count += count;
        while (m_count >= 8) {
            m_count -= 8;
            uint8_t byte = static_cast<uint8_t>(m_acc >> m_count);
            Byte(byte);
            if (byte == 0xFF) Byte(0);
        }
        // Drops the bits already sent, leaving just the m_count bits that wait for the next call.
        m_acc &= (1u << m_count) - 1u;
    }
    // Pads the last byte with one bits, as the format asks.
    void Flush()
    {
        // With 3 bits waiting, 5 one bits are added and the byte goes out. On a byte boundary
        // nothing is written.
        if (m_count > 0) Bits(0x7F, 8 - m_count);
    }
    void Byte(uint8_t b)
    {
        m_buffer[m_used++] = b;
        if (m_used == sizeof m_buffer) Drain();
    }
    void Bytes(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) Byte(p[i]);
    }
    void Word(unsigned w)
    {
        Byte(static_cast<uint8_t>(w >> 8));
        Byte(static_cast<uint8_t>(w));
    }
    // Hands the buffer to the sink. After one refusal the sink is not called again, but the buffer
    // is still emptied, so Byte can go on without running past its end. Failure shows up only when
    // a drain happens, so the result of the last one must be checked.
    bool Drain()
    {
        if (m_used && m_ok) m_ok = m_sink->Write(m_buffer, m_used);
        m_used = 0;
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    JpegSink* m_sink;
    uint32_t m_acc = 0;
    int m_count = 0;
    uint8_t m_buffer[4096];
    size_t m_used = 0;
    bool m_ok = true;
};

// The orthonormal 8-point DCT basis: kBasis[u][x] = c(u) / 2 * cos((2x + 1) u pi / 16).
struct DctBasis {
    // The first index is the frequency, the second the sample position. Block uses the same matrix
    // for rows and columns.
    float m[8][8];
    DctBasis()
    {
        const double pi = 3.14159265358979323846;
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                m[u][x] =
                    static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * pi / 16));
    }
};

// Holds the tables for one picture, with index 0 for luma and 1 for chroma throughout. It borrows
// the BitWriter, which must outlive it, and leaves the DC predictors to the caller.
class Encoder {
public:
    Encoder(BitWriter* out, int quality) : m_out(out)
    {
        JpegQuantTable(0, quality, m_quant[0]);
        JpegQuantTable(1, quality, m_quant[1]);
        BuildCodes(kLumaDc, &m_dc[0]);
        BuildCodes(kChromaDc, &m_dc[1]);
        BuildCodes(kLumaAc, &m_ac[0]);
        BuildCodes(kChromaAc, &m_ac[1]);
    }

    // Writes everything that precedes the compressed data: the JFIF start, both quantisation
    // tables, the frame, four Huffman tables and the scan header. Each segment's length field
    // counts itself but not its marker.
    void Headers(int width, int height)
    {
        static const uint8_t kJfif[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F',
                                        0,    1,    1,    0,    0, 1,  0,   1,   0,   0};
        m_out->Bytes(kJfif, sizeof kJfif);
        for (int t = 0; t < 2; ++t) {
            m_out->Word(0xFFDB);
            // 2 length bytes, 1 table number and 64 entries. The entries go out in zigzag order,
            // though m_quant keeps them in natural order.
            m_out->Word(67);
            m_out->Byte(static_cast<uint8_t>(t));
            for (int k = 0; k < 64; ++k) m_out->Byte(m_quant[t][kZigzag[k]]);
        }
        m_out->Word(0xFFC0);
        m_out->Word(17);
        m_out->Byte(8);
        // The frame header puts the height before the width.
        m_out->Word(static_cast<unsigned>(height));
        m_out->Word(static_cast<unsigned>(width));
        m_out->Byte(3);
        // Three bytes per component: its number, its sampling factors and its quantisation table.
        // 0x22 gives luma two blocks each way per unit against one for each chroma component,
        // which fixes the block order in EncodeBaselineJpeg.
        static const uint8_t kComponents[9] = {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
        m_out->Bytes(kComponents, sizeof kComponents);
        const HuffTable* tables[4] = {&kLumaDc, &kLumaAc, &kChromaDc, &kChromaAc};
        // The high four bits tell AC (1) from DC (0), the low four give the table number. The
        // entries must stay in step with tables above.
        const uint8_t classes[4] = {0x00, 0x10, 0x01, 0x11};
        for (int i = 0; i < 4; ++i) {
            m_out->Word(0xFFC4);
            m_out->Word(static_cast<unsigned>(2 + 1 + 16 + tables[i]->symbolCount));
            m_out->Byte(classes[i]);
            m_out->Bytes(tables[i]->counts, 16);
            m_out->Bytes(tables[i]->symbols, static_cast<size_t>(tables[i]->symbolCount));
        }
        static const uint8_t kScan[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        m_out->Bytes(kScan, sizeof kScan);
    }

    // One 8x8 block of samples (level-shifted by the caller) of component table t (0 luma).
    void Block(const float samples[64], int t, int* previousDc)
    {
        // The two-dimensional transform is done as two one-dimensional passes, first along the
        // rows into tmp, then down the columns. The scaling makes the first coefficient eight
        // times the mean: a block filled with 100 gives 800, which a divisor of 16 turns into 50.
        const DctBasis& b = Basis();
        float tmp[64];
        for (int y = 0; y < 8; ++y)
            for (int u = 0; u < 8; ++u) {
                float s = 0;
                for (int x = 0; x < 8; ++x) s += b.m[u][x] * samples[y * 8 + x];
                tmp[y * 8 + u] = s;
            }
        int coef[64];
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                float s = 0;
                for (int y = 0; y < 8; ++y) s += b.m[v][y] * tmp[y * 8 + u];
                // Quantises to the nearest integer with the same divisors that Headers wrote,
                // which a decoder multiplies back.
                coef[v * 8 + u] = static_cast<int>(std::lround(s / m_quant[t][v * 8 + u]));
            }

        int dc = coef[0];
        // The DC value is sent as the difference from the component's previous block, so a flat
        // area costs few bits. The difference is taken after quantising, the form in which the
        // decoder has it too.
        EmitValue(m_dc[t], 0, dc - *previousDc);
        *previousDc = dc;
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            int c = coef[kZigzag[k]];
            if (c == 0) {
                ++run;
                continue;
            }
            // A symbol can hold a run of 15 at most. A run of 20 becomes one 0xF0 for sixteen
            // zeros and then a symbol with run 4. Doing this only when a nonzero value follows
            // keeps such codes out of the block's tail.
            while (run > 15) {
                Code(m_ac[t], 0xF0);
                run -= 16;
            }
            EmitValue(m_ac[t], run, c);
            run = 0;
        }
        // One end-of-block code replaces all trailing zeros. When coefficient 63 is nonzero, run
        // is 0 and no such code is sent.
        if (run > 0) Code(m_ac[t], 0x00);
    }

private:
    static const DctBasis& Basis()
    {
        static const DctBasis basis;
        return basis;
    }
    void Code(const HuffCodes& codes, int symbol) { m_out->Bits(codes.code[symbol], codes.length[symbol]); }
    // The symbol (run, size) and then the value's bits: a negative value is sent as value - 1 in
    // its low `size` bits, which unsigned arithmetic gives without shifting a negative number.
    void EmitValue(const HuffCodes& codes, int run, int value)
    {
        // For 5 the size is 3 and the bits are 101; for -5 the size is also 3, and the low bits of
        // -6 are 010. A leading zero bit thus tells the decoder the value is negative. A value of
        // 0 has size 0 and sends only its symbol, which happens for DC differences alone.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        int size = 0;
        while (magnitude >> size) ++size;
        Code(codes, (run << 4) | size);
        if (size) {
            unsigned bits = value < 0 ? static_cast<unsigned>(value) - 1u : static_cast<unsigned>(value);
            m_out->Bits(bits, size);
        }
    }

    BitWriter* m_out;
    uint8_t m_quant[2][64];
    HuffCodes m_dc[2];
    HuffCodes m_ac[2];
};

// The frame header stores each dimension in 16 bits, hence the upper limit.
bool SizeFits(int width, int height)
{
    return width > 0 && height > 0 && width <= 65535 && height <= 65535;
}

}  // namespace

uint8_t Widen5(unsigned k)
{
    // Callers may leave higher bits of the pixel in k. The top value needs its own case because 8
    // * 31 + 8 is 256, which would wrap to 0 in a byte.
    k &= 31;
    return static_cast<uint8_t>(k == 0 ? 0 : k == 31 ? 255 : 8 * k + 8);
}

uint8_t Widen6(unsigned k)
{
    k &= 63;
    return static_cast<uint8_t>(k == 0 ? 0 : k == 63 ? 255 : 4 * k + 4);
}

// The caller provides rgb with 3 * width * height bytes. Padding beyond 4 * width in a source row
// is skipped through stride, while the output rows are packed.
bool ConvertRows32(const uint8_t* source, size_t stride, int width, int height, uint8_t* rgb)
{
    if (!source || !rgb || !SizeFits(width, height) || stride < static_cast<size_t>(width) * 4) return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = source + static_cast<size_t>(y) * stride;
        uint8_t* d = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, s += 4, d += 3) {
            // The source bytes run blue, green, red, so red and blue change places.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    return true;
}

bool ConvertRows16(const uint8_t* source, size_t stride, int width, int height, PixelMasks16 masks, uint8_t* rgb)
{
    bool is565 = masks.red == kMasks565.red && masks.green == kMasks565.green && masks.blue == kMasks565.blue;
    bool is555 = masks.red == kMasks555.red && masks.green == kMasks555.green && masks.blue == kMasks555.blue;
    // Other layouts are refused before any pixel is read, so rgb stays unchanged.
    if (!is565 && !is555) return false;
    if (!source || !rgb || !SizeFits(width, height) || stride < static_cast<size_t>(width) * 2) return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = source + static_cast<size_t>(y) * stride;
        uint8_t* d = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, s += 2, d += 3) {
            // Assembled byte by byte, so neither the alignment of the row nor the machine's byte
            // order matters.
            unsigned p = s[0] | (s[1] << 8);
            if (is565) {
                // The shifts leave the higher fields in place and rely on the widening functions
                // to mask them. For 0x07E0, red and blue become 0 and green 63, widened to 255.
                d[0] = Widen5(p >> 11);
                d[1] = Widen6(p >> 5);
            } else {
                // The unused top bit of a 5-5-5 pixel lands in bit 5 here and is masked away by
                // Widen5.
                d[0] = Widen5(p >> 10);
                d[1] = Widen5(p >> 5);
            }
            d[2] = Widen5(p);
        }
    }
    return true;
}

void JpegQuantTable(int which, int quality, uint8_t out[64])
{
    quality = ClampQuality(quality);
    // The usual percentage scaling: quality 50 gives the tables as they stand.
    int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const uint8_t* base = which == 0 ? kLumaQuant : kChromaQuant;
    for (int i = 0; i < 64; ++i) {
        // Percentage with rounding: at quality 80 the scale is 40 and an entry of 16 becomes 690 /
        // 100 = 6. At quality 100 the scale is 0, so the lower limit makes every divisor 1; at low
        // qualities the upper limit keeps entries within a byte.
        int q = (base[i] * scale + 50) / 100;
        out[i] = static_cast<uint8_t>(q < 1 ? 1 : q > 255 ? 255 : q);
    }
}

bool EncodeBaselineJpeg(const uint8_t* rows, ptrdiff_t rowStep, int width, int height, int quality, JpegSink* sink)
{
    if (!rows || !sink || !SizeFits(width, height)) return false;
    BitWriter out(sink);
    Encoder encoder(&out, quality);
    encoder.Headers(width, height);

    // One band of 16 rows at a time: luma at full size, chroma averaged over 2x2 pixels. Pixels
    // beyond the picture's right and bottom edges repeat the last column and row.
    const int mcuColumns = (width + 15) / 16;
    // A width of 20 gives 2 unit columns and a band 32 pixels wide: 512 luma values and 128 for
    // each chroma plane. The buffers are reused for every band.
    std::vector<float> luma(static_cast<size_t>(mcuColumns) * 16 * 16);
    std::vector<float> cb(static_cast<size_t>(mcuColumns) * 8 * 8), cr(cb.size());
    const int bandWidth = mcuColumns * 16;
    // One DC predictor per component, carried across the whole picture. Cb and Cr share their
    // tables but must not share a predictor.
    int dcY = 0, dcCb = 0, dcCr = 0;
    for (int top = 0; top < height; top += 16) {
        // The chroma planes are built by adding, so the previous band's sums must be cleared
        // first. Luma is simply overwritten.
        std::fill(cb.begin(), cb.end(), 0.0f);
        std::fill(cr.begin(), cr.end(), 0.0f);
        for (int y = 0; y < 16; ++y) {
            int sy = top + y < height ? top + y : height - 1;
            // rowStep is signed, so a bottom-up buffer is walked towards lower addresses.
            const uint8_t* row = rows + rowStep * sy;
            for (int x = 0; x < bandWidth; ++x) {
                int sx = x < width ? x : width - 1;
                const uint8_t* p = row + sx * 3;
                float r = p[0], g = p[1], b = p[2];
                // Subtracting 128 centres luma around zero for the transform. The chroma formulas
                // are centred already and need no shift.
                luma[static_cast<size_t>(y) * bandWidth + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                // Four pixels share one chroma cell, each adding a quarter: in a band 32 wide, x 5
                // and y 3 fall into row 1, column 2, which is index 18.
                size_t c = static_cast<size_t>(y / 2) * (bandWidth / 2) + x / 2;
                cb[c] += 0.25f * (-0.168736f * r - 0.331264f * g + 0.5f * b);
                cr[c] += 0.25f * (0.5f * r - 0.418688f * g - 0.081312f * b);
            }
        }
        for (int m = 0; m < mcuColumns; ++m) {
            float block[64];
            // Each unit is sent as four luma blocks, left to right and top to bottom, then Cb,
            // then Cr. The order follows from the sampling factors in the frame header.
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx) {
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            block[y * 8 + x] = luma[static_cast<size_t>(by * 8 + y) * bandWidth + m * 16 + bx * 8 + x];
                    encoder.Block(block, 0, &dcY);
                }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) block[y * 8 + x] = cb[static_cast<size_t>(y) * (bandWidth / 2) + m * 8 + x];
            encoder.Block(block, 1, &dcCb);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) block[y * 8 + x] = cr[static_cast<size_t>(y) * (bandWidth / 2) + m * 8 + x];
            encoder.Block(block, 1, &dcCr);
        }
        // Gives up between bands once a drain has failed, rather than compressing the rest for
        // nothing.
        if (!out.Ok()) return false;
    }
    // The end marker has to start on a byte boundary, so the remaining bits go out first. The
    // closing Drain then delivers what is still buffered and reports any refusal so far.
    out.Flush();
    out.Word(0xFFD9);
    return out.Drain();
}

namespace {

class FileJpegSink : public JpegSink {
public:
    // The file is borrowed; WriteRgbJpegFile opens and closes it.
    explicit FileJpegSink(FILE* file) : m_file(file) {}
    bool Write(const uint8_t* bytes, size_t count) override { return std::fwrite(bytes, 1, count, m_file) == count; }

private:
    FILE* m_file;
};

}  // namespace

JpegWriteResult WriteRgbJpegFile(const std::string& path, const uint8_t* rgb, int width, int height, int quality)
{
    // Pixels and size are checked before the file is opened, because opening for writing empties a
    // file that already exists.
    if (!rgb) return JpegWriteResult::kNoBuffer;
    if (!SizeFits(width, height)) return JpegWriteResult::kBadSize;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return JpegWriteResult::kCannotOpen;
    FileJpegSink sink(file);
    // The buffer is bottom-up: its last row is the picture's top.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // For 2 by 3 pixels a row has 6 bytes: encoding starts at byte 12 and steps by -6. The rows
    // must be packed, without padding to 4 bytes.
    bool ok = EncodeBaselineJpeg(rgb + rowBytes * (height - 1), -static_cast<ptrdiff_t>(rowBytes), width, height,
                                 quality, &sink);
    // Closing can still fail while writing out buffered data, so its result counts as well. It
    // also comes before the removal, since Windows does not delete a file opened this way while it
    // is open.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) {
        std::remove(path.c_str());
        return JpegWriteResult::kWriteFailed;
    }
    return JpegWriteResult::kWritten;
}
