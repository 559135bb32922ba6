// Small shared utilities of the connection library: the growable byte buffer, path functions,
// hexadecimal text, Windows version flags, random bytes and ids, bit functions and the Ethernet
// adapters' hardware addresses.
//
// Portable; the functions that need the system (module folder, path tests, version, random bytes,
// adapters) have a Win32 implementation in zel/zelutil_win32.cpp and a native one (for the
// native tests) at the end of zel/zelutil.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Longest path the path functions handle, with its terminating zero (MAX_PATH).
constexpr int kZelMaxPath = 260;

// ---- ZelBuffer -----------------------------------------------------------------------------------
// Growable byte buffer. The block grows in whole kilobytes and never shrinks; the held bytes always
// start at the beginning of the block. Sizes are bytes; negative counts are treated as nothing.
class ZelBuffer {
public:
    ZelBuffer();
    virtual ~ZelBuffer();
    ZelBuffer(const ZelBuffer&) = delete;
    ZelBuffer& operator=(const ZelBuffer&) = delete;

    int32_t GetSize() const { return static_cast<int32_t>(m_pEnd - m_pData); }
    int32_t GetCapacity() const { return m_nCapacity; }
    // Pointer to the held byte at `offset`; offset == size gives the end of the held bytes.
    // Null beyond the end or while no block exists.
    uint8_t* GetAt(int32_t offset);
    const uint8_t* GetAt(int32_t offset) const;

    // Copies n bytes to the end; returns n, or 0 when the buffer cannot grow.
    int32_t Append(const void* bytes, int32_t n);
    // Moves the held bytes up by n and copies n bytes to the front; returns n, or 0.
    int32_t Prepend(const void* bytes, int32_t n);
    // 0 when n is larger than the capacity; otherwise n is cut to the size, that many bytes are
    // copied to `destination` and removed from the front. Returns the bytes taken.
    int32_t TakeFront(void* destination, int32_t n);
    // As TakeFront without copying.
    int32_t DropFront(int32_t n);
    // Empties the buffer and makes sure of at least 1024 bytes capacity (result of Reserve(1024)).
    int32_t Clear();
    // Reallocates to n rounded up to 1 KB, keeping the held bytes. Returns the new capacity, or 0
    // when the capacity already is n or more (or the block cannot be allocated).
    int32_t Grow(int32_t n);
    // Grows as Grow does, only when fewer than n bytes are held and the capacity is below n
    // rounded up to 1 KB. Returns the new capacity, or 0.
    int32_t Reserve(int32_t n);
    // Makes room for n more bytes at the end and returns where they begin, for the caller to
    // write (a transform writes its output there instead of into a block of its own that is then
    // copied in); null, and nothing changed, when the buffer cannot grow.
    uint8_t* AppendSpace(int32_t n);
    // Keeps the first n bytes (no change when fewer are held); the capacity stays.
    void Truncate(int32_t n);
    // Exchanges the contents (and blocks) of two buffers.
    void Swap(ZelBuffer& other);

private:
    uint8_t* m_pData;     // block, null until the first growth
    uint8_t* m_pEnd;      // end of the held bytes
    int32_t m_nCapacity;  // capacity in bytes
};

// ---- paths and files (ANSI paths of at most 259 characters; GBK double-byte aware) ----------------
enum {
    kPathDrive = 0x1,
    kPathDir = 0x2,  // with its trailing backslash
    kPathName = 0x4,
    kPathExt = 0x8,  // with its dot
};
// Splits `path` into drive, folder, file name and extension and writes into `output` (emptied
// first) the selected parts joined in that order. Both '\' and '/' separate folders. The output is
// cut (never inside a double-byte character) to outputSize - 1 characters.
void GetPathParts(const char* path, int flags, char* output, int outputSize = kZelMaxPath);
// The executable's drive and folder with its trailing separator; returns 1 (0 when the module
// name cannot be read, the output then empty).
int GetModuleDir(char* output, int outputSize = kZelMaxPath);
// 1 when the first match of the path (wildcards allowed) is a folder (wantDirectory != 0) or is not
// a folder (wantDirectory == 0); 0 when nothing matches.
int PathExists(const char* path, int wantDirectory);
// Nothing when either pointer is null; length -1 copies the whole source with its zero, otherwise
// up to `length` characters in the manner of strncpy. The first argument has no effect.
void CopyString(int unused, char* destination, const char* source, int length);

