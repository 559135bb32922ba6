// The game's rules: whether a seat wins (hu) with a card, the split of the winning hand into
// groups, and the patterns it scores.
//
// A winning hand is a split of all the seat's free cards into triplets, combinations (runs,
// 2-7-10 and mixed triples) and at most one pair, or one of the special hands (seven pairs, five
// triples, two fours). The search walks every split on a 64-entry table on the stack, keeps the
// best-scoring one and stops early when a split reaches the target score.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "rules/bigcardrules.h"
#include "zel/zellog.h"

namespace {

const char kPatternNames[kPatternSlots][kPatternNameBytes] = {
    "顺胡", "碰胡", "扫胡", "跑起连胡", "提龙连胡",   "三大连胡",   "四清连胡", "五福连胡",
    "天胡", "地胡", "双龙", "七小对",   "双龙七小对", "三龙七小对", "五福连胡",
};

int32_t& Word(HuResult* r, int32_t pattern) { return r->m_Counters[HuPatternWord(pattern) - 4]; }

void ClearScores(HuResult* r) { std::memset(r->m_Counters, 0, sizeof r->m_Counters); }

// A group added after the groups held (at most eight; a ninth is not stored and is logged).
void AppendGroup(int32_t* count, HuGroup* groups, int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (*count < 0) *count = 0;
    if (*count >= kHuMaxGroups) {
        *count = kHuMaxGroups;
        ZelLog::Printf("Too Many HuUnits");
        return;
    }
    HuGroup& g = groups[(*count)++];
    g.m_Kind = kind;
    g.m_Members[0] = a;
    g.m_Members[1] = b;
    g.m_Members[2] = c;
    g.m_Members[3] = d;
    g.m_Extra[0] = g.m_Extra[1] = 0;
}

int32_t TableTotal(const int32_t* t)
{
    int32_t n = 0;
    for (int32_t i = 1; i < kCardTableSize; ++i) n += t[i];
    return n;
}

}  // namespace

const char* CBigCardRules::HuPatternName(int32_t pattern)
{
    return pattern >= 0 && pattern < kPatternSlots ? kPatternNames[pattern] : "";
}

// -- entries
// ------------------------------------------------------------------------------------------------

int32_t CBigCardRules::TestHu(int32_t seat, CardId card, HuResult* scratch, int32_t flags,
                              int32_t ignored)
{
    return GetHuFlag(seat, card, scratch, flags, ignored);
}

int32_t CBigCardRules::GetHuFlag(int32_t seat, CardId card, HuResult* scratch, int32_t flags,
                                 int32_t ignored)
{
    HuResult local;
    if (!scratch) scratch = &local;
    return EvaluateHu(seat, card, scratch, flags, ignored) > 0 ? kOpHu : 0;
}

int32_t CBigCardRules::GetHuMask(int32_t chair, CardId card)
{
    HuResult scratch;
    ClearHuResult(&scratch);
    return TestHu(chair, card, &scratch, kHuOnOwnCard, 0);
}

int32_t CBigCardRules::EvaluateHuEntry(int32_t chair, CardId card, HuResult* result, int32_t flag)
{
    return EvaluateHu(chair, card, result, flag, 0);
}

