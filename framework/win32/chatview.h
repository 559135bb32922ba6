// The chat pane's base: the operations through which the framework writes into the chat. The
// lines and the rich text itself come with the chat pane; here each operation does nothing, so
// that a game without a chat pane, or a pane that overrides only some, works.
//
// Every record operation gets the record with its real length and reads only within it.
#pragma once
#include <cstdint>

#include "framework/userinfo.h"
#include "framework/win32/formview.h"
#include "framework/win32/gameapp.h"

class CGameChatView : public CGameFormView {
    DECLARE_DYNAMIC(CGameChatView)
public:
    explicit CGameChatView(UINT templateId) : CGameFormView(templateId) {}

    // A long tagged text with links (the downloaded notice).
    virtual void AppendLinkedText(const char* text) {}
    virtual void OnLookerEnter(const GameUserInfo& record) {}
    virtual void OnLookerLeave(const GameUserInfo& record) {}
    // 201210: speaker's user id first, the text from byte 48.
    virtual void OnChat(const uint8_t* record, int32_t length) {}
    // 211200: user id first, the type as the third int, the text from byte 36.
    virtual void OnSystemMessage(const uint8_t* record, int32_t length) {}
    // 201200: caller first, called user at byte 16.
    virtual void OnCallPlayer(const uint8_t* record, int32_t length) {}
    virtual void OnPlayerEnter(const GameUserInfo& record) {}
    virtual void OnPlayerLeave(const GameUserInfo& record) {}
    virtual void OnRandomTable() {}
};
