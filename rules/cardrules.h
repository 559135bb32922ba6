// The card rules base: what a game dealt from a deck adds to the table logic. One record per card
// that knows its face, its place and its holder; a count table per chair; the shuffle; the deal
// from a cut; the cards left over; a turned card; a developer hook that replays a stored deal;
// card queries and moves; bidding, card points, time-outs and the base's part of the records.
//
// The base is generic: it deals one card at a time to each chair in turn and knows no melds. The
// tile rules layer replaces the deal and the card model operations, and the game's class replaces
// them again. Its virtual operations follow the table logic's slots in the chain's order.
//
// A card counts in a chair's table exactly while the chair holds it: every move of this class
// keeps the two in step, and a move of a card the chair does not hold is refused.
#pragma once

#include <string>
#include <vector>

#include "rules/cardmodel.h"
#include "rules/tablelogic.h"

// One card of the deck.
struct CardRecord {
    CardId m_Id;
    int32_t m_Class;          // the card's class and value when the deck was built
    int32_t m_Value;
    int32_t m_State;          // kCardInWall, kCardHeld, kCardPlayed, ...
    int32_t m_Owner;          // the chair that holds or held it, -1 none
    int32_t m_Word5;          // -1 when made
    int32_t m_Word6;          // 0 when made
};
static_assert(sizeof(CardRecord) == 28, "a card record is seven words");

enum : int32_t {
    kCardInWall = 0,
    kCardHeld = 1,
    kCardPlayed = -1,
    kCardPickedOut = -2,          // only in the working copies of PickHeldCards
    kCardNoRecord = -999999,  // GetCardState of an id no record has
};

// Rule flags of the bidding.
enum : uint32_t {
    kRuleBidOnce = 0x100000,  // the bidding ends after every chair has spoken once
    kRuleBidLowest = 0x200000,  // the lowest bid wins
};

// The construction parameters the card rules base adds to the table logic's seven.
struct CardRulesParams {
    int32_t m_DeckSize = 80;
    int32_t m_CopiesPerFace = 4;
    int32_t m_MaxHand = 32;
    int32_t m_RestCount = 0;
    int32_t m_IndexRange = 21;
    int32_t m_IndexBase = 10;
    int32_t m_SecondRange = 21;
    const int32_t* m_ClassTable = nullptr;  // 16 ints, copied when given
    int32_t m_ThrowWait = 25;
    int32_t m_ParamA = 0x7FFFFFFF;
    int32_t m_ParamB = 2;
    int32_t m_BidTop = 400;
    int32_t m_BidBottom = 0;
    int32_t m_BaseBid = 100;
};

enum { kHandListSlots = 64 };   // the card lists of the requests and moves

class CCardRules : public CTableLogic {
public:
    CCardRules(int32_t tableId, int32_t tableNumber, int32_t levelUnit, int32_t chairCount,
               uint32_t ruleFlags, int32_t reserved, int32_t chairAllowance,
               const CardRulesParams& params);
    ~CCardRules() override;

    // Overrides of the table logic.
    void Reset(int32_t full) override;
    int32_t PrepareGame() override;
    int32_t EndGame(TableResultRecord* record, int32_t arg) override;
    int32_t GetResultRecordSize() override;
    // The snapshot for a viewer: the rest cards only for the banker, the viewer's own held
    // cards unless hidden.
    int32_t FillResultRecord(TableStateRecord* record, int32_t size, int32_t viewer,
                             int32_t hide) override;
    int32_t GetTableRecordSize() override;
    int32_t FillTableRecord(TableResultRecord* record, int32_t a, int32_t b) override;
    int32_t AdvanceBoutNumber(TableResultRecord* record, int32_t arg) override;

