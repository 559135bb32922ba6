// The tile rules layer: applying the players' requests once they passed their checks, and the
// pieces of the settlement (end flags, scores, the liable seat, payments, the banker's win).
#include <algorithm>
#include <cstring>

#include "rules/tilerules.h"
#include "zel/zellog.h"

// The peng, chi and quad appliers pass the request's own cards through here, so an unused slot of
// -1 is passed over instead of being written as a card.
void CTileRules::SetStateOf(CardId id, int32_t state)
{
    if (id != -1) SetCardState(id, state);
}

// The callers check the chair before calling, because both indices are used here as they come. The
// claimed or fourth card goes in last. A group of three leaves -1 in the fourth slot, which is why
// the peng lookups compare three ids and the added quad lookup compares four.
void CTileRules::AppendMeld(int32_t kind, int32_t chair, CardId c1, CardId c2, CardId c3, CardId c4,
                            int32_t from)
{
    m_Melds[kind][chair].push_back(MeldRecord{{c1, c2, c3, c4}, from, 0, 0});
}

// Searches the whole discard list by id and keeps the order of the remaining cards. A card that is
// not in the list changes nothing.
void CTileRules::RemoveDiscard(int32_t chair, CardId card)
{
    std::vector<CardId>& list = m_Discards[chair];
    const int32_t at = FindDiscardIndex(list, card);
    if (at >= 0) list.erase(list.begin() + at);
}

int32_t CTileRules::FindDiscardIndex(const std::vector<CardId>& ids, CardId card)
{
    for (size_t k = 0; k < ids.size(); ++k)
        if (ids[k] == card) return static_cast<int32_t>(k);
    return -1;
}

// The appliers trust the check that passed before them; only the chairs they index by are checked
// once more, so that a request the caller did not check cannot write outside the seat tables.

int32_t CTileRules::ApplyPeng(const OperationRequest* q)
{
    // Both chairs index tables below: the taker the meld lists, the discarder the discard lists,
    // and the pair m_PengFrom. The return value is 0 whether the peng was applied or refused, so a
    // caller cannot tell the two apart by it.
    if (!q || !CheckSeat(q->Chair(), "ApplyPeng") || !CheckSeat(q->m_FromChair, "ApplyPeng")) return 0;
    const int32_t chair = q->Chair(), from = q->m_FromChair;
    // A claimed peng or chi ends the run of quads and flowers that m_QuadChain counts. A quad
    // followed by a flower brings it to 2, and the next peng sets it back to 0.
    m_QuadChain = 0;
    BeginOperation();
    ClearClaimOptions();
    SetStateOf(q->m_Own[0], kCardPengOwn);
    SetStateOf(q->m_Own[1], kCardPengOwn);
    SetCardState(q->m_Card, kCardPengClaimed);
    AppendMeld(kMeldPeng, chair, q->m_Own[0], q->m_Own[1], q->m_Card, -1, from);
    // The claimed card now belongs to the taker's meld and must not stay in the discarder's list
    // as well.
    RemoveDiscard(from, q->m_Card);
    // Only the two own cards leave the hand count. The claimed card came from another seat's
    // discard and was not part of this hand.
    UncountCard(chair, q->m_Own[0]);
    UncountCard(chair, q->m_Own[1]);
    EnterPengState();
    ActivatePengChair(chair);
    // Indexed by discarder first and taker second. ComputeBonusScores adds these counts to the chi
    // and quad ones to find the liable seat.
    ++m_PengFrom[from][chair];
    // The hook runs last, so an override sees the finished meld, the reduced hand count and the
    // new turn state.
    OnPengApplied(q);
    return 0;
}

