/*
 * Formats one message, stamps it with the time and appends it to the file of that day.
 * WriteGameLog formats on its own stack, then takes the mutex that guards clock, folder and file,
 * and passes a single time to both builders, so the stamp and the file name agree on the day.
 */
#include "engine/util/gamelog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/util/fileutil.h"
#include "engine/util/paths.h"
#include "engine/util/util_platform.h"

namespace {

std::mutex g_gameLogLock;  // constant-initialised: usable from any static constructor
GameLogClock g_clock = nullptr;
char g_folder[260] = "";  // empty: the executable's folder

// Runs with g_gameLogLock held, so an installed clock must not log or call the setters: the mutex
// is not recursive.
void LocalNow(struct tm* out)
{
    if (g_clock) {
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

}  // namespace

size_t BuildGameLogLine(const char* text, const struct tm& when, char* line)
{
    if (!text) text = "";
    size_t n = GbkSafeLength(text, std::strlen(text), kGameLogTextSize - 1);
    int stamp = std::snprintf(line, kGameLogLineSize, "%02d/%02d/%02d     %02d:%02d:%02d      ",
                              when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                              when.tm_min, when.tm_sec);
    size_t used = stamp > 0 ? static_cast<size_t>(stamp) : 0;
    // An ordinary stamp is 29 bytes, and 29 + 1023 + 3 is within 1072, so this cut needs a stamp
    // above 46 bytes, from out-of-range fields in `when`.
    if (used + n + 3 > kGameLogLineSize) n = GbkSafeLength(text, n, kGameLogLineSize - 3 - used);
    std::memcpy(line + used, text, n);
    used += n;
    line[used++] = '\r';
    line[used++] = '\n';
    line[used] = '\0';
    return used;
}

void BuildGameLogFileName(const struct tm& when, char* name, size_t nameSize)
{
    if (!name || nameSize == 0) return;
    std::snprintf(name, nameSize, "%sGame%d%02d%02d.log",
                  g_folder[0] ? g_folder : GetModuleFolder(), when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday);
}

bool WriteGameLog(const char* format, ...)
{
    char text[kGameLogTextSize];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // vsnprintf returns the uncut length, so n of 1024 or more means text holds 1023 bytes
        // that may end in half a character.
        if (n < 0) text[0] = '\0';
        else if (static_cast<size_t>(n) >= sizeof text)
            text[GbkSafeLength(text, static_cast<size_t>(n), sizeof text - 1)] = '\0';
    }

    std::lock_guard<std::mutex> hold(g_gameLogLock);
    struct tm now;
    LocalNow(&now);
    char name[600];
    BuildGameLogFileName(now, name, sizeof name);
    char line[kGameLogLineSize];
    size_t length = BuildGameLogLine(text, now, line);
    std::FILE* file = UtilOpenFile(name, "ab");
    if (!file) return false;
    bool ok = std::fwrite(line, 1, length, file) == length;
    // Buffered bytes may reach the disk only in fclose, so its failure counts too.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

void SetGameLogClock(GameLogClock clock)
{
    std::lock_guard<std::mutex> hold(g_gameLogLock);
    g_clock = clock;
}

void SetGameLogFolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(g_gameLogLock);
    if (!folder) folder = "";
    size_t n = GbkSafeLength(folder, std::strlen(folder), sizeof g_folder - 1);
    std::memcpy(g_folder, folder, n);
    g_folder[n] = '\0';
}
