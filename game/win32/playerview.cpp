/*
 * Adds two request-and-answer exchanges to the framework's player list: letting a looker-on see
 * this player's cards, and answering another player's wish to leave. Each request puts the user's
 * id into a pending set and opens a pop-up, whose answer returns to WindowProc as a message and
 * counts only if the id is still pending. The answer then goes out through the game connection,
 * and a failed send leaves the allowed set and the chat untouched. The context menu reaches the
 * same card-view answer directly, without a pending request.
 */
#include "game/win32/playerview.h"

#include <commctrl.h>

#include "framework/playerrows.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameframe.h"
#include "game/gamechat.h"
#include "game/leaverequest.h"
#include "game/viewcards.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/chatview.h"
#include "game/win32/gameresources.h"
#include "game/win32/leaverequestdlg.h"
#include "zel/zellog.h"

IMPLEMENT_DYNCREATE(CPlayerView, CGamePlayerView)

namespace {
// As a COLORREF (0x00BBGGRR) this is blue 255, green 255, red 240, a very light cyan.
const COLORREF kListBackground = 0xFFFFF0;
const UINT kLeaveRequestSound = 29015;
const COLORREF kLeavePopupColor = 0x808000;
}  // namespace

CPlayerView::CPlayerView() : CGamePlayerView(IDD_PLAYER_VIEW) {}

// Gives null when there is no frame, and also when the frame's chat pane is of another class, so
// callers have to test the result.
CChatView* CPlayerView::Chat()
{
    CGameFrameWnd* frame = GetGameFrame();
    return frame ? dynamic_cast<CChatView*>(frame->GetChatView()) : nullptr;
}

void CPlayerView::OnLookerEnter(const GameUserInfo& record)
{
    ZelLog::Printf("player list: looker %d enters", record.userId);
    CGamePlayerView::OnLookerEnter(record);
}

void CPlayerView::OnLookerLeave(GameUserInfo& record)
{
    ZelLog::Printf("player list: looker %d leaves", record.userId);
    // Forgets the request of a looker-on who has gone, so an answer from a pop-up still open is
    // dropped in WindowProc.
    m_PendingViewRequests.erase(record.userId);
    CGamePlayerView::OnLookerLeave(record);
}

void CPlayerView::AddUserRow(const GameUserInfo& record)
{
    if (record.userId) ZelLog::Printf("player list: row of %d (%s)", record.userId, record.name);
    CGamePlayerView::AddUserRow(record);
}

void CPlayerView::RemoveUserRow(const GameUserInfo& record)
{
    ZelLog::Printf("player list: row of %d removed", record.userId);
    CGamePlayerView::RemoveUserRow(record);
}

void CPlayerView::UpdateScores(const uint8_t* record, int32_t length)
{
    // The base class handles the record first, so the lines below show the user tables as they are
    // afterwards.
    CGamePlayerView::UpdateScores(record, length);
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
    CGamePlayerView::RebuildPlayerRows();
}

void CPlayerView::OnContextMenuBuilt(int row, COwnerDrawMenu* menu)
{
    CCardGameApp* app = GetCardGameApp();
    if (!app || !menu) return;
    // The item's state depends on whether the selected user is a looker-on, whether this user is
    // playing, both chairs and the current permission. The user is identified by m_SelectedUserId;
    // the row only supplies the name shown.
    const ViewCardsItem item = ViewCardsItemFor(app->Users().IsLookerUser(m_SelectedUserId), !app->IsLooker(),
                                                app->GetUserChair(m_SelectedUserId), app->GetChairNo(),
                                                IsCardViewAllowed(m_SelectedUserId), GetCellText(row, kColumnName));
    // Found by command id, so the item's position in the menu does not matter. An item that is not
    // retitled keeps the text it was built with.
    if (item.retitled) menu->SetItemText(kCmdCardViewPermission, item.text.c_str(), MF_BYCOMMAND);
    if (!item.enabled) EnableMenuItem(menu->m_hMenu, kCmdCardViewPermission, MF_BYCOMMAND | MF_GRAYED);
    ZelLog::Printf("player list: card-view item for %d %s%s", m_SelectedUserId,
                   item.retitled ? item.text.c_str() : "(its own text)", item.enabled ? "" : " (disabled)");
}

void CPlayerView::ShowViewCardsRequest(int32_t lookerUserId)
{
    // Recorded before the pop-up opens, so that its answer finds the id. As this is a set, two
    // requests from one looker-on leave a single entry, and only the first answer is taken.
    m_PendingViewRequests.insert(lookerUserId);
    ShowCardViewRequest(lookerUserId);
}

