// The game application as the table scene sees it: everything the scene asks of the program
// goes through here, onto the framework, the connection's senders, the data store and the
// main frame's windows.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/userinfo.h"
#include "framework/win32/chatview.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/jpegfile.h"
#include "framework/win32/tableview.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/chatview.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {
const char kSettingsSection[] = "GAMESET";
const char kOk[] = "确定";
const char kCancel[] = "取消";
const char kBrokenConnectionText[] = "网络连接中断，请重新登录大厅";
constexpr int kScreenshotQuality = 75;
}  // namespace

// ---- the client and the table --------------------------------------------------------------------

void CCardGameApp::GetDisplaySize(int32_t* width, int32_t* height)
{
    if (width) *width = ::GetSystemMetrics(SM_CXSCREEN);
    if (height) *height = ::GetSystemMetrics(SM_CYSCREEN);
}

const GameUserInfo* CCardGameApp::GetChairUser(int32_t chair)
{
    return chair >= 0 && chair < kMaxPlayers ? &Users().Player(chair) : nullptr;
}

// ---- settings --------------------------------------------------------------------------------------

int32_t* CCardGameApp::GameSetSlot(const char* key)
{
    if (!key) return nullptr;
    if (!strcmp(key, "SoundEffect")) return &m_settings.m_SoundEffect;
    if (!strcmp(key, "Music")) return &m_settings.m_Music;
    if (!strcmp(key, "MusicCount")) return &m_settings.m_MusicCount;
    if (!strcmp(key, "RejectKanPaiAsk")) return &m_settings.m_RejectKanPaiAsk;
    return nullptr;
}

int32_t CCardGameApp::ReadGameSetInt(const char* key, int32_t defaultValue)
{
    if (!key) return defaultValue;
    if (int32_t* slot = GameSetSlot(key)) return *slot;
    return static_cast<int32_t>(GetPrivateProfileIntA(kSettingsSection, key, defaultValue, GetIniPath().c_str()));
}

void CCardGameApp::WriteGameSetInt(const char* key, int32_t value)
{
    if (!key) return;
    if (int32_t* slot = GameSetSlot(key)) *slot = value;
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileStringA(kSettingsSection, key, text, GetIniPath().c_str());
}

// ---- the game's requests ------------------------------------------------------------------------

int32_t CCardGameApp::RequestDiscard(std::string& error, const int32_t* cards, int32_t count)
{
    return m_connection.RequestDiscard(error, CGameApp::GetChairNo(), cards, count);
}

int32_t CCardGameApp::PostDiscardFor(std::string& error, int32_t actorChair)
{
    return m_connection.PostDiscard(error, actorChair, nullptr, 0);
}

int32_t CCardGameApp::RequestTurnPass(std::string& error)
{
    // The reply's first bytes are kept by the connection's rule; nothing of them is read.
    uint8_t reply[60];
    return m_connection.RequestTurnPass(error, CGameApp::GetChairNo(), reply);
}

int32_t CCardGameApp::PostTurnPassFor(std::string& error, int32_t actorChair)
{
    return m_connection.PostTurnPass(error, actorChair);
}

int32_t CCardGameApp::PostPass(std::string& error, int32_t fromChair, int32_t card)
{
    return m_connection.PostPass(error, CardInPlay{fromChair, card});
}

int32_t CCardGameApp::RequestPeng(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                                  const int32_t own[2])
{
    return m_connection.RequestPeng(error, result, CardInPlay{fromChair, card}, own);
}

int32_t CCardGameApp::RequestChi(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                                 const int32_t groups[9])
{
    return m_connection.RequestChi(error, CardInPlay{fromChair, card}, groups, result);
}

int32_t CCardGameApp::RequestPao(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                                 const int32_t own[3])
{
    return m_connection.RequestClaim(error, kGameReqPao, CardInPlay{fromChair, card}, own, 0, result);
}

int32_t CCardGameApp::RequestHu(std::string& error, int32_t chair, int32_t card, int32_t value)
{
    return m_connection.RequestHu(error, chair, card, value);
}

int32_t CCardGameApp::SendSceneSignalToChair(int32_t target, int32_t subCode, int32_t length, const void* data,
                                             int32_t wait)
{
    return m_connection.SendSceneSignalToChair(target, subCode, length, data, wait);
}

int32_t CCardGameApp::SendSceneSignalToAll(int32_t subCode, int32_t length, const void* data, int32_t wait)
{
    return m_connection.SendSceneSignalToAll(subCode, length, data, wait);
}

