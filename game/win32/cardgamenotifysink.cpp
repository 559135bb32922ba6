#include "game/win32/cardgamenotifysink.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/controls/image_button.h"
#include "framework/recordreader.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/tableview.h"
#include "game/gamenotices.h"
#include "game/scene/cardgamescene.h"
#include "game/scenesignal.h"
#include "game/win32/advertbetview.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/mainframe.h"
#include "zel/zellog.h"

namespace {
const char kOk[] = "确定";
const char kCancel[] = "取消";
}  // namespace

CCardGameScene* CCardGameNotifySink::RunningScene()
{
    CCardGameApp* app = GetCardGameApp();
    CCardGameScene* scene = app ? app->GetCardGameScene() : nullptr;
    CGameFrameWnd* frame = GetGameFrame();
    auto* table = frame ? dynamic_cast<CQZGameTableView*>(frame->GetTableView()) : nullptr;
    if (!scene || !table || table->GetEngine() != scene || !table->IsRunning()) return nullptr;
    return scene;
}

int CCardGameNotifySink::ToScene(int32_t code, const uint8_t* data, int32_t length)
{
    CCardGameScene* scene = RunningScene();
    if (!scene) {
        if (LogAllows(kLogKeptNotice))
            ZelLog::Printf("notification %d before the table runs: kept for the table's start", code);
        return 0;
    }
    CCardGameApp::ActionScope action(GetCardGameApp());
    return scene->OnGameNotice(code, data, length) ? 1 : 0;
}

int CCardGameNotifySink::OnNotify(int32_t code, const uint8_t* data, int32_t length)
{
    if (length < 0 || !data) length = 0;
    switch (code) {
    case kNotifyRoundStart: return HandleRoundStart(data, length);
    case kNotifyRoundEnd: return HandleRoundEnd(data, length);
    case kNotifySceneSignal: return HandleSceneSignal(data, length);
    case kGameNoteRebuild:
    case kGameNoteDiscard:
    case kGameNoteHandCards:
    case kGameNoteCardTurnedUp:
    case kGameNotePassedOver:
    case kGameNotePeng:
    case kGameNoteChi:
    case kGameNotePao:
    case kGameNotePaoShown: return HandleSceneNotice(code, data, length);
    }
    if (HandlePaneNotice(code, data, length)) {
        // Who has started: the chat's line first, then the seat's ready mark.
        if (code == kGameNotePlayerReady) ToScene(code, data, length);
        return 1;
    }
    return CGameNotifySink::OnNotify(code, data, length);
}

int CCardGameNotifySink::HandleSceneNotice(int32_t code, const uint8_t* data, int32_t length)
{
    // Checked here as the scene checks it, so that a flood of bad records logs within the budget.
    if (const GameNotifyRow* row = FindGameNotifyRow(code)) {
        const NoticeCheck check = CheckGameNotice(*row, RecordReader(data, static_cast<size_t>(length)));
        if (check != NoticeCheck::Ok) return Refuse(code, length, check);
    }
    return ToScene(code, data, length);
}

int CCardGameNotifySink::Refuse(int32_t code, int32_t length, NoticeCheck check)
{
    if (LogAllows(kLogRefusedNotice))
        ZelLog::Printf("notification %d of %d bytes refused: %s", code, length, NoticeCheckText(check));
    return 0;
}

