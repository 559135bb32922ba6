// Hu tests and wait patterns.
#include "rules/hupatterns.h"

#include <cstring>
#include <initializer_list>

#include "zel/zellog.h"

namespace {

// One removal from a count table: so many cards of one index. The patterns describe the held part
// of the completed group as a list of these.
struct Take {
    int32_t index;
    int32_t count;
};

// The arguments of one test, and what the patterns derive from them.
struct Ctx {
    // The caller's table, without the played card. It is only read here: each try works on a copy.
    const int32_t* t;
    CardId card, w1, w2;
    uint32_t flags, allowed, req;
    HuResult* r;
    // W: wild cards are in play. K: they may also play as their own face. D: the winning card came
    // from a discard or a quad, not from the player's own draw. cardWild: the played card is
    // itself a wild card.
    bool W, K, D, cardWild;
    int32_t i;         // the played card's index (0 when it has none in the table)
    // Equal to i and its value except for a substitute card, which the sequence patterns treat as
    // wild 1's face. The single and pair waits go by i instead.
    int32_t ei, ev;    // the index and value the sequence patterns use
    int32_t wi1, wi2;

    // Stores the table pointer without reading through it, so a Ctx may be built before the table
    // is tested for null. Held, TableWilds and Jokers do read the table and must come after that
    // test.
    Ctx(const HuCall& call, HuResult* res)
        : t(call.table), card(call.card), w1(call.wild1), w2(call.wild2), flags(call.flags),
          allowed(call.allowedShapes), req(call.huRequest), r(res)
    {
        W = (flags & kRuleWilds) != 0;
        K = (flags & kRuleWildOwnFace) != 0;
        D = (req & (kHuFromDiscard | kHuFromQuad)) != 0;
        cardWild = IsWildCard(card, w1, w2, flags) != 0;
        i = card >= 0 ? GetCardIndex(card, flags) : 0;
        // 0 means no card, so one test of i or ei covers both a missing card and an index outside
        // the table.
        if (!IsCardTableIndex(i)) i = 0;
        ei = i;
        ev = i ? GetCardValue(card, flags) : 0;
        wi1 = wi2 = 0;
        GetWildIndexes(w1, w2, flags, &wi1, &wi2);
        if (!IsCardTableIndex(wi1)) wi1 = 0;
        if (!IsCardTableIndex(wi2)) wi2 = 0;
        // With wild 1 at index 15 the substitute card gets ei 15 and ev 5, so its neighbours are
        // looked for at 14 and 16, whatever its printed face is.
        if (i && (flags & kRuleSubstitute) && wi1 && IsSubstituteCard(card, w1, w2, flags)) {
            ei = wi1;
            ev = GetCardValue(w1, flags);
        }
    }
    // Gives 0 outside the table, so the patterns can ask for i - 2 or i + 2 without a range check
    // of their own.
    int32_t Held(int32_t index) const { return IsTableIndex(index) ? t[index] : 0; }
    int32_t TableWilds() const
    {
        // The call returns the wild-1 cards and puts those of wild 2 in extra; the sum is the
        // number of wild cards held.
        int32_t extra = 0;
        int32_t n = CountWildsInTable(t, w1, w2, flags, &extra);
        return n + extra;
    }
    bool Honour(int32_t index) const { return IsHonourIndex(index, w1, w2, flags) != 0; }
    bool Flower(int32_t index) const { return IsFlowerIndex(index, w1, w2, flags) != 0; }
};

// Copies the table and takes the cards out; false when the table lacks one of them.
bool TakeOut(const Ctx& c, const Take* takes, int32_t n, int32_t* copy)
{
    std::memcpy(copy, c.t, sizeof(int32_t) * kCardTableSize);
    for (int32_t k = 0; k < n; ++k) {
        // Each check sees the counts left by the takes before it, so two entries of one index need
        // two cards. On failure the copy may be partly reduced, and the callers drop it.
        if (!IsCardTableIndex(takes[k].index) || copy[takes[k].index] < takes[k].count)
            return false;
        copy[takes[k].index] -= takes[k].count;
    }
    return true;
}

// The completed group made of held cards: taken out, the rest must win with no played card.
template <typename Record>
int32_t NaturalTry(const Ctx& c, std::initializer_list<Take> takes, Record record)
{
    CardCountTable copy;
    if (!TakeOut(c, takes.begin(), static_cast<int32_t>(takes.size()), copy)) return 0;
    // The card is -1 because the played card already belongs to the group taken out. With 1, 2, 3,
    // 5 held and a 5 played, the take {5, 1} leaves 1, 2, 3, which must win alone. Wild cards
    // still in the copy can help there under CheckHu's usual rules.
    if (!CheckHu(HuCall{copy, -1, c.w1, c.w2, c.flags, c.allowed, c.req}, c.r)) return 0;
    // Recorded only after the rest has won, so the completed group stands behind the groups of the
    // rest.
    record();
    return 8;
}

// The completed group filled by n wild cards of the table: the held cards of the group and the
// table's wild cards are taken out, n wild cards used, and the rest must decompose.
template <typename Record>
int32_t WildTry(const Ctx& c, std::initializer_list<Take> takes, int32_t n, Record record)
{
    CardCountTable copy;
    if (!TakeOut(c, takes.begin(), static_cast<int32_t>(takes.size()), copy)) return 0;
    int32_t w2c = 0, played = 0;
    // The group's held cards are already out, so they cannot be counted as jokers too. What is
    // left of the wild cards becomes the two piles w1c and w2c.
    int32_t w1c = TakeOutWilds(copy, -1, c.w1, c.w2, &played, c.flags, 0, &w2c);
    int32_t s1, s2;
    // s1 and s2 keep the piles as they were before the use. Too few wild cards for the group ends
    // the try before any search.
    if (UseWilds(&s1, &s2, &w1c, &w2c, n) < n) return 0;
    if (!DecomposeHand(copy, w1c, w2c, c.w1, c.w2, 0, c.flags, c.allowed, c.r, c.req)) return 0;
    // The differences tell how many cards came from each pile: with s1 = 2 and w1c = 1 after the
    // use, one wild-1 card went into the group.
    record(s1 - w1c, s2 - w2c);
    return 8;
}

// Lets a caller who wants only the yes or no pass a null result; the patterns can then write to
// the record without testing it each time.
HuResult* OrScratch(HuResult* r, HuResult* scratch) { return r ? r : scratch; }

// Ends a pattern: sets its wait bit on success and leaves no stale record on failure.
int32_t Finish(HuResult* r, int32_t ok, int32_t waitBit)
{
    if (ok) {
        r->m_WaitBits |= waitBit;
        return 8;
    }
    // Needed because the CheckHu at the start of a pattern may have left a valid decomposition
    // that does not show this wait.
    ClearHuResult(r);
    return 0;
}

// The table copy with its wild cards taken out as jokers, for the by-wild variants.
struct Jokers {
    CardCountTable t;
    // Jokers held, of wild 1 and wild 2. The played card is not among them: the by-wild variants
    // place it in the completed group themselves.
    int32_t p1 = 0, p2 = 0;
    explicit Jokers(const Ctx& c)
    {
        std::memcpy(t, c.t, sizeof t);
        int32_t played = 0;
        p1 = TakeOutWilds(t, -1, c.w1, c.w2, &played, c.flags, 0, &p2);
    }
    int32_t Decompose(const Ctx& c, int32_t q1, int32_t q2) const
    {
        return DecomposeHand(t, q1, q2, c.w1, c.w2, 0, c.flags, c.allowed, c.r, c.req);
    }
    // Decomposes the rest once a card of index a and one of index b (a == b: two of a) are set
    // aside, with wilds q1 and q2; the table is as before afterwards. The caller has checked
    // that the cards are held.
    int32_t DecomposeWithout(const Ctx& c, int32_t a, int32_t b, int32_t q1, int32_t q2)
    {
        // The member table is changed in place to save a copy per try, so both counts must be put
        // back whether or not the rest decomposes.
        --t[a];
        --t[b];
        int32_t ok = Decompose(c, q1, q2);
        ++t[a];
        ++t[b];
        return ok;
    }
};

}  // namespace

