// The records of the game's own rules class (bigcardrules.h) and the codes they carry: what the
// server's rules fill and send and what the client's data store keeps (game/gamedata_layout.h
// reads them through these structs).
//
// Every record is an array of little-endian signed 32-bit words; card ids are -1 for none. A
// record that begins with a record of the layers below holds that record's struct first:
//
//   status record       BigCardStatusRecord (196) = the tile layer's status record (164) + bout
//   meld block          BigCardMeldBlock (1160)
//   game-start record   BigCardStartRecord (1628): status, meld block, hands, scores
//   deal record         BigCardDealRecord (384): status, the chair's dealt cards
//   game-state record   BigCardStateRecord (1752) = the tile layer's settlement record (832) + ...
//   player result       BigCardPlayerResult (384), four after the game-state record
//   request             BigCardRequest (88): a claim as the checks read it and the appliers
//                       complete it
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/hudecompose.h"
#include "rules/tablerecords.h"

enum { kBigSeats = 4, kBigHandIds = 32, kBigIndexes = 21, kBigRestIds = 23, kBigShownMelds = 5 };

// Option mask of a seat against the card in the open (the seat's claim mask).
enum : int32_t {
    kBigOptChi = 0x1,
    kBigOptPeng = 0x2,
    kBigOptAny = 0x4,  // added to every nonzero mask: the seat may also pass
    kBigOptHu = 0x8,
    kBigOptSao = 0x10,  // the turned-up card made a sao; the chair plays a card
    kBigOptTi = 0x40,   // the turned-up card made a ti; the chair plays a card unless 0x800
    kBigOptPao = 0x200,
    kBigOptTurnPasses = 0x800,  // with a ti or pao: no card is played, the turn passes
};

// What GetOperationMask is asked to test besides the option bits.
enum : int32_t {
    kBigTestPlayedHu = 0x2000,   // travels with the hu test of a played card
    kBigTestOwnCard = 0x200000,  // the seat turned the card up itself
};

// Card states the game writes (besides in the wall 0, held 1 and played -1).
enum : int32_t {
    kCardTurnedUp = -3,  // turned up from the wall, in the open, held by nobody
    // Meld cards: 10 a held card of a peng, sao or kan, 30 the card that completed it; 12 a card of
    // a ti, pao or long, 32 the fourth card of one made from three held cards; 14 and 34 a chi.
};

// Meld types (a MeldRecord's type word).
enum : int32_t {
    kMeldTypeChi = 1,
    kMeldTypePeng = 2,
    kMeldTypeSao = 16,
    kMeldTypeLong = 32,
    kMeldTypeTi = 64,
    kMeldTypePaoOnPeng = 512,
    kMeldTypePao = 1024,
    kMeldTypeKan = 0x80000,
};

// Hu result flags (HuResult word 0) and the hu request's kinds.
enum : int32_t {
    kHuFlagTianhu = 0x100,
    kHuFlagDihu = 0x200,
    kHuFlagSevenPairs = 0x10000,
    kHuFlagFiveTriples = 0x20000,
    kHuFlagTwoFours = 0x40000,
    kHuOnPlayedCard = 0x100000,  // won on a card played from a hand
    kHuOnOwnCard = 0x200000,     // won on the winner's own turned-up card
    kHuOnOpenCard = 0x400000,    // a natural hand, or another seat's turned-up card
    kHuNaturalHand = 0x8000000,  // the dealt hand as it stands
    kHuFlagRule16 = 0x10000000,
    kHuFlagRule17 = 0x20000000,
    kHuWinKinds = kHuOnPlayedCard | kHuOnOwnCard | kHuOnOpenCard,
};
enum : int32_t { kNaturalHuMark = 0x8000 };  // a seat's dealt hand wins; word 24 of a hu request

// Group kinds of the game's hu split (HuResult groups).
enum : int32_t {
    kHuGroupPair = 0,
    kHuGroupCombination = 1,
    kHuGroupTriplet = 2,
    kHuGroupPaoOwn = 512,     // the winning card joins the seat's own meld, on its own card
    kHuGroupPaoOther = 1024,  // ... on another seat's card
};

// The hu patterns: score words 5 + pattern of a HuResult (word 4 is the win that completes no
// group).
enum : int32_t {
    kPatternShun = 0,
    kPatternPeng = 1,
    kPatternSao = 2,
    kPatternPaoQi = 3,
    kPatternTiLong = 4,
    kPatternSanDa = 5,
    kPatternSiQing = 6,
    kPatternWuFuMelds = 7,
    kPatternTianhu = 8,
    kPatternDihu = 9,
    kPatternShuangLong = 10,
    kPatternSevenPairs = 11,
    kPatternSevenPairsTwoFours = 12,
    kPatternSevenPairsThreeFours = 13,
    kPatternWuFu = 14,
    kPatternCount = 15,
    kPatternSlots = 32,
    kPatternNameBytes = 16,
};
inline constexpr int32_t HuPatternWord(int32_t pattern) { return 5 + pattern; }

