/*
 * Answers small requests from the rest of the engine: error boxes, window visibility, number and
 * list parsing, array growth and a block pool. The two hooks are process-wide atomics that replace
 * the platform call when set. A pool starts with Init, gets further blocks through NewBlock and
 * gives them back in FreeAll, while one atomic counter follows the data bytes of all pools. The
 * pool's own chain and counters have no lock.
 */
#include "engine/util/engutil.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/util/util_platform.h"

// ---- system
// ---------------------------------------------------------------------------------------

namespace {
std::atomic<ErrorBoxHook> g_errorBoxHook{nullptr};
std::atomic<MainWindowVisibleQuery> g_mainWindowQuery{nullptr};
}  // namespace

std::string SystemErrorBoxText(const char* what, const char* systemText)
{
    std::string text = what ? what : "";
    text += " 由于以下错误而失败: ";
    text += systemText ? systemText : "";
    return text;
}

void ShowSystemError(const char* what)
{
    char system[512];
    UtilLastErrorText(system, sizeof system);  // first, before anything resets the error
    std::string text = SystemErrorBoxText(what, system);
    // The hook is loaded once into a local, so a SetErrorBoxHook(nullptr) on another thread
    // between test and call cannot make this call null.
    if (ErrorBoxHook hook = g_errorBoxHook.load()) hook(text.c_str(), "错误");
    else UtilErrorBox(text.c_str(), "错误");
}

void SetErrorBoxHook(ErrorBoxHook hook) { g_errorBoxHook.store(hook); }

bool IsMainWindowVisible()
{
    if (MainWindowVisibleQuery query = g_mainWindowQuery.load()) return query();
    return UtilMainWindowVisibleDefault();
}

void SetMainWindowVisibleQuery(MainWindowVisibleQuery query) { g_mainWindowQuery.store(query); }

// ---- text
// -----------------------------------------------------------------------------------------

int32_t TextToInt(const char* text)
{
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Holding the value at 2147483648 keeps value * 10 within 64 bits however many digits
        // follow, and still lets -2147483648 come out exactly; a positive one drops to 2147483647
        // below.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

std::string QuotedText(const char* text)
{
    if (!text) return std::string();
    const char* first = std::strchr(text, '"');
    const char* last = std::strrchr(text, '"');
    // A single quote mark makes first equal last and returns the whole text, mark included; an
    // empty pair gives an empty string.
    if (first && last > first) return std::string(first + 1, last);
    return std::string(text);
}

int SplitByComma(const char* text, std::vector<std::string>& list)
{
    if (!text || !*text) return 0;
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        // A comma is 0x2C, below every GBK second byte, so a byte scan cannot cut a character.
        // "a,,b" gives "a", "" and "b"; "a," gives only "a".
        if (*p == ',') {
            list.emplace_back(start, p);
            start = p + 1;
        }
    }
    if (*start) list.emplace_back(start);
    return static_cast<int>(list.size());
}

// ---- memory
// ---------------------------------------------------------------------------------------

void* GrowArray(void* old, size_t elementSize, int32_t* capacity, int32_t step)
{
    if (!capacity || *capacity < 0 || step < 0 || elementSize == 0) return nullptr;
    int64_t wanted =
        step == 0 ? static_cast<int64_t>(*capacity) * 2 : static_cast<int64_t>(*capacity) + step;
    if (wanted == 0) wanted = 1;  // an empty array with step 0 still grows
    if (wanted > INT32_MAX || static_cast<uint64_t>(wanted) > SIZE_MAX / elementSize)
        return nullptr;
    void* block = std::calloc(static_cast<size_t>(wanted), elementSize);
    if (!block) return nullptr;
    // Elements move as raw bytes, so they must be trivially copyable. The old block goes only
    // after the copy, and the failures above leave it alone.
    if (*capacity > 0 && old) std::memcpy(block, old, static_cast<size_t>(*capacity) * elementSize);
    std::free(old);
    *capacity = static_cast<int32_t>(wanted);
    return block;
}

namespace {
std::atomic<uint32_t> g_poolBytes{0};
}

bool MemoryPool::Init(uint32_t elementSize, uint32_t elementsPerBlock)
{
    // The old chain is dropped unread, which lets Init run on an uninitialised record; a pool that
    // still holds blocks must go through FreeAll first.
    m_firstBytes = 0;
    m_secondBytes = 0;
    m_blockCount = 0;
    m_firstBlock = nullptr;
    uint64_t size = (static_cast<uint64_t>(elementSize) + 8) * elementsPerBlock;
    m_blockDataSize = size > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(size);
    if (m_blockDataSize == 0) return false;
    return NewBlock(-1) != nullptr;
}

PoolBlock* MemoryPool::NewBlock(int64_t dataSize)
{
    uint32_t size = dataSize == -1 ? m_blockDataSize : static_cast<uint32_t>(dataSize);
    if (dataSize < -1 || dataSize > 0x7FFFFFFF) return nullptr;
    void* raw = std::calloc(1, sizeof(PoolBlock) + size);
    if (!raw) return nullptr;
    PoolBlock* block = static_cast<PoolBlock*>(raw);
    block->dataSize = size;
    block->next = nullptr;
    block->firstFree = nullptr;
    if (size >= kPoolChunkHeader) {
        PoolChunk* chunk = reinterpret_cast<PoolChunk*>(block + 1);
        // With an 8-byte chunk header, a 6400-byte block gets one chunk of 6392 free bytes.
        chunk->length = size - kPoolChunkHeader;
        chunk->next = nullptr;
        block->firstFree = chunk;
    }
    PoolBlock** link = &m_firstBlock;
    while (*link) link = &(*link)->next;
    *link = block;
    m_firstBytes += size;
    m_secondBytes += size;
    ++m_blockCount;
    g_poolBytes.fetch_add(size);
    return block;
}

void MemoryPool::FreeAll()
{
    PoolBlock* block = m_firstBlock;
    while (block) {
        PoolBlock* next = block->next;
        g_poolBytes.fetch_sub(block->dataSize);
        std::free(block);
        block = next;
    }
    // m_blockDataSize is kept, so NewBlock(-1) still works after this.
    m_firstBlock = nullptr;
    m_firstBytes = 0;
    m_secondBytes = 0;
    m_blockCount = 0;
}

uint32_t MemoryPoolProcessBytes() { return g_poolBytes.load(); }
