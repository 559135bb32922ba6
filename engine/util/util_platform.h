// What the engine utilities need of the platform: one implementation per build
// (engine/util/util_platform_win32.cpp, engine/util/util_platform_native.cpp).
#pragma once
#include <cstddef>
#include <cstdio>

// Full path of the executable; false when it cannot be read.
bool UtilExecutablePath(char* out, size_t size);
// True when the first match of the pattern exists (a file or folder, wildcards allowed).
bool UtilPatternExists(const char* pattern);
// The system's text for the calling thread's last error (no line end), in the user's language.
void UtilLastErrorText(char* out, size_t size);
// A modal error box without owner.
void UtilErrorBox(const char* text, const char* caption);
// The platform's answer when the application installed no main-window query.
bool UtilMainWindowVisibleDefault();
// fopen; natively, the '\' separators of engine paths become '/' first (double-byte aware).
std::FILE* UtilOpenFile(const char* path, const char* mode);
