// The table scene against the stand-in server's referee: whole rounds on the headless engine, the
// scene on chair 2 and three robots on the others, every request built by the game's own record
// builders and handled by the referee's state machine, every notification handed to the scene as
// the game's sink hands it on. The test acts as the user: it chooses to play at the opening,
// plays a card when its turn comes, claims what the scene offers (胡, 碰, 吃 through the chooser's
// choice) and goes on after the settlement box. Checked: the referee refuses nothing the scene
// asks, the scene never has to fetch the table again, its hand is the referee's whenever it is to
// play, its meld points are the referee's when a round ends, and every round reaches the box.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/fwrequests.h"
#include "game/gamedata_layout.h"
#include "game/gamerequests.h"
#include "game/gamewire_layout.h"
#include "testbed/server/referee/robot.h"
#include "tests/game/scene/layout_boxes.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/game/scene/scene_referee.h"

namespace scenetest {
namespace {

// How long the robots leave the scene to show a deal.
constexpr uint32_t kDealMs = 4000;
constexpr int32_t kOwnChair = 2, kOwnUser = 1001, kRoom = 5, kTable = 3, kRefused = 10000;

// What the rounds brought the scene: claims of the user that had to wait for others, rounds
// ended by the user's own request, offers of a 跑 beside a hu, passed-over notices.
struct RoundSeen {
    int32_t awaited = 0, endedByOwnRequest = 0, paoBesideHu = 0, passedOver = 0;
};

class RefereeRoundTest : public SceneTest, public SceneReferee::Output {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        app.chair = kOwnChair;
        for (int32_t c = 0; c < 4; ++c) app.users[c].userId = c == kOwnChair ? kOwnUser : 9000 + c;
        app.answer = [this](const TestSceneApp::Request& r) { return Answer(r); };
    }
    void TearDown() override
    {
        m_table.reset();
        SceneTest::TearDown();
    }

    // The table with its robots, the scene started and entered, everybody ready.
    void Begin(uint32_t seed, int32_t games)
    {
        m_table = std::make_unique<SceneReferee>(*this, seed, games, 300, kRoom, kTable, Clock);
        for (int32_t c = 0; c < 4; ++c) {
            m_table->Seat(c, app.users[c].userId, "p" + std::to_string(c), c != kOwnChair);
            if (c == kOwnChair) continue;
            m_links[c].test = this;
            m_links[c].chair = c;
            // The robots take a person's time, and let the scene show the deal first.
            m_think[c] = std::make_unique<ThinkingOutput>(m_links[c], Clock, 700, kDealMs);
            m_robots[c] = std::make_unique<RobotPlayer>(c, app.users[c].userId, kRoom, kTable, seed, *m_think[c]);
        }
        Start(m_width, m_height, false);
        scene->realRestore = true;
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->OnLayout();
        for (auto& robot : m_robots)
            if (robot) robot->Start();
        std::string error;
        app.SendStartGame(error);
    }

    // ---- the referee's side ----
    void Reply(int32_t chair, int32_t result, const uint8_t* data, int32_t length) override
    {
        if (chair != kOwnChair) {
            m_toRobot[chair].push_back({0, result, {}});
            return;
        }
        m_result = result;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_reply.assign(p, p ? p + length : p);
        if (result == kRefused) ++m_refusedOwn;
        if (result == kGameResultClaimsAwaited) ++m_seen.awaited;
    }
    void Notify(int32_t chair, int32_t code, const uint8_t* data, int32_t length) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        std::vector<uint8_t> bytes(p, p ? p + length : p);
        if (chair != kOwnChair) {
            m_toRobot[chair].push_back({code, 0, std::move(bytes)});
            return;
        }
        // The round's meld points as the referee counted them when the round ended.
        if (code == kGameNoteRoundEnd)
            for (int32_t c = 0; c < 4; ++c) m_refereePoints[c] = m_table->SettledMeldPoints(c);
        m_toScene.push_back({code, 0, std::move(bytes)});
    }

