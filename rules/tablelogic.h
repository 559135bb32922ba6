// The table logic: the root of the rules chain (table logic, card rules base, tile rules layer,
// the game's own rules). One game table independent of any card game: the chairs and the players
// on them, the lookers-on of each chair, the configuration and rule flags, the state word of the
// running game with its ticks, the active chair and each chair's think time, teams, dice and the
// banker, the start checks of a game, the end of a game, the settlement of scores and silver, and
// the table's records (tablerecords.h).
//
// Extension is by virtual operations; they are declared in the order of the chain's slots (the
// numbers in the comments), and each layer above appends its own after these. The layers above
// override many; an override that extends a base operation calls the base by name.
//
// Every chair index that reaches an operation is checked against the chair count, so a bad index
// from a request or a record is refused (a log line) instead of touching another chair's data.
// Ticks and seconds come from the rules clock (tableutil.h), chance from its seeded generator.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "rules/tablerecords.h"
#include "rules/tableutil.h"

// A player or looker-on of the table, created by the owner of the table and owned by the table's
// user map once inserted.
class TableUser {
public:
    TableUser() = default;
    explicit TableUser(int32_t userId) : m_UserId(userId) {}
    virtual ~TableUser();

    int32_t m_UserId = 0;
    int32_t m_Word1 = 0;        // two words the rules only use to seed the shuffle
    int32_t m_Word2 = 0;
    int32_t m_LookerFlag = 0;   // 0 a player, else a looker-on
    int32_t m_Score = 0;
    int32_t m_Silver = 0;       // the deposit the player brings
    int32_t m_Level = 0;
    int32_t m_MinutesPlayed = 0;
    int32_t m_GamesCounter = 0;
    int32_t m_Word9 = 0;
    int32_t m_Extra = 0;
};

// The arguments of a game's start.
struct TableStartParams {
    int32_t m_SilverBase = 0;
    int32_t m_MinSilver = 0;
    int32_t m_FeeRate = 0;            // per hundred won, settlement mode 6
    int32_t m_EscapeLossCap = 0;
    int32_t m_EscapeShare = 0;        // percent
    int32_t m_BigWinThreshold = 0;
    int32_t m_SettleMode = 0;         // 0, 1, 6 or 7
    int32_t m_Reserve = 0;            // mode 7: the reserve; mode 1: the table fee
    int32_t m_StakeCap = 0;
    int32_t m_DurationLimit = 0;      // seconds
    int32_t m_ScoreBase = 0;
    int32_t m_MinScore = 0;
    int32_t m_MaxScore = 0;
    int32_t m_PlayerGamesLimit = 0;
    int32_t m_TableGamesLimit = 0;
};

// Results of the start check.
enum : int32_t {
    kStartOk = 1,
    kStartEmptyChair = -10010,
    kStartLowSilver = -10001,
    kStartLowScore = -10100,
    kStartHighScore = -10200,
    kStartPlayerGames = -10300,
    kStartTableGames = -10400,
};

// State word bits of the table logic (the layers above add theirs).
enum : int32_t {
    kStatePlaying = 0x1,
    kStateBidding = 0x2,
    kStateThrown = 0x100,
    kStateBusy = 0x200,
    kStateWaiting = 0x1000,
};

// End modes (the end flags' low bits).
enum : int32_t { kEndDraw = 0x2, kEndDecided = 0x4, kEndDecidedB = 0x8 };

// Chair option bits.
enum : int32_t {
    kOptionAll2 = 0x2,
    kOptionSilver = 0x4,
    kOptionAll4000 = 0x4000,
};

// Rule flags of the table logic.
enum : uint32_t {
    kRuleNoSilverStake = 0x400000,
    kRuleOwnCover = 0x4000000,
    kRuleBigWin = 0x2000000,
    kRuleOption100000 = 0x1000000,
};

