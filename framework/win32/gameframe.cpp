#include "framework/win32/gameframe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/halllink.h"
#include "framework/noticetext.h"
#include "framework/win32/chatview.h"
#include "framework/win32/commthread.h"
#include "framework/win32/formview.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/noticedownload.h"
#include "framework/win32/notifysink.h"
#include "framework/win32/playerview.h"
#include "framework/win32/skinconfig.h"
#include "framework/win32/skinlib.h"
#include "framework/win32/webpage.h"
#include "zel/win32/zelconnection.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

IMPLEMENT_DYNCREATE(CGameFrameWnd, CFrameWnd)

namespace {
const char kOk[] = "确定";
const char kCancel[] = "取消";
const int kSkinCommandPage = 20000;
const int kSkinCommandFirst = 20001;
const int kSkinCommandLast = 20064;
}  // namespace

CGameFrameWnd* GetGameFrame()
{
    CGameApp* app = GetGameApp();
    return app ? dynamic_cast<CGameFrameWnd*>(app->m_pMainWnd) : nullptr;
}

CGameFrameWnd::CGameFrameWnd()
    : m_HallTimer(0), m_NoticeTimer(0), m_CloseTimer(0), m_StatsTimer(0), m_EnterFailTimer(0),
      m_CloseAfterPlayerExit(1), m_Closing(false), m_Disconnected(false)
{
}

CGameFrameWnd::~CGameFrameWnd()
{
    for (NoticeDownloadBlock* b : m_NoticeBlocks) ReleaseNoticeBlock(b);
    m_NoticeBlocks.clear();
}

// ---- hooks -----------------------------------------------------------------------------------------

CWnd* CGameFrameWnd::GetDialogBar()
{
    return nullptr;
}
CGameTableView* CGameFrameWnd::GetTableView()
{
    return nullptr;
}
CGameChatView* CGameFrameWnd::GetChatView()
{
    return nullptr;
}
CGamePlayerView* CGameFrameWnd::GetPlayerView()
{
    return nullptr;
}
void CGameFrameWnd::OnHallData13(const uint8_t*, size_t) {}
void CGameFrameWnd::OnSkinChanged() {}

void CGameFrameWnd::StartStatsTimer(int seconds)
{
    KillFrameTimer(m_StatsTimer);
    if (seconds > 0) m_StatsTimer = SetTimer(kFrameStatsTimer, static_cast<UINT>(seconds) * 1000u);
}

void CGameFrameWnd::StartDefaultStatsTimer()
{
    StartStatsTimer(60);
}

bool CGameFrameWnd::ConfirmExit()
{
    CGameApp* app = GetGameApp();
    int seconds = 5;
    if (ExitQuestionFor(app->IsLeaveInGameForbidden()) == ExitQuestion::Refuse) {
        app->ShowMessageBox(kExitRefusedText, kOk, kCancel, &seconds, 0, 0, 0, 0, 0);
        return false;
    }
    return app->ShowMessageBox(kExitDeductionText, kOk, kCancel, &seconds, 33, 0, 0, 0, 0) != 2;
}

void CGameFrameWnd::OnPlayerExit(const HallPlayerExit& record)
{
    char text[160];
    snprintf(text, sizeof text, "%s已经退出,游戏结束。", GetGameApp()->GetChairDisplayName(record.chair).c_str());
    GetGameApp()->ShowWaitTextFor(text, 3);
    KillFrameTimer(m_CloseTimer);
    m_CloseTimer = SetTimer(kFrameCloseTimer, 3000);
}

void CGameFrameWnd::OnDisconnect()
{
    // The close and the error notice may both come: the user is told once.
    if (m_Disconnected) return;
    m_Disconnected = true;
    CGameApp* app = GetGameApp();
    int running = app->IsTableClockRunning();
    app->SetInGame(running ? 1 : 0);
    app->CloseConnection();
    std::string text = "与服务器连接断开。";
    int extraHeight = 0;
    if (running && !app->IsLooker()) {
        char line[320];
        snprintf(line, sizeof line, "断线了！请尽快重入房间续玩。\r\n\r\n您的位置【%s_%s】。",
                 app->GetAreaName().c_str(), app->GetRoomName().c_str());
        text = line;
        extraHeight = 16;
    }
    ZelLog::Printf("%s", text.c_str());
    if (CGameTableView* table = GetTableView()) table->ResetTable();
    if (app->m_pMainWnd) app->ShowMessageBoxModeless(text.c_str(), kOk, kCancel, 30, 65, extraHeight, 0, 0, 0);
}

