#include "zel/zelaes.h"

#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define ZEL_AES_NI 1
#endif

namespace {

struct AesTables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t rcon[10];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

uint8_t XTime(uint8_t v)
{
    return static_cast<uint8_t>((v << 1) ^ ((v & 0x80) ? 0x1B : 0x00));
}

uint8_t GfMul(uint8_t a, uint8_t b)
{
    uint8_t result = 0;
    while (b) {
        if (b & 1) result ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return result;
}

uint32_t Ror8(uint32_t v)
{
    return (v >> 8) | (v << 24);
}

void FillTables(AesTables& t)
{
    // Powers of the generator 3 give exp/log tables of GF(2^8) modulo 0x11B.
    uint8_t exp[256];
    uint8_t log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = static_cast<uint8_t>(i);
        x = static_cast<uint8_t>(x ^ XTime(x));
    }
    exp[255] = exp[0];
    for (int i = 0; i < 256; ++i) {
        uint8_t inverse = i ? exp[255 - log[i]] : 0;
        // Affine transform: b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63.
        uint8_t s = inverse;
        uint8_t r = inverse;
        for (int k = 0; k < 4; ++k) {
            r = static_cast<uint8_t>((r << 1) | (r >> 7));
            s ^= r;
        }
        s ^= 0x63;
        t.sbox[i] = s;
        t.inv[s] = static_cast<uint8_t>(i);
    }
    uint8_t rc = 1;
    for (int i = 0; i < 10; ++i) {
        t.rcon[i] = static_cast<uint32_t>(rc) << 24;
        rc = XTime(rc);
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t s = t.sbox[i];
        uint32_t e = (static_cast<uint32_t>(GfMul(s, 2)) << 24) | (static_cast<uint32_t>(s) << 16) |
                     (static_cast<uint32_t>(s) << 8) | GfMul(s, 3);
        uint8_t v = t.inv[i];
        uint32_t d = (static_cast<uint32_t>(GfMul(v, 14)) << 24) | (static_cast<uint32_t>(GfMul(v, 9)) << 16) |
                     (static_cast<uint32_t>(GfMul(v, 13)) << 8) | GfMul(v, 11);
        for (int k = 0; k < 4; ++k) {
            t.te[k][i] = e;
            t.td[k][i] = d;
            e = Ror8(e);
            d = Ror8(d);
        }
    }
}

const AesTables& Tables()
{
    // Initialised once, thread-safely, by the first caller.
    static const AesTables* tables = [] {
        static AesTables storage;
        FillTables(storage);
        return &storage;
    }();
    return *tables;
}

uint32_t Load32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void Store32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t SubWord(const AesTables& t, uint32_t w)
{
    return (static_cast<uint32_t>(t.sbox[w >> 24]) << 24) | (static_cast<uint32_t>(t.sbox[(w >> 16) & 0xFF]) << 16) |
           (static_cast<uint32_t>(t.sbox[(w >> 8) & 0xFF]) << 8) | t.sbox[w & 0xFF];
}

// The FIPS-197 key expansion into big-endian words.
void ExpandWords(const AesTables& t, const uint8_t* key, int nk, int total, uint32_t* w)
{
    for (int i = 0; i < nk; ++i) w[i] = Load32(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0) temp = SubWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4) temp = SubWord(t, temp);
        w[i] = w[i - nk] ^ temp;
    }
}

#if ZEL_AES_NI
// The processor's AES instructions, chosen at run time. They take the round keys as bytes in
// memory order, which is the big-endian order of the table code's words, and the decryption
// instructions expect the equivalent inverse cipher's keys, which SetKey already derives.
#if defined(__i386__)
// Windows keeps only 4-byte stack alignment on 32-bit; the vector spills need 16.
#define ZEL_AESNI_FN __attribute__((target("sse2,aes"), force_align_arg_pointer))
#else
#define ZEL_AESNI_FN __attribute__((target("sse2,aes")))
#endif

bool AesNiPresent()
{
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") && __builtin_cpu_supports("aes");
    }();
    return present;
}

ZEL_AESNI_FN inline __m128i RoundKey(const uint32_t* w)
{
    return _mm_set_epi32(int32_t(__builtin_bswap32(w[3])), int32_t(__builtin_bswap32(w[2])),
                         int32_t(__builtin_bswap32(w[1])), int32_t(__builtin_bswap32(w[0])));
}

