// The stand-in server's side of a connection on arbitrary bytes: the greeting, the frames, the
// reassembly and the requests in them, answered as its options say. The first byte chooses the
// options and the mode: a raw stream as a client would send it, or records {code, want reply,
// length, data} that the target wraps as the client does (greeting, AES layer, chunks, CRC), so
// that the request handlers see arbitrary records. Replies go to a socket that is not there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/fwrequests.h"
#include "testbed/server/session.h"
#include "zel/zellayers.h"

namespace {

const int32_t kCodes[] = {kReqCheckVersion, kReqEnterGame, kReqIsGameRunning, kReqLeaveTable, kReqChat,
                          kReqRelayedChat,  kReqNetStats,  kReqFetchGameData, 12345};

// Wraps the records of the input as a client's stream.
std::vector<uint8_t> ClientStream(const uint8_t* data, size_t size, const uint8_t key[16])
{
    ZelBuffer out;
    ZelBuildGreeting(kServerGreeting, kServerGreetingLength, out);
    int32_t serial = 0, sequence = 0;
    size_t i = 0;
    // A few records an input: more would repeat the same paths, each through the cipher.
    for (int records = 0; size - i >= 4 && records < 8; ++records) {
        ZelRequest record = {};
        record.header[1] = kCodes[data[i] % (sizeof kCodes / sizeof kCodes[0])];
        const uint8_t flags = data[i + 1];
        size_t length = (size_t(data[i + 2]) << 8) | data[i + 3];
        i += 4;
        if (length > size - i)
            length = size - i;
        std::vector<uint8_t> bytes(data + i, data + i + length);
        i += length;
        record.length = static_cast<int32_t>(length);
        record.data = length ? reinterpret_cast<char*>(bytes.data()) : nullptr;
        ZelBuffer chunks;
        const int32_t maxChunk = 16 + (flags >> 1) * 31;  // several chunks now and then
        if (ZelEncodeMessage(record, ZelSecurity{key, 128, ZEL_ENCRYPT_AES, 0}, maxChunk, chunks) <= 0)
            continue;
        ZelFrameHeader h = {};
        h.type = ZEL_FRAME_REQUEST;
        h.sequence = ++sequence;
        h.wantReply = flags & 1;
        ZelBuildMessageFrames(chunks, h, serial, true, out);
    }
    return std::vector<uint8_t>(out.GetAt(0), out.GetAt(0) + out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetServerLog(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const uint8_t mode = data[0];
    ServerOptions o;
    o.running = mode & 2;
    o.silentVersion = mode & 4;
    o.closeAfterVersion = mode & 8;
    if (mode & 16) {
        // The enter request checked field by field.
        o.expect = {{"size", 108}, {"user", 1}, {"table", 2}, {"chair", 3}, {"machine", 1}};
        o.notify = 211001;
    }
    FrameworkSession session(-1, o);
    std::vector<uint8_t> stream = (mode & 1) ? ClientStream(data + 1, size - 1, o.key)
                                             : std::vector<uint8_t>(data + 1, data + size);
    // The bytes arrive at once, or in pieces of a size the mode byte chooses.
    const size_t piece = (mode >> 5) ? size_t(mode >> 5) * 61 - 54 : stream.size() + 1;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t n = stream.size() - at < piece ? stream.size() - at : piece;
        if (!session.Feed(stream.data() + at, n))
            break;
    }
    return 0;
}