int32_t CBigCardRules::EvaluateHu(int32_t seat, CardId card, HuResult* result, int32_t flags,
                                  int32_t)
{
    if (!IsSeat(seat) || !result) return 0;
    if (card != -1 && !IsCardId(card)) return 0;
    CardCountTable t;
    std::memcpy(t, m_ChairCounts[seat], sizeof t);
    if (card >= 0) {
        const int32_t index = GetIndexOfCard(card);
        if (index <= 0 || index >= kCardTableSize) return 0;
        ++t[index];
    }
    // Every evaluation starts from a cleared result: nothing of an earlier one is merged in.
    ClearHuResult(result);
    result->m_ShapeBits = (flags & kHuWinKinds) | ((flags & kHuNaturalHand) ? kHuOnOpenCard : 0);

    const int32_t total = TableTotal(t);
    if ((flags & (kHuNaturalHand | kHuOnOwnCard)) && (total == 14 || total == 15)) {
        int32_t pairs = 0, triples = 0, fours = 0, singles = 0;
        for (int32_t i = 1; i < kCardTableSize; ++i) {
            switch (t[i]) {
            case 1: ++singles; break;
            case 2: ++pairs; break;
            case 3:
                ++pairs;
                ++triples;
                break;
            case 4:
                pairs += 2;
                ++fours;
                break;
            default: break;
            }
        }
        // Seven pairs takes every card into a pair: a hand with a card left over (a single or
        // the third card of a triplet) is none, however many pairs it counts.
        if (pairs == 7 && singles == 0 && triples == 0) {
            result->m_ShapeBits |= kHuFlagSevenPairs;
            // One four is two pairs of one index: the family's plain pattern.
            if (fours >= 3) Word(result, kPatternSevenPairsThreeFours) = 100;
            else if (fours == 2) Word(result, kPatternSevenPairsTwoFours) = 80;
            else Word(result, kPatternSevenPairs) = 40;
            return 1;
        }
        if (triples == 5) {
            result->m_ShapeBits |= kHuFlagFiveTriples;
            Word(result, kPatternWuFu) = 40;
            return 1;
        }
        if (fours >= 2) {
            result->m_ShapeBits |= kHuFlagTwoFours;
            Word(result, kPatternShuangLong) = 40;
            return 1;
        }
    }
    HuResult split;
    ClearHuResult(&split);
    if (total > 0 &&
        FindHuSplit(t, card, -1, -1, m_RuleFlags, m_FanRules, &split, flags, seat, 0) == 0)
        return 0;
    MergeHuResult(&split, result);
    const int32_t score = ScoreHu(seat, card, &split, flags, 0);
    if (score <= 0) return 0;
    *result = split;
    return score;
}

// -- the search
// -------------------------------------------------------------------------------------------

int32_t CBigCardRules::FindHuSplit(const int32_t* table, CardId card, CardId, CardId, uint32_t,
                                   int32_t, HuResult* out, int32_t flags, int32_t seat, int32_t)
{
    if (!table || !out) return 0;
    CardCountTable t;
    std::memcpy(t, table, sizeof t);
    // A natural hand's kans and longs are laid out whole: they are no free cards.
    if (flags == kHuNaturalHand)
        for (int32_t i = 0; i < kBigIndexes; ++i)
            if (t[i] == 3 || t[i] == 4) t[i] = 0;
    int32_t best = 0, depth = 0;
    HuResult current;
    ClearHuResult(&current);
    const int32_t r =
        SearchHuUnits(t, out, &best, 0, seat, card, &current, flags, m_TargetScore, &depth);
    return r ? best : 0;
}

// The search walks a tree of tries; each try used to copy the whole result (516 bytes) to add its
// group. The groups taken are kept on one stack instead, and a result is made only where a split
// is complete and must be scored: the same results, the same order, the same early stop. A mask
// of the indexes that hold cards finds each level's lowest one.
struct CBigCardRules::HuSearch {
    int32_t* t;
    HuResult* out;
    int32_t* best;
    int32_t seat;
    CardId card;
    int32_t cardIndex;
    int32_t flags;
    int32_t target;
    int32_t* depth;
    const HuResult* start;  // the result the search began with
    int32_t count;          // its group count as the groups taken so far leave it
    HuGroup groups[kHuMaxGroups];
    uint64_t held;          // bit i: index i holds a card (1 to 63)
    int32_t remaining;      // cards left in the table
    int32_t pao;            // the card can join a meld of the seat's (a one-card group): 1, 0,
                            // or -1 until asked
    // The result that each complete split is scored in: the start's copy, made at the first split
    // and kept. Scoring writes only what it clears first (the score words) and shape bits that do
    // not depend on the split, so each split finds it as a fresh copy would be but for the groups
    // beyond its own, which a kept best is given back from the start.
    HuResult scored;
    bool scoredMade;

