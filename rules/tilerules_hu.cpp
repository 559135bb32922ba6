// The tile rules layer: hu tests of a seat, the pattern search and the fan rules.
//
// The layer feeds the hand analysis a copy of the seat's table, its wild cards, the rule flags
// and the allowed shapes, tries the wait patterns and shapes one by one and keeps the match its
// rating likes best. This layer's rating marks fans and rates every match 0, so on its own it
// finds no win: a game's rules class rates the matches (ScoreHuPattern) or replaces the search.
#include <cstring>

#include "rules/hupatterns.h"
#include "rules/tilerules.h"

// Turns a seat's counts into a yes-or-no hu answer, or into one rated match that carries fan
// marks. A test starts from a private copy of the counts with a drawn card taken back out, so the
// analysis sees the hand and the winning card apart. The search gives each pattern a fresh
// candidate, merges the caller's result into it and has it rated. The rating runs the fan rules
// switched on in m_FanRules, which read the candidate's groups and bits as well as the seats'
// melds, flowers and discards. Rules that count classes must clear the counts through the groups
// first and then add the melds.
void CTileRules::WorkingTable(int32_t chair, CardId card, int32_t flag, int32_t* table)
{
    // Cleared before the seat test, so a bad chair yields an empty table instead of uninitialised
    // counts.
    std::memset(table, 0, sizeof(int32_t) * kCardTableSize);
    if (!IsSeat(chair)) return;
    std::memcpy(table, m_ChairCounts[chair], sizeof(int32_t) * kCardTableSize);
    // A drawn card is already counted in the hand. If its index stands at 2, the copy gets 1 and
    // the card is passed on beside the table; without this step it would count twice. A discard is
    // not in the counts, so nothing is taken out for it.
    if ((flag & kHuSelfDrawn) && card >= 0) {
        const int32_t index = GetIndexOfCard(card);
        if (IsCardTableIndex(index) && table[index] > 0) --table[index];
    }
}

// Plain hu test without fan marks. The flag is used twice: it decides whether card leaves the
// working table, and it travels on in the call. CheckHu's answer is returned unchanged, and
// GetOperationMask ORs it straight into an operation mask.
int32_t CTileRules::CheckBasicHu(int32_t chair, CardId card, HuResult* result, int32_t flag)
{
    if (!IsSeat(chair)) return 0;
    CardCountTable t;
    WorkingTable(chair, card, flag, t);
    const HuCall call{t, card, m_Wild1, m_Wild2, m_RuleFlags, static_cast<uint32_t>(m_FanRules),
                      static_cast<uint32_t>(flag)};
    return CheckHu(call, result);
}

// Differs from CheckBasicHu in passing on what the seat's melds allow, so shapes that span hand
// and melds can be judged. The searches for quad robbers use it with kHuFromQuad, which leaves the
// table untouched because the card belongs to another seat.
int32_t CTileRules::CheckHuWithMeldFlags(int32_t chair, CardId card, HuResult* result, int32_t flag)
{
    if (!IsSeat(chair)) return 0;
    CardCountTable t;
    WorkingTable(chair, card, flag, t);
    const HuCall call{t, card, m_Wild1, m_Wild2, m_RuleFlags, static_cast<uint32_t>(m_FanRules),
                      static_cast<uint32_t>(flag)};
    return CheckHuPatterns(call, result, GetMeldShapeFlags(chair));
}

// Asks whether the hand as held is a win. The card must be one the seat already holds, because
// kHuSelfDrawn makes WorkingTable take one copy out before the test.
int32_t CTileRules::GetHuMask(int32_t chair, CardId card)
{
    if (card == -1) return 0;
    HuResult scratch;
    ClearHuResult(&scratch);
    return CheckBasicHu(chair, card, &scratch, kHuSelfDrawn);
}

int32_t CTileRules::EvaluateHuEntry(int32_t chair, CardId card, HuResult* result, int32_t flag)
{
    return SearchHuPatterns(chair, card, result, flag);
}

