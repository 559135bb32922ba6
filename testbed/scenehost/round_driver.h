// The round's play replayed against the table scene on the headless engine: a scripted case of
// the stand-in server (testbed/gamescript/cases) plays the server's side in process; its
// notifications reach the scene as the game's sink hands them on (the round-start and round-end
// records checked, then into the store); the scene's requests are built as records and answered by the
// script at once; the engine's clock, the script's clock and the table view's timers move
// together. The round tests and the round's benchmark both drive the scene with it.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gamedata_layout.h"
#include "game/gamenotices.h"
#include "game/gamewire_layout.h"
#include "game/scene/cardgamescene.h"
#include "testbed/gamescript/replay.h"
#include "testbed/scenehost/scene_testbed.h"

namespace scenetest {

class RoundDriver {
public:
    // The stand-in hall's table: this user 1001 on chair 2 of table 3 in room 12.
    static constexpr int32_t kUser = 1001, kRoom = 12, kTable = 3;

    // `now` is the engine's clock (the caller's clock source reads it); `skipWaits` replays the
    // script without its waits (the benchmark).
    RoundDriver(TestSceneApp& app, uint32_t& now, bool skipWaits = false) : m_app(app), m_now(now), m_skip(skipWaits)
    {
        m_app.chair = 2;
        for (int32_t c = 0; c < 4; ++c) m_app.users[c].userId = c == 2 ? kUser : 9000 + c;
        m_app.roundRunning = 1;
        m_app.answer = [this](const TestSceneApp::Request& r) { return Answer(r); };
    }

    // Reads the case; its enter store (a game in progress) goes into the store before the start.
    bool Load(const std::string& path, std::string* error)
    {
        if (!m_script.LoadFile(path, error)) return false;
        m_replay = std::make_unique<ScriptReplay>(
            m_script, [this](int32_t code, const uint8_t* data, int32_t length) { Deliver(code, data, length); },
            m_skip);
        if (const std::vector<uint8_t>* store = m_script.EnterStore()) {
            std::memcpy(&m_app.store, store->data(), std::min(store->size(), sizeof m_app.store));
            m_app.resuming = 1;
        }
        return true;
    }
    // The table entered (the scene started): the script begins.
    void Begin(CCardGameScene* scene)
    {
        m_scene = scene;
        m_replay->Start();
    }

    // What the sink does with a notification: the store's records, then the scene.
    void Deliver(int32_t code, const uint8_t* data, int32_t length)
    {
        delivered.push_back(code);
        const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
        const RecordReader record(data, n);
        if (code == kGameNoteRoundStart && CheckRoundStart(record) == NoticeCheck::Ok) {
            auto* start = reinterpret_cast<uint8_t*>(&m_app.store.m_Start);
            for (const RoundStartCopy& c : kRoundStartCopies) std::memcpy(start + c.to, data + c.from, c.size);
        }
        if (code == kGameNoteRoundEnd && CheckRoundEnd(record) == NoticeCheck::Ok) {
            std::memcpy(&m_app.store.m_State, data, sizeof(GameStateBlock));
            const size_t players = std::min<size_t>((n - sizeof(GameStateBlock)) / sizeof(GamePlayerRecord), 4);
            std::memcpy(m_app.store.m_Players, data + sizeof(GameStateBlock), players * sizeof(GamePlayerRecord));
            std::memcpy(&m_app.lastSettlement, data, sizeof m_app.lastSettlement);
            m_app.store.m_Start.m_BankerRun = m_app.store.m_State.m_BankerRun;
        }
        if (m_scene) m_scene->OnGameNotice(code, data, length);
    }

    // The scene's requests as the records the server reads, answered by the script.
    int32_t Answer(const TestSceneApp::Request& r)
    {
        const int32_t own = m_app.chair;
        const std::string user = "user=" + std::to_string(kUser), chair = "chair=" + std::to_string(own);
        const std::string ownSeat[] = {"ownchair=" + std::to_string(own), "ownuser=" + std::to_string(kUser)};
        auto list = [](const std::vector<int32_t>& ids, size_t from, size_t n) {
            std::string s;
            for (size_t i = from; i < from + n; ++i)
                s += (s.empty() ? "" : ",") + std::to_string(i < ids.size() ? ids[i] : -1);
            return s;
        };
        int32_t code = 0;
        std::vector<std::string> fields;
        const std::string card = "card=" + std::to_string(r.word), from = "from=" + std::to_string(r.extra);
        if (r.what == "discard") {
            code = kGameReqDiscard;
            fields = {user, chair, "own=1", "count=1", card, ownSeat[0], ownSeat[1]};
        } else if (r.what == "discard-for") {
            code = kGameReqDiscard;
            fields = {"user=" + std::to_string(m_app.users[r.word & 3].userId),
                      "chair=" + std::to_string(r.word),
                      "actfor=1",
                      "own=0",
                      "count=0",
                      "bytes=104",
                      ownSeat[0],
                      ownSeat[1]};
        } else if (r.what == "turn-pass" || r.what == "turn-pass-for") {
            code = kGameReqTurnPass;
            const int32_t actor = r.what == "turn-pass" ? own : r.word;
            fields = {"user=" + std::to_string(m_app.users[actor & 3].userId), "chair=" + std::to_string(actor),
                      "zero=0", ownSeat[0], ownSeat[1]};
        } else if (r.what == "pass") {
            code = kGameReqPass;
            fields = {user, chair, from, card};
        } else if (r.what == "peng") {
            code = kGameReqPeng;
            fields = {user, chair, from, card, "own=" + list(r.cards, 0, 2) + ",-1"};
        } else if (r.what == "pao") {
            code = kGameReqPao;
            fields = {user, chair, from, card, "own=" + list(r.cards, 0, 3)};
        } else if (r.what == "chi") {
            // The two cards of the combination other than the card in play, the two further groups
            // and their number.
            code = kGameReqChi;
            std::vector<int32_t> two;
            for (size_t i = 0; i < 3 && i < r.cards.size(); ++i)
                if (r.cards[i] != r.word) two.push_back(r.cards[i]);
            const int32_t extra = r.cards.size() >= 9 && r.cards[6] >= 0 ? 2 : r.cards.size() >= 9 && r.cards[3] >= 0;
            fields = {user,
                      chair,
                      from,
                      card,
                      "own=" + list(two, 0, 2),
                      "second=" + list(r.cards, 3, 3),
                      "third=" + list(r.cards, 6, 3),
                      "extra=" + std::to_string(extra)};
        } else if (r.what == "hu") {
            code = kGameReqHu;
            fields = {user, chair, "from=" + std::to_string(r.extra), card, "natural=" + std::to_string(r.extra2)};
        } else if (r.what == "signal") {
            code = r.extra == -2 || r.extra >= 0 ? kGameReqSignalChair : kGameReqSignalTable;
            fields = {user, chair, "target=" + std::to_string(r.extra), "sub=" + std::to_string(r.word),
                      "waits=" + std::to_string(r.wait)};
            if (!r.cards.empty()) fields.push_back("data=" + list(r.cards, 0, r.cards.size()));
        } else if (r.what == "start") {
            code = 201160;
            fields = {user, chair};
        } else if (r.what == "view-cards") {
            code = kGameReqViewCards;
            fields = {user, chair};
        }
        std::vector<uint8_t> record;
        std::string error;
        if (code == 0 || !ComposeScriptRequest(code, fields, &record, &error)) {
            composeErrors.push_back(r.what + ": " + error);
            return kGameResultNotMade;
        }
        const int32_t result =
            m_replay->Request(code, r.wait != 0, record.data(), static_cast<int32_t>(record.size()), &m_lastReply);
        return r.wait ? result : 1;
    }

