// The chat pane, the player list and the web control's link schemes in a real frame under Wine:
// the lines and what other people's texts may carry, faces and the picker, sending through the
// connection with the two-second gate, links, the player rows and their updates, the context
// menu and its commands, the card-view request pop-up, and pointer messages from elsewhere.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <richedit.h>
#include <richole.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/controls/hostfilter.h"
#include "framework/controls/win32/gamehtmlctrl.h"
#include "framework/controls/win32/urlschemehandler.h"
#include "framework/halllink.h"
#include "framework/playerrows.h"
#include "framework/win32/cardviewrequestdlg.h"
#include "framework/win32/chatview.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/playerview.h"
#include "tests/common/testfiles.h"
#include "tests/framework/controls/win32/controls_gui_util.h"
#include "zel/zelframe.h"

using namespace controlstest;

namespace {

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class FakeConnection : public CGameConnection {
public:
    FakeConnection() : CGameConnection(kKey, 128, 0, 0) {}
    bool SendChat(const char* text) override
    {
        chats.push_back(text);
        return true;
    }
    bool SendRelayedChat(const char* text) override
    {
        relayed.push_back(text);
        return true;
    }
    bool CallPlayer(int32_t userId) override
    {
        calls.push_back(userId);
        return true;
    }
    std::vector<std::string> chats, relayed;
    std::vector<int32_t> calls;
};

class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("dovipanes", 21422, 3, 4) {}
    CGameConnection* GetConnection() override { return &connection; }
    FakeConnection connection;
};
TestApp g_app;

class TestChat : public CGameChatView {
    DECLARE_DYNCREATE(TestChat)
public:
    TestChat() : CGameChatView(258) {}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        // (The test's own made-up pointer is not followed here either.)
        if (m == WM_CHAT_LINK_CLICKED && w != 0x12345678) clickedLinks.push_back(reinterpret_cast<const char*>(w));
        return CGameChatView::WindowProc(m, w, l);
    }
    std::vector<std::string> clickedLinks;
};
IMPLEMENT_DYNCREATE(TestChat, CGameChatView)

void CALLBACK EndTheMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}

BOOL CALLBACK FindRequestPopup(HWND w, LPARAM p)
{
    if (GetDlgItem(w, IDC_REQUEST_AGREE)) *reinterpret_cast<HWND*>(p) = w;
    return TRUE;
}

struct MenuLook {
    std::vector<std::string> texts;  // of 1902, 1903, 1904
    std::vector<UINT> ids;
    bool callEnabled = false;
};

class TestPlayers : public CGamePlayerView {
    DECLARE_DYNCREATE(TestPlayers)
public:
    TestPlayers() : CGamePlayerView(140) {}
    void OnContextMenuBuilt(int row, COwnerDrawMenu* menu) override
    {
        MenuLook look;
        for (COwnerDrawMenuItem* item : menu->m_items) {
            look.ids.push_back(static_cast<UINT>(item->m_nId));
            if (item->m_nId >= 1902 && item->m_nId <= 1904) {
                char text[64] = {};
                WideCharToMultiByte(CP_ACP, 0, item->m_strText.c_str(), -1, text, sizeof text, nullptr, nullptr);
                look.texts.push_back(text);
            }
        }
        look.callEnabled = !(GetMenuState(menu->m_hMenu, kCmdCallPlayer, MF_BYCOMMAND) & MF_GRAYED);
        menus.push_back(look);
        builtRow = row;
        ::SetTimer(nullptr, 0, 100, &EndTheMenu);
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_CARD_VIEW_ANSWER) answers.push_back({static_cast<int32_t>(w), static_cast<int32_t>(l)});
        return CGamePlayerView::WindowProc(m, w, l);
    }
    std::vector<MenuLook> menus;
    std::vector<std::pair<int32_t, int32_t>> answers;
    int builtRow = -1;
};
IMPLEMENT_DYNCREATE(TestPlayers, CGamePlayerView)