ZEL_AESNI_FN inline __m128i RoundKey(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Eight blocks in flight hide the latency of each round; the rest go one at a time.
template <bool Decrypt>
ZEL_AESNI_FN inline __m128i Round(__m128i v, __m128i key)
{
    if constexpr (Decrypt) return _mm_aesdec_si128(v, key);
    else return _mm_aesenc_si128(v, key);
}

template <bool Decrypt>
ZEL_AESNI_FN inline __m128i LastRound(__m128i v, __m128i key)
{
    if constexpr (Decrypt) return _mm_aesdeclast_si128(v, key);
    else return _mm_aesenclast_si128(v, key);
}

template <bool Decrypt>
ZEL_AESNI_FN inline void CryptBlocksNi(const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out,
                                       size_t blocks)
{
    __m128i k[15];
    for (int r = 0; r <= rounds; ++r) k[r] = RoundKey(keys + 16 * r);
    const __m128i* src = reinterpret_cast<const __m128i*>(in);
    __m128i* dst = reinterpret_cast<__m128i*>(out);
    size_t i = 0;
    for (; i + 8 <= blocks; i += 8) {
        __m128i v[8];
        for (int j = 0; j < 8; ++j) v[j] = _mm_xor_si128(_mm_loadu_si128(src + i + j), k[0]);
        for (int r = 1; r < rounds; ++r)
            for (int j = 0; j < 8; ++j) v[j] = Round<Decrypt>(v[j], k[r]);
        for (int j = 0; j < 8; ++j) _mm_storeu_si128(dst + i + j, LastRound<Decrypt>(v[j], k[rounds]));
    }
    for (; i < blocks; ++i) {
        __m128i v = _mm_xor_si128(_mm_loadu_si128(src + i), k[0]);
        for (int r = 1; r < rounds; ++r) v = Round<Decrypt>(v, k[r]);
        _mm_storeu_si128(dst + i, LastRound<Decrypt>(v, k[rounds]));
    }
}

// AES-128 key expansion with the key-generation assist: each round key from the last one and the
// round constant (which the instruction needs as an immediate, hence the template).
ZEL_AESNI_FN inline __m128i ExpandStep(__m128i k, __m128i assist)
{
    assist = _mm_shuffle_epi32(assist, 0xFF);
    k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
    k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
    k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
    return _mm_xor_si128(k, assist);
}

template <int Rcon>
ZEL_AESNI_FN inline __m128i Expand(__m128i k)
{
    return ExpandStep(k, _mm_aeskeygenassist_si128(k, Rcon));
}

ZEL_AESNI_FN inline void StoreWords(__m128i k, uint32_t* w)
{
    uint32_t bytes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), k);
    for (int i = 0; i < 4; ++i) w[i] = __builtin_bswap32(bytes[i]);
}

ZEL_AESNI_FN void ExpandKey128Ni(const uint8_t* key, uint32_t* enc)
{
    __m128i k[11];
    k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    k[1] = Expand<0x01>(k[0]);
    k[2] = Expand<0x02>(k[1]);
    k[3] = Expand<0x04>(k[2]);
    k[4] = Expand<0x08>(k[3]);
    k[5] = Expand<0x10>(k[4]);
    k[6] = Expand<0x20>(k[5]);
    k[7] = Expand<0x40>(k[6]);
    k[8] = Expand<0x80>(k[7]);
    k[9] = Expand<0x1B>(k[8]);
    k[10] = Expand<0x36>(k[9]);
    for (int r = 0; r <= 10; ++r) StoreWords(k[r], enc + 4 * r);
}

// The equivalent inverse cipher's keys: the encryption keys reversed, InvMixColumns on the inner.
ZEL_AESNI_FN void InverseKeysNi(const uint32_t* enc, int rounds, uint32_t* dec)
{
    for (int r = 0; r <= rounds; ++r) {
        __m128i k = RoundKey(enc + 4 * (rounds - r));
        if (r > 0 && r < rounds) k = _mm_aesimc_si128(k);
        StoreWords(k, dec + 4 * r);
    }
}

ZEL_AESNI_FN void EncryptBlocksNi(const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    CryptBlocksNi<false>(keys, rounds, in, out, blocks);
}

ZEL_AESNI_FN void DecryptBlocksNi(const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    CryptBlocksNi<true>(keys, rounds, in, out, blocks);
}

// The wide form of the same instructions (AVX-512 with VAES): four blocks in each 64-byte
// register, four registers in flight, each round key in all four lanes. In 32-bit code only eight
// such registers exist, which holds the four blocks and a key; the keys come from memory.
#if defined(__i386__)
#define ZEL_VAES_FN __attribute__((target("avx512f,vaes"), force_align_arg_pointer))
#else
#define ZEL_VAES_FN __attribute__((target("avx512f,vaes")))
#endif

