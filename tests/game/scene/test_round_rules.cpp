// The round's rules one by one on the scene: the points each meld moves, the idle count's seconds
// by chair, the countdown's warning and the switch to auto-play, chat bubbles, scene signals from
// the wrong sender or of no known kind, records the readers refuse, the table left alone while a
// decision is pending, a click that arrives twice, the screenshot's name, and timed steps across
// the engine clock's wrap.
#include <cstring>

#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "tests/game/scene/round_fixture.h"

namespace scenetest {
namespace {

class RoundRules : public RoundTest {
protected:
    // A table without a script: the store filled by hand, the scene started.
    void Table(int32_t chair = 2)
    {
        app.chair = chair;
        Load("drawn.round");
        Start(1024, 768, false);
        scene->realRestore = true;
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->OnLayout();
        TileStatusRecord& t = app.store.m_Start.m_Status.m_Tile;
        t.m_ThrowWait = 15;
        t.m_CurrentChair = 0;
        t.m_ActiveChair = 0;
    }
    std::vector<uint8_t> Signal(int32_t sender, int32_t sub, std::vector<int32_t> data)
    {
        std::vector<uint8_t> r(kSignalHeaderBytes + 4 * data.size() + 2, 0);
        std::memcpy(r.data() + 12, &sender, 4);
        std::memcpy(r.data() + 24, &sub, 4);
        const uint16_t n = static_cast<uint16_t>(4 * data.size());
        std::memcpy(r.data() + 36, &n, 2);
        if (!data.empty()) std::memcpy(r.data() + kSignalHeaderBytes, data.data(), 4 * data.size());
        return r;
    }
    int32_t Scores(int32_t chair) { return scene->GetSeat(chair)->m_Score; }
};

TEST_F(RoundRules, MeldPointsMoveBetweenTheSeats)
{
    Table();
    // A 碰 paid by chair 3, the chair's third big meld: 15 from the payer.
    scene->m_BigMeldCount[1] = 2;
    scene->ApplyMeldPoints(kMeldTypePeng, 1, 3);
    EXPECT_EQ(Scores(1), 15);
    EXPECT_EQ(Scores(3), -15);
    EXPECT_EQ(scene->m_BigMeldCount[1], 3);
    // A 扫 when four big melds are made already: the fifth moves nothing.
    scene->m_BigMeldCount[0] = 4;
    scene->ApplyMeldPoints(kMeldTypeSao, 0, -1);
    EXPECT_EQ(Scores(0), 0);
    // A 提 and a 龙 from each other chair; a 跑 of the card in play of nobody: 4 from each.
    scene->ApplyMeldPoints(kMeldTypeTi, 2, -1);
    EXPECT_EQ(Scores(2), 24);
    scene->ApplyMeldPoints(kMeldTypeLong, 2, -1);
    EXPECT_EQ(Scores(2), 54);
    EXPECT_EQ(Scores(0), -18);
    scene->ApplyMeldPoints(kMeldTypePaoOnPeng, 0, 2);
    EXPECT_EQ(Scores(0), -6);
    EXPECT_EQ(Scores(2), 42);
    // Points are zero-sum; a chair from outside the table moves nothing.
    scene->ApplyMeldPoints(kMeldTypePeng, 7, 1);
    EXPECT_EQ(Scores(0) + Scores(1) + Scores(2) + Scores(3), 0);
    // A 吃 moves nothing and counts as no big meld.
    scene->ApplyMeldPoints(kMeldTypeChi, 3, 0);
    EXPECT_EQ(scene->m_BigMeldCount[3], 0);
}

TEST_F(RoundRules, TheIdleCountActsOnSecondsOfItsOwnChair)
{
    for (int32_t chair : {2, 0}) {
        app.requests.clear();
        app.resyncs.clear();
        Table(chair);
        scene->m_WaitState = kWaitClaims;
        app.store.m_Start.m_Status.m_Tile.m_ActiveChair = (chair + 1) % 4;
        scene->StartCountdown(0);
        std::vector<std::string> seen;
        for (int32_t second = 1; second <= 40; ++second) {
            const size_t before = app.requests.size();
            scene->OnTimer(10000);
            for (size_t i = before; i < app.requests.size(); ++i)
                seen.push_back(std::to_string(second) + ":" + app.requests[i].what);
            if (!app.resyncs.empty() && seen.size() < 10) {
                seen.push_back(std::to_string(second) + ":resync");
                app.resyncs.clear();
            }
        }
        // Chair 2: the ping at 6, the push at 9 (no card in play: the current chair's discard on
        // its behalf), the resync at 32; chair 0: the ping at 2, the push at 3, the resync at 30.
        const std::vector<std::string> want = chair == 2
                                                  ? std::vector<std::string>{"6:signal", "9:discard-for", "32:resync"}
                                                  : std::vector<std::string>{"2:signal", "3:discard-for", "30:resync"};
        EXPECT_EQ(seen, want) << "chair " << chair;
        scene->CleanupSystem();
        scene.reset();
    }
}

TEST_F(RoundRules, AnOfflineSeatStopsTheResync)
{
    Table();
    scene->m_WaitState = kWaitClaims;
    scene->StartCountdown(0);
    scene->GetSeat(1)->SetOfflineMark(1);
    for (int32_t second = 1; second <= 40; ++second) scene->OnTimer(10000);
    EXPECT_TRUE(app.resyncs.empty());
}

TEST_F(RoundRules, TheCountdownWarnsAtThreeAndSwitchesAutoPlayOnAtZero)
{
    Table();
    app.store.m_Start.m_Status.m_Tile.m_ActiveChair = 2;
    scene->m_WaitState = kWaitDiscard;
    scene->StartCountdown(4);
    scene->OnTimer(10000);
    EXPECT_EQ(app.gameSounds, std::vector<int32_t>{29016});
    scene->OnTimer(10000);
    scene->OnTimer(10000);
    EXPECT_EQ(app.gameSounds.size(), 1u);
    EXPECT_FALSE(scene->IsAutoPlayOn());
    scene->OnTimer(10000);  // 1 -> 0 on the user's own turn
    EXPECT_TRUE(scene->IsAutoPlayOn());
    ASSERT_FALSE(app.requests.empty());
    EXPECT_EQ(app.requests.back().what, "signal");
    EXPECT_EQ(app.requests.back().word, kSignalAutoPlay);
    EXPECT_EQ(app.requests.back().extra, -2);
    // Another timer id, or a hidden clock, does nothing.
    const size_t n = app.requests.size();
    scene->m_Clock->Hide();
    scene->OnTimer(10000);
    scene->OnTimer(4242);
    EXPECT_EQ(app.requests.size(), n);
}

TEST_F(RoundRules, ChatBubbles)
{
    Table();
    auto line = [](int32_t user, int32_t chair, const char* text) {
        std::vector<uint8_t> r(128, 0);
        std::memcpy(r.data(), &user, 4);
        std::memcpy(r.data() + 12, &chair, 4);
        std::memcpy(r.data() + 48, text, std::strlen(text));
        return r;
    };
    // Chair 3 is view seat 0 (left) for the client on chair 2.
    std::vector<uint8_t> r = line(9003, 3, "<>你好<>");
    scene->ShowChatBubble(r.data(), static_cast<int32_t>(r.size()));
    EXPECT_TRUE(Visible(scene->m_ChatFrames[0]));
    EXPECT_EQ(app.timers.count(31), 1u);
    const int32_t starts = app.timerStarts[31];
    scene->ShowChatBubble(r.data(), static_cast<int32_t>(r.size()));
    EXPECT_EQ(app.timerStarts[31], starts + 1);  // a second line restarts its ten seconds
    scene->OnTimer(31);
    EXPECT_FALSE(Visible(scene->m_ChatFrames[0]));
    EXPECT_EQ(app.timers.count(31), 0u);
    // No bubble for a looker's line, one with "<z=", an empty one, or a chair outside the table.
    for (const auto& l : {line(7001, 3, "hi"), line(9003, 3, "<z=1>x"), line(9003, 3, "<><>"), line(9003, 5, "x")}) {
        scene->ShowChatBubble(l.data(), static_cast<int32_t>(l.size()));
        EXPECT_FALSE(Visible(scene->m_ChatFrames[0]));
        EXPECT_FALSE(Visible(scene->m_ChatFrames[3]));
    }
    scene->ShowChatBubble(r.data(), 47);  // shorter than its text's offset
    EXPECT_FALSE(Visible(scene->m_ChatFrames[0]));
}

TEST_F(RoundRules, SceneSignalsFromTheWrongSenderOrOfNoKnownKindChangeNothing)
{
    Table();
    const size_t chat = app.chat.size();
    auto deliver = [this](const std::vector<uint8_t>& s) {
        return scene->OnGameNotice(kGameNoteSignal, s.data(), static_cast<int32_t>(s.size()));
    };
    // A sender outside the table, a card or chair out of range, no known kind, and relays whose
    // data names another chair than the sender's signal can.
    for (const auto& s : {Signal(5, kSignalBroken, {}), Signal(1, kSignalMeldCard, {1, 80}), Signal(-1, 19840330, {1}),
                          Signal(-1, kSignalBack, {9}), Signal(5, kSignalAutoPlay, {1}), Signal(-2, kSignalOffline, {1}),
                          Signal(1, kSignalNoPlay, {3, -1}), Signal(2, kSignalReport, {3}),
                          Signal(2, kSignalPlay, std::vector<int32_t>(65, 3))}) {
        EXPECT_FALSE(deliver(s));
    }
    EXPECT_EQ(app.brokenConnections, 0);
    EXPECT_EQ(CountState(kCardInPlay), 0);
    EXPECT_EQ(app.chat.size(), chat);
    // The server's own: the connection was broken.
    EXPECT_TRUE(deliver(Signal(-1, kSignalBroken, {})));
    EXPECT_EQ(app.brokenConnections, 1);
    // A length word beyond the record: refused whole.
    auto lying = Signal(-1, kSignalOffline, {1});
    lying[36] = 0xFF;
    EXPECT_FALSE(deliver(lying));
    EXPECT_FALSE(ChatHas("南山客掉线了!"));
    EXPECT_TRUE(deliver(Signal(-1, kSignalOffline, {1})));
    EXPECT_TRUE(ChatHas("南山客掉线了!"));
    // 不打 with no card, relayed from the chair that chose it (0): the sound, the chat line and the
    // clock only. The data names the chair asked next (3).
    app.store.m_Start.m_BankerRun = 2;
    EXPECT_TRUE(deliver(Signal(0, kSignalNoPlay, {3, -1})));
    EXPECT_TRUE(ChatHas("东风一号已经选择不打。"));
    EXPECT_EQ(app.store.m_Start.m_BankerRun, 2);
    EXPECT_EQ(app.store.m_Start.m_Status.m_Tile.m_ActiveChair, 3);
}

TEST_F(RoundRules, RefusedRecordsNeverReachTheTable)
{
    Table();
    // A discard by chair 7, a turn-up of card 80, a hand of 40 cards, a 碰 one byte short.
    std::vector<uint8_t> discard(104, 0);
    const int32_t seven = 7, card = 5;
    std::memcpy(discard.data() + 4, &seven, 4);
    std::memcpy(discard.data() + 84, &card, 4);
    EXPECT_FALSE(scene->OnGameNotice(kGameNoteDiscard, discard.data(), 104));
    std::vector<uint8_t> turnup(48, 0);
    const int32_t eighty = 80;
    std::memcpy(turnup.data() + 4, &eighty, 4);
    EXPECT_FALSE(scene->OnGameNotice(kGameNoteCardTurnedUp, turnup.data(), 48));
    std::vector<uint8_t> hand(200, 0);
    const int32_t forty = 40;
    std::memcpy(hand.data() + 8, &forty, 4);
    EXPECT_FALSE(scene->OnGameNotice(kGameNoteHandCards, hand.data(), 200));
    std::vector<uint8_t> peng(64, 0);
    EXPECT_FALSE(scene->OnGameNotice(kGameNotePeng, peng.data(), 55));
    EXPECT_FALSE(scene->OnGameNotice(kGameNoteDiscard, nullptr, 104));
    EXPECT_EQ(CountState(kCardFree), kCardCount);
    EXPECT_TRUE(LogHas("被拒绝") || LogHas("长度不足"));
    // A 碰 notice with no card in play is ignored.
    std::vector<uint8_t> pengOk(64, 0);
    const int32_t ids[2] = {3, 13};
    std::memcpy(pengOk.data() + 24, ids, 8);
    const int32_t none = -1;
    std::memcpy(pengOk.data() + 52, &none, 4);
    EXPECT_TRUE(scene->OnGameNotice(kGameNotePeng, pengOk.data(), 64));
    EXPECT_EQ(CountState(kCardInMeld), 0);
}

TEST_F(RoundRules, TheTableIsNotClearedWhileADecisionIsPending)
{
    Table();
    CCardSprite* card = scene->TakeFreeCard();
    scene->GetSeat(1)->AddCard(card, kCardInHand, 0, 0);
    scene->m_WaitState = kWaitClaims;
    scene->m_ClaimPending = 1;
    scene->ResetTable();
    EXPECT_EQ(card->m_State, kCardInHand);
    EXPECT_EQ(scene->m_ClaimPending, 0);
    scene->m_WaitState = kWaitNothing;
    app.tableClockRunning = 1;
    scene->ResetTable();
    EXPECT_EQ(card->m_State, kCardInHand);
    app.tableClockRunning = 0;
    scene->ResetTable();
    EXPECT_EQ(card->m_State, kCardFree);
}

TEST_F(RoundRules, ADiscardOutsideTheTurnOrOfAKanSendsNothing)
{
    Table();
    app.store.m_Start.m_Status.m_Tile.m_ActiveChair = 2;
    CCardSprite* cards[4] = {};
    const int32_t ids[4] = {3, 13, 23, 40};  // three small 4s and a capital 1
    for (int32_t i = 0; i < 4; ++i) {
        cards[i] = scene->TakeFreeCard();
        cards[i]->SetCardId(ids[i]);
        cards[i]->m_FaceUp = 1;
        OwnSeat()->AddCard(cards[i], kCardInHand, 0, 0);
    }
    scene->m_WaitState = kWaitClaims;
    scene->DiscardCard(cards[3]);
    EXPECT_EQ(CountRequests("discard"), 0);
    scene->m_WaitState = kWaitDiscard;
    scene->DiscardCard(cards[0]);  // a card of which the hand holds three
    EXPECT_EQ(CountRequests("discard"), 0);
    app.store.m_Start.m_Status.m_Tile.m_ActiveChair = 1;
    scene->DiscardCard(cards[3]);  // another chair's turn
    EXPECT_EQ(CountRequests("discard"), 0);
    app.store.m_Start.m_Status.m_Tile.m_ActiveChair = 2;
    app.answer = [](const TestSceneApp::Request&) { return 10; };
    scene->DiscardCard(cards[3]);
    scene->DiscardCard(cards[3]);
    EXPECT_EQ(CountRequests("discard"), 1);
    EXPECT_EQ(cards[3]->m_State, kCardInPlay);
    EXPECT_EQ(scene->m_WaitState, kWaitClaims);
    EXPECT_EQ(app.store.m_Start.m_Status.m_Tile.m_ActiveChair, 1);  // the clock points at the next
}

TEST_F(RoundRules, TheScreenshotNamesItsFileAndSaysWhereItIs)
{
    Table();
    app.exeDir = "C:\\游戏\\dovi\\";
    scene->SaveScreenshot();
    ASSERT_EQ(app.screenshots.size(), 1u);
    // 5 January 2026, 09:08:07: the month and day 105, the time 90807.
    EXPECT_EQ(app.screenshots[0], "C:\\游戏\\dovi\\temp\\dovi_1001_2026105_90807.jpg");
    EXPECT_TRUE(ChatHas("<e=l>file:///C:/游戏/dovi/temp/"));
    EXPECT_TRUE(ChatHas("dovi_1001_2026105_90807.jpg"));
    // A file that could not be written is not announced.
    app.chat.clear();
    app.screenshotSaves = false;
    scene->SaveScreenshot();
    EXPECT_TRUE(app.chat.empty());
}

TEST_F(RoundRules, ALookersRequestToViewCardsNamesThePlayerWithHisSecondName)
{
    app.looker = 1;
    app.roundRunning = 1;
    std::snprintf(app.users[2].secondName, sizeof app.users[2].secondName, "%s", "老王");
    Table(2);
    scene->RequestViewCards();
    ASSERT_FALSE(app.requests.empty());
    EXPECT_EQ(app.requests.back().what, "view-cards");
    EXPECT_TRUE(ChatHas("请求西河老王[老王]给我看牌"));
}

TEST_F(RoundRules, TheLanguageButtonNamesTheLanguageSpoken)
{
    Table();
    ASSERT_EQ(scene->m_Language, 1);
    EXPECT_TRUE(scene->m_DialectButton->IsVisible());
    scene->ToggleLanguage();
    EXPECT_EQ(app.settings["Language"], 0);
    EXPECT_TRUE(scene->m_MandarinButton->IsVisible());
    EXPECT_FALSE(scene->m_DialectButton->IsVisible());
}

TEST_F(RoundRules, TimedStepsSurviveTheEngineClockWrapping)
{
    g_now = 0xFFFFFFFFu - 1000;
    Load("drawn.round");
    Begin();
    ASSERT_TRUE(RunToMark("dealt")) << ScriptLog();
    Advance(600);
    // The deal, whose waits and glides ran across the wrap, reached every seat.
    EXPECT_EQ(OwnSeat()->CountHandCards(), 15);
    EXPECT_EQ(scene->GetSeat(0)->CountHandCards(), 14);
    EXPECT_EQ(scene->m_WaitState, kWaitRestoredTurn);
}

}  // namespace
}  // namespace scenetest
