#include "testbed/server/session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "framework/fwrequests.h"
#include "framework/halllink.h"
#include "framework/notifyrecords.h"
#include "game/version.h"
#include "testbed/gamescript/gamescript.h"
#include "testbed/server/notices.h"
#include "zel/zelframe.h"

namespace {

uint32_t NowMs()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The scripted game's messages go out on this connection; its log lines into the server log.
class SessionScriptPort : public ScriptPort {
public:
    explicit SessionScriptPort(ServerPeer& peer) : m_peer(peer) {}
    void Notify(int32_t code, const uint8_t* data, int32_t length) override { m_peer.Notify(code, data, length); }
    void Reply(int32_t sequence, int32_t result, const uint8_t* data, int32_t length) override
    {
        m_peer.Reply(sequence, result, data, length);
    }
    void Log(const std::string& line) override { ServerLog("script: %s", line.c_str()); }

private:
    ServerPeer& m_peer;
};

// The requests the scripted game takes: the game's own, the state request and the ready.
bool IsScriptedCode(int32_t code)
{
    return code > 220000 || code == kReqFetchGameData || code == kReqStartGame;
}

}  // namespace

ServerOptions::ServerOptions() : enterResult(kResultEntered), randomLeaveResult(kResultOk)
{
    hostile.keyForRecord = key;
}

FrameworkSession::FrameworkSession(int fd, const ServerOptions& o) : ServerPeer(fd, o.key), m_o(o)
{
    if (o.gameScript) {
        m_scriptPort.reset(new SessionScriptPort(*this));
        m_script.reset(new GameScriptPlayer(*o.gameScript, *m_scriptPort, GameScriptPlayer::Options()));
    }
}

FrameworkSession::~FrameworkSession()
{
    if (m_script && m_script->IsStarted() && !m_script->IsDone())
        ServerLog("script: FAILED the connection ended before the script (%d failed so far)", m_script->Failures());
}

void FrameworkSession::OnIdle()
{
    if (!m_script) return;
    m_script->Run(NowMs());
    if (m_o.closeAfterScript && m_script->IsDone() && !IsClosed()) Close("after the script");
}

int FrameworkSession::IdleWaitMs()
{
    return m_script ? 10 : 500;
}

void FrameworkSession::OnGreeting()
{
    Attack("greeting", 0);
}

void FrameworkSession::Attack(const char* point, int32_t sequence)
{
    if (!m_o.hostile.kind.empty() && m_o.hostile.after == point)
        RunHostile(*this, m_o.hostile, sequence);
}