    // The application's resync: the state request, the store refilled, the table rebuilt.
    void Resync(int32_t announce)
    {
        const std::string header[] = {"user=" + std::to_string(kUser), "chair=" + std::to_string(m_app.chair)};
        std::vector<uint8_t> record;
        std::string error;
        ComposeScriptRequest(201140, {header[0], header[1]}, &record, &error);
        std::vector<uint8_t> reply;
        if (m_replay->Request(201140, true, record.data(), static_cast<int32_t>(record.size()), &reply) != 10) return;
        std::memcpy(&m_app.store, reply.data(), std::min(reply.size(), sizeof m_app.store));
        m_scene->StopCountdown();
        m_scene->RestoreTable(announce);
    }

    // Time passes in frame-timer ticks: the engine, the script, the table view's timers.
    void Advance(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += kTick) {
            m_now += kTick;
            m_scene->RunFrameTick();
            ++frames;
            m_replay->Advance(kTick);
            FireTimers();
            while (m_resyncsDone < m_app.resyncs.size()) Resync(m_app.resyncs[m_resyncsDone++]);
        }
    }
    // Until the script logged the mark (at most `ms`); false when it never came.
    bool RunToMark(const std::string& mark, uint32_t ms = 20000)
    {
        for (uint32_t t = 0; t < ms; t += kTick) {
            if (m_replay->Logged("mark " + mark)) return true;
            Advance(kTick);
        }
        return m_replay->Logged("mark " + mark);
    }
    bool RunUntilDone(uint32_t ms = 60000)
    {
        for (uint32_t t = 0; t < ms && !m_replay->Player().IsDone(); t += kTick) Advance(kTick);
        return m_replay->Player().IsDone();
    }
    // The script's log, for a failure's message.
    std::string ScriptLog() const
    {
        std::string all;
        for (const std::string& line : m_replay->LogLines()) all += line + "\n";
        return all;
    }
    ScriptReplay& Replay() { return *m_replay; }
    // A card of the own hand by id; null when the hand holds none.
    CCardSprite* OwnCard(int32_t id)
    {
        for (int32_t i = 0; i < kCardCount && m_scene; ++i) {
            CCardSprite* card = m_scene->GetCard(i);
            if (card && card->m_State == kCardInHand && card->m_OwnerChair == m_app.chair && card->m_CardId == id)
                return card;
        }
        return nullptr;
    }

    std::vector<int32_t> delivered;
    // Requests of the scene that could not be built as records (a fault of the scene or the test).
    std::vector<std::string> composeErrors;
    int64_t frames = 0;

private:
    static constexpr uint32_t kTick = 30;

    void FireTimers()
    {
        for (const auto& t : m_app.timers) {
            const int32_t starts = m_app.timerStarts[t.first];
            auto& d = m_due[t.first];
            if (d.starts != starts) {
                d.starts = starts;
                d.at = m_now + t.second;
            }
        }
        std::vector<uint32_t> due;
        for (auto& d : m_due) {
            if (!m_app.timers.count(d.first)) continue;
            if (static_cast<int32_t>(m_now - d.second.at) >= 0) {
                due.push_back(d.first);
                d.second.at += m_app.timers[d.first];
            }
        }
        for (uint32_t id : due) m_scene->OnTimer(id);
    }

    struct Due {
        int32_t starts = -1;
        uint32_t at = 0;
    };
    TestSceneApp& m_app;
    uint32_t& m_now;
    bool m_skip;
    CCardGameScene* m_scene = nullptr;
    GameScript m_script;
    std::unique_ptr<ScriptReplay> m_replay;
    std::vector<uint8_t> m_lastReply;
    std::map<uint32_t, Due> m_due;
    size_t m_resyncsDone = 0;
};

}  // namespace scenetest
