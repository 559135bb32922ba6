// The engine utilities' platform services in the native build (headless).
#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/util/fileutil.h"
#include "engine/util/util_platform.h"

namespace {

// The separators of an engine path as '/' (a '\\' that is the second byte of a GBK character
// stays).
std::string SlashPath(const char* path)
{
    std::string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsGbkFirstByte(c) && i + 1 < out.size()) ++i;
        else if (c == '\\') out[i] = '/';
    }
    return out;
}

std::string Folded(std::string text)
{
    LowerCaseGbk(&text[0]);
    return text;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name matches `name` without regard to case; empty for none.
std::string MatchInFolder(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    const std::string wanted = Folded(name);
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (Folded(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string UtilNativePath(const char* path)
{
    std::string slashed = SlashPath(path ? path : "");
    if (slashed.empty() || Exists(slashed)) return slashed;
    // Part by part: the parts that exist as written are kept, a missing one takes the spelling
    // of an entry that differs only in case, and from the first part without any match on the
    // rest stays as written (a file about to be made, or a path that is not there).
    std::string resolved = slashed[0] == '/' ? "/" : "";
    size_t start = slashed[0] == '/' ? 1 : 0;
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        std::string part = slashed.substr(start, end - start);
        const bool last = end == slashed.size();
        if (!part.empty() && part != "." && part != ".." && !Exists(resolved + part)) {
            const std::string match = MatchInFolder(resolved, part);
            if (match.empty()) return resolved + slashed.substr(start);
            part = match;
        }
        resolved += part;
        if (last) break;
        resolved += '/';
        start = end + 1;
    }
    return resolved;
}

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
    std::string path = SlashPath(pattern);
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
    return std::fopen(UtilNativePath(path).c_str(), mode);
}
