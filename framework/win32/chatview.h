// The chat pane: the table's running text in a read-only tagged rich text (what players say,
// who sits down, leaves or watches, calls, the welcome, the server's messages and the notices),
// an input box with its history below, and a face button with its picker. What the user types
// goes out as framework chat requests, at most once every two seconds. The game's chat pane
// derives from it.
//
// Texts of other people reach the chat through the markup filters of framework/chatlines.h:
// users may send faces, nothing else of the tag language; names carry no tags at all.
//
// The pane's private messages that carry a pointer (0x85B5, 0x85B6, 0x85B8) are answered only
// when the pointer was registered by their sender inside this program (SendPaneText); one from
// another process is dropped.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/controls/win32/chatrichedit.h"
#include "framework/controls/win32/ownerdrawbutton.h"
#include "framework/userinfo.h"
#include "framework/win32/facepicker.h"
#include "framework/win32/formview.h"
#include "framework/win32/gameapp.h"

const UINT WM_CHAT_CLEAR = 0x85B3;
const UINT WM_CHAT_SET_INPUT = 0x85B6;     // wParam a registered text
const UINT WM_CHAT_LINK_CLICKED = 0x85B8;  // wParam a registered text, lParam its first character
const int kChatTextId = 1005;
const int kChatInputId = 1;  // IDOK: Enter in the input is the form's OK command
const int kChatFaceButtonId = 2;

// Sends a pane message whose wParam is a text of this program (registered for the receiver).
LRESULT SendPaneText(HWND window, UINT message, const char* text, LPARAM lParam = 0);

class CGameChatView : public CGameFormView {
    DECLARE_DYNAMIC(CGameChatView)
public:
    explicit CGameChatView(UINT templateId);
    ~CGameChatView() override;

    // Sends the input with a local echo (request 201210).
    virtual void SendChat();
    // Sends the input without an echo (request 201211; the server's type-8 message shows it).
    virtual void SendRelayedChat();
    // Sends the face code "<><z=%d>" and echoes it.
    virtual void SendFace(int face);
    // A long tagged text with links (the downloaded notice).
    virtual void AppendLinkedText(const char* text);
    virtual void OnLookerEnter(const GameUserInfo& record);
    virtual void OnLookerLeave(const GameUserInfo& record);
    // 201210: speaker's user id first, the text from byte 48.
    virtual void OnChat(const uint8_t* record, int32_t length);
    // 211200: user id first, the type as the third int, the text from byte 36.
    virtual void OnSystemMessage(const uint8_t* record, int32_t length);
    // 201200: caller first, called user at byte 16.
    virtual void OnCallPlayer(const uint8_t* record, int32_t length);
    virtual void OnPlayerEnter(const GameUserInfo& record);
    virtual void OnPlayerLeave(const GameUserInfo& record);
    virtual void OnRandomTable();
    virtual void SetMaxTagTextSize(int size);
    virtual void SetFaceButtonIcon(UINT iconId);
    // Folder of the face pictures, ending in a backslash (picker and face tags).
    virtual void SetFaceFolder(const char* folder);
    // Adds every line of the file (stripped) to the input's list.
    virtual void LoadPhrases(const char* path);
    virtual void EnableLinks(BOOL on);
    virtual void ShowFaceButton(BOOL show);
    virtual void CreateChatFont();
    virtual void CreateInput();
    virtual void CreateFaceButton();

    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Message handlers the game's pane calls or replaces.
    void OnGameEntered();
    void OnClearChat();
    void OnAppendChatText(const char* text);
    void SetInputText(const char* text);
    void OnFacePicked(int face);
    void OnLinkClicked(const char* text, int position);
    void OnFaceButton();
    // EN_LINK of the chat text: true when handled.
    bool OnChatTextNotify(const ENLINK* link, LRESULT* result);
    // Appends a line through the pane's own append message.
    void AppendLine(const std::string& line);
    // The input's text as it would be sent (at most 61 bytes).
    std::string GetInputText();
    // True when the two-second gate lets a send through now.
    bool SendGateOpen() const;
    void RestartSendGate();
    void ClearInput(const std::string& historyText);

    uint32_t m_LastSendTick;
    int m_ShowFaceButton;
    CChatRichEdit m_ChatText;
    int m_ChatTextId;
    CWnd m_InputCombo;
    COwnerDrawButton m_FaceButton;
    CFacePicker m_FacePicker;
    HFONT m_ChatFont;

protected:
    void LayOut(int width, int height);
    std::string NameOf(int32_t userId);
};
