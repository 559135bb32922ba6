#include "game/win32/chatview.h"

#include <richedit.h>
#include <shellapi.h>

#include "framework/chatlines.h"
#include "framework/recordreader.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/gameframe.h"
#include "game/gamechat.h"
#include "game/scene/cardgamescene.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

IMPLEMENT_DYNCREATE(CChatView, CGameChatView)
IMPLEMENT_DYNCREATE(CChatView2, CGameFormView)

namespace {
const COLORREF kChatBackground = 0xFFFFF0;
const UINT kFaceButtonIcon = 152;

void LogChat(const char* what, const std::string& text)
{
    ZelLog::Printf("chat %s: %s", what, text.c_str());
}

CCardGameScene* TableScene()
{
    CCardGameApp* app = GetCardGameApp();
    return app ? dynamic_cast<CCardGameScene*>(app->GetScene()) : nullptr;
}
}  // namespace

CChatView::CChatView() : CGameChatView(IDD_GAME_CHAT_VIEW), m_Background(nullptr) {}

CChatView::~CChatView()
{
    if (m_Background) DeleteObject(m_Background);
}

void CChatView::OnInitialUpdate()
{
    CGameChatView::OnInitialUpdate();
    SetFaceButtonIcon(kFaceButtonIcon);
    // What the box takes is what a send takes: no typed character is cut off unseen.
    if (m_InputCombo.m_hWnd) m_InputCombo.SendMessage(CB_LIMITTEXT, kChatInputMax, 0);
    if (m_ChatText.m_hWnd) m_ChatText.SendMessage(EM_SETBKGNDCOLOR, 0, kChatBackground);
}

std::string CChatView::ScreenshotFolder()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetExeDir() + "temp\\" : std::string();
}

void CChatView::OnInputCommand()
{
    const std::string text = GetInputText();
    if (text.empty() || text[0] != '/') {
        SendRelayedChat();
        return;
    }
    CCardGameApp* app = GetCardGameApp();
    KestrixSystem* console = app ? app->GetScene() : nullptr;
    if (console && console->OnConsoleCommand(text.c_str())) {
        ZelLog::Printf("chat command %s: the engine's", text.c_str());
    } else {
        switch (ClassifyChatCommand(text)) {
        case GameChatCommand::Clear: OnClearChat(); break;
        case GameChatCommand::CheckOnline:
            if (CCardGameScene* scene = TableScene()) {
                CCardGameApp::ActionScope action(app);
                scene->CheckOnline();
            }
            break;
        case GameChatCommand::Echo:
        case GameChatCommand::None:
            if (m_ChatText.m_hWnd) m_ChatText.SendMessage(EM_SETTARGETDEVICE, 0, 0);
            OnAppendChatText(ChatCommandEcho(text).c_str());
            break;
        }
        ZelLog::Printf("chat command %s", text.c_str());
    }
    if (m_InputCombo.m_hWnd) {
        m_InputCombo.SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        SetWindowTextA(m_InputCombo.m_hWnd, "");
    }
}

void CChatView::SendChat()
{
    const std::string text = GetInputText();
    if (text.empty() || !SendGateOpen()) return;
    CCardGameApp* app = GetCardGameApp();
    if (!app) return;
    if (CGameConnection* connection = app->GetConnection()) connection->SendChat(text.c_str());
    AppendLine(GameOwnChatEchoLine(text, app->Users().IsHighlightedUser(app->GetUserId()) != 0));
    if (!app->IsLooker()) {
        const std::string bubble = ChatBubbleText(text);
        if (!bubble.empty()) {
            uint8_t record[kChatBubbleRecordSize];
            BuildChatBubbleRecord(record, app->GetChairNo(), bubble);
            if (CCardGameScene* scene = TableScene()) {
                CCardGameApp::ActionScope action(app);
                scene->ShowChatBubble(record, sizeof record);
            }
            ZelLog::Printf("chat bubble over chair %d: %s", app->GetChairNo(), bubble.c_str());
        }
    }
    // A line of nothing but "<>" shows no bubble, but it went out: the gate holds it like any.
    ClearInput(text);
    RestartSendGate();
}

void CChatView::ShowPlayerStarted(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    CGameApp* app = GetGameApp();
    if (!app || !r.Has(0, 4)) return;
    AppendLine(PlayerStartedLine(app->GetUserDisplayName(r.IntOr(0, 0))));
}

void CChatView::ShowViewCardsPermission(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    CGameApp* app = GetGameApp();
    if (!app || !r.Has(0, 24)) return;
    AppendLine(ViewCardsPermissionLine(app->GetUserName(r.IntOr(0, 0)), r.IntOr(20, 0) != 0,
                                       app->GetUserName(r.IntOr(16, 0))));
}

