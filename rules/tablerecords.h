// The fixed-layout records of the rules classes: what the server's rules fill and send, what the
// client's data store keeps, what the requests that the rules read look like.
//
// Every record is an array of little-endian signed 32-bit words (level titles and texts are byte
// fields inside it) at fixed offsets; these structs are those layouts, checked field by field
// below, so that the rules that fill a record, the referee that sends it and the client that
// reads it share one definition. Each class of the rules chain fills its base's part of a record
// and appends its own, so a derived record begins with its base's record:
//
//   table logic        TableStateRecord (444)     TableResultRecord (560)
//   card rules base    CardRulesSnapshot (5764)   the result record + 20 bytes (580)
//   tile rules layer   TileSnapshotRecord (10716) TileSettlementRecord (832)
//                      TileStatusRecord (164), TileMeldBlock (4624)
//
// The records hold no pointers, so their sizes are the same in both builds. Readers of bytes
// that came from elsewhere copy them into one of these structs (memcpy) rather than casting an
// unaligned buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/meldrecord.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the records are little-endian words, stored as the host's own");

enum {
    kTableMaxChairs = 8,        // per-chair arrays of the table logic
    kTileSeats = 4,             // per-seat arrays of the tile layer
    kLevelTitleBytes = 16,      // a level title in a record: up to 15 bytes and the zero
    kChairListTitleBytes = 32,  // a level title in the chair list
};

// -- the table logic ---------------------------------------------------------------------------------

// The state of a table (the table logic's part of every snapshot).
struct TableStateRecord {
    int32_t m_TableNumber;               // 0
    int32_t m_LevelUnit;                 // 4
    int32_t m_ChairCount;                // 8
    int32_t m_RuleFlags;                 // 12
    int32_t m_ChairAllowance;            // 16
    int32_t m_LayerWords[8];             // 20: a per-chair word kept for the layers above
    int32_t m_ChairOptions[8];           // 52
    int32_t m_AllHave2;                  // 84: every chair's option word has 0x2
    int32_t m_AllHave4;                  // 88: ... 0x4 (silver settlement)
    int32_t m_AllHave4000;               // 92: ... 0x4000
    int32_t m_SilverBase;                // 96
    int32_t m_MinSilver;                 // 100
    int32_t m_FeeRate;                   // 104
    int32_t m_EscapeLossCap;             // 108
    int32_t m_EscapeShare;               // 112: percent
    int32_t m_Zero116;                   // 116
    int32_t m_BoutNumber;                // 120
    int32_t m_GamesCounter;              // 124
    int32_t m_CurrentChair;              // 128: the banker
    int32_t m_Teams[8];                  // 132
    int32_t m_Dice[4];                   // 164: first pair, second pair
    int32_t m_State;                     // 180
    int32_t m_ActiveChair;               // 184
    int32_t m_ThinkTotals[8];            // 188: milliseconds
    int32_t m_ChairWordsA[8];            // 220: per-chair words of the layers above
    int32_t m_ChairWordsB[8];            // 252
    int32_t m_ChairFlags[8];             // 284
    int32_t m_ScoreStake;                // 316
    int32_t m_SilverStake;               // 320
    int32_t m_EndMode;                   // 324
    int32_t m_ScoreUnitsA[8];            // 328
    int32_t m_ScoreUnitsB[8];            // 360: units won (+) or lost (-) this game
    int32_t m_AllowanceCounters[8];      // 392
    int32_t m_ThinkElapsed;              // 424: ms since the active chair's think time began
    int32_t m_LastResultFlags;           // 428
    int32_t m_HasMarkedChair;            // 432
    int32_t m_Unused436[2];              // 436
};

