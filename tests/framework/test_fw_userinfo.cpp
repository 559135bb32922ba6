/*
 * Checks how the player and looker tables are filled from binary blocks and how user records go to
 * the 136-byte wire form and back. The helpers build a block as the hall lays it out; a case then
 * loads it into a fresh table object and asks for chairs, names and level texts. Level texts live
 * in the table object, so they must be loaded or set before a wire record that refers to them by
 * number is read. The damaged blocks show that a refused load leaves the chairs empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/userinfo.h"
#include "zel/zelframe.h"

namespace {

// The struct is cleared first because its raw bytes are later copied into blocks. The name must
// fit its field with the terminator, as strcpy does not check.
GameUserInfo MakeUser(int32_t id, int32_t chair, int32_t looker, const char* name)
{
    GameUserInfo u;
    memset(&u, 0, sizeof u);
    u.userId = id;
    u.chair = chair;
    u.looker = looker;
    strcpy(u.name, name);
    return u;
}

// Room block, table block, records and optional level texts, as the hall sends them.
std::vector<uint8_t> EnterData(const std::vector<GameUserInfo>& players, const std::vector<GameUserInfo>& lookers,
                               const char* levels)
{
    // The head is 620 bytes: the room block of 444 and the table block of 176. The flag at 320
    // says whether level texts follow the records; the counts of players and lookers are at 444 +
    // 8 and 444 + 12.
    std::vector<uint8_t> b(620, 0);
    ZelPutInt(b.data() + 304, 77);
    ZelPutInt(b.data() + 320, levels ? 1 : 0);
    ZelPutInt(b.data() + 444 + 8, static_cast<int32_t>(players.size()));
    ZelPutInt(b.data() + 444 + 12, static_cast<int32_t>(lookers.size()));
    // A record is the first 320 bytes of the struct as it lies in memory, so the struct's layout
    // is part of the format.
    for (const auto& u : players)
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&u), reinterpret_cast<const uint8_t*>(&u) + 320);
    for (const auto& u : lookers)
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&u), reinterpret_cast<const uint8_t*>(&u) + 320);
    if (levels) {
        // The level texts take a fixed 360 bytes, padded with zeros, so the argument must not be
        // longer than that.
        std::vector<uint8_t> t(360, 0);
        memcpy(t.data(), levels, strlen(levels));
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

}  // namespace

TEST(FwUserTables, EnterDataLoadsTablesAndLevels)
{
    GameUserTables t;
    GameUserInfo a = MakeUser(11, 2, 0, "alice"), b = MakeUser(12, 2, 0, "bob"), c = MakeUser(13, 9, 0, "far");
    GameUserInfo l = MakeUser(20, 1, 1, "looker");
    strcpy(b.secondName, "B2");
    auto data = EnterData({a, b, c}, {l}, "新手|学徒||大师");
    EXPECT_TRUE(t.ApplyEnterData(data.data(), data.size(), 12, 0, 2));
    EXPECT_EQ(t.GetChairUserId(2), 12);  // the later record of chair 2 wins
    EXPECT_EQ(t.GetUserDisplayName(12), "bob[B2]");
    EXPECT_EQ(t.GetUserChair(13), -1);  // chair 9 skipped
    EXPECT_TRUE(t.IsLookerUser(20));
    EXPECT_FALSE(t.IsLookerUser(12));
    EXPECT_EQ(t.GetLevelText(0), "新手");
    EXPECT_EQ(t.GetLevelText(1), "学徒");
    // A fourth text follows the double bar, yet index 3 stays empty: a text behind an empty one
    // does not keep its position.
    EXPECT_EQ(t.GetLevelText(3), "");
    EXPECT_EQ(t.RoomInt(304), 77);
    // Own record watching while the command line says player: false.
    GameUserTables t2;
    EXPECT_FALSE(t2.ApplyEnterData(data.data(), data.size(), 20, 0, 1));
    // The same object accepts the block once the watching flag agrees with the record, so a
    // refused load does not block a later one.
    EXPECT_TRUE(t2.ApplyEnterData(data.data(), data.size(), 20, 1, 1));
}

TEST(FwUserTables, BadEnterDataChangesNothing)
{
    GameUserInfo a = MakeUser(11, 0, 0, "alice");
    // The whole block is 620 + 320 + 360 = 1300 bytes. The cases below cut it to 1299, 940 and
    // 620, each less than its own counts and level flag call for.
    auto data = EnterData({a}, {}, "x|y");
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"one byte short", std::vector<uint8_t>(data.begin(), data.end() - 1)},
        {"no room for the level texts", std::vector<uint8_t>(data.begin(), data.end() - 360)},
        {"head only", std::vector<uint8_t>(data.begin(), data.begin() + 620)},
        {"too short for the head", std::vector<uint8_t>(100, 0)},
    };
    for (auto& c : cases) {
        GameUserTables t;
        EXPECT_FALSE(t.ApplyEnterData(c.block.data(), c.block.size(), 11, 0, 0)) << c.what;
        EXPECT_EQ(t.GetChairUserId(0), 0) << c.what;
    }
    // The largest count is there for the arithmetic: 0x7FFFFFFF * 320 wraps to -320 in 32 bits,
    // which a careless length check would let through.
    for (int32_t count : {9, -1, 0x7FFFFFFF}) {
        auto bad = data;
        ZelPutInt(bad.data() + 444 + 8, count);
        GameUserTables t;
        EXPECT_FALSE(t.ApplyEnterData(bad.data(), bad.size(), 11, 0, 0));
        auto bad2 = data;
        // Nine lookers would be a legal number, as the table holds 64, so 65 stands in as the
        // first count beyond it.
        ZelPutInt(bad2.data() + 444 + 12, count == 9 ? 65 : count);
        EXPECT_FALSE(t.ApplyEnterData(bad2.data(), bad2.size(), 11, 0, 0));
        EXPECT_EQ(t.GetChairUserId(0), 0);
    }
}

TEST(FwUserTables, LevelTextsUnterminatedAndLong)
{
    GameUserInfo a = MakeUser(11, 0, 0, "alice");
    std::string levels(360, 'a');  // no NUL, no '|': one text of all 360 bytes
    // The helper would pad the texts with zeros, so the flag is set and the 360 bytes are appended
    // by hand to leave them without a terminator.
    auto data = EnterData({a}, {}, nullptr);
    ZelPutInt(data.data() + 320, 1);
    data.insert(data.end(), levels.begin(), levels.end());
    GameUserTables t;
    EXPECT_TRUE(t.ApplyEnterData(data.data(), data.size(), 11, 0, 0));
    EXPECT_EQ(t.GetLevelText(0), std::string(360, 'a'));
    // In a record the level text is cut to its field.
    GameUserInfo u = MakeUser(1, 0, 0, "u");
    uint8_t wire[136];
    // The user's level is 0, so reading the record back looks up the long text loaded above and
    // has to shorten it to 15 characters.
    UserInfoToWire(wire, u);
    GameUserInfo back;
    memset(&back, 0, sizeof back);
    t.UserInfoFromWire(back, wire);
    EXPECT_EQ(std::string(back.levelText), std::string(15, 'a'));
}

TEST(FwUserTables, WireRoundTrip)
{
    GameUserTables t;
    t.SetLevelText(4, "高手");
    GameUserInfo u = MakeUser(5, 3, 0, "name");
    strcpy(u.secondName, "nick");
    u.status = 0x1000;
    u.silver = 500;
    u.level = 4;
    u.score = -7;
    u.seconds = 125;
    u.tableNo = 9;
    u.portraitId = 31;
    u.carried120[3] = 99;
    uint8_t wire[136];
    UserInfoToWire(wire, u);
    // The expected offsets pin the format that the other side reads: the chair at 16 and the
    // seconds at 116.
    EXPECT_EQ(ZelGetInt(wire + 16), 3);
    EXPECT_EQ(ZelGetInt(wire + 116), 125);
    // The buffer starts uninitialised, so the writer itself has to clear the last 16 bytes.
    for (int i = 120; i < 136; ++i) EXPECT_EQ(wire[i] == 0 || i < 120, true);
    GameUserInfo back;
    memset(&back, 0, sizeof back);
    t.UserInfoFromWire(back, wire);
    // Minutes are derived on reading: 125 / 60 = 2. The level text comes from the table entry set
    // for level 4, since the sender's own text field was empty.
    EXPECT_EQ(back.minutes, 2);
    EXPECT_STREQ(back.levelText, "高手");
    EXPECT_STREQ(back.secondName, "nick");
    EXPECT_EQ(back.carried120[3], 99);
    // Unterminated texts from the wire stay inside their fields.
    memset(wire + 36, 'n', 32);
    memset(wire + 68, 's', 16);
    t.UserInfoFromWire(back, wire);
    EXPECT_EQ(strlen(back.name), 31u);
    EXPECT_EQ(strlen(back.secondName), 15u);
}

TEST(FwUserTables, RandomTableAndLookers)
{
    GameUserTables t;
    // The block has a 64-byte head with the table number at 4, the count at 8 and the user ids
    // from 12 on, followed by one 136-byte wire record for each user.
    std::vector<uint8_t> block(64 + 2 * 136, 0);
    ZelPutInt(block.data() + 4, 17);
    ZelPutInt(block.data() + 8, 2);
    ZelPutInt(block.data() + 12, 40);
    ZelPutInt(block.data() + 16, 41);
    GameUserInfo u = MakeUser(41, 1, 0, "p41");
    UserInfoToWire(block.data() + 64 + 136, u);
    // Both start with values the block does not contain, which tells an untouched output from one
    // that was set.
    int32_t chair = 3, table = 1;
    EXPECT_TRUE(t.ApplyRandomTable(block.data(), block.size(), 99, &chair, &table));
    EXPECT_EQ(chair, 3);  // not in the list: unchanged
    EXPECT_EQ(table, 17);
    EXPECT_EQ(t.GetChairUserId(1), 41);
    EXPECT_TRUE(t.ApplyRandomTable(block.data(), block.size(), 41, &chair, &table));
    EXPECT_EQ(chair, 1);
    EXPECT_FALSE(t.ApplyRandomTable(block.data(), block.size() - 1, 41, &chair, &table));

    GameUserInfo l = MakeUser(70, 0, 1, "l");
    // The same record is added again and again. Duplicates are not merged, so each takes a place
    // and the 65th finds none.
    for (int i = 0; i < 64; ++i) ASSERT_NE(t.AddLooker(reinterpret_cast<uint8_t*>(&l), 320), nullptr);
    EXPECT_EQ(t.AddLooker(reinterpret_cast<uint8_t*>(&l), 320), nullptr);
    EXPECT_EQ(t.AddLooker(reinterpret_cast<uint8_t*>(&l), 319), nullptr);
}

TEST(FwUserTables, HallRecordsWithFullTextFieldsAreTerminated)
{
    GameUserInfo a = MakeUser(11, 0, 0, "");
    // The fields are filled to the last byte with no terminator. The loader must give up the last
    // character for a zero, or reading the name would run on into the fields behind it.
    memset(a.name, 'n', sizeof a.name);
    memset(a.secondName, 's', sizeof a.secondName);
    memset(a.levelText, 'v', sizeof a.levelText);
    GameUserTables t;
    auto data = EnterData({a}, {}, nullptr);
    EXPECT_TRUE(t.ApplyEnterData(data.data(), data.size(), 11, 0, 0));
    EXPECT_EQ(t.GetUserName(11), std::string(31, 'n'));
    EXPECT_EQ(t.GetUserDisplayName(11), std::string(31, 'n') + "[" + std::string(15, 's') + "]");
    EXPECT_EQ(strlen(t.Player(0).levelText), 15u);
    // Adding a single looker takes another path into the tables and must cut the texts in the same
    // way.
    GameUserInfo* l = t.AddLooker(reinterpret_cast<const uint8_t*>(&a), sizeof a);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(strlen(l->name), 31u);
}