// -- the basic tests ----------------------------------------------------------------------------------

int32_t CheckHuWithJokers(const HuCall& call, HuResult* result)
{
    if (!call.table) return 0;
    CardCountTable copy;
    std::memcpy(copy, call.table, sizeof copy);
    int32_t played = 0, w2c = 0;
    // The played card is added first, so a played wild card is taken out with the others and
    // serves as a joker as well.
    int32_t w1c = TakeOutWilds(copy, call.card, call.wild1, call.wild2, &played, call.flags, 0, &w2c);
    return DecomposeHand(copy, w1c, w2c, call.wild1, call.wild2, played, call.flags, call.allowedShapes, result,
                         call.huRequest);
}

// Plays every card as its own face: keepWilds is 1, so the wild cards stay in the table, and the
// search gets no jokers and -1 for both wild faces.
int32_t CheckHuNatural(const HuCall& call, HuResult* result)
{
    if (!call.table) return 0;
    CardCountTable copy;
    std::memcpy(copy, call.table, sizeof copy);
    int32_t played = 0, w2c = 0;
    TakeOutWilds(copy, call.card, call.wild1, call.wild2, &played, call.flags, 1, &w2c);
    return DecomposeHand(copy, 0, 0, -1, -1, played, call.flags, call.allowedShapes, result, call.huRequest);
}