    // ---- the scene's requests, built as the game's connection builds them ----
    PlayRequestHeader HeaderOf(int32_t chair) const
    {
        PlayRequestHeader h;
        h.m_UserId = app.users[chair & 3].userId;
        h.m_Room = kRoom;
        h.m_Table = kTable;
        h.m_Chair = chair;
        return h;
    }
    int32_t Answer(const TestSceneApp::Request& r)
    {
        const ::OwnSeat own{HeaderOf(kOwnChair), "referee-round"};
        const CardInPlay inPlay{r.extra, r.word};
        uint8_t record[kSignalRecordBase + kSignalMaxData] = {};
        int32_t code = 0, length = 0;
        if (r.what == "discard" || r.what == "discard-for") {
            code = kGameReqDiscard;
            const bool self = r.what == "discard";
            length =
                BuildDiscardRecord(*reinterpret_cast<DiscardRequest*>(record), own, HeaderOf(self ? kOwnChair : r.word),
                                   self ? r.cards.data() : nullptr, self ? static_cast<int32_t>(r.cards.size()) : 0);
        } else if (r.what == "turn-pass" || r.what == "turn-pass-for") {
            code = kGameReqTurnPass;
            length = BuildTurnPassRecord(*reinterpret_cast<TurnPassRequest*>(record), own,
                                         HeaderOf(r.what == "turn-pass" ? kOwnChair : r.word));
        } else if (r.what == "pass") {
            code = kGameReqPass;
            length = BuildPassRecord(*reinterpret_cast<PassRequest*>(record), own, inPlay);
        } else if (r.what == "peng") {
            code = kGameReqPeng;
            length = BuildPengRecord(*reinterpret_cast<BigCardRequest*>(record), own, inPlay, r.cards.data());
        } else if (r.what == "chi") {
            code = kGameReqChi;
            length = BuildChiRecord(*reinterpret_cast<BigCardRequest*>(record), own, inPlay, r.cards.data());
        } else if (r.what == "pao") {
            code = kGameReqPao;
            length = BuildFourCardRecord(*reinterpret_cast<BigCardRequest*>(record), own, inPlay, r.cards.data());
        } else if (r.what == "hu") {
            code = kGameReqHu;
            length = BuildHuRecord(*reinterpret_cast<HuRequest*>(record), own, r.extra, r.word, r.extra2);
        } else if (r.what == "signal") {
            code = r.extra == -1 ? kGameReqSignalTable : kGameReqSignalChair;
            length = BuildSignalRecord(record, own, r.extra, 7, r.word, r.cards.data(),
                                       static_cast<int32_t>(r.cards.size() * 4), r.wait, nullptr);
        } else if (r.what == "start") {
            code = kReqStartGame;
            std::memcpy(record, &own.header, sizeof own.header);
            length = kHeaderRecordSize;
        }
        if (code == 0 || length <= 0) return r.wait ? kGameResultNotMade : 0;
        m_result = 0;
        const int32_t games = m_table->Games();
        m_table->OnRequest(kOwnChair, code, ++m_sequence, r.wait, record, length);
        ++m_requests;
        if (m_table->Games() > games) ++m_seen.endedByOwnRequest;
        if (std::getenv("DOVI_REFEREE_LOG"))
            std::fprintf(stderr, "scene -> %s %d (%d) = %d at %u\n", r.what.c_str(), code, r.word, m_result, g_now);
        return r.wait ? m_result : 1;
    }

