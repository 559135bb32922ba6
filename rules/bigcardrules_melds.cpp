// The game's rules: the melds, who acts after each, and the points each moves between the chairs
// at once.
//
// Every applier builds its meld record, books its points (AddMeld, which also appends it to the
// maker's game melds), files it in the tile layer's list, sets the card states, takes the maker's
// held cards out of its count table and says who acts next. A card in the open that a meld takes
// is no longer the card in play. A meld's own cards are the maker's held cards or the cards of
// the meld it grows, never a card the maker played earlier.
#include <algorithm>
#include <cstring>

#include "rules/bigcardrules.h"
#include "zel/zellog.h"

// Minus one marks an empty card slot and a missing chair, because 0 is a valid id and a valid
// seat. Code that walks m_Cards relies on this to skip unused slots.
void CBigCardRules::InitMeldRecord(MeldRecord* record)
{
    if (!record) return;
    std::fill(std::begin(record->m_Cards), std::end(record->m_Cards), -1);
    record->m_Chair = -1;
    record->m_Type = 0;
    record->m_Count = 0;
}

namespace {
// Three-card melds pass -1 as the fourth card. The chair argument is not the maker in every case:
// depending on the applier it is the chair that pays, the card's former owner, or the maker.
MeldRecord MakeMeld(CardId a, CardId b, CardId c, CardId d, int32_t chair, int32_t type,
                    int32_t count)
{
    MeldRecord m;
    CBigCardRules::InitMeldRecord(&m);
    m.m_Cards[0] = a;
    m.m_Cards[1] = b;
    m.m_Cards[2] = c;
    m.m_Cards[3] = d;
    m.m_Chair = chair;
    m.m_Type = type;
    m.m_Count = count;
    return m;
}

// Lets RemoveMeld tell a three-card record from the four-card one that begins with the same three
// cards.
bool IsThreeCardType(int32_t type)
{
    return type == kMeldTypePeng || type == kMeldTypeSao || type == kMeldTypeKan;
}
}  // namespace

// -- points
// -----------------------------------------------------------------------------------------------

void CBigCardRules::AddMeldPoints(int32_t chair, int32_t points, int32_t from)
{
    // Zero points move nothing, so a meld worth 0 is still recorded by AddMeld but changes no
    // balance.
    if (!IsSeat(chair) || points == 0) return;
    // A single payer covers three shares: a 5-point peng on a played card takes 15 from the feeder
    // and gives the maker 15. Both branches take from the others exactly what they give the maker.
    if (IsSeat(from) && from != chair) {
        m_MeldPoints[from] -= 3 * points;
        m_MeldPoints[chair] += 3 * points;
        return;
    }
    // Without a single payer each other chair pays one share. With four chairs and 2 points, three
    // chairs lose 2 each and the maker gains 6.
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c) {
        if (c == chair) continue;
        m_MeldPoints[c] -= points;
        m_MeldPoints[chair] += points;
    }
}

