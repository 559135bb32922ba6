// The player detail dialog: one user's record as the hall sent it (message 0x8679), with the
// portrait, the names, silver and its title, level, score, experience, the game counts with the
// win and disconnect rates, the friend and unwelcome marks and, for a looker-on, the player
// watched. Modeless, made once by the main frame and hidden rather than destroyed when closed;
// "刷新" asks the hall to send the record again.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "framework/controls/win32/linklabel.h"
#include "framework/userinfo.h"
#include "winlib/ctrls.h"
#include "winlib/dialog.h"

class CPlayerDetailDlg : public CDialog {
public:
    CPlayerDetailDlg();
    ~CPlayerDetailDlg() override;

    BOOL Create(CWnd* parent);
    BOOL OnInitDialog() override;
    // Copies the record and fills the fields; `watchedName` is the player a looker-on watches.
    void ShowUser(const GameUserInfo& record, const std::string& watchedName);
    const GameUserInfo& Shown() const { return m_User; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    CImageList m_Portrait;
    CLinkLabel m_RefreshLink;
    CLinkLabel m_CloseLink;
    GameUserInfo m_User;
    // Whether the dialog was made by new and deletes itself after its window is gone.
    bool m_DeleteOnDestroy;

private:
    void LoadPortrait();
};
