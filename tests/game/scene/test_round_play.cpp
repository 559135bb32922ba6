// Whole rounds of the scripted cases played against the scene on the headless engine: the deal,
// the first decision, discards, turn-ups, claims, the settlement and the next start, a resync, a
// game entered while it runs, and the clock running out; each checked against the script (the
// requests it expects, in order) and the table the scene shows.
#include "tests/game/scene/round_fixture.h"

namespace scenetest {
namespace {

TEST_F(RoundTest, ADrawnRoundFromTheDealToTheNextStart)
{
    Load("drawn.round");
    Begin();
    ASSERT_TRUE(RunToMark("dealt")) << ScriptLog();
    Advance(600);
    // 56 cards dealt and the banker's fifteenth: 23 left in the pile.
    EXPECT_EQ(CountState(kCardFree), 23);
    EXPECT_EQ(OwnSeat()->CountHandCards(), 15);
    EXPECT_TRUE(ChatHas("【第1局】庄：")) << (app.chat.empty() ? "" : app.chat[0]);
    EXPECT_EQ(scene->m_WaitState, kWaitRestoredTurn);
    ASSERT_TRUE(Visible(scene->m_DiscardChoiceFrame->GetFrameItem()));
    Post(kEvDiscardChoice);
    ASSERT_TRUE(RunToMark("opened")) << ScriptLog();
    Advance(300);
    EXPECT_EQ(scene->m_WaitState, kWaitDiscard);
    CCardSprite* card = OwnCard(44);
    ASSERT_NE(card, nullptr);
    Post(kEvDiscardCard, card);
    ASSERT_TRUE(RunToMark("played")) << ScriptLog();
    EXPECT_EQ(card->m_State, kCardInPlay);
    ASSERT_TRUE(RunToMark("settled", 40000)) << ScriptLog();
    Advance(1500);
    EXPECT_TRUE(Visible(scene->m_SettlementBox));
    EXPECT_TRUE(ChatHas("【第1局】臭庄。"));
    // The drawn round's picture came up over the table; the box lies over it, whole.
    EXPECT_TRUE(Visible(scene->m_DrawPicture));
    EXPECT_LT(scene->m_DrawPicture->GetZ(), scene->m_SettlementBox->GetZ());
    Post(kEvSettlementContinue);
    ASSERT_TRUE(RunToMark("next round")) << ScriptLog();
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

TEST_F(RoundTest, AWinOnADiscardShowsTheWinnerInTheBox)
{
    Load("hu_discard.round");
    Begin();
    ASSERT_TRUE(RunToMark("claim offered")) << ScriptLog();
    Advance(300);
    ASSERT_TRUE(Visible(scene->m_ClaimFrame->GetFrameItem()));
    EXPECT_TRUE(scene->m_ClaimButtons[3]->IsClickable());  // 胡
    EXPECT_TRUE(scene->m_ClaimButtons[0]->IsClickable());  // 过
    EXPECT_FALSE(scene->m_ClaimButtons[2]->IsClickable());
    // A second click queued behind the first finds the claim frame gone: one request.
    Post(kEvHu);
    Post(kEvHu);
    ASSERT_TRUE(RunToMark("settled")) << ScriptLog();
    EXPECT_EQ(CountRequests("hu"), 1);
    EXPECT_TRUE(ChatHas("【第3局】胡：<c=255>西河老王 <>"));
    // The 胡 pictures fade in and glide to the winner, then the hands, a second later the box.
    Advance(5000);
    EXPECT_TRUE(Visible(scene->m_SettlementBox));
    EXPECT_TRUE(LogHas("结算:2 西河老王 2分 20两 24"));
    EXPECT_TRUE(LogHas("结算:3 北斗七星 -2分 -20两 -24"));
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

// The 跑 a turned-up card offers is sent by the client itself two seconds later; when the user
// wins on the card first, the round is over and nothing is sent after it.
TEST_F(RoundTest, TheAutomaticPaoGoesWithTheRoundThatAHuEnded)
{
    Load("hu_beside_pao.round");
    Begin();
    ASSERT_TRUE(RunToMark("pao offered")) << ScriptLog();
    Advance(1500);
    EXPECT_EQ(CountRequests("pao"), 0) << "not before its two seconds";
    ASSERT_TRUE(RunToMark("pao made")) << ScriptLog();
    EXPECT_EQ(CountRequests("pao"), 1);
    ASSERT_TRUE(RunToMark("hu offered")) << ScriptLog();
    Advance(300);
    ASSERT_TRUE(scene->m_ClaimButtons[3]->IsClickable());
    Post(kEvHu);
    ASSERT_TRUE(RunToMark("settled")) << ScriptLog();
    EXPECT_EQ(CountRequests("hu"), 1);
    EXPECT_EQ(CountRequests("pao"), 1) << "the 跑 beside the hu was not sent after the round";
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
    EXPECT_FALSE(Replay().Logged("request 229045 answered 10 (not expected)")) << ScriptLog();
}

TEST_F(RoundTest, AHandThatWinsAsDealtIsDeclaredAtOnce)
{
    Load("hu_deal.round");
    Begin();
    ASSERT_TRUE(RunToMark("settled")) << ScriptLog();
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
    // No 打牌 question before the hu.
    EXPECT_EQ(CountRequests("signal"), 0);
}

TEST_F(RoundTest, APengAndAChiWithTheChooser)
{
    Load("claims.round");
    Begin();
    ASSERT_TRUE(RunToMark("peng offered")) << ScriptLog();
    Advance(300);
    EXPECT_TRUE(scene->m_ClaimButtons[2]->IsClickable());
    Post(kEvPeng);
    ASSERT_TRUE(RunToMark("peng made")) << ScriptLog();
    Advance(600);
    // The meld lies at the own seat; the chair played by chair 3 paid 3 points.
    int32_t melded = 0;
    for (int32_t i = 0; i < kCardCount; ++i) {
        CCardSprite* c = scene->GetCard(i);
        melded += c && c->m_OwnerChair == 2 && c->m_State == kCardInMeld;
    }
    EXPECT_EQ(melded, 3);
    EXPECT_EQ(OwnSeat()->m_Score, 3);
    EXPECT_EQ(scene->GetSeat(3)->m_Score, -3);
    EXPECT_EQ(scene->m_WaitState, kWaitDiscard);
    CCardSprite* play = OwnCard(40);
    ASSERT_NE(play, nullptr);
    Post(kEvDiscardCard, play);
    ASSERT_TRUE(RunToMark("chi offered")) << ScriptLog();
    Advance(300);
    EXPECT_TRUE(scene->m_ClaimButtons[1]->IsClickable());
    Post(kEvChi);
    Advance(60);
    ASSERT_TRUE(Visible(scene->GetChiChooser()->GetFrameItem()));
    // The chooser's choice: small 6 with small 7 and 8 (ids 15, 6, 7), nothing laid out with it.
    auto* choice = static_cast<int32_t*>(std::malloc(9 * sizeof(int32_t)));
    const int32_t ids[9] = {15, 6, 7, -1, -1, -1, -1, -1, -1};
    std::memcpy(choice, ids, sizeof ids);
    Post(kEvChiChosen, choice);
    ASSERT_TRUE(RunToMark("chi made")) << ScriptLog();
    Advance(300);
    EXPECT_EQ(scene->m_WaitState, kWaitDiscard);
    CCardSprite* second = OwnCard(41);
    ASSERT_NE(second, nullptr);
    Post(kEvDiscardCard, second);
    ASSERT_TRUE(RunToMark("settled")) << ScriptLog();
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

TEST_F(RoundTest, ARefusedDiscardResynchronisesAndTheTableIsRebuilt)
{
    Load("resync.round");
    Begin();
    ASSERT_TRUE(RunToMark("dealt")) << ScriptLog();
    Advance(600);
    Post(kEvDiscardChoice);
    Advance(600);
    CCardSprite* card = OwnCard(44);
    ASSERT_NE(card, nullptr);
    // The double click: the second finds the first under way or refused, and waits for the rebuild.
    Post(kEvDiscardCard, card);
    Post(kEvDiscardCard, card);
    ASSERT_TRUE(RunToMark("rebuilt")) << ScriptLog();
    Advance(300);
    EXPECT_EQ(CountRequests("discard"), 1);
    EXPECT_EQ(app.resyncs, std::vector<int32_t>{0});
    EXPECT_EQ(OwnSeat()->CountHandCards(), 15);
    EXPECT_EQ(scene->m_WaitState, kWaitDiscard);
    CCardSprite* again = OwnCard(43);
    ASSERT_NE(again, nullptr);
    Post(kEvDiscardCard, again);
    ASSERT_TRUE(RunToMark("played")) << ScriptLog();
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

TEST_F(RoundTest, AGameEnteredWhileItRunsIsRebuiltFromTheStore)
{
    Load("resume.round");
    Begin();
    ASSERT_TRUE(RunToMark("restored")) << ScriptLog();
    // Chair 1's 扫 lies face down; this client's own 坎 shows its third card, its 跑 every card.
    auto meld = [this](int32_t chair, int32_t id) -> CCardSprite* {
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* c = scene->GetCard(i);
            if (c && c->m_OwnerChair == chair && c->m_State == kCardInMeld && c->m_CardId == id) return c;
        }
        return nullptr;
    };
    for (int32_t id : {2, 12, 22}) {
        ASSERT_NE(meld(1, id), nullptr) << id;
        EXPECT_EQ(meld(1, id)->m_FaceUp, 0) << id;
    }
    EXPECT_EQ(meld(2, 9)->m_FaceUp, 0);
    EXPECT_EQ(meld(2, 29)->m_FaceUp, 1);
    EXPECT_EQ(meld(2, 70)->m_FaceUp, 1);
    EXPECT_EQ(meld(1, 61)->m_Marked, 1);  // the 碰's claimed card (mark 3: the third)
    EXPECT_EQ(meld(0, 78)->m_FaceUp, 0);  // a 龙 of another chair
    CCardSprite* inPlay = scene->FindCardInPlay();
    ASSERT_NE(inPlay, nullptr);
    EXPECT_EQ(inPlay->m_CardId, 30);
    EXPECT_EQ(inPlay->m_OwnerChair, 3);
    EXPECT_EQ(OwnSeat()->CountHandCards(), 8);
    EXPECT_EQ(scene->m_WaitState, kWaitClaims);
    EXPECT_TRUE(scene->m_ClaimButtons[2]->IsClickable());
    EXPECT_EQ(OwnSeat()->m_Score, 6);
    Post(kEvPeng);
    Advance(600);
    CCardSprite* play = OwnCard(1);
    ASSERT_NE(play, nullptr);
    Post(kEvDiscardCard, play);
    ASSERT_TRUE(RunToMark("played")) << ScriptLog();
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

TEST_F(RoundTest, TheClockChoosesAndAutoPlayPlaysForTheUser)
{
    Load("timeout.round");
    Begin();
    ASSERT_TRUE(RunToMark("auto-play", 20000)) << ScriptLog();
    EXPECT_TRUE(scene->IsAutoPlayOn());
    EXPECT_TRUE(ChatHas("游戏已进入托管状态"));
    ASSERT_TRUE(RunToMark("played", 20000)) << ScriptLog();
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
    // A click on the table ends auto-play.
    Post(kEvAutoPlayClick);
    Advance(60);
    EXPECT_FALSE(scene->IsAutoPlayOn());
    EXPECT_TRUE(ChatHas("系统托管终止"));
}

TEST_F(RoundTest, AStuckTableIsPushedOnWithRequestsThatWantNoReply)
{
    Load("noreply.round");
    Begin();
    ASSERT_TRUE(RunToMark("peng offered")) << ScriptLog();
    Advance(300);
    Post(kEvPass);
    ASSERT_TRUE(RunToMark("pushed", 30000)) << ScriptLog();
    EXPECT_TRUE(RunUntilDone(40000)) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

}  // namespace
}  // namespace scenetest

namespace scenetest {
namespace {

// The next round's start stops the glides of the last deal: the deal's arrivals name their
// sprite, which is no block of the engine's to free with the stopped glide.
TEST_F(RoundTest, TheEngineEndingWhileTheCardsAreDealtLeavesTheCardsToTheScene)
{
    Load("quick_rounds.round");
    Begin();
    Advance(500);  // the first deal is under way: its cards' glides end in events that carry them
    int32_t carrying = 0;
    for (const TimedAction& a : scene->GetCore()->ActiveActions())
        carrying += a.record.message.type >= kEvDealtToChair0 && a.record.message.type <= kEvDealtToChair0 + 3;
    ASSERT_GT(carrying, 0);
    // The window goes now (the fixture's tear-down ends the engine): no card may be freed as a
    // message's block.
}

TEST_F(RoundTest, ARoundStartedWhileTheLastDealGlidesKeepsEveryCard)
{
    Load("quick_rounds.round");
    Begin();
    ASSERT_TRUE(RunToMark("dealt")) << ScriptLog();
    Advance(600);
    for (int32_t i = 0; i < kCardCount; ++i) EXPECT_NE(scene->GetCard(i), nullptr) << "card " << i;
    EXPECT_EQ(CountState(kCardInHand) + CountState(kCardFree), kCardCount);
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

}  // namespace
}  // namespace scenetest

namespace scenetest {
namespace {

// A round started again, once while its deal still deals and once after, is replaced whole: one
// deal on the table (the banker's 15 cards, none twice), the win on the deal declared once, and
// the table clock runs from the deal to the round's end.
TEST_F(RoundTest, ARoundStartedAgainReplacesTheRoundWhole)
{
    Load("repeated_start.round");
    Begin();
    auto oneDeal = [this](const char* when) {
        EXPECT_EQ(OwnSeat()->CountHandCards(), 15) << when;
        EXPECT_EQ(CountState(kCardInHand), 4 * 14 + 1) << when;
        EXPECT_EQ(CountState(kCardFree), kCardCount - 57) << when;
        int32_t shown[kCardCount] = {};
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (card && card->m_FaceUp && card->m_CardId >= 0 && card->m_CardId < kCardCount) ++shown[card->m_CardId];
        }
        for (int32_t id = 0; id < kCardCount; ++id) EXPECT_LE(shown[id], 1) << when << ": card " << id;
    };
    ASSERT_TRUE(RunToMark("dealt")) << ScriptLog();
    oneDeal("after the start during the deal");
    EXPECT_EQ(CountRequests("hu"), 1);
    EXPECT_EQ(app.tableClockRunning, 1);
    ASSERT_TRUE(RunToMark("dealt again")) << ScriptLog();
    oneDeal("after the start once dealt");
    EXPECT_EQ(CountRequests("hu"), 1) << "the round's win on the deal was declared already";
    EXPECT_TRUE(LogHas("第1局的胡已经声明"));
    ASSERT_TRUE(RunToMark("settled")) << ScriptLog();
    EXPECT_EQ(app.tableClockRunning, 0) << "the round's end stops the table clock";
    EXPECT_EQ(app.tableClockStarts, 3);
    EXPECT_TRUE(RunUntilDone()) << ScriptLog();
    EXPECT_EQ(Replay().Player().Failures(), 0) << ScriptLog();
}

}  // namespace
}  // namespace scenetest
