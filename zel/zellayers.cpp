/*
 * Turns a serialised message into nested layer records and back, working in place on one
 * ZelBuffer. ZelPacketCodec::Process compresses and then encrypts on the way out, and undoes these
 * in reverse on the way in. Compression runs through ZelCompressor and the block helpers to the
 * zlib loops, which pull from a memory reader and push into a size-limited array writer.
 * Encryption runs through ZelCipher to ZelAes and fills a second buffer that is swapped with the
 * message. A layer that is switched off still adds its header, with zero flags, so the receiver
 * finds two records whatever the settings.
 */
#include "zel/zellayers.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <memory>

#include "zel/zelaes.h"
#include "zel/zelutil.h"

namespace {

// {0c733a30-2a1c-11ce-ade5-00aa0044773d} in memory layout.
const uint8_t kSequentialStreamId[16] = {0x30, 0x3a, 0x73, 0x0c, 0x1c, 0x2a, 0xce, 0x11,
                                         0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d};

// Stores the low byte first whatever the host's byte order, so 0x400 becomes 00 04 00 00.
void PutWord(uint8_t* p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetWord(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Replaces the buffer with a layer record around `payload`.
void WriteRecord(ZelBuffer& buffer, int32_t flags, int32_t dataLength, const uint8_t* payload, int32_t payloadLength)
{
    uint8_t header[ZEL_LAYER_HEADER];
    PutWord(header, flags);
    PutWord(header + 4, dataLength);
    PutWord(header + 8, 0);
    PutWord(header + 12, 0);
    PutWord(header + 16, payloadLength);
    // The buffer is emptied before the payload is appended, so `payload` must not point into it.
    buffer.Clear();
    buffer.Append(header, ZEL_LAYER_HEADER);
    if (payloadLength > 0) buffer.Append(payload, payloadLength);
}

// Wraps the bytes already held with an unflagged record.
void PrependPlainRecord(ZelBuffer& buffer)
{
    const int32_t n = static_cast<int32_t>(buffer.GetSize());
    uint8_t header[ZEL_LAYER_HEADER];
    PutWord(header, 0);
    PutWord(header + 4, n);
    PutWord(header + 8, 0);
    PutWord(header + 12, 0);
    PutWord(header + 16, n);
    buffer.Prepend(header, ZEL_LAYER_HEADER);
}

struct LayerRecord {
    int32_t flags;
    int32_t dataLength;
    int32_t payloadLength;
    int32_t present;  // bytes that follow the header
};

// Fails on fewer than 20 bytes, which also keeps `present` from going negative. The words at
// offsets 8 and 12 are skipped, and comparing payloadLength with `present` is left to the callers.
bool ReadRecord(ZelBuffer& buffer, LayerRecord& r)
{
    const int32_t size = static_cast<int32_t>(buffer.GetSize());
    if (size < ZEL_LAYER_HEADER) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(buffer.GetAt(0));
    r.flags = GetWord(p);
    r.dataLength = GetWord(p + 4);
    r.payloadLength = GetWord(p + 16);
    r.present = size - ZEL_LAYER_HEADER;
    return true;
}

}  // namespace

int32_t ZelSequentialStream::QueryInterface(const uint8_t iid[16], void** out)
{
    if (out == nullptr) return ZEL_E_NOINTERFACE;
    if (iid != nullptr && std::memcmp(iid, kSequentialStreamId, 16) == 0) {
        *out = this;
        AddRef();
        return ZEL_S_OK;
    }
    *out = nullptr;
    return ZEL_E_NOINTERFACE;
}

int32_t ZelMemoryReadStream::Read(void* buffer, uint32_t count, uint32_t* done)
{
    // m_pos stays within m_length, so this cannot wrap. With 100 bytes, position 90 and a count of
    // 32, 10 bytes are copied; the next call gives 0 bytes with ZEL_S_OK, which the zlib loops
    // take as the end.
    uint32_t remain = m_length - m_pos;
    uint32_t n = count < remain ? count : remain;
    if (n > 0) std::memcpy(buffer, m_bytes + m_pos, n);
    m_pos += n;
    if (done == nullptr) return ZEL_S_FALSE;
    *done = n;
    return ZEL_S_OK;
}

int32_t ZelArrayWriteStream::Write(const void* bytes, uint32_t count, uint32_t* done)
{
    if (done) *done = 0;
    // Takes the whole piece or none of it. Testing count first keeps m_limit - count from
    // wrapping; at the default limit of 16777216, a piece of 32768 bytes fits while m_pos is at
    // most 16744448.
    if (count > m_limit || m_pos > m_limit - count) {
        m_overflow = true;
        return ZEL_E_ACCESSDENIED;
    }
    // Writing starts at position 0, so old contents of the array would be overwritten from the
    // front; DeflateToArray and InflateToArray clear it beforehand.
    if (m_array.size() < m_pos + count) m_array.resize(m_pos + count);
    if (count > 0) std::memcpy(m_array.data() + m_pos, bytes, count);
    m_pos += count;
    if (done) *done = count;
    return ZEL_S_OK;
}

// Z_SYNC_FLUSH brings out everything taken in so far, up to a byte boundary, so the receiver can
// recover the full data although the stream gets no end mark.
int DeflateStream(ZelSequentialStream* out, ZelSequentialStream* in)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
    std::unique_ptr<uint8_t[]> input(new uint8_t[32768]);
    uint8_t output[4096];
    int ok = 1;
    for (;;) {
        uint32_t got = 0;
        if (in->Read(input.get(), 32768, &got) != ZEL_S_OK || got == 0) break;
        zs.next_in = input.get();
        zs.avail_in = got;
        for (;;) {
            zs.next_out = output;
            zs.avail_out = sizeof(output);
            int rc = deflate(&zs, Z_SYNC_FLUSH);
            uint32_t produced = static_cast<uint32_t>(sizeof(output) - zs.avail_out);
            uint32_t written = 0;
            int32_t wrc = produced ? out->Write(output, produced, &written) : ZEL_S_OK;
            if (rc != Z_OK) break;
            if (wrc != ZEL_S_OK || (produced && written == 0)) {
                ok = 0;
                break;
            }
            // A full output buffer may mean that more is waiting, so deflate runs again without
            // new input. A flush of 10000 bytes comes out as 4096, 4096 and 1808; the space left
            // after the last ends the loop.
            if (zs.avail_out != 0) break;
        }
        if (!ok) break;
    }
    // For a stream that was not finished deflateEnd reports Z_DATA_ERROR while still freeing its
    // memory, so its result says nothing here.
    deflateEnd(&zs);
    return ok;
}

int InflateStream(ZelSequentialStream* out, ZelSequentialStream* in)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK) return 0;
    uint8_t input[4096];
    std::unique_ptr<uint8_t[]> output(new uint8_t[32768]);
    int ok = 1;
    bool ended = false;
    // Stops at the stream's end mark or, for a sync-flushed stream that has none, when the input
    // runs out.
    while (!ended) {
        uint32_t got = 0;
        if (in->Read(input, sizeof(input), &got) != ZEL_S_OK || got == 0) break;
        zs.next_in = input;
        zs.avail_in = got;
        for (;;) {
            zs.next_out = output.get();
            zs.avail_out = 32768;
            int rc = inflate(&zs, Z_SYNC_FLUSH);
            uint32_t produced = 32768 - zs.avail_out;
            uint32_t written = 0;
            int32_t wrc = produced ? out->Write(output.get(), produced, &written) : ZEL_S_OK;
            if (rc == Z_STREAM_END) {
                ended = true;  // bytes after the end of the stream are not data
                break;
            }
            // Z_BUF_ERROR is not in this list: it says that inflate could make no progress, as
            // when the previous call filled the output exactly and used up the input. The next
            // test then leaves the loop for more input, with ok still 1.
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                ok = 0;
                break;
            }
            if (rc != Z_OK || wrc != ZEL_S_OK || (produced && written == 0)) {
                if (wrc != ZEL_S_OK) ok = 0;
                break;
            }
            if (zs.avail_out != 0) break;
        }
        if (!ok) break;
    }
    inflateEnd(&zs);
    return ok;
}

