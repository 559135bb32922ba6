#include "testbed/server/hostile.h"

#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/fwrequests.h"
#include "zel/zellayers.h"

namespace {

const char* const kKinds[] = {"random", "huge-length", "bad-crc", "short-record", "unfinished",
                              "burst", "trickle", "wrong-reply", "stray-reply"};

// A reply or notification frame set as the client expects it.
std::vector<uint8_t> Frames(ServerPeer& peer, int32_t type, int32_t sequence, int32_t code, const void* data,
                            int32_t length)
{
    ZelRequest record = {};
    record.header[1] = code;
    record.length = length;
    record.data = const_cast<char*>(static_cast<const char*>(data));
    ZelFrameHeader h = {};
    h.type = type;
    h.sequence = sequence;
    ZelBuffer out;
    if (!peer.EncodeFrames(record, h, out))
        return {};
    return std::vector<uint8_t>(out.GetAt(0), out.GetAt(0) + out.GetSize());
}

}  // namespace

bool HostileKindKnown(const std::string& kind)
{
    for (const char* k : kKinds)
        if (kind == k)
            return true;
    return false;
}

void RunHostile(ServerPeer& peer, const HostileOptions& o, int32_t sequence)
{
    std::mt19937 random(o.seed);
    auto below = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
    ServerLog("hostile %s seed %u after %s", o.kind.c_str(), o.seed, o.after.c_str());
    if (o.kind == "random") {
        // Bytes with no frame in them; the first length word is kept out of the valid range so that
        // the stream is broken at once rather than after a wait for a frame that never fills.
        std::vector<uint8_t> bytes(1024 + below(3072));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        ZelPutInt(bytes.data(), -1 - below(1000000));
        peer.SendBytes(bytes.data(), bytes.size());
        ServerLog("hostile sent %zu random bytes", bytes.size());
    } else if (o.kind == "huge-length") {
        uint8_t word[8];
        ZelPutInt(word, 0x7FFFFFF0 - below(1000));
        ZelPutInt(word + 4, ZEL_FRAME_REQUEST);
        peer.SendBytes(word, sizeof word);
        ServerLog("hostile sent length word %d", ZelGetInt(word));
    } else if (o.kind == "bad-crc") {
        uint8_t note[16] = {};
        std::vector<uint8_t> f = Frames(peer, ZEL_FRAME_REQUEST, peer.NextNotifySequence(), 211001, note, 16);
        if (f.size() > 80)
            f[4 + ZEL_FRAME_OVERHEAD + 4 + below(static_cast<uint32_t>(f.size() - 80))] ^= 0x5A;
        peer.SendBytes(f.data(), f.size());
        ServerLog("hostile sent a notification frame of %zu bytes with a bad crc", f.size());
    } else if (o.kind == "short-record") {
        // A sound frame whose record claims more data than it carries.
        uint8_t data[32] = {};
        ZelRequest record = {};
        record.header[1] = 211002;
        record.length = sizeof data;
        record.data = reinterpret_cast<char*>(data);
        ZelBuffer message, chunks, out;
        SerializeZelRequest(record, message);
        ZelPutInt(message.GetAt(ZEL_REQUEST_HEADER), 100000 + below(1000));
        ZelPacketCodec codec(ZelSecurity{o.keyForRecord, 128, ZEL_ENCRYPT_AES, 0});
        ZelFrameHeader h = {};
        h.type = ZEL_FRAME_REQUEST;
        h.sequence = peer.NextNotifySequence();
        int32_t serial = 1000;
        if (codec.Process(message, ZEL_DIR_FORWARD) && ComposeMessage(message, chunks, ZEL_MAX_CHUNK_LIMIT) > 0 &&
            ZelBuildMessageFrames(chunks, h, serial, true, out)) {
            peer.SendBytes(out.GetAt(0), static_cast<size_t>(out.GetSize()));
            ServerLog("hostile sent a record claiming %d bytes with %zu", 100000, sizeof data);
        }
    } else if (o.kind == "unfinished") {
        // The first chunks of a long notification; its last chunk never comes.
        std::vector<uint8_t> data(3 * ZEL_MAX_CHUNK_LIMIT + below(1000), 0x33);
        std::vector<uint8_t> f = Frames(peer, ZEL_FRAME_REQUEST, peer.NextNotifySequence(), 211003, data.data(),
                                        static_cast<int32_t>(data.size()));
        // Cut after the first two frames.
        size_t at = 0;
        for (int i = 0; i < 2 && at + 4 <= f.size(); ++i)
            at += 4 + static_cast<size_t>(ZelGetInt(f.data() + at));
        peer.SendBytes(f.data(), at < f.size() ? at : f.size());
        ServerLog("hostile sent 2 chunks of a notification of %zu bytes", data.size());
    } else if (o.kind == "burst") {
        std::vector<uint8_t> all;
        long long bytes = 0;
        for (int i = 0; i < o.count; ++i) {
            int32_t code = 3 + below(0x7FFFFFF0);
            int32_t length = below(4097);
            std::vector<uint8_t> data(length);
            for (auto& b : data)
                b = static_cast<uint8_t>(random());
            std::vector<uint8_t> f = Frames(peer, ZEL_FRAME_REQUEST, peer.NextNotifySequence(), code, data.data(),
                                            length);
            all.insert(all.end(), f.begin(), f.end());
            bytes += length;
        }
        // Then a chat line that marks the burst's end: once the client logs it, it has handled
        // every notification before it.
        uint8_t chat[64] = {};
        ZelPutInt(chat + 12, 5);
        std::memcpy(chat + 48, "end of burst", 12);
        std::vector<uint8_t> mark = Frames(peer, ZEL_FRAME_REQUEST, peer.NextNotifySequence(), 201210, chat,
                                           static_cast<int32_t>(sizeof chat));
        all.insert(all.end(), mark.begin(), mark.end());
        peer.SendBytes(all.data(), all.size());
        ServerLog("hostile burst of %d notifications, %lld data bytes, %zu wire bytes, then a chat line", o.count,
                  bytes, all.size());
    } else if (o.kind == "trickle") {
        // A notification one byte per 100 ms for `count` bytes, then the rest at once.
        uint8_t note[24] = {};
        ZelPutInt(note, 4321);
        std::vector<uint8_t> f = Frames(peer, ZEL_FRAME_REQUEST, peer.NextNotifySequence(), 211004, note, 24);
        size_t slow = o.count > 0 && static_cast<size_t>(o.count) < f.size() ? o.count : f.size();
        for (size_t i = 0; i < slow; ++i) {
            if (!peer.SendBytes(f.data() + i, 1))
                break;
            usleep(100 * 1000);
        }
        if (slow < f.size())
            peer.SendBytes(f.data() + slow, f.size() - slow);
        ServerLog("hostile trickled %zu of %zu bytes of notification 211004", slow, f.size());
    } else if (o.kind == "wrong-reply" || o.kind == "stray-reply") {
        // wrong-reply: the answered request's sequence again, then a newer one; stray-reply: a reply
        // to a sequence the client never used.
        uint8_t data[8] = {};
        int32_t seq = o.kind == "wrong-reply" ? sequence : 7000 + below(1000);
        if (o.after == "running") {
            // The client waits for this answer: a reply with a sequence it never used instead.
            int32_t answer = o.kind == "stray-reply" ? seq : sequence;
            std::vector<uint8_t> f = Frames(peer, ZEL_FRAME_REPLY, answer, kResultOk, data, 4);
            peer.SendBytes(f.data(), f.size());
            ServerLog("hostile sent the awaited answer with sequence %d", answer);
            return;
        }
        std::vector<uint8_t> f = Frames(peer, ZEL_FRAME_REPLY, seq, 0, data, 8);
        if (o.kind == "wrong-reply") {
            std::vector<uint8_t> g = Frames(peer, ZEL_FRAME_REPLY, sequence + 5, 0, data, 8);
            f.insert(f.end(), g.begin(), g.end());
        }
        peer.SendBytes(f.data(), f.size());
        ServerLog("hostile sent replies to sequence %d%s", seq, o.kind == "wrong-reply" ? " and a newer one" : "");
    }
}
