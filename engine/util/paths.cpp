/*
 * Finds the executable's folder once, builds paths beside it and judges whether a relative path
 * leaves its folder. GetModuleFolder feeds both ModuleFilePath and FileExistsBesideExe; the folder
 * keeps its trailing separator, so a name is simply appended. IsPathInsideFolder works on the text
 * alone and does not ask the file system.
 */
#include "engine/util/paths.h"

#include <cstring>
#include <string>

#include "engine/util/fileutil.h"
#include "engine/util/util_platform.h"

namespace {

// Trivially destructible, so that it stays valid for destructors of other static objects.
struct ModuleFolder {
    char text[1024];
    ModuleFolder()
    {
        // Set before the lookup, so a failure leaves the empty folder.
        text[0] = '\0';
        char path[1024];
        if (!UtilExecutablePath(path, sizeof path)) return;
        // Cut after the last separator (double-byte aware: a second byte may be 0x5C).
        size_t cut = 0;
        size_t length = std::strlen(path);
        for (size_t i = 0; i < length;) {
            if (IsGbkFirstByte(static_cast<unsigned char>(path[i])) && i + 1 < length) {
                i += 2;
                continue;
            }
            if (path[i] == '\\' || path[i] == '/') cut = i + 1;
            ++i;
        }
        std::memcpy(text, path, cut);
        text[cut] = '\0';
    }
};

}  // namespace

const char* GetModuleFolder()
{
    static const ModuleFolder folder;
    return folder.text;
}

char* ModuleFilePath(const char* name)
{
    static thread_local char buffer[260];
    const char* folder = GetModuleFolder();
    size_t f = GbkSafeLength(folder, std::strlen(folder), sizeof buffer - 1);
    std::memcpy(buffer, folder, f);
    if (!name) name = "";
    // f is at most 259, so the room left cannot go below zero; a folder of 250 bytes leaves 9 for
    // the name.
    size_t n = GbkSafeLength(name, std::strlen(name), sizeof buffer - 1 - f);
    std::memcpy(buffer + f, name, n);
    buffer[f + n] = '\0';
    return buffer;
}

bool FileExistsBesideExe(const char* name)
{
    if (!name || !*name) return false;
    // Built in its own string, which neither cuts at 259 bytes nor overwrites the result of
    // ModuleFilePath.
    std::string pattern = std::string(GetModuleFolder()) + name;
    return UtilPatternExists(pattern.c_str());
}

bool IsPathInsideFolder(const char* path)
{
    if (!path) return false;
    const size_t length = std::strlen(path);
    if (length > 0 && (path[0] == '\\' || path[0] == '/')) return false;
    size_t componentStart = 0;
    // The loop runs to the terminator so that the last component is judged as well.
    for (size_t i = 0; i <= length;) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (i < length && IsGbkFirstByte(c) && i + 1 < length) {
            i += 2;
            continue;
        }
        if (c == ':') return false;
        if (i == length || c == '\\' || c == '/') {
            // Windows drops trailing dots and blanks of a component: ". ." is ".." too.
            size_t dots = 0;
            bool only = true;
            for (size_t k = componentStart; k < i && only; ++k) {
                if (path[k] == '.') ++dots;
                else only = path[k] == ' ';
            }
            // "..", ".. " and "..." are refused; "." has one dot and "..a" has another character,
            // so both pass.
            if (only && dots >= 2) return false;
            componentStart = i + 1;
        }
        ++i;
    }
    return true;
}