// Producing nothing counts as failure, so a length of 0 returns 0. CompressLayer therefore wraps
// an empty message plainly instead of sending it here.
int DeflateToArray(const uint8_t* in, int32_t length, std::vector<uint8_t>& out)
{
    out.clear();
    if (length < 0) return 0;
    ZelMemoryReadStream reader(in, static_cast<uint32_t>(length));
    ZelArrayWriteStream writer(out);
    return DeflateStream(&writer, &reader) && !out.empty();
}

int InflateToArray(const uint8_t* in, int32_t length, std::vector<uint8_t>& out)
{
    out.clear();
    if (length < 0) return 0;
    ZelMemoryReadStream reader(in, static_cast<uint32_t>(length));
    ZelArrayWriteStream writer(out);
    return InflateStream(&writer, &reader) && !out.empty();
}

namespace {
// Copies into a new[] block that the caller can free with delete[]. The writer's 16 MiB limit
// keeps the size within int32_t.
int ArrayToBlock(const std::vector<uint8_t>& array, uint8_t** out, int32_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (array.empty()) return 0;
    *out = new uint8_t[array.size()];
    std::memcpy(*out, array.data(), array.size());
    *outLength = static_cast<int32_t>(array.size());
    return 1;
}
}  // namespace

int DeflateBuffer(const uint8_t* in, int32_t length, uint8_t** out, int32_t* outLength)
{
    std::vector<uint8_t> array;
    if (!DeflateToArray(in, length, array)) {
        *out = nullptr;
        *outLength = 0;
        return 0;
    }
    return ArrayToBlock(array, out, outLength);
}