    void Take(int32_t i)
    {
        if (--t[i] == 0) held &= ~(uint64_t(1) << i);
    }
    void Give(int32_t i)
    {
        if (++t[i] == 1) held |= uint64_t(1) << i;
    }
};

int32_t CBigCardRules::SearchHuUnits(int32_t* t, HuResult* out, int32_t* best, int32_t pairTaken,
                                     int32_t seat, CardId card, const HuResult* current,
                                     int32_t flags, int32_t target, int32_t* depth)
{
    HuSearch s;
    s.t = t;
    s.out = out;
    s.best = best;
    s.seat = seat;
    s.card = card;
    s.cardIndex = card >= 0 ? GetIndexOfCard(card) : -1;
    s.flags = flags;
    s.target = target;
    s.depth = depth;
    s.start = current;
    s.count = current->m_GroupCount;
    std::memcpy(s.groups, current->m_Groups, sizeof s.groups);
    s.held = 0;
    s.remaining = 0;
    for (int32_t i = 1; i < kCardTableSize; ++i)
        if (t[i] > 0) {
            s.held |= uint64_t(1) << i;
            s.remaining += t[i];
        }
    s.pao = s.cardIndex > 0 ? -1 : 0;
    s.scoredMade = false;
    return SearchHuLevel(s, pairTaken);
}

bool CBigCardRules::PaoPossible(HuSearch& s)
{
    // The answer is the same at every level: the seat's melds and the card stay as they are.
    if (s.pao < 0) s.pao = FindGrowableMeld(s.seat, s.cardIndex, GetCardState(s.card)) >= 0 ? 1 : 0;
    return s.pao != 0;
}

// A complete split: its result made and scored, kept when it is the best so far.
int32_t CBigCardRules::ScoreHuSplit(HuSearch& s)
{
    if (!s.scoredMade) {
        s.scored = *s.start;
        s.scoredMade = true;
    }
    HuResult& scored = s.scored;
    scored.m_GroupCount = s.count;
    const int32_t own = std::max(0, s.start->m_GroupCount);
    for (int32_t g = own; g < s.count && g < kHuMaxGroups; ++g) scored.m_Groups[g] = s.groups[g];
    const int32_t score = ScoreHu(s.seat, s.card, &scored, s.flags, 0);
    if (score > *s.best) {
        *s.best = score;
        *s.out = scored;
        for (int32_t g = std::max(own, s.count); g < kHuMaxGroups; ++g) s.out->m_Groups[g] = s.start->m_Groups[g];
    }
    return score;
}

