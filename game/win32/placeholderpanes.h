// The panes of the right-hand column that later parts of the game fill: the score board, the
// player list and the chat. Until then the player list and the chat are the framework's panes,
// which also write into the log what they are told, so that the frame, the notifications and the
// hall's blocks reach a real window of the right class.
#pragma once
#include <cstdint>
#include <string>

#include "framework/win32/chatview.h"
#include "framework/win32/playerview.h"

// The score board and web pane (row 1).
class CAdvertBetView : public CGameFormView {
    DECLARE_DYNCREATE(CAdvertBetView)
public:
    CAdvertBetView();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The player list (row 2).
class CPlayerView : public CGamePlayerView {
    DECLARE_DYNCREATE(CPlayerView)
public:
    CPlayerView();
    void OnLookerEnter(const GameUserInfo& record) override;
    void OnLookerLeave(GameUserInfo& record) override;
    void AddUserRow(const GameUserInfo& record) override;
    void RemoveUserRow(const GameUserInfo& record) override;
    void UpdateScores(const uint8_t* record, int32_t length) override;
    void RebuildPlayerRows() override;
};

// The chat (row 3): the texts in a plain rich edit, each also written to the log.
class CChatView : public CGameChatView {
    DECLARE_DYNCREATE(CChatView)
public:
    CChatView();
    void AppendLinkedText(const char* text) override;
    void OnLookerEnter(const GameUserInfo& record) override;
    void OnLookerLeave(const GameUserInfo& record) override;
    void OnChat(const uint8_t* record, int32_t length) override;
    void OnSystemMessage(const uint8_t* record, int32_t length) override;
    void OnCallPlayer(const uint8_t* record, int32_t length) override;
    void OnPlayerEnter(const GameUserInfo& record) override;
    void OnPlayerLeave(const GameUserInfo& record) override;
    void OnRandomTable() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static void Log(const char* what, const std::string& text);
};

// What row 3 holds when the chat cannot be made: an empty pane.
class CChatView2 : public CGameFormView {
    DECLARE_DYNCREATE(CChatView2)
public:
    CChatView2();
};