// ---- creation and destruction ------------------------------------------------------------------------

BOOL CGameFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    BOOL r = CFrameWnd::PreCreateWindow(cs);
    cs.style &= ~FWS_ADDTOTITLE;  // the game sets the caption from the hall's title
    return r;
}

void CGameFrameWnd::ActivateFrame(int cmdShow)
{
    ::SetMenu(m_hWnd, nullptr);
    CFrameWnd::ActivateFrame(cmdShow);
}

int CGameFrameWnd::OnCreate(CREATESTRUCTA* cs)
{
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    int skinned = SkinLibrary::SkinFrame(m_hWnd, 128);
    ZelLog::Printf("frame created (skin library frame call %d)", skinned);
    m_HallTimer = SetTimer(kFrameHallTimer, 1000);
    return 0;
}

void CGameFrameWnd::KillFrameTimer(UINT_PTR& id)
{
    if (id) {
        KillTimer(id);
        id = 0;
    }
}

void CGameFrameWnd::OnDestroy()
{
    KillFrameTimer(m_HallTimer);
    KillFrameTimer(m_NoticeTimer);
    KillFrameTimer(m_CloseTimer);
    KillFrameTimer(m_StatsTimer);
    KillFrameTimer(m_EnterFailTimer);
    // Downloads still running keep their own reference; the frame lets go of its own.
    for (NoticeDownloadBlock* b : m_NoticeBlocks) ReleaseNoticeBlock(b);
    m_NoticeBlocks.clear();
    CFrameWnd::OnDestroy();
}

// ---- closing -------------------------------------------------------------------------------------------

void CGameFrameWnd::OnClose()
{
    // A box of the close path runs a message loop of its own: a second close meanwhile waits.
    if (m_Closing) return;
    m_Closing = true;
    CGameApp* app = GetGameApp();
    CGameConnection* connection = app->GetConnection();
    CloseFacts facts = {app->IsLooker() != 0, app->IsRandomSeatRoom(), false, false, false};
    CloseStep step = CloseStep::Begin;
    for (;;) {
        step = NextCloseStep(step, facts);
        if (step == CloseStep::AskRunning) {
            facts.gameRunning = connection && connection->IsGameRunning();
        } else if (step == CloseStep::ConfirmExit) {
            facts.confirmed = ConfirmExit();
        } else if (step == CloseStep::LeaveRandom) {
            std::string text;
            facts.leaveRefused = connection && connection->LeaveRandomTable(text, app->GetUserId(), app->GetChairNo());
            if (facts.leaveRefused) {
                int seconds = 5;
                app->ShowMessageBox(text.c_str(), kOk, kCancel, &seconds, 0, 0, 0, 0, 0);
            }
        } else if (step == CloseStep::Leave) {
            if (connection) connection->LeaveTable(app->GetUserId(), app->GetChairNo());
        } else {
            break;
        }
    }
    m_Closing = false;
    if (step == CloseStep::StayOpen) {
        ZelLog::Printf("the window stays open");
        return;
    }
    app->SendExitReport(m_hWnd);
    app->StopCommThread();
    CFrameWnd::OnClose();
}

// ---- timers ----------------------------------------------------------------------------------------------

void CGameFrameWnd::OnTimer(UINT_PTR id)
{
    CGameApp* app = GetGameApp();
    switch (id) {
    case kFrameHallTimer:
        if (!IsWindow(app->GetHallWnd())) {
            ZelLog::Printf("the hall window is gone: quitting");
            KillFrameTimer(m_HallTimer);
            PostQuitMessage(0);
        }
        break;
    case kFrameNoticeTimer: StartNoticeDownload(); break;
    case kFrameCloseTimer:
        KillFrameTimer(m_CloseTimer);
        if (m_CloseAfterPlayerExit && app->m_pMainWnd) PostMessage(WM_CLOSE);
        break;
    case kFrameSkinTimer:
        KillTimer(kFrameSkinTimer);
        ApplyPendingSkin();
        break;
    case kFrameStatsTimer:
        if (CGameConnection* c = app->GetConnection()) c->ReportNetStats();
        break;
    case kFrameEnterFailTimer:
        // The failed enter's text has been shown for three seconds: the frame closes.
        KillFrameTimer(m_EnterFailTimer);
        PostMessage(WM_CLOSE);
        break;
    }
}

