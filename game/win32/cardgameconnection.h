// The game's server connection: the framework's connection with a sender for each game request
// the scene, the player pane and the leave dialogs make (the records of game/gamerequests.h),
// five seconds for every game request, and a failed game request that waited for its reply
// handed to the application's resync.
//
// Every sender reports a request that could not be made or sent as a failure (10100, or 0 for the
// senders that report whether they sent), never as success.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "framework/win32/gameconnection.h"
#include "game/gamerequests.h"

class CCardGameConnection : public CGameConnection {
public:
    CCardGameConnection();
    ~CCardGameConnection() override;

    // Codes up to 220000 go to the framework unchanged. A game request that failed (not
    // connected, time-out, not sent) returns false; when it waited for its reply the table is
    // resynchronised (once: a resync under way is joined).
    bool Request(std::string& text, int32_t code, int32_t* length, const void* data, int32_t* result, void** replyData,
                 int wantReply) override;
    int GetRequestTimeout(int32_t code) override;

    // The senders, in their order. A sender acting for another chair takes that chair; the
    // header then carries that chair's user.
    virtual int32_t RequestDiscard(std::string& error, int32_t actorChair, const CardId* cards, int32_t count);
    // 1 on result 10 (the reply's first 60 bytes copied into `reply` when it carries them), else 0.
    virtual int32_t RequestTurnPass(std::string& error, int32_t actorChair, uint8_t reply[60]);
    // *result is the result code or 10100; 1 when the claim is taken (10 or 210050).
    virtual int32_t RequestPeng(std::string& error, int32_t* result, CardInPlay inPlay, const CardId own[2]);
    virtual int32_t PostPass(std::string& error, CardInPlay inPlay);
    virtual int32_t RequestChi(std::string& error, CardInPlay inPlay, const CardId groups[9], int32_t* result);
    // The four-card claim with the caller's code (229045); 1 only on result 10.
    virtual int32_t RequestClaim(std::string& error, int32_t code, CardInPlay inPlay, const CardId own[3],
                                 int32_t ignored, int32_t* result);
    // The result code, or 10100.
    virtual int32_t RequestHu(std::string& error, int32_t chair, CardId card, int32_t value);
    virtual int32_t PostTurnPass(std::string& error, int32_t actorChair);
    virtual int32_t PostDiscard(std::string& error, int32_t actorChair, const CardId* cards, int32_t count);
    virtual int32_t PostViewCardsRequest();
    virtual int32_t PostViewCardsAnswer(int32_t lookerUserId, int32_t allow);
    // The result code (0 for a signal sent without waiting), or 10100.
    int32_t SendSceneSignalToChair(int32_t target, int32_t subCode, int32_t length, const void* data, int32_t wait);
    int32_t SendSceneSignalToAll(int32_t subCode, int32_t length, const void* data, int32_t wait);
    // 1 when sent. A leave request counts in this chair's leave requests of the data store.
    int32_t PostExitRequest(const char* reason);
    int32_t PostExitReply(int32_t requesterUserId, int32_t agree);

    // This client's seat as the records carry it.
    OwnSeat Own();
    // The header for a chair this client acts for: that chair's user.
    PlayRequestHeader HeaderForChair(int32_t chair);

private:
    // One game request: sent, waited for when asked; the result and the reply's data block
    // (freed here unless `reply` is given).
    bool Send(std::string& error, int32_t code, const void* record, int32_t length, int wait, int32_t* result,
              void** reply = nullptr, int32_t* replyLength = nullptr);
    int32_t SendSignal(int32_t code, int32_t target, int32_t subCode, int32_t length, const void* data, int32_t wait);
};
