// The game's notification sink: the game's codes first, every other code to the framework's.
// What is here: the round-start and round-end records into the data store (each checked against
// its length), the random table's game data as a round start, and the relayed scene signals
// (229500), each checked whole before anything acts on it. The scene's handlers of these and of
// the other game codes join them with the table scene.
#pragma once
#include <cstdint>

#include "framework/win32/notifysink.h"

enum : int32_t {
    kNotifyRoundStart = 211040,
    kNotifyRoundEnd = 211080,
    kNotifySceneSignal = 229500,
};

class CCardGameNotifySink : public CGameNotifySink {
public:
    int OnNotify(int32_t code, const uint8_t* data, int32_t length) override;
    int OnRandomTableData(const uint8_t* data, int32_t length) override;
    virtual int HandleRoundStart(const uint8_t* data, int32_t length);
    int HandleRoundEnd(const uint8_t* data, int32_t length);
    int HandleSceneSignal(const uint8_t* data, int32_t length);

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
};
