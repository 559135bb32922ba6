#include "framework/win32/notifysink.h"

#include <cstring>
#include <string>

#include "framework/halllink.h"
#include "framework/notifyrecords.h"
#include "framework/win32/chatview.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/playerview.h"
#include "zel/zellog.h"

namespace {

const char kOk[] = "确定";
const char kCancel[] = "取消";

CGameChatView* Chat()
{
    CGameFrameWnd* f = GetGameFrame();
    return f ? f->GetChatView() : nullptr;
}

CGamePlayerView* Players()
{
    CGameFrameWnd* f = GetGameFrame();
    return f ? f->GetPlayerView() : nullptr;
}

CGameTableView* Table()
{
    CGameFrameWnd* f = GetGameFrame();
    return f ? f->GetTableView() : nullptr;
}

// The framework's boxes appear only while the thread has a main window; when one goes away the
// main window closes.
void Box(const std::string& text, int seconds, int extraHeight)
{
    CGameApp* app = GetGameApp();
    CWinThread* thread = AfxGetThread();
    if (!thread || !thread->m_pMainWnd) {
        ZelLog::Printf("box not shown, no main window: %s", text.c_str());
        return;
    }
    ZelLog::Printf("box: %s", text.c_str());
    app->ShowMessageBoxModeless(text.c_str(), kOk, kCancel, seconds, 65, extraHeight, 0, 0, 0);
}

int32_t UserAt(const uint8_t* data, int32_t length, size_t offset)
{
    return RecordReader(data, static_cast<size_t>(length)).IntOr(offset, 0);
}

}  // namespace

namespace {
// By NoticeLogKind.
const char* const kLogKindNames[] = {
    "notifications of codes no handler takes",
    "notifications too short to read",
    "notifications handed on",
    "notifications refused",
    "scene signals taken",
    "scene signals refused",
    "notifications kept for the table",
};
}  // namespace

CGameNotifySink::CGameNotifySink()
    : m_LogBudget([](const std::string& line) { ZelLog::Printf("%s", line.c_str()); })
{
}

CGameNotifySink::~CGameNotifySink()
{
    m_LogBudget.Flush();
}

bool CGameNotifySink::LogAllows(NoticeLogKind kind)
{
    return m_LogBudget.Admit(kind, kLogKindNames[kind], GetTickCount());
}

int CGameNotifySink::OnNotify(int32_t code, const uint8_t* data, int32_t length)
{
    const NotifyRow* row = FindNotifyRow(code);
    if (!row) {
        if (LogAllows(kLogUnknownNotice)) ZelLog::Printf("notification %d of %d bytes", code, length);
        return 0;
    }
    if (!data || length < row->minimum) {
        if (!LogAllows(kLogDroppedNotice)) return 0;
        if (!data)
            ZelLog::Printf("notification %d dropped: it came without a record, and %s needs one", code, row->name);
        else
            ZelLog::Printf("notification %d of %d bytes dropped: %s reads %d", code, length, row->name, row->minimum);
        return 0;
    }
    if (LogAllows(kLogHandledNotice)) ZelLog::Printf("notification %d of %d bytes to %s", code, length, row->name);
    switch (row->handler) {
    case NotifyHandler::ScoreUpdate: return OnScoreUpdate(data, length);
    case NotifyHandler::PlayerQuit: return OnPlayerQuit(data, length);
    case NotifyHandler::Chat: return OnChat(data, length);
    case NotifyHandler::SystemMessage: return OnSystemMessage(data, length);
    case NotifyHandler::CallPlayer: return OnCallPlayer(data, length);
    case NotifyHandler::PassToHall: return OnPassToHall(data, length);
    case NotifyHandler::LookerLeave: return OnLookerLeave(data, length);
    case NotifyHandler::SilverTooLow: return OnSilverTooLow(data, length);
    case NotifyHandler::ScoreTooLow: return OnScoreTooLow(data, length);
    case NotifyHandler::ScoreTooHigh: return OnScoreTooHigh(data, length);
    case NotifyHandler::UserRoundLimit: return OnUserRoundLimit(data, length);
    case NotifyHandler::TableRoundLimit: return OnTableRoundLimit(data, length);
    case NotifyHandler::OutsideOpenHours: return OnOutsideOpenHours(data, length);
    case NotifyHandler::ServerNotice: return OnServerNotice(data, length);
    case NotifyHandler::ShowResults: return OnShowResults(data, length);
    case NotifyHandler::PlayerEnter: return OnPlayerEnter(data, length);
    case NotifyHandler::PlayerLeave: return OnPlayerLeave(data, length);
    case NotifyHandler::RandomTable: return OnRandomTable(data, length);
    }
    return 0;
}

