// The stand-in game server: native, on 127.0.0.1, speaking the framework's requests over the
// library's frames (greeting, AES layer, chunks, CRC). It answers the version check with the
// version it is told, checks the enter request field by field, answers the game-running test,
// records leaves and chat, and on cue pushes a notification or closes the socket. Every event is
// one line of its log, which the end-to-end tests read. `--help` lists the options (kUsage).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "game/version.h"
#include "zel/zelframe.h"
#include "testbed/gamescript/gamescript.h"
#include "testbed/server/hostile.h"
#include "testbed/server/notices.h"
#include "testbed/server/peerlink.h"
#include "testbed/server/refereeserver.h"
#include "testbed/server/session.h"
#include "zel/zellayers.h"

namespace {

const char kUsage[] =
    "usage: dovi_standin_server [options]\n"
    "The stand-in game server on 127.0.0.1 for the client's tests and demo; one line of its log\n"
    "per event.\n"
    "  --port N                port to listen on (default: any free one)\n"
    "  --port-file F           write the port it listens on into F\n"
    "  --key HEX               packet key, 32 hexadecimal digits (default: the built-in key)\n"
    "  --version M.m           version in the answer to the version check (default: the client's,\n"
    "                          %d.%d)\n"
    "  --log F                 append the log to F (default: standard error)\n"
    "  --expect-enter k=v,...  fields the enter request must hold (user, game, room, table, chair,\n"
    "                          looker, enter, size, machine, param, status)\n"
    "  --enter-result N        result of the enter request (default: 200500, entered)\n"
    "  --running               answer the game-running test with \"running\"\n"
    "  --notify CODE           push a notification of that code after the enter request\n"
    "  --close-after-version   close the connection after answering the version check\n"
    "  --close-at-version      close the connection instead of answering the version check\n"
    "  --silent-version        never answer the version check\n"
    "  --close-after-enter     close the connection after the enter request\n"
    "  --close-after-script    close the connection once the game script is done\n"
    "  --connections N         connections to serve before it ends (default 1)\n"
    "  --max-seconds S         end after S seconds whatever happens (default 60)\n"
    "  --hostile KIND          send bad input once: random, huge-length, bad-crc, short-record,\n"
    "                          unfinished, burst, trickle, wrong-reply, stray-reply\n"
    "  --hostile-after POINT   when: greeting, version, enter (default) or running\n"
    "  --seed N                seed of the hostile input\n"
    "  --hostile-count N       how many of it (burst, trickle)\n"
    "  --notify-case NAME,...  push framework notifications by name after the enter request, in\n"
    "                          order (testbed/server/notices.h; NAME:short cuts one a byte short)\n"
    "  --after-chat NAME,...   push framework notifications by name after the first chat request\n"
    "  --enter-data N          N bytes of game data in the enter reply (a game in progress)\n"
    "  --running-flags N       room flags word of the game-running answer (bit 14: no leaving)\n"
    "  --random-leave-result N result of the random-seat leave (210085 waits, 210086 refuses)\n"
    "  --random-leave-wait S   seconds still to wait in the 210085 answer\n"
    "  --game-script F         play the server's side of a game from the script F once the table\n"
    "                          is entered (testbed/gamescript/gamescript.h says how it reads)\n"
    "  --referee               referee whole games with robot players (--referee --help)\n"
    "  --help                  this text\n";

bool ParseOptions(int argc, char** argv, ServerOptions& o, std::string& scriptPath)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        const int link = TakeLinkOption(a, value, o);
        if (link < 0) return false;
        if (link) continue;
        if (a == "--expect-enter") {
            std::string list = value();
            size_t start = 0;
            while (start < list.size()) {
                size_t end = list.find(',', start);
                std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
                size_t eq = item.find('=');
                if (eq != std::string::npos)
                    o.expect[item.substr(0, eq)] = strtol(item.c_str() + eq + 1, nullptr, 10);
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else if (a == "--enter-result") o.enterResult = atoi(value());
        else if (a == "--running") o.running = true;
        else if (a == "--notify") o.notify = atoi(value());
        else if (a == "--close-after-enter") o.closeAfterEnter = true;
        else if (a == "--close-after-script") o.closeAfterScript = true;
        else if (a == "--close-after-version") o.closeAfterVersion = true;
        else if (a == "--close-at-version") o.closeAtVersion = true;
        else if (a == "--silent-version") o.silentVersion = true;
        else if (a == "--connections") o.connections = atoi(value());
        else if (a == "--hostile") {
            o.hostile.kind = value();
            if (!HostileKindKnown(o.hostile.kind)) return false;
        } else if (a == "--hostile-after") {
            o.hostile.after = value();
            if (o.hostile.after != "greeting" && o.hostile.after != "version" && o.hostile.after != "enter" &&
                o.hostile.after != "running")
                return false;
        } else if (a == "--seed") o.hostile.seed = static_cast<uint32_t>(strtoul(value(), nullptr, 10));
        else if (a == "--hostile-count") o.hostile.count = atoi(value());
        else if (a == "--notify-case" || a == "--after-chat") {
            std::vector<std::string>& cases = a == "--notify-case" ? o.notifyCases : o.afterChatCases;
            std::string list = value();
            size_t start = 0;
            while (start <= list.size()) {
                size_t end = list.find(',', start);
                std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
                StandInNotice probe;
                if (!BuildStandInNotice(name, &probe)) {
                    fprintf(stderr, "unknown notification %s\n", name.c_str());
                    return false;
                }
                cases.push_back(name);
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else if (a == "--enter-data") o.enterData = atoi(value());
        else if (a == "--running-flags") o.runningFlags = atoi(value());
        else if (a == "--random-leave-result") o.randomLeaveResult = atoi(value());
        else if (a == "--random-leave-wait") o.randomLeaveWait = atoi(value());
        else if (a == "--game-script") scriptPath = value();
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--referee") == 0) return RunRefereeServer(argc, argv);
    if (AsksForHelp(argc, argv)) {
        printf(kUsage, kClientMajor, kClientMinor);
        return 0;
    }
    ServerOptions o;
    std::string scriptPath;
    if (!ParseOptions(argc, argv, o, scriptPath)) {
        fprintf(stderr, "dovi_standin_server: bad arguments (--help lists the options)\n");
        return 2;
    }
    GameScript script;
    if (!scriptPath.empty()) {
        std::string error;
        if (!script.LoadFile(scriptPath, &error)) {
            fprintf(stderr, "dovi_standin_server: %s: %s\n", scriptPath.c_str(), error.c_str());
            return 2;
        }
        o.gameScript = &script;
    }
    if (!OpenServerLog(o.log))
        return 2;
    int port = 0;
    int listener = ListenOnLoopback(o.port, &port);
    if (listener < 0)
        return 2;
    ServerLog("listening %d", port);
    WritePortFile(o.portFile, port);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.maxSeconds);
    for (int served = 0; served < o.connections;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ServerLog("deadline");
            break;
        }
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count() > 500 ? 500 : left.count())) <= 0)
            continue;
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++served;
        ServerLog("accepted at %lld", UnixMs());
        FrameworkSession session(fd, o);
        session.Run(deadline);
        close(fd);
        ServerLog("connection ended");
    }
    close(listener);
    ServerLog("server exits");
    return 0;
}
