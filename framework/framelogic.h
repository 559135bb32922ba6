// Decisions of the frame window that need no window: the steps of closing, the enter sequence
// that runs once, and the hall's report that a player left through the hall.
#pragma once
#include <cstdint>

#include "framework/recordreader.h"

// Closing the frame, step by step. The frame starts at Begin, carries out each step the table
// gives and asks again with what it learnt, until Finish (report the exit, stop the
// communication thread, close) or StayOpen.
enum class CloseStep {
    Begin,
    AskRunning,   // the running-game request (players only)
    ConfirmExit,  // the exit question while a game runs
    LeaveRandom,  // the leave request of a random-seat room, which may refuse
    Leave,        // the plain leave request
    Finish,
    StayOpen,
};
struct CloseFacts {
    bool looker;
    bool randomSeatRoom;
    bool gameRunning;   // the answer of AskRunning
    bool confirmed;     // the answer of ConfirmExit
    bool leaveRefused;  // the answer of LeaveRandom
};
CloseStep NextCloseStep(CloseStep done, const CloseFacts& facts);

// The base exit question: in rooms where leaving a running game is forbidden the refusal box
// (the window stays open), else the question whether to leave with the deduction.
enum class ExitQuestion { Refuse, AskDeduction };
inline ExitQuestion ExitQuestionFor(bool leaveForbidden)
{
    return leaveForbidden ? ExitQuestion::Refuse : ExitQuestion::AskDeduction;
}
extern const char kExitRefusedText[];
extern const char kExitDeductionText[];

// The enter sequence: the hall's enter data, then 0x8615, then 0x8616 with the enter request.
// Every step acts once and in turn, whatever arrives twice (a second enter data, step messages
// that another process posts).
class EnterSequence {
public:
    enum Step { kNoData, kDataAccepted, kEnterAsked, kEnterSent };
    // The hall's enter data arrived and was loaded; `matched` when its own record matched. True
    // when the frame should now post 0x8615; once accepted, later enter data is not taken.
    bool TakeEnterData(bool matched);
    // True once the enter data has been accepted (later blocks of type 1 are dropped).
    bool DataAccepted() const { return m_step >= kDataAccepted; }
    // 0x8615 and 0x8616: true when the message comes in its turn.
    bool TakeEnterDataOk();
    bool TakeSendEnter();
    Step GetStep() const { return m_step; }

private:
    Step m_step = kNoData;
};

// Copy-data type 6: a player left through the hall.
struct HallPlayerExit {
    int32_t hallWnd, userId, tableNo, chair;
};
// The record when the frame should act on it: the close-after-player-exit flag set, the own
// table and the hall window of the command line.
bool AcceptHallPlayerExit(const RecordReader& record, bool closeAfterExit, int32_t ownTable, int32_t hallWnd,
                          HallPlayerExit* out);