// The result of a game: the settlement of scores and silver.
struct TableResultRecord {
    int32_t m_EndMode;                   // 0: end flags (0x2 a drawn game, ...)
    int32_t m_ResultFlags;               // 4
    int32_t m_ChairCount;                // 8
    int32_t m_GamesCounter;              // 12
    int32_t m_CurrentChair;              // 16
    int32_t m_Teams[8];                  // 20
    int32_t m_Winner;                    // 52
    int32_t m_Amounts[8];                // 56: the per-chair amounts of the scoring hooks
    int32_t m_ScoreUnitsA[8];            // 88
    int32_t m_ScoreUnitsB[8];            // 120
    int32_t m_ScoreStake;                // 152
    int32_t m_SilverStake;               // 156
    int32_t m_ScoresBefore[8];           // 160
    int32_t m_SilverBefore[8];           // 192
    int32_t m_ScoreResults[8];           // 224: score stake x units
    int32_t m_SilverResults[8];          // 256: units x silver stake
    int32_t m_ScoreChanges[8];           // 288
    int32_t m_SilverChanges[8];          // 320
    int32_t m_Fees[8];                   // 352 (mode 7: the reserved part)
    int32_t m_NewLevels[8];              // 384
    char m_LevelTitles[8][kLevelTitleBytes];  // 416
    int32_t m_NextSilverStake;           // 544
    int32_t m_Unused548[3];              // 548
};

// The settlement list that the owner of the table passes on: a header and one entry per chair.
struct SettlementListHeader {
    int32_t m_ChairCount;                // 0
    int32_t m_TableId;                   // 4
    int32_t m_CallerValue;               // 8
    int32_t m_Unused12;                  // 12
    int32_t m_Flags;                     // 16: 0x1 not every chair plays for silver, 0x2 big win
    int32_t m_Unused20;                  // 20
    uint32_t m_ResetTick;                // 24: tick of the last game-state reset
    int32_t m_Unused28[2];               // 28
};
enum : int32_t { kSettleNotAllSilver = 0x1, kSettleBigWin = 0x2 };

struct SettlementEntry {
    int32_t m_UserId;                    // 0
    int32_t m_TableId;                   // 4
    int32_t m_TableNumber;               // 8
    int32_t m_Chair;                     // 12
    int32_t m_CallerValue;               // 16
    int32_t m_ScoreStake;                // 20
    int32_t m_SilverStake;               // 24
    int32_t m_ScoreBefore;               // 28
    int32_t m_SilverBefore;              // 32
    int32_t m_Minutes;                   // 36
    int32_t m_Seconds;                   // 40
    int32_t m_One;                       // 44: 1
    int32_t m_Zero;                      // 48: 0
    int32_t m_Won;                       // 52
    int32_t m_Lost;                      // 56
    int32_t m_Even;                      // 60
    int32_t m_ScoreChange;               // 64
    int32_t m_SilverChange;              // 68
    int32_t m_NewLevel;                  // 72
    char m_LevelTitle[kLevelTitleBytes]; // 76
    int32_t m_Fee;                       // 92
    int32_t m_Unused96[5];               // 96
};

// The chair list (every chair seated and flagged): one entry of 13 words per chair.
struct ChairListEntry {
    int32_t m_UserId;
    int32_t m_Chair;
    int32_t m_Score;
    int32_t m_Silver;
    int32_t m_Level;
    char m_LevelTitle[kChairListTitleBytes];
};
struct ChairList {
    int32_t m_ChairCount;                // word 0
    int32_t m_Unused4[4];
    ChairListEntry m_Entries[kTableMaxChairs];  // from word 5
};

// -- the card rules base -----------------------------------------------------------------------------

// A bid: the chair, a pass flag (0 a bid), the value, four words left 0.
struct BidRecord {
    int32_t m_Chair;
    int32_t m_Pass;
    int32_t m_Value;
    int32_t m_Unused[4];
};
enum { kMaxBids = 32, kRestCardSlots = 32, kChairListSlots = 64 };