class TestFrame : public CGameFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    CGameChatView* GetChatView() override { return chat; }
    CGamePlayerView* GetPlayerView() override { return players; }
    BOOL OnCreateClient(CREATESTRUCTA*, CCreateContext* context) override
    {
        CCreateContext c = *context;
        c.m_pNewViewClass = RUNTIME_CLASS(TestChat);
        chat = dynamic_cast<TestChat*>(CreateView(&c, AFX_IDW_PANE_FIRST));
        c.m_pNewViewClass = RUNTIME_CLASS(TestPlayers);
        players = dynamic_cast<TestPlayers*>(CreateView(&c, AFX_IDW_PANE_FIRST + 1));
        return chat && players;
    }
    void RecalcLayout() override
    {
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        if (chat && chat->m_hWnd) ::MoveWindow(chat->m_hWnd, 0, 0, r.right / 2, r.bottom, TRUE);
        if (players && players->m_hWnd) ::MoveWindow(players->m_hWnd, r.right / 2, 0, r.right / 2, r.bottom, TRUE);
    }
    TestChat* chat = nullptr;
    TestPlayers* players = nullptr;
};
IMPLEMENT_DYNCREATE(TestFrame, CGameFrameWnd)

// The hall window: records what the client posts it.
std::vector<std::pair<UINT, LPARAM>> g_hallHeard;
LRESULT CALLBACK HallProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m >= 0x9100 && m < 0x9200) g_hallHeard.push_back({m, l});
    return DefWindowProcA(h, m, w, l);
}

GameUserInfo User(int32_t id, const char* name, int32_t chair, int32_t looker)
{
    GameUserInfo u;
    memset(&u, 0, sizeof u);
    u.userId = id;
    strncpy(u.name, name, sizeof u.name - 1);
    strcpy(u.levelText, "新手");
    u.score = 100 + id % 7;
    u.silver = 5000;
    u.chair = chair;
    u.tableNo = 3;
    u.looker = looker;
    return u;
}

class PanesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitRichEdit();  // as the application's start-up does: the chat's template needs it
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HallProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FwPanesTestHall";
        RegisterClassA(&wc);
        s_hall = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    }
    void SetUp() override
    {
        Join(false);
        // A template of its own for each frame: a single-document template keeps its document.
        s_template =
            new CSingleDocTemplate(151, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestChat));
        CDocument* doc = s_template->OpenDocumentFile(nullptr, FALSE);
        ASSERT_NE(doc, nullptr);
        frame = dynamic_cast<TestFrame*>(dynamic_cast<CView*>(doc->Views()[0])->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOW);
        ::MoveWindow(frame->m_hWnd, 0, 0, 800, 400, TRUE);
        frame->RecalcLayout();
        g_app.m_pMainWnd = frame;
        chat = frame->chat;
        players = frame->players;
        ASSERT_NE(chat, nullptr);
        ASSERT_NE(players, nullptr);
        chat->SetFaceFolder(Faces().c_str());
        Pump(50);
    }
    void TearDown() override
    {
        g_app.m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        Pump(30);
        g_app.connection.chats.clear();
        g_app.connection.relayed.clear();
        g_app.connection.calls.clear();
    }
    // This client 1001 "自己" on chair 2 of table 3 (a looker when asked), the opponent 9001
    // "对手" on chair 3 and the looker 7001 "旁观甲" watching chair 3.
    static void Join(bool looker)
    {
        std::string line = "7|srv|12|" + std::to_string(reinterpret_cast<intptr_t>(s_hall)) + "|5|1001|3|2|" +
                           (looker ? "1" : "0") + "|0|面板测试";
        ASSERT_TRUE(g_app.ParseCommandLineText(line.c_str()));
        GameUserTables& users = g_app.Users();
        for (int i = 0; i < kMaxPlayers; ++i) memset(&users.Player(i), 0, sizeof(GameUserInfo));
        for (int i = 0; i < kMaxLookers; ++i) memset(&users.Looker(i), 0, sizeof(GameUserInfo));
        if (!looker) users.Player(2) = User(1001, "自己", 2, 0);
        users.Player(3) = User(9001, "对手", 3, 0);
        users.Looker(0) = User(7001, "旁观甲", 3, 1);
        if (looker) users.Looker(1) = User(1001, "自己", 3, 1);
    }
    // A face folder of eleven faces, a read-only one, a file without a number and face.ini.
    static std::string Faces()
    {
        std::string dir = TempFolder("fwpanes-faces");
        for (int i = 1; i <= 12; ++i) {
            std::string f = dir + std::to_string(i) + ".bmp";
            SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
            WriteSolidBmp(f, 20, 20, RGB(10 * i, 200, 40));
        }
        SetFileAttributesA((dir + "12.bmp").c_str(), FILE_ATTRIBUTE_READONLY);
        WriteSolidBmp(dir + "smile.bmp", 20, 20, RGB(1, 2, 3));
        WritePrivateProfileStringA("Remark", "1", "微笑", (dir + "face.ini").c_str());
        return dir;
    }
    std::string ChatText()
    {
        GETTEXTLENGTHEX len = {GTL_DEFAULT, CP_ACP};
        int n = static_cast<int>(chat->m_ChatText.SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len)));
        std::string text(static_cast<size_t>(n) * 2 + 2, '\0');  // characters of up to two bytes
        GETTEXTEX get = {static_cast<DWORD>(text.size()), GT_DEFAULT, CP_ACP, nullptr, nullptr};
        chat->m_ChatText.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(strlen(text.c_str()));
        return text;
    }
    int Lines() { return static_cast<int>(chat->m_ChatText.SendMessage(EM_GETLINECOUNT)); }
    int Objects()
    {
        IRichEditOle* ole = nullptr;
        chat->m_ChatText.SendMessage(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
        if (!ole) return -1;
        int n = ole->GetObjectCount();
        ole->Release();
        return n;
    }
    // The colour of the character at the start of the text's first occurrence.
    COLORREF ColourOf(const std::string& text)
    {
        FINDTEXTEXA find = {};
        find.chrg.cpMin = 0;
        find.chrg.cpMax = -1;
        find.lpstrText = text.c_str();
        LRESULT at = chat->m_ChatText.SendMessage(EM_FINDTEXTEX, FR_DOWN, reinterpret_cast<LPARAM>(&find));
        if (at < 0) return CLR_INVALID;
        CHARRANGE one = {static_cast<LONG>(at), static_cast<LONG>(at + 1)};
        chat->m_ChatText.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMATA f = {};
        f.cbSize = sizeof f;
        chat->m_ChatText.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        return f.crTextColor;
    }
    std::string Input()
    {
        char text[128] = {};
        GetWindowTextA(chat->m_InputCombo.m_hWnd, text, sizeof text);
        return text;
    }
    void OpenGate() { chat->m_LastSendTick = GetTickCount() - 2000; }
    void ChatRecord(int32_t speaker, const char* text)
    {
        uint8_t r[128] = {};
        ZelPutInt(r, speaker);
        memcpy(r + 48, text, strlen(text) < 80 ? strlen(text) : 80);
        chat->OnChat(r, sizeof r);
    }
    int Row(int32_t userId) { return players->FindUserRow(userId); }

    static HWND s_hall;
    static CSingleDocTemplate* s_template;
    TestFrame* frame = nullptr;
    TestChat* chat = nullptr;
    TestPlayers* players = nullptr;
};
HWND PanesTest::s_hall = nullptr;
CSingleDocTemplate* PanesTest::s_template = nullptr;

}  // namespace

