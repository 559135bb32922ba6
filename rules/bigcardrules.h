// The game's own rules: the last class of the rules chain, the tile rules layer turned into this
// 80-card game for four chairs. 14 cards a chair and one more for the banker; every card that
// comes into the open (turned up from the wall by the chair whose turn it is, or played from a
// hand) is offered to the table; the melds chi, peng, sao, kan, ti, pao and long move points
// between the chairs at once; a hand wins (hu) when its free cards split into triplets and
// combinations with at most one pair, or in one of four special hands; the winner is paid by the
// chair that played the winning card or by all.
//
// The class knows nothing of windows, sockets or threads: a server drives it through its virtual
// operations, in the order it chooses (the referee of the testbed writes its order down). Checks
// change nothing and answer 0 for anything not allowed; appliers trust the check that passed
// before them, but every chair they index by is checked once more.
//
// Construction installs the 80-card model (the tile layer's constructor does it); the default
// constructor builds the game's table with the values the client's one object uses.
//
// New virtual operations follow the tile layer's slots, in their order (numbers in the comments).
// The operations the game adds without a slot of its own are plain members at the end.
#pragma once

#include <string>

#include "rules/bigcardrecords.h"
#include "rules/tilerules.h"

// The order of ids of a deck shuffled for the game: every id 0 .. n + extra - 1 once, drawn from
// a generator seeded with the rules clock's seconds plus 1000 x the seed key (so that two tables
// started in the same second with the same key deal alike). Returns 1.
int32_t GenerateShuffledIds(std::vector<CardId>& ids, int32_t n, int32_t seedKey, int32_t extra);

class CBigCardRules : public CTileRules {
public:
    // The game's table: table id -1, table number -1, level unit 1, four chairs, no rule flags,
    // chair allowance 3, and GameCardParams / GameTileParams.
    CBigCardRules();
    CBigCardRules(int32_t tableId, int32_t tableNumber, int32_t levelUnit, int32_t chairCount,
                  uint32_t ruleFlags, int32_t reserved, int32_t chairAllowance,
                  const CardRulesParams& cardParams, const TileRulesParams& tileParams);
    ~CBigCardRules() override;

    // 80 cards, 4 copies, 32 cards a hand at most, indexes 0..20 in tens, 25 s to play a card, no
    // bidding; 20 s to answer a shown card, the game's card model.
    static CardRulesParams GameCardParams();
    static TileRulesParams GameTileParams();

