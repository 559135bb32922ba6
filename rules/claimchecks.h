// Claim checks on tile runs.
//
// Whether a seat can claim a shown card for a peng (two held copies), a chi (a sequence with two
// held cards), an exposed quad (three held copies), whether it holds a concealed quad, and
// whether a card is a flower to lay out. The results are the bits of the operation mask:
// 1 peng, 2 quad, 4 chi, 16 flower, 0 none (8 is hu, from the hu tests).
//
// The chi here is the generic tile sequence of the hand analysis (HasSequenceThrough). The
// game's own chi (2-7-10, mixed triples, runs within a class) is in rules/chicombo.h; a rules
// class that wants the game's answer calls that and never this one.
//
// The claimed card is never part of the table or list: they hold the claiming seat's concealed
// cards.
#pragma once

#include "rules/hudecompose.h"

enum : int32_t {
    kClaimNone = 0,
    kClaimPeng = 1,
    kClaimQuad = 2,
    kClaimChi = 4,
    kClaimHu = 8,
    kClaimFlower = 16,
};

// Rule flag read by the claim checks (besides those of the decomposition).
enum : uint32_t { kRuleNoChi = 0x100 };

int32_t CanPengCard(const int32_t* table, CardId card, CardId wild1, CardId wild2, uint32_t flags);
int32_t CanQuadCard(const int32_t* table, CardId card, CardId wild1, CardId wild2, uint32_t flags);
int32_t CanChiCard(const int32_t* table, CardId card, CardId wild1, CardId wild2, uint32_t flags);
// The lowest index held exactly four times that is no wild index (any index without wild cards
// or when they play as their own face): written to *outIndex, result 2; else 0 and *outIndex 0.
int32_t FindConcealedQuad(const int32_t* table, CardId card, CardId wild1, CardId wild2,
                          uint32_t flags, int32_t* outIndex);
int32_t CanFlowerCard(const int32_t* table, CardId card, CardId wild1, CardId wild2,
                      uint32_t flags);

// List forms: count the named ids into a fresh table, check, and copy the ids that make up the
// claim into the output (which has room for `length` ids and is filled with -1 first).
int32_t FindPengCards(const CardId* list, int32_t length, CardId card, CardId wild1, CardId wild2,
                      uint32_t flags, CardId* out);
int32_t FindQuadCards(const CardId* list, int32_t length, CardId card, CardId wild1, CardId wild2,
                      uint32_t flags, CardId* out);
int32_t FindConcealedQuadCards(const CardId* list, int32_t length, CardId card, CardId wild1,
                               CardId wild2, uint32_t flags, CardId* out);
// Returns CanChiCard on the list's table; every pair of list entries that forms a chi with the
// card is appended to the output as two ids in list order, as far as the output (length ids)
// has room.
int32_t FindChiPairs(const CardId* list, int32_t length, CardId card, CardId wild1, CardId wild2,
                     uint32_t flags, CardId* out);
