// The game's rules: a card shown to the table (turned up or played), what each seat may do with
// it, how the claims of several seats are ranked and timed, the seats' refusals (dead cards) and
// the checks of the claims.
#include <algorithm>
#include <cstring>

#include "rules/bigcardrules.h"
#include "rules/chicombo.h"
#include "rules/claimchecks.h"
#include "zel/zellog.h"

namespace {
// Carries one shown card from the moment it appears to the moment a claim on it may be applied.
// Showing a card records it and its chair, works out in m_ClaimMask what the seats may do with it,
// and clears the answers and priorities of the card before. Passes and window checks then write
// m_ClaimPriority, where 0 means that no claim is registered, and decide whether a claim must wait
// for a stronger one. The request checks read this state but do not change it, and test the claim
// again against the cards, the melds and the state flags. Play passes towards PrevChairIndex, so
// that chair is the next in turn throughout.
bool Above(int32_t a, int32_t b) { return static_cast<uint32_t>(a) > static_cast<uint32_t>(b); }
}  // namespace

// -- showing a card
// --------------------------------------------------------------------------------------

int32_t CBigCardRules::OfferCardToSeats(int32_t chair, CardId card)
{
    // A bad chair or card is refused before anything is written, so the card shown earlier stays
    // open to its claims.
    if (!CheckSeat(chair, "OfferCardToSeats") || !IsCardId(card)) return 0;
    m_LastThrowTick = NowTick();
    m_ShownBy = chair;
    m_ShownCard = card;
    m_Discards[chair].push_back(card);
    std::memset(m_Answered, 0, sizeof m_Answered);
    // Hu and pao are tested for every seat. Peng needs IsCardOpen to accept the card for that
    // seat, and chi also needs the seat to be the shower or the next in turn. The wanted bits do
    // double duty: GetOperationMask hands them on to TestHu as its flags, which is how
    // kBigTestOwnCard reaches the win search.
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s) {
        int32_t wanted = kBigOptPao | kBigOptHu;
        if (IsCardOpen(s, card, 0, 0)) {
            wanted |= kBigOptPeng;
            if (s == chair || s == PrevChairIndex(chair)) wanted |= kBigOptChi;
        }
        if (s == chair) wanted |= kBigTestOwnCard;
        HuResult scratch;
        ClearHuResult(&scratch);
        m_ClaimMask[s] = GetOperationMask(s, card, &scratch, wanted);
        // A seat with no option counts as having answered, so nobody waits for it.
        if (m_ClaimMask[s] == 0) m_Answered[s] = 1;
    }
    // The extra bit is added only to masks that already hold an option, so a mask of 0 still means
    // that the seat can do nothing.
    for (int32_t s = 0; s < kBigSeats; ++s)
        if (m_ClaimMask[s]) m_ClaimMask[s] |= kBigOptAny;
    std::memset(m_ClaimPriority, 0, sizeof m_ClaimPriority);
    return 1;
}

