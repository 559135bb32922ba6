// What the engine utilities need of the platform: one implementation per build
// (engine/util/util_platform_win32.cpp, engine/util/util_platform_native.cpp).
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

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
// fopen of an engine path (natively through UtilNativePath).
std::FILE* UtilOpenFile(const char* path, const char* mode);
// Native build only: an engine path as the native file system names it. The '\' separators
// become '/' (double-byte aware), and where the path does not exist as written, each part of it
// that is missing is looked up without regard to the case of A to Z, as Windows does: the
// engine lower-cases the paths it registers, the files keep their own spelling.
std::string UtilNativePath(const char* path);