    // ---- time ----
    void Advance(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 30) {
            g_now += 30;
            Deliver();
            scene->RunFrameTick();
            FireTimers();
            m_table->Tick();
            for (; m_resyncsDone < app.resyncs.size(); ++m_resyncsDone) Resync(app.resyncs[m_resyncsDone]);
        }
    }
    // What the robots and the scene were sent, as their connections would hand it on.
    void Deliver()
    {
        for (bool any = true; any;) {
            any = false;
            for (auto& think : m_think)
                if (think) think->Flush();
            for (int32_t c = 0; c < 4; ++c) {
                while (!m_toRobot[c].empty()) {
                    Message m = std::move(m_toRobot[c].front());
                    m_toRobot[c].pop_front();
                    if (m.code == kGameNoteRoundStart) m_think[c]->OnDeal();
                    if (m.code == 0) m_robots[c]->OnReply(m.result);
                    else m_robots[c]->OnNotify(m.code, m.bytes.data(), static_cast<int32_t>(m.bytes.size()));
                    any = true;
                }
            }
            while (!m_toTable.empty()) {
                Message m = std::move(m_toTable.front());
                m_toTable.pop_front();
                m_table->OnRequest(m.result, m.code, 1, m.wantReply, m.bytes.data(),
                                   static_cast<int32_t>(m.bytes.size()));
                any = true;
            }
        }
        while (!m_toScene.empty()) {
            Message m = std::move(m_toScene.front());
            m_toScene.pop_front();
            ToScene(m.code, m.bytes);
        }
    }
    // The sink: the store's records first, then the scene.
    void ToScene(int32_t code, const std::vector<uint8_t>& data)
    {
        if (code == kGameNoteRoundStart && data.size() >= kRoundStartReadBytes) {
            auto* start = reinterpret_cast<uint8_t*>(&app.store.m_Start);
            for (const RoundStartCopy& c : kRoundStartCopies) std::memcpy(start + c.to, data.data() + c.from, c.size);
            app.roundRunning = 1;
            ++m_roundsStarted;
        }
        if (code == kGameNoteRoundEnd && data.size() >= sizeof(GameStateBlock)) {
            std::memcpy(&app.store.m_State, data.data(), sizeof(GameStateBlock));
            std::memcpy(&app.lastSettlement, data.data(), sizeof app.lastSettlement);
            // The sink keeps the player records that follow, as many as the block says it holds.
            const size_t held = (data.size() - sizeof(GameStateBlock)) / sizeof(GamePlayerRecord);
            const size_t players = std::min<size_t>(
                {held, static_cast<size_t>(std::max(0, app.store.m_State.m_Settlement.m_PlayerRecordCount)), 4});
            std::memcpy(app.store.m_Players, data.data() + sizeof(GameStateBlock), players * sizeof(GamePlayerRecord));
            CheckSettlementMelds();
            app.store.m_Start.m_BankerRun = app.store.m_State.m_BankerRun;
            app.roundRunning = 0;
            ++m_roundsEnded;
            if (std::getenv("DOVI_REFEREE_LOG"))
                std::fprintf(stderr, "scene: round %d ends at %u ms\n", m_roundsEnded, g_now);
            // Every meld shown moved the points the referee counted.
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_EQ(scene->GetSeat(c)->m_Score, m_refereePoints[c])
                    << "chair " << c << ", round " << m_roundsEnded;
        }
        // The user's options on a card: a 跑 (sent by itself after a while) beside a hu.
        int32_t options = 0;
        if (code == kGameNoteCardTurnedUp && data.size() >= sizeof(CardTurnedUpNotice))
            std::memcpy(&options, data.data() + offsetof(CardTurnedUpNotice, m_Options) + 4 * kOwnChair, 4);
        if (code == kGameNoteDiscard && data.size() >= sizeof(DiscardNotice))
            std::memcpy(&options, data.data() + offsetof(DiscardNotice, m_Options) + 4 * kOwnChair, 4);
        if ((options & kBigOptPao) && (options & kBigOptHu)) ++m_seen.paoBesideHu;
        if (code == kGameNotePassedOver) ++m_seen.passedOver;
        if (std::getenv("DOVI_REFEREE_LOG"))
            std::fprintf(stderr, "scene <- %d (%zu bytes) at %u\n", code, data.size(), g_now);
        scene->OnGameNotice(code, data.data(), static_cast<int32_t>(data.size()));
    }
    void Resync(int32_t announce)
    {
        std::string error;
        const PlayRequestHeader h = HeaderOf(kOwnChair);
        m_result = 0;
        m_table->OnRequest(kOwnChair, kReqFetchGameData, ++m_sequence, 1, reinterpret_cast<const uint8_t*>(&h),
                           sizeof h);
        if (m_result != kResultOk) return;
        std::memcpy(&app.store, m_reply.data(), std::min(m_reply.size(), sizeof app.store));
        scene->StopCountdown();
        scene->RestoreTable(announce);
    }
    void FireTimers()
    {
        for (const auto& t : app.timers) {
            auto& d = m_due[t.first];
            if (d.starts != app.timerStarts[t.first]) {
                d.starts = app.timerStarts[t.first];
                d.at = g_now + t.second;
            }
        }
        std::vector<uint32_t> due;
        for (auto& d : m_due) {
            if (!app.timers.count(d.first) || static_cast<int32_t>(g_now - d.second.at) < 0) continue;
            due.push_back(d.first);
            d.second.at += app.timers[d.first];
        }
        for (uint32_t id : due) scene->OnTimer(id);
    }

    // ---- the user ----
    bool Visible(GraphicItem* item) const { return item && item->visible; }
    bool FrameVisible(BUTTONFRAME* frame) const { return frame && Visible(frame->GetFrameItem()); }
    bool Clickable(int32_t button) const
    {
        return scene->m_ClaimButtons[button] && scene->m_ClaimButtons[button]->IsClickable();
    }
    std::vector<CardId> OwnHand() const
    {
        std::vector<CardId> ids;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (card && card->m_State == kCardInHand && card->m_OwnerChair == kOwnChair) ids.push_back(card->m_CardId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool OwnMeldFaceUp(CardId id) const
    {
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (card && card->m_State == kCardInMeld && card->m_OwnerChair == kOwnChair && card->m_CardId == id)
                return card->m_FaceUp != 0;
        }
        return false;
    }
    CCardSprite* OwnCard(CardId id) const
    {
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (card && card->m_State == kCardInHand && card->m_OwnerChair == kOwnChair && card->m_CardId == id)
                return card;
        }
        return nullptr;
    }
    bool AnyCardMoving() const
    {
        for (int32_t i = 0; i < kCardCount; ++i)
            if (scene->GetCard(i) && scene->GetCard(i)->IsMoving()) return true;
        return false;
    }
    void Post(int32_t type, void* data = nullptr) { scene->GetCore()->PostSystemMessage(type, data); }

    // The melds of a chair as its seat's columns show them: the card ids of each column in id
    // order, the columns sorted; a fault when two cards of a column lie in one place.
    std::vector<std::vector<int32_t>> ShownMelds(int32_t chair, std::string* fault) const
    {
        std::map<int32_t, std::vector<CCardSprite*>> columns;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (card && card->m_State == kCardInMeld && card->m_OwnerChair == chair) columns[card->m_Row].push_back(card);
        }
        std::vector<std::vector<int32_t>> melds;
        for (const auto& column : columns) {
            std::vector<int32_t> ids, places;
            for (const CCardSprite* card : column.second) {
                ids.push_back(card->m_CardId);
                places.push_back(card->m_RowPos);
            }
            std::sort(ids.begin(), ids.end());
            std::sort(places.begin(), places.end());
            if (std::adjacent_find(places.begin(), places.end()) != places.end())
                *fault += "column " + std::to_string(column.first) + " holds two cards in one place; ";
            melds.push_back(ids);
        }
        std::sort(melds.begin(), melds.end());
        return melds;
    }
    static std::string Text(const std::vector<std::vector<int32_t>>& melds)
    {
        std::string text;
        for (const auto& meld : melds) {
            text += "{";
            for (int32_t id : meld) text += std::to_string(id) + " ";
            text += "} ";
        }
        return text;
    }
    // Every meld the referee counts has a column of its own on the table, with its cards.
    void CheckMelds()
    {
        if (!m_table->InPlay() || AnyCardMoving() || !m_toScene.empty() || m_meldFaults >= 3) return;
        for (int32_t c = 0; c < 4; ++c) {
            std::string fault;
            const std::vector<std::vector<int32_t>> shown = ShownMelds(c, &fault);
            std::vector<std::vector<int32_t>> held;
            for (const SceneReferee::Meld& meld : m_table->Melds(c)) held.push_back(meld.cards);
            std::sort(held.begin(), held.end());
            if (fault.empty() && shown == held) continue;
            ++m_meldFaults;
            ADD_FAILURE() << "round " << m_roundsStarted << ", chair " << c << ": " << fault << "the table shows "
                          << Text(shown) << "and the referee holds " << Text(held);
        }
    }

    // At every rest what a player must see lies apart, as the layout's test has it at the
    // fullest state, here with the cards real rounds lay: the claim frame, the auto-play banner,
    // the waiting pictures and the own chat bubble where the table put them, the index at the top
    // of the user's cards, the side seats' melds and discards, which also keep off the pile and
    // the clock, and the cards in play.
    void CheckLayout()
    {
        if (AnyCardMoving() || m_layoutFaults >= 5) return;
        TableBoxes t;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            GraphicItem* item = card ? card->GetPicture() : nullptr;
            if (!item || !item->visible) continue;
            const bool side = card->m_ViewSeat == 0 || card->m_ViewSeat == 2, own = card->m_ViewSeat == 3;
            const Box box{"card " + std::to_string(card->m_CardId) + " (state " + std::to_string(card->m_State) +
                              ", seat " + std::to_string(card->m_ViewSeat) + ")",
                          ItemRect(item)};
            switch (card->m_State) {
            case kCardFree: t.middle.push_back(box); break;
            case kCardInHand:
                // The user's columns; while the deal lays the cards in a row there are none yet.
                if (own && scene->m_WaitState != kWaitHeading)
                    t.ownIndex.push_back({box.name, IndexStrip(SeatPoint{item->GetX(), item->GetY()})});
                else if (!own) (side ? t.sideHands : t.others).push_back(box);
                break;
            case kCardInMeld: (side ? t.sideMelds : own ? t.ownCards : t.others).push_back(box); break;
            case kCardDiscarded: (side ? t.sideDiscards : own ? t.ownCards : t.others).push_back(box); break;
            case kCardInPlay: (own ? t.ownCards : t.inPlay).push_back(box); break;
            default: break;
            }
        }
        AddFrames(scene.get(), &t);
        for (const std::string& o : TableOverlaps(t)) {
            if (++m_layoutFaults > 5) break;
            ADD_FAILURE() << "round " << m_roundsStarted << " on " << m_width << " x " << m_height << ": " << o;
        }
    }

    // The melds the settlement box lists for a chair, as it reads the player record: the first
    // five entries that are neither empty nor a 吃, by card index; none for a 天胡.
    std::vector<int32_t> ListedMelds(int32_t chair) const
    {
        const GamePlayerRecord& p = app.store.m_Players[chair];
        std::vector<int32_t> values;
        if (p.m_Scores[HuPatternWord(kPatternTianhu) - 4] != 0) return values;
        for (int32_t k = 0; k < 5; ++k) {
            const int32_t kind = p.m_Groups[k].m_Kind, value = p.m_Groups[k].m_Members[0];
            if (kind != 0 && kind != kMeldTypeChi && value > 0 && value <= 20) values.push_back(value);
        }
        std::sort(values.begin(), values.end());
        return values;
    }
    // At the round's end the box lists what the columns show: every column of one face (碰, 坎,
    // 扫, 龙, 提, 跑) is listed, and a chair that did not win has nothing listed besides. The
    // winner's record also names the groups of its winning hand.
    void CheckSettlementMelds()
    {
        for (int32_t c = 0; c < 4; ++c) {
            std::string fault;
            std::vector<int32_t> big;
            for (const std::vector<int32_t>& meld : ShownMelds(c, &fault)) {
                const int32_t index = CardIndexOf(meld.front());
                if (std::all_of(meld.begin(), meld.end(), [&](int32_t id) { return CardIndexOf(id) == index; }))
                    big.push_back(index);
            }
            std::sort(big.begin(), big.end());
            const std::vector<int32_t> listed = ListedMelds(c);
            const GamePlayerRecord& p = app.store.m_Players[c];
            if (p.m_Scores[HuPatternWord(kPatternTianhu) - 4] != 0) continue;
            if (c == app.store.m_State.m_Settlement.m_FirstWinner) {
                for (int32_t index : big)
                    EXPECT_LE(std::count(big.begin(), big.end(), index), std::count(listed.begin(), listed.end(), index))
                        << "round " << m_roundsEnded << ", the winner's meld of index " << index << " is not listed";
            } else {
                EXPECT_EQ(listed, big) << "round " << m_roundsEnded << ", chair " << c;
            }
        }
    }
    // Plays until `done` holds with the table at rest (at most `ms` of the table's time).
    template <typename Done>
    bool PlayUntil(Done done, uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 150) {
            if (!AnyCardMoving() && m_toScene.empty() && done()) return true;
            Act();
            Advance(150);
            CheckMelds();
            CheckLayout();
        }
        return false;
    }
    struct Place {
        int32_t id, row, pos, x, y;
        bool operator==(const Place& o) const
        {
            return id == o.id && row == o.row && pos == o.pos && x == o.x && y == o.y;
        }
    };
    // The meld cards of a chair with their columns and where they lie, in id order.
    std::vector<Place> MeldPlaces(int32_t chair) const
    {
        std::vector<Place> places;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            if (!card || card->m_State != kCardInMeld || card->m_OwnerChair != chair || !card->GetPicture()) continue;
            places.push_back({card->m_CardId, card->m_Row, card->m_RowPos, card->GetPicture()->GetX(),
                              card->GetPicture()->GetY()});
        }
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.id < b.id; });
        return places;
    }

    // One look at the table and at most one action, as a person at it would.
    void Act()
    {
        if (AnyCardMoving() || scene->m_ActionsUnderWay) return;
        if (FrameVisible(scene->m_DiscardChoiceFrame)) {
            Post(kEvDiscardChoice);
            ++m_actions.opened;
            return;
        }
        if (FrameVisible(scene->m_ClaimFrame)) {
            CCardSprite* inPlay = scene->FindCardInPlay();
            if (Clickable(3)) {
                Post(kEvHu);
                ++m_actions.hu;
            } else if (Clickable(2)) {
                Post(kEvPeng);
                ++m_actions.peng;
            } else if (Clickable(1) && inPlay && m_chiTried != inPlay->m_CardId) {
                // The chooser's choice for the card: the two cards, then every copy laid out with
                // its own two.
                m_chiTried = inPlay->m_CardId;
                const std::vector<CardId> chi = RobotPlayer::ChooseChi(inPlay->m_CardId, OwnHand());
                if (chi.size() < 2) return;
                auto* choice = static_cast<int32_t*>(std::malloc(kChiChoiceIds * sizeof(int32_t)));
                for (int32_t k = 0; k < kChiChoiceIds; ++k) choice[k] = -1;
                choice[0] = inPlay->m_CardId;
                for (size_t k = 0; k < chi.size() && k + 1 < kChiChoiceIds; ++k) choice[k + 1] = chi[k];
                Post(kEvChiChosen, choice);
                ++m_actions.chi;
            } else if (Clickable(0)) {
                Post(kEvPass);
                ++m_actions.pass;
            }
            return;
        }
        if (Visible(scene->m_SettlementBox) && m_roundsEnded > m_continued) {
            ++m_continued;
            Post(kEvSettlementContinue);
            return;
        }
        if (scene->m_WaitState == kWaitDiscard && !scene->m_DiscardSent &&
            app.store.m_Start.m_Status.m_Tile.m_ActiveChair == kOwnChair && m_table->IsToPlay(kOwnChair)) {
            // The scene's hand is the table's whenever it is to play.
            const std::vector<CardId> hand = OwnHand();
            EXPECT_EQ(hand, m_table->Hand(kOwnChair)) << "round " << m_roundsStarted;
            RulesRandom random(7);
            const CardId card = RobotPlayer::ChooseDiscard(hand, random);
            if (CCardSprite* sprite = card >= 0 ? OwnCard(card) : nullptr) {
                Post(kEvDiscardCard, sprite);
                ++m_actions.discards;
            }
        }
    }
    void PlaySeed(uint32_t seed, int32_t games);
    void PlayThreeGames(uint32_t seed) { PlaySeed(seed, 3); }
    // Plays until the referee has ended its games (at most `ms` of the table's time).
    bool PlayGames(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 150) {
            if (m_table->Finished() && m_toScene.empty()) break;
            Act();
            Advance(150);
            CheckMelds();
            CheckLayout();
        }
        Advance(6000);  // the last settlement box
        return m_table->Finished();
    }

    struct Message {
        int32_t code, result;  // a reply: code 0, its result; a request: the chair in result
        std::vector<uint8_t> bytes;
        int32_t wantReply = 0;
    };
    struct Link : RobotOutput {
        RefereeRoundTest* test = nullptr;
        int32_t chair = 0;
        void Request(int32_t code, const void* data, int32_t length, bool wantReply) override
        {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            test->m_toTable.push_back({code, chair, std::vector<uint8_t>(p, p + length), wantReply ? 1 : 0});
        }
    };
    struct Due {
        int32_t starts = -1;
        uint32_t at = 0;
    };
    struct Actions {
        int32_t opened = 0, discards = 0, hu = 0, peng = 0, chi = 0, pass = 0;
    };

    std::unique_ptr<SceneReferee> m_table;
    std::unique_ptr<ThinkingOutput> m_think[4];
    std::unique_ptr<RobotPlayer> m_robots[4];
    Link m_links[4];
    std::deque<Message> m_toRobot[4], m_toTable, m_toScene;
    std::map<uint32_t, Due> m_due;
    std::vector<uint8_t> m_reply;
    int32_t m_result = 0, m_sequence = 0, m_requests = 0, m_refusedOwn = 0;
    int32_t m_refereePoints[4] = {};
    int32_t m_roundsStarted = 0, m_roundsEnded = 0, m_continued = 0;
    int32_t m_meldFaults = 0, m_layoutFaults = 0;
    int32_t m_width = 1024, m_height = 768;
    CardId m_chiTried = -1;
    size_t m_resyncsDone = 0;
    Actions m_actions;
    RoundSeen m_seen;
};

