// The seat panels' plates: name, marks, points and voices; the scene's sound folders.
#include "tests/game/scene/scene_fixture.h"

#include "engine/controls/digit_display.h"
#include "engine/render/item_kinds.h"

#include <set>

namespace scenetest {
namespace {

class PlateTest : public SceneTest {
protected:
    bool Played(const std::string& fragment) const
    {
        for (const std::string& call : m_sound.calls) {
            if (call.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(PlateTest, ShortNamesStartFurtherRightOnThePlate)
{
    Start();
    CSeatPanel* seat = OwnSeat();
    struct Case {
        const char* name;
        int32_t marginAtLeast;
    } cases[] = {{"ABCDEFGHIJ", 44}, {"ABCDEFGHIJKLMNOPQRST", 0}};
    int32_t xs[2];
    for (int32_t i = 0; i < 2; ++i) {
        seat->Setup(app.chair, 3, cases[i].name, 200, 32);
        xs[i] = seat->m_TextX;
        EXPECT_GE(seat->m_TextX, cases[i].marginAtLeast) << cases[i].name;
        EXPECT_EQ(seat->m_Name, cases[i].name);
    }
    EXPECT_GT(xs[0], xs[1]);
    EXPECT_LT(xs[1], 44);
    EXPECT_EQ(seat->BoundItem()->GetWidth(), 200);
    EXPECT_EQ(seat->BoundItem()->GetHeight(), 32);
    // Side seats lie turned.
    EXPECT_EQ(SeatAt(0)->m_Angle, 270.0);
    EXPECT_EQ(SeatAt(2)->m_Angle, 90.0);
    EXPECT_EQ(SeatAt(1)->m_Angle, 0.0);
    EXPECT_EQ(SeatAt(0)->BoundItem()->placement.angle, 270.0);
}

TEST_F(PlateTest, PointsCountWithASignAndGainsSetOffFireworks)
{
    Start();
    CSeatPanel* seat = OwnSeat();
    seat->ShowScoreDisplay();
    m_sound.calls.clear();
    seat->AddScore(-3);
    EXPECT_EQ(seat->m_Score, -3);
    Tick(10);
    EXPECT_EQ(seat->m_ScoreDisplay->GetValue(), 3);
    ASSERT_NE(seat->m_ScoreDisplay->GetSignItem(), nullptr);
    EXPECT_TRUE(seat->m_ScoreDisplay->GetSignItem()->visible);
    EXPECT_FALSE(Played("胡点.wav"));
    EXPECT_FALSE(seat->m_Fireworks->visible);
    // A negative total sits right of the plate's centre by 140 on the own seat.
    const GraphicItem* plate = seat->BoundItem();
    EXPECT_EQ(seat->m_ScoreDisplay->GetAnchor()->GetX(), plate->GetX() + 140);
    seat->AddScore(8);
    Tick(10);
    EXPECT_EQ(seat->m_ScoreDisplay->GetValue(), 5);
    EXPECT_FALSE(seat->m_ScoreDisplay->GetSignItem()->visible);
    EXPECT_TRUE(Played("胡点.wav"));
    EXPECT_TRUE(seat->m_Fireworks->visible);
    EXPECT_EQ(seat->m_ScoreDisplay->GetAnchor()->GetX(), plate->GetX() + 125);
    EXPECT_EQ(seat->m_PointsPicture->GetX(), plate->GetX() + 125 + 30);
    // The burst plays once and hides itself.
    Tick(60);
    EXPECT_FALSE(seat->m_Fireworks->visible);
    seat->ResetScore();
    EXPECT_EQ(seat->m_Score, 0);
    EXPECT_EQ(seat->m_ScoreDisplay->GetValue(), 0);
    EXPECT_FALSE(seat->m_ScoreDisplay->IsVisible());
}

TEST_F(PlateTest, ThePointsOfTheSideSeatsTurnWithTheirPlates)
{
    Start();
    CSeatPanel* left = SeatAt(0);
    left->ShowScoreDisplay();
    const GraphicItem* plate = left->BoundItem();
    // At angle 0 it would be 125 beside the plate (right on the left seat, left on the right
    // seat); turned with the plate it is 125 below it on both.
    EXPECT_EQ(left->m_ScoreDisplay->GetAnchor()->GetX(), plate->GetX());
    EXPECT_EQ(left->m_ScoreDisplay->GetAnchor()->GetY(), plate->GetY() + 125);
    CSeatPanel* right = SeatAt(2);
    right->ShowScoreDisplay();
    EXPECT_EQ(right->m_ScoreDisplay->GetAnchor()->GetX(), right->BoundItem()->GetX());
    EXPECT_EQ(right->m_ScoreDisplay->GetAnchor()->GetY(), right->BoundItem()->GetY() + 125);
}

TEST_F(PlateTest, MarksSitAroundThePlatesForTheScreenHeight)
{
    for (auto [h, side] : {std::pair<int32_t, int32_t>{720, 177}, {750, 177}, {900, 237}}) {
        Start(1024, h);
        EXPECT_EQ(SeatAt(0)->GetMarkPosition().y, side) << h;
        EXPECT_EQ(SeatAt(0)->GetMarkPosition().x, 18);
        EXPECT_EQ(SeatAt(2)->GetMarkPosition().x, 1024 - 17);
        EXPECT_EQ(SeatAt(3)->GetMarkPosition().x, 512 - 125);
        EXPECT_EQ(SeatAt(1)->GetMarkPosition().y, 16);
        scene->CleanupSystem();
        scene.reset();
    }
}

TEST_F(PlateTest, BankerOfflineAndAutoPlayMarks)
{
    Start();
    CSeatPanel* own = OwnSeat();
    const SeatPoint b = own->GetMarkPosition();
    own->ShowBankerMark();
    EXPECT_TRUE(own->m_BankerMark->visible);
    EXPECT_EQ(own->m_BankerMark->GetWidth(), 35);
    EXPECT_EQ(own->m_BankerMark->GetX(), b.x);
    EXPECT_EQ(own->m_BankerMark->GetAlpha(), 0.0);
    Tick(60);
    EXPECT_EQ(own->m_BankerMark->GetAlpha(), 1.0);
    app.bankerWins = 2;  // 中庄
    SeatAt(0)->ShowBankerMark();
    EXPECT_EQ(SeatAt(0)->m_BankerMark->GetWidth(), 60);
    EXPECT_EQ(SeatAt(0)->m_BankerMark->GetX(), SeatAt(0)->GetMarkPosition().x + 15);
    own->RedrawNamePlate();  // a redrawn plate hides the banker mark
    EXPECT_FALSE(own->m_BankerMark->visible);
    // The offline mark 80 pixels along, 105 on the top and bottom seats after an even deal count.
    struct Case {
        int32_t view, deals, offset;
    } cases[] = {{3, 1, 80}, {3, 2, 105}, {1, 4, 105}, {0, 2, 80}, {2, 1, 80}};
    for (const Case& c : cases) {
        app.bankerDeals = c.deals;
        CSeatPanel* seat = SeatAt(c.view);
        const SeatPoint m = seat->GetMarkPosition();
        seat->SetOfflineMark(1);
        EXPECT_TRUE(seat->m_OfflineMark->visible);
        if (c.view == 0 || c.view == 2) {
            EXPECT_EQ(seat->m_OfflineMark->GetY(), m.y - c.offset) << c.view;
        } else {
            EXPECT_EQ(seat->m_OfflineMark->GetX(), m.x - c.offset) << c.view;
        }
        seat->SetAutoPlayMark(1);
        EXPECT_EQ(seat->m_AutoPlayMark->GetX(), (c.view == 0 || c.view == 2) ? m.x : m.x - c.offset + 40);
        seat->SetOfflineMark(0);
        seat->SetAutoPlayMark(0);
        EXPECT_FALSE(seat->m_OfflineMark->visible);
    }
    // The offline mark plays its frames over and over.
    SeatAt(1)->SetOfflineMark(1);
    std::set<int32_t> frames;
    for (int32_t i = 0; i < 80; ++i) {
        Tick();
        frames.insert(SeatAt(1)->m_OfflineMark->GetFrame());
    }
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(PlateTest, ReadyMarkAtTheTableForTheOwnSeatAndAtTheAnchorElsewhere)
{
    Start();
    OwnSeat()->ShowReadyMark();
    EXPECT_EQ(OwnSeat()->m_ReadyMark->GetX(), 512);
    EXPECT_EQ(OwnSeat()->m_ReadyMark->GetY(), 768 - 160);
    SeatAt(1)->ShowReadyMark();
    EXPECT_EQ(SeatAt(1)->m_ReadyMark->GetY(), SeatAt(1)->GetAnchor().y);
    SeatAt(1)->HideReadyMark();
    EXPECT_FALSE(SeatAt(1)->m_ReadyMark->visible);
}

TEST_F(PlateTest, VoiceFoldersFollowTheVoiceFlagAndTheLanguage)
{
    EXPECT_EQ(CSeatPanel::VoiceFolderName(0, 1), "00\\");
    EXPECT_EQ(CSeatPanel::VoiceFolderName(0, 0), "01\\");
    EXPECT_EQ(CSeatPanel::VoiceFolderName(5, 1), "10\\");
    EXPECT_EQ(CSeatPanel::VoiceFolderName(1, 0), "11\\");
    app.settings["Language"] = 0;
    app.users[1].voiceFlag = 0;
    app.users[2].voiceFlag = 7;
    Start();
    const std::string base = app.exeDir + "sound\\";
    EXPECT_EQ(scene->GetSeat(1)->m_VoiceFolder, base + "01\\");
    EXPECT_EQ(scene->GetSeat(2)->m_VoiceFolder, base + "11\\");
    EXPECT_EQ(scene->GetSeat(2)->m_VoiceFlag, 7);
    CSeatPanel* seat = scene->GetSeat(1);
    seat->SwitchLanguage(1);
    EXPECT_EQ(seat->m_VoiceFolder, base + "00\\");
    EXPECT_EQ(seat->m_LanguageToggle, 0);
    seat->SwitchLanguage(0);  // the language it was made with: the same folder as at the start
    EXPECT_EQ(seat->m_VoiceFolder, base + "01\\");
    EXPECT_EQ(seat->m_LanguageToggle, 1);
    // Voices come from the seat's folder, effects from sound\Common.
    m_sound.calls.clear();
    seat->PlayVoice("碰.wav");
    seat->SayCard(Card(1, 7, 2));  // index 17
    seat->SayCard(99);
    EXPECT_TRUE(Played(base + "01\\碰.wav"));
    EXPECT_TRUE(Played(base + "01\\17.wav"));
    EXPECT_TRUE(LogHas("报牌错误"));
    scene->GetCore()->GetSoundPlayer()->PlaySound("发牌.wav");
    EXPECT_TRUE(Played("sound\\Common\\发牌.wav"));
    EXPECT_EQ(app.soundSettingsApplied, 1);
}

TEST_F(PlateTest, EveryVoiceAndEffectTheSceneNamesIsInTheSkin)
{
    Start();
    const std::string exe = app.exeDir;
    std::vector<std::string> voices = {"吃",     "吃一个落一个", "碰",   "碰三大", "碰四清", "扫",
                                       "扫三大", "扫四清",       "提龙", "跑",     "胡牌",   "报警"};
    for (int32_t i = 1; i <= 20; ++i) voices.push_back(std::to_string(i));
    for (const char* folder : {"00", "01", "10", "11"}) {
        for (const std::string& voice : voices) {
            const std::string file = std::string("sound\\") + folder + "\\" + voice + ".wav";
            EXPECT_TRUE(FileExistsBesideExe(file.c_str())) << file;
        }
    }
    for (const char* effect : {"打出牌", "发牌", "翻牌", "点炮", "过", "打牌", "包子", "接触到牌", "胡点"}) {
        const std::string file = std::string("sound\\Common\\") + effect + ".wav";
        EXPECT_TRUE(FileExistsBesideExe(file.c_str())) << file;
    }
}

}  // namespace
}  // namespace scenetest