int CGameNotifySink::OnCallPlayer(const uint8_t* data, int32_t length)
{
    if (CGameChatView* chat = Chat()) chat->OnCallPlayer(data, length);
    CGameApp* app = GetGameApp();
    if (UserAt(data, length, 16) == app->GetUserId()) app->PlayGameSound(29012, 1);
    return 1;
}

int CGameNotifySink::OnChat(const uint8_t* data, int32_t length)
{
    if (CGameChatView* chat = Chat()) chat->OnChat(data, length);
    return 1;
}

int CGameNotifySink::OnSystemMessage(const uint8_t* data, int32_t length)
{
    if (CGameChatView* chat = Chat()) chat->OnSystemMessage(data, length);
    return 1;
}

int CGameNotifySink::OnPlayerQuit(const uint8_t*, int32_t)
{
    CGameApp* app = GetGameApp();
    if (CGameFrameWnd* frame = GetGameFrame()) frame->SetCloseAfterPlayerExit(0);
    if (CGameTableView* table = Table()) table->ResetTable();
    app->ShowWaitText(nullptr, false);
    app->CloseConnection();
    return 1;
}

int CGameNotifySink::OnPassToHall(const uint8_t* data, int32_t length)
{
    CGameApp* app = GetGameApp();
    CGameFrameWnd* frame = GetGameFrame();
    PostMessageA(app->GetHallWnd(), kHallMsgPassValue, reinterpret_cast<WPARAM>(frame ? frame->m_hWnd : nullptr),
                 static_cast<LPARAM>(UserAt(data, length, 0)));
    return 1;
}

int CGameNotifySink::OnLookerLeave(const uint8_t* data, int32_t length)
{
    GameUserInfo* record = GetGameApp()->Users().FindUser(UserAt(data, length, 0));
    if (!record) return 0;
    if (CGameChatView* chat = Chat()) chat->OnLookerLeave(*record);
    if (CGamePlayerView* players = Players()) players->OnLookerLeave(*record);
    else memset(record, 0, sizeof *record);
    return 1;
}

int CGameNotifySink::OnScoreUpdate(const uint8_t* data, int32_t length)
{
    GameUserTables& users = GetGameApp()->Users();
    for (const ScoreItem& item : ReadScoreItems(RecordReader(data, static_cast<size_t>(length)))) {
        GameUserInfo* record = users.FindUser(item.userId);
        if (!record) continue;
        record->score = item.score;
        record->silver = item.silver;
        record->level = item.level;
        memset(record->levelText, 0, sizeof record->levelText);
        memcpy(record->levelText, item.levelText.data(), item.levelText.size());
    }
    if (CGamePlayerView* players = Players()) players->UpdateScores(data, length);
    return 1;
}

int CGameNotifySink::OnSilverTooLow(const uint8_t* data, int32_t length)
{
    Box(EndOfTableText(NotifyHandler::SilverTooLow, GetGameApp()->GetUserName(UserAt(data, length, 0)), 0), 30, 0);
    return 1;
}

int CGameNotifySink::OnScoreTooLow(const uint8_t* data, int32_t length)
{
    Box(EndOfTableText(NotifyHandler::ScoreTooLow, GetGameApp()->GetUserName(UserAt(data, length, 0)), 0), 30, 0);
    return 1;
}

int CGameNotifySink::OnScoreTooHigh(const uint8_t* data, int32_t length)
{
    Box(EndOfTableText(NotifyHandler::ScoreTooHigh, GetGameApp()->GetUserName(UserAt(data, length, 0)), 0), 30, 0);
    return 1;
}

int CGameNotifySink::OnUserRoundLimit(const uint8_t* data, int32_t length)
{
    Box(EndOfTableText(NotifyHandler::UserRoundLimit, GetGameApp()->GetUserName(UserAt(data, length, 0)),
                       UserAt(data, length, 12)),
        30, 0);
    return 1;
}

