// The game's chat, player list and button pane in a real frame under Wine, on an application
// whose connection is not connected: the "/" commands (the engine's console first), the game's
// lines, a "file:///" link that this client did not write, the card-view menu item, the answers
// that cannot be sent, which change nothing and announce nothing, and the button pane in the
// skin's look and without a skin.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "engine/system/kestrix_system.h"
#include "framework/playerrows.h"
#include "framework/win32/gameframe.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/chatview.h"
#include "game/win32/cardgameskin.h"
#include "game/win32/leaverequestdlg.h"
#include "game/win32/operateview2.h"
#include "game/win32/playerview.h"
#include "tests/framework/controls/win32/controls_gui_util.h"

using namespace controlstest;

namespace {

CCardGameApp theApp;

class TestFrame : public CGameFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    CGameChatView* GetChatView() override { return chat; }
    CGamePlayerView* GetPlayerView() override { return players; }
    BOOL OnCreateClient(CREATESTRUCTA*, CCreateContext* context) override
    {
        CCreateContext c = *context;
        c.m_pNewViewClass = RUNTIME_CLASS(CChatView);
        chat = dynamic_cast<CChatView*>(CreateView(&c, AFX_IDW_PANE_FIRST));
        c.m_pNewViewClass = RUNTIME_CLASS(CPlayerView);
        players = dynamic_cast<CPlayerView*>(CreateView(&c, AFX_IDW_PANE_FIRST + 1));
        c.m_pNewViewClass = RUNTIME_CLASS(COperateView2);
        buttons = dynamic_cast<COperateView2*>(CreateView(&c, AFX_IDW_PANE_FIRST + 2));
        return chat && players && buttons;
    }
    // The chat and the list side by side, the button pane under them.
    void RecalcLayout() override
    {
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        const int h = r.bottom - 50;
        if (chat && chat->m_hWnd) ::MoveWindow(chat->m_hWnd, 0, 0, r.right / 2, h, TRUE);
        if (players && players->m_hWnd) ::MoveWindow(players->m_hWnd, r.right / 2, 0, r.right / 2, h, TRUE);
        if (buttons && buttons->m_hWnd) ::MoveWindow(buttons->m_hWnd, 0, h, 240, 50, TRUE);
    }
    CChatView* chat = nullptr;
    CPlayerView* players = nullptr;
    COperateView2* buttons = nullptr;
};
IMPLEMENT_DYNCREATE(TestFrame, CGameFrameWnd)

GameUserInfo User(int32_t id, const char* name, int32_t chair, int32_t looker)
{
    GameUserInfo u;
    memset(&u, 0, sizeof u);
    u.userId = id;
    strncpy(u.name, name, sizeof u.name - 1);
    u.chair = chair;
    u.tableNo = 3;
    u.looker = looker;
    return u;
}

class GamePanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitRichEdit();
        ASSERT_TRUE(theApp.ParseCommandLineText("7|srv|12|0|5|1001|3|2|0|0|面板"));
        GameUserTables& users = theApp.Users();
        users.Player(2) = User(1001, "自己", 2, 0);
        users.Player(3) = User(9001, "对手", 3, 0);
        users.Looker(0) = User(7001, "旁观甲", 2, 1);
        users.Looker(1) = User(7002, "旁观乙", 3, 1);
        m_template =
            new CSingleDocTemplate(151, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(CChatView));
        CDocument* doc = m_template->OpenDocumentFile(nullptr, FALSE);
        ASSERT_NE(doc, nullptr);
        frame = dynamic_cast<TestFrame*>(dynamic_cast<CView*>(doc->Views()[0])->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOW);
        ::MoveWindow(frame->m_hWnd, 0, 0, 800, 450, TRUE);
        frame->RecalcLayout();
        theApp.m_pMainWnd = frame;
        chat = frame->chat;
        players = frame->players;
        ASSERT_TRUE(chat && players);
        players->SendMessage(WM_TABLE_ENTERED);
        Pump(50);
    }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        Pump(30);
    }
    std::string ChatText()
    {
        GETTEXTLENGTHEX len = {GTL_DEFAULT, CP_ACP};
        int n = static_cast<int>(chat->m_ChatText.SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len)));
        std::string text(static_cast<size_t>(n) * 2 + 2, '\0');
        GETTEXTEX get = {static_cast<DWORD>(text.size()), GT_DEFAULT, CP_ACP, nullptr, nullptr};
        chat->m_ChatText.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(strlen(text.c_str()));
        return text;
    }
    // Types the line and presses Enter in the input.
    void Enter(const char* line)
    {
        SetWindowTextA(chat->m_InputCombo.m_hWnd, line);
        chat->SendMessage(WM_COMMAND, MAKEWPARAM(kChatInputId, BN_CLICKED), 0);
        Pump(20);
    }
    std::string Input()
    {
        char text[128] = {};
        GetWindowTextA(chat->m_InputCombo.m_hWnd, text, sizeof text);
        return text;
    }

    CSingleDocTemplate* m_template = nullptr;
    TestFrame* frame = nullptr;
    CChatView* chat = nullptr;
    CPlayerView* players = nullptr;
};

