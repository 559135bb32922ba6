// The tile rules layer: the turn state, the discard, the options after it, the time windows and
// the checks of the players' requests. The checks only read the table.
#include <algorithm>
#include <cstring>

#include "rules/claimchecks.h"
#include "rules/tilerules.h"
#include "zel/zellog.h"

// -- turn state ----------------------------------------------------------------------------------------

int32_t CTileRules::SetPlayingState() { return SetStateFlags(kStatePlaying | kStateTurn); }

// Moves the table from a turn to the wait for claims. The after-claim flags go too, or the next
// self-drawn win would still be refused as following a chi or peng.
int32_t CTileRules::OnCardThrown()
{
    ClearStateFlags(kStateAfterChi | kStateAfterPeng | kStateAfterQuad | kStateTurn);
    return SetStateFlags(kStateResponse);
}

// Play runs down the chair indexes, so chair 2 is followed by chair 1. That is the same neighbour
// that may chi a discard.
int32_t CTileRules::PassTurn()
{
    SetActiveChair(PrevChairIndex(m_ActiveChair));
    return GetActiveChair();
}

// Starts an ordinary turn. Dropping the after-chi and after-peng flags is what lets
// CheckSelfDrawnHu accept a win again.
int32_t CTileRules::EnterTurnState()
{
    ClearStateFlags(kStateAfterChi | kStateAfterPeng | kStateAfterQuad | kStateResponse);
    return SetStateFlags(kStateTurn);
}

int32_t CTileRules::ReactivateChair() { return GetActiveChair(); }

// The claimer gets the turn without having drawn; kStateAfterPeng records that, and
// CheckSelfDrawnHu refuses while it is set. The chair itself is moved separately by
// ActivatePengChair.
int32_t CTileRules::EnterPengState()
{
    ClearStateFlags(kStateResponse);
    return SetStateFlags(kStateAfterPeng | kStateTurn);
}

int32_t CTileRules::ActivatePengChair(int32_t chair)
{
    SetActiveChair(chair);
    return GetActiveChair();
}

// Works as EnterPengState does, with its own flag for a chi; ActivateChiChair moves the turn.
int32_t CTileRules::EnterChiState()
{
    ClearStateFlags(kStateResponse);
    return SetStateFlags(kStateAfterChi | kStateTurn);
}

int32_t CTileRules::ActivateChiChair(int32_t chair)
{
    SetActiveChair(chair);
    return GetActiveChair();
}

// A quad that can be robbed opens a response, otherwise its maker keeps the turn. The after-quad
// flag, unlike those for chi and peng, does not stop a self-drawn win.
int32_t CTileRules::EnterQuadState(int32_t chair)
{
    ClearStateFlags(kStateAfterChi | kStateAfterPeng);
    if (IsQuadRobbable(chair)) {
        ClearStateFlags(kStateTurn);
        return SetStateFlags(kStateResponse);
    }
    ClearStateFlags(kStateResponse);
    return SetStateFlags(kStateAfterQuad | kStateTurn);
}

// Must take the same branch as EnterQuadState for a quad, or the state and the active chair would
// disagree.
int32_t CTileRules::ActivateQuadChair(int32_t chair)
{
    SetActiveChair(IsQuadRobbable(chair) ? PrevChairIndex(chair) : chair);
    return GetActiveChair();
}

// With 0 for every quad, the state and the active chair both stay with the quad's maker.
int32_t CTileRules::IsQuadRobbable(int32_t) { return 0; }

// -- the discard ---------------------------------------------------------------------------------------

