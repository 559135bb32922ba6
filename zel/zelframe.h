// Message record, wire frames, chunking and reassembly of the connection library. Portable: used by
// the client's connection and by anything else that speaks the protocol.
//
// Wire frame: int32 n (bytes that follow), 52-byte frame header, int32 chunk length, chunk bytes;
// n = chunk length + 56. All integers are 32-bit little-endian.
#pragma once
#include <cstdint>

#include "zel/zelutil.h"

struct ZelSecurity;

enum : int32_t {
    ZEL_REQUEST_HEADER = 24,     // header words of a ZelRequest
    ZEL_RECORD_PREFIX = 28,      // serialised record before its data
    ZEL_CONN_HEADER = 24,        // ZelConnHeader
    ZEL_FRAME_HEADER = 52,       // frame header
    ZEL_FRAME_OVERHEAD = 56,     // frame header + chunk length word
    ZEL_FRAME_SHORT = 24,        // n of a frame that carries only the first six header words
    ZEL_MAX_CHUNK_LIMIT = 4000,  // largest chunk the composer and decomposer handle
    ZEL_FRAME_REQUEST = 1,       // type: request or notification
    ZEL_FRAME_REPLY = 2,         // type: reply
    ZEL_NOTICE_CLOSED = 1,       // code word of the closed notice
    ZEL_NOTICE_ERROR = 2,        // code word of the error notice
    // Largest assembled message accepted from a peer (chunk records included): a bound against a
    // stream that never sends its last chunk. Real messages are a few kilobytes.
    ZEL_MAX_ASSEMBLY = 2 * 1024 * 1024,
};

// The message record. header[1] is the request or notification code (in a reply the result code).
// In memory the data block is owned by whoever owns the record (allocated with malloc).
struct ZelRequest {
    int32_t header[6];
    int32_t length;  // bytes of data, 0 for none
    char* data;      // null when length is 0
};

// Travels with every delivered message and notice.
struct ZelConnHeader {
    int32_t socket;
    int32_t sequence;  // message sequence (0 in a notice)
    int32_t context;   // context word of the first frame (0 in a notice)
    int32_t connectionId;
    int32_t reserved[2];
};

// The 52-byte frame header (in host order; ZelStoreFrameHeader writes it little-endian).
struct ZelFrameHeader {
    int32_t type;
    int32_t serial;
    int32_t crcFlag;
    uint32_t crc;
    int32_t reserved1;
    int32_t reserved2;
    int32_t sequence;
    int32_t chunkIndex;
    int32_t lastChunk;
    int32_t reserved3;
    int32_t context;
    int32_t wantReply;
    int32_t reserved4;
};

// Appends with the block grown by at least half its size, so that a buffer filled piece by piece
// (chunks of a long message, reads of a busy socket) is not copied once per piece.
int32_t ZelAppendGrowing(ZelBuffer& buffer, const void* bytes, int32_t n);

// Little-endian words.
int32_t ZelGetInt(const uint8_t* p);
void ZelPutInt(uint8_t* p, int32_t v);
void ZelLoadFrameHeader(const uint8_t* p, int32_t n, ZelFrameHeader& h);  // words beyond n read as 0
void ZelStoreFrameHeader(const ZelFrameHeader& h, uint8_t* p);

// Frees the record's data block and clears the pointer; a null record is ignored.
void FreeZelRequestData(ZelRequest* record);
// Copies the record with a new data block; returns the data length.
int32_t CopyZelRequest(ZelRequest* destination, const ZelRequest* source);
// Frees a delivered pair (header block, record block and its data) as a receiver of 0x7E9 does.
void FreeZelDelivery(ZelConnHeader* header, ZelRequest* record);

// Serialised record: header, length, data (28 + length bytes). Returns 0 for a negative length
// or a missing data block.
int SerializeZelRequest(const ZelRequest& record, ZelBuffer& out);

// Cuts the message into chunk records (int32 length, bytes) of at most maxChunk bytes; empties the
// chunk buffer first and consumes the message buffer. Returns the number of chunks (0 for an empty
// message), -1 for a maximum outside 1..4000.
int ComposeMessage(ZelBuffer& message, ZelBuffer& chunks, int32_t maxChunk);
// Rejoins chunk records into the message buffer; returns the number of chunks, 0 on error (logged).
int DecomposeMessage(ZelBuffer& chunks, ZelBuffer& message, int32_t maxChunk);

// Serialise, apply the outgoing layers and compose: the chunk records of one message, or -1.
int ZelEncodeMessage(const ZelRequest& record, const ZelSecurity& security, int32_t maxChunk, ZelBuffer& chunks);

