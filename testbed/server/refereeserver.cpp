// The stand-in server's referee mode: one table, its connections and its robots' connections,
// served from one loop (poll), so a seed plays the same games however the bytes arrive.
#include "testbed/server/refereeserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "framework/userinfo.h"
#include "game/gamewire_layout.h"
#include "game/version.h"
#include "testbed/server/peerlink.h"
#include "testbed/server/referee/referee.h"
#include "testbed/server/referee/robot.h"

namespace {

const char kUsage[] = "usage: dovi_standin_server --referee [options]\n"
                      "The stand-in server as the referee of one table: it plays whole games by the game's rules with\n"
                      "robot players that connect over the wire; one line of its log per event.\n"
                      "  --robots N         robot players (default 3; 4 plays robot-only games)\n"
                      "  --seat C           the chair the robots leave to a client (default 2)\n"
                      "  --games N          games to play before it ends (default 0: until --max-seconds); with a\n"
                      "                     client seat it ends when the client has left after them\n"
                      "  --seed S           seed of the deals and the robots (default 1)\n"
                      "  --pace MS          pause before the referee turns the next card up itself (default 1200, or\n"
                      "                     0 with four robots)\n"
                      "  --think MS         a robot's think time before each request (default 700, or 0 with four\n"
                      "                     robots); after a deal it waits 4 s more, while the client shows it\n"
                      "  --check            check the table and the records after every step\n"
                      "  --settings F       the rules settings file (leastbout, throwwait, pgchwait)\n"
                      "  --table T, --room R  the table and room numbers (default 3 and 5)\n"
                      "  --summary F        write the summary line into F when it ends\n"
                      "  --port N, --port-file F, --key HEX, --version M.m, --log F, --max-seconds S (default 600)\n"
                      "                     as in the other modes\n";

struct Options : LinkOptions {
    Options() { maxSeconds = 600; }
    int robots = 3;
    int seat = 2;
    int pace = -1;
    int think = -1;
    std::string summary;
    RefereeOptions table;
};

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        const int link = TakeLinkOption(a, value, o);
        if (link < 0) return false;
        if (link || a == "--referee") continue;
        if (a == "--robots") o.robots = atoi(value());
        else if (a == "--seat") o.seat = atoi(value());
        else if (a == "--games") o.table.games = atoi(value());
        else if (a == "--seed") o.table.seed = static_cast<uint32_t>(strtoul(value(), nullptr, 10));
        else if (a == "--pace") o.pace = atoi(value());
        else if (a == "--think") o.think = atoi(value());
        else if (a == "--check") o.table.check = true;
        else if (a == "--settings") o.table.settingsFile = value();
        else if (a == "--table") o.table.table = atoi(value());
        else if (a == "--room") o.table.room = atoi(value());
        else if (a == "--summary") o.summary = value();
        else return false;
    }
    if (o.robots < 0 || o.robots > kBigSeats || o.seat < 0 || o.seat >= kBigSeats || o.maxSeconds <= 0) return false;
    o.table.paceMs = o.pace >= 0 ? o.pace : o.robots == kBigSeats ? 0 : 1200;
    if (o.think < 0) o.think = o.robots == kBigSeats ? 0 : 700;
    return true;
}

void LogLine(const char* line)
{
    ServerLog("%s", line);
}

uint32_t SteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// How long a robot leaves a client to show the deal before its first play.
constexpr uint32_t kDealShowMs = 4000;

class Server;

// The server's side of one connection: the framework's opening (version, enter), then the table.
class TableLink : public ServerPeer {
public:
    TableLink(int fd, Server& server);
    int Fd() const { return m_fd; }
    int32_t Chair() const { return m_chair; }

protected:
    void OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& r) override;

private:
    Server& m_server;
    int m_fd;
    int32_t m_chair = -1;
};

// A robot's side of its connection: greeting, version check, enter, then the robot plays, each of
// its requests after its think time.
class RobotLink : public ServerPeer, public RobotOutput {
public:
    RobotLink(int fd, const Options& o, int32_t chair);
    void Start();
    int Fd() const { return m_fd; }
    void Request(int32_t code, const void* data, int32_t length, bool wantReply) override
    {
        SendRequest(code, ++m_sequence, wantReply, data, length);
    }
    void Flush() { m_think.Flush(); }

protected:
    void OnRequest(int32_t, int32_t, const ZelRequest& r) override
    {
        if (r.header[1] == kGameNoteRoundStart && m_o.robots < kBigSeats) m_think.OnDeal();
        m_robot.OnNotify(r.header[1], reinterpret_cast<const uint8_t*>(r.data), r.length);
    }
    void OnReply(int32_t sequence, const ZelRequest& r) override;

private:
    enum class Step { Version, Enter, Playing } m_step = Step::Version;
    const Options& m_o;
    int m_fd;
    int32_t m_chair, m_userId;
    int32_t m_sequence = 0;
    ThinkingOutput m_think;
    RobotPlayer m_robot;
};