// The gate for the wait and shape patterns. It applies the rules on where the winning card came
// from, then picks the natural reading, the joker reading, or the natural one first and the jokers
// after it.
int32_t CheckHu(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    if (!call.table) return 0;
    // Tested before any search, so these refusals also hold for the patterns that begin with
    // CheckHu.
    if (((call.flags & kRuleNoDiscardHu) && (call.huRequest & kHuFromDiscard)) ||
        ((call.flags & kRuleNoQuadHu) && (call.huRequest & kHuFromQuad))) {
        ClearHuResult(result);
        return 0;
    }
    // A negative card means that none is played and passes; NaturalTry relies on this. A card with
    // no place in the table is refused and logged.
    if (call.card >= 0 && !IsCardTableIndex(GetCardIndex(call.card, call.flags))) {
        ZelLog::Printf("CheckHu: call.card %d is no call.card of the model", static_cast<int>(call.card));
        ClearHuResult(result);
        return 0;
    }
    Ctx c(call, result);
    // Without the wild rule one search is enough: the joker counts are fixed at 0, so no place can
    // be filled.
    if (!c.W) {
        CardCountTable copy;
        std::memcpy(copy, call.table, sizeof copy);
        int32_t played = 0, w2c = 0;
        TakeOutWilds(copy, call.card, call.wild1, call.wild2, &played, call.flags, 0, &w2c);
        return DecomposeHand(copy, 0, 0, call.wild1, call.wild2, played, call.flags, call.allowedShapes, result,
                             call.huRequest);
    }
    if (c.cardWild) {
        if (c.K) {
            int32_t ok = CheckHuNatural(call, result);
            // The natural answer is final for a wild card from a discard or a quad, even when it
            // is a no. Otherwise a failed natural reading goes on to the jokers.
            if (ok || c.D) return ok;
        } else if (c.D) {
            ClearHuResult(result);
            return 0;   // a wild card from another seat plays only as its own face
        }
    } else if (c.K && c.TableWilds() >= 1) {
        // The natural reading goes first, so a hand that wins without jokers is recorded with
        // natural groups. With no wild card held this extra search is skipped.
        if (CheckHuNatural(call, result))
            return 8;
    }
    return CheckHuWithJokers(call, result);
}

// -- by-wild variants ---------------------------------------------------------------------------------

int32_t HuSingleWaitByWild(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    Ctx c(call, OrScratch(result, &scratch));
    if (!call.table) return 0;
    // The played wild card is the partner of some held card. Each index with a card gives up one,
    // and the rest must decompose with all the held jokers.
    Jokers j(c);
    for (int32_t k = 1; k < kCardTableSize; ++k) {
        if (j.t[k] < 1) continue;
        --j.t[k];
        int32_t ok = j.Decompose(c, j.p1, j.p2);
        ++j.t[k];
        if (ok) {
            AppendGroup(c.r, kGroupPair, k, 0, 0, c.wi1, c.wi2, 0, 0);
            return 8;
        }
    }
    // The loop finds no card to pair when the whole table was one wild card. That card and the
    // played one then form the pair, recorded with index 0 and the pile it came from.
    if (SumInts(j.t, kCardTableSize) == 0 && j.p1 + j.p2 == 1) {
        ClearHuResult(c.r);
        AppendGroup(c.r, kGroupPair, 0, j.p1, j.p2, c.wi1, c.wi2, 0, 0);
        return 8;
    }
    ClearHuResult(c.r);
    return 0;
}

