// CRC-32, AES and the two message layers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zel/zelaes.h"
#include "zel/zelcrc.h"
#include "zel/zellayers.h"
#include "zel/zelutil.h"

namespace {

std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2) {
        unsigned v = 0;
        std::sscanf(text + i, "%2x", &v);
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::vector<uint8_t> Bytes(const ZelBuffer& b)
{
    return std::vector<uint8_t>(b.GetAt(0), b.GetAt(0) + b.GetSize());
}

int32_t Word(const ZelBuffer& b, int32_t offset)
{
    int32_t v;
    std::memcpy(&v, b.GetAt(offset), 4);
    return v;
}

void Fill(ZelBuffer& b, const std::vector<uint8_t>& bytes)
{
    b.Clear();
    b.Append(bytes.data(), static_cast<int32_t>(bytes.size()));
}

const uint8_t kTestKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                              0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

}  // namespace

TEST(ZelCrc, StandardCheckValueAndZlibAgreement)
{
    EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ComputeCrc32("", 0), 0u);
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(ComputeCrc32(data.data(), 5000), static_cast<uint32_t>(crc32(0, data.data(), 5000)));
    EXPECT_EQ(ReflectBits(0x1, 8), 0x80u);
    EXPECT_EQ(ReflectBits(0x04C11DB7u, 32), 0xEDB88320u);
}

// The sliced and the folding paths against the byte-at-a-time reference, at every alignment and
// across the lengths where the paths change (8 bytes, 16-byte blocks, 64, 128 and 256 bytes, and
// whole 64-byte groups after them).
TEST(ZelCrc, FastPathsAgreeWithTheReference)
{
    uint32_t table[256];
    BuildCrcTable(table);
    std::vector<uint8_t> data(4200);
    uint32_t seed = 12345;
    for (uint8_t& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "carry-less multiply" : "sliced");
        SetCrc32HardwareAllowed(hardware);
        EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u);
        for (size_t start = 0; start < 16; ++start)
            for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17),
                                  size_t(63), size_t(64), size_t(65), size_t(127), size_t(128), size_t(129),
                                  size_t(200), size_t(255), size_t(256), size_t(320), size_t(511), size_t(4060),
                                  size_t(4100)}) {
                const uint32_t want = UpdateCrc32(table, 0xFFFFFFFFu, data.data() + start, int32_t(length));
                ASSERT_EQ(UpdateCrc32Fast(0xFFFFFFFFu, data.data() + start, length), want)
                    << "start " << start << " length " << length;
            }
        EXPECT_EQ(ComputeCrc32(data.data(), 4060), static_cast<uint32_t>(crc32(0, data.data(), 4060)));
    }
    SetCrc32HardwareAllowed(true);
}

TEST(ZelAes, Fips197Vectors)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
        int bits;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32",
         128},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a",
         128},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191", 192},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ZelAes aes;
        std::vector<uint8_t> key = Hex(c.key), plain = Hex(c.plain), cipher = Hex(c.cipher);
        ASSERT_EQ(aes.SetKey(key.data(), c.bits), 1);
        uint8_t out[16], back[16];
        aes.EncryptBlock(plain.data(), out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), cipher);
        aes.DecryptBlock(out, back);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 16), plain);
    }
    // The ECB helpers on both paths (the processor's instructions where it has them).
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "instructions" : "tables");
        SetAesHardwareAllowed(hardware);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bits);
            ZelAes aes;
            std::vector<uint8_t> key = Hex(c.key), plain = Hex(c.plain), cipher = Hex(c.cipher);
            ASSERT_EQ(aes.SetKey(key.data(), c.bits), 1);
            uint8_t out[32], back[32];
            int32_t n = 0;
            ASSERT_EQ(aes.EncryptEcb(plain.data(), 16, out, &n), 1);
            EXPECT_EQ(std::vector<uint8_t>(out, out + 16), cipher);
            ASSERT_EQ(aes.DecryptEcb(out, 16, back, &n), 1);
            EXPECT_EQ(std::vector<uint8_t>(back, back + 16), plain);
        }
    }
    SetAesHardwareAllowed(true);
    ZelAes aes;
    EXPECT_EQ(aes.SetKey(kTestKey, 100), 0);
    EXPECT_EQ(aes.SetKey(nullptr, 128), 0);
    int32_t len = -1;
    EXPECT_EQ(aes.EncryptEcb(kTestKey, 16, nullptr, &len), 0);  // no key: refused
}

