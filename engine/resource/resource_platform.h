// What the resource manager needs of the platform: its failure box, the end of the process,
// the quit request after a failed allocation and the cursor loader. The windows build's default
// lives in engine/resource/resource_platform_win32.cpp; the native default is headless.
#pragma once

#include <cstdint>

class ResourcePlatform {
public:
    virtual ~ResourcePlatform() = default;
    // A message box with an OK button (GBK text, system caption).
    virtual void ShowMessage(const char* text) = 0;
    // Ends the process with this exit code; does not return in the real platforms.
    virtual void EndProcess(int exitCode) = 0;
    // Posts WM_QUIT to the application's main window; the code becomes the message loop's
    // (and so the program's) exit code.
    virtual void PostQuit(int exitCode) = 0;
    // Loads a cursor file; 0 when it cannot be loaded.
    virtual intptr_t LoadCursorFromPath(const char* path) = 0;
};

// The build's own platform (never null).
ResourcePlatform* DefaultResourcePlatform();
