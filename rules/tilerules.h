// The tile rules layer: the card rules base turned into a generic tile-game table. A wall cut by
// dice, 13 or 16 tiles a seat plus one for the banker, an optional wild card chosen by an
// indicator tile, replacement draws from the back of the wall; per seat five meld lists, a
// discard list and a flower list; the turn state and the response window after a discard; the
// checks of the players' requests and their application; the hu search with its fan rules; and
// the layer's parts of the table records.
//
// The constructor is the one place where the process-wide card model is installed.
//
// The game's own rules class derives from this one. Its virtual operations continue the card
// rules base's slots in the chain's order (the numbers in the comments); the hooks that do
// nothing here (the On...Applied hooks, ComputeWinScores, ComputeMeldScores, MarkClaimOptions,
// IsQuadRobbable) and the rating of a hu match (ScoreHuPattern, which rates every match 0, so
// that this layer alone finds no win) are where a game adds its own rules.
//
// The per-seat tables have four entries: the layer serves at most four chairs. Every chair that
// reaches an operation from a request is checked against the table, and a request that names a
// chair outside it is refused without a change.
#pragma once

#include "rules/cardrules.h"
#include "rules/hupatterns.h"

// State word bits of the tile layer (besides the table logic's).
enum : int32_t {
    kStateAfterChi = 0x20,
    kStateAfterPeng = 0x40,
    kStateAfterQuad = 0x80,            // a replacement draw is due
    kStateTurn = 0x100,                // the active chair may draw, discard, lay out, win
    kStateResponse = 0x400,            // the other seats may claim the last discard
    kStateBlocked = 0x1000000,         // every request check fails
    kStateRobExposed = 0x2000000,
    kStateRobAdded = 0x4000000,
    kStateRobOther = 0x8000000,
};

// Rule flags of the tile layer.
enum : uint32_t {
    kRuleWildIsNext = 0x2,             // the wild card is the tile after the indicator
    kRuleSixteen = 0x10,               // 16 tiles a seat
    kRuleNoChiOption = 0x100,
    kRuleNoDiscardHuOption = 0x200,
    kRuleRobExposedQuad = 0x1000,
    kRuleRobAddedQuad = 0x2000,
    kRuleWildRun = 0x20000,
    kRuleSeveralWinners = 0x40000,
    kRuleLiableSeat = 0x80000,
    kRuleSecondDice = 0x10000000,
};

// Operation mask bits (the claim checks' codes, and 8 for hu).
enum : int32_t { kOpPeng = 0x1, kOpQuad = 0x2, kOpChi = 0x4, kOpHu = 0x8, kOpFlower = 0x10 };

// CanQuad modes.
enum : int32_t { kQuadModeDiscard = 0x1, kQuadModeAdded = 0x2, kQuadModeConcealed = 0x4 };

// Per-seat flag: the seat is the one that may claim the last discard.
enum : int32_t { kSeatMayClaim = 0x20 };

// Card states the layer writes.
enum : int32_t {
    kCardPengOwn = 10, kCardPengClaimed = 30,
    kCardChiOwn = 14, kCardChiClaimed = 34,
    kCardQuadOwn = 12, kCardQuadClaimed = 32,
    kCardFlower = 16,
};

// End flags of the tile layer.
enum : int32_t {
    kEndWonOnDiscard = 0x1000000,
    kEndSelfDrawn = 0x2000000,
    kEndRobbedQuad = 0x4000000,
    kEndSeveralWinners = 0x10000000,
};

enum : int32_t { kHuResultCodeDone = 229100, kHuResultCodeNone = 10100 };

// The seats that could rob a quad: the request's words, then one word per seat (the hu test's
// result for a seat that can rob, left as it was for the others).
struct QuadRobbers {
    int32_t m_Requester;
    int32_t m_FromChair;
    CardId m_Card;
    int32_t m_QuadKind;
    int32_t m_Seats[kTileSeats];
};

// The construction parameters the tile layer adds to the card rules base's.
struct TileRulesParams {
    int32_t m_ResponseWait = 20;       // seconds the other seats have to answer a discard
    int32_t m_TileParam = 100;
    int32_t m_FanRules = 0;            // fan rule switches; also the allowed shapes
    int32_t m_FanRules2 = 0;
    CardModel m_Model = DefaultCardModel();  // installed process-wide by the constructor
};

