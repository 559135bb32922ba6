// Hu decomposition.
#include "rules/hudecompose.h"

#include <cstring>

#include "zel/zellog.h"

namespace {

// Eight groups of at most four cards: a table with more cards cannot be described by a HuResult.
const int32_t kMaxDecomposedCards = kHuMaxGroups * 4;

// An index outside the table reads as 0 cards. The sequence tests rely on this when they look one
// or two places beyond a card.
inline int32_t At(const int32_t* t, int32_t index) { return IsTableIndex(index) ? t[index] : 0; }
inline bool Present(const int32_t* t, int32_t index) { return At(t, index) > 0; }

// Index 0 stands for "no wild card" throughout: for a negative id and for a card without a place
// in the table alike.
int32_t WildIndexOf(CardId wild, uint32_t flags)
{
    if (wild < 0) return 0;
    int32_t index = MakeCardIndex(GetCardClass(wild, flags), GetCardValue(wild, flags));
    return IsCardTableIndex(index) ? index : 0;
}

}  // namespace

void ClearHuResult(HuResult* result)
{
    if (result) std::memset(result, 0, sizeof *result);
}

// Reads the record as a row of 4-byte words, copied bytewise so that no field is accessed through
// a foreign type. A word outside the record reads as 0.
int32_t GetHuWord(const HuResult* result, int32_t word)
{
    if (!result || word < 0 || word >= kHuResultWords) return 0;
    int32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(result) + word * 4, 4);
    return value;
}

void SetHuWord(HuResult* result, int32_t word, int32_t value)
{
    if (!result || word < 0 || word >= kHuResultWords) return;
    std::memcpy(reinterpret_cast<unsigned char*>(result) + word * 4, &value, 4);
}

// -- wild cards --------------------------------------------------------------------------------------

int32_t TakeOutWilds(int32_t* table, CardId played, CardId wild1, CardId wild2,
                     int32_t* playedIndex, uint32_t flags, int32_t keepWilds, int32_t* wild2Count)
{
    // Order matters below: the played card is counted in first, then the wild cards leave the
    // table, and substitute cards move last. A played card that is itself wild therefore ends up
    // in the wild count unless wild cards are kept.
    int32_t reported = 0;
    if (!table) {
        if (playedIndex) *playedIndex = 0;
        if (wild2Count) *wild2Count = 0;
        return 0;
    }
    const int32_t cls = GetCardClass(played, flags), value = GetCardValue(played, flags);
    if (cls != -1 && value != 0) {
        // Class times ten plus value: class 1 with value 5 gives index 15.
        const int32_t index = cls * 10 + value;
        if (IsCardTableIndex(index)) {
            ++table[index];
            reported = index;
        } else {
            ZelLog::Printf("TakeOutWilds: played card %d has no table index",
                           static_cast<int>(played));
        }
    }
    if (playedIndex) *playedIndex = reported;
    int32_t dummy = 0;
    if (!wild2Count) wild2Count = &dummy;
    *wild2Count = 0;
    if (!(flags & kRuleWilds)) return 0;

    int32_t wild1Count = 0;
    // Looked up outside the branch below because the substitute step needs it even when the wild
    // cards stay in the table.
    const int32_t wi1 = WildIndexOf(wild1, flags);
    // Wild cards that play as their own face and are to be kept stay where they are, and both
    // counts are then 0. Otherwise they are moved from the table to the counts. If both wild cards
    // share an index, the first count gets all copies and the second gets 0.
    if (!((flags & kRuleWildOwnFace) && keepWilds)) {
        if (wild1 >= 0 && wi1) {
            wild1Count = table[wi1];
            table[wi1] = 0;
        }
        const int32_t wi2 = WildIndexOf(wild2, flags);
        if (wild2 >= 0 && wi2) {
            *wild2Count += table[wi2];
            table[wi2] = 0;
        }
    }
    if (flags & kRuleSubstitute) {
        const int32_t sub = GetSubstituteIndex(wild1, wild2, flags);
        if (wi1 && IsCardTableIndex(sub) && sub != wi1) {
            // Must come after the wild cards were taken out: the substitutes then stand at wild
            // 1's index as ordinary cards. Done earlier, they would be counted as wild. The
            // reported index of a played substitute is not changed here; HasSequenceThrough maps
            // it the same way.
            table[wi1] += table[sub];
            table[sub] = 0;
        }
    }
    return wild1Count;
}

// Draws from the smaller pile that is not empty, and from pile 1 on a tie. With piles of 2 and 1
// and n = 2, the first card comes from pile 2 and the second from pile 1, leaving 1 and 0. The old
// sizes are saved first for RestoreWilds. Fewer than n are taken when both piles run out, and the
// return value tells how many.
int32_t UseWilds(int32_t* saved1, int32_t* saved2, int32_t* pile1, int32_t* pile2, int32_t n)
{
    *saved1 = *pile1;
    *saved2 = *pile2;
    int32_t taken = 0;
    while (taken < n) {
        if (*pile1 > 0 && (*pile2 <= 0 || *pile1 <= *pile2)) {
            --*pile1;
        } else if (*pile2 > 0) {
            --*pile2;
        } else {
            break;
        }
        ++taken;
    }
    return taken;
}

