#include "game/win32/cardgameapp.h"

#include "framework/win32/formview.h"
#include "game/version.h"
#include "game/win32/mainframe.h"
#include "game/win32/placeholderscene.h"
#include "winlib/document.h"
#include "zel/zellog.h"

namespace {
constexpr const char* kProgramName = "dovi";
constexpr int kDefaultPort = 21422;
constexpr UINT kMainFrameResource = 151;
}  // namespace

CCardGameApp* GetCardGameApp()
{
    return static_cast<CCardGameApp*>(GetGameApp());
}

CCardGameApp::CCardGameApp()
    : CGameApp(kProgramName, kDefaultPort, kClientMajor, kClientMinor), m_connection(nullptr, 0, 0, 0),
      m_scene(new CPlaceholderScene), m_gameData()
{
}

CCardGameApp::~CCardGameApp() {}

void* CCardGameApp::GetGameDataBuffer(int32_t* size)
{
    if (size) *size = sizeof m_gameData;
    return m_gameData;
}

void CCardGameApp::PlayGameSound(int soundId, int flag)
{
    ZelLog::Printf("game sound %d (%d)", soundId, flag);
}

BOOL CCardGameApp::InitInstance()
{
    if (!CGameApp::InitInstance()) return FALSE;
    AddDocTemplate(new CSingleDocTemplate(kMainFrameResource, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CTableView)));
    if (!OnFileNew() || !m_pMainWnd) {
        ZelLog::Printf("the main frame could not be created");
        SendExitReport(nullptr);
        return FALSE;
    }
    ::SetWindowTextA(m_pMainWnd->m_hWnd, GetWindowTitle());
    RegisterMainFrame(m_pMainWnd->m_hWnd);
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    ::UpdateWindow(m_pMainWnd->m_hWnd);
    return TRUE;
}
