// The settings dialog (command 1002 of the button pane): sound effects and refusing other
// players' requests to view this player's cards. Music and its count pass through unchanged.
#pragma once
#include "game/win32/cardgameapp.h"
#include "winlib/dialog.h"

class CGameSettingsDlg : public CDialog {
public:
    explicit CGameSettingsDlg(const GameSettings& settings) : m_Settings(settings) {}
    // 1 when the user confirmed (the settings then hold the choice), else 2.
    INT_PTR DoModal(HWND parent);
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    GameSettings m_Settings;
};