int InflateBuffer(const uint8_t* in, int32_t length, uint8_t** out, int32_t* outLength)
{
    std::vector<uint8_t> array;
    if (!InflateToArray(in, length, array)) {
        *out = nullptr;
        *outLength = 0;
        return 0;
    }
    return ArrayToBlock(array, out, outLength);
}

int ZelCompressor::Process(const uint8_t* in, int32_t length, uint8_t** out, int32_t* outLength, int32_t flags)
{
    *out = nullptr;
    *outLength = 0;
    if (!(flags & ZEL_COMPRESS_ZLIB)) return 0;
    // The forward bit wins when both direction bits are set, which is why CompressLayer masks a
    // record's flags before undoing it.
    if (flags & ZEL_DIR_FORWARD) return DeflateBuffer(in, length, out, outLength);
    if (flags & ZEL_DIR_BACKWARD) return InflateBuffer(in, length, out, outLength);
    return 0;
}

int ZelCipher::Process(const uint8_t* key, int32_t keyBits, const uint8_t* in, int32_t length, uint8_t* out,
                       int32_t* outLength, int32_t flags)
{
    if (outLength) *outLength = 0;
    if (!(flags & ZEL_ENCRYPT_AES)) return 0;
    ZelAes aes;
    if (!aes.SetKey(key, keyBits)) return 0;
    return Process(aes, in, length, out, outLength, flags);
}

int ZelCipher::Process(const ZelAes& keys, const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength,
                       int32_t flags)
{
    if (outLength) *outLength = 0;
    if (!(flags & ZEL_ENCRYPT_AES) || keys.Rounds() == 0) return 0;
    if (flags & ZEL_DIR_FORWARD) return keys.EncryptEcb(in, length, out, outLength);
    if (flags & ZEL_DIR_BACKWARD) return keys.DecryptEcb(in, length, out, outLength);
    return 0;
}

ZelPacketCodec::ZelPacketCodec(const ZelSecurity& security)
{
    // Called from a constructor, so this class's own Init runs even if a derived class overrides
    // it.
    Init(security);
}

int ZelPacketCodec::Init(const ZelSecurity& security)
{
    // Copies the pointers, not the key bytes or round keys behind them, so those must stay valid
    // while the codec is used.
    m_security = security;
    return 1;
}

int ZelPacketCodec::Process(ZelBuffer& buffer, int32_t direction)
{
    // The encryption record is the outer one, hence the mirrored order. With both layers off, a
    // 100-byte message grows to 120 and then 140 bytes. If the second step fails, the buffer keeps
    // the first step's result, not the original message.
    if (direction == ZEL_DIR_FORWARD) return CompressLayer(buffer, 1) && EncryptLayer(buffer, 1);
    if (direction == ZEL_DIR_BACKWARD) return EncryptLayer(buffer, 2) && CompressLayer(buffer, 2);
    return 0;
}

