#include "game/win32/tableview.h"

#include "framework/win32/gameframe.h"
#include "game/win32/cardgameapp.h"
#include "zel/zellog.h"

IMPLEMENT_DYNCREATE(CTableView, CQZGameTableView)

// The seats' name plates and the score board's rows follow the players once the scene and the
// score board are built; until then the hooks say what they were told.
void CTableView::OnPlayerEnter(const GameUserInfo& record)
{
    ZelLog::Printf("table view: player %d sits down at chair %d", record.userId, record.chair);
}

void CTableView::OnPlayerLeave(const GameUserInfo& record)
{
    ZelLog::Printf("table view: player %d leaves chair %d", record.userId, record.chair);
}

void CTableView::OnRandomTable()
{
    ZelLog::Printf("table view: random table %d", GetGameApp()->GetTableNo());
}

void CTableView::ResetTable()
{
    ZelLog::Printf("table view: reset");
    StopClock();
}

LRESULT CTableView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CCardGameApp::ActionScope scene(GetCardGameApp());
    LRESULT r = CQZGameTableView::WindowProc(message, wParam, lParam);
    // A game that the enter reply says is in progress runs at the table from now on (the round
    // flow starts and stops the clock once it is built).
    if (message == WM_TABLE_ENTERED && GetGameApp()->IsResumingGame() && !m_ClockTimerId) {
        StartClock();
        ZelLog::Printf("table clock started");
    }
    return r;
}
