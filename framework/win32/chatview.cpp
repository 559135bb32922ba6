/*
 * The code runs a chat pane inside a form view. Outgoing text, relayed text and faces share one
 * time gate and go to the game connection, and the first two empty the input into its history
 * list. Incoming records are cut into fields, turned into finished lines and passed to AppendLine,
 * which sends them to the pane's own window, where WindowProc checks the pointer and
 * OnAppendChatText writes the line. OnInitialUpdate has to run first: it attaches or creates the
 * controls, and until then layout, input and text calls mostly return without effect.
 */
#include "framework/win32/chatview.h"

#include <richedit.h>

#include "framework/chatlines.h"
#include "framework/fwrequests.h"
#include "framework/recordreader.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/gameframe.h"
#include "winlib/waitcursor.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

IMPLEMENT_DYNAMIC(CGameChatView, CGameFormView)

namespace {

// The texts of the records: a chat record's text runs to its end (128 bytes), a server message
// may be a notice of many lines.
const size_t kChatNoticeTextMax = kChatRecordSize - 48;
const size_t kServerMessageTextMax = 1024;

}  // namespace

// The text is registered before the send because the pane's WindowProc refuses pointers it cannot
// take from the register. SendMessage returns only when the receiver is done, so a pointer into a
// local string is good enough and ownership stays with the caller. A null window or text gives 0.
LRESULT SendPaneText(HWND window, UINT message, const char* text, LPARAM lParam)
{
    if (!window || !text) return 0;
    RegisterPostedBlock(text);
    LRESULT r = ::SendMessageA(window, message, reinterpret_cast<WPARAM>(text), lParam);
    TakePostedBlock(text);  // a receiver that took it already leaves nothing behind
    return r;
}

CGameChatView::CGameChatView(UINT templateId)
    : CGameFormView(templateId), m_LastSendTick(0), m_ShowFaceButton(1), m_ChatTextId(kChatTextId), m_ChatFont(nullptr)
{
}

CGameChatView::~CGameChatView()
{
    if (m_ChatFont) DeleteObject(m_ChatFont);
    m_FacePicker.DestroyWindow();
    m_FaceButton.DestroyWindow();
    m_InputCombo.DestroyWindow();
    m_ChatText.DestroyWindow();
}

// ---- sending -------------------------------------------------------------------------------------

bool CGameChatView::SendGateOpen() const
{
    return ChatSendAllowed(m_LastSendTick, GetTickCount());
}

void CGameChatView::RestartSendGate()
{
    m_LastSendTick = GetTickCount();
}

// One extra byte holds the terminator: for "abc" n is 3, the buffer has 4 bytes, GetWindowTextA
// reports 3 and the resize drops the terminator. The raw text then goes through ChatInputText, so
// callers see the input as it would be sent.
std::string CGameChatView::GetInputText()
{
    if (!m_InputCombo.m_hWnd) return std::string();
    int n = GetWindowTextLengthA(m_InputCombo.m_hWnd);
    std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    int got = GetWindowTextA(m_InputCombo.m_hWnd, &text[0], n + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return ChatInputText(text);
}

// Empties the field and puts the sent text at the end of the drop-down list, as the combo is
// created without sorting. Nothing looks for duplicates: a text sent twice stands in the list
// twice.
void CGameChatView::ClearInput(const std::string& historyText)
{
    if (!m_InputCombo.m_hWnd) return;
    SetWindowTextA(m_InputCombo.m_hWnd, "");
    m_InputCombo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(historyText.c_str()));
}

// While the gate is closed the function returns before ClearInput, so the typed text stays in the
// box and can be sent again later. The gate restarts only after a send that went through this
// path.
void CGameChatView::SendChat()
{
    std::string text = GetInputText();
    if (text.empty() || !SendGateOpen()) return;
    CGameConnection* connection = GetApp() ? GetApp()->GetConnection() : nullptr;
    if (connection) connection->SendChat(text.c_str());
    AppendLine(OwnChatEchoLine(text));
    ClearInput(text);
    RestartSendGate();
}

// Shares the gate and the history with SendChat but appends no line of its own. WindowProc calls
// it for the Enter command of the input.
void CGameChatView::SendRelayedChat()
{
    std::string text = GetInputText();
    if (text.empty() || !SendGateOpen()) return;
    CGameConnection* connection = GetApp() ? GetApp()->GetConnection() : nullptr;
    if (connection) connection->SendRelayedChat(text.c_str());
    ClearInput(text);
    RestartSendGate();
}

