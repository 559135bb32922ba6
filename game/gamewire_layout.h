// The game's own requests, replies and notifications on the wire: their codes and fixed records.
// The client's connection sends the requests and its notification handlers read the
// notifications; the stand-in server's referee answers and composes them. All words are
// little-endian 32-bit; card ids are -1 for none; every request begins with the request header
// {user id, room, table, chair}.
//
// The claim notices carry the claim as the server's rules completed it (BigCardRequest,
// rules/bigcardrecords.h): the request record's words plus what the applier set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/bigcardrecords.h"

// -- codes --------------------------------------------------------------------------------------------
enum : int32_t {
    // requests
    kGameReqDiscard = 221080,
    kGameReqViewCards = 221050,
    kGameReqViewCardsAnswer = 221052,
    kGameReqTurnPass = 229000,
    kGameReqPass = 229005,
    kGameReqPeng = 229025,
    kGameReqChi = 229030,
    kGameReqPao = 229045,
    kGameReqHu = 229080,
    kGameReqSignalChair = 229500,
    kGameReqSignalTable = 229510,
    kGameReqLeave = 400006,
    kGameReqLeaveAnswer = 400007,
    // notifications
    kGameNotePlayerReady = 201160,
    kGameNoteRoundStart = 211040,
    kGameNoteRoundEnd = 211080,
    kGameNoteRebuild = 211300,
    kGameNoteRankingPage = 211400,
    kGameNoteViewCardsAnswer = 221160,
    kGameNoteDiscard = 221170,
    kGameNoteHandCards = 221200,
    kGameNoteCardTurnedUp = 229160,
    kGameNotePassedOver = 229165,
    kGameNotePeng = 229185,
    kGameNoteChi = 229190,
    kGameNotePao = 229195,
    kGameNotePaoShown = 229199,
    kGameNoteSignal = 229500,
    // results
    kGameResultOk = 10,
    kGameResultClaimsAwaited = 210050,
    kGameResultNotMade = 10100,
};

// Sub-codes of the scene signals (229500 / 229510).
enum : int32_t {
    kSignalBack = 19840324,      // data[0]'s player is back
    kSignalOffline = 19840325,   // data[0]'s player went offline
    kSignalMeldCard = 19840326,  // {chair, card}: a card shown on a chair's melds
    kSignalAutoPlay = 19840327,  // the sender's auto-play on (data[0] 1) or off
    kSignalBroken = 19840333,    // the connection was broken
    kSignalPing = 19840335,      // presence ping
    kSignalPingIdle = 19840336,
    kSignalPingList = 19840337,  // data[0..3]: which chairs are online
    kSignalPong = 19840338,
    kSignalPlay = 19840339,    // a chair chose to play; data: the table's opening melds
    kSignalNoPlay = 19840340,  // {chair, card}: a chair chose not to, or the banker covered a card
    kSignalReport = 19840341,  // data[0]'s player declared the five-blessings report
    kSignalTurnTimeout = 19840342,
};

enum { kSignalHeaderBytes = 38, kSignalMaxData = 512 };

// -- request records ------------------------------------------------------------------------------------

// 229000, 96 bytes: the header of the chair that passes the turn (or is passed for).
struct TurnPassRequest {
    PlayRequestHeader m_Header;  // 0
    int32_t m_Zero16;        // 16
    int32_t m_OwnTable;      // 20
    int32_t m_OwnChair;      // 24
    int32_t m_OwnUserId;     // 28
    int32_t m_Unused32[16];  // 32
};

// 229005, 40 bytes.
struct PassRequest {
    PlayRequestHeader m_Header;  // 0
    int32_t m_FromChair;     // 16: the chair of the card in play
    CardId m_Card;           // 20
    int32_t m_Unused24[4];   // 24
};

// 229080, 48 bytes: a card in play and 0; or the own chair and -1; or, for a natural hand at the
// start, that chair, -1 and its deal flags (0x8000).
struct HuRequest {
    PlayRequestHeader m_Header;  // 0
    int32_t m_FromChair;     // 16
    CardId m_Card;           // 20
    int32_t m_Natural;       // 24
    int32_t m_Unused28[5];   // 28
};