    // New virtual operations, in slot order.
    virtual int32_t FillAutoDiscard(DiscardRequest* request);                     // 109
    virtual int32_t FormTeams();                                                  // 110
    virtual int32_t GetWallStartPosition();                                       // 111
    virtual int32_t GetIndicatorPosition();                                       // 112
    virtual CardId GetWildCardId();                                               // 113
    virtual int32_t GetFirstDealChair();                                          // 114
    virtual int32_t GetLeadChair();                                               // 115
    virtual int32_t GetBankerForNextGame(TableResultRecord* record, int32_t arg); // 116
    virtual int32_t GetLeadChairForNextGame(TableResultRecord* record, int32_t arg); // 117
    virtual int32_t IsStateFree();                                                // 118
    virtual int32_t FindNextChairWithCards(int32_t chair);                        // 119
    virtual int32_t ShuffleDeck();                                                // 120
    virtual int32_t BuildDeck(const CardId* ids, int32_t count);                  // 121
    // The developer deal hook on the deal file: replays a stored order, or stores this one.
    virtual int32_t SyncTestDeal(CardId* order);                                  // 122
    virtual int32_t SyncTestValue(const char* key, int32_t* value);               // 123
    virtual int32_t GetHandSize();                                                // 124
    virtual int32_t DealCards();                                                  // 125
    virtual int32_t CheckDeckCounts();                                            // 126
    virtual int32_t FindCardPosition(CardId id);                                  // 127
    virtual CardId GetCardIdAt(int32_t position);                                 // 128
    virtual int32_t CountChairCards(int32_t chair);                               // 129
    virtual int32_t IsCardHeldBy(int32_t chair, CardId id);                       // 130
    virtual int32_t ChairHoldsHand(int32_t chair, const CardId* list);            // 131
    virtual int32_t ChairHoldsCards(int32_t chair, const CardId* list, int32_t length); // 132
    virtual int32_t ListChairCards(int32_t chair, CardId* out, int32_t length);   // 133
    virtual CardId GetFirstChairCard(int32_t chair);                              // 134
    virtual int32_t GetCardOwner(CardId id);                                      // 135
    virtual int32_t GetCardState(CardId id);                                      // 136
    virtual int32_t SetCardState(CardId id, int32_t state);                       // 137
    virtual int32_t SetCardOwner(CardId id, int32_t chair);                       // 138
    virtual int32_t MoveCardToChair(CardId id, int32_t chair);                    // 139
    // Plays the listed cards (64 entries, -1 for none) out of the chair's hand. Refused as a whole
    // (0, nothing changes) when one of them is not held by the chair or is named twice; else the
    // tick of the throw.
    virtual uint32_t TakeCardsFromHand(int32_t chair, const CardId* ids);          // 140
    virtual int32_t UncountCard(int32_t chair, CardId id);                        // 141
    virtual int32_t CountCard(int32_t chair, CardId id);                          // 142
    virtual int32_t UncountCardAt(int32_t chair, int32_t position);               // 143
    virtual int32_t CountCardAt(int32_t chair, int32_t position);                 // 144
    virtual int32_t IsWild(CardId id);                                            // 145
    virtual int32_t CountCardsByIndex(const CardId* list, int32_t length, int32_t* table); // 146
    virtual int32_t FilterCardsByIndex(const int32_t* indexTable, const CardId* list, int32_t n,
                                       CardId* out);                              // 147
    virtual int32_t PickHeldCards(const int32_t* counts, CardId* out, int32_t chair); // 148
    virtual CardId TakeHeldCardOfIndex(std::vector<CardRecord>& deck, int32_t chair,
                                       int32_t index);                            // 149
    virtual CardId FindDeckCardOfIndex(int32_t index);                            // 150
    virtual int32_t GetIndexOfCard(CardId id);                                    // 151
    virtual int32_t CountNonZeroIndexes(const int32_t* table);                    // 152
    virtual int32_t CountNonZeroSecond(const int32_t* table);                     // 153
    virtual int32_t SumIndexCounts(const int32_t* table);                         // 154
    virtual int32_t SumSecondCounts(const int32_t* table);                        // 155
    virtual int32_t FirstNonZeroIndex(const int32_t* table);                      // 156
    virtual int32_t FirstNonZeroSecond(const int32_t* table);                     // 157
    virtual int32_t GetCardClass(CardId id);                                      // 158
    virtual int32_t GetCardValue(CardId id);                                      // 159
    virtual int32_t Reserved160(int32_t a, int32_t b);                            // 160
    virtual int32_t EqualsMasked(int32_t a, int32_t b, int32_t mask);             // 161
    virtual int32_t Reserved162(int32_t a, int32_t b, int32_t c);                 // 162
    virtual int32_t OnCardThrown();                                               // 163
    virtual int32_t PassTurn();                                                   // 164
    virtual int32_t Reserved165(int32_t a, int32_t b, int32_t c);                 // 165
    virtual int32_t Reserved166();                                                // 166
    virtual int32_t SumCardPoints(int32_t ignored, const CardId* ids, int32_t ignored2); // 167
    virtual int32_t Reserved168(int32_t a, int32_t b, int32_t c);                 // 168
    virtual int32_t AddCardPoints(int32_t ignored, const CardId* ids, int32_t ignored2); // 169
    virtual int32_t Reserved170(int32_t a, int32_t b, int32_t c);                 // 170
    virtual int32_t GetCardPoints(CardId id);                                     // 171
    virtual int32_t ClearEndFlags(int32_t a, int32_t b, int32_t c);               // 172
    // One bid (chair at 12, pass flag at 16, value at 20). 1 when taken; 0 for a bid of a chair
    // outside the table or beyond the 32 the table holds (nothing changes).
    virtual int32_t OnBid(const OperationRequest* bid, int32_t* done);            // 173
    virtual int32_t FinishBidding();                                              // 174
    virtual int32_t Reserved175(int32_t a);                                       // 175
    virtual int32_t IsWaitTimedOut(int32_t ignored);                              // 176
    virtual int32_t CanThrowCard(int32_t chair, const CardId* ids, int32_t a, int32_t b,
                                 CardId* out);                                    // 177

