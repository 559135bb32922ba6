// The game's senders on a connection that is not connected: a request that never left reports
// failure and counts for nothing; one that waited for its reply has the table resynchronised,
// once however many fail, and never inline.
#include <gtest/gtest.h>

#include <string>

#include "game/gamerequests.h"
#include "game/win32/cardgameapp.h"

namespace {
CCardGameApp theApp;  // the application object the connection reaches
}  // namespace

TEST(CardGameConnection, ARequestThatWasNotSentIsAFailure)
{
    CCardGameConnection* c = theApp.GetGameConnection();
    std::string error;
    const CardId card = 5;
    EXPECT_EQ(c->PostDiscard(error, 2, &card, 1), 0);
    EXPECT_EQ(error, "与服务器连接断开。");
    EXPECT_EQ(c->PostTurnPass(error, 2), 0);
    EXPECT_EQ(c->PostPass(error, CardInPlay{1, 33}), 0);
    EXPECT_EQ(c->PostViewCardsRequest(), 0);
    EXPECT_EQ(c->PostViewCardsAnswer(7001, 1), 0);
    EXPECT_EQ(c->PostExitReply(9001, 1), 0);
    // A leave request that never left is not counted among this chair's requests.
    EXPECT_EQ(c->PostExitRequest("走了"), 0);
    EXPECT_EQ(theApp.GetGameData()->GetLeaveRequestCount(theApp.GetChairNo()), 0);
    // A signal without a reply reports the failure too.
    EXPECT_EQ(c->SendSceneSignalToAll(kSignalPing, 0, nullptr, 0), kGameResultNotMade);
    // None of these waited for a reply: the table is not resynchronised for them.
    EXPECT_FALSE(theApp.Resync().IsActive());
}

TEST(CardGameConnection, AFailedAwaitedRequestResynchronisesOnce)
{
    CCardGameConnection* c = theApp.GetGameConnection();
    std::string error;
    const CardId card = 5;
    ASSERT_FALSE(theApp.Resync().IsActive());
    EXPECT_EQ(c->RequestDiscard(error, 2, &card, 1), kGameResultNotMade);
    // Asked for, not run: the first try comes from the message loop.
    EXPECT_TRUE(theApp.Resync().IsActive());
    EXPECT_EQ(theApp.Resync().Tries(), 0);
    int32_t result = 0;
    const CardId own[2] = {3, 13};
    EXPECT_EQ(c->RequestPeng(error, &result, CardInPlay{1, 33}, own), 0);
    EXPECT_EQ(result, kGameResultNotMade);
    EXPECT_EQ(c->RequestHu(error, 2, -1, 0), kGameResultNotMade);
    uint8_t reply[60];
    EXPECT_EQ(c->RequestTurnPass(error, 2, reply), 0);
    theApp.ResyncGame(0);  // the scene's own call after the failed discard
    EXPECT_EQ(theApp.Resync().GetState(), GameResync::State::Due);
    EXPECT_EQ(theApp.Resync().Tries(), 0);
}

TEST(CardGameConnection, TimeOutsAndRecordsThatCannotBeMade)
{
    CCardGameConnection* c = theApp.GetGameConnection();
    EXPECT_EQ(c->GetRequestTimeout(221080), 5);
    EXPECT_EQ(c->GetRequestTimeout(229500), 5);
    EXPECT_EQ(c->GetRequestTimeout(220000), 10);
    EXPECT_EQ(c->GetRequestTimeout(200110), 30);
    std::string error;
    int32_t result = 0;
    // A chi whose first group does not hold the card in play, and a claim under a framework code:
    // nothing is sent, 10100.
    const CardId groups[9] = {30, 31, 32, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(c->RequestChi(error, CardInPlay{1, 33}, groups, &result), 0);
    EXPECT_EQ(result, kGameResultNotMade);
    const CardId own[3] = {3, 13, 23};
    EXPECT_EQ(c->RequestClaim(error, 201140, CardInPlay{1, 33}, own, 0, &result), 0);
    EXPECT_EQ(result, kGameResultNotMade);
}