// The played wild card completes a triplet. Held pairs are tried first because they cost no joker;
// then one held card with one held joker.
int32_t HuPairWaitByWild(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    Ctx c(call, OrScratch(result, &scratch));
    if (!call.table) return 0;
    Jokers j(c);
    for (int32_t k = 1; k < kCardTableSize; ++k) {
        if (j.t[k] < 2) continue;
        if (j.DecomposeWithout(c, k, k, j.p1, j.p2)) {
            AppendGroup(c.r, kGroupTriplet, k, 0, 0, c.wi1, c.wi2, 0, 0);
            return 8;
        }
    }
    if (j.p1 + j.p2 >= 1) {
        int32_t q1 = j.p1, q2 = j.p2, s1, s2;
        // Done once before the loop: every try below spends the same one joker, so q1 and q2 stay
        // fixed and s1 - q1, s2 - q2 name its pile.
        UseWilds(&s1, &s2, &q1, &q2, 1);
        for (int32_t k = 1; k < kCardTableSize; ++k) {
            if (j.t[k] < 1) continue;
            --j.t[k];
            int32_t ok = j.Decompose(c, q1, q2);
            ++j.t[k];
            if (ok) {
                AppendGroup(c.r, kGroupTriplet, k, s1 - q1, s2 - q2, c.wi1, c.wi2, 0, 0);
                return 8;
            }
        }
    }
    ClearHuResult(c.r);
    return 0;
}

// The played wild card fills the gap between two held cards of a run. Held jokers go only to the
// rest of the hand, not into this gap.
int32_t HuMiddleWaitByWild(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    Ctx c(call, OrScratch(result, &scratch));
    if (!call.table) return 0;
    Jokers j(c);
    for (int32_t base = 0; base <= 20; base += 10) {
        // The low end stops at 7 so that the high end is at most 9: 17 and 19 are the last cards
        // tried in the second suit, and index 20 is not reached.
        for (int32_t v = 1; v <= 7; ++v) {
            const int32_t lo = base + v, hi = base + v + 2;
            if (j.t[lo] < 1 || j.t[hi] < 1) continue;
            if (j.DecomposeWithout(c, lo, hi, j.p1, j.p2)) {
                // The minus sign marks the middle place as filled by a wild card: 14 and 16 held
                // give the members 14, -i, 16.
                AppendGroupRaw(c.r, kGroupSequence, lo, -c.i, hi, 0);
                return 8;
            }
        }
    }
    ClearHuResult(c.r);
    return 0;
}

// The played wild card stands for a 3 beside 1 and 2, or for a 7 beside 8 and 9.
int32_t HuEdgeWaitByWild(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    Ctx c(call, OrScratch(result, &scratch));
    if (!call.table) return 0;
    Jokers j(c);
    // Per suit one try: 1 and 2 when both are held, else 8 and 9.
    for (int32_t base = 0; base <= 20; base += 10) {
        const int32_t low = (j.t[base + 1] >= 1 && j.t[base + 2] >= 1) ? 1 : 8;
        const int32_t a = base + low, b = base + low + 1;
        if (j.t[a] < 1 || j.t[b] < 1) continue;
        if (j.DecomposeWithout(c, a, b, j.p1, j.p2)) {
            // The members stay in rising order, so the wild card goes last for 1, 2 and first for
            // 8, 9.
            if (low == 1) AppendGroupRaw(c.r, kGroupSequence, a, b, -c.i, 0);
            else AppendGroupRaw(c.r, kGroupSequence, -c.i, a, b, 0);
            return 8;
        }
    }
    ClearHuResult(c.r);
    return 0;
}

// Tries only honour groups, and so needs the honour-sequence rule. Runs in the suits are not
// looked at.
int32_t HuTwoSidedWaitByWild(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    Ctx c(call, OrScratch(result, &scratch));
    if (!call.table || !(call.flags & kRuleHonourSequences)) {
        ClearHuResult(c.r);
        return 0;
    }
    // The six pairs within 31 to 34 and the three within 35 to 37; none mixes the two sets. The
    // first pair whose rest decomposes is the one recorded.
    static const int32_t kPairs[][2] = {{31, 32}, {31, 33}, {31, 34}, {32, 33}, {32, 34},
                                        {33, 34}, {35, 36}, {35, 37}, {36, 37}};
    Jokers j(c);
    for (const auto& p : kPairs) {
        if (j.t[p[0]] < 1 || j.t[p[1]] < 1) continue;
        if (j.DecomposeWithout(c, p[0], p[1], j.p1, j.p2)) {
            AppendGroupRaw(c.r, kGroupSequence, p[0], p[1], c.i, 0);
            return 8;
        }
    }
    ClearHuResult(c.r);
    return 0;
}

// -- wait patterns ------------------------------------------------------------------------------------