struct CardRulesSnapshot {
    TableStateRecord m_Table;            // 0
    int32_t m_DeckSize;                  // 444
    int32_t m_CopiesPerFace;             // 448
    int32_t m_MaxHand;                   // 452
    int32_t m_RestCount;                 // 456
    int32_t m_IndexRange;                // 460
    int32_t m_IndexBase;                 // 464
    int32_t m_SecondRange;               // 468
    int32_t m_ClassTable[16];            // 472
    int32_t m_ThrowWait;                 // 536
    int32_t m_ParamA;                    // 540
    int32_t m_ParamB;                    // 544
    int32_t m_BidTop;                    // 548
    int32_t m_BidBottom;                 // 552
    int32_t m_BaseBid;                   // 556
    int32_t m_FirstDealChair;            // 560
    int32_t m_LeadChair;                 // 564
    CardId m_RestCards[kRestCardSlots];  // 568: only for the banker, else -1
    CardId m_ChairCards[kTableMaxChairs][kChairListSlots];  // 696: only the viewer's own
    int32_t m_BidCount;                  // 2744
    BidRecord m_Bids[kMaxBids];          // 2748
    int32_t m_WinningBid;                // 3644
    int32_t m_WallStart;                 // 3648
    int32_t m_IndicatorPos;              // 3652
    CardId m_Wild1;                      // 3656
    int32_t m_Points;                    // 3660
    int32_t m_ReservedBlock[512];        // 3664
    int32_t m_ReservedBlock8[8];         // 5712
    int32_t m_ReservedWord;              // 5744
    int32_t m_Unused5748[4];             // 5748
};

// The card rules base's settlement record: the table logic's, then five words.
struct CardRulesSettlement {
    TableResultRecord m_Table;           // 0
    int32_t m_BoutIncrement;             // 560: added to the bout number at the end of a game
    int32_t m_Unused564[4];              // 564
};

// -- the tile rules layer ----------------------------------------------------------------------------

struct TileStatusRecord {
    int32_t m_ChairFlags[8];             // 0: the table logic's per-chair flag words
    int32_t m_GamesCounter;              // 32
    int32_t m_SilverStake;               // 36: the second stake multiplier
    int32_t m_ScoreStake;                // 40: the first stake multiplier
    int32_t m_CurrentChair;              // 44: the banker
    int32_t m_BankerStreak;              // 48
    int32_t m_ActiveChair;               // 52
    int32_t m_State;                     // 56
    int32_t m_BankerHu;                  // 60: 8 when the banker's dealt hand already wins
    int32_t m_FirstDealChair;            // 64
    int32_t m_LeadChair;                 // 68
    int32_t m_ThrowWait;                 // 72
    int32_t m_ParamA;                    // 76
    int32_t m_ParamB;                    // 80
    int32_t m_AllHave4;                  // 84
    int32_t m_AllHave4000;               // 88
    int32_t m_Dice[4];                   // 92
    int32_t m_AnyChairFlag;              // 108
    int32_t m_ChiAllowed;                // 112
    int32_t m_Rule20000000;              // 116
    int32_t m_Rule40000000;              // 120
    int32_t m_Rule80000000;              // 124
    int32_t m_WallStart;                 // 128
    int32_t m_IndicatorPos;              // 132
    CardId m_Wild1;                      // 136
    CardId m_Wild2;                      // 140
    CardId m_IndicatorCard;              // 144
    int32_t m_BackTaken;                 // 148
    int32_t m_DrawPos;                   // 152
    int32_t m_ResponseWait;              // 156
    int32_t m_RecordMark;                // 160: 2
};
enum { kTileRecordMark = 2 };

enum { kMeldBlockRecords = 6, kMeldBlockCards = 36, kMeldKinds = 5 };
// Kinds of the tile layer's meld lists.
enum : int32_t {
    kMeldPeng = 0,
    kMeldChi = 1,
    kMeldExposedQuad = 2,
    kMeldConcealedQuad = 3,
    kMeldAddedQuad = 4,
};