    // -- overrides, in slot order
    // ------------------------------------------------------------------
    void Reset(int32_t full) override;
    void ResetGameState() override;
    int32_t PrepareGame() override;
    // Marks the first chair (from the banker, in turn order) whose dealt hand wins as it stands.
    int32_t OnCardsDealt() override;
    int32_t GetStartRecordSize() override;
    // The game-start record (BigCardStartRecord) for a viewer; `size` bytes are cleared first and
    // nothing more is written when size is short of the record (0).
    int32_t FillStartRecord(void* record, int32_t size, int32_t viewer, int32_t hide) override;
    int32_t GetPlayerRecordSize() override;
    // The deal record (BigCardDealRecord) of a chair, cleared to `size` first.
    int32_t FillPlayerRecord(void* record, int32_t size, int32_t chair, int32_t hide) override;
    int32_t GetTableRecordSize() override;
    // The game-state record and the four player results (BigCardTableRecord), then the layers
    // below. The record must arrive cleared (SettleGame clears it).
    int32_t FillTableRecord(TableResultRecord* record, int32_t a, int32_t b) override;
    int32_t CanLeaveFreely() override;
    int32_t AdvanceBoutNumber(TableResultRecord* record, int32_t arg) override;
    int32_t PickBanker() override;
    int32_t ComputeScores(TableResultRecord* record, int32_t a, int32_t b,
                          int32_t* amounts) override;
    int32_t IsWinner(TableResultRecord* record, int32_t a, int32_t b) override;
    int32_t IsLeavingPenalised(int32_t a, int32_t b) override;
    int32_t GetTimedOutChair(int32_t chair, int32_t seconds) override;
    int32_t GetEscapePenalty(int32_t value) override;
    // The table logic's settlement, then the last and total scores from its silver changes.
    int32_t SettleGame(TableResultRecord* record, int32_t a, int32_t b, int32_t discard,
                       const LevelTitleMap* titles) override;
    int32_t FillAutoDiscard(DiscardRequest* request) override;
    int32_t GetWallStartPosition() override;
    int32_t GetBankerForNextGame(TableResultRecord* record, int32_t arg) override;
    int32_t ShuffleDeck() override;
    int32_t GetHandSize() override;
    int32_t DealCards() override;
    int32_t CheckDeckCounts() override;
    // The play of one card (the list's first): refused (0, nothing changes) unless the chair
    // holds it; else the card is shown to the table and the chair count is returned.
    uint32_t TakeCardsFromHand(int32_t chair, const CardId* ids) override;
    int32_t GetCardClass(CardId id) override;
    int32_t GetCardValue(CardId id) override;
    int32_t IsWaitTimedOut(int32_t ignored) override;
    int32_t CanThrowCard(int32_t chair, const CardId* ids, int32_t a, int32_t b,
                         CardId* out) override;
    // The tile layer's status fields without offset 60 (the game's 196-byte form is
    // FillGameStatusRecord).
    int32_t FillStatusRecord(TileStatusRecord* record, int32_t ignored) override;
    // The game's meld block (BigCardMeldBlock) at the start of the tile layer's block, the rest
    // of which is cleared.
    int32_t FillMeldRecord(TileMeldBlock* record, int32_t ignored) override;
    int32_t GetNextBanker(const TableResultRecord* record) override;
    int32_t EnterTurnState() override;
    int32_t ReactivateChair() override;
    int32_t IsClaimTimeUp(int32_t ignored, int32_t* elapsed) override;
    int32_t AreClaimsSettled(int32_t ignored) override;
    // Turns up the next wall card for the chair: its deck position, or -1 when the wall is empty.
    // The card lies open (state -3); it is not counted in the chair's hand.
    int32_t DrawCard(int32_t chair) override;
    int32_t CanClaim(int32_t seat, int32_t shower) override;
    int32_t CheckPengRequest(const OperationRequest* request) override;
    int32_t CheckChiRequest(const OperationRequest* request) override;
    int32_t CheckQuadRequest(const OperationRequest* request) override;
    int32_t CheckAddedQuadRequest(const OperationRequest* request) override;
    int32_t CheckPengWindow(const OperationRequest* request) override;
    int32_t CheckChiWindow(const OperationRequest* request) override;
    int32_t CheckQuadWindow(const OperationRequest* request) override;
    int32_t CheckAddedQuadWindow(const OperationRequest* request) override;
    // A hu request: the requesting chair (for a natural hand the seat named at 16) must hold the
    // win, found by the game's own search.
    int32_t CheckRequest(const OperationRequest* request) override;
    // A seat passes on the card in the open: 1 when the claims on it are decided.
    int32_t MarkClaimOptions(int32_t seat, int32_t shower) override;
    int32_t ApplyPeng(const OperationRequest* request) override;
    int32_t ApplyQuad(const OperationRequest* request) override;
    int32_t ApplyAddedQuad(const OperationRequest* request) override;
    int32_t ApplyFlower(const OperationRequest* request) override;
    int32_t OnPengApplied(const OperationRequest* request) override;
    int32_t OnQuadApplied(const OperationRequest* request) override;
    // A hu request applied: 1 when the requesting chair wins (the outcome is written), else 0
    // and every hu result as it was.
    int32_t ApplyResult(const OperationRequest* request) override;
    int32_t UpdateEndFlags(int32_t ignored) override;
    int32_t GetOperationMask(int32_t seat, CardId card, HuResult* result, int32_t wanted) override;
    int32_t CanPeng(int32_t seat, CardId card) override;
    int32_t CanQuad(int32_t seat, CardId card, int32_t mode) override;
    int32_t CanChi(int32_t seat, CardId card) override;
    int32_t GetHuMask(int32_t chair, CardId card) override;
    int32_t EvaluateHuEntry(int32_t chair, CardId card, HuResult* result, int32_t flag) override;
    int32_t ComputeBonusScores(TableResultRecord* record, int32_t a, int32_t b,
                               int32_t* amounts) override;
    int32_t ComputeMeldScores(TableResultRecord* record, int32_t a, int32_t b,
                              int32_t* amounts) override;
    int32_t BeginOperation() override;
    int32_t FindQuadRobbers(const OperationRequest* request, QuadRobbers* out) override;
    int32_t RemoveMeld(int32_t chair, const CardId* ids, int32_t count) override;
    int32_t FanRule16(int32_t chair, CardId card, HuResult* result, int32_t flag) override;
    int32_t FanRule17(int32_t chair, CardId card, HuResult* result, int32_t flag) override;