int32_t HuSingleWait(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    // Run first in each wait below: it applies the refusals, handles a null table before anything
    // reads it, and drops hands that do not win at all.
    if (!CheckHu(call, result)) return 0;
    Ctx c(call, result);
    if (!c.i) return Finish(result, 0, 0);
    const int32_t i = c.i;
    auto pair = [&]() { AppendGroup(result, kGroupPair, i, 0, 0, c.wi1, c.wi2, 0, 0); };
    int32_t ok = 0;
    if (!c.W) {
        ok = NaturalTry(c, {{i, 1}}, pair);
    } else if (c.cardWild) {
        if (c.K && c.Held(i) >= 1) ok = NaturalTry(c, {{i, 1}}, pair);
        // Only a self-drawn wild card may stand for another card here. A request with no origin
        // bit can pass CheckHu and still gets no by-wild try.
        if (!ok && (call.huRequest & kHuSelfDrawn))
            ok = HuSingleWaitByWild(call, result);
    } else if (c.Held(i) == 0) {
        // These two rules limit only a pair filled by a wild card; a held partner is handled by
        // the last branch and is not affected.
        const bool refused =
            ((call.flags & kRuleWildSingleSelfOnly) && !(call.huRequest & kHuSelfDrawn)) ||
            ((call.flags & kRuleNoWildSingleOnQuad) && (call.huRequest & kHuFromQuad));
        if (!refused)
            ok = WildTry(c, {}, 1, [&](int32_t u1, int32_t u2) {
                AppendGroup(result, kGroupPair, i, u1, u2, c.wi1, c.wi2, 0, 0);
            });
    } else {
        ok = NaturalTry(c, {{i, 1}}, pair);
    }
    return Finish(result, ok, kWaitSingle);
}

// Stricter than HuSingleWait: that test must succeed, and the hand must also win with a held wild
// card as the played card's partner, even when a natural partner is held.
int32_t HuWildPairWait(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    Ctx c(call, result);
    if (!call.table || !c.W || c.D || !c.i) return Finish(result, 0, 0);
    if (!HuSingleWait(call, result))
        return 0;
    const int32_t i = c.i;
    int32_t ok = WildTry(c, {}, 1, [&](int32_t u1, int32_t u2) {
        AppendGroup(result, kGroupPair, i, u1, u2, c.wi1, c.wi2, 0, 0);
    });
    return Finish(result, ok, kWaitWildPair);
}

// The number of held cards equal to the played one decides the try: two need no joker, one needs
// one, none needs two. With two or more held, a failed natural try is not repeated with jokers.
int32_t HuPairWait(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    if (!CheckHu(call, result)) return 0;
    Ctx c(call, result);
    if (!c.i) return Finish(result, 0, 0);
    const int32_t i = c.i;
    auto triplet = [&]() { AppendGroup(result, kGroupTriplet, i, 0, 0, c.wi1, c.wi2, 0, 0); };
    auto wildTriplet = [&](int32_t u1, int32_t u2) {
        AppendGroup(result, kGroupTriplet, i, u1, u2, c.wi1, c.wi2, 0, 0);
    };
    int32_t ok = 0;
    if (!c.W) {
        ok = NaturalTry(c, {{i, 2}}, triplet);
    } else if (c.cardWild) {
        if (c.K && c.Held(i) >= 2) ok = NaturalTry(c, {{i, 2}}, triplet);
        if (!ok && (call.huRequest & kHuSelfDrawn))
            ok = HuPairWaitByWild(call, result);
    } else if (c.Held(i) >= 2) {
        ok = NaturalTry(c, {{i, 2}}, triplet);
    } else if (c.Held(i) == 1) {
        ok = WildTry(c, {{i, 1}}, 1, wildTriplet);
    } else if (!((call.flags & kRuleWildPairSelfOnly) && !(call.huRequest & kHuSelfDrawn))) {
        ok = WildTry(c, {}, 2, wildTriplet);
    }
    return Finish(result, ok, kWaitPair);
}