// Follows the steps of ApplyPeng with the chi states and tables. Only the first two own slots are
// read, and the cards are stored in the request's order, not sorted by value.
int32_t CTileRules::ApplyChi(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyChi") || !CheckSeat(q->m_FromChair, "ApplyChi")) return 0;
    const int32_t chair = q->Chair(), from = q->m_FromChair;
    m_QuadChain = 0;
    BeginOperation();
    ClearClaimOptions();
    SetStateOf(q->m_Own[0], kCardChiOwn);
    SetStateOf(q->m_Own[1], kCardChiOwn);
    SetCardState(q->m_Card, kCardChiClaimed);
    AppendMeld(kMeldChi, chair, q->m_Own[0], q->m_Own[1], q->m_Card, -1, from);
    RemoveDiscard(from, q->m_Card);
    UncountCard(chair, q->m_Own[0]);
    UncountCard(chair, q->m_Own[1]);
    EnterChiState();
    ActivateChiChair(chair);
    ++m_ChiFrom[from][chair];
    OnChiApplied(q);
    return 0;
}

int32_t CTileRules::ApplyQuad(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyQuad") || !CheckSeat(q->m_FromChair, "ApplyQuad")) return 0;
    const int32_t chair = q->Chair(), from = q->m_FromChair;
    // Quads of each kind and flowers extend the chain instead of resetting it, since each of them
    // leads to a replacement draw.
    ++m_QuadChain;
    BeginOperation();
    ClearClaimOptions();
    for (CardId id : q->m_Own) SetStateOf(id, kCardQuadOwn);
    SetCardState(q->m_Card, kCardQuadClaimed);
    AppendMeld(kMeldExposedQuad, chair, q->m_Own[0], q->m_Own[1], q->m_Own[2], q->m_Card, from);
    RemoveDiscard(from, q->m_Card);
    // The three own cards leave the hand count; the claimed fourth was never in it.
    for (CardId id : q->m_Own) UncountCard(chair, id);
    EnterQuadState(chair);
    ActivateQuadChair(chair);
    ++m_QuadFrom[from][chair];
    OnQuadApplied(q);
    return 0;
}

// All four cards come from the chair's own hand, so all four are uncounted, no discard list is
// touched and no entry is made in the from-tables. The request's from-chair is only stored in the
// meld, not used as an index, and so it is not checked.
int32_t CTileRules::ApplyConcealedQuad(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyConcealedQuad")) return 0;
    const int32_t chair = q->Chair();
    ++m_QuadChain;
    BeginOperation();
    for (CardId id : q->m_Own) SetStateOf(id, kCardQuadOwn);
    SetCardState(q->m_Card, kCardQuadOwn);
    AppendMeld(kMeldConcealedQuad, chair, q->m_Own[0], q->m_Own[1], q->m_Own[2], q->m_Card, q->m_FromChair);
    for (CardId id : q->m_Own) UncountCard(chair, id);
    UncountCard(chair, q->m_Card);
    EnterQuadState(chair);
    ActivateQuadChair(chair);
    OnConcealedQuadApplied(q);
    return 0;
}

int32_t CTileRules::ApplyAddedQuad(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyAddedQuad")) return 0;
    const int32_t chair = q->Chair();
    ++m_QuadChain;
    BeginOperation();
    // The three cards already lie in a peng. Their states are converted one by one to keep the
    // mark of which card was claimed: 10, 10, 30 becomes 12, 12, 32. A card in another state is
    // left alone.
    for (CardId id : q->m_Own) {
        if (id == -1) continue;
        const int32_t state = GetCardState(id);
        if (state == kCardPengOwn) SetCardState(id, kCardQuadOwn);
        else if (state == kCardPengClaimed) SetCardState(id, kCardQuadClaimed);
    }
    SetCardState(q->m_Card, kCardQuadOwn);
    AppendMeld(kMeldAddedQuad, chair, q->m_Own[0], q->m_Own[1], q->m_Own[2], q->m_Card, q->m_FromChair);
    // Only the fourth card is uncounted, because ApplyPeng took the other two own cards out of the
    // hand count when the peng was made.
    UncountCard(chair, q->m_Card);
    EnterQuadState(chair);
    ActivateQuadChair(chair);
    OnAddedQuadApplied(q);
    return 0;
}