// A face uses the same gate as typed text, so a face picked too soon after a message is dropped
// without a line. The input box and its history are left alone.
void CGameChatView::SendFace(int face)
{
    if (!SendGateOpen()) return;
    CGameConnection* connection = GetApp() ? GetApp()->GetConnection() : nullptr;
    if (connection) connection->SendChat(ChatFaceCode(face).c_str());
    AppendLine(OwnFaceEchoLine(face));
    RestartSendGate();
}

// ---- lines -----------------------------------------------------------------------------------------

void CGameChatView::AppendLine(const std::string& line)
{
    // The line builders can return an empty string to say that nothing should be written; it ends
    // here. The send is synchronous, so the caller's string outlives its use.
    if (!line.empty() && m_hWnd) SendPaneText(m_hWnd, WM_CHAT_APPEND_TEXT, line.c_str());
}

std::string CGameChatView::NameOf(int32_t userId)
{
    CGameApp* app = GetApp();
    return app ? app->GetUserName(userId) : std::string();
}

// Writes straight to the rich text instead of going through the append message, because the larger
// limit and the links must hold for this one text only. Afterwards the control is back in the
// state OnInitialUpdate gave it: limit 300 and links off, so that later chat lines cannot carry
// links.
void CGameChatView::AppendLinkedText(const char* text)
{
    if (!text || !m_ChatText.m_hWnd) return;
    m_ChatText.SetMaxTextSize(3000);
    m_ChatText.SetLinkEnabled(1);
    m_ChatText.AppendTaggedText(text);
    m_ChatText.SetLinkEnabled(0);
    m_ChatText.SetMaxTextSize(300);
}

namespace {

// The reader is bounded by the size of the name field, so a name that fills the field without a
// terminator does not run on into the next one.
std::string RecordName(const GameUserInfo& record)
{
    return RecordReader(record.name, sizeof record.name).Text(0, sizeof record.name);
}

}  // namespace

// The name the application knows for this user id comes first; the name inside the record is used
// only when that one is empty.
void CGameChatView::OnLookerEnter(const GameUserInfo& record)
{
    std::string name = NameOf(record.userId);
    AppendLine(LookerEnterLine(name.empty() ? RecordName(record) : name));
}

void CGameChatView::OnLookerLeave(const GameUserInfo& record)
{
    std::string name = NameOf(record.userId);
    AppendLine(LookerLeaveLine(name.empty() ? RecordName(record) : name));
}

void CGameChatView::OnChat(const uint8_t* record, int32_t length)
{
    // A negative length becomes 0; cast directly to size_t it would turn into a huge size and the
    // reader would accept offsets far outside the record.
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    int32_t speaker = 0;
    if (!r.Int(0, &speaker)) return;
    // A speaker who is neither player nor looker has no name: nothing is written.
    AppendLine(UserChatLine(NameOf(speaker), r.Text(48, kChatNoticeTextMax)));
}

void CGameChatView::OnSystemMessage(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    int32_t user = 0, type = 0;
    if (!r.Int(0, &user) || !r.Int(8, &type)) return;
    std::string speaker;
    // Only type 8 carries a speaker: the user's own id gives "我", another id the known name. For
    // other types the speaker stays empty and the line is built from type and text alone.
    if (type == 8) {
        CGameApp* app = GetApp();
        speaker = app && user == app->GetUserId() ? std::string("我") : NameOf(user);
    }
    AppendLine(ServerMessageLine(type, speaker, r.Text(36, kServerMessageTextMax)));
}

void CGameChatView::OnCallPlayer(const uint8_t* record, int32_t length)
{
    RecordReader r(record, length > 0 ? static_cast<size_t>(length) : 0);
    int32_t caller = 0, called = 0;
    if (!r.Int(0, &caller) || !r.Int(16, &called)) return;
    AppendLine(CallLine(NameOf(caller), NameOf(called)));
}

// The name comes from the record itself, without the lookup by user id that the looker lines do
// first.
void CGameChatView::OnPlayerEnter(const GameUserInfo& record)
{
    AppendLine(PlayerEnterLine(RecordName(record), record.tableNo));
}

void CGameChatView::OnPlayerLeave(const GameUserInfo& record)
{
    AppendLine(PlayerLeaveLine(RecordName(record), record.tableNo));
}

void CGameChatView::OnRandomTable()
{
    CGameApp* app = GetApp();
    if (app) AppendLine(RandomTableLine(app->GetTableNo()));
}

// ---- settings ----------------------------------------------------------------------------------------

void CGameChatView::SetMaxTagTextSize(int size)
{
    m_ChatText.SetMaxTextSize(size);
}