bool VaesPresent()
{
    static const bool present = [] {
        __builtin_cpu_init();
        // Leaf 7, ECX bit 9: not every compiler's __builtin_cpu_supports knows the name.
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __builtin_cpu_supports("avx512f") && __get_cpuid_count(7, 0, &a, &b, &c, &d) && ((c >> 9) & 1u);
    }();
    return present;
}

template <bool Decrypt>
ZEL_VAES_FN inline __m512i WideRound(__m512i v, __m512i key)
{
    if constexpr (Decrypt) return _mm512_aesdec_epi128(v, key);
    else return _mm512_aesenc_epi128(v, key);
}

template <bool Decrypt>
ZEL_VAES_FN inline __m512i WideLastRound(__m512i v, __m512i key)
{
    if constexpr (Decrypt) return _mm512_aesdeclast_epi128(v, key);
    else return _mm512_aesenclast_epi128(v, key);
}

template <bool Decrypt>
ZEL_VAES_FN inline __m512i WideCrypt(__m512i v, const __m512i* k, int rounds)
{
    v = _mm512_xor_si512(v, k[0]);
    for (int r = 1; r < rounds; ++r) v = WideRound<Decrypt>(v, k[r]);
    return WideLastRound<Decrypt>(v, k[rounds]);
}

template <bool Decrypt>
ZEL_VAES_FN void CryptBlocksVaes(const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    __m512i k[15];
    for (int r = 0; r <= rounds; ++r)
        k[r] = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + 16 * r)));
    size_t i = 0;
    for (; i + 16 <= blocks; i += 16) {
        __m512i v0 = _mm512_xor_si512(_mm512_loadu_si512(in + 16 * i), k[0]);
        __m512i v1 = _mm512_xor_si512(_mm512_loadu_si512(in + 16 * i + 64), k[0]);
        __m512i v2 = _mm512_xor_si512(_mm512_loadu_si512(in + 16 * i + 128), k[0]);
        __m512i v3 = _mm512_xor_si512(_mm512_loadu_si512(in + 16 * i + 192), k[0]);
        for (int r = 1; r < rounds; ++r) {
            v0 = WideRound<Decrypt>(v0, k[r]);
            v1 = WideRound<Decrypt>(v1, k[r]);
            v2 = WideRound<Decrypt>(v2, k[r]);
            v3 = WideRound<Decrypt>(v3, k[r]);
        }
        _mm512_storeu_si512(out + 16 * i, WideLastRound<Decrypt>(v0, k[rounds]));
        _mm512_storeu_si512(out + 16 * i + 64, WideLastRound<Decrypt>(v1, k[rounds]));
        _mm512_storeu_si512(out + 16 * i + 128, WideLastRound<Decrypt>(v2, k[rounds]));
        _mm512_storeu_si512(out + 16 * i + 192, WideLastRound<Decrypt>(v3, k[rounds]));
    }
    for (; i + 4 <= blocks; i += 4)
        _mm512_storeu_si512(out + 16 * i, WideCrypt<Decrypt>(_mm512_loadu_si512(in + 16 * i), k, rounds));
    if (i < blocks) {
        // One to three blocks: only their bytes are read and written.
        const __mmask8 lanes = static_cast<__mmask8>((1u << (2 * (blocks - i))) - 1);
        const __m512i v = WideCrypt<Decrypt>(_mm512_maskz_loadu_epi64(lanes, in + 16 * i), k, rounds);
        _mm512_mask_storeu_epi64(out + 16 * i, lanes, v);
    }
}

ZEL_VAES_FN void EncryptBlocksVaes(const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    CryptBlocksVaes<false>(keys, rounds, in, out, blocks);
}

ZEL_VAES_FN void DecryptBlocksVaes(const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    CryptBlocksVaes<true>(keys, rounds, in, out, blocks);
}
#endif

std::atomic<bool> g_aesHardwareAllowed{true};

bool UseAesNi()
{
#if ZEL_AES_NI
    return g_aesHardwareAllowed.load(std::memory_order_relaxed) && AesNiPresent();
#else
    return false;
#endif
}

