#include "zel/zelutil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// ---- ZelBuffer -------------------------------------------------------------------------------------

namespace {

// n rounded up to a whole kilobyte; 0 when that does not fit a positive 32-bit size.
int32_t RoundUpToKilobyte(int32_t n)
{
    if (n <= 0) return 0;
    int64_t rounded = (static_cast<int64_t>(n) + 1023) & ~static_cast<int64_t>(1023);
    if (rounded > INT32_MAX) return 0;
    return static_cast<int32_t>(rounded);
}

}  // namespace

ZelBuffer::ZelBuffer() : m_pData(nullptr), m_pEnd(nullptr), m_nCapacity(0) {}

ZelBuffer::~ZelBuffer()
{
    std::free(m_pData);
}

uint8_t* ZelBuffer::GetAt(int32_t offset)
{
    if (!m_pData || offset < 0 || offset > GetSize()) return nullptr;
    return m_pData + offset;
}

const uint8_t* ZelBuffer::GetAt(int32_t offset) const
{
    if (!m_pData || offset < 0 || offset > GetSize()) return nullptr;
    return m_pData + offset;
}

int32_t ZelBuffer::Grow(int32_t n)
{
    if (m_nCapacity >= n) return 0;
    int32_t capacity = RoundUpToKilobyte(n);
    if (capacity == 0) return 0;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
    if (!block) return 0;
    int32_t size = GetSize();
    if (size > 0) std::memcpy(block, m_pData, static_cast<size_t>(size));
    std::free(m_pData);
    m_pData = block;
    m_pEnd = block + size;
    m_nCapacity = capacity;
    return capacity;
}

int32_t ZelBuffer::Reserve(int32_t n)
{
    if (GetSize() >= n) return 0;
    if (m_nCapacity >= RoundUpToKilobyte(n)) return 0;
    return Grow(n);
}

int32_t ZelBuffer::Append(const void* bytes, int32_t n)
{
    if (n <= 0 || !bytes) return 0;
    int32_t size = GetSize();
    if (n > INT32_MAX - size) return 0;
    if (size + n > m_nCapacity && Grow(size + n) == 0) return 0;
    std::memcpy(m_pEnd, bytes, static_cast<size_t>(n));
    m_pEnd += n;
    return n;
}

uint8_t* ZelBuffer::AppendSpace(int32_t n)
{
    if (n < 0) return nullptr;
    int32_t size = GetSize();
    if (n > INT32_MAX - size) return nullptr;
    if (size + n > m_nCapacity && Grow(size + n) == 0) return nullptr;
    uint8_t* at = m_pEnd;
    m_pEnd += n;
    return at;
}

void ZelBuffer::Truncate(int32_t n)
{
    if (n >= 0 && n < GetSize()) m_pEnd = m_pData + n;
}

void ZelBuffer::Swap(ZelBuffer& other)
{
    std::swap(m_pData, other.m_pData);
    std::swap(m_pEnd, other.m_pEnd);
    std::swap(m_nCapacity, other.m_nCapacity);
}

int32_t ZelBuffer::Prepend(const void* bytes, int32_t n)
{
    if (n <= 0 || !bytes) return 0;
    int32_t size = GetSize();
    if (n > INT32_MAX - size) return 0;
    if (size + n > m_nCapacity && Grow(size + n) == 0) return 0;
    if (size > 0) std::memmove(m_pData + n, m_pData, static_cast<size_t>(size));
    std::memcpy(m_pData, bytes, static_cast<size_t>(n));
    m_pEnd += n;
    return n;
}

int32_t ZelBuffer::TakeFront(void* destination, int32_t n)
{
    if (n <= 0 || n > m_nCapacity) return 0;
    int32_t size = GetSize();
    if (n > size) n = size;
    if (n == 0) return 0;
    if (destination) std::memcpy(destination, m_pData, static_cast<size_t>(n));
    std::memmove(m_pData, m_pData + n, static_cast<size_t>(size - n));
    m_pEnd -= n;
    return n;
}

int32_t ZelBuffer::DropFront(int32_t n)
{
    return TakeFront(nullptr, n);
}

int32_t ZelBuffer::Clear()
{
    m_pEnd = m_pData;
    return Reserve(1024);
}

// ---- paths -------------------------------------------------------------------------------------------

namespace {

bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
        if (x == 0) return true;
    }
}
inline bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Appends [part, part + n) to the output, cut safely at outputSize - 1 characters.
void AppendPart(char* output, int outputSize, size_t& used, const char* part, size_t n)
{
    size_t room = static_cast<size_t>(outputSize) - 1 - used;
    size_t take = n <= room ? n : ZelGbkCutLength(part, n, room);
    std::memcpy(output + used, part, take);
    used += take;
    output[used] = '\0';
}

}  // namespace

size_t ZelGbkCutLength(const char* text, size_t length, size_t maxLength)
{
    if (length <= maxLength) return length;
    size_t i = 0;
    while (i < maxLength) {
        size_t step = IsGbkLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + step > maxLength) break;
        i += step;
    }
    return i;
}