// Prices the meld from the state before it was made. The record must not yet be in m_Melds and its
// cards must still have their old states, since the count, the payer and the grown peng are all
// read from there. Returns the maker's net gain, which is three times the points when one chair
// pays.
int32_t CBigCardRules::AddMeld(int32_t chair, const MeldRecord& r)
{
    if (!IsSeat(chair)) return 0;
    const int32_t before = m_MeldPoints[chair];
    // Melds the maker already has, not counting the new one. Chi melds and the kMeldAddedQuad list
    // do not count towards the price steps below.
    const int32_t n = static_cast<int32_t>(m_Melds[kMeldPeng][chair].size() +
                                           m_Melds[kMeldExposedQuad][chair].size() +
                                           m_Melds[kMeldConcealedQuad][chair].size());
    int32_t points = 0, from = -1;
    switch (r.m_Type) {
    case kMeldTypePeng:
        // The first and second melds are worth 1 and the third onwards 5. The feeder pays alone
        // only if the claimed card, in slot 2, is still marked as played.
        points = n < 2 ? 1 : 5;
        if (GetCardState(r.m_Cards[2]) == kCardPlayed) from = r.m_Chair;
        break;
    case kMeldTypeSao:
    // With 0 or 1 earlier melds the value is 2, with 2 or 3 it is 6, and from 4 on it is 0.
    case kMeldTypeKan: points = n < 2 ? 2 : n <= 3 ? 6 : 0; break;
    case kMeldTypeLong: points = 10; break;
    case kMeldTypeTi: points = 8; break;
    // The peng being grown must still be in the list here, so callers remove it only after filing
    // the new meld. Its m_Chair names the payer; if that is -1, all the other chairs share the
    // cost. If no peng of this index is found, the points stay 0.
    case kMeldTypePaoOnPeng: {
        const int32_t index = r.m_Cards[0] >= 0 ? GetIndexOfCard(r.m_Cards[0]) : -1;
        for (const MeldRecord& m : m_Melds[kMeldPeng][chair])
            if (m.m_Type == kMeldTypePeng && m.m_Cards[0] >= 0 &&
                GetIndexOfCard(m.m_Cards[0]) == index) {
                points = 4;
                from = m.m_Chair;
                break;
            }
        break;
    }
    // Slot 3 holds the taken card. When it was played, the record's chair, which ApplyQuad sets to
    // the card's old owner, pays alone.
    case kMeldTypePao:
        points = 4;
        if (GetCardState(r.m_Cards[3]) == kCardPlayed) from = r.m_Chair;
        break;
    default: break;
    }
    AddMeldPoints(chair, points, from);
    m_GameMelds[chair].push_back(r);
    return m_MeldPoints[chair] - before;
}

// Counts 1 for each exposed or added quad and 2 for each concealed one, so one exposed and two
// concealed give 5. The three unnamed parameters have no effect, and no points are moved.
int32_t CBigCardRules::CountMeldPoints(int32_t chair, int32_t, int32_t, int32_t)
{
    if (!IsSeat(chair)) return 0;
    const int32_t exposed = static_cast<int32_t>(m_Melds[kMeldExposedQuad][chair].size());
    const int32_t concealed = static_cast<int32_t>(m_Melds[kMeldConcealedQuad][chair].size());
    const int32_t added = static_cast<int32_t>(m_Melds[kMeldAddedQuad][chair].size());
    return (exposed > 0 ? exposed : 0) + (concealed > 0 ? 2 * concealed : 0) +
           (added > 0 ? added : 0);
}

// -- helpers
// ----------------------------------------------------------------------------------------------

int32_t CBigCardRules::FindOtherCardsOfIndex(CardId* out, CardId card, int32_t chair)
{
    if (!out) return 0;
    // The caller's array needs room for three ids. It is filled before the other checks, so bad
    // input leaves it all -1.
    FillMinusOne(out, 3);
    if (!IsSeat(chair) || !IsCardId(card)) return 0;
    const int32_t index = GetIndexOfCard(card);
    int32_t n = 0;
    // Matches on owner alone, whatever the card's state, so cards already laid in melds are found
    // too. HeldCardsOfIndex is the variant limited to the hand.
    for (const CardRecord& r : m_Deck)
        if (n < 3 && r.m_Id != card && r.m_Id >= 0 && r.m_Owner == chair &&
            GetIndexOfCard(r.m_Id) == index)
            out[n++] = r.m_Id;
    return n;
}

// Returns how many cards were found, at most max, and leaves the rest of out at -1. Callers
// compare the result with the exact number they need; a chair holding four still yields 3 when max
// is 3.
int32_t CBigCardRules::HeldCardsOfIndex(int32_t chair, int32_t index, CardId* out, int32_t max)
{
    FillMinusOne(out, max);
    int32_t n = 0;
    for (const CardRecord& r : m_Deck)
        if (n < max && r.m_Owner == chair && r.m_State == kCardHeld &&
            GetIndexOfCard(r.m_Id) == index)
            out[n++] = r.m_Id;
    return n;
}