// Scene signal sub-codes that belong to the game (the server's rules answer these).
enum : int32_t { kGameSignalFirst = 19840324, kGameSignalLast = 19840342 };

// -- records
// ---------------------------------------------------------------------------------------

struct BigCardStatusRecord {
    TileStatusRecord m_Tile;  // 0; offset 60 (the banker's hu mark) is not written
    int32_t m_BoutNumber;     // 164
    int32_t m_Unused168[7];   // 168
};

struct BigCardMeldBlock {
    MeldRecord m_Melds[kBigSeats][kBigShownMelds];  // 0: the first five melds, chair words 0
    int32_t m_MeldCounts[kBigSeats];                // 560
    CardId m_Shown[kBigSeats][kBigHandIds];         // 576: the cards each seat played and turned up
    int32_t m_ShownCounts[kBigSeats];               // 1088
    int32_t m_InPlayChair;                          // 1104: the owner of the card in play, -1 none
    CardId m_InPlayCard;                            // 1108
    int32_t m_ClaimMasks[kBigSeats];                // 1112
    int32_t m_Unused1128[8];                        // 1128
};

struct BigCardStartRecord {
    BigCardStatusRecord m_Status;        // 0
    BigCardMeldBlock m_MeldBlock;        // 196
    int32_t m_HandCounts[kBigSeats];     // 1356
    CardId m_Hand[kBigHandIds];          // 1372: the viewer's held cards
    CardId m_DealCard;                   // 1500: -1 here
    int32_t m_DealFlags[kBigSeats];      // 1504: 0 here
    int32_t m_BigMelds[kBigSeats];       // 1520: melds in lists 0, 2 and 3
    int32_t m_MeldPoints[kBigSeats];     // 1536
    int32_t m_LastScores[kBigSeats];     // 1552
    int32_t m_TotalScores[kBigSeats];    // 1568
    int32_t m_LeaveRequests[kBigSeats];  // 1584
    int32_t m_Word1600;                  // 1600: 0
    int32_t m_BankerRun;                 // 1604
    int32_t m_LeaveFree;                 // 1608
    int32_t m_Unused1612[4];             // 1612
};

struct BigCardDealRecord {
    BigCardStatusRecord m_Status;     // 0
    int32_t m_HandCounts[kBigSeats];  // 196: 14, the banker 15
    CardId m_Hand[kBigHandIds];       // 212: the chair's cards
    CardId m_DealCard;                // 340: the banker's fifteenth card
    int32_t m_NaturalHu[kBigSeats];   // 344
    int32_t m_BankerRun;              // 360
    int32_t m_LeaveFree;              // 364
    int32_t m_Unused368[4];           // 368
};

struct BigCardPlayerResult {
    int32_t m_Chair;                 // 0
    int32_t m_Flags;                 // 4: the hu result's flags word
    int32_t m_Word1;                 // 8: the hu result's word 1
    HuGroup m_Groups[kHuMaxGroups];  // 12
    int32_t m_Scores[32];            // 236: word 4 at 236, pattern p at 240 + 4p
    int32_t m_UnitScore;             // 364
    int32_t m_Unused368[4];          // 368
};

struct BigCardStateRecord {
    TileSettlementRecord m_Settlement;       // 0; 724 = 4 player records follow
    int32_t m_HandCounts[kBigSeats];         // 832
    CardId m_Hands[kBigSeats][kBigHandIds];  // 848
    char m_PatternNames[256];                // 1360: the names joined with '|'
    CardId m_RestCards[kBigRestIds];         // 1616: the cards left in the wall
    int32_t m_RestCount;                     // 1708
    int32_t m_BankerRun;                     // 1712
    int32_t m_LeaveFree;                     // 1716
    int32_t m_Unused1720[8];                 // 1720
};

// What SettleGame fills: the game-state record and the four player result records.
struct BigCardTableRecord {
    BigCardStateRecord m_State;                // 0
    BigCardPlayerResult m_Players[kBigSeats];  // 1752
};