#if ZEL_AES_NI
// Whole blocks with the widest instructions there are; the table code is the caller's fallback.
void CryptBlocksHardware(bool decrypt, const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    if (blocks >= 4 && VaesPresent()) {
        if (decrypt) DecryptBlocksVaes(keys, rounds, in, out, blocks);
        else EncryptBlocksVaes(keys, rounds, in, out, blocks);
        return;
    }
    if (decrypt) DecryptBlocksNi(keys, rounds, in, out, blocks);
    else EncryptBlocksNi(keys, rounds, in, out, blocks);
}
#endif

void StoreKeyBytes(const uint32_t* words, int count, uint8_t* bytes)
{
    for (int i = 0; i < count; ++i) Store32(bytes + 4 * i, words[i]);
}

}  // namespace

void BuildAesTables()
{
    (void)Tables();
}

bool AesHardwareAvailable()
{
#if ZEL_AES_NI
    return AesNiPresent();
#else
    return false;
#endif
}

void SetAesHardwareAllowed(bool allowed)
{
    g_aesHardwareAllowed.store(allowed, std::memory_order_relaxed);
}

ZelAes::ZelAes() : m_keyWords(0)
{
    std::memset(m_encKeys, 0, sizeof(m_encKeys));
    std::memset(m_decKeys, 0, sizeof(m_decKeys));
    std::memset(m_encBytes, 0, sizeof(m_encBytes));
    std::memset(m_decBytes, 0, sizeof(m_decBytes));
}

ZelAes::~ZelAes()
{
    // Round keys are key material: do not leave them on the stack. The barrier keeps the
    // compiler from dropping the stores to an object that dies here.
    std::memset(m_encKeys, 0, sizeof(m_encKeys));
    std::memset(m_decKeys, 0, sizeof(m_decKeys));
    std::memset(m_encBytes, 0, sizeof(m_encBytes));
    std::memset(m_decBytes, 0, sizeof(m_decBytes));
    __asm__ __volatile__("" : : "r"(m_encKeys), "r"(m_decKeys), "r"(m_encBytes), "r"(m_decBytes) : "memory");
}

int ZelAes::SetKey(const uint8_t* key, int32_t bits)
{
    if (key == nullptr || (bits != 128 && bits != 192 && bits != 256)) {
        m_keyWords = 0;
        return 0;
    }
    const AesTables& t = Tables();
    const int nk = bits / 32;
    const int rounds = nk + 6;
    const int total = 4 * (rounds + 1);
#if ZEL_AES_NI
    if (UseAesNi()) {
        if (nk == 4) ExpandKey128Ni(key, m_encKeys);
        else ExpandWords(t, key, nk, total, m_encKeys);
        InverseKeysNi(m_encKeys, rounds, m_decKeys);
        StoreKeyBytes(m_encKeys, total, m_encBytes);
        StoreKeyBytes(m_decKeys, total, m_decBytes);
        m_keyWords = nk;
        return 1;
    }
#endif
    ExpandWords(t, key, nk, total, m_encKeys);
    // Equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < 4; ++c) {
            uint32_t w = m_encKeys[4 * (rounds - r) + c];
            if (r > 0 && r < rounds)
                w = t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xFF]] ^ t.td[2][t.sbox[(w >> 8) & 0xFF]] ^
                    t.td[3][t.sbox[w & 0xFF]];
            m_decKeys[4 * r + c] = w;
        }
    StoreKeyBytes(m_encKeys, total, m_encBytes);
    StoreKeyBytes(m_decKeys, total, m_decBytes);
    m_keyWords = nk;
    return 1;
}