void GetPathParts(const char* path, int flags, char* output, int outputSize)
{
    if (!output || outputSize <= 0) return;
    output[0] = '\0';
    if (!path) return;
    size_t length = std::strlen(path);

    size_t dirStart = 0;
    if (length >= 2 && path[1] == ':' && !IsGbkLead(static_cast<unsigned char>(path[0]))) dirStart = 2;
    // Find the end of the folder (after the last separator) and the last dot after it.
    size_t nameStart = dirStart;
    size_t lastDot = SIZE_MAX;
    for (size_t i = dirStart; i < length;) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsGbkLead(c) && i + 1 < length) {
            i += 2;
            continue;
        }
        if (IsSeparator(path[i])) {
            nameStart = i + 1;
            lastDot = SIZE_MAX;
        } else if (path[i] == '.') {
            lastDot = i;
        }
        ++i;
    }
    size_t extStart = lastDot == SIZE_MAX ? length : lastDot;

    size_t used = 0;
    if (flags & kPathDrive) AppendPart(output, outputSize, used, path, dirStart);
    if (flags & kPathDir) AppendPart(output, outputSize, used, path + dirStart, nameStart - dirStart);
    if (flags & kPathName) AppendPart(output, outputSize, used, path + nameStart, extStart - nameStart);
    if (flags & kPathExt) AppendPart(output, outputSize, used, path + extStart, length - extStart);
}

void CopyString(int /*unused*/, char* destination, const char* source, int length)
{
    if (!destination || !source) return;
    if (length == -1) {
        std::strcpy(destination, source);
        return;
    }
    if (length <= 0) return;
    std::strncpy(destination, source, static_cast<size_t>(length));
}

// ---- text and numbers ------------------------------------------------------------------------------

namespace {
const char kHexDigits[] = "0123456789abcdef";
}

void BytesToHex(const void* bytes, int count, std::string& text)
{
    if (!bytes || count <= 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    text.reserve(text.size() + static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        text.push_back(kHexDigits[p[i] >> 4]);
        text.push_back(kHexDigits[p[i] & 0xF]);
    }
}

void BytesToHex(const void* bytes, int count, char* text, int textSize)
{
    if (!text || textSize <= 0) return;
    size_t used = std::strlen(text);
    if (used >= static_cast<size_t>(textSize)) return;
    if (!bytes || count <= 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < count && used + 2 < static_cast<size_t>(textSize); ++i) {
        text[used++] = kHexDigits[p[i] >> 4];
        text[used++] = kHexDigits[p[i] & 0xF];
    }
    text[used] = '\0';
}

int IntLog2(int value)
{
    int n = 0;
    while (value > 1) {
        value >>= 1;
        ++n;
    }
    return n;
}

uint32_t PowerOfTwo(int exponent)
{
    if (exponent <= 0) return 1;
    if (exponent >= 32) return 0;
    return 1u << exponent;
}

// ---- system information ----------------------------------------------------------------------------

uint32_t ComputeWindowsVersionFlags(uint32_t platformId, uint32_t major, uint32_t minor, bool hasExtended,
                                    uint8_t productType, const char* registryProductType)
{
    uint32_t flags = 0;
    if (platformId == 0) {
        flags |= kWinVer32s;
    } else if (platformId == 1) {
        if (major < 4 || (major == 4 && minor == 0)) flags |= kWinVer95;
        else if (minor == 10) flags |= kWinVer98;
        else if (minor == 90) flags |= kWinVerMe;
    } else if (platformId == 2) {
        if (major <= 4) flags |= kWinVerNT4;
        else if (major == 5 && minor == 0) flags |= kWinVer2000;
        else if (major == 5 && minor == 1) flags |= kWinVerXP;
        else if (major == 6 && minor == 0) flags |= kWinVerVista;
        else if (major == 6 && minor == 1) flags |= kWinVer7;
        else if (major == 6 && minor == 2) flags |= kWinVer8;
        else if (major > 6) flags |= kWinVerAbove6;

        if (hasExtended) {
            if (productType == 1) flags |= kWinProductWorkstation;
            else if (productType == 3) flags |= kWinProductServer;
            else if (productType == 2) flags |= kWinProductDomainController;
        } else if (registryProductType) {
            if (EqualNoCase(registryProductType, "WINNT")) flags |= kWinProductWinNT;
            else if (EqualNoCase(registryProductType, "SERVERNT")) flags |= kWinProductServer;
        }
    }
    return flags;
}

int MakeUniqueIdFrom(char* text, int (*fill)(void* buffer, int count))
{
    if (!text || text[0] != '\0') return 0;
    uint8_t random[32] = {};
    if (!fill || !fill(random, sizeof random)) return 0;
    std::string hex;
    BytesToHex(random, sizeof random, hex);
    std::memcpy(text, hex.data(), 30);
    text[30] = '\0';
    return 1;
}

int MakeUniqueIdIfEmpty(char* text)
{
    return MakeUniqueIdFrom(text, &FillRandomBytes);
}

int CollectEthernetAddresses(const ZelAdapterEntry* adapters, int count, uint8_t* buffer, int bufferSize)
{
    if (!adapters || !buffer || count <= 0 || bufferSize <= 0) return 0;
    int found = 0;
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const ZelAdapterEntry& a = adapters[i];
        if (a.type != kZelAdapterEthernet) continue;
        size_t n = a.addressLength <= sizeof a.address ? a.addressLength : sizeof a.address;
        if (used + n > static_cast<size_t>(bufferSize)) break;
        std::memcpy(buffer + used, a.address, n);
        used += n;
        ++found;
    }
    return found;
}