// The games of a seed: each round from the deal through the box to the next start.
void RefereeRoundTest::PlaySeed(uint32_t seed, int32_t games)
{
    Begin(seed, games);
    ASSERT_TRUE(PlayGames(40 * 60 * 1000)) << "games " << m_table->Games();
    EXPECT_EQ(m_table->Fault(), "");
    EXPECT_EQ(m_refusedOwn, 0) << "the referee took every request of the scene";
    EXPECT_TRUE(app.resyncs.empty()) << "the scene never had to fetch the table again";
    EXPECT_EQ(m_roundsStarted, games);
    EXPECT_EQ(m_roundsEnded, games);
    EXPECT_TRUE(Visible(scene->m_SettlementBox));
    EXPECT_GT(m_actions.opened + m_actions.discards, 0);
    std::printf("seed %u: %d requests; the user played %d cards, claimed hu %d, peng %d, chi %d, passed %d\n", seed,
                m_requests, m_actions.discards, m_actions.hu, m_actions.peng, m_actions.chi, m_actions.pass);
}

TEST_F(RefereeRoundTest, ThreeGamesOfOneSeed)
{
    PlayThreeGames(3);
}

TEST_F(RefereeRoundTest, ThreeGamesOfAnother)
{
    PlayThreeGames(11);
}