void ZelAes::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    const AesTables& t = Tables();
    const uint32_t* rk = m_encKeys;
    const int rounds = Rounds();
    uint32_t s0 = Load32(in) ^ rk[0], s1 = Load32(in + 4) ^ rk[1];
    uint32_t s2 = Load32(in + 8) ^ rk[2], s3 = Load32(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        uint32_t t0 =
            t.te[0][s0 >> 24] ^ t.te[1][(s1 >> 16) & 0xFF] ^ t.te[2][(s2 >> 8) & 0xFF] ^ t.te[3][s3 & 0xFF] ^ rk[0];
        uint32_t t1 =
            t.te[0][s1 >> 24] ^ t.te[1][(s2 >> 16) & 0xFF] ^ t.te[2][(s3 >> 8) & 0xFF] ^ t.te[3][s0 & 0xFF] ^ rk[1];
        uint32_t t2 =
            t.te[0][s2 >> 24] ^ t.te[1][(s3 >> 16) & 0xFF] ^ t.te[2][(s0 >> 8) & 0xFF] ^ t.te[3][s1 & 0xFF] ^ rk[2];
        uint32_t t3 =
            t.te[0][s3 >> 24] ^ t.te[1][(s0 >> 16) & 0xFF] ^ t.te[2][(s1 >> 8) & 0xFF] ^ t.te[3][s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* sb = t.sbox;
    auto last = [sb](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((static_cast<uint32_t>(sb[a >> 24]) << 24) | (static_cast<uint32_t>(sb[(b >> 16) & 0xFF]) << 16) |
                (static_cast<uint32_t>(sb[(c >> 8) & 0xFF]) << 8) | sb[d & 0xFF]) ^
               k;
    };
    Store32(out, last(s0, s1, s2, s3, rk[0]));
    Store32(out + 4, last(s1, s2, s3, s0, rk[1]));
    Store32(out + 8, last(s2, s3, s0, s1, rk[2]));
    Store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void ZelAes::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    const AesTables& t = Tables();
    const uint32_t* rk = m_decKeys;
    const int rounds = Rounds();
    uint32_t s0 = Load32(in) ^ rk[0], s1 = Load32(in + 4) ^ rk[1];
    uint32_t s2 = Load32(in + 8) ^ rk[2], s3 = Load32(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        uint32_t t0 =
            t.td[0][s0 >> 24] ^ t.td[1][(s3 >> 16) & 0xFF] ^ t.td[2][(s2 >> 8) & 0xFF] ^ t.td[3][s1 & 0xFF] ^ rk[0];
        uint32_t t1 =
            t.td[0][s1 >> 24] ^ t.td[1][(s0 >> 16) & 0xFF] ^ t.td[2][(s3 >> 8) & 0xFF] ^ t.td[3][s2 & 0xFF] ^ rk[1];
        uint32_t t2 =
            t.td[0][s2 >> 24] ^ t.td[1][(s1 >> 16) & 0xFF] ^ t.td[2][(s0 >> 8) & 0xFF] ^ t.td[3][s3 & 0xFF] ^ rk[2];
        uint32_t t3 =
            t.td[0][s3 >> 24] ^ t.td[1][(s2 >> 16) & 0xFF] ^ t.td[2][(s1 >> 8) & 0xFF] ^ t.td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* si = t.inv;
    auto last = [si](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((static_cast<uint32_t>(si[a >> 24]) << 24) | (static_cast<uint32_t>(si[(b >> 16) & 0xFF]) << 16) |
                (static_cast<uint32_t>(si[(c >> 8) & 0xFF]) << 8) | si[d & 0xFF]) ^
               k;
    };
    Store32(out, last(s0, s3, s2, s1, rk[0]));
    Store32(out + 4, last(s1, s0, s3, s2, rk[1]));
    Store32(out + 8, last(s2, s1, s0, s3, rk[2]));
    Store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

int32_t ZelAes::EcbOutputLength(int32_t length)
{
    if (length < 0) return 0;
    return length - length % 16 + 16;
}

int ZelAes::EncryptEcb(const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength) const
{
    const int32_t total = EcbOutputLength(length);
    if (outLength) *outLength = total;
    if (m_keyWords == 0 || length < 0 || (in == nullptr && length > 0)) return 0;
    if (out == nullptr) return 1;
    const int32_t whole = length - length % 16;
    uint8_t tail[16] = {};
    if (length > whole) std::memcpy(tail, in + whole, static_cast<size_t>(length - whole));
#if ZEL_AES_NI
    if (UseAesNi()) {
        CryptBlocksHardware(false, m_encBytes, Rounds(), in, out, static_cast<size_t>(whole / 16));
        EncryptBlocksNi(m_encBytes, Rounds(), tail, out + whole, 1);
        return 1;
    }
#endif
    for (int32_t off = 0; off < whole; off += 16) EncryptBlock(in + off, out + off);
    EncryptBlock(tail, out + whole);
    return 1;
}

int ZelAes::DecryptEcb(const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength) const
{
    const int32_t total = EcbOutputLength(length);
    if (outLength) *outLength = total;
    if (m_keyWords == 0 || length < 0 || length % 16 != 0 || (in == nullptr && length > 0)) return 0;
    if (out == nullptr) return 1;
        // Only the input's own blocks are written: a caller that sized the output by the input (as
        // for a whole number of blocks it may) is not overrun.
#if ZEL_AES_NI
    if (UseAesNi()) {
        CryptBlocksHardware(true, m_decBytes, Rounds(), in, out, static_cast<size_t>(length / 16));
        return 1;
    }
#endif
    for (int32_t off = 0; off < length; off += 16) DecryptBlock(in + off, out + off);
    return 1;
}
