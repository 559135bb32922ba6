// The stand-in server's session with one client: the framework's requests answered as the
// options say (version, enter checked field by field, the game-running test, leaves, chat and
// calls, statistics), with the hostile modes at their points. A relayed chat comes back to its
// sender as the server's message of type 8, as the game server shows it to the whole table. Every event is a line of the server log.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testbed/server/hostile.h"
#include "testbed/server/peerlink.h"

class GameScript;
class GameScriptPlayer;
class ScriptPort;

struct ServerOptions : LinkOptions {
    std::map<std::string, long> expect;
    int enterResult;
    bool running = false;
    int notify = 0;
    bool closeAfterEnter = false;
    bool closeAfterScript = false;  // the connection ends once the game script is done
    bool closeAfterVersion = false;
    bool closeAtVersion = false;
    bool silentVersion = false;
    int connections = 1;
    HostileOptions hostile;
    std::vector<std::string> notifyCases;  // framework notifications by name (notices.h)
    int enterData = 0;                     // bytes of game data in the enter reply
    int runningFlags = 0;                  // room flags word of the game-running answer
    int randomLeaveResult;
    int randomLeaveWait = 0;
    const GameScript* gameScript = nullptr;  // the scripted game mode (--game-script)
    std::vector<std::string> afterChatCases;  // notifications by name after the first chat request

    ServerOptions();
};

class FrameworkSession : public ServerPeer {
public:
    FrameworkSession(int fd, const ServerOptions& o);
    ~FrameworkSession() override;

protected:
    void OnGreeting() override;
    void OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& r) override;
    void OnIdle() override;
    int IdleWaitMs() override;

private:
    void Attack(const char* point, int32_t sequence);
    bool CheckEnter(const ZelRequest& r);

    void PushCases(const std::vector<std::string>& names);

    const ServerOptions& m_o;
    // The scripted game, when there is one: it takes the game's requests and the state request.
    std::unique_ptr<ScriptPort> m_scriptPort;
    std::unique_ptr<GameScriptPlayer> m_script;
    bool m_chatAnswered = false;
};
