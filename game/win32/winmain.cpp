// dovi.exe: the client's entry point. The application object runs the framework's start-up (log,
// command-line record, sockets, communication thread, connection and version check), then makes
// the main frame with its table view.
#include <winsock2.h>
#include <windows.h>

#include "game/win32/cardgameapp.h"

namespace {
CCardGameApp theApp;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
