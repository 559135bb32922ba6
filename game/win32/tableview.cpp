#include "game/win32/tableview.h"

#include <cstring>
#include <string>

#include "framework/win32/gameframe.h"
#include "game/scene/cardgamescene.h"
#include "game/tableseats.h"
#include "game/win32/advertbetview.h"
#include "game/win32/mainframe.h"
#include "game/win32/cardgameapp.h"
#include "zel/zellog.h"

IMPLEMENT_DYNCREATE(CTableView, CQZGameTableView)

namespace {
// The table scene once the application runs it (null before).
CCardGameScene* TableScene()
{
    CCardGameApp* app = GetCardGameApp();
    return app ? dynamic_cast<CCardGameScene*>(app->GetScene()) : nullptr;
}

CAdvertBetView* ScoreBoard()
{
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetGameFrame());
    return frame ? frame->GetScoreBoard() : nullptr;
}

std::string NameOf(const GameUserInfo& record)
{
    return std::string(record.name, strnlen(record.name, sizeof record.name));
}
}  // namespace

// The seat's name plate and the score board's row follow the player. A chair outside the
// table's four is no seat of this game: such a record is refused whole.
void CTableView::OnPlayerEnter(const GameUserInfo& record)
{
    if (record.chair < 0 || record.chair >= 4) {
        ZelLog::Printf("table view: player %d at chair %d refused: no seat of this table", record.userId, record.chair);
        return;
    }
    CCardGameApp::ActionScope action(GetCardGameApp());
    const bool seated = SeatPlayer(TableScene(), record.chair, NameOf(record).c_str());
    ZelLog::Printf("table view: player %d sits down at chair %d%s", record.userId, record.chair,
                   seated ? "" : " (no seats yet)");
    if (CAdvertBetView* scores = ScoreBoard()) scores->AddPlayerRow(record);
}

void CTableView::OnPlayerLeave(const GameUserInfo& record)
{
    if (record.chair < 0 || record.chair >= 4) {
        ZelLog::Printf("table view: player %d leaving chair %d refused: no seat of this table", record.userId,
                       record.chair);
        return;
    }
    CCardGameApp::ActionScope action(GetCardGameApp());
    const bool seated = SeatPlayer(TableScene(), record.chair, "");
    ZelLog::Printf("table view: player %d leaves chair %d%s", record.userId, record.chair,
                   seated ? "" : " (no seats yet)");
    if (CAdvertBetView* scores = ScoreBoard()) scores->RemovePlayerRow(record);
}

void CTableView::OnRandomTable()
{
    CGameApp* app = GetGameApp();
    GameUserInfo players[4];
    for (int c = 0; c < 4; ++c) players[c] = app->Users().Player(c);
    CCardGameApp::ActionScope action(GetCardGameApp());
    const bool seated = SeatRandomTable(TableScene(), app->GetExeDir(), players);
    ZelLog::Printf("table view: random table %d%s", app->GetTableNo(), seated ? "" : " (no seats yet)");
    if (CAdvertBetView* scores = ScoreBoard()) scores->ResetPlayerRows();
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