    // -- new virtual operations, in slot order
    // -------------------------------------------------------
    virtual int32_t GetStakeMultiplier();  // 294
    virtual int32_t FillPlayerResultRecord(int32_t chair, BigCardPlayerResult* record,
                                           const HuResult* result);  // 295
    virtual int32_t CountType8Units(const HuResult* result);         // 296
    virtual int32_t TestHu(int32_t seat, CardId card, HuResult* scratch, int32_t flags,
                           int32_t ignored);  // 297
    virtual int32_t GetHuFlag(int32_t seat, CardId card, HuResult* scratch, int32_t flags,
                              int32_t ignored);  // 298
    // The score of the seat's best win with the card (-1: none), 0 when it does not win.
    virtual int32_t EvaluateHu(int32_t seat, CardId card, HuResult* result, int32_t flags,
                               int32_t ignored);  // 299
    virtual int32_t ScoreHu(int32_t seat, CardId card, HuResult* result, int32_t flags,
                            int32_t ignored);                                         // 300
    virtual int32_t CountMeldPoints(int32_t chair, int32_t a, int32_t b, int32_t c);  // 301
    virtual int32_t IsGameMessageSubCode(int32_t code);                               // 302
    virtual int32_t IsTurnLongOverdue();                                              // 303
    virtual int32_t ScoreHuSelf(int32_t seat, int32_t ignored);                       // 304
    virtual int32_t ScoreHuClaimed(int32_t seat, int32_t ignored);                    // 305
    // The chair's turned-up card is shown to the table: options, answers, claims.
    virtual int32_t OfferCardToSeats(int32_t chair, CardId card);                     // 306
    virtual int32_t CheckChiRequestFull(const BigCardRequest* request);               // 307
    virtual int32_t CheckChiAgainstOthers(const OperationRequest* request);           // 308
    virtual int32_t ApplyChiCombinations(const BigCardRequest* request);              // 309
    virtual int32_t ApplyMeldType16(CardId card, int32_t chair);                      // 310
    virtual int32_t ApplyMeldType64(CardId card, int32_t chair);                      // 311
    virtual int32_t ApplyMeldType32(CardId card, int32_t chair);                      // 312
    virtual int32_t ApplyMeldType80000(CardId card, int32_t chair);                   // 313
    virtual int32_t ExtendMeldToFour(int32_t meldIndex, int32_t chair, CardId card);  // 314
    // Points of the meld (then it is appended to the chair's game melds): the maker's gain.
    virtual int32_t AddMeld(int32_t chair, const MeldRecord& record);  // 315
    // The melds the chair's own turned-up card makes at once (sao, ti): 1 when one was made.
    virtual int32_t ApplyDrawnCardMelds(int32_t chair, CardId card);                  // 316
    virtual int32_t BuildCardRecords(const CardId* hands, const CardId* rest);        // 317
    virtual int32_t SortCardIds(CardId* ids, int32_t count);                          // 318
    virtual int32_t ReservedOperation1();                                             // 319
    virtual int32_t SumUnitScores(const HuResult* result, int32_t n);                 // 320
    virtual int32_t GetSeatCountTable(int32_t chair, int32_t* out, int32_t flags);    // 321
    virtual int32_t CollectMeldUnits(int32_t seat, HuResult* result, int32_t flags);  // 322
    virtual int32_t ReservedOperation2();                                             // 323
    virtual int32_t MatchHuPattern(const HuGroup* a, const HuGroup* b);               // 324
    virtual int32_t GetClaimPriority(int32_t seat, int32_t shower, int32_t mask);     // 325
    virtual int32_t FindBestHuCard(int32_t seat, HuResult* out);                      // 326
    virtual int32_t FindHuSplit(const int32_t* table, CardId card, CardId wild1, CardId wild2,
                                uint32_t ruleFlags, int32_t fanBits, HuResult* out, int32_t flags,
                                int32_t seat, int32_t ignored);  // 327
    virtual int32_t SearchHuUnits(int32_t* table, HuResult* out, int32_t* best, int32_t pairTaken,
                                  int32_t seat, CardId card, const HuResult* current, int32_t flags,
                                  int32_t target, int32_t* depth);  // 328
    virtual int32_t IsGameNotBlocked();                             // 329
    virtual int32_t GetEmptyResultCode();                           // 330