// Returns the best rating, not an operation mask. When no match rates above 0, result keeps the
// caller's contents apart from the win source bits added to it.
int32_t CTileRules::SearchHuPatterns(int32_t chair, CardId card, HuResult* result, int32_t flag)
{
    if (!IsSeat(chair)) return 0;
    HuResult scratch;
    // A caller that wants just the rating may pass null; the local result then takes the source
    // bits and feeds the merges.
    if (!result) {
        ClearHuResult(&scratch);
        result = &scratch;
    }
    const int32_t shape = GetMeldShapeFlags(chair);
    CardCountTable t;
    WorkingTable(chair, card, flag, t);
    // Done before the loops because rate merges result into each match. FanRule2 and FanRule17
    // look for the win source in the match's m_ShapeBits, not in flag.
    result->m_ShapeBits |= flag & (kHuFromDiscard | kHuSelfDrawn | kHuFromQuad);

    typedef int32_t (*Pattern)(const HuCall& call, HuResult* result);
    typedef int32_t (*ShapePattern)(const HuCall& call, HuResult* result, int32_t shapeOption);
    // The order decides ties: a later pattern replaces an earlier one just when it rates strictly
    // higher.
    static const Pattern kPatterns[] = {HuWildPairWait, HuSingleWait,      HuPairWait,
                                        HuMiddleWait,   HuEdgeWait,        HuTwoSidedWait,
                                        HuSevenPairsShape, HuUnrelatedShape, HuSevenHonoursShape};
    // These two also receive the meld shape flags, since the cards laid out count towards the
    // shape as much as those in hand.
    static const ShapePattern kShapePatterns[] = {HuAllHonoursShape, HuAll258Shape};
    const HuCall call{t, card, m_Wild1, m_Wild2, m_RuleFlags, static_cast<uint32_t>(m_FanRules),
                      static_cast<uint32_t>(flag)};

    int32_t best = 0;
    HuResult kept;
    ClearHuResult(&kept);
    // Rates a match and keeps a copy if it beats the best so far. With ratings 0, 8, 8, 5 the
    // second match is kept: 0 does not beat the starting 0, and the second 8 does not beat the
    // first.
    auto rate = [&](int32_t matched, HuResult* candidate) {
        if (!matched) return;
        MergeHuResult(candidate, result);
        const int32_t rating = ScoreHuPattern(chair, card, candidate, flag);
        if (rating > best) {
            best = rating;
            kept = *candidate;
        }
    };
    for (Pattern p : kPatterns) {
        // A fresh candidate for each pattern keeps groups and bits written by one attempt out of
        // the next.
        HuResult candidate;
        ClearHuResult(&candidate);
        rate(p(call, &candidate), &candidate);
    }
    for (ShapePattern p : kShapePatterns) {
        HuResult candidate;
        ClearHuResult(&candidate);
        rate(p(call, &candidate, shape), &candidate);
    }
    if (best > 0) *result = kept;
    return best;
}