// Leaves out the kMeldAddedQuad list. The appliers compare this with 2 to decide whether the maker
// still plays a card.
int32_t CBigCardRules::CountFourCardMelds(int32_t chair)
{
    if (!IsSeat(chair)) return 0;
    return static_cast<int32_t>(m_Melds[kMeldExposedQuad][chair].size() +
                                m_Melds[kMeldConcealedQuad][chair].size());
}

// Loose means an index held once or twice; three or four copies do not count. It reads the count
// table, so call it only after the meld's cards have been uncounted.
int32_t CBigCardRules::HasLooseCards(int32_t chair)
{
    if (!IsSeat(chair)) return 0;
    for (int32_t i = 0; i < kBigIndexes; ++i)
        if (m_ChairCounts[chair][i] == 1 || m_ChairCounts[chair][i] == 2) return 1;
    return 0;
}

// The order matters: AddMeld counts the melds already filed, so pushing the record first would
// make the new meld raise its own price.
void CBigCardRules::FileMeld(int32_t kind, int32_t chair, const MeldRecord& record)
{
    AddMeld(chair, record);
    m_Melds[kind][chair].push_back(record);
}

// The shared ending for melds after which the maker acts next. Quads and drawn-card melds use the
// peng state as well.
void CBigCardRules::MakerPlays(int32_t chair)
{
    EnterPengState();
    ActivatePengChair(chair);
}

// The counterpart of MakerPlays: the maker's turn flags are dropped, the table goes to the
// response state and the chair before the maker becomes active.
void CBigCardRules::TurnPasses(int32_t chair)
{
    ClearStateFlags(kStateTurn | kStateAfterChi | kStateAfterPeng | kStateAfterQuad);
    SetStateFlags(kStateResponse);
    SetActiveChair(PrevChairIndex(chair));
}

// What is stored is the feeding chair, not the card. It goes into the first free place, marked -1,
// and once the places are full further requests are not recorded.
void CBigCardRules::RememberRequestCard(const OperationRequest* q)
{
    if (!q || !IsSeat(q->Chair())) return;
    for (int32_t& place : m_FedBy[q->Chair()])
        if (place == -1) {
            place = q->m_FromChair;
            return;
        }
}

int32_t CBigCardRules::OnPengApplied(const OperationRequest* q)
{
    RememberRequestCard(q);
    return 0;
}

int32_t CBigCardRules::OnQuadApplied(const OperationRequest* q)
{
    RememberRequestCard(q);
    return 0;
}

