// The engine's log writer: one line per call, appended to the daily log file beside the executable
// (Game<yyyymmdd>.log), which the connection library's log also writes in its own line format.
//
// Line: "yyyy/mm/dd     hh:mm:ss      <text>\r\n" (five blanks between date and time, six before
// the text), written in binary mode so that the file holds exactly CR LF in both builds. The file
// is opened and closed for every line.
//
// A caller that logs a text it has already built passes it as the argument of "%s", so that its
// characters are never read as format directives.
#pragma once
#include <cstddef>
#include <ctime>

// The formatted text is cut at 1023 bytes (never inside a GBK double-byte character). Returns true
// when the line reached the file; a line that cannot be written is dropped.
bool WriteGameLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Builds the line for `text` at `when` into `line` (at least kGameLogLineSize bytes); returns its
// length.
constexpr size_t kGameLogTextSize = 1024;
constexpr size_t kGameLogLineSize = kGameLogTextSize + 48;
size_t BuildGameLogLine(const char* text, const struct tm& when, char* line);
// The daily file's full name for the date of `when`.
void BuildGameLogFileName(const struct tm& when, char* name, size_t nameSize);

// Test seams: a null clock restores the local time, a null folder the executable's folder (a
// folder ends in a path separator).
using GameLogClock = void (*)(struct tm* now);
void SetGameLogClock(GameLogClock clock);
void SetGameLogFolder(const char* folder);
