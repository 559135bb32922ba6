#include "game/win32/leaverequestdlg.h"

#include <cstring>

#include "framework/gbktext.h"
#include "framework/win32/freefuncs_win32.h"
#include "game/gamechat.h"
#include "game/leaverequest.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"

namespace {
void PlaceButton(HWND dialog, int id, const DialogButtonPlace& place)
{
    HWND button = ::GetDlgItem(dialog, id);
    if (!button) return;
    MoveWindowDpi(button, place.x, place.y, place.width, place.height, TRUE);
    ::ShowWindow(button, place.shown ? SW_SHOW : SW_HIDE);
}
}  // namespace

// ---- the request dialog ------------------------------------------------------------------------------

INT_PTR CLeaveRequestDlg::DoModal(HWND parent)
{
    return CDialog::DoModal(IDD_LEAVE_REQUEST, parent);
}

BOOL CLeaveRequestDlg::OnInitDialog()
{
    CCardGameApp* app = GetCardGameApp();
    const int32_t made = app ? app->GetGameData()->GetLeaveRequestCount(app->GetChairNo()) : 0;
    m_ForcedExitBarred = app && app->GetGameData()->IsForcedExitBarred() != 0;
    const LeaveDialogLayout layout = LayOutLeaveDialog(made, m_ForcedExitBarred);
    ::SetDlgItemTextA(m_hWnd, IDC_LEAVE_SEND, layout.requestCaption.c_str());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LEAVE_SEND), layout.requestEnabled);
    PlaceButton(m_hWnd, IDC_LEAVE_SEND, layout.request);
    PlaceButton(m_hWnd, IDOK, layout.forcedExit);
    PlaceButton(m_hWnd, IDCANCEL, layout.keepPlaying);
    ::SendDlgItemMessageA(m_hWnd, IDC_LEAVE_REASON, EM_LIMITTEXT, kLeaveReasonMax, 0);
    ZelLog::Printf("leave-request dialog: %s%s, forced exit %s", layout.requestCaption.c_str(),
                   layout.requestEnabled ? "" : " (disabled)", m_ForcedExitBarred ? "barred" : "offered");
    return TRUE;
}

BOOL CLeaveRequestDlg::PreTranslateMessage(MSG* msg)
{
    // Enter presses no default button here: the key goes to the focused control as it is.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return FALSE;
    return CDialog::PreTranslateMessage(msg);
}

void CLeaveRequestDlg::SendRequest()
{
    CCardGameApp* app = GetCardGameApp();
    if (!app) return;
    char typed[256] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_LEAVE_REASON, typed, sizeof typed);
    const std::string reason = LeaveReasonText(typed);
    // The connection counts the request when it went out; one that did not is neither counted
    // nor announced.
    if (!app->GetGameConnection()->PostExitRequest(reason.c_str())) {
        ZelLog::Printf("leave request could not be sent");
    } else {
        ZelLog::Printf("leave request sent: %s", reason.c_str());
        app->AppendChatText(LeaveRequestLine(app->GetUserName(app->GetUserId())).c_str());
    }
    EndDialog(2);
}

LRESULT CLeaveRequestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_LEAVE_SEND: SendRequest(); return 0;
        case IDOK:
            if (!m_ForcedExitBarred) {
                ZelLog::Printf("leave-request dialog: forced exit");
                EndDialog(1);
            }
            return 0;
        case IDCANCEL:
            ZelLog::Printf("leave-request dialog: the game goes on");
            EndDialog(2);
            return 0;
        }
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(2);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- another player's request ----------------------------------------------------------------------

CLeaveRequestPopup::CLeaveRequestPopup(CWnd* owner, int32_t requesterUserId, const std::string& reason)
    : CCardViewRequestDlg(
          owner, requesterUserId,
          {IDC_LEAVE_NAME, IDC_LEAVE_PORTRAIT, IDC_LEAVE_AGREE, IDC_LEAVE_REFUSE, WM_LEAVE_ANSWER, "leave request"}),
      m_Reason{}
{
    CopyGbkText(m_Reason, sizeof m_Reason, reason.c_str());
}

BOOL CLeaveRequestPopup::OnInitDialog()
{
    CCardViewRequestDlg::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, IDC_LEAVE_SHOWN_REASON, m_Reason);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LEAVE_SHOWN_REASON), FALSE);
    CGameApp* app = GetGameApp();
    ZelLog::Printf("leave request of %d (%s) shown%s: %s", m_RequesterId,
                   app ? app->GetUserName(m_RequesterId).c_str() : "",
                   HasOwnPortrait() ? " with the portrait" : " with the default portrait", m_Reason);
    return TRUE;
}
