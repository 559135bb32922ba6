// A scripted game: the server's side of a round, message by message, as a test case writes it.
// The stand-in server plays it against dovi.exe over the wire (--game-script); the native replay
// plays it against the scene's logic directly. The script says what the server sends and what it
// expects the client to ask, and the player logs every step, so that a case reads as its log.
//
// One step a line; `#` begins a comment, a line that ends in `\` goes on in the next one:
//
//   notify KIND name=value ...      send a notification (scriptrecords.h names the kinds and
//                                   their fields); a value may name a kept word as $VAR
//   expect CODE [check ...] [reply=R] [store=NAME] [within=MS] [keep=VAR:field ...] [wants=0|1]
//                                   wait for the client's request CODE whose fields match the
//                                   checks (wants= whether it waits for a reply, when it
//                                   matters); a request that wants a reply gets result R (default
//                                   10) with the store NAME as its data, or none with reply=none
//                                   (the client's wait runs out); keep= remembers a word
//                                   of the request (the card the user chose) for later steps; a
//                                   request that does not come within MS ms (default 15000) is
//                                   a failure, and the script goes on
//   wait MS                         let MS milliseconds pass
//   mark TEXT                       a line "script: mark TEXT" in the log (what the synthetic
//                                   user and the checks wait for)
//   store NAME                      a whole data store, built from the assignment lines that
//     name=value ...                follow up to `end` (the start block's names, and state.NAME
//   end                             for the state block and the player records)
//   enter store=NAME                the enter reply carries that store (a game in progress)
//
// The game's requests, the state request and the ready go to the script; the server's other
// requests only when the script expects their code somewhere (the running test 201130 of a close).
// Requests the script does not expect are logged and kept: a later `expect` may take them. One
// that wants a reply is held until an `expect` takes it, or answered 10 once `hold` ms have
// passed (the client waits 5 s); a state request (201140) nobody expected is refused (10000).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "testbed/gamescript/scriptrecords.h"

struct ScriptStep {
    enum class Op { Notify, Expect, Wait, Mark };
    Op op = Op::Mark;
    int line = 0;
    std::string kind;                 // Notify: the record's kind
    ScriptRecord record;              // Notify: composed when the script is read...
    std::vector<std::string> fields;  // ...or, when it names kept words, when it is sent
    bool deferred = false;
    int32_t code = 0;                                        // Expect
    std::vector<std::string> checks;                         // Expect
    int32_t reply = 10;                                      // Expect: the result of a reply
    bool silent = false;                                     // Expect: no reply at all
    std::string store;                                       // Expect: the store a reply carries
    int32_t within = 15000;                                  // Expect
    int32_t wants = -1;                                      // Expect: 1 a reply wanted, 0 none, -1 either
    std::vector<std::pair<std::string, std::string>> keeps;  // Expect: variable, field
    int32_t ms = 0;                                          // Wait
    std::string text;                                        // Mark
};

class GameScript {
public:
    // False with "line N: why" in *error.
    bool Parse(const std::string& text, std::string* error);
    bool LoadFile(const std::string& path, std::string* error);

    const std::vector<ScriptStep>& Steps() const { return m_Steps; }
    // The store of that name; null when there is none.
    const std::vector<uint8_t>* Store(const std::string& name) const;
    // The store the enter reply carries; null for a table without a game.
    const std::vector<uint8_t>* EnterStore() const { return Store(m_EnterStore); }
    // Some step expects requests of that code (the server then leaves them to the script).
    bool Expects(int32_t code) const;

private:
    std::vector<ScriptStep> m_Steps;
    std::map<std::string, std::vector<uint8_t>> m_Stores;
    std::string m_EnterStore;
};

// Where a playing script sends and logs.
class ScriptPort {
public:
    virtual ~ScriptPort() {}
    virtual void Notify(int32_t code, const uint8_t* data, int32_t length) = 0;
    virtual void Reply(int32_t sequence, int32_t result, const uint8_t* data, int32_t length) = 0;
    virtual void Log(const std::string& line) = 0;
};

class GameScriptPlayer {
public:
    struct Options {
        uint32_t holdMs = 3000;  // how long a request that wants a reply waits for its expect
        bool skipWaits = false;  // the replay at full speed: every wait is over at once
    };

    GameScriptPlayer(const GameScript& script, ScriptPort& port, const Options& options);

    // The table has been entered: the script begins.
    void Start(uint32_t now);
    // A request of the client.
    void OnRequest(int32_t code, int32_t sequence, bool wantReply, const uint8_t* data, int32_t length, uint32_t now);
    // Takes every step that is due.
    void Run(uint32_t now);

    bool IsStarted() const { return m_Started; }
    bool IsDone() const { return m_Started && m_Next >= m_Script.Steps().size(); }
    int Failures() const { return m_Failures; }
    // The code the current step waits for, 0 when it waits for none.
    int32_t AwaitedCode() const;
    // The step the script stands at, null when it is done.
    const ScriptStep* CurrentStep() const;
    // Requests taken so far, in order: "CODE" for each (the replay's checks read them).
    const std::vector<int32_t>& Received() const { return m_Received; }

private:
    struct Request {
        int32_t code, sequence;
        bool wantReply, answered;
        std::vector<uint8_t> data;
        uint32_t arrived;
    };

    void Log(const std::string& line);
    void Fail(const ScriptStep& step, const std::string& why);
    // The current expect takes a request it waits for; true when it did.
    bool TryExpect(uint32_t now);
    void AnswerOverdue(uint32_t now, bool all);

    const GameScript& m_Script;
    ScriptPort& m_Port;
    Options m_Options;
    bool m_Started = false;
    bool m_InRun = false;
    bool m_DoneLogged = false;
    size_t m_Next = 0;
    bool m_StepBegun = false;
    uint32_t m_StepStart = 0;
    int m_Failures = 0;
    std::deque<Request> m_Queue;  // requests no expect has taken yet
    std::vector<int32_t> m_Received;
    std::map<std::string, int32_t> m_Vars;
};
