// Process-wide text log of the connection library: printf-style messages stamped with the local
// date and time, appended to one file per day beside the executable (<prefix><yyyymmdd>.log).
//
// Line: "yyyy/mm/dd  hh:mm:ss  <message>" and, with flag 0x8, "\r\n". The file is written as a
// text-mode stream would write it on Windows: every "\n" of the line goes to disk as "\r\n", so
// a line ends with CR CR LF. Both builds open the file in binary mode and do that translation
// themselves, so the bytes on disk are the same in the windows and the native build.
//
// Safe at any time: messages before Init or after Exit are written with the settings in force
// (the lock is a process-wide mutex that needs no set-up).
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr uint32_t kZelLogLineEnd = 0x8;     // append "\r\n" to each line
constexpr uint32_t kZelLogToFile = 0x80000;  // write lines to the daily file
constexpr uint32_t kZelLogDefaultFlags = 0x80008;
constexpr size_t kZelLogBufferSize = 4096;  // message buffer and line buffer, with the zero

class ZelLog {
public:
    // A non-null prefix (at most 259 characters) replaces the file-name prefix ("ZELLog" until
    // then); non-zero flags replace the flag word (0x80008 until then).
    static void Init(const char* prefix, uint32_t flags);
    // Ends the log. Later messages are still written with the current settings.
    static void Exit();
    // Formats the message (cut at 4095 bytes, never inside a double-byte character) and writes it
    // as one line, under the log lock.
    static void Printf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    // Builds and writes one line for the text (a text of more than 4071 bytes is cut). Returns
    // true when the line was written to the file.
    static bool WriteLine(const char* text);

    // Builds the stamped line for the text and time into `line` (kZelLogBufferSize bytes) with the
    // current flag word; returns its length (before the text-mode translation).
    static size_t BuildLine(const char* text, const struct tm& when, char* line);
    // The daily file's full name for the date of `when`: folder + prefix + yyyymmdd + ".log";
    // empty when it does not fit nameSize.
    static void BuildFileName(const struct tm& when, char* name, size_t nameSize);

    // Who hears that the log cannot be written (its folder is missing or read-only): called,
    // outside the log lock, after a line could not be written, with the file's name, until it
    // returns true; never again after that. Without one the first failure goes to the standard
    // error stream, once.
    using FailureReport = bool (*)(const char* fileName);
    static void SetFailureReport(FailureReport report);

    // Test seams. A null clock restores the local time; a null folder restores the executable's
    // folder (the folder must end in a path separator).
    using Clock = void (*)(struct tm* now);
    static void SetClock(Clock clock);
    static void SetFolder(const char* folder);
    // Settings back to their values before any Init (prefix "ZELLog", flags 0x80008), no failure
    // report and none made yet.
    static void ResetForTest();
};