// A flower is handled like a quad without a meld: it goes to the seat's flower list, leaves the
// hand count and enters the quad state, since it too is replaced from the back of the wall.
int32_t CTileRules::ApplyFlower(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyFlower")) return 0;
    const int32_t chair = q->Chair();
    const CardId flower = q->FlowerCard();
    ++m_QuadChain;
    BeginOperation();
    SetCardState(flower, kCardFlower);
    m_Flowers[chair].push_back(flower);
    UncountCard(chair, flower);
    EnterQuadState(chair);
    ActivateQuadChair(chair);
    OnFlowerApplied(q);
    return 0;
}

CardId CTileRules::ReplaceFlower(int32_t chair, CardId flower)
{
    if (!CheckSeat(chair, "ReplaceFlower")) return -1;
    // The replacement is drawn before the flower is laid out, and its id is returned to the caller
    // as DrawReplacement gave it.
    const CardId drawn = DrawReplacement(chair);
    OperationRequest q = {};
    q.m_Header.m_Chair = chair;
    // The flower's id travels in the from-chair field of this request; ApplyFlower reads it back
    // through FlowerCard and does not use the field as a chair.
    q.m_FromChair = flower;
    ApplyFlower(&q);
    return drawn;
}

int32_t CTileRules::OnPengApplied(const OperationRequest*) { return 0; }
int32_t CTileRules::OnChiApplied(const OperationRequest*) { return 0; }
int32_t CTileRules::OnQuadApplied(const OperationRequest*) { return 0; }
int32_t CTileRules::OnConcealedQuadApplied(const OperationRequest*) { return 0; }
int32_t CTileRules::OnAddedQuadApplied(const OperationRequest*) { return 0; }
int32_t CTileRules::OnFlowerApplied(const OperationRequest*) { return 0; }

// -- hu requests -----------------------------------------------------------------------------------------

int32_t CTileRules::ApplyResult(const OperationRequest* q)
{
    if (!q) return 0;
    // All seats are cleared first because the appliers below write only the seats they evaluate,
    // while UpdateEndFlags goes through the scores of every chair. A score left from an earlier
    // call would count as a winner.
    std::fill(std::begin(m_HuScore), std::end(m_HuScore), 0);
    HuResult saved[kTileSeats];
    // Evaluating a seat writes into its entry of m_HuResults even when the hu fails, so the old
    // results are kept for putting back.
    std::memcpy(saved, m_HuResults, sizeof saved);
    int32_t winners = 0;
    const int32_t kind = q->HuKind();
    // One branch at most runs, and the quad bit is tested before the discard bit. A quad request
    // with neither rob kind set leaves the winner count at 0.
    if (kind & kHuFromQuad) {
        if (q->RobKind() & kRobExposedQuad) winners = ApplyRobExposedQuadHu(q->Chair(), q->m_FromChair, q->m_Card);
        else if (q->RobKind() & kRobAddedQuad) winners = ApplyRobAddedQuadHu(q->Chair(), q->m_FromChair, q->m_Card);
    } else if (kind & kHuFromDiscard) {
        winners = ApplyDiscardHu(q->Chair(), q->m_FromChair, q->m_Card);
    } else if (kind & kHuSelfDrawn) {
        winners = ApplySelfDrawnHu(q->Chair(), q->m_FromChair, q->m_Card);
    }
    // The operation starts and the claims are cleared only once there is a winner. After a failed
    // attempt the other seats' options stay as they were.
    if (winners > 0) {
        BeginOperation();
        ClearClaimOptions();
        return winners;
    }
    // Nobody won, so the results go back to what they were before the attempt.
    std::memcpy(m_HuResults, saved, sizeof saved);
    return winners;
}