// Record sizes of the claim requests, which share BigCardRequest's layout: 229025 (two own cards,
// -1 at 32), 229030 (the chi with its further groups; 32 holds the card in play again), 229045
// (three own cards).
enum : int32_t { kPengRequestBytes = 64, kChiRequestBytes = 88, kPaoRequestBytes = 64, kDiscardRequestBytes = 104 };

// 229500 / 229510: the scene signal, 38 bytes and the data, then two zero bytes. (The struct is
// the record's first 38 bytes; its size rounds up, so copy kSignalHeaderBytes of it.)
struct SignalHeader {
    PlayRequestHeader m_Header;  // 0: the sender; in the relayed form its chair at 12
    int32_t m_Target;        // 16: a chair; -1 the table; the client sends -2
    int32_t m_GameId;        // 20
    int32_t m_SubCode;       // 24
    int32_t m_Zero28;        // 28
    int32_t m_Waits;         // 32
    uint8_t m_Length[2];     // 36: 16-bit data length, little-endian
};

// -- notification records ---------------------------------------------------------------------------------

// 221170: a chair played a card. Every chair's options on it follow.
struct DiscardNotice {
    int32_t m_Word0;        // 0
    int32_t m_Chair;        // 4
    int32_t m_Words8[4];    // 8
    int32_t m_Options[4];   // 24
    int32_t m_Words40[11];  // 40
    CardId m_Card;          // 84
    int32_t m_Unused88[4];  // 88
};

// 229160: a card turned up from the wall; `m_Joins` are the cards it joins at once (a sao's pair
// or a ti's three), `m_Kind` 0 for a ti, -1 for a sao.
struct CardTurnedUpNotice {
    int32_t m_Chair;       // 0
    CardId m_Card;         // 4
    int32_t m_Word8;       // 8
    int32_t m_Options[4];  // 12
    CardId m_Joins[3];     // 28
    int32_t m_Kind;        // 40
    int32_t m_Unused44;    // 44
};

// 221200: the hand of a chair.
struct HandCardsNotice {
    int32_t m_Word0;              // 0
    int32_t m_Chair;              // 4
    int32_t m_Count;              // 8
    CardId m_Cards[kBigHandIds];  // 12
};

#define DOVI_WIRE_AT(type, field, offset)                                                                              \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " at " #offset)

static_assert(sizeof(TurnPassRequest) == 96, "turn-pass request is 96 bytes");
static_assert(sizeof(PassRequest) == 40, "pass request is 40 bytes");
static_assert(sizeof(HuRequest) == 48, "hu request is 48 bytes");
DOVI_WIRE_AT(HuRequest, m_Natural, 24);
static_assert(offsetof(SignalHeader, m_Length) + 2 == kSignalHeaderBytes, "a scene signal's header is 38 bytes");
DOVI_WIRE_AT(SignalHeader, m_SubCode, 24);
DOVI_WIRE_AT(SignalHeader, m_Length, 36);
DOVI_WIRE_AT(DiscardNotice, m_Chair, 4);
DOVI_WIRE_AT(DiscardNotice, m_Options, 24);
DOVI_WIRE_AT(DiscardNotice, m_Card, 84);
DOVI_WIRE_AT(CardTurnedUpNotice, m_Options, 12);
DOVI_WIRE_AT(CardTurnedUpNotice, m_Joins, 28);
DOVI_WIRE_AT(CardTurnedUpNotice, m_Kind, 40);
DOVI_WIRE_AT(HandCardsNotice, m_Cards, 12);
// The claim notices read the completed claim: 229185 chair 12, own cards 24/28, 48 a decision
// follows, 52 the payer; 229190 the chi's words to 72; 229195 card 20, cards 24-32, flags 36,
// payer 48.
DOVI_WIRE_AT(BigCardRequest, m_Words48, 48);
DOVI_WIRE_AT(BigCardRequest, m_TurnPasses, 72);

#undef DOVI_WIRE_AT