struct TileMeldArea {
    MeldRecord m_Records[kTileSeats][kMeldBlockRecords];
    int32_t m_Counts[kTileSeats];
};
struct TileMeldBlock {
    TileMeldArea m_Melds[kMeldKinds];    // 0: pengs, chis, exposed, concealed, added quads
    CardId m_Discards[kTileSeats][kMeldBlockCards];  // 3440
    int32_t m_DiscardCounts[kTileSeats]; // 4016
    CardId m_Flowers[kTileSeats][kMeldBlockCards];   // 4032
    int32_t m_FlowerCounts[kTileSeats];  // 4608
};

struct TileSnapshotRecord {
    CardRulesSnapshot m_Cards;           // 0
    int32_t m_ResponseWait;              // 5764
    int32_t m_TileParam;                 // 5768
    int32_t m_FanRules;                  // 5772
    int32_t m_FanRules2;                 // 5776
    int32_t m_Reserved[2];               // 5780
    int32_t m_AnyChairFlag;              // 5788
    int32_t m_BankerStreak;              // 5792
    CardId m_Wild2;                      // 5796
    int32_t m_FrontTaken;                // 5800
    int32_t m_BackTaken;                 // 5804
    int32_t m_DrawPos;                   // 5808
    int32_t m_ClaimMask[kTileSeats];     // 5812
    int32_t m_SeatFlags[kTileSeats];     // 5828
    CardId m_RobCard;                    // 5844
    int32_t m_RobMaker;                  // 5848
    int32_t m_RobFrom;                   // 5852
    int32_t m_WildDiscards[kTileSeats];  // 5856
    int32_t m_WildStreakSeat;            // 5872
    int32_t m_WildStreakCount;           // 5876
    int32_t m_QuadChain;                 // 5880
    int32_t m_PengFrom[kTileSeats][kTileSeats];  // 5884: [from][taker]
    int32_t m_ChiFrom[kTileSeats][kTileSeats];   // 5948
    int32_t m_QuadFrom[kTileSeats][kTileSeats];  // 6012
    TileMeldBlock m_MeldBlock;           // 6076
    int32_t m_Unused10700[4];            // 10700
};

struct TileSettlementRecord {
    CardRulesSettlement m_Cards;         // 0
    int32_t m_ExposedQuads[kTileSeats];  // 580
    int32_t m_ConcealedQuads[kTileSeats];  // 596
    int32_t m_AddedQuads[kTileSeats];    // 612
    int32_t m_Flowers[kTileSeats];       // 628
    int32_t m_HuScore[kTileSeats];       // 644
    int32_t m_Won[kTileSeats];           // 660
    int32_t m_Loser;                     // 676
    int32_t m_FirstWinner;               // 680
    CardId m_WinningCard;                // 684
    int32_t m_BankerStreak;              // 688
    int32_t m_NextBanker;                // 692
    int32_t m_LiableUserId;              // 696
    int32_t m_WinnerCount;               // 700
    int32_t m_Unused704[5];              // 704
    int32_t m_PlayerRecordCount;         // 724: the game's rules class writes it; 0 here
    int32_t m_Unused728[26];             // 728
};

// -- requests that the rules read ----------------------------------------------------------------------

// The four words that begin every game request, as the rules read them (the framework's own
// header of the same words is RequestHeader, framework/fwrequests.h: the rules lie below it).
struct PlayRequestHeader {
    int32_t m_UserId;
    int32_t m_Room;
    int32_t m_Table;
    int32_t m_Chair;                     // the requesting chair
};

// A play request as the checks and appliers read it (the leading words of the game's request
// records). A flower request carries its card at offset 16; a hu request its kind at 24 and, when
// robbing a quad, the quad's kind at 28; a bid its pass flag at 16 and value at 20.
struct OperationRequest {
    PlayRequestHeader m_Header;              // 0
    int32_t m_FromChair;                 // 16: where the card comes from
    CardId m_Card;                       // 20
    CardId m_Own[3];                     // 24: the requester's own cards
    int32_t m_QuadKind;                  // 36: 0x1 from a discard, 0x2 from the own hand

