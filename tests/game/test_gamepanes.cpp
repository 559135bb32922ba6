// The portable share of the game's panes and dialogs: the score board's list and tabs, the leave
// request dialog, the player details and the card-view menu item.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/gamechat.h"
#include "game/leaverequest.h"
#include "game/playerdetail.h"
#include "game/scoreboard.h"
#include "game/viewcards.h"

namespace {

GameUserInfo User(int32_t id, int32_t chair, const char* name)
{
    GameUserInfo u = {};
    u.userId = id;
    u.chair = chair;
    strncpy(u.name, name, sizeof u.name - 1);
    return u;
}

std::vector<uint8_t> RoundEnd(int32_t a, int32_t b, int32_t c, int32_t d, size_t length = 1752)
{
    std::vector<uint8_t> record(length > 336 ? length : 336);
    const int32_t amounts[4] = {a, b, c, d};
    memcpy(record.data() + 320, amounts, sizeof amounts);
    record.resize(length);
    return record;
}

std::vector<std::string> Column(const ScoreBoardModel& m, int column)
{
    std::vector<std::string> out;
    for (const auto& row : m.rows) {
        if (column == 0) out.push_back(row.name);
        else if (column == 1) out.push_back(row.total);
        else out.push_back(row.rounds.at(column - 2));
    }
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(ScoreBoard, RoundsGoInFrontAndTotalsRunOn)
{
    ScoreBoardModel m;
    for (int c = 0; c < 4; ++c) m.AddPlayerRow(User(100 + c, c, c == 0 ? "甲" : c == 1 ? "乙" : c == 2 ? "丙" : "丁"));
    auto r1 = RoundEnd(30, -10, -10, -10);
    ASSERT_TRUE(m.AddRoundResult(1, r1.data(), r1.size()));
    auto r2 = RoundEnd(-5, 15, -5, -5);
    ASSERT_TRUE(m.AddRoundResult(2, r2.data(), r2.size()));
    EXPECT_EQ(m.roundColumns, (Texts{"第2局", "第1局"}));
    EXPECT_EQ(Column(m, 1), (Texts{"25", "5", "-15", "-15"}));
    EXPECT_EQ(Column(m, 2), (Texts{"-5", "15", "-5", "-5"}));
    EXPECT_EQ(Column(m, 3), (Texts{"30", "-10", "-10", "-10"}));
    ASSERT_EQ(m.results.size(), 2u);
    EXPECT_EQ(m.results[1].round, 2);

    // Round 0 and a record without the amounts change nothing.
    EXPECT_FALSE(m.AddRoundResult(0, r1.data(), r1.size()));
    auto shortRecord = RoundEnd(1, 1, 1, 1, 335);
    EXPECT_FALSE(m.AddRoundResult(3, shortRecord.data(), shortRecord.size()));
    EXPECT_EQ(m.roundColumns.size(), 2u);
}

TEST(ScoreBoard, APlayerLeavingClearsTheRoundsButTheTotalsGoOn)
{
    ScoreBoardModel m;
    for (int c = 0; c < 4; ++c) m.AddPlayerRow(User(100 + c, c, "p"));
    auto r1 = RoundEnd(30, -10, -10, -10);
    m.AddRoundResult(1, r1.data(), r1.size());
    m.RemovePlayerRow(102);
    EXPECT_TRUE(m.roundColumns.empty());
    EXPECT_TRUE(m.results.empty());
    EXPECT_EQ(Column(m, 1), (Texts{"0", "0", "0"}));
    // A newcomer at chair 2; the next round continues the earlier sums.
    m.AddPlayerRow(User(200, 2, "新"));
    auto r2 = RoundEnd(1, 2, 3, -6);
    m.AddRoundResult(2, r2.data(), r2.size());
    EXPECT_EQ(Column(m, 0), (Texts{"p", "p", "p", "新"}));
    EXPECT_EQ(Column(m, 1), (Texts{"31", "-8", "-16", "-7"}));
    EXPECT_EQ(Column(m, 2), (Texts{"1", "2", "-6", "3"}));
}

TEST(ScoreBoard, RowsAreUsersWithNamesAndAmountsFollowTheirChairs)
{
    ScoreBoardModel m;
    m.AddPlayerRow(User(0, 0, "nobody"));
    m.AddPlayerRow(User(5, 0, ""));
    EXPECT_TRUE(m.rows.empty());
    // Chair 1 free when the table was entered: chair 2's amounts stay on chair 2's row.
    m.AddPlayerRow(User(10, 0, "a"));
    m.AddPlayerRow(User(12, 2, "c"));
    m.AddPlayerRow(User(13, 3, "d"));
    m.AddPlayerRow(User(10, 0, "a"));  // again: one row, now at the end
    EXPECT_EQ(Column(m, 0), (Texts{"c", "d", "a"}));
    auto r = RoundEnd(4, 99, 6, -10);
    m.AddRoundResult(1, r.data(), r.size());
    EXPECT_EQ(Column(m, 2), (Texts{"6", "-10", "4"}));

    GameUserInfo players[8] = {User(20, 0, "x"), User(0, 1, ""), User(22, 2, "z")};
    m.ResetPlayerRows(players, 8);
    EXPECT_EQ(Column(m, 0), (Texts{"x", "z"}));
    EXPECT_TRUE(m.roundColumns.empty());
}

TEST(ScoreBoard, EnteringARunningGameShowsOnlyTheLatestRound)
{
    const int32_t totals[4] = {50, -20, -20, -10};
    const int32_t latest[4] = {8, -4, -2, -2};
    ScoreBoardModel none;
    none.OnTableEntered(0, totals, latest);
    EXPECT_TRUE(none.roundColumns.empty());
    EXPECT_EQ(none.runningTotals[0], 0);

    ScoreBoardModel m;
    for (int c = 0; c < 4; ++c) m.AddPlayerRow(User(1 + c, c, "p"));
    m.OnTableEntered(3, totals, latest);
    EXPECT_EQ(m.roundColumns, (Texts{"第3局"}));
    EXPECT_EQ(Column(m, 1), (Texts{"50", "-20", "-20", "-10"}));
    EXPECT_EQ(Column(m, 2), (Texts{"8", "-4", "-2", "-2"}));
    // Totals near the 32-bit end stay there.
    m.runningTotals[0] = INT32_MAX - 1;
    auto r = RoundEnd(100, 0, 0, 0);
    m.AddRoundResult(4, r.data(), r.size());
    EXPECT_EQ(m.runningTotals[0], INT32_MAX);
}

TEST(ScoreTabs, OutlinesOverlapAndTheCurrentTabIsOnTop)
{
    const std::vector<ScoreTab> tabs = {{"澜桥网", 50}, {"战绩榜", 50}};
    const int32_t h = 24;
    EXPECT_EQ(ScoreTabLeft(tabs, 0, h), 12);
    EXPECT_EQ(ScoreTabLeft(tabs, 1, h), 74);
    EXPECT_EQ(ScoreTabHit(tabs, 1, h, 30, 5), 0);
    EXPECT_EQ(ScoreTabHit(tabs, 1, h, 100, 5), 1);
    EXPECT_EQ(ScoreTabHit(tabs, 1, h, 300, 5), -1);
    EXPECT_EQ(ScoreTabHit(tabs, 1, h, 2, 2), -1);  // outside the slant
    // Where the bottoms overlap, the current tab wins.
    EXPECT_EQ(ScoreTabHit(tabs, 1, h, 68, 22), 1);
    EXPECT_EQ(ScoreTabHit(tabs, 0, h, 68, 22), 0);
}

TEST(ScoreTabs, HoverRestartsTheReturnOnlySoOftenAndOnlyALoadedPageTakesOver)
{
    ScoreTabSwitch s(10, 2);
    EXPECT_EQ(s.current, kScoreTab);
    // Without a loaded page the score board stays.
    EXPECT_FALSE(s.OnReturnTimer(false, false).stopTimer);
    EXPECT_FALSE(s.OnReturnTimer(true, true).switchedToWeb);  // the mouse is over the pane
    auto tick = s.OnReturnTimer(true, false);
    EXPECT_TRUE(tick.switchedToWeb && tick.stopTimer);
    EXPECT_EQ(s.current, kWebTab);

    for (int round = 0; round < 3; ++round) {
        auto back = s.OnHover(kScoreTab);
        EXPECT_TRUE(back.changed);
        EXPECT_EQ(back.restartTimer, round < 2) << round;
        EXPECT_FALSE(s.OnHover(-1).changed);  // over no tab: stays
        EXPECT_FALSE(s.OnHover(kWebTab).restartTimer);
    }
    EXPECT_TRUE(s.OnReturnTimer(true, false).stopTimer);  // already on the web page
}

TEST(LeaveDialog, CaptionButtonsAndLayout)
{
    struct Case {
        int32_t made;
        bool barred;
        const char* caption;
        bool enabled;
        int32_t requestX, keepX;
        bool forcedShown;
    } cases[] = {
        {0, false, "请求退出(2)", true, 22, 227, true},
        {1, false, "请求退出(1)", true, 22, 227, true},
        {2, false, "请求退出(0)", false, 22, 227, true},
        {0, true, "请求退出(2)", true, 62, 187, false},
    };
    for (const Case& c : cases) {
        LeaveDialogLayout l = LayOutLeaveDialog(c.made, c.barred);
        EXPECT_EQ(l.requestCaption, c.caption) << c.made;
        EXPECT_EQ(l.requestEnabled, c.enabled) << c.made;
        EXPECT_EQ(l.request.x, c.requestX);
        EXPECT_EQ(l.keepPlaying.x, c.keepX);
        EXPECT_EQ(l.forcedExit.shown, c.forcedShown);
        EXPECT_EQ(l.request.width, 82);
        EXPECT_EQ(l.keepPlaying.width, 80);
        EXPECT_EQ(l.request.y, 115);
    }
}

TEST(LeaveDialog, TheReasonKeepsWholeCharactersAndThePopupSitsAtTheWindowsCorner)
{
    std::string thirtyOne;
    for (int i = 0; i < 31; ++i) thirtyOne += "中";
    EXPECT_EQ(LeaveReasonText(thirtyOne).size(), 60u);
    EXPECT_EQ(LeaveReasonText("a" + thirtyOne).size(), 59u);  // the 30th character would not fit
    EXPECT_EQ(LeaveReasonText("bye"), "bye");

    LeavePopupPlace p = PlaceLeavePopup(1024, 738, 738, 96);
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 105);
    EXPECT_EQ(p.left, 814);
    EXPECT_EQ(p.raise, 10);
    LeavePopupPlace big = PlaceLeavePopup(1000, 700, 738, 192);
    EXPECT_EQ(big.width, 400);
    EXPECT_EQ(big.left, 580);
    EXPECT_EQ(big.raise, 58);
}

TEST(PlayerDetail, TextsAndRates)
{
    GameUserInfo u = User(7, 1, "张三");
    strcpy(u.secondName, "小");
    strcpy(u.levelText, "秀才");
    u.silver = 1234;
    u.score = -5;
    u.carried112 = 77;
    u.carried116 = 3;
    u.friendMark = 1;
    PlayerDetailTexts none = PlayerDetailTextsOf(u, "");
    EXPECT_EQ(none.disconnectRate, "0.00%");
    EXPECT_EQ(none.winRate, "100%");
    EXPECT_EQ(none.silver, "1234两");
    EXPECT_EQ(none.score, "-5");
    EXPECT_EQ(none.experience, "77");
    EXPECT_EQ(none.netSpeed, "3");
    EXPECT_EQ(none.friendMark, "是");
    EXPECT_EQ(none.unwelcomeMark, "");
    EXPECT_EQ(none.secondName, "小");
    EXPECT_FALSE(none.wealthTitle.empty());

    u.carried120[0] = 2;  // wins
    u.carried120[1] = 5;  // losses
    u.carried120[2] = 1;  // draws
    u.carried120[3] = 3;  // disconnects
    PlayerDetailTexts t = PlayerDetailTextsOf(u, "李四");
    EXPECT_EQ(t.winRate, "25.00%");
    EXPECT_EQ(t.disconnectRate, "37.50%");
    EXPECT_EQ(t.wins, "2");
    EXPECT_EQ(t.watched, "李四");
    // Counts that would overflow 32 bits still give a rate.
    u.carried120[0] = INT32_MAX;
    u.carried120[1] = INT32_MAX;
    u.carried120[2] = 0;
    EXPECT_EQ(PlayerDetailTextsOf(u, "").winRate, "50.00%");
    // A name filling its field without a terminator stays within it.
    memset(u.name, 'x', sizeof u.name);
    EXPECT_EQ(PlayerDetailTextsOf(u, "").name.size(), sizeof u.name);
}

TEST(ViewCards, TheMenuItemIsForAPlayerAndALookerOnOfHisChair)
{
    ViewCardsItem mine = ViewCardsItemFor(true, true, 2, 2, false, "看客");
    EXPECT_TRUE(mine.enabled);
    EXPECT_EQ(mine.text, "允许看客看牌");
    EXPECT_EQ(ViewCardsItemFor(true, true, 2, 2, true, "看客").text, "禁止看客看牌");
    ViewCardsItem other = ViewCardsItemFor(true, true, 1, 2, false, "看客");
    EXPECT_FALSE(other.enabled);
    EXPECT_TRUE(other.retitled);
    ViewCardsItem player = ViewCardsItemFor(false, true, 2, 2, false, "x");
    EXPECT_FALSE(player.enabled || player.retitled);
    ViewCardsItem looker = ViewCardsItemFor(true, false, 2, 2, false, "x");
    EXPECT_FALSE(looker.enabled || looker.retitled);

    uint8_t record[kViewCardsAnswerSize];
    memset(record, 0xAB, sizeof record);
    BuildViewCardsAnswerRecord(record, 11, 22, 33, 3, 44, 1);
    int32_t words[10];
    memcpy(words, record, sizeof words);
    EXPECT_EQ(words[0], 11);
    EXPECT_EQ(words[3], 3);
    EXPECT_EQ(words[4], 44);
    EXPECT_EQ(words[5], 1);
    for (int i = 6; i < 10; ++i) EXPECT_EQ(words[i], 0);
}

TEST(GameChat, CommandsAreExactAndCaseSensitive)
{
    EXPECT_EQ(ClassifyChatCommand("/clear"), GameChatCommand::Clear);
    EXPECT_EQ(ClassifyChatCommand("/CLEAR"), GameChatCommand::Echo);
    EXPECT_EQ(ClassifyChatCommand("/check online"), GameChatCommand::CheckOnline);
    EXPECT_EQ(ClassifyChatCommand("/check  online"), GameChatCommand::Echo);
    EXPECT_EQ(ClassifyChatCommand("hello"), GameChatCommand::None);
    EXPECT_EQ(ClassifyChatCommand(""), GameChatCommand::None);
    EXPECT_EQ(ChatCommandEcho("/CLEAR"), "CLEAR\r\n");
}

TEST(GameChat, LinesCarryNoTagsOfTheNames)
{
    EXPECT_EQ(PlayerStartedLine("张三[小]"), "<c=8421504> 张三[小] 已经开始\r\n");
    EXPECT_EQ(ViewCardsPermissionLine("甲", true, "乙"), " <c=2906200>甲允许乙看牌 \r\n");
    EXPECT_EQ(ViewCardsPermissionLine("甲", false, "乙"), " <c=2906200>甲禁止乙看牌 \r\n");
    EXPECT_EQ(LeaveRequestLine("甲"), " <c=2906200>甲请求退出 \r\n");
    EXPECT_EQ(LeaveAnswerLine("甲", true, "乙"), " <c=2906200>甲答应乙的退出请求 \r\n");
    EXPECT_EQ(LeaveAnswerLine("甲", false, "乙"), " <c=2906200>甲拒绝乙的退出请求 \r\n");
    // A name cannot bring a link or a colour of its own.
    const std::string forged = LeaveRequestLine("<e=l>file:///C:/x<c=255>");
    EXPECT_EQ(forged.find("<e=l>"), std::string::npos);
    EXPECT_EQ(forged.find("<c=255>"), std::string::npos);
    EXPECT_EQ(GameOwnChatEchoLine("hi<>", false), " 我说: <c=8421440>hi<><>\r\n");
    EXPECT_EQ(GameOwnChatEchoLine("hi", true), " 我说: <c=255,e=b,s=300>hi<>\r\n");
}

TEST(GameChat, TheBubbleTakesOutEveryEmptyTagAndKeepsWholeCharacters)
{
    EXPECT_EQ(ChatBubbleText("<><>"), "");
    EXPECT_EQ(ChatBubbleText("a<>b<c=1>"), "ab<c=1>");
    std::string long_;
    for (int i = 0; i < 40; ++i) long_ += "好";
    EXPECT_EQ(ChatBubbleText(long_).size(), 62u);
    EXPECT_EQ(ChatBubbleText("x" + long_).size(), 63u);
    uint8_t record[kChatBubbleRecordSize];
    memset(record, 0xCC, sizeof record);
    BuildChatBubbleRecord(record, 2, "你好");
    int32_t chair = 0;
    memcpy(&chair, record + 12, 4);
    EXPECT_EQ(chair, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 48), "你好");
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[127], 0);
}