// The ids must not point into the list being searched, because the first loop erases records and
// the second still reads them. Callers pass a copy or the request's own array. The result counts
// only records removed from the peng list, not from the game's melds.
int32_t CBigCardRules::RemoveMeld(int32_t chair, const CardId* ids, int32_t count)
{
    if (!ids || !IsSeat(chair)) return 0;
    int32_t removed = 0;
    MeldArray& list = m_Melds[kMeldPeng][chair];
    for (auto it = list.begin(); it != list.end();) {
        if (IsSameIdSet(it->m_Cards, 3, ids, count)) {
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
            // advances by itself only when nothing was removed.
            it = list.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Only the three-card meld that grew leaves the game's melds: the four-card meld it grew into
    // starts with the same three cards and stays.
    MeldArray& game = m_GameMelds[chair];
    for (auto it = game.begin(); it != game.end();) {
        if (IsThreeCardType(it->m_Type) && IsSameIdSet(it->m_Cards, 3, ids, count))
            it = game.erase(it);
        else ++it;
    }
    return removed;
}

// Starts from the held counts and adds melds by flag: 1 for the peng list, 2 for the three quad
// lists, 4 for chi. The array needs kCardTableSize entries; it is zeroed even when the seat is bad
// and 0 is returned.
int32_t CBigCardRules::GetSeatCountTable(int32_t chair, int32_t* out, int32_t flags)
{
    if (!out) return 0;
    std::memset(out, 0, sizeof(int32_t) * kCardTableSize);
    if (!IsSeat(chair)) return 0;
    std::memcpy(out, m_ChairCounts[chair], sizeof(int32_t) * kCardTableSize);
    auto add = [&](CardId id) {
        if (id < 0) return;
        const int32_t index = GetIndexOfCard(id);
        if (index >= 0 && index < kCardTableSize) ++out[index];
    };
    if (flags & 1)
        for (const MeldRecord& m : m_Melds[kMeldPeng][chair])
            for (CardId id : m.m_Cards) {
                const int32_t state = id >= 0 ? GetCardState(id) : 0;
                // Stops at the first card no longer in a peng state, leaving the rest of that
                // record uncounted. An empty slot is given state 0 instead of being looked up.
                if (state != kCardPengOwn && state != kCardPengClaimed) break;
                add(id);
            }
    if (flags & 2)
        for (int32_t kind : {kMeldExposedQuad, kMeldConcealedQuad, kMeldAddedQuad})
            for (const MeldRecord& m : m_Melds[kind][chair])
                for (CardId id : m.m_Cards) add(id);
    if (flags & 4)
        for (const MeldRecord& m : m_Melds[kMeldChi][chair])
            for (int32_t k = 0; k < 3; ++k) add(m.m_Cards[k]);
    return 1;
}

// -- claims
// -----------------------------------------------------------------------------------------------

namespace {
// The request's first words, the rest cleared: the record the applier completes.
BigCardRequest Completed(const OperationRequest* q)
{
    BigCardRequest r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, q, sizeof *q);
    return r;
}
}  // namespace

// Turns a request into a filed peng. Every path returns 0, so the result does not tell a caller
// whether the claim was applied.
int32_t CBigCardRules::ApplyPeng(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyPeng") || !CheckSeat(q->m_FromChair, "ApplyPeng") ||
        !IsCardId(q->m_Card))
        return 0;
    const int32_t chair = q->Chair(), from = q->m_FromChair;
    const CardId card = q->m_Card;
    // Read before the card's state changes below. A payer of -1 makes all other chairs share the
    // cost: a first peng costs the feeder 3 if the card was played, otherwise each other chair 1.
    const int32_t payer = GetCardState(card) == kCardPlayed ? from : -1;
    m_Applied = Completed(q);
    m_Applied.m_Words48[1] = payer;
    // Must come before the state changes, because AddMeld checks whether slot 2 is still a played
    // card. Only the two own cards are uncounted later; the claimed one came from outside the
    // hand.
    FileMeld(kMeldPeng, chair,
             MakeMeld(q->m_Own[0], q->m_Own[1], card, -1, payer, kMeldTypePeng, 3));
    SetStateOf(q->m_Own[0], kCardPengOwn);
    SetStateOf(q->m_Own[1], kCardPengOwn);
    SetCardState(card, kCardPengClaimed);
    UncountCard(chair, q->m_Own[0]);
    UncountCard(chair, q->m_Own[1]);
    m_QuadChain = 0;
    BeginOperation();
    ClearClaimOptions();
    RemoveDiscard(from, card);
    SetCardOwner(card, chair);
    m_ShownCard = m_ShownBy = -1;
    MakerPlays(chair);
    // Counts by feeding chair and maker, also when the card was not a played one and the payer is
    // -1.
    ++m_PengFrom[from][chair];
    OnPengApplied(q);
    return 0;
}

