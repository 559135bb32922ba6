#include "game/win32/mainframe.h"

#include <richedit.h>

#include <string>

#include "framework/recordreader.h"
#include "game/win32/cardgameapp.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

IMPLEMENT_DYNCREATE(CTableView, CQZGameTableView)
IMPLEMENT_DYNCREATE(CChatPane, CGameChatView)
IMPLEMENT_DYNCREATE(CMainFrame, CGameFrameWnd)

namespace {
const int kChatHeight = 120;
const UINT kChatPaneId = AFX_IDW_PANE_FIRST + 1;
}  // namespace

// ---- table view ------------------------------------------------------------------------------------

void CTableView::OnPlayerEnter(const GameUserInfo& record)
{
    ZelLog::Printf("table view: player %d sits down at chair %d", record.userId, record.chair);
}

void CTableView::OnPlayerLeave(const GameUserInfo& record)
{
    ZelLog::Printf("table view: player %d leaves chair %d", record.userId, record.chair);
}

void CTableView::OnRandomTable()
{
    ZelLog::Printf("table view: random table %d", GetGameApp()->GetTableNo());
}

void CTableView::ResetTable()
{
    ZelLog::Printf("table view: reset");
    StopClock();
}

LRESULT CTableView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = CQZGameTableView::WindowProc(message, wParam, lParam);
    // A game that the enter reply says is in progress runs at the table from now on.
    if (message == WM_TABLE_ENTERED && GetGameApp()->IsResumingGame() && !m_ClockTimerId) {
        StartClock();
        ZelLog::Printf("table clock started");
    }
    return r;
}

// ---- chat pane ---------------------------------------------------------------------------------------

void CChatPane::OnInitialUpdate()
{
    CGameChatView::OnInitialUpdate();
    SIZE none = {0, 0};
    SetScrollSizes(MM_TEXT, none);
}

void CChatPane::Append(const char* what, const char* text)
{
    ZelLog::Printf("chat %s: %s", what, text ? text : "");
    HWND edit = GetDlgItem(IDC_CHAT_TEXT_CONTROL);
    if (!edit || !text) return;
    int end = GetWindowTextLengthA(edit);
    ::SendMessageA(edit, EM_SETSEL, end, end);
    ::SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    ::SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

void CChatPane::AppendLinkedText(const char* text)
{
    Append("notice", text);
}

void CChatPane::OnLookerEnter(const GameUserInfo& record)
{
    Append("looker enters", record.name);
}

void CChatPane::OnLookerLeave(const GameUserInfo& record)
{
    Append("looker leaves", record.name);
}

void CChatPane::OnChat(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    std::string line = GetGameApp()->GetUserName(r.IntOr(0, 0)) + ": " + r.Text(48, 62);
    Append("line", line.c_str());
}

void CChatPane::OnSystemMessage(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    Append("system message", r.Text(36, 1024).c_str());
}

void CChatPane::OnCallPlayer(const uint8_t* record, int32_t length)
{
    RecordReader r(record, static_cast<size_t>(length));
    CGameApp* app = GetGameApp();
    std::string line = app->GetUserName(r.IntOr(0, 0)) + " calls " + app->GetUserName(r.IntOr(16, 0));
    Append("call", line.c_str());
}

void CChatPane::OnPlayerEnter(const GameUserInfo& record)
{
    Append("player enters", record.name);
}

void CChatPane::OnPlayerLeave(const GameUserInfo& record)
{
    Append("player leaves", record.name);
}

void CChatPane::OnRandomTable()
{
    Append("random table", std::to_string(GetGameApp()->GetTableNo() + 1).c_str());
}

LRESULT CChatPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        CGameChatView::WindowProc(message, wParam, lParam);
        if (HWND edit = GetDlgItem(IDC_CHAT_TEXT_CONTROL))
            ::MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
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

// ---- player list ---------------------------------------------------------------------------------------

void CPlayerList::OnLookerEnter(const GameUserInfo& record)
{
    ZelLog::Printf("player list: looker %d enters", record.userId);
    CGamePlayerView::OnLookerEnter(record);
}

void CPlayerList::OnLookerLeave(GameUserInfo& record)
{
    ZelLog::Printf("player list: looker %d leaves", record.userId);
    CGamePlayerView::OnLookerLeave(record);
}

void CPlayerList::AddUserRow(const GameUserInfo& record)
{
    ZelLog::Printf("player list: row of %d (%s)", record.userId, record.name);
}

void CPlayerList::RemoveUserRow(const GameUserInfo& record)
{
    ZelLog::Printf("player list: row of %d removed", record.userId);
}

void CPlayerList::UpdateScores(const uint8_t*, int32_t length)
{
    const GameUserTables& users = GetGameApp()->Users();
    for (int chair = 0; chair < kMaxPlayers; ++chair) {
        const GameUserInfo& p = users.Player(chair);
        if (p.userId)
            ZelLog::Printf("player list: %d score %d silver %d level %d %s", p.userId, p.score, p.silver, p.level,
                           p.levelText);
    }
}

void CPlayerList::RebuildPlayerRows()
{
    ZelLog::Printf("player list: rows rebuilt for table %d", GetGameApp()->GetTableNo());
}

// ---- main frame ------------------------------------------------------------------------------------------

CMainFrame::CMainFrame() : m_table(nullptr), m_chat(nullptr) {}

BOOL CMainFrame::OnCreateClient(CREATESTRUCTA*, CCreateContext* context)
{
    if (!context) return FALSE;
    m_table = dynamic_cast<CTableView*>(CreateView(context, AFX_IDW_PANE_FIRST));
    if (!m_table) return FALSE;
    CCreateContext chatContext = *context;
    chatContext.m_pNewViewClass = RUNTIME_CLASS(CChatPane);
    m_chat = dynamic_cast<CChatPane*>(CreateView(&chatContext, kChatPaneId));
    if (!m_chat) ZelLog::Printf("the chat pane could not be created");
    m_table->SetEarlyScreenInit(1);
    if (KestrixSystem* scene = GetCardGameApp()->GetScene()) m_table->AttachEngine(scene);
    SetActiveView(m_table);
    return TRUE;
}

void CMainFrame::RecalcLayout()
{
    RECT client;
    GetClientRect(&client);
    int chat = m_chat && m_chat->m_hWnd ? kChatHeight : 0;
    if (chat > client.bottom / 2) chat = client.bottom / 2;
    if (m_table && m_table->m_hWnd) ::MoveWindow(m_table->m_hWnd, 0, 0, client.right, client.bottom - chat, TRUE);
    if (chat) ::MoveWindow(m_chat->m_hWnd, 0, client.bottom - chat, client.right, chat, TRUE);
}

void CMainFrame::OnHallData13(const uint8_t*, size_t length)
{
    ZelLog::Printf("hall block type 13 of %u bytes", static_cast<unsigned>(length));
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED:
        if (m_chat && m_chat->m_hWnd) m_chat->SendMessage(WM_TABLE_ENTERED);
        if (m_table && m_table->m_hWnd) m_table->SendMessage(WM_TABLE_ENTERED);
        return 0;
    case WM_HALL_GAME_BLOCK: {
        const void* block = reinterpret_cast<const void*>(wParam);
        if (!TakePostedBlock(block)) {
            ZelLog::Printf("hall game block message with a foreign block dropped");
            return 0;
        }
        ZelLog::Printf("main frame: the hall's game block of %ld bytes", static_cast<long>(lParam));
        return 0;
    }
    }
    return CGameFrameWnd::WindowProc(message, wParam, lParam);
}
