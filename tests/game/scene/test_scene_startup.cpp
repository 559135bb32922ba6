// The table scene's start-up (images, cursors, logical screen, game start), its seat mapping and
// the table layout for several screen sizes.
#include "tests/game/scene/scene_fixture.h"

#include <algorithm>

#include "engine/controls/button_frame.h"
#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"

namespace scenetest {
namespace {

// Starts the table scene under different settings and window sizes and checks what it has set up:
// images and cursors, the logical screen, the mapping of chairs to seats, the choice made at game
// start, and the place of the controls. App values are set before Start, because the scene reads
// them while it starts. Tests that need to step in between start-up and game start pass false to
// Start and make the remaining calls themselves. Loops over several cases clean up and drop the
// scene before the next Start. Expected positions are worked out from width and height with
// whole-number division.
TEST_F(SceneTest, RegistersEveryImageOfTheTableInOrderAndFindsTheRestByName)
{
    Start();
    const SceneImageTable& images = scene->Images();
    ResourceManager* resources = ResourceManager::GetInstance();
    EXPECT_NE(images.m_TableImage, 0u);
    EXPECT_NE(images.m_FaceImage, 0u);
    EXPECT_NE(images.m_WaitSoloImage, 0u);
    for (int32_t i = 0; i < kSceneImageFileCount; ++i) {
        std::string stem(kSceneImageFiles[i]);
        // Images are looked up by stem, so the last four characters, an extension such as ".pps",
        // are cut off. A listed file with a longer or shorter extension would break this.
        stem.resize(stem.size() - 4);
        EXPECT_NE(resources->FindImageId(stem.c_str()), 0u) << kSceneImageFiles[i];
    }
    // The face strip: 20 cells of 32 x 126.
    const ImageFrame face = resources->GetImageFrame(images.m_FaceImage, 0);
    EXPECT_EQ(face.width, 640);
    EXPECT_EQ(face.height, 126);
    // Pictures registered by the folder are found by stem.
    for (const char* name : {"排序", "截图", "光晕", "印章", "用户栏", "时钟0", "时钟3", "胡点数字"}) {
        EXPECT_NE(resources->FindImageId(name), 0u) << name;
    }
    for (const char* cursor : {"标准", "移牌", "出牌", "翻信", "看废牌", "点击"}) {
        EXPECT_NE(resources->GetCursor(cursor), 0) << cursor;
    }
}

TEST_F(SceneTest, AMissingImageIsLeftOutWithALogLineAndTheStartGoesOn)
{
    Start();
    EXPECT_EQ(scene->Images().m_HuImage == 0, false);
    // The derived scene lets the test call RegisterSceneImage with a name of its own. A file that
    // is not there gives id 0, the value for no image, and a log line with its name, and does not
    // stop the program.
    struct Probe : RecordingScene {
        uint32_t Register(const char* file) { return RegisterSceneImage(file); }
    };
    Probe probe;
    EXPECT_EQ(probe.Register("没有这个图.pps"), 0u);
    EXPECT_TRUE(LogHas("没有这个图.pps"));
}

TEST_F(SceneTest, LogicalScreenFollowsTheWindowFromSixHundredSeventyRows)
{
    // From 670 rows up the logical screen equals the window. Below that it is 720 high and takes
    // its width from the display's shape, not the window's: 1280 x 720 / 1024 = 900 and 800 x 720
    // / 600 = 960. The cases 670 and 669 sit on both sides of the limit.
    struct Case {
        int32_t smallScreen, displayW, displayH, windowW, windowH, logicalW, logicalH;
    } cases[] = {
        {0, 1280, 1024, 1024, 768, 1024, 768},  // tall enough: one to one
        {0, 1280, 1024, 1200, 670, 1200, 670},
        {0, 1280, 1024, 1000, 669, 900, 720},  // 1280 x 720 / 1024
        {1, 800, 600, 800, 560, 960, 720},     // small screen: 800 x 720 / 600
    };
    for (const Case& c : cases) {
        app.smallScreen = c.smallScreen;
        app.displayWidth = c.displayW;
        app.displayHeight = c.displayH;
        Start(1024, 768, false);
        // A small screen begins with a logical size of 780 x 720, which holds until the first
        // OnSize works out the real one.
        if (c.smallScreen) {
            EXPECT_EQ(scene->m_GameSet.m_ScreenLogicalWidth, 780);
            EXPECT_EQ(scene->m_GameSet.m_ScreenLogicalHeight, 720);
        }
        // The window gets its new size before the scene is told, so the window handed to OnSize
        // and the numbers beside it agree.
        window.Allocate(c.windowW, c.windowH);
        scene->OnSize(&window, c.windowW, c.windowH);
        EXPECT_EQ(scene->m_GameSet.m_ScreenLogicalWidth, c.logicalW) << c.windowH;
        EXPECT_EQ(scene->m_GameSet.m_ScreenLogicalHeight, c.logicalH) << c.windowH;
        // The device size stays the window's true size even where the logical size differs from
        // it.
        EXPECT_EQ(scene->m_GameSet.m_ScreenDeviceWidth, c.windowW);
        scene->CleanupSystem();
        scene.reset();
    }
}

// The view seat is (chair - own + 3) % 4, so the own chair always lands on 3. With own chair 2,
// chair 3 gives (3 - 2 + 3) % 4 = 0 and chair 0 gives 1.
TEST_F(SceneTest, SeatMappingPutsTheOwnChairAtTheBottomAndTheNextOnTheRight)
{
    Start();
    for (int32_t own = 0; own < 4; ++own) {
        app.chair = own;
        EXPECT_EQ(scene->ChairToViewSeat(own), 3);
        EXPECT_EQ(scene->ChairToViewSeat((own + 1) % 4), 0);  // left
        EXPECT_EQ(scene->ChairToViewSeat((own + 2) % 4), 1);  // top
        EXPECT_EQ(scene->ChairToViewSeat((own + 3) % 4), 2);  // right: the next in turn
        for (int32_t view = 0; view < 4; ++view) {
            // Going from view to chair and back must return the same view, so the two mappings
            // stay each other's inverse when one is changed.
            EXPECT_EQ(scene->ChairToViewSeat(scene->ViewSeatToChair(view)), view);
        }
    }
    app.chair = 2;
    EXPECT_EQ(scene->ViewSeatToChair(3), 2);
    EXPECT_EQ(scene->ChairToViewSeat(3), 0);
    EXPECT_EQ(scene->ChairToViewSeat(0), 1);
    EXPECT_EQ(scene->ChairToViewSeat(1), 2);
    // Numbers outside 0 to 3 give -1 and are not wrapped round: 4 must not pass for chair 0.
    for (int32_t bad : {-1, 4, 5, 1000, -5}) {
        EXPECT_EQ(scene->ChairToViewSeat(bad), -1) << bad;
        EXPECT_EQ(scene->ViewSeatToChair(bad), -1) << bad;
    }
    // Play runs towards lower chair numbers, so the chair after 0 is 3. For -1 the answer is 2, as
    // (-1 + 3) % 4, where a plain remainder of -2 would stay negative.
    EXPECT_EQ(scene->GetChairAfter(0), 3);
    EXPECT_EQ(scene->GetChairBefore(3), 0);
    EXPECT_EQ(scene->GetChairAfter(-1), 2);  // non-negative also for negative chairs
    EXPECT_EQ(scene->GetChairAcross(3), 1);
    scene->m_PlayerCount = 3;
    EXPECT_EQ(scene->GetChairAfterOfThree(2), 0);
    EXPECT_EQ(scene->GetChairBeforeOfThree(0), 2);
    EXPECT_EQ(scene->GetChairAfterOfThree(1), 0);
}

// Callers must expect null from both lookups: chairs run from 0 to 3 and cards from 0 to 79, so 4,
// 80 and -1 are all outside. A bad chair number is also written to the log.
TEST_F(SceneTest, ChairsOutsideTheTableFindNoSeat)
{
    Start();
    for (int32_t chair = 0; chair < 4; ++chair) EXPECT_NE(scene->GetSeat(chair), nullptr);
    EXPECT_EQ(scene->GetSeat(4), nullptr);
    EXPECT_EQ(scene->GetSeat(-1), nullptr);
    EXPECT_TRUE(LogHas("座位编号错误:4"));
    EXPECT_EQ(scene->GetCard(80), nullptr);
    EXPECT_EQ(scene->GetCard(-1), nullptr);
}

TEST_F(SceneTest, GameStartOffersTheStartButtonOrTheWaitingAnimationOrTheRestore)
{
    // A restore needs a running round, seen either by a returning player or by a looker. Resuming
    // when no round runs gives none of the three: no button, no animation, no restore.
    struct Case {
        int32_t looker, resuming, autoStart, restarted, running;
        bool start, waiting;
        int32_t restores;
    } cases[] = {
        {0, 0, 0, 0, 0, true, false, 0},  {0, 0, 1, 0, 0, false, true, 0},   // an auto-start room waits
        {0, 0, 1, 1, 0, true, false, 0},                                     // unless the program was restarted
        {0, 1, 0, 0, 1, false, false, 1},                                    // resuming a running game
        {0, 1, 0, 0, 0, false, false, 0}, {1, 0, 0, 0, 1, false, false, 1},  // a looker at a running round
    };
    for (const Case& c : cases) {
        app.looker = c.looker;
        app.resuming = c.resuming;
        app.autoStart = c.autoStart;
        app.restarted = c.restarted;
        app.roundRunning = c.running;
        Start();
        EXPECT_EQ(scene->m_StartButton->IsVisible() != 0, c.start);
        // Counted before the pending items are deleted; the drop afterwards tells whether a
        // waiting animation was there.
        const int32_t items = scene->GetCore()->GetItemCount();
        EXPECT_EQ(static_cast<int32_t>(scene->restored.size()), c.restores);
        // The button for viewing cards belongs to a looker at a running round; a player who
        // resumes does not get it.
        EXPECT_EQ(scene->m_ViewCardsButton->IsVisible() != 0, c.looker && c.running);
        if (c.resuming && !c.looker) {
            EXPECT_EQ(scene->m_HoldAfterSettlement, 0);
        }
        // The waiting animation is on the pending-delete list; its deletion removes one item.
        scene->DeletePendingItems();
        Tick();
        EXPECT_EQ(items - scene->GetCore()->GetItemCount(), c.waiting ? 1 : 0);
        scene->CleanupSystem();
        scene.reset();
    }
}

// An auto-start room would show the animation here, but a wait state other than the idle one holds
// it back. The state has to be set after OnGlobalInit and before OnGameStart, which is why Start
// is told not to run them.
TEST_F(SceneTest, NoWaitingAnimationWhileTheTableWaitsForSomething)
{
    app.autoStart = 1;
    Start(1024, 768, false);
    scene->OnGlobalInit();
    scene->m_WaitState = kWaitDiscard;
    // Counted after OnGlobalInit, so only an item added by OnGameStart can change the number.
    const int32_t items = scene->GetCore()->GetItemCount();
    scene->OnGameStart();
    EXPECT_EQ(scene->GetCore()->GetItemCount(), items);
}

TEST_F(SceneTest, TheLanguageButtonShownMatchesTheSetting)
{
    for (int32_t language : {0, 1}) {
        app.settings["Language"] = language;
        Start();
        EXPECT_EQ(scene->m_Language, language);
        // IsVisible is compared with the setting itself: language 1 shows the dialect button,
        // language 0 the Mandarin one, and exactly one of the two is up.
        EXPECT_EQ(scene->m_DialectButton->IsVisible(), language);
        EXPECT_EQ(scene->m_MandarinButton->IsVisible(), 1 - language);
        EXPECT_TRUE(scene->m_SortButton->IsVisible());
        EXPECT_TRUE(scene->m_ScreenshotButton->IsVisible());
        EXPECT_FALSE(scene->m_StartButton->IsVisible() && language == 2);
        scene->CleanupSystem();
        scene.reset();
    }
}

TEST_F(SceneTest, SideSeatsSitAtThreeHundredUpToSevenHundredFiftyOneRows)
{
    // The side plates stand at two fifths of the height, rounded down, but not above 300. 751 rows
    // give 300, 800 give 320 and 1024 give 409, cut from 409.6.
    for (auto [h, y] : {std::pair<int32_t, int32_t>{720, 300}, {750, 300}, {751, 300}, {800, 320}, {1024, 409}}) {
        Start(1024, h);
        EXPECT_EQ(SeatAt(0)->BoundItem()->GetY(), y) << h;
        EXPECT_EQ(SeatAt(2)->BoundItem()->GetY(), y) << h;
        EXPECT_EQ(SeatAt(0)->BoundItem()->GetX(), 16);
        EXPECT_EQ(SeatAt(2)->BoundItem()->GetX(), 1024 - 16);
        EXPECT_EQ(SeatAt(3)->BoundItem()->GetY(), h - 16);
        EXPECT_EQ(SeatAt(1)->BoundItem()->GetY(), 16);
        // The own seat lies far in front of the top seat, at depth 1000 against 200.
        EXPECT_EQ(SeatAt(3)->BoundItem()->GetZ(), 1000);
        EXPECT_EQ(SeatAt(1)->BoundItem()->GetZ(), 200);
        scene->CleanupSystem();
        scene.reset();
    }
}

TEST_F(SceneTest, TableLayoutPlacesEveryControlForTheScreenSize)
{
    for (auto [w, h] : {std::pair<int32_t, int32_t>{1024, 768}, {1280, 1024}, {960, 720}}) {
        Start(w, h);
        EXPECT_EQ(scene->m_StartButton->BoundItem()->GetX(), w / 2);
        EXPECT_EQ(scene->m_StartButton->BoundItem()->GetY(), h - 160);
        EXPECT_EQ(scene->m_SortButton->BoundItem()->GetX(), w - 100);
        EXPECT_EQ(scene->m_ScreenshotButton->BoundItem()->GetX(), w - 33);
        EXPECT_EQ(scene->m_DialectButton->BoundItem()->GetX(), w - 167);
        EXPECT_EQ(scene->m_DialectButton->BoundItem()->GetY(), h - 15);
        GraphicItem* view = scene->m_ViewCardsButton->BoundItem();
        EXPECT_EQ(view->GetLeft(), 0);
        EXPECT_EQ(view->GetBottom(), h);
        EXPECT_EQ(scene->m_Clock->GetAnchor()->GetX(), w / 2 + 50);
        // h / 3 drops the remainder: 768 rows give 256 + 80 = 336, 1024 rows give 341 + 80 = 421.
        EXPECT_EQ(scene->m_Clock->GetAnchor()->GetY(), h / 3 + 80);
        EXPECT_EQ(scene->m_Seal->GetY(), h / 3 + 129);
        EXPECT_EQ(scene->m_RemainingPanel->GetY(), h / 3 - 23);
        EXPECT_EQ(scene->m_Ornaments[0]->GetX(), w - 52);
        EXPECT_EQ(scene->m_Ornaments[1]->GetY(), h - 63);
        EXPECT_EQ(scene->m_Ornaments[2]->GetX(), 49);
        EXPECT_EQ(scene->m_BaseScorePanel->GetX(), 40);
        EXPECT_EQ(scene->m_BaseSilverPanel->GetY(), 50);
        // The claim frame beside the own seat, above its hand, and below the right seat's first
        // meld row on a low table; the auto-play banner above it; the chooser left of it.
        CSeatPanel* own = OwnSeat();
        GraphicItem* claim = scene->m_ClaimFrame->GetFrameItem();
        // GetX is the frame's centre, so half its width is part of the sum; 126 is counted in with
        // the width before halving, and 20 more is the gap.
        EXPECT_EQ(claim->GetX(), own->GetAnchor().x + (claim->GetWidth() + 126) / 2 + 20);
        const int32_t meldFoot = SeatAt(2)->GetMeldPosition(0, 0).y + 16;
        // y grows downwards, so the larger value is the lower place. Half the height is rounded
        // up, 81 giving 41, so a frame of odd height still keeps its two pixels of distance from
        // the melds.
        EXPECT_EQ(claim->GetY(), std::max(own->BoundItem()->GetTop() - (claim->GetHeight() + 1) / 2 - 231,
                                          meldFoot + 2 + (claim->GetHeight() + 1) / 2));
        GraphicItem* banner = scene->m_AutoPlayBanner;
        EXPECT_EQ(banner->GetX(), w / 2);
        EXPECT_EQ(banner->GetBottom(), claim->GetTop() - 2);
        // The waiting and cover-hint pictures where they are, or just above the claim frame.
        for (PictureItem* hint : {scene->m_WaitingPicture, scene->m_CoverHintPicture}) {
            EXPECT_EQ(hint->GetX(), w / 2);
            // The smaller y is the higher place: the pictures stay 60 below the middle until the
            // claim frame would reach them, then move up to two pixels above it.
            EXPECT_EQ(hint->GetY(), std::min(h / 2 + 60, claim->GetTop() - 2 - (hint->GetHeight() + 1) / 2));
        }
        GraphicItem* chooser = scene->m_ChiChooser->GetFrameItem();
        EXPECT_EQ(chooser->GetX(), claim->GetLeft() - 10 - chooser->GetWidth() / 2);
        // Free cards fanned two pixels apart.
        for (int32_t i : {0, 1, 79}) {
            // At 1024 wide, card 0 lies at 592, card 1 at 590 and card 79 at 434, so the pile
            // spreads to the left.
            EXPECT_EQ(scene->GetCard(i)->GetPicture()->GetX(), w / 2 + 80 - 2 * i);
            EXPECT_EQ(scene->GetCard(i)->GetPicture()->GetY(), h / 3 + 80);
        }
        int32_t rect[4];
        scene->GetChatBubbleRect(3, rect);
        // The rectangle is left, top, right, bottom, and the frame's x is the middle between left
        // and right.
        EXPECT_EQ(scene->m_ChatFrames[3]->GetX(), (rect[0] + rect[2]) / 2);
        scene->CleanupSystem();
        scene.reset();
    }
}

TEST_F(SceneTest, ResizingFansTheFreeCardsAgainAndKeepsTheHandsAtTheirSeats)
{
    Start();
    DealShowcase(scene.get());
    Settle();
    CCardSprite* free = nullptr;
    // Stops at the first free card. The showcase must leave at least one undealt, and the
    // assertion below ends the test before a null pointer is used.
    for (int32_t i = 0; i < kCardCount && !free; ++i) {
        if (scene->GetCard(i)->m_State == kCardFree) free = scene->GetCard(i);
    }
    ASSERT_NE(free, nullptr);
    Resize(1280, 1024);
    Settle();
    // The place depends on the card's own m_Index, not on how many free cards are left, so gaps
    // from dealt cards stay in the fan.
    EXPECT_EQ(free->GetPicture()->GetX(), 640 + 80 - 2 * free->m_Index);
    EXPECT_EQ(free->GetPicture()->GetY(), 1024 / 3 + 80);
    for (int32_t view = 0; view < 4; ++view) {
        CSeatPanel* seat = SeatAt(view);
        for (int32_t i = 0; i < seat->m_ChildCount; ++i) {
            CCardSprite* card = seat->ChildCard(i);
            // The expected place is asked from the seat after the resize, so this checks that the
            // pictures have caught up with the new layout.
            const SeatPoint p = seat->GetCardPosition(card);
            EXPECT_EQ(card->GetPicture()->GetX(), p.x) << view << " " << i;
            EXPECT_EQ(card->GetPicture()->GetY(), p.y) << view << " " << i;
        }
    }
}

// A button's hint comes up at the pointer, whole on the screen: the buttons with hints stand at
// the screen's right edge, and "保存游戏截图" must not be cut there.
TEST_F(SceneTest, AHintLiesWholeOnTheScreenBesideTheButtonsAtItsEdge)
{
    for (auto [w, h] : {std::pair<int32_t, int32_t>{786, 721}, {1024, 768}}) {
        Start(w, h);
        for (ImageButton* button : {scene->m_ScreenshotButton, scene->m_SortButton, scene->m_DialectButton}) {
            const GraphicItem* item = button->BoundItem();
            // Two pixels inside the button's lower right corner is the hardest spot, as the hint
            // has the least room to the screen's edge there.
            PointerTo(item->GetRight() - 2, item->GetBottom() - 2);
            // Called directly, so the test does not depend on how long the pointer must rest
            // before a hint appears.
            scene->OnShowHint(button->GetHintText());
            const GraphicItem* hint = scene->m_HintBox;
            EXPECT_TRUE(hint->visible);
            EXPECT_GE(hint->GetLeft(), 0) << button->GetHintText();
            EXPECT_LE(hint->GetRight(), w) << button->GetHintText();
            EXPECT_GE(hint->GetTop(), 0) << button->GetHintText();
            EXPECT_LE(hint->GetBottom(), h) << button->GetHintText();
            scene->OnHideHint();
        }
        // Where there is room, the hint is centred at the pointer.
        PointerTo(w / 2, h / 2);
        scene->OnShowHint("排序");
        EXPECT_EQ(scene->m_HintBox->GetX(), w / 2);
        scene->CleanupSystem();
        scene.reset();
    }
}

TEST_F(SceneTest, ChatBubbleRectanglesFollowTheScreen)
{
    Start(1024, 900);
    int32_t r[4];
    scene->GetChatBubbleRect(0, r);
    // Two fifths of the height less 80: 360 - 80 = 280 at 900 rows.
    EXPECT_EQ(r[1], 4 * 900 / 10 - 80);
    EXPECT_EQ(r[2] - r[0], 187);
    EXPECT_EQ(r[3] - r[1], 144);
    // The right seat's the left seat's mirrored, on the screen.
    scene->GetChatBubbleRect(2, r);
    // The distances 313 and 126 from the right edge give the same width as on the left, 313 - 126
    // = 187.
    EXPECT_EQ(r[0], 1024 - 313);
    EXPECT_EQ(r[2], 1024 - 126);
    // The user's own: left of the widest hand, over the own melds.
    scene->GetChatBubbleRect(3, r);
    EXPECT_EQ(r[1], 900 - 177);
    // At 1024 wide the bubble ends at 512 - 164 = 348, left of the middle where the hand is
    // centred.
    EXPECT_EQ(r[2], 512 - 164);
}

}  // namespace
}  // namespace scenetest
