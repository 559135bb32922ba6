#include "zel/zelcrc.h"

#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define ZEL_CRC_CLMUL 1
#endif

namespace {
const uint32_t kCrcPolynomial = 0x04C11DB7u;

// Eight tables: table k gives the CRC of a byte followed by k zero bytes, so that eight bytes are
// folded in with eight lookups and no dependency between them.
struct CrcTables {
    uint32_t t[8][256];
    CrcTables()
    {
        BuildCrcTable(t[0]);
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    }
};

const CrcTables& SharedTables()
{
    // Built once; every frame would otherwise rebuild the same words.
    static const CrcTables tables;
    return tables;
}

uint32_t UpdateSliced(const CrcTables& c, uint32_t crc, const uint8_t* p, size_t length)
{
    const uint32_t(*t)[256] = c.t;
    while (length >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        lo = __builtin_bswap32(lo);
        hi = __builtin_bswap32(hi);
#endif
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
              t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];
    return crc;
}

#if ZEL_CRC_CLMUL
// Carry-less multiplication folds 16-byte blocks forward: a block followed by D more bits of the
// message is congruent (mod the polynomial) to its low half times x^(64+D) plus its high half
// times x^D. In the bit-reflected order of this CRC the product of two 64-bit halves comes out
// one degree low, so the constants are x^(64+D-1) and x^(D-1) mod P, reflected into the top 32
// bits of a 64-bit word. What remains at the end is one 16-byte block that stands for everything
// folded so far; the tables finish it and the tail.
#if defined(__i386__)
#define ZEL_CLMUL_FN __attribute__((target("sse2,pclmul"), force_align_arg_pointer))
#else
#define ZEL_CLMUL_FN __attribute__((target("sse2,pclmul")))
#endif

bool ClmulAvailable()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") && __builtin_cpu_supports("pclmul");
    }();
    return available;
}

ZEL_CLMUL_FN inline __m128i Fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// The wide form (AVX-512 with VPCLMULQDQ): four 16-byte blocks in each 64-byte register, four
// registers folded sixteen blocks ahead, then merged into one register (each folded four blocks
// on into the next) and its four lanes into one block (folded three, two, one and no blocks on),
// which the narrow code finishes with the blocks and bytes that are left.
#if defined(__i386__)
#define ZEL_WIDE_CLMUL_FN __attribute__((target("avx512f,vpclmulqdq"), force_align_arg_pointer))
#else
#define ZEL_WIDE_CLMUL_FN __attribute__((target("avx512f,vpclmulqdq")))
#endif

bool WideClmulAvailable()
{
    static const bool available = [] {
        __builtin_cpu_init();
        // Leaf 7, ECX bit 10: not every compiler's __builtin_cpu_supports knows the name.
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __builtin_cpu_supports("avx512f") && __get_cpuid_count(7, 0, &a, &b, &c, &d) && ((c >> 10) & 1u);
    }();
    return available;
}

// A folding key in every lane: x^(64+D-1) and x^(D-1) mod P, as the narrow code holds them.
ZEL_WIDE_CLMUL_FN inline __m512i WideKey(uint32_t hi, uint32_t lo)
{
    return _mm512_broadcast_i32x4(_mm_set_epi32(int32_t(hi), 0, int32_t(lo), 0));
}

ZEL_WIDE_CLMUL_FN inline __m512i WideFold(__m512i x, __m512i k)
{
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11));
}

// Folds the whole 64-byte groups from p on (at least four of them) into one 16-byte block, with
// crc taken into the first; *done is the bytes used.
ZEL_WIDE_CLMUL_FN __m128i FoldWide(uint32_t crc, const uint8_t* p, size_t length, size_t* done)
{
    const __m512i k2048 = WideKey(0x03f9f863u, 0x7cc8e1e7u), k512 = WideKey(0xcad38e8fu, 0x653d9822u);
    __m512i x0 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                  _mm512_inserti32x4(_mm512_setzero_si512(), _mm_cvtsi32_si128(int32_t(crc)), 0));
    __m512i x1 = _mm512_loadu_si512(p + 64), x2 = _mm512_loadu_si512(p + 128), x3 = _mm512_loadu_si512(p + 192);
    size_t at = 256;
    for (; length - at >= 256; at += 256) {
        x0 = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x0, k2048, 0x00),
                                       _mm512_clmulepi64_epi128(x0, k2048, 0x11), _mm512_loadu_si512(p + at), 0x96);
        x1 = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x1, k2048, 0x00),
                                       _mm512_clmulepi64_epi128(x1, k2048, 0x11), _mm512_loadu_si512(p + at + 64),
                                       0x96);
        x2 = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x2, k2048, 0x00),
                                       _mm512_clmulepi64_epi128(x2, k2048, 0x11), _mm512_loadu_si512(p + at + 128),
                                       0x96);
        x3 = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x3, k2048, 0x00),
                                       _mm512_clmulepi64_epi128(x3, k2048, 0x11), _mm512_loadu_si512(p + at + 192),
                                       0x96);
    }
    x1 = _mm512_xor_si512(WideFold(x0, k512), x1);
    x2 = _mm512_xor_si512(WideFold(x1, k512), x2);
    x0 = _mm512_xor_si512(WideFold(x2, k512), x3);
    for (; length - at >= 64; at += 64) x0 = _mm512_xor_si512(WideFold(x0, k512), _mm512_loadu_si512(p + at));
    // Lanes 0, 1 and 2 folded three, two and one blocks on; lane 3 as it is (its key is zero).
    const __m512i lanes = _mm512_set_epi32(0, 0, 0, 0, int32_t(0x9ba54c6fu), 0, int32_t(0x65673b46u), 0,
                                           int32_t(0x01b5fd1du), 0, int32_t(0x9570d495u), 0, int32_t(0x2a283862u), 0,
                                           int32_t(0x69ccfc0du), 0);
    const __m512i y = WideFold(x0, lanes);
    const __m128i folded = _mm_xor_si128(
        _mm_xor_si128(_mm512_extracti32x4_epi32(y, 0), _mm512_extracti32x4_epi32(y, 1)),
        _mm_xor_si128(_mm512_extracti32x4_epi32(y, 2), _mm512_extracti32x4_epi32(x0, 3)));
    *done = at;
    return folded;
}