// ---- the hall's blocks -----------------------------------------------------------------------------------

void CGameFrameWnd::OnCopyData(HWND sender, const COPYDATASTRUCT* data)
{
    CGameApp* app = GetGameApp();
    if (data && data->dwData == kHallDataEnter && m_Enter.DataAccepted()) {
        ZelLog::Printf("a second enter data dropped: the table is entered once");
        return;
    }
    std::vector<uint8_t> plain;
    if (!app->DecryptHallCopyData(sender, data, plain)) return;
    switch (data->dwData) {
    case kHallDataEnter:
        if (m_Enter.TakeEnterData(app->ApplyEnterData(plain.data(), plain.size()))) PostMessage(WM_FRAME_ENTER_DATA_OK);
        break;
    case kHallDataLooker:
        if (GameUserInfo* r = app->AddLooker(plain.data(), plain.size())) {
            ZelLog::Printf("looker %d arrives", r->userId);
            if (CGamePlayerView* players = GetPlayerView()) players->OnLookerEnter(*r);
            if (CGameChatView* chat = GetChatView()) chat->OnLookerEnter(*r);
        }
        break;
    case kHallDataPlayerLeft: {
        HallPlayerExit exit;
        if (!AcceptHallPlayerExit(RecordReader(plain.data(), plain.size()), m_CloseAfterPlayerExit != 0,
                                  app->GetTableNo(), app->CommandLine().hallWnd, &exit)) {
            ZelLog::Printf("the hall's player exit ignored");
            break;
        }
        ZelLog::Printf("player %d chair %d left through the hall", exit.userId, exit.chair);
        if (!app->IsLooker())
            if (CGameConnection* c = app->GetConnection()) c->LeaveTable(exit.userId, exit.chair);
        if (CGameTableView* table = GetTableView()) table->ResetTable();
        OnPlayerExit(exit);
        break;
    }
    case kHallDataGame7:
        // Sent, so the block is still ours afterwards; the receiver takes it as registered.
        RegisterPostedBlock(plain.data());
        SendMessage(WM_HALL_GAME_BLOCK, reinterpret_cast<WPARAM>(plain.data()), static_cast<LPARAM>(plain.size()));
        TakePostedBlock(plain.data());
        ZelLog::Printf("hall block type 7 of %u bytes", static_cast<unsigned>(plain.size()));
        break;
    case kHallDataGame13: OnHallData13(plain.data(), plain.size()); break;
    default:
        ZelLog::Printf("hall block type %u of %u bytes", static_cast<unsigned>(data->dwData),
                       static_cast<unsigned>(plain.size()));
        break;
    }
}

// ---- enter sequence ----------------------------------------------------------------------------------------

void CGameFrameWnd::OnEnterDataOk()
{
    if (!m_Enter.TakeEnterDataOk()) {
        ZelLog::Printf("enter step message out of turn dropped");
        return;
    }
    CGameApp* app = GetGameApp();
    int32_t period = ClampNoticePeriod(app->Users().RoomInt(280));
    if (period > 0) {
        KillFrameTimer(m_NoticeTimer);
        m_NoticeTimer = SetTimer(kFrameNoticeTimer, static_cast<UINT>(period) * 1000u);
        ZelLog::Printf("notice download every %d s", period);
    }
    app->ReloadPlayerPortraits();
    PostMessage(WM_FRAME_SEND_ENTER);
}

void CGameFrameWnd::OnSendEnter()
{
    if (!m_Enter.TakeSendEnter()) {
        ZelLog::Printf("enter step message out of turn dropped");
        return;
    }
    CGameApp* app = GetGameApp();
    std::string text;
    CGameConnection* c = app->GetConnection();
    if (c && c->EnterGame(text)) {
        ZelLog::Printf("entered the table (resuming %d)", app->IsResumingGame() ? 1 : 0);
        SendMessage(WM_TABLE_ENTERED);
        StartDefaultStatsTimer();
        return;
    }
    ZelLog::Printf("enter failed: %s", text.c_str());
    app->ShowWaitText(text.c_str(), true);
    // Three seconds for the text, with the message loop running; then the frame closes.
    KillFrameTimer(m_EnterFailTimer);
    m_EnterFailTimer = SetTimer(kFrameEnterFailTimer, 3000);
}

