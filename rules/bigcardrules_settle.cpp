// The game's rules: a hu request turned into the table's outcome, the value of a win, and the
// amounts that move at the end of a game (the winner paid three times by the chair that played
// the winning card, or once by every other chair, plus the meld points of the game).
#include <algorithm>
#include <cstring>

#include "rules/bigcardrules.h"
#include "zel/zellog.h"

namespace {
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}
// The counters start at word 4, so a pattern whose word is 4 is found in m_Counters[0]. Patterns
// with a lower word must not be passed.
int32_t WordOf(const HuResult* r, int32_t pattern)
{
    return r->m_Counters[HuPatternWord(pattern) - 4];
}
}  // namespace

// Adds up a result slot by slot: a positive counter is added and a negative one multiplies what
// has been gathered so far. The order of the slots therefore matters: 4, 6, -2, 3 gives (4 + 6) *
// 2 + 3 = 23, and a multiplier in the first slot has no effect.
int32_t CBigCardRules::SumUnitScores(const HuResult* r, int32_t n)
{
    if (!r) return 0;
    int64_t s = 0;
    for (int32_t k = 0; k < n && k < 32; ++k) {
        const int64_t v = r->m_Counters[k];
        if (v > 0) s += v;
        else if (v < 0) s *= -v;
        // Clamping at every step keeps the next product within 64 bits, since both factors are
        // then at most 2 to the power of 31.
        s = std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, s));
    }
    // The extra for the banker's run applies when the current chair is the first winner and the
    // run was not zero before this game. FillTableRecord raises the run only after the player
    // results are done.
    if (m_BankerRun != 0 && m_FirstWinner == m_CurrentChair) {
        if (WordOf(r, kPatternWuFuMelds) == 0 && WordOf(r, kPatternWuFu) == 0) {
            int64_t doubled = 2 * s;
            // Each of these patterns adds 2 only if its counter is exactly 4. A sum of 10 with one
            // of them becomes 22, and 30 if kPatternTiLong is set as well.
            for (int32_t p : {kPatternSanDa, kPatternSiQing, kPatternSao})
                if (WordOf(r, p) == 4) doubled += 2;
            if (WordOf(r, kPatternTiLong) != 0) doubled += 8;
            return Clamp32(doubled);
        }
        // With one of the two WuFu patterns the sum grows by half instead of doubling, rounded
        // down: 5 becomes 7.
        return Clamp32(3 * s / 2);
    }
    return Clamp32(s);
}

// Adds the melds lying on the table to a hu result, which so far holds the groups from the split
// of the hand. Quads go in with four equal members, pengs with three and a -1. A meld without a
// first card gets index -1.
void CBigCardRules::AddMeldGroups(int32_t chair, HuResult* r)
{
    for (int32_t kind : {kMeldConcealedQuad, kMeldExposedQuad})
        for (const MeldRecord& m : m_Melds[kind][chair]) {
            const int32_t i = m.m_Cards[0] >= 0 ? GetIndexOfCard(m.m_Cards[0]) : -1;
            AddHuUnit(r, m.m_Type, i, i, i, i);
        }
    for (const MeldRecord& m : m_Melds[kMeldPeng][chair]) {
        const int32_t i = m.m_Cards[0] >= 0 ? GetIndexOfCard(m.m_Cards[0]) : -1;
        // The winning card that joined this meld in the split already stands for it (as a pao
        // on the seat's own card or on another seat's).
        bool joined = false;
        for (int32_t g = 0; g < r->m_GroupCount && g < kHuMaxGroups; ++g) {
            const HuGroup& group = r->m_Groups[g];
            if ((group.m_Kind == kHuGroupPaoOwn || group.m_Kind == kHuGroupPaoOther) &&
                group.m_Members[0] == i)
                joined = true;
        }
        if (!joined) AddHuUnit(r, m.m_Type, i, i, i, -1);
    }
}

