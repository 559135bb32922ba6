// The executable's folder and paths beside it.
#pragma once

// The executable's folder with its trailing separator ('\' on Windows, '/' natively); computed on
// first use and kept for the life of the process. Empty when it cannot be read.
const char* GetModuleFolder();
// Executable folder + name in one buffer of 260 bytes per thread: each call overwrites the
// previous result. An over-long result is cut (never inside a double-byte character).
char* ModuleFilePath(const char* name);
// True when something matches the name (a wildcard pattern is allowed) in the executable folder.
bool FileExistsBesideExe(const char* name);
// True for a relative path that stays inside the folder it is taken from: no drive or stream
// (':'), no leading separator, no ".." component ('\' and '/' both separate; double-byte aware).
// An empty path names the folder itself.
bool IsPathInsideFolder(const char* path);