// Plays one card from the hand and opens it to the other seats. The list must have kHandListSlots
// entries, as they are all counted. Returns the number of chairs, or 0 when the play is refused.
uint32_t CBigCardRules::TakeCardsFromHand(int32_t chair, const CardId* ids)
{
    if (!ids || !CheckSeat(chair, "TakeCardsFromHand")) return 0;
    const CardId card = ids[0];
    // One card is played: the first of the list. A card the chair does not hold is refused and
    // nothing changes (a play may come from a client that is out of step).
    CardId one[kHandListSlots];
    // The base method gets a list of its own with every other slot at -1, so further cards named
    // by the caller do not leave the hand.
    FillMinusOne(one, kHandListSlots);
    one[0] = card;
    if (card < 0 || !IsCardHeldBy(chair, card)) {
        ZelLog::Printf("TakeCardsFromHand: chair %d does not hold card %d", static_cast<int>(chair),
                       static_cast<int>(card));
        return 0;
    }
    if (CountValidIds(ids, kHandListSlots) > 1)
        ZelLog::Printf("TakeCardsFromHand: chair %d names more than one card; card %d is played",
                       static_cast<int>(chair), static_cast<int>(card));
    // The base method must accept the play before the discard, the dead card and the shown card
    // are recorded. A refusal here leaves all of these as they were.
    if (!CCardRules::TakeCardsFromHand(chair, one)) return 0;
    m_Discards[chair].push_back(card);
    // The player's own card becomes dead for the player as well, with 6 in the third field, where
    // a refused hu writes 7 and a refused peng or chi writes 0.
    if (int32_t* d = DeadCard(chair, card)) {
        d[0] = 1;
        d[1] = 1;
        d[2] = 6;
    }
    m_ShownCard = card;
    m_ShownBy = chair;
    std::memset(m_Answered, 0, sizeof m_Answered);
    // The loop below skips the player, so without this reset the player would keep the options of
    // the card shown before.
    std::memset(m_ClaimMask, 0, sizeof m_ClaimMask);
    const int32_t next = PrevChairIndex(chair);
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s) {
        if (s == chair) continue;
        int32_t wanted =
            s == next ? kBigOptPao | kBigOptPeng | kBigOptChi : kBigOptPao | kBigOptPeng;
        // Unlike a turned-up card, a played card is tested for hu only where IsCardOpen accepts it
        // for the seat.
        if (IsCardOpen(s, card, 2, 6)) wanted |= kBigTestPlayedHu | kBigOptHu;
        HuResult scratch;
        ClearHuResult(&scratch);
        m_ClaimMask[s] = GetOperationMask(s, card, &scratch, wanted);
        if (m_ClaimMask[s] == 0) m_Answered[s] = 1;
    }
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s)
        if (CanClaim(s, chair)) m_ClaimMask[s] |= kBigOptAny;
    // The player has nothing to claim on the own card and must not be waited for.
    m_Answered[chair] = 1;
    std::memset(m_ClaimPriority, 0, sizeof m_ClaimPriority);
    return static_cast<uint32_t>(m_ChairCount);
}

// -- options
// -------------------------------------------------------------------------------------------------

int32_t CBigCardRules::GetOperationMask(int32_t seat, CardId card, HuResult* result, int32_t wanted)
{
    if (!IsSeat(seat) || !IsCardId(card)) return 0;
    HuResult scratch;
    if (!result) {
        ClearHuResult(&scratch);
        result = &scratch;
    }
    int32_t r = (wanted & kBigOptHu) ? TestHu(seat, card, result, wanted, 0) : 0;
    // A pao cannot stand beside a peng or chi: the card goes to the meld it completes.
    if ((wanted & kBigOptPao) && CanQuad(seat, card, 0)) return r | kBigOptPao;
    if (wanted & kBigOptPeng) r |= CanPeng(seat, card);
    if ((wanted & kBigOptChi) && !(r & kBigOptPao)) r |= CanChi(seat, card);
    return r;
}

// Needs exactly two cards of the index in the hand, since three or more are a kan, which is not
// broken. More than two cards must also be left after ClearKanEntries: a hand left with two gets
// no peng, one left with three may have it.
int32_t CBigCardRules::CanPeng(int32_t seat, CardId card)
{
    if (!IsSeat(seat) || !IsCardId(card)) return 0;
    CardCountTable free;
    std::memcpy(free, m_ChairCounts[seat], sizeof free);
    ClearKanEntries(free);
    const int32_t index = GetIndexOfCard(card);
    if (index < 0 || index >= kCardTableSize) return 0;
    return SumInts(free, kCardTableSize) > 2 && m_ChairCounts[seat][index] == 2 &&
                   IsCardOpen(seat, card, 0, 0)
               ? kBigOptPeng
               : 0;
}

int32_t CBigCardRules::CanChi(int32_t seat, CardId card)
{
    if (!IsSeat(seat) || !IsCardId(card) || !IsCardOpen(seat, card, 1, 0)) return 0;
    return CanChiFromHand(card, m_ChairCounts[seat]) ? kBigOptChi : 0;
}