class CTableLogic {
public:
    // table id, table number, level unit, chair count (1 to 8), rule flags, a reserved word,
    // chair allowance.
    CTableLogic(int32_t tableId, int32_t tableNumber, int32_t levelUnit, int32_t chairCount,
                uint32_t ruleFlags, int32_t reserved, int32_t chairAllowance);
    CTableLogic(const CTableLogic&) = delete;
    CTableLogic& operator=(const CTableLogic&) = delete;

    virtual ~CTableLogic();                                                      // 0
    virtual int32_t NoOp();                                                      // 1
    virtual void Reset(int32_t full);                                            // 2
    virtual void ResetFull();                                                    // 3
    virtual void ClearChair(int32_t chair);                                      // 4
    virtual void ResetGameState();                                               // 5
    virtual void RemoveLooker(int32_t userId, int32_t chair);                    // 6
    virtual void RemoveUserEverywhere(int32_t userId, int32_t deleteRecord);     // 7
    virtual int32_t TakePlayerOffChair(int32_t userId, int32_t deleteRecord);    // 8
    virtual int32_t IsPlayer(int32_t userId);                                    // 9
    virtual int32_t IsLooker(int32_t userId);                                    // 10
    virtual int32_t IsValidChair(int32_t chair);                                 // 11
    virtual TableUser* FindPlayer(int32_t userId);                               // 12
    virtual TableUser* FindLooker(int32_t userId);                               // 13
    virtual int32_t PrepareGame();                                               // 14
    virtual int32_t OnCardsDealt();                                              // 15
    virtual int32_t RollDice();                                                  // 16
    virtual int32_t StartGame(int32_t* outChair, const TableStartParams& params); // 17
    virtual int32_t EndGame(TableResultRecord* record, int32_t arg);             // 18
    virtual int32_t MarkChair(int32_t chair);                                    // 19
    virtual int32_t GetResultRecordSize();                                       // 20
    // Fills the state record; every byte of `size` is cleared first. 0 (nothing written beyond
    // the clearing) when size is smaller than GetResultRecordSize.
    virtual int32_t FillResultRecord(TableStateRecord* record, int32_t size, int32_t viewer,
                                     int32_t hide);                              // 21
    virtual int32_t GetStartRecordSize();                                        // 22
    virtual int32_t FillStartRecord(void* record, int32_t size, int32_t viewer,
                                    int32_t hide);                               // 23
    virtual int32_t GetPlayerRecordSize();                                       // 24
    virtual int32_t FillPlayerRecord(void* record, int32_t size, int32_t chair,
                                     int32_t hide);                              // 25
    virtual int32_t GetTableRecordSize();                                        // 26
    // Fills the result record (the settlement). The record must have GetTableRecordSize bytes.
    // Every field of the table logic's part is written except the two change columns, to which
    // the results are added (they arrive cleared, or holding changes a layer above decided).
    // 0 when the silver settlement was refused (it would have created silver; its changes and
    // fees are then 0), else 1.
    virtual int32_t FillTableRecord(TableResultRecord* record, int32_t a, int32_t b); // 27
    virtual int32_t GetResultFlagsA(TableResultRecord* record, int32_t a);       // 28
    virtual int32_t GetResultFlagsB(TableResultRecord* record, int32_t a);       // 29
    virtual int32_t CanLeaveFreely();                                            // 30
    virtual int32_t CountTeams();                                                // 31
    virtual int32_t CountTeamChairs(int32_t team);                               // 32
    virtual int32_t CountOtherTeamChairs(int32_t team);                          // 33
    virtual int32_t FindNextTeammate(int32_t chair, int32_t team);               // 34
    virtual int32_t FindNextOpponent(int32_t chair, int32_t team);               // 35
    virtual int32_t InitTeams();                                                 // 36
    virtual int32_t OnGameEnded(TableResultRecord* record, int32_t arg);         // 37
    virtual int32_t IsSameValue(int32_t a, int32_t b);                           // 38
    virtual int32_t StartBout();                                                 // 39
    virtual int32_t AdvanceBoutNumber(TableResultRecord* record, int32_t arg);   // 40
    virtual int32_t GetActiveChair();                                            // 41
    virtual int32_t SetActiveChair(int32_t chair);                               // 42
    virtual int32_t StampActivity();                                             // 43
    virtual int32_t PrevChairIndex(int32_t chair);                               // 44
    virtual int32_t NextChairIndex(int32_t chair);                               // 45
    virtual int32_t ActivateCurrentChair();                                      // 46
    virtual int32_t PickBanker();                                                // 47
    virtual int32_t PickNextBanker(TableResultRecord* record, int32_t arg);      // 48
    virtual int32_t GetRecordWord0(const TableResultRecord* record);             // 49
    virtual int32_t GetRecordWord1(const TableResultRecord* record);             // 50
    virtual int32_t SetStateFlags(int32_t bits);                                 // 51
    virtual int32_t ClearStateFlags(int32_t bits);                               // 52
    virtual int32_t SetStateWord(int32_t state);                                 // 53
    virtual int32_t SetPlayingState();                                           // 54
    virtual int32_t TouchState();                                                // 55
    virtual int32_t SetWaitFlag();                                               // 56
    virtual int32_t ClearWaitFlag();                                             // 57
    // Fills the per-chair amounts (the record's eight amount words, passed as `amounts`).
    virtual int32_t ComputeScores(TableResultRecord* record, int32_t a, int32_t b,
                                  int32_t* amounts);                             // 58
    // The base reads the first caller value as the chair the record is asked for.
    virtual int32_t IsWinner(TableResultRecord* record, int32_t a, int32_t b);   // 59
    virtual int32_t ReturnOneA();                                                // 60
    virtual int32_t ReturnOneB();                                                // 61
    virtual int32_t UseChairAllowance(int32_t chair);                            // 62
    virtual int32_t SetEndMode(int32_t flag);                                    // 63
    virtual int32_t SetDrawEnd();                                                // 64
    virtual int32_t ComputeScoreStake(int32_t base);                             // 65
    virtual int32_t ComputeSilverStake(int32_t base);                            // 66
    virtual int32_t GetLevel(int32_t value, int32_t unit);                       // 67
    virtual int32_t ComputeLevels(const int32_t* values, const int32_t* changes,
                                  int32_t* out);                                 // 68
    virtual int32_t GetLevelMultiplier(const int32_t* values, int32_t ignored);  // 69
    virtual int32_t GetDepositMultiplier(const int32_t* values, int32_t factor); // 70
    virtual int32_t FillLevelTitles(TableResultRecord* record, int32_t ignored,
                                    const LevelTitleMap* titles);                // 71
    virtual int32_t StoreSilverStake(TableResultRecord* record);                 // 72
    virtual int32_t SumOverChairs(const int32_t* words);                         // 73
    // Limits each loss to the chair's cover; what a limited loser does not pay is given back by
    // the winners in proportion to their wins, so the sum of the results does not change
    // (unless the winners have nothing left to give). Returns the sum of the results.
    virtual int32_t LimitLosses(const int32_t* available, int32_t* results);     // 74
    virtual int32_t TakeFees(int32_t* results, int32_t* fees);                   // 75
    virtual int32_t GetFeeCapPerHundred();                                       // 76
    virtual int32_t CheckNoMoneyCreated(int32_t* changes, int32_t* fees,
                                        int32_t feeTotal);                       // 77
    virtual int32_t ApplyResults(TableResultRecord* record);                     // 78
    virtual int32_t DiscardResults(TableResultRecord* record);                   // 79
    virtual int32_t BuildPlayerEntries(const TableResultRecord* record, int32_t ignored,
                                       SettlementEntry* entries);                // 80
    virtual int32_t GetGameDuration(int32_t* seconds, int32_t* minutes);         // 81
    virtual int32_t AccumulateChanges(TableResultRecord* record);                // 82
    virtual int32_t GetPairShare(int32_t chair, int32_t other, int32_t amount);  // 83
    virtual int32_t ComputeEscapeLoss(int32_t chair, int32_t units, int32_t* paid); // 84
    // 0 (and a log line) when the loser has no opponent to share among.
    virtual int32_t ShareAmongOpponents(int32_t asking, int32_t losing, int32_t amount); // 85
    virtual int32_t IsBigWin(const TableResultRecord* record);                   // 86
    virtual int32_t ComputePayments(TableResultRecord* record, int32_t ignored,
                                    int32_t* base, int32_t* bonus);              // 87
    virtual int32_t IsLeavingPenalised(int32_t a, int32_t b);                    // 88
    virtual int32_t IsWithinLeaveGrace(int32_t chair, int32_t seconds);          // 89
    virtual int32_t GetTimedOutChair(int32_t chair, int32_t seconds);            // 90
    virtual int32_t GetEscapePenalty(int32_t value);                             // 91
    virtual int32_t BuildChairList(ChairList* out, const LevelTitleMap* titles); // 92
    virtual int32_t TestOption100000();                                          // 93
    virtual int32_t IsNotAllSilver();                                            // 94
    virtual int32_t TestOption400();                                             // 95
    virtual int32_t TestOption80000();                                           // 96
    virtual int32_t TestOption200();                                             // 97
    virtual int32_t IsAnyChairMarked();                                          // 98
    virtual int32_t HasMarkedChair();                                            // 99
    virtual int32_t HasUsers();                                                  // 100
    virtual int32_t IsBeforeFirstGame();                                         // 101
    virtual int32_t ReturnOneC();                                                // 102
    // Clears the record (GetTableRecordSize bytes), fills it and applies it to the players, or
    // discards it with the discard flag. 0 when the settlement was refused: nothing is applied.
    virtual int32_t SettleGame(TableResultRecord* record, int32_t a, int32_t b, int32_t discard,
                               const LevelTitleMap* titles);                     // 103
    // Entries: one per chair (chair count entries).
    virtual int32_t BuildSettlementList(const TableResultRecord* record, int32_t a,
                                        int32_t ignored, int32_t b,
                                        SettlementListHeader* header,
                                        SettlementEntry* entries);               // 104
    virtual int32_t AddPlayedMinutes(const SettlementEntry* entries);            // 105
    // Applies a settlement list to the kept result record of the last settlement. 0 without a
    // kept record, or when the list does not match the table (chair count, seated users).
    virtual int32_t ReapplySettlement(const SettlementListHeader* header,
                                      const SettlementEntry* entries,
                                      const LevelTitleMap* titles);              // 106
    virtual int32_t GetUserExtra(int32_t userId);                                // 107
    virtual int32_t IsWithinSecondsOfStart(int32_t seconds);                     // 108

