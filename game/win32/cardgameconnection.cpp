#include "game/win32/cardgameconnection.h"

#include <cstdlib>

#include "game/cardgamedata.h"
#include "game/scenesignal.h"
#include "game/win32/cardgameapp.h"
#include "zel/zellog.h"

CCardGameConnection::CCardGameConnection() : CGameConnection(nullptr, 0, 0, 0) {}

CCardGameConnection::~CCardGameConnection() = default;

int CCardGameConnection::GetRequestTimeout(int32_t code)
{
    return GetGameRequestTimeout(code);
}

bool CCardGameConnection::Request(std::string& text, int32_t code, int32_t* length, const void* data, int32_t* result,
                                  void** replyData, int wantReply)
{
    if (!IsGameRequestCode(code))
        return CGameConnection::Request(text, code, length, data, result, replyData, wantReply);
    CCardGameApp* app = GetCardGameApp();
    CCardGameApp::ActionScope onTheStack(app);
    const int32_t sentLength = length ? *length : 0;
    if (CGameConnection::Request(text, code, length, data, result, replyData, wantReply)) {
        if (wantReply) ZelLog::Printf("game request %d of %d bytes: result %d", code, sentLength, *result);
        else ZelLog::Printf("game request %d of %d bytes sent", code, sentLength);
        return true;
    }
    ZelLog::Printf("game request %d not %s: %s", code, wantReply ? "answered" : "sent", text.c_str());
    // The table may have moved on without this client: it asks the server where it stands.
    if (wantReply && app) app->ResyncGame(0);
    return false;
}

bool CCardGameConnection::Send(std::string& error, int32_t code, const void* record, int32_t length, int wait,
                               int32_t* result, void** reply, int32_t* replyLength)
{
    int32_t r = 0;
    void* data = nullptr;
    int32_t n = length;
    bool ok = Request(error, code, &n, record, &r, &data, wait ? kWaitReply : kNoReply);
    if (result) *result = ResultOrNotSent(ok, r);
    if (reply) {
        *reply = data;
        if (replyLength) *replyLength = ok && data ? n : 0;
    } else {
        free(data);
    }
    return ok;
}

OwnSeat CCardGameConnection::Own()
{
    CGameApp* app = GetApp();
    const PlayRequestHeader own = {app->GetUserId(), app->GetRoomId(), app->GetTableNo(), app->GetChairNo()};
    return OwnSeat{own, app->GetMachineId()};
}

PlayRequestHeader CCardGameConnection::HeaderForChair(int32_t chair)
{
    CGameApp* app = GetApp();
    PlayRequestHeader h = Own().header;
    if (chair != h.m_Chair) {
        h.m_UserId = app->Users().GetChairUserId(chair);
        h.m_Chair = chair;
    }
    return h;
}

int32_t CCardGameConnection::RequestDiscard(std::string& error, int32_t actorChair, const CardId* cards, int32_t count)
{
    error.clear();
    DiscardRequest r;
    const int32_t n = BuildDiscardRecord(r, Own(), HeaderForChair(actorChair), cards, count);
    if (!n) return kGameResultNotMade;
    int32_t result = 0;
    Send(error, kGameReqDiscard, &r, n, 1, &result);
    return result;
}

int32_t CCardGameConnection::RequestTurnPass(std::string& error, int32_t actorChair, uint8_t replyOut[60])
{
    error.clear();
    TurnPassRequest r;
    const int32_t n = BuildTurnPassRecord(r, Own(), HeaderForChair(actorChair));
    int32_t result = 0, replyLength = 0;
    void* reply = nullptr;
    const bool ok = Send(error, kGameReqTurnPass, &r, n, 1, &result, &reply, &replyLength);
    const bool taken = TakeTurnPassReply(ok, result, reply, replyLength, replyOut);
    free(reply);
    return taken ? 1 : 0;
}

int32_t CCardGameConnection::RequestPeng(std::string& error, int32_t* result, CardInPlay inPlay, const CardId own[2])
{
    error.clear();
    BigCardRequest r;
    const int32_t n = BuildPengRecord(r, Own(), inPlay, own);
    Send(error, kGameReqPeng, &r, n, 1, result);
    return IsClaimTaken(*result) ? 1 : 0;
}

int32_t CCardGameConnection::PostPass(std::string& error, CardInPlay inPlay)
{
    error.clear();
    PassRequest r;
    const int32_t n = BuildPassRecord(r, Own(), inPlay);
    return Send(error, kGameReqPass, &r, n, 0, nullptr) ? 1 : 0;
}