int CCardGameNotifySink::OnPlayerQuit(const uint8_t* data, int32_t length)
{
    CGameNotifySink::OnPlayerQuit(data, length);
    CCardGameApp* app = GetCardGameApp();
    HWND main = app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    if (main) ::SetForegroundWindow(main);
    PlayerQuitNotice n;
    const NoticeCheck check = ReadPlayerQuit(RecordReader(data, static_cast<size_t>(length)), &n);
    if (check != NoticeCheck::Ok) {
        if (LogAllows(kLogRefusedNotice))
            ZelLog::Printf("notification 211000 of %d bytes: the game is over, but no notice of who left: %s (the "
                           "chair is at offset 4)",
                           length, NoticeCheckText(check));
        return 0;
    }
    const std::string name = app->GetChairDisplayName(n.chair);
    char text[256];
    if (n.forced)
        snprintf(text, sizeof text, "%s 已经强行退出，游戏结束。(扣除%d两,%d分)", name.c_str(), -n.silver, -n.score);
    else snprintf(text, sizeof text, "%s 已经离开，游戏结束。", name.c_str());
    ZelLog::Printf("%s", text);
    if (!main) return 1;
    app->ShowMessageBoxModeless(text, kOk, kCancel, 10, 65, 0, 0, 0, 0);
    app->m_TableClosed = 1;
    if (CCardGameScene* scene = RunningScene()) {
        if (scene->m_StartButton) scene->m_StartButton->Hide();
    }
    return 1;
}

int CCardGameNotifySink::OnRandomTableData(const uint8_t* data, int32_t length)
{
    return HandleRoundStart(data, length);
}

int CCardGameNotifySink::HandleRoundStart(const uint8_t* data, int32_t length)
{
    CCardGameApp* app = GetCardGameApp();
    // A record the scene could not show as it stands is refused whole: the store keeps the round
    // it has.
    const NoticeCheck check = CheckRoundStart(RecordReader(data, static_cast<size_t>(length)));
    if (check != NoticeCheck::Ok) return Refuse(kNotifyRoundStart, length, check);
    if (!app->GetGameData()->SetStartData(data, static_cast<size_t>(length))) return 0;
    int32_t leaveFree = 0;
    memcpy(&leaveFree, data + 364, sizeof leaveFree);
    if (LogAllows(kLogHandledNotice))
        ZelLog::Printf("round %d starts: banker %d, leave-free %d", app->GetGameData()->GetRoundNumber(),
                       app->GetGameData()->GetBanker(), leaveFree);
    ToScene(kNotifyRoundStart, data, length);
    RefreshRanking();
    return 1;
}

int CCardGameNotifySink::HandleRoundEnd(const uint8_t* data, int32_t length)
{
    CCardGameApp* app = GetCardGameApp();
    const NoticeCheck check = CheckRoundEnd(RecordReader(data, static_cast<size_t>(length)));
    if (check != NoticeCheck::Ok) return Refuse(kNotifyRoundEnd, length, check);
    if (!app->GetGameData()->SetStateData(data, static_cast<size_t>(length))) return 0;
    memcpy(app->LastSettlement(), data, 560);
    if (LogAllows(kLogHandledNotice))
        ZelLog::Printf("round ends: winner %d, drawn %d", app->GetGameData()->GetWinningChair(),
                       app->GetGameData()->IsDrawnRound());
    // The score board's column of the round (the scene has no way to the panes).
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetGameFrame());
    if (CAdvertBetView* scores = frame ? frame->GetScoreBoard() : nullptr) scores->AddRoundResult(data, length);
    ToScene(kNotifyRoundEnd, data, length);
    RefreshRanking();
    return 1;
}

int CCardGameNotifySink::HandleSceneSignal(const uint8_t* data, int32_t length)
{
    SceneSignal signal;
    const SignalCheck check = ReadSceneSignal(data, static_cast<size_t>(length), signal);
    if (check != SignalCheck::Ok) {
        if (LogAllows(kLogSignalRefused))
            ZelLog::Printf("scene signal %d of %d bytes from chair %d refused: %s", signal.subCode, length,
                           signal.senderChair, SignalCheckText(check));
        return 0;
    }
    if (LogAllows(kLogSignalAccepted)) {
        if (signal.HasSender())
            ZelLog::Printf("scene signal %d from chair %d accepted with %d bytes", signal.subCode,
                           signal.senderChair, signal.dataLength);
        else
            ZelLog::Printf("scene signal %d from the server accepted with %d bytes", signal.subCode,
                           signal.dataLength);
    }
    if (CCardGameScene* scene = RunningScene()) {
        CCardGameApp::ActionScope action(GetCardGameApp());
        scene->OnSceneSignal(signal);
    }
    return 1;
}
