/*
 * Drives the resync as a small state machine on the host's single timer: a request arms it, and
 * each tick waits, tries or gives up.
 */
#include "game/gameresync.h"

#include "zel/zellog.h"

void GameResync::Request(int announce)
{
    if (m_state == State::Closing) return;
    if (m_state != State::Idle) {
        m_announce |= announce;
        return;
    }
    m_state = State::Due;
    m_tries = 0;
    m_announce = announce;
    ZelLog::Printf("resync: table state requested again");
    // Even a zero delay goes through the timer, so the fetch never runs inside the caller.
    m_host.StartTimer(kFirstTryMs);
}

void GameResync::OnTimer()
{
    m_host.StopTimer();
    if (m_state == State::Idle || m_state == State::Closing) return;
    if (m_host.IsBusy()) {
        // Waiting while busy changes neither state nor try count.
        m_host.StartTimer(kBusyRetryMs);
        return;
    }
    if (m_state == State::LastWait) {
        m_state = State::Closing;
        ZelLog::Printf("resync: %d state requests failed, closing", m_tries);
        m_host.OnResyncFailed();
        return;
    }
    Try();
}

void GameResync::Try()
{
    ++m_tries;
    if (m_host.FetchGameData()) {
        const int announce = m_announce;
        ZelLog::Printf("resync: table state taken at try %d", m_tries);
        // State is reset before the callback, so a request made inside it starts a new cycle.
        m_state = State::Idle;
        m_announce = 0;
        m_host.OnResynced(announce);
        return;
    }
    ZelLog::Printf("resync: state request %d failed", m_tries);
    // The third failure also waits out the gap; the next idle tick closes.
    m_state = m_tries < kTries ? State::Waiting : State::LastWait;
    m_host.StartTimer(kGapMs);
}
