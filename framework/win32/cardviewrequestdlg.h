// The sliding pop-up in which the user answers another user's request to view this player's
// cards: the requester's portrait and name, and the links "同意" and "拒绝". The answer goes to
// the owner window as 0x867A (the requester's user id, 1 agree or 0 refuse).
#pragma once
#include <windows.h>

#include <cstdint>

#include "framework/controls/win32/linklabel.h"
#include "framework/controls/win32/noticepopupdlg.h"

const UINT kCardViewRequestTemplate = 148;
const UINT kDefaultPortraitBitmap = 162;
enum : int {
    IDC_REQUEST_NAME = 1015,
    IDC_REQUEST_PORTRAIT = 1016,
    IDC_REQUEST_AGREE = 1017,
    IDC_REQUEST_REFUSE = 1018,
};

// Where a request pop-up stands: the main window's right and bottom edges, the work area's bottom
// and the screen's dots per inch.
struct PopupCorner {
    int mainRight, mainBottom, workBottom, dpi;
};
PopupCorner MainWindowCorner();

class CCardViewRequestDlg : public CNoticePopupDlg {
public:
    CCardViewRequestDlg(CWnd* owner, int32_t requesterUserId);
    ~CCardViewRequestDlg() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The portrait shown for a requester without a picture of his own: bitmap resource 162, or
    // a drawn head and shoulders when the program has none (the caller deletes it).
    static HBITMAP LoadDefaultPortrait();

    HWND m_Owner;
    HBITMAP m_DefaultPortrait;
    int32_t m_RequesterId;
    CLinkLabel m_NameLink;
    CLinkLabel m_RefuseLink;
    CLinkLabel m_AgreeLink;

protected:
    // A request pop-up of another kind: its controls, the message its answer goes to the owner as,
    // and what its log lines call it.
    struct RequestPopupIds {
        int name, portrait, agree, refuse;
        UINT answerMessage;
        const char* what;
    };
    CCardViewRequestDlg(CWnd* owner, int32_t requesterUserId, const RequestPopupIds& ids);
    RequestPopupIds m_Ids;
    bool HasOwnPortrait() const { return m_Portrait != nullptr; }

private:
    void Answer(int agree);
    HBITMAP m_Portrait;  // the requester's own picture, when it loaded
    bool m_Answered;     // one answer, however often the links are clicked while it sinks
};