int ZelPacketCodec::CompressLayer(ZelBuffer& buffer, int32_t direction)
{
    if (direction == ZEL_DIR_FORWARD) {
        const int32_t n = static_cast<int32_t>(buffer.GetSize());
        if (m_security.compressFlags != 0) {
            uint8_t* packed = nullptr;
            int32_t packedLength = 0;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer.GetAt(0));
            if (n > 0 &&
                m_compressor.Process(bytes, n, &packed, &packedLength, m_security.compressFlags | ZEL_DIR_FORWARD)) {
                WriteRecord(buffer, m_security.compressFlags, n, packed, packedLength);
                delete[] packed;
                return 1;
            }
            delete[] packed;
        }
        // Reached when compression is off, the message is empty or the compressor fails: the
        // message goes on uncompressed, and zero flags tell the receiver so. EncryptLayer differs,
        // returning 0 when encryption was asked for and fails.
        PrependPlainRecord(buffer);
        return 1;
    }
    if (direction != ZEL_DIR_BACKWARD) return 0;
    LayerRecord r;
    if (!ReadRecord(buffer, r)) return 0;
    if (r.flags == 0) {
        buffer.DropFront(ZEL_LAYER_HEADER);
        return 1;
    }
    if (r.present != r.payloadLength) return 0;
    uint8_t* plain = nullptr;
    int32_t plainLength = 0;
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(buffer.GetAt(ZEL_LAYER_HEADER));
    // The record's direction bits are replaced by the backward one, so 0x400 becomes 0x402. With
    // bit 1 left set, the compressor would deflate the payload again.
    if (!m_compressor.Process(payload, r.payloadLength, &plain, &plainLength,
                              (r.flags & ~(ZEL_DIR_FORWARD | ZEL_DIR_BACKWARD)) | ZEL_DIR_BACKWARD))
        return 0;
    // `payload` points into the buffer, so it can be cleared only once the output stands in its
    // own block.
    buffer.Clear();
    buffer.Append(plain, plainLength);
    delete[] plain;
    return 1;
}

// With flags set, the message is replaced by a swap as the last step, so a return of 0 leaves it
// as it was. Unflagged records are handled before a key is looked at.
int ZelPacketCodec::EncryptLayer(ZelBuffer& buffer, int32_t direction)
{
    if (direction != ZEL_DIR_FORWARD && direction != ZEL_DIR_BACKWARD) return 0;
    LayerRecord r = {};
    if (direction == ZEL_DIR_BACKWARD) {
        if (!ReadRecord(buffer, r)) return 0;
        if (r.flags == 0) {
            buffer.DropFront(ZEL_LAYER_HEADER);
            return 1;
        }
        // Equality with `present` makes payloadLength non-negative, and a dataLength within it
        // means that the final Truncate does not lengthen the plain text.
        if (r.present != r.payloadLength || r.dataLength < 0 || r.dataLength > r.payloadLength) return 0;
    } else if (m_security.encryptFlags == 0) {
        PrependPlainRecord(buffer);
        return 1;
    }
    // The key as its owner expanded it once, or expanded here for this pass (an AES object is
    // cleared as it is made and again as it goes: made only when it is needed).
    std::optional<ZelAes> local;
    const ZelAes* keys = m_security.roundKeys;
    if (keys == nullptr) {
        local.emplace();
        if (!local->SetKey(m_security.key, m_security.keyBits)) return 0;
        keys = &*local;
    }
    // The cipher writes straight into the new record: no block of its own to copy from.
    ZelBuffer own;
    ZelBuffer& out = m_spare ? *m_spare : own;
    // The spare must not be the message's own buffer, since it is emptied here before the message
    // is read.
    out.Truncate(0);
    if (direction == ZEL_DIR_FORWARD) {
        const int32_t n = buffer.GetSize();
        const uint8_t* bytes = n > 0 ? buffer.GetAt(0) : nullptr;
        const int32_t m = ZelAes::EcbOutputLength(n);
        uint8_t* record = out.AppendSpace(ZEL_LAYER_HEADER + m);
        if (record == nullptr) return 0;
        int32_t written = 0;
        // The header below states m as the payload length, so the cipher must have written exactly
        // that many bytes.
        if (!m_cipher.Process(*keys, bytes, n, record + ZEL_LAYER_HEADER, &written,
                              m_security.encryptFlags | ZEL_DIR_FORWARD) ||
            written != m)
            return 0;
        PutWord(record, m_security.encryptFlags);
        PutWord(record + 4, n);
        PutWord(record + 8, 0);
        PutWord(record + 12, 0);
        PutWord(record + 16, m);
        buffer.Swap(out);
        return 1;
    }
    const uint8_t* payload = buffer.GetAt(ZEL_LAYER_HEADER);
    const int32_t flags = (r.flags & ~(ZEL_DIR_FORWARD | ZEL_DIR_BACKWARD)) | ZEL_DIR_BACKWARD;
    // The decryption writes whole blocks (the payload's length rounded as the sender rounded it);
    // the record keeps its data length of them.
    uint8_t* plain = out.AppendSpace(ZelAes::EcbOutputLength(r.payloadLength));
    int32_t m = 0;
    if (plain == nullptr || !m_cipher.Process(*keys, payload, r.payloadLength, plain, &m, flags) || m <= 0) return 0;
    // Drops the padding of the last block: 20 data bytes in a 32-byte payload decrypt to 32 bytes,
    // of which the first 20 stay.
    out.Truncate(r.dataLength);
    buffer.Swap(out);
    return 1;
}

