// What a player must read at the table, drawn by the real scene with the shipped skin: the
// settlement box (each meld's card index at its own size, figures clear of their units, the third
// figure labelled, a four-character pattern inside its row), the base score and silver (digits
// apart, no ornament across them), the pile (an edge for every card) and the name plates (the
// name set solid and centred). The native text renderer draws each character as a box one column
// narrower than its advance, so the tests can tell exactly where each character lies.
#include "tests/game/scene/scene_fixture.h"

#include <algorithm>
#include <set>

#include "engine/controls/digit_display.h"
#include "engine/resource/image_record.h"
#include "game/scene/scene_round_internal.h"
#include "rules/bigcardrecords.h"

namespace scenetest {
namespace {

int32_t Luminance(uint32_t rgb)
{
    return (299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) / 1000;
}

// Runs of columns [from, to) in which some pixel of rows [top, bottom) passes the test.
template <class Pixel, class Test>
std::vector<std::pair<int32_t, int32_t>> ColumnRuns(Pixel pixel, Test test, int32_t left, int32_t right, int32_t top,
                                                    int32_t bottom)
{
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = left; x < right; ++x) {
        bool on = false;
        for (int32_t y = top; y < bottom && !on; ++y) on = test(pixel(x, y));
        if (!on) continue;
        if (!runs.empty() && runs.back().second == x) {
            runs.back().second = x + 1;
        } else {
            runs.push_back({x, x + 1});
        }
    }
    return runs;
}

class LegibilityTest : public SceneTest {
protected:
    // The box canvas as 0xRRGGBB.
    uint32_t BoxPixel(int32_t x, int32_t y) const
    {
        const CanvasRecord* rec = scene->m_SettlementBox->Record();
        return rec->pixels[size_t(y) * rec->width + x] & 0xFFFFFF;
    }
    // A table of a won round: the melds of every chair give each of the 20 faces once, chair 1
    // won with 跑起连胡; the silver of chair 0 is wider than the room before its unit.
    void SettleRound(bool pattern)
    {
        GameDataBlocks& store = app.store;
        const int32_t kinds[5] = {kMeldTypeKan, kMeldTypePeng, kMeldTypeSao, kMeldTypePao, kMeldTypeLong};
        for (int32_t c = 0; c < 4; ++c) {
            for (int32_t k = 0; k < 5; ++k) {
                HuGroup& group = store.m_Players[c].m_Groups[k];
                group.m_Kind = kinds[k];
                for (int32_t& m : group.m_Members) m = 5 * c + k + 1;
            }
        }
        store.m_State.m_Settlement.m_FirstWinner = 1;
        store.m_Players[1].m_Scores[HuPatternWord(kPatternPaoQi) - 4] = pattern ? 1 : 0;
        const int32_t points[4] = {-10, 2, 10, -2}, silver[4] = {-51200, 10240, 51200, -1234567};
        for (int32_t c = 0; c < 4; ++c) {
            app.lastSettlement.m_ScoreChanges[c] = points[c];
            app.lastSettlement.m_SilverChanges[c] = silver[c];
            app.lastSettlement.m_Amounts[c] = points[c];
        }
        app.lastSettlement.m_CurrentChair = 2;
        scene->ShowSettlementBox();
    }
};

TEST_F(LegibilityTest, TheSettlementBoxShowsEachMeldsIndexAtItsOwnSize)
{
    Start();
    SettleRound(true);
    ImageFrame veil{};
    scene->GetImageFrameByName(&veil, "蒙皮", 0);
    ResourceManager* resources = ResourceManager::GetInstance();
    for (int32_t c = 0; c < 4; ++c) {
        for (int32_t k = 0; k < 5; ++k) {
            const int32_t value = 5 * c + k + 1;
            // The 跑 of a hand's own three shows its card under the veil.
            const ImageRecord* image = resources->GetImage(k == 3 ? veil.imageId : scene->Images().m_FaceImage);
            ASSERT_NE(image, nullptr);
            const int32_t left = 56 + 40 * k - 16, top = 73 + 115 * c - 13 - 17;
            int32_t wrong = 0, compared = 0;
            for (int32_t y = 0; y < 34; ++y) {
                for (int32_t x = 0; x < 32; ++x) {
                    const uint8_t* p = image->pixels + (size_t(y) * image->width + (value - 1) * 32 + x) * 4;
                    if (p[3] != 255) continue;
                    ++compared;
                    wrong += !NearColour(BoxPixel(left + x, top + y), uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
                }
            }
            EXPECT_GT(compared, 900) << value;
            EXPECT_EQ(wrong, 0) << "the meld of value " << value;
        }
    }
}

// The mark of the chair that let the win on its discard stands in that chair's row as large as
// its picture: squeezed into the row's 49 x 61 its "放炮" could not be read.
TEST_F(LegibilityTest, TheMarkOfTheChairThatLetTheWinIsDrawnWhole)
{
    Start();
    app.store.m_State.m_Settlement.m_Cards.m_Table.m_EndMode |= kHuOnPlayedCard;
    app.store.m_State.m_Settlement.m_Loser = 3;
    SettleRound(false);
    ImageFrame fire{};
    scene->GetImageFrameByName(&fire, "放炮效果", 0);
    ASSERT_EQ(fire.width, 49);
    ASSERT_EQ(fire.height, 61);
    const ImageRecord* image = ResourceManager::GetInstance()->GetImage(fire.imageId);
    ASSERT_NE(image, nullptr);
    const int32_t left = 265 - (49 + 1) / 2, top = 73 + 115 * 3 - (61 + 1) / 2;
    int32_t wrong = 0, compared = 0;
    for (int32_t y = 0; y < 61; ++y) {
        for (int32_t x = 0; x < 49; ++x) {
            const uint8_t* p = image->pixels + (size_t(fire.y + y) * image->width + fire.x + x) * 4;
            if (p[3] != 255) continue;
            ++compared;
            wrong += !NearColour(BoxPixel(left + x, top + y), uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    EXPECT_GT(compared, 500);
    EXPECT_EQ(wrong, 0);
}

TEST_F(LegibilityTest, TheFiguresStandClearOfTheirUnitsAndTheThirdHasALabel)
{
    Start();
    SettleRound(true);
    auto text = [](uint32_t rgb) { return NearColour(rgb, 0xFFFFFF) || NearColour(rgb, 0xFFA800); };
    auto pixel = [this](int32_t x, int32_t y) { return BoxPixel(x, y); };
    int32_t unitColumn = -1;
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t g = 73 + 115 * c;
        const int32_t figures[3] = {app.lastSettlement.m_ScoreChanges[c], app.lastSettlement.m_SilverChanges[c],
                                    app.lastSettlement.m_Amounts[c]};
        const int32_t tops[3] = {g - 20, g + 5, g + 31};
        const int32_t unitChars[3] = {1, 1, 2};  // 分, 两, 胡点
        for (int32_t line = 0; line < 3; ++line) {
            // Each character is a run of its own; the figure's characters, then one wider gap, then the unit's.
            const auto runs = ColumnRuns(pixel, text, 390, 506, tops[line] + 2, tops[line] + 12);
            const int32_t digits = static_cast<int32_t>(std::to_string(figures[line]).size());
            ASSERT_EQ(static_cast<int32_t>(runs.size()), digits + unitChars[line]) << "chair " << c << " line " << line;
            for (size_t i = 1; i < runs.size(); ++i) {
                const int32_t gap = runs[i].first - runs[i - 1].second;
                if (static_cast<int32_t>(i) == digits) {
                    EXPECT_GE(gap, 3) << "chair " << c << " line " << line << ": the unit touches the figure";
                    if (unitColumn < 0) unitColumn = runs[i].first;
                    EXPECT_EQ(runs[i].first, unitColumn) << "the units stand in one column";
                } else {
                    EXPECT_EQ(gap, 1) << "chair " << c << " line " << line;
                }
            }
        }
    }
    // The widest figure, -1234567, pushed the column right of where narrower ones leave it.
    EXPECT_GE(unitColumn, 396 + 8 * 7 + 3);
}

TEST_F(LegibilityTest, AFourCharacterPatternStaysInsideItsRowBesideTheMelds)
{
    Start();
    SettleRound(false);
    const CanvasRecord* rec = scene->m_SettlementBox->Record();
    const std::vector<uint32_t> without(rec->pixels, rec->pixels + size_t(rec->width) * rec->height);
    SettleRound(true);
    const int32_t g = 73 + 115;  // the winner's row
    int32_t changed = 0;
    for (int32_t y = 0; y < rec->height; ++y) {
        for (int32_t x = 0; x < rec->width; ++x) {
            if ((rec->pixels[size_t(y) * rec->width + x] & 0xFFFFFF) == (without[size_t(y) * rec->width + x] & 0xFFFFFF)) continue;
            ++changed;
            // Inside the row's frame, right of the fifth meld's card (x 200 to 232).
            const bool inside = y > g - 52 && y < g + 55 && x >= 233;
            EXPECT_TRUE(inside) << "the pattern reaches (" << x << ", " << y << ")";
            if (!inside) return;
        }
    }
    EXPECT_GT(changed, 2000);
}

class TablePanelTest : public SceneTest {
protected:
    // The base panels shown as a round's heading shows them, with a score of 1 and a silver of 5120.
    void ShowBases()
    {
        sceneround::Tile(scene.get()).m_ScoreStake = 1;
        sceneround::Tile(scene.get()).m_SilverStake = 5120;
        scene->ShowRoundHeading();
        Paint();
    }
};

TEST_F(TablePanelTest, TheBaseSilversDigitsStandApart)
{
    Start();
    ShowBases();
    DigitDisplay* silver = scene->m_BaseSilverDigits;
    ASSERT_NE(silver->GetUnitItem(), nullptr);
    const GraphicItem* anchor = silver->GetAnchor();
    // The digits' gold against the felt: bright columns from the display's start to its unit.
    auto bright = [](uint32_t rgb) { return Luminance(rgb) > 110; };
    auto pixel = [this](int32_t x, int32_t y) { return PixelAt(x, y); };
    const auto runs = ColumnRuns(pixel, bright, anchor->GetX() - 4, silver->GetUnitItem()->GetLeft(), anchor->GetY() - 5,
                                 anchor->GetY() + 5);
    ASSERT_EQ(runs.size(), 4u) << "5120 drawn as " << runs.size() << " separate digits";
    for (const auto& run : runs) EXPECT_LE(run.second - run.first, 10);
}

// While the client plays for the user, "托管中" changes colour every tenth of a second; each colour
// stays light enough to read on the banner's dark ground.
TEST_F(TablePanelTest, TheAutoPlayBannersColoursStayReadable)
{
    Start();
    const CanvasRecord* banner = scene->m_AutoPlayBanner->Record();
    auto colours = [banner] {
        std::set<uint32_t> found;
        for (int32_t i = 0; i < banner->width * banner->height; ++i) found.insert(banner->pixels[i] & 0xFFFFFF);
        return found;
    };
    const std::set<uint32_t> ground = colours();
    ASSERT_EQ(ground.count(0xFF0000), 1u);  // the text's first colour
    Tick();
    scene->ToggleAutoPlay();
    std::set<uint32_t> taken;
    for (int32_t i = 0; i < 200; ++i) {
        Tick();
        for (uint32_t c : colours())
            if (!ground.count(c)) taken.insert(c);
    }
    EXPECT_GE(taken.size(), 20u);
    for (uint32_t c : taken) EXPECT_GE(Luminance(c), 128) << std::hex << c;
}

TEST_F(TablePanelTest, NoCornerOrnamentRunsThroughTheBasePanels)
{
    Start();
    ShowBases();
    const int32_t w = 1024;
    std::vector<uint32_t> shown;
    for (int32_t y = 0; y < 130; ++y) {
        for (int32_t x = 0; x < w; ++x) shown.push_back(PixelAt(x, y));
    }
    for (CanvasItem* ornament : scene->m_Ornaments) {
        ornament->Hide();
        ornament->Refresh();
    }
    Paint();
    int32_t gone = 0;
    for (int32_t y = 0; y < 130; ++y) {
        for (int32_t x = 0; x < 100; ++x) gone += shown[size_t(y) * w + x] != PixelAt(x, y);
    }
    ASSERT_GT(gone, 100) << "the top left ornament was not on the table";
    // What each panel shows: its label and its digits up to the unit's right, in the label's rows.
    for (const auto& [panel, digits] : {std::pair{scene->m_BaseScorePanel, scene->m_BaseScoreDigits},
                                        std::pair{scene->m_BaseSilverPanel, scene->m_BaseSilverDigits}}) {
        const int32_t right = digits->GetUnitItem()->GetLeft() + digits->GetUnitItem()->GetWidth();
        int32_t crossed = 0;
        for (int32_t y = panel->GetTop() + 7; y < panel->GetTop() + 23; ++y) {
            for (int32_t x = panel->GetLeft(); x < right; ++x) crossed += shown[size_t(y) * w + x] != PixelAt(x, y);
        }
        EXPECT_EQ(crossed, 0) << "the ornament crosses the panel at y " << panel->GetY();
    }
}

TEST_F(TablePanelTest, ThePileShowsAnEdgeForEveryCard)
{
    Start();
    Paint();
    int32_t free = 0;
    for (int32_t i = 0; i < kCardCount; ++i) free += scene->GetCard(i)->m_State == kCardFree;
    ASSERT_EQ(free, kCardCount);
    // Across the middle of the pile, left of the clock: card i lies at w / 2 + 80 - 2i.
    const int32_t w = 1024, h = 768, y = h / 3 + 80;
    const int32_t from = w / 2 + 80 - 2 * 79 + 16, to = w / 2 - 10;
    int32_t edges = 0;
    bool dark = false;
    for (int32_t x = from; x < to; ++x) {
        const bool d = Luminance(PixelAt(x, y)) < 60;
        edges += d && !dark;
        dark = d;
    }
    EXPECT_GE(edges, (to - from) / 2 - 2) << "the pile reads as one block";
}

TEST_F(TablePanelTest, NamesAreSetSolidAndCentredOnTheirPlates)
{
    Start();
    for (const char* name : {"自己", "机器人1", "ABCDEFGHIJKLMNOPQRST"}) {
        CSeatPanel* seat = OwnSeat();
        seat->Setup(app.chair, 3, name, 200, 32);
        seat->m_NameColour = 0x42B266;
        seat->RedrawNamePlate();
        const CanvasRecord* rec = static_cast<CanvasItem*>(seat->BoundItem())->Record();
        auto pixel = [rec](int32_t x, int32_t y) { return rec->pixels[size_t(y) * rec->width + x] & 0xFFFFFF; };
        auto ink = [](uint32_t rgb) { return NearColour(rgb, 0x66B242); };  // the name's green as 0xRRGGBB
        const auto runs = ColumnRuns(pixel, ink, 0, rec->width, 0, rec->height);
        ASSERT_FALSE(runs.empty()) << name;
        for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].first - runs[i - 1].second, 1) << name;
        const int32_t leftRoom = runs.front().first, rightRoom = rec->width - runs.back().second;
        EXPECT_LE(std::abs(leftRoom - rightRoom), 2) << name;
    }
}

}  // namespace
}  // namespace scenetest
