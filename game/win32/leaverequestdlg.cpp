#include "game/win32/leaverequestdlg.h"

#include <cstring>

#include "framework/gbktext.h"
#include "framework/win32/cardviewrequestdlg.h"
#include "framework/win32/freefuncs_win32.h"
#include "game/gamechat.h"
#include "game/leaverequest.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"

namespace {
const UINT kAnswerSound = 29010;

bool IsFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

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
    : m_Owner(owner ? owner->m_hWnd : nullptr), m_DefaultPortrait(nullptr), m_RequesterId(requesterUserId), m_Reason{},
      m_Portrait(nullptr), m_Answered(false)
{
    CopyGbkText(m_Reason, sizeof m_Reason, reason.c_str());
}

CLeaveRequestPopup::~CLeaveRequestPopup()
{
    if (m_Portrait) DeleteObject(m_Portrait);
    if (m_DefaultPortrait) DeleteObject(m_DefaultPortrait);
}

BOOL CLeaveRequestPopup::OnInitDialog()
{
    CNoticePopupDlg::OnInitDialog();
    CGameApp* app = GetGameApp();
    if (app) {
        char file[MAX_PATH];
        wsprintfA(file, "%s%d_0.bmp", app->GetPortraitDir().c_str(), app->Users().GetUserPortraitId(m_RequesterId));
        if (IsFile(file))
            m_Portrait = static_cast<HBITMAP>(LoadImageA(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    HBITMAP shown = m_Portrait;
    if (!shown) shown = m_DefaultPortrait = CCardViewRequestDlg::LoadDefaultPortrait();
    if (HWND picture = GetDlgItem(IDC_LEAVE_PORTRAIT))
        ::SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown));
    m_NameLink.SubclassDlgItem(IDC_LEAVE_NAME, this);
    m_RefuseLink.SubclassDlgItem(IDC_LEAVE_REFUSE, this);
    m_AgreeLink.SubclassDlgItem(IDC_LEAVE_AGREE, this);
    m_AgreeLink.SetColors(RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255));
    m_RefuseLink.SetColors(RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255));
    m_NameLink.SetColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    m_NameLink.SetLinkCursor(nullptr);
    const std::string name = app ? app->GetUserName(m_RequesterId) : std::string();
    if (m_NameLink.m_hWnd) SetWindowTextA(m_NameLink.m_hWnd, name.c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_LEAVE_SHOWN_REASON, m_Reason);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LEAVE_SHOWN_REASON), FALSE);
    ZelLog::Printf("leave request of %d (%s) shown%s: %s", m_RequesterId, name.c_str(),
                   m_Portrait ? " with the portrait" : " with the default portrait", m_Reason);
    return TRUE;
}

void CLeaveRequestPopup::Answer(int agree)
{
    // One answer, however often the links are clicked while the pop-up sinks.
    if (m_Answered) return;
    m_Answered = true;
    ReleaseCapture();
    PlayResourceSound(kAnswerSound);
    SlideOut();
    if (m_Owner && IsWindow(m_Owner))
        ::PostMessageA(m_Owner, WM_LEAVE_ANSWER, static_cast<WPARAM>(m_RequesterId), agree);
}

LRESULT CLeaveRequestPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
        LRESULT r = CNoticePopupDlg::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) == IDC_LEAVE_AGREE) Answer(1);
        else if (LOWORD(wParam) == IDC_LEAVE_REFUSE) Answer(0);
        return r;
    }
    return CNoticePopupDlg::WindowProc(message, wParam, lParam);
}
