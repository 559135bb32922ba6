#include "game/win32/cardgamenotifysink.h"

#include <cstring>

#include "game/scenesignal.h"
#include "framework/win32/gameframe.h"
#include "game/win32/advertbetview.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/mainframe.h"
#include "zel/zellog.h"

int CCardGameNotifySink::OnNotify(int32_t code, const uint8_t* data, int32_t length)
{
    if (length < 0 || !data) length = 0;
    switch (code) {
    case kNotifyRoundStart: return HandleRoundStart(data, length);
    case kNotifyRoundEnd: return HandleRoundEnd(data, length);
    case kNotifySceneSignal: return HandleSceneSignal(data, length);
    }
    if (HandlePaneNotice(code, data, length)) return 1;
    return CGameNotifySink::OnNotify(code, data, length);
}

int CCardGameNotifySink::OnRandomTableData(const uint8_t* data, int32_t length)
{
    return HandleRoundStart(data, length);
}

int CCardGameNotifySink::HandleRoundStart(const uint8_t* data, int32_t length)
{
    CCardGameApp* app = GetCardGameApp();
    if (!app->GetGameData()->SetStartData(data, static_cast<size_t>(length))) return 0;
    int32_t leaveFree = 0;
    memcpy(&leaveFree, data + 364, sizeof leaveFree);
    ZelLog::Printf("round %d starts: banker %d, leave-free %d", app->GetGameData()->GetRoundNumber(),
                   app->GetGameData()->GetBanker(), leaveFree);
    RefreshRanking();
    return 1;
}

int CCardGameNotifySink::HandleRoundEnd(const uint8_t* data, int32_t length)
{
    CCardGameApp* app = GetCardGameApp();
    if (!app->GetGameData()->SetStateData(data, static_cast<size_t>(length))) return 0;
    memcpy(app->LastSettlement(), data, 560);
    ZelLog::Printf("round ends: winner %d, drawn %d", app->GetGameData()->GetWinningChair(),
                   app->GetGameData()->IsDrawnRound());
    // The score board's column of the round (the scene has no way to the panes).
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetGameFrame());
    if (CAdvertBetView* scores = frame ? frame->GetScoreBoard() : nullptr) scores->AddRoundResult(data, length);
    RefreshRanking();
    return 1;
}

int CCardGameNotifySink::HandleSceneSignal(const uint8_t* data, int32_t length)
{
    SceneSignal signal;
    const SignalCheck check = ReadSceneSignal(data, static_cast<size_t>(length), signal);
    if (check != SignalCheck::Ok) {
        ZelLog::Printf("scene signal %d of %d bytes from chair %d refused: %s", signal.subCode, length,
                       signal.senderChair, SignalCheckText(check));
        return 0;
    }
    if (signal.FromServer())
        ZelLog::Printf("scene signal %d from the server accepted with %d bytes", signal.subCode, signal.dataLength);
    else
        ZelLog::Printf("scene signal %d from chair %d accepted with %d bytes", signal.subCode, signal.senderChair,
                       signal.dataLength);
    return 1;
}