int32_t CBigCardRules::ApplyResult(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyResult")) return 0;
    const int32_t from = q->m_FromChair;
    // A natural hand is the seat's named at 16 (any client declares it); every other win is the
    // requesting chair's.
    const int32_t chair = q->HuKind() != 0 ? from : q->Chair();
    if (!CheckSeat(chair, "ApplyResult")) return 0;
    // All seats lose their earlier score before the request is judged, so at most the requesting
    // chair ends up with one.
    std::fill(std::begin(m_HuScore), std::end(m_HuScore), 0);
    HuResult saved[kTileSeats];
    // EvaluateHuEntry writes straight into m_HuResults, so a copy is kept to undo its changes if
    // the hand turns out not to win.
    std::memcpy(saved, m_HuResults, sizeof saved);
    const int32_t flags = HuRequestFlags(q);
    // The winner is the chair that asked: the server ranks the claims on a card before it applies
    // one (a chair that did not ask, or asked later in turn, does not win instead).
    if (!(flags == kHuOnPlayedCard && chair == from))
        m_HuScore[chair] = EvaluateHuEntry(chair, q->m_Card, &m_HuResults[chair], flags);
    if (m_HuScore[chair] <= 0) {
        m_HuScore[chair] = 0;
        std::memcpy(m_HuResults, saved, sizeof saved);
        return 0;
    }
    // Only a win on a played card has a loser. In other cases -1 keeps a chair from an earlier win
    // from being charged.
    m_Loser = flags == kHuOnPlayedCard && IsSeat(from) ? from : -1;
    m_WinnerCount = 1;
    m_WinningCard = q->m_Card;
    m_FirstWinner = chair;
    // The groups are added only once the win stands, and for every chair, since the table record
    // shows all of them.
    for (int32_t c = 0; c < m_ChairCount && c < kTileSeats; ++c) AddMeldGroups(c, &m_HuResults[c]);
    return 1;
}

namespace {
// Shared path for wins that have no winning card. With the card and the loser both at -1,
// ComputeScores lets every other chair pay.
template <typename Self>
int32_t ScoreWithoutCard(Self* self, int32_t seat, int32_t flags, int32_t* scores,
                         HuResult* results, int32_t* loser, int32_t* count, CardId* card,
                         int32_t* first)
{
    HuResult scratch;
    ClearHuResult(&scratch);
    // The hand is first tried on a scratch result, so a seat that cannot win leaves scores and
    // stored results untouched.
    if (!self->GetHuFlag(seat, -1, &scratch, 0, 0)) return 0;
    HuResult saved = results[seat];
    std::fill(scores, scores + kTileSeats, 0);
    scores[seat] = self->EvaluateHuEntry(seat, -1, &results[seat], flags);
    if (scores[seat] <= 0) {
        scores[seat] = 0;
        results[seat] = saved;
        return 0;
    }
    *loser = -1;
    *count = 1;
    *card = -1;
    *first = seat;
    // The running operation and the open claims are reset only after the win is recorded. On
    // failure they stay as they are.
    self->BeginOperation();
    self->ClearClaimOptions();
    return 1;
}
}  // namespace

int32_t CBigCardRules::ScoreHuSelf(int32_t seat, int32_t)
{
    if (!IsSeat(seat)) return 0;
    return ScoreWithoutCard(this, seat, kHuOnOwnCard, m_HuScore, m_HuResults, &m_Loser,
                            &m_WinnerCount, &m_WinningCard, &m_FirstWinner);
}

int32_t CBigCardRules::ScoreHuClaimed(int32_t seat, int32_t)
{
    if (!IsSeat(seat)) return 0;
    return ScoreWithoutCard(this, seat, kHuOnOpenCard, m_HuScore, m_HuResults, &m_Loser,
                            &m_WinnerCount, &m_WinningCard, &m_FirstWinner);
}

// Takes the kind of win from the first seat with a positive score and gives 0 if there is none. It
// has to run before ComputeScores, which reads m_EndMode to decide who pays.
int32_t CBigCardRules::UpdateEndFlags(int32_t)
{
    m_EndMode = 0;
    for (int32_t s = 0; s < m_ChairCount && s < kTileSeats; ++s)
        if (m_HuScore[s] > 0) {
            m_EndMode = m_HuResults[s].m_ShapeBits & kHuWinKinds;
            break;
        }
    return m_EndMode;
}

