// The resource manager's file loaders on arbitrary files and names: a script text, a palette or
// raw bytes read back from a file the target writes, and the resource and cursor names a skin
// gives (the cursor file itself goes to the system's loader, here a recorder). The first byte
// chooses the loader, the second the length of the name that follows; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/resource/resource_manager.h"
#include "engine/resource/resource_platform.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"

namespace {

// Records what the manager asks of the platform; nothing ends the process.
class RecordingPlatform : public ResourcePlatform {
public:
    void ShowMessage(const char*) override {}
    void EndProcess(int) override { ++ended; }
    void PostQuit(int) override {}
    intptr_t LoadCursorFromPath(const char* path) override {
        lastPath = path ? path : "";
        return ++cursors;
    }
    int ended = 0;
    intptr_t cursors = 0;
    std::string lastPath;
};

RecordingPlatform g_platform;
std::string g_folder;  // the target's own temporary folder, with its trailing slash
std::string g_file;    // the file the loaders read
const uint8_t* g_expected = nullptr;
size_t g_expectedSize = 0;
int g_scriptCalls = 0;

int CheckScript(ScriptSystem*, const char* text, uint32_t length) {
    ++g_scriptCalls;
    // The text is the file's bytes and one zero after them.
    if (length != g_expectedSize || text[length] != 0 || std::memcmp(text, g_expected, length) != 0)
        std::abort();
    return length % 3 == 0 ? -1 : 0;  // now and then the script system refuses it
}

bool WriteFile(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The path the manager makes of a relative name: the base folder and the name, lower-cased.
std::string RelativePath(const std::string& file) {
    std::string path = g_folder + file;
    LowerCaseGbk(&path[0]);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetGameLogFolder("/dev/null/");  // failed loads log; the lines are dropped
    char folder[] = "/tmp/dovi-fuzz-resources-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_folder = std::string(folder) + "/";
    g_file = g_folder + "resource.bin";
    ResourceManager* rm = ResourceManager::GetInstance();
    rm->SetPlatform(&g_platform);
    rm->SetBaseFolder(g_folder.c_str());
    static int system;  // the script system is only passed through to the loader
    rm->SetScriptSystem(reinterpret_cast<ScriptSystem*>(&system));
    rm->SetScriptTextLoader(CheckScript);
    std::atexit([] {
        std::remove(g_file.c_str());
        rmdir(g_folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 256 * 1024) return 0;
    const uint8_t mode = data[0];
    size_t nameLength = data[1];
    if (nameLength > size - 2) nameLength = size - 2;
    std::string name(reinterpret_cast<const char*>(data + 2), nameLength);
    name = name.c_str();  // names are texts
    const uint8_t* file = data + 2 + nameLength;
    const size_t fileSize = size - 2 - nameLength;
    const char* given = (mode & 0x10) ? nullptr : name.c_str();  // no name: the file's stem
    ResourceManager* rm = ResourceManager::GetInstance();
    g_expected = file;
    g_expectedSize = fileSize;

    switch (mode % 5) {
    case 0: {  // a script text, loaded now
        if (!WriteFile(file, fileSize)) return 0;
        const int calls = g_scriptCalls, ended = g_platform.ended;
        const uint32_t id = rm->RegisterFile(g_file.c_str(), given, ".script", 1, 0);
        if (g_scriptCalls != calls + 1) std::abort();
        if (id && (rm->FindEntry(id)->data != nullptr || g_platform.ended != ended)) std::abort();
        break;
    }
    case 1: {  // a palette, loaded now
        if (!WriteFile(file, fileSize)) return 0;
        if (rm->RegisterFile(g_file.c_str(), given, ".quad", 1, 0) && rm->GetPaletteCount() == 0) std::abort();
        break;
    }
    case 2: {  // raw bytes, loaded on use
        if (!WriteFile(file, fileSize)) return 0;
        const uint32_t id = rm->RegisterFile(g_file.c_str(), given, ".text", 0, 0);
        const uint8_t* bytes = static_cast<const uint8_t*>(rm->GetData(id));
        ResourceEntry* e = rm->FindEntry(id);
        if (!bytes || !e || e->size != fileSize || bytes[fileSize] != 0 || std::memcmp(bytes, file, fileSize) != 0)
            std::abort();
        break;
    }
    case 3: {  // a cursor: the file name and the cursor name from the skin
        std::string cursorFile(reinterpret_cast<const char*>(file), fileSize);
        cursorFile = cursorFile.c_str();
        const int relative = (mode >> 5) & 1;
        const intptr_t before = g_platform.cursors;
        const intptr_t cursor = rm->LoadCursorFile(cursorFile.c_str(), given, relative);
        if (cursor) {
            if (cursor != before + 1 || g_platform.lastPath != (relative ? RelativePath(cursorFile) : cursorFile))
                std::abort();
            char stem[264];
            GetFileStem(cursorFile.c_str(), stem);
            if (rm->GetCursor(given ? given : stem) != cursor) std::abort();
            if (rm->LoadCursorFile(cursorFile.c_str(), given ? given : stem, relative) != 0) std::abort();
        }
        break;
    }
    default: {  // registration and lookup of a name, the file never read
        std::string registered(reinterpret_cast<const char*>(file), fileSize);
        registered = registered.c_str();
        const uint32_t id = rm->RegisterFile(registered.c_str(), given, ".imge", 0, (mode >> 5) & 1);
        if (id) {
            char stem[264];
            GetFileStem(registered.c_str(), stem);
            const std::string key = std::string(given ? given : stem) + ".imge";
            if (rm->FindId(key.c_str()) != id) std::abort();
            rm->RemoveResource(id);
            if (rm->FindId(key.c_str()) != 0) std::abort();
        }
        break;
    }
    }
    // Everything goes: the next input starts with an empty manager.
    while (rm->GetUserCount() > 1) rm->ReleaseAll();
    rm->ReleaseAll();
    rm->SetBaseFolder(g_folder.c_str());
    return 0;
}