// Runs the fan rules for their marks and drops their return values. The rating stays 0 whatever
// they mark, so a rules class that wants wins has to turn the marks into a positive number.
int32_t CTileRules::ScoreHuPattern(int32_t chair, CardId card, HuResult* candidate, int32_t flag)
{
    typedef int32_t (CTileRules::*FanRule)(int32_t, CardId, HuResult*, int32_t);
    struct Switch {
        int32_t bit;
        FanRule rule;
    };
    // In this table the switch bit in m_FanRules equals the bit the rule marks in m_ShapeBits. A
    // new entry should keep the two equal.
    static const Switch kRules[] = {
        {0x100, &CTileRules::FanRule1},       {0x200, &CTileRules::FanRule2},
        {0x800, &CTileRules::FanRule3},       {0x1000, &CTileRules::FanRule4},
        {0x2000, &CTileRules::FanRule5},      {0x4000, &CTileRules::FanRule6},
        {0x8000, &CTileRules::FanRule7},      {0x10000, &CTileRules::FanRule8},
        {0x20000, &CTileRules::FanRule9},     {0x40000, &CTileRules::FanRule10},
        {0x80000, &CTileRules::FanRule11},    {0x100000, &CTileRules::FanRule12},
        {0x200000, &CTileRules::FanRule13},   {0x400000, &CTileRules::FanRule14},
        {0x10000000, &CTileRules::FanRule16}, {0x20000000, &CTileRules::FanRule17},
    };
    if (!candidate) return 0;
    for (const Switch& s : kRules)
        if (m_FanRules & s.bit) (this->*s.rule)(chair, card, candidate, flag);
    // FanRule15 stands apart because its switch lies in m_FanRules2 and needs both low bits: 0x3
    // or 0x7 turns it on, 0x1 or 0x2 does not. It also needs a match already marked as a wild pair
    // wait.
    if ((m_FanRules2 & 0x3) == 0x3 && (candidate->m_WaitBits & kWaitWildPair))
        FanRule15(chair, card, candidate, flag);
    return 0;
}

// -- classes -----------------------------------------------------------------------------------------------

int32_t CTileRules::CountUsedClasses(const int32_t* counts)
{
    // Counts the classes in use, not the cards: {3, 0, 0, 2, 0} gives 2. A null array gives 0
    // through the loop condition.
    int32_t n = 0;
    for (int32_t k = 0; counts && k < 5; ++k) n += counts[k] != 0;
    return n;
}

// The class is the index divided by m_IndexBase, so with a base of 10 index 23 falls in class 2.
// If substitute is set and the rule is on, the substitute card is classed as the first wild's
// face.
int32_t CTileRules::GetIndexClass(int32_t index, int32_t substitute)
{
    if (substitute && (m_RuleFlags & kRuleSubstitute) && index == GetSubstituteIndex(m_Wild1, m_Wild2, m_RuleFlags)) {
        int32_t wi1 = 0, wi2 = 0;
        GetWildIndexes(m_Wild1, m_Wild2, m_RuleFlags, &wi1, &wi2);
        if (m_Wild1 >= 0) index = wi1;
    }
    return index / m_IndexBase;
}

namespace {
// Drops classes outside 0 to 4, which would otherwise write past the five counters.
void CountClass(int32_t cls, int32_t* counts)
{
    if (cls >= 0 && cls < 5) ++counts[cls];
}
}  // namespace

// Clears counts and then adds one for each group member with a positive index. Because of the
// clearing it must run before CountMeldClasses. A null result leaves five zeros and still returns
// 1.
int32_t CTileRules::CountGroupClasses(int32_t, CardId, const HuResult* result, int32_t, int32_t substitute,
                                      int32_t* counts)
{
    if (!counts) return 0;
    std::memset(counts, 0, sizeof(int32_t) * 5);
    if (!result) return 1;
    // Holds the group count between 0 and kHuMaxGroups, so a damaged count cannot drive the loop
    // past the limit.
    const int32_t groups = result->m_GroupCount < 0 ? 0
                           : result->m_GroupCount > kHuMaxGroups ? kHuMaxGroups
                                                                 : result->m_GroupCount;
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t m : result->m_Groups[g].m_Members)
            if (m > 0) CountClass(GetIndexClass(m, substitute), counts);
    return 1;
}

// Adds to counts without clearing them. A meld adds one whatever its size, judged by its first
// card; that is enough because the callers ask which classes occur, not how often.
int32_t CTileRules::CountMeldClasses(int32_t chair, int32_t substitute, int32_t* counts)
{
    if (!counts || !IsSeat(chair)) return 0;
    for (int32_t k = 0; k < kMeldKinds; ++k)
        for (const MeldRecord& m : m_Melds[k][chair]) {
            // An empty first slot becomes index 0, which the next test drops.
            const int32_t index = m.m_Cards[0] >= 0 ? GetIndexOfCard(m.m_Cards[0]) : 0;
            if (index > 0) CountClass(GetIndexClass(index, substitute), counts);
        }
    return 1;
}