// ---- text and numbers ---------------------------------------------------------------------------------
// Appends two lower-case hexadecimal digits per byte; a count of 0 or less appends nothing.
void BytesToHex(const void* bytes, int count, std::string& text);
// As above into a zero-terminated text buffer of `textSize` bytes (appends what fits).
void BytesToHex(const void* bytes, int count, char* text, int textSize);
// floor(log2(value)) for values of 1 and more, 0 for 1 or less.
int IntLog2(int value);
// 1 << exponent; 1 for exponents of 0 or less, 0 from 32 on.
uint32_t PowerOfTwo(int exponent);
// True for the first byte of a GBK double-byte character (0x81 to 0xFE); the byte after it is
// its second byte whatever its value (a backslash, '|' or a letter among them).
inline bool IsGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}
// Where to cut a text of `length` bytes so that at most maxLength bytes remain and no GBK
// double-byte character is split: `length` when it fits, else the longest prefix of at most
// maxLength bytes that ends on a character boundary. Reads only the first maxLength bytes, so a
// text already truncated at maxLength may pass its full length.
size_t ZelGbkCutLength(const char* text, size_t length, size_t maxLength);

// ---- system information -----------------------------------------------------------------------------
enum : uint32_t {
    kWinVer32s = 0x1,
    kWinVer95 = 0x2,
    kWinVer98 = 0x4,
    kWinVerMe = 0x8,
    kWinVerNT4 = 0x10,
    kWinVer2000 = 0x20,
    kWinVerXP = 0x40,
    kWinVerVista = 0x80,
    kWinVer7 = 0x100,
    kWinVer8 = 0x200,
    kWinVerAbove6 = 0x10000000,
    kWinProductWinNT = 0x10000,
    kWinProductWorkstation = 0x20000,
    kWinProductServer = 0x40000,
    kWinProductDomainController = 0x80000,
};
// The flag word from the version numbers. productType is the extended record's product type (used
// when hasExtended), registryProductType the registry's "ProductType" text (used for NT without the
// extended record; may be null).
uint32_t ComputeWindowsVersionFlags(uint32_t platformId, uint32_t major, uint32_t minor, bool hasExtended,
                                    uint8_t productType, const char* registryProductType);
// Reads the running system's version: returns 1, or 0 with flags 0 when it cannot be read.
int GetWindowsVersionFlags(uint32_t* flags);
// Fills the buffer with random bytes (16 bytes per newly created UUID); 1 when filled, 0 when the
// system cannot make them.
int FillRandomBytes(void* buffer, int count);
// An empty text receives 30 lower-case hexadecimal characters from 32 random bytes and a zero
// (the buffer must hold 31 bytes); returns 1. A non-empty text is left alone: 0. When no random
// bytes can be made the text stays empty and the result is 0.
int MakeUniqueIdIfEmpty(char* text);
// MakeUniqueIdIfEmpty with the random bytes taken from `fill` (same contract as FillRandomBytes).
int MakeUniqueIdFrom(char* text, int (*fill)(void* buffer, int count));

// One adapter of the system's adapter list.
struct ZelAdapterEntry {
    uint32_t type;           // 6 = Ethernet
    uint32_t addressLength;  // bytes of the hardware address
    uint8_t address[8];
};
constexpr uint32_t kZelAdapterEthernet = 6;
// Appends the hardware address of every Ethernet adapter of the list, in order, to the buffer (not
// terminated). An address that no longer fits the buffer is left out. Returns the number of
// addresses written.
int CollectEthernetAddresses(const ZelAdapterEntry* adapters, int count, uint8_t* buffer, int bufferSize);
// The Ethernet adapters' hardware addresses one after another (6 bytes each) in the buffer;
// returns their number, or -1 when the adapter list cannot be read. The framework passes 128
// bytes, which hold 21 addresses; further adapters are left out.
int GetEthernetMacAddresses(uint8_t* buffer, int bufferSize = 128);
