// Message record, frames, chunking and per-peer reassembly, against fixtures written from the
// wire layout by hand.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/bytes.h"
#include "zel/zelaes.h"
#include "zel/zelframe.h"
#include "zel/zellayers.h"
#include "zel/zellog.h"

namespace {

using testbytes::Bytes;
using testbytes::Put32;
using testbytes::Set32;

Bytes Of(const ZelBuffer& b)
{
    return Bytes(b.GetAt(0), b.GetAt(0) + b.GetSize());
}

// The serialised, unlayered-but-wrapped message of a request {0, code, 0, 0, 0, 0}, data `d`:
// encryption record {0, n+20, 0, 0, n+20}, compression record {0, n, 0, 0, n}, record.
Bytes LayeredByHand(int32_t code, const std::string& d)
{
    const uint32_t n = 28 + static_cast<uint32_t>(d.size());
    Bytes b;
    for (uint32_t w : {0u, n + 20, 0u, 0u, n + 20}) Put32(b, w);
    for (uint32_t w : {0u, n, 0u, 0u, n}) Put32(b, w);
    for (uint32_t w : {0u, static_cast<uint32_t>(code), 0u, 0u, 0u, 0u}) Put32(b, w);
    Put32(b, static_cast<uint32_t>(d.size()));
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

// One frame by hand; the CRC (when asked) is zlib's, over the frame with the CRC fields zero.
Bytes FrameByHand(uint32_t type, uint32_t serial, uint32_t seq, uint32_t index, uint32_t last, uint32_t want,
                  const Bytes& chunk, bool crc, uint32_t context = 0)
{
    Bytes f;
    Put32(f, static_cast<uint32_t>(chunk.size()) + 56);
    for (uint32_t w : {type, serial, 0u, 0u, 0u, 0u, seq, index, last, 0u, context, want, 0u}) Put32(f, w);
    Put32(f, static_cast<uint32_t>(chunk.size()));
    f.insert(f.end(), chunk.begin(), chunk.end());
    if (crc) {
        const uint32_t value = static_cast<uint32_t>(crc32(0, f.data(), static_cast<uInt>(f.size())));
        Set32(f, 4 + 8, 1);
        Set32(f, 4 + 12, value);
    }
    return f;
}

ZelRequest MakeRequest(int32_t code, const std::string& data)
{
    ZelRequest r = {};
    r.header[1] = code;
    r.length = static_cast<int32_t>(data.size());
    r.data = const_cast<char*>(data.data());
    return r;
}

// A peer's receive side wired to DecodeMessage, collecting what it delivers.
class TestPeer : public ZelFrameHooks, public ZelFrameSteps {
public:
    explicit TestPeer(int32_t maxChunk = 4000) : m_maxChunk(maxChunk) {}
    ~TestPeer() override
    {
        for (auto& d : delivered) FreeZelDelivery(d.first, d.second);
        for (auto& d : replies) FreeZelDelivery(d.first, d.second);
    }
    void LockAssembly() override { ++locks; }
    void UnlockAssembly() override { --locks; }
    void GetReplyState(int32_t* awaited, int32_t* chunks) override
    {
        *awaited = peer.awaitedSeq;
        *chunks = peer.replyChunks;
    }
    void ResetReply(int32_t sequence) override { ResetReplyState(peer, sequence); }
    void AppendChunk(ZelBuffer& buffer, const uint8_t* frame) override { ZelAppendChunk(buffer, frame, 77, 5); }
    int DeliverRequest(const uint8_t* bytes, int32_t length) override
    {
        ZelConnHeader* h;
        ZelRequest* r;
        if (!DecodeMessage(bytes, length, &h, &r, ZelSecurity{key, 128, 0, 0}, m_maxChunk)) {
            ++undecodable;
            return 0;
        }
        delivered.push_back({h, r});
        return 1;
    }
    int DeliverReply(const uint8_t* bytes, int32_t length) override
    {
        ZelConnHeader* h;
        ZelRequest* r;
        int ok = DecodeMessage(bytes, length, &h, &r, ZelSecurity{key, 128, 0, 0}, m_maxChunk);
        ResetReply(0);
        if (!ok) return 0;
        replies.push_back({h, r});
        return 1;
    }
    int Validate(uint8_t* frame, int32_t n) override { return ZelValidateFrame(frame, n, m_maxChunk); }
    int Process(uint8_t* frame, int32_t n) override { return ZelProcessFrame(frame, n, peer, *this); }

    int Feed(const Bytes& b)
    {
        peer.receive.Append(b.data(), static_cast<int32_t>(b.size()));
        return ZelCutFrames(peer.receive, *this, m_maxChunk);
    }

    ZelPeerAssembly peer;
    std::vector<std::pair<ZelConnHeader*, ZelRequest*>> delivered, replies;
    int undecodable = 0;
    int locks = 0;
    const uint8_t* key = nullptr;

private:
    int32_t m_maxChunk;
};

std::string DataOf(const ZelRequest* r)
{
    return r->data ? std::string(r->data, r->length) : std::string();
}

}  // namespace

TEST(ZelFrame, GreetingFixture)
{
    const char text[] = "Hello from the test.";  // 20 characters and the zero byte
    ZelBuffer out;
    ZelBuildGreeting(text, 21, out);
    Bytes expect = {21, 0, 0, 0};
    expect.insert(expect.end(), text, text + 21);
    EXPECT_EQ(Of(out), expect);
}

TEST(ZelFrame, OneChunkMessageFixture)
{
    const std::string data = "ABCD";
    ZelRequest r = MakeRequest(201001, data);
    ZelBuffer chunks;
    ASSERT_EQ(ZelEncodeMessage(r, ZelSecurity{}, 4000, chunks), 1);
    ZelFrameHeader h = {};
    h.type = 1;
    h.sequence = 1;
    h.wantReply = 1;
    int32_t serial = 0;
    ZelBuffer wire;
    ASSERT_EQ(ZelBuildMessageFrames(chunks, h, serial, true, wire), 1);
    const Bytes layered = LayeredByHand(201001, data);
    ASSERT_EQ(layered.size(), 72u);
    EXPECT_EQ(Of(wire), FrameByHand(1, 1, 1, 1, 1, 1, layered, true));
    EXPECT_EQ(serial, 1);

    // Received back, it is delivered with its connection header.
    TestPeer peer;
    ASSERT_EQ(peer.Feed(Of(wire)), 1);
    ASSERT_EQ(peer.delivered.size(), 1u);
    const ZelConnHeader* ch = peer.delivered[0].first;
    EXPECT_EQ(ch->socket, 77);
    EXPECT_EQ(ch->sequence, 1);
    EXPECT_EQ(ch->connectionId, 5);
    EXPECT_EQ(peer.delivered[0].second->header[1], 201001);
    EXPECT_EQ(DataOf(peer.delivered[0].second), data);
}

TEST(ZelFrame, ClientSettingsFixture)
{
    // As the client sends: AES-128 with the key, no compression, CRC. The encryption record is
    // {0x100, 52, 0, 0, 64} and 64 bytes of ECB blocks of the 52-byte compression record padded
    // with zero bytes; the blocks come from the cipher checked against the FIPS-197 vectors.
    const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                             0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    const std::string data = "ABCD";
    ZelBuffer chunks;
    ASSERT_EQ(ZelEncodeMessage(MakeRequest(201001, data), ZelSecurity{key, 128, 0x100, 0}, 4000, chunks), 1);
    Bytes inner = LayeredByHand(201001, data);
    inner.erase(inner.begin(), inner.begin() + 20);  // the compression record alone
    ASSERT_EQ(inner.size(), 52u);
    Bytes padded = inner;
    padded.resize(64, 0);
    ZelAes aes;
    ASSERT_EQ(aes.SetKey(key, 128), 1);
    Bytes layered;
    for (uint32_t w : {0x100u, 52u, 0u, 0u, 64u}) Put32(layered, w);
    for (size_t off = 0; off < 64; off += 16) {
        uint8_t block[16];
        aes.EncryptBlock(padded.data() + off, block);
        layered.insert(layered.end(), block, block + 16);
    }
    ZelFrameHeader h = {};
    h.type = 1;
    h.sequence = 7;
    h.wantReply = 1;
    int32_t serial = 6;
    ZelBuffer wire;
    ASSERT_EQ(ZelBuildMessageFrames(chunks, h, serial, true, wire), 1);
    EXPECT_EQ(Of(wire), FrameByHand(1, 7, 7, 1, 1, 1, layered, true));
}

TEST(ZelFrame, ThreeChunkMessageFixture)
{
    const std::string data = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!";  // 63 bytes
    ZelRequest r = MakeRequest(220005, data);
    ZelBuffer chunks;
    const Bytes layered = LayeredByHand(220005, data);  // 131 bytes
    ASSERT_EQ(layered.size(), 131u);
    ASSERT_EQ(ZelEncodeMessage(r, ZelSecurity{}, 50, chunks), 3);
    ZelFrameHeader h = {};
    h.type = 1;
    h.sequence = 4;
    h.context = 9;
    int32_t serial = 10;
    ZelBuffer wire;
    ASSERT_EQ(ZelBuildMessageFrames(chunks, h, serial, false, wire), 1);
    Bytes expect;
    for (int i = 0; i < 3; ++i) {
        Bytes piece(layered.begin() + 50 * i, layered.begin() + std::min<size_t>(50 * (i + 1), layered.size()));
        Bytes f = FrameByHand(1, 11 + i, 4, i + 1, i == 2, 0, piece, false, 9);
        expect.insert(expect.end(), f.begin(), f.end());
    }
    EXPECT_EQ(Of(wire), expect);
    EXPECT_EQ(serial, 13);

    // Fed back one byte at a time, the message arrives once, whole.
    TestPeer peer(50);
    for (uint8_t byte : expect) ASSERT_EQ(peer.Feed(Bytes{byte}), 1);
    ASSERT_EQ(peer.delivered.size(), 1u);
    EXPECT_EQ(peer.delivered[0].first->context, 9);
    EXPECT_EQ(DataOf(peer.delivered[0].second), data);
}

TEST(ZelFrame, ComposeBoundaries)
{
    const struct {
        int32_t size;
        std::vector<int32_t> chunks;
    } cases[] = {{0, {}}, {1, {1}}, {4000, {4000}}, {4001, {4000, 1}}, {8000, {4000, 4000}}, {8001, {4000, 4000, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ZelBuffer message, chunks;
        Bytes data(c.size);
        for (int32_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i);
        if (c.size) message.Append(data.data(), c.size);
        ASSERT_EQ(ComposeMessage(message, chunks, 4000), static_cast<int>(c.chunks.size()));
        EXPECT_EQ(message.GetSize(), 0);
        int32_t offset = 0;
        for (int32_t len : c.chunks) {
            int32_t w;
            std::memcpy(&w, chunks.GetAt(offset), 4);
            EXPECT_EQ(w, len);
            offset += 4 + len;
        }
        EXPECT_EQ(chunks.GetSize(), offset);
        ZelBuffer back;
        EXPECT_EQ(DecomposeMessage(chunks, back, 4000), static_cast<int>(c.chunks.size()));
        if (c.size) {
            EXPECT_EQ(Of(back), data);
        }
    }
    ZelBuffer m, ch;
    EXPECT_EQ(ComposeMessage(m, ch, 4001), -1);
}

TEST(ZelFrame, DecomposeErrorsAreLogged)
{
    ZelLog::ResetForTest();
    ZelLog::Init(nullptr, 0x8);  // no file
    const struct {
        Bytes bytes;
        int result;
    } cases[] = {
        {{0xA1, 0x0F, 0, 0, 1}, 0},        // 4001 > maximum
        {{10, 0, 0, 0, 1, 2}, 0},          // longer than what remains
        {{0xFF, 0xFF, 0xFF, 0xFF, 1}, 0},  // negative
        {{1, 0, 0, 0, 7, 1, 0, 0}, 1},     // one chunk, 3 trailing bytes ignored
    };
    for (const auto& c : cases) {
        ZelBuffer chunks, message;
        chunks.Append(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(DecomposeMessage(chunks, message, 4000), c.result);
    }
    ZelLog::ResetForTest();
}

TEST(ZelFrame, ValidationLengthsAndCrc)
{
    const struct {
        int32_t n;
        int ok;
    } cases[] = {{23, 0}, {24, 1}, {25, 0}, {56, 0}, {57, 1}, {4056, 1}, {4057, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Bytes f(4 + c.n, 0);
        Set32(f, 0, static_cast<uint32_t>(c.n));
        EXPECT_EQ(ZelValidateFrame(f.data() + 4, c.n, 4000), c.ok);
    }
    Bytes good = FrameByHand(1, 1, 1, 1, 1, 0, Bytes{1, 2, 3}, true);
    Bytes copy = good;
    EXPECT_EQ(ZelValidateFrame(copy.data() + 4, static_cast<int32_t>(copy.size()) - 4, 4000), 1);
    copy = good;
    copy.back() ^= 1;
    EXPECT_EQ(ZelValidateFrame(copy.data() + 4, static_cast<int32_t>(copy.size()) - 4, 4000), 0);
    // A short frame with a CRC covers its 28 bytes.
    Bytes shortFrame;
    Put32(shortFrame, 24);
    for (uint32_t w : {1u, 1u, 0u, 0u, 0u, 0u}) Put32(shortFrame, w);
    const uint32_t value = static_cast<uint32_t>(crc32(0, shortFrame.data(), 28));
    Set32(shortFrame, 12, 1);
    Set32(shortFrame, 16, value);
    EXPECT_EQ(ZelValidateFrame(shortFrame.data() + 4, 24, 4000), 1);
}

TEST(ZelFrame, ReadingCutsFramesAndKeepsPartialOnes)
{
    const std::string a = "first", b = "second";
    ZelBuffer ca, cb;
    ZelEncodeMessage(MakeRequest(1001, a), ZelSecurity{}, 4000, ca);
    ZelEncodeMessage(MakeRequest(1002, b), ZelSecurity{}, 4000, cb);
    ZelFrameHeader h = {};
    h.type = 1;
    int32_t serial = 0;
    ZelBuffer wire;
    h.sequence = 1;
    ZelBuildMessageFrames(ca, h, serial, true, wire);
    h.sequence = 2;
    ZelBuildMessageFrames(cb, h, serial, true, wire);
    Bytes all = Of(wire);
    TestPeer peer;
    const size_t cut = all.size() - 30;  // one and a half frames... then the rest
    ASSERT_EQ(peer.Feed(Bytes(all.begin(), all.begin() + cut)), 1);
    EXPECT_EQ(peer.delivered.size(), 1u);
    EXPECT_EQ(peer.peer.receive.GetSize(), static_cast<int32_t>(cut - all.size() / 2));
    ASSERT_EQ(peer.Feed(Bytes(all.begin() + cut, all.end())), 1);
    ASSERT_EQ(peer.delivered.size(), 2u);
    EXPECT_EQ(DataOf(peer.delivered[1].second), b);
    EXPECT_EQ(peer.delivered[1].first->sequence, 2);

    // Exactly four bytes wait; a length of 0 or below is an error and stays in front.
    TestPeer other;
    EXPECT_EQ(other.Feed(Bytes{0, 0, 0, 0}), 1);
    EXPECT_EQ(other.Feed(Bytes{9}), 0);
    EXPECT_EQ(other.peer.receive.GetSize(), 5);
    TestPeer negative;
    EXPECT_EQ(negative.Feed(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0}), 0);
    // A length no frame can have is an error at once instead of a wait for gigabytes.
    TestPeer huge;
    EXPECT_EQ(huge.Feed(Bytes{0x00, 0x00, 0x00, 0x40, 0}), 0);
    // A corrupted frame is dropped with an error; the frame after it is still read.
    Bytes broken = all;
    broken[100] ^= 0x40;
    TestPeer third;
    EXPECT_EQ(third.Feed(broken), 0);
    EXPECT_EQ(third.delivered.size(), 0u);
    EXPECT_EQ(third.Feed(Bytes{}), 1);
    EXPECT_EQ(third.delivered.size(), 1u);
}

TEST(ZelFrame, RequestAssemblyOrder)
{
    const Bytes c1 = {1, 2, 3}, c2 = {4, 5};
    TestPeer peer;
    // A first frame that is not chunk 1 is ignored.
    EXPECT_EQ(peer.Feed(FrameByHand(1, 1, 3, 2, 1, 0, c2, false)), 1);
    EXPECT_EQ(peer.peer.requestSeq, 0);
    // An interrupting sequence loses the message being assembled and is ignored too.
    EXPECT_EQ(peer.Feed(FrameByHand(1, 2, 3, 1, 0, 0, c1, false)), 1);
    EXPECT_EQ(peer.peer.requestSeq, 3);
    EXPECT_EQ(peer.Feed(FrameByHand(1, 3, 4, 1, 1, 0, c1, false)), 1);
    EXPECT_EQ(peer.peer.requestSeq, 0);
    EXPECT_EQ(peer.peer.request.GetSize(), 0);
    EXPECT_EQ(peer.delivered.size(), 0u);
    // Stream errors: bad type, sequence or index, a chunk length that does not fill the frame.
    EXPECT_EQ(peer.Feed(FrameByHand(3, 4, 5, 1, 1, 0, c1, false)), 0);
    EXPECT_EQ(peer.Feed(FrameByHand(1, 4, 0, 1, 1, 0, c1, false)), 0);
    EXPECT_EQ(peer.Feed(FrameByHand(1, 4, 5, -1, 1, 0, c1, false)), 0);
    Bytes lying = FrameByHand(1, 4, 5, 1, 1, 0, c1, false);
    Set32(lying, 56, 2);
    EXPECT_EQ(peer.Feed(lying), 0);
    // A complete but undecodable message is dropped without a stream error.
    EXPECT_EQ(peer.Feed(FrameByHand(1, 5, 6, 1, 1, 0, c1, false)), 1);
    EXPECT_EQ(peer.undecodable, 1);
}

TEST(ZelFrame, AssemblyOfAMessageThatNeverEndsIsBounded)
{
    // A peer that keeps sending chunks of one message without its last chunk: the assembly stops
    // with a stream error once it would pass its bound, and holds nothing afterwards.
    TestPeer peer;
    const Bytes chunk(4000, 0x61);
    int32_t index = 0;
    int result = 1;
    while (result == 1 && index < 1000) {
        ++index;
        result = peer.Feed(FrameByHand(1, index, 1, index, 0, 0, chunk, false));
    }
    EXPECT_EQ(result, 0);
    EXPECT_LT(index, 1000);
    EXPECT_GT(static_cast<int64_t>(index) * 4004, ZEL_MAX_ASSEMBLY - 4004);
    EXPECT_EQ(peer.peer.requestSeq, 0);
    EXPECT_EQ(peer.peer.request.GetSize(), 0);
    EXPECT_EQ(peer.delivered.size(), 0u);
    // The same for an awaited reply.
    ResetReplyState(peer.peer, 2);
    index = 0;
    result = 1;
    while (result == 1 && index < 1000) {
        ++index;
        result = peer.Feed(FrameByHand(2, index, 2, index, 0, 0, chunk, false));
    }
    EXPECT_EQ(result, 0);
    EXPECT_LT(index, 1000);
    EXPECT_EQ(peer.peer.awaitedSeq, 0);
    EXPECT_EQ(peer.peer.reply.GetSize(), 0);
}

TEST(ZelFrame, ReplyMatching)
{
    auto replyFrames = [](int32_t seq, const std::string& data, int32_t maxChunk, int32_t code) {
        ZelBuffer chunks;
        ZelEncodeMessage(MakeRequest(code, data), ZelSecurity{}, maxChunk, chunks);
        ZelFrameHeader h = {};
        h.type = 2;
        h.sequence = seq;
        int32_t serial = 0;
        ZelBuffer wire;
        ZelBuildMessageFrames(chunks, h, serial, true, wire);
        return Of(wire);
    };
    TestPeer peer(40);
    // No reply awaited: a reply is a stream error.
    EXPECT_EQ(peer.Feed(replyFrames(1, "x", 40, 10)), 0);

    ResetReplyState(peer.peer, 5);
    // A late reply is ignored.
    EXPECT_EQ(peer.Feed(replyFrames(4, "late", 40, 10)), 1);
    EXPECT_EQ(peer.replies.size(), 0u);
    EXPECT_EQ(peer.peer.awaitedSeq, 5);
    // The awaited reply in several chunks comes out once, after its last chunk.
    const std::string big(100, 'R');
    Bytes frames = replyFrames(5, big, 40, 10);
    // Repeat the first frame: a repeated chunk is ignored.
    const size_t firstLen = 4 + 56 + 40;
    Bytes withRepeat(frames.begin(), frames.begin() + firstLen);
    withRepeat.insert(withRepeat.end(), frames.begin(), frames.end());
    EXPECT_EQ(peer.Feed(withRepeat), 1);
    ASSERT_EQ(peer.replies.size(), 1u);
    EXPECT_EQ(DataOf(peer.replies[0].second), big);
    EXPECT_EQ(peer.replies[0].second->header[1], 10);
    EXPECT_EQ(peer.peer.awaitedSeq, 0);
    EXPECT_EQ(peer.locks, 0);

    // A reply without data comes back with a null data pointer.
    ResetReplyState(peer.peer, 6);
    EXPECT_EQ(peer.Feed(replyFrames(6, "", 40, 200500)), 1);
    ASSERT_EQ(peer.replies.size(), 2u);
    EXPECT_EQ(peer.replies[1].second->length, 0);
    EXPECT_EQ(peer.replies[1].second->data, nullptr);

    // A newer sequence, or a chunk that skips ahead, clears the awaited reply.
    ResetReplyState(peer.peer, 7);
    EXPECT_EQ(peer.Feed(replyFrames(8, "n", 40, 10)), 0);
    EXPECT_EQ(peer.peer.awaitedSeq, 0);
    ResetReplyState(peer.peer, 9);
    Bytes skip = replyFrames(9, big, 40, 10);
    EXPECT_EQ(peer.Feed(Bytes(skip.begin() + firstLen, skip.end())), 0);
    EXPECT_EQ(peer.peer.awaitedSeq, 0);
}

TEST(ZelFrame, EncryptedRoundTripAndDecodeErrors)
{
    const uint8_t key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};
    std::string data(5000, 'z');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    ZelBuffer chunks;
    ASSERT_EQ(ZelEncodeMessage(MakeRequest(220001, data), ZelSecurity{key, 128, 0x100, 0x400}, 4000, chunks), 1);
    ZelFrameHeader h = {};
    h.type = 1;
    h.sequence = 1;
    int32_t serial = 0;
    ZelBuffer wire;
    ZelBuildMessageFrames(chunks, h, serial, true, wire);
    TestPeer peer;
    peer.key = key;
    ASSERT_EQ(peer.Feed(Of(wire)), 1);
    ASSERT_EQ(peer.delivered.size(), 1u);
    EXPECT_EQ(DataOf(peer.delivered[0].second), data);

    // The wrong key gives garbage layers, which are refused.
    TestPeer wrong;
    const uint8_t other[16] = {};
    wrong.key = other;
    EXPECT_EQ(wrong.Feed(Of(wire)), 1);
    EXPECT_EQ(wrong.delivered.size(), 0u);

    // A record whose length is negative or larger than its data is refused.
    for (uint32_t badLength : {0xFFFFFFFFu, 5u}) {
        Bytes layered = LayeredByHand(1, "abc");
        Set32(layered, 40 + 24, badLength);
        Bytes assembled(24, 0);
        Put32(assembled, static_cast<uint32_t>(layered.size()));
        assembled.insert(assembled.end(), layered.begin(), layered.end());
        ZelConnHeader* ch = nullptr;
        ZelRequest* rec = nullptr;
        EXPECT_EQ(
            DecodeMessage(assembled.data(), static_cast<int32_t>(assembled.size()), &ch, &rec, ZelSecurity{}, 4000), 0);
        EXPECT_EQ(ch, nullptr);
        EXPECT_EQ(rec, nullptr);
    }
}

TEST(ZelFrame, RecordCopies)
{
    char text[] = "payload";
    ZelRequest src = {};
    src.header[1] = 42;
    src.length = 7;
    src.data = text;
    ZelRequest copy;
    EXPECT_EQ(CopyZelRequest(&copy, &src), 7);
    EXPECT_NE(copy.data, text);
    EXPECT_EQ(std::string(copy.data, 7), "payload");
    FreeZelRequestData(&copy);
    EXPECT_EQ(copy.data, nullptr);
    FreeZelRequestData(nullptr);
    src.length = 0;
    EXPECT_EQ(CopyZelRequest(&copy, &src), 0);
    EXPECT_EQ(copy.data, nullptr);
#if defined(_WIN32) || UINTPTR_MAX == 0xFFFFFFFFu
    static_assert(sizeof(ZelRequest) == 32, "record layout");
#endif
    static_assert(sizeof(ZelConnHeader) == 24, "connection header layout");
    static_assert(sizeof(ZelFrameHeader) == 52, "frame header layout");
}
