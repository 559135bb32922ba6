// The resync cycle on a scripted host: tries on the timer, never inline; one resync for any
// number of requests; a try that falls due inside a scene action waits for it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/gameresync.h"

namespace {

class Host : public GameResyncHost {
public:
    std::deque<bool> answers;  // what each state request gives (false when it runs out)
    std::vector<std::string> events;
    bool busy = false;
    bool timerArmed = false;
    uint32_t timerMs = 0;
    GameResync* resync = nullptr;
    // Called from OnResynced and OnResyncFailed to see that nothing re-enters.
    int depth = 0;

    bool FetchGameData() override
    {
        events.push_back("fetch");
        bool ok = !answers.empty() && answers.front();
        if (!answers.empty()) answers.pop_front();
        return ok;
    }
    void OnResynced(int announce) override { events.push_back("resynced " + std::to_string(announce)); }
    void OnResyncFailed() override
    {
        events.push_back("failed");
        // The box the user is shown runs a loop; a request failing meanwhile asks again.
        resync->Request(0);
    }
    void StartTimer(uint32_t ms) override
    {
        timerArmed = true;
        timerMs = ms;
        events.push_back("timer " + std::to_string(ms));
    }
    void StopTimer() override { timerArmed = false; }
    bool IsBusy() override { return busy; }

    // The message loop: the armed timer fires.
    void Fire()
    {
        ASSERT_TRUE(timerArmed);
        resync->OnTimer();
    }
};

std::vector<std::string> Events(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

}  // namespace

TEST(GameResync, SucceedsOnTheSecondTry)
{
    Host host;
    GameResync resync(host);
    host.resync = &resync;
    host.answers = {false, true};
    resync.Request(0);
    // Nothing runs inside the request that asked.
    EXPECT_EQ(host.events, Events({"timer 0"}));
    host.Fire();
    EXPECT_EQ(resync.GetState(), GameResync::State::Waiting);
    host.Fire();
    EXPECT_FALSE(resync.IsActive());
    EXPECT_FALSE(host.timerArmed);
    EXPECT_EQ(host.events, Events({"timer 0", "fetch", "timer 3000", "fetch", "resynced 0"}));
    EXPECT_EQ(resync.Tries(), 2);
}

TEST(GameResync, ThreeFailuresThenTheWaitThenTheClose)
{
    Host host;
    GameResync resync(host);
    host.resync = &resync;
    resync.Request(1);
    for (int i = 0; i < 4; ++i) host.Fire();
    EXPECT_EQ(host.events,
              Events({"timer 0", "fetch", "timer 3000", "fetch", "timer 3000", "fetch", "timer 3000", "failed"}));
    EXPECT_EQ(resync.GetState(), GameResync::State::Closing);
    // Closing: later requests and stray timer ticks do nothing.
    resync.Request(0);
    resync.OnTimer();
    EXPECT_EQ(host.events.size(), 8u);
}

TEST(GameResync, OneResyncForEveryRequestWhileItRuns)
{
    Host host;
    GameResync resync(host);
    host.resync = &resync;
    host.answers = {false, true};
    // The request that failed starts it; the scene that saw the failure asks again.
    resync.Request(0);
    resync.Request(0);
    host.Fire();
    resync.Request(1);  // the seats' idle check during the wait: the announcement is kept
    host.Fire();
    EXPECT_EQ(host.events, Events({"timer 0", "fetch", "timer 3000", "fetch", "resynced 1"}));
    // A later failure is a new resync.
    host.answers = {true};
    resync.Request(0);
    host.Fire();
    EXPECT_EQ(host.events.back(), "resynced 0");
}

TEST(GameResync, ATryWaitsForTheSceneActionOnTheStack)
{
    Host host;
    GameResync resync(host);
    host.resync = &resync;
    host.answers = {true};
    resync.Request(0);
    host.busy = true;  // a message box inside the scene action runs the loop
    host.Fire();
    host.Fire();
    EXPECT_EQ(host.events, Events({"timer 0", "timer 50", "timer 50"}));
    host.busy = false;
    host.Fire();
    EXPECT_EQ(host.events.back(), "resynced 0");
}