// Many blocks (more than the instructions' batches of eight and of sixteen, and partial batches
// down to single blocks) give the same bytes on both paths, for each key size.
TEST(ZelAes, InstructionsAgreeWithTheTables)
{
    std::vector<uint8_t> data(4000 + 7);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 5));
    const uint8_t key[32] = {9,  8,  7,  6,   5,   4,   3,   2,   1,   0,   11,  22,  33,  44,  55,  66,
                             77, 88, 99, 111, 122, 133, 144, 155, 166, 177, 188, 199, 210, 221, 232, 243};
    for (int bits : {128, 192, 256})
        for (int32_t length : {0, 15, 16, 17, 3 * 16, 7 * 16, 8 * 16 + 5, 21 * 16 + 1, 4000, 4007}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << length << " bytes");
            std::vector<uint8_t> sealed[2], opened[2];
            for (int hw = 0; hw < 2; ++hw) {
                SetAesHardwareAllowed(hw != 0);
                ZelAes aes;  // the key schedule on each path too
                ASSERT_EQ(aes.SetKey(key, bits), 1);
                int32_t n = 0;
                sealed[hw].resize(ZelAes::EcbOutputLength(length));
                ASSERT_EQ(aes.EncryptEcb(data.data(), length, sealed[hw].data(), &n), 1);
                opened[hw].resize(sealed[hw].size());
                ASSERT_EQ(aes.DecryptEcb(sealed[hw].data(), n, opened[hw].data(), &n), 1);
            }
            EXPECT_EQ(sealed[0], sealed[1]);
            EXPECT_EQ(opened[0], opened[1]);
            EXPECT_EQ(std::memcmp(opened[1].data(), data.data(), size_t(length)), 0);
        }
    SetAesHardwareAllowed(true);
}

TEST(ZelAes, EcbZeroPaddingAndLengths)
{
    ZelAes aes;
    ASSERT_EQ(aes.SetKey(kTestKey, 128), 1);
    const struct {
        int32_t in, out;
    } lengths[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {28, 32}, {32, 48}};
    for (auto l : lengths) {
        std::vector<uint8_t> data(l.in, 0xA5);
        int32_t reported = 0;
        ASSERT_EQ(aes.EncryptEcb(data.data(), l.in, nullptr, &reported), 1);
        EXPECT_EQ(reported, l.out);
        std::vector<uint8_t> sealed(reported + 3, 0xEE);  // guard bytes after the reported length
        ASSERT_EQ(aes.EncryptEcb(data.data(), l.in, sealed.data(), &reported), 1);
        EXPECT_EQ(sealed[reported], 0xEE);
        // The last block is the tail padded with zero bytes.
        uint8_t tail[16] = {};
        if (l.in % 16) std::memcpy(tail, data.data() + (l.in - l.in % 16), l.in % 16);
        uint8_t expect[16];
        aes.EncryptBlock(tail, expect);
        EXPECT_EQ(std::memcmp(sealed.data() + reported - 16, expect, 16), 0);
        std::vector<uint8_t> plain(ZelAes::EcbOutputLength(reported));
        ASSERT_EQ(aes.DecryptEcb(sealed.data(), reported, plain.data(), nullptr), 1);
        if (l.in) {
            EXPECT_EQ(std::memcmp(plain.data(), data.data(), l.in), 0);
        }
        // Decryption writes the input's blocks only, so an output sized by the input suffices.
        std::vector<uint8_t> exact(reported + 1, 0xEE);
        ASSERT_EQ(aes.DecryptEcb(sealed.data(), reported, exact.data(), nullptr), 1);
        EXPECT_EQ(exact[reported], 0xEE);
    }
    uint8_t partial[20] = {};
    std::vector<uint8_t> out(32);
    EXPECT_EQ(aes.DecryptEcb(partial, 20, out.data(), nullptr), 0);  // not a whole number of blocks
}