// Works on ei and ev, so a substitute card is tested as wild 1's face. The natural gap is tried
// before one filled by a wild card.
int32_t HuMiddleWait(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    if (!CheckHu(call, result)) return 0;
    Ctx c(call, result);
    const int32_t i = c.ei;
    // A middle card has a neighbour on both sides within its suit.
    if (!i || c.Honour(i) || c.Flower(i) || c.ev <= 1 || c.ev >= 9) return Finish(result, 0, 0);
    auto seq = [&]() { AppendGroup(result, kGroupSequence, i - 1, 0, 0, c.wi1, c.wi2, 0, 0); };
    int32_t ok = 0;
    if (!c.W) {
        ok = NaturalTry(c, {{i - 1, 1}, {i + 1, 1}}, seq);
    } else if (c.cardWild) {
        if (c.K) ok = NaturalTry(c, {{i - 1, 1}, {i + 1, 1}}, seq);
        if (!ok && (call.huRequest & kHuSelfDrawn))
            ok = HuMiddleWaitByWild(call, result);
    } else {
        ok = NaturalTry(c, {{i - 1, 1}, {i + 1, 1}}, seq);
        // One wild-filled try: with the lower neighbour when it is held, else with the upper
        // one. A failed try with the lower neighbour does not go on to the upper one.
        if (!ok && !((call.flags & kRuleWildMiddleSelfOnly) && !(call.huRequest & kHuSelfDrawn))) {
            if (c.Held(i - 1) >= 1)
                ok = WildTry(c, {{i - 1, 1}}, 1, [&](int32_t u1, int32_t u2) {
                    // In the wild-filled sequences here and in HuTwoSidedWait the index passed is
                    // the lowest real card and the variant is the wild card's place, counted from
                    // 0. With 4 held and 5 played that is index 4, variant 2 (4, 5, wild); with 6
                    // held, index 5, variant 0 (wild, 5, 6).
                    AppendGroup(result, kGroupSequence, i - 1, u1, u2, c.wi1, c.wi2, 2, 0);
                });
            else if (c.Held(i + 1) >= 1)
                ok = WildTry(c, {{i + 1, 1}}, 1, [&](int32_t u1, int32_t u2) {
                    AppendGroup(result, kGroupSequence, i, u1, u2, c.wi1, c.wi2, 0, 0);
                });
        }
    }
    return Finish(result, ok, kWaitMiddle);
}

// Which other cards count as the 3 or the 7 of an edge wait is our own rule: only the
// substitute card, under the substitute rule, and only when wild 1's face is a 3 (respectively
// a 7), since the substitute card plays as that face. No wild card counts as any 3 or 7, so an
// edge wait is never filled by a wild card; the edge wait then takes wild 1's index as the
// card's own, so both other cards of the run must be held.
int32_t IsThreeAboveWild(int32_t cls, int32_t value, CardId wild1, CardId wild2, uint32_t flags)
{
    if (!(flags & kRuleWilds) || !(flags & kRuleSubstitute) || wild1 < 0) return 0;
    // cls and value are the played card's own face, which must be the substitute's. The value
    // compared with 3 below is that of wild 1.
    if (MakeCardIndex(cls, value) != GetSubstituteIndex(wild1, wild2, flags)) return 0;
    return GetCardValue(wild1, flags) == 3 ? 1 : 0;
}

int32_t IsThreeBelowWild(int32_t cls, int32_t value, CardId wild1, CardId wild2, uint32_t flags)
{
    if (!(flags & kRuleWilds) || !(flags & kRuleSubstitute) || wild1 < 0) return 0;
    if (MakeCardIndex(cls, value) != GetSubstituteIndex(wild1, wild2, flags)) return 0;
    return GetCardValue(wild1, flags) == 7 ? 1 : 0;
}

// A 3 needs 1 and 2 held, a 7 needs 8 and 9. These are the runs HuTwoSidedWait leaves out by its
// value limits.
int32_t HuEdgeWait(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    if (!CheckHu(call, result)) return 0;
    Ctx c(call, result);
    const int32_t i = c.ei;
    if (!i || c.Honour(i) || c.Flower(i)) return Finish(result, 0, 0);
    // Taken from the printed card, not from ei and ev, because the two helpers must recognise the
    // substitute card itself.
    const int32_t cls = GetCardClass(call.card, call.flags), value = GetCardValue(call.card, call.flags);
    const bool three = c.ev == 3 || (c.W && IsThreeAboveWild(cls, value, call.wild1, call.wild2, call.flags));
    const bool seven = c.ev == 7 || (c.W && IsThreeBelowWild(cls, value, call.wild1, call.wild2, call.flags));
    auto natural = [&]() {
        int32_t ok = 0;
        if (three)
            ok = NaturalTry(c, {{i - 2, 1}, {i - 1, 1}}, [&]() {
                AppendGroup(result, kGroupSequence, i - 2, 0, 0, c.wi1, c.wi2, 0, 0);
            });
        if (!ok && seven)
            ok = NaturalTry(c, {{i + 1, 1}, {i + 2, 1}}, [&]() {
                AppendGroup(result, kGroupSequence, i, 0, 0, c.wi1, c.wi2, 0, 0);
            });
        return ok;
    };
    int32_t ok = 0;
    if (c.W && c.cardWild) {
        if (c.K) ok = natural();
        if (!ok && (call.huRequest & kHuSelfDrawn))
            ok = HuEdgeWaitByWild(call, result);
    } else {
        ok = natural();
    }
    return Finish(result, ok, kWaitEdge);
}

