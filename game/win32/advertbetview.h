// The score board and web pane (row 1 of the right-hand column): a strip of two tabs over either
// the platform's web page ("澜桥网") or the table's score board ("战绩榜", one row per player with
// the total and one column per round). Hovering a tab selects it; the score board goes back to
// the web page after a while, once the page has loaded and the mouse has left the pane.
//
// The list shows what game/scoreboard.h keeps; the tabs and the return follow its rules too.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/win32/gamehtmlctrl.h"
#include "framework/controls/win32/gamelistctrl.h"
#include "framework/userinfo.h"
#include "framework/win32/formview.h"
#include "game/scoreboard.h"
#include "winlib/ctrls.h"

const UINT WM_RANKING_PAGE = 0x85BA;  // wParam a heap copy of the address, posted by this program

// The web page of the pane: records whether a page loaded.
class CAdvertHtmlCtrl : public CGameHtmlCtrl {
public:
    void OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                           const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel) override;
    void OnNavigateError(const char* url, const char* frame, DWORD statusCode, BOOL* cancel) override;
    void OnDocumentComplete(const char* url) override;

    int m_Failed = 0;
    int m_Loaded = 0;
};

class CAdvertBetView : public CGameFormView {
    DECLARE_DYNCREATE(CAdvertBetView)
public:
    CAdvertBetView();
    ~CAdvertBetView() override;

    virtual void DrawTabs(HDC dc);
    virtual void AddTab(const char* title);
    virtual int HitTestTab(int x, int y);
    virtual void SetTabHeight(int height);
    virtual void InitTabsAndSettings();
    virtual void ClearRounds();
    // The round-end record (211080); the round is the data store's.
    virtual void AddRoundResult(const uint8_t* record, int32_t length);
    virtual void AddPlayerRow(const GameUserInfo& record);
    virtual void RemovePlayerRow(const GameUserInfo& record);
    virtual void ResetPlayerRows();

    CAdvertHtmlCtrl* GetWebControl() { return m_WebControl.m_hWnd ? &m_WebControl : nullptr; }
    const ScoreBoardModel& Model() const { return m_Model; }
    int CurrentTab() const { return m_Switch.current; }

    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CGameListCtrl m_ScoreList;
    CAdvertHtmlCtrl m_WebControl;

private:
    void OnTableEntered(WPARAM wParam);
    void OnRankingPage(WPARAM wParam);
    void OnPaint();
    void OnHover(int x, int y);
    void OnReturnTimer();
    void ShowCurrentTab();
    void StartReturnTimer();
    // The list anew from the model, and a log line of what it shows.
    void ShowModel(const char* why);
    void LayOut(int width, int height);

    ScoreBoardModel m_Model;
    ScoreTabSwitch m_Switch;
    std::vector<ScoreTab> m_Tabs;
    int32_t m_TabHeight;
    HFONT m_TabFont;
    HFONT m_BoldFont;
    COLORREF m_CurrentTabColor;
    COLORREF m_OtherTabColor;
    CImageList m_RowHeight;
    bool m_Entered;
};
