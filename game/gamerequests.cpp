/*
 * Fills the records that the game's requests carry and reads what comes back from a turn pass. A
 * builder starts from zeroed fields, puts a request header first, adds its own words and returns
 * the number of bytes to send. Nothing is sent or remembered here: the caller owns the buffers,
 * which must have room for the full record, and a return of 0 means there is nothing to send.
 */
#include "game/gamerequests.h"

#include <cstring>

#include "framework/fwrequests.h"
#include "framework/machineid.h"
#include "framework/gbktext.h"
#include "zel/zelframe.h"

int GetGameRequestTimeout(int32_t code)
{
    // The bound is exclusive: 220000 itself still gets the framework's time-out, 221080 gets 5
    // seconds.
    return IsGameRequestCode(code) ? kGameRequestSeconds : GetFrameworkRequestTimeout(code);
}

namespace {

void PutMachineId(char* out, const char* machineId)
{
    // Clearing first and copying at most kMachineIdSize - 1 bytes keeps a closing zero; a null id
    // leaves the field all zeros.
    memset(out, 0, kMachineIdSize);
    if (machineId) memcpy(out, machineId, strnlen(machineId, kMachineIdSize - 1));
}

void PutHeader(uint8_t* p, const PlayRequestHeader& h)
{
    memcpy(p, &h, sizeof h);
}

// An answer to another user's request: the own header, the asker's user id at 16, yes or no at 20.
int32_t PutAnswer(uint8_t* p, int32_t size, const OwnSeat& own, int32_t asker, int32_t yes)
{
    memset(p, 0, static_cast<size_t>(size));
    PutHeader(p, own.header);
    ZelPutInt(p + 16, asker);
    ZelPutInt(p + 20, yes ? 1 : 0);
    return size;
}

void StartClaim(BigCardRequest& r, const OwnSeat& own, CardInPlay inPlay)
{
    // Clears the whole struct, so claims that set fewer words than the chi send zeros in the rest.
    memset(&r, 0, sizeof r);
    r.m_Header = own.header;
    r.m_FromChair = inPlay.chair;
    r.m_Card = inPlay.card;
}

}  // namespace

int32_t BuildDiscardRecord(DiscardRequest& r, const OwnSeat& own, const PlayRequestHeader& actor, const CardId* cards,
                           int32_t count)
{
    // Null cards are accepted only with a count of 0; a refused call leaves the record untouched.
    if (count < 0 || count > kDiscardMaxCards || (count > 0 && !cards)) return 0;
    memset(&r, 0, sizeof r);
    // Only the chair decides this. With own chair 2 and actor chair 0, the header is chair 0's,
    // m_ActingFor is 1, m_OwnDiscard is 0, and the own seat travels in the separate own fields.
    const bool actingFor = actor.m_Chair != own.header.m_Chair;
    r.m_Header = actor;
    r.m_ActingFor = actingFor ? 1 : 0;
    r.m_OwnTable = own.header.m_Table;
    r.m_OwnChair = own.header.m_Chair;
    r.m_OwnUserId = own.header.m_UserId;
    PutMachineId(r.m_MachineId, own.machineId);
    r.m_OwnDiscard = actingFor ? 0 : 1;
    r.m_CardCount = count;
    for (int32_t i = 0; i < kDiscardMaxCards; ++i) r.m_Cards[i] = i < count ? cards[i] : -1;
    // Only the used card slots are sent: one card gives 108 bytes, none gives 104.
    return kDiscardRequestBytes + 4 * count;
}

int32_t BuildTurnPassRecord(TurnPassRequest& r, const OwnSeat& own, const PlayRequestHeader& actor)
{
    memset(&r, 0, sizeof r);
    r.m_Header = actor;
    r.m_OwnTable = own.header.m_Table;
    r.m_OwnChair = own.header.m_Chair;
    r.m_OwnUserId = own.header.m_UserId;
    return sizeof r;
}

int32_t BuildPassRecord(PassRequest& r, const OwnSeat& own, CardInPlay inPlay)
{
    memset(&r, 0, sizeof r);
    r.m_Header = own.header;
    r.m_FromChair = inPlay.chair;
    r.m_Card = inPlay.card;
    return sizeof r;
}

int32_t BuildPengRecord(BigCardRequest& r, const OwnSeat& own, CardInPlay inPlay, const CardId own2[2])
{
    StartClaim(r, own, inPlay);
    r.m_Own[0] = own2[0];
    r.m_Own[1] = own2[1];
    // Must be written after StartClaim, whose zero would not mean "no card"; -1 does.
    r.m_Own[2] = -1;
    return kPengRequestBytes;
}

