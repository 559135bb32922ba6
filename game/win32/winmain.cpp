// dovi.exe: the client's entry point. The daily log is the first thing the client opens; the
// machine id that identifies this computer to the server is made right after.
#include <windows.h>

#include "framework/machineid.h"
#include "framework/win32/freefuncs_win32.h"
#include "zel/zellog.h"

namespace {
constexpr const char* kProgramName = "dovi";
constexpr int kClientMajor = 3;
constexpr int kClientMinor = 4;
constexpr uint32_t kLogFlags = 0xA001D;
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ZelLog::Init("Game", kLogFlags);
    ZelLog::Printf("%s %d.%d started", kProgramName, kClientMajor, kClientMinor);

    char machineId[kMachineIdSize] = {};
    GetMachineUniqueId(machineId);
    ZelLog::Printf("machine id %s", machineId[0] ? machineId : "(none)");

    ZelLog::Exit();
    return machineId[0] ? 0 : 1;
}