    int32_t Chair() const { return m_Header.m_Chair; }
    CardId FlowerCard() const { return m_FromChair; }
    int32_t HuKind() const { return m_Own[0]; }
    int32_t RobKind() const { return m_Own[1]; }
    int32_t BidPass() const { return m_FromChair; }
    int32_t BidValue() const { return m_Card; }
};
enum : int32_t { kQuadFromDiscard = 0x1, kQuadFromHand = 0x2 };
enum : int32_t { kRobExposedQuad = 0x1, kRobAddedQuad = 0x2 };

// The discard request record, with room for 64 card ids.
struct DiscardRequest {
    PlayRequestHeader m_Header;              // 0
    int32_t m_ActingFor;                 // 16
    int32_t m_OwnTable;                  // 20
    int32_t m_OwnChair;                  // 24
    int32_t m_OwnUserId;                 // 28
    char m_MachineId[32];                // 32
    int32_t m_Zero64[4];                 // 64
    int32_t m_OwnDiscard;                // 80
    int32_t m_Zero84[4];                 // 84
    int32_t m_CardCount;                 // 100
    CardId m_Cards[64];                  // 104
};

// -- layouts, checked ------------------------------------------------------------------------------------

#define DOVI_RECORD_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " at " #offset)

static_assert(sizeof(TableStateRecord) == 444, "table state record is 444 bytes");
DOVI_RECORD_AT(TableStateRecord, m_LayerWords, 20);
DOVI_RECORD_AT(TableStateRecord, m_ChairOptions, 52);
DOVI_RECORD_AT(TableStateRecord, m_AllHave2, 84);
DOVI_RECORD_AT(TableStateRecord, m_SilverBase, 96);
DOVI_RECORD_AT(TableStateRecord, m_EscapeShare, 112);
DOVI_RECORD_AT(TableStateRecord, m_BoutNumber, 120);
DOVI_RECORD_AT(TableStateRecord, m_Teams, 132);
DOVI_RECORD_AT(TableStateRecord, m_Dice, 164);
DOVI_RECORD_AT(TableStateRecord, m_State, 180);
DOVI_RECORD_AT(TableStateRecord, m_ThinkTotals, 188);
DOVI_RECORD_AT(TableStateRecord, m_ChairWordsA, 220);
DOVI_RECORD_AT(TableStateRecord, m_ChairWordsB, 252);
DOVI_RECORD_AT(TableStateRecord, m_ChairFlags, 284);
DOVI_RECORD_AT(TableStateRecord, m_ScoreStake, 316);
DOVI_RECORD_AT(TableStateRecord, m_EndMode, 324);
DOVI_RECORD_AT(TableStateRecord, m_ScoreUnitsA, 328);
DOVI_RECORD_AT(TableStateRecord, m_ScoreUnitsB, 360);
DOVI_RECORD_AT(TableStateRecord, m_AllowanceCounters, 392);
DOVI_RECORD_AT(TableStateRecord, m_ThinkElapsed, 424);
DOVI_RECORD_AT(TableStateRecord, m_HasMarkedChair, 432);