int32_t CTileRules::HasMelds(int32_t chair)
{
    if (!IsSeat(chair)) return 0;
    for (int32_t k = 0; k < kMeldKinds; ++k)
        if (!m_Melds[k][chair].empty()) return 1;
    return 0;
}

// A seat without melds gets 0, not a vacuous yes. Slots holding -1 are passed over, as a meld need
// not fill them all.
int32_t CTileRules::AreMelds258(int32_t chair)
{
    if (!HasMelds(chair)) return 0;
    for (int32_t k = 0; k < kMeldKinds; ++k)
        for (const MeldRecord& m : m_Melds[k][chair])
            for (CardId id : m.m_Cards)
                if (id != -1 && !Is258Index(GetIndexOfCard(id))) return 0;
    return 1;
}

// Sums up the melds for the shape tests: 1 for class 3 throughout, 2 for 258 cards throughout,
// 0x10000000 for melds that fit neither. One meld in class 0 and one in class 3 use two classes,
// so bit 1 stays off. Plain 0 is kept for a seat with no melds.
int32_t CTileRules::GetMeldShapeFlags(int32_t chair)
{
    if (!HasMelds(chair)) return 0;
    int32_t counts[5] = {};
    CountMeldClasses(chair, 0, counts);
    int32_t flags = 0;
    if (CountUsedClasses(counts) == 1 && counts[3] != 0) flags |= 1;
    if (AreMelds258(chair)) flags |= 2;
    return flags ? flags : 0x10000000;
}

// Tells a whole-hand shape by the kind of its first group. FanRule5 to FanRule7 refuse such
// matches and FanRule9 checks them another way.
bool CTileRules::IsSpecialShape(const HuResult* result) const
{
    if (!result || result->m_GroupCount <= 0) return false;
    const int32_t kind = result->m_Groups[0].m_Kind;
    return kind == kGroupUnrelated || kind == kGroupSevenHonours || kind == kGroupAllHonours ||
           kind == kGroupAll258;
}

// -- fan rules ---------------------------------------------------------------------------------------------
// Each marks its bit in the match when the win qualifies and returns the mark (0 otherwise).

namespace {
// Returns the bit so that a rule can mark and report in one expression; FanRule9 relies on
// FanRule8's mark being nonzero.
int32_t Mark(HuResult* r, int32_t bit)
{
    r->m_ShapeBits |= bit;
    return bit;
}
}  // namespace

// The current chair wins before any seat has discarded or melded. Flowers are looked at for the
// winner alone.
int32_t CTileRules::FanRule1(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsSeat(chair)) return 0;
    for (int32_t s = 0; s < m_ChairCount; ++s)
        if (HasMelds(s) || !m_Discards[s].empty()) return 0;
    return chair == m_CurrentChair && m_Flowers[chair].empty() ? Mark(r, 0x100) : 0;
}

// The counterpart of FanRule1 for the other chairs: the winner itself must have no flowers and no
// discards, while other seats may already have played.
int32_t CTileRules::FanRule2(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsSeat(chair) || chair == m_CurrentChair) return 0;
    if (!m_Flowers[chair].empty() || !m_Discards[chair].empty()) return 0;
    for (int32_t k : {kMeldPeng, kMeldChi, kMeldExposedQuad, kMeldConcealedQuad})
        if (!m_Melds[k][chair].empty()) return 0;
    // On a discard the winner must not have drawn yet; on its own draw this must be its first, so
    // a draw count of 2 fails both tests.
    const bool onDiscard = m_DrawCount[chair] == 0 && (r->m_ShapeBits & kHuFromDiscard);
    const bool ownDraw = m_DrawCount[chair] == 1 && (r->m_ShapeBits & kHuSelfDrawn);
    return onDiscard || ownDraw ? Mark(r, 0x200) : 0;
}

int32_t CTileRules::FanRule3(int32_t chair, CardId, HuResult* r, int32_t)
{
    return r && chair == m_CurrentChair ? Mark(r, 0x800) : 0;
}