class Server : public RefereeOutput {
public:
    explicit Server(const Options& o) : m_o(o), m_table(*this, o.table) {}

    void Reply(int32_t chair, int32_t sequence, int32_t result, const void* data, int32_t length) override
    {
        if (TableLink* link = Link(chair)) link->Reply(sequence, result, data, length);
    }
    void Notify(int32_t chair, int32_t code, const void* data, int32_t length) override
    {
        if (TableLink* link = Link(chair)) link->Notify(code, data, length);
    }
    TableLink* Link(int32_t chair)
    {
        auto it = m_byChair.find(chair);
        return it == m_byChair.end() ? nullptr : it->second;
    }

    const Options& m_o;
    RefereeTable m_table;
    std::map<int32_t, TableLink*> m_byChair;
};

TableLink::TableLink(int fd, Server& server) : ServerPeer(fd, server.m_o.key), m_server(server), m_fd(fd) {}

void TableLink::OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& r)
{
    const int32_t code = r.header[1];
    const uint8_t* data = reinterpret_cast<const uint8_t*>(r.data);
    if (code == kReqCheckVersion) {
        uint8_t reply[28] = {};
        ZelPutInt(reply, m_server.m_o.major);
        ZelPutInt(reply + 4, m_server.m_o.minor);
        Reply(sequence, 0, reply, sizeof reply);
        return;
    }
    if (code == kReqEnterGame && m_chair < 0) {
        const int32_t user = Int(r, 0), chair = Int(r, 20);
        const bool robot = user >= 9000 && user < 9000 + kBigSeats;
        char name[32];
        snprintf(name, sizeof name, robot ? "机器人%d" : "玩家%d", robot ? static_cast<int>(chair) + 1 : user);
        if (r.length < kEnterHeaderSize || m_server.Link(chair) || !m_server.m_table.Seat(chair, user, name, robot)) {
            ServerLog("referee enter refused: user %d chair %d", static_cast<int>(user), static_cast<int>(chair));
            Reply(sequence, 210060, nullptr, 0);
            Close("enter refused");
            return;
        }
        m_chair = chair;
        m_server.m_byChair[chair] = this;
    }
    if (m_chair < 0) {
        if (wantReply) Reply(sequence, 10000, nullptr, 0);
        return;
    }
    m_server.m_table.OnRequest(m_chair, code, sequence, wantReply, data, r.length);
}

RobotLink::RobotLink(int fd, const Options& o, int32_t chair)
    : ServerPeer(fd, o.key), m_o(o), m_fd(fd), m_chair(chair), m_userId(9000 + chair),
      m_think(*this, SteadyMs, static_cast<uint32_t>(o.think), kDealShowMs),
      m_robot(chair, 9000 + chair, o.table.room, o.table.table, o.table.seed, m_think)
{
}

void RobotLink::Start()
{
    BeClient();
    SendRequest(kReqCheckVersion, ++m_sequence, true, nullptr, 0);
}

void RobotLink::OnReply(int32_t, const ZelRequest& r)
{
    const int32_t result = r.header[1];
    switch (m_step) {
    case Step::Version: {
        GameUserInfo own;
        memset(&own, 0, sizeof own);
        own.userId = m_userId;
        EnterValues v = {m_o.table.gameId, m_o.table.room, m_o.table.table, m_chair, 0, 0, 0, "0123456789abcdef"};
        uint8_t record[kEnterHeaderSize] = {};
        BuildEnterHeader(record, own, v);
        SendRequest(kReqEnterGame, ++m_sequence, true, record, sizeof record);
        m_step = Step::Enter;
        return;
    }
    case Step::Enter:
        if (result != kResultEntered) {
            ServerLog("referee robot %d was not let in (%d)", static_cast<int>(m_chair), static_cast<int>(result));
            Close("robot not let in");
            return;
        }
        m_step = Step::Playing;
        m_robot.Start();
        return;
    case Step::Playing: m_robot.OnReply(result); return;
    }
}

// Every message goes out at once: the table's small messages would otherwise wait for each
// other's acknowledgements.
void NoDelay(int fd)
{
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

int Connect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    NoDelay(fd);
    return fd;
}

}  // namespace

