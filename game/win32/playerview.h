// The game's player list: the framework's list of players and lookers-on with a light background,
// the menu item with which a player lets a looker-on see his cards or forbids it, and the leave
// requests of the other players (their pop-up, and the answer).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

#include "framework/win32/playerview.h"

class CChatView;

class CPlayerView : public CGamePlayerView {
    DECLARE_DYNCREATE(CPlayerView)
public:
    CPlayerView();

    void OnContextMenuBuilt(int row, COwnerDrawMenu* menu) override;
    // A looker-on's request to see this player's cards (221050): the framework's pop-up, whose
    // answer comes back as 0x867A.
    void ShowViewCardsRequest(int32_t lookerUserId);
    // Sends the answer to the looker-on's request (221052); only an answer that went out changes
    // the allowed set and writes the chat's line.
    void AnswerViewCards(int32_t lookerUserId, int32_t allow);
    // Another player's leave request: the pop-up at the window's corner.
    void ShowLeaveRequestPopup(int32_t requesterUserId, const std::string& reason);
    // The answer of that pop-up: the chat's line, then the answer (400007).
    void OnLeaveAnswer(int32_t requesterUserId, int32_t agree);

    // The framework's rows, each change also written to the log.
    void OnLookerEnter(const GameUserInfo& record) override;
    void OnLookerLeave(GameUserInfo& record) override;
    void AddUserRow(const GameUserInfo& record) override;
    void RemoveUserRow(const GameUserInfo& record) override;
    void UpdateScores(const uint8_t* record, int32_t length) override;
    void RebuildPlayerRows() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CChatView* Chat();
    // The requests whose pop-ups are still to answer: an answer message (a number any process can
    // post) is taken only for one of these, once.
    std::set<int32_t> m_PendingViewRequests;
    std::set<int32_t> m_PendingLeaveRequests;
};
