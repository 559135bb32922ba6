// The game's data store as the server sends it and the client keeps it: the game-start block
// (1628 bytes), the game-state block (1752 bytes) and four player records (384 bytes each), 4916
// bytes in one piece, plus the round-start record that refreshes the start block's round fields.
//
// The server's rules fill these blocks (rules/bigcardrecords.h); the store is those records, so
// the client and the server share one definition. This header names the fields the client reads
// and checks each of them at its offset. Copy received bytes into these structs (memcpy); never
// cast an unaligned buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/bigcardrecords.h"

using GameStartBlock = BigCardStartRecord;     // 1628: the table's status, melds, hand, scores
using RoundStartRecord = BigCardDealRecord;    // code 211040: 368 bytes read (384 sent)
using GameStateBlock = BigCardStateRecord;     // 1752: the settlement and the table's end state
using GamePlayerRecord = BigCardPlayerResult;  // 384: a chair's hu result

enum { kGameChairs = 4, kRoundStartReadBytes = 368 };

// The whole store in the order the enter reply and the state reply carry it.
struct GameDataBlocks {
    GameStartBlock m_Start;                   // 0
    GameStateBlock m_State;                   // 1628
    GamePlayerRecord m_Players[kGameChairs];  // 3380
};

// The game flags word (start offset 56, the rules' state word): the bits the client reads.
enum : int32_t {
    kGameFlagRunning = 0x1,    // a round is running
    kGameFlagDiscard = 0x100,  // the current chair must play a card
    kGameFlagClaims = 0x400,   // a card is in play and the chairs decide on claims
    kGameFlagOpened = 0x2000,  // the play choice is made: the decisions of play, not the opening's
};

// The end-mode word of the state block (its offset 0).
enum : int32_t { kGameEndDrawn = 0x2, kGameEndOnPlayedCard = 0x100000 };

// Where the round-start record goes in the start block (everything else keeps its value).
struct RoundStartCopy {
    int32_t from, to, size;
};
inline constexpr RoundStartCopy kRoundStartCopies[] = {
    {0, 0, 196},       // the status record
    {196, 1356, 16},   // cards in hand per chair
    {212, 1372, 128},  // the receiving client's hand
    {340, 1500, 4},    // the card turned up at the deal
    {344, 1504, 16},   // per chair the deal flags (0x8000: hu at once)
    {360, 1604, 4},    // the zhongzhuang count
};
// The round-start record's leave-free flag (offset 364) is handed to the scene, not stored.

#define DOVI_STORE_AT(type, field, offset, what)                                                                       \
    static_assert(offsetof(type, field) == (offset), #type ": " what " at " #offset)

static_assert(sizeof(GameStartBlock) == 1628, "game-start block is 1628 bytes");
static_assert(sizeof(GameStateBlock) == 1752, "game-state block is 1752 bytes");
static_assert(sizeof(GamePlayerRecord) == 384, "player record is 384 bytes");
static_assert(sizeof(GameDataBlocks) == 4916, "the store is 4916 bytes");
static_assert(sizeof(RoundStartRecord) >= kRoundStartReadBytes, "the round-start record holds what is read");

// Game-start block, as the client names its fields.
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_GamesCounter, 32, "round number");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_SilverStake, 36, "base silver");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_ScoreStake, 40, "base score");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_CurrentChair, 44, "banker chair");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_BankerStreak, 48, "banker's deal count");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_ActiveChair, 52, "current chair");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_State, 56, "game flags");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_ThrowWait, 72, "seconds per decision");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_AllHave4000, 88, "forced exit barred");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_ResponseWait, 156, "seconds of the report decision");
DOVI_STORE_AT(GameStartBlock, m_Status.m_Tile.m_RecordMark, 160, "record mark");
DOVI_STORE_AT(GameStartBlock, m_Status.m_BoutNumber, 164, "bout number");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock, 196, "meld block");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock.m_MeldCounts, 756, "meld counts");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock.m_Shown, 772, "shown cards");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock.m_ShownCounts, 1284, "shown-card counts");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock.m_InPlayChair, 1300, "chair of the card in play");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock.m_InPlayCard, 1304, "card in play");
DOVI_STORE_AT(GameStartBlock, m_MeldBlock.m_ClaimMasks, 1308, "claim-option masks");
DOVI_STORE_AT(GameStartBlock, m_HandCounts, 1356, "cards in each hand");
DOVI_STORE_AT(GameStartBlock, m_Hand, 1372, "this client's hand");
DOVI_STORE_AT(GameStartBlock, m_DealCard, 1500, "card turned up at the deal");
DOVI_STORE_AT(GameStartBlock, m_DealFlags, 1504, "deal flags");
DOVI_STORE_AT(GameStartBlock, m_BigMelds, 1520, "big melds");
DOVI_STORE_AT(GameStartBlock, m_MeldPoints, 1536, "meld points");
DOVI_STORE_AT(GameStartBlock, m_LastScores, 1552, "latest round's amounts");
DOVI_STORE_AT(GameStartBlock, m_TotalScores, 1568, "sum of the amounts");
DOVI_STORE_AT(GameStartBlock, m_LeaveRequests, 1584, "leave requests");
DOVI_STORE_AT(GameStartBlock, m_Word1600, 1600, "value for the current seat on resumption");
DOVI_STORE_AT(GameStartBlock, m_BankerRun, 1604, "zhongzhuang count");
DOVI_STORE_AT(GameStartBlock, m_LeaveFree, 1608, "leave-free flag");

