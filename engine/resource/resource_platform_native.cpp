// The headless platform of the native build: the failure box goes to the standard error
// stream, there is no window to quit and no cursor.
#include <cstdio>
#include <cstdlib>

#include "engine/resource/resource_platform.h"

namespace {

class HeadlessResourcePlatform : public ResourcePlatform {
public:
    void ShowMessage(const char* text) override { std::fprintf(stderr, "%s\n", text ? text : ""); }
    void EndProcess(int exitCode) override { std::exit(exitCode); }
    void PostQuit(int) override {}
    intptr_t LoadCursorFromPath(const char*) override { return 0; }
};

}  // namespace

ResourcePlatform* DefaultResourcePlatform() {
    static HeadlessResourcePlatform platform;
    return &platform;
}