    // -- for the owner of the table (no virtual slots) ---------------------------------------------
    // Takes the record into the user map (replacing one with the same id); false for null.
    bool InsertUser(std::unique_ptr<TableUser> user);
    // Seats a user of the map on an empty valid chair; false otherwise.
    bool SeatPlayer(int32_t chair, int32_t userId);
    // Records a user of the map as a looker-on of a valid chair.
    bool AddLooker(int32_t chair, int32_t userId);
    // A record taken off the table without deletion, handed back to its owner (null when none).
    std::unique_ptr<TableUser> ReclaimUser(int32_t userId);
    TableUser* GetPlayer(int32_t chair) const;
    void SetChairOption(int32_t chair, int32_t option);
    void SetChairMark(int32_t chair, int32_t mark);
    void SetChairFlags(int32_t chair, int32_t flags);
    void SetChairTick(int32_t chair, uint32_t tick);
    void SetScoreUnits(int32_t chair, int32_t unitsA, int32_t unitsB);
    void SetGraceSwitch(int32_t on) { m_GraceSwitch = on; }
    std::mutex& GetLock() { return m_Lock; }

    int32_t GetChairCount() const { return m_ChairCount; }
    uint32_t GetRuleFlags() const { return m_RuleFlags; }
    int32_t GetState() const { return m_State; }
    int32_t GetCurrentChair() const { return m_CurrentChair; }
    int32_t GetGamesCounter() const { return m_GamesCounter; }
    int32_t GetBoutNumber() const { return m_BoutNumber; }
    int32_t GetEndMode() const { return m_EndMode; }
    int32_t GetThinkTotal(int32_t chair) const;
    int32_t GetTeam(int32_t chair) const;
    int32_t GetScoreStake() const { return m_ScoreStake; }
    int32_t GetSilverStake() const { return m_SilverStake; }
    const char* GetGameId() const { return m_GameId; }
    const int32_t* GetDice() const { return m_Dice; }
    // The record of the last settlement, kept until the next reset (null when none).
    const TableResultRecord* GetKeptResult() const;

protected:
    // True for 0 <= chair < chair count. The named form logs a refused index.
    bool ChairOk(int32_t chair) const { return chair >= 0 && chair < m_ChairCount; }
    bool CheckChair(int32_t chair, const char* where) const;
    bool IsSilverGame() const;
    // A tick of the rules clock; never 0, so that 0 can mean "not set".
    static uint32_t NowTick();
    // The level title (at most 15 bytes, cut on a character boundary) into a 16-byte field.
    static void CopyRecordTitle(const LevelTitleMap* titles, int32_t level, char* field);

