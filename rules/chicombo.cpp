// Chi combinations of the game.
#include "rules/chicombo.h"

#include <cstring>

#include "zel/zellog.h"

namespace {

// Deeper searches than this cannot come from a real hand (four copies of a card); refusing them
// bounds the search on damaged tables.
const int32_t kMaxCopiesSearched = 6;

// Places are indexes into a 21-entry count table. A two-index combination leaves its third place
// at index 0 with take 0, so nothing is tested or moved there.
struct Combo {
    int32_t index[3];
    int32_t take[3];   // cards taken at each index (0 for an unused place)
};

// Small faces get indexes 1 to 10 and capital ones 11 to 20, so capital 3 is 1 * 10 + 3 = 13.
// Entry 0 belongs to no face.
struct CardFace {
    int32_t cls;       // 0 small, 1 capital
    int32_t value;     // 1..10
    int32_t index;     // cls * 10 + value
};

// Returns false for a card without a class or with a value outside 1..10. The face may be half
// filled then, so callers must leave before using its index.
bool GetFace(CardId card, CardFace* face)
{
    face->cls = GetBigCardClass(card, 0);
    if (face->cls < 0) return false;
    face->value = GetBigCardValue(card, 0);
    face->index = face->cls * 10 + face->value;
    return face->value >= 1 && face->value <= 10;
}

// Runs that contain the card, in the order they are tried.
int32_t ListRuns(const CardFace& f, Combo* out)
{
    int32_t n = 0;
    const int32_t base = f.cls * 10;
    // Takes the lowest value of the run, and base keeps all three indexes in the card's own size.
    // For value 8 the lows 6, 7 and 8 give 6-7-8, 7-8-9 and 8-9-10.
    auto run = [&](int32_t low) {
        out[n++] = Combo{{base + low, base + low + 1, base + low + 2}, {1, 1, 1}};
    };
    const int32_t v = f.value;
    if (v == 1) {
        run(1);
    } else if (v == 2) {
        run(1);
        run(2);
    } else if (v <= 8) {
        run(v - 2);
        run(v - 1);
        run(v);
    } else if (v == 9) {
        run(8);
        run(7);
    } else {
        run(8);
    }
    return n;
}

// Every combination that can contain the card, in the order of the search: 2-7-10, one small
// and two capitals, two small and one capital, then the runs.
int32_t ListCombos(const CardFace& f, Combo* out)
{
    // At most six entries are written: value 7 gets 2-7-10, two mixed sets and three runs.
    // Callers' arrays of eight hold them; a larger list needs larger arrays.
    int32_t n = 0;
    const int32_t base = f.cls * 10;
    if (f.value == 2 || f.value == 7 || f.value == 10)
        out[n++] = Combo{{base + 2, base + 7, base + 10}, {1, 1, 1}};
    const int32_t small = f.value, capital = 10 + f.value;
    // Both mixed sets contain the card whichever size it has, so they are built from the value
    // alone and not from base.
    out[n++] = Combo{{small, capital, 0}, {1, 2, 0}};
    out[n++] = Combo{{small, capital, 0}, {2, 1, 0}};
    return n + ListRuns(f, out + n);
}

// Places with take 0 are skipped. Take does no test of its own, so this must pass first or entries
// go negative.
bool CanTake(const int32_t* t, const Combo& c)
{
    for (int k = 0; k < 3; ++k)
        if (c.take[k] && t[c.index[k]] < c.take[k]) return false;
    return true;
}

void Take(int32_t* t, const Combo& c)
{
    for (int k = 0; k < 3; ++k) t[c.index[k]] -= c.take[k];
}

void PutBack(int32_t* t, const Combo& c)
{
    for (int k = 0; k < 3; ++k) t[c.index[k]] += c.take[k];
}

// Backtracking search that tries to use up every copy of the face. Each combination takes at least
// one copy, so the count falls at every level. On success the removals stay in t; on failure each
// one has been put back, so t is as it was on entry.
int32_t CombineAllCopies(const CardFace& f, int32_t* t, int32_t depth)
{
    const int32_t n = t[f.index];
    // Tested before the depth limit, so six copies taken one per level still succeed at depth 6.
    if (n == 0) return 1;
    if (n < 0) return 0;
    if (depth >= kMaxCopiesSearched) return 0;
    Combo combos[8];
    const int32_t count = ListCombos(f, combos);
    for (int32_t k = 0; k < count; ++k) {
        if (!CanTake(t, combos[k])) continue;
        Take(t, combos[k]);
        if (CombineAllCopies(f, t, depth + 1)) return 1;
        PutBack(t, combos[k]);
    }
    return 0;
}

// The card's entry tells how deep the search goes; a damaged table is refused up front.
bool CopiesInRange(const CardFace& f, const int32_t* t, int32_t extra)
{
    if (t[f.index] + extra > kMaxCopiesSearched) {
        ZelLog::Printf("chi combination: %d copies of card index %d, table refused",
                       static_cast<int>(t[f.index] + extra), static_cast<int>(f.index));
        return false;
    }
    return true;
}

}  // namespace