void CGameChatView::SetFaceButtonIcon(UINT iconId)
{
    if (m_FaceButton.m_hWnd) m_FaceButton.SetIconsFromResources(iconId, 0);
}

void CGameChatView::SetFaceFolder(const char* folder)
{
    m_FacePicker.m_FaceFolder = folder ? folder : "";
    m_ChatText.SetFaceFolder(folder);
}

// The phrases go into the same list as the history that ClearInput adds. The combo must exist
// already, so a call before OnInitialUpdate loads nothing.
void CGameChatView::LoadPhrases(const char* path)
{
    if (!m_InputCombo.m_hWnd) return;
    for (const std::string& line : ReadPhraseLines(path))
        m_InputCombo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void CGameChatView::EnableLinks(BOOL on)
{
    if (!m_ChatText.m_hWnd) return;
    // The current event mask is read first so that only the link bit changes and other
    // notifications stay as they were. The mask decides whether clicks are reported, the two calls
    // after it whether plain addresses and tagged links become links at all.
    LRESULT mask = m_ChatText.SendMessage(EM_GETEVENTMASK);
    m_ChatText.SendMessage(EM_SETEVENTMASK, 0, on ? (mask | ENM_LINK) : (mask & ~ENM_LINK));
    m_ChatText.EnableAutoUrlDetect(on != 0);
    m_ChatText.SetLinkEnabled(on ? 1 : 0);
}

void CGameChatView::ShowFaceButton(BOOL show)
{
    // The flag is kept as well as applied, since LayOut reads it again on each later resize.
    m_ShowFaceButton = show ? 1 : 0;
    RECT client;
    GetClientRect(&client);
    LayOut(client.right, client.bottom);
}

void CGameChatView::CreateChatFont()
{
    LOGFONTA font = {};
    // The stock font's description is copied into a font of the pane's own, which may be deleted
    // and made again, whereas a stock object belongs to the system.
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (m_ChatFont) DeleteObject(m_ChatFont);
    m_ChatFont = CreateFontIndirectA(&font);
}

void CGameChatView::CreateInput()
{
    // An editable drop-down whose list (200 pixels) holds the history and the phrases; hidden
    // until the table is entered.
    m_InputCombo.CreateEx(0, "COMBOBOX", "",
                          WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT, 0,
                          0, 100, 200, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChatInputId)));
}

void CGameChatView::CreateFaceButton()
{
    // The rectangle is provisional; LayOut gives the button its real place.
    RECT r = {0, 0, 20, 20};
    m_FaceButton.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, r, this, kChatFaceButtonId);
}

// ---- the pane ----------------------------------------------------------------------------------------

void CGameChatView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    // A scroll size of zero keeps the form from scrolling: LayOut fits the controls to the client
    // area instead.
    SetScrollSizes(MM_TEXT, SIZE{0, 0});
    // The check keeps a control that is already attached from being subclassed a second time. The
    // id comes from a member, not from the constant, so a derived pane can name another control.
    if (!m_ChatText.m_hWnd) m_ChatText.SubclassDlgItem(static_cast<UINT>(m_ChatTextId), this);
    CreateChatFont();
    CreateFaceButton();
    CreateInput();
    m_FacePicker.m_Owner = this;
    if (m_ChatText.m_hWnd) {
        m_ChatText.SendMessage(EM_SETREADONLY, TRUE);
        m_ChatText.SetMaxTextSize(300);
        m_ChatText.SetDefaultFont();
        m_ChatText.SetLinkEnabled(0);
        // Link clicks are reported from the start: links appear only where the program itself
        // turns them on (the notices), never from what users send.
        m_ChatText.SendMessage(EM_SETEVENTMASK, 0, m_ChatText.SendMessage(EM_GETEVENTMASK) | ENM_LINK);
    } else {
        ZelLog::Printf("chat pane: the template has no chat text %d", m_ChatTextId);
    }
    if (m_InputCombo.m_hWnd) m_InputCombo.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_ChatFont), TRUE);
    if (m_FaceButton.m_hWnd) m_FaceButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_ChatFont), TRUE);
    if (m_InputCombo.m_hWnd) ::SetFocus(m_InputCombo.m_hWnd);
    SetFaceFolder((GetHallDir() + "Share\\Image\\face\\").c_str());
    RECT client;
    GetClientRect(&client);
    LayOut(client.right, client.bottom);
}

