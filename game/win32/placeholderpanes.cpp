/*
 * Implements four panes that can be created at run time: a score board, a player list, a chat and
 * an empty form. The player-list and chat overrides write what they are told to the log and then
 * pass the same arguments to their framework base class, which does the real work.
 * WM_TABLE_ENTERED is handled differently by each pane: the score board takes ownership of a heap
 * string in wParam, while the chat only logs a greeting and lets the message travel on.
 */
#include "game/win32/placeholderpanes.h"

#include <cstdlib>
#include <string>

#include "framework/recordreader.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

// The second argument has to name the class each pane really derives from, since it sets the
// parent in the run-time class chain.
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
        // The pointer arrives as a plain message number, so it has to be claimed before it is read
        // or freed. A value that is not accepted is only reported; freeing it would hand the heap
        // memory this pane does not own.
        if (!TakePostedBlock(address)) {
            ZelLog::Printf("score board: an advert address that the frame did not post dropped");
            return 0;
        }
        ZelLog::Printf("score board: advert page %s", address);
        free(address);
        // The message ends here on both paths, so the base class does not see WM_TABLE_ENTERED for
        // this pane.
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
    // Logged first because the base class receives the record by non-const reference and could
    // change it.
    ZelLog::Printf("player list: looker %d leaves", record.userId);
    CGamePlayerView::OnLookerLeave(record);
}

void CPlayerView::AddUserRow(const GameUserInfo& record)
{
    // A record with user id 0 gets no log line but still goes to the base class.
    if (record.userId) ZelLog::Printf("player list: row of %d (%s)", record.userId, record.name);
    CGamePlayerView::AddUserRow(record);
}

void CPlayerView::RemoveUserRow(const GameUserInfo& record)
{
    ZelLog::Printf("player list: row of %d removed", record.userId);
    CGamePlayerView::RemoveUserRow(record);
}

// Logs one line for each occupied chair; a user id of 0 marks a chair to skip. The lines are
// written before the base class gets the record, so they show the user tables as they stand on
// entry.
void CPlayerView::UpdateScores(const uint8_t* record, int32_t length)
{
    const GameUserTables& users = GetGameApp()->Users();
    for (int chair = 0; chair < kMaxPlayers; ++chair) {
        const GameUserInfo& p = users.Player(chair);
        if (p.userId)
            ZelLog::Printf("player list: %d score %d silver %d level %d %s", p.userId, p.score, p.silver, p.level,
                           p.levelText);
    }
    CGamePlayerView::UpdateScores(record, length);
}

void CPlayerView::RebuildPlayerRows()
{
    ZelLog::Printf("player list: rows rebuilt for table %d", GetGameApp()->GetTableNo());
    CGamePlayerView::RebuildPlayerRows();
}

// ---- chat ----------------------------------------------------------------------------------------------

CChatView::CChatView() : CGameChatView(IDD_GAME_CHAT_VIEW) {}

void CChatView::Log(const char* what, const std::string& text)
{
    ZelLog::Printf("chat %s: %s", what, text.c_str());
}

void CChatView::AppendLinkedText(const char* text)
{
    // A null text is logged as an empty one, because a std::string must not be built from a null
    // pointer. The base class still receives the original pointer.
    Log("notice", text ? text : "");
    CGameChatView::AppendLinkedText(text);
}

void CChatView::OnLookerEnter(const GameUserInfo& record)
{
    Log("looker enters", record.name);
    CGameChatView::OnLookerEnter(record);
}

void CChatView::OnLookerLeave(const GameUserInfo& record)
{
    Log("looker leaves", record.name);
    CGameChatView::OnLookerLeave(record);
}

void CChatView::OnChat(const uint8_t* record, int32_t length)
{
    // The log line is put together from the raw record: the speaker's user id at offset 0, turned
    // into a name by the application, and the text at offset 48.
    RecordReader r(record, static_cast<size_t>(length));
    Log("line", GetGameApp()->GetUserName(r.IntOr(0, 0)) + ": " + r.Text(48, 62));
    CGameChatView::OnChat(record, length);
}

void CChatView::OnSystemMessage(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    Log("system message", r.Text(36, 1024));
    CGameChatView::OnSystemMessage(record, length);
}

void CChatView::OnCallPlayer(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    CGameApp* app = GetGameApp();
    // The caller's id is read at offset 0 and the called player's at offset 16.
    Log("call", app->GetUserName(r.IntOr(0, 0)) + " calls " + app->GetUserName(r.IntOr(16, 0)));
    CGameChatView::OnCallPlayer(record, length);
}

void CChatView::OnPlayerEnter(const GameUserInfo& record)
{
    Log("player enters", record.name);
    CGameChatView::OnPlayerEnter(record);
}

void CChatView::OnPlayerLeave(const GameUserInfo& record)
{
    Log("player leaves", record.name);
    CGameChatView::OnPlayerLeave(record);
}

void CChatView::OnRandomTable()
{
    // Table numbers count from 0 inside the program and from 1 in this line, so table 0 is logged
    // as "1".
    Log("random table", std::to_string(GetGameApp()->GetTableNo() + 1));
    CGameChatView::OnRandomTable();
}

LRESULT CChatView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only logs the greeting. There is no return here, so the base class handles the message as
    // well.
    if (message == WM_TABLE_ENTERED) {
        CGameApp* app = GetGameApp();
        Log("welcome", " 欢迎来到" + app->GetAreaName() + " " + app->GetRoomName());
    }
    return CGameChatView::WindowProc(message, wParam, lParam);
}

// ---- the chat's stand-in ---------------------------------------------------------------------------------

CChatView2::CChatView2() : CGameFormView(IDD_CHAT_PLACEHOLDER) {}