// Decodes an assembled message (24-byte connection header, then chunk records): 1 with a new
// connection header block and a new record block (malloc; data block too), 0 with nothing allocated.
int DecodeMessage(const uint8_t* bytes, int32_t length, ZelConnHeader** header, ZelRequest** record,
                  const ZelSecurity& security, int32_t maxChunk);

// Appends one frame (n, header, chunk length, chunk) to `out`; with `crc` the CRC-32 of the whole
// frame is stored in the header and its CRC flag set.
void ZelBuildFrame(const uint8_t* chunk, int32_t length, const ZelFrameHeader& header, bool crc, ZelBuffer& out);

// Walks the chunk records of a composed message, calling sink(chunk, length, last) for each.
// Returns 1 when every record was sent, 0 on a broken record or when the sink fails.
class ZelChunkSink {
public:
    virtual ~ZelChunkSink() {}
    virtual int SendChunk(const uint8_t* chunk, int32_t length, int32_t index, bool last) = 0;
};
int ZelWalkChunks(ZelBuffer& chunks, ZelChunkSink& sink);

// Bytes on the wire of the frames of these chunk records (up to a broken record, where sending
// stops).
int32_t ZelFramesSize(const ZelBuffer& chunks);
// Frames of a whole message into `out`: every chunk gets the template header with its own frame
// serial (++serial), chunk index and last-chunk flag. Returns 1, or 0 on a broken chunk record.
int ZelBuildMessageFrames(ZelBuffer& chunks, const ZelFrameHeader& header, int32_t& serial, bool crc, ZelBuffer& out);

// The greeting: int32 length and the bytes, no frame header.
void ZelBuildGreeting(const void* bytes, int32_t length, ZelBuffer& out);

// Checks one received frame (frame = the n bytes after the length word, which precedes it in
// memory): n = 24 or 57 <= n <= maxChunk + 56, and, when its CRC flag is set, the CRC-32 over the
// length word and the frame with the CRC fields zeroed (they are zeroed in place). Returns 1 or 0.
int ZelValidateFrame(uint8_t* frame, int32_t n, int32_t maxChunk);

// Receive state of one peer. The request fields belong to the reading thread; the reply fields
// are shared with the sender and are used under the peer's assembly lock.
struct ZelPeerAssembly {
    ZelBuffer receive;       // bytes read and not yet cut into frames
    ZelBuffer request;       // chunks of an incoming request or notification
    int32_t requestSeq = 0;  // sequence being assembled, 0 when none
    int32_t requestChunk = 0;
    ZelBuffer reply;         // chunks of the awaited reply
    int32_t awaitedSeq = 0;  // sequence of the awaited reply, 0 when none
    int32_t replyChunks = 0;
};

// What frame processing needs of its connection. ProcessFrame calls these for one peer.
class ZelFrameHooks {
public:
    virtual ~ZelFrameHooks() {}
    virtual void LockAssembly() = 0;
    virtual void UnlockAssembly() = 0;
    virtual void GetReplyState(int32_t* awaited, int32_t* chunks) = 0;
    virtual void ResetReply(int32_t sequence) = 0;
    // Appends the chunk record (and at chunk 1 the connection header) of the frame.
    virtual void AppendChunk(ZelBuffer& buffer, const uint8_t* frame) = 0;
    virtual int DeliverRequest(const uint8_t* bytes, int32_t length) = 0;
    virtual int DeliverReply(const uint8_t* bytes, int32_t length) = 0;
};

// Processes one validated frame: 1 when accepted or ignored, 0 for a stream error.
int ZelProcessFrame(const uint8_t* frame, int32_t n, ZelPeerAssembly& peer, ZelFrameHooks& hooks);
// AppendChunk's work: at chunk 1 the buffer is emptied and the connection header
// {socket, sequence, context, connection id, 0, 0} written; then the chunk record.
void ZelAppendChunk(ZelBuffer& buffer, const uint8_t* frame, int32_t socket, int32_t connectionId);
void ResetReplyState(ZelPeerAssembly& peer, int32_t sequence);

// Cuts frames from the front of the receive buffer while more than 4 bytes are held.
class ZelFrameSteps {
public:
    virtual ~ZelFrameSteps() {}
    virtual int Validate(uint8_t* frame, int32_t n) = 0;
    virtual int Process(uint8_t* frame, int32_t n) = 0;
};
// Returns 1 when every complete frame was handled (an incomplete one stays buffered), 0 on a
// stream error: a length word of 0 or less, or above maxChunk + 56 (which no frame can have; both
// are left in the buffer), or a frame that failed a step (dropped, the bytes after it stay).
int ZelCutFrames(ZelBuffer& receive, ZelFrameSteps& steps, int32_t maxChunk);
