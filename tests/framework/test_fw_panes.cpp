// The panes' and boxes' models without windows: the message-box styles, count-down and keys;
// the skin menu; the player list's columns, rows, round updates, menu and pop-up place; the
// link schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/controls/urlscheme.h"
#include "framework/msgboxstyle.h"
#include "framework/playerrows.h"
#include "framework/skinmenu.h"
#include "framework/weburl.h"

namespace {

// Writes the lowest byte first. The cast to unsigned makes the shift well defined for negative
// values: -5 becomes FB FF FF FF.
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace

TEST(MsgBoxStyle, TableOfStyles)
{
    // The style is matched as a whole value and not bit by bit: 65 has the information icon, but
    // 64 alone has none. Values without a row of their own, such as -1, get no icon and an enabled
    // button 2.
    struct Case {
        int style;
        MsgBoxIcon icon;
        bool cancel;
    } cases[] = {
        {0, MsgBoxIcon::kInformation, false},  {16, MsgBoxIcon::kStop, false},       {33, MsgBoxIcon::kQuestion, true},
        {48, MsgBoxIcon::kExclamation, false}, {65, MsgBoxIcon::kInformation, true}, {1, MsgBoxIcon::kNone, true},
        {64, MsgBoxIcon::kNone, true},         {-1, MsgBoxIcon::kNone, true},
    };
    for (const Case& c : cases) {
        MsgBoxStyle s = MsgBoxStyleOf(c.style);
        EXPECT_EQ(s.icon, c.icon) << c.style;
        EXPECT_EQ(s.cancelEnabled, c.cancel) << c.style;
    }
}

TEST(MsgBoxStyle, CountDownShowsEverySecondThenAnswers)
{
    // Style 0 (button 2 disabled) ends with 1, style 65 with 2; n seconds show n-1 ... 1.
    for (bool cancel : {false, true}) {
        int seconds = 3;
        // Each tick takes one second off first and answers when 0 is reached: 3 goes to 2, 1 and
        // 0. A result of 0 means the box stays open.
        EXPECT_EQ(MsgBoxCountDownTick(&seconds, cancel), 0);
        EXPECT_EQ(seconds, 2);
        EXPECT_EQ(MsgBoxCountDownTick(&seconds, cancel), 0);
        EXPECT_EQ(seconds, 1);
        EXPECT_EQ(MsgBoxCountDownTick(&seconds, cancel), cancel ? 2 : 1);
        EXPECT_EQ(seconds, 0);
    }
    // Starting at 0 must answer on the first tick; counting on below 0 would keep the box open.
    int zero = 0;
    EXPECT_EQ(MsgBoxCountDownTick(&zero, true), 2);
}

TEST(MsgBoxStyle, KeysAnswerTheFocusedButton)
{
    // The first argument says that button 2 has the focus, the second that it is enabled. Only
    // both together give 2.
    EXPECT_EQ(MsgBoxKeyAnswer(false, true), 1);
    EXPECT_EQ(MsgBoxKeyAnswer(true, true), 2);   // Enter on "取消" of the exit question
    EXPECT_EQ(MsgBoxKeyAnswer(true, false), 1);  // a disabled button 2 holds no focus answer
    EXPECT_EQ(MsgBoxKeyAnswer(false, false), 1);
}

TEST(SkinMenu, ItemsOrderChecksAndCommands)
{
    std::vector<SkinMenuEntry> skins = {
        {0, "C:\\dovi\\skins\\skin1\\skin.ini", "翠绿牌桌"},
        {1, "C:\\dovi\\skins\\skin2\\skin.ini", "方案"},
        {2, "C:\\dovi\\skins\\skin3\\skin.ini", "方案"},
    };
    // The three skins come in reverse order, followed by a separator and the entry for more skins,
    // which makes five items.
    std::vector<SkinMenuItem> items = BuildSkinMenu(skins, "c:\\DOVI\\skins\\SKIN2\\skin.INI");
    ASSERT_EQ(items.size(), 5u);
    // The command is 20001 plus the skin's index, so index 2 gives 20003. It identifies the skin
    // even where two names are equal.
    EXPECT_EQ(items[0].command, 20003);
    EXPECT_EQ(items[1].command, 20002);
    EXPECT_TRUE(items[1].checked);  // the path of the setting in other letter case
    EXPECT_FALSE(items[0].checked);
    EXPECT_EQ(items[2].text, "翠绿牌桌");
    EXPECT_EQ(items[0].text, "方案");  // two skins with the same name are both listed
    EXPECT_TRUE(items[3].separator);
    EXPECT_EQ(items[4].command, 20000);
    EXPECT_EQ(items[4].text, "更多皮肤...");

    // With no skins the separator goes too, and only the last entry remains.
    std::vector<SkinMenuItem> none = BuildSkinMenu({}, "");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].command, 20000);

    struct Case {
        int command, index;
    } cases[] = {{20000, -1}, {20001, 0}, {20064, 63}, {20065, -1}, {0, -1}, {32781, -1}};
    // The way back from command to index covers 20001 to 20064, that is 0 to 63. The entry for
    // more skins and foreign commands give -1, which must not be used as an index.
    for (const Case& c : cases) EXPECT_EQ(SkinIndexOfCommand(c.command), c.index) << c.command;
}

