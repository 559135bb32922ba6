// The game's main window: the framework's frame with the dialog bar on top and two skinned
// splitters below it. The outer one holds the table view (left) and the right-hand column; the
// inner one splits that column into the button pane, the score board, the player list and the
// chat. The frame hands the scene to the table view, answers the button pane's commands, fits a
// maximised window beside the taskbar, passes the table-entered message to its panes, paints the
// splitter bars with the skin's bitmaps, and decides what closing a running game asks.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

#include "framework/controls/win32/skinsplitterwnd.h"
#include "framework/win32/gameframe.h"
#include "game/win32/advertbetview.h"
#include "game/win32/chatview.h"
#include "game/win32/playerview.h"
#include "game/win32/tableview.h"
#include "winlib/dialog.h"

class CAdvertBetView;
class CCardGameConnection;
class CCardGameSkin;
class CGameNotifySink;
class COperateView2;
class CPlayerDetailDlg;

// The dialog bar over the panes (template 141); the skin menu's owner.
class CGameDialogBar : public CDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMainFrame : public CGameFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    CWnd* GetDialogBar() override;
    CGameTableView* GetTableView() override { return m_pTableView; }
    CGameChatView* GetChatView() override { return m_pChatView; }
    CGamePlayerView* GetPlayerView() override { return m_pPlayerView; }
    void OnHallData13(const uint8_t* block, size_t length) override;
    // The splitter bars with the skin's bitmaps, the button pane's skin values.
    void OnSkinChanged() override;
    bool ConfirmExit() override;
    virtual CCardGameSkin* GetSkinObject();
    virtual CGameNotifySink* GetNotifySinkObject();
    virtual CCardGameConnection* GetConnectionObject();

    // The score board: always the inner splitter's pane at row 1.
    CAdvertBetView* GetScoreBoard();
    COperateView2* GetButtonPane() { return m_pButtonPane; }
    // True when the chat could not be made and its stand-in holds row 3.
    bool HasNoChat() const { return m_NoChat; }

    BOOL OnCreateClient(CREATESTRUCTA* cs, CCreateContext* context) override;
    void RecalcLayout() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(CREATESTRUCTA* cs) override;
    void OnSize(UINT type, int width, int height) override;

private:
    BOOL CreatePanes(CCreateContext* context);
    void OnTableEntered();
    void OnRulesPage();
    void OnSettings();
    void OnHallGameBlock(WPARAM wParam, LPARAM lParam);
    // The player detail dialog for the record, made on first use and placed beside the list.
    void ShowPlayerDetails(const GameUserInfo& record);
    void FitMaximized();

    CTableView* m_pTableView;
    CPlayerView* m_pPlayerView;
    CGameChatView* m_pChatView;
    CPlayerDetailDlg* m_pDetailDialog;
    COperateView2* m_pButtonPane;
    CGameDialogBar m_DialogBar;
    CSkinSplitterWnd m_OuterSplitter;
    CSkinSplitterWnd m_InnerSplitter;
    bool m_NoChat;
    bool m_TableEntered;
    bool m_Fitting;
};