// Returns the position in the seat's peng list of the first meld that the card can join, or -1. A
// sao or kan takes the card however it was shown, but a peng takes it only when it was turned up,
// so a played card never grows a peng. The win search asks the same question for its one-card
// group.
int32_t CBigCardRules::FindGrowableMeld(int32_t chair, int32_t index, int32_t state)
{
    if (!IsSeat(chair)) return -1;
    const MeldArray& list = m_Melds[kMeldPeng][chair];
    for (size_t k = 0; k < list.size(); ++k) {
        const MeldRecord& m = list[k];
        if (m.m_Cards[0] < 0 || GetIndexOfCard(m.m_Cards[0]) != index) continue;
        const int32_t type = m.m_Type;
        if (type == kMeldTypeSao || type == kMeldTypeKan ||
            (type == kMeldTypePeng && state == kCardTurnedUp))
            return static_cast<int32_t>(k);
    }
    return -1;
}

int32_t CBigCardRules::CanQuad(int32_t seat, CardId card, int32_t)
{
    if (!IsSeat(seat) || !IsCardId(card)) return 0;
    return FindGrowableMeld(seat, GetIndexOfCard(card), GetCardState(card)) >= 0 ? kBigOptPao : 0;
}

// Chi alone counts only for the shower and the next chair in turn; the other options count from
// any seat.
int32_t CBigCardRules::CanClaim(int32_t seat, int32_t shower)
{
    if (!IsSeat(seat)) return 0;
    const int32_t mask = m_ClaimMask[seat];
    if (mask & (kBigOptPeng | kBigOptHu | kBigOptPao)) return 1;
    return (mask & kBigOptChi) && (seat == shower || seat == PrevChairIndex(shower)) ? 1 : 0;
}

int32_t CBigCardRules::AreClaimsSettled(int32_t)
{
    // Looks at registered claims only. A seat that still has options in its mask but has
    // registered nothing does not make the result 0.
    for (int32_t s = 0; s < kBigSeats; ++s)
        if (m_ClaimPriority[s] != 0) return 0;
    return 1;
}

int32_t CBigCardRules::CanThrowCard(int32_t chair, const CardId* ids, int32_t a, int32_t b,
                                    CardId* out)
{
    if (IsBlocked() || !ids || !IsSeat(chair)) return 0;
    // A kan is never broken: a card whose index the hand holds three or more times stays.
    if (ids[0] >= 0) {
        const int32_t index = GetIndexOfCard(ids[0]);
        if (index >= 0 && index < kCardTableSize && m_ChairCounts[chair][index] >= 3) return 0;
    }
    return CCardRules::CanThrowCard(chair, ids, a, b, out);
}

int32_t CBigCardRules::EnterTurnState()
{
    // A turned-up card is offered to every seat: the response window opens at once.
    ClearStateFlags(kStateTurn);
    return SetStateFlags(kStateResponse);
}

// Hands the turn to the next chair in turn and returns that chair.
int32_t CBigCardRules::ReactivateChair()
{
    SetActiveChair(PrevChairIndex(GetActiveChair()));
    return GetActiveChair();
}

int32_t CBigCardRules::BeginOperation()
{
    CTileRules::BeginOperation();
    return 1;
}

// Returns how many seats could win with the card of the pao. The request's data is copied to the
// result before the rule flags are tested, so it is filled in even when 0 is returned. Entries of
// seats that cannot win are not written, so the caller must have cleared them.
int32_t CBigCardRules::FindQuadRobbers(const OperationRequest* q, QuadRobbers* out)
{
    if (!q || !out) return 0;
    out->m_Requester = q->Chair();
    out->m_FromChair = q->m_FromChair;
    out->m_Card = q->m_Card;
    out->m_QuadKind = q->m_QuadKind;
    // Only rules that let a seat rob a pao (0x2000 on its own card, 0x1000 on another's) could
    // find robbers; the game's rules have neither.
    if (!(m_RuleFlags & (kRuleRobAddedQuad | kRuleRobExposedQuad))) return 0;
    int32_t n = 0;
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s) {
        if (s == q->Chair()) continue;
        HuResult scratch;
        ClearHuResult(&scratch);
        const int32_t r = TestHu(s, q->m_Card, &scratch, kHuOnOpenCard, 0);
        if (r) {
            out->m_Seats[s] = r;
            ++n;
        }
    }
    return n;
}

// -- claims: priority, passes and windows
// ---------------------------------------------------------------------