    // -- without virtual slots ----------------------------------------------------------------------
    // The deal file of the developer hook ("test.ini" beside the program unless set).
    void SetTestDealFile(const std::string& path) { m_TestDealFile = path; }
    const std::string& GetTestDealFile() const { return m_TestDealFile; }
    const std::vector<CardRecord>& GetDeck() const { return m_Deck; }
    const int32_t* GetChairCounts(int32_t chair) const;
    int32_t GetDeckSize() const { return m_DeckSize; }
    int32_t GetWallStart() const { return m_WallStart; }
    int32_t GetIndicatorPos() const { return m_IndicatorPos; }
    CardId GetWild1() const { return m_Wild1; }
    int32_t GetWinningBid() const { return m_WinningBid; }
    int32_t GetBidCount() const { return m_BidCount; }
    int32_t GetPoints() const { return m_Points; }
    int32_t GetFirstDealChairValue() const { return m_FirstDealChair; }
    int32_t GetLeadChairValue() const { return m_LeadChair; }

protected:
    // The card's index in this class (class x index base + value of the given class and value);
    // -1 when it has no entry in a count table.
    int32_t TableIndexOf(int32_t cls, int32_t value) const;
    // The first record with this id, null when none.
    CardRecord* RecordOf(CardId id);
    // Whether the chair may play the listed cards (64 entries, negative ones empty): it holds
    // every one of them and none is named twice. Logs a refusal.
    bool CanTakeCards(int32_t chair, const CardId* ids);
    // The card rules base's part of the snapshot (after the table logic's).
    void FillCardRulesPart(CardRulesSnapshot* r, int32_t viewer, int32_t hide);

    int32_t m_DeckSize;
    int32_t m_CopiesPerFace;
    int32_t m_MaxHand;
    int32_t m_RestCount;
    int32_t m_IndexRange;
    int32_t m_IndexBase;
    int32_t m_SecondRange;
    int32_t m_ClassTable[16];
    int32_t m_ThrowWait;
    int32_t m_ParamA;
    int32_t m_ParamB;
    int32_t m_BidTop;
    int32_t m_BidBottom;
    int32_t m_BaseBid;
    int32_t m_FirstDealChair;
    int32_t m_LeadChair;
    std::vector<CardRecord> m_Deck;               // in wall order: a position is an index
    CardCountTable m_ChairCounts[kTableMaxChairs];
    CardId m_RestCards[kRestCardSlots];
    int32_t m_BidCount;
    BidRecord m_Bids[kMaxBids];
    int32_t m_WinningBid;
    int32_t m_WallStart;
    int32_t m_IndicatorPos;
    CardId m_Wild1;
    int32_t m_Points;
    int32_t m_ReservedBlock[512];
    int32_t m_ReservedBlock8[8];
    uint32_t m_LastThrowTick;
    int32_t m_ReservedWord;
    std::string m_TestDealFile;
};