// ---- server notifications ------------------------------------------------------------------------------

void CGameFrameWnd::OnDelivery(WPARAM wParam, LPARAM lParam)
{
    ZelConnHeader* header = reinterpret_cast<ZelConnHeader*>(wParam);
    ZelRequest* record = reinterpret_cast<ZelRequest*>(lParam);
    if (!TakePostedBlock(header)) {
        ZelLog::Printf("notification message not from the communication thread dropped");
        return;
    }
    CGameApp* app = GetGameApp();
    CGameConnection* c = app->GetConnection();
    if (header && record && c && header->connectionId == c->GetConnectionId()) {
        int32_t code = record->header[1];
        if (code == ZEL_NOTICE_CLOSED || code == ZEL_NOTICE_ERROR) {
            OnDisconnect();
        } else {
            int32_t length = record->data ? record->length : 0;
            if (length < 0) length = 0;
            if (CGameNotifySink* sink = app->GetNotifySink())
                sink->OnNotify(code, reinterpret_cast<const uint8_t*>(record->data), length);
            else ZelLog::Printf("notification %d of %d bytes", code, length);
        }
    } else if (header && record) {
        ZelLog::Printf("notification of connection %d dropped: not the current connection", header->connectionId);
    }
    FreeZelDelivery(header, record);
}

// ---- notices ---------------------------------------------------------------------------------------------

void CGameFrameWnd::StartNoticeDownload()
{
    CGameApp* app = GetGameApp();
    std::string address = NoticeAddress(app->GetNoticeWebRoot(), app->GetGameId());
    if (address.empty()) {
        ZelLog::Printf("no notice download: the notice web root is no web address");
        return;
    }
    std::string file = NoticeFileName(app->GetTempDir(), app->GetNoticeFileKey(), app->GetGameId());
    NoticeDownloadBlock* block = NewNoticeBlock(m_hWnd, address, file);
    m_NoticeBlocks.push_back(block);
    HANDLE thread = ::CreateThread(nullptr, 0, NoticeDownloadThreadProc, block, 0, nullptr);
    if (!thread) {
        m_NoticeBlocks.remove(block);
        ReleaseNoticeBlock(block);
        ReleaseNoticeBlock(block);
        return;
    }
    CloseHandle(thread);
    ZelLog::Printf("notice download of %s started", address.c_str());
}

void CGameFrameWnd::OnNoticeDownloaded(NoticeDownloadBlock* block)
{
    // Only a block of this frame's own list is followed: the message carries a pointer.
    bool ours = false;
    for (NoticeDownloadBlock* b : m_NoticeBlocks) ours = ours || b == block;
    if (!ours) {
        ZelLog::Printf("notice message with a foreign block dropped");
        return;
    }
    std::string text;
    if (block->success && block->reserved == 0 && TakeNoticeFile(block->localFile, &text)) {
        ZelLog::Printf("notice of %u bytes downloaded", static_cast<unsigned>(text.size()));
        if (CGameChatView* chat = GetChatView()) chat->AppendLinkedText(text.c_str());
    }
    m_NoticeBlocks.remove(block);
    ReleaseNoticeBlock(block);
}

// ---- skins -------------------------------------------------------------------------------------------------

namespace {

// The skin library asks for the skin menu from inside this frame's own window procedure (for the
// button on the frame's bar or the item of its system menu), so its rectangle lies on this
// thread's stack; a pointer that another process posts lies elsewhere and is never read.
bool OnThisThreadsStack(const void* block, size_t size)
{
    // The stack is one reservation; a caller's frame lies above this one, in its used part.
    volatile int here = 0;
    MEMORY_BASIC_INFORMATION mine = {}, theirs = {};
    if (!block || !VirtualQuery(const_cast<int*>(&here), &mine, sizeof mine) ||
        !VirtualQuery(block, &theirs, sizeof theirs))
        return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = reinterpret_cast<uintptr_t>(theirs.BaseAddress) + theirs.RegionSize;
    return theirs.AllocationBase == mine.AllocationBase && theirs.State == MEM_COMMIT &&
           at > reinterpret_cast<uintptr_t>(&here) && end - at >= size;
}

}  // namespace