void CGameChatView::LayOut(int width, int height)
{
    // WM_SIZE can arrive while the window is still being set up, so nothing moves until all three
    // controls exist. OnInitialUpdate calls this again at its end to make up for sizes skipped
    // before.
    if (!m_ChatText.m_hWnd || !m_InputCombo.m_hWnd || !m_FaceButton.m_hWnd) return;
    RECT combo;
    ::GetWindowRect(m_InputCombo.m_hWnd, &combo);
    ChatPaneLayout l;
    // The window rectangle of a closed drop-down combo covers the field only, so this height is
    // that of the input line, not of its 200-pixel list. If no layout can be computed, the
    // controls stay where they are.
    if (!LayOutChatPane(width, height, combo.bottom - combo.top, m_ShowFaceButton != 0, &l)) return;
    ::MoveWindow(m_ChatText.m_hWnd, l.text.x, l.text.y, l.text.width, l.text.height, TRUE);
    // The combo's window includes its list: the list's 200 pixels hang below the field.
    ::SetWindowPos(m_InputCombo.m_hWnd, nullptr, l.input.x, l.input.y, l.input.width, 200,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::MoveWindow(m_FaceButton.m_hWnd, l.faceButton.x, l.faceButton.y, l.faceButton.width, l.faceButton.height, TRUE);
}

void CGameChatView::OnGameEntered()
{
    if (m_InputCombo.m_hWnd) ShowChildWindow(m_InputCombo.m_hWnd, SW_SHOW);
    if (CGameApp* app = GetApp()) AppendLine(WelcomeLine(app->GetAreaName(), app->GetRoomName(), app->GetTableNo()));
    // Started last: the welcome line has been written synchronously by then, so the notice comes
    // below it.
    if (CGameFrameWnd* frame = GetGameFrame()) frame->StartNoticeDownload();
}

void CGameChatView::OnClearChat()
{
    if (!m_ChatText.m_hWnd) return;
    // A read-only rich edit ignores WM_CLEAR, so the protection is lifted for the deletion and set
    // again at the end. The range 0 to -1 selects the whole text.
    m_ChatText.SendMessage(EM_SETREADONLY, FALSE);
    m_ChatText.SendMessage(EM_SETSEL, 0, -1);
    m_ChatText.SendMessage(WM_CLEAR);
    m_ChatText.SendMessage(EM_SETREADONLY, TRUE);
}

void CGameChatView::OnAppendChatText(const char* text)
{
    if (!text || !m_ChatText.m_hWnd) return;
    m_ChatText.AppendTaggedText(text);
    // A line that cannot be broken (a long word, or a rich edit that does not break between
    // Chinese characters) scrolls the text sideways while it is appended; the chat has no
    // horizontal scroll bar, so every line is shown from its start again.
    POINT scroll = {0, 0};
    m_ChatText.SendMessage(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    if (scroll.x != 0) {
        // Only x is reset; y goes back as it was read, so the vertical position reached by the
        // append is kept.
        scroll.x = 0;
        m_ChatText.SendMessage(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    }
}

void CGameChatView::SetInputText(const char* text)
{
    if (text && m_InputCombo.m_hWnd) SetWindowTextA(m_InputCombo.m_hWnd, text);
}

void CGameChatView::OnFacePicked(int face)
{
    SendFace(face);
}

void CGameChatView::OnLinkClicked(const char* text, int)
{
    // The click is handled on button down, inside the rich edit's notification, so a mouse capture
    // held at that moment is given up before the address is opened.
    ReleaseCapture();
    if (!text) return;
    int sign = 0;
    // The lookup goes by the visible text of the link, which is why OnChatTextNotify restores the
    // line ends before sending it. The sign found with the link is handed on to OpenUrl as a flag.
    std::string target = m_ChatText.FindLink(text, &sign);
    std::string address = ChatLinkAddress(target, text);
    CWaitCursor wait;
    if (CGameApp* app = GetApp()) app->OpenUrl(address, sign != 0);
}

void CGameChatView::OnFaceButton()
{
    // The picker is created when it is first needed, and again if its window has gone. If creation
    // fails, the click has no effect.
    if (!m_FacePicker.m_hWnd) {
        CWaitCursor wait;
        m_FacePicker.CreatePicker(this);
    }
    if (!m_FacePicker.m_hWnd) return;
    RECT button;
    ::GetWindowRect(m_FaceButton.m_hWnd, &button);
    // The picker sits above the button with their right edges in line: a button with right 500 and
    // top 400 and a picker of 200 by 150 give the position 300, 250.
    SIZE size = m_FacePicker.PickerSize();
    ::SetWindowPos(m_FacePicker.m_hWnd, HWND_TOP, button.right - size.cx, button.top - size.cy, size.cx, size.cy,
                   SWP_SHOWWINDOW);
    ::SetFocus(m_FacePicker.m_hWnd);
}

// Turns a press on a link into the pane's link message. EM_GETSELTEXT can read only the selection,
// so the selection is moved over the link and then put back. A result of 1 tells the rich edit to
// skip its own handling of the mouse message; other messages return false and keep their default
// handling.
bool CGameChatView::OnChatTextNotify(const ENLINK* link, LRESULT* result)
{
    if (link->msg == WM_LBUTTONDOWN) {
        CHARRANGE old;
        m_ChatText.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&old));
        CHARRANGE range = link->chrg;
        m_ChatText.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        LONG n = range.cpMax > range.cpMin ? range.cpMax - range.cpMin : 0;
        // A character may take two bytes.
        std::string text(static_cast<size_t>(n) * 2 + 2, '\0');
        LRESULT got = m_ChatText.SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(&text[0]));
        // The returned count leaves out the terminator, so the resize trims the spare bytes. In
        // the loop below, "a\rb" becomes "a\r\nb": the index moves onto the inserted "\n", so the
        // new character is not examined as a line end again.
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        // The rich text keeps a line end as "\r"; the link was recorded with the "\r\n" it came with.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) text.insert(++i, 1, '\n');
        // The user's selection is restored before the click is sent, because that call returns
        // only after the address has been handled.
        m_ChatText.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&old));
        SendPaneText(m_hWnd, WM_CHAT_LINK_CLICKED, text.c_str(), range.cpMin);
        *result = 1;
        return true;
    }
    // The release belongs to the press handled above, so it is withheld from the rich edit too.
    if (link->msg == WM_LBUTTONUP) {
        *result = 1;
        return true;
    }
    return false;
}