namespace {
// The discard and rob variants share their steps; `loser` is who let the win, `skip` a seat that
// is not evaluated besides the from-chair (-1 none).
template <typename Self>
int32_t ApplyClaimedHu(Self* self, int32_t from, CardId card, int32_t flag, int32_t loser, int32_t skip,
                       int32_t chairs, int32_t* scores, HuResult* results, bool several,
                       int32_t* outLoser, int32_t* outFirst, int32_t* outCount, CardId* outCard)
{
    // Evaluates each seat that may win on the card, thins the winners to one when the table does
    // not allow several, and writes the out values only if a winner remains. The scores and
    // results are the caller's seat tables, filled in place.
    int32_t count = 0;
    for (int32_t s = 0; s < chairs; ++s) {
        // Skipped seats keep the score they came in with, which is the 0 that ApplyResult wrote.
        if (s == from || s == skip) continue;
        scores[s] = self->EvaluateHuEntry(s, card, &results[s], flag);
        if (scores[s] > 0) ++count;
    }
    // Without the several-winners rule only one seat may keep its score. With the rule, or with a
    // single winner, this step is passed over.
    if (count > 1 && !several) {
        int32_t keep = -1;
        // Walks from the from-chair in PrevChairIndex order and keeps the first winner met, so the
        // seat's place relative to the from-chair decides, not the size of its score.
        for (int32_t s = self->PrevChairIndex(from); s != from; s = self->PrevChairIndex(s))
            if (scores[s] > 0) {
                keep = s;
                break;
            }
        for (int32_t s = 0; s < chairs; ++s)
            if (s != keep && scores[s] > 0) {
                // A dropped seat gets score 0, which is how the later settlement steps know it did
                // not win. With three winners the count goes from 3 to 1.
                scores[s] = 0;
                --count;
            }
    }
    if (count > 0) {
        *outCard = card;
        *outLoser = loser;
        *outCount = count;
        // The first winner is the one with the lowest chair number, not the nearest in turn. If
        // seats 1 and 3 both win, it is seat 1.
        for (int32_t s = 0; s < chairs; ++s)
            if (scores[s] > 0) {
                *outFirst = s;
                break;
            }
    }
    return count;
}
}  // namespace

// The requesting chair is ignored: one request settles the card for all seats other than the
// discarder, so a seat that did not send it can win too. The discarder is recorded as the loser.
int32_t CTileRules::ApplyDiscardHu(int32_t, int32_t from, CardId card)
{
    if (!CheckSeat(from, "ApplyDiscardHu")) return 0;
    return ApplyClaimedHu(this, from, card, kHuFromDiscard, from, -1, m_ChairCount, m_HuScore, m_HuResults,
                          (m_RuleFlags & kRuleSeveralWinners) != 0, &m_Loser, &m_FirstWinner, &m_WinnerCount,
                          &m_WinningCard);
}

// The loser here is m_RobMaker, not the from-chair, and neither of the two is evaluated.
// m_RobMaker must therefore be set before this is called.
int32_t CTileRules::ApplyRobExposedQuadHu(int32_t, int32_t from, CardId card)
{
    if (!CheckSeat(from, "ApplyRobExposedQuadHu")) return 0;
    return ApplyClaimedHu(this, from, card, kHuFromQuad, m_RobMaker, m_RobMaker, m_ChairCount, m_HuScore,
                          m_HuResults, (m_RuleFlags & kRuleSeveralWinners) != 0, &m_Loser, &m_FirstWinner,
                          &m_WinnerCount, &m_WinningCard);
}

// Same steps as for the exposed quad. Both pass kHuFromQuad, so the evaluation is not told by the
// flag which kind of quad was robbed.
int32_t CTileRules::ApplyRobAddedQuadHu(int32_t, int32_t from, CardId card)
{
    if (!CheckSeat(from, "ApplyRobAddedQuadHu")) return 0;
    return ApplyClaimedHu(this, from, card, kHuFromQuad, m_RobMaker, m_RobMaker, m_ChairCount, m_HuScore,
                          m_HuResults, (m_RuleFlags & kRuleSeveralWinners) != 0, &m_Loser, &m_FirstWinner,
                          &m_WinnerCount, &m_WinningCard);
}