// The table the demo shows on a 1024 x 768 screen: narrow, and as low as the layout goes.
TEST_F(RefereeRoundTest, ThreeGamesOnTheTableOfASmallScreen)
{
    m_width = 786;
    m_height = 721;
    PlayThreeGames(5);
}

// Seed 5 deals the user three 一 (0, 10, 30), laid as a 坎 when the round opens, and a pair of
// 八 that becomes a 碰 of 7, 17, 27 later: the 坎 keeps its column and its places.
TEST_F(RefereeRoundTest, AMeldOfTheDealKeepsItsColumnAfterAPeng)
{
    Begin(5, 1);
    auto holds = [this](int32_t type) {
        for (const SceneReferee::Meld& meld : m_table->Melds(kOwnChair))
            if (meld.type == type) return true;
        return false;
    };
    ASSERT_TRUE(PlayUntil([&] { return m_table->InPlay() && MeldPlaces(kOwnChair).size() == 3; }, 60000));
    const std::vector<Place> kan = MeldPlaces(kOwnChair);
    ASSERT_TRUE(holds(kMeldTypeKan));
    EXPECT_EQ(kan[0].id, 0);
    EXPECT_EQ(kan[1].id, 10);
    EXPECT_EQ(kan[2].id, 30);
    for (const Place& p : kan) EXPECT_EQ(p.row, 0);
    // Face down but the third, which the user sees.
    int32_t faceUp = 0;
    for (const Place& p : kan) faceUp += OwnMeldFaceUp(p.id);
    EXPECT_EQ(faceUp, 1);

    ASSERT_TRUE(PlayUntil([&] { return holds(kMeldTypePeng); }, 10 * 60 * 1000));
    const std::vector<Place> both = MeldPlaces(kOwnChair);
    ASSERT_EQ(both.size(), 6u);
    std::vector<Place> stays, peng;
    for (const Place& p : both) (p.id == 0 || p.id == 10 || p.id == 30 ? stays : peng).push_back(p);
    EXPECT_EQ(stays, kan) << "the 坎 lies where it lay";
    ASSERT_EQ(peng.size(), 3u);
    EXPECT_EQ(peng[0].id, 7);
    EXPECT_EQ(peng[1].id, 17);
    EXPECT_EQ(peng[2].id, 27);
    for (const Place& p : peng) {
        EXPECT_EQ(p.row, 1) << "the 碰 takes the next column";
        EXPECT_NE(p.x, kan[0].x);
    }
    ASSERT_TRUE(PlayGames(20 * 60 * 1000));
    EXPECT_EQ(m_meldFaults, 0);
    EXPECT_EQ(ListedMelds(kOwnChair), (std::vector<int32_t>{1, 8})) << "the box lists the 坎 and the 碰";
}

