/*
 * Appends time-stamped lines to a log file named by prefix and date. Printf formats a message and
 * WriteLine takes ready text; both build and write the line under one lock, then call
 * ReportFailure once it is released. Prefix, flags, clock, folder and failure state are globals
 * that the setters change under that same lock. The file is opened and closed for each line, so a
 * new date starts a new file and nothing stays open between lines.
 */
#include "zel/zellog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "zel/zelutil.h"

namespace {

const char kDefaultPrefix[] = "ZELLog";

// The log lock needs no set-up (constant-initialised), so a message before Init or after Exit is
// as safe as any other.
std::mutex g_logLock;
char g_prefix[kZelMaxPath] = "ZELLog";
uint32_t g_flags = kZelLogDefaultFlags;
ZelLog::Clock g_clock = nullptr;
char g_folder[kZelMaxPath] = "";  // empty: the executable's folder
ZelLog::FailureReport g_report = nullptr;
bool g_failureReported = false;
char g_failedName[kZelMaxPath * 2 + 48] = "";  // the file of a failure not reported yet

void LocalNow(struct tm* out)
{
    if (g_clock) {
        // Runs with the log lock held, so a clock that calls a locking ZelLog function would
        // deadlock.
        g_clock(out);
        return;
    }
    time_t now = time(nullptr);
#if defined(_WIN32)
    localtime_s(out, &now);
#else
    localtime_r(&now, out);
#endif
}

// `size` must be at least 1, or size - 1 wraps. The length comes from ZelGbkCutLength because a
// plain byte cut could split a two-byte GBK character.
void CopyCut(char* destination, size_t size, const char* source)
{
    size_t n = std::strlen(source);
    n = ZelGbkCutLength(source, n, size - 1);
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

// Builds and writes one line; the caller holds the log lock.
bool WriteLineLocked(const char* text)
{
    struct tm now;
    LocalNow(&now);
    char line[kZelLogBufferSize];
    // One `now` serves both stamp and file name, so a line written around midnight lands in the
    // file of its own date.
    size_t length = ZelLog::BuildLine(text, now, line);
    if (!(g_flags & kZelLogToFile)) return false;

    char name[kZelMaxPath * 2 + 48];  // folder, prefix and date always fit
    ZelLog::BuildFileName(now, name, sizeof name);
    if (name[0] == '\0') return false;
    // What a text-mode stream writes on Windows: each "\n" becomes "\r\n".
    std::string bytes;
    bytes.reserve(length + 8);
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == '\n') bytes.push_back('\r');
        bytes.push_back(line[i]);
    }
    FILE* file = std::fopen(name, "ab");
    bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) ok = false;
    // The first failure is kept until ReportFailure, run by the callers after unlocking, has dealt
    // with it.
    if (!ok && !g_failureReported && g_failedName[0] == '\0') CopyCut(g_failedName, sizeof g_failedName, name);
    return ok;
}

// After a write, outside the lock: tells of a failure that has not been reported yet.
void ReportFailure()
{
    char name[sizeof g_failedName];
    ZelLog::FailureReport report;
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        if (g_failureReported || g_failedName[0] == '\0') return;
        std::memcpy(name, g_failedName, sizeof name);
        report = g_report;
        // Without a handler the failure is marked while still locked, so two threads cannot both
        // print it.
        if (!report) g_failureReported = true;
    }
    if (!report) {
        std::fprintf(stderr, "the log cannot be written: %s\n", name);
        return;
    }
    // Called unlocked, since a handler that used a locking ZelLog function would otherwise
    // deadlock. Returning true silences later failures until ResetForTest.
    const bool told = report(name);
    std::lock_guard<std::mutex> hold(g_logLock);
    if (told) g_failureReported = true;
    else g_failedName[0] = '\0';  // the next failed line asks again
}

}  // namespace

void ZelLog::Init(const char* prefix, uint32_t flags)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    if (prefix) CopyCut(g_prefix, sizeof g_prefix, prefix);
    // Zero keeps the current flags, so it cannot switch them all off.
    if (flags != 0) g_flags = flags;
}

void ZelLog::Exit()
{
    // Waits for a line that another thread is writing and changes nothing; later messages still go
    // through.
    std::lock_guard<std::mutex> hold(g_logLock);
}

void ZelLog::Printf(const char* format, ...)
{
    char message[kZelLogBufferSize];
    message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        if (n < 0) {
            message[0] = '\0';
        } else if (static_cast<size_t>(n) >= sizeof message) {
            // n is the length of the full text, while the buffer holds its first sizeof message -
            // 1 bytes and may end in half a character.
            message[ZelGbkCutLength(message, static_cast<size_t>(n), sizeof message - 1)] = '\0';
        }
    }
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        WriteLineLocked(message);
    }
    ReportFailure();
}

bool ZelLog::WriteLine(const char* text)
{
    bool written;
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        written = WriteLineLocked(text);
    }
    ReportFailure();
    return written;
}

void ZelLog::SetFailureReport(FailureReport report)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    g_report = report;
}

size_t ZelLog::BuildLine(const char* text, const struct tm& when, char* line)
{
    int stamp = std::snprintf(line, kZelLogBufferSize, "%04d/%02d/%02d  %02d:%02d:%02d  ", when.tm_year + 1900,
                              when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    if (stamp < 0) stamp = 0;
    size_t used = static_cast<size_t>(stamp);
    bool lineEnd = (g_flags & kZelLogLineEnd) != 0;
    // Reserves the NUL and, if asked for, the line end, so long text is cut instead of them. The
    // stamp takes 22 bytes with a four-digit year.
    size_t room = kZelLogBufferSize - 1 - used - (lineEnd ? 2 : 0);
    if (!text) text = "";
    size_t n = ZelGbkCutLength(text, std::strlen(text), room);
    std::memcpy(line + used, text, n);
    used += n;
    if (lineEnd) {
        line[used++] = '\r';
        line[used++] = '\n';
    }
    line[used] = '\0';
    return used;
}

void ZelLog::BuildFileName(const struct tm& when, char* name, size_t nameSize)
{
    if (!name || nameSize == 0) return;
    char folder[kZelMaxPath];
    if (g_folder[0]) CopyCut(folder, sizeof folder, g_folder);
    else GetModuleDir(folder, sizeof folder);
    char date[48];  // room for any three int values
    std::snprintf(date, sizeof date, "%04d%02d%02d.log", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday);
    const size_t folderLength = std::strlen(folder);
    const size_t prefixLength = std::strlen(g_prefix);
    const size_t dateLength = std::strlen(date);
    // A name that does not fit is left empty: cut short, it would name some other file.
    if (folderLength + prefixLength + dateLength >= nameSize) {
        name[0] = '\0';
        return;
    }
    std::memcpy(name, folder, folderLength);
    std::memcpy(name + folderLength, g_prefix, prefixLength);
    std::memcpy(name + folderLength + prefixLength, date, dateLength + 1);
}

void ZelLog::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    g_clock = clock;
}

void ZelLog::SetFolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    CopyCut(g_folder, sizeof g_folder, folder ? folder : "");
}

// Leaves the clock and the folder as they were set.
void ZelLog::ResetForTest()
{
    std::lock_guard<std::mutex> hold(g_logLock);
    CopyCut(g_prefix, sizeof g_prefix, kDefaultPrefix);
    g_flags = kZelLogDefaultFlags;
    g_report = nullptr;
    g_failureReported = false;
    g_failedName[0] = '\0';
}