int RunRefereeServer(int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) {
        printf("%s", kUsage);
        return 0;
    }
    Options o;
    if (!Parse(argc, argv, o)) {
        fprintf(stderr, "dovi_standin_server: bad arguments (--referee --help lists the options)\n");
        return 2;
    }
    if (!OpenServerLog(o.log)) return 2;
    SetRefereeLog(LogLine);
    int port = 0;
    const int listener = ListenOnLoopback(o.port, &port);
    if (listener < 0) return 2;
    ServerLog("listening %d", port);

    Server server(o);
    std::vector<std::unique_ptr<TableLink>> links;
    std::vector<std::unique_ptr<RobotLink>> robots;
    for (int32_t c = 0, made = 0; c < kBigSeats && made < o.robots; ++c) {
        if (o.robots < kBigSeats && c == o.seat) continue;
        const int fd = Connect(port);
        if (fd < 0) {
            perror("connect");
            return 2;
        }
        robots.emplace_back(new RobotLink(fd, o, c));
        robots.back()->Start();
        ++made;
    }
    WritePortFile(o.portFile, port);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.maxSeconds);
    std::vector<uint8_t> buffer(65536);
    bool timedOut = false;
    // With a client seat the table stays open after its games until the client has left (it still
    // shows the last settlement); robot-only games end with the last one.
    auto done = [&]() {
        const bool over = server.m_table.Finished() && server.m_table.GetPhase() == RefereeTable::Phase::Idle;
        return over && (o.robots == kBigSeats || server.m_byChair.empty());
    };
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ServerLog("deadline");
            timedOut = true;
            break;
        }
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (auto& l : links) fds.push_back({l->Fd(), POLLIN, 0});
        for (auto& r : robots) fds.push_back({r->Fd(), POLLIN, 0});
        // A table that moves on by itself is not kept waiting for bytes that will not come.
        const bool moving = server.m_table.GetPhase() == RefereeTable::Phase::Advance && o.table.paceMs == 0;
        if (poll(fds.data(), fds.size(), moving ? 0 : 10) > 0) {
            if (fds[0].revents & POLLIN) {
                const int fd = accept(listener, nullptr, nullptr);
                if (fd >= 0) {
                    NoDelay(fd);
                    ServerLog("accepted at %lld", UnixMs());
                    links.emplace_back(new TableLink(fd, server));
                }
            }
            size_t k = 1;
            auto serve = [&](ServerPeer& peer, int fd, short events) {
                if (!(events & (POLLIN | POLLHUP | POLLERR))) return true;
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                return n > 0 && peer.Feed(buffer.data(), static_cast<size_t>(n)) && !peer.IsClosed();
            };
            for (size_t i = 0; i < links.size(); ++i, ++k) {
                if (k >= fds.size() || fds[k].fd != links[i]->Fd()) continue;
                if (serve(*links[i], links[i]->Fd(), fds[k].revents)) continue;
                ServerLog("connection of chair %d ended", static_cast<int>(links[i]->Chair()));
                const int32_t chair = links[i]->Chair();
                if (chair >= 0) {
                    server.m_byChair.erase(chair);
                    server.m_table.Leave(chair);
                }
                close(links[i]->Fd());
                links[i].reset();
            }
            for (size_t i = 0; i < robots.size(); ++i, ++k) {
                if (k >= fds.size() || !robots[i] || fds[k].fd != robots[i]->Fd()) continue;
                if (serve(*robots[i], robots[i]->Fd(), fds[k].revents)) continue;
                ServerLog("a robot's connection ended");
                close(robots[i]->Fd());
                robots[i].reset();
            }
            links.erase(std::remove(links.begin(), links.end(), nullptr), links.end());
            robots.erase(std::remove(robots.begin(), robots.end(), nullptr), robots.end());
        }
        for (auto& r : robots) r->Flush();
        server.m_table.Tick();
    }
    const RefereeStats& s = server.m_table.GetStats();
    char line[600];
    snprintf(line, sizeof line, "games %d won %d drawn %d claims %d refused %d timeouts %d digest %016llx fault %s",
             s.games, s.wins, s.draws, s.claims, s.refused, s.timeouts, static_cast<unsigned long long>(s.digest),
             s.firstFault.empty() ? "none" : s.firstFault.c_str());
    ServerLog("referee summary: %s", line);
    if (!o.summary.empty())
        if (FILE* f = fopen(o.summary.c_str(), "w")) {
            fprintf(f, "%s\n", line);
            fclose(f);
        }
    for (auto& l : links) close(l->Fd());
    for (auto& r : robots) close(r->Fd());
    close(listener);
    ServerLog("server exits");
    if (!s.firstFault.empty()) return 1;
    return timedOut && o.table.games > 0 ? 3 : 0;
}
