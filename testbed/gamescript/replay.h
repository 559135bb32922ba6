// A scripted game replayed against the client's own logic in the same process: the script's
// notifications are handed over at once, the client's requests are answered at once, and time is
// the replay's own, moved on by the caller, so a round runs at full speed (the native tests of the
// round and its benchmark drive the table scene with it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testbed/gamescript/gamescript.h"

class ScriptReplay : public ScriptPort {
public:
    // Where the script's notifications go (the game's notification sink, or a test's stand-in).
    using Deliver = std::function<void(int32_t code, const uint8_t* data, int32_t length)>;

    // skipWaits: every wait of the script is over at once (the benchmark); otherwise the waits
    // take the replay's own milliseconds (Advance).
    ScriptReplay(const GameScript& script, Deliver deliver, bool skipWaits);

    // The table has been entered.
    void Start();
    // A request of the client. A request that wants a reply gets the server's answer at once: its
    // result, and its data in *reply (when given). One that wants none returns 0.
    int32_t Request(int32_t code, bool wantReply, const void* data, int32_t length, std::vector<uint8_t>* reply);
    // Lets ms milliseconds pass on the replay's clock and takes the steps that fall due.
    void Advance(uint32_t ms);

    uint32_t Now() const { return m_Now; }
    GameScriptPlayer& Player() { return m_Player; }
    const std::vector<std::string>& LogLines() const { return m_Log; }
    int32_t Notifications() const { return m_Notifications; }
    // True when a log line holds the text.
    bool Logged(const std::string& text) const;

    // ScriptPort
    void Notify(int32_t code, const uint8_t* data, int32_t length) override;
    void Reply(int32_t sequence, int32_t result, const uint8_t* data, int32_t length) override;
    void Log(const std::string& line) override;

private:
    static GameScriptPlayer::Options ReplayOptions(bool skipWaits);

    Deliver m_Deliver;
    GameScriptPlayer m_Player;
    uint32_t m_Now = 0;
    int32_t m_Sequence = 0;
    int32_t m_Notifications = 0;
    // The answer to the request under way.
    int32_t m_AwaitedSequence = 0;
    bool m_Answered = false;
    int32_t m_Result = 0;
    std::vector<uint8_t> m_ReplyData;
    std::vector<std::string> m_Log;
};