void CChatView::AppendOwnLinkedText(const char* text)
{
    if (!text) return;
    for (const std::string& link : FileLinksOf(text)) m_OwnFileLinks.insert(link);
    AppendLinkedText(text);
}

void CChatView::OnGameLinkClicked(const char* text, int position)
{
    if (!text) return;
    if (!IsFileLink(text)) {
        OnLinkClicked(text, position);
        return;
    }
    ReleaseCapture();
    if (!m_OwnFileLinks.count(text) || !FileLinkInFolder(text, ScreenshotFolder())) {
        ZelLog::Printf("chat: file link %s refused (not the screenshot folder this client wrote)", text);
        return;
    }
    const HINSTANCE r = ShellExecuteA(m_hWnd, "open", text, nullptr, nullptr, SW_SHOWNORMAL);
    ZelLog::Printf("chat: file link %s opened (%d)", text, static_cast<int>(reinterpret_cast<INT_PTR>(r)));
}

LRESULT CChatView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED: {
        CGameApp* app = GetGameApp();
        LogChat("welcome", " 欢迎来到" + app->GetAreaName() + " " + app->GetRoomName());
        break;
    }
    case WM_CHAT_APPEND_TEXT: {
        // Every line the chat shows is also in the log.
        const char* text = reinterpret_cast<const char*>(wParam);
        if (!TakePostedBlock(text)) {
            ZelLog::Printf("chat pane: a text this program did not send dropped");
            return 0;
        }
        LogChat("text", text);
        OnAppendChatText(text);
        return 0;
    }
    case WM_CHAT_LINK_CLICKED: {
        const char* text = reinterpret_cast<const char*>(wParam);
        if (!TakePostedBlock(text)) {
            ZelLog::Printf("chat pane: a link text this program did not send dropped");
            return 0;
        }
        OnGameLinkClicked(text, static_cast<int>(lParam));
        return 0;
    }
    case WM_COMMAND:
        // Enter in the input: the command or the relayed chat.
        if (LOWORD(wParam) == kChatInputId && HIWORD(wParam) == BN_CLICKED) {
            OnInputCommand();
            NMHDR notify = {m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd)), static_cast<UINT>(NM_RETURN)};
            ::SendMessageA(::GetParent(m_hWnd), WM_NOTIFY, notify.idFrom, reinterpret_cast<LPARAM>(&notify));
            return 0;
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        if (!m_Background) m_Background = CreateSolidBrush(kChatBackground);
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, kChatBackground);
        if (message == WM_CTLCOLORLISTBOX) SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(m_Background);
    }
    }
    return CGameChatView::WindowProc(message, wParam, lParam);
}

// ---- the framework's lines, logged ------------------------------------------------------------------

void CChatView::AppendLinkedText(const char* text)
{
    LogChat("notice", text ? text : "");
    CGameChatView::AppendLinkedText(text);
}

void CChatView::OnLookerEnter(const GameUserInfo& record)
{
    LogChat("looker enters", record.name);
    CGameChatView::OnLookerEnter(record);
}

void CChatView::OnLookerLeave(const GameUserInfo& record)
{
    LogChat("looker leaves", record.name);
    CGameChatView::OnLookerLeave(record);
}

void CChatView::OnChat(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    LogChat("line", GetGameApp()->GetUserName(r.IntOr(0, 0)) + ": " + r.Text(48, 62));
    CGameChatView::OnChat(record, length);
}

void CChatView::OnSystemMessage(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    LogChat("system message", r.Text(36, 1024));
    CGameChatView::OnSystemMessage(record, length);
}

void CChatView::OnCallPlayer(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    CGameApp* app = GetGameApp();
    LogChat("call", app->GetUserName(r.IntOr(0, 0)) + " calls " + app->GetUserName(r.IntOr(16, 0)));
    CGameChatView::OnCallPlayer(record, length);
}

void CChatView::OnPlayerEnter(const GameUserInfo& record)
{
    LogChat("player enters", record.name);
    CGameChatView::OnPlayerEnter(record);
}

void CChatView::OnPlayerLeave(const GameUserInfo& record)
{
    LogChat("player leaves", record.name);
    CGameChatView::OnPlayerLeave(record);
}

void CChatView::OnRandomTable()
{
    LogChat("random table", std::to_string(GetGameApp()->GetTableNo() + 1));
    CGameChatView::OnRandomTable();
}

// ---- the chat's stand-in -------------------------------------------------------------------------------

CChatView2::CChatView2() : CGameFormView(IDD_CHAT_PLACEHOLDER) {}

LRESULT CChatView2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}
