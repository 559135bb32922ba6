// The leave request: the dialog in which a player asks the others to let him leave a running game
// (or leaves by force, or plays on), and the pop-up in which another player's request is shown and
// answered. The request goes out as 400006, the answer as 400007.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/win32/cardviewrequestdlg.h"
#include "winlib/dialog.h"

// The answer of a pop-up to the player pane: wParam the requester's user id, lParam 1 agree.
const UINT WM_LEAVE_ANSWER = 0x8D20;

// Modal. 1 when the user leaves by force ("强行退出"), 2 otherwise (the game goes on).
class CLeaveRequestDlg : public CDialog {
public:
    INT_PTR DoModal(HWND parent);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SendRequest();
    bool m_ForcedExitBarred = false;
};

// Another player's request, sliding up at the main window's corner for 30 seconds, with the
// requester's portrait, name and reason; unanswered it sinks without an answer. Its answer goes
// to the player list as 0x8D20.
class CLeaveRequestPopup : public CCardViewRequestDlg {
public:
    CLeaveRequestPopup(CWnd* owner, int32_t requesterUserId, const std::string& reason);

    BOOL OnInitDialog() override;

    char m_Reason[64];
};
