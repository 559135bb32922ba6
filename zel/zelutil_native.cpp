// The native build's side of the connection library's system functions (zelutil_win32.cpp is the
// windows build's).
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "zel/zelutil.h"

int GetModuleDir(char* output, int outputSize)
{
    if (!output || outputSize <= 0) return 0;
    output[0] = '\0';
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    GetPathParts(path, kPathDrive | kPathDir, output, outputSize);
    return 1;
}

int PathExists(const char* path, int wantDirectory)
{
    if (!path || !*path) return 0;
    glob_t g;
    std::memset(&g, 0, sizeof g);
    int found = 0;
    if (glob(path, GLOB_NOSORT, nullptr, &g) == 0 && g.gl_pathc > 0) {
        struct stat st;
        if (stat(g.gl_pathv[0], &st) == 0) {
            bool isDir = S_ISDIR(st.st_mode);
            found = (wantDirectory != 0) == isDir ? 1 : 0;
        }
    }
    globfree(&g);
    return found;
}

int GetWindowsVersionFlags(uint32_t* flags)
{
    if (flags) *flags = 0;
    return 0;
}

int FillRandomBytes(void* buffer, int count)
{
    if (!buffer || count <= 0) return count == 0 ? 1 : 0;
    int fd = open("/dev/urandom", O_RDONLY);
    if (fd < 0) return 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t n = read(fd, p + done, static_cast<size_t>(count - done));
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    close(fd);
    return done == count ? 1 : 0;
}

int GetEthernetMacAddresses(uint8_t* buffer, int bufferSize)
{
    // The native build has no adapter list.
    return -1;
}
