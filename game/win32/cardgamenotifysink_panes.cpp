// The notification sink's share of the panes: who has started, the card-view requests and
// answers, the leave requests and answers of the other players, the ranking page, and the chat
// bubble of what another player says. Every record is read by its checked reader first.
#include <cstdlib>
#include <cstring>

#include "framework/recordreader.h"
#include "framework/win32/gameframe.h"
#include "game/gamechat.h"
#include "game/gamenotices.h"
#include "game/gamewire_layout.h"
#include "game/scene/cardgamescene.h"
#include "game/win32/advertbetview.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/cardgamenotifysink.h"
#include "game/win32/chatview.h"
#include "game/win32/mainframe.h"
#include "game/win32/playerview.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

namespace {
const char kRefreshRankingLink[] = "刷新排名";

CMainFrame* MainFrame()
{
    return dynamic_cast<CMainFrame*>(GetGameFrame());
}
CChatView* ChatPane()
{
    CMainFrame* frame = MainFrame();
    return frame ? dynamic_cast<CChatView*>(frame->GetChatView()) : nullptr;
}
CPlayerView* PlayerPane()
{
    CMainFrame* frame = MainFrame();
    return frame ? dynamic_cast<CPlayerView*>(frame->GetPlayerView()) : nullptr;
}
CCardGameScene* TableScene()
{
    CCardGameApp* app = GetCardGameApp();
    return app ? dynamic_cast<CCardGameScene*>(app->GetScene()) : nullptr;
}
RecordReader Reader(const uint8_t* data, int32_t length)
{
    return RecordReader(data, data && length > 0 ? static_cast<size_t>(length) : 0);
}
}  // namespace

bool CCardGameNotifySink::HandlePaneNotice(int32_t code, const uint8_t* data, int32_t length)
{
    switch (code) {
    case kGameNotePlayerReady: HandlePlayerReady(data, length); return true;
    case kGameReqViewCards: HandleViewCardsRequest(data, length); return true;
    case kGameNoteViewCardsAnswer: HandleViewCardsAnswer(data, length); return true;
    case kGameNoteRankingPage: HandleRankingPage(data, length); return true;
    case kGameReqLeave: HandleLeaveRequest(data, length); return true;
    case kGameReqLeaveAnswer: HandleLeaveAnswer(data, length); return true;
    }
    return false;
}

int CCardGameNotifySink::OnChat(const uint8_t* data, int32_t length)
{
    ChatBubbleLine line;
    if (ReadChatBubbleLine(Reader(data, length), &line) == NoticeCheck::Ok)
        if (CCardGameScene* scene = TableScene()) {
            CCardGameApp::ActionScope action(GetCardGameApp());
            scene->ShowChatBubble(data, length);
        }
    return CGameNotifySink::OnChat(data, length);
}

int CCardGameNotifySink::HandlePlayerReady(const uint8_t* data, int32_t length)
{
    ReadyNotice n;
    const NoticeCheck check = ReadReadyNotice(Reader(data, length), &n);
    if (check != NoticeCheck::Ok) return Refuse(kGameNotePlayerReady, length, check);
    ZelLog::Printf("player %d at chair %d has started", n.userId, n.chair);
    if (CChatView* chat = ChatPane()) chat->ShowPlayerStarted(data, length);
    return 1;
}

int CCardGameNotifySink::HandleViewCardsRequest(const uint8_t* data, int32_t length)
{
    int32_t looker = 0;
    const NoticeCheck check = ReadViewCardsRequest(Reader(data, length), &looker);
    if (check != NoticeCheck::Ok) return Refuse(kGameReqViewCards, length, check);
    CCardGameApp* app = GetCardGameApp();
    // Refused in the settings, or from an unwelcome user: no pop-up, no answer.
    if (app->GetRejectKanPaiAsk()) {
        ZelLog::Printf("card-view request of %d ignored: refused in the settings", looker);
        return 1;
    }
    if (app->Users().IsUnwelcomeUser(looker)) {
        ZelLog::Printf("card-view request of %d ignored: an unwelcome user", looker);
        return 1;
    }
    ZelLog::Printf("card-view request of %d shown", looker);
    if (CPlayerView* players = PlayerPane()) players->ShowViewCardsRequest(looker);
    return 1;
}

