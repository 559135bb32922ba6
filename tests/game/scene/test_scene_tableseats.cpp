// The table view's hooks on the scene: the seats' name plates and voice folders follow the
// players who sit down, leave and are seated by a random table.
#include <cstring>

#include "game/tableseats.h"
#include "tests/game/scene/scene_fixture.h"

namespace scenetest {
namespace {

class TableSeatsTest : public SceneTest {};

GameUserInfo Player(int32_t chair, const char* name, int32_t voiceFlag)
{
    GameUserInfo u = {};
    u.userId = 100 + chair;
    u.chair = chair;
    u.voiceFlag = voiceFlag;
    strncpy(u.name, name, sizeof u.name - 1);
    return u;
}

TEST_F(TableSeatsTest, APlayerWhoLeavesKeepsTheSeatWithAnEmptyPlate)
{
    app.chair = 2;
    Start();
    ASSERT_TRUE(SeatPlayer(scene.get(), 1, "王五"));
    EXPECT_EQ(scene->GetSeat(1)->m_Name, "王五");
    EXPECT_EQ(scene->GetSeat(1)->m_ViewSeat, scene->ChairToViewSeat(1));
    ASSERT_TRUE(SeatPlayer(scene.get(), 1, ""));
    EXPECT_EQ(scene->GetSeat(1)->m_Name, "");
    // A chair outside the table is refused.
    EXPECT_FALSE(SeatPlayer(scene.get(), 4, "x"));
    EXPECT_FALSE(SeatPlayer(scene.get(), -1, "x"));
}

TEST_F(TableSeatsTest, NothingHappensBeforeTheSeatsExist)
{
    Start(1024, 768, false);
    EXPECT_FALSE(SeatPlayer(scene.get(), 0, "x"));
    GameUserInfo players[4] = {};
    EXPECT_FALSE(SeatRandomTable(scene.get(), app.exeDir, players));
    EXPECT_FALSE(SeatPlayer(nullptr, 0, "x"));
}

TEST_F(TableSeatsTest, ARandomTableSeatsEveryChairWithItsVoiceFolder)
{
    for (int32_t language : {1, 0}) {
        app.settings["Language"] = language;
        Start();
        GameUserInfo players[4] = {Player(0, "甲", 0), Player(1, "乙", 1), Player(2, "丙", 0), Player(3, "丁", 9)};
        ASSERT_TRUE(SeatRandomTable(scene.get(), "C:\\dovi\\", players));
        const std::string base = "C:\\dovi\\sound\\";
        EXPECT_EQ(scene->GetSeat(0)->m_VoiceFolder, base + (language ? "00\\" : "01\\"));
        EXPECT_EQ(scene->GetSeat(1)->m_VoiceFolder, base + (language ? "10\\" : "11\\"));
        EXPECT_EQ(scene->GetSeat(3)->m_VoiceFlag, 9);
        EXPECT_EQ(scene->GetSeat(2)->m_SoundBase, base);
        EXPECT_EQ(scene->GetSeat(3)->m_Name, "丁");
        scene->CleanupSystem();
        scene.reset();
    }
}

}  // namespace
}  // namespace scenetest