TEST(ZelCipher, LengthQueryThenTransformAndFlags)
{
    ZelCipher cipher;
    const std::vector<uint8_t> data(64, 0x3C);  // four records' worth of one host-list block
    int32_t length = -1;
    EXPECT_EQ(cipher.Process(kTestKey, 128, data.data(), 64, nullptr, &length, 0x400 | 1), 0);  // not AES
    EXPECT_EQ(length, 0);
    EXPECT_EQ(cipher.Process(kTestKey, 128, data.data(), 64, nullptr, &length, 0x100), 0);  // no direction
    ASSERT_EQ(cipher.Process(kTestKey, 128, data.data(), 64, nullptr, &length, 0x101), 1);
    ASSERT_EQ(length, 80);
    std::vector<uint8_t> sealed(length);
    ASSERT_EQ(cipher.Process(kTestKey, 128, data.data(), 64, sealed.data(), &length, 0x101), 1);
    ASSERT_EQ(cipher.Process(kTestKey, 128, sealed.data(), 64, nullptr, &length, 0x102), 1);
    EXPECT_EQ(length, 80);
    std::vector<uint8_t> back(64);
    ASSERT_EQ(cipher.Process(kTestKey, 128, sealed.data(), 64, back.data(), &length, 0x102), 1);
    EXPECT_EQ(back, data);
    EXPECT_EQ(cipher.Process(nullptr, 128, data.data(), 64, nullptr, &length, 0x101), 0);  // no key
}

TEST(ZelLayers, UnflaggedLayersWrapTheRecordTwice)
{
    std::vector<uint8_t> record(30);
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i);
    ZelBuffer b;
    Fill(b, record);
    ZelPacketCodec codec(ZelSecurity{});
    ASSERT_EQ(codec.Process(b, 1), 1);
    ASSERT_EQ(b.GetSize(), 70);
    const int32_t outer[5] = {0, 50, 0, 0, 50}, inner[5] = {0, 30, 0, 0, 30};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Word(b, 4 * i), outer[i]);
        EXPECT_EQ(Word(b, 20 + 4 * i), inner[i]);
    }
    EXPECT_EQ(std::memcmp(b.GetAt(40), record.data(), 30), 0);
    ASSERT_EQ(codec.Process(b, 2), 1);
    EXPECT_EQ(Bytes(b), record);
    EXPECT_EQ(codec.Process(b, 3), 0);
}

TEST(ZelLayers, EncryptionRecordsAndReceiverFollowsFlags)
{
    for (int32_t n : {28, 32}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> data(n, 0x5A);
        ZelBuffer b;
        Fill(b, data);
        ZelPacketCodec sender(ZelSecurity{kTestKey, 128, 0x100, 0});
        ASSERT_EQ(sender.EncryptLayer(b, 1), 1);
        const int32_t m = n - n % 16 + 16;
        EXPECT_EQ(Word(b, 0), 0x100);
        EXPECT_EQ(Word(b, 4), n);
        EXPECT_EQ(Word(b, 16), m);
        EXPECT_EQ(b.GetSize(), 20 + m);
        // The receiver keeps n bytes whatever its own encryption flags are.
        ZelPacketCodec receiver(ZelSecurity{kTestKey, 128, 0, 0});
        std::vector<uint8_t> sealed = Bytes(b);
        ASSERT_EQ(receiver.EncryptLayer(b, 2), 1);
        EXPECT_EQ(Bytes(b), data);
        // A payload length that disagrees with the bytes present is rejected.
        sealed.push_back(0);
        Fill(b, sealed);
        EXPECT_EQ(receiver.EncryptLayer(b, 2), 0);
        sealed.pop_back();
        // A data length above the payload is rejected.
        sealed[4] = static_cast<uint8_t>(m + 1);
        Fill(b, sealed);
        EXPECT_EQ(receiver.EncryptLayer(b, 2), 0);
    }
    // 32 bytes gain a whole block that decrypts to zeros.
    std::vector<uint8_t> data(32, 0x11);
    ZelBuffer b;
    Fill(b, data);
    ZelPacketCodec sender(ZelSecurity{kTestKey, 128, 0x100, 0});
    ASSERT_EQ(sender.EncryptLayer(b, 1), 1);
    ZelAes aes;
    aes.SetKey(kTestKey, 128);
    uint8_t last[16];
    aes.DecryptBlock(b.GetAt(20 + 32), last);
    EXPECT_EQ(std::vector<uint8_t>(last, last + 16), std::vector<uint8_t>(16, 0));
    // Encryption flags without the AES bit have no transform.
    ZelPacketCodec odd(ZelSecurity{kTestKey, 128, 0x200, 0});
    Fill(b, data);
    EXPECT_EQ(odd.EncryptLayer(b, 1), 0);
}