int32_t CBigCardRules::SearchHuLevel(HuSearch& s, int32_t pairTaken)
{
    if (*s.depth > 10000) return 0;
    ++*s.depth;
    const bool outermost = *s.depth == 1;
    if (s.held == 0) {
        const int32_t score = ScoreHuSplit(s);
        if (outermost) {
            ClearScores(s.out);
            return *s.best;
        }
        if (score >= s.target) return s.target;
        --*s.depth;
        return 0;
    }
    const int32_t i = __builtin_ctzll(s.held);
    int32_t* t = s.t;
    // One try: the group's cards taken (a pao group takes its one card), the group added as
    // AddHuUnit adds it, the rest searched; the cards go back unless the search stopped.
    auto attempt = [&](int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t pair) {
        const bool pao = kind == kHuGroupPaoOwn || kind == kHuGroupPaoOther;
        const int32_t taken = pao ? 1 : c >= 0 ? 3 : 2;
        s.Take(a);
        if (!pao) {
            s.Take(b);
            if (c >= 0) s.Take(c);
        }
        s.remaining -= taken;
        const int32_t count = s.count;
        AppendGroup(&s.count, s.groups, kind, a, b, c, d);
        if (SearchHuLevel(s, pair)) return true;
        s.count = count;
        s.remaining += taken;
        s.Give(a);
        if (!pao) {
            s.Give(b);
            if (c >= 0) s.Give(c);
        }
        return false;
    };
    if (t[i] == 1 && i == s.cardIndex && PaoPossible(s)) {
        const int32_t kind = (s.flags & kHuOnOwnCard) ? kHuGroupPaoOwn : kHuGroupPaoOther;
        if (attempt(kind, i, i, i, i, pairTaken)) return 8;
    }
    if (t[i] >= 3 && attempt(kHuGroupTriplet, i, i, i, -1, pairTaken)) return 8;
    // Every other group takes three cards: without a one-card group, a pair leaves a split only
    // when the cards after it come in threes. (Where the groups of such a try could fill all the
    // places, it is still made, for the log line it would write.)
    const bool pairCanFinish = (s.remaining - 2) % 3 == 0 ||
                               std::max(0, s.count) + 1 + (s.remaining - 2) / 3 > kHuMaxGroups || PaoPossible(s);
    if (!pairTaken && t[i] >= 2 && pairCanFinish && attempt(kHuGroupPair, i, i, -1, -1, 1)) return 8;
    if (((i >= 1 && i <= 8) || (i >= 11 && i <= 18)) && t[i + 1] > 0 && t[i + 2] > 0 &&
        attempt(kHuGroupCombination, i, i + 1, i + 2, -1, pairTaken))
        return 8;
    if ((i == 2 || i == 12) && t[i + 5] > 0 && t[i + 8] > 0 &&
        attempt(kHuGroupCombination, i, i + 5, i + 8, -1, pairTaken))
        return 8;
    if (i >= 1 && i <= 10) {
        if (t[i] >= 2 && t[i + 10] > 0 && attempt(kHuGroupCombination, i, i, i + 10, -1, pairTaken)) return 8;
        if (t[i + 10] >= 2 && attempt(kHuGroupCombination, i, i + 10, i + 10, -1, pairTaken)) return 8;
    }
    if (outermost) {
        ClearScores(s.out);
        return *s.best;
    }
    --*s.depth;
    return 0;
}

void CBigCardRules::AddHuUnit(HuResult* r, int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (r) AppendGroup(&r->m_GroupCount, r->m_Groups, kind, a, b, c, d);
}

// -- scoring
// ------------------------------------------------------------------------------------------------

int32_t CBigCardRules::ClassifyHuCard(int32_t seat, CardId card, const HuResult* r)
{
    if (!IsSeat(seat) || !r) return 0;
    if (card == -1) {
        // A win declared without a new card is scored on the card the seat last turned up, which
        // its own sao or ti took. The position is remembered where it was turned up: the draw
        // position has moved on (and may have come round to 0).
        const CardId last = m_LastDrawPos >= 0 ? GetCardIdAt(m_LastDrawPos) : -1;
        if (last < 0) return 0;
        const int32_t index = GetIndexOfCard(last);
        for (const MeldRecord& m : m_Melds[kMeldPeng][seat])
            if (m.m_Type == kMeldTypeSao && m.m_Cards[0] >= 0 &&
                GetIndexOfCard(m.m_Cards[0]) == index)
                return kMeldTypeSao;
        for (const MeldRecord& m : m_Melds[kMeldExposedQuad][seat])
            if (m.m_Cards[0] >= 0 && GetIndexOfCard(m.m_Cards[0]) == index) return kMeldTypeTi;
        return 0;
    }
    const int32_t index = GetIndexOfCard(card);
    const int32_t groups = std::max(0, std::min<int32_t>(r->m_GroupCount, kHuMaxGroups));
    for (int32_t g = 0; g < groups; ++g) {
        const HuGroup& group = r->m_Groups[g];
        switch (group.m_Kind) {
        case kHuGroupCombination:
            for (int32_t k = 0; k < 3; ++k)
                if (group.m_Members[k] == index) return kHuGroupCombination;
            break;
        case kHuGroupTriplet:
            if (group.m_Members[0] == index) return kHuGroupTriplet;
            break;
        case kHuGroupPaoOwn:
        case kHuGroupPaoOther:
            if (group.m_Members[0] == index) return kHuGroupPaoOwn;
            break;
        default: break;
        }
    }
    return 0;
}