// Evaluates the requesting chair alone and leaves m_Loser unwritten, because a self-drawn win has
// no seat that let it happen.
int32_t CTileRules::ApplySelfDrawnHu(int32_t chair, int32_t, CardId card)
{
    if (!CheckSeat(chair, "ApplySelfDrawnHu")) return 0;
    m_HuScore[chair] = EvaluateHuEntry(chair, card, &m_HuResults[chair], kHuSelfDrawn);
    if (m_HuScore[chair] <= 0) return 0;
    m_FirstWinner = chair;
    m_WinnerCount = 1;
    m_WinningCard = card;
    return 1;
}

int32_t CTileRules::UpdateEndFlags(int32_t)
{
    // The end mode is rebuilt from zero, so flags set earlier do not survive this call.
    m_EndMode = 0;
    int32_t winners = 0, last = -1;
    for (int32_t s = 0; s < m_ChairCount; ++s)
        if (m_HuScore[s] > 0) {
            ++winners;
            last = s;
        }
    if (winners > 0) {
        // The kind of win is read from the highest-numbered winner only, since several winners win
        // on the same card in the same way. Two winners on a discard give 0x1000000 | 0x10000000 =
        // 0x11000000.
        const int32_t bits = m_HuResults[last].m_ShapeBits;
        if (bits & kHuFromDiscard) m_EndMode |= kEndWonOnDiscard;
        if (bits & kHuSelfDrawn) m_EndMode |= kEndSelfDrawn;
        if (bits & kHuFromQuad) m_EndMode |= kEndRobbedQuad;
        if (winners > 1) m_EndMode |= kEndSeveralWinners;
    }
    return m_EndMode;
}

int32_t CTileRules::GetHuResultCode(int32_t chair)
{
    // Only a score of exactly -1000 gives the first code. A chair outside the table gets the
    // second one, like any other score.
    return IsSeat(chair) && m_HuScore[chair] == -1000 ? kHuResultCodeDone : kHuResultCodeNone;
}

// -- settlement pieces -----------------------------------------------------------------------------------

int32_t CTileRules::ComputeScores(TableResultRecord* record, int32_t a, int32_t b, int32_t* amounts)
{
    // The order matters: the liable seat step redistributes the amounts the win scores produced,
    // and the meld scores come after it so that they are not moved to the liable seat. Meld scores
    // are also computed when the game is drawn.
    if (!(m_EndMode & kEndDraw) && m_WinnerCount != 0) {
        ComputeWinScores(record, a, b, amounts);
        if (m_RuleFlags & kRuleLiableSeat) ComputeBonusScores(record, a, b, amounts);
    }
    ComputeMeldScores(record, a, b, amounts);
    return 0;
}

int32_t CTileRules::ComputeWinScores(TableResultRecord*, int32_t, int32_t, int32_t*) { return 0; }
int32_t CTileRules::ComputeMeldScores(TableResultRecord*, int32_t, int32_t, int32_t*) { return 1; }

// Makes one seat pay for all losers when it and the first winner claimed enough discards from each
// other. Returns the liable seat, or -1 with the amounts unchanged when there is none.
int32_t CTileRules::ComputeBonusScores(TableResultRecord* record, int32_t, int32_t, int32_t* amounts)
{
    if (m_WinnerCount <= 0 || !IsSeat(m_FirstWinner) || !amounts) return -1;
    const int32_t w = m_FirstWinner;
    int32_t liable = -1;
    // Goes once round the table from the winner and stops at the first seat that qualifies, so the
    // nearest in PrevChairIndex order is chosen if two do.
    for (int32_t s = PrevChairIndex(w); s != w; s = PrevChairIndex(s)) {
        // The first sum counts what the winner claimed from this seat, the second what this seat
        // claimed from the winner. Either reaching 3 is enough, but they are not added together: 2
        // and 2 does not qualify. Concealed and added quads are not counted.
        const int32_t fedBy = m_PengFrom[s][w] + m_ChiFrom[s][w] + m_QuadFrom[s][w];
        const int32_t fed = m_PengFrom[w][s] + m_ChiFrom[w][s] + m_QuadFrom[w][s];
        if (fedBy >= 3 || fed >= 3) {
            liable = s;
            break;
        }
    }
    if (liable < 0) return -1;
    int64_t negative = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (amounts[c] < 0) negative += amounts[c];
    // With winner 0, liable seat 2 and amounts 24, -8, -8, -8, the negative sum is -24 and the
    // result is 24, 0, -24, 0. The sum is 64-bit and cannot be positive, so only the lower limit
    // needs clamping.
    amounts[liable] = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, negative));
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (c != w && c != liable) amounts[c] = 0;
    // The cast requires that the record passed in really is a TileSettlementRecord. A null record
    // or an empty seat skips only the user id; the amounts are already moved.
    if (record && m_Players[liable])
        reinterpret_cast<TileSettlementRecord*>(record)->m_LiableUserId = m_Players[liable]->m_UserId;
    return liable;
}