TEST_F(PanesTest, ChatLinesAndWhatOthersMayCarry)
{
    EXPECT_FALSE(IsWindowVisible(chat->m_InputCombo.m_hWnd));  // hidden until the table is entered
    frame->SendMessage(WM_TABLE_ENTERED);
    chat->SendMessage(WM_TABLE_ENTERED);
    EXPECT_TRUE(IsWindowVisible(chat->m_InputCombo.m_hWnd));
    EXPECT_NE(ChatText().find("欢迎来到"), std::string::npos);
    EXPECT_NE(ChatText().find("第4桌"), std::string::npos);

    ChatRecord(9001, "大家好");
    EXPECT_NE(ChatText().find(" 对手说：大家好"), std::string::npos);
    EXPECT_EQ(ColourOf("大家好"), RGB(64, 128, 128));
    std::string before = ChatText();
    ChatRecord(5555, "nobody");  // neither player nor looker: nothing
    EXPECT_EQ(ChatText(), before);

    // A forged system line stays inside the speaker's line, as text in the speaker's colour.
    int lines = Lines();
    ChatRecord(9001, "x\r\n <c=255>您已经被随机分配到第1桌");
    EXPECT_EQ(Lines(), lines + 1);
    EXPECT_NE(ChatText().find("＜c=255>您已经被随机分配到第1桌"), std::string::npos);
    EXPECT_EQ(ColourOf("您已经被随机分配到第1桌"), RGB(64, 128, 128));
    // A link a user sends is no link.
    ChatRecord(9001, "<l=http://evil.example/,e=lp>点我");
    int sign = 7;
    EXPECT_EQ(chat->m_ChatText.FindLink("点我", &sign), "");
    EXPECT_EQ(sign, 7);

    // The framework's other lines.
    GameUserTables& users = g_app.Users();
    chat->OnLookerEnter(users.Looker(0));
    chat->OnPlayerEnter(users.Player(3));
    uint8_t call[40] = {};
    ZelPutInt(call, 9001);
    ZelPutInt(call + 16, 1001);
    chat->OnCallPlayer(call, sizeof call);
    chat->OnCallPlayer(call, 19);  // short: nothing
    uint8_t system[36 + 40] = {};
    ZelPutInt(system, 1001);
    ZelPutInt(system + 8, 8);
    strcpy(reinterpret_cast<char*>(system + 36), "转发的话");
    chat->OnSystemMessage(system, sizeof system);
    chat->OnRandomTable();
    std::string text = ChatText();
    EXPECT_NE(text.find("旁观甲进入旁观"), std::string::npos);
    EXPECT_NE(text.find("对手进入第4桌"), std::string::npos);
    EXPECT_NE(text.find("对手呼叫 自己"), std::string::npos);
    EXPECT_NE(text.find(" 我说：转发的话"), std::string::npos);
    EXPECT_NE(text.find("您已经被随机分配到第4桌"), std::string::npos);
    EXPECT_EQ(ColourOf("您已经被随机分配到第4桌"), RGB(255, 0, 0));

    chat->SendMessage(WM_CHAT_CLEAR);
    EXPECT_EQ(ChatText(), "");
}