TEST(SkinMenu, PathsAndComparison)
{
    // The folder keeps its final backslash, so a file name can be appended directly.
    EXPECT_EQ(SkinDirOf("C:\\dovi\\skins\\skin1\\skin.ini"), "C:\\dovi\\skins\\skin1\\");
    EXPECT_EQ(SkinDirOf(""), "");
    // A folder whose name ends in a character with '\' as its second byte (0x5C).
    EXPECT_EQ(SkinDirOf("C:\\skins\\\xB1\x5C\\skin.ini"), "C:\\skins\\\xB1\x5C\\");
    EXPECT_EQ(SkinFilePath("C:\\s\\", "  bk.bmp  "), "C:\\s\\bk.bmp");
    // An empty or blank file name yields the folder itself and not an empty path.
    EXPECT_EQ(SkinFilePath("C:\\s\\", ""), "C:\\s\\");
    EXPECT_EQ(SkinFilePath("C:\\s\\", "   "), "C:\\s\\");

    EXPECT_TRUE(SameSkinPath("C:\\A\\skin.ini", "c:\\a\\SKIN.INI"));
    EXPECT_FALSE(SameSkinPath("C:\\A\\skin.ini", "C:\\B\\skin.ini"));
    // A final backslash counts as a difference; paths are not normalised before the comparison.
    EXPECT_FALSE(SameSkinPath("C:\\A", "C:\\A\\"));
    // The second bytes 'A' and 'a' make two different characters.
    EXPECT_FALSE(SameSkinPath("\x81\x41", "\x81\x61"));
    // After a double-byte character the comparison is back to single letters, where 'x' and 'X'
    // are equal.
    EXPECT_TRUE(SameSkinPath("\x81\x41x", "\x81\x41X"));
}

TEST(PlayerRows, ColumnsAndCells)
{
    // Each column is given as three fields, beginning with title and width. The flag moves 银子 to
    // second place and exchanges the widths of 80 and 60 between it and 积分.
    EXPECT_STREQ(PlayerColumnLayout(false), "用户名|140|0|级别|60|0|积分|80|0|银子|60|0|旁观对象|100|0|");
    EXPECT_STREQ(PlayerColumnLayout(true), "用户名|140|0|银子|80|0|级别|60|0|积分|60|0|旁观对象|100|0|");

    GameUserInfo r;
    // Clears the number fields and makes the texts empty, so each check below depends only on what
    // is set after it.
    std::memset(&r, 0, sizeof r);
    EXPECT_FALSE(IsListedUser(r));
    r.userId = 7;
    EXPECT_FALSE(IsListedUser(r));  // no name: no row
    std::strcpy(r.name, "张三");
    EXPECT_TRUE(IsListedUser(r));
    std::strcpy(r.levelText, "高手");
    r.score = -12;
    r.silver = 3400;
    // The second argument is the name of the watched player. It appears only once looker is set.
    PlayerRowCells cells = PlayerRowOf(r, "李四");
    EXPECT_EQ(cells.name, "张三");
    EXPECT_EQ(cells.level, "高手");
    EXPECT_EQ(cells.score, "-12");
    EXPECT_EQ(cells.silver, "3400");
    EXPECT_EQ(cells.watched, "");  // a player watches nobody
    r.looker = 1;
    EXPECT_EQ(PlayerRowOf(r, "李四").watched, "李四");

    // Fields filled to their last byte, and a lead byte cut off at the end.
    std::memset(r.name, 'n', sizeof r.name);
    std::memset(r.levelText, 'l', sizeof r.levelText);
    r.levelText[15] = '\xB0';
    cells = PlayerRowOf(r, "");
    EXPECT_EQ(cells.name, std::string(32, 'n'));
    EXPECT_EQ(cells.level, std::string(15, 'l'));
}