LRESULT CGameChatView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED: OnGameEntered(); return 0;
    case WM_CHAT_CLEAR: OnClearChat(); return 0;
    case WM_CHAT_APPEND_TEXT:
    case WM_CHAT_SET_INPUT:
    case WM_CHAT_LINK_CLICKED: {
        const char* text = reinterpret_cast<const char*>(wParam);
        // The pointer is checked before a single byte behind it is read. Taking it also removes
        // the registration, so one registration admits one message.
        if (!TakePostedBlock(text)) {
            ZelLog::Printf("chat pane: message 0x%X with a text this program did not send dropped", message);
            return 0;
        }
        // The text is used but not freed here: it belongs to the sender, which is still waiting in
        // SendMessage.
        if (message == WM_CHAT_APPEND_TEXT) OnAppendChatText(text);
        else if (message == WM_CHAT_SET_INPUT) SetInputText(text);
        else OnLinkClicked(text, static_cast<int>(lParam));
        return 0;
    }
    case WM_CHAT_FACE_PICKED: OnFacePicked(static_cast<int>(wParam)); return 0;
    case WM_COMMAND:
        // The Enter command arrives with notification code 0, which equals BN_CLICKED. The combo's
        // own notifications carry the same id but other codes, such as 1 for a changed selection
        // or 5 for edited text, and go on to the base class.
        if (LOWORD(wParam) == kChatInputId && HIWORD(wParam) == BN_CLICKED) {
            SendRelayedChat();
            return 0;
        }
        // Comparing the window handle leaves out commands that merely share the id; one from a
        // menu, for example, has lParam 0.
        if (LOWORD(wParam) == kChatFaceButtonId && HIWORD(wParam) == BN_CLICKED &&
            reinterpret_cast<HWND>(lParam) == m_FaceButton.m_hWnd) {
            CGameFormView::WindowProc(message, wParam, lParam);  // the button sees its click
            OnFaceButton();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // lParam points to an ENLINK only for this code, so id, code and sender are all checked
        // before the cast.
        if (header && header->idFrom == static_cast<UINT_PTR>(m_ChatTextId) && header->code == EN_LINK &&
            header->hwndFrom == m_ChatText.m_hWnd) {
            LRESULT result = 0;
            if (OnChatTextNotify(reinterpret_cast<const ENLINK*>(lParam), &result)) return result;
        }
        break;
    }
    case WM_SIZE: {
        LRESULT r = CGameFormView::WindowProc(message, wParam, lParam);
        LayOut(LOWORD(lParam), HIWORD(lParam));
        return r;
    }
    // The pane paints its own white background; returning 1 tells Windows that the erasing is
    // done.
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(&client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}