// Seeds whose rounds once showed the scene and the referee apart, each played up to the game
// that showed it.
struct SeedCase {
    uint32_t seed;
    int32_t games;
    const char* what;
    int32_t RoundSeen::*shown;  // the count that shows the case came about
};

void PrintTo(const SeedCase& c, std::ostream* out)
{
    *out << "seed " << c.seed << ", " << c.games << " games: " << c.what;
}

class RefereeSeedTest : public RefereeRoundTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(RefereeSeedTest, TheSceneAndTheRefereeAgree)
{
    const SeedCase& c = GetParam();
    PlaySeed(c.seed, c.games);
    EXPECT_GT(m_seen.*c.shown, 0) << c.what << ": the case did not come about";
    EXPECT_EQ(m_seen.passedOver, 0) << "nobody is told to send a claim again that could only be refused";
}

INSTANTIATE_TEST_SUITE_P(
    RefereeRound, RefereeSeedTest,
    ::testing::Values(
        // The user's hu on its own card ends game 2: the referee answers it, then tells the user
        // of the round's end, by which time it has cleared its table for the next round. The
        // points the seats show are those the round ended with.
        SeedCase{15, 2, "a round ended by the user's own request", &RoundSeen::endedByOwnRequest},
        // The user's 碰 in game 1 waits for chair 3's hu, which wins: the user hears of the win
        // and is not asked to send the 碰 again.
        SeedCase{19, 1, "a claim of the user that waited for a better one", &RoundSeen::awaited},
        // Game 2 offers the user a 跑 beside a hu; the user's hu ends the round, and the 跑 the
        // scene would have sent by itself two seconds after the offer goes with the round.
        SeedCase{29, 2, "a 跑 offered beside a hu", &RoundSeen::paoBesideHu}),
    [](const ::testing::TestParamInfo<SeedCase>& info) { return "Seed" + std::to_string(info.param.seed); });

// One seed of a sweep (tests/game/scene/referee_sweep.sh): DOVI_REFEREE_SEED names it; without
// it there is nothing to play.
TEST_F(RefereeRoundTest, TheSweepsSeed)
{
    const char* seed = std::getenv("DOVI_REFEREE_SEED");
    if (!seed || !*seed) GTEST_SKIP() << "DOVI_REFEREE_SEED names the seed";
    PlayThreeGames(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
}

}  // namespace
}  // namespace scenetest