// The list must not include the card itself, which CanFormCombination adds. A null or empty list
// leaves the card alone in the table, and the answer is 0.
int32_t CanFormCombinationWith(CardId card, const CardId* ids, int32_t count)
{
    CardCountTable table;
    std::memset(table, 0, sizeof table);
    if (ids && count > 0) CountCardsIntoTable(ids, count, table, 0);
    return CanFormCombination(card, table);
}

// Asks only whether one combination with the card exists; further copies of it may stay unmatched.
// The table must not count the card yet and is not changed.
int32_t CanFormCombination(CardId card, const int32_t* table)
{
    CardFace f;
    if (!table || !GetFace(card, &f)) return 0;
    int32_t t[21];
    std::memcpy(t, table, sizeof t);
    ++t[f.index];
    const int32_t base = f.cls * 10;
    if ((f.value == 2 || f.value == 7 || f.value == 10) && t[base + 2] >= 1 && t[base + 7] >= 1 &&
        t[base + 10] >= 1)
        return 1;
    const int32_t small = t[f.value], capital = t[10 + f.value];
    // Needs both sizes of the value and three cards together, so 1 + 2 or 2 + 1 pass while three
    // of one size do not.
    if (small >= 1 && capital >= 1 && small + capital >= 3) return 1;
    Combo runs[3];
    const int32_t count = ListRuns(f, runs);
    for (int32_t k = 0; k < count; ++k)
        if (CanTake(t, runs[k])) return 1;
    return 0;
}

// Stricter than CanFormCombination: the added card and every copy already in the table must all
// fit into combinations. With small 1, 2 and 3 in the table and another small 3 added, 1-2-3 uses
// one 3 and the other is stranded, so the answer is 0.
int32_t CanCombineAddedCard(CardId card, const int32_t* table)
{
    CardFace f;
    if (!table || !GetFace(card, &f)) return 0;
    int32_t t[21];
    std::memcpy(t, table, sizeof t);
    if (!CopiesInRange(f, t, 1)) return 0;
    ++t[f.index];
    Combo combos[8];
    const int32_t count = ListCombos(f, combos);
    for (int32_t k = 0; k < count; ++k) {
        if (!CanTake(t, combos[k])) continue;
        Take(t, combos[k]);
        // Starts at depth 1 because the combination just taken already used one level.
        if (CombineAllCopies(f, t, 1)) return 1;
        PutBack(t, combos[k]);
    }
    return 0;
}

int32_t CanCombineAllCopies(CardId card, int32_t* table)
{
    CardFace f;
    if (!table || !GetFace(card, &f)) return 0;
    if (!CopiesInRange(f, table, 0)) return 0;
    // Work on a copy and hand the removals back only on success, so that a refusal leaves the
    // caller's table exactly as it was.
    int32_t t[21];
    std::memcpy(t, table, sizeof t);
    if (!CombineAllCopies(f, t, 0)) return 0;
    std::memcpy(table, t, sizeof t);
    return 1;
}

// Entries of three or more become zero, while pairs and single cards stay.
void ClearKanEntries(int32_t* table)
{
    if (!table) return;
    for (int32_t k = 0; k < kCardTableSize; ++k)
        if (table[k] > 2) table[k] = 0;
}

// Works on a copy, so the hand table keeps its entries of three or more.
int32_t CanChiFromHand(CardId card, const int32_t* handTable)
{
    if (!handTable) return 0;
    CardCountTable t;
    std::memcpy(t, handTable, sizeof t);
    ClearKanEntries(t);
    // At least three cards must remain after the clearing. A hand reduced to small 2 and 3 is
    // refused for small 1, although 1-2-3 would fit.
    if (SumInts(t, kCardTableSize) <= 2) return 0;
    return CanCombineAddedCard(card, t);
}

// With only two other cards counted, a combination that is found must use all three.
int32_t IsChiCombination(const CardId* three)
{
    if (!three) return 0;
    return CanFormCombinationWith(three[0], three + 1, 2);
}

// -- choices for the chi chooser --------------------------------------------------------------------

namespace {

// Returns 0 for a card without a class; since no face has index 0, callers use it as the mark for
// an invalid card.
int32_t HandIndex(CardId id)
{
    if (GetBigCardClass(id, 0) < 0) return 0;
    return GetBigCardClass(id, 0) * 10 + GetBigCardValue(id, 0);
}

// A set of unordered index pairs. The smaller index is stored first, so (5, 3) and (3, 5) are the
// same entry and equal faces are not offered twice.
struct IndexPairs {
    int32_t pairs[16][2];
    int32_t count = 0;
    bool Has(int32_t a, int32_t b) const
    {
        if (a > b) { int32_t x = a; a = b; b = x; }
        for (int32_t k = 0; k < count; ++k)
            if (pairs[k][0] == a && pairs[k][1] == b) return true;
        return false;
    }
    void Add(int32_t a, int32_t b)
    {
        if (a > b) { int32_t x = a; a = b; b = x; }
        if (count < 16) { pairs[count][0] = a; pairs[count][1] = b; ++count; }
    }
};

void CountList(const CardId* list, int32_t n, int32_t* t)
{
    std::memset(t, 0, sizeof(int32_t) * kCardTableSize);
    for (int32_t k = 0; k < n; ++k)
        if (list[k] >= 0) ++t[HandIndex(list[k])];
}

}  // namespace

