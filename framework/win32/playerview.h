// The player list pane's base: the operations through which the framework keeps the list of
// players and lookers-on current. The rows come with the player list pane; here a looker who
// leaves has his record cleared and every other operation does nothing.
#pragma once
#include <cstdint>
#include <cstring>

#include "framework/userinfo.h"
#include "framework/win32/formview.h"

class CGamePlayerView : public CGameFormView {
    DECLARE_DYNAMIC(CGamePlayerView)
public:
    explicit CGamePlayerView(UINT templateId) : CGameFormView(templateId) {}

    virtual void OnLookerEnter(const GameUserInfo& record) { AddUserRow(record); }
    // Also clears the whole record.
    virtual void OnLookerLeave(GameUserInfo& record) { memset(&record, 0, sizeof record); }
    virtual void AddUserRow(const GameUserInfo& record) {}
    virtual void RemoveUserRow(const GameUserInfo& record) {}
    // 211030's record, after the sink wrote its items into the user records.
    virtual void UpdateScores(const uint8_t* record, int32_t length) {}
    virtual void RebuildPlayerRows() {}
};