int32_t CBigCardRules::ApplyChiCombinations(const BigCardRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyChiCombinations") ||
        !CheckSeat(q->m_FromChair, "ApplyChiCombinations") || !IsCardId(q->m_Card))
        return 0;
    const int32_t chair = q->Chair(), from = q->m_FromChair;
    const CardId card = q->m_Card;
    // Limits the extra combinations to the two card arrays the request has room for.
    const int32_t extra = std::max(0, std::min(2, q->m_Combinations));
    m_Applied = *q;
    FileMeld(kMeldChi, chair, MakeMeld(q->m_Own[0], q->m_Own[1], card, -1, from, kMeldTypeChi, 3));
    // Each array holds one further chi, with its first word going to slot 2 of the record and the
    // next two to slots 0 and 1. These are filed with the maker as chair and a count of 0, while
    // the claimed chi has the feeder and 3.
    const CardId* combos[2] = {q->m_Words36, q->m_Words48};
    for (int32_t k = 0; k < extra; ++k)
        FileMeld(kMeldChi, chair,
                 MakeMeld(combos[k][1], combos[k][2], combos[k][0], -1, chair, kMeldTypeChi, 0));
    // For cards that leave the maker's hand. The claimed card is handled separately below, as it
    // has to be marked as claimed and must not be uncounted.
    auto lay = [&](CardId id) {
        if (id < 0) return;
        SetCardState(id, kCardChiOwn);
        UncountCard(chair, id);
    };
    lay(q->m_Own[0]);
    lay(q->m_Own[1]);
    for (int32_t k = 0; k < extra; ++k)
        for (int32_t j = 0; j < 3; ++j) lay(combos[k][j]);
    SetCardState(card, kCardChiClaimed);
    m_QuadChain = 0;
    BeginOperation();
    ClearClaimOptions();
    RemoveDiscard(from, card);
    SetCardOwner(card, chair);
    m_ShownCard = m_ShownBy = -1;
    m_Applied.m_NoDiscardIndex = 0;
    // Checked after all the chi cards are uncounted. A maker left with no index held once or twice
    // does not play a card, and m_TurnPasses records that in the applied request.
    if (HasLooseCards(chair)) {
        EnterChiState();
        ActivateChiChair(chair);
    } else {
        m_Applied.m_TurnPasses = 1;
        TurnPasses(chair);
    }
    return 0;
}

int32_t CBigCardRules::ApplyQuad(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyQuad") || !IsCardId(q->m_Card)) return 0;
    const int32_t chair = q->Chair();
    const CardId card = q->m_Card;
    // Both are saved now because the card's state and owner are overwritten below, while the
    // payer, the record and the discard removal need the old values.
    const int32_t owner = GetCardOwner(card), state = GetCardState(card);
    const int32_t index = GetIndexOfCard(card);
    const int32_t at = FindGrowableMeld(chair, index, state);
    CardId three[3];
    int32_t meldType = 0, meldFrom = -1;
    if (at >= 0) {
        // The ids are copied out because RemoveMeld later erases this record, which would leave
        // the reference dangling.
        const MeldRecord& m = m_Melds[kMeldPeng][chair][static_cast<size_t>(at)];
        std::copy(m.m_Cards, m.m_Cards + 3, three);
        meldType = m.m_Type;
        meldFrom = m.m_Chair;
    } else if (HeldCardsOfIndex(chair, index, three, 3) != 3) {
        // Nothing has been changed at this point, so a card that fits neither a meld nor three
        // held cards leaves the table as it was.
        ZelLog::Printf("ApplyQuad: chair %d has nothing card %d can join", static_cast<int>(chair),
                       static_cast<int>(card));
        return 0;
    }
    const bool onPeng = meldType == kMeldTypePeng;
    m_Applied = Completed(q);
    std::copy(three, three + 3, m_Applied.m_Own);
    // Who pays: the chair that fed the peng, or the chair that played the card the pao took.
    m_Applied.m_Words48[0] = onPeng ? meldFrom : state == kCardPlayed ? owner : -1;
    FileMeld(kMeldExposedQuad, chair,
             MakeMeld(three[0], three[1], three[2], card, owner,
                      onPeng ? kMeldTypePaoOnPeng : kMeldTypePao, onPeng ? 5 : 4));
    // Tells the two origins apart. With three held cards, the joining card is marked as the
    // claimed one. When a meld grows, its own claimed card keeps that mark and the joining card
    // counts as own.
    bool fromHand = true;
    for (CardId id : three) {
        const int32_t s = GetCardState(id);
        if (s == kCardHeld) UncountCard(chair, id);
        else fromHand = false;
        SetCardState(id, s == kCardPengClaimed ? kCardQuadClaimed : kCardQuadOwn);
    }
    SetCardState(card, fromHand ? kCardQuadClaimed : kCardQuadOwn);
    m_QuadChain = 0;
    BeginOperation();
    ClearClaimOptions();
    std::copy(three, three + 3, m_LastMeldCards);
    m_LastMeldCards[3] = card;
    SetCardOwner(card, chair);
    if (IsSeat(owner)) RemoveDiscard(owner, card);
    // Only now may the old peng go, since pricing the new meld had to find it in the list.
    if (at >= 0) RemoveMeld(chair, three, 3);
    m_ShownCard = m_ShownBy = -1;
    TouchState();
    m_Applied.m_Words36[0] = 0;
    // The quad just filed is included: after a first one the count is 1 and the maker plays if
    // loose cards remain, while a second makes it 2 and the turn passes.
    if (CountFourCardMelds(chair) < 2 && HasLooseCards(chair)) {
        MakerPlays(chair);
    } else {
        m_Applied.m_Words36[0] |= kBigOptTurnPasses;
        TurnPasses(chair);
    }
    OnQuadApplied(q);
    return 0;
}