int CCardGameNotifySink::HandleViewCardsAnswer(const uint8_t* data, int32_t length)
{
    ViewCardsAnswer n;
    const NoticeCheck check = ReadViewCardsAnswer(Reader(data, length), &n);
    if (check != NoticeCheck::Ok) return Refuse(kGameNoteViewCardsAnswer, length, check);
    // The permission follows the answer, and only an answer to this client's own request: a
    // refusal, or an answer to another looker-on, lets this client see nothing.
    CCardGameApp* app = GetCardGameApp();
    if (n.lookerUserId == app->GetUserId()) app->GetGameData()->m_ViewPermission = n.allowed ? 1 : 0;
    ZelLog::Printf("card-view answer of %d to %d: %s", n.playerUserId, n.lookerUserId,
                   n.allowed ? "allowed" : "forbidden");
    if (CChatView* chat = ChatPane()) chat->ShowViewCardsPermission(data, length);
    return 1;
}

int CCardGameNotifySink::HandleRankingPage(const uint8_t* data, int32_t length)
{
    const std::string address = ReadRankingAddress(Reader(data, length));
    CGameApp* app = GetGameApp();
    char* buffer = app->RankingPageAddress();
    memcpy(buffer, address.c_str(), address.size() + 1);
    ZelLog::Printf("ranking page %s", address.c_str());
    CMainFrame* frame = MainFrame();
    CAdvertBetView* scores = frame ? frame->GetScoreBoard() : nullptr;
    if (!scores || !scores->m_hWnd) return 1;
    char* copy = static_cast<char*>(malloc(address.size() + 1));
    if (!copy) return 1;
    memcpy(copy, address.c_str(), address.size() + 1);
    RegisterPostedBlock(copy);
    if (!::PostMessageA(scores->m_hWnd, WM_RANKING_PAGE, reinterpret_cast<WPARAM>(copy), 0)) {
        TakePostedBlock(copy);
        free(copy);
    }
    return 1;
}

void CCardGameNotifySink::RefreshRanking()
{
    CGameApp* app = GetGameApp();
    if (!app || !*app->RankingPageAddress()) return;
    CMainFrame* frame = MainFrame();
    CAdvertBetView* scores = frame ? frame->GetScoreBoard() : nullptr;
    CAdvertHtmlCtrl* web = scores ? scores->GetWebControl() : nullptr;
    if (!web) return;
    const int clicked = web->ClickLinkByText(kRefreshRankingLink);
    ZelLog::Printf("ranking refreshed (%d links)", clicked);
}

int CCardGameNotifySink::HandleLeaveRequest(const uint8_t* data, int32_t length)
{
    LeaveRequestNotice n;
    const NoticeCheck check = ReadLeaveRequest(Reader(data, length), &n);
    if (check != NoticeCheck::Ok) return Refuse(kGameReqLeave, length, check);
    CCardGameApp* app = GetCardGameApp();
    ZelLog::Printf("leave request of %d: %s", n.userId, n.reason.c_str());
    if (CPlayerView* players = PlayerPane()) players->ShowLeaveRequestPopup(n.userId, n.reason);
    app->AppendChatText(LeaveRequestLine(app->GetUserName(n.userId)).c_str());
    return 1;
}

int CCardGameNotifySink::HandleLeaveAnswer(const uint8_t* data, int32_t length)
{
    LeaveAnswerNotice n;
    const NoticeCheck check = ReadLeaveAnswer(Reader(data, length), &n);
    if (check != NoticeCheck::Ok) return Refuse(kGameReqLeaveAnswer, length, check);
    CCardGameApp* app = GetCardGameApp();
    ZelLog::Printf("leave answer of %d to %d: %s", n.userId, n.askerUserId, n.agreed ? "agreed" : "refused");
    app->AppendChatText(
        LeaveAnswerLine(app->GetUserName(n.userId), n.agreed != 0, app->GetUserName(n.askerUserId)).c_str());
    return 1;
}