void CGameFrameWnd::OnShowSkinMenu(const RECT* rect)
{
    if (!OnThisThreadsStack(rect, sizeof *rect)) {
        ZelLog::Printf("skin menu message with a foreign rectangle dropped");
        return;
    }
    CSkinConfig* skin = GetGameApp()->GetSkinConfig();
    if (!skin) return;
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    int screen = GetSystemMetrics(SM_CXSCREEN);
    int x = screen < window.right ? screen : window.right;
    int y = window.top + rect->bottom;
    CWnd* bar = GetDialogBar();
    int command = skin->TrackSkinMenu(x, y, bar ? bar->m_hWnd : m_hWnd);
    ZelLog::Printf("skin menu at %d,%d: command %d", x, y, command);
    if (command > 0) PostMessage(WM_SKIN_COMMAND, static_cast<WPARAM>(command));
}

void CGameFrameWnd::OnSkinCommand(int command)
{
    CGameApp* app = GetGameApp();
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (command == kSkinCommandPage) {
        app->OpenSitePage(app->GetSkinWebUrl(), "皮肤页");
    } else if (command >= kSkinCommandFirst && command <= kSkinCommandLast) {
        CSkinConfig* skin = app->GetSkinConfig();
        if (skin && skin->m_SkinMap.count(command - kSkinCommandFirst)) {
            const std::string path = skin->m_SkinMap[command - kSkinCommandFirst];
            DWORD a = GetFileAttributesA(path.c_str());
            bool exists = a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
            if (exists && !skin->IsCurrentSkin(path.c_str())) {
                ShowWindow(SW_MINIMIZE);
                skin->m_PendingSkinIniPath = path;
                SetTimer(kFrameSkinTimer, 1);
            }
        }
    }
    SetCursor(old);
}

void CGameFrameWnd::ApplyPendingSkin()
{
    try {
        CSkinConfig* skin = GetGameApp()->GetSkinConfig();
        if (skin) {
            std::string path = skin->m_PendingSkinIniPath;
            skin->SetSkinPath(path.c_str());
            CGameCommThread* t = GetGameApp()->GetCommThread();
            if (t && t->WaitDialog().m_hWnd) {
                char* copy = static_cast<char*>(calloc(260, 1));
                if (copy) {
                    strncpy(copy, path.c_str(), 259);
                    RegisterPostedBlock(copy);
                    if (!::SendMessageA(t->WaitDialog().m_hWnd, WM_WAIT_SKIN_PATH, reinterpret_cast<WPARAM>(copy), 0) &&
                        TakePostedBlock(copy))
                        free(copy);
                }
            }
            int applied = SkinLibrary::Apply(path.c_str(), 1);
            ZelLog::Printf("skin %s applied (%d)", path.c_str(), applied);
            OnSkinChanged();
        }
    } catch (...) {
    }
    ShowWindow(SW_RESTORE);
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
    // The new look at once, every pane.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ZelLog::Printf("skin change shown");
}

// ---- messages ----------------------------------------------------------------------------------------------

LRESULT CGameFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER: OnTimer(wParam); return Default();
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case ZEL_WM_DELIVERY: OnDelivery(wParam, lParam); return 0;
    case WM_FRAME_ENTER_DATA_OK: OnEnterDataOk(); return 0;
    case WM_FRAME_SEND_ENTER: OnSendEnter(); return 0;
    case WM_FRAME_NOTICE_DONE: OnNoticeDownloaded(reinterpret_cast<NoticeDownloadBlock*>(wParam)); return 0;
    case WM_FRAME_BROWSER_DONE: {
        void* block = reinterpret_cast<void*>(wParam);
        if (!TakePostedBlock(block)) {
            ZelLog::Printf("browser message with a foreign block dropped");
            return 0;
        }
        free(block);
        GetGameApp()->ShowWaitText(nullptr, false);
        return 0;
    }
    case WM_SKIN_COMMAND: OnSkinCommand(static_cast<int>(wParam)); return 0;
    case WM_SHOW_SKIN_MENU: OnShowSkinMenu(reinterpret_cast<const RECT*>(wParam)); return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}
