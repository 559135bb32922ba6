// Small helpers of the tests that read back what the code wrote, and a settable clock for the
// two log writers.
#pragma once

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace testfiles {

// The whole file as bytes, or "<missing>".
inline std::string ReadAll(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The time FakeClock hands out.
inline struct tm& FakeNow()
{
    static struct tm now;
    return now;
}
inline void FakeClock(struct tm* now)
{
    *now = FakeNow();
}
inline void SetNow(int y, int mo, int d, int h, int mi, int s)
{
    struct tm& now = FakeNow();
    std::memset(&now, 0, sizeof now);
    now.tm_year = y - 1900;
    now.tm_mon = mo - 1;
    now.tm_mday = d;
    now.tm_hour = h;
    now.tm_min = mi;
    now.tm_sec = s;
}

}  // namespace testfiles