int32_t CCardGameConnection::RequestChi(std::string& error, CardInPlay inPlay, const CardId groups[9], int32_t* result)
{
    error.clear();
    BigCardRequest r;
    const int32_t n = BuildChiRecord(r, Own(), inPlay, groups);
    if (!n) {
        *result = kGameResultNotMade;
        ZelLog::Printf("chi request not made: the first group does not hold the card in play");
        return 0;
    }
    Send(error, kGameReqChi, &r, n, 1, result);
    return IsClaimTaken(*result) ? 1 : 0;
}

int32_t CCardGameConnection::RequestClaim(std::string& error, int32_t code, CardInPlay inPlay, const CardId own[3],
                                          int32_t, int32_t* result)
{
    error.clear();
    if (!IsGameRequestCode(code)) {
        // Only the game's claims go this way: a framework code would skip the game's time-out.
        *result = kGameResultNotMade;
        return 0;
    }
    BigCardRequest r;
    const int32_t n = BuildFourCardRecord(r, Own(), inPlay, own);
    Send(error, code, &r, n, 1, result);
    return *result == kGameResultOk ? 1 : 0;
}

int32_t CCardGameConnection::RequestHu(std::string& error, int32_t chair, CardId card, int32_t value)
{
    error.clear();
    HuRequest r;
    const int32_t n = BuildHuRecord(r, Own(), chair, card, value);
    int32_t result = 0;
    Send(error, kGameReqHu, &r, n, 1, &result);
    return result;
}

int32_t CCardGameConnection::PostTurnPass(std::string& error, int32_t actorChair)
{
    error.clear();
    TurnPassRequest r;
    const int32_t n = BuildTurnPassRecord(r, Own(), HeaderForChair(actorChair));
    return Send(error, kGameReqTurnPass, &r, n, 0, nullptr) ? 1 : 0;
}

int32_t CCardGameConnection::PostDiscard(std::string& error, int32_t actorChair, const CardId* cards, int32_t count)
{
    error.clear();
    DiscardRequest r;
    const int32_t n = BuildDiscardRecord(r, Own(), HeaderForChair(actorChair), cards, count);
    if (!n) return 0;
    return Send(error, kGameReqDiscard, &r, n, 0, nullptr) ? 1 : 0;
}

int32_t CCardGameConnection::PostViewCardsRequest()
{
    std::string error;
    uint8_t r[kViewCardsRecordSize];
    const int32_t n = BuildViewCardsRecord(r, Own());
    return Send(error, kGameReqViewCards, r, n, 0, nullptr) ? 1 : 0;
}

int32_t CCardGameConnection::PostViewCardsAnswer(int32_t lookerUserId, int32_t allow)
{
    std::string error;
    uint8_t r[kViewAnswerRecordSize];
    const int32_t n = BuildViewAnswerRecord(r, Own(), lookerUserId, allow);
    return Send(error, kGameReqViewCardsAnswer, r, n, 0, nullptr) ? 1 : 0;
}

int32_t CCardGameConnection::SendSignal(int32_t code, int32_t target, int32_t subCode, int32_t length, const void* data,
                                        int32_t wait)
{
    uint8_t r[kSignalRecordBase + kSignalMaxData];
    bool cut = false;
    const int32_t n = BuildSignalRecord(r, Own(), target, GetApp()->GetGameId(), subCode, data, length, wait, &cut);
    if (cut) ZelLog::Printf("警告，数据发送超长!");
    std::string error;
    int32_t result = 0;
    Send(error, code, r, n, wait, &result);
    return result;
}

int32_t CCardGameConnection::SendSceneSignalToChair(int32_t target, int32_t subCode, int32_t length, const void* data,
                                                    int32_t wait)
{
    return SendSignal(kGameReqSignalChair, target, subCode, length, data, wait);
}

int32_t CCardGameConnection::SendSceneSignalToAll(int32_t subCode, int32_t length, const void* data, int32_t wait)
{
    return SendSignal(kGameReqSignalTable, kSignalTargetTable, subCode, length, data, wait);
}

int32_t CCardGameConnection::PostExitRequest(const char* reason)
{
    std::string error;
    uint8_t r[kLeaveGameRecordSize];
    const int32_t n = BuildLeaveGameRecord(r, Own(), reason);
    if (!Send(error, kGameReqLeave, r, n, 0, nullptr)) return 0;
    GetCardGameApp()->GetGameData()->AddOwnLeaveRequest(GetApp()->GetChairNo());
    return 1;
}

int32_t CCardGameConnection::PostExitReply(int32_t requesterUserId, int32_t agree)
{
    std::string error;
    uint8_t r[kLeaveAnswerRecordSize];
    const int32_t n = BuildLeaveAnswerRecord(r, Own(), requesterUserId, agree);
    return Send(error, kGameReqLeaveAnswer, r, n, 0, nullptr) ? 1 : 0;
}