int32_t RestoreWilds(int32_t saved1, int32_t saved2, int32_t* pile1, int32_t* pile2)
{
    *pile1 = saved1;
    *pile2 = saved2;
    return 1;
}

// Chooses by the same rule as UseWilds, but from the counts of wild cards already used, and names
// the index of the one chosen. Callers store it negated as a group member. It returns 0 when
// nothing is left.
int32_t TakeOneWild(int32_t* used1, int32_t* used2, int32_t wildIndex1, int32_t wildIndex2)
{
    if (*used1 > 0 && (*used2 <= 0 || *used1 <= *used2)) {
        --*used1;
        return wildIndex1;
    }
    if (*used2 > 0) {
        --*used2;
        return wildIndex2;
    }
    return 0;
}

// -- sequences ---------------------------------------------------------------------------------------

int32_t HasSequenceThrough(const int32_t* table, int32_t index, CardId wild1, CardId wild2,
                           uint32_t flags)
{
    if (!table) return 0;
    // TakeOutWilds moves substitute cards to wild 1's index, so a question about the substitute's
    // index must be asked there.
    if ((flags & kRuleSubstitute) && index == GetSubstituteIndex(wild1, wild2, flags)) {
        int32_t wi1 = WildIndexOf(wild1, flags);
        if (wi1) index = wi1;
    }
    if (!IsCardTableIndex(index)) return 0;
    const int32_t* t = table;
    auto all = [&](int32_t a, int32_t b, int32_t c) {
        return Present(t, index + a) && Present(t, index + b) && Present(t, index + c);
    };
    if (!IsHonourIndex(index, wild1, wild2, flags)) {
        // The value decides which of the three positions in a run the card can take, so that no
        // run leaves its class. For index 12 the runs 11-12-13 and 12-13-14 are tried, but not
        // 10-11-12; for index 19 only 17-18-19 remains.
        switch (index % 10) {
        case 0: return 0;
        case 1: return all(0, 1, 2) ? 1 : 0;
        case 2: return (all(-1, 0, 1) || all(0, 1, 2)) ? 1 : 0;
        case 8: return (all(-1, 0, 1) || all(-2, -1, 0)) ? 1 : 0;
        case 9: return all(-2, -1, 0) ? 1 : 0;
        default: return (all(-2, -1, 0) || all(-1, 0, 1) || all(0, 1, 2)) ? 1 : 0;
        }
    }
    if (!(flags & kRuleHonourSequences)) return 0;
    const bool wind = IsWindIndex(index) != 0;
    // Honours have no order: any two different others of the same set complete the sequence. The
    // sets are 31 to 34 and 35 to 37, and they never mix. For 31, holding 32 and 34 is enough,
    // while two copies of 32 count once.
    const int32_t first = wind ? 31 : 35, last = wind ? 34 : 37;
    int32_t others = 0;
    for (int32_t k = first; k <= last; ++k)
        if (k != index && Present(t, k)) ++others;
    return others >= 2 ? 1 : 0;
}

// -- groups ------------------------------------------------------------------------------------------

namespace {

// Hands out the next free slot inside the result, cleared, so members that the caller does not set
// read as 0. A full record drops the group with a log line and returns null, which each caller
// must test.
HuGroup* NewGroup(HuResult* r, int32_t kind)
{
    if (r->m_GroupCount < 0) r->m_GroupCount = 0;
    if (r->m_GroupCount >= kHuMaxGroups) {
        ZelLog::Printf("HuResult: more than %d groups, group of kind %d dropped", kHuMaxGroups,
                       static_cast<int>(kind));
        return nullptr;
    }
    HuGroup* g = &r->m_Groups[r->m_GroupCount++];
    std::memset(g, 0, sizeof *g);
    g->m_Kind = kind;
    return g;
}

}  // namespace

