/*
 * Encrypts and decrypts the hall's AES blocks, lays out the exit report, and parses key texts and
 * sign answers. HallBlockMinimum gives DecryptHallBlock its lower size limit, and ReadSignAnswer
 * takes the bytes after decryption. Nothing is kept between calls: results go into the caller's
 * buffers.
 */
#include "framework/halllink.h"

#include <cstdio>
#include <cstring>

#include "zel/zelaes.h"
#include "zel/zelframe.h"

const uint8_t kDefaultHallKey[16] = {0x5a, 0x31, 0xc4, 0x09, 0x7e, 0xb2, 0x66, 0x1d,
                                     0x93, 0x4f, 0xe8, 0x20, 0x0b, 0xd7, 0x75, 0xac};
const uint8_t kDefaultPacketKey[16] = {0x2e, 0x91, 0x4a, 0xf3, 0x68, 0x0c, 0xb5, 0xd2,
                                       0x17, 0x7b, 0xe0, 0x39, 0xa6, 0x54, 0xc8, 0x8f};

size_t HallBlockMinimum(uint32_t type)
{
    switch (type) {
    // The sum, 620, is no multiple of 16, so the smallest enter block DecryptHallBlock accepts is
    // 624 bytes.
    case kHallDataEnter: return 444 + 176;
    case kHallDataLooker: return 320;
    case kHallDataPlayerLeft: return 16;
    case kHallDataGame7:
    case kHallDataGame13: return 16;
    case kHallDataSignAnswer: return 272;
    default: return 0;
    }
}

bool DecryptHallBlock(const uint8_t key[16], uint32_t type, const void* data, size_t length,
                      std::vector<uint8_t>& plain)
{
    // An unknown type has the minimum 0 and is refused here, before plain is resized.
    size_t minimum = HallBlockMinimum(type);
    if (!data || minimum == 0 || length == 0 || length % 16 != 0 || length < minimum || length > kHallBlockLimit)
        return false;
    ZelAes aes;
    if (!aes.SetKey(key, 128))
        return false;
    plain.resize(length);
    const uint8_t* in = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; i += 16)
        aes.DecryptBlock(in + i, plain.data() + i);
    return true;
}

bool EncryptHallBlock(const uint8_t key[16], const void* data, size_t length, std::vector<uint8_t>& cipher)
{
    if (length > kHallBlockLimit)
        return false;
    ZelAes aes;
    if (!aes.SetKey(key, 128))
        return false;
    // Rounds up to whole blocks: 20 bytes become 32, and 0 stays 0, which succeeds with an empty
    // cipher. The original length is not recorded, so the receiver sees the zeros too.
    size_t padded = (length + 15) / 16 * 16;
    std::vector<uint8_t> plain(padded, 0);
    if (length)
        memcpy(plain.data(), data, length);
    cipher.resize(padded);
    for (size_t i = 0; i < padded; i += 16)
        aes.EncryptBlock(plain.data() + i, cipher.data() + i);
    return true;
}

uint32_t BuildExitReport(const ExitReportValues& v, int32_t report[kExitReportInts])
{
    // The array parameter is really a pointer, so the size is spelled out. Ints 9 to 46 stay zero.
    memset(report, 0, sizeof(int32_t) * kExitReportInts);
    report[0] = v.frameWnd;
    report[1] = v.userId;
    report[2] = v.tableNo;
    report[3] = v.chair;
    report[4] = v.requiredMajor;
    report[5] = v.looker;
    report[6] = v.inGame;
    report[7] = v.gameId;
    report[8] = v.requiredMinor;
    return v.inGame ? kExitReportInGame : kExitReportNormal;
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseKeyHex(const char* text, uint8_t key[16])
{
    if (!text)
        return false;
    while (*text == ' ')
        ++text;
    // Digits gather here first, so a bad one late in the text leaves key untouched.
    uint8_t out[16];
    for (int i = 0; i < 16; ++i) {
        int hi = HexDigit(text[2 * i]);
        // The second digit is read only after a valid first one, so a short text is not read past
        // its terminator.
        int lo = hi < 0 ? -1 : HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    for (const char* p = text + 32; *p; ++p)
        if (*p != ' ')
            return false;
    memcpy(key, out, 16);
    return true;
}

bool ReadSignAnswer(const uint8_t* block, size_t length, SignAnswer* answer)
{
    if (!block || !answer || length < kSignAnswerMinimum)
        return false;
    answer->userId = ZelGetInt(block);
    answer->queryReference = static_cast<uint32_t>(ZelGetInt(block + 268));
    const char* text = reinterpret_cast<const char*>(block + 8);
    // The text ends by offset 263 at the latest, before the query reference at 268.
    answer->text.assign(text, strnlen(text, kSignAnswerTextMax));
    return true;
}