int32_t CBigCardRules::GetClaimPriority(int32_t seat, int32_t shower, int32_t mask)
{
    // Only the strongest option in the mask counts. The steps of 100 are wider than the largest
    // seat offset of 3, so the kind of claim decides first and the seat only between equal kinds.
    // A hu from the last chair is 397 and beats a pao of the shower at 300; a peng of the next
    // chair is 199 and beats any chi.
    int32_t base = 0;
    if (mask & kBigOptHu) base = 400;
    else if (mask & kBigOptPao) base = 300;
    else if (mask & kBigOptPeng) base = 200;
    else if (mask & kBigOptChi) base = 100;
    if (base == 0) return 0;
    // Claims rank in turn order from the chair that showed the card: the shower, then the next
    // chair in turn, the chair across, and last the chair the turn came from.
    int32_t offset = -2;
    if (seat == shower) offset = 0;
    else if (seat == PrevChairIndex(shower)) offset = -1;
    else if (seat == NextChairIndex(shower)) offset = -3;
    return base + offset;
}

// A registered claim counts with its registered value; otherwise the seat counts with the best it
// could still claim. A seat that passed has an empty mask and no priority, so it gives 0.
int32_t CBigCardRules::ClaimValue(int32_t seat, int32_t shower)
{
    if (!IsSeat(seat)) return 0;
    return m_ClaimPriority[seat] ? m_ClaimPriority[seat]
                                 : GetClaimPriority(seat, shower, m_ClaimMask[seat]);
}

// Records that a seat passes. Returns 1 when the strongest claim left is a registered one or when
// there is none, and 0 while a seat that has not registered could still outrank the rest. With a
// peng registered at 200 and a hu open at 399 the result is 0; once the hu is passed too, it is 1.
int32_t CBigCardRules::MarkClaimOptions(int32_t seat, int32_t shower)
{
    if (!IsSeat(seat)) return 0;
    int32_t& mask = m_ClaimMask[seat];
    if (mask) {
        if (int32_t* d = DeadCard(seat, m_ShownCard)) {
            // Only the strongest refused option is written: a seat that passes both hu and peng
            // gets the entry for the hu, with 7.
            if (mask & kBigOptHu) {
                d[0] = 1;
                d[1] = 1;
                d[2] = 7;
            } else if (mask & kBigOptPeng) {
                d[0] = 1;
                // The middle field is 0 only for the seat whose next chair in turn is the shower,
                // that is, the seat ranked last for this card.
                d[1] = PrevChairIndex(seat) == m_ShownBy ? 0 : 1;
                d[2] = 0;
            } else if (mask & kBigOptChi) {
                d[0] = 1;
                d[1] = 1;
                d[2] = 0;
            }
        }
        // A pao cannot be passed: the card goes to the meld it completes.
        if (mask & kBigOptPao) {
            // A hu held beside the pao is given up here, while the pao stays and is registered at
            // once, without a request from the seat.
            mask = kBigOptPao;
            m_ClaimPriority[seat] = GetClaimPriority(seat, shower, kBigOptPao);
        } else {
            mask = 0;
        }
    }
    m_Answered[seat] = 1;
    int32_t winner = -1, best = 0;
    // This must come after the seat's own mask is updated, or the options just passed would still
    // count as a claim to wait for.
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s) {
        const int32_t v = ClaimValue(s, shower);
        if (Above(v, static_cast<uint32_t>(best))) {
            best = v;
            winner = s;
        }
    }
    // A winner whose priority is still 0 has options but has not registered, so the table must
    // wait for it.
    return winner < 0 || m_ClaimPriority[winner] != 0 ? 1 : 0;
}

// Returns 1 when the requester must wait because another claim ranks above own and the response
// time is still running, and 0 when nothing holds the request back. The claim is registered only
// if a stronger one is found. With maskOnly, seats are ranked by their open options and their
// registered priorities are ignored.
int32_t CBigCardRules::Window(const OperationRequest* q, int32_t own, int32_t registered,
                              bool skipRequester, bool skipShower, bool maskOnly)
{
    if (!q || !IsSeat(q->Chair())) return 0;
    const int32_t chair = q->Chair(), shower = q->m_FromChair;
    for (int32_t s = 0; s < m_ChairCount && s < kBigSeats; ++s) {
        if ((skipRequester && s == chair) || (skipShower && s == shower)) continue;
        const int32_t v =
            maskOnly ? GetClaimPriority(s, shower, m_ClaimMask[s]) : ClaimValue(s, shower);
        // An equal value does not hold the request back, only a higher one.
        if (!Above(v, own)) continue;
        m_ClaimPriority[chair] = registered;
        m_Answered[chair] = 1;
        if (IsResponseRunning(m_LastThrowTick)) return 1;
        // The time is up, so a stronger claim that was never made no longer counts. The
        // registration is taken back with it, and the request goes on as one that need not wait.
        m_ClaimPriority[chair] = 0;
        return 0;
    }
    return 0;
}