uint32_t CTileRules::TakeCardsFromHand(int32_t chair, const CardId* ids)
{
    // Takes ids[0] as the discard. The return value is the number of chairs on success and 0 on
    // refusal.
    if (!ids || !CheckSeat(chair, "TakeCardsFromHand")) return 0;
    const CardId card = ids[0];
    if (card < 0) {
        ZelLog::Printf("TakeCardsFromHand: chair %d discards no card", static_cast<int>(chair));
        return 0;
    }
    // Checked before anything changes, so a refused discard leaves the quad chain, the rob window
    // and the hand as they were.
    if (!CanTakeCards(chair, ids)) return 0;
    // A discard ends the chain, so FanRule12 cannot mark a later win for an earlier quad or
    // flower.
    m_QuadChain = 0;
    // Closes a rob window left open by an earlier quad, because its card is no longer the one on
    // offer.
    BeginOperation();
    CCardRules::TakeCardsFromHand(chair, ids);
    m_Discards[chair].push_back(card);
    if (IsWild(card)) OnWildDiscarded(chair, card);
    else OnPlainDiscarded(chair, card);
    for (int32_t seat = 0; seat < m_ChairCount; ++seat) {
        int32_t wanted = kOpPeng | kOpQuad | kOpHu;
        // Chi is offered to the next seat in play alone: after a discard by chair 2, to chair 1.
        if (seat == PrevChairIndex(chair)) wanted |= kOpChi;
        HuResult scratch;
        ClearHuResult(&scratch);
        m_ClaimMask[seat] = GetOperationMask(seat, card, &scratch, wanted);
    }
    // Needs a loop of its own: CanClaim compares a seat with the masks of the others, so all masks
    // must be set first. The flag is ORed in and stays until ClearClaimOptions.
    for (int32_t seat = 0; seat < m_ChairCount; ++seat)
        if (CanClaim(seat, chair)) m_SeatFlags[seat] |= kSeatMayClaim;
    return static_cast<uint32_t>(m_ChairCount);
}

// Counts a seat's wild discards and, under the wild run rule, its streak. One seat holds the
// streak at a time: if chair 2 throws a wild, then chair 0, then chair 2 again, the streak belongs
// to chair 2 and stands at 2.
int32_t CTileRules::OnWildDiscarded(int32_t chair, CardId)
{
    if (!IsSeat(chair)) return 0;
    ++m_WildDiscards[chair];
    if (m_RuleFlags & kRuleWildRun) {
        if (m_WildStreakSeat == -1) {
            m_WildStreakSeat = chair;
            m_WildStreakCount = 1;
        } else if (m_WildStreakSeat == chair) {
            ++m_WildStreakCount;
        }
    }
    return 0;
}

// Only the streak's own seat can end it by throwing a plain card; plain discards from other seats
// leave it running.
int32_t CTileRules::OnPlainDiscarded(int32_t chair, CardId)
{
    if ((m_RuleFlags & kRuleWildRun) && m_WildStreakSeat == chair) {
        m_WildStreakSeat = -1;
        m_WildStreakCount = 0;
    }
    return 0;
}

// While this holds, peng, chi and discard quad requests are refused, and FanRule15 can mark a win
// of the streak's seat.
bool CTileRules::IsWildRunOn() const
{
    return (m_RuleFlags & kRuleWildRun) && m_WildStreakSeat != -1 && m_WildStreakCount != 0;
}

// -- options ---------------------------------------------------------------------------------------------

int32_t CTileRules::GetOperationMask(int32_t seat, CardId card, HuResult* result, int32_t wanted)
{
    if (!IsSeat(seat)) return 0;
    // The helpers return their own operation bit or 0, so their answers can be ORed together.
    // Operations that are not in wanted are not tested.
    int32_t mask = 0;
    if (wanted & kOpPeng) mask |= CanPeng(seat, card);
    if (wanted & kOpQuad) mask |= CanQuad(seat, card, kQuadModeDiscard);
    if ((wanted & kOpChi) && !(m_RuleFlags & kRuleNoChiOption)) mask |= CanChi(seat, card);
    // The rule option takes a win on a discard off the offer before the hand is analysed.
    if ((wanted & kOpHu) && !(m_RuleFlags & kRuleNoDiscardHuOption)) {
        HuResult scratch;
        if (!result) {
            ClearHuResult(&scratch);
            result = &scratch;
        }
        mask |= CheckBasicHu(seat, card, result, kHuFromDiscard);
    }
    return mask;
}

int32_t CTileRules::CanPeng(int32_t seat, CardId card)
{
    if (!IsSeat(seat)) return 0;
    return CanPengCard(m_ChairCounts[seat], card, m_Wild1, m_Wild2, m_RuleFlags) ? kOpPeng : 0;
}