TEST_F(PanesTest, FacesPickerAndTheSendGate)
{
    chat->SendMessage(WM_TABLE_ENTERED);
    ChatRecord(9001, "<><z=3>");
    EXPECT_EQ(Objects(), 1);  // the face picture went in as an object

    // The picker: eleven faces (not the read-only one, not the one without a number).
    RECT button;
    GetWindowRect(chat->m_FaceButton.m_hWnd, &button);
    ClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    ASSERT_TRUE(
        PumpUntil([&] { return chat->m_FacePicker.m_hWnd && IsWindowVisible(chat->m_FacePicker.m_hWnd); }, 2000));
    EXPECT_EQ(chat->m_FacePicker.m_FaceCount, 11);
    RECT picker;
    GetWindowRect(chat->m_FacePicker.m_hWnd, &picker);
    EXPECT_EQ(picker.right - picker.left, 240);
    EXPECT_EQ(picker.bottom - picker.top, 48);
    EXPECT_EQ(picker.right, button.right);  // its bottom-right corner at the button's top-right
    EXPECT_EQ(picker.bottom, button.top);

    // A face picked goes out and is echoed; a second within two seconds is dropped.
    OpenGate();
    HWND face = GetDlgItem(chat->m_FacePicker.m_hWnd, 5);
    ASSERT_NE(face, nullptr);
    RECT f;
    GetWindowRect(face, &f);
    ClickAt((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return !g_app.connection.chats.empty(); }, 2000));
    EXPECT_EQ(g_app.connection.chats[0], "<><z=5>");
    EXPECT_FALSE(IsWindowVisible(chat->m_FacePicker.m_hWnd));
    EXPECT_NE(ChatText().find(" 我说："), std::string::npos);
    EXPECT_EQ(Objects(), 2);
    chat->SendFace(6);
    EXPECT_EQ(g_app.connection.chats.size(), 1u);

    // Enter in the input sends the relayed chat; the gate holds the next text back.
    OpenGate();
    HWND edit = GetWindow(chat->m_InputCombo.m_hWnd, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(chat->m_InputCombo.m_hWnd, "出牌快点");
    SetFocus(edit);
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !g_app.connection.relayed.empty(); }, 2000));
    EXPECT_EQ(g_app.connection.relayed[0], "出牌快点");
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(chat->m_InputCombo.SendMessage(CB_GETCOUNT), 1);  // the history
    SetWindowTextA(chat->m_InputCombo.m_hWnd, "又一句");
    SetFocus(edit);
    PressKey(VK_RETURN);
    Pump(200);
    EXPECT_EQ(g_app.connection.relayed.size(), 1u);
    EXPECT_EQ(Input(), "又一句");  // held back, the text stays

    // The direct chat echoes itself; an empty input sends nothing and leaves the gate alone.
    OpenGate();
    SetWindowTextA(chat->m_InputCombo.m_hWnd, std::string(70, 'a').c_str());
    chat->SendChat();
    ASSERT_EQ(g_app.connection.chats.size(), 2u);
    EXPECT_EQ(g_app.connection.chats[1], std::string(61, 'a'));
    EXPECT_NE(ChatText().find(" 我说：" + std::string(61, 'a')), std::string::npos);
    uint32_t last = chat->m_LastSendTick;
    chat->SendChat();
    EXPECT_EQ(chat->m_LastSendTick, last);
    EXPECT_EQ(g_app.connection.chats.size(), 2u);

    // The phrases file joins the history.
    std::string phrases = TempFolder("fwpanes-phrases") + "phrases.txt";
    FILE* p = fopen(phrases.c_str(), "wb");
    fputs("  你好  \r\n\r\n再见\r\n", p);
    fclose(p);
    chat->LoadPhrases(phrases.c_str());
    EXPECT_EQ(chat->m_InputCombo.SendMessage(CB_GETCOUNT), 4);  // two sent, two phrases
}

