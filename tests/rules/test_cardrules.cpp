// The card rules base: the deck and the deal, card queries and moves, the developer deal hook
// and its settings file, bidding, card points, time-outs and the snapshot record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "rules/cardrules.h"
#include "rules/rulesprofile.h"
#include "rules_golden.h"
#include "rules_table_util.h"
#include "rules_test_util.h"

using namespace tabletest;

namespace {

// The base with the game's 80 cards: class and value as the game's model has them, and a deal
// that starts at chair 0.
class BigDeck : public CCardRules {
public:
    explicit BigDeck(uint32_t rules = 0, int32_t deckSize = 80)
        : CCardRules(5, 2, 1, 4, rules, 0, 3, Params(deckSize))
    {
    }
    // Static because the constructor calls it to build the base's argument, before the object
    // itself exists.
    static CardRulesParams Params(int32_t deckSize)
    {
        CardRulesParams p;
        p.m_DeckSize = deckSize;
        return p;
    }
    // The base asks for classes and values through these virtual calls, so overriding them
    // switches its counts and lookups to the 80-card numbering.
    int32_t GetCardClass(CardId id) override { return GetBigCardClass(id, 0); }
    int32_t GetCardValue(CardId id) override { return GetBigCardValue(id, 0); }
    int32_t GetFirstDealChair() override { return 0; }
    // A deck in id order, dealt from position 0.
    void DealInOrder()
    {
        std::vector<CardId> ids(static_cast<size_t>(m_DeckSize));
        for (int32_t k = 0; k < m_DeckSize; ++k) ids[k] = k;
        // BuildDeck must come before DealCards, which hands out the order stored there. Setting
        // the first chair in between keeps owners predictable from the id: position and id are the
        // same number.
        BuildDeck(ids.data(), m_DeckSize);
        m_FirstDealChair = 0;
        DealCards();
    }
    void SetActive(int32_t chair) { SetActiveChair(chair); }
};

class CardRules : public RulesClock {};

TEST_F(CardRules, DealsOneCardAChairInTurnOrder)
{
    BigDeck r;
    // The hand size follows from 80 cards over 4 chairs.
    EXPECT_EQ(r.GetHandSize(), 20);
    r.DealInOrder();
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(r.CountChairCards(c), 20);
    // From chair 0 the deal goes 0, 3, 2, 1: deck position p goes to chair (4 - p mod 4) mod 4.
    EXPECT_EQ(r.GetCardOwner(0), 0);
    EXPECT_EQ(r.GetCardOwner(1), 3);
    EXPECT_EQ(r.GetCardOwner(2), 2);
    EXPECT_EQ(r.GetCardOwner(3), 1);
    EXPECT_EQ(r.GetCardState(0), kCardHeld);
    // The deck ends at id 79, so 80 has no record and gets a state of its own rather than reading
    // past the cards.
    EXPECT_EQ(r.GetCardState(80), kCardNoRecord);
    EXPECT_EQ(r.CheckDeckCounts(), 1);   // every face of 1 to 9 of both classes four times
    EXPECT_EQ(r.GetChairCounts(0)[1], 2);   // small 1: ids 0 and 20 of the four are chair 0's
    EXPECT_EQ(r.FindCardPosition(44), 44);
    EXPECT_EQ(r.GetCardIdAt(80), -1);
    // Capital 1 has index 11 and its first copy is id 40, which in this ordered deck is also its
    // position.
    EXPECT_EQ(r.FindDeckCardOfIndex(11), 40);
    EXPECT_EQ(r.GetIndexOfCard(79), 20);
    // The next chair is one lower, wrapping from 0 to 3.
    EXPECT_EQ(r.FindNextChairWithCards(0), 3);

    // Position 40 is the middle of an 81-card deck, with 40 cards on either side.
    BigDeck odd(0, 81);
    EXPECT_EQ(odd.GetIndicatorPosition(), 40);
}

TEST_F(CardRules, HoldingAndMovingCards)
{
    BigDeck r;
    r.DealInOrder();
    const CardId none[4] = {-1, -1, -1, -1};
    const CardId twice[3] = {0, 0, -1};
    const CardId mine[3] = {0, 4, -1};
    const CardId notMine[2] = {0, 1};
    // A list without any card counts as not held, so an empty request cannot pass as a valid one.
    EXPECT_EQ(r.ChairHoldsCards(0, none, 4), 0);
    EXPECT_EQ(r.ChairHoldsCards(0, twice, 3), 0);
    // The -1 padding is ignored; each real id must belong to the chair and appear once.
    EXPECT_EQ(r.ChairHoldsCards(0, mine, 3), 1);
    EXPECT_EQ(r.ChairHoldsCards(0, notMine, 2), 0);
    EXPECT_EQ(r.ChairHoldsCards(5, mine, 3), 0);
    EXPECT_EQ(r.IsCardHeldBy(0, -1), 0);
    EXPECT_EQ(r.GetFirstChairCard(3), 1);

    // A move between chairs keeps both count tables with their cards.
    EXPECT_EQ(r.MoveCardToChair(0, 0), 0);   // already there
    // Card 0 leaves one chair and joins the other, so the counts go from 20 and 20 to 19 and 21.
    // The target chair must exist: 9 is refused.
    EXPECT_EQ(r.MoveCardToChair(0, 2), 1);
    EXPECT_EQ(r.CountChairCards(0), 19);
    EXPECT_EQ(r.CountChairCards(2), 21);
    EXPECT_EQ(r.MoveCardToChair(0, 9), 0);

    // Uncounting below zero is refused: chair 1 holds no small 1.
    EXPECT_EQ(r.UncountCardAt(1, 0), 0);
    // The refused call must leave the entry at 0; a negative count would upset later sums over the
    // table.
    EXPECT_EQ(r.GetChairCounts(1)[1], 0);
    // Uncounting and counting the same card again leaves the table as it was. Card 0 now belongs
    // to chair 2 after the move above.
    EXPECT_EQ(r.UncountCardAt(2, 0), 1);
    EXPECT_EQ(r.CountCardAt(2, 0), 1);
    EXPECT_EQ(r.UncountCardAt(2, 999), 0);
}

TEST_F(CardRules, ThrowsOnlyCardsTheChairHolds)
{
    BigDeck r;
    r.DealInOrder();
    CardId ids[kHandListSlots];
    FillMinusOne(ids, kHandListSlots);
    // One valid card and one of another chair: the whole throw is refused, so card 4 stays in hand
    // and the count stays 20.
    ids[0] = 4;
    ids[1] = 1;   // chair 3's card
    EXPECT_EQ(r.TakeCardsFromHand(0, ids), 0u);
    EXPECT_EQ(r.GetCardState(4), kCardHeld);
    EXPECT_EQ(r.CountChairCards(0), 20);
    ids[1] = 4;   // named twice
    EXPECT_EQ(r.TakeCardsFromHand(0, ids), 0u);
    ids[1] = 8;
    // Success returns the current tick and a refusal returns 0, so the clock is moved on first to
    // tell the two apart.
    Advance(10);
    EXPECT_EQ(r.TakeCardsFromHand(0, ids), GetRulesTick());
    EXPECT_EQ(r.GetCardState(4), kCardPlayed);
    // Both cards leave the hand count, 20 - 2, and the repeated throw below must not take them off
    // a second time.
    EXPECT_EQ(r.CountChairCards(0), 18);
    EXPECT_EQ(r.GetCardOwner(4), 0);   // the owner stays: who played it
    EXPECT_EQ(r.TakeCardsFromHand(0, ids), 0u);   // played already
    EXPECT_EQ(r.CountChairCards(0), 18);
}

TEST_F(CardRules, IndexTables)
{
    BigDeck r;
    r.DealInOrder();
    // By index these are capital 6, two copies of small 4, capital 5, an empty slot and capital 4.
    CardId list[6] = {45, 3, 13, 44, -1, 3 + 40};
    CardCountTable marks = {};
    marks[4] = 1;    // small 4
    marks[16] = 1;   // capital 6
    CardId out[6];
    EXPECT_EQ(r.FilterCardsByIndex(marks, list, 6, out), 3);
    // Grouped by index in ascending order, list order within an index.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 13);
    EXPECT_EQ(out[2], 45);
    EXPECT_EQ(out[3], -1);

    CardCountTable table = {};
    // The empty slot is not counted, which gives five cards over the four indexes 4, 14, 15 and
    // 16.
    EXPECT_EQ(r.CountCardsByIndex(list, 6, table), 5);
    EXPECT_EQ(table[4], 2);
    EXPECT_EQ(r.CountNonZeroIndexes(table), 4);
    EXPECT_EQ(r.SumIndexCounts(table), 5);
    EXPECT_EQ(r.FirstNonZeroIndex(table), 4);

    // Picking held cards by index: chair 0 holds ids 0, 4, 8, ... (small 1, 5, 9, ...).
    CardCountTable want = {};
    // Four cards are wanted in all, but only three can be found: ids 0 and 20 for small 1 and id 4
    // for small 5. A shortage gives a smaller count, not a failure, so callers must compare it
    // with what they asked for.
    want[1] = 2;
    want[5] = 1;
    want[2] = 1;   // chair 0 holds no small 2
    CardId picked[kHandListSlots];
    EXPECT_EQ(r.PickHeldCards(want, picked, 0), 3);
    EXPECT_EQ(picked[0], 0);
    EXPECT_EQ(picked[1], 20);
    EXPECT_EQ(picked[2], 4);
    EXPECT_EQ(r.GetCardState(0), kCardHeld);   // the real deck is untouched
}

TEST_F(CardRules, PassTurnAndPoints)
{
    BigDeck r;
    r.DealInOrder();
    r.SetActive(0);
    // Turns go downwards, so chair 3 follows chair 0.
    EXPECT_EQ(r.PassTurn(), 3);
    BigDeck empty;
    empty.SetActive(1);
    EXPECT_EQ(empty.PassTurn(), 1);   // nobody holds cards: the turn stays (no endless search)

    // Here the base runs without the overrides above. Points are not simply the value: value 4
    // counts 5, values 9 and 12 count 10, and 13 counts nothing.
    CCardRules plain(1, 1, 1, 4, 0, 0, 3, CardRulesParams());
    // The base's own values are id + 1.
    EXPECT_EQ(plain.GetCardPoints(3), 5);
    EXPECT_EQ(plain.GetCardPoints(8), 10);
    EXPECT_EQ(plain.GetCardPoints(11), 10);
    EXPECT_EQ(plain.GetCardPoints(12), 0);
    CardId ids[kHandListSlots];
    FillMinusOne(ids, kHandListSlots);
    // The cards need not be packed at the front; empty slots between them are skipped, giving 5 +
    // 10 = 15.
    ids[0] = 3;
    ids[5] = 8;
    EXPECT_EQ(plain.SumCardPoints(0, ids, 0), 15);
    // Each call adds 15 to the running total. The 30 below also shows that SumCardPoints only
    // calculates and adds nothing.
    plain.AddCardPoints(0, ids, 0);
    plain.AddCardPoints(0, ids, 0);
    EXPECT_EQ(plain.GetPoints(), 30);
    // The mask names the bits to ignore: 0x13 and 0x11 differ in 0x2 alone. Against 0x10 bit 0x1
    // differs as well, so the next check fails.
    EXPECT_EQ(plain.EqualsMasked(0x13, 0x11, 0x2), 1);
    EXPECT_EQ(plain.EqualsMasked(0x13, 0x10, 0x2), 0);
}

// A bid travels in the general request: the from chair field carries the pass flag and the card
// field the amount.
OperationRequest Bid(int32_t chair, int32_t pass, int32_t value)
{
    OperationRequest q = {};
    q.m_Header.m_Chair = chair;
    q.m_FromChair = pass;
    q.m_Card = value;
    return q;
}

TEST_F(CardRules, Bidding)
{
    {
        SCOPED_TRACE("every chair once, the later equal bid wins");
        BigDeck r(kRuleBidOnce);
        r.SetActive(0);
        int32_t done = 0;
        // The chairs bid in turn order 0, 3, 2, 1. Chairs 2 and 1 both say 150, and the later one
        // takes it.
        const OperationRequest bids[] = {Bid(0, 0, 120), Bid(3, 1, 0), Bid(2, 0, 150), Bid(1, 0, 150)};
        for (int k = 0; k < 3; ++k) {
            // The result tells whether the bid was taken, while done tells whether the bidding is
            // over; the first three bids give 1 and 0.
            EXPECT_EQ(r.OnBid(&bids[k], &done), 1);
            EXPECT_EQ(done, 0);
        }
        EXPECT_EQ(r.GetActiveChair(), 1);   // each bid passed the turn on
        EXPECT_EQ(r.OnBid(&bids[3], &done), 1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(r.GetWinningBid(), 150);
        EXPECT_EQ(r.GetCurrentChair(), 1);
        // The winner gets the turn and forms team 0 alone, while chair 0 as one of the others is
        // in team 1.
        r.FinishBidding();
        EXPECT_EQ(r.GetActiveChair(), 1);
        EXPECT_EQ(r.GetTeam(1), 0);
        EXPECT_EQ(r.GetTeam(0), 1);
    }
    {
        SCOPED_TRACE("all pass: the base bid, the banker stays");
        BigDeck r(kRuleBidOnce);
        // Remembered before the bidding, since the current chair is what a winning bid would
        // change.
        const int32_t banker = r.GetCurrentChair();
        int32_t done = 0;
        for (int32_t c : {0, 3, 2, 1}) {
            const OperationRequest q = Bid(c, 1, 0);
            r.OnBid(&q, &done);
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(r.GetWinningBid(), 100);
        EXPECT_EQ(r.GetCurrentChair(), banker);
    }
    {
        SCOPED_TRACE("the top bid ends it at once; no end without the rule");
        BigDeck r;
        int32_t done = 0;
        // Six rising bids, two chairs speaking twice, do not end it; without the bid-once rule it
        // takes the top bid of 400.
        for (int k = 0; k < 6; ++k) {
            const OperationRequest q = Bid(k % 4, 0, 200 + k);
            r.OnBid(&q, &done);
        }
        EXPECT_EQ(done, 0);
        const OperationRequest top = Bid(2, 0, 400);
        r.OnBid(&top, &done);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(r.GetCurrentChair(), 2);
    }
    {
        SCOPED_TRACE("lowest bid wins");
        BigDeck r(kRuleBidOnce | kRuleBidLowest);
        int32_t done = 0;
        // The pass carries the amount 0, which must not be taken for the lowest bid; 60 from chair
        // 3 wins.
        const OperationRequest bids[] = {Bid(0, 0, 90), Bid(3, 0, 60), Bid(2, 0, 80), Bid(1, 1, 0)};
        for (const OperationRequest& q : bids) r.OnBid(&q, &done);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(r.GetWinningBid(), 60);
        EXPECT_EQ(r.GetCurrentChair(), 3);
    }
    {
        SCOPED_TRACE("bids beyond the table's 32 and from no chair are refused");
        BigDeck r;
        int32_t done = 0;
        // Chairs run from 0 to 3, so chair 4 is refused and leaves no entry in the bid list.
        const OperationRequest stray = Bid(4, 0, 200);
        EXPECT_EQ(r.OnBid(&stray, &done), 0);
        EXPECT_EQ(r.GetBidCount(), 0);
        // The chairs speak in the order 0, 1, 2, 3, against the turn, and each bid is still taken:
        // OnBid does not insist on the active chair here.
        for (int k = 0; k < 32; ++k) {
            const OperationRequest q = Bid(k % 4, 0, 150);
            EXPECT_EQ(r.OnBid(&q, &done), 1);
        }
        // This amount would end the bidding, but the list is full, so the bid is dropped and done
        // stays 0.
        const OperationRequest late = Bid(0, 0, 400);
        EXPECT_EQ(r.OnBid(&late, &done), 0);
        EXPECT_EQ(r.GetBidCount(), 32);
        EXPECT_EQ(done, 0);
    }
}

TEST_F(CardRules, WaitTimesOutFromTheLastActivity)
{
    BigDeck r;
    r.SetActive(2);
    // Exactly 27000 ms is still in time; the single millisecond added next passes the limit.
    Advance(27000);
    EXPECT_EQ(r.IsWaitTimedOut(0), 0);
    Advance(1);
    EXPECT_EQ(r.IsWaitTimedOut(0), 1);
    CardId ids[kHandListSlots], out[kHandListSlots];
    FillMinusOne(ids, kHandListSlots);
    ids[0] = 7;
    EXPECT_EQ(r.CanThrowCard(2, ids, 0, 0, out), 1);
    EXPECT_EQ(out[0], 7);
}

TEST_F(CardRules, SnapshotShowsTheViewerOnlyItsOwn)
{
    BigDeck r;
    SeatAll(r);
    r.DealInOrder();
    TileSnapshotRecord buffer;   // room to spare: only the card rules' 5764 bytes are written
    // The fill shows both what is written and where writing stops: the first field behind the card
    // part must still hold 0xAB bytes.
    std::memset(&buffer, 0xAB, sizeof buffer);
    CardRulesSnapshot& s = buffer.m_Cards;
    ASSERT_EQ(r.GetResultRecordSize(), 5764);
    ASSERT_EQ(r.FillResultRecord(&s.m_Table, r.GetResultRecordSize(), 1, 0), 1);
    EXPECT_EQ(s.m_DeckSize, 80);
    EXPECT_EQ(s.m_Table.m_ChairCount, 4);
    // Position 3 is the first card dealt to chair 1. Its 20 cards fill slots 0 to 19, so slot 20
    // is already empty.
    EXPECT_EQ(s.m_ChairCards[1][0], 3);
    EXPECT_EQ(s.m_ChairCards[0][0], -1);
    EXPECT_EQ(s.m_ChairCards[1][20], -1);
    for (CardId id : s.m_RestCards) EXPECT_EQ(id, -1);   // chair 1 is no banker
    EXPECT_EQ(s.m_WinningBid, 100);
    EXPECT_EQ(s.m_Unused5748[3], 0);
    EXPECT_EQ(buffer.m_ResponseWait, static_cast<int32_t>(0xABABABAB));   // nothing beyond the size
    GoldenFile golden("card_rules");
    // The whole snapshot is compared with the stored one, so a change to any field or offset shows
    // here even if the checks above do not name it.
    golden.Check("snapshot for chair 1", &s, sizeof s);

    // With the last argument 1 the viewer's own cards are blanked too.
    ASSERT_EQ(r.FillResultRecord(&s.m_Table, r.GetResultRecordSize(), 1, 1), 1);
    for (CardId id : s.m_ChairCards[1]) EXPECT_EQ(id, -1);   // hidden
    // 5000 bytes are fewer than the 5764 needed, and the request is refused.
    EXPECT_EQ(r.FillResultRecord(&s.m_Table, 5000, 1, 0), 0);

    EXPECT_EQ(r.GetTableRecordSize(), 580);
    CardRulesSettlement settlement = {};
    settlement.m_BoutIncrement = 2;
    const int32_t bout = r.GetBoutNumber();
    // The increment is read from the settlement around the table part that is passed, so the
    // pointer must lead into a full settlement.
    EXPECT_EQ(r.AdvanceBoutNumber(&settlement.m_Table, 0), bout + 2);
}

// -- the developer deal hook -------------------------------------------------------------------------

class DealFile : public CardRules {
protected:
    // The base is set up first and torn down last, so the clock it provides is in place for the
    // whole life of the file.
    void SetUp() override
    {
        CardRules::SetUp();
        // mkstemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/dovi_dealXXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        // Only the name is needed. The file stays on disk, empty, and is opened again by its path.
        close(fd);
        m_Path = name;
    }
    void TearDown() override
    {
        std::remove(m_Path.c_str());
        CardRules::TearDown();
    }
    void Write(const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the text is on file
        // before the next read. Binary mode keeps \r\n as written, and old content is replaced.
        std::ofstream(m_Path, std::ios::binary) << text;
    }
    std::string m_Path;
};

// Returns the ids 0 to 79 in mixed order, each once, as a full deck for the deal hook.
std::vector<CardId> Shuffled()
{
    std::vector<CardId> order(80);
    ShuffleIndexes(order.data(), 80, 0);
    return order;
}

TEST_F(DealFile, StoresTheDealWhenNotMade)
{
    BigDeck r;
    r.SetTestDealFile(m_Path);
    std::vector<CardId> order = Shuffled();
    const std::vector<CardId> before = order;
    // The file is still empty, so no Made key asks for a replay: the order is written out and
    // handed back unchanged.
    EXPECT_EQ(r.SyncTestDeal(order.data()), 1);
    EXPECT_EQ(order, before);
    std::string expected;
    for (CardId id : order) expected += std::to_string(id) + "|";
    // The lookup uses other capitals than the rest of the test on purpose, since section and key
    // names ignore case. At most 230 characters are stored, far below the limit of 4095.
    EXPECT_EQ(ReadProfileString(m_Path, "card", "TOTAL", "", 4095), expected);
    int32_t value = 42;
    // A single value follows the same rule: without Made it is stored and returned as given.
    EXPECT_EQ(r.SyncTestValue("Banker", &value), 42);
    EXPECT_EQ(ReadProfileInt(m_Path, "Card", "Banker", 0), 42);
}

TEST_F(DealFile, ReplaysAStoredDeal)
{
    BigDeck r;
    r.SetTestDealFile(m_Path);
    // Made=1 turns on the replay. Total names just two ids, so the other 78 must be filled in from
    // the shuffled order.
    Write("[Card]\r\nMade=1\r\nTotal=5|3|\r\nBanker=2\r\n");
    std::vector<CardId> order = Shuffled();
    const std::vector<CardId> shuffled = order;
    EXPECT_EQ(r.SyncTestDeal(order.data()), 1);
    EXPECT_EQ(order[0], 5);
    EXPECT_EQ(order[1], 3);
    // The rest keeps the shuffled order without the two replayed ids, so the deck stays whole.
    std::vector<CardId> rest;
    for (CardId id : shuffled)
        if (id != 5 && id != 3) rest.push_back(id);
    EXPECT_EQ(std::vector<CardId>(order.begin() + 2, order.end()), rest);
    int32_t value = 0;
    // The stored 2 is returned and also written over the caller's 0.
    EXPECT_EQ(r.SyncTestValue("Banker", &value), 2);
    EXPECT_EQ(value, 2);
}

TEST_F(DealFile, RefusesADealThatIsNoDeck)
{
    BigDeck r;
    r.SetTestDealFile(m_Path);
    // A repeated id, an id beyond the deck, a word that is no number, and a negative id.
    for (const char* total : {"5|5|", "5|80|", "5|x|", "-1|"}) {
        Write(std::string("[Card]\nMade=1\nTotal=") + total + "\n");
        std::vector<CardId> order = Shuffled();
        const std::vector<CardId> before = order;
        EXPECT_EQ(r.SyncTestDeal(order.data()), 0) << total;
        // A refusal must leave the caller's shuffle whole, so checking has to be finished before
        // anything is replaced.
        EXPECT_EQ(order, before) << total;
    }
}

TEST_F(DealFile, ProfileKeepsOtherLines)
{
    // The key has leading blanks, blanks around the equals sign and other capitals, all of which
    // the reader must accept. A section follows [Card] so that an added key can be seen not to
    // spill into it.
    Write("; notes\n[Other]\nKey=1\n\n[Card]\n  made = 7 \nTotal=1|\n[Last]\nX=y\n");
    EXPECT_EQ(ReadProfileInt(m_Path, "CARD", "Made", 0), 7);
    EXPECT_EQ(ReadProfileInt(m_Path, "Card", "Missing", -3), -3);
    // A file that cannot be opened behaves like a missing key: the default comes back.
    EXPECT_EQ(ReadProfileInt("/nonexistent/dovi.ini", "Card", "Made", 9), 9);
    // The three writes replace a key, add a key to a section in the middle, and add a whole
    // section. The reads below check that the neighbouring lines survived each of them.
    EXPECT_TRUE(WriteProfileString(m_Path, "Card", "Made", "0"));
    EXPECT_TRUE(WriteProfileString(m_Path, "Card", "New", "abc"));
    EXPECT_TRUE(WriteProfileString(m_Path, "Fresh", "K", "v"));
    EXPECT_EQ(ReadProfileInt(m_Path, "Card", "Made", 5), 0);
    EXPECT_EQ(ReadProfileString(m_Path, "Card", "New", "", 100), "abc");
    EXPECT_EQ(ReadProfileString(m_Path, "Fresh", "K", "", 100), "v");
    EXPECT_EQ(ReadProfileString(m_Path, "Last", "X", "", 100), "y");
    EXPECT_EQ(ReadProfileString(m_Path, "Other", "Key", "", 100), "1");
    // The last argument limits the length, so the stored "1|" is cut to its first character.
    EXPECT_EQ(ReadProfileString(m_Path, "Card", "Total", "", 1), "1");
    // Too large a number stops at the greatest 32-bit value instead of wrapping round.
    EXPECT_EQ(ParseProfileInt("99999999999"), INT32_MAX);
    // Reading stops at the first character that is no digit and keeps what came before, sign
    // included.
    EXPECT_EQ(ParseProfileInt("-12ab"), -12);
    std::string value;
    // A section without the key gives false, which sets a missing key apart from one with an empty
    // value.
    EXPECT_FALSE(LookupProfileValue("[A]\nB=1", "A", "C", &value));
    EXPECT_TRUE(LookupProfileValue("[A]\r\nB = 1 \r\n", "a", "b", &value));
    EXPECT_EQ(value, "1");
}

}  // namespace