// The mode says where the fourth card comes from: another seat's discard, the hand itself, or the
// hand onto a peng already laid out. An unknown mode gives 0.
int32_t CTileRules::CanQuad(int32_t seat, CardId card, int32_t mode)
{
    if (!IsSeat(seat)) return 0;
    switch (mode) {
    case kQuadModeDiscard:
        return CanQuadCard(m_ChairCounts[seat], card, m_Wild1, m_Wild2, m_RuleFlags) ? kOpQuad : 0;
    case kQuadModeConcealed: {
        int32_t index = 0;
        return FindConcealedQuad(m_ChairCounts[seat], card, m_Wild1, m_Wild2, m_RuleFlags, &index) ? kOpQuad : 0;
    }
    case kQuadModeAdded:
        return CanAddQuad(seat, card);
    default:
        return 0;
    }
}

// Compares the card with the first card of each peng, which stands for the whole meld. It does not
// ask whether the seat holds the card; CheckAddedQuadRequest does that.
int32_t CTileRules::CanAddQuad(int32_t seat, CardId card)
{
    if (!IsSeat(seat) || card < 0) return 0;
    for (const MeldRecord& m : m_Melds[kMeldPeng][seat])
        if (IsSameIndex(m.m_Cards[0], card)) return kOpQuad;
    return 0;
}

// Looks at the hand alone. That the seat follows the discarder is for the callers to check.
int32_t CTileRules::CanChi(int32_t seat, CardId card)
{
    if (!IsSeat(seat)) return 0;
    return CanChiCard(m_ChairCounts[seat], card, m_Wild1, m_Wild2, m_RuleFlags) ? kOpChi : 0;
}

int32_t CTileRules::CanFlower(int32_t seat, CardId card)
{
    if (!IsSeat(seat)) return 0;
    return CanFlowerCard(m_ChairCounts[seat], card, m_Wild1, m_Wild2, m_RuleFlags) ? kOpFlower : 0;
}

// Says yes when the seat is the sole one with options on the discard. If chair 1 could chi and
// chair 3 could peng, both get 0. The discarder's own mask is ignored.
int32_t CTileRules::CanClaim(int32_t seat, int32_t discarder)
{
    if (!IsSeat(seat) || seat == discarder || m_ClaimMask[seat] == 0) return 0;
    for (int32_t s = 0; s < m_ChairCount; ++s)
        if (s != seat && s != discarder && m_ClaimMask[s] != 0) return 0;
    if (m_ClaimMask[seat] & kOpChi) return seat == PrevChairIndex(discarder) ? 1 : 0;
    return 1;
}

int32_t CTileRules::MarkClaimOptions(int32_t, int32_t) { return 0; }
int32_t CTileRules::Reserved217(int32_t) { return 0; }
int32_t CTileRules::Reserved219(int32_t) { return 0; }

// Closes the rob window completely: the state bits, the start tick and the card with its two
// chairs. A leftover m_RobCard could otherwise be matched by a later request.
int32_t CTileRules::BeginOperation()
{
    for (int32_t bit : {kStateRobExposed, kStateRobAdded, kStateRobOther})
        if (m_State & bit) ClearStateFlags(bit);
    m_RobWindowTick = 0;
    m_RobCard = m_RobFrom = m_RobMaker = -1;
    return 1;
}

// Masks and seat flags are cleared together, because the seat flags are derived from the masks.
int32_t CTileRules::ClearClaimOptions()
{
    std::fill(std::begin(m_ClaimMask), std::end(m_ClaimMask), 0);
    std::fill(std::begin(m_SeatFlags), std::end(m_SeatFlags), 0);
    return 1;
}

// -- request checks --------------------------------------------------------------------------------------

int32_t CTileRules::IsNotBlocked(int32_t) { return IsBlocked() ? 0 : 1; }
int32_t CTileRules::IsAcceptingRequests(int32_t) { return IsBlocked() ? 0 : 1; }

