// Whole-file reading and the file-name helpers of the engine (GBK double-byte aware).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/util/paths.h"

// Both replace every '/' of the path by '\' (in the caller's text), open the file without text
// translation and return a new buffer (free it with std::free) of the file's bytes plus a zero
// byte; null, with the log line "文件%s 打开失败!", when the file cannot be opened.
char* ReadWholeFile(char* path);
// As ReadWholeFile and stores the length; an empty path gives null at once.
uint8_t* ReadFileWithSize(char* path, uint32_t* length);

// Lower-cases 'A'..'Z' in place; the byte after a byte of 0x80 or above is left alone.
void LowerCaseGbk(char* text);
// The extension with its dot, lower-cased, or the empty text.
void GetFileExtension(const char* path, char* out, size_t outSize = 260);
// The file name without folder and extension.
void GetFileStem(const char* path, char* out, size_t outSize = 260);

// True for the first byte of a GBK double-byte character (0x81 to 0xFE); the byte after it belongs
// to that character whatever its value (a backslash among them).
inline bool IsGbkFirstByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// True for a byte that can follow a first byte in a GBK double-byte character (0x40 to 0xFE but
// 0x7F): scanners that must not lose an ASCII delimiter after a broken pair check it.
inline bool IsGbkSecondByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
// How long a text of `length` bytes may stay when cut to at most maxLength bytes without splitting
// a GBK double-byte character (reads only the first maxLength bytes).
size_t GbkSafeLength(const char* text, size_t length, size_t maxLength);
// True when the text ends in a folder separator ('\' or '/') that is a character of its own, not
// the second byte of a GBK double-byte character.
bool EndsInFolderSeparator(const char* text, size_t length);