TEST(GameChat, OnlyTheScreenshotFolderIsAFileLinkToOpen)
{
    const std::string folder = "C:\\游戏\\dovi\\temp\\";
    struct Case {
        const char* link;
        bool inFolder;
    } cases[] = {
        {"file:///C:/游戏/dovi/temp/", true},
        {"FILE:///c:/游戏/DOVI/temp/dovi_1_20260101_1.jpg", true},
        {"file:///C:/游戏/dovi/temp/../dovi.exe", false},
        {"file:///C:/游戏/dovi/temp/..\\x.bat", false},
        {"file:///C:/游戏/dovi/temp/%2e%2e/x", false},
        {"file:///C:/游戏/dovi/", false},
        {"file:///C:/Windows/system32/cmd.exe", false},
        {"file:///C:/游戏/dovi/tempx/a", false},
        {"file:///C:/游戏/dovi/temp/a:b", false},
        {"http://C:/游戏/dovi/temp/", false},
        {"file:///", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileLinkInFolder(c.link, folder), c.inFolder) << c.link;
    EXPECT_TRUE(IsFileLink("File:///x"));
    EXPECT_FALSE(IsFileLink("file:///"));
    EXPECT_FALSE(IsFileLink("file://x"));

    const std::set<std::string> links =
        FileLinksOf("<c=255>[系统]：<c=1>游戏截图已保存到<e=l>file:///C:/游戏/dovi/temp/<c=2>a.jpg\r\n");
    EXPECT_EQ(links, (std::set<std::string>{"file:///C:/游戏/dovi/temp/"}));
    EXPECT_TRUE(FileLinksOf("no links here").empty());
}