// Records one group as table indexes: a positive member is a natural card, a negative one a wild
// card standing in. The used counts say how many wild cards the group took and from which pile. A
// combination of counts and variants without a branch leaves its members at 0. The return value is
// the number of groups, unchanged if the record was full.
int32_t AppendGroup(HuResult* r, int32_t kind, int32_t index, int32_t used1, int32_t used2,
                    int32_t wi1, int32_t wi2, int32_t variant, int32_t subvariant)
{
    if (!r) return 0;
    HuGroup* g = NewGroup(r, kind);
    if (!g) return r->m_GroupCount;
    int32_t* m = g->m_Members;
    const int32_t u = used1 + used2;
    // Each call uses up one of the counts, which are this function's own copies. With one wild
    // card from each pile, the first call yields wild 1 and the second wild 2.
    auto wild = [&]() { return -TakeOneWild(&used1, &used2, wi1, wi2); };
    const int32_t w = index;
    switch (kind) {
    case kGroupQuad:
        m[0] = m[1] = m[2] = w;
        if (u == 0) m[3] = w;
        else if (u == 1) m[3] = wild();
        break;
    case kGroupTriplet:
        m[0] = w;
        if (u == 0) {
            m[1] = m[2] = w;
        } else if (u == 1) {
            m[1] = w;
            m[2] = wild();
        } else if (u == 2) {
            m[1] = wild();
            m[2] = wild();
        }
        break;
    case kGroupPair:
        if (u == 0) {
            m[0] = m[1] = w;
        } else if (u == 1) {
            m[0] = w;
            m[1] = wild();
        } else if (u == 2) {
            m[0] = wild();
            m[1] = wild();
        }
        break;
    case kGroupSequence:
        if (u == 0) {
            // Subvariants 1 and 2 describe a sequence with a gap, such as 31, 33, 34 or 31, 32,
            // 34. The search in General passes only 0 and records its honour groups through
            // AppendGroupRaw.
            if (subvariant == 0) { m[0] = w; m[1] = w + 1; m[2] = w + 2; }
            else if (subvariant == 1) { m[0] = w; m[1] = w + 2; m[2] = w + 3; }
            else if (subvariant == 2) { m[0] = w; m[1] = w + 1; m[2] = w + 3; }
        } else if (u == 1) {
            // The variant is the wild card's place: 0 first, 1 middle, 2 last. The index is the
            // lowest natural card, so with variant 0 the natural cards are w and w + 1.
            if (variant == 0) {
                m[0] = wild(); m[1] = w; m[2] = w + 1;
            } else if (variant == 1 && subvariant == 0) {
                m[0] = w; m[1] = wild(); m[2] = w + 2;
            } else if (variant == 1 && subvariant == 2) {
                m[0] = w; m[1] = wild(); m[2] = w + 3;
            } else if (variant == 2 && subvariant == 0) {
                m[0] = w; m[1] = w + 1; m[2] = wild();
            } else if (variant == 2 && subvariant == 1) {
                m[0] = w; m[1] = wild(); m[2] = w + 3;
            }
        }
        break;
    default:
        break;
    }
    return r->m_GroupCount;
}

// For callers that have already worked out the members, wild signs included. Unlike AppendGroup it
// returns 1 or 0, not the number of groups.
int32_t AppendGroupRaw(HuResult* r, int32_t kind, int32_t m1, int32_t m2, int32_t m3, int32_t m4)
{
    if (!r) return 0;
    HuGroup* g = NewGroup(r, kind);
    if (!g) return 0;
    g->m_Members[0] = m1;
    g->m_Members[1] = m2;
    g->m_Members[2] = m3;
    g->m_Members[3] = m4;
    return 1;
}

int32_t AppendWildGroup(HuResult* r, int32_t kind, int32_t used1, int32_t used2, int32_t wi1,
                        int32_t wi2)
{
    if (!r) return 0;
    HuGroup* g = NewGroup(r, kind);
    if (!g) return r->m_GroupCount;
    // A kind other than pair or triplet is still recorded, but with all members 0.
    int32_t members = kind == kGroupPair ? 2 : kind == kGroupTriplet ? 3 : 0;
    for (int32_t k = 0; k < members; ++k) g->m_Members[k] = -TakeOneWild(&used1, &used2, wi1, wi2);
    return r->m_GroupCount;
}

int32_t CountQuadGroups(const HuResult* r)
{
    if (!r) return 0;
    int32_t n = 0;
    // The count is read from the record and may exceed the array, so it is capped before it bounds
    // the loop; a negative one runs no loop at all.
    const int32_t count = r->m_GroupCount < kHuMaxGroups ? r->m_GroupCount : kHuMaxGroups;
    for (int32_t k = 0; k < count; ++k)
        if (r->m_Groups[k].m_Kind == kGroupQuad) ++n;
    return n;
}

// Wild cards are recognised by sign alone. One recorded with index 0 (no wild index set) is
// therefore not counted.
int32_t CountWildMembers(const HuResult* r)
{
    if (!r) return 0;
    int32_t n = 0;
    const int32_t count = r->m_GroupCount < kHuMaxGroups ? r->m_GroupCount : kHuMaxGroups;
    for (int32_t k = 0; k < count; ++k)
        for (int32_t m : r->m_Groups[k].m_Members)
            if (m < 0) ++n;
    return n;
}

