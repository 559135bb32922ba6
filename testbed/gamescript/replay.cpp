/*
 * Plays both ends of a scripted game inside one process. Request numbers a client request, passes
 * it to the player and counts on Reply being called back before OnRequest returns; the answer
 * waits in members until Request hands it out. The clock stands still except in Advance, which
 * moves it first and then runs the player up to the new time.
 */
#include "testbed/gamescript/replay.h"

GameScriptPlayer::Options ScriptReplay::ReplayOptions(bool skipWaits)
{
    GameScriptPlayer::Options o;
    o.holdMs = 0;  // the client waits for its answer inside the call: it is given at once
    o.skipWaits = skipWaits;
    return o;
}

ScriptReplay::ScriptReplay(const GameScript& script, Deliver deliver, bool skipWaits)
    : m_Deliver(std::move(deliver)), m_Player(script, *this, ReplayOptions(skipWaits))
{
}

void ScriptReplay::Start()
{
    m_Player.Start(m_Now);
}

int32_t ScriptReplay::Request(int32_t code, bool wantReply, const void* data, int32_t length,
                              std::vector<uint8_t>* reply)
{
    const int32_t sequence = ++m_Sequence;
    // Numbers start at 1, so 0 stands for no answer awaited.
    m_AwaitedSequence = wantReply ? sequence : 0;
    m_Answered = false;
    m_Result = 0;
    m_ReplyData.clear();
    m_Player.OnRequest(code, sequence, wantReply, static_cast<const uint8_t*>(data), length, m_Now);
    m_AwaitedSequence = 0;
    if (reply) *reply = m_ReplyData;
    return wantReply && m_Answered ? m_Result : 0;
}

void ScriptReplay::Advance(uint32_t ms)
{
    m_Now += ms;
    m_Player.Run(m_Now);
}

bool ScriptReplay::Logged(const std::string& text) const
{
    for (const std::string& line : m_Log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void ScriptReplay::Notify(int32_t code, const uint8_t* data, int32_t length)
{
    ++m_Notifications;
    if (m_Deliver) m_Deliver(code, data, length);
}

void ScriptReplay::Reply(int32_t sequence, int32_t result, const uint8_t* data, int32_t length)
{
    // An answer with another number than the awaited one is dropped, so it can't overwrite the
    // result of the request under way.
    if (sequence != m_AwaitedSequence) return;
    m_Answered = true;
    m_Result = result;
    if (data && length > 0) m_ReplyData.assign(data, data + length);
}

void ScriptReplay::Log(const std::string& line)
{
    m_Log.push_back(line);
}