int32_t CCardGameApp::SendStartGame(std::string& error)
{
    return m_connection.SendStartGame(error) ? 1 : 0;
}

// ---- chat, timers, windows -----------------------------------------------------------------------

void CCardGameApp::AppendLinkedChatText(const char* text)
{
    // The scene's own linked line (the screenshot's folder): the chat may open its file link.
    CGameFrameWnd* frame = GetGameFrame();
    CChatView* chat = frame ? dynamic_cast<CChatView*>(frame->GetChatView()) : nullptr;
    if (chat && chat->m_hWnd && text) chat->AppendOwnLinkedText(text);
}

void CCardGameApp::ClearChat()
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameChatView* chat = frame ? frame->GetChatView() : nullptr;
    if (chat && chat->m_hWnd) chat->SendMessage(WM_CHAT_CLEAR, 0, 0);
}

HWND CCardGameApp::TableViewWindow()
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameTableView* table = frame ? frame->GetTableView() : nullptr;
    return table && ::IsWindow(table->m_hWnd) ? table->m_hWnd : nullptr;
}

void CCardGameApp::StartTableClock()
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameTableView* table = frame ? frame->GetTableView() : nullptr;
    if (!table || !::IsWindow(table->m_hWnd)) {
        ZelLog::Printf("table clock not started: no table view");
        return;
    }
    if (table->StartClock()) ZelLog::Printf("table clock started");
    else ZelLog::Printf("table clock not started: no timer");
}

void CCardGameApp::StopTableClock()
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameTableView* table = frame ? frame->GetTableView() : nullptr;
    if (!table || !IsTableClockRunning()) return;
    table->StopClock();
    ZelLog::Printf("table clock stopped");
}

void CCardGameApp::SetTableTimer(uint32_t id, uint32_t ms)
{
    HWND table = TableViewWindow();
    // Id 0 is the engine's frame timer on the same window.
    if (!table || id == 0) {
        ZelLog::Printf("table timer %u not started", id);
        return;
    }
    ::SetTimer(table, id, ms, nullptr);
}

void CCardGameApp::KillTableTimer(uint32_t id)
{
    if (HWND table = TableViewWindow()) {
        if (id != 0) ::KillTimer(table, id);
    }
}

void CCardGameApp::FlashMainWindow()
{
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (main && ::GetForegroundWindow() != main) ::FlashWindow(main, TRUE);
}

void CCardGameApp::BringMainWindowToFront()
{
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (!main) return;
    // Topmost and at once not topmost again: the window comes in front of the hall.
    ::SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CCardGameApp::ShowClosingBox(const char* text, int32_t seconds)
{
    // The framework's modeless box closes the main window as it goes.
    ShowMessageBoxModeless(text ? text : "", kOk, kCancel, seconds, 65, 0, 0, 0, 0);
}

void CCardGameApp::EndAfterBrokenConnection()
{
    if (m_ending) return;
    m_ending = true;
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    ZelLog::Printf("the server says the connection was broken: the program ends");
    SendExitReport(main);
    ::MessageBoxA(main, kBrokenConnectionText, CGameApp::GetProgramName().c_str(), MB_OK | MB_ICONINFORMATION);
    m_endTimer = ::SetTimer(nullptr, 0, 0, EndTimerProc);
    if (!m_endTimer && main && ::IsWindow(main)) ::PostMessageA(main, WM_CLOSE, 0, 0);
}

void CALLBACK CCardGameApp::EndTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    CCardGameApp* app = GetCardGameApp();
    if (!app || id != app->m_endTimer) return;
    app->m_endTimer = 0;
    if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
}

bool CCardGameApp::SaveDesktopJpeg(const std::string& path)
{
    // The screenshots' folder (temp\ beside the program) is made the first time one is saved.
    char folder[MAX_PATH];
    GetPathParts(path.c_str(), kPathDrive | kPathDir, folder, sizeof folder);
    if (folder[0] && GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(folder, nullptr)) {
        ZelLog::Printf("the screenshot folder %s could not be made (error %lu)", folder, GetLastError());
    }
    return JpegFile::SaveDesktop(path.c_str(), kScreenshotQuality);
}

void CCardGameApp::GetLocalTime(int32_t out[6])
{
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    out[0] = t.wYear;
    out[1] = t.wMonth;
    out[2] = t.wDay;
    out[3] = t.wHour;
    out[4] = t.wMinute;
    out[5] = t.wSecond;
}