int32_t CBigCardRules::ApplyAddedQuad(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyAddedQuad") || !IsCardId(q->m_Card)) return 0;
    const int32_t chair = q->Chair(), from = q->m_FromChair;
    const CardId card = q->m_Card;
    m_Applied = Completed(q);
    m_Applied.m_Words48[0] = -1;
    // The three cards and the meld type come straight from the request instead of being searched
    // for as in ApplyQuad.
    FileMeld(kMeldExposedQuad, chair,
             MakeMeld(q->m_Own[0], q->m_Own[1], q->m_Own[2], card, from, q->m_QuadKind, 0));
    for (CardId id : q->m_Own) {
        if (id < 0) continue;
        const int32_t s = GetCardState(id);
        if (s == kCardPengOwn) SetCardState(id, kCardQuadOwn);
        else if (s == kCardPengClaimed) SetCardState(id, kCardQuadClaimed);
    }
    // Must be tested before the state and owner are overwritten. Only a card from the maker's own
    // hand is in its count table.
    if (GetCardState(card) == kCardHeld && GetCardOwner(card) == chair) UncountCard(chair, card);
    SetCardState(card, kCardQuadOwn);
    SetCardOwner(card, chair);
    // Added quads lengthen the chain, whereas peng, chi and ApplyQuad set it back to 0.
    ++m_QuadChain;
    BeginOperation();
    ClearClaimOptions();
    if (IsSeat(from)) RemoveDiscard(from, card);
    RemoveMeld(chair, q->m_Own, 3);
    m_ShownCard = m_ShownBy = -1;
    TouchState();
    // Unlike ApplyQuad, this looks only at the number of four-card melds, not at loose cards.
    if (CountFourCardMelds(chair) < 2) {
        MakerPlays(chair);
    } else {
        m_Applied.m_Words36[0] |= kBigOptTurnPasses;
        TurnPasses(chair);
    }
    return 0;
}

int32_t CBigCardRules::ApplyFlower(const OperationRequest* q)
{
    if (!q || !CheckSeat(q->Chair(), "ApplyFlower")) return 0;
    const int32_t chair = q->Chair();
    const CardId card = q->FlowerCard();
    // A flower has to come from the chair's own hand. It is filed apart from the melds and moves
    // no points here.
    if (!IsCardHeldBy(chair, card)) return 0;
    BeginOperation();
    SetCardState(card, kCardFlower);
    m_Flowers[chair].push_back(card);
    UncountCard(chair, card);
    EnterQuadState(chair);
    ActivateQuadChair(chair);
    OnFlowerApplied(q);
    return 0;
}

// -- melds of a chair's own cards
// ------------------------------------------------------------------------