static_assert(sizeof(TableResultRecord) == 560, "table result record is 560 bytes");
DOVI_RECORD_AT(TableResultRecord, m_Teams, 20);
DOVI_RECORD_AT(TableResultRecord, m_Winner, 52);
DOVI_RECORD_AT(TableResultRecord, m_Amounts, 56);
DOVI_RECORD_AT(TableResultRecord, m_ScoreUnitsA, 88);
DOVI_RECORD_AT(TableResultRecord, m_ScoreUnitsB, 120);
DOVI_RECORD_AT(TableResultRecord, m_ScoreStake, 152);
DOVI_RECORD_AT(TableResultRecord, m_ScoresBefore, 160);
DOVI_RECORD_AT(TableResultRecord, m_SilverBefore, 192);
DOVI_RECORD_AT(TableResultRecord, m_ScoreResults, 224);
DOVI_RECORD_AT(TableResultRecord, m_SilverResults, 256);
DOVI_RECORD_AT(TableResultRecord, m_ScoreChanges, 288);
DOVI_RECORD_AT(TableResultRecord, m_SilverChanges, 320);
DOVI_RECORD_AT(TableResultRecord, m_Fees, 352);
DOVI_RECORD_AT(TableResultRecord, m_NewLevels, 384);
DOVI_RECORD_AT(TableResultRecord, m_LevelTitles, 416);
DOVI_RECORD_AT(TableResultRecord, m_NextSilverStake, 544);

static_assert(sizeof(SettlementListHeader) == 36, "settlement list header is 36 bytes");
DOVI_RECORD_AT(SettlementListHeader, m_Flags, 16);
DOVI_RECORD_AT(SettlementListHeader, m_ResetTick, 24);
static_assert(sizeof(SettlementEntry) == 116, "settlement entry is 116 bytes");
DOVI_RECORD_AT(SettlementEntry, m_Minutes, 36);
DOVI_RECORD_AT(SettlementEntry, m_Won, 52);
DOVI_RECORD_AT(SettlementEntry, m_ScoreChange, 64);
DOVI_RECORD_AT(SettlementEntry, m_NewLevel, 72);
DOVI_RECORD_AT(SettlementEntry, m_LevelTitle, 76);
DOVI_RECORD_AT(SettlementEntry, m_Fee, 92);
static_assert(sizeof(ChairListEntry) == 13 * 4, "chair list entry is 13 words");
DOVI_RECORD_AT(ChairList, m_Entries, 5 * 4);

static_assert(sizeof(BidRecord) == 28, "bid record is seven words");
static_assert(sizeof(CardRulesSnapshot) == 5764, "card rules snapshot is 5764 bytes");
DOVI_RECORD_AT(CardRulesSnapshot, m_DeckSize, 444);
DOVI_RECORD_AT(CardRulesSnapshot, m_SecondRange, 468);
DOVI_RECORD_AT(CardRulesSnapshot, m_ClassTable, 472);
DOVI_RECORD_AT(CardRulesSnapshot, m_ThrowWait, 536);
DOVI_RECORD_AT(CardRulesSnapshot, m_LeadChair, 564);
DOVI_RECORD_AT(CardRulesSnapshot, m_RestCards, 568);
DOVI_RECORD_AT(CardRulesSnapshot, m_ChairCards, 696);
DOVI_RECORD_AT(CardRulesSnapshot, m_BidCount, 2744);
DOVI_RECORD_AT(CardRulesSnapshot, m_Bids, 2748);
DOVI_RECORD_AT(CardRulesSnapshot, m_WinningBid, 3644);
DOVI_RECORD_AT(CardRulesSnapshot, m_Points, 3660);
DOVI_RECORD_AT(CardRulesSnapshot, m_ReservedBlock, 3664);
DOVI_RECORD_AT(CardRulesSnapshot, m_ReservedBlock8, 5712);
DOVI_RECORD_AT(CardRulesSnapshot, m_ReservedWord, 5744);
static_assert(sizeof(CardRulesSettlement) == 580, "card rules settlement is 580 bytes");
DOVI_RECORD_AT(CardRulesSettlement, m_BoutIncrement, 560);