int32_t BuildChiRecord(BigCardRequest& r, const OwnSeat& own, CardInPlay inPlay, const CardId groups[9])
{
    // The first group's two cards besides the card in play; a group without it is no chi of it.
    int inPlayAt = -1;
    for (int i = 0; i < 3 && inPlayAt < 0; ++i)
        if (groups[i] == inPlay.card) inPlayAt = i;
    // The negative check is needed because a card in play of -1 would match an absent entry in the
    // group. Returning before StartClaim leaves the record as it was.
    if (inPlayAt < 0 || inPlay.card < 0) return 0;
    StartClaim(r, own, inPlay);
    int k = 0;
    // Keeps the order of the two own cards: card 12 in play with group {11, 12, 13} gives 11, 13,
    // and then 12 in the last slot.
    for (int i = 0; i < 3; ++i)
        if (i != inPlayAt) r.m_Own[k++] = groups[i];
    r.m_Own[2] = inPlay.card;
    for (int i = 0; i < 3; ++i) {
        r.m_Words36[i] = groups[3 + i];
        r.m_Words48[i] = groups[6 + i];
    }
    // Counts the further groups by their first id, looking at the last one first, so groups must
    // be filled in order.
    r.m_Combinations = groups[6] != -1 ? 2 : groups[3] != -1 ? 1 : 0;
    return kChiRequestBytes;
}

int32_t BuildFourCardRecord(BigCardRequest& r, const OwnSeat& own, CardInPlay inPlay, const CardId own3[3])
{
    StartClaim(r, own, inPlay);
    for (int i = 0; i < 3; ++i) r.m_Own[i] = own3[i];
    return kPaoRequestBytes;
}

int32_t BuildHuRecord(HuRequest& r, const OwnSeat& own, int32_t chair, CardId card, int32_t value)
{
    memset(&r, 0, sizeof r);
    r.m_Header = own.header;
    r.m_FromChair = chair;
    r.m_Card = card;
    r.m_Natural = value;
    return sizeof r;
}

int32_t BuildViewCardsRecord(uint8_t* p, const OwnSeat& own)
{
    memset(p, 0, kViewCardsRecordSize);
    PutHeader(p, own.header);
    return kViewCardsRecordSize;
}

int32_t BuildViewAnswerRecord(uint8_t* p, const OwnSeat& own, int32_t lookerUserId, int32_t allow)
{
    return PutAnswer(p, kViewAnswerRecordSize, own, lookerUserId, allow);
}

int32_t BuildLeaveGameRecord(uint8_t* p, const OwnSeat& own, const char* reason)
{
    memset(p, 0, kLeaveGameRecordSize);
    PutHeader(p, own.header);
    // The text field starts right after the 16-byte header and its 64 bytes end the 80-byte
    // record.
    CopyGbkText(reinterpret_cast<char*>(p + 16), kLeaveReasonBytes, reason ? reason : "");
    return kLeaveGameRecordSize;
}

int32_t BuildLeaveAnswerRecord(uint8_t* p, const OwnSeat& own, int32_t requesterUserId, int32_t agree)
{
    return PutAnswer(p, kLeaveAnswerRecordSize, own, requesterUserId, agree);
}

int32_t BuildSignalRecord(uint8_t* p, const OwnSeat& own, int32_t target, int32_t gameId, int32_t subCode,
                          const void* data, int32_t length, int32_t wait, bool* truncated)
{
    // Done before the cut test, so null data never reports truncation, whatever length came with
    // it.
    if (!data || length < 0) length = 0;
    const bool cut = length > kSignalMaxData;
    if (cut) length = kSignalMaxData;
    if (truncated) *truncated = cut;
    SignalHeader h;
    memset(&h, 0, sizeof h);
    h.m_Header = own.header;
    h.m_Target = target;
    h.m_GameId = gameId;
    h.m_SubCode = subCode;
    h.m_Waits = wait ? 1 : 0;
    // Low byte first: a length of 512 is stored as 0, 2.
    h.m_Length[0] = static_cast<uint8_t>(length);
    h.m_Length[1] = static_cast<uint8_t>(length >> 8);
    // The struct's size is rounded up past 38, so copying sizeof h would run into the place where
    // the data begins.
    memcpy(p, &h, kSignalHeaderBytes);
    if (length > 0) memcpy(p + kSignalHeaderBytes, data, static_cast<size_t>(length));
    p[kSignalHeaderBytes + length] = 0;
    p[kSignalHeaderBytes + length + 1] = 0;
    return kSignalRecordBase + length;
}

bool TakeTurnPassReply(bool sent, int32_t result, const void* reply, int32_t length, uint8_t out[60])
{
    memset(out, 0, kTurnPassReplyCopy);
    // The copy does not depend on the result code: a refused pass with a long enough reply still
    // fills the buffer, and a short reply with result 10 still returns true.
    if (sent && reply && length >= kTurnPassReplyCopy) memcpy(out, reply, kTurnPassReplyCopy);
    return sent && result == 10;
}