// Tries each pair of playable hand cards with the card and keeps a pair only if the copies of the
// card still in hand can be combined too. For small 3 with 1, 2, 3, 4, 5 in hand, the pairs 1-2
// and 4-5 are choices, each with the other as follow-up; 2-4 is dropped because it strands the
// held 3. Returns the number of choices filled.
int32_t ListChiChoices(CardId card, const CardId* hand, int32_t count, ChiChoice* choices,
                       int32_t maxChoices)
{
    if (maxChoices > kChiMaxChoices) maxChoices = kChiMaxChoices;
    const int32_t a = HandIndex(card);
    if (!hand || !choices || maxChoices <= 0 || a == 0 || count <= 0) return 0;

    // The hand's valid cards and their counts; cards held three or more times stay out.
    enum { kMaxHand = 80 };
    CardId valid[kMaxHand];
    int32_t nValid = 0;
    for (int32_t k = 0; k < count && nValid < kMaxHand; ++k)
        if (hand[k] >= 0 && HandIndex(hand[k]) != 0) valid[nValid++] = hand[k];
    CardCountTable T;
    CountList(valid, nValid, T);
    CardId L[kMaxHand];
    int32_t nL = 0;
    for (int32_t k = 0; k < nValid; ++k)
        if (T[HandIndex(valid[k])] < 3) L[nL++] = valid[k];
    for (int32_t k = 0; k < kCardTableSize; ++k)
        if (T[k] >= 3) T[k] = 0;

    int32_t found = 0;
    IndexPairs accepted;
    for (int32_t i = 0; i < nL && found < maxChoices; ++i) {
        for (int32_t j = i + 1; j < nL && found < maxChoices; ++j) {
            const int32_t ii = HandIndex(L[i]), ij = HandIndex(L[j]);
            if (accepted.Has(ii, ij)) continue;
            const CardId pair[2] = {L[i], L[j]};
            if (!CanFormCombinationWith(card, pair, 2)) continue;
            CardCountTable rest;
            std::memcpy(rest, T, sizeof rest);
            // Cannot go below zero: L and T leave out the same faces, so both cards of the pair
            // are counted here, even when their indexes are equal.
            --rest[ii];
            --rest[ij];
            if (rest[a] != 0 && !CanCombineAllCopies(card, rest)) continue;
            accepted.Add(ii, ij);

            ChiChoice& c = choices[found++];
            c.m_Combination[0] = card;
            c.m_Combination[1] = L[i];
            c.m_Combination[2] = L[j];
            c.m_SubCount = 0;
            // Unused follow-up places hold -1; m_SubCount tells how many are filled.
            for (auto& sub : c.m_SubCombinations) sub[0] = sub[1] = sub[2] = -1;

            // R: the playable cards without the pair; its first copy of the card is the next to
            // be laid out.
            CardId R[kMaxHand];
            int32_t nR = 0;
            for (int32_t k = 0; k < nL; ++k)
                if (k != i && k != j) R[nR++] = L[k];
            int32_t h = -1;
            for (int32_t k = 0; k < nR; ++k)
                if (HandIndex(R[k]) == a) { h = k; break; }
            // No copy of the card is left in hand, so the choice stands with no follow-ups.
            if (h < 0) continue;
            const CardId next = R[h];
            // Closes the gap so that the copy being laid out cannot also be picked as one of its
            // own two partners.
            for (int32_t k = h; k + 1 < nR; ++k) R[k] = R[k + 1];
            --nR;
            IndexPairs subPairs;
            for (int32_t k = 0; k < nR && c.m_SubCount < kChiMaxFollowUps; ++k) {
                for (int32_t l = k + 1; l < nR && c.m_SubCount < kChiMaxFollowUps; ++l) {
                    const int32_t ik = HandIndex(R[k]), il = HandIndex(R[l]);
                    if (subPairs.Has(ik, il)) continue;
                    const CardId two[2] = {R[k], R[l]};
                    if (!CanFormCombinationWith(next, two, 2)) continue;
                    CardCountTable left;
                    // Counted from R, which no longer holds next, so any copy of the card found
                    // here is a further one. It must also fit in a combination after this
                    // follow-up, but that one is only checked, not listed.
                    CountList(R, nR, left);
                    --left[ik];
                    --left[il];
                    if (!CanCombineAllCopies(card, left)) continue;
                    subPairs.Add(ik, il);
                    CardId* sub = c.m_SubCombinations[c.m_SubCount++];
                    sub[0] = next;
                    sub[1] = R[k];
                    sub[2] = R[l];
                }
            }
        }
    }
    return found;
}