    // -- without virtual slots
    // ------------------------------------------------------------------------- The settings file
    // PrepareGame reads (sections leastbout, throwwait, pgchwait; the key is the table id). Empty:
    // the defaults.
    void SetSettingsFile(const std::string& path) { m_SettingsFile = path; }
    const std::string& GetSettingsFile() const { return m_SettingsFile; }
    // The 196-byte status record of the game's records.
    int32_t FillGameStatusRecord(BigCardStatusRecord* record);
    // The game's meld block.
    int32_t FillGameMeldBlock(BigCardMeldBlock* record);
    // A hu request's wait: 1 (and the request's priority registered) while a seat that could
    // claim the card before it has not answered; 0 go ahead.
    int32_t CheckHuWindow(const OperationRequest* request);
    // The request record as the last applier completed it (the claim notices carry it).
    const BigCardRequest& GetAppliedRequest() const { return m_Applied; }

    int32_t IsCardOpen(int32_t seat, CardId card, int32_t kind, int32_t limit) const;
    int32_t CollectRestCards(CardId* out);
    int32_t ListCardsOwnedBy(int32_t chair, CardId* out, int32_t length);
    int32_t ClassifyHuCard(int32_t seat, CardId card, const HuResult* result);
    int32_t IsEarthlyHu(int32_t seat, CardId card, HuResult* result, int32_t flags);
    void AddHuUnit(HuResult* result, int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
    static void InitMeldRecord(MeldRecord* record);
    void AddMeldPoints(int32_t chair, int32_t points, int32_t from);
    // The chair's other cards of the card's index (any state), -1 in empty places.
    int32_t FindOtherCardsOfIndex(CardId* out, CardId card, int32_t chair);
    int32_t CountFourCardMelds(int32_t chair);
    int32_t HasLooseCards(int32_t chair);
    CardId FindHeldCardOfIndex(int32_t chair, int32_t index);

    const MeldArray& GetGameMelds(int32_t seat) const;
    int32_t GetMeldPoints(int32_t seat) const { return IsSeat(seat) ? m_MeldPoints[seat] : 0; }
    const CardId* GetLastMeldCards() const { return m_LastMeldCards; }
    int32_t GetRegisteredPriority(int32_t seat) const
    {
        return IsSeat(seat) ? m_ClaimPriority[seat] : 0;
    }
    int32_t HasAnswered(int32_t seat) const { return IsSeat(seat) ? m_Answered[seat] : 1; }
    CardId GetShownCard() const { return m_ShownCard; }
    int32_t GetShownBy() const { return m_ShownBy; }
    // No-take, no-chi and level of the seat for a card index.
    const int32_t* GetDeadCard(int32_t seat, int32_t index) const;
    int32_t GetNaturalHu(int32_t seat) const { return IsSeat(seat) ? m_NaturalHu[seat] : 0; }
    int32_t GetSeatStake(int32_t seat) const { return IsSeat(seat) ? m_SeatStake[seat] : 0; }
    int32_t GetLastScore(int32_t seat) const { return IsSeat(seat) ? m_LastScores[seat] : 0; }
    int32_t GetTotalScore(int32_t seat) const { return IsSeat(seat) ? m_TotalScores[seat] : 0; }
    int32_t GetBankerRun() const { return m_BankerRun; }
    int32_t GetLeastBout() const { return m_LeastBout; }
    int32_t GetFedBy(int32_t seat, int32_t k) const;
    int32_t GetTargetScore() const { return m_TargetScore; }
    int32_t GetLastDrawPosition() const { return m_LastDrawPos; }
    int32_t GetResponseWait() const { return m_ResponseWait; }
    int32_t GetThrowWait() const { return m_ThrowWait; }
    int32_t GetIndexOf(CardId id) { return GetIndexOfCard(id); }
    // The hu pattern names (32 entries of 16 bytes; 15 to 31 empty).
    static const char* HuPatternName(int32_t pattern);

protected:
    // The leave flag of the records: 0 while a minimum of games is set and `before` says the game
    // counter has not passed it (the game-start record compares "not above", the game-state
    // record "below").
    int32_t LeaveFlag(bool strictlyBelow) const;
    void ClearPerTable();
    bool IsCardId(CardId id) const { return id >= 0 && id < m_DeckSize; }
    int32_t* DeadCard(int32_t seat, CardId card);
    // The meld of the chair's list 0 with the index that a card in `state` can grow (a turned-up
    // card grows a peng, sao or kan; a played one a sao or kan): its place in list 0, or -1.
    int32_t FindGrowableMeld(int32_t chair, int32_t index, int32_t state);
    // The chair's held cards of an index, at most `max`, -1 in the remaining places.
    int32_t HeldCardsOfIndex(int32_t chair, int32_t index, CardId* out, int32_t max);
    // Appends the record to the tile layer's list and the game's melds, with its points.
    void FileMeld(int32_t kind, int32_t chair, const MeldRecord& record);
    // The maker plays a card next.
    void MakerPlays(int32_t chair);
    // The maker plays no card: the response window, the next chair in turn active.
    void TurnPasses(int32_t chair);
    void RememberRequestCard(const OperationRequest* request);
    // The seat's claim value against the shown card: its registered priority, or its mask's.
    int32_t ClaimValue(int32_t seat, int32_t shower);
    // The common step of the claim windows: 1 (wait) or 0 (go ahead).
    int32_t Window(const OperationRequest* request, int32_t own, int32_t registered,
                   bool skipRequester, bool skipShower, bool maskOnly);
    // Whether the request names the card in the open and the chair that showed it.
    bool NamesShownCard(const OperationRequest* request) const;
    // The hu kind ApplyResult evaluates a request with.
    int32_t HuRequestFlags(const OperationRequest* request);
    // Adds the chair's melds as groups of its result (list-0 melds of an index the result
    // already has a pao group of are left out).
    void AddMeldGroups(int32_t chair, HuResult* result);
    // The five-blessings rule of ScoreHu (pattern 7), on for a seat only when its flag is set.
    int32_t m_FiveBlessings[kBigSeats];

    // One hu search: what stays the same from level to level, and the groups taken so far.
    struct HuSearch;
    int32_t SearchHuLevel(HuSearch& s, int32_t pairTaken);
    int32_t ScoreHuSplit(HuSearch& s);
    bool PaoPossible(HuSearch& s);

    int32_t m_MeldPoints[kBigSeats];
    CardId m_LastMeldCards[4];
    MeldArray m_GameMelds[kBigSeats];
    int32_t m_ClaimPriority[kBigSeats];
    int32_t m_Answered[kBigSeats];
    CardId m_ShownCard;
    int32_t m_ShownBy;
    int32_t m_DeadCards[kBigSeats][kBigIndexes][3];
    int32_t m_NaturalHu[kBigSeats];
    int32_t m_SeatStake[kBigSeats];
    int32_t m_LastScores[kBigSeats];
    int32_t m_TotalScores[kBigSeats];
    int32_t m_LeaveRequests[kBigSeats];
    int32_t m_BankerRun;
    int32_t m_LeastBout;
    int32_t m_FedBy[kBigSeats][4];
    int32_t m_TargetScore;
    int32_t m_LastDrawPos;  // the deck position of the last card turned up, -1 none
    std::string m_SettingsFile;
    BigCardRequest m_Applied;
};
