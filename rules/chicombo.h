// Chi combinations of the game.
//
// A card taken with chi must form a combination with cards of the taker's hand, and every
// further copy of that card the taker holds must be laid out in a combination at the same time.
// Combinations (each holds the card in question):
//   - 2-7-10: one card each of the values 2, 7 and 10 of the card's class;
//   - mixed triple: three cards of the card's value from both classes (one small and two
//     capitals, or two small and one capital);
//   - run: three consecutive values of the card's class; runs never wrap from 10 to 1 and never
//     cross from one class to the other.
// Three identical cards are not a combination. These tests are the game's own; they are not the
// generic tile-run check of the claim checks (CanChiCard), and callers that want the game's
// answer call these directly.
//
// Class and value come straight from the game's card operations (GetBigCardClass,
// GetBigCardValue); a card id outside the 80-card deck combines with nothing. Only the entries
// 1..20 of a count table are ever read or written.
#pragma once

#include "rules/cardmodel.h"

// 1 when the card forms a combination with exactly the given cards (ids below 0 are skipped).
int32_t CanFormCombinationWith(CardId card, const CardId* ids, int32_t count);
// 1 when the card, added to the table, forms at least one combination with cards of the table.
int32_t CanFormCombination(CardId card, const int32_t* table);
// 1 when the card, added to the table, and every copy of it already in the table can all be
// laid out in disjoint combinations. The table is not changed.
int32_t CanCombineAddedCard(CardId card, const int32_t* table);
// 1 when every copy of the card in the table can be laid out in disjoint combinations made with
// other cards of the table (1 also when there is no copy). On 1 the cards of the combinations
// found stay removed from the table; on 0 the table is as it was.
int32_t CanCombineAllCopies(CardId card, int32_t* table);

// The game's chi test on a seat's hand: the cards held three or more times (kan and long) are
// no free cards and leave a copy of the table; with two free cards or fewer there is no chi;
// otherwise CanCombineAddedCard. The table is not changed.
int32_t CanChiFromHand(CardId card, const int32_t* handTable);
// Sets every entry above 2 to 0 (the cards of a kan never take part in a chi).
void ClearKanEntries(int32_t* table);
// 1 when the three ids make one combination (the first is the card in question).
int32_t IsChiCombination(const CardId* three);

// The choices a player has for taking `card` with chi from a hand: every distinct combination of
// the card with two hand cards, and for each the follow-up combinations that lay out the next
// held copy of the card. Cards whose index the hand holds three or more times never take part.
enum { kChiMaxChoices = 6, kChiMaxFollowUps = 6 };
struct ChiChoice {
    CardId m_Combination[3];                      // the card first, then the two hand cards
    int32_t m_SubCount;                           // number of follow-ups
    CardId m_SubCombinations[kChiMaxFollowUps][3];  // next copy first; -1 when empty
};
// Fills up to `maxChoices` (at most kChiMaxChoices) choices in the order found and returns how
// many. Hand ids outside the deck are ignored.
int32_t ListChiChoices(CardId card, const CardId* hand, int32_t count, ChiChoice* choices,
                       int32_t maxChoices);
