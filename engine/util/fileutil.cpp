/*
 * Reads whole files into malloc'd buffers and takes file names apart, walking the text so that the
 * second byte of a GBK character is not taken for a separator. Both public readers end in
 * ReadFileBytes, which writes to the log on failure; extension and stem share SplitName for the
 * positions and CopyPiece for the bounded copy.
 */
#include "engine/util/fileutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/util/gamelog.h"
#include "engine/util/util_platform.h"

namespace {

// Start of the file name and of the extension (its dot, or the end) in the path.
void SplitName(const char* path, size_t& nameStart, size_t& extStart, size_t& length)
{
    length = std::strlen(path);
    nameStart = 0;
    size_t dot = SIZE_MAX;
    for (size_t i = 0; i < length;) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsGbkFirstByte(c) && i + 1 < length) {
            i += 2;
            continue;
        }
        // A colon counts only at index 1, after a drive letter. Each separator forgets earlier
        // dots, so "a.b\c" has no extension; within a name the last dot wins, and "x.tar.gz" gives
        // ".gz".
        if (c == '\\' || c == '/' || (c == ':' && i == 1)) {
            nameStart = i + 1;
            dot = SIZE_MAX;
        } else if (c == '.') {
            dot = i;
        }
        ++i;
    }
    extStart = dot == SIZE_MAX ? length : dot;
}

void CopyPiece(char* out, size_t outSize, const char* from, size_t n)
{
    if (!out || outSize == 0) return;
    n = GbkSafeLength(from, n, outSize - 1);
    std::memcpy(out, from, n);
    out[n] = '\0';
}

uint8_t* ReadFileBytes(char* path, uint32_t* length)
{
    for (char* p = path; *p; ++p)
        if (*p == '/') *p = '\\';  // never a second byte of a GBK character
    std::FILE* file = UtilOpenFile(path, "rb");
    if (!file) {
        WriteGameLog("文件%s 打开失败!", path);
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // The length is stored in 32 bits and one extra byte is allocated, so a size of 0xFFFFFFFF or
    // more is refused.
    if (size < 0 || static_cast<unsigned long>(size) >= 0xFFFFFFFFul ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        WriteGameLog("文件%s 读取失败!", path);
        return nullptr;
    }
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!buffer) {
        std::fclose(file);
        WriteGameLog("文件%s 读取失败!", path);
        return nullptr;
    }
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    buffer[got] = 0;  // a file that shrank meanwhile gives what was read
    if (length) *length = static_cast<uint32_t>(got);
    return buffer;
}

}  // namespace

size_t GbkSafeLength(const char* text, size_t length, size_t maxLength)
{
    if (length <= maxLength) return length;
    size_t i = 0;
    while (i < maxLength) {
        // With maxLength 2, "a" followed by a double-byte character stops at 1, since the pair
        // would end at 3.
        size_t step = IsGbkFirstByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + step > maxLength) break;
        i += step;
    }
    return i;
}

bool EndsInFolderSeparator(const char* text, size_t length)
{
    if (!text) return false;
    bool separator = false;
    // The scan must start at the front: a final 0x5C is a separator or a second byte depending on
    // how the bytes before it pair up.
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsGbkFirstByte(c) && i + 1 < length) {
            ++i;
            separator = false;
            continue;
        }
        separator = c == '\\' || c == '/';
    }
    return separator;
}

char* ReadWholeFile(char* path)
{
    if (!path) return nullptr;
    return reinterpret_cast<char*>(ReadFileBytes(path, nullptr));
}

uint8_t* ReadFileWithSize(char* path, uint32_t* length)
{
    // Cleared first, so every null return leaves a length of 0.
    if (length) *length = 0;
    if (!path || !*path) return nullptr;
    return ReadFileBytes(path, length);
}

void LowerCaseGbk(char* text)
{
    if (!text) return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p >= 0x80) {
            // Stepping over a missing second byte would pass the terminator, so a lone lead byte
            // ends the loop.
            if (!p[1]) break;
            ++p;  // the second byte stays as it is
        } else if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<unsigned char>(*p + ('a' - 'A'));
        }
    }
}

void GetFileExtension(const char* path, char* out, size_t outSize)
{
    if (!out || outSize == 0) return;
    out[0] = '\0';
    if (!path) return;
    size_t nameStart, extStart, length;
    SplitName(path, nameStart, extStart, length);
    CopyPiece(out, outSize, path + extStart, length - extStart);
    // Runs after the cut, on the zero-terminated copy, so the path itself keeps its case.
    LowerCaseGbk(out);
}

void GetFileStem(const char* path, char* out, size_t outSize)
{
    if (!out || outSize == 0) return;
    out[0] = '\0';
    if (!path) return;
    size_t nameStart, extStart, length;
    SplitName(path, nameStart, extStart, length);
    CopyPiece(out, outSize, path + nameStart, extStart - nameStart);
}