    typedef std::unordered_map<int32_t, std::unique_ptr<TableUser>> UserMap;
    typedef std::unordered_map<int32_t, TableUser*> LookerMap;

    int32_t m_TableId;
    std::mutex m_Lock;
    int32_t m_TableNumber;
    int32_t m_LevelUnit;
    int32_t m_ChairCount;
    uint32_t m_RuleFlags;
    int32_t m_Reserved6;
    int32_t m_ChairAllowance;
    UserMap m_Users;
    std::vector<std::unique_ptr<TableUser>> m_Released;   // taken off without deletion
    LookerMap m_Lookers[kTableMaxChairs];
    TableUser* m_Players[kTableMaxChairs];
    int32_t m_LayerWords[kTableMaxChairs];       // kept for the layers above
    int32_t m_ChairOptions[kTableMaxChairs];
    int32_t m_ChairMarks[kTableMaxChairs];
    int32_t m_AllHave2, m_AllHave4, m_AllHave4000;
    int32_t m_GraceSwitch;                       // the four words of the layers above
    int32_t m_LayerFlags[3];
    // Start parameters.
    int32_t m_SilverBase, m_MinSilver, m_FeeRate, m_EscapeLossCap, m_EscapeShare;
    int32_t m_BigWinThreshold, m_SettleMode, m_Reserve, m_StakeCap, m_DurationLimit;
    int32_t m_MinScore, m_MaxScore;
    int32_t m_BoutNumber;
    int32_t m_GamesCounter;
    int32_t m_CurrentChair;                      // the banker
    int32_t m_Teams[kTableMaxChairs];
    int32_t m_LastResultFlags;
    uint32_t m_ChairTicks[kTableMaxChairs];
    char m_GameId[32];
    int32_t m_Dice[4];
    int32_t m_State;
    uint32_t m_StateTick;
    int32_t m_ActiveChair;
    uint32_t m_ActivityTick, m_ThinkStartTick, m_StartTick;
    int32_t m_ChairWordsX[kTableMaxChairs];      // for the layers above, in no record
    int32_t m_ThinkTotals[kTableMaxChairs];
    int32_t m_ChairWordsY[kTableMaxChairs];      // for the layers above, in no record
    int32_t m_ChairWordsA[kTableMaxChairs];      // for the layers above, in the state record
    int32_t m_ChairWordsB[kTableMaxChairs];
    int32_t m_ChairFlags[kTableMaxChairs];
    int32_t m_ScoreStake, m_SilverStake;
    int32_t m_EndMode;
    int32_t m_ScoreUnitsA[kTableMaxChairs];
    int32_t m_ScoreUnitsB[kTableMaxChairs];      // units won (+) or lost (-) this game
    int32_t m_AllowanceCounters[kTableMaxChairs];
    uint32_t m_ResetTick;
    std::unique_ptr<int32_t[]> m_KeptResult;     // the last settlement's record (words)
    int32_t m_KeptSize;
    int32_t m_KeptWordA, m_KeptWordB;
};