int CGameNotifySink::OnTableRoundLimit(const uint8_t* data, int32_t length)
{
    Box(EndOfTableText(NotifyHandler::TableRoundLimit, std::string(), UserAt(data, length, 8)), 30, 0);
    return 1;
}

int CGameNotifySink::OnOutsideOpenHours(const uint8_t* data, int32_t length)
{
    OpenHours hours;
    if (!ReadOpenHours(RecordReader(data, static_cast<size_t>(length)), &hours)) return 0;
    Box(OpenHoursText(hours), 60, hours.windows * DpiScaleY(12));
    return 1;
}

int CGameNotifySink::OnServerNotice(const uint8_t* data, int32_t length)
{
    Box(ReadServerNotice(RecordReader(data, static_cast<size_t>(length))), 60, 0);
    return 1;
}

int CGameNotifySink::OnShowResults(const uint8_t* data, int32_t length)
{
    CGameApp* app = GetGameApp();
    app->CloseConnection();
    std::string shown, address;
    ReadShowResults(RecordReader(data, static_cast<size_t>(length)), &shown, &address);
    CWinThread* thread = AfxGetThread();
    if (!thread || !thread->m_pMainWnd) return 1;
    ZelLog::Printf("results box: %s (%s)", shown.c_str(), address.c_str());
    app->ShowLinkMessageBox(shown.c_str(), "查看成绩", "退出", address.c_str(), 1, 60, 65, 0, 0, 0, 0);
    return 1;
}

int CGameNotifySink::OnPlayerEnter(const uint8_t* data, int32_t length)
{
    CGameApp* app = GetGameApp();
    if (app->IsTableClockRunning()) {
        ZelLog::Printf("a player sits down while the game runs: ignored");
        return 0;
    }
    int32_t chair = UserAt(data, length, 16);
    if (chair < 0 || chair >= kMaxPlayers) return 0;
    GameUserInfo& record = app->Users().Player(chair);
    memset(&record, 0, sizeof record);
    app->Users().UserInfoFromWire(record, data);
    app->LoadPortrait(record.portraitId);
    if (CGameChatView* chat = Chat()) chat->OnPlayerEnter(record);
    if (CGamePlayerView* players = Players()) players->AddUserRow(record);
    if (CGameTableView* table = Table()) table->OnPlayerEnter(record);
    return 1;
}

int CGameNotifySink::OnPlayerLeave(const uint8_t* data, int32_t length)
{
    CGameApp* app = GetGameApp();
    if (app->IsTableClockRunning()) {
        ZelLog::Printf("a player leaves while the game runs: ignored");
        return 0;
    }
    PlayerLeaveRecord leave;
    if (!ReadPlayerLeave(RecordReader(data, static_cast<size_t>(length)), &leave)) return 0;
    GameUserInfo* record = app->Users().FindUser(leave.userId);
    if (!record || record->tableNo != leave.tableNo || record->chair != leave.chair) return 0;
    if (CGameChatView* chat = Chat()) chat->OnPlayerLeave(*record);
    if (CGamePlayerView* players = Players()) players->RemoveUserRow(*record);
    if (CGameTableView* table = Table()) table->OnPlayerLeave(*record);
    if (app->IsLooker() && app->GetChairNo() == leave.chair)
        Box(LookerEndText(app->GetChairDisplayName(leave.chair)), 30, 0);
    memset(record, 0, sizeof *record);
    return 1;
}

int CGameNotifySink::OnRandomTable(const uint8_t* data, int32_t length)
{
    CGameApp* app = GetGameApp();
    if (!app->ApplyRandomTable(data, static_cast<size_t>(length))) return 0;
    app->ReloadPlayerPortraits();
    if (CGameChatView* chat = Chat()) chat->OnRandomTable();
    if (CGamePlayerView* players = Players()) players->RebuildPlayerRows();
    if (CGameTableView* table = Table()) table->OnRandomTable();
    RecordReader rest = RandomTableGameData(RecordReader(data, static_cast<size_t>(length)));
    OnRandomTableData(rest.At(0), static_cast<int32_t>(rest.Length()));
    return 1;
}

int CGameNotifySink::OnRandomTableData(const uint8_t*, int32_t)
{
    return 0;
}
