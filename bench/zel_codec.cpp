// The message path against OpenSSL measured in the same run: AES-128 ECB each way against
// OpenSSL's (which uses the processor's AES instructions), CRC-32 against zlib's, and a whole
// 4000-byte message encoded (serialise, layers, chunks, frames with CRC) and decoded back
// (validate, reassemble, layers) against OpenSSL's AES doing the same encryption and decryption
// alone, the two timed in turn; with the zlib layer on, the anchor also does the same deflate and
// inflate with zlib directly. The message is a realistic record stream (small numbers and GBK text), so that zlib
// has work to do; the bench checks that the zlib layer really shrank it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "zel/zelaes.h"
#include "zel/zelcrc.h"
#include "zel/zelframe.h"
#include "zel/zellayers.h"

namespace {

const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
constexpr int kMessage = 4000;

// Records of a table's traffic: seat, card and score numbers and short GBK names.
std::vector<char> MessageBytes(size_t n)
{
    static const char* const kNames[] = {"张三", "李四", "王五", "赵六", "胡牌", "吃碰", "跑提", "扫坎"};
    std::vector<char> out;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    while (out.size() < n) {
        const int32_t words[4] = {int32_t(next() % 4), int32_t(next() % 80), int32_t(next() % 1000),
                                  int32_t(100000 + next() % 50)};
        out.insert(out.end(), reinterpret_cast<const char*>(words), reinterpret_cast<const char*>(words) + 16);
        const char* name = kNames[next() % 8];
        out.insert(out.end(), name, name + std::strlen(name));
    }
    out.resize(n);
    return out;
}

// ---- AES ---------------------------------------------------------------------------------------

void BM_AesEncrypt(benchmark::State& state)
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
BENCHMARK(BM_AesEncrypt)->Arg(64)->Arg(kMessage);

void BM_AesDecrypt(benchmark::State& state)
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
BENCHMARK(BM_AesDecrypt)->Arg(kMessage);

// OpenSSL's AES-128-ECB over the same bytes: the output length ours writes (the whole blocks and
// one padded block) in one update, without OpenSSL's own padding.
struct OpenSslAes {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    explicit OpenSslAes(bool encrypt)
    {
        EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    ~OpenSslAes() { EVP_CIPHER_CTX_free(ctx); }
    void Run(const uint8_t* in, int length, uint8_t* out)
    {
        int n = 0;
        EVP_CipherUpdate(ctx, out, &n, in, length);
    }
};

void BM_OpenSslEncrypt(benchmark::State& state)
{
    const int padded = ZelAes::EcbOutputLength(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> in(padded, 0x5A), out(padded + 16);
    OpenSslAes aes(true);
    for (auto _ : state) {
        aes.Run(in.data(), padded, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenSslEncrypt)->Arg(64)->Arg(kMessage);

void BM_OpenSslDecrypt(benchmark::State& state)
{
    std::vector<uint8_t> in(state.range(0), 0x5A), out(in.size() + 16);
    OpenSslAes aes(false);
    for (auto _ : state) {
        aes.Run(in.data(), static_cast<int>(in.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_OpenSslDecrypt)->Arg(kMessage);

// ---- CRC-32 ------------------------------------------------------------------------------------

void BM_Crc32(benchmark::State& state)
{
    std::vector<uint8_t> frame(state.range(0), 0x33);
    for (auto _ : state) benchmark::DoNotOptimize(ComputeCrc32(frame.data(), static_cast<int32_t>(frame.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_Crc32)->Arg(4060);

void BM_ZlibCrc32(benchmark::State& state)
{
    std::vector<uint8_t> frame(state.range(0), 0x33);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, frame.data(), static_cast<uInt>(frame.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_ZlibCrc32)->Arg(4060);

// ---- the whole codec ---------------------------------------------------------------------------

// One message each way: what the sender and the receiver of one request do, with what a connection
// keeps from one message to the next (its key, expanded when it was set, as OpenSSL's context
// keeps its own; the blocks a request passes through on its way out; the peer's assembly buffer).
struct Codec {
    std::vector<char> data = MessageBytes(kMessage);
    ZelRequest request = {};
    int32_t compress;
    ZelAes keys;
    ZelBuffer message, spare, chunks, wire, assembled;
    Codec(int32_t compressFlags) : compress(compressFlags)
    {
        request.header[1] = 220001;
        request.length = static_cast<int32_t>(data.size());
        request.data = data.data();
        keys.SetKey(kKey, 128);
    }
    // Encodes into frames as the connection sends a request; returns the size of the layered
    // message (chunk bytes).
    int32_t Encode()
    {
        if (!SerializeZelRequest(request, message)) std::abort();
        ZelPacketCodec codec(ZelSecurity{kKey, 128, ZEL_ENCRYPT_AES, compress, &keys});
        codec.SetSpare(&spare);
        if (!codec.Process(message, ZEL_DIR_FORWARD) || ComposeMessage(message, chunks, 4000) <= 0) std::abort();
        ZelFrameHeader h = {};
        h.type = 1;
        h.sequence = 1;
        int32_t serial = 0;
        wire.Truncate(0);
        ZelBuildMessageFrames(chunks, h, serial, true, wire);
        return chunks.GetSize();
    }
    // Checks, reassembles and decodes the frames as the socket thread does; with `check`, that
    // the record came back whole (outside the timed rounds: the anchor checks nothing either).
    void Decode(bool check)
    {
        int32_t offset = 0;
        while (offset < wire.GetSize()) {
            const int32_t n = ZelGetInt(wire.GetAt(offset));
            uint8_t* frame = wire.GetAt(offset + 4);
            if (!ZelValidateFrame(frame, n, 4000)) std::abort();
            ZelAppendChunk(assembled, frame, 1, 1);
            offset += n + 4;
        }
        ZelConnHeader* ch;
        ZelRequest* rec;
        if (!DecodeMessage(assembled.GetAt(0), assembled.GetSize(), &ch, &rec, ZelSecurity{kKey, 128, 0, 0, &keys},
                           4000))
            std::abort();
        if (check && (rec->length != request.length || std::memcmp(rec->data, request.data, size_t(rec->length)) != 0))
            std::abort();
        benchmark::DoNotOptimize(rec->data);
        FreeZelDelivery(ch, rec);
    }
    void RoundTrip()
    {
        Encode();
        Decode(false);
    }
};

// The anchor: OpenSSL's AES encrypting and decrypting the same bytes; with zlib, the bytes are
// first deflated (default level, sync flush, as the layer does) and inflated after decryption.
struct OpenSslPass {
    bool zlib;
    std::vector<char> data = MessageBytes(kMessage);
    OpenSslAes enc{true}, dec{false};
    std::vector<uint8_t> packed = std::vector<uint8_t>(kMessage * 2 + 64),
                         sealed = std::vector<uint8_t>(kMessage * 2 + 64),
                         opened = std::vector<uint8_t>(kMessage * 2 + 64), plain = std::vector<uint8_t>(kMessage + 64);
    explicit OpenSslPass(bool withZlib) : zlib(withZlib) {}
    void RoundTrip()
    {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data());
        int length = kMessage;
        if (zlib) {
            z_stream z = {};
            deflateInit(&z, Z_DEFAULT_COMPRESSION);
            z.next_in = const_cast<uint8_t*>(in);
            z.avail_in = kMessage;
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, Z_SYNC_FLUSH);
            length = static_cast<int>(packed.size() - z.avail_out);
            deflateEnd(&z);
            in = packed.data();
        }
        const int padded = ZelAes::EcbOutputLength(length);
        enc.Run(in, padded, sealed.data());
        dec.Run(sealed.data(), padded, opened.data());
        if (zlib) {
            z_stream z = {};
            inflateInit(&z);
            z.next_in = opened.data();
            z.avail_in = static_cast<uInt>(length);
            z.next_out = plain.data();
            z.avail_out = static_cast<uInt>(plain.size());
            inflate(&z, Z_SYNC_FLUSH);
            inflateEnd(&z);
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(opened.data());
    }
};

void BM_CodecRoundTrip(benchmark::State& state)
{
    Codec codec(static_cast<int32_t>(state.range(0)));
    const int32_t layered = codec.Encode();
    // With the zlib layer on, the layered message must be smaller than the record.
    if (codec.compress && layered >= kMessage) {
        state.SkipWithError("the zlib layer did not compress");
        return;
    }
    state.counters["layered_bytes"] = layered;
    codec.Decode(true);
    for (auto _ : state) codec.RoundTrip();
    state.SetBytesProcessed(state.iterations() * kMessage);
}
BENCHMARK(BM_CodecRoundTrip)->Arg(0)->Arg(ZEL_COMPRESS_ZLIB);

void BM_OpenSslRoundTrip(benchmark::State& state)
{
    OpenSslPass anchor(state.range(0) != 0);
    for (auto _ : state) anchor.RoundTrip();
    state.SetBytesProcessed(state.iterations() * kMessage);
}
BENCHMARK(BM_OpenSslRoundTrip)->Arg(0)->Arg(ZEL_COMPRESS_ZLIB);

// The goal's figures: the codec and its anchor in turn, batches of 32 messages each way timed on
// the thread's CPU clock, the order swapping every round, so that both see the same load of a
// shared machine (run one after the other, the two were apart by a fifth from run to run).
void BM_CodecInTurn(benchmark::State& state)
{
    Codec codec(static_cast<int32_t>(state.range(0)));
    codec.Encode();
    codec.Decode(true);
    OpenSslPass anchor(state.range(0) != 0);
    constexpr int kBatch = 32;
    uint64_t ns[2] = {0, 0};  // codec, anchor
    uint32_t round = 0;
    for (auto _ : state) {
        const int first = int(round++ & 1);
        for (int k = 0; k < 2; ++k) {
            const int way = k ^ first;
            const uint64_t t0 = benchratio::ThreadCpuNs();
            for (int i = 0; i < kBatch; ++i) way == 0 ? codec.RoundTrip() : anchor.RoundTrip();
            ns[way] += benchratio::ThreadCpuNs() - t0;
        }
    }
    state.counters["codec_ns"] = benchmark::Counter(double(ns[0]) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["openssl_ns"] = benchmark::Counter(double(ns[1]) / kBatch, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CodecInTurn)->Arg(0)->Arg(ZEL_COMPRESS_ZLIB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(
        argc, argv,
        {{"BM_AesEncrypt/4000", "BM_OpenSslEncrypt/4000", 2.0, "AES-128 encrypt 4000 B / OpenSSL"},
         {"BM_AesDecrypt/4000", "BM_OpenSslDecrypt/4000", 2.0, "AES-128 decrypt 4000 B / OpenSSL"},
         {"BM_CodecInTurn/0:codec_ns", "BM_CodecInTurn/0:openssl_ns", 3.0,
          "codec 4000 B message, AES / OpenSSL AES (in turn)"},
         {"BM_CodecInTurn/1024:codec_ns", "BM_CodecInTurn/1024:openssl_ns", 3.0,
          "codec 4000 B message, zlib+AES / zlib+OpenSSL AES (in turn)"},
         {"BM_CodecRoundTrip/0", "BM_OpenSslRoundTrip/0", 0.0, "the same, AES, run one after the other"},
         {"BM_Crc32/4060", "BM_ZlibCrc32/4060", 1.0, "CRC-32 4060 B frame / zlib crc32"}});
}