TEST_F(PanesTest, LayoutLinksAndMessagesFromElsewhere)
{
    chat->SendMessage(WM_TABLE_ENTERED);
    RECT text, input, button;
    GetWindowRect(chat->m_ChatText.m_hWnd, &text);
    GetWindowRect(chat->m_InputCombo.m_hWnd, &input);
    GetWindowRect(chat->m_FaceButton.m_hWnd, &button);
    EXPECT_EQ(text.bottom, button.top);
    EXPECT_EQ(button.right - button.left, button.bottom - button.top);
    EXPECT_EQ(input.right, button.left);
    chat->ShowFaceButton(FALSE);
    GetWindowRect(chat->m_FaceButton.m_hWnd, &button);
    EXPECT_EQ(button.right - button.left, 0);

    // A link of a notice: clicked, its text reaches the pane and the browser gets the address.
    std::string browserDir = TempFolder("fwpanes-browser");
    CopyFileA("..\\testbed\\dovi_standin_browser.exe", (browserDir + "browser.exe").c_str(), FALSE);
    DeleteFileA((browserDir + "browser.txt").c_str());
    WritePrivateProfileStringA("WEB", "Browser", (browserDir + "browser.exe").c_str(), g_app.GetIniPath().c_str());
    chat->AppendLinkedText(" <l=http://results.example/list,e=ul>成绩单<>\r\n");
    FINDTEXTEXA find = {{0, -1}, "成绩单", {0, 0}};
    LRESULT at = chat->m_ChatText.SendMessage(EM_FINDTEXTEX, FR_DOWN, reinterpret_cast<LPARAM>(&find));
    ASSERT_GE(at, 0);
    POINTL pos = {};
    chat->m_ChatText.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pos), at + 1);
    POINT screen = ScreenOf(chat->m_ChatText.m_hWnd, pos.x + 2, pos.y + 6);
    ClickAt(screen.x, screen.y);
    ASSERT_TRUE(PumpUntil([&] { return !chat->clickedLinks.empty(); }, 2000));
    EXPECT_EQ(chat->clickedLinks[0], "成绩单");
    EXPECT_TRUE(PumpUntil(
        [&] { return testfiles::ReadAll(browserDir + "browser.txt").find("results.example") != std::string::npos; },
        5000));
    EXPECT_NE(testfiles::ReadAll(browserDir + "browser.txt").find("http://results.example/list"), std::string::npos);
    // A link that runs to its line's end is found by the text it was given with.
    chat->AppendLinkedText(" <l=http://results.example/two,e=ul>第二页\r\n");
    FINDTEXTEXA second = {{0, -1}, "第二页", {0, 0}};
    at = chat->m_ChatText.SendMessage(EM_FINDTEXTEX, FR_DOWN, reinterpret_cast<LPARAM>(&second));
    ASSERT_GE(at, 0);
    chat->m_ChatText.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pos), at + 1);
    screen = ScreenOf(chat->m_ChatText.m_hWnd, pos.x + 2, pos.y + 6);
    ClickAt(screen.x, screen.y);
    EXPECT_TRUE(PumpUntil(
        [&] { return testfiles::ReadAll(browserDir + "browser.txt").find("/two") != std::string::npos; }, 5000));

    // Pointer messages made up elsewhere are dropped; the pane lives on.
    std::string textBefore = ChatText();
    PostMessageA(chat->m_hWnd, WM_CHAT_APPEND_TEXT, 0x12345678, 0);
    PostMessageA(chat->m_hWnd, WM_CHAT_SET_INPUT, 0x12345678, 0);
    PostMessageA(chat->m_hWnd, WM_CHAT_LINK_CLICKED, 0x12345678, 0);
    const char made[] = "<c=255>not registered";
    chat->SendMessage(WM_CHAT_APPEND_TEXT, reinterpret_cast<WPARAM>(made));
    Pump(100);
    EXPECT_EQ(ChatText(), textBefore);
    g_app.AppendChatText(" 通过应用\r\n");  // the program's own way in
    EXPECT_NE(ChatText().find("通过应用"), std::string::npos);
}