static_assert(sizeof(TileStatusRecord) == 164, "tile status record is 164 bytes");
DOVI_RECORD_AT(TileStatusRecord, m_GamesCounter, 32);
DOVI_RECORD_AT(TileStatusRecord, m_BankerHu, 60);
DOVI_RECORD_AT(TileStatusRecord, m_AllHave4, 84);
DOVI_RECORD_AT(TileStatusRecord, m_Dice, 92);
DOVI_RECORD_AT(TileStatusRecord, m_AnyChairFlag, 108);
DOVI_RECORD_AT(TileStatusRecord, m_WallStart, 128);
DOVI_RECORD_AT(TileStatusRecord, m_IndicatorCard, 144);
DOVI_RECORD_AT(TileStatusRecord, m_RecordMark, 160);

static_assert(sizeof(TileMeldArea) == 688, "a meld area is 672 bytes and four counts");
static_assert(sizeof(TileMeldBlock) == 4624, "tile meld block is 4624 bytes");
DOVI_RECORD_AT(TileMeldBlock, m_Discards, 3440);
DOVI_RECORD_AT(TileMeldBlock, m_DiscardCounts, 4016);
DOVI_RECORD_AT(TileMeldBlock, m_Flowers, 4032);
DOVI_RECORD_AT(TileMeldBlock, m_FlowerCounts, 4608);

static_assert(sizeof(TileSnapshotRecord) == 10716, "tile snapshot is 10716 bytes");
DOVI_RECORD_AT(TileSnapshotRecord, m_ResponseWait, 5764);
DOVI_RECORD_AT(TileSnapshotRecord, m_DrawPos, 5808);
DOVI_RECORD_AT(TileSnapshotRecord, m_ClaimMask, 5812);
DOVI_RECORD_AT(TileSnapshotRecord, m_SeatFlags, 5828);
DOVI_RECORD_AT(TileSnapshotRecord, m_RobCard, 5844);
DOVI_RECORD_AT(TileSnapshotRecord, m_WildDiscards, 5856);
DOVI_RECORD_AT(TileSnapshotRecord, m_WildStreakSeat, 5872);
DOVI_RECORD_AT(TileSnapshotRecord, m_QuadChain, 5880);
DOVI_RECORD_AT(TileSnapshotRecord, m_PengFrom, 5884);
DOVI_RECORD_AT(TileSnapshotRecord, m_ChiFrom, 5948);
DOVI_RECORD_AT(TileSnapshotRecord, m_QuadFrom, 6012);
DOVI_RECORD_AT(TileSnapshotRecord, m_MeldBlock, 6076);
DOVI_RECORD_AT(TileSnapshotRecord, m_Unused10700, 10700);

static_assert(sizeof(TileSettlementRecord) == 832, "tile settlement record is 832 bytes");
DOVI_RECORD_AT(TileSettlementRecord, m_ExposedQuads, 580);
DOVI_RECORD_AT(TileSettlementRecord, m_Flowers, 628);
DOVI_RECORD_AT(TileSettlementRecord, m_HuScore, 644);
DOVI_RECORD_AT(TileSettlementRecord, m_Won, 660);
DOVI_RECORD_AT(TileSettlementRecord, m_Loser, 676);
DOVI_RECORD_AT(TileSettlementRecord, m_NextBanker, 692);
DOVI_RECORD_AT(TileSettlementRecord, m_LiableUserId, 696);
DOVI_RECORD_AT(TileSettlementRecord, m_WinnerCount, 700);
DOVI_RECORD_AT(TileSettlementRecord, m_PlayerRecordCount, 724);

DOVI_RECORD_AT(OperationRequest, m_FromChair, 16);
DOVI_RECORD_AT(OperationRequest, m_Card, 20);
DOVI_RECORD_AT(OperationRequest, m_Own, 24);
DOVI_RECORD_AT(OperationRequest, m_QuadKind, 36);
static_assert(sizeof(DiscardRequest) == 104 + 64 * 4, "discard request with 64 ids");
DOVI_RECORD_AT(DiscardRequest, m_OwnDiscard, 80);
DOVI_RECORD_AT(DiscardRequest, m_CardCount, 100);
DOVI_RECORD_AT(DiscardRequest, m_Cards, 104);

#undef DOVI_RECORD_AT
