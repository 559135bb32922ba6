#include "zel/zelaes.h"

#include <cstring>

namespace {

struct AesTables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t rcon[10];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

uint8_t XTime(uint8_t v) { return static_cast<uint8_t>((v << 1) ^ ((v & 0x80) ? 0x1B : 0x00)); }

uint8_t GfMul(uint8_t a, uint8_t b)
{
    uint8_t result = 0;
    while (b) {
        if (b & 1)
            result ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return result;
}

uint32_t Ror8(uint32_t v) { return (v >> 8) | (v << 24); }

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

}  // namespace

void BuildAesTables() { (void)Tables(); }

ZelAes::ZelAes() : m_keyWords(0)
{
    std::memset(m_encKeys, 0, sizeof(m_encKeys));
    std::memset(m_decKeys, 0, sizeof(m_decKeys));
}

ZelAes::~ZelAes()
{
    // Round keys are key material: do not leave them on the stack.
    volatile uint32_t* p = m_encKeys;
    for (int i = 0; i < 60; ++i) p[i] = 0;
    p = m_decKeys;
    for (int i = 0; i < 60; ++i) p[i] = 0;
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
    for (int i = 0; i < nk; ++i)
        m_encKeys[i] = Load32(key + 4 * i);
    for (int i = nk; i < total; ++i) {
        uint32_t temp = m_encKeys[i - 1];
        if (i % nk == 0)
            temp = SubWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = SubWord(t, temp);
        m_encKeys[i] = m_encKeys[i - nk] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < 4; ++c) {
            uint32_t w = m_encKeys[4 * (rounds - r) + c];
            if (r > 0 && r < rounds)
                w = t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xFF]] ^
                    t.td[2][t.sbox[(w >> 8) & 0xFF]] ^ t.td[3][t.sbox[w & 0xFF]];
            m_decKeys[4 * r + c] = w;
        }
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
        uint32_t t0 = t.te[0][s0 >> 24] ^ t.te[1][(s1 >> 16) & 0xFF] ^ t.te[2][(s2 >> 8) & 0xFF] ^ t.te[3][s3 & 0xFF] ^ rk[0];
        uint32_t t1 = t.te[0][s1 >> 24] ^ t.te[1][(s2 >> 16) & 0xFF] ^ t.te[2][(s3 >> 8) & 0xFF] ^ t.te[3][s0 & 0xFF] ^ rk[1];
        uint32_t t2 = t.te[0][s2 >> 24] ^ t.te[1][(s3 >> 16) & 0xFF] ^ t.te[2][(s0 >> 8) & 0xFF] ^ t.te[3][s1 & 0xFF] ^ rk[2];
        uint32_t t3 = t.te[0][s3 >> 24] ^ t.te[1][(s0 >> 16) & 0xFF] ^ t.te[2][(s1 >> 8) & 0xFF] ^ t.te[3][s2 & 0xFF] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    const uint8_t* sb = t.sbox;
    auto last = [sb](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((static_cast<uint32_t>(sb[a >> 24]) << 24) | (static_cast<uint32_t>(sb[(b >> 16) & 0xFF]) << 16) |
                (static_cast<uint32_t>(sb[(c >> 8) & 0xFF]) << 8) | sb[d & 0xFF]) ^ k;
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
        uint32_t t0 = t.td[0][s0 >> 24] ^ t.td[1][(s3 >> 16) & 0xFF] ^ t.td[2][(s2 >> 8) & 0xFF] ^ t.td[3][s1 & 0xFF] ^ rk[0];
        uint32_t t1 = t.td[0][s1 >> 24] ^ t.td[1][(s0 >> 16) & 0xFF] ^ t.td[2][(s3 >> 8) & 0xFF] ^ t.td[3][s2 & 0xFF] ^ rk[1];
        uint32_t t2 = t.td[0][s2 >> 24] ^ t.td[1][(s1 >> 16) & 0xFF] ^ t.td[2][(s0 >> 8) & 0xFF] ^ t.td[3][s3 & 0xFF] ^ rk[2];
        uint32_t t3 = t.td[0][s3 >> 24] ^ t.td[1][(s2 >> 16) & 0xFF] ^ t.td[2][(s1 >> 8) & 0xFF] ^ t.td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    const uint8_t* si = t.inv;
    auto last = [si](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return ((static_cast<uint32_t>(si[a >> 24]) << 24) | (static_cast<uint32_t>(si[(b >> 16) & 0xFF]) << 16) |
                (static_cast<uint32_t>(si[(c >> 8) & 0xFF]) << 8) | si[d & 0xFF]) ^ k;
    };
    Store32(out, last(s0, s3, s2, s1, rk[0]));
    Store32(out + 4, last(s1, s0, s3, s2, rk[1]));
    Store32(out + 8, last(s2, s1, s0, s3, rk[2]));
    Store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

int32_t ZelAes::EcbOutputLength(int32_t length)
{
    if (length < 0)
        return 0;
    return length - length % 16 + 16;
}

int ZelAes::EncryptEcb(const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength) const
{
    const int32_t total = EcbOutputLength(length);
    if (outLength)
        *outLength = total;
    if (m_keyWords == 0 || length < 0 || (in == nullptr && length > 0))
        return 0;
    if (out == nullptr)
        return 1;
    const int32_t whole = length - length % 16;
    for (int32_t off = 0; off < whole; off += 16)
        EncryptBlock(in + off, out + off);
    uint8_t tail[16] = {};
    if (length > whole)
        std::memcpy(tail, in + whole, static_cast<size_t>(length - whole));
    EncryptBlock(tail, out + whole);
    return 1;
}

int ZelAes::DecryptEcb(const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength) const
{
    const int32_t total = EcbOutputLength(length);
    if (outLength)
        *outLength = total;
    if (m_keyWords == 0 || length < 0 || length % 16 != 0 || (in == nullptr && length > 0))
        return 0;
    if (out == nullptr)
        return 1;
    // Only the input's own blocks are written: a caller that sized the output by the input (as
    // for a whole number of blocks it may) is not overrun.
    for (int32_t off = 0; off < length; off += 16)
        DecryptBlock(in + off, out + off);
    return 1;
}