TEST_F(PanesTest, PlayerRowsAndTheirUpdates)
{
    g_app.SetRoomFlagsA(4);  // silver second
    players->SendMessage(WM_TABLE_ENTERED);
    CGameListCtrl& list = players->m_List;
    ASSERT_EQ(list.SendMessage(LVM_GETITEMCOUNT), 3);
    EXPECT_EQ(list.FindColumnByName(kColumnSilver), 1);
    EXPECT_EQ(players->GetCellText(Row(1001), kColumnName), "自己");
    EXPECT_EQ(players->GetCellText(Row(9001), kColumnSilver), "5000");
    EXPECT_EQ(players->GetCellText(Row(7001), kColumnWatched), "对手");
    EXPECT_EQ(players->GetCellText(Row(9001), kColumnWatched), "");
    EXPECT_LT(Row(9001), Row(7001));  // players first

    // Added twice: one row, now at the end; a record without a name makes none.
    players->AddUserRow(g_app.Users().Player(3));
    EXPECT_EQ(list.SendMessage(LVM_GETITEMCOUNT), 3);
    EXPECT_EQ(Row(9001), 2);
    GameUserInfo nameless = User(4242, "", 1, 0);
    players->AddUserRow(nameless);
    EXPECT_EQ(Row(4242), -1);

    // 211030: each item's row, wherever it sits.
    uint8_t scores[20 + 2 * 52] = {};
    ZelPutInt(scores, 2);
    g_app.Users().Player(3).score = 777;
    g_app.Users().Player(2).silver = 1234;
    ZelPutInt(scores + 20, 9001);
    ZelPutInt(scores + 72, 1001);
    players->UpdateScores(scores, sizeof scores);
    EXPECT_EQ(players->GetCellText(Row(9001), kColumnScore), "777");
    EXPECT_EQ(players->GetCellText(Row(1001), kColumnSilver), "1234");

    // After a round: a player count beyond the table's records reads only those.
    std::vector<uint8_t> round(kSettlementRecordSize, 0);
    ZelPutInt(round.data() + 8, 100000);
    for (int i = 0; i < 8; ++i) {
        ZelPutInt(round.data() + 160 + 4 * i, 1000);
        ZelPutInt(round.data() + 288 + 4 * i, i);
        ZelPutInt(round.data() + 192 + 4 * i, 300);
        ZelPutInt(round.data() + 320 + 4 * i, -10);
        strcpy(reinterpret_cast<char*>(round.data() + 416 + 16 * i), "高手");
    }
    players->UpdateAfterRound(round.data(), static_cast<int32_t>(round.size()));
    EXPECT_EQ(players->GetCellText(Row(9001), kColumnScore), "1003");
    EXPECT_EQ(players->GetCellText(Row(1001), kColumnSilver), "290");
    EXPECT_EQ(players->GetCellText(Row(1001), kColumnLevel), "高手");
    EXPECT_EQ(g_app.Users().Player(3).score, 1003);
    players->UpdateAfterRound(round.data(), 100);  // too short for any chair: nothing
    EXPECT_EQ(players->GetCellText(Row(9001), kColumnScore), "1003");

    // A looker who leaves: row gone, permission forgotten, record cleared.
    players->m_CardViewUsers.insert(7001);
    players->OnLookerLeave(g_app.Users().Looker(0));
    EXPECT_EQ(Row(7001), -1);
    EXPECT_FALSE(players->IsCardViewAllowed(7001));
    EXPECT_EQ(g_app.Users().Looker(0).userId, 0);
    players->RebuildPlayerRows();
    EXPECT_EQ(list.SendMessage(LVM_GETITEMCOUNT), 2);
    g_app.SetRoomFlagsA(0);
}

