// The game's chat pane: the framework's chat with the game's additions. Lines that begin with "/"
// are commands (first offered to the engine's console: "/clear", "/check online", and any other
// shown without its slash); a light background; the line that a player has started, the card-view
// permission line; the user's own words in the chat bubble over his seat; and the screenshot
// folder's "file:///" link, which the shell opens.
//
// A "file:///" link is opened only when this client wrote it (AppendOwnLinkedText) and it names
// the program's screenshot folder or what lies in it: a link that came with any other text never
// reaches the shell.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

#include "framework/win32/chatview.h"

class CChatView : public CGameChatView {
    DECLARE_DYNCREATE(CChatView)
public:
    CChatView();
    ~CChatView() override;

    // The direct chat (201210) with the echo and, for a player, the bubble over his seat.
    void SendChat() override;
    // A line of the input box: a command or the relayed chat.
    void OnInputCommand();
    // 201160: "<c=..> name 已经开始".
    void ShowPlayerStarted(const uint8_t* record, int32_t length);
    // 221160 and the player pane's own answers: the player, allowed or forbidden, the looker-on.
    void ShowViewCardsPermission(const uint8_t* record, int32_t length);
    // A linked text that this client wrote itself (the screenshot line): its "file:///" links may
    // be opened.
    void AppendOwnLinkedText(const char* text);
    // The link's text as clicked: a file link of this client into the shell, anything else as the
    // framework opens links.
    void OnGameLinkClicked(const char* text, int position);

    // The framework's lines, each also written to the log.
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
    std::string ScreenshotFolder();
    std::set<std::string> m_OwnFileLinks;
    HBRUSH m_Background;
};

// What row 3 holds when the chat cannot be made: an empty white pane.
class CChatView2 : public CGameFormView {
    DECLARE_DYNCREATE(CChatView2)
public:
    CChatView2();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
