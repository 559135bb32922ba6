// Throughput of the message path: AES-128 ECB, CRC-32, and a whole message encoded to frames
// and decoded back (the work of one request on each side) at the client's settings.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "zel/zelaes.h"
#include "zel/zelcrc.h"
#include "zel/zelframe.h"
#include "zel/zellayers.h"
#include "zel/zellog.h"

namespace {

const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

void BM_AesEcbEncrypt(benchmark::State& state)
{
    std::vector<uint8_t> in(state.range(0), 0x5A), out(in.size() + 16);
    ZelAes aes;
    aes.SetKey(kKey, 128);
    int32_t n = 0;
    for (auto _ : state) {
        aes.EncryptEcb(in.data(), static_cast<int32_t>(in.size()), out.data(), &n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_AesEcbEncrypt)->Arg(64)->Arg(4000);

void BM_AesEcbDecrypt(benchmark::State& state)
{
    std::vector<uint8_t> in(state.range(0), 0x5A), out(in.size() + 16);
    ZelAes aes;
    aes.SetKey(kKey, 128);
    int32_t n = 0;
    for (auto _ : state) {
        aes.DecryptEcb(in.data(), static_cast<int32_t>(in.size()), out.data(), &n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_AesEcbDecrypt)->Arg(4000);

void BM_Crc32Frame(benchmark::State& state)
{
    std::vector<uint8_t> frame(4060, 0x33);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCrc32(frame.data(), static_cast<int32_t>(frame.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_Crc32Frame);

// Encode (serialise, layers, chunks, frames with CRC) and decode (validate, reassemble, layers).
void BM_MessageRoundTrip(benchmark::State& state)
{
    std::vector<char> data(state.range(0), 'd');
    ZelRequest r = {};
    r.header[1] = 220001;
    r.length = static_cast<int32_t>(data.size());
    r.data = data.data();
    for (auto _ : state) {
        ZelBuffer chunks, wire;
        ZelEncodeMessage(r, ZelSecurity{kKey, 128, 0x100, 0}, 4000, chunks);
        ZelFrameHeader h = {};
        h.type = 1;
        h.sequence = 1;
        int32_t serial = 0;
        ZelBuildMessageFrames(chunks, h, serial, true, wire);
        ZelBuffer assembled;
        int32_t offset = 0;
        while (offset < wire.GetSize()) {
            const int32_t n = ZelGetInt(wire.GetAt(offset));
            uint8_t* frame = wire.GetAt(offset + 4);
            if (!ZelValidateFrame(frame, n, 4000))
                std::abort();
            ZelAppendChunk(assembled, frame, 1, 1);
            offset += n + 4;
        }
        ZelConnHeader* ch;
        ZelRequest* rec;
        if (!DecodeMessage(assembled.GetAt(0), assembled.GetSize(), &ch, &rec, ZelSecurity{kKey, 128, 0, 0}, 4000))
            std::abort();
        FreeZelDelivery(ch, rec);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_MessageRoundTrip)->Arg(16)->Arg(1000)->Arg(12000);

}  // namespace
