// dovi_gamedriver.exe: the game application as dovi.exe builds it (the same application class,
// connection, main frame and panes), with a scene that plays a script of game requests instead of
// the table. It lets the end-to-end tests send every game request through the game's own request
// path against the stand-in server, and watch the resync, before the table scene makes those
// requests itself. Test infrastructure: the hall starts it in place of dovi.exe.
//
// The script is gamedriver.txt beside the program, one request a line, run one line each 200 ms
// once the table is entered, each line as a scene action (on the stack while it runs):
//   discard CARD | discard-for CHAIR | post-discard CARD
//   turn-pass [CHAIR] | post-turn-pass [CHAIR]
//   pass CHAIR CARD | peng CHAIR CARD A B | chi CHAIR CARD G0 .. G8 | claim CHAIR CARD A B C
//   hu CHAIR CARD VALUE | view-cards | view-answer USER ALLOW
//   leave-request REASON | leave-answer USER AGREE
//   signal-all SUB [INT] [wait] | signal-chair TARGET SUB [INT] [wait] | signal-big (600 bytes)
//   resync ANNOUNCE (the scene's own call) | scene-resyncs (from now on a refused request is
//   followed by the scene's own ResyncGame(0), as the scene does after a failed discard)
//   store (the data store's fields into the log) | wait MS | wait-resync (until no resync is under way) | close
// Each line's outcome is a log line "driver: LINE -> RETURN result RESULT"; a rebuild of the table
// says whether a driver action was still on the stack; at the end the longest pause of the
// 200 ms tick while a resync was under way is logged.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/win32/cardgameapp.h"
#include "placeholderscene.h"
#include "rules/bigcardrules.h"
#include "winlib/wnd.h"
#include "zel/zellog.h"

namespace {

std::vector<std::string> g_script;
size_t g_next = 0;
bool g_inAction = false;
bool g_sceneResyncs = false;
DWORD g_waitUntil = 0;
DWORD g_lastTick = 0;
DWORD g_longestResyncPause = 0;
bool g_resyncSeen = false;
bool g_waitResync = false;

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

int32_t Num(const std::vector<std::string>& w, size_t i, int32_t otherwise = 0)
{
    return i < w.size() ? static_cast<int32_t>(strtol(w[i].c_str(), nullptr, 10)) : otherwise;
}

class DriverApp;
DriverApp* Driver();

class DriverScene : public CPlaceholderScene {
public:
    void OnGameStart() override;
};

class DriverApp : public CCardGameApp {
public:
    KestrixSystem* GetScene() override { return &m_driverScene; }

