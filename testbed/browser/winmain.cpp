// The stand-in browser: records the command line it was started with (the address the client
// hands over) as one line of browser.txt beside itself, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string file(path, n);
    size_t slash = file.find_last_of("\\/");
    file = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "browser.txt";
    const char* line = GetCommandLineA();
    // The program's own name comes first: what follows is the argument.
    std::string all = line ? line : "";
    size_t at = 0;
    if (!all.empty() && all[0] == '"') {
        size_t close = all.find('"', 1);
        at = close == std::string::npos ? all.size() : close + 1;
    } else {
        size_t blank = all.find(' ');
        at = blank == std::string::npos ? all.size() : blank;
    }
    while (at < all.size() && all[at] == ' ') ++at;
    FILE* f = fopen(file.c_str(), "ab");
    if (!f) return 1;
    fprintf(f, "%s\n", all.substr(at).c_str());
    fclose(f);
    return 0;
}
