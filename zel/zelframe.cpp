#include "zel/zelframe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zel/zelcrc.h"
#include "zel/zellayers.h"
#include "zel/zellog.h"

int32_t ZelGetInt(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void ZelPutInt(uint8_t* p, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t ZelAppendGrowing(ZelBuffer& buffer, const void* bytes, int32_t n)
{
    if (n <= 0) return 0;
    const int32_t need = buffer.GetSize() + n;
    if (need > buffer.GetCapacity()) {
        const int32_t cap = buffer.GetCapacity();
        const int32_t grown = cap > (INT32_MAX / 3) ? need : cap + cap / 2;
        buffer.Reserve(grown > need ? grown : need);
    }
    return buffer.Append(bytes, n);
}

void ZelLoadFrameHeader(const uint8_t* p, int32_t n, ZelFrameHeader& h)
{
    int32_t words[13] = {};
    for (int i = 0; i < 13 && (i + 1) * 4 <= n; ++i) words[i] = ZelGetInt(p + 4 * i);
    h.type = words[0];
    h.serial = words[1];
    h.crcFlag = words[2];
    h.crc = static_cast<uint32_t>(words[3]);
    h.reserved1 = words[4];
    h.reserved2 = words[5];
    h.sequence = words[6];
    h.chunkIndex = words[7];
    h.lastChunk = words[8];
    h.reserved3 = words[9];
    h.context = words[10];
    h.wantReply = words[11];
    h.reserved4 = words[12];
}

void ZelStoreFrameHeader(const ZelFrameHeader& h, uint8_t* p)
{
    const int32_t words[13] = {h.type,      h.serial,    h.crcFlag,  static_cast<int32_t>(h.crc),
                               h.reserved1, h.reserved2, h.sequence, h.chunkIndex,
                               h.lastChunk, h.reserved3, h.context,  h.wantReply,
                               h.reserved4};
    for (int i = 0; i < 13; ++i) ZelPutInt(p + 4 * i, words[i]);
}

void FreeZelRequestData(ZelRequest* record)
{
    if (record == nullptr) return;
    std::free(record->data);
    record->data = nullptr;
}

int32_t CopyZelRequest(ZelRequest* destination, const ZelRequest* source)
{
    if (destination == nullptr || source == nullptr) return 0;
    *destination = *source;
    destination->data = nullptr;
    if (source->length > 0 && source->data != nullptr) {
        destination->data = static_cast<char*>(std::malloc(static_cast<size_t>(source->length)));
        if (destination->data == nullptr) {
            destination->length = 0;
            return 0;
        }
        std::memcpy(destination->data, source->data, static_cast<size_t>(source->length));
    } else if (source->length > 0) {
        destination->length = 0;
    }
    return destination->length;
}

void FreeZelDelivery(ZelConnHeader* header, ZelRequest* record)
{
    FreeZelRequestData(record);
    std::free(record);
    std::free(header);
}

int SerializeZelRequest(const ZelRequest& record, ZelBuffer& out)
{
    if (record.length < 0 || (record.length > 0 && record.data == nullptr)) return 0;
    uint8_t prefix[ZEL_RECORD_PREFIX];
    for (int i = 0; i < 6; ++i) ZelPutInt(prefix + 4 * i, record.header[i]);
    ZelPutInt(prefix + 24, record.length);
    // The whole record's room at once: emptied and grown in one step, not a kilobyte first.
    out.Truncate(0);
    out.Reserve(ZEL_RECORD_PREFIX + record.length);
    out.Append(prefix, ZEL_RECORD_PREFIX);
    if (record.length > 0 && out.Append(record.data, record.length) != record.length) return 0;
    return 1;
}

int ComposeMessage(ZelBuffer& message, ZelBuffer& chunks, int32_t maxChunk)
{
    chunks.Truncate(0);
    if (maxChunk <= 0 || maxChunk > ZEL_MAX_CHUNK_LIMIT) {
        chunks.Clear();
        return -1;
    }
    // The pieces are copied straight from the message, which is emptied at the end.
    const int32_t size = message.GetSize();
    chunks.Reserve(size + 4 * (size / maxChunk + 1));
    int count = 0;
    for (int32_t offset = 0; offset < size;) {
        const int32_t take = size - offset > maxChunk ? maxChunk : size - offset;
        uint8_t word[4];
        ZelPutInt(word, take);
        chunks.Append(word, 4);
        chunks.Append(message.GetAt(offset), take);
        offset += take;
        ++count;
    }
    message.Clear();
    return count;
}

namespace {
int DecomposeChunks(const uint8_t* p, int32_t size, ZelBuffer& message, int32_t maxChunk)
{
    message.Truncate(0);
    message.Reserve(size > 0 ? size : 1024);
    int count = 0;
    int32_t offset = 0;
    while (size - offset >= 5) {
        const int32_t length = ZelGetInt(p + offset);
        if (length > maxChunk) {
            ZelLog::Printf("packet length error! len = %ld", static_cast<long>(length));
            return 0;
        }
        if (length < 0 || length > size - offset - 4) {
            ZelLog::Printf("packet decompose error! len = %ld", static_cast<long>(length));
            return 0;
        }
        message.Append(p + offset + 4, length);
        offset += 4 + length;
        ++count;
    }
    return count;
}
}  // namespace

int DecomposeMessage(ZelBuffer& chunks, ZelBuffer& message, int32_t maxChunk)
{
    return DecomposeChunks(chunks.GetAt(0), chunks.GetSize(), message, maxChunk);
}

int ZelEncodeMessage(const ZelRequest& record, const ZelSecurity& security, int32_t maxChunk, ZelBuffer& chunks)
{
    ZelBuffer message;
    if (!SerializeZelRequest(record, message)) return -1;
    ZelPacketCodec codec(security);
    if (!codec.Process(message, ZEL_DIR_FORWARD)) return -1;
    return ComposeMessage(message, chunks, maxChunk);
}

int DecodeMessage(const uint8_t* bytes, int32_t length, ZelConnHeader** header, ZelRequest** record,
                  const ZelSecurity& security, int32_t maxChunk)
{
    *header = nullptr;
    *record = nullptr;
    if (bytes == nullptr || length < ZEL_CONN_HEADER) return 0;
    ZelConnHeader* conn = static_cast<ZelConnHeader*>(std::malloc(sizeof(ZelConnHeader)));
    if (conn == nullptr) return 0;
    conn->socket = ZelGetInt(bytes);
    conn->sequence = ZelGetInt(bytes + 4);
    conn->context = ZelGetInt(bytes + 8);
    conn->connectionId = ZelGetInt(bytes + 12);
    conn->reserved[0] = ZelGetInt(bytes + 16);
    conn->reserved[1] = ZelGetInt(bytes + 20);

    ZelBuffer message;
    if (DecomposeChunks(bytes + ZEL_CONN_HEADER, length - ZEL_CONN_HEADER, message, maxChunk) <= 0) {
        std::free(conn);
        return 0;
    }
    ZelPacketCodec codec(security);
    if (!codec.Process(message, ZEL_DIR_BACKWARD) || message.GetSize() < ZEL_RECORD_PREFIX) {
        std::free(conn);
        return 0;
    }
    const uint8_t* m = message.GetAt(0);
    const int32_t dataLength = ZelGetInt(m + 24);
    // A record that claims more data than it carries is as broken as a negative one.
    if (dataLength < 0 || dataLength > message.GetSize() - ZEL_RECORD_PREFIX) {
        std::free(conn);
        return 0;
    }
    ZelRequest* rec = static_cast<ZelRequest*>(std::calloc(1, sizeof(ZelRequest)));
    if (rec == nullptr) {
        std::free(conn);
        return 0;
    }
    for (int i = 0; i < 6; ++i) rec->header[i] = ZelGetInt(m + 4 * i);
    rec->length = dataLength;
    if (dataLength > 0) {
        rec->data = static_cast<char*>(std::malloc(static_cast<size_t>(dataLength)));
        if (rec->data == nullptr) {
            std::free(rec);
            std::free(conn);
            return 0;
        }
        std::memcpy(rec->data, m + ZEL_RECORD_PREFIX, static_cast<size_t>(dataLength));
    }
    *header = conn;
    *record = rec;
    return 1;
}

void ZelBuildFrame(const uint8_t* chunk, int32_t length, const ZelFrameHeader& header, bool crc, ZelBuffer& out)
{
    uint8_t head[4 + ZEL_FRAME_HEADER + 4];
    ZelFrameHeader h = header;
    h.crcFlag = 0;
    h.crc = 0;
    ZelPutInt(head, length + ZEL_FRAME_OVERHEAD);
    ZelStoreFrameHeader(h, head + 4);
    ZelPutInt(head + 4 + ZEL_FRAME_HEADER, length);
    const int32_t start = out.GetSize();
    out.Append(head, sizeof(head));
    if (length > 0) out.Append(chunk, length);
    if (crc) {
        uint8_t* frame = out.GetAt(start);
        const uint32_t value = ComputeCrc32(frame, length + ZEL_FRAME_OVERHEAD + 4);
        ZelPutInt(frame + 4 + 12, static_cast<int32_t>(value));
        ZelPutInt(frame + 4 + 8, 1);
    }
}

int ZelWalkChunks(ZelBuffer& chunks, ZelChunkSink& sink)
{
    const uint8_t* p = chunks.GetAt(0);
    const int32_t size = chunks.GetSize();
    int32_t offset = 0;
    int32_t index = 0;
    while (size - offset > 4) {
        const int32_t length = ZelGetInt(p + offset);
        if (length < 0 || length > size - offset - 4) return 0;
        const int32_t next = offset + 4 + length;
        if (!sink.SendChunk(p + offset + 4, length, ++index, size - next <= 4)) return 0;
        offset = next;
    }
    return 1;
}

namespace {
class FrameCollector : public ZelChunkSink {
public:
    FrameCollector(const ZelFrameHeader& h, int32_t& serial, bool crc, ZelBuffer& out)
        : m_header(h), m_serial(serial), m_crc(crc), m_out(out)
    {
    }
    int SendChunk(const uint8_t* chunk, int32_t length, int32_t index, bool last) override
    {
        m_header.serial = ++m_serial;
        m_header.chunkIndex = index;
        m_header.lastChunk = last ? 1 : 0;
        ZelBuildFrame(chunk, length, m_header, m_crc, m_out);
        return 1;
    }

private:
    ZelFrameHeader m_header;
    int32_t& m_serial;
    bool m_crc;
    ZelBuffer& m_out;
};
}  // namespace

int32_t ZelFramesSize(const ZelBuffer& chunks)
{
    const uint8_t* p = chunks.GetAt(0);
    const int32_t size = chunks.GetSize();
    int32_t total = 0;
    for (int32_t offset = 0; size - offset > 4;) {
        const int32_t length = ZelGetInt(p + offset);
        if (length < 0 || length > size - offset - 4) break;
        total += 4 + ZEL_FRAME_OVERHEAD + length;
        offset += 4 + length;
    }
    return total;
}

int ZelBuildMessageFrames(ZelBuffer& chunks, const ZelFrameHeader& header, int32_t& serial, bool crc, ZelBuffer& out)
{
    out.Reserve(out.GetSize() + ZelFramesSize(chunks));
    FrameCollector collector(header, serial, crc, out);
    return ZelWalkChunks(chunks, collector);
}

void ZelBuildGreeting(const void* bytes, int32_t length, ZelBuffer& out)
{
    uint8_t word[4];
    ZelPutInt(word, length);
    out.Append(word, 4);
    if (length > 0) out.Append(bytes, length);
}

int ZelValidateFrame(uint8_t* frame, int32_t n, int32_t maxChunk)
{
    if (frame == nullptr || n < ZEL_FRAME_SHORT || (n > ZEL_FRAME_SHORT && n <= ZEL_FRAME_OVERHEAD) ||
        n > maxChunk + ZEL_FRAME_OVERHEAD)
        return 0;
    if (ZelGetInt(frame + 8) == 0) return 1;
    const uint32_t stored = static_cast<uint32_t>(ZelGetInt(frame + 12));
    ZelPutInt(frame + 8, 0);
    ZelPutInt(frame + 12, 0);
    return ComputeCrc32(frame - 4, n + 4) == stored ? 1 : 0;
}

void ResetReplyState(ZelPeerAssembly& peer, int32_t sequence)
{
    peer.reply.Clear();
    peer.awaitedSeq = sequence;
    peer.replyChunks = 0;
}

void ZelAppendChunk(ZelBuffer& buffer, const uint8_t* frame, int32_t socket, int32_t connectionId)
{
    ZelFrameHeader h;
    ZelLoadFrameHeader(frame, ZEL_FRAME_HEADER, h);
    if (h.chunkIndex == 1) {
        uint8_t conn[ZEL_CONN_HEADER];
        ZelPutInt(conn, socket);
        ZelPutInt(conn + 4, h.sequence);
        ZelPutInt(conn + 8, h.context);
        ZelPutInt(conn + 12, connectionId);
        ZelPutInt(conn + 16, 0);
        ZelPutInt(conn + 20, 0);
        buffer.Clear();
        buffer.Append(conn, ZEL_CONN_HEADER);
    }
    const int32_t length = ZelGetInt(frame + ZEL_FRAME_HEADER);
    ZelAppendGrowing(buffer, frame + ZEL_FRAME_HEADER, 4);
    ZelAppendGrowing(buffer, frame + ZEL_FRAME_OVERHEAD, length);
}

namespace {
struct AssemblyGuard {
    explicit AssemblyGuard(ZelFrameHooks& h) : hooks(h) { hooks.LockAssembly(); }
    ~AssemblyGuard() { hooks.UnlockAssembly(); }
    ZelFrameHooks& hooks;
};
}  // namespace

int ZelProcessFrame(const uint8_t* frame, int32_t n, ZelPeerAssembly& peer, ZelFrameHooks& hooks)
{
    // A short frame carries no message fields: nothing to assemble.
    if (n < ZEL_FRAME_OVERHEAD) return 1;
    ZelFrameHeader h;
    ZelLoadFrameHeader(frame, n, h);
    if ((h.type != ZEL_FRAME_REQUEST && h.type != ZEL_FRAME_REPLY) || h.sequence <= 0 || h.chunkIndex <= 0) return 0;
    // The chunk must fill the frame exactly; anything else is a broken stream.
    if (ZelGetInt(frame + ZEL_FRAME_HEADER) != n - ZEL_FRAME_OVERHEAD) return 0;
    const int32_t chunkLength = n - ZEL_FRAME_OVERHEAD;

    if (h.type == ZEL_FRAME_REQUEST) {
        if (peer.requestSeq == 0) {
            if (h.chunkIndex != 1) return 1;
            peer.requestSeq = h.sequence;
            peer.requestChunk = 1;
        } else {
            if (h.sequence != peer.requestSeq || h.chunkIndex != peer.requestChunk + 1) {
                peer.requestSeq = 0;
                peer.requestChunk = 0;
                peer.request.Clear();
                return 1;
            }
            peer.requestChunk = h.chunkIndex;
        }
        if (peer.request.GetSize() + chunkLength + 4 > ZEL_MAX_ASSEMBLY) {
            peer.requestSeq = 0;
            peer.requestChunk = 0;
            peer.request.Clear();
            return 0;
        }
        hooks.AppendChunk(peer.request, frame);
        if (h.lastChunk) {
            hooks.DeliverRequest(peer.request.GetAt(0), peer.request.GetSize());
            peer.requestSeq = 0;
            peer.requestChunk = 0;
            peer.request.Clear();
        }
        return 1;
    }

    AssemblyGuard guard(hooks);
    int32_t awaited = 0;
    int32_t chunks = 0;
    hooks.GetReplyState(&awaited, &chunks);
    if (awaited == 0) return 0;
    if (h.sequence < awaited) return 1;
    if (h.sequence > awaited) {
        hooks.ResetReply(0);
        return 0;
    }
    if (h.chunkIndex < chunks + 1) return 1;
    if (h.chunkIndex > chunks + 1 || peer.reply.GetSize() + chunkLength + 4 > ZEL_MAX_ASSEMBLY) {
        hooks.ResetReply(0);
        return 0;
    }
    ++peer.replyChunks;
    hooks.AppendChunk(peer.reply, frame);
    if (h.lastChunk) hooks.DeliverReply(peer.reply.GetAt(0), peer.reply.GetSize());
    return 1;
}

int ZelCutFrames(ZelBuffer& receive, ZelFrameSteps& steps, int32_t maxChunk)
{
    while (receive.GetSize() > 4) {
        const int32_t n = ZelGetInt(receive.GetAt(0));
        if (n <= 0 || n > maxChunk + ZEL_FRAME_OVERHEAD) return 0;
        if (receive.GetSize() < n + 4) return 1;
        uint8_t* frame = receive.GetAt(4);
        const int ok = steps.Validate(frame, n) && steps.Process(frame, n);
        receive.DropFront(n + 4);
        if (!ok) return 0;
    }
    return 1;
}