// Lists the other held honours of the same set; marked needs room for three. Returns 1 when they,
// with at most one wild card, can fill the two open places. For 35 played and only 36 held the sum
// is 1 with no wild card and 2 with one. A wild card alone is not enough.
int32_t MarkHonourPartners(const int32_t* table, int32_t index, int32_t wildMayBeAdded,
                           int32_t* marked, int32_t* markedCount)
{
    const bool wind = IsWindIndex(index) != 0;
    const int32_t first = wind ? 31 : 35, last = wind ? 34 : 37;
    int32_t n = 0;
    for (int32_t k = first; k <= last; ++k)
        if (k != index && table[k] > 0 && n < 3) marked[n++] = k;
    *markedCount = n;
    return (n + (wildMayBeAdded ? 1 : 0)) >= 2 ? 1 : 0;
}

int32_t HuTwoSidedWait(const HuCall& call, HuResult* result)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    if (!CheckHu(call, result)) return 0;
    Ctx c(call, result);
    const int32_t i = c.ei;
    if (!i || c.Flower(i)) return Finish(result, 0, 0);
    const bool wildCase = c.W && !c.cardWild;
    int32_t ok = 0;

    if (c.Honour(i)) {
        if (!(call.flags & kRuleHonourSequences)) return Finish(result, 0, 0);
        auto naturalHonours = [&](int32_t* marked, int32_t n) {
            // Every pair of partners is tried, since the choice changes what is left: with 32
            // played and 31, 33, 34 marked, the pairs are 31-33, 31-34 and 33-34.
            for (int32_t a = 0; a < n; ++a)
                for (int32_t b = a + 1; b < n; ++b) {
                    const int32_t x = marked[a], y = marked[b];
                    if (NaturalTry(c, {{x, 1}, {y, 1}}, [&]() {
                            AppendGroupRaw(result, kGroupSequence, x, y, i, 0);
                        }))
                        return 8;
                }
            return 0;
        };
        int32_t marked[3], n = 0;
        const bool wildMay = wildCase && c.TableWilds() >= 1;
        if (c.W && c.cardWild) {
            // The return value is not used: a played wild card takes its own face only with two
            // real partners, and with fewer the pair loop has nothing to try.
            MarkHonourPartners(call.table, i, 0, marked, &n);
            if (c.K) ok = naturalHonours(marked, n);
            if (!ok && (call.huRequest & kHuSelfDrawn))
                ok = HuTwoSidedWaitByWild(call, result);
            return Finish(result, ok, kWaitTwoSided);
        }
        if (!MarkHonourPartners(call.table, i, wildMay, marked, &n)) return Finish(result, 0, 0);
        ok = naturalHonours(marked, n);
        // Reached with exactly one partner, as the check above refused none. With two or more
        // partners no wild-filled group is tried.
        if (!ok && n < 2 && wildMay) {
            for (int32_t a = 0; a < n && !ok; ++a) {
                const int32_t x = marked[a];
                ok = WildTry(c, {{x, 1}}, 1, [&](int32_t u1, int32_t u2) {
                    // u1 and u2 tell which pile paid for the joker, and the index taken from them
                    // is stored negated as the group's wild member.
                    const int32_t wild = TakeOneWild(&u1, &u2, c.wi1, c.wi2);
                    AppendGroupRaw(result, kGroupSequence, x, -wild, i, 0);
                });
            }
        }
        return Finish(result, ok, kWaitTwoSided);
    }

    const int32_t v = c.ev;
    if (!IsSequenceIndex(i)) return Finish(result, 0, 0);
    auto natural = [&]() {
        int32_t r = 0;
        // A 3 on top of 1, 2 and a 7 below 8, 9 are edge waits, hence the limits: values 1 to 3
        // look only upward, 7 to 9 only downward, 4 to 6 both ways.
        if (v >= 4)
            r = NaturalTry(c, {{i - 2, 1}, {i - 1, 1}}, [&]() {
                AppendGroup(result, kGroupSequence, i - 2, 0, 0, c.wi1, c.wi2, 0, 0);
            });
        if (!r && v <= 6)
            r = NaturalTry(c, {{i + 1, 1}, {i + 2, 1}}, [&]() {
                AppendGroup(result, kGroupSequence, i, 0, 0, c.wi1, c.wi2, 0, 0);
            });
        return r;
    };
    if (c.W && c.cardWild) {
        if (c.K) ok = natural();
        if (!ok && (call.huRequest & kHuSelfDrawn))
            ok = HuTwoSidedWaitByWild(call, result);
        return Finish(result, ok, kWaitTwoSided);
    }
    ok = natural();
    if (!ok && wildCase) {
        auto wildSeq = [&](int32_t low, int32_t variant) {
            // low and variant are captured by value because this function returns before the
            // recorder runs; a reference to its parameters would dangle.
            return [&, low, variant](int32_t u1, int32_t u2) {
                AppendGroup(result, kGroupSequence, low, u1, u2, c.wi1, c.wi2, variant, 0);
            };
        };
        // At most one wild-filled try on each side: below (value 4 or more) with i-2 when it is
        // held, else with i-1; then above (value 6 or less) with i+1 when it is held, else with
        // i+2. A failed try with the nearer card held does not go on to the other one.
        if (v >= 4) {
            if (c.Held(i - 2) >= 1) ok = WildTry(c, {{i - 2, 1}}, 1, wildSeq(i - 2, 1));
            else if (c.Held(i - 1) >= 1) ok = WildTry(c, {{i - 1, 1}}, 1, wildSeq(i - 1, 0));
        }
        if (!ok && v <= 6) {
            if (c.Held(i + 1) >= 1) ok = WildTry(c, {{i + 1, 1}}, 1, wildSeq(i, 2));
            else if (c.Held(i + 2) >= 1) ok = WildTry(c, {{i + 2, 1}}, 1, wildSeq(i, 1));
        }
    }
    return Finish(result, ok, kWaitTwoSided);
}

