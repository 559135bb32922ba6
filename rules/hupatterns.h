// Hu tests and wait patterns.
//
// CheckHu tells whether a seat's concealed cards plus a played card win under the wild-card
// rules. The wait patterns tell which group the played card completed (a pair, a triplet, the
// middle or an end of a sequence, an honour group): each rebuilds the decomposition with that
// group taken out first, records the group in the HuResult and sets its wait bit. The shape
// patterns restrict the test to one special shape. None of them scores.
//
// Every function takes: the seat's count table without the played card (not changed), the
// played card, wild 1, wild 2, the rule flags, the allowed shapes, the HuResult to fill and the
// hu request; and returns 8 when it holds, else 0.
#pragma once

#include "rules/hudecompose.h"

// Hu request bits: where the card comes from.
enum : uint32_t {
    kHuFromDiscard = 0x1,                 // another seat's discard
    kHuSelfDrawn = 0x2,                   // the player drew it
    kHuFromQuad = 0x4,                    // taken from a quad another seat has just declared
};

// Rule flags read by the hu tests.
enum : uint32_t {
    kRuleNoDiscardHu = 0x200,
    kRuleNoQuadHu = 0x400,
    kRuleNoWildSingleOnQuad = 0x4000,
    kRuleWildSingleSelfOnly = 0x1000000,
    kRuleWildPairSelfOnly = 0x2000000,
    kRuleWildMiddleSelfOnly = 0x4000000,
};

// Wait bits (HuResult word 1).
enum : int32_t {
    kWaitWildPair = 0x1,
    kWaitSingle = 0x10,
    kWaitPair = 0x20,
    kWaitMiddle = 0x40,
    kWaitEdge = 0x80,
    kWaitTwoSided = 0x100,
};

// What one hu test is asked: the count table of the hand, the card played or drawn (-1 none),
// the two wild cards (-1 none), the table's rule flags, the shapes allowed and the hu request's
// bits (kHuFromDiscard, kHuSelfDrawn, ...). Each test fills a result (null: none is wanted) and
// answers 8 when the hand wins in its way, 0 when not.
struct HuCall {
    const int32_t* table = nullptr;
    CardId card = -1;
    CardId wild1 = -1;
    CardId wild2 = -1;
    uint32_t flags = 0;
    uint32_t allowedShapes = 0;
    uint32_t huRequest = 0;
};

int32_t CheckHu(const HuCall& call, HuResult* result);
int32_t CheckHuWithJokers(const HuCall& call, HuResult* result);
int32_t CheckHuNatural(const HuCall& call, HuResult* result);

int32_t HuWildPairWait(const HuCall& call, HuResult* result);
int32_t HuSingleWait(const HuCall& call, HuResult* result);
int32_t HuPairWait(const HuCall& call, HuResult* result);
int32_t HuMiddleWait(const HuCall& call, HuResult* result);
int32_t HuEdgeWait(const HuCall& call, HuResult* result);
int32_t HuTwoSidedWait(const HuCall& call, HuResult* result);

// The by-wild variants: the played card is a wild card the player drew and stands for whatever
// the group needs; the table's wild cards are jokers.
int32_t HuSingleWaitByWild(const HuCall& call, HuResult* result);
int32_t HuPairWaitByWild(const HuCall& call, HuResult* result);
int32_t HuMiddleWaitByWild(const HuCall& call, HuResult* result);
int32_t HuEdgeWaitByWild(const HuCall& call, HuResult* result);
int32_t HuTwoSidedWaitByWild(const HuCall& call, HuResult* result);

int32_t HuSevenPairsShape(const HuCall& call, HuResult* result);
int32_t HuUnrelatedShape(const HuCall& call, HuResult* result);
int32_t HuSevenHonoursShape(const HuCall& call, HuResult* result);
// shapeOption: the seat's shape option; 0 allows both, else bit 0x1 all honours, 0x2 all 2-5-8.
int32_t HuAllHonoursShape(const HuCall& call, HuResult* result, int32_t shapeOption);
int32_t HuAll258Shape(const HuCall& call, HuResult* result, int32_t shapeOption);

// The first pattern that holds of: wild pair, single, pair, middle, edge, two-sided, seven pairs,
// unrelated, seven honours, all honours, all 2-5-8.
int32_t CheckHuPatterns(const HuCall& call, HuResult* result, int32_t shapeOption);

// Marks the other honours of the played honour's group that the table holds (ascending, into
// marked, at most 3) and answers whether their count, plus one when a wild card may be added,
// reaches 2.
int32_t MarkHonourPartners(const int32_t* table, int32_t index, int32_t wildMayBeAdded,
                           int32_t* marked, int32_t* markedCount);

// Under the substitute rule the substitute card plays as wild 1's face: these tell whether a
// card of this class and value stands for a 3, respectively a 7, of an edge wait that way.
int32_t IsThreeAboveWild(int32_t cls, int32_t value, CardId wild1, CardId wild2, uint32_t flags);
int32_t IsThreeBelowWild(int32_t cls, int32_t value, CardId wild1, CardId wild2, uint32_t flags);