// Adds the meld points and the price of the win to the amounts already in the array, so the caller
// must fill it beforehand. Every transfer takes from one chair what it gives to another, which is
// what the zero-sum check at the end relies on.
int32_t CBigCardRules::ComputeScores(TableResultRecord*, int32_t, int32_t, int32_t* a)
{
    if (!a) return 0;
    const int32_t chairs = std::min<int32_t>(m_ChairCount, kBigSeats);
    for (int32_t c = 0; c < chairs; ++c)
        a[c] = Clamp32(static_cast<int64_t>(a[c]) + m_MeldPoints[c]);
    const int32_t w = m_FirstWinner;
    if (!(m_EndMode & kEndDraw) && m_WinnerCount != 0 && IsSeat(w)) {
        const int64_t p = SumUnitScores(&m_HuResults[w], 32);
        // The amount is 64 bits wide, so both sides are computed wide and then clamped.
        auto pays = [&](int32_t payer, int64_t amount) {
            a[payer] = Clamp32(a[payer] - amount);
            a[w] = Clamp32(a[w] + amount);
        };
        auto allPay = [&]() {
            for (int32_t c = 0; c < chairs; ++c)
                if (c != w) pays(c, p);
        };
        // The chair that played the winning card pays for all. With a value of 10 it loses 30 and
        // the winner gains 30, the same gain as when three other chairs pay 10 each.
        if ((m_EndMode & kHuOnPlayedCard) && IsSeat(m_Loser) && m_Loser != w) {
            pays(m_Loser, 3 * p);
        } else if (WordOf(&m_HuResults[w], kPatternPaoQi) != 0 && m_WinningCard >= 0) {
            // The pao the winning card made decides who pays: the chair that fed the peng it grew,
            // or the chair that played the card onto a kan.
            const int32_t index = GetIndexOfCard(m_WinningCard);
            int32_t payer = -1;
            // Looks for the winner's meld with the same index as the winning card. If no meld
            // names a payer, all other chairs pay.
            for (const MeldRecord& m : m_Melds[kMeldPeng][w]) {
                if (m.m_Cards[0] < 0 || GetIndexOfCard(m.m_Cards[0]) != index) continue;
                if (m.m_Type == kMeldTypePeng && IsSeat(m.m_Chair) && m.m_Chair != w) {
                    payer = m.m_Chair;
                    break;
                }
                if (m.m_Type == kMeldTypeKan && GetCardState(m_WinningCard) == kCardPlayed &&
                    IsSeat(m_Loser) && m_Loser != w) {
                    payer = m_Loser;
                    break;
                }
            }
            if (payer >= 0) pays(payer, 3 * p);
            else allPay();
        } else {
            allPay();
        }
    }
    int64_t sum = 0;
    for (int32_t c = 0; c < chairs; ++c) sum += a[c];
    // A sum other than zero means that points were created or lost, for example by clamping. All
    // amounts are then dropped, including those that came in with the array.
    if (sum != 0) {
        ZelLog::Printf("错误的记分错误，记分总和不为0!");
        std::fill(a, a + chairs, 0);
    }
    return 0;
}

// Moves the losses of the other chairs onto the one liable chair, leaving the total unchanged.
// With chair 1 liable, 30, -10, -10, -10 becomes 30, -30, 0, 0. Returns that chair, or -1 when
// there is no winner or nobody is liable.
int32_t CBigCardRules::ComputeBonusScores(TableResultRecord* record, int32_t, int32_t, int32_t* a)
{
    const int32_t w = m_FirstWinner;
    if (!a || m_WinnerCount == 0 || !IsSeat(w)) return -1;
    const int32_t liable = m_FedBy[w][2];
    if (!IsSeat(liable)) return -1;
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c) {
        if (c == liable || a[c] >= 0) continue;
        a[liable] = Clamp32(static_cast<int64_t>(a[liable]) + a[c]);
        a[c] = 0;
    }
    if (record && m_Players[liable])
        reinterpret_cast<TileSettlementRecord*>(record)->m_LiableUserId =
            m_Players[liable]->m_UserId;
    return liable;
}

// Adds each chair's quad points to the array without clearing it first.
int32_t CBigCardRules::ComputeMeldScores(TableResultRecord*, int32_t, int32_t, int32_t* a)
{
    if (!a) return 1;
    const int32_t chairs = std::min<int32_t>(m_ChairCount, kBigSeats);
    for (int32_t c = 0; c < chairs; ++c) {
        for (size_t k = 0; k < m_Melds[kMeldConcealedQuad][c].size(); ++k) {
            a[c] += 8;
            // The owner is charged as well, so with four chairs it nets 8 - 2 = 6 while the others
            // lose 2 each.
            for (int32_t o = 0; o < chairs; ++o) a[o] -= 2;
        }
        for (const MeldRecord& m : m_Melds[kMeldExposedQuad][c]) {
            if (!IsSeat(m.m_Chair)) continue;
            ++a[c];
            --a[m.m_Chair];
        }
        // An added quad is paid by the chair that fed the peng it grew from, found by card index.
        // The break makes sure one quad is paid only once.
        for (const MeldRecord& m : m_Melds[kMeldAddedQuad][c]) {
            if (m.m_Cards[0] < 0) continue;
            const int32_t index = GetIndexOfCard(m.m_Cards[0]);
            for (const MeldRecord& p : m_Melds[kMeldPeng][c])
                if (p.m_Cards[0] >= 0 && GetIndexOfCard(p.m_Cards[0]) == index &&
                    IsSeat(p.m_Chair)) {
                    ++a[c];
                    --a[p.m_Chair];
                    break;
                }
        }
    }
    return 1;
}

// A draw counts as won. Otherwise the answer concerns the current chair, whatever arguments are
// passed.
int32_t CBigCardRules::IsWinner(TableResultRecord*, int32_t, int32_t)
{
    if (m_EndMode & kEndDraw) return 1;
    return m_WinnerCount != 0 && IsSeat(m_CurrentChair) && m_HuScore[m_CurrentChair] > 0 ? 1 : 0;
}
