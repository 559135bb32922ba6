// Hu decomposition: a hand's count table taken apart into groups.
//
// The general decomposition splits a table into quads, triplets, sequences, honour groups and at
// most one pair; five special whole-hand shapes may be allowed by the rules. Wild cards act as
// jokers that fill any missing place. A successful decomposition leaves a HuResult listing the
// groups found, with bit words and counters for the scoring layers.
//
// The search changes one table copy in place and undoes every change before it tries the next
// alternative; nothing is allocated. Tables the HuResult cannot describe (negative counts, more
// cards than eight groups hold) are refused, and no index outside the 64-entry table is touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/cardmodel.h"

// Rule flags read by the decomposition (besides those of the card model).
enum : uint32_t {
    kRuleWildOwnFace = 0x8,               // wild cards may also play as their own face
    kRuleHonourSequences = 0x20,          // honour groups count as sequences
    kRuleNoWildInSevenHonours = 0x400000, // the seven-honours shape may not fill an honour
};

// Shape bits: allowed shapes from the rules, and in a hu request the one shape to try.
enum : uint32_t {
    kShapeSevenPairs = 0x10,
    kShapeUnrelated = 0x20,
    kShapeSevenHonours = 0x40,
    kShapeAllHonours = 0x80,
    kShapeAll258 = 0x1000000,
    kShapeMask = kShapeSevenPairs | kShapeUnrelated | kShapeSevenHonours | kShapeAllHonours |
                 kShapeAll258,
};

// Group kinds.
enum : int32_t {
    kGroupSequence = 1,                   // also an honour group
    kGroupTriplet = 2,
    kGroupPair = 4,
    kGroupQuad = 8,                       // in seven pairs also two pairs of one index
    kGroupUnrelated = 32,
    kGroupSevenHonours = 64,
    kGroupAllHonours = 128,
    kGroupAll258 = 256,
};

enum { kHuMaxGroups = 8, kHuResultWords = 129 };

// One group: its kind and up to four members. A member is a card index, or minus the index of
// the wild card that fills that place (0 is no card).
struct HuGroup {
    int32_t m_Kind;
    int32_t m_Members[4];
    int32_t m_Extra[2];
};

struct HuResult {
    int32_t m_ShapeBits;                  // word 0: shape and scoring bits
    int32_t m_WaitBits;                   // word 1: wait bits of the wait patterns
    int32_t m_Bits2;                      // words 2, 3: bit words of the scoring layers
    int32_t m_Bits3;
    int32_t m_Counters[32];               // words 4-35
    int32_t m_Counters2[32];              // words 36-67
    int32_t m_GroupCount;                 // word 68
    HuGroup m_Groups[kHuMaxGroups];       // words 69-124
    int32_t m_Unused[4];                  // words 125-128
};
static_assert(sizeof(HuGroup) == 28, "HuGroup is seven words");
static_assert(sizeof(HuResult) == kHuResultWords * 4, "HuResult is 129 words");
static_assert(offsetof(HuResult, m_Counters) == 4 * 4, "counters at word 4");
static_assert(offsetof(HuResult, m_Counters2) == 36 * 4, "second counters at word 36");
static_assert(offsetof(HuResult, m_GroupCount) == 68 * 4, "group count at word 68");
static_assert(offsetof(HuResult, m_Groups) == 69 * 4, "groups at word 69");

void ClearHuResult(HuResult* result);
// A HuResult read and written as the 129 words of its record (word 0 the shape bits, 68 the
// group count, 69 the first group's kind, ...): 0 and no change for a word outside 0..128.
int32_t GetHuWord(const HuResult* result, int32_t word);
void SetHuWord(HuResult* result, int32_t word, int32_t value);

// Prepares a table for a decomposition: adds the played card (its index goes to *playedIndex, 0
// when there is none) and, with wild cards in play, takes the wild cards out of the table.
// Returns the number of wild-1 cards taken out; *wild2Count gets those of wild 2.
int32_t TakeOutWilds(int32_t* table, CardId played, CardId wild1, CardId wild2,
                     int32_t* playedIndex, uint32_t flags, int32_t keepWilds, int32_t* wild2Count);

// 8 when the table, with the given wild cards as jokers, decomposes; else 0. The table is not
// changed; the result holds the groups of the first decomposition found.
int32_t DecomposeHand(const int32_t* table, int32_t wild1Count, int32_t wild2Count, CardId wild1,
                      CardId wild2, int32_t playedIndex, uint32_t flags, uint32_t allowedShapes,
                      HuResult* result, uint32_t huRequest);

// The general search on the caller's table: quads, triplets, sequences, honour groups and at
// most one pair (none more when pairTaken is set), wild cards filling missing places. Every
// change to the table is undone before the next alternative, so the table is as it was when the
// call returns. The groups found are appended to the result (innermost first); the result is
// not cleared. 8 on success, else 0.
int32_t DecomposeGeneral(int32_t* table, int32_t wild1Count, int32_t wild2Count,
                         int32_t wildIndex1, int32_t wildIndex2, uint32_t flags,
                         int32_t pairTaken, HuResult* result);

int32_t UseWilds(int32_t* saved1, int32_t* saved2, int32_t* pile1, int32_t* pile2, int32_t n);
int32_t RestoreWilds(int32_t saved1, int32_t saved2, int32_t* pile1, int32_t* pile2);
int32_t TakeOneWild(int32_t* used1, int32_t* used2, int32_t wildIndex1, int32_t wildIndex2);
// Sequences use the nine values of a suit: an index whose last digit is 0 takes part in none.
// No tile of the generic set has such an index; under the game's 80-card model the tens do
// (small ten 10, capital ten 20), so no sequence of this layer holds a ten and none crosses from
// the small cards to the capitals (10-11-12). The general decomposition, HasSequenceThrough
// (and with it the generic chi test) and the wait patterns all keep to this; the game's own
// runs (1 to 10 within a class) are its own search's.
inline bool IsSequenceIndex(int32_t index) { return index % 10 != 0; }
int32_t HasSequenceThrough(const int32_t* table, int32_t index, CardId wild1, CardId wild2,
                           uint32_t flags);

int32_t AppendGroup(HuResult* result, int32_t kind, int32_t index, int32_t used1, int32_t used2,
                    int32_t wildIndex1, int32_t wildIndex2, int32_t variant, int32_t subvariant);
int32_t AppendGroupRaw(HuResult* result, int32_t kind, int32_t m1, int32_t m2, int32_t m3,
                       int32_t m4);
int32_t AppendWildGroup(HuResult* result, int32_t kind, int32_t used1, int32_t used2,
                        int32_t wildIndex1, int32_t wildIndex2);

int32_t CountQuadGroups(const HuResult* result);
int32_t CountWildMembers(const HuResult* result);
int32_t CountNaturalWildGroups(const HuResult* result, CardId wild1, CardId wild2,
                               uint32_t flags);
int32_t IsGroupNatural(const HuGroup* group, CardId wild1, CardId wild2, uint32_t flags);
void MergeHuResult(HuResult* target, const HuResult* source);
