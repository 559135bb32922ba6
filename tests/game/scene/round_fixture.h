// The round's play replayed against the table scene on the headless engine: a scripted case of
// the stand-in server (testbed/gamescript/cases) plays the server's side in process; its
// notifications reach the scene as the game's sink hands them on (the round-start and round-end
// records into the store first); the scene's requests are built as records and answered by the
// script at once; the engine's clock, the script's clock and the table view's timers move
// together.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gamedata_layout.h"
#include "game/gamewire_layout.h"
#include "testbed/gamescript/replay.h"
#include "tests/game/scene/scene_fixture.h"

namespace scenetest {

class RoundTest : public SceneTest {
protected:
    // The stand-in hall's table: this user 1001 on chair 2 of table 3 in room 12.
    static constexpr int32_t kUser = 1001, kRoom = 12, kTable = 3;

    void SetUp() override
    {
        SceneTest::SetUp();
        app.chair = 2;
        for (int32_t c = 0; c < 4; ++c) app.users[c].userId = c == 2 ? kUser : 9000 + c;
        app.roundRunning = 1;
        app.answer = [this](const TestSceneApp::Request& r) { return Answer(r); };
    }

    // Reads the case; its enter store (a game in progress) goes into the store before the start.
    void Load(const std::string& name)
    {
        std::string error;
        ASSERT_TRUE(m_script.LoadFile(std::string(DOVI_GAME_CASES) + "/" + name, &error)) << error;
        m_replay = std::make_unique<ScriptReplay>(
            m_script, [this](int32_t code, const uint8_t* data, int32_t length) { Deliver(code, data, length); },
            false);
        if (const std::vector<uint8_t>* store = m_script.EnterStore()) {
            std::memcpy(&app.store, store->data(), std::min(store->size(), sizeof app.store));
            app.resuming = 1;
        }
    }
    // The host's start-up and the table entered; then the script begins.
    void Begin(int32_t width = 1024, int32_t height = 768)
    {
        Start(width, height, false);
        scene->realRestore = true;
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->OnLayout();
        m_replay->Start();
    }

    // What the sink does with a notification: the store's records, then the scene.
    void Deliver(int32_t code, const uint8_t* data, int32_t length)
    {
        delivered.push_back(code);
        const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
        if (code == kGameNoteRoundStart && n >= kRoundStartReadBytes) {
            auto* start = reinterpret_cast<uint8_t*>(&app.store.m_Start);
            for (const RoundStartCopy& c : kRoundStartCopies) std::memcpy(start + c.to, data + c.from, c.size);
        }
        if (code == kGameNoteRoundEnd && n >= sizeof(GameStateBlock)) {
            std::memcpy(&app.store.m_State, data, sizeof(GameStateBlock));
            const size_t players = std::min<size_t>((n - sizeof(GameStateBlock)) / sizeof(GamePlayerRecord), 4);
            std::memcpy(app.store.m_Players, data + sizeof(GameStateBlock), players * sizeof(GamePlayerRecord));
            std::memcpy(&app.lastSettlement, data, sizeof app.lastSettlement);
            app.store.m_Start.m_BankerRun = app.store.m_State.m_BankerRun;
        }
        scene->OnGameNotice(code, data, length);
    }

