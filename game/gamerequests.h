// The game's requests to the server: their time-outs, the fixed records the senders build and
// what a sender returns for each outcome. The codes and the records are the wire's
// (game/gamewire_layout.h), shared with the server's rules, which read the same structs
// (DiscardRequest, BigCardRequest, TurnPassRequest, PassRequest, HuRequest); a record is built in
// its struct and sent as its first bytes. The connection (game/win32/cardgameconnection.h) sends
// them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/gamewire_layout.h"
#include "rules/bigcardrecords.h"
#include "rules/tablerecords.h"

// Codes up to this one are the framework's requests; above it the game's.
constexpr int32_t kLastFrameworkCode = 220000;

// Seconds a game request waits for its reply.
constexpr int kGameRequestSeconds = 5;

// The time-out of a request: the game's for codes above 220000, else the framework's.
int GetGameRequestTimeout(int32_t code);
inline bool IsGameRequestCode(int32_t code)
{
    return code > kLastFrameworkCode;
}

// Sizes of the records that have no struct of their own, and what the senders bound.
enum : int32_t {
    kDiscardMaxCards = 64,    // card ids a discard record has room for
    kTurnPassReplyCopy = 60,  // bytes of the turn pass's reply the sender copies out
    kViewCardsRecordSize = 32,
    kViewAnswerRecordSize = 40,
    kLeaveGameRecordSize = 80,
    kLeaveReasonBytes = 64,
    kLeaveAnswerRecordSize = 40,
    kSignalRecordBase = kSignalHeaderBytes + 2,  // the header, and the two zero bytes after the data
};
static_assert(sizeof(DiscardRequest) == kDiscardRequestBytes + 4 * kDiscardMaxCards, "discard record");
static_assert(sizeof(BigCardRequest) == kChiRequestBytes, "the largest claim record is the chi's");

// The values of this client a record carries.
struct OwnSeat {
    PlayRequestHeader header;  // own user id, room, table, chair
    const char* machineId;     // up to 31 characters
};

// The discard (221080): the header is the own one, or that of the chair the client acts for (its
// user id and chair); `count` card ids (0 or 1 in this game, at most 64) follow. Returns the
// number of bytes to send, 104 + 4 * count; 0 when the count is out of range.
int32_t BuildDiscardRecord(DiscardRequest& record, const OwnSeat& own, const PlayRequestHeader& actor,
                           const CardId* cards, int32_t count);
// The turn pass (229000): the header of the chair that passes (or is passed for), the own seat.
int32_t BuildTurnPassRecord(TurnPassRequest& record, const OwnSeat& own, const PlayRequestHeader& actor);

// A card in play and the chair it came from.
struct CardInPlay {
    int32_t chair;
    CardId card;
};

// The pass (229005) and the claims (BigCardRequest layout). Each returns the bytes to send, or 0
// when the caller's cards do not make the claim (the sender then reports 10100 and sends nothing).
int32_t BuildPassRecord(PassRequest& record, const OwnSeat& own, CardInPlay inPlay);
int32_t BuildPengRecord(BigCardRequest& record, const OwnSeat& own, CardInPlay inPlay, const CardId own2[2]);
// `groups` are three groups of three ids: the chi with the card in play, then up to two further
// groups the same claim takes (-1 where a group is absent). The first group must hold the card in
// play.
int32_t BuildChiRecord(BigCardRequest& record, const OwnSeat& own, CardInPlay inPlay, const CardId groups[9]);
int32_t BuildFourCardRecord(BigCardRequest& record, const OwnSeat& own, CardInPlay inPlay, const CardId own3[3]);
// The hu (229080): at 16 a chair, at 20 a card, at 24 a value. With a card in play: its chair, its
// id and 0; without one: the own chair, -1 and 0; for a chair whose dealt hand wins at the start
// of a decision: that chair, -1 and its deal flags word.
int32_t BuildHuRecord(HuRequest& record, const OwnSeat& own, int32_t chair, CardId card, int32_t value);

// The smaller records are bytes (their words beyond the header are few and the rules never read
// them). Each writes its whole length and returns it.
int32_t BuildViewCardsRecord(uint8_t* record, const OwnSeat& own);
int32_t BuildViewAnswerRecord(uint8_t* record, const OwnSeat& own, int32_t lookerUserId, int32_t allow);
// The reason is cut to 63 bytes on a character boundary and zero-padded.
int32_t BuildLeaveGameRecord(uint8_t* record, const OwnSeat& own, const char* reason);
int32_t BuildLeaveAnswerRecord(uint8_t* record, const OwnSeat& own, int32_t requesterUserId, int32_t agree);

// A scene signal (229500 to one chair, 229510 to the table: target -1): 40 + n bytes into a
// buffer of kSignalRecordBase + kSignalMaxData bytes. Data beyond 512 bytes is cut (and
// *truncated set, when given); a negative length or null data sends none.
int32_t BuildSignalRecord(uint8_t* record, const OwnSeat& own, int32_t target, int32_t gameId, int32_t subCode,
                          const void* data, int32_t length, int32_t wait, bool* truncated);

// What the senders return. `sent` is whether the framework's request went out (and, when it
// waited, its reply came); `result` the reply's result code.
inline int32_t ResultOrNotSent(bool sent, int32_t result)
{
    return sent ? result : kGameResultNotMade;
}
// Peng and chi: taken when the server says 10 or that the other claims are awaited.
inline bool IsClaimTaken(int32_t result)
{
    return result == kGameResultOk || result == kGameResultClaimsAwaited;
}

// The turn pass's reply: copies its first 60 bytes when the reply carries that many (else the
// buffer is cleared); true on result 10.
bool TakeTurnPassReply(bool sent, int32_t result, const void* reply, int32_t length, uint8_t out[60]);