// Wants triplets and quads with at most one pair, and no chi among the melds. A second pair or a
// group of another kind ends it.
int32_t CTileRules::FanRule4(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsSeat(chair) || !m_Melds[kMeldChi][chair].empty()) return 0;
    int32_t pairs = 0;
    for (int32_t g = 0; g < r->m_GroupCount && g < kHuMaxGroups; ++g) {
        const int32_t kind = r->m_Groups[g].m_Kind;
        if (kind == kGroupPair) ++pairs;
        else if (kind != kGroupTriplet && kind != kGroupQuad) return 0;
    }
    return pairs <= 1 ? Mark(r, 0x1000) : 0;
}

// The whole win, hand and melds, lies in a single class from 0 to 2. Substitute cards count in the
// first wild's class here, unlike in FanRule6 and FanRule7.
int32_t CTileRules::FanRule5(int32_t chair, CardId card, HuResult* r, int32_t flag)
{
    if (!r || IsSpecialShape(r)) return 0;
    int32_t counts[5];
    CountGroupClasses(chair, card, r, flag, 1, counts);
    CountMeldClasses(chair, 1, counts);
    if (CountUsedClasses(counts) != 1) return 0;
    return counts[0] || counts[1] || counts[2] ? Mark(r, 0x2000) : 0;
}

// Wants class 3 together with exactly one class from 0 to 2: {3, 0, 0, 2, 0} is marked, {3, 2, 0,
// 0, 0} is not.
int32_t CTileRules::FanRule6(int32_t chair, CardId card, HuResult* r, int32_t flag)
{
    if (!r || IsSpecialShape(r)) return 0;
    int32_t counts[5];
    CountGroupClasses(chair, card, r, flag, 0, counts);
    CountMeldClasses(chair, 0, counts);
    if (CountUsedClasses(counts) != 2 || !counts[3]) return 0;
    return counts[0] || counts[1] || counts[2] ? Mark(r, 0x4000) : 0;
}

int32_t CTileRules::FanRule7(int32_t chair, CardId card, HuResult* r, int32_t flag)
{
    if (!r || IsSpecialShape(r)) return 0;
    int32_t counts[5];
    CountGroupClasses(chair, card, r, flag, 0, counts);
    CountMeldClasses(chair, 0, counts);
    return CountUsedClasses(counts) == 1 && counts[3] ? Mark(r, 0x8000) : 0;
}

int32_t CTileRules::FanRule8(int32_t chair, CardId card, HuResult* r, int32_t flag)
{
    // The winning card is tested by itself because a drawn card is no longer in the working table.
    if (!r || !IsSeat(chair) || !(m_RuleFlags & kRuleWilds) || IsWild(card)) return 0;
    CardCountTable t;
    WorkingTable(chair, card, flag, t);
    int32_t extra = 0;
    const int32_t wilds = CountWildsInTable(t, m_Wild1, m_Wild2, m_RuleFlags, &extra) + extra;
    return wilds == 0 ? Mark(r, 0x10000) : 0;
}

// For wins whose wilds stand for their own face. A match that FanRule8 accepts is turned away
// first, so one call never gives both marks.
int32_t CTileRules::FanRule9(int32_t chair, CardId card, HuResult* r, int32_t flag)
{
    if (!r || !IsSeat(chair) || !(m_RuleFlags & kRuleWilds)) return 0;
    if (FanRule8(chair, card, r, flag)) return 0;
    bool natural;
    if (IsSpecialShape(r)) {
        uint32_t shape = 0;
        switch (r->m_Groups[0].m_Kind) {
        case kGroupUnrelated: shape = kShapeUnrelated; break;
        case kGroupSevenHonours: shape = kShapeSevenHonours; break;
        case kGroupAllHonours: shape = kShapeAllHonours; break;
        // The default case can only be kGroupAll258, since IsSpecialShape lets four kinds through
        // and the other three are listed.
        default: shape = kShapeAll258; break;
        }
        CardCountTable t;
        WorkingTable(chair, card, flag, t);
        HuResult scratch;
        ClearHuResult(&scratch);
        // The last field, which carries the win flag in the other calls here, holds the one shape
        // to test again. The table above was still built with the real flag.
        const HuCall call{t, card, m_Wild1, m_Wild2, m_RuleFlags, static_cast<uint32_t>(m_FanRules),
                          static_cast<uint32_t>(shape)};
        natural = CheckHuNatural(call, &scratch) != 0;
    } else {
        natural = CountWildMembers(r) == 0 || CountNaturalWildGroups(r, m_Wild1, m_Wild2, m_RuleFlags) != 0;
    }
    return natural ? Mark(r, 0x20000) : 0;
}

