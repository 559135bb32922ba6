// The two layers undone on arbitrary bytes (a received message after its chunks are rejoined),
// and the proxy handshakes fed arbitrary proxy answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zel/zelbase64.h"
#include "zel/zellayers.h"
#include "zel/zelproxyproto.h"
#include "zel/zelutil.h"

namespace {
volatile uint32_t g_sink = 0;  // keeps the reads of the decoded bytes
const uint8_t kKey[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const uint8_t mode = data[0];
    data += 1;
    size -= 1;
    if (mode < 0x80) {
        ZelBuffer b;
        b.Append(data, static_cast<int32_t>(size));
        const int32_t bits = (mode & 3) == 0 ? 128 : (mode & 3) == 1 ? 192 : 256;
        ZelPacketCodec codec(ZelSecurity{kKey, bits, 0, 0});
        if (codec.Process(b, 2)) {
            for (int32_t i = 0; i < b.GetSize(); ++i) g_sink = g_sink + *b.GetAt(i);
        }
        return 0;
    }
    if (mode < 0xC0) {
        std::string out;
        CBase64Coder coder;
        coder.Decode(std::string(reinterpret_cast<const char*>(data), size), out);
        return 0;
    }
    // Handshake of one of the four kinds, with or without credentials, fed the input in pieces.
    ZelProxyHandshake h;
    h.SetProxy(1 + (mode & 3));
    if (mode & 4)
        h.SetCredentials("user", "secret");
    h.Begin((mode & 8) ? ZEL_PROXYOP_LISTEN : ZEL_PROXYOP_CONNECT, (mode & 16) ? 0 : 0x0100007F, 0x5000, "target.host");
    std::string first;
    if (!h.FirstMessage(first))
        return 0;
    size_t offset = 0;
    while (offset < size && h.Pending()) {
        int32_t want = h.Want();
        if (want <= 0)
            std::abort();  // a pending handshake always waits for something
        size_t take = static_cast<size_t>(want);
        if (take > size - offset)
            take = size - offset;
        std::string send;
        ZelProxyStep step = h.Feed(data + offset, static_cast<int32_t>(take), send);
        offset += take;
        if (step == ZEL_PROXYSTEP_FAILED && (h.Pending() || h.LastError() == 0))
            std::abort();
    }
    return 0;
}
