// dovi.exe: the client's entry point. The application object runs the framework's start-up (log,
// command-line record, sockets, communication thread, connection and version check); the game's
// own components come behind the framework's hooks.
#include <winsock2.h>
#include <windows.h>

#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/startupframe.h"
#include "game/version.h"

namespace {
constexpr const char* kProgramName = "dovi";
constexpr int kDefaultPort = 21422;
// The game's data block (game-start block, game-state block and four player records).
constexpr int kGameDataSize = 1628 + 1752 + 4 * 384;

class CDoviApp : public CGameApp {
public:
    CDoviApp()
        : CGameApp(kProgramName, kDefaultPort, kClientMajor, kClientMinor),
          m_connection(nullptr, 0, 0, 0),
          m_gameData()
    {
    }

    CGameConnection* GetConnection() override { return &m_connection; }
    void* GetGameDataBuffer(int32_t* size) override
    {
        if (size)
            *size = sizeof m_gameData;
        return m_gameData;
    }

    BOOL InitInstance() override
    {
        if (!CGameApp::InitInstance())
            return FALSE;
        CStartupFrame* frame = new CStartupFrame();
        if (!frame->Create(GetWindowTitle())) {
            delete frame;
            return FALSE;
        }
        m_pMainWnd = frame;
        return TRUE;
    }

private:
    CGameConnection m_connection;
    uint8_t m_gameData[kGameDataSize];
};

CDoviApp theApp;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
