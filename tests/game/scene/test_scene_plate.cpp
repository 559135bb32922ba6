// The seat panels' plates: name, marks, points and voices; the scene's sound folders.
#include "tests/game/scene/scene_fixture.h"

#include "engine/controls/digit_display.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_geometry.h"

#include <algorithm>
#include <set>
#include <vector>

namespace scenetest {
namespace {

// Drives the seat panels of a started table and reads back what their plates show: where the name
// starts, the points with sign and label, the marks, and the voice files asked for. A test acts on
// a panel, ticks the scene until a count or fade is over, then compares positions, visibility or
// the recorded sound calls. PointsTest builds on PlateTest and turns visible digit pictures back
// into a number. Tests that try several screen sizes shut one scene down before they start the
// next.
class PlateTest : public SceneTest {
protected:
    // Searches the recorded calls for a part of the text, so a bare file name matches whatever its
    // folder. Calls pile up until a test clears them; clear them first when only the latest action
    // counts.
    bool Played(const std::string& fragment) const
    {
        for (const std::string& call : m_sound.calls) {
            if (call.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
};

// Both names go on a plate of the same size, 200 x 32, so only their length moves the text: ten
// letters start at 44 or beyond, twenty start left of 44 but not before the plate's edge at 0.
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

// What a seat's points show: the visible digits left to right as a number, the sign ('-', '+'
// or none), and the rectangles of the label and of the number with its sign.
struct PointsSeen {
    bool shown = false;
    // Stays -1 while no digit is visible, so an empty display cannot pass for a total of 0.
    int32_t value = -1;
    // 0 stands for no visible sign, which is what a total of 0 must show.
    char sign = 0;
    RectI label{}, number{};
};
RectI RectOf(const GraphicItem* item)
{
    return RectI{item->GetLeft(), item->GetTop(), item->GetRight(), item->GetBottom()};
}
RectI Union(const RectI& a, const RectI& b)
{
    // An empty rectangle adds nothing. Without this, the zeroed start value would stretch the
    // result to the screen's corner at 0, 0.
    if (a.right <= a.left) return b;
    return RectI{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}
// The comparisons are strict, so rectangles that only touch do not overlap: one ending at right =
// 40 and one starting at left = 40 are apart.
bool Overlap(const RectI& a, const RectI& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class PointsTest : public PlateTest {
protected:
    // Reads the score from the pictures on the screen and not from m_Score, so a display that lags
    // behind or shows a wrong digit is noticed.
    PointsSeen Seen(CSeatPanel* seat)
    {
        PointsSeen seen;
        DigitDisplay* d = seat->m_ScoreDisplay;
        seen.shown = d->IsVisible() && seat->m_PointsPicture->visible;
        seen.label = RectOf(seat->m_PointsPicture);
        std::vector<std::pair<int32_t, int32_t>> digits;  // x, digit
        for (int32_t i = 0; i < kMaxDigits; ++i) {
            const PictureItem* item = d->GetDigitItem(i);
            if (!item || !item->visible) continue;
            // The digit is the number of the cell cut from the digit strip: with cells 12 wide,
            // sourceX 36 reads as 36 / 12 = 3.
            digits.push_back({item->GetX(), item->Record()->sourceX / item->GetWidth()});
            seen.number = Union(seen.number, RectOf(item));
        }
        // Sorted by x, the digits read left to right whatever slot of the display holds them.
        std::sort(digits.begin(), digits.end());
        // Only a visible digit lifts the value from -1; the loop then builds it up, so 1, 2, 3
        // gives 1, 12, 123.
        if (!digits.empty()) seen.value = 0;
        for (const auto& digit : digits) seen.value = seen.value * 10 + digit.second;
        // The sign's rectangle joins the number's, so the later checks for overlap and screen
        // edges cover the sign too.
        if (const PictureItem* sign = d->GetSignItem(); sign && sign->visible) {
            seen.number = Union(seen.number, RectOf(sign));
            const int32_t image = sign->Record()->imageId;
            // An image that is neither sign gives '?', which equals no expected sign and so fails
            // the comparison.
            seen.sign = image == static_cast<int32_t>(scene->Images().m_MinusImage)  ? '-'
                        : image == static_cast<int32_t>(scene->Images().m_PlusImage) ? '+'
                                                                                     : '?';
        }
        return seen;
    }
};

// Every change of a seat's points shows its running total with the sign beside the label "胡点":
// on all four seats, with one to three digits, the number and its label stay apart, on the
// screen and off the plate. A gain sets off the fireworks and its sound, a loss does not.
TEST_F(PointsTest, EveryChangeShowsTheRunningTotalWithItsSignBesideTheLabel)
{
    for (auto [w, h] : {std::pair<int32_t, int32_t>{786, 721}, {1024, 768}}) {
        Start(w, h);
        for (int32_t view = 0; view < 4; ++view) {
            CSeatPanel* seat = SeatAt(view);
            EXPECT_FALSE(seat->m_ScoreDisplay->IsVisible());
            // The steps run in order on one running total: 0 - 3 = -3, + 10 = 7, - 7 = 0, + 45 =
            // 45, - 168 = -123. Changing one delta shifts the totals after it. Together they cover
            // one to three digits, both signs, a change of sign and the signless zero.
            const struct {
                int32_t delta, total;
                char sign;
            } steps[] = {{-3, -3, '-'}, {10, 7, '+'}, {-7, 0, 0}, {45, 45, '+'}, {-168, -123, '-'}};
            for (const auto& step : steps) {
                // Cleared for each step, or the sound of an earlier gain would still be found
                // after a loss.
                m_sound.calls.clear();
                seat->AddScore(step.delta);
                // The wait must outlast the longest count: 45 down to -123 is 168 points, 168 x 80
                // = 13440 ms. Read too early, the display would show a number on the way.
                Tick(500);  // the count runs one point every 80 ms
                const PointsSeen seen = Seen(seat);
                const std::string at = std::to_string(w) + "x" + std::to_string(h) + " seat " +
                                       std::to_string(view) + " total " + std::to_string(step.total);
                EXPECT_TRUE(seen.shown) << at;
                EXPECT_EQ(seat->m_Score, step.total) << at;
                // The digits carry the amount without its sign, so -123 must read as 123 with '-'
                // checked apart.
                EXPECT_EQ(seen.value, step.total < 0 ? -step.total : step.total) << at;
                EXPECT_EQ(seen.sign, step.sign) << at;
                EXPECT_FALSE(Overlap(seen.label, seen.number)) << at;
                EXPECT_FALSE(Overlap(seen.number, RectOf(seat->BoundItem()))) << at;
                EXPECT_FALSE(Overlap(seen.label, RectOf(seat->BoundItem()))) << at;
                for (const RectI& r : {seen.label, seen.number}) {
                    EXPECT_GE(r.left, 0) << at;
                    EXPECT_GE(r.top, 0) << at;
                    EXPECT_LE(r.right, w) << at;
                    EXPECT_LE(r.bottom, h) << at;
                }
                // Compares both ways: the sound must be there after a gain and must be absent
                // after a loss.
                EXPECT_EQ(Played("胡点.wav"), step.delta > 0) << at;
            }
            seat->ResetScore();
            EXPECT_EQ(seat->m_Score, 0);
            EXPECT_FALSE(seat->m_ScoreDisplay->IsVisible());
            EXPECT_FALSE(seat->m_PointsPicture->visible) << "a new round shows no label without points";
        }
        scene->CleanupSystem();
        scene.reset();
    }
}

// The fireworks follow the change, not the total: -3 leaves them hidden, and + 8 shows them at
// once, before a single tick.
TEST_F(PlateTest, AGainSetsOffFireworksOnce)
{
    Start();
    CSeatPanel* seat = OwnSeat();
    seat->AddScore(-3);
    EXPECT_FALSE(seat->m_Fireworks->visible);
    seat->AddScore(8);
    EXPECT_TRUE(seat->m_Fireworks->visible);
    // The burst plays once and hides itself.
    Tick(60);
    EXPECT_FALSE(seat->m_Fireworks->visible);
}

TEST_F(PlateTest, MarksSitAroundThePlatesForTheScreenHeight)
{
    // The mark stands 123 above the centre of the side plate, which lies at two fifths of the
    // height but not above 300: 300 - 123 = 177 for 720 and 750 rows, 360 - 123 = 237 for 900.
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
    // The mark is visible at once but starts fully transparent; the ticks that follow fade it in.
    EXPECT_EQ(own->m_BankerMark->GetAlpha(), 0.0);
    Tick(60);
    EXPECT_EQ(own->m_BankerMark->GetAlpha(), 1.0);
    app.bankerWins = 2;  // 中庄
    SeatAt(0)->ShowBankerMark();
    // With two wins the mark is a wider picture, 60 instead of 35, and stands 15 further along
    // than the seat's mark position.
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
        // The side plates lie turned, so the offset runs along y there and along x on the top and
        // bottom plates.
        if (c.view == 0 || c.view == 2) {
            EXPECT_EQ(seat->m_OfflineMark->GetY(), m.y - c.offset) << c.view;
        } else {
            EXPECT_EQ(seat->m_OfflineMark->GetX(), m.x - c.offset) << c.view;
        }
        seat->SetAutoPlayMark(1);
        // On the upright plates this mark stands 40 right of the offline mark: an offset of 105
        // puts it at m.x - 65. On the side plates it keeps the mark position's x.
        EXPECT_EQ(seat->m_AutoPlayMark->GetX(), (c.view == 0 || c.view == 2) ? m.x : m.x - c.offset + 40);
        // Both marks go off again because seats 3 and the others share one scene, and seat 3 comes
        // up twice.
        seat->SetOfflineMark(0);
        seat->SetAutoPlayMark(0);
        EXPECT_FALSE(seat->m_OfflineMark->visible);
    }
    // The offline mark plays its frames over and over.
    SeatAt(1)->SetOfflineMark(1);
    // A set keeps a frame number once, so its size is the number of different frames seen in 80
    // ticks.
    std::set<int32_t> frames;
    for (int32_t i = 0; i < 80; ++i) {
        Tick();
        frames.insert(SeatAt(1)->m_OfflineMark->GetFrame());
    }
    EXPECT_EQ(frames.size(), 2u);
}

// The own seat's mark takes the place of the start button, half the width across and 160 above the
// bottom edge.
TEST_F(PlateTest, ReadyMarkAtTheTableForTheOwnSeatAboveTheSidePlatesAndBesideTheTopPlate)
{
    Start();
    OwnSeat()->ShowReadyMark();
    EXPECT_EQ(OwnSeat()->m_ReadyMark->GetX(), 512);
    EXPECT_EQ(OwnSeat()->m_ReadyMark->GetY(), 768 - 160);
    // GetY gives the plate's centre, so the upper end of a turned plate lies half its length, 100,
    // above that.
    for (int32_t view : {0, 2}) {
        CSeatPanel* side = SeatAt(view);
        side->ShowReadyMark();
        EXPECT_TRUE(side->m_ReadyMark->visible);
        // Above the plate, which stands 200 high at the side.
        EXPECT_LE(side->m_ReadyMark->GetBottom(), side->BoundItem()->GetY() - 100) << view;
        EXPECT_GE(side->m_ReadyMark->GetLeft(), 0) << view;
        EXPECT_LE(side->m_ReadyMark->GetRight(), 1024) << view;
    }
    // The top seat's in the plate's row, right of where the points stand.
    SeatAt(1)->ShowReadyMark();
    EXPECT_EQ(SeatAt(1)->m_ReadyMark->GetY(), 16);
    EXPECT_GT(SeatAt(1)->m_ReadyMark->GetLeft(), SeatAt(1)->BoundItem()->GetRight());
    SeatAt(1)->HideReadyMark();
    EXPECT_FALSE(SeatAt(1)->m_ReadyMark->visible);
}

TEST_F(PlateTest, VoiceFoldersFollowTheVoiceFlagAndTheLanguage)
{
    // The first digit is 1 for a voice flag other than 0, the second is 1 for language 0 and 0 for
    // language 1. So flag 5 with language 1 gives "10".
    EXPECT_EQ(CSeatPanel::VoiceFolderName(0, 1), "00\\");
    EXPECT_EQ(CSeatPanel::VoiceFolderName(0, 0), "01\\");
    EXPECT_EQ(CSeatPanel::VoiceFolderName(5, 1), "10\\");
    EXPECT_EQ(CSeatPanel::VoiceFolderName(1, 0), "11\\");
    // The setting and flags must be in place before Start, which makes the seats and picks their
    // folders.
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
    // The toggle holds the opposite of the language just chosen, the same value as the folder's
    // second digit.
    EXPECT_EQ(seat->m_LanguageToggle, 0);
    seat->SwitchLanguage(0);  // the language it was made with: the same folder as at the start
    EXPECT_EQ(seat->m_VoiceFolder, base + "01\\");
    EXPECT_EQ(seat->m_LanguageToggle, 1);
    // Voices come from the seat's folder, effects from sound\Common.
    m_sound.calls.clear();
    seat->PlayVoice("碰.wav");
    seat->SayCard(Card(1, 7, 2));  // index 17
    // 99 lies past the last card, 79, and must leave an error line in the log.
    seat->SayCard(99);
    EXPECT_TRUE(Played(base + "01\\碰.wav"));
    EXPECT_TRUE(Played(base + "01\\17.wav"));
    EXPECT_TRUE(LogHas("报牌错误"));
    scene->GetCore()->GetSoundPlayer()->PlaySound("发牌.wav");
    EXPECT_TRUE(Played("sound\\Common\\发牌.wav"));
    // The sound settings are applied once for the whole run; switching a seat's language does not
    // apply them again.
    EXPECT_EQ(app.soundSettingsApplied, 1);
}

// Checks that the files exist, not that they play: 12 calls and 20 card names in four folders,
// then nine shared effects. The lists are kept by hand, so a new sound needs an entry here.
TEST_F(PlateTest, EveryVoiceAndEffectTheSceneNamesIsInTheSkin)
{
    Start();
    const std::string exe = app.exeDir;
    std::vector<std::string> voices = {"吃",     "吃一个落一个", "碰",   "碰三大", "碰四清", "扫",
                                       "扫三大", "扫四清",       "提龙", "跑",     "胡牌",   "报警"};
    // Card voices are named by card index, the number SayCard turns into a file name such as
    // 17.wav.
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