int32_t CBigCardRules::CheckPengWindow(const OperationRequest* q)
{
    if (!q) return 0;
    const int32_t own = GetClaimPriority(q->Chair(), q->m_FromChair, kBigOptPeng);
    return Window(q, own, own, true, false, false);
}

// The requester is not skipped here. While it has no registered priority, its own open hu option
// outranks its pao, so the first request for the pao registers it and waits if the time is still
// running.
int32_t CBigCardRules::CheckQuadWindow(const OperationRequest* q)
{
    if (!q) return 0;
    const int32_t own = GetClaimPriority(q->Chair(), q->m_FromChair, kBigOptPao);
    return Window(q, own, own, false, false, false);
}

int32_t CBigCardRules::CheckChiAgainstOthers(const OperationRequest* q)
{
    if (!q) return 0;
    const int32_t own = GetClaimPriority(q->Chair(), q->m_FromChair, kBigOptChi);
    return Window(q, own, own, true, false, false);
}

// Waits for any option of a seat other than the requester and the shower, even a weaker chi, since
// own is 0. The claim is registered as 1: not 0, so it shows as pending, yet below every real
// priority, the lowest of which is 97.
int32_t CBigCardRules::CheckChiWindow(const OperationRequest* q)
{
    return Window(q, 0, 1, true, true, true);
}

// Only another hu can exceed a hu, and only from a seat earlier in turn: the next chair at 399
// waits for the shower at 400 but not for the chair across at 398.
int32_t CBigCardRules::CheckHuWindow(const OperationRequest* q)
{
    if (!q) return 0;
    const int32_t own = GetClaimPriority(q->Chair(), q->m_FromChair, kBigOptHu);
    return Window(q, own, own, true, false, false);
}

int32_t CBigCardRules::CheckAddedQuadWindow(const OperationRequest* q)
{
    return CheckQuadWindow(q);
}

// -- checks
// -------------------------------------------------------------------------------------------------------

bool CBigCardRules::NamesShownCard(const OperationRequest* q) const
{
    // Both the card and its chair must match the last shown card, so a late request for an earlier
    // card is refused.
    return q && IsCardId(q->m_Card) && q->m_Card == m_ShownCard && q->m_FromChair == m_ShownBy;
}

namespace {
// Some seat's registered claim ranks above the given priority.
bool HigherRegistered(const int32_t* priorities, int32_t own)
{
    // The comparison is strict, so a seat's own registration at the same value does not block its
    // request.
    for (int32_t s = 0; s < kBigSeats; ++s)
        if (static_cast<uint32_t>(priorities[s]) > static_cast<uint32_t>(own)) return true;
    return false;
}
}  // namespace

// Accepts a peng only if no stronger claim is registered, the response state is on, and the
// request names the shown card and two cards the chair holds. Stronger options that are not yet
// registered are no reason to refuse here; the window check deals with those.
int32_t CBigCardRules::CheckPengRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair()) || !IsSeat(q->m_FromChair)) return 0;
    const int32_t chair = q->Chair();
    if (HigherRegistered(m_ClaimPriority, GetClaimPriority(chair, q->m_FromChair, kBigOptPeng)))
        return 0;
    if (IsBlocked() || !(m_State & kStateResponse) || !NamesShownCard(q)) return 0;
    if (!ChairHoldsCards(chair, q->m_Own, 2)) return 0;
    const int32_t state = GetCardState(q->m_Card);
    // The card must still belong to the chair that showed it and still lie as played or turned up.
    // Once it has another owner or state it can no longer be claimed.
    if (GetCardOwner(q->m_Card) != q->m_FromChair ||
        (state != kCardPlayed && state != kCardTurnedUp))
        return 0;
    if (!CanPeng(chair, q->m_Card)) return 0;
    CardId out[2];
    return FindPengCards(q->m_Own, 2, q->m_Card, -1, -1, m_RuleFlags, out) ? 1 : 0;
}