namespace {

// The list watches a pressed button for a drag until it is released: down and up go in
// together, before the list sees either.
void ClickListAt(POINT p, DWORD down, DWORD up)
{
    MoveMouse(p.x, p.y);
    Pump(60);
    MouseButton(down);
    MouseButton(up);
    Pump(300);
}
void RightClickAt(POINT p)
{
    ClickListAt(p, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

POINT RowPoint(CGameListCtrl& list, int row)
{
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    list.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return ScreenOf(list.m_hWnd, r.left + 30, (r.top + r.bottom) / 2);
}

}  // namespace

TEST_F(PanesTest, TheContextMenuAndItsCommands)
{
    chat->SendMessage(WM_TABLE_ENTERED);
    players->SendMessage(WM_TABLE_ENTERED);
    CGameListCtrl& list = players->m_List;
    RightClickAt(RowPoint(list, Row(9001)));
    ASSERT_EQ(players->menus.size(), 1u);
    EXPECT_EQ(players->m_SelectedUserId, 9001);
    const MenuLook& look = players->menus[0];
    std::vector<std::string> texts = {"级别：新手", "积分：" + std::to_string(100 + 9001 % 7) + "分", "银子：5000两"};
    EXPECT_EQ(look.texts, texts);
    EXPECT_TRUE(look.callEnabled);

    // The header, empty space and a point outside show nothing.
    HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
    RECT h;
    GetWindowRect(header, &h);
    RightClickAt(POINT{h.left + 20, (h.top + h.bottom) / 2});
    RECT l;
    GetWindowRect(list.m_hWnd, &l);
    RightClickAt(POINT{l.left + 20, l.bottom - 10});
    EXPECT_EQ(players->menus.size(), 1u);
    // The menu key without a selected row shows nothing.
    list.DeselectAll();
    players->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
    Pump(200);
    EXPECT_EQ(players->menus.size(), 1u);

    // Commands of the selected user: address, details in the hall, call.
    players->m_SelectedUserId = 9001;
    players->SendMessage(WM_COMMAND, kCmdAddressUser);
    EXPECT_EQ(Input(), "对手,");
    g_hallHeard.clear();
    players->SendMessage(WM_COMMAND, kCmdUserDetails);
    Pump(50);
    ASSERT_EQ(g_hallHeard.size(), 1u);
    EXPECT_EQ(g_hallHeard[0].first, kHallMsgAskPlayer);
    EXPECT_EQ(g_hallHeard[0].second, 9001);
    players->SendMessage(WM_COMMAND, kCmdCallPlayer);
    ASSERT_EQ(g_app.connection.calls.size(), 1u);
    EXPECT_EQ(g_app.connection.calls[0], 9001);
    EXPECT_NE(ChatText().find("自己呼叫 对手"), std::string::npos);
    // A user without a row: nothing.
    players->m_SelectedUserId = 31337;
    g_hallHeard.clear();
    players->SendMessage(WM_COMMAND, kCmdUserDetails);
    Pump(50);
    EXPECT_TRUE(g_hallHeard.empty());

    // A click on a row addresses its user in the chat.
    SetWindowTextA(chat->m_InputCombo.m_hWnd, "");
    ClickListAt(RowPoint(list, Row(7001)), MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(Input(), "旁观甲,");
}

TEST_F(PanesTest, OnALookersClientTheCallIsDisabled)
{
    TearDown();
    Join(true);
    SetUp();
    Join(true);
    players->SendMessage(WM_TABLE_ENTERED);
    RightClickAt(RowPoint(players->m_List, Row(9001)));
    ASSERT_EQ(players->menus.size(), 1u);
    EXPECT_FALSE(players->menus[0].callEnabled);
    Join(false);
}

TEST_F(PanesTest, TheCardViewRequestSlidesInAndAnswers)
{
    players->SendMessage(WM_TABLE_ENTERED);
    int open = CNoticePopupDlg::s_nOpenCount;
    players->ShowCardViewRequest(7001);
    HWND popup = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            popup = nullptr;
            EnumThreadWindows(GetCurrentThreadId(), &FindRequestPopup, reinterpret_cast<LPARAM>(&popup));
            // Risen: visible 10 pixels above the main window's bottom (the slide stops one step of
            // 5 pixels short of the full 80).
            RECT r, main;
            return popup && IsWindowVisible(popup) && GetWindowRect(popup, &r) && GetWindowRect(frame->m_hWnd, &main) &&
                   r.bottom - r.top >= 75 && r.bottom == main.bottom - 10;
        },
        5000));
    RECT where;
    GetWindowRect(popup, &where);
    RECT main;
    GetWindowRect(frame->m_hWnd, &main);
    EXPECT_EQ(where.left, main.right - 170);
    EXPECT_EQ(where.right - where.left, 160);
    EXPECT_EQ(CNoticePopupDlg::s_nOpenCount, open + 1);
    char name[64] = {};
    GetDlgItemTextA(popup, IDC_REQUEST_NAME, name, sizeof name);
    EXPECT_STREQ(name, "旁观甲");
    // No portrait file: the default picture, never nothing.
    EXPECT_NE(SendDlgItemMessageA(popup, IDC_REQUEST_PORTRAIT, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    RECT agree;
    GetWindowRect(GetDlgItem(popup, IDC_REQUEST_AGREE), &agree);
    ClickAt(agree.left + 5, (agree.top + agree.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return !players->answers.empty(); }, 2000));
    EXPECT_EQ(players->answers[0], std::make_pair(7001, 1));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(popup); }, 5000));
    EXPECT_EQ(players->answers.size(), 1u);
}

