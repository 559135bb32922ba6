// The rules classes on input from outside: the players' requests, bids and settlement lists
// that a server hands them, and the settings files they read. The first byte selects:
//   0 a settings file's text, looked up and its value read as a number;
//   1 a sequence of play requests (checked, and applied when the check lets them through),
//     discards, draws and records on a dealt tile table: every chair's count table stays in
//     step with the cards it holds;
//   2 bids;
//   3 a settlement list given back after a settlement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rules/rulesprofile.h"
#include "tests/rules/tilehand_script.h"

namespace {

// Cursor over the input not yet used. Take hands out whole records or nothing: with fewer than
// size bytes left it returns false and moves neither the cursor nor the output. A loop on Take
// thus ends at the first incomplete record, and Byte gives 0 once the input is used up.
struct Reader {
    const uint8_t* p;
    size_t n;
    bool Take(void* out, size_t size)
    {
        if (n < size) return false;
        std::memcpy(out, p, size);
        p += size;
        n -= size;
        return true;
    }
    uint8_t Byte()
    {
        uint8_t b = 0;
        Take(&b, 1);
        return b;
    }
};

// Every chair's table counts exactly the cards the chair holds.
void CheckCounts(tilehand::FixedTileRules& t)
{
    // The count is rebuilt from the deck for each chair and all slots are compared, so an entry
    // left behind by a card that moved on shows up just like a missing one.
    for (int32_t c = 0; c < t.GetChairCount(); ++c) {
        const int32_t* counts = t.GetChairCounts(c);
        CardCountTable held = {};
        for (const CardRecord& r : t.GetDeck())
            if (r.m_State == kCardHeld && r.m_Owner == c) ++held[GetCardIndex(r.m_Id, 0)];
        for (int32_t i = 0; i < kCardTableSize; ++i)
            if (counts[i] != held[i] || counts[i] < 0) std::abort();
    }
}

// The viewer can be any number, because Play passes on a request's chair unchecked. Its low bit
// also sets the last argument: viewer 2 gives 0, viewer 3 gives 1.
void FillRecords(tilehand::FixedTileRules& t, int32_t viewer)
{
    static TileSnapshotRecord snapshot;
    TileStatusRecord status;
    TileMeldBlock melds;
    t.FillResultRecord(&snapshot.m_Cards.m_Table, sizeof snapshot, viewer, viewer & 1);
    t.FillStatusRecord(&status, 0);
    t.FillMeldRecord(&melds, 0);
}

void Play(Reader& in)
{
    static const std::vector<CardId> order = tilehand::DeckOrder();
    // One bit switches all four rules together: a byte of 6 plays with none of them, 7 with all.
    const uint32_t rules = in.Byte() & 0x1 ? (kRuleWilds | kRuleWildRun | kRuleRobExposedQuad | kRuleRobAddedQuad) : 0;
    tilehand::FixedTileRules t(rules, 0x800 | 0x1000);
    tilehand::SetUpTable(t, order);
    if (t.StartGame(nullptr, tilehand::HandStart()) != kStartOk) std::abort();
    OperationRequest q;
    // A step uses one whole request and one selector byte. If the input ends right after a
    // request, the selector reads as 0 and the step is a Peng.
    for (int step = 0; step < 64 && in.Take(&q, sizeof q); ++step) {
        switch (in.Byte() % 16) {
        // In cases 0 to 6 the apply call runs only after its own check has accepted the same
        // request, so the check alone decides what reaches the table.
        case 0: if (t.CheckPengRequest(&q)) t.ApplyPeng(&q); break;
        case 1: if (t.CheckChiRequest(&q)) t.ApplyChi(&q); break;
        case 2: if (t.CheckQuadRequest(&q)) t.ApplyQuad(&q); break;
        case 3: if (t.CheckConcealedQuadRequest(&q)) t.ApplyConcealedQuad(&q); break;
        case 4: if (t.CheckAddedQuadRequest(&q)) t.ApplyAddedQuad(&q); break;
        case 5: if (t.CheckFlowerRequest(&q)) t.ApplyFlower(&q); break;
        case 6: if (t.CheckRequest(&q)) t.ApplyResult(&q); break;
        case 7: {
            CardId ids[kHandListSlots];
            // Slots after the second stay -1. The two cards come straight from the request, so
            // they may be equal or not in the chair's hand.
            FillMinusOne(ids, kHandListSlots);
            ids[0] = q.m_Card;
            ids[1] = q.m_Own[0];
            t.TakeCardsFromHand(q.Chair(), ids);
            t.OnCardThrown();
            break;
        }
        case 8: t.DrawCard(q.Chair()); break;
        case 9: t.DrawReplacement(q.Chair()); break;
        case 10: t.PassTurn(); t.EnterTurnState(); break;
        case 11: if (t.CheckQuadRequestByKind(&q)) t.OpenRobQuadWindow(&q); break;
        case 12: {
            QuadRobbers robbers = {};
            t.FindQuadRobbers(&q, &robbers);
            break;
        }
        case 13: {
            DiscardRequest d = {};
            d.m_Header = q.m_Header;
            t.FillAutoDiscard(&d);
            break;
        }
        case 14: t.SetActiveChair(q.m_FromChair); break;
        default: FillRecords(t, q.Chair()); break;
        }
        // Checked after refused steps too, so an abort points at the step that broke the counts
        // and not at a later one.
        CheckCounts(t);
    }
    // The loop can stop in the middle of a hand, so the settlement has to cope with whatever state
    // the last step left.
    t.UpdateEndFlags(0);
    TileSettlementRecord settlement;
    t.SettleGame(&settlement.m_Cards.m_Table, 0, 0, 0, nullptr);
    for (int32_t c = 0; c < 4; ++c)
        if (t.GetPlayer(c)->m_Silver < 0) std::abort();
    t.EndGame(&settlement.m_Cards.m_Table, 0);
    FillRecords(t, 0);
}

void Bids(Reader& in)
{
    // The rule is off only when both low bits are clear: a byte of 4 gives 0, 5 gives
    // kRuleBidOnce.
    CCardRules r(1, 1, 1, 4, in.Byte() & 0x3 ? kRuleBidOnce : 0, 0, 3, CardRulesParams());
    OperationRequest q;
    int32_t done = 0;
    // Bids keep coming after done is set, and the bid count and current chair must stay in range
    // even then. Only the end of the input stops the loop.
    while (in.Take(&q, sizeof q)) {
        r.OnBid(&q, &done);
        if (r.GetBidCount() > kMaxBids || !r.IsValidChair(r.GetCurrentChair())) std::abort();
    }
    r.FinishBidding();
    CardRulesSnapshot s;
    r.FillResultRecord(&s.m_Table, sizeof s, 0, 0);
}

void Reapply(Reader& in)
{
    static const std::vector<CardId> order = tilehand::DeckOrder();
    tilehand::FixedTileRules t(0, 0);
    tilehand::SetUpTable(t, order);
    t.StartGame(nullptr, tilehand::HandStart());
    TileSettlementRecord settlement;
    t.SettleGame(&settlement.m_Cards.m_Table, 0, 0, 0, nullptr);
    SettlementListHeader header;
    SettlementEntry entries[4];
    // A genuine list is built first and then overwritten as far as the input reaches, so a short
    // input leaves the later entries as they were built.
    t.BuildSettlementList(&settlement.m_Cards.m_Table, 0, 0, 0, &header, entries);
    in.Take(&header, sizeof header);
    for (SettlementEntry& e : entries) in.Take(&e, sizeof e);
    t.ReapplySettlement(&header, entries, nullptr);
    for (int32_t c = 0; c < 4; ++c)
        if (t.GetPlayer(c)->m_Silver < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector needs one byte, and the upper limit bounds the loop in Bids, which has no step
    // count of its own.
    if (size < 1 || size > 8192) return 0;
    // The static initialiser runs once per process, before the first rules object is made.
    static bool once = [] {
        SetCardModel(DefaultCardModel());
        return true;
    }();
    (void)once;
    Reader in{data + 1, size - 1};
    switch (data[0] % 4) {
    case 0: {
        std::string text(reinterpret_cast<const char*>(in.p), in.n);
        std::string value;
        if (LookupProfileValue(text, "Card", "Total", &value)) ParseProfileInt(value);
        // The first third of the text serves as the name to look up, so the input can contain its
        // own match: 90 bytes give a name of 30, or less if a zero byte comes earlier.
        if (LookupProfileValue(text, text.substr(0, text.size() / 3).c_str(), "Made", &value))
            ParseProfileInt(value);
        break;
    }
    case 1: Play(in); break;
    case 2: Bids(in); break;
    default: Reapply(in); break;
    }
    return 0;
}
