// Claim checks on tile runs.
#include "rules/claimchecks.h"

#include <cstring>

namespace {

// Wild cards that do not play as their own face cannot be claimed when shown. The peng, quad and
// chi checks ask this before they look at the hand, so no number of held copies gets round it.
bool WildRefused(CardId card, CardId wild1, CardId wild2, uint32_t flags)
{
    return (flags & kRuleWilds) && !(flags & kRuleWildOwnFace) &&
           IsWildCard(card, wild1, wild2, flags);
}

// No table, a negative id or an index outside the card range all come back as 0 copies, so the
// callers need just one comparison with the number they require.
int32_t HeldOf(const int32_t* table, CardId card, uint32_t flags)
{
    if (!table || card < 0) return 0;
    const int32_t index = GetCardIndex(card, flags);
    return IsCardTableIndex(index) ? table[index] : 0;
}

}  // namespace

int32_t CanPengCard(const int32_t* table, CardId card, CardId wild1, CardId wild2, uint32_t flags)
{
    if (WildRefused(card, wild1, wild2, flags)) return 0;
    return HeldOf(table, card, flags) >= 2 ? kClaimPeng : 0;
}

int32_t CanQuadCard(const int32_t* table, CardId card, CardId wild1, CardId wild2, uint32_t flags)
{
    if (WildRefused(card, wild1, wild2, flags)) return 0;
    return HeldOf(table, card, flags) >= 3 ? kClaimQuad : 0;
}

// Works on a copy because TakeOutWilds both counts the shown card in and removes wild cards; the
// caller's table stays as it was. After that one question is left: does a sequence run through the
// shown card's index.
int32_t CanChiCard(const int32_t* table, CardId card, CardId wild1, CardId wild2, uint32_t flags)
{
    if (!table || card < 0) return 0;
    if (flags & kRuleNoChi) return 0;
    if (WildRefused(card, wild1, wild2, flags)) return 0;
    const bool W = flags & kRuleWilds, K = flags & kRuleWildOwnFace, S = flags & kRuleSubstitute;
    // The own-face flag without the wild flag is refused in both branches. The substitute flag
    // passes here only together with the wild flag, and is refused outright once honour sequences
    // are on.
    if (!(flags & kRuleHonourSequences)) {
        if (!(W || (!K && !S))) return 0;
    } else {
        if (S || !(W || !K)) return 0;
    }
    CardCountTable copy;
    std::memcpy(copy, table, sizeof copy);
    int32_t index = 0, w2c = 0;
    // The 1 keeps wild cards in the table when they play as their own face, so they can fill the
    // sequence as ordinary cards; otherwise they are gone and cannot help. An index of 0
    // afterwards means the shown card has no place in the table.
    TakeOutWilds(copy, card, wild1, wild2, &index, flags, 1, &w2c);
    if (!index) return 0;
    return HasSequenceThrough(copy, index, wild1, wild2, flags) ? kClaimChi : 0;
}

// The unnamed card id plays no part: the quad is looked for in the whole hand, and the scan stops
// at the first match.
int32_t FindConcealedQuad(const int32_t* table, CardId, CardId wild1, CardId wild2, uint32_t flags,
                          int32_t* outIndex)
{
    int32_t found = 0;
    if (table) {
        const bool skipWilds = (flags & kRuleWilds) && !(flags & kRuleWildOwnFace);
        for (int32_t k = 1; k < kCardTableSize; ++k) {
            if (table[k] != 4) continue;
            if (skipWilds && IsWildIndex(k, wild1, wild2, flags)) continue;
            found = k;
            break;
        }
    }
    if (outIndex) *outIndex = found;
    return found ? kClaimQuad : 0;
}

int32_t CanFlowerCard(const int32_t* table, CardId card, CardId wild1, CardId wild2,
                      uint32_t flags)
{
    if (!table || card < 0) return 0;
    const int32_t index = GetCardIndex(card, flags);
    if (!IsCardTableIndex(index)) return 0;
    return (IsFlowerIndex(index, wild1, wild2, flags) && table[index] >= 1) ? kClaimFlower : 0;
}

namespace {

// Counts the list into a fresh table; the output gets -1 for the list's length.
void Prepare(const CardId* list, int32_t length, uint32_t flags, CardId* out, int32_t* table)
{
    std::memset(table, 0, sizeof(int32_t) * kCardTableSize);
    FillMinusOne(out, length);
    CountCardsIntoTable(list, length, table, flags);
}

}  // namespace

int32_t FindPengCards(const CardId* list, int32_t length, CardId card, CardId wild1, CardId wild2,
                      uint32_t flags, CardId* out)
{
    if (!list || !out || length <= 0) return 0;
    CardCountTable t;
    Prepare(list, length, flags, out, t);
    int32_t r = CanPengCard(t, card, wild1, wild2, flags);
    if (r) CollectSameCards(list, length, card, out, length < 2 ? length : 2, flags);
    return r;
}

int32_t FindQuadCards(const CardId* list, int32_t length, CardId card, CardId wild1, CardId wild2,
                      uint32_t flags, CardId* out)
{
    if (!list || !out || length <= 0) return 0;
    CardCountTable t;
    Prepare(list, length, flags, out, t);
    int32_t r = CanQuadCard(t, card, wild1, wild2, flags);
    if (r) CollectSameCards(list, length, card, out, length < 3 ? length : 3, flags);
    return r;
}

int32_t FindConcealedQuadCards(const CardId* list, int32_t length, CardId card, CardId wild1,
                               CardId wild2, uint32_t flags, CardId* out)
{
    if (!list || !out || length <= 0) return 0;
    CardCountTable t;
    Prepare(list, length, flags, out, t);
    int32_t index = 0;
    int32_t r = FindConcealedQuad(t, card, wild1, wild2, flags, &index);
    // Collects by index, since the quad was found in the table and may have nothing to do with the
    // card passed in.
    if (r) CollectCardsOfIndex(list, length, index, out, length < 4 ? length : 4, flags);
    return r;
}

int32_t FindChiPairs(const CardId* list, int32_t length, CardId card, CardId wild1, CardId wild2,
                     uint32_t flags, CardId* out)
{
    if (!list || !out || length <= 0) return 0;
    CardCountTable t;
    Prepare(list, length, flags, out, t);
    const int32_t r = CanChiCard(t, card, wild1, wild2, flags);
    int32_t written = 0;
    // Ids outside the model were reported when the list was counted; they form no pair.
    auto usable = [&](CardId id) { return id >= 0 && IsCardTableIndex(GetCardIndex(id, flags)); };
    // Pairs are taken by position, so equal cards give repeated pairs: where a 3 and a 4 form a
    // chi with the shown card, a list of 3, 3, 4 yields that pair twice if there is room.
    for (int32_t i = 0; i < length; ++i) {
        if (!usable(list[i])) continue;
        for (int32_t j = i + 1; j < length; ++j) {
            if (!usable(list[j])) continue;
            // With a length of 3 one pair fits: after it, 2 + 2 exceeds 3 and the search ends.
            if (written + 2 > length) return r;   // the output is full
            // The table holds nothing but this pair, so a chi found in it must use both cards.
            CardCountTable two;
            std::memset(two, 0, sizeof two);
            ++two[GetCardIndex(list[i], flags)];
            ++two[GetCardIndex(list[j], flags)];
            if (!CanChiCard(two, card, wild1, wild2, flags)) continue;
            out[written++] = list[i];
            out[written++] = list[j];
        }
    }
    return r;
}