class CTileRules : public CCardRules {
public:
    CTileRules(int32_t tableId, int32_t tableNumber, int32_t levelUnit, int32_t chairCount,
               uint32_t ruleFlags, int32_t reserved, int32_t chairAllowance,
               const CardRulesParams& cardParams, const TileRulesParams& tileParams);
    ~CTileRules() override;

    // Overrides of the table logic and the card rules base.
    void Reset(int32_t full) override;
    int32_t OnCardsDealt() override;
    int32_t RollDice() override;
    int32_t StartGame(int32_t* outChair, const TableStartParams& params) override;
    int32_t GetResultRecordSize() override;
    int32_t FillResultRecord(TableStateRecord* record, int32_t size, int32_t viewer,
                             int32_t hide) override;
    int32_t GetTableRecordSize() override;
    int32_t FillTableRecord(TableResultRecord* record, int32_t a, int32_t b) override;
    int32_t PickBanker() override;
    int32_t PickNextBanker(TableResultRecord* record, int32_t arg) override;
    int32_t SetPlayingState() override;
    int32_t ComputeScores(TableResultRecord* record, int32_t a, int32_t b, int32_t* amounts) override;
    int32_t IsWinner(TableResultRecord* record, int32_t a, int32_t b) override;
    // Adds the amounts times the score stake to the score changes, and times the silver stake
    // (when there is one) to the silver changes.
    int32_t ComputePayments(TableResultRecord* record, int32_t ignored, int32_t* base,
                            int32_t* bonus) override;
    int32_t GetEscapePenalty(int32_t value) override;
    int32_t FillAutoDiscard(DiscardRequest* request) override;
    int32_t GetWallStartPosition() override;
    int32_t GetIndicatorPosition() override;
    CardId GetWildCardId() override;
    int32_t GetFirstDealChair() override;
    int32_t GetLeadChair() override;
    int32_t GetHandSize() override;
    int32_t DealCards() override;
    // The discard: the first entry is the discarded card. Refused (0, nothing changes) when the
    // chair does not hold it; else the chair count.
    uint32_t TakeCardsFromHand(int32_t chair, const CardId* ids) override;
    int32_t IsWild(CardId id) override;
    int32_t GetCardClass(CardId id) override;
    int32_t GetCardValue(CardId id) override;
    int32_t OnCardThrown() override;
    int32_t PassTurn() override;
    int32_t IsWaitTimedOut(int32_t ignored) override;
    int32_t CanThrowCard(int32_t chair, const CardId* ids, int32_t a, int32_t b, CardId* out) override;