TEST(PlayerRows, RoundUpdatesStayInsideTheTableAndTheRecord)
{
    // Every value has an array with one entry per chair: scores at 160 and their changes at 288,
    // silver at 192 and its changes at 320, levels at 384, level texts of 16 bytes each from 416.
    std::vector<uint8_t> rec(kSettlementRecordSize, 0);
    for (int i = 0; i < 8; ++i) {
        PutInt(rec, 160 + 4 * i, 100 * i);
        PutInt(rec, 288 + 4 * i, -5);
        PutInt(rec, 192 + 4 * i, 1000);
        PutInt(rec, 320 + 4 * i, i);
        PutInt(rec, 384 + 4 * i, 10 + i);
        std::snprintf(reinterpret_cast<char*>(&rec[416 + 16 * i]), 16, "级%d", i);
    }
    struct Case {
        int32_t count;
        int chairs;
        size_t length;
        size_t want;
    } cases[] = {
        {4, 4, 560, 4},  {2, 4, 560, 2}, {1000000, 4, 560, 4},    {-3, 4, 560, 0}, {8, 8, 560, 8},
        {9, 20, 560, 8}, {4, 4, 12, 0},  {4, 4, 416 + 16 * 2, 2}, {4, 4, 11, 0},
    };
    // The result is the smallest of the count, the chairs, eight, and the chairs whose data fits
    // in the length. With 416 + 16 * 2 bytes only two level texts are whole, so two updates
    // remain.
    for (const Case& c : cases) {
        PutInt(rec, 8, c.count);
        // The length is passed separately from the vector, so a short record needs no new buffer.
        // It must not exceed the vector's size.
        std::vector<RoundUpdate> u = ReadRoundUpdates(rec.data(), c.length, c.chairs);
        EXPECT_EQ(u.size(), c.want) << c.count << " " << c.chairs << " " << c.length;
    }
    PutInt(rec, 8, 4);
    std::vector<RoundUpdate> u = ReadRoundUpdates(rec.data(), rec.size(), 4);
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[3].chair, 3);
    EXPECT_EQ(u[3].level, 13);
    EXPECT_STREQ(u[3].levelText, "级3");
    // Values before the round plus their change: 100 * 3 - 5 = 295, and 1000 + 3 = 1003 for
    // silver.
    EXPECT_EQ(u[3].score, 295);
    EXPECT_EQ(u[3].silver, 1003);
    // Sums that leave 32 bits stop at the limit.
    PutInt(rec, 160, INT32_MAX);
    // Only chair 0 is altered. Wrapping in 32 bits would turn this gain of 10 into a large
    // negative score.
    PutInt(rec, 288, 10);
    PutInt(rec, 192, INT32_MIN);
    PutInt(rec, 320, -10);
    u = ReadRoundUpdates(rec.data(), rec.size(), 4);
    EXPECT_EQ(u[0].score, INT32_MAX);
    EXPECT_EQ(u[0].silver, INT32_MIN);
    // Null data gives no updates, whatever length is claimed.
    EXPECT_TRUE(ReadRoundUpdates(nullptr, 560, 4).empty());
}

