// A peer's byte stream as the connection reads it: frames are cut, checked, reassembled per
// message and decoded through both layers, with a reply awaited now and then. Whatever arrives,
// nothing may read outside the buffers, and every delivered record must hold what it claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zel/zelframe.h"
#include "zel/zellayers.h"
#include "zel/zellog.h"

namespace {
volatile uint32_t g_sink = 0;  // keeps the reads of the decoded bytes

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class Peer : public ZelFrameHooks, public ZelFrameSteps {
public:
    explicit Peer(int32_t maxChunk) : m_maxChunk(maxChunk) {}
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
    int32_t m_maxChunk;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZelLog::Init(nullptr, 0x8);  // chunk errors are logged: to nowhere
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    // First byte: maximum chunk and an awaited reply; the rest arrives in pieces.
    const int32_t maxChunk = 16 + (data[0] & 0x7F) * 31;  // 16 .. 3953
    Peer p(maxChunk);
    if (data[0] & 0x80)
        ResetReplyState(p.peer, 1 + (data[1] & 3));
    size_t offset = 2;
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
    return 0;
}