// ---- the web control's link schemes ---------------------------------------------------------------

namespace {

class SchemeParent : public TestParent {};

std::string WriteHosts(const std::vector<std::string>& hosts)
{
    std::string path = TempFolder("fwpanes-hosts") + "domain.dat";
    uint8_t key[kHostListKeySize];
    BuildDefaultHostListKey(key);
    FILE* f = fopen(path.c_str(), "wb");
    for (const std::string& h : hosts) {
        uint8_t record[kHostListRecordSize];
        EncodeHostListRecord(key, h, record);
        fwrite(record, 1, sizeof record, f);
    }
    fclose(f);
    return path;
}

}  // namespace

TEST(FwLinkSchemes, SchemeLinksAreCheckedThenOpened)
{
    WinlibOleInit();
    SchemeParent parent;
    ASSERT_TRUE(parent.Create(50, 50, 320, 240));
    HWND placeholder = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent.m_hWnd,
                                       reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(placeholder, nullptr);
    CGameHtmlCtrl html;
    ASSERT_TRUE(html.CreateFromStatic(77, &parent));
    std::string browserDir = TempFolder("fwpanes-scheme-browser");
    CopyFileA("..\\testbed\\dovi_standin_browser.exe", (browserDir + "browser.exe").c_str(), FALSE);
    WritePrivateProfileStringA("WEB", "Browser", (browserDir + "browser.exe").c_str(), g_app.GetIniPath().c_str());
    WritePrivateProfileStringA("WEB", "SignHosts", nullptr, g_app.GetIniPath().c_str());
    std::string record = browserDir + "browser.txt";
    DeleteFileA(record.c_str());

    // The new scheme in capitals: cancelled, then handed to the browser as http.
    html.Navigate("LQWNEW://results.example/page?x=1");
    EXPECT_TRUE(
        PumpUntil([&] { return testfiles::ReadAll(record).find("results.example") != std::string::npos; }, 5000));
    EXPECT_NE(testfiles::ReadAll(record).find("http://results.example/page?x=1"), std::string::npos);

    // With the filter on, a host the list lacks is refused before anything is opened.
    html.SetHostListFile(WriteHosts({"results.example"}).c_str());
    html.EnableNavigateFilter(1);
    DeleteFileA(record.c_str());
    html.Navigate("lqwnew://evil.example/steal");
    html.Navigate("lqwnew://user@results.example\\@evil.example/");
    Pump(800);
    EXPECT_EQ(testfiles::ReadAll(record), "<missing>");
    html.Navigate("lqwnew://www.results.example/ok");
    EXPECT_TRUE(PumpUntil([&] { return testfiles::ReadAll(record).find("ok") != std::string::npos; }, 5000));

    // A 0x85B9 that this program did not post is dropped.
    html.SendMessage(WM_URL_SCHEME, 0x12345678);
    PostMessageA(html.m_hWnd, WM_URL_SCHEME, 0x12345678, 0);
    Pump(100);
    EXPECT_EQ(html.ClickLinkByText("成绩"), 0);  // no page is loaded under Wine
    html.DestroyWindow();
    parent.DestroyWindow();
}