// The owner of a played card is still the seat that threw it, so owner and state together identify
// a discard.
bool CTileRules::IsDiscardedBy(int32_t chair, CardId card)
{
    return card >= 0 && GetCardOwner(card) == chair && GetCardState(card) == kCardPlayed;
}

// Two tests look alike but differ: CanPeng asks whether the hand could make the peng,
// FindPengCards whether the two named cards do. The claimer need not be the active chair. The
// cards written to out are not used.
int32_t CTileRules::CheckPengRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair()) || !IsSeat(q->m_FromChair)) return 0;
    const int32_t chair = q->Chair();
    CardId out[2];
    return !IsBlocked() && (m_State & kStateResponse) && chair != q->m_FromChair &&
                   ChairHoldsCards(chair, q->m_Own, 2) && IsDiscardedBy(q->m_FromChair, q->m_Card) &&
                   !IsWildRunOn() && CanPeng(chair, q->m_Card) &&
                   FindPengCards(q->m_Own, 2, q->m_Card, m_Wild1, m_Wild2, m_RuleFlags, out)
               ? 1
               : 0;
}

// Besides following the discarder, the claimer must already be the active chair, so the turn has
// to have passed on. After a discard by chair 2, chair 1 qualifies once PassTurn has run.
int32_t CTileRules::CheckChiRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair()) || !IsSeat(q->m_FromChair)) return 0;
    const int32_t chair = q->Chair();
    CardId out[2];
    return chair == m_ActiveChair && !IsBlocked() && (m_State & kStateResponse) &&
                   chair != q->m_FromChair && chair == PrevChairIndex(q->m_FromChair) &&
                   ChairHoldsCards(chair, q->m_Own, 2) && IsDiscardedBy(q->m_FromChair, q->m_Card) &&
                   !IsWildRunOn() && CanChi(chair, q->m_Card) &&
                   FindChiPairs(q->m_Own, 2, q->m_Card, m_Wild1, m_Wild2, m_RuleFlags, out)
               ? 1
               : 0;
}

// The request names three held cards and the discard makes the fourth. As with a peng, a seat out
// of turn may ask.
int32_t CTileRules::CheckQuadRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair()) || !IsSeat(q->m_FromChair)) return 0;
    const int32_t chair = q->Chair();
    CardId out[3];
    return !IsBlocked() && (m_State & kStateResponse) && chair != q->m_FromChair &&
                   ChairHoldsCards(chair, q->m_Own, 3) && IsDiscardedBy(q->m_FromChair, q->m_Card) &&
                   !IsWildRunOn() && CanQuad(chair, q->m_Card, kQuadModeDiscard) &&
                   FindQuadCards(q->m_Own, 3, q->m_Card, m_Wild1, m_Wild2, m_RuleFlags, out)
               ? 1
               : 0;
}

// All four cards come from the asker's own hand during its turn, so m_FromChair must name the
// asker too. A wild run does not block this quad, as it takes no discard.
int32_t CTileRules::CheckConcealedQuadRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair())) return 0;
    const int32_t chair = q->Chair();
    const CardId four[4] = {q->m_Own[0], q->m_Own[1], q->m_Own[2], q->m_Card};
    CardId out[4];
    // The named card is the fourth: it may not be one of the three named before it.
    return chair == m_ActiveChair && !IsBlocked() && (m_State & kStateTurn) &&
                   chair == q->m_FromChair && ChairHoldsCards(chair, q->m_Own, 3) &&
                   IsCardHeldBy(chair, q->m_Card) && AreIdsDistinct(four, 4) &&
                   CanQuad(chair, q->m_Card, kQuadModeConcealed) &&
                   FindConcealedQuadCards(four, 4, q->m_Card, m_Wild1, m_Wild2, m_RuleFlags, out)
               ? 1
               : 0;
}

// Here m_Own names the three cards of a peng already on the table, not cards in hand; only m_Card
// must still be held.
int32_t CTileRules::CheckAddedQuadRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair())) return 0;
    const int32_t chair = q->Chair();
    // The added card must be of the named peng's face, not only of some peng's.
    return chair == m_ActiveChair && !IsBlocked() && (m_State & kStateTurn) &&
                   chair == q->m_FromChair && IsExistingPeng(chair, q->m_Own, 3) &&
                   IsSameIndex(q->m_Own[0], q->m_Card) && IsCardHeldBy(chair, q->m_Card) &&
                   CanQuad(chair, q->m_Card, kQuadModeAdded)
               ? 1
               : 0;
}