int32_t CBigCardRules::ApplyMeldType16(CardId card, int32_t chair)
{
    if (!CheckSeat(chair, "ApplyMeldType16") || !IsCardId(card)) return 0;
    CardId own[2];
    // The card itself must not yet be recorded as held by the chair, since the search does not
    // exclude it and could return it as one of the pair.
    if (HeldCardsOfIndex(chair, GetIndexOfCard(card), own, 2) != 2) return 0;
    // AddMeld names no single payer for a sao, so all the other chairs pay; the chair stored here
    // is simply the maker.
    const MeldRecord m = MakeMeld(own[0], own[1], card, -1, chair, kMeldTypeSao, 3);
    FileMeld(kMeldPeng, chair, m);
    SetCardState(own[0], kCardPengOwn);
    SetCardState(own[1], kCardPengOwn);
    // Marked as claimed although no one played it, so the card that completed the sao stays
    // distinguishable, also after the meld grows to four.
    SetCardState(card, kCardPengClaimed);
    SetCardOwner(card, chair);
    UncountCard(chair, own[0]);
    UncountCard(chair, own[1]);
    m_QuadChain = 0;
    BeginOperation();
    std::copy(m.m_Cards, m.m_Cards + 4, m_LastMeldCards);
    MakerPlays(chair);
    return 0;
}

int32_t CBigCardRules::ApplyMeldType64(CardId card, int32_t chair)
{
    if (!CheckSeat(chair, "ApplyMeldType64") || !IsCardId(card)) return 0;
    CardId own[3];
    if (HeldCardsOfIndex(chair, GetIndexOfCard(card), own, 3) != 3) return 0;
    // A ti is worth 8 from each other chair, so 24 to the maker at a table of four.
    const MeldRecord m = MakeMeld(own[0], own[1], own[2], card, chair, kMeldTypeTi, 4);
    FileMeld(kMeldExposedQuad, chair, m);
    for (CardId id : own) {
        SetCardState(id, kCardQuadOwn);
        UncountCard(chair, id);
    }
    SetCardState(card, kCardQuadClaimed);
    SetCardOwner(card, chair);
    m_QuadChain = 0;
    BeginOperation();
    std::copy(m.m_Cards, m.m_Cards + 4, m_LastMeldCards);
    MakerPlays(chair);
    // Wipes the claims of all chairs, not just the maker's. A mask meant to survive has to be set
    // after this call.
    std::memset(m_ClaimPriority, 0, sizeof m_ClaimPriority);
    std::memset(m_ClaimMask, 0, sizeof m_ClaimMask);
    return 0;
}

int32_t CBigCardRules::ExtendMeldToFour(int32_t meldIndex, int32_t chair, CardId card)
{
    if (!CheckSeat(chair, "ExtendMeldToFour") || !IsCardId(card)) return 0;
    MeldArray& list = m_Melds[kMeldPeng][chair];
    if (meldIndex < 0 || meldIndex >= static_cast<int32_t>(list.size())) return 0;
    // Copied because RemoveMeld erases the source record while still comparing against these ids.
    CardId three[3];
    std::copy(list[static_cast<size_t>(meldIndex)].m_Cards,
              list[static_cast<size_t>(meldIndex)].m_Cards + 3, three);
    const MeldRecord m = MakeMeld(three[0], three[1], three[2], card, chair, kMeldTypeTi, 4);
    FileMeld(kMeldExposedQuad, chair, m);
    for (CardId id : three) {
        const int32_t s = GetCardState(id);
        SetCardState(id, s == kCardPengClaimed ? kCardQuadClaimed : kCardQuadOwn);
    }
    SetCardState(card, kCardQuadOwn);
    SetCardOwner(card, chair);
    // Growing a meld continues the chain, while ApplyMeldType64, which makes a ti from three held
    // cards, resets it.
    ++m_QuadChain;
    BeginOperation();
    std::copy(m.m_Cards, m.m_Cards + 4, m_LastMeldCards);
    RemoveMeld(chair, three, 3);
    MakerPlays(chair);
    std::memset(m_ClaimPriority, 0, sizeof m_ClaimPriority);
    ClearClaimOptions();
    return 0;
}