void FrameworkSession::OnRequest(int32_t sequence, int32_t wantReply, const ZelRequest& r)
{
    int32_t code = r.header[1];
    ServerLog("request %d len %d want %d", code, r.length, wantReply);
    if (m_script && (IsScriptedCode(code) || m_o.gameScript->Expects(code))) {
        m_script->OnRequest(code, sequence, wantReply != 0, reinterpret_cast<const uint8_t*>(r.data), r.length,
                            NowMs());
        return;
    }
    switch (code) {
    case kReqCheckVersion: {
        if (m_o.silentVersion) {
            ServerLog("version not answered");
            return;
        }
        if (m_o.closeAtVersion) {
            Close("instead of the version answer");
            return;
        }
        uint8_t data[28] = {};
        ZelPutInt(data, m_o.major);
        ZelPutInt(data + 4, m_o.minor);
        Reply(sequence, 0, data, sizeof data);
        ServerLog("version answered %d.%d at %lld", m_o.major, m_o.minor, UnixMs());
        Attack("version", sequence);
        if (m_o.closeAfterVersion)
            Close("after version");
        return;
    }
    case kReqEnterGame: {
        bool ok = CheckEnter(r);
        std::vector<uint8_t> data(m_o.enterData > 0 ? m_o.enterData : 0, 0);
        if (data.size() >= 4)
            ZelPutInt(data.data(), 0x5157);
        if (m_o.gameScript && m_o.gameScript->EnterStore())
            data = *m_o.gameScript->EnterStore();
        Reply(sequence, ok ? m_o.enterResult : 210060, data.empty() ? nullptr : data.data(),
              static_cast<int32_t>(data.size()));
        ServerLog("enter %s result %d", ok ? "ok" : "mismatch", ok ? m_o.enterResult : 210060);
        if (m_o.notify) {
            uint8_t note[8] = {};
            ZelPutInt(note, 1234);
            Notify(m_o.notify, note, sizeof note);
            ServerLog("notified %d", m_o.notify);
        }
        PushCases(m_o.notifyCases);
        Attack("enter", sequence);
        if (m_o.closeAfterEnter)
            Close("after enter");
        else if (m_script && ok)
            m_script->Start(NowMs());
        return;
    }
    case kReqIsGameRunning: {
        if (m_o.hostile.after == "running" && !m_o.hostile.kind.empty()) {
            // In place of the answer, the attack (a reply kind answers with a wrong sequence).
            RunHostile(*this, m_o.hostile, m_o.hostile.kind == "wrong-reply" ? sequence + 3 : sequence);
            return;
        }
        uint8_t data[4];
        ZelPutInt(data, m_o.runningFlags);
        Reply(sequence, m_o.running ? kResultGameRunning : kResultOk, data, 4);
        return;
    }
    case kReqLeaveTable:
        ServerLog("leave user %d chair %d other %d", Int(r, 0), Int(r, 12), Int(r, 16));
        return;
    case kReqLeaveRandomTable: {
        ServerLog("random leave user %d chair %d answered %d", Int(r, 0), Int(r, 12), m_o.randomLeaveResult);
        uint8_t data[4];
        ZelPutInt(data, m_o.randomLeaveWait);
        Reply(sequence, m_o.randomLeaveResult, data, sizeof data);
        return;
    }
    case kReqChat:
    case kReqRelayedChat: {
        // The text at 48, within the record and at most the 61 bytes a chat carries.
        std::string text;
        if (r.length > 48) text.assign(r.data + 48, strnlen(r.data + 48, std::min<size_t>(r.length - 48, 62)));
        ServerLog("%s user %d: %s", code == kReqChat ? "chat" : "relayed chat", Int(r, 0), text.c_str());
        if (code == kReqRelayedChat) {
            std::vector<uint8_t> echo(36 + 64, 0);
            ZelPutInt(echo.data(), Int(r, 0));
            ZelPutInt(echo.data() + 8, 8);
            std::memcpy(echo.data() + 36, text.data(), std::min<size_t>(text.size(), 63));
            Notify(kNotifySystemMessage, echo.data(), static_cast<int32_t>(echo.size()));
        }
        if (!m_chatAnswered) {
            m_chatAnswered = true;
            PushCases(m_o.afterChatCases);
        }
        return;
    }
    case kReqCallPlayer:
        ServerLog("call user %d target %d chair %d", Int(r, 0), Int(r, 16), Int(r, 20));
        return;
    case kReqNetStats:
        ServerLog("stats user %d average %d longest %d", Int(r, 0), Int(r, 4), Int(r, 8));
        return;
    default:
        if (wantReply)
            Reply(sequence, 10000, nullptr, 0);
        return;
    }
}

void FrameworkSession::PushCases(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        StandInNotice n;
        if (!BuildStandInNotice(name, &n))
            continue;
        Notify(n.code, n.record.empty() ? nullptr : n.record.data(), static_cast<int32_t>(n.record.size()));
        ServerLog("notified %s %d of %u bytes", name.c_str(), n.code, static_cast<unsigned>(n.record.size()));
    }
}

bool FrameworkSession::CheckEnter(const ZelRequest& r)
{
    bool ok = true;
    auto check = [&](const char* name, long value) {
        auto it = m_o.expect.find(name);
        if (it == m_o.expect.end())
            return;
        bool same = it->second == value;
        ServerLog("enter field %s %s (%ld, expected %ld)", name, same ? "ok" : "mismatch", value, it->second);
        ok = ok && same;
    };
    check("size", r.length);
    if (r.length < kEnterHeaderSize) {
        ServerLog("enter record short");
        return false;
    }
    check("user", Int(r, 0));
    check("status", Int(r, 4));
    check("game", Int(r, 8));
    check("room", Int(r, 12));
    check("table", Int(r, 16));
    check("chair", Int(r, 20));
    check("looker", Int(r, 56));
    check("param", Int(r, 72));
    check("enter", Int(r, 88));
    std::string machine(r.data + 24, strnlen(r.data + 24, 32));
    bool hex = !machine.empty() && machine.size() <= 31 &&
               machine.find_first_not_of("0123456789abcdef") == std::string::npos;
    check("machine", hex ? 1 : 0);
    ServerLog("enter machine %s", machine.c_str());
    for (int i : {60, 64, 68, 76, 80, 84, 92, 96, 100, 104})
        if (Int(r, i) != 0) {
            ServerLog("enter field zero-%d mismatch", i);
            ok = false;
        }
    if (r.length >= kEnterRecordRandomSize)
        ServerLog("enter own record user %d chair %d", Int(r, 108), Int(r, 108 + 16));
    return ok;
}
