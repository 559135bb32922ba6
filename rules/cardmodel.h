// Card model and hand counts.
//
// Every hand test works on counts of cards by kind. What a card is comes from the process-wide
// card model: six operations that give the class and value of a card id, tell whether a card
// index is a flower, an honour or a wild card, and name the index that stands in for a wild
// card's face. The model starts out as a generic tile set (three suits, winds, dragons, flowers);
// the tile rules layer's constructor installs the operations its rules object was built with.
// The game keeps the four index operations of the default model and brings its own class and
// value operations for the 80-card deck.
//
// Card index: class * 10 + value. A CardCountTable holds 64 counts, one per index; no function
// here reads or writes an index outside 0..63, whatever it is given.
#pragma once

#include <cstdint>

typedef int32_t CardId;                   // -1: no card (an empty place in a card list)

enum {
    kCardTableSize = 64,                  // entries of a CardCountTable
    kModelIdLimit = 168,                  // ids searched by FindCardIdByIndex
};
typedef int32_t CardCountTable[kCardTableSize];

// Rule flags read by the card model (the table logic's word of rule bits).
enum : uint32_t {
    kRuleWilds = 0x1,                     // wild cards are in play
    kRuleSubstitute = 0x4,                // the substitute index plays as the face of wild 1
};

// True for an index that has an entry in a count table (0 included: it always counts 0).
inline bool IsTableIndex(int32_t index) { return index >= 0 && index < kCardTableSize; }
// True for an index that a card can have (1..63).
inline bool IsCardTableIndex(int32_t index) { return index > 0 && index < kCardTableSize; }

// -- the card model's operation slots ------------------------------------------------------------
typedef int32_t (*CardClassFn)(CardId id, uint32_t flags);
typedef int32_t (*CardValueFn)(CardId id, uint32_t flags);
typedef int32_t (*CardIndexTestFn)(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
typedef int32_t (*WildSubstituteFn)(int32_t wildIndex1, int32_t wildIndex2, uint32_t flags);

struct CardModel {
    CardClassFn m_Class;
    CardValueFn m_Value;
    CardIndexTestFn m_IsFlower;
    CardIndexTestFn m_IsHonour;
    CardIndexTestFn m_IsWild;
    WildSubstituteFn m_Substitute;
};

// Installs all six operations at once. A null operation keeps (installs) the default one, so a
// slot never holds a null pointer.
void SetCardModel(CardClassFn cls, CardValueFn value, CardIndexTestFn isFlower,
                  CardIndexTestFn isHonour, CardIndexTestFn isWild, WildSubstituteFn substitute);
void SetCardModel(const CardModel& model);
CardModel GetCardModel();
CardModel DefaultCardModel();             // the generic tile set
CardModel BigCardModel();                 // the game's 80 cards with the default index operations
inline void InstallBigCardModel() { SetCardModel(BigCardModel()); }
inline void InstallDefaultCardModel() { SetCardModel(DefaultCardModel()); }

// The operations of the model in force.
int32_t GetCardClass(CardId id, uint32_t flags);
int32_t GetCardValue(CardId id, uint32_t flags);
int32_t IsFlowerIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t IsHonourIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t IsWildIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t GetWildSubstitute(int32_t wildIndex1, int32_t wildIndex2, uint32_t flags);

// Default (generic tile set) operations.
int32_t GetDefaultCardClass(CardId id, uint32_t flags);
int32_t GetDefaultCardValue(CardId id, uint32_t flags);
int32_t DefaultIsFlowerIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t DefaultIsHonourIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t DefaultIsWildIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t DefaultWildSubstitute(int32_t wildIndex1, int32_t wildIndex2, uint32_t flags);

// The game's operations: ids 0-39 the small characters (class 0), 40-79 the capitals (class 1),
// face value id mod 10 + 1.
int32_t GetBigCardClass(CardId id, uint32_t flags);
int32_t GetBigCardValue(CardId id, uint32_t flags);

// -- cards and indexes -------------------------------------------------------------------------
int32_t GetCardIndex(CardId id, uint32_t flags);       // class * 10 + value, unchecked
int32_t MakeCardIndex(int32_t cls, int32_t value);      // 0 for a class < 0 or a value <= 0
CardId FindCardIdByIndex(int32_t index, uint32_t flags);
int32_t IsSameCardIndex(CardId a, CardId b, uint32_t flags);
// Adds 1 at the index of every id >= 0 and returns how many it counted. An id whose index has
// no entry in the table (an id outside the model) is skipped, logged and not counted.
int32_t CountCardsIntoTable(const CardId* list, int32_t length, int32_t* table, uint32_t flags);
int32_t CollectSameCards(const CardId* list, int32_t length, CardId id, CardId* out,
                         int32_t maximum, uint32_t flags);
int32_t CollectCardsOfIndex(const CardId* list, int32_t length, int32_t index, CardId* out,
                            int32_t maximum, uint32_t flags);
int32_t IsWildCard(CardId id, CardId wild1, CardId wild2, uint32_t flags);
int32_t GetWildIndexes(CardId wild1, CardId wild2, uint32_t flags, int32_t* outIndex1,
                       int32_t* outIndex2);
int32_t CountWildsInTable(const int32_t* table, CardId wild1, CardId wild2, uint32_t flags,
                          int32_t* extra);
int32_t GetSubstituteIndex(CardId wild1, CardId wild2, uint32_t flags);
int32_t IsSubstituteIndex(int32_t index, CardId wild1, CardId wild2, uint32_t flags);
int32_t IsSubstituteCard(CardId id, CardId wild1, CardId wild2, uint32_t flags);
int32_t IsFlowerCard(CardId id, CardId wild1, CardId wild2, uint32_t flags);
int32_t CountFlowersInTable(const int32_t* table, CardId wild1, CardId wild2, uint32_t flags);
int32_t IsWindIndex(int32_t index);
int32_t IsDragonIndex(int32_t index);
int32_t Is258Index(int32_t index);
int32_t GetWildTotal(int32_t count1, int32_t count2);

// -- card lists (arrays of ids, -1 for an empty place) ------------------------------------------
void FillMinusOne(CardId* list, int32_t length);
int32_t CountValidIds(const CardId* list, int32_t length);
int32_t SumInts(const int32_t* values, int32_t length);
int32_t AreIdsDistinct(const CardId* list, int32_t length);
int32_t ContainsId(const CardId* list, int32_t length, CardId id);
int32_t ContainsAllIds(const CardId* list, int32_t length, const CardId* second,
                       int32_t secondLength);
int32_t IsSameIdSet(const CardId* list, int32_t length, const CardId* second,
                    int32_t secondLength);