    // The scene's requests as the records the server reads, answered by the script.
    int32_t Answer(const TestSceneApp::Request& r)
    {
        const int32_t own = app.chair;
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
            fields = {"user=" + std::to_string(app.users[r.word & 3].userId),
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
            fields = {"user=" + std::to_string(app.users[actor & 3].userId), "chair=" + std::to_string(actor), "zero=0",
                      ownSeat[0], ownSeat[1]};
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
        EXPECT_TRUE(code != 0 && ComposeScriptRequest(code, fields, &record, &error)) << r.what << ": " << error;
        const int32_t result =
            m_replay->Request(code, r.wait != 0, record.data(), static_cast<int32_t>(record.size()), &m_lastReply);
        return r.wait ? result : 1;
    }

    // The application's resync: the state request, the store refilled, the table rebuilt.
    void Resync(int32_t announce)
    {
        const std::string header[] = {"user=" + std::to_string(kUser), "chair=" + std::to_string(app.chair)};
        std::vector<uint8_t> record;
        std::string error;
        ComposeScriptRequest(201140, {header[0], header[1]}, &record, &error);
        std::vector<uint8_t> reply;
        if (m_replay->Request(201140, true, record.data(), static_cast<int32_t>(record.size()), &reply) != 10) return;
        std::memcpy(&app.store, reply.data(), std::min(reply.size(), sizeof app.store));
        scene->StopCountdown();
        scene->RestoreTable(announce);
    }

    // Time passes in frame-timer ticks: the engine, the script, the table view's timers.
    void Advance(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 30) {
            g_now += 30;
            scene->RunFrameTick();
            m_replay->Advance(30);
            FireTimers();
            while (m_resyncsDone < app.resyncs.size()) Resync(app.resyncs[m_resyncsDone++]);
        }
    }
    // Until the script logged the mark (at most `ms`); false when it never came.
    bool RunToMark(const std::string& mark, uint32_t ms = 20000)
    {
        for (uint32_t t = 0; t < ms; t += 30) {
            if (m_replay->Logged("mark " + mark)) return true;
            Advance(30);
        }
        return m_replay->Logged("mark " + mark);
    }
    bool RunUntilDone(uint32_t ms = 60000)
    {
        for (uint32_t t = 0; t < ms && !m_replay->Player().IsDone(); t += 30) Advance(30);
        return m_replay->Player().IsDone();
    }
    // The script's log, for a failure's message.
    std::string ScriptLog() const
    {
        std::string all;
        for (const std::string& line : m_replay->LogLines()) all += line + "\n";
        return all;
    }
    bool ChatHas(const std::string& text) const
    {
        for (const std::string& line : app.chat)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    int32_t CountRequests(const std::string& what) const
    {
        int32_t n = 0;
        for (const auto& r : app.requests) n += r.what == what;
        return n;
    }
    // An event as a control or sprite would post it, handled at the next tick.
    void Post(int32_t type, void* data = nullptr) { scene->GetCore()->PostSystemMessage(type, data); }
    // A card of the own hand by id; null when the hand holds none.
    CCardSprite* OwnCard(int32_t id)
    {
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (card && card->m_State == kCardInHand && card->m_OwnerChair == app.chair && card->m_CardId == id)
                return card;
        }
        return nullptr;
    }
    int32_t CountState(int32_t state) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            n += card && card->m_State == state;
        }
        return n;
    }
    bool Visible(GraphicItem* item) const { return item && item->visible; }

    ScriptReplay& Replay() { return *m_replay; }
    std::vector<int32_t> delivered;

private:
    void FireTimers()
    {
        for (const auto& t : app.timers) {
            const int32_t starts = app.timerStarts[t.first];
            auto& d = m_due[t.first];
            if (d.starts != starts) {
                d.starts = starts;
                d.at = g_now + t.second;
            }
        }
        std::vector<uint32_t> due;
        for (auto& d : m_due) {
            if (!app.timers.count(d.first)) continue;
            if (static_cast<int32_t>(g_now - d.second.at) >= 0) {
                due.push_back(d.first);
                d.second.at += app.timers[d.first];
            }
        }
        for (uint32_t id : due) scene->OnTimer(id);
    }

    struct Due {
        int32_t starts = -1;
        uint32_t at = 0;
    };
    GameScript m_script;
    std::unique_ptr<ScriptReplay> m_replay;
    std::vector<uint8_t> m_lastReply;
    std::map<uint32_t, Due> m_due;
    size_t m_resyncsDone = 0;
};

}  // namespace scenetest
