#include "game/win32/placeholderpanes.h"

#include <richedit.h>

#include <cstdlib>
#include <string>

#include "framework/recordreader.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

IMPLEMENT_DYNCREATE(CAdvertBetView, CGameFormView)
IMPLEMENT_DYNCREATE(CPlayerView, CGamePlayerView)
IMPLEMENT_DYNCREATE(CChatView, CGameChatView)
IMPLEMENT_DYNCREATE(CChatView2, CGameFormView)

// ---- score board -----------------------------------------------------------------------------------

CAdvertBetView::CAdvertBetView() : CGameFormView(IDD_SCORE_BOARD) {}

LRESULT CAdvertBetView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TABLE_ENTERED) {
        // The advert page's address, a heap copy the frame posted: this pane frees it.
        char* address = reinterpret_cast<char*>(wParam);
        if (!TakePostedBlock(address)) {
            ZelLog::Printf("score board: an advert address that the frame did not post dropped");
            return 0;
        }
        ZelLog::Printf("score board: advert page %s", address);
        free(address);
        return 0;
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}

// ---- player list -------------------------------------------------------------------------------------

CPlayerView::CPlayerView() : CGamePlayerView(IDD_PLAYER_VIEW) {}

void CPlayerView::OnLookerEnter(const GameUserInfo& record)
{
    ZelLog::Printf("player list: looker %d enters", record.userId);
    CGamePlayerView::OnLookerEnter(record);
}

void CPlayerView::OnLookerLeave(GameUserInfo& record)
{
    ZelLog::Printf("player list: looker %d leaves", record.userId);
    CGamePlayerView::OnLookerLeave(record);
}

void CPlayerView::AddUserRow(const GameUserInfo& record)
{
    ZelLog::Printf("player list: row of %d (%s)", record.userId, record.name);
}

void CPlayerView::RemoveUserRow(const GameUserInfo& record)
{
    ZelLog::Printf("player list: row of %d removed", record.userId);
}

void CPlayerView::UpdateScores(const uint8_t*, int32_t)
{
    const GameUserTables& users = GetGameApp()->Users();
    for (int chair = 0; chair < kMaxPlayers; ++chair) {
        const GameUserInfo& p = users.Player(chair);
        if (p.userId)
            ZelLog::Printf("player list: %d score %d silver %d level %d %s", p.userId, p.score, p.silver, p.level,
                           p.levelText);
    }
}

void CPlayerView::RebuildPlayerRows()
{
    ZelLog::Printf("player list: rows rebuilt for table %d", GetGameApp()->GetTableNo());
}

// ---- chat ----------------------------------------------------------------------------------------------

CChatView::CChatView() : CGameChatView(IDD_GAME_CHAT_VIEW) {}

void CChatView::OnInitialUpdate()
{
    CGameChatView::OnInitialUpdate();
    SIZE none = {0, 0};
    SetScrollSizes(MM_TEXT, none);
}

void CChatView::Append(const char* what, const char* text)
{
    ZelLog::Printf("chat %s: %s", what, text ? text : "");
    HWND edit = GetDlgItem(IDC_GAME_CHAT_TEXT);
    if (!edit || !text) return;
    int end = GetWindowTextLengthA(edit);
    ::SendMessageA(edit, EM_SETSEL, end, end);
    ::SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    ::SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

void CChatView::AppendLinkedText(const char* text)
{
    Append("notice", text);
}

void CChatView::OnLookerEnter(const GameUserInfo& record)
{
    Append("looker enters", record.name);
}

void CChatView::OnLookerLeave(const GameUserInfo& record)
{
    Append("looker leaves", record.name);
}

void CChatView::OnChat(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    std::string line = GetGameApp()->GetUserName(r.IntOr(0, 0)) + ": " + r.Text(48, 62);
    Append("line", line.c_str());
}

void CChatView::OnSystemMessage(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    Append("system message", r.Text(36, 1024).c_str());
}

void CChatView::OnCallPlayer(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    CGameApp* app = GetGameApp();
    std::string line = app->GetUserName(r.IntOr(0, 0)) + " calls " + app->GetUserName(r.IntOr(16, 0));
    Append("call", line.c_str());
}

void CChatView::OnPlayerEnter(const GameUserInfo& record)
{
    Append("player enters", record.name);
}

void CChatView::OnPlayerLeave(const GameUserInfo& record)
{
    Append("player leaves", record.name);
}

void CChatView::OnRandomTable()
{
    Append("random table", std::to_string(GetGameApp()->GetTableNo() + 1).c_str());
}

LRESULT CChatView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        CGameChatView::WindowProc(message, wParam, lParam);
        if (HWND edit = GetDlgItem(IDC_GAME_CHAT_TEXT)) ::MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    case WM_CHAT_APPEND_TEXT: Append("text", reinterpret_cast<const char*>(wParam)); return 0;
    case WM_TABLE_ENTERED: {
        CGameApp* app = GetGameApp();
        std::string welcome = " 欢迎来到" + app->GetAreaName() + " " + app->GetRoomName();
        Append("welcome", welcome.c_str());
        // The welcome fetches the game's notice.
        if (CGameFrameWnd* frame = GetGameFrame()) frame->StartNoticeDownload();
        return 0;
    }
    }
    return CGameChatView::WindowProc(message, wParam, lParam);
}

// ---- the chat's stand-in ---------------------------------------------------------------------------------

CChatView2::CChatView2() : CGameFormView(IDD_CHAT_PLACEHOLDER) {}
