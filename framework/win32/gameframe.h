// The framework's main frame window, the client's switchboard: it takes the hall's copy-data
// blocks, the server's notifications forwarded by the communication thread and the framework's
// private messages; it runs the enter sequence after the hall's enter data, watches the hall
// window, downloads notices, reports request statistics, applies skin changes, decides whether
// the window may close and reacts to a lost connection. The game's main frame derives from it
// and adds the panes.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <list>
#include <vector>

#include "framework/framelogic.h"
#include "winlib/frame.h"

class CGameChatView;
class CGamePlayerView;
class CGameTableView;
struct NoticeDownloadBlock;

// Private messages of the framework (the frame owns this table).
const UINT WM_TABLE_ENTERED = 0x85B1;  // to the frame and its panes: the table was entered
const UINT WM_SKIN_COMMAND = 0x85B4;   // to the frame: a skin-menu command (wParam)
const UINT WM_FRAME_ENTER_DATA_OK = 0x8615;
const UINT WM_FRAME_SEND_ENTER = 0x8616;
const UINT WM_HALL_GAME_BLOCK = 0x8679;  // sent: wParam the decrypted block (registered), lParam its length
const UINT WM_SHOW_SKIN_MENU = 0x724;    // sent by the skin library: wParam a rectangle on its stack

class CGameFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CGameFrameWnd)
public:
    CGameFrameWnd();
    ~CGameFrameWnd() override;

    // Hooks the game's frame fills.
    virtual CWnd* GetDialogBar();
    virtual CGameTableView* GetTableView();
    virtual CGameChatView* GetChatView();
    virtual CGamePlayerView* GetPlayerView();
    // Copy-data type 13 (decrypted, with its length).
    virtual void OnHallData13(const uint8_t* block, size_t length);
    virtual void OnSkinChanged();
    virtual void OnDisconnect();
    // Copy-data type 6 that passed its checks.
    virtual void OnPlayerExit(const HallPlayerExit& record);
    // The question before a running game is left; true to leave.
    virtual bool ConfirmExit();
    virtual void StartStatsTimer(int seconds);
    virtual void StartDefaultStatsTimer();

    // Starts a notice download on a worker thread (timer 2, and the chat pane's welcome).
    void StartNoticeDownload();
    void OnNoticeDownloaded(NoticeDownloadBlock* block);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void ActivateFrame(int cmdShow = -1) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Cleared by the table-closed notification: the hall's player exit then closes nothing.
    void SetCloseAfterPlayerExit(int flag) { m_CloseAfterPlayerExit = flag; }
    int GetCloseAfterPlayerExit() const { return m_CloseAfterPlayerExit; }
    const EnterSequence& Enter() const { return m_Enter; }
    size_t NoticeBlockCount() const { return m_NoticeBlocks.size(); }

protected:
    int OnCreate(CREATESTRUCTA* cs) override;
    void OnDestroy() override;
    void OnClose() override;
    void OnTimer(UINT_PTR id);
    void OnCopyData(HWND sender, const COPYDATASTRUCT* data);
    void OnDelivery(WPARAM wParam, LPARAM lParam);
    void OnEnterDataOk();
    void OnSendEnter();
    void OnSkinCommand(int command);
    void OnShowSkinMenu(const RECT* rect);
    void ApplyPendingSkin();
    void KillFrameTimer(UINT_PTR& id);

    UINT_PTR m_HallTimer;
    UINT_PTR m_NoticeTimer;
    UINT_PTR m_CloseTimer;
    UINT_PTR m_StatsTimer;
    UINT_PTR m_EnterFailTimer;
    std::list<NoticeDownloadBlock*> m_NoticeBlocks;
    int m_CloseAfterPlayerExit;
    EnterSequence m_Enter;
    bool m_Closing;
    bool m_Disconnected;
};

// Timers of the frame.
enum : UINT_PTR {
    kFrameHallTimer = 1,
    kFrameNoticeTimer = 2,
    kFrameCloseTimer = 3,
    kFrameSkinTimer = 4,
    kFrameStatsTimer = 5,
    kFrameEnterFailTimer = 6,
};

// The application's main window as the framework's frame, or null.
CGameFrameWnd* GetGameFrame();