// A claim as the game's checks read it and its appliers complete it (the game's request records
// share this layout): chair at 12, the card's chair at 16, the card at 20, then by claim:
//   peng   24, 28 own cards;           52 set: the shower when the card was played, else -1
//   chi    24, 28 own cards; 36-44 and 48-56 the further combinations, 60 their number;
//          68 set 0, 72 set 1 when no card is to be played
//   pao    24-32 set: the three cards it joins; 36 set: 0x800 when no card is to be played;
//          48 set: the paying chair, -1 none
//   hu     24: 0x8000 for a natural hand
struct BigCardRequest {
    PlayRequestHeader m_Header;    // 0
    int32_t m_FromChair;       // 16
    CardId m_Card;             // 20
    CardId m_Own[3];           // 24
    int32_t m_Words36[3];      // 36: the first further combination; the pao flags
    int32_t m_Words48[3];      // 48: the second combination; the payer; the shower
    int32_t m_Combinations;    // 60
    int32_t m_Word64;          // 64
    int32_t m_NoDiscardIndex;  // 68
    int32_t m_TurnPasses;      // 72
    int32_t m_Unused76[3];     // 76

    int32_t Chair() const { return m_Header.m_Chair; }
    // The request's first 40 bytes as the layers below read them.
    const OperationRequest* Operation() const
    {
        return reinterpret_cast<const OperationRequest*>(this);
    }
};

#define DOVI_BIG_RECORD_AT(type, field, offset)                                                    \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " at " #offset)

static_assert(sizeof(BigCardStatusRecord) == 196, "status record is 196 bytes");
DOVI_BIG_RECORD_AT(BigCardStatusRecord, m_BoutNumber, 164);
static_assert(sizeof(BigCardMeldBlock) == 1160, "meld block is 1160 bytes");
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_MeldCounts, 560);
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_Shown, 576);
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_ShownCounts, 1088);
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_InPlayChair, 1104);
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_InPlayCard, 1108);
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_ClaimMasks, 1112);
DOVI_BIG_RECORD_AT(BigCardMeldBlock, m_Unused1128, 1128);
static_assert(sizeof(BigCardStartRecord) == 1628, "game-start record is 1628 bytes");
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_MeldBlock, 196);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_HandCounts, 1356);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_Hand, 1372);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_DealCard, 1500);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_DealFlags, 1504);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_BigMelds, 1520);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_MeldPoints, 1536);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_LastScores, 1552);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_TotalScores, 1568);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_LeaveRequests, 1584);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_Word1600, 1600);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_BankerRun, 1604);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_LeaveFree, 1608);
DOVI_BIG_RECORD_AT(BigCardStartRecord, m_Unused1612, 1612);
static_assert(sizeof(BigCardDealRecord) == 384, "deal record is 384 bytes");
DOVI_BIG_RECORD_AT(BigCardDealRecord, m_HandCounts, 196);
DOVI_BIG_RECORD_AT(BigCardDealRecord, m_Hand, 212);
DOVI_BIG_RECORD_AT(BigCardDealRecord, m_DealCard, 340);
DOVI_BIG_RECORD_AT(BigCardDealRecord, m_NaturalHu, 344);
DOVI_BIG_RECORD_AT(BigCardDealRecord, m_BankerRun, 360);
DOVI_BIG_RECORD_AT(BigCardDealRecord, m_LeaveFree, 364);
static_assert(sizeof(BigCardPlayerResult) == 384, "player result record is 384 bytes");
DOVI_BIG_RECORD_AT(BigCardPlayerResult, m_Groups, 12);
DOVI_BIG_RECORD_AT(BigCardPlayerResult, m_Scores, 236);
DOVI_BIG_RECORD_AT(BigCardPlayerResult, m_UnitScore, 364);
static_assert(sizeof(BigCardStateRecord) == 1752, "game-state record is 1752 bytes");
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_HandCounts, 832);
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_Hands, 848);
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_PatternNames, 1360);
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_RestCards, 1616);
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_RestCount, 1708);
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_BankerRun, 1712);
DOVI_BIG_RECORD_AT(BigCardStateRecord, m_LeaveFree, 1716);
static_assert(sizeof(BigCardTableRecord) == 1752 + 4 * 384, "the settlement fills 3288 bytes");
static_assert(sizeof(BigCardRequest) == 88, "request record is 88 bytes");
DOVI_BIG_RECORD_AT(BigCardRequest, m_Own, 24);
DOVI_BIG_RECORD_AT(BigCardRequest, m_Words36, 36);
DOVI_BIG_RECORD_AT(BigCardRequest, m_Words48, 48);
DOVI_BIG_RECORD_AT(BigCardRequest, m_Combinations, 60);
DOVI_BIG_RECORD_AT(BigCardRequest, m_NoDiscardIndex, 68);
DOVI_BIG_RECORD_AT(BigCardRequest, m_TurnPasses, 72);

#undef DOVI_BIG_RECORD_AT