    // New virtual operations, in slot order.
    virtual int32_t FillStatusRecord(TileStatusRecord* record, int32_t ignored);   // 178
    virtual int32_t FillMeldRecord(TileMeldBlock* record, int32_t ignored);        // 179
    virtual int32_t GetNextBanker(const TableResultRecord* record);                // 180
    virtual int32_t UpdateBankerStreak(const TableResultRecord* record);           // 181
    virtual CardId GetNextTileId(CardId id);                                       // 182
    virtual int32_t CountWildsInHand(int32_t chair);                               // 183
    virtual int32_t IsFlower(CardId id);                                           // 184
    virtual int32_t EnterTurnState();                                              // 185
    virtual int32_t ReactivateChair();                                             // 186
    virtual int32_t EnterPengState();                                              // 187
    virtual int32_t ActivatePengChair(int32_t chair);                              // 188
    virtual int32_t EnterChiState();                                               // 189
    virtual int32_t ActivateChiChair(int32_t chair);                               // 190
    virtual int32_t EnterQuadState(int32_t chair);                                 // 191
    virtual int32_t ActivateQuadChair(int32_t chair);                              // 192
    virtual int32_t IsClaimTimeUp(int32_t ignored, int32_t* elapsed);              // 193
    virtual int32_t AreClaimsSettled(int32_t discarder);                           // 194
    // Draws the next tile of the wall's front for the chair; its position, or -1 when the wall
    // is exhausted (nothing is left to draw: tiles already taken and the indicator are passed).
    virtual int32_t DrawCard(int32_t chair);                                       // 195
    virtual int32_t BurnNextCard();                                                // 196
    virtual int32_t CanClaim(int32_t seat, int32_t discarder);                     // 197
    virtual int32_t IsNotBlocked(int32_t ignored);                                 // 198
    virtual int32_t CheckQuadRequestByKind(const OperationRequest* request);       // 199
    virtual int32_t IsAcceptingRequests(int32_t ignored);                          // 200
    virtual int32_t CheckPengRequest(const OperationRequest* request);             // 201
    virtual int32_t CheckChiRequest(const OperationRequest* request);              // 202
    virtual int32_t CheckQuadRequest(const OperationRequest* request);             // 203
    virtual int32_t CheckConcealedQuadRequest(const OperationRequest* request);    // 204
    virtual int32_t CheckAddedQuadRequest(const OperationRequest* request);        // 205
    virtual int32_t CheckFlowerRequest(const OperationRequest* request);           // 206
    virtual int32_t CheckPengWindow(const OperationRequest* request);              // 207
    virtual int32_t CheckChiWindow(const OperationRequest* request);               // 208
    virtual int32_t CheckQuadWindow(const OperationRequest* request);              // 209
    virtual int32_t CheckAddedQuadWindow(const OperationRequest* request);         // 210
    virtual int32_t CheckRequest(const OperationRequest* request);                 // 211
    virtual int32_t CheckRobExposedQuadHu(int32_t chair, int32_t from, CardId card); // 212
    virtual int32_t CheckRobAddedQuadHu(int32_t chair, int32_t from, CardId card); // 213
    virtual int32_t CheckDiscardHu(int32_t chair, int32_t from, CardId card);      // 214
    virtual int32_t CheckSelfDrawnHu(int32_t chair, int32_t from, CardId card);    // 215
    virtual int32_t MarkClaimOptions(int32_t a, int32_t b);                        // 216
    virtual int32_t Reserved217(int32_t a);                                        // 217
    virtual int32_t OpenRobQuadWindow(const OperationRequest* request);            // 218
    virtual int32_t Reserved219(int32_t a);                                        // 219
    virtual int32_t ApplyPeng(const OperationRequest* request);                    // 220
    virtual int32_t ApplyChi(const OperationRequest* request);                     // 221
    virtual int32_t ApplyQuad(const OperationRequest* request);                    // 222
    virtual int32_t ApplyConcealedQuad(const OperationRequest* request);           // 223
    virtual int32_t ApplyAddedQuad(const OperationRequest* request);               // 224
    virtual int32_t ApplyFlower(const OperationRequest* request);                  // 225
    virtual CardId DrawReplacement(int32_t chair);                                 // 226
    virtual CardId FindHeldFlower(int32_t chair);                                  // 227
    virtual CardId ReplaceFlower(int32_t chair, CardId flower);                    // 228
    virtual int32_t OnPengApplied(const OperationRequest* request);                // 229
    virtual int32_t OnChiApplied(const OperationRequest* request);                 // 230
    virtual int32_t OnQuadApplied(const OperationRequest* request);                // 231
    virtual int32_t OnConcealedQuadApplied(const OperationRequest* request);       // 232
    virtual int32_t OnAddedQuadApplied(const OperationRequest* request);           // 233
    virtual int32_t OnFlowerApplied(const OperationRequest* request);              // 234
    virtual int32_t ApplyResult(const OperationRequest* request);                  // 235
    virtual int32_t ApplyRobExposedQuadHu(int32_t chair, int32_t from, CardId card); // 236
    virtual int32_t ApplyRobAddedQuadHu(int32_t chair, int32_t from, CardId card); // 237
    virtual int32_t ApplyDiscardHu(int32_t chair, int32_t from, CardId card);      // 238
    virtual int32_t ApplySelfDrawnHu(int32_t chair, int32_t from, CardId card);    // 239
    virtual int32_t OnWildDiscarded(int32_t chair, CardId card);                   // 240
    virtual int32_t OnPlainDiscarded(int32_t chair, CardId card);                  // 241
    virtual int32_t IsWallExhausted(int32_t chair);                                // 242
    virtual int32_t IsBackWallExhausted(int32_t chair);                            // 243
    virtual int32_t IsQuadRobbable(int32_t chair);                                 // 244
    virtual int32_t GetOperationMask(int32_t seat, CardId card, HuResult* result,
                                     int32_t wanted);                              // 245
    virtual int32_t CanPeng(int32_t seat, CardId card);                            // 246
    virtual int32_t CanQuad(int32_t seat, CardId card, int32_t mode);              // 247
    virtual int32_t CanAddQuad(int32_t seat, CardId card);                         // 248
    virtual int32_t CanChi(int32_t seat, CardId card);                             // 249
    virtual int32_t CanFlower(int32_t seat, CardId card);                          // 250
    virtual int32_t GetHuMask(int32_t chair, CardId card);                         // 251
    virtual int32_t CheckBasicHu(int32_t chair, CardId card, HuResult* result, int32_t flag); // 252
    virtual int32_t CheckHuWithMeldFlags(int32_t chair, CardId card, HuResult* result,
                                         int32_t flag);                            // 253
    virtual int32_t SearchHuPatterns(int32_t chair, CardId card, HuResult* result,
                                     int32_t flag);                                // 254
    virtual int32_t EvaluateHuEntry(int32_t chair, CardId card, HuResult* result,
                                    int32_t flag);                                 // 255
    virtual int32_t ScoreHuPattern(int32_t chair, CardId card, HuResult* candidate,
                                   int32_t flag);                                  // 256
    virtual int32_t UpdateEndFlags(int32_t ignored);                               // 257
    virtual int32_t GetHuResultCode(int32_t chair);                                // 258
    virtual int32_t ComputeWinScores(TableResultRecord* record, int32_t a, int32_t b,
                                     int32_t* amounts);                            // 259
    virtual int32_t ComputeBonusScores(TableResultRecord* record, int32_t a, int32_t b,
                                       int32_t* amounts);                          // 260
    virtual int32_t ComputeMeldScores(TableResultRecord* record, int32_t a, int32_t b,
                                      int32_t* amounts);                           // 261
    virtual int32_t BeginOperation();                                              // 262
    virtual int32_t ClearClaimOptions();                                           // 263
    virtual int32_t FindQuadRobbers(const OperationRequest* request, QuadRobbers* out); // 264
    virtual int32_t IsExistingPeng(int32_t chair, const CardId* ids, int32_t count); // 265
    virtual int32_t RemoveMeld(int32_t chair, const CardId* ids, int32_t count);   // 266
    virtual int32_t IsInAddedQuad(int32_t chair, const CardId* ids, int32_t count); // 267
    virtual int32_t IsSameIndex(CardId a, CardId b);                               // 268
    virtual int32_t FindDiscardIndex(const std::vector<CardId>& ids, CardId card); // 269
    virtual int32_t CountUsedClasses(const int32_t* counts);                       // 270
    virtual int32_t GetIndexClass(int32_t index, int32_t substitute);              // 271
    virtual int32_t CountGroupClasses(int32_t chair, CardId card, const HuResult* result,
                                      int32_t flag, int32_t substitute, int32_t* counts); // 272
    virtual int32_t CountMeldClasses(int32_t chair, int32_t substitute, int32_t* counts); // 273
    virtual int32_t HasMelds(int32_t chair);                                       // 274
    virtual int32_t AreMelds258(int32_t chair);                                    // 275
    virtual int32_t GetMeldShapeFlags(int32_t chair);                              // 276
    virtual int32_t FanRule1(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 277
    virtual int32_t FanRule2(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 278
    virtual int32_t FanRule3(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 279
    virtual int32_t FanRule4(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 280
    virtual int32_t FanRule5(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 281
    virtual int32_t FanRule6(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 282
    virtual int32_t FanRule7(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 283
    virtual int32_t FanRule8(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 284
    virtual int32_t FanRule9(int32_t chair, CardId card, HuResult* result, int32_t flag);  // 285
    virtual int32_t FanRule10(int32_t chair, CardId card, HuResult* result, int32_t flag); // 286
    virtual int32_t FanRule11(int32_t chair, CardId card, HuResult* result, int32_t flag); // 287
    virtual int32_t FanRule12(int32_t chair, CardId card, HuResult* result, int32_t flag); // 288
    virtual int32_t FanRule13(int32_t chair, CardId card, HuResult* result, int32_t flag); // 289
    virtual int32_t FanRule14(int32_t chair, CardId card, HuResult* result, int32_t flag); // 290
    virtual int32_t FanRule15(int32_t chair, CardId card, HuResult* result, int32_t flag); // 291
    virtual int32_t FanRule16(int32_t chair, CardId card, HuResult* result, int32_t flag); // 292
    virtual int32_t FanRule17(int32_t chair, CardId card, HuResult* result, int32_t flag); // 293

    // -- without virtual slots ----------------------------------------------------------------------
    const MeldArray& GetMelds(int32_t kind, int32_t seat) const;
    const std::vector<CardId>& GetDiscards(int32_t seat) const;
    const std::vector<CardId>& GetFlowers(int32_t seat) const;
    int32_t GetClaimMask(int32_t seat) const { return IsSeat(seat) ? m_ClaimMask[seat] : 0; }
    int32_t GetSeatFlags(int32_t seat) const { return IsSeat(seat) ? m_SeatFlags[seat] : 0; }
    int32_t GetHuScore(int32_t seat) const { return IsSeat(seat) ? m_HuScore[seat] : 0; }
    const HuResult* GetHuResult(int32_t seat) const { return IsSeat(seat) ? &m_HuResults[seat] : nullptr; }
    int32_t GetDrawCount(int32_t seat) const { return IsSeat(seat) ? m_DrawCount[seat] : 0; }
    CardId GetWild2() const { return m_Wild2; }
    int32_t GetFrontTaken() const { return m_FrontTaken; }
    int32_t GetBackTaken() const { return m_BackTaken; }
    int32_t GetDrawPos() const { return m_DrawPos; }
    int32_t GetBankerStreak() const { return m_BankerStreak; }
    int32_t GetQuadChain() const { return m_QuadChain; }
    int32_t GetLoser() const { return m_Loser; }
    int32_t GetFirstWinner() const { return m_FirstWinner; }
    int32_t GetWinnerCount() const { return m_WinnerCount; }
    CardId GetWinningCard() const { return m_WinningCard; }
    int32_t GetFanRules() const { return m_FanRules; }

protected:
    // A chair of the table (the constructor keeps the chair count within the per-seat tables);
    // the named form logs a refused index.
    bool IsSeat(int32_t chair) const { return ChairOk(chair) && chair < kTileSeats; }
    bool CheckSeat(int32_t chair, const char* where) const { return CheckChair(chair, where) && chair < kTileSeats; }
    bool IsBlocked() const { return (m_State & kStateBlocked) != 0; }
    bool IsWildRunOn() const;
    // Still within the response time counted from the tick (the last throw or the rob window).
    bool IsResponseRunning(uint32_t from) const;
    bool IsDiscardedBy(int32_t chair, CardId card);
    // The seat's count table for the hu tests: a drawn winning card (flag 0x2) counted out once.
    void WorkingTable(int32_t chair, CardId card, int32_t flag, int32_t* table);
    // Whether the tile at a position can be drawn: in the wall and not the indicator.
    bool IsDrawable(int32_t position) const;
    // The status record's fields except the banker's hu mark (offset 60), for a class that
    // fills its own status record.
    void FillStatusFields(TileStatusRecord* record);
    void AppendMeld(int32_t kind, int32_t chair, CardId c1, CardId c2, CardId c3, CardId c4,
                    int32_t from);
    void RemoveDiscard(int32_t chair, CardId card);
    // Sets a card's state unless it is -1 (no card).
    void SetStateOf(CardId id, int32_t state);
    bool IsSpecialShape(const HuResult* result) const;
    // Fan rules 10 and 11: wild cards in play and exactly `count` of them in the seat's table.
    int32_t WildCountRule(int32_t chair, HuResult* result, int32_t count, int32_t bit);
    int32_t HandCount(int32_t chair) const;

    int32_t m_ResponseWait;
    int32_t m_TileParam;
    int32_t m_FanRules;
    int32_t m_FanRules2;
    int32_t m_TileReserved[2];
    int32_t m_AnyChairFlag;
    int32_t m_BankerStreak;
    CardId m_Wild2;
    int32_t m_FrontTaken;
    int32_t m_BackTaken;
    int32_t m_DrawPos;
    int32_t m_ClaimMask[kTileSeats];
    int32_t m_SeatFlags[kTileSeats];
    CardId m_RobCard;
    int32_t m_RobMaker;
    int32_t m_RobFrom;
    int32_t m_WildDiscards[kTileSeats];
    int32_t m_WildStreakSeat;
    int32_t m_WildStreakCount;
    int32_t m_QuadChain;
    uint32_t m_RobWindowTick;
    MeldArray m_Melds[kMeldKinds][kTileSeats];
    std::vector<CardId> m_Discards[kTileSeats];
    std::vector<CardId> m_Flowers[kTileSeats];
    int32_t m_PengFrom[kTileSeats][kTileSeats];    // [from][taker]
    int32_t m_ChiFrom[kTileSeats][kTileSeats];
    int32_t m_QuadFrom[kTileSeats][kTileSeats];
    int32_t m_DrawCount[kTileSeats];
    int32_t m_HuScore[kTileSeats];
    HuResult m_HuResults[kTileSeats];
    int32_t m_Loser;
    int32_t m_FirstWinner;
    int32_t m_WinnerCount;
    CardId m_WinningCard;
};
