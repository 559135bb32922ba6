/*
 * Runs a RefereeTable behind the plain interface of SceneReferee. Requests and ticks go straight
 * to the table, and its answers come back through Impl, which passes them on to the caller's
 * Output. On the way Impl copies the meld points at a round's end, since the table clears them
 * afterwards. The queries read the live table, except the settled points, which come from that
 * copy.
 */
#include "tests/game/scene/scene_referee.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/gamewire_layout.h"
#include "testbed/server/referee/referee.h"

struct SceneReferee::Impl : RefereeOutput {
    Output& out;
    std::unique_ptr<RefereeTable> table;
    int32_t settled[kBigSeats] = {};
    bool settledTaken = false;
    explicit Impl(Output& o) : out(o) {}
    void Reply(int32_t chair, int32_t, int32_t result, const void* data, int32_t length) override
    {
        out.Reply(chair, result, static_cast<const uint8_t*>(data), length);
    }
    void Notify(int32_t chair, int32_t code, const void* data, int32_t length) override
    {
        // The first chair to hear of the round's end hears it while the table still holds the
        // round (only the chair whose request ended it waits for its reply).
        if (code == kGameNoteRoundStart) settledTaken = false;
        // Later chairs' notices of the same end must not copy again: by then the table may hold
        // zeroed points, which would overwrite the good ones.
        if (code == kGameNoteRoundEnd && !settledTaken) {
            for (int32_t c = 0; c < kBigSeats; ++c) settled[c] = table->Rules().GetMeldPoints(c);
            settledTaken = true;
        }
        out.Notify(chair, code, static_cast<const uint8_t*>(data), length);
    }
};

SceneReferee::SceneReferee(Output& out, uint32_t seed, int32_t games, int32_t paceMs, int32_t room, int32_t table,
                           uint32_t (*tick)())
    : m(new Impl(out))
{
    // The tick source is shared by the whole process, so it is set before the table exists and
    // cleared only after the table is gone.
    SetRefereeTickSource(tick);
    // DOVI_REFEREE_LOG=1: the referee's own lines on the test's error output.
    if (std::getenv("DOVI_REFEREE_LOG")) SetRefereeLog([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    RefereeOptions o;
    o.seed = seed;
    o.games = games;
    o.paceMs = paceMs;
    o.room = room;
    o.table = table;
    o.check = true;
    m->table.reset(new RefereeTable(*m, o));
}

SceneReferee::~SceneReferee()
{
    m->table.reset();
    SetRefereeTickSource(nullptr);
}

void SceneReferee::Seat(int32_t chair, int32_t userId, const std::string& name, bool robot)
{
    m->table->Seat(chair, userId, name, robot);
}

// Reply and Notify can run before this returns; the round test reads its result straight after the
// call.
void SceneReferee::OnRequest(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                             int32_t length)
{
    m->table->OnRequest(chair, code, sequence, wantReply, data, length);
}

void SceneReferee::Tick()
{
    m->table->Tick();
}

bool SceneReferee::Finished() const
{
    return m->table->Finished();
}

int32_t SceneReferee::Games() const
{
    return m->table->GetStats().games;
}

std::string SceneReferee::Fault() const
{
    return m->table->GetStats().firstFault;
}

bool SceneReferee::IsToPlay(int32_t chair) const
{
    // The active chair alone is not enough, as it says nothing about whether claims are still
    // open.
    return m->table->GetPhase() == RefereeTable::Phase::Play && m->table->Rules().GetActiveChair() == chair;
}

bool SceneReferee::InPlay() const
{
    const RefereeTable::Phase phase = m->table->GetPhase();
    return phase == RefereeTable::Phase::Play || phase == RefereeTable::Phase::Claims ||
           phase == RefereeTable::Phase::Advance;
}

std::vector<int32_t> SceneReferee::Hand(int32_t chair) const
{
    CardId held[kBigHandIds];
    const int32_t n = m->table->Rules().ListChairCards(chair, held, kBigHandIds);
    // A negative count gives an empty hand instead of a range that ends before it starts.
    std::vector<int32_t> hand(held, held + std::max(0, n));
    std::sort(hand.begin(), hand.end());
    return hand;
}

int32_t SceneReferee::SettledMeldPoints(int32_t chair) const
{
    // Gives 0 before the first round's end; afterwards the values stay until the next end replaces
    // them.
    return chair >= 0 && chair < kBigSeats ? m->settled[chair] : 0;
}

std::vector<SceneReferee::Meld> SceneReferee::Melds(int32_t chair) const
{
    std::vector<Meld> melds;
    for (const MeldRecord& r : m->table->Rules().GetGameMelds(chair)) {
        Meld meld{r.m_Type, {}};
        // Negative ids are empty slots: 27, 7, 17, -1 becomes 7, 17, 27.
        for (CardId id : r.m_Cards)
            if (id >= 0) meld.cards.push_back(id);
        std::sort(meld.cards.begin(), meld.cards.end());
        melds.push_back(meld);
    }
    return melds;
}