// A sender that keeps its blocks from one message to the next (the connection's spare) sends the
// bytes that a pass of its own would, whatever the message before it was: longer, shorter or
// empty; and a receiver with a spare gets every record back.
TEST(ZelLayers, KeptSpareGivesTheSameRecords)
{
    ZelBuffer message, spare, back, backSpare;
    const int32_t sizes[] = {65564, 28, 0, 4028, 4028, 33, 70000, 16};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        SCOPED_TRACE(sizes[i]);
        std::vector<uint8_t> data(static_cast<size_t>(sizes[i]));
        for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * 7 + i);
        message.Truncate(0);
        if (!data.empty()) message.Append(data.data(), static_cast<int32_t>(data.size()));
        ZelPacketCodec kept(ZelSecurity{kTestKey, 128, 0x100, 0});
        kept.SetSpare(&spare);
        ASSERT_EQ(kept.Process(message, 1), 1);
        ZelBuffer own;
        Fill(own, data);
        ZelPacketCodec plain(ZelSecurity{kTestKey, 128, 0x100, 0});
        ASSERT_EQ(plain.Process(own, 1), 1);
        EXPECT_EQ(Bytes(message), Bytes(own));
        back.Truncate(0);
        back.Append(message.GetAt(0), message.GetSize());
        ZelPacketCodec receiver(ZelSecurity{kTestKey, 128, 0, 0});
        receiver.SetSpare(&backSpare);
        ASSERT_EQ(receiver.Process(back, 2), 1);
        EXPECT_EQ(back.GetSize(), sizes[i]);
        if (!data.empty()) EXPECT_EQ(Bytes(back), data);
    }
}