int32_t CBigCardRules::CheckChiRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair())) return 0;
    if (HigherRegistered(m_ClaimPriority, GetClaimPriority(q->Chair(), q->m_FromChair, kBigOptChi)))
        return 0;
    return CTileRules::CheckChiRequest(q);
}

// Checks a chi together with the further combinations laid out with it. The shown card completes
// the two own cards, and each further combination comes wholly from the hand.
int32_t CBigCardRules::CheckChiRequestFull(const BigCardRequest* q)
{
    if (!q || !IsSeat(q->Chair()) || !IsSeat(q->m_FromChair)) return 0;
    const int32_t chair = q->Chair();
    const CardId card = q->m_Card;
    if (HigherRegistered(m_ClaimPriority, GetClaimPriority(chair, q->m_FromChair, kBigOptChi)))
        return 0;
    const int32_t active = GetActiveChair();
    if (chair != active && chair != NextChairIndex(active)) return 0;
    if (IsBlocked() || !(m_State & kStateResponse) || !NamesShownCard(q->Operation())) return 0;
    const int32_t extra = q->m_Combinations;
    // This bound must come before the copying: two further combinations make 2 + 3 * 2 = 8 cards,
    // which just fills laid, and combos has two entries.
    if (extra < 0 || extra > 2) return 0;
    // The cards the claim lays out: the two own cards, then three per further combination.
    CardId laid[8];
    FillMinusOne(laid, 8);
    laid[0] = q->m_Own[0];
    laid[1] = q->m_Own[1];
    const CardId* combos[2] = {q->m_Words36, q->m_Words48};
    for (int32_t k = 0; k < extra; ++k)
        for (int32_t j = 0; j < 3; ++j) laid[2 + 3 * k + j] = combos[k][j];
    const int32_t count = 2 + 3 * extra;
    // Every place must name a card, as a gap of -1 would leave a combination incomplete.
    if (CountValidIds(laid, count) != count || !ChairHoldsCards(chair, laid, count)) return 0;
    const int32_t state = GetCardState(card);
    if (GetCardOwner(card) != q->m_FromChair || (state != kCardPlayed && state != kCardTurnedUp))
        return 0;
    if (!CanChi(chair, card)) return 0;
    if (!CanFormCombinationWith(card, q->m_Own, 2)) return 0;
    // Every further copy of the card the chair holds is laid out at once, each first in its own
    // combination: none may be kept back.
    const int32_t index = GetIndexOfCard(card);
    for (int32_t k = 0; k < extra; ++k)
        if (GetIndexOfCard(combos[k][0]) != index || !IsChiCombination(combos[k])) return 0;
    // Copies are counted in every place, the two own cards included. If the hand holds two copies
    // and one of them is an own card, one further combination starting with the other copy is
    // enough; if neither is an own card, both must be laid out in further combinations.
    int32_t copies = 0;
    for (int32_t k = 0; k < count; ++k) copies += GetIndexOfCard(laid[k]) == index;
    return copies == m_ChairCounts[chair][index] ? 1 : 0;
}

// The requester's own cards are not looked at, because the pao joins a meld that already lies in
// the peng list. What counts is that CanQuad still finds such a meld for the card as it now lies.
int32_t CBigCardRules::CheckQuadRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair()) || !IsSeat(q->m_FromChair)) return 0;
    if (HigherRegistered(m_ClaimPriority, GetClaimPriority(q->Chair(), q->m_FromChair, kBigOptPao)))
        return 0;
    if (IsBlocked() || !(m_State & kStateResponse) || !NamesShownCard(q)) return 0;
    const int32_t state = GetCardState(q->m_Card);
    if (GetCardOwner(q->m_Card) != q->m_FromChair ||
        (state != kCardPlayed && state != kCardTurnedUp))
        return 0;
    return CanQuad(q->Chair(), q->m_Card, 0) ? 1 : 0;
}