// Answers for m_CurrentChair, whatever the arguments are, so the current chair has to be set
// before the call.
int32_t CTileRules::IsWinner(TableResultRecord*, int32_t, int32_t)
{
    return !(m_EndMode & kEndDraw) && m_WinnerCount != 0 && IsSeat(m_CurrentChair) &&
                   m_HuScore[m_CurrentChair] > 0
               ? 1
               : 0;
}

int32_t CTileRules::ComputePayments(TableResultRecord* record, int32_t, int32_t* base, int32_t* bonus)
{
    if (!record || !base) return 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        // Widened to 64 bits so that amount times stake is clamped to the 32-bit range instead of
        // wrapping.
        const int64_t amount = record->m_Amounts[c];
        // The product is added to what the array already holds, so the caller must initialise it.
        // An amount of -8 at stake 50 lowers the entry by 400.
        base[c] = static_cast<int32_t>(std::max<int64_t>(
            INT32_MIN, std::min<int64_t>(INT32_MAX, base[c] + amount * m_ScoreStake)));
        if (m_SilverStake != 0 && bonus)
            bonus[c] = static_cast<int32_t>(std::max<int64_t>(
                INT32_MIN, std::min<int64_t>(INT32_MAX, bonus[c] + amount * m_SilverStake)));
    }
    return 0;
}

// -- melds -------------------------------------------------------------------------------------------------

int32_t CTileRules::IsExistingPeng(int32_t chair, const CardId* ids, int32_t count)
{
    // A list that names the same card twice is refused before any meld is compared.
    if (!ids || !IsSeat(chair) || !AreIdsDistinct(ids, count)) return 0;
    for (const MeldRecord& m : m_Melds[kMeldPeng][chair])
        if (IsSameIdSet(m.m_Cards, 3, ids, count)) return 1;
    return 0;
}

int32_t CTileRules::RemoveMeld(int32_t chair, const CardId* ids, int32_t count)
{
    if (!ids || !IsSeat(chair)) return 0;
    MeldArray& pengs = m_Melds[kMeldPeng][chair];
    for (auto it = pengs.begin(); it != pengs.end(); ++it)
        if (IsSameIdSet(it->m_Cards, 3, ids, count)) {
            pengs.erase(it);
            return 1;
        }
    return 0;
}

int32_t CTileRules::IsInAddedQuad(int32_t chair, const CardId* ids, int32_t count)
{
    if (!ids || !IsSeat(chair)) return 0;
    // A containment test, unlike the equal-set test for pengs: the ids may be just some of the
    // quad's four cards.
    for (const MeldRecord& m : m_Melds[kMeldAddedQuad][chair])
        if (ContainsAllIds(m.m_Cards, 4, ids, count)) return 1;
    return 0;
}

// Compares by card index under the table's rule flags, so two different ids can count as the same
// tile.
int32_t CTileRules::IsSameIndex(CardId a, CardId b) { return IsSameCardIndex(a, b, m_RuleFlags); }