int32_t CTileRules::CheckFlowerRequest(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair())) return 0;
    const int32_t chair = q->Chair();
    return chair == m_ActiveChair && !IsBlocked() && (m_State & kStateTurn) &&
                   IsCardHeldBy(chair, q->FlowerCard()) && CanFlower(chair, q->FlowerCard())
               ? 1
               : 0;
}

int32_t CTileRules::CheckQuadRequestByKind(const OperationRequest* q)
{
    if (!q || IsBlocked()) return 0;
    // For a quad from a discard the named card must have been played by m_FromChair; in the branch
    // after it, m_FromChair must still hold the card.
    if (q->m_QuadKind & kQuadFromDiscard) {
        return (m_State & kStateResponse) && IsSeat(q->Chair()) && ChairHoldsCards(q->Chair(), q->m_Own, 3) &&
                       GetCardOwner(q->m_Card) == q->m_FromChair && GetCardState(q->m_Card) == kCardPlayed
                   ? 1
                   : 0;
    }
    if (q->m_QuadKind & kQuadFromHand) {
        return (m_State & kStateTurn) && IsSeat(q->Chair()) && IsExistingPeng(q->Chair(), q->m_Own, 3) &&
                       GetCardOwner(q->m_Card) == q->m_FromChair && GetCardState(q->m_Card) == kCardHeld
                   ? 1
                   : 0;
    }
    return 1;
}

// -- hu checks -------------------------------------------------------------------------------------------

int32_t CTileRules::CheckRequest(const OperationRequest* q)
{
    if (!q || IsBlocked()) return 0;
    const int32_t kind = q->HuKind();
    // The quad bit is tested first, so a request that also carries another source bit is judged as
    // a robbery. Without a known rob kind it is refused.
    if (kind & kHuFromQuad) {
        if (q->RobKind() & kRobExposedQuad) return CheckRobExposedQuadHu(q->Chair(), q->m_FromChair, q->m_Card);
        if (q->RobKind() & kRobAddedQuad) return CheckRobAddedQuadHu(q->Chair(), q->m_FromChair, q->m_Card);
        return 0;
    }
    if (kind & kHuFromDiscard) return CheckDiscardHu(q->Chair(), q->m_FromChair, q->m_Card);
    if (kind & kHuSelfDrawn) return CheckSelfDrawnHu(q->Chair(), q->m_FromChair, q->m_Card);
    return 0;
}

namespace {
// Reduces the hu mask to 1 or 0 for the request checks. The match details are thrown away because
// they want just a yes or no.
int32_t BasicHu(CTileRules* rules, int32_t chair, CardId card, int32_t flag)
{
    HuResult scratch;
    ClearHuResult(&scratch);
    return rules->CheckBasicHu(chair, card, &scratch, flag) != 0 ? 1 : 0;
}
}  // namespace

// The robbed card is a discard claimed for a quad. Request and open window must agree on the card
// and the seat it came from, and the quad's maker cannot rob its own quad.
int32_t CTileRules::CheckRobExposedQuadHu(int32_t chair, int32_t from, CardId card)
{
    if (!IsSeat(chair) || !IsSeat(from)) return 0;
    if (!(m_RuleFlags & kRuleRobExposedQuad) || !(m_State & kStateResponse) || !IsDiscardedBy(from, card) ||
        !(m_State & kStateRobExposed) || card != m_RobCard || from != m_RobFrom || chair == m_RobMaker)
        return 0;
    return BasicHu(this, chair, card, kHuFromQuad);
}