// Here the card is already in the hand, so all three cards are uncounted and marked as own. The
// turn state is left alone, as in ApplyMeldType32.
int32_t CBigCardRules::ApplyMeldType80000(CardId card, int32_t chair)
{
    if (!CheckSeat(chair, "ApplyMeldType80000") || !IsCardHeldBy(chair, card)) return 0;
    CardId held[3];
    if (HeldCardsOfIndex(chair, GetIndexOfCard(card), held, 3) != 3) return 0;
    CardId own[2];
    int32_t n = 0;
    // The card goes last in the record, so the other slots take the remaining ids. The limit of 2
    // matters when four copies are held and the search returned three without this card.
    for (CardId id : held)
        if (id != card && n < 2) own[n++] = id;
    FileMeld(kMeldPeng, chair, MakeMeld(own[0], own[1], card, -1, chair, kMeldTypeKan, 0));
    for (CardId id : {own[0], own[1], card}) {
        SetCardState(id, kCardPengOwn);
        UncountCard(chair, id);
    }
    return 0;
}

int32_t CBigCardRules::ApplyMeldType32(CardId card, int32_t chair)
{
    if (!CheckSeat(chair, "ApplyMeldType32") || !IsCardHeldBy(chair, card)) return 0;
    CardId held[4];
    // All four copies must be in hand, the named card included. The resulting long is worth 10
    // from each other chair, whatever melds came before.
    if (HeldCardsOfIndex(chair, GetIndexOfCard(card), held, 4) != 4) return 0;
    CardId own[3];
    int32_t n = 0;
    for (CardId id : held)
        if (id != card && n < 3) own[n++] = id;
    FileMeld(kMeldConcealedQuad, chair,
             MakeMeld(own[0], own[1], own[2], card, chair, kMeldTypeLong, 0));
    for (CardId id : {own[0], own[1], own[2], card}) {
        SetCardState(id, kCardQuadOwn);
        UncountCard(chair, id);
    }
    return 0;
}

// Makes at most one meld from the drawn card: a sao if two copies are held, otherwise a ti on an
// existing sao or kan of the same index. Returns 1 if a meld was made. The card must not be in the
// count table yet, or the test for two would be off by one.
int32_t CBigCardRules::ApplyDrawnCardMelds(int32_t chair, CardId card)
{
    ClearClaimOptions();
    std::fill(std::begin(m_LastMeldCards), std::end(m_LastMeldCards), -1);
    if (!IsSeat(chair) || !IsCardId(card)) return 0;
    const int32_t index = GetIndexOfCard(card);
    int32_t mask = 0;
    if (m_ChairCounts[chair][index] == 2) {
        ApplyMeldType16(card, chair);
        mask = kBigOptSao;
    } else {
        const MeldArray& list = m_Melds[kMeldPeng][chair];
        for (size_t k = 0; k < list.size() && !mask; ++k) {
            const MeldRecord& m = list[k];
            // A claimed peng is passed over, so a drawn fourth card does not grow it here.
            if ((m.m_Type != kMeldTypeSao && m.m_Type != kMeldTypeKan) || m.m_Cards[0] < 0 ||
                GetIndexOfCard(m.m_Cards[0]) != index)
                continue;
            // This erases the record m refers to, so m must not be used afterwards. The mask set
            // next is never 0, which also ends the loop over the changed list.
            ExtendMeldToFour(static_cast<int32_t>(k), chair, card);
            // The turn does not pass here, as ExtendMeldToFour has already made the maker active;
            // the extra bit only reports that two four-card melds exist or no loose cards remain.
            mask = CountFourCardMelds(chair) < 2 && HasLooseCards(chair)
                       ? kBigOptTi
                       : kBigOptTi | kBigOptTurnPasses;
        }
    }
    if (!mask) return 0;
    // The sao or ti may complete the hand: the chair may then declare hu without a card (the sao
    // and ti patterns are scored on exactly this win).
    HuResult scratch;
    ClearHuResult(&scratch);
    if (GetHuFlag(chair, -1, &scratch, kHuOnOwnCard, 0)) mask |= kBigOptHu | kBigOptAny;
    // Stored last because ExtendMeldToFour clears the claim options before it returns.
    m_ClaimMask[chair] = mask;
    return 1;
}
