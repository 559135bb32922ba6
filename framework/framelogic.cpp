/*
 * Holds the decisions as plain state steps without side effects on windows: the caller carries out
 * the step it is given, fills in the facts and asks again. EnterSequence only moves forward, one
 * step per accepted message.
 */
#include "framework/framelogic.h"

const char kExitRefusedText[] = "生命不息，战斗不止，请继续游戏。\r\n(如果有玩家长时间不活动，请您等待2分钟后再退出)";
const char kExitDeductionText[] = "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？";

CloseStep NextCloseStep(CloseStep done, const CloseFacts& facts)
{
    const CloseStep leave = facts.randomSeatRoom ? CloseStep::LeaveRandom : CloseStep::Leave;
    switch (done) {
    case CloseStep::Begin: return facts.looker ? leave : CloseStep::AskRunning;
    // A player with no running game skips the question and goes straight to the leave request.
    case CloseStep::AskRunning: return facts.gameRunning ? CloseStep::ConfirmExit : leave;
    case CloseStep::ConfirmExit: return facts.confirmed ? leave : CloseStep::StayOpen;
    // Only the random-seat request can keep the window open; the plain one always leads to Finish.
    case CloseStep::LeaveRandom: return facts.leaveRefused ? CloseStep::StayOpen : CloseStep::Finish;
    case CloseStep::Leave: return CloseStep::Finish;
    case CloseStep::Finish: return CloseStep::Finish;
    case CloseStep::StayOpen: return CloseStep::StayOpen;
    }
    return CloseStep::StayOpen;
}

bool EnterSequence::TakeEnterData(bool matched)
{
    // Unmatched data leaves the step at kNoData, so a later matching record can still start the
    // sequence.
    if (m_step != kNoData || !matched) return false;
    m_step = kDataAccepted;
    return true;
}

bool EnterSequence::TakeEnterDataOk()
{
    if (m_step != kDataAccepted) return false;
    m_step = kEnterAsked;
    return true;
}

bool EnterSequence::TakeSendEnter()
{
    if (m_step != kEnterAsked) return false;
    m_step = kEnterSent;
    return true;
}

bool AcceptHallPlayerExit(const RecordReader& record, bool closeAfterExit, int32_t ownTable, int32_t hallWnd,
                          HallPlayerExit* out)
{
    HallPlayerExit r;
    if (!record.Int(0, &r.hallWnd) || !record.Int(4, &r.userId) || !record.Int(8, &r.tableNo) ||
        !record.Int(12, &r.chair))
        return false;
    if (!closeAfterExit || r.tableNo != ownTable || r.hallWnd != hallWnd) return false;
    // Written only on acceptance; a rejected record leaves the caller's value untouched.
    if (out) *out = r;
    return true;
}