// Here the card is still in the maker's hand and the turn has not ended, so the test wants a held
// card and kStateTurn where the exposed quad wants a played card and kStateResponse.
int32_t CTileRules::CheckRobAddedQuadHu(int32_t chair, int32_t from, CardId card)
{
    if (!IsSeat(chair) || !IsSeat(from)) return 0;
    if (!(m_RuleFlags & kRuleRobAddedQuad) || !(m_State & kStateTurn) || !IsCardHeldBy(from, card) ||
        !(m_State & kStateRobAdded) || card != m_RobCard || from != m_RobFrom || chair == m_RobMaker)
        return 0;
    return BasicHu(this, chair, card, kHuFromQuad);
}

int32_t CTileRules::CheckDiscardHu(int32_t chair, int32_t from, CardId card)
{
    if (!IsSeat(chair) || !IsSeat(from)) return 0;
    if (!(m_State & kStateResponse) || !IsDiscardedBy(from, card) || chair == from) return 0;
    return BasicHu(this, chair, card, kHuFromDiscard);
}

// Refused right after a chi or peng, since the seat then holds a claimed card and has not drawn.
// The card must be in the asker's own hand, hence from has to equal chair.
int32_t CTileRules::CheckSelfDrawnHu(int32_t chair, int32_t from, CardId card)
{
    if (!IsSeat(chair)) return 0;
    if (chair != m_ActiveChair || !(m_State & kStateTurn) || (m_State & (kStateAfterChi | kStateAfterPeng)) ||
        !IsCardHeldBy(from, card) || from != chair)
        return 0;
    return BasicHu(this, chair, card, kHuSelfDrawn);
}

// -- windows and time-outs -------------------------------------------------------------------------------

bool CTileRules::IsResponseRunning(uint32_t from) const
{
    // Ends one second before the full wait: a wait of 10 gives 9000 ms. A wait of 0 or 1 gives 0,
    // so the response never counts as running.
    const int64_t limit = std::max<int64_t>(0, static_cast<int64_t>(m_ResponseWait) * 1000 - 1000);
    return static_cast<int64_t>(GetRulesTick() - from) < limit;
}

// Answers 1 while a peng has to wait: another seat has a hu option and the response time is still
// running. Once the time is over, that option no longer holds the peng back.
int32_t CTileRules::CheckPengWindow(const OperationRequest* q)
{
    if (!q) return 0;
    for (int32_t s = 0; s < m_ChairCount; ++s)
        if (s != q->Chair() && (m_ClaimMask[s] & kOpHu)) return IsResponseRunning(m_LastThrowTick) ? 1 : 0;
    return 0;
}

// A chi gives way to peng, quad and hu of other seats, so more options hold it back than a peng.
int32_t CTileRules::CheckChiWindow(const OperationRequest* q)
{
    if (!q) return 0;
    for (int32_t s = 0; s < m_ChairCount; ++s)
        if (s != q->Chair() && (m_ClaimMask[s] & (kOpPeng | kOpQuad | kOpHu)))
            return IsResponseRunning(m_LastThrowTick) ? 1 : 0;
    return 0;
}

namespace {
// Tests the hands anew with kHuFromQuad instead of reading m_ClaimMask, which was worked out for
// the last discard. The quad's maker and the seat the card came from are left out. Seat 0 is a
// valid answer, so callers compare with 0 by sign.
template <typename Self>
int32_t FirstRobber(Self* rules, const OperationRequest* q, int32_t chairs)
{
    for (int32_t s = 0; s < chairs; ++s) {
        if (s == q->Chair() || s == q->m_FromChair) continue;
        HuResult scratch;
        ClearHuResult(&scratch);
        if (rules->CheckHuWithMeldFlags(s, q->m_Card, &scratch, kHuFromQuad) & kOpHu) return s;
    }
    return -1;
}
}  // namespace

// The quad takes a discard, so its time runs from the last throw.
int32_t CTileRules::CheckQuadWindow(const OperationRequest* q)
{
    if (!q || FirstRobber(this, q, m_ChairCount) < 0) return 0;
    return IsResponseRunning(m_LastThrowTick) ? 1 : 0;
}

// An added quad has no throw of its own; its time runs from the moment the rob window opened.
int32_t CTileRules::CheckAddedQuadWindow(const OperationRequest* q)
{
    if (!q || FirstRobber(this, q, m_ChairCount) < 0) return 0;
    return IsResponseRunning(m_RobWindowTick) ? 1 : 0;
}

