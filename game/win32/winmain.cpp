// dovi.exe: the client's entry point. Two static objects make up the program's global state, built
// in this order before WinMain runs: the game's rules object, whose construction installs the
// 80-card model that the scene and its sprites use, and the application object, which runs the
// framework's start-up and then makes the main frame.
#include <winsock2.h>
#include <windows.h>

#include "game/win32/cardgameapp.h"
#include "rules/bigcardrules.h"

namespace {
// The game's table: four chairs, 80 cards, 25 seconds to play a card, 20 to answer a shown card.
CBigCardRules theRules;
CCardGameApp theApp;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