// Reached both from a pop-up's answer and from the menu command. Nonzero `allow` grants and zero
// withdraws; repeating either leaves the set as it is.
void CPlayerView::AnswerViewCards(int32_t lookerUserId, int32_t allow)
{
    CCardGameApp* app = GetCardGameApp();
    if (!app) return;
    if (!app->GetGameConnection()->PostViewCardsAnswer(lookerUserId, allow)) {
        ZelLog::Printf("player list: the card-view answer to %d could not be sent", lookerUserId);
        return;
    }
    if (allow) m_CardViewUsers.insert(lookerUserId);
    else m_CardViewUsers.erase(lookerUserId);
    ZelLog::Printf("player list: card viewing of %d %s (%u allowed)", lookerUserId, allow ? "allowed" : "forbidden",
                   static_cast<unsigned>(m_CardViewUsers.size()));
    // The chat takes the answer in record form, so one is built from this user's own ids and seat.
    // It lives on the stack and is valid only during the call below.
    uint8_t record[kViewCardsAnswerSize];
    BuildViewCardsAnswerRecord(record, app->GetUserId(), app->GetRoomId(), app->GetTableNo(), app->GetChairNo(),
                               lookerUserId, allow);
    // With no chat pane the line is left out, but the answer has already been sent and the set
    // updated.
    if (CChatView* chat = Chat()) chat->ShowViewCardsPermission(record, sizeof record);
}

void CPlayerView::ShowLeaveRequestPopup(int32_t requesterUserId, const std::string& reason)
{
    PlayResourceSound(kLeaveRequestSound);
    m_PendingLeaveRequests.insert(requesterUserId);
    CLeaveRequestPopup* popup = new CLeaveRequestPopup(this, requesterUserId, reason);
    // Start and end colour are the same, which makes the gradient a flat fill.
    popup->SetGradientColor(kLeavePopupColor);
    popup->SetGradientEndColor(kLeavePopupColor);
    const PopupCorner corner = MainWindowCorner();
    // Size and position are worked out from the main window's right and bottom edges, the bottom
    // of the work area and the DPI, so the pop-up follows the window and the display scaling.
    const LeavePopupPlace place = PlaceLeavePopup(corner.mainRight, corner.mainBottom, corner.workBottom, corner.dpi);
    popup->SetSize(place.width, place.height);
    popup->SetLeft(place.left);
    popup->MoveUpBy(place.raise);
    popup->SetShowSeconds(kLeavePopupSeconds);
    // The pop-up is deleted here only if it could not be shown. Once it is up, this method keeps
    // no pointer to it.
    if (!popup->Popup(IDD_LEAVE_POPUP, GetForegroundWindow(), m_hWnd)) {
        ZelLog::Printf("player list: the leave request of %d could not be shown", requesterUserId);
        delete popup;
    }
}

void CPlayerView::OnLeaveAnswer(int32_t requesterUserId, int32_t agree)
{
    CCardGameApp* app = GetCardGameApp();
    if (!app) return;
    // An answer that did not go out is not announced as given.
    if (!app->GetGameConnection()->PostExitReply(requesterUserId, agree)) {
        ZelLog::Printf("player list: the answer to the leave request of %d could not be sent", requesterUserId);
        return;
    }
    ZelLog::Printf("player list: leave request of %d %s", requesterUserId, agree ? "agreed" : "refused");
    // The order of the names matters: first this user, who answers, then the player who asked.
    app->AppendChatText(
        LeaveAnswerLine(app->GetUserName(app->GetUserId()), agree != 0, app->GetUserName(requesterUserId)).c_str());
}

LRESULT CPlayerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED: {
        // The base class runs first and the colours are set afterwards, if the list window exists.
        // The text background is set as well, because a list view paints it separately from the
        // area around the rows.
        LRESULT r = CGamePlayerView::WindowProc(message, wParam, lParam);
        if (m_List.m_hWnd) {
            ListView_SetBkColor(m_List.m_hWnd, kListBackground);
            ListView_SetTextBkColor(m_List.m_hWnd, kListBackground);
        }
        return r;
    }
    case WM_CARD_VIEW_ANSWER:
        // The erase checks and uses up the request in one step: it returns 1 for a pending id and
        // 0 otherwise. If an answer for user 7 is posted twice, the first is acted on and the
        // second is dropped.
        if (!m_PendingViewRequests.erase(static_cast<int32_t>(wParam))) {
            ZelLog::Printf("player list: a card-view answer for %d without its request dropped",
                           static_cast<int>(wParam));
            return 0;
        }
        AnswerViewCards(static_cast<int32_t>(wParam), lParam ? 1 : 0);
        return 0;
    case WM_LEAVE_ANSWER:
        // Leave requests have a set of their own, so a card-view answer cannot use up the leave
        // request of the same user.
        if (!m_PendingLeaveRequests.erase(static_cast<int32_t>(wParam))) {
            ZelLog::Printf("player list: a leave answer for %d without its request dropped", static_cast<int>(wParam));
            return 0;
        }
        OnLeaveAnswer(static_cast<int32_t>(wParam), lParam ? 1 : 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCmdCardViewPermission) {
            // The command flips the current permission, so an allowed user becomes forbidden and
            // the reverse. The row is looked up again because the user may have left the list
            // while the menu was open.
            if (FindUserRow(m_SelectedUserId) >= 0)
                AnswerViewCards(m_SelectedUserId, IsCardViewAllowed(m_SelectedUserId) ? 0 : 1);
            return 0;
        }
        break;
    }
    return CGamePlayerView::WindowProc(message, wParam, lParam);
}