    void RunLine(const std::string& line);
    void Tick();

protected:
    void RestoreSceneTable(int announce) override
    {
        ZelLog::Printf("driver: the table is rebuilt (reconnect %d)%s: banker %d round %d", announce,
                       g_inAction ? " inside a driver action" : " with no driver action on the stack",
                       GetGameData()->GetBanker(), GetGameData()->GetRoundNumber());
    }

private:
    DriverScene m_driverScene;
};

DriverApp* Driver()
{
    return static_cast<DriverApp*>(GetCardGameApp());
}

void CALLBACK DriverTimer(HWND, UINT, UINT_PTR, DWORD)
{
    Driver()->Tick();
}

void DriverScene::OnGameStart()
{
    CPlaceholderScene::OnGameStart();
    std::ifstream in(GetGameApp()->GetExeDir() + "gamedriver.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) g_script.push_back(line);
    }
    ZelLog::Printf("driver: %u script lines", static_cast<unsigned>(g_script.size()));
    g_lastTick = GetTickCount();
    SetTimer(nullptr, 0, 200, DriverTimer);
}

void DriverApp::Tick()
{
    const DWORD now = GetTickCount();
    if (Resync().IsActive()) {
        g_resyncSeen = true;
        if (now - g_lastTick > g_longestResyncPause) g_longestResyncPause = now - g_lastTick;
    }
    g_lastTick = now;
    if (g_inAction || static_cast<int32_t>(now - g_waitUntil) < 0) return;
    if (g_waitResync) {
        if (Resync().IsActive()) return;
        g_waitResync = false;
    }
    if (g_next >= g_script.size()) {
        if (g_next == g_script.size() && !Resync().IsActive()) {
            ++g_next;
            if (g_resyncSeen)
                ZelLog::Printf("driver: longest pause of the tick during the resync %lu ms",
                               static_cast<unsigned long>(g_longestResyncPause));
            ZelLog::Printf("driver: script done");
        }
        return;
    }
    const std::string line = g_script[g_next++];
    ActionScope action(this);
    g_inAction = true;
    RunLine(line);
    g_inAction = false;
    // A request's own wait is no pause of the loop between the resync's tries.
    g_lastTick = GetTickCount();
}

void DriverApp::RunLine(const std::string& line)
{
    const std::vector<std::string> w = Words(line);
    const std::string& op = w[0];
    CCardGameConnection* c = GetGameConnection();
    std::string error;
    int32_t ret = 0, result = 0;
    const CardInPlay inPlay = {Num(w, 1), Num(w, 2)};
    if (op == "discard" || op == "post-discard") {
        const CardId card = Num(w, 1);
        ret = op == "discard" ? c->RequestDiscard(error, GetChairNo(), &card, 1)
                              : c->PostDiscard(error, GetChairNo(), &card, 1);
        result = ret;
    } else if (op == "discard-for") {
        ret = result = c->RequestDiscard(error, Num(w, 1), nullptr, 0);
    } else if (op == "turn-pass") {
        uint8_t reply[60];
        ret = c->RequestTurnPass(error, Num(w, 1, GetChairNo()), reply);
        result = reply[0];
    } else if (op == "post-turn-pass") {
        ret = c->PostTurnPass(error, Num(w, 1, GetChairNo()));
    } else if (op == "pass") {
        ret = c->PostPass(error, inPlay);
    } else if (op == "peng") {
        const CardId own[2] = {Num(w, 3), Num(w, 4)};
        ret = c->RequestPeng(error, &result, inPlay, own);
    } else if (op == "chi") {
        CardId groups[9];
        for (int i = 0; i < 9; ++i) groups[i] = Num(w, 3 + i, -1);
        ret = c->RequestChi(error, inPlay, groups, &result);
    } else if (op == "claim") {
        const CardId own[3] = {Num(w, 3), Num(w, 4), Num(w, 5)};
        ret = c->RequestClaim(error, 229045, inPlay, own, 0, &result);
    } else if (op == "hu") {
        ret = result = c->RequestHu(error, Num(w, 1), Num(w, 2), Num(w, 3));
    } else if (op == "view-cards") {
        ret = c->PostViewCardsRequest();
    } else if (op == "view-answer") {
        ret = c->PostViewCardsAnswer(Num(w, 1), Num(w, 2));
    } else if (op == "leave-request") {
        ret = c->PostExitRequest(w.size() > 1 ? line.substr(line.find(' ') + 1).c_str() : "");
        result = GetGameData()->GetLeaveRequestCount(GetChairNo());
    } else if (op == "leave-answer") {
        ret = c->PostExitReply(Num(w, 1), Num(w, 2));
    } else if (op == "signal-all") {
        const int32_t data = Num(w, 2);
        ret = result = c->SendSceneSignalToAll(Num(w, 1), w.size() > 2 ? 4 : 0, &data, Num(w, 3));
    } else if (op == "signal-chair") {
        const int32_t data = Num(w, 3);
        ret = result = c->SendSceneSignalToChair(Num(w, 1), Num(w, 2), w.size() > 3 ? 4 : 0, &data, Num(w, 4));
    } else if (op == "signal-big") {
        std::vector<uint8_t> data(600, 7);
        ret = result = c->SendSceneSignalToAll(19840340, static_cast<int32_t>(data.size()), data.data(), 0);
    } else if (op == "resync") {
        ResyncGame(Num(w, 1));
    } else if (op == "scene-resyncs") {
        g_sceneResyncs = true;
    } else if (op == "wait") {
        g_waitUntil = GetTickCount() + static_cast<DWORD>(Num(w, 1));
    } else if (op == "store") {
        CCardGameData* d = GetGameData();
        CardId hand[32];
        ZelLog::Printf("driver: store banker %d round %d leave-free %d hand %d count1 %d winner %d win-on-discard %d",
                       d->GetBanker(), d->GetRoundNumber(), d->GetStartBlock()->m_LeaveFree, d->GetOwnHand(hand),
                       d->GetHandCount(1), d->GetWinningChair(), d->IsWinOnDiscard());
        return;
    } else if (op == "wait-resync") {
        g_waitResync = true;
    } else if (op == "close") {
        if (g_resyncSeen)
            ZelLog::Printf("driver: longest pause of the tick during the resync %lu ms",
                           static_cast<unsigned long>(g_longestResyncPause));
        ::PostMessageA(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
    } else {
        ZelLog::Printf("driver: unknown line %s", line.c_str());
        return;
    }
    ZelLog::Printf("driver: %s -> %d result %d%s%s", line.c_str(), ret, result, error.empty() ? "" : " text ",
                   error.c_str());
    // A scene that sees its request refused or unanswered has the table resynchronised, as the
    // scene does after a failed discard.
    if (g_sceneResyncs && (result != 10 && result != 210050 && result != 0)) ResyncGame(0);
}

CBigCardRules theRules;
DriverApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
