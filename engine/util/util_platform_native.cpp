// The engine utilities' platform services in the native build (headless).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <glob.h>
#include <string>
#include <unistd.h>

#include "engine/util/fileutil.h"
#include "engine/util/util_platform.h"

namespace {

// Engine paths use '\'; here they become '/' (a '\' that is the second byte of a GBK character
// stays).
std::string NativePath(const char* path)
{
    std::string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsGbkFirstByte(c) && i + 1 < out.size())
            ++i;
        else if (c == '\\')
            out[i] = '/';
    }
    return out;
}

}  // namespace

bool UtilExecutablePath(char* out, size_t size)
{
    if (!out || size == 0) return false;
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

bool UtilPatternExists(const char* pattern)
{
    if (!pattern || !*pattern) return false;
    std::string path = NativePath(pattern);
    glob_t g;
    std::memset(&g, 0, sizeof g);
    bool found = glob(path.c_str(), GLOB_NOSORT, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found;
}

void UtilLastErrorText(char* out, size_t size)
{
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", std::strerror(errno));
}

void UtilErrorBox(const char* text, const char* caption)
{
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
}

bool UtilMainWindowVisibleDefault() { return true; }

std::FILE* UtilOpenFile(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    return std::fopen(NativePath(path).c_str(), mode);
}