// Uses the encryption layer alone, without compression. With encryption off, a 2500-byte file in
// blocks of 1000 gives pieces of 1000, 1000 and 500 bytes; 4 length bytes and 20 header bytes for
// each make a target of 2572. Backward, sizes come from the file, though blockSize must still be
// positive.
int ZelPacketCodec::TransformFile(const char* source, const char* target, int32_t blockSize, int32_t direction)
{
    if (source == nullptr || target == nullptr || blockSize <= 0 ||
        (direction != ZEL_DIR_FORWARD && direction != ZEL_DIR_BACKWARD))
        return 0;
    FILE* in = std::fopen(source, "rb");
    if (!in) return 0;
    FILE* out = std::fopen(target, "wb");
    if (!out) {
        std::fclose(in);
        return 0;
    }
    int ok = 1;
    std::vector<uint8_t> block;
    ZelBuffer work;
    for (;;) {
        int32_t want = blockSize;
        if (direction == ZEL_DIR_BACKWARD) {
            uint8_t word[4];
            size_t got = std::fread(word, 1, 4, in);
            if (got == 0) break;
            // One to three bytes are a broken length word, and -1 makes the range check refuse
            // them; no bytes at all is the normal end. That check must precede the resize, where a
            // negative length would become a huge size_t.
            want = got == 4 ? GetWord(word) : -1;
            if (want < ZEL_LAYER_HEADER || want > ZEL_MAX_LAYER_OUTPUT) {
                ok = 0;
                break;
            }
        }
        block.resize(static_cast<size_t>(want));
        size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) break;
        // Forward, a short last block is normal and is encrypted at its own length; backward, the
        // length word promised a full record.
        if (direction == ZEL_DIR_BACKWARD && got != block.size()) {
            ok = 0;
            break;
        }
        work.Clear();
        work.Append(block.data(), static_cast<int32_t>(got));
        if (!EncryptLayer(work, direction)) {
            ok = 0;
            break;
        }
        const int32_t size = static_cast<int32_t>(work.GetSize());
        if (direction == ZEL_DIR_FORWARD) {
            uint8_t word[4];
            PutWord(word, size);
            if (std::fwrite(word, 1, 4, out) != 4) {
                ok = 0;
                break;
            }
        }
        if (size > 0 && std::fwrite(work.GetAt(0), 1, static_cast<size_t>(size), out) != static_cast<size_t>(size)) {
            ok = 0;
            break;
        }
    }
    std::fclose(in);
    // fclose flushes what stdio still holds, so a full disk may show up only here.
    if (std::fclose(out) != 0) ok = 0;
    return ok;
}