TEST(PlayerRows, MenuTextsCallSwitchAndTarget)
{
    EXPECT_EQ(LevelMenuText("高手"), "级别：高手");
    EXPECT_EQ(ScoreMenuText("12"), "积分：12分");
    EXPECT_EQ(SilverMenuText("300"), "银子：300两");

    // The first two arguments are the target's and one's own user id, here 5 and 1.
    EXPECT_TRUE(CallItemEnabled(5, 1, false, false));
    EXPECT_FALSE(CallItemEnabled(1, 1, false, false));  // oneself
    EXPECT_FALSE(CallItemEnabled(5, 1, true, false));   // on a looker's client, always
    EXPECT_FALSE(CallItemEnabled(5, 1, false, true));   // a looker is not called

    struct Case {
        ContextMenuPoint p;
        int row;
        bool deselect;
    } cases[] = {
        {{true, 2, false, true, false, -1, false}, 2, false},    // menu key with a selected row
        {{true, -1, true, true, false, 3, true}, -1, false},     // menu key, no selection
        {{false, 1, false, true, false, -1, false}, -1, true},   // outside the list
        {{false, 1, true, true, true, -1, false}, -1, false},    // on the header
        {{false, 1, true, true, false, -1, false}, -1, false},   // empty space
        {{false, -1, true, true, false, 4, false}, 4, false},    // a row, report view
        {{false, -1, true, false, false, 4, false}, -1, false},  // other view, not selected
        {{false, -1, true, false, false, 4, true}, 4, false},
    };
    // The menu key takes the selected row and ignores the row under the pointer; a mouse click
    // does the opposite. Outside report view the row hit must also be selected. Only a click
    // outside the list clears the selection.
    for (const Case& c : cases) {
        ContextMenuTarget t = ContextMenuTargetOf(c.p);
        EXPECT_EQ(t.row, c.row);
        EXPECT_EQ(t.deselectAll, c.deselect);
    }
}

TEST(PlayerRows, CardViewPopupPlace)
{
    // Sizes are for 96 dpi. The left edge is 1000 - 160 - 10 = 830, and the box is raised by 740 -
    // 700 plus the gap of 10.
    CardViewPopupPlace p = PlaceCardViewPopup(1000, 700, 740, 96);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 80);
    EXPECT_EQ(p.left, 830);
    EXPECT_EQ(p.raise, 50);
    // At 144 dpi width and gap grow by half, to 240 and 15, but the overlap of 40 is already in
    // pixels and is not scaled.
    p = PlaceCardViewPopup(1000, 700, 740, 144);
    EXPECT_EQ(p.width, 240);
    EXPECT_EQ(p.left, 1000 - 255);
    EXPECT_EQ(p.raise, 15 + 40);
    // With 800 the sum would be 740 - 800 + 10 = -50. It is held at 0, so the box is not pushed
    // down.
    EXPECT_EQ(PlaceCardViewPopup(1000, 800, 740, 96).raise, 0);
}

TEST(LinkSchemes, RecognisedAndTurnedIntoHttp)
{
    EXPECT_TRUE(IsOldSchemeUrl("LQWOLD://a.example/x"));
    EXPECT_TRUE(IsNewSchemeUrl("lqwNew://a.example/x"));
    // The bare word without the part that ends a scheme is not recognised.
    EXPECT_FALSE(IsOldSchemeUrl("lqwold"));
    EXPECT_TRUE(IsAppSchemeUrl("lqwapp:run"));
    EXPECT_TRUE(IsHttpSchemeUrl("HTTP://x"));
    EXPECT_TRUE(IsAboutBlankUrl("About:Blank"));
    EXPECT_FALSE(IsAboutBlankUrl("about:blank#x"));
    // Only the scheme is replaced; the letter case of the path has to survive.
    EXPECT_EQ(SchemeToHttpUrl("LQWOLD://a.example/Page?x=1"), "http://a.example/Page?x=1");
    // A text without a scheme separator keeps nothing of its own and comes back as "http", so
    // callers should test the scheme first.
    EXPECT_EQ(SchemeToHttpUrl("noscheme"), "http");
    EXPECT_EQ(AppendUrlQuery("http://a/x", "uid=1"), "http://a/x?uid=1");
    // An address that already has a '?' gets '&' as the joining character. An empty query adds
    // neither.
    EXPECT_EQ(AppendUrlQuery("http://a/x?y=2", "uid=1"), "http://a/x?y=2&uid=1");
    EXPECT_EQ(AppendUrlQuery("http://a/x", ""), "http://a/x");
}