int32_t CBigCardRules::IsEarthlyHu(int32_t seat, CardId card, HuResult* r, int32_t flags)
{
    if (!IsSeat(seat) || !r || seat == m_CurrentChair || !IsSeat(m_CurrentChair)) return 0;
    for (const MeldRecord& m : m_Melds[kMeldPeng][seat])
        if (m.m_Type != kMeldTypeKan) return 0;
    for (int32_t k = kMeldChi; k < kMeldKinds; ++k)
        if (!m_Melds[k][seat].empty()) return 0;
    if (m_DrawCount[seat] != 0 || !(flags & kHuOnPlayedCard)) return 0;
    const std::vector<CardId>& banker = m_Discards[m_CurrentChair];
    if (banker.size() != 1 || banker[0] != card) return 0;
    r->m_ShapeBits |= kHuFlagDihu;
    return kMeldTypePaoOnPeng;
}

int32_t CBigCardRules::ScoreHu(int32_t seat, CardId card, HuResult* r, int32_t flags, int32_t)
{
    if (!IsSeat(seat) || !r) return 0;
    ClearScores(r);
    if (FanRule1(seat, card, r, flags)) {
        int32_t score = 10;
        for (int32_t i = 0; i < kBigIndexes; ++i)
            if (m_ChairCounts[seat][i] == 4) score = 20;
        Word(r, kPatternTianhu) = score;
        return score;
    }
    if (flags == kHuNaturalHand) return 0;
    const int32_t k = ClassifyHuCard(seat, card, r);
    const int32_t n = static_cast<int32_t>(m_Melds[kMeldPeng][seat].size() +
                                           m_Melds[kMeldExposedQuad][seat].size() +
                                           m_Melds[kMeldConcealedQuad][seat].size());
    const bool five = m_FiveBlessings[seat] != 0;
    int32_t score = 0;
    switch (k) {
    case 0:
        if (five) return 0;
        r->m_Counters[0] = score = 4;
        break;
    case kHuGroupCombination:
        if (five) return 0;
        Word(r, kPatternShun) = score = 4;
        break;
    case kHuGroupTriplet:
        if (five && n >= 4) Word(r, kPatternWuFuMelds) = score = 40;
        else if (five && n < 2) return 0;
        else if (n == 2) Word(r, kPatternSanDa) = score = 9;
        else if (n == 3) Word(r, kPatternSiQing) = score = 9;
        else Word(r, kPatternPeng) = score = 5;
        break;
    case kMeldTypeSao:
        if (five && n >= 5) Word(r, kPatternWuFuMelds) = score = 40;
        else if (five && n < 3) return 0;
        else if (n == 3) Word(r, kPatternSanDa) = score = 4;
        else if (n == 4) Word(r, kPatternSiQing) = score = 4;
        else Word(r, kPatternSao) = score = 4;
        break;
    case kHuGroupPaoOwn: Word(r, kPatternPaoQi) = score = 8; break;
    case kMeldTypeTi: Word(r, kPatternTiLong) = score = 4; break;
    default: break;
    }
    if (IsEarthlyHu(seat, card, r, flags)) {
        const int32_t bonus = k == kHuGroupPaoOwn ? 8 : k == kHuGroupTriplet ? 5 : 4;
        Word(r, kPatternDihu) = bonus;
        score += bonus;
    }
    return score;
}

// -- other hu questions
// --------------------------------------------------------------------------------------

int32_t CBigCardRules::FindBestHuCard(int32_t seat, HuResult* out)
{
    bool tried[kCardTableSize] = {};
    int32_t best = 0;
    for (CardId id = 0; id < m_DeckSize; ++id) {
        const int32_t index = GetIndexOfCard(id);
        if (index < 0 || index >= kCardTableSize || tried[index]) continue;
        tried[index] = true;
        HuResult scratch;
        ClearHuResult(&scratch);
        const int32_t score = EvaluateHu(seat, id, &scratch, 1, 0);
        if (score > best) {
            best = score;
            if (out) *out = scratch;
        }
    }
    return best;
}