// Asks whether the group would also stand if its wild cards were plain cards of their own index.
// The triplet 15, 15, -15 is natural, while 15, 15, -11 is not.
int32_t IsGroupNatural(const HuGroup* g, CardId wild1, CardId wild2, uint32_t flags)
{
    if (!g) return 0;
    int32_t m[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t x = g->m_Members[k];
        if (x < -kCardTableSize) return 0;   // no index of a card (and no negation overflow)
        m[k] = x < 0 ? -x : x;
    }
    switch (g->m_Kind) {
    case kGroupSequence: {
        // A table with just the three members lets HasSequenceThrough judge the group, so both
        // places use the same sequence rules.
        CardCountTable t;
        std::memset(t, 0, sizeof t);
        for (int k = 0; k < 3; ++k) {
            if (!IsCardTableIndex(m[k])) return 0;
            ++t[m[k]];
        }
        return HasSequenceThrough(t, m[0], wild1, wild2, flags);
    }
    case kGroupTriplet: return (m[0] == m[1] && m[1] == m[2]) ? 1 : 0;
    case kGroupPair: return m[0] == m[1] ? 1 : 0;
    case kGroupQuad: return (m[0] == m[1] && m[1] == m[2] && m[2] == m[3]) ? 1 : 0;
    default: return 0;
    }
}

int32_t CountNaturalWildGroups(const HuResult* r, CardId wild1, CardId wild2, uint32_t flags)
{
    if (!r) return 0;
    int32_t n = 0;
    const int32_t count = r->m_GroupCount < kHuMaxGroups ? r->m_GroupCount : kHuMaxGroups;
    for (int32_t k = 0; k < count; ++k) {
        const HuGroup& g = r->m_Groups[k];
        bool hasWild = false;
        for (int32_t m : g.m_Members)
            if (m < 0) hasWild = true;
        if (!hasWild) continue;
        // A single group in which a wild card really stands for another card makes the whole
        // answer 0, not just one less.
        if (!IsGroupNatural(&g, wild1, wild2, flags)) return 0;
        ++n;
    }
    return n;
}

