// Bringing the table back in step with the server after a failed game request: up to three state
// requests (201140), 3000 ms apart; on success the scene rebuilds the table from the data store,
// after the third failure (and its wait) the user is told and the program closes.
//
// The cycle runs on a timer, never inline and never by sleeping: the request that failed is
// still inside a scene action, so the first try comes from the message loop after that action
// has returned, each further try from the timer, and the window keeps answering in between. A
// try that falls due while a scene action or a request is still on the stack (a message box
// inside an action runs its own loop) waits for it to end. A resync asked for while one is under
// way is the same resync: the caller that saw its request fail and the request that started the
// resync never make two.
#pragma once
#include <cstdint>

class GameResyncHost {
public:
    virtual ~GameResyncHost() = default;
    // One state request; true when the server answered 10 with the game's data (stored).
    virtual bool FetchGameData() = 0;
    // The data store holds the server's table: the scene rebuilds it (announce: the user rejoined).
    virtual void OnResynced(int announce) = 0;
    // Three tries failed: tell the user and close.
    virtual void OnResyncFailed() = 0;
    // Arms the one timer (a later call replaces it); GameResync::OnTimer when it is due.
    virtual void StartTimer(uint32_t ms) = 0;
    virtual void StopTimer() = 0;
    // True while a scene action or a request is on the stack.
    virtual bool IsBusy() = 0;
};

class GameResync {
public:
    static constexpr int kTries = 3;
    static constexpr uint32_t kGapMs = 3000;
    static constexpr uint32_t kFirstTryMs = 0;  // from the message loop, as soon as it runs
    static constexpr uint32_t kBusyRetryMs = 50;

    enum class State { Idle, Due, Waiting, LastWait, Closing };

    explicit GameResync(GameResyncHost& host) : m_host(host) {}

    // Starts a resync, or joins the one under way (announce is kept when either asked for it).
    // Nothing once the program is closing after a failed resync.
    void Request(int announce);
    // The host's timer fired.
    void OnTimer();

    State GetState() const { return m_state; }
    bool IsActive() const { return m_state != State::Idle; }
    int Tries() const { return m_tries; }

private:
    void Try();

    GameResyncHost& m_host;
    State m_state = State::Idle;
    int m_tries = 0;
    int m_announce = 0;
};