// -- shape patterns ----------------------------------------------------------------------------------

namespace {

int32_t ShapeTest(const HuCall& call, HuResult* result, uint32_t shape)
{
    HuResult scratch;
    result = OrScratch(result, &scratch);
    HuCall shaped = call;
    // The bit goes into a copy because the caller's request is const and is used again for the
    // next pattern. allowedShapes stays as given, so this adds no permission.
    shaped.huRequest |= shape;
    if (!CheckHu(shaped, result)) return 0;
    // Set after the search, so that a decomposition which fills the record cannot wipe it.
    result->m_ShapeBits |= static_cast<int32_t>(shape);
    return 8;
}

}  // namespace

int32_t HuSevenPairsShape(const HuCall& call, HuResult* result)
{
    return ShapeTest(call, result, kShapeSevenPairs);
}

int32_t HuUnrelatedShape(const HuCall& call, HuResult* result)
{
    return ShapeTest(call, result, kShapeUnrelated);
}

int32_t HuSevenHonoursShape(const HuCall& call, HuResult* result)
{
    return ShapeTest(call, result, kShapeSevenHonours);
}

// shapeOption 0 sets no limit; any other value must have bit 0x1 here and bit 0x2 in
// HuAll258Shape. So 2 refuses this shape and admits the other, and 3 admits both.
int32_t HuAllHonoursShape(const HuCall& call, HuResult* result, int32_t shapeOption)
{
    if (shapeOption != 0 && !(shapeOption & 0x1)) {
        if (result) ClearHuResult(result);
        return 0;
    }
    return ShapeTest(call, result, kShapeAllHonours);
}

int32_t HuAll258Shape(const HuCall& call, HuResult* result, int32_t shapeOption)
{
    if (shapeOption != 0 && !(shapeOption & 0x2)) {
        if (result) ClearHuResult(result);
        return 0;
    }
    return ShapeTest(call, result, kShapeAll258);
}

// Stops at the first pattern that matches, so the order decides which one is reported.
// HuWildPairWait must precede HuSingleWait: each hand it accepts also passes that test and would
// be reported as a plain single wait.
int32_t CheckHuPatterns(const HuCall& call, HuResult* result, int32_t shapeOption)
{
    typedef int32_t (*Pattern)(const HuCall& call, HuResult* result);
    static const Pattern kPatterns[] = {HuWildPairWait,   HuSingleWait,      HuPairWait,
                                        HuMiddleWait,     HuEdgeWait,        HuTwoSidedWait,
                                        HuSevenPairsShape, HuUnrelatedShape, HuSevenHonoursShape};
    for (Pattern p : kPatterns)
        if (p(call, result)) return 8;
    if (HuAllHonoursShape(call, result, shapeOption))
        return 8;
    return HuAll258Shape(call, result, shapeOption);
}
