// A peer's byte stream as the connection reads it: frames are cut, checked, reassembled per
// message and decoded through both layers, with a reply awaited now and then. Whatever arrives,
// nothing may read outside the buffers, and every delivered record must hold what it claims.
// Two more modes (the top bits of the second byte): an assembled message handed straight to the
// decoder (chunk records as the stream could never cut them), and one message of many chunks
// made from the input, which reaches the bound on a message's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zel/zelframe.h"
#include "zel/zellayers.h"
#include "zel/zellog.h"

namespace {
volatile uint32_t g_sink = 0;  // keeps the reads of the decoded bytes

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class Peer : public ZelFrameHooks, public ZelFrameSteps {
public:
    // A fresh connection state for each input; the buffers keep their blocks, as a connection's
    // do from one message to the next (a long message then costs no new pages).
    void Reset(int32_t maxChunk)
    {
        m_maxChunk = maxChunk;
        peer.receive.Clear();
        peer.request.Clear();
        peer.requestSeq = 0;
        peer.requestChunk = 0;
        ResetReplyState(peer, 0);
    }
    void LockAssembly() override {}
    void UnlockAssembly() override {}
    void GetReplyState(int32_t* a, int32_t* c) override { *a = peer.awaitedSeq; *c = peer.replyChunks; }
    void ResetReply(int32_t s) override { ResetReplyState(peer, s); }
    void AppendChunk(ZelBuffer& b, const uint8_t* f) override { ZelAppendChunk(b, f, 1, 2); }
    int DeliverRequest(const uint8_t* bytes, int32_t length) override { return Decode(bytes, length); }
    int DeliverReply(const uint8_t* bytes, int32_t length) override
    {
        int ok = Decode(bytes, length);
        ResetReply(0);
        return ok;
    }
    int Validate(uint8_t* f, int32_t n) override { return ZelValidateFrame(f, n, m_maxChunk); }
    int Process(uint8_t* f, int32_t n) override { return ZelProcessFrame(f, n, peer, *this); }

    int Decode(const uint8_t* bytes, int32_t length)
    {
        ZelConnHeader* h;
        ZelRequest* r;
        if (!DecodeMessage(bytes, length, &h, &r, ZelSecurity{kKey, 128, 0, 0}, m_maxChunk))
            return 0;
        if (r->length < 0 || (r->length > 0) != (r->data != nullptr))
            std::abort();
        for (int32_t i = 0; i < r->length; ++i) g_sink = g_sink + static_cast<uint8_t>(r->data[i]);
        FreeZelDelivery(h, r);
        return 1;
    }

    ZelPeerAssembly peer;

private:
    int32_t m_maxChunk = 16;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZelLog::Init(nullptr, 0x8);  // chunk errors are logged: to nowhere
    return 0;
}

namespace {

// Feeds the stream in pieces (their sizes from the byte before each) until it breaks.
void FeedInPieces(Peer& p, const uint8_t* data, size_t size, size_t offset, int32_t maxChunk)
{
    while (offset < size) {
        size_t piece = 1 + (data[offset - 1] % 97) * 13;
        if (piece > size - offset)
            piece = size - offset;
        p.peer.receive.Append(data + offset, static_cast<int32_t>(piece));
        offset += piece;
        if (!ZelCutFrames(p.peer.receive, p, maxChunk) && p.peer.receive.GetSize() > 4) {
            // A stream error leaves a bad length word in front: the connection would give up.
            int32_t n = ZelGetInt(p.peer.receive.GetAt(0));
            if (n <= 0 || n > maxChunk + ZEL_FRAME_OVERHEAD)
                break;
        }
    }
}

// The state of a connection that has taken `taken` chunks of `maxChunk` bytes of one message (a
// request, or the awaited reply), then `more` further frames of it, the last of them marked as the
// message's last when `finish`. The chunk bytes are cycled from `fill`. The chunks taken are put
// into the assembly as frame processing would have put them (cheaper than processing hundreds of
// frames); the further frames go through frame processing, one frame changed in place.
void FeedLongMessage(Peer& p, int32_t taken, int32_t more, int32_t maxChunk, const uint8_t* fill, size_t fillSize,
                     bool reply, bool finish, int32_t lastLength)
{
    ZelFrameHeader h = {};
    h.type = reply ? ZEL_FRAME_REPLY : ZEL_FRAME_REQUEST;
    h.sequence = reply ? p.peer.awaitedSeq : 7;
    std::vector<uint8_t> chunk(static_cast<size_t>(maxChunk));
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = fillSize ? fill[i % fillSize] : 0;
    ZelBuffer frame;
    ZelBuildFrame(chunk.data(), maxChunk, h, false, frame);
    uint8_t* f = frame.GetAt(4);
    if (taken > 0) {
        ZelBuffer& assembly = reply ? p.peer.reply : p.peer.request;
        h.chunkIndex = 1;
        ZelStoreFrameHeader(h, f);
        ZelAppendChunk(assembly, f, 1, 2);
        // Chunks 2 .. taken: one record, doubled until there are enough, appended at once.
        static std::vector<uint8_t> records;
        const size_t record = 4 + static_cast<size_t>(maxChunk), want = record * static_cast<size_t>(taken - 1);
        records.resize(record);
        ZelPutInt(records.data(), maxChunk);
        std::memcpy(records.data() + 4, chunk.data(), chunk.size());
        while (records.size() < want) {
            const size_t have = records.size(), copy = have < want - have ? have : want - have;
            records.resize(have + copy);
            std::memcpy(records.data() + have, records.data(), copy);
        }
        if (want)
            ZelAppendGrowing(assembly, records.data(), static_cast<int32_t>(want));
        if (reply) {
            p.peer.replyChunks = taken;
        } else {
            p.peer.requestSeq = h.sequence;
            p.peer.requestChunk = taken;
        }
    }
    for (int32_t k = taken + 1; k <= taken + more; ++k) {
        const bool last = k == taken + more;
        const int32_t length = last ? lastLength : maxChunk;
        h.serial = k;
        h.chunkIndex = k;
        h.lastChunk = last && finish;
        ZelStoreFrameHeader(h, f);
        ZelPutInt(f + ZEL_FRAME_HEADER, length);
        if (!p.Validate(f, length + ZEL_FRAME_OVERHEAD) || !p.Process(f, length + ZEL_FRAME_OVERHEAD))
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    // First byte: maximum chunk and an awaited reply; the rest arrives in pieces.
    const int32_t maxChunk = 16 + (data[0] & 0x7F) * 31;  // 16 .. 3953
    static Peer& p = *new Peer;
    p.Reset(maxChunk);
    if (data[0] & 0x80)
        ResetReplyState(p.peer, 1 + (data[1] & 3));
    const int mode = data[1] >> 6;
    if (mode == 1) {
        // Connection header and chunk records as they stand, through a heap copy of their size.
        std::vector<uint8_t> message(data + 2, data + size);
        p.Decode(message.empty() ? nullptr : message.data(), static_cast<int32_t>(message.size()));
        return 0;
    }
    if (mode == 2) {
        // Chunks already taken (up to what the bound admits), further frames, how the last ends.
        if (size < 6)
            return 0;
        const int32_t most = (ZEL_MAX_ASSEMBLY - ZEL_CONN_HEADER) / (maxChunk + 4);
        int32_t taken = data[2] == 0xFF ? most - data[3] % 4 : data[2] % 16;
        const int32_t more = 1 + data[4] % 8;
        const int32_t lastLength = 1 + data[5] % maxChunk;
        // A message near the bound stays unfinished, as from a peer that never sends its last
        // chunk (delivering one costs as much as any other message, only slower).
        const bool reply = (data[0] & 0x80) != 0, finish = (data[1] & 1) != 0 && taken < 16;
        FeedLongMessage(p, taken, more, maxChunk, data + 6, size - 6, reply, finish, lastLength);
        return 0;
    }
    FeedInPieces(p, data, size, 2, maxChunk);
    return 0;
}