// Round-start record.
DOVI_STORE_AT(RoundStartRecord, m_HandCounts, 196, "cards in hand per chair");
DOVI_STORE_AT(RoundStartRecord, m_Hand, 212, "the receiving client's hand");
DOVI_STORE_AT(RoundStartRecord, m_DealCard, 340, "card turned up at the deal");
DOVI_STORE_AT(RoundStartRecord, m_NaturalHu, 344, "deal flags");
DOVI_STORE_AT(RoundStartRecord, m_BankerRun, 360, "zhongzhuang count");
DOVI_STORE_AT(RoundStartRecord, m_LeaveFree, 364, "leave-free flag");

// Game-state block: its first 560 bytes are the table's settlement record.
DOVI_STORE_AT(GameStateBlock, m_Settlement.m_Cards.m_Table.m_EndMode, 0, "end mode");
DOVI_STORE_AT(GameStateBlock, m_Settlement.m_Cards.m_Table.m_SilverChanges, 320, "silver changes");
DOVI_STORE_AT(GameStateBlock, m_Settlement.m_Won, 660, "winners by chair");
DOVI_STORE_AT(GameStateBlock, m_Settlement.m_Loser, 676, "chair that let the win");
DOVI_STORE_AT(GameStateBlock, m_Settlement.m_FirstWinner, 680, "winning chair");
DOVI_STORE_AT(GameStateBlock, m_Settlement.m_PlayerRecordCount, 724, "player records that follow");
DOVI_STORE_AT(GameStateBlock, m_HandCounts, 832, "cards in hand per chair");
DOVI_STORE_AT(GameStateBlock, m_Hands, 848, "every chair's hand");
DOVI_STORE_AT(GameStateBlock, m_PatternNames, 1360, "hu pattern names");
DOVI_STORE_AT(GameStateBlock, m_RestCards, 1616, "cards left in the stock");
DOVI_STORE_AT(GameStateBlock, m_RestCount, 1708, "number of cards left");
DOVI_STORE_AT(GameStateBlock, m_BankerRun, 1712, "zhongzhuang count");
DOVI_STORE_AT(GameStateBlock, m_LeaveFree, 1716, "leave-free flag");

// Player record: the meld entries the settlement display reads are the hu groups (kind at +4 of a
// 28-byte entry from offset 8, i.e. offset 12 + 28 k), and the pattern words at 236 to 296.
DOVI_STORE_AT(GamePlayerRecord, m_Groups, 12, "first meld entry's kind");
DOVI_STORE_AT(GamePlayerRecord, m_Scores, 236, "hu-pattern words");

DOVI_STORE_AT(GameDataBlocks, m_State, 1628, "game-state block");
DOVI_STORE_AT(GameDataBlocks, m_Players, 3380, "player records");

#undef DOVI_STORE_AT
