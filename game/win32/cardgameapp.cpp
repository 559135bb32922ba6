#include "game/win32/cardgameapp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/system/kestrix_system.h"
#include "framework/framelogic.h"
#include "framework/win32/formview.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/playerview.h"
#include "game/version.h"
#include "game/win32/leaverequestdlg.h"
#include "game/win32/mainframe.h"
#include "winlib/document.h"
#include "zel/zellog.h"

namespace {
constexpr const char* kProgramName = "dovi";
constexpr int kDefaultPort = 21422;
// Menu, icon and title of the main window.
constexpr UINT kMainFrameResource = 128;
const char kSettingsSection[] = "GAMESET";
const char kOk[] = "确定";
const char kCancel[] = "取消";
const char kResyncFailedText[] = "您的网络出现了异常，请重新登录大厅。";
const char kRejoinedLine[] = "<c=%d>[系统]：<c=%d>您重新进入了游戏!\r\n";
}  // namespace

CCardGameApp* GetCardGameApp()
{
    return static_cast<CCardGameApp*>(GetGameApp());
}

CCardGameApp::CCardGameApp()
    : CGameApp(kProgramName, kDefaultPort, kClientMajor, kClientMinor), m_TableClosed(0), m_LastSettlement(),
      m_resync(*this), m_resyncTimer(0), m_actionDepth(0), m_ending(false), m_endTimer(0)
{
    m_scene.SetApp(this);
}

CCardGameApp::~CCardGameApp()
{
    StopTimer();
}

void* CCardGameApp::GetGameDataBuffer(int32_t* size)
{
    if (size) *size = CCardGameData::kBufferSize;
    return m_data.GetBuffer();
}

void CCardGameApp::PlayGameSound(int soundId, int flags)
{
    ZelLog::Printf("game sound %d (%d)%s", soundId, flags, m_settings.m_SoundEffect ? "" : ": sound effects off");
    if (m_settings.m_SoundEffect) PlayResourceSoundEx(static_cast<UINT>(soundId), static_cast<UINT>(flags));
}

// ---- start and end -----------------------------------------------------------------------------

BOOL CCardGameApp::InitInstance()
{
    ReadGameSettings();
    if (!CGameApp::InitInstance()) return FALSE;
    return CreateMainWindow();
}

BOOL CCardGameApp::CreateMainWindow()
{
    AddDocTemplate(new CSingleDocTemplate(kMainFrameResource, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CGameView)));
    m_nCmdShow = SW_SHOWMAXIMIZED;
    if (!OnFileNew() || !m_pMainWnd) {
        ZelLog::Printf("the main frame could not be created");
        SendExitReport(nullptr);
        return FALSE;
    }
    HWND frame = m_pMainWnd->m_hWnd;
    RegisterMainFrame(frame);
    BringMainWindowToFront();
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    ::UpdateWindow(frame);
    ::SetForegroundWindow(frame);
    ::SetWindowTextA(frame, GetWindowTitle());
    return TRUE;
}

int CCardGameApp::ExitInstance()
{
    StopTimer();
    if (m_endTimer) ::KillTimer(nullptr, m_endTimer);
    m_endTimer = 0;
    WriteGameSettings();
    return CGameApp::ExitInstance();
}

// ---- settings ------------------------------------------------------------------------------------------

void CCardGameApp::ReadGameSettings()
{
    const std::string ini = GetIniPath();
    m_settings.m_SoundEffect = GetPrivateProfileIntA(kSettingsSection, "SoundEffect", 0, ini.c_str());
    m_settings.m_Music = GetPrivateProfileIntA(kSettingsSection, "Music", 0, ini.c_str());
    m_settings.m_RejectKanPaiAsk = GetPrivateProfileIntA(kSettingsSection, "RejectKanPaiAsk", 0, ini.c_str());
    m_settings.m_MusicCount = GetPrivateProfileIntA(kSettingsSection, "MusicCount", 0, ini.c_str());
}

void CCardGameApp::WriteGameSettings()
{
    const std::string ini = GetIniPath();
    auto write = [&](const char* key, int32_t value) {
        char text[16];
        snprintf(text, sizeof text, "%d", value);
        WritePrivateProfileStringA(kSettingsSection, key, text, ini.c_str());
    };
    write("SoundEffect", m_settings.m_SoundEffect);
    write("Music", m_settings.m_Music);
    write("RejectKanPaiAsk", m_settings.m_RejectKanPaiAsk);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}

void CCardGameApp::ApplySoundSetting()
{
    if (KestrixSystem* scene = GetScene())
        scene->GetCore()->GetSoundPlayer()->SetMute(m_settings.m_SoundEffect ? 0 : 1);
}

// ---- boxes and panes -------------------------------------------------------------------------------------

int CCardGameApp::ShowGameMessage(const char* text, int seconds, int style)
{
    ActionScope box(this);
    return ShowMessageBox(text, kOk, kCancel, &seconds, style, 0, 0, 0, 0);
}

void CCardGameApp::ShowSettlementScores()
{
    const int32_t* silver = m_LastSettlement.m_SilverChanges;
    ZelLog::Printf("settlement scores: silver %d %d %d %d", silver[0], silver[1], silver[2], silver[3]);
    CGameFrameWnd* frame = GetGameFrame();
    CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr;
    if (players && players->m_hWnd) players->UpdateAfterRound(LastSettlement(), sizeof m_LastSettlement);
}

int32_t CCardGameApp::GetLeaveFreeFlag()
{
    // The current round's flag: the scene takes it from the game data, then from every round
    // start and round end; the store's copy is only the whole game data's.
    return m_scene.m_HoldAfterSettlement;
}

int CCardGameApp::ShowLeaveRequestDialog()
{
    CLeaveRequestDlg dialog;
    const INT_PTR result = dialog.DoModal(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr);
    return result == 1 ? 1 : 2;
}

// ---- resync ----------------------------------------------------------------------------------------------

void CCardGameApp::ResyncGame(int announce)
{
    m_resync.Request(announce);
}

void CCardGameApp::RestoreSceneTable(int announce)
{
    m_scene.StopCountdown();
    m_scene.RestoreTable(announce);
}

bool CCardGameApp::FetchGameData()
{
    return m_connection.FetchGameData();
}

void CCardGameApp::OnResynced(int announce)
{
    ActionScope rebuilding(this);
    ZelLog::Printf("the table is rebuilt from the server's state (reconnect %d)", announce);
    RestoreSceneTable(announce);
    if (announce) {
        char line[128];
        snprintf(line, sizeof line, kRejoinedLine, 255, 16711680);
        AppendChatText(line);
    }
}

void CCardGameApp::OnResyncFailed()
{
    ShowGameMessage(kResyncFailedText, 10, 65);
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) {
        CloseConnection();
        ::PostMessageA(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
    }
}

void CALLBACK CCardGameApp::ResyncTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CCardGameApp* app = GetCardGameApp();
    if (!app || id != app->m_resyncTimer) {
        ::KillTimer(nullptr, id);
        return;
    }
    app->m_resync.OnTimer();
}

void CCardGameApp::StartTimer(uint32_t ms)
{
    StopTimer();
    m_resyncTimer = ::SetTimer(nullptr, 0, ms, ResyncTimerProc);
    if (!m_resyncTimer) ZelLog::Printf("resync: no timer could be started");
}

void CCardGameApp::StopTimer()
{
    if (m_resyncTimer) {
        ::KillTimer(nullptr, m_resyncTimer);
        m_resyncTimer = 0;
    }
}