int32_t CBigCardRules::CheckAddedQuadRequest(const OperationRequest* q)
{
    return CheckQuadRequest(q);
}

// The order of the tests matters: a card shown by the requester counts as its own before its state
// is read, and the state is read only for a real card. The request must not be null.
int32_t CBigCardRules::HuRequestFlags(const OperationRequest* q)
{
    if (q->HuKind() != 0) return kHuNaturalHand;
    if (q->m_FromChair == q->Chair()) return kHuOnOwnCard;
    if (q->m_Card < 0) return kHuOnOpenCard;
    if (GetCardState(q->m_Card) == kCardPlayed) return kHuOnPlayedCard;
    return kHuOnOpenCard;
}

int32_t CBigCardRules::CheckRequest(const OperationRequest* q)
{
    if (!q || IsBlocked() || !IsSeat(q->Chair())) return 0;
    const int32_t chair = q->Chair();
    HuResult scratch;
    ClearHuResult(&scratch);
    // The requesting chair must hold the win itself, by the game's own search with the kind of
    // win the request will be applied with: a hu option of some other seat is no reason to let
    // this one through.
    if (q->HuKind() != 0) {
        // A natural hand is declared by any client at the start, naming the seat at 16.
        const int32_t seat = q->m_FromChair;
        // The win belongs to the named seat, not to the requester, so that seat's mark and hand
        // are tested. A seat not marked for a natural hand is refused without a search.
        if (q->HuKind() != kNaturalHuMark || !IsSeat(seat) || m_NaturalHu[seat] != kNaturalHuMark)
            return 0;
        return EvaluateHu(seat, -1, &scratch, kHuNaturalHand, 0) > 0 ? 1 : 0;
    }
    if (!(m_ClaimMask[chair] & kBigOptHu)) return 0;
    // Without a card the win must come from the cards the chair already has, so the request may
    // name only the chair itself, and the search adds nothing to the hand.
    if (q->m_Card < 0) {
        if (q->m_FromChair != chair) return 0;
        return EvaluateHu(chair, -1, &scratch, kHuOnOwnCard, 0) > 0 ? 1 : 0;
    }
    if (!NamesShownCard(q)) return 0;
    const int32_t flags = HuRequestFlags(q);
    if (flags == kHuOnPlayedCard && q->m_FromChair == chair) return 0;
    return EvaluateHu(chair, q->m_Card, &scratch, flags, 0) > 0 ? 1 : 0;
}

// -- the automatic play
// -----------------------------------------------------------------------------------

CardId CBigCardRules::FindHeldCardOfIndex(int32_t chair, int32_t index)
{
    if (!IsSeat(chair)) return -1;
    for (const CardRecord& r : m_Deck)
        if (r.m_Owner == chair && r.m_State == kCardHeld && GetIndexOfCard(r.m_Id) == index)
            return r.m_Id;
    return -1;
}

// Chooses the card to play for a chair that does not choose itself. For a bad chair the request is
// left with no cards and a count of 0.
int32_t CBigCardRules::FillAutoDiscard(DiscardRequest* request)
{
    if (!request) return 0;
    std::fill(std::begin(request->m_Cards), std::end(request->m_Cards), -1);
    const int32_t chair = request->m_Header.m_Chair;
    request->m_CardCount = 1;
    request->m_OwnDiscard = 1;
    if (!IsSeat(chair)) {
        request->m_CardCount = 0;
        return 0;
    }
    CardId pick = -1;
    // Single cards go first, from the lowest index up, then cards from pairs. With two cards of
    // index 4 and one of index 9, the card of index 9 is played and the pair stays whole. Indexes
    // held three or more times are not tried, since CanThrowCard refuses them.
    for (int32_t times = 1; times <= 2 && pick < 0; ++times)
        for (int32_t i = 0; i < kBigIndexes && pick < 0; ++i)
            if (m_ChairCounts[chair][i] == times) pick = FindHeldCardOfIndex(chair, i);
    // If there is neither a single card nor a pair to take from, the chair's first card is named
    // instead.
    request->m_Cards[0] = pick >= 0 ? pick : GetFirstChairCard(chair);
    return 1;
}
