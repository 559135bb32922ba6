// The 32-bit build's AES and CRC-32 on both of their paths (processor instructions where present,
// tables otherwise), also on a thread started by Windows, whose stack is only 4-byte aligned.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "zel/zelaes.h"
#include "zel/zelcrc.h"

namespace {

// Index 0 holds the round with processor instructions disallowed and index 1 the round with them
// allowed. The flags start false, so a check that never ran counts as a failure.
struct Outcome {
    bool fipsOk[2] = {false, false};
    bool pathsAgree = false;
    bool crcOk[2] = {false, false};
    uint32_t crc[2] = {0, 0};
};

// Stores results instead of asserting, so the same body can run on either thread and Expect judges
// them afterwards on the test's own thread.
void Check(Outcome* o)
{
    // FIPS-197 Appendix C.1.
    const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const uint8_t cipher[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    std::vector<uint8_t> data(1000);
    // The cast keeps the low eight bits: i = 20 gives 265, stored as 9.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
    std::vector<uint8_t> sealed[2];
    for (int hw = 0; hw < 2; ++hw) {
        // This is a permission, not a demand: without the instructions both rounds use the tables
        // and the comparisons still hold.
        SetAesHardwareAllowed(hw != 0);
        SetCrc32HardwareAllowed(hw != 0);
        ZelAes aes;
        aes.SetKey(key, 128);
        uint8_t out[32], back[32];
        int32_t n = 0;
        aes.EncryptEcb(plain, 16, out, &n);
        aes.DecryptEcb(out, 16, back, &n);
        o->fipsOk[hw] = std::memcmp(out, cipher, 16) == 0 && std::memcmp(back, plain, 16) == 0;
        sealed[hw].resize(ZelAes::EcbOutputLength(1000));
        aes.EncryptEcb(data.data(), 1000, sealed[hw].data(), &n);
        o->crcOk[hw] = ComputeCrc32("123456789", 9) == 0xCBF43926u;
        o->crc[hw] = ComputeCrc32(data.data(), 1000);
    }
    o->pathsAgree = sealed[0] == sealed[1];
    // The switches outlive this call, so both go back to allowed for whatever runs next.
    SetAesHardwareAllowed(true);
    SetCrc32HardwareAllowed(true);
}

// The Outcome belongs to the creator of the thread and must outlive it; the return value carries
// no result.
DWORD WINAPI CheckOnThread(LPVOID param)
{
    Check(static_cast<Outcome*>(param));
    return 0;
}

void Expect(const Outcome& o)
{
    EXPECT_TRUE(o.fipsOk[0]);
    EXPECT_TRUE(o.fipsOk[1]);
    EXPECT_TRUE(o.pathsAgree);
    EXPECT_TRUE(o.crcOk[0]);
    EXPECT_TRUE(o.crcOk[1]);
    EXPECT_EQ(o.crc[0], o.crc[1]);
}

}  // namespace

TEST(ZelCodecWin32, BothPathsOnTheMainThreadAndAWindowsThread)
{
    Outcome main;
    Check(&main);
    Expect(main);
    Outcome threaded;
    HANDLE t = CreateThread(nullptr, 0, CheckOnThread, &threaded, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    Expect(threaded);
}
