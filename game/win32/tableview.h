// The table pane: the framework's engine host view with the game's hooks on the players at the
// table. Everything that reaches the scene through this view (its timers, input, paint) counts as
// a scene action on the stack, so that a resync never re-enters the scene from inside one.
#pragma once
#include "framework/win32/tableview.h"

class CTableView : public CQZGameTableView {
    DECLARE_DYNCREATE(CTableView)
public:
    void OnPlayerEnter(const GameUserInfo& record) override;
    void OnPlayerLeave(const GameUserInfo& record) override;
    void OnRandomTable() override;
    void ResetTable() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
