// The player list pane: everybody at the table, the players first and then the lookers-on, with
// name, portrait, level, score, silver and, for a looker-on, the player watched. It follows the
// framework's notifications, lets the user address a player in the chat, open a player's details
// in the hall, call a player, and shows the request of another user to view this player's cards.
// Rows carry their user's id as item data and are always found by it; cells are found by the
// column's name, so both column orders work. The game's player pane derives from it.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <set>
#include <string>

#include "framework/controls/win32/gamelistctrl.h"
#include "framework/controls/win32/ownerdrawmenu.h"
#include "framework/userinfo.h"
#include "framework/win32/formview.h"

const UINT WM_CARD_VIEW_ANSWER = 0x867A;  // wParam the requester's user id, lParam 1 agree, 0 refuse
const int kPlayerListId = 1;

class CGamePlayerView : public CGameFormView {
    DECLARE_DYNAMIC(CGamePlayerView)
public:
    explicit CGamePlayerView(UINT templateId);
    ~CGamePlayerView() override;

    virtual void OnLookerEnter(const GameUserInfo& record);
    // Deletes the row, forgets the user's card-view permission and clears the whole record.
    virtual void OnLookerLeave(GameUserInfo& record);
    // The game's settlement record (its first 560 bytes): the players' level, score and silver.
    virtual void UpdateAfterRound(const uint8_t* record, int32_t length);
    // Adds or replaces the user's row (nothing for a record without id or name).
    virtual void AddUserRow(const GameUserInfo& record);
    virtual void RemoveUserRow(const GameUserInfo& record);
    // 211030's record, after the sink wrote its items into the user records.
    virtual void UpdateScores(const uint8_t* record, int32_t length);
    // All rows anew from the 8 player records (a random table).
    virtual void RebuildPlayerRows();
    virtual void CreateFonts();
    // Puts the row's name followed by a comma into the chat's input.
    virtual void AddressUser(int row);
    // Asks the hall to show the row's user.
    virtual void ShowUserInHall(int row);
    virtual void ShowContextMenu(int row, POINT point);
    // Called just before the menu is shown; empty here.
    virtual void OnContextMenuBuilt(int row, COwnerDrawMenu* menu);
    virtual BOOL CreateList();
    virtual void SetColumns();

    bool IsCardViewAllowed(int32_t userId) const { return m_CardViewUsers.count(userId) != 0; }
    // The sliding request pop-up of that user (the answer comes back as 0x867A).
    void ShowCardViewRequest(int32_t requesterUserId);

    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The row of the user id, -1 when none; the user id of a row, 0 when none.
    // The columns narrowed to the list's width where they are wider together (all but the
    // watched player's column in view, none narrower than its title and cells), from the widths
    // of the column specification; again whenever rows change.
    void FitColumns();
    int FindUserRow(int32_t userId);
    int32_t RowUserId(int row);
    // A cell's text by the column's name.
    std::string GetCellText(int row, const char* column);
    void SetCellText(int row, const char* column, const std::string& text);

    COLORREF m_KnowColor;
    COLORREF m_FriendColor;
    COLORREF m_UnwelcomeColor;
    int m_UseRelationColors;
    HFONT m_Font;
    HFONT m_BoldFont;
    int m_SelectedRow;
    int32_t m_SelectedUserId;
    CGameListCtrl m_List;
    std::set<int32_t> m_CardViewUsers;

protected:
    void OnGameEntered();
    void OnContextMenu(HWND window, POINT point);
    void OnCallPlayer();
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);
    void SendChatInput(const std::string& text);
    void PostToHall(int32_t userId);
    void SetRowValues(int row, const std::string& level, int32_t score, int32_t silver);
};