TEST(ZelLayers, CompressionSyncFlushedAndFinishedStreams)
{
    std::string text;
    for (int i = 0; i < 300; ++i) text += "tile meld chi peng pao ti sao kan long ";
    std::vector<uint8_t> data(text.begin(), text.end());
    ZelBuffer b;
    Fill(b, data);
    ZelPacketCodec sender(ZelSecurity{nullptr, 0, 0, 0x400});
    ASSERT_EQ(sender.CompressLayer(b, 1), 1);
    EXPECT_EQ(Word(b, 0), 0x400);
    EXPECT_EQ(Word(b, 4), static_cast<int32_t>(data.size()));
    const int32_t packed = Word(b, 16);
    EXPECT_EQ(b.GetSize(), 20 + packed);
    EXPECT_LT(packed, static_cast<int32_t>(data.size()) / 4);
    // Sync-flushed and never finished: ends with the empty stored block 00 00 FF FF.
    const uint8_t* end = b.GetAt(20 + packed - 4);
    EXPECT_EQ(std::vector<uint8_t>(end, end + 4), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
    // A receiver without compression flags still inflates a flagged record.
    ZelPacketCodec receiver(ZelSecurity{});
    ASSERT_EQ(receiver.CompressLayer(b, 2), 1);
    EXPECT_EQ(Bytes(b), data);

    // A finished stream (zlib's own compress) inflates to the same bytes.
    uLongf destLen = compressBound(data.size());
    std::vector<uint8_t> finished(destLen);
    ASSERT_EQ(compress(finished.data(), &destLen, data.data(), data.size()), Z_OK);
    finished.resize(destLen);
    std::vector<uint8_t> out;
    ASSERT_EQ(InflateToArray(finished.data(), static_cast<int32_t>(finished.size()), out), 1);
    EXPECT_EQ(out, data);

    // A flags-0 record passes through even when the receiver compresses.
    Fill(b, data);
    ZelPacketCodec plain(ZelSecurity{});
    plain.CompressLayer(b, 1);
    ZelPacketCodec zipper(ZelSecurity{nullptr, 0, 0, 0x400});
    ASSERT_EQ(zipper.CompressLayer(b, 2), 1);
    EXPECT_EQ(Bytes(b), data);

    // Garbage in a flagged record fails.
    std::vector<uint8_t> junk = {0x00, 0x04, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    Fill(b, junk);
    EXPECT_EQ(receiver.CompressLayer(b, 2), 0);
}

TEST(ZelLayers, StreamsRefuseTheWrongDirection)
{
    const uint8_t bytes[3] = {1, 2, 3};
    ZelMemoryReadStream reader(bytes, 3);
    uint32_t done = 9;
    EXPECT_EQ(reader.Write(bytes, 1, &done), ZEL_E_ACCESSDENIED);
    uint8_t got[8];
    EXPECT_EQ(reader.Read(got, 8, &done), ZEL_S_OK);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(reader.Read(got, 8, nullptr), ZEL_S_FALSE);
    std::vector<uint8_t> array;
    ZelArrayWriteStream writer(array, 4);
    EXPECT_EQ(writer.Read(got, 1, &done), ZEL_E_ACCESSDENIED);
    EXPECT_EQ(writer.Write(bytes, 3, &done), ZEL_S_OK);
    EXPECT_NE(writer.Write(bytes, 3, &done), ZEL_S_OK);  // beyond its limit
    const uint8_t iid[16] = {0x30, 0x3a, 0x73, 0x0c, 0x1c, 0x2a, 0xce, 0x11,
                             0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d};
    void* out = nullptr;
    EXPECT_EQ(reader.QueryInterface(iid, &out), ZEL_S_OK);
    EXPECT_EQ(out, static_cast<ZelSequentialStream*>(&reader));
    uint8_t other[16] = {};
    EXPECT_EQ(reader.QueryInterface(other, &out), ZEL_E_NOINTERFACE);
}

TEST(ZelLayers, TransformFileRoundTrip)
{
    // A folder of its own beside the test program.
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/') + 1) + "zelcodec_tmp/";
    mkdir(dir.c_str(), 0755);
    const std::string plain = dir + "zel_plain.bin", sealed = dir + "zel_sealed.bin", back = dir + "zel_back.bin";
    std::string content;
    for (int i = 0; i < 1000; ++i) content += static_cast<char>(i * 13);
    FILE* f = std::fopen(plain.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    ZelPacketCodec codec(ZelSecurity{kTestKey, 128, 0x100, 0});
    ASSERT_EQ(codec.TransformFile(plain.c_str(), sealed.c_str(), 300, 1), 1);
    ASSERT_EQ(codec.TransformFile(sealed.c_str(), back.c_str(), 300, 2), 1);
    f = std::fopen(back.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string got(2000, '\0');
    got.resize(std::fread(&got[0], 1, got.size(), f));
    std::fclose(f);
    EXPECT_EQ(got, content);
    EXPECT_EQ(codec.TransformFile(plain.c_str(), back.c_str(), 300, 2), 0);  // not a sealed file
    EXPECT_EQ(codec.TransformFile((dir + "missing").c_str(), back.c_str(), 300, 1), 0);
    std::remove(plain.c_str());
    std::remove(sealed.c_str());
    std::remove(back.c_str());
    rmdir(dir.c_str());
}