// The count must match exactly: four wilds earn FanRule11's mark but not FanRule10's, which asks
// for three.
int32_t CTileRules::WildCountRule(int32_t chair, HuResult* r, int32_t count, int32_t bit)
{
    if (!r || !IsSeat(chair) || !(m_RuleFlags & kRuleWilds)) return 0;
    return CountWildsInHand(chair) == count ? Mark(r, bit) : 0;
}

int32_t CTileRules::FanRule10(int32_t chair, CardId, HuResult* r, int32_t) { return WildCountRule(chair, r, 3, 0x40000); }
int32_t CTileRules::FanRule11(int32_t chair, CardId, HuResult* r, int32_t) { return WildCountRule(chair, r, 4, 0x80000); }

// TakeCardsFromHand sets m_QuadChain to 0, so a chain counts until the next discard. A flower or a
// quad must also lie on the table.
int32_t CTileRules::FanRule12(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsSeat(chair)) return 0;
    const bool laidOut = !m_Flowers[chair].empty() || !m_Melds[kMeldExposedQuad][chair].empty() ||
                         !m_Melds[kMeldConcealedQuad][chair].empty() || !m_Melds[kMeldAddedQuad][chair].empty();
    return laidOut && m_QuadChain != 0 ? Mark(r, 0x100000) : 0;
}

// A drawn card is already in the hand, so a self-drawn win shows two cards where a win on another
// seat's card shows one.
int32_t CTileRules::FanRule13(int32_t chair, CardId, HuResult* r, int32_t flag)
{
    if (!r || !IsSeat(chair)) return 0;
    return HandCount(chair) == ((flag & kHuSelfDrawn) ? 2 : 1) ? Mark(r, 0x200000) : 0;
}

int32_t CTileRules::FanRule14(int32_t chair, CardId, HuResult* r, int32_t flag)
{
    if (!r) return 0;
    return (flag & kHuSelfDrawn) && IsWallExhausted(chair) ? Mark(r, 0x400000) : 0;
}

// Marks m_WaitBits, not m_ShapeBits. The winner must be the seat whose own run of wild discards is
// still on.
int32_t CTileRules::FanRule15(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsWildRunOn() || chair != m_WildStreakSeat) return 0;
    r->m_WaitBits |= 0x2;
    return 0x2;
}

// A concealed quad does not spoil this mark; a peng, a chi or an exposed quad does.
int32_t CTileRules::FanRule16(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsSeat(chair)) return 0;
    return m_Melds[kMeldPeng][chair].empty() && m_Melds[kMeldChi][chair].empty() &&
                   m_Melds[kMeldExposedQuad][chair].empty()
               ? Mark(r, 0x10000000)
               : 0;
}

// Narrower than FanRule13: the win must come from a discard, and a concealed quad rules it out.
int32_t CTileRules::FanRule17(int32_t chair, CardId, HuResult* r, int32_t)
{
    if (!r || !IsSeat(chair)) return 0;
    return (r->m_ShapeBits & kHuFromDiscard) && HandCount(chair) == 1 && m_Melds[kMeldConcealedQuad][chair].empty()
               ? Mark(r, 0x20000000)
               : 0;
}