// Allows two seconds beyond the throw wait: with a wait of 15 the time is up after more than 17000
// ms.
int32_t CTileRules::IsWaitTimedOut(int32_t)
{
    const int64_t limit = (static_cast<int64_t>(m_ThrowWait) + 2) * 1000;
    return static_cast<int64_t>(GetRulesTick() - m_ThinkStartTick) > limit ? 1 : 0;
}

int32_t CTileRules::IsClaimTimeUp(int32_t, int32_t* elapsed)
{
    // Kept as 32 bits, so the difference stays right when the tick counter wraps: from 0xFFFFFFF0
    // to 0x10 is 32 ms.
    const uint32_t since = GetRulesTick() - m_ThinkStartTick;
    // The top bit is masked off so the signed output cannot turn negative; the comparison below
    // uses the full value.
    if (elapsed) *elapsed = static_cast<int32_t>(since & 0x7fffffffu);
    return static_cast<int64_t>(since) > (static_cast<int64_t>(m_ResponseWait) + 2) * 1000 ? 1 : 0;
}

int32_t CTileRules::AreClaimsSettled(int32_t discarder)
{
    if (IsBlocked()) return 0;
    // Settles half a second before the full wait: a wait of 10 gives 9500 ms. A wait of 0 gives a
    // negative limit, which counts as reached at once.
    const int64_t limit = static_cast<int64_t>(m_ResponseWait) * 1000 - 500;
    if (static_cast<int64_t>(GetRulesTick() - m_LastThrowTick) >= limit) return 1;
    // The discarder's neighbour after it in chair order is passed over as well.
    const int32_t neighbour = NextChairIndex(discarder);
    for (int32_t s = 0; s < m_ChairCount; ++s)
        if (s != discarder && s != neighbour && m_ClaimMask[s] != 0) return 0;
    return 1;
}

// -- rob windows -----------------------------------------------------------------------------------------

int32_t CTileRules::OpenRobQuadWindow(const OperationRequest* q)
{
    if (!q) return 0;
    // For a discard the card's source and the quad's maker are two seats and both are noted. For a
    // card from hand they are the same seat, so that branch sets both from the requester.
    if (q->m_QuadKind & kQuadFromDiscard) {
        SetStateFlags(kStateRobExposed);
        m_RobCard = q->m_Card;
        m_RobFrom = q->m_FromChair;
        m_RobMaker = q->Chair();
    } else if (q->m_QuadKind & kQuadFromHand) {
        SetStateFlags(kStateRobAdded);
        m_RobCard = q->m_Card;
        m_RobFrom = m_RobMaker = q->Chair();
    }
    // CheckAddedQuadWindow measures from this tick, and BeginOperation sets it back to 0.
    m_RobWindowTick = NowTick();
    return 0;
}

// Returns the number of seats that can rob the quad. Only those seats are written in m_Seats, with
// their hu mask; the other entries keep what the caller put there.
int32_t CTileRules::FindQuadRobbers(const OperationRequest* q, QuadRobbers* out)
{
    if (!q || !out) return 0;
    out->m_Requester = q->Chair();
    out->m_FromChair = q->m_FromChair;
    out->m_Card = q->m_Card;
    out->m_QuadKind = q->m_QuadKind;
    int32_t n = 0;
    for (int32_t s = 0; s < m_ChairCount; ++s) {
        if (s == q->Chair() || s == q->m_FromChair) continue;
        HuResult scratch;
        ClearHuResult(&scratch);
        const int32_t r = CheckHuWithMeldFlags(s, q->m_Card, &scratch, kHuFromQuad);
        if (r & kOpHu) {
            out->m_Seats[s] = r;
            ++n;
        }
    }
    return n;
}

// A blocked table refuses the throw before the card rules look at the cards, and out is then left
// unwritten.
int32_t CTileRules::CanThrowCard(int32_t chair, const CardId* ids, int32_t a, int32_t b, CardId* out)
{
    if (IsBlocked()) return 0;
    return CCardRules::CanThrowCard(chair, ids, a, b, out);
}