ZEL_CLMUL_FN uint32_t UpdateClmul(const CrcTables& c, uint32_t crc, const uint8_t* p, size_t length)
{
    // x^(64+128-1), x^(128-1) for the next block; x^(64+512-1), x^(512-1) four blocks ahead.
    const __m128i k128 = _mm_set_epi32(int32_t(0x9ba54c6fu), 0, int32_t(0x65673b46u), 0);
    const __m128i k512 = _mm_set_epi32(int32_t(0xcad38e8fu), 0, int32_t(0x653d9822u), 0);
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    const size_t blocks = length / 16;
    size_t done = 1;
    __m128i x0;
    if (blocks >= 16 && WideClmulAvailable()) {
        size_t bytes = 0;
        x0 = FoldWide(crc, p, length, &bytes);
        done = bytes / 16;
    } else {
        x0 = _mm_xor_si128(_mm_loadu_si128(in), _mm_cvtsi32_si128(int32_t(crc)));
        if (blocks >= 16) {
            // Eight lanes, each folded eight blocks ahead, keep the multiplier busy.
            const __m128i k1024 = _mm_set_epi32(int32_t(0x7406fa95u), 0, int32_t(0x7d657a10u), 0);
            __m128i x[8];
            x[0] = x0;
            for (int j = 1; j < 8; ++j) x[j] = _mm_loadu_si128(in + j);
            done = 8;
            while (blocks - done >= 8) {
                for (int j = 0; j < 8; ++j) x[j] = _mm_xor_si128(Fold(x[j], k1024), _mm_loadu_si128(in + done + j));
                done += 8;
            }
            x0 = x[0];
            for (int j = 1; j < 8; ++j) x0 = _mm_xor_si128(Fold(x0, k128), x[j]);
        } else if (blocks >= 8) {
            __m128i x1 = _mm_loadu_si128(in + 1), x2 = _mm_loadu_si128(in + 2), x3 = _mm_loadu_si128(in + 3);
            done = 4;
            while (blocks - done >= 4) {
                x0 = _mm_xor_si128(Fold(x0, k512), _mm_loadu_si128(in + done));
                x1 = _mm_xor_si128(Fold(x1, k512), _mm_loadu_si128(in + done + 1));
                x2 = _mm_xor_si128(Fold(x2, k512), _mm_loadu_si128(in + done + 2));
                x3 = _mm_xor_si128(Fold(x3, k512), _mm_loadu_si128(in + done + 3));
                done += 4;
            }
            x0 = _mm_xor_si128(Fold(x0, k128), x1);
            x0 = _mm_xor_si128(Fold(x0, k128), x2);
            x0 = _mm_xor_si128(Fold(x0, k128), x3);
        }
    }
    for (; done < blocks; ++done) x0 = _mm_xor_si128(Fold(x0, k128), _mm_loadu_si128(in + done));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x0);
    crc = UpdateSliced(c, 0, last, 16);
    return UpdateSliced(c, crc, p + blocks * 16, length - blocks * 16);
}
#endif

std::atomic<bool> g_crcHardwareAllowed{true};
}  // namespace

uint32_t ReflectBits(uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i) {
        if (value & 1u) result |= 1u << (bits - 1 - i);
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
    for (int32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFFu];
    return crc;
}

uint32_t UpdateCrc32Fast(uint32_t crc, const uint8_t* bytes, size_t length)
{
    const CrcTables& tables = SharedTables();
#if ZEL_CRC_CLMUL
    if (length >= 64 && g_crcHardwareAllowed.load(std::memory_order_relaxed) && ClmulAvailable())
        return UpdateClmul(tables, crc, bytes, length);
#endif
    return UpdateSliced(tables, crc, bytes, length);
}

bool Crc32HardwareAvailable()
{
#if ZEL_CRC_CLMUL
    return ClmulAvailable();
#else
    return false;
#endif
}

void SetCrc32HardwareAllowed(bool allowed)
{
    g_crcHardwareAllowed.store(allowed, std::memory_order_relaxed);
}

uint32_t ComputeCrc32(const void* bytes, int32_t length)
{
    if (bytes == nullptr || length <= 0) return 0;
    return ~UpdateCrc32Fast(0xFFFFFFFFu, static_cast<const uint8_t*>(bytes), static_cast<size_t>(length));
}
