// The game's notification sink: the game's codes first, every other code to the framework's.
// The round-start and round-end records go into the data store (each checked against its
// length), the random table's game data counts as a round start, and relayed scene signals
// (229500) are checked whole before anything acts on it. Every record of the round's play then
// reaches the table scene, which reads it through the game's record readers (game/gamenotices.h)
// before its handler acts. The scene is reached only while the table view's engine runs it: a
// record that comes earlier is in the data store, from which the scene builds the table as it
// starts.
#pragma once
#include <cstdint>

#include "framework/win32/notifysink.h"
#include "game/gamenotices.h"

class CCardGameScene;

enum : int32_t {
    kNotifyRoundStart = 211040,
    kNotifyRoundEnd = 211080,
    kNotifySceneSignal = 229500,
};

class CCardGameNotifySink : public CGameNotifySink {
public:
    int OnNotify(int32_t code, const uint8_t* data, int32_t length) override;
    int OnRandomTableData(const uint8_t* data, int32_t length) override;
    // A player left and the game is over (211000): the framework's handling, then the notice.
    int OnPlayerQuit(const uint8_t* data, int32_t length) override;
    virtual int HandleRoundStart(const uint8_t* data, int32_t length);
    int HandleRoundEnd(const uint8_t* data, int32_t length);
    int HandleSceneSignal(const uint8_t* data, int32_t length);
    // The scene's records of the round's play: 221170, 221200, 229160, 229165, 229185, 229190,
    // 229195, 229199 and 211300 (the scene's waiting animation).
    int HandleSceneNotice(int32_t code, const uint8_t* data, int32_t length);

    // The panes' share (cardgamenotifysink_panes.cpp): the chat, the player list, the score board.
    int OnChat(const uint8_t* data, int32_t length) override;
    // True when the code is one of the panes' notices (it was handled, or dropped when bad).
    bool HandlePaneNotice(int32_t code, const uint8_t* data, int32_t length);
    int HandlePlayerReady(const uint8_t* data, int32_t length);
    int HandleViewCardsRequest(const uint8_t* data, int32_t length);
    int HandleViewCardsAnswer(const uint8_t* data, int32_t length);
    int HandleRankingPage(const uint8_t* data, int32_t length);
    int HandleLeaveRequest(const uint8_t* data, int32_t length);
    int HandleLeaveAnswer(const uint8_t* data, int32_t length);
    // After a round's start and end: the score board's page refreshes its ranking, when the
    // server named one.
    void RefreshRanking();

    // A record a reader refused: a log line (within the log's budget), and 0.
    int Refuse(int32_t code, int32_t length, NoticeCheck check);

private:
    // The table scene while the table view's engine runs it, else null.
    static CCardGameScene* RunningScene();
    // Hands a game record to the scene (which reads and checks it); 1 when it was taken.
    int ToScene(int32_t code, const uint8_t* data, int32_t length);
};
