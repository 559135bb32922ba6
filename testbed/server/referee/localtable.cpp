// The referee's table and four robots in one process.
#include "testbed/server/referee/localtable.h"

#include <algorithm>

#include "framework/fwrequests.h"
#include "testbed/server/referee/clientview.h"

namespace {
// One clock for the whole process. It is not set back for a new table, and tables alive at the
// same time would share it.
uint32_t g_LocalTick = 1000;
uint32_t LocalTick()
{
    return g_LocalTick;
}
}  // namespace

struct LocalTable::Link : RobotOutput {
    LocalTable* table;
    int32_t chair;
    void Request(int32_t code, const void* data, int32_t length, bool wantReply) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Queued instead of handled at once, so a robot's request never runs inside the table call
        // that prompted it.
        table->m_ToTable.push_back({chair, code, wantReply ? 1 : 0, std::vector<uint8_t>(p, p + length)});
    }
};

LocalTable::LocalTable(const RefereeOptions& options, uint32_t silent)
{
    // Must come before the table is made, whose constructor already takes its first phase time
    // from this clock.
    SetRefereeTickSource(LocalTick);
    m_Table.reset(new RefereeTable(*this, options));
    for (int32_t c = 0; c < kBigSeats; ++c) {
        // Each link has its own allocation, because the robots keep references that must survive
        // the vector's growth.
        m_Links.emplace_back(new Link);
        m_Links.back()->table = this;
        m_Links.back()->chair = c;
        m_Robots.emplace_back(new RobotPlayer(c, 9000 + c, options.room, options.table, options.seed, *m_Links.back()));
        m_Table->Seat(c, 9000 + c, "robot" + std::to_string(c), true);
    }
    for (auto& robot : m_Robots) {
        robot->Start();
        // Silenced after Start, so that what Start requests is still queued. A mask of 5 silences
        // chairs 0 and 2.
        robot->SetSilent((silent >> robot->GetChair()) & 1);
    }
}

LocalTable::~LocalTable()
{
    SetRefereeTickSource(nullptr);
}

void LocalTable::Leave(int32_t chair)
{
    m_Left |= 1u << chair;
    m_Robots[chair]->SetSilent(true);
    m_ToRobot[chair].clear();
    m_Table->Leave(chair);
}

void LocalTable::Reply(int32_t chair, int32_t, int32_t result, const void*, int32_t)
{
    // The result travels in the wantReply field under code 0, which Run tells apart from
    // notifications. The reply's data is dropped.
    m_ToRobot[chair].push_back({chair, 0, result, {}});
}

void LocalTable::Notify(int32_t chair, int32_t code, const void* data, int32_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // What the robots hear is what a client would: a record the client's readers refuse is a fault.
    const std::string refused = ClientRefuses(code, data, length);
    // Keeps the first refusal; Run reports it as the fault at its next step.
    if (!refused.empty() && m_Refused.empty()) m_Refused = "the client would refuse " + refused;
    m_ToRobot[chair].push_back({chair, code, 0, p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>()});
}

// Each step does one thing: a request to the table, else one message to the lowest chair that has
// any, else the clock. Fixed priorities make a run repeatable.
bool LocalTable::Run(int64_t maxSteps, bool checkHands)
{
    int32_t idle = 0;
    for (int64_t step = 0; step < maxSteps; ++step) {
        const RefereeStats& stats = m_Table->GetStats();
        m_Fault = !stats.firstFault.empty() ? stats.firstFault : m_Refused;
        if (!m_Fault.empty()) return false;
        if (m_ToTable.empty() && m_Table->GetPhase() == RefereeTable::Phase::Idle && m_Table->Finished() &&
            std::all_of(std::begin(m_ToRobot), std::end(m_ToRobot),
                        [](const std::deque<Message>& q) { return q.empty(); }))
            return true;
        if (!m_ToTable.empty()) {
            Message m = std::move(m_ToTable.front());
            m_ToTable.pop_front();
            m_Table->OnRequest(m.chair, m.code, 1, m.wantReply, m.bytes.data(), static_cast<int32_t>(m.bytes.size()));
            idle = 0;
            continue;
        }
        bool delivered = false;
        for (int32_t c = 0; c < kBigSeats && !delivered; ++c) {
            if (m_ToRobot[c].empty()) continue;
            Message m = std::move(m_ToRobot[c].front());
            m_ToRobot[c].pop_front();
            if (m.code == 0) m_Robots[c]->OnReply(m.wantReply);
            else m_Robots[c]->OnNotify(m.code, m.bytes.data(), static_cast<int32_t>(m.bytes.size()));
            delivered = true;
        }
        if (delivered) {
            idle = 0;
            continue;
        }
        if (checkHands && m_Table->GetPhase() != RefereeTable::Phase::Idle) {
            for (int32_t c = 0; c < kBigSeats; ++c) {
                // A chair that left is played inside the table, so its old robot's hand is out of
                // date.
                if ((m_Left >> c) & 1) continue;
                CardId held[kBigHandIds];
                const int32_t n = m_Table->Rules().ListChairCards(c, held, kBigHandIds);
                std::vector<CardId> table(held, held + n), own = m_Robots[c]->GetHand();
                // Both lists are sorted, since the order within a hand may differ.
                std::sort(table.begin(), table.end());
                std::sort(own.begin(), own.end());
                if (table != own) {
                    m_Fault = "robot " + std::to_string(c) + "'s hand differs from the table's";
                    return false;
                }
            }
        }
        // Everybody waits: the clock moves on.
        g_LocalTick += 500;
        m_Table->Tick();
        // Counts clock moves with no message between them: the 201st, after about 100 seconds of
        // table time, is taken as a standstill.
        if (++idle > 200) {
            m_Fault = "the table stopped moving";
            return false;
        }
    }
    m_Fault = "too many steps";
    return false;
}