int32_t CBigCardRules::CollectMeldUnits(int32_t seat, HuResult* r, int32_t flags)
{
    if (!r || !IsSeat(seat)) return 0;
    auto add = [&](const MeldRecord& m, int32_t kind) {
        if (r->m_GroupCount >= kHuMaxGroups) return;
        int32_t idx[3];
        for (int32_t k = 0; k < 3; ++k)
            idx[k] = m.m_Cards[k] >= 0 ? GetIndexOfCard(m.m_Cards[k]) : -1;
        AddHuUnit(r, kind, idx[0], idx[1], idx[2], -1);
    };
    if (flags & 2)
        for (int32_t kind : {kMeldConcealedQuad, kMeldExposedQuad, kMeldAddedQuad})
            for (const MeldRecord& m : m_Melds[kind][seat]) add(m, kHuGroupTriplet);
    if (flags & 1)
        for (const MeldRecord& m : m_Melds[kMeldPeng][seat]) {
            const int32_t state = m.m_Cards[0] >= 0 ? GetCardState(m.m_Cards[0]) : 0;
            if (state == kCardPengOwn || state == kCardPengClaimed) add(m, kHuGroupTriplet);
        }
    if (flags & 4)
        for (const MeldRecord& m : m_Melds[kMeldChi][seat]) add(m, kHuGroupCombination);
    const int32_t groups = std::max(0, std::min<int32_t>(r->m_GroupCount, kHuMaxGroups));
    for (int32_t g = 0; g < groups; ++g)
        if (r->m_Groups[g].m_Kind == kHuGroupCombination)
            std::sort(r->m_Groups[g].m_Members, r->m_Groups[g].m_Members + 3);
    return r->m_GroupCount;
}

int32_t CBigCardRules::CountType8Units(const HuResult* r)
{
    if (!r) return 0;
    int32_t n = 0;
    const int32_t groups = std::max(0, std::min<int32_t>(r->m_GroupCount, kHuMaxGroups));
    for (int32_t g = 0; g < groups; ++g) n += r->m_Groups[g].m_Kind == 8;
    return n;
}

int32_t CBigCardRules::MatchHuPattern(const HuGroup* a, const HuGroup* b)
{
    if (!a || !b || a->m_Kind != b->m_Kind) return 0;
    if (a->m_Kind == kHuGroupCombination) {
        int32_t x[3], y[3];
        std::copy(a->m_Members, a->m_Members + 3, x);
        std::copy(b->m_Members, b->m_Members + 3, y);
        std::sort(x, x + 3);
        std::sort(y, y + 3);
        return std::equal(x, x + 3, y) ? 1 : 0;
    }
    if (a->m_Kind == 2 || a->m_Kind == 4 || a->m_Kind == 8)
        return a->m_Members[0] == b->m_Members[0] ? 1 : 0;
    return 0;
}

int32_t CBigCardRules::FanRule16(int32_t chair, CardId, HuResult* r, int32_t flag)
{
    if (!r || !IsSeat(chair) || !(flag & 0x2)) return 0;
    for (int32_t k : {kMeldPeng, kMeldChi, kMeldExposedQuad})
        if (!m_Melds[k][chair].empty()) return 0;
    r->m_ShapeBits |= kHuFlagRule16;
    return kHuFlagRule16;
}

int32_t CBigCardRules::FanRule17(int32_t chair, CardId, HuResult* r, int32_t flag)
{
    if (!r || !IsSeat(chair) || !(flag & 0x1)) return 0;
    if (TableTotal(m_ChairCounts[chair]) != 1 || !m_Melds[kMeldConcealedQuad][chair].empty())
        return 0;
    r->m_ShapeBits |= kHuFlagRule17;
    return kHuFlagRule17;
}
