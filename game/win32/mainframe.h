// The game's main window as far as the game is built: the framework's frame with the table view
// (hosting the scene) over most of the client area and the chat pane below it; the player list
// keeps no window yet and writes what it is told into the log. The splitters, the button pane
// and the web panes replace this layout as they come.
#pragma once
#include <cstdint>

#include "framework/win32/chatview.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/playerview.h"
#include "framework/win32/tableview.h"

const UINT IDD_CHAT_VIEW_TEMPLATE = 258;
const int IDC_CHAT_TEXT_CONTROL = 1005;

// The table pane: the engine host view; a game resumed at entering runs the table clock.
class CTableView : public CQZGameTableView {
    DECLARE_DYNCREATE(CTableView)
public:
    void OnPlayerEnter(const GameUserInfo& record) override;
    void OnPlayerLeave(const GameUserInfo& record) override;
    void OnRandomTable() override;
    void ResetTable() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The chat pane: the texts in a plain rich edit, each also written to the log.
class CChatPane : public CGameChatView {
    DECLARE_DYNCREATE(CChatPane)
public:
    CChatPane() : CGameChatView(IDD_CHAT_VIEW_TEMPLATE) {}
    void AppendLinkedText(const char* text) override;
    void OnLookerEnter(const GameUserInfo& record) override;
    void OnLookerLeave(const GameUserInfo& record) override;
    void OnChat(const uint8_t* record, int32_t length) override;
    void OnSystemMessage(const uint8_t* record, int32_t length) override;
    void OnCallPlayer(const uint8_t* record, int32_t length) override;
    void OnPlayerEnter(const GameUserInfo& record) override;
    void OnPlayerLeave(const GameUserInfo& record) override;
    void OnRandomTable() override;
    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Append(const char* what, const char* text);
};

class CPlayerList : public CGamePlayerView {
public:
    CPlayerList() : CGamePlayerView(0) {}
    void OnLookerEnter(const GameUserInfo& record) override;
    void OnLookerLeave(GameUserInfo& record) override;
    void AddUserRow(const GameUserInfo& record) override;
    void RemoveUserRow(const GameUserInfo& record) override;
    void UpdateScores(const uint8_t* record, int32_t length) override;
    void RebuildPlayerRows() override;
};

class CMainFrame : public CGameFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    CGameTableView* GetTableView() override { return m_table; }
    CGameChatView* GetChatView() override { return m_chat; }
    CGamePlayerView* GetPlayerView() override { return &m_players; }
    void OnHallData13(const uint8_t* block, size_t length) override;
    BOOL OnCreateClient(CREATESTRUCTA* cs, CCreateContext* context) override;
    void RecalcLayout() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CTableView* m_table;
    CChatPane* m_chat;
    CPlayerList m_players;
};