namespace {
// Counters add with wrap-around: a damaged record never makes the sum undefined.
inline int32_t AddWrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

// Joins the bits and adds the counters; the groups of the source are not taken over, and the
// target keeps its own.
void MergeHuResult(HuResult* target, const HuResult* source)
{
    if (!target || !source) return;
    target->m_ShapeBits |= source->m_ShapeBits;
    target->m_WaitBits |= source->m_WaitBits;
    target->m_Bits2 |= source->m_Bits2;
    target->m_Bits3 |= source->m_Bits3;
    for (int k = 0; k < 32; ++k) {
        target->m_Counters[k] = AddWrapping(target->m_Counters[k], source->m_Counters[k]);
        target->m_Counters2[k] = AddWrapping(target->m_Counters2[k], source->m_Counters2[k]);
    }
}

// -- the general decomposition -------------------------------------------------------------------

namespace {

// One state shared by the whole recursion. Each level takes cards and wild cards out, calls the
// next level and puts them back on success as well as on failure, so the caller finds its table
// unchanged.
struct Search {
    int32_t* t;          // the table, changed in place and restored
    int32_t p1, p2;      // the wild piles
    int32_t wi1, wi2;    // the wild indexes (0 when not set)
    uint32_t flags;
    HuResult* result;
};

struct HonourGroup {
    int32_t take[3];     // indexes taken (0 for the wild place)
    int32_t members[3];  // recorded members, 0 for the wild member
};

// Complete groups stand before those that need a wild card, so wild cards are spent only when no
// complete group leads to a solution. The 0 in the take list is kept last because the search tests
// only that place; the member list shows where the wild card goes.
const HonourGroup kHonourGroups[] = {
    {{31, 32, 33}, {31, 32, 33}}, {{31, 32, 34}, {31, 32, 34}}, {{32, 33, 34}, {32, 33, 34}},
    {{31, 33, 34}, {31, 33, 34}}, {{35, 36, 37}, {35, 36, 37}},
    {{31, 32, 0}, {31, 32, 0}},   {{31, 33, 0}, {31, 0, 33}},   {{31, 34, 0}, {31, 0, 34}},
    {{32, 33, 0}, {32, 33, 0}},   {{32, 34, 0}, {32, 0, 34}},   {{33, 34, 0}, {0, 33, 34}},
    {{35, 36, 0}, {35, 36, 0}},   {{35, 37, 0}, {35, 0, 37}},   {{36, 37, 0}, {0, 36, 37}},
};

int32_t General(Search& s, bool pairTaken, int32_t depth);

// Takes n wild cards, recurses and records a group of kind on success; undoes the wilds either
// way. `record` receives the used counts.
template <typename Record>
int32_t WithWilds(Search& s, int32_t n, bool pairTaken, int32_t depth, Record record)
{
    // The result of UseWilds is not checked, so the caller must have made sure that n wild cards
    // are there.
    int32_t s1, s2;
    UseWilds(&s1, &s2, &s.p1, &s.p2, n);
    // Has to be worked out before RestoreWilds, after which both differences would be 0.
    const int32_t used1 = s1 - s.p1, used2 = s2 - s.p2;
    int32_t ok = General(s, pairTaken, depth + 1);
    RestoreWilds(s1, s2, &s.p1, &s.p2);
    if (ok) record(used1, used2);
    return ok;
}

// Depth-first search that returns 8 for a solution and 0 for none. It tries to place the lowest
// card left, preferring groups of equal cards, and backs out when the rest fails. With 11, 11, 11,
// 12, 13 the triplet leaves 12 and 13 stranded, so the pair 11, 11 is tried and the run 11, 12, 13
// completes the hand. Groups are recorded while returning, so the deepest one comes first: here
// the run, then the pair.
int32_t General(Search& s, bool pairTaken, int32_t depth)
{
    int32_t* t = s.t;
    int32_t w = 0;
    for (int32_t k = 1; k < kCardTableSize; ++k)
        if (t[k] > 0) { w = k; break; }
    const int32_t wilds = s.p1 + s.p2;
    // Nothing left is a success whether or not a pair was taken, so a lone triplet is accepted.
    // The test stands before the depth limit so that a hand of exactly eight groups still passes.
    if (w == 0 && wilds == 0) return 8;
    if (depth >= kHuMaxGroups) return 0;   // the result has no room for another group

    // Only wild cards are left. Triplets go first, then the one pair: five make a triplet and a
    // pair, while four fail because one or two would remain without a group.
    if (w == 0) {
        if (wilds >= 3 &&
            WithWilds(s, 3, pairTaken, depth, [&](int32_t u1, int32_t u2) {
                AppendWildGroup(s.result, kGroupTriplet, u1, u2, s.wi1, s.wi2);
            }))
            return 8;
        if (!pairTaken && wilds >= 2 &&
            WithWilds(s, 2, true, depth, [&](int32_t u1, int32_t u2) {
                AppendWildGroup(s.result, kGroupPair, u1, u2, s.wi1, s.wi2);
            }))
            return 8;
        return 0;
    }

    // 1. a quad
    if (t[w] == 4) {
        t[w] -= 4;
        int32_t ok = General(s, pairTaken, depth + 1);
        t[w] += 4;
        if (ok) { AppendGroup(s.result, kGroupQuad, w, 0, 0, s.wi1, s.wi2, 0, 0); return 8; }
    }
    // 2. a triplet
    if (t[w] >= 3) {
        // Also reached with four copies when the quad failed; the fourth then has to find a place
        // in another group.
        t[w] -= 3;
        int32_t ok = General(s, pairTaken, depth + 1);
        t[w] += 3;
        if (ok) { AppendGroup(s.result, kGroupTriplet, w, 0, 0, s.wi1, s.wi2, 0, 0); return 8; }
    }
    auto recordAt = [&](int32_t kind, int32_t index, int32_t variant) {
        // Index, kind and variant are captured by value because this function object outlives the
        // call that makes it; only the search state is held by reference.
        return [&s, kind, index, variant](int32_t u1, int32_t u2) {
            AppendGroup(s.result, kind, index, u1, u2, s.wi1, s.wi2, variant, 0);
        };
    };
    // 3. a triplet with one wild card
    if (t[w] >= 2 && wilds >= 1) {
        t[w] -= 2;
        int32_t ok = WithWilds(s, 1, pairTaken, depth, recordAt(kGroupTriplet, w, 0));
        t[w] += 2;
        if (ok) return 8;
    }
    // 4. a triplet with two wild cards
    if (t[w] >= 1 && wilds >= 2) {
        t[w] -= 1;
        int32_t ok = WithWilds(s, 2, pairTaken, depth, recordAt(kGroupTriplet, w, 0));
        t[w] += 1;
        if (ok) return 8;
    }
    // 5. the pair
    if (!pairTaken) {
        if (t[w] >= 2) {
            t[w] -= 2;
            int32_t ok = General(s, true, depth + 1);
            t[w] += 2;
            if (ok) { AppendGroup(s.result, kGroupPair, w, 0, 0, s.wi1, s.wi2, 0, 0); return 8; }
        }
        if (t[w] >= 1 && wilds >= 1) {
            t[w] -= 1;
            int32_t ok = WithWilds(s, 1, true, depth, recordAt(kGroupPair, w, 0));
            t[w] += 1;
            if (ok) return 8;
        }
    }
    // 6. honour groups
    if (w >= 30) {
        if (!(s.flags & kRuleHonourSequences)) return 0;
        // A row need not contain w. With 31 as the lowest card, 35, 36, 37 may be taken first; the
        // deeper levels must then still place the 31.
        for (const HonourGroup& h : kHonourGroups) {
            const bool needsWild = h.take[2] == 0;
            bool have = true;
            for (int32_t idx : h.take)
                if (idx && !Present(t, idx)) have = false;
            if (!have || (needsWild && wilds < 1)) continue;
            for (int32_t idx : h.take)
                if (idx) --t[idx];
            int32_t ok;
            // A copy, because the wild card's index is written into it and the table of groups is
            // shared by all searches.
            int32_t members[3] = {h.members[0], h.members[1], h.members[2]};
            if (needsWild) {
                ok = WithWilds(s, 1, pairTaken, depth, [&](int32_t u1, int32_t u2) {
                    const int32_t wild = -TakeOneWild(&u1, &u2, s.wi1, s.wi2);
                    for (int32_t& m : members)
                        if (m == 0) m = wild;
                    AppendGroupRaw(s.result, kGroupSequence, members[0], members[1], members[2], 0);
                });
            } else {
                ok = General(s, pairTaken, depth + 1);
                if (ok)
                    AppendGroupRaw(s.result, kGroupSequence, members[0], members[1], members[2], 0);
            }
            for (int32_t idx : h.take)
                if (idx) ++t[idx];
            if (ok) return 8;
        }
        // Honours end here and must not reach the run tests below, which work by neighbouring
        // indexes.
        return 0;
    }
    // 7. sequences
    const int32_t v = w % 10;
    if (!IsSequenceIndex(w)) return 0;
    // All lower cards are already placed, so a run through w can only go upwards. From an 8 or 9
    // it would cross into the next class: 18 would need 20.
    if (v != 8 && v != 9 && Present(t, w + 1) && Present(t, w + 2)) {
        --t[w]; --t[w + 1]; --t[w + 2];
        int32_t ok = General(s, pairTaken, depth + 1);
        ++t[w]; ++t[w + 1]; ++t[w + 2];
        if (ok) { AppendGroup(s.result, kGroupSequence, w, 0, 0, s.wi1, s.wi2, 0, 0); return 8; }
    }
    // An 8 is allowed here, unlike above: with 18 and 19 held, the wild card serves as the 17. It
    // is still recorded in the last place, as for the other values.
    if (v != 9 && Present(t, w + 1) && wilds >= 1) {
        --t[w]; --t[w + 1];
        int32_t ok = WithWilds(s, 1, pairTaken, depth, [&](int32_t u1, int32_t u2) {
            AppendGroup(s.result, kGroupSequence, w, u1, u2, s.wi1, s.wi2, 2, 0);
        });
        ++t[w]; ++t[w + 1];
        if (ok) return 8;
    }
    // The wild card fills the gap between w and w + 2, for example 13 and 15 with the 14 missing.
    if (v != 8 && v != 9 && Present(t, w + 2) && wilds >= 1) {
        --t[w]; --t[w + 2];
        int32_t ok = WithWilds(s, 1, pairTaken, depth, [&](int32_t u1, int32_t u2) {
            AppendGroup(s.result, kGroupSequence, w, u1, u2, s.wi1, s.wi2, 1, 0);
        });
        ++t[w]; ++t[w + 2];
        if (ok) return 8;
    }
    return 0;
}

// -- special shapes -------------------------------------------------------------------------------

struct Shape {
    const int32_t* t;
    int32_t p1, p2;
    int32_t wi1, wi2;
    CardId wild1, wild2;
    uint32_t flags;
    HuResult* result;
    int32_t total;       // cards in the table plus both wild piles
    int32_t Total() const { return total; }
};

// Needs 12 or 14 cards, wild cards included. Each index held once or three times takes one wild
// card to become a pair or a quad. Spare wild cards are accepted without a group: five natural
// pairs and four wild cards hold, with five groups recorded.
int32_t TrySevenPairs(const Shape& s)
{
    const int32_t n = s.Total();
    if (n != 12 && n != 14) return 0;
    int32_t odd = 0;
    for (int32_t k = 1; k < kCardTableSize; ++k) {
        if (s.t[k] > 4) return 0;
        if (s.t[k] == 1 || s.t[k] == 3) ++odd;
    }
    // Decided before anything is recorded, so the loop below cannot run out of wild cards halfway.
    if (odd > s.p1 + s.p2) return 0;
    int32_t p1 = s.p1, p2 = s.p2;
    auto useOne = [&](int32_t* u1, int32_t* u2) {
        int32_t s1, s2;
        UseWilds(&s1, &s2, &p1, &p2, 1);
        *u1 = s1 - p1;
        *u2 = s2 - p2;
    };
    for (int32_t k = 1; k < kCardTableSize; ++k) {
        int32_t u1 = 0, u2 = 0;
        switch (s.t[k]) {
        case 1: useOne(&u1, &u2); AppendGroup(s.result, kGroupPair, k, u1, u2, s.wi1, s.wi2, 0, 0); break;
        case 2: AppendGroup(s.result, kGroupPair, k, 0, 0, s.wi1, s.wi2, 0, 0); break;
        // Three copies and a wild card are recorded as one quad, not as two pairs, so the number
        // of groups can be below seven.
        case 3: useOne(&u1, &u2); AppendGroup(s.result, kGroupQuad, k, u1, u2, s.wi1, s.wi2, 0, 0); break;
        case 4: AppendGroup(s.result, kGroupQuad, k, 0, 0, s.wi1, s.wi2, 0, 0); break;
        default: break;
        }
    }
    return 8;
}

// The unrelated structure: no index twice, and no suit card with a neighbour one or two above.
bool IsUnrelatedTable(const Shape& s)
{
    const CardId id1 = FindCardIdByIndex(s.wi1, s.flags), id2 = FindCardIdByIndex(s.wi2, s.flags);
    for (int32_t k = 1; k < kCardTableSize; ++k) {
        if (s.t[k] >= 2) return false;
        // A 9 is skipped because the places above it lead into the next class: from 19, index 21
        // would wrongly count as a neighbour.
        if (s.t[k] <= 0 || IsHonourIndex(k, id1, id2, s.flags) || k % 10 == 9) continue;
        if (Present(s.t, k + 1) || Present(s.t, k + 2)) return false;
    }
    return true;
}

int32_t TryUnrelatedCore(const Shape& s)
{
    // The 14 cards include the wild cards, which are otherwise ignored: they fit wherever the
    // natural cards are unrelated.
    if (s.Total() != 14 || !IsUnrelatedTable(s)) return 0;
    AppendGroupRaw(s.result, kGroupUnrelated, 0, 0, 0, 0);
    return 8;
}

// Seven honours: every one of the seven honours is held, a missing one filled by a wild card
// unless the rules forbid it. The shape asks nothing of the other cards of the hand (neither
// their number nor the unrelated structure); a rules set that wants more allows the unrelated
// shape as well or checks the rest itself.
int32_t TrySevenHonoursCore(const Shape& s)
{
    int32_t wilds = s.p1 + s.p2;
    for (int32_t k = 31; k <= 37; ++k) {
        // Further copies of an honour do no harm. With six honours and one wild card the shape
        // holds; with five honours it takes two.
        if (s.t[k] > 0) continue;
        if ((s.flags & kRuleNoWildInSevenHonours) || wilds <= 0) return 0;
        --wilds;
    }
    AppendGroupRaw(s.result, kGroupSevenHonours, 0, 0, 0, 0);
    return 8;
}

int32_t TryAllHonoursCore(const Shape& s)
{
    // Without this an empty hand would pass, since the loop below only looks for a card that does
    // not fit. Wild cards are not tested, so a hand of nothing else passes.
    if (s.Total() <= 0) return 0;
    for (int32_t k = 1; k < kCardTableSize; ++k)
        if (s.t[k] > 0 && !IsHonourIndex(k, s.wild1, s.wild2, s.flags)) return 0;
    AppendGroupRaw(s.result, kGroupAllHonours, 0, 0, 0, 0);
    return 8;
}

int32_t TryAll258(const Shape& s)
{
    if (s.Total() <= 0) return 0;
    // Honours are ruled out first, so the index test decides only about the other cards.
    for (int32_t k = 1; k < kCardTableSize; ++k)
        if (s.t[k] > 0 && (IsHonourIndex(k, s.wild1, s.wild2, s.flags) || !Is258Index(k)))
            return 0;
    AppendGroupRaw(s.result, kGroupAll258, 0, 0, 0, 0);
    return 8;
}

// Tries a shape; under the substitute rule a lone card at wild 1's index gets a second try as a
// substitute card.
int32_t TryWithSubstitute(const Shape& s, int32_t (*shape)(const Shape&))
{
    if (shape(s)) return 8;
    // Exactly one card must stand there; with two or more there is no second try.
    if (!(s.flags & kRuleSubstitute) || !s.wi1 || s.t[s.wi1] != 1) return 0;
    const int32_t sub = GetSubstituteIndex(s.wild1, s.wild2, s.flags);
    if (!IsCardTableIndex(sub)) return 0;
    CardCountTable moved;
    std::memcpy(moved, s.t, sizeof moved);
    moved[s.wi1] = 0;
    ++moved[sub];
    Shape again = s;
    // The copied shape still points to the same result, so a success is recorded where the caller
    // expects it. The moved table is local and lives just long enough for this call.
    again.t = moved;
    return shape(again);
}

int32_t TryShape(const Shape& s, uint32_t shape, uint32_t allowed)
{
    // A shape the rules do not allow fails here even if the caller asked for it by name.
    if (!(allowed & shape)) return 0;
    // The shapes record their group only once they hold, so a failed try leaves the result
    // as clear as it was.
    int32_t ok = 0;
    switch (shape) {
    case kShapeSevenPairs: ok = TrySevenPairs(s); break;
    case kShapeUnrelated: ok = TryWithSubstitute(s, TryUnrelatedCore); break;
    case kShapeSevenHonours: ok = TryWithSubstitute(s, TrySevenHonoursCore); break;
    case kShapeAllHonours: ok = TryWithSubstitute(s, TryAllHonoursCore); break;
    case kShapeAll258: ok = TryAll258(s); break;
    default: break;
    }
    return ok;
}

}  // namespace

// Entry point for a whole hand whose wild cards were already taken out and counted. It returns 8
// and fills the result, or returns 0 with the result clear. The special shapes are tried before
// the search. A hand with no cards and no wild cards counts as decomposed, with 8 and no groups,
// so callers have to rule that out themselves.
int32_t DecomposeHand(const int32_t* table, int32_t wild1Count, int32_t wild2Count, CardId wild1,
                      CardId wild2, int32_t playedIndex, uint32_t flags, uint32_t allowedShapes,
                      HuResult* result, uint32_t huRequest)
{
    // Lets a caller that only wants the answer pass no result; the code below can then always
    // record.
    HuResult scratch;
    if (!result) result = &scratch;
    // Cleared before the first check, so a refused hand does not leave groups from an earlier call
    // behind.
    ClearHuResult(result);
    if (!table || wild1Count < 0 || wild2Count < 0) return 0;
    CardCountTable t;
    // The search takes cards out of the table while it runs; it does so on this copy, never on the
    // caller's.
    std::memcpy(t, table, sizeof t);
    // One pass: a hand that holds a flower never wins; a damaged table (negative counts, cards
    // at index 0) or one with more cards than eight groups hold is refused.
    int32_t total = wild1Count + wild2Count;
    for (int32_t k = 0; k < kCardTableSize; ++k) {
        const int32_t n = t[k];
        if (n == 0) continue;
        if (n < 0 || k == 0 || IsFlowerIndex(k, wild1, wild2, flags)) return 0;
        total += n;
        if (total > kMaxDecomposedCards) return 0;
    }

    int32_t wi1 = 0, wi2 = 0;
    GetWildIndexes(wild1, wild2, flags, &wi1, &wi2);
    // Puts an unusable wild index back to 0, the mark for "not set", before the shapes and the
    // search see it.
    if (!IsCardTableIndex(wi1)) wi1 = 0;
    if (!IsCardTableIndex(wi2)) wi2 = 0;

    Shape shape{t, wild1Count, wild2Count, wi1, wi2, wild1, wild2, flags, result, total};
    static const uint32_t kOrder[] = {kShapeSevenPairs, kShapeUnrelated, kShapeSevenHonours,
                                      kShapeAllHonours, kShapeAll258};
    // A request that names a shape is answered by that shape alone, without falling back to the
    // others or to the search. If several are named, only the first in the order above is tried.
    if (huRequest & kShapeMask) {
        for (uint32_t bit : kOrder)
            if (huRequest & bit) return TryShape(shape, bit, allowedShapes);
    }
    // The first shape that holds wins. A hand of seven pairs that would also split into runs is
    // recorded as pairs if that shape is allowed.
    for (uint32_t bit : kOrder)
        if (TryShape(shape, bit, allowedShapes)) return 8;

    // The search records groups only on its way back from a success, so a failure leaves the
    // result clear.
    Search search{t, wild1Count, wild2Count, wi1, wi2, flags, result};
    return General(search, false, 0);
}

// Runs the search directly on the caller's table, which is changed on the way and whole again on
// return. The result is not cleared: groups already in it stay, and new ones are added behind
// them. Neither flowers nor special shapes are looked at.
int32_t DecomposeGeneral(int32_t* table, int32_t wild1Count, int32_t wild2Count,
                         int32_t wildIndex1, int32_t wildIndex2, uint32_t flags,
                         int32_t pairTaken, HuResult* result)
{
    if (!table || !result || wild1Count < 0 || wild2Count < 0) return 0;
    int32_t total = wild1Count + wild2Count;
    for (int32_t k = 0; k < kCardTableSize; ++k) {
        if (table[k] < 0) return 0;
        total += table[k];
        if (total > kMaxDecomposedCards) return 0;
    }
    // The search scans from index 1, so a card at index 0 would go unnoticed and the hand could
    // pass without it.
    if (table[0] != 0) return 0;
    if (!IsCardTableIndex(wildIndex1)) wildIndex1 = 0;
    if (!IsCardTableIndex(wildIndex2)) wildIndex2 = 0;
    Search s{table, wild1Count, wild2Count, wildIndex1, wildIndex2, flags, result};
    // Groups already recorded count towards the depth: with three in the result, the search may
    // add five at most. A nonzero pairTaken says that the pair is already placed, and no other is
    // then accepted.
    return General(s, pairTaken != 0, result->m_GroupCount > 0 ? result->m_GroupCount : 0);
}