TEST_F(GamePanesTest, SlashLinesAreCommandsTheConsoleHearsFirst)
{
    SendPaneText(chat->m_hWnd, WM_CHAT_APPEND_TEXT, "第一行\r\n");
    Enter("/CLEAR");
    EXPECT_NE(ChatText().find("CLEAR"), std::string::npos);
    EXPECT_EQ(ChatText().find("/CLEAR"), std::string::npos);
    EXPECT_EQ(Input(), "");
    // The engine's console takes its own commands: nothing is shown.
    KestrixSystem* scene = theApp.GetScene();
    ASSERT_NE(scene, nullptr);
    Enter("/logon");
    EXPECT_EQ(ChatText().find("logon"), std::string::npos);
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(scene->OnConsoleCommand("/logoff"), 1);
    Enter("/clear");
    EXPECT_EQ(ChatText(), "");
    EXPECT_EQ(Input(), "");
}

TEST_F(GamePanesTest, ALineOfEmptyTagsShowsNoBubbleButPassesTheGate)
{
    chat->m_LastSendTick = 0;
    SetWindowTextA(chat->m_InputCombo.m_hWnd, "<><>");
    chat->SendChat();
    EXPECT_NE(ChatText().find(" 我说: "), std::string::npos);
    // Sent like any line: the input is cleared and the next line waits for the gate.
    EXPECT_EQ(Input(), "");
    EXPECT_NE(chat->m_LastSendTick, 0u);
    const std::string before = ChatText();
    SetWindowTextA(chat->m_InputCombo.m_hWnd, "再来");
    chat->SendChat();
    EXPECT_EQ(ChatText(), before);
    EXPECT_EQ(Input(), "再来");
}

TEST_F(GamePanesTest, TheGamesLinesInTheChat)
{
    uint8_t ready[16] = {};
    const int32_t who = 9001;
    memcpy(ready, &who, 4);
    chat->ShowPlayerStarted(ready, sizeof ready);
    chat->ShowPlayerStarted(ready, 3);  // too short: nothing
    uint8_t answer[24] = {};
    const int32_t words[6] = {9001, 12, 3, 3, 7002, 0};
    memcpy(answer, words, sizeof words);
    chat->ShowViewCardsPermission(answer, sizeof answer);
    const std::string text = ChatText();
    EXPECT_NE(text.find(" 对手 已经开始"), std::string::npos);
    EXPECT_NE(text.find("对手禁止旁观乙看牌"), std::string::npos);
    size_t count = 0;
    for (size_t at = text.find("已经开始"); at != std::string::npos; at = text.find("已经开始", at + 1)) ++count;
    EXPECT_EQ(count, 1u);
}

TEST_F(GamePanesTest, AFileLinkThisClientDidNotWriteNeverReachesTheShell)
{
    // A link of a notice, even into the screenshot folder, and the client's own link out of it.
    const std::string folder = "file:///" + theApp.GetExeDir() + "temp/";
    chat->AppendLinkedText(("<e=l>" + folder + "\r\n").c_str());
    chat->OnGameLinkClicked(folder.c_str(), 0);
    chat->AppendOwnLinkedText("<e=l>file:///C:/windows/\r\n");
    chat->OnGameLinkClicked("file:///C:/windows/", 0);
    // (A refused link is only a log line: no window of another program appears.)
    Pump(200);
    EXPECT_EQ(FindWindowA(nullptr, "windows"), nullptr);
}

TEST_F(GamePanesTest, TheCardViewItemAndAnswersThatCannotBeSent)
{
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(kPlayerMenuResource));
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    ASSERT_NE(popup, nullptr);
    // A looker-on watching this player's chair: offered, named.
    players->m_SelectedUserId = 7001;
    players->OnContextMenuBuilt(players->FindUserRow(7001), popup);
    EXPECT_FALSE(GetMenuState(popup->m_hMenu, kCmdCardViewPermission, MF_BYCOMMAND) & MF_GRAYED);
    // The owner-drawn item keeps its own text.
    bool named = false;
    for (COwnerDrawMenuItem* item : popup->m_items) {
        if (item->m_nId != kCmdCardViewPermission) continue;
        char own[64] = {};
        WideCharToMultiByte(CP_ACP, 0, item->m_strText.c_str(), -1, own, sizeof own, nullptr, nullptr);
        named = std::string(own) == "允许旁观甲看牌";
    }
    EXPECT_TRUE(named);
    // A looker-on of another chair: greyed.
    players->m_SelectedUserId = 7002;
    players->OnContextMenuBuilt(players->FindUserRow(7002), popup);
    EXPECT_TRUE(GetMenuState(popup->m_hMenu, kCmdCardViewPermission, MF_BYCOMMAND) & MF_GRAYED);

    // Not connected: the answer does not go out, the set stays empty, the chat says nothing.
    const std::string before = ChatText();
    players->AnswerViewCards(7001, 1);
    EXPECT_FALSE(players->IsCardViewAllowed(7001));
    players->OnLeaveAnswer(9001, 1);
    EXPECT_EQ(ChatText(), before);
    // Answers posted without a request of their own are dropped.
    players->SendMessage(WM_CARD_VIEW_ANSWER, 7001, 1);
    players->SendMessage(WM_LEAVE_ANSWER, 9001, 1);
    EXPECT_EQ(ChatText(), before);
}

}  // namespace

