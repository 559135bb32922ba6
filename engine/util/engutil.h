// Free functions the whole engine uses. This header also brings in the log writer, the paths, the
// file helpers and the hashes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"
#include "engine/util/hash.h"
#include "engine/util/paths.h"

// ---- system -------------------------------------------------------------------------------------
// Message box "<what> 由于以下错误而失败: <system text>" for the calling thread's last system
// error, caption "错误", error icon, no owner window.
void ShowSystemError(const char* what);
// The box text for a caller's text and the system's error text.
std::string SystemErrorBoxText(const char* what, const char* systemText);
// Test seam: a hook that receives text and caption instead of the box (null restores the box).
using ErrorBoxHook = void (*)(const char* text, const char* caption);
void SetErrorBoxHook(ErrorBoxHook hook);

// True when the application's main window is visible. The application may install the query that
// answers it; without one, the Win32 build looks for a visible top-level window of the calling
// thread that has no owner (false when there is none), and the native build says true.
bool IsMainWindowVisible();
using MainWindowVisibleQuery = bool (*)();
void SetMainWindowVisibleQuery(MainWindowVisibleQuery query);

// ---- text ---------------------------------------------------------------------------------------
// Decimal value of the text: leading blanks and a sign allowed, 0 without digits; values beyond
// the 32-bit range are clamped.
int32_t TextToInt(const char* text);
// The text between the first and the last double quote when there are two at different places;
// otherwise the text itself.
std::string QuotedText(const char* text);
// Appends every piece before a comma (pieces may be empty), then the rest after the last comma
// when the text does not end in a comma. Returns the list's element count; 0 and nothing added for
// an empty text.
int SplitByComma(const char* text, std::vector<std::string>& list);

// ---- memory -------------------------------------------------------------------------------------
// New zero-filled block of capacity + step elements (2 * capacity when step is 0) holding the first
// `capacity` elements of the old block, which is freed; capacity is updated. Blocks come from
// std::calloc (free them with std::free). Null, with the old block and capacity left as they are,
// when the size does not fit or the block cannot be allocated.
void* GrowArray(void* old, size_t elementSize, int32_t* capacity, int32_t step);

// Block memory pool. The record is plain data (a zero-filled record is an empty pool).
struct PoolChunk {
    uint32_t length;  // free bytes after this header
    PoolChunk* next;
};
struct PoolBlock {
    uint32_t dataSize;  // bytes of data after this header
    PoolChunk* firstFree;
    PoolBlock* next;
};
constexpr uint32_t kPoolChunkHeader = sizeof(PoolChunk);  // 8 in the 32-bit build

struct MemoryPool {
    uint32_t m_firstBytes;     // first byte counter
    uint32_t m_secondBytes;    // second byte counter
    uint32_t m_blockDataSize;  // (element size + 8) * elements per block
    uint32_t m_blockCount;
    PoolBlock* m_firstBlock;

    // Counters 0, the block data size, and a first block. Returns false when the sizes overflow or
    // the block cannot be allocated (the pool then holds no block).
    bool Init(uint32_t elementSize, uint32_t elementsPerBlock);
    // A new zero-filled block of `dataSize` bytes (-1: the pool's block data size) holding one free
    // chunk, linked at the end of the pool's chain; null when it cannot be allocated.
    PoolBlock* NewBlock(int64_t dataSize);
    // Frees every block of the chain and empties the record.
    void FreeAll();
};
// Bytes held by all pools of the process.
uint32_t MemoryPoolProcessBytes();
