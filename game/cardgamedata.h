// The game's data store: what the server sends about the table, kept as its records (the
// game-start block, the game-state block and four player records, 4916 bytes in one piece, laid
// out in game/gamedata_layout.h), plus the client's own card-view permission.
//
// The blocks arrive whole with the enter and state replies (copied from the start of the store,
// GetBuffer), the round fields with the round-start record (211040, SetStartData) and the state
// block with the player records in the round-end record (211080, SetStateData). Records are
// checked against their length before anything is copied; the reading operations never index
// outside the store (chairs outside 0..3 read 0 or an empty hand).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/gamedata_layout.h"

class CCardGameData {
public:
    CCardGameData();
    virtual ~CCardGameData();

    // The round-start record (at least 368 bytes) into the start block's round fields; false
    // (nothing changed, logged) for a shorter record.
    virtual bool SetStartData(const uint8_t* record, size_t length);
    // The round-end record: the state block (1752 bytes), then as many player records as its
    // word 724 announces, at most four and at most as many as the record holds; then the
    // zhongzhuang count into the start block. False (nothing changed, logged) for a record shorter
    // than the state block.
    virtual bool SetStateData(const uint8_t* record, size_t length);
    virtual GameStartBlock* GetStartBlock() { return &m_Blocks.m_Start; }
    virtual BigCardMeldBlock* GetMeldBlock() { return &m_Blocks.m_Start.m_MeldBlock; }
    virtual GameStateBlock* GetStateBlock() { return &m_Blocks.m_State; }
    // Copies the 32 ids of this client's hand; the number before the first -1.
    virtual int32_t GetOwnHand(CardId out[32]);
    // The same for a chair's hand shown at the settlement (state block).
    virtual int32_t GetChairHand(int32_t chair, CardId out[32]);
    virtual int32_t GetHandCount(int32_t chair);
    virtual void Spare() {}
    virtual int32_t GetBanker() { return m_Blocks.m_Start.m_Status.m_Tile.m_CurrentChair; }
    virtual int32_t GetBankerDealCount() { return m_Blocks.m_Start.m_Status.m_Tile.m_BankerStreak; }
    virtual void SetCurrentChair(int32_t chair) { m_Blocks.m_Start.m_Status.m_Tile.m_ActiveChair = chair; }
    virtual int32_t GetCurrentChair() { return m_Blocks.m_Start.m_Status.m_Tile.m_ActiveChair; }
    virtual int32_t GetRoundNumber() { return m_Blocks.m_Start.m_Status.m_Tile.m_GamesCounter; }
    virtual int32_t GetBaseSilver() { return m_Blocks.m_Start.m_Status.m_Tile.m_SilverStake; }
    virtual int32_t GetBaseScore() { return m_Blocks.m_Start.m_Status.m_Tile.m_ScoreStake; }
    virtual void SetBanker(int32_t chair) { m_Blocks.m_Start.m_Status.m_Tile.m_CurrentChair = chair; }
    virtual int32_t IsForcedExitBarred() { return m_Blocks.m_Start.m_Status.m_Tile.m_AllHave4000; }
    virtual int32_t IsRoundRunning() { return (GetGameFlags() & kGameFlagRunning) ? 1 : 0; }
    virtual int32_t IsDrawnRound() { return (EndMode() & kGameEndDrawn) ? 1 : 0; }
    virtual int32_t IsWinOnDiscard() { return (EndMode() & kGameEndOnPlayedCard) ? 1 : 0; }
    // Zeroes the three blocks (not the view permission).
    virtual void Clear();
    virtual int32_t GetGameFlags() { return m_Blocks.m_Start.m_Status.m_Tile.m_State; }
    virtual void SetGameFlags(int32_t flags) { m_Blocks.m_Start.m_Status.m_Tile.m_State = flags; }
    virtual int32_t GetDecisionSeconds() { return m_Blocks.m_Start.m_Status.m_Tile.m_ThrowWait; }
    virtual int32_t GetReportSeconds() { return m_Blocks.m_Start.m_Status.m_Tile.m_ResponseWait; }
    virtual int32_t GetRecordMark() { return m_Blocks.m_Start.m_Status.m_Tile.m_RecordMark; }
    virtual int32_t GetBoutNumber() { return m_Blocks.m_Start.m_Status.m_BoutNumber; }

    int32_t GetWinningChair() { return m_Blocks.m_State.m_Settlement.m_FirstWinner; }
    // The leave requests a chair has made (0 for a chair outside the table); the client counts
    // its own when it sends one.
    int32_t GetLeaveRequestCount(int32_t chair) const;
    void AddOwnLeaveRequest(int32_t chair);

    // The whole store as the enter and state replies fill it.
    void* GetBuffer() { return &m_Blocks; }
    static constexpr int32_t kBufferSize = sizeof(GameDataBlocks);
    GameDataBlocks& Blocks() { return m_Blocks; }
    const GameDataBlocks& Blocks() const { return m_Blocks; }
    GamePlayerRecord* GetPlayerRecord(int32_t chair);

    int32_t m_ViewPermission;

private:
    int32_t EndMode() { return m_Blocks.m_State.m_Settlement.m_Cards.m_Table.m_EndMode; }

    GameDataBlocks m_Blocks;
};