namespace {

// The pane's own place of a button, and a point at its middle.
RECT ButtonPlace(COperateView2* pane, int id)
{
    RECT r = {};
    ::GetWindowRect(::GetDlgItem(pane->m_hWnd, id), &r);
    ::MapWindowPoints(nullptr, pane->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

TEST_F(GamePanesTest, TheButtonPaneInTheSkinsLookAndWithoutIt)
{
    COperateView2* pane = frame->buttons;
    CSkinConfig* skin = theApp.GetSkinConfig();
    ASSERT_TRUE(pane && skin);
    // Without a skin: the table view's colour, the system's button faces (the one without a
    // caption too).
    skin->UnloadSkin();
    pane->ReloadSkin();
    Pump(50);
    Shot bare = Capture(pane->m_hWnd);
    ASSERT_GE(bare.w, 240);  // (a pane widens itself by a pixel on each side)
    EXPECT_EQ(bare.Ref(1, 1), kTableViewBackColor);
    RECT spare = ButtonPlace(pane, 1003);
    EXPECT_EQ(bare.Count(kTableViewBackColor, spare.left + 2, spare.top + 2, spare.right - 2, spare.bottom - 2), 0);

    // The skin's band, faces and caption colour.
    std::string dir = TempFolder("gamepanes-skin");
    CreateDirectoryA((dir + "skins").c_str(), nullptr);
    CreateDirectoryA((dir + "skins\\skin1").c_str(), nullptr);
    ASSERT_TRUE(WriteSolidBmp(dir + "skins\\skin1\\band.bmp", 30, 60, RGB(40, 110, 60)));
    ASSERT_TRUE(WriteSolidBmp(dir + "skins\\skin1\\face.bmp", 52, 72, RGB(200, 160, 80)));
    FILE* ini = fopen((dir + "skins\\skin1\\skin.ini").c_str(), "wb");
    ASSERT_NE(ini, nullptr);
    fputs("[BitmapResource]\r\nOperate2BK=band.bmp\r\nOperate2Btn=face.bmp\r\n"
          "[DLGBAR]\r\nBTNWidth=52\r\nBTNHeight=24\r\nBTNTextColor=255 255 0\r\n",
          ini);
    fclose(ini);
    skin->m_ProgramDir = dir;
    skin->m_SkinMap.clear();
    WritePrivateProfileStringA("SKIN", nullptr, nullptr, theApp.GetIniPath().c_str());
    ASSERT_EQ(skin->LoadSkin(), 1);
    pane->ReloadSkin();
    Pump(50);
    Shot dressed = Capture(pane->m_hWnd);
    EXPECT_EQ(dressed.Ref(1, 1), RGB(40, 110, 60));
    RECT rules = ButtonPlace(pane, 1001);
    spare = ButtonPlace(pane, 1003);
    EXPECT_EQ(spare.right - spare.left, 52);
    EXPECT_EQ(dressed.Ref((spare.left + spare.right) / 2, (spare.top + spare.bottom) / 2), RGB(200, 160, 80));
    EXPECT_GT(dressed.Count(RGB(255, 255, 0), rules.left, rules.top, rules.right, rules.bottom), 10);
    EXPECT_EQ(dressed.Count(RGB(255, 255, 0), spare.left, spare.top, spare.right, spare.bottom), 0);
    skin->UnloadSkin();
}

TEST_F(GamePanesTest, ThePlayerListFitsItsPaneSoThatOnlyTheWatchedPlayerLiesBeyond)
{
    // A pane of 240 pixels, as on a screen of 1024: name, level, score and silver in view, each
    // at least as wide as its title and its cells.
    ::MoveWindow(players->m_hWnd, 400, 0, 240, 300, TRUE);
    Pump(30);
    CGameListCtrl& list = players->m_List;
    RECT client;
    ::GetClientRect(list.m_hWnd, &client);
    auto width = [&](int column) { return static_cast<int>(list.SendMessage(LVM_GETCOLUMNWIDTH, column)); };
    auto text = [&](const char* t) {
        return static_cast<int>(list.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(t)));
    };
    int front = 0;
    for (int c = 0; c < 4; ++c) front += width(c);
    EXPECT_LE(front, client.right);
    EXPECT_GE(front, client.right - GetSystemMetrics(SM_CXVSCROLL) - 2);
    const char* titles[4] = {"用户名", "级别", "积分", "银子"};
    for (int c = 0; c < 4; ++c) EXPECT_GE(width(c), text(titles[c]) + 12) << titles[c];
    EXPECT_GE(width(0), text("旁观甲") + 12);  // the longest name of the rows
    // A wide pane keeps the widths of the column specification.
    ::MoveWindow(players->m_hWnd, 400, 0, 600, 300, TRUE);
    Pump(30);
    EXPECT_EQ(width(0), 140);
    EXPECT_EQ(width(4), 100);
}
