// The referee's table and four robots in one process, without the wire: the soak test and the
// benchmark play whole games through it. Messages go through queues, one at a time, as a
// connection would deliver them; the clock moves only when everybody waits.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "testbed/server/referee/referee.h"
#include "testbed/server/referee/robot.h"

class LocalTable : public RefereeOutput {
public:
    // `silent` chairs (a bit each) never answer: the referee's time-outs play them.
    LocalTable(const RefereeOptions& options, uint32_t silent = 0);
    ~LocalTable() override;

    // Plays until the referee has ended its games: false when a check failed or the table stopped
    // moving. With `checkHands` every robot's view of its hand is compared with the table's
    // whenever the messages are all delivered.
    bool Run(int64_t maxSteps, bool checkHands);

    // The chair's player leaves: its robot falls silent and the referee plays the chair.
    void Leave(int32_t chair);

    const RefereeStats& GetStats() const { return m_Table->GetStats(); }
    const std::string& GetFault() const { return m_Fault; }
    RefereeTable& Table() { return *m_Table; }

    void Reply(int32_t chair, int32_t sequence, int32_t result, const void* data, int32_t length) override;
    void Notify(int32_t chair, int32_t code, const void* data, int32_t length) override;

private:
    struct Message {
        int32_t chair, code, wantReply;  // code 0: a reply (its result in wantReply)
        std::vector<uint8_t> bytes;
    };
    struct Link;

    std::unique_ptr<RefereeTable> m_Table;
    std::vector<std::unique_ptr<Link>> m_Links;
    std::vector<std::unique_ptr<RobotPlayer>> m_Robots;
    std::deque<Message> m_ToTable;
    std::deque<Message> m_ToRobot[kBigSeats];
    std::string m_Fault;
    std::string m_Refused;  // the first notification the client's readers would refuse
    uint32_t m_Left = 0;
};
