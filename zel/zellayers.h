// Compression (zlib) and encryption (AES, ECB) layers of a serialised message. Each layer wraps
// the bytes in a 20-byte record {flags, data length, 0, 0, payload length} followed by the payload.
#pragma once
#include <cstdint>
#include <vector>

class ZelAes;
class ZelBuffer;

enum : int32_t {
    ZEL_LAYER_HEADER = 20,
    ZEL_COMPRESS_ZLIB = 0x400,
    ZEL_ENCRYPT_AES = 0x100,
    ZEL_DIR_FORWARD = 1,   // compress or encrypt
    ZEL_DIR_BACKWARD = 2,  // decompress or decrypt
    // Largest message that a layer will produce when undoing a peer's record; far above anything
    // the protocol carries, it only stops a hostile stream from exhausting memory.
    ZEL_MAX_LAYER_OUTPUT = 16 * 1024 * 1024,
};

// Status words of the sequential streams.
enum : int32_t { ZEL_S_OK = 0, ZEL_S_FALSE = 1 };
const int32_t ZEL_E_ACCESSDENIED = static_cast<int32_t>(0x80070005u);
const int32_t ZEL_E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

// Minimal sequential stream (read/write) between zlib and memory.
class ZelSequentialStream {
public:
    virtual ~ZelSequentialStream() {}
    // Answers only the sequential-stream interface id (16 bytes, in memory GUID layout).
    virtual int32_t QueryInterface(const uint8_t iid[16], void** out);
    virtual uint32_t AddRef() { return 1; }
    virtual uint32_t Release() { return 1; }
    virtual int32_t Read(void* buffer, uint32_t count, uint32_t* done) = 0;
    virtual int32_t Write(const void* bytes, uint32_t count, uint32_t* done) = 0;
};

class ZelMemoryReadStream : public ZelSequentialStream {
public:
    ZelMemoryReadStream(const uint8_t* bytes, uint32_t length) : m_bytes(bytes), m_length(length), m_pos(0) {}
    int32_t Read(void* buffer, uint32_t count, uint32_t* done) override;
    int32_t Write(const void*, uint32_t, uint32_t*) override { return ZEL_E_ACCESSDENIED; }

private:
    const uint8_t* m_bytes;
    uint32_t m_length;
    uint32_t m_pos;
};

class ZelArrayWriteStream : public ZelSequentialStream {
public:
    explicit ZelArrayWriteStream(std::vector<uint8_t>& array, uint32_t limit = ZEL_MAX_LAYER_OUTPUT)
        : m_array(array), m_pos(0), m_limit(limit)
    {
    }
    int32_t Read(void*, uint32_t, uint32_t*) override { return ZEL_E_ACCESSDENIED; }
    int32_t Write(const void* bytes, uint32_t count, uint32_t* done) override;
    bool Overflowed() const { return m_overflow; }

private:
    std::vector<uint8_t>& m_array;
    uint32_t m_pos;
    uint32_t m_limit;
    bool m_overflow = false;
};

// zlib between two streams: deflate writes sync-flushed pieces and never finishes the stream;
// inflate accepts finished and unfinished streams. Both return 1, or 0 when zlib reports a fault.
int DeflateStream(ZelSequentialStream* out, ZelSequentialStream* in);
int InflateStream(ZelSequentialStream* out, ZelSequentialStream* in);
int DeflateToArray(const uint8_t* in, int32_t length, std::vector<uint8_t>& out);
int InflateToArray(const uint8_t* in, int32_t length, std::vector<uint8_t>& out);
// 1 with a new block (delete[] by the caller), 0 when nothing was produced.
int DeflateBuffer(const uint8_t* in, int32_t length, uint8_t** out, int32_t* outLength);
int InflateBuffer(const uint8_t* in, int32_t length, uint8_t** out, int32_t* outLength);

class ZelCompressor {
public:
    ZelCompressor() {}
    virtual ~ZelCompressor() {}
    // 0 unless the flags hold 0x400; direction bit 1 deflates, bit 2 inflates. The output is a
    // new block (delete[]) owned by the caller.
    int Process(const uint8_t* in, int32_t length, uint8_t** out, int32_t* outLength, int32_t flags);
};

class ZelCipher {
public:
    ZelCipher() {}
    virtual ~ZelCipher() {}
    // 0 unless the flags hold 0x100 and the key is usable; direction bit 1 encrypts, bit 2
    // decrypts, block by block. With a null output only the output length is reported.
    int Process(const uint8_t* key, int32_t keyBits, const uint8_t* in, int32_t length, uint8_t* out,
                int32_t* outLength, int32_t flags);
    // The same with the key already expanded.
    int Process(const ZelAes& keys, const uint8_t* in, int32_t length, uint8_t* out, int32_t* outLength,
                int32_t flags);
};

// The security settings of a connection: the packet key (owned by whoever set it, and kept
// while the settings are in use), its size in bits, and the encryption and compression flags of
// its messages. The owner may also give the key expanded once (roundKeys, of the same key and
// owned alike), as a connection does when its key is set: every message's layers then use it,
// where they would otherwise expand the key for each pass.
struct ZelSecurity {
    const uint8_t* key = nullptr;
    int32_t keyBits = 0;
    int32_t encryptFlags = 0;
    int32_t compressFlags = 0;
    const ZelAes* roundKeys = nullptr;
};

// The two layers of one message pass; made on the stack for each message.
class ZelPacketCodec {
public:
    explicit ZelPacketCodec(const ZelSecurity& security);
    virtual ~ZelPacketCodec() {}
    // Direction 1: compress, then encrypt; direction 2: decrypt, then decompress.
    virtual int Process(ZelBuffer& buffer, int32_t direction);
    virtual int Init(const ZelSecurity& security);
    virtual int CompressLayer(ZelBuffer& buffer, int32_t direction);
    virtual int EncryptLayer(ZelBuffer& buffer, int32_t direction);
    // Passes a file block by block through the encryption layer. Each output block is written as a
    // 32-bit length followed by the layer record, so that the backward pass can find the blocks.
    virtual int TransformFile(const char* source, const char* target, int32_t blockSize, int32_t direction);
    // A buffer of the caller's that the encryption layer writes its record into (emptied first)
    // and that holds the message's previous block afterwards: a caller that keeps it for its next
    // message makes no new block for either. Null (the default): a block of the pass's own.
    void SetSpare(ZelBuffer* spare) { m_spare = spare; }

private:
    ZelSecurity m_security;
    ZelCompressor m_compressor;
    ZelCipher m_cipher;
    ZelBuffer* m_spare = nullptr;
};
