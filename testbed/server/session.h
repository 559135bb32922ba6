// The stand-in server's session with one client: the framework's requests answered as the
// options say (version, enter checked field by field, the game-running test, leaves, chat,
// statistics), with the hostile modes at their points. Every event is a line of the server log.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testbed/server/hostile.h"
#include "testbed/server/peerlink.h"

struct ServerOptions {
    int port = 0;
    std::string portFile;
    uint8_t key[16];
    int major, minor;  // the client's version unless told otherwise
    std::string log;
    std::map<std::string, long> expect;
    int enterResult;
    bool running = false;
    int notify = 0;
    bool closeAfterEnter = false;
    bool closeAfterVersion = false;
    bool closeAtVersion = false;
    bool silentVersion = false;
    int connections = 1;
    int maxSeconds = 60;
    HostileOptions hostile;
    std::vector<std::string> notifyCases;  // framework notifications by name (notices.h)
    int enterData = 0;                     // bytes of game data in the enter reply
    int runningFlags = 0;                  // room flags word of the game-running answer
    int randomLeaveResult;
    int randomLeaveWait = 0;

    ServerOptions();
};

class FrameworkSession : public ServerPeer {
public:
    FrameworkSession(int fd, const ServerOptions& o) : ServerPeer(fd, o.key), m_o(o) {}

protected:
    void OnGreeting() override;
    void OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& r) override;

private:
    void Attack(const char* point, int32_t sequence);
    bool CheckEnter(const ZelRequest& r);

    const ServerOptions& m_o;
};
