// The card rules base: the deck, the deal, card queries and moves, bidding, card points,
// time-outs and the base's part of the records.
#include "rules/cardrules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rules/rulesprofile.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {

// Hands back a value already in range unchanged and pulls any other to the nearer end with a log
// line. A deck size of 0 with the range 1..100000 becomes 1, so the later modulo has a divisor.
int32_t Bounded(int32_t value, int32_t low, int32_t high, const char* name)
{
    if (value >= low && value <= high) return value;
    const int32_t fixed = value < low ? low : high;
    ZelLog::Printf("CCardRules: %s %d, using %d", name, static_cast<int>(value), static_cast<int>(fixed));
    return fixed;
}

// Both SyncTestDeal and SyncTestValue use this section, so the stored deck order and the single
// values sit together.
const char kDealSection[] = "Card";
constexpr int kDealTextSize = 4096;   // the stored deck order, with its zero
constexpr int kDealMaxFields = 514;

}  // namespace

CCardRules::CCardRules(int32_t tableId, int32_t tableNumber, int32_t levelUnit, int32_t chairCount,
                       uint32_t ruleFlags, int32_t reserved, int32_t chairAllowance,
                       const CardRulesParams& p)
    : CTableLogic(tableId, tableNumber, levelUnit, chairCount, ruleFlags, reserved, chairAllowance)
{
    // Positions are taken modulo the deck size, indexes divided by the index base, and every
    // index-table operation reads at most the 64 entries of a count table.
    m_DeckSize = Bounded(p.m_DeckSize, 1, 100000, "deck size");
    m_CopiesPerFace = p.m_CopiesPerFace;
    m_MaxHand = p.m_MaxHand;
    m_RestCount = Bounded(p.m_RestCount, 0, kRestCardSlots, "rest count");
    m_IndexRange = Bounded(p.m_IndexRange, 0, kCardTableSize, "index range");
    m_IndexBase = Bounded(p.m_IndexBase, 1, kCardTableSize, "index base");
    m_SecondRange = Bounded(p.m_SecondRange, 0, kCardTableSize, "second range");
    // The table is zeroed first, so a null p.m_ClassTable still leaves defined contents.
    std::memset(m_ClassTable, 0, sizeof m_ClassTable);
    if (p.m_ClassTable) std::memcpy(m_ClassTable, p.m_ClassTable, sizeof m_ClassTable);
    m_ThrowWait = p.m_ThrowWait;
    m_ParamA = p.m_ParamA;
    m_ParamB = p.m_ParamB;
    m_BidTop = p.m_BidTop;
    m_BidBottom = p.m_BidBottom;
    m_BaseBid = p.m_BaseBid;
    char dir[kZelMaxPath] = {};
    // No separator is added between the directory and the file name. The buffer starts zeroed, so
    // it is a terminated string even when nothing is written to it.
    GetModuleDir(dir, sizeof dir);
    m_TestDealFile = std::string(dir) + "test.ini";
    // The qualified name calls this class's own Reset, without virtual dispatch. It has to follow
    // the parameter copies because Reset takes m_WinningBid from m_BaseBid.
    CCardRules::Reset(1);
}

CCardRules::~CCardRules() { CCardRules::Reset(1); }

// Clears the state of one game but not the parameters set by the constructor. A partial reset
// (full == 0) keeps the two chairs that EndGame stored for the next game.
void CCardRules::Reset(int32_t full)
{
    CTableLogic::Reset(full);
    if (full) m_FirstDealChair = m_LeadChair = -1;
    // Swapping with an empty vector also gives up the storage, which clear() would keep. The deck
    // must be empty before the next BuildDeck, which appends.
    std::vector<CardRecord>().swap(m_Deck);
    std::memset(m_ChairCounts, 0, sizeof m_ChairCounts);
    std::fill(std::begin(m_RestCards), std::end(m_RestCards), -1);
    m_BidCount = 0;
    std::memset(m_Bids, 0, sizeof m_Bids);
    m_WinningBid = m_BaseBid;
    m_WallStart = 0;
    m_IndicatorPos = -1;
    m_Wild1 = -1;
    m_Points = 0;
    std::memset(m_ReservedBlock, 0, sizeof m_ReservedBlock);
    std::memset(m_ReservedBlock8, 0, sizeof m_ReservedBlock8);
    m_LastThrowTick = 0;
    m_ReservedWord = 0;
}

// The order of the steps matters: the deck must exist before it is dealt or searched, DealCards
// reads m_WallStart and m_FirstDealChair, GetWildCardId reads m_IndicatorPos, and GetLeadChair
// returns the banker just put in m_CurrentChair. The deck is not emptied here, so Reset has to
// come before a second game.
int32_t CCardRules::PrepareGame()
{
    ShuffleDeck();
    const int32_t banker = PickBanker();
    // A banker that fails the check leaves m_CurrentChair as it was, and the deal still goes on.
    if (CheckChair(banker, "PrepareGame: banker")) m_CurrentChair = banker;
    m_WallStart = GetWallStartPosition();
    m_FirstDealChair = GetFirstDealChair();
    DealCards();
    m_IndicatorPos = GetIndicatorPosition();
    m_Wild1 = GetWildCardId();
    m_LeadChair = GetLeadChair();
    return 1;
}

int32_t CCardRules::EndGame(TableResultRecord* record, int32_t arg)
{
    // The next game's chairs are picked before the base class ends this one, so the two hooks
    // still see m_CurrentChair as the game left it.
    m_FirstDealChair = GetBankerForNextGame(record, arg);
    m_LeadChair = GetLeadChairForNextGame(record, arg);
    return CTableLogic::EndGame(record, arg);
}

// -- records ---------------------------------------------------------------------------------------

int32_t CCardRules::GetResultRecordSize() { return static_cast<int32_t>(sizeof(CardRulesSnapshot)); }

int32_t CCardRules::FillResultRecord(TableStateRecord* record, int32_t size, int32_t viewer,
                                     int32_t hide)
{
    if (!CTableLogic::FillResultRecord(record, size, viewer, hide)) return 0;
    // The cast takes the record as the head of a CardRulesSnapshot, so the caller's buffer must
    // have room for that whole type and not just for the base record.
    FillCardRulesPart(reinterpret_cast<CardRulesSnapshot*>(record), viewer, hide);
    return 1;
}

// Copies the rules state for one viewer. The card arrays are first filled with -1 and then opened
// selectively, so a chair's hand reaches nobody but its own viewer.
void CCardRules::FillCardRulesPart(CardRulesSnapshot* r, int32_t viewer, int32_t hide)
{
    r->m_DeckSize = m_DeckSize;
    r->m_CopiesPerFace = m_CopiesPerFace;
    r->m_MaxHand = m_MaxHand;
    r->m_RestCount = m_RestCount;
    r->m_IndexRange = m_IndexRange;
    r->m_IndexBase = m_IndexBase;
    r->m_SecondRange = m_SecondRange;
    std::memcpy(r->m_ClassTable, m_ClassTable, sizeof m_ClassTable);
    r->m_ThrowWait = m_ThrowWait;
    r->m_ParamA = m_ParamA;
    r->m_ParamB = m_ParamB;
    r->m_BidTop = m_BidTop;
    r->m_BidBottom = m_BidBottom;
    r->m_BaseBid = m_BaseBid;
    r->m_FirstDealChair = m_FirstDealChair;
    r->m_LeadChair = m_LeadChair;
    std::fill(std::begin(r->m_RestCards), std::end(r->m_RestCards), -1);
    // The rest cards depend on the viewer being the current chair and not on the hide argument,
    // which affects the hand below.
    if (viewer == m_CurrentChair) std::copy(std::begin(m_RestCards), std::end(m_RestCards), r->m_RestCards);
    for (auto& list : r->m_ChairCards) std::fill(std::begin(list), std::end(list), -1);
    if (ChairOk(viewer) && !hide) ListChairCards(viewer, r->m_ChairCards[viewer], kChairListSlots);
    r->m_BidCount = m_BidCount;
    std::memcpy(r->m_Bids, m_Bids, sizeof m_Bids);
    r->m_WinningBid = m_WinningBid;
    r->m_WallStart = m_WallStart;
    r->m_IndicatorPos = m_IndicatorPos;
    r->m_Wild1 = m_Wild1;
    r->m_Points = m_Points;
    std::memcpy(r->m_ReservedBlock, m_ReservedBlock, sizeof m_ReservedBlock);
    std::memcpy(r->m_ReservedBlock8, m_ReservedBlock8, sizeof m_ReservedBlock8);
    r->m_ReservedWord = m_ReservedWord;
}

int32_t CCardRules::GetTableRecordSize() { return static_cast<int32_t>(sizeof(CardRulesSettlement)); }

int32_t CCardRules::FillTableRecord(TableResultRecord* record, int32_t a, int32_t b)
{
    return CTableLogic::FillTableRecord(record, a, b);
}

int32_t CCardRules::AdvanceBoutNumber(TableResultRecord* record, int32_t)
{
    // Without a record the call is a plain read of the bout number.
    if (!record) return m_BoutNumber;
    const int32_t increment = reinterpret_cast<const CardRulesSettlement*>(record)->m_BoutIncrement;
    // The sum is formed in 64 bits and held to the int32_t range: INT32_MAX plus 1 stays INT32_MAX
    // and does not overflow.
    if (increment != 0)
        m_BoutNumber = static_cast<int32_t>(std::max<int64_t>(
            INT32_MIN, std::min<int64_t>(INT32_MAX, static_cast<int64_t>(m_BoutNumber) + increment)));
    return m_BoutNumber;
}

// -- the deck and the deal ------------------------------------------------------------------------

int32_t CCardRules::FillAutoDiscard(DiscardRequest*) { return 1; }

int32_t CCardRules::FormTeams()
{
    // The current chair plays alone against the others. With four chairs and current chair 2 the
    // teams are 1, 1, 0, 1. The result 2 is the number of teams, so m_CurrentChair must be final
    // before this runs.
    for (int32_t c = 0; c < m_ChairCount; ++c) m_Teams[c] = c == m_CurrentChair ? 0 : 1;
    return 2;
}

int32_t CCardRules::GetWallStartPosition() { return 0; }
// The indicator is the card at the middle of the deck order, position 40 for 80 cards. It is not
// tied to the wall start, so the card may already be in a hand.
int32_t CCardRules::GetIndicatorPosition() { return m_DeckSize / 2; }
// Needs m_IndicatorPos to be set. While that is -1, or beyond the deck, the result is -1 and
// IsWild finds no wild card.
CardId CCardRules::GetWildCardId() { return GetCardIdAt(m_IndicatorPos); }
int32_t CCardRules::GetFirstDealChair() { return RandomChair(m_ChairCount); }
int32_t CCardRules::GetLeadChair() { return m_CurrentChair; }
int32_t CCardRules::GetBankerForNextGame(TableResultRecord*, int32_t) { return RandomChair(m_ChairCount); }
int32_t CCardRules::GetLeadChairForNextGame(TableResultRecord*, int32_t) { return m_CurrentChair; }
int32_t CCardRules::IsStateFree() { return (m_State & kStateBusy) ? 0 : 1; }

// Walks in PrevChairIndex order and stops on coming back to the start. The given chair is never
// the answer, even when it is the last one with cards.
int32_t CCardRules::FindNextChairWithCards(int32_t chair)
{
    if (!CheckChair(chair, "FindNextChairWithCards")) return -1;
    for (int32_t c = PrevChairIndex(chair); c != chair; c = PrevChairIndex(c))
        if (CountChairCards(c) != 0) return c;
    return -1;
}

int32_t CCardRules::ShuffleDeck()
{
    // The offset comes from two words of the player in chair 0: words 3 and 2 give 3 + 10 * 2 =
    // 23. An empty chair 0 gives 0. The sum is made in 64 bits before it is narrowed.
    int32_t offset = 0;
    if (const TableUser* first = m_Players[0])
        offset = static_cast<int32_t>(static_cast<int64_t>(first->m_Word1) + 10 * static_cast<int64_t>(first->m_Word2));
    std::vector<CardId> order(static_cast<size_t>(m_DeckSize));
    ShuffleIndexes(order.data(), m_DeckSize, offset);
    BuildDeck(order.data(), m_DeckSize);
    return 1;
}

// Appends to m_Deck and does not replace it. Class and value are asked once here and kept in the
// record, and the hand counts are later built from those stored values.
int32_t CCardRules::BuildDeck(const CardId* ids, int32_t count)
{
    if (!ids || count <= 0) return 0;
    m_Deck.reserve(m_Deck.size() + static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        const CardId id = ids[k];
        m_Deck.push_back(CardRecord{id, GetCardClass(id), GetCardValue(id), kCardInWall, -1, -1, 0});
    }
    return count;
}

// Works in two directions: with Made nonzero the stored order is laid over the given one,
// otherwise the given one is written to the file. A bad field returns 0 with the order untouched.
// In a deck of 5, the order 3 0 4 1 2 with a stored "2|0|" becomes 2 0 3 4 1. The order must hold
// m_DeckSize entries.
int32_t CCardRules::SyncTestDeal(CardId* order)
{
    if (!order) return 0;
    const std::string& path = m_TestDealFile;
    if (ReadProfileInt(path, kDealSection, "Made", 0) != 0) {
        const std::string text = ReadProfileString(path, kDealSection, "Total", "", kDealTextSize - 1);
        // A stored order must stay a deal of the deck: every id of the deck once at most. The
        // ids are numbers each ended by '|'; an empty field ends the list.
        std::vector<CardId> stored;
        // One mark for each possible id, used to refuse duplicates and then to leave the stored
        // ids out of the rest.
        std::vector<char> seen(static_cast<size_t>(m_DeckSize), 0);
        size_t start = 0;
        for (int field = 1; field <= kDealMaxFields && start < text.size() &&
                            static_cast<int32_t>(stored.size()) < m_DeckSize; ++field) {
            const size_t bar = text.find('|', start);
            const std::string f = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (f.empty()) break;
            char* end = nullptr;
            const long v = std::strtol(f.c_str(), &end, 10);
            // A nonzero *end means characters after the number, as in "7x". The range tests must
            // stand before the lookup in seen, which they keep inside the vector.
            if (*end || v < 0 || v >= m_DeckSize || seen[static_cast<size_t>(v)]) {
                ZelLog::Printf("%s: [Card] Total field %d (\"%s\") is no card of the deck; the "
                               "shuffled deal stands", path.c_str(), field, f.c_str());
                return 0;
            }
            seen[static_cast<size_t>(v)] = 1;
            stored.push_back(static_cast<CardId>(v));
            // The last field may lack its closing bar; it is stored before the loop ends here.
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        // The stored ids go first; the rest of the shuffled order follows without them.
        std::vector<CardId> rest;
        for (int32_t i = 0; i < m_DeckSize; ++i)
            if (order[i] < 0 || order[i] >= m_DeckSize || !seen[static_cast<size_t>(order[i])]) rest.push_back(order[i]);
        // Taking rest[r++] relies on the order naming each id of the deck once. Then rest holds
        // exactly m_DeckSize minus stored.size() ids and r cannot run past its end.
        size_t r = 0;
        for (int32_t i = 0; i < m_DeckSize; ++i)
            order[i] = i < static_cast<int32_t>(stored.size()) ? stored[static_cast<size_t>(i)] : rest[r++];
        return 1;
    }
    std::string text;
    // The longest text, "-2147483648|", takes 12 characters and a zero, so 16 are enough.
    char number[16];
    for (int32_t i = 0; i < m_DeckSize; ++i) {
        std::snprintf(number, sizeof number, "%d|", static_cast<int>(order[i]));
        text += number;
    }
    // A failed write is logged but does not fail the call: the deal in memory is still good.
    if (!WriteProfileString(path, kDealSection, "Total", text.c_str()))
        ZelLog::Printf("%s: the deal could not be stored", path.c_str());
    return 1;
}

// The counterpart of SyncTestDeal for one number, under the same Made switch. In reading mode a
// key that is absent sets the value to 0. The result 0 also stands for a null argument, so it
// cannot serve as an error test.
int32_t CCardRules::SyncTestValue(const char* key, int32_t* value)
{
    if (!key || !value) return 0;
    if (ReadProfileInt(m_TestDealFile, kDealSection, "Made", 0) != 0) {
        *value = ReadProfileInt(m_TestDealFile, kDealSection, key, 0);
        return *value;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(*value));
    WriteProfileString(m_TestDealFile, kDealSection, key, number);
    return *value;
}

// Integer division: 80 cards with no rest cards and 3 chairs give 26 each, and the 2 left over
// stay in the wall. A rest count above the deck size gives no positive hand size, and DealCards
// then deals no hands.
int32_t CCardRules::GetHandSize() { return (m_DeckSize - m_RestCount) / m_ChairCount; }

// Deals one card to each chair per round, from m_WallStart onwards and in PrevChairIndex order,
// then notes the rest cards from the positions that follow. The result counts the cards put in
// hands, not the rest cards.
int32_t CCardRules::DealCards()
{
    const int32_t n = static_cast<int32_t>(m_Deck.size());
    if (n == 0) return 0;
    int32_t p = m_WallStart;
    int32_t c = ChairOk(m_FirstDealChair) ? m_FirstDealChair : 0;
    const int32_t hand = GetHandSize();
    int32_t dealt = 0;
    for (int32_t k = 0; k < hand; ++k)
        for (int32_t i = 0; i < m_ChairCount; ++i) {
            // Adding the deck size between two modulos wraps negative positions too: -1 in a deck
            // of 80 gives -1 + 80 = 79. The 64-bit type keeps the addition from overflowing.
            const int32_t pos = static_cast<int32_t>(((static_cast<int64_t>(p) % m_DeckSize) + m_DeckSize) % m_DeckSize);
            ++p;
            // A position is dealt once: a deck smaller than the deal leaves the hands short.
            if (pos < n && m_Deck[pos].m_State == kCardInWall) {
                m_Deck[pos].m_State = kCardHeld;
                m_Deck[pos].m_Owner = c;
                // State, owner and count change together, because CountChairCards reads the counts
                // while IsCardHeldBy reads the records.
                CountCardAt(c, pos);
                ++dealt;
            }
            c = PrevChairIndex(c);
        }
    for (int32_t k = 0; k < m_RestCount; ++k) {
        const int32_t pos = static_cast<int32_t>(((static_cast<int64_t>(p) % m_DeckSize) + m_DeckSize) % m_DeckSize);
        ++p;
        // Just the id is noted. The record stays in the wall without an owner, so a rest card does
        // not count as held by the current chair.
        m_RestCards[k] = GetCardIdAt(pos);
    }
    return dealt;
}

// Checks that each index below m_IndexRange has exactly m_CopiesPerFace cards. Multiples of the
// index base are left out because they stand for value 0: with base 10 and range 20, the indexes
// 1-9 and 11-19 are checked.
int32_t CCardRules::CheckDeckCounts()
{
    CardCountTable counts = {};
    for (const CardRecord& r : m_Deck) {
        const int32_t index = TableIndexOf(r.m_Class, r.m_Value);
        if (index >= 0) ++counts[index];
    }
    for (int32_t i = 0; i < m_IndexRange; ++i)
        if (i % m_IndexBase != 0 && counts[i] != m_CopiesPerFace) return 0;
    return 1;
}

// -- card queries and moves -----------------------------------------------------------------------

int32_t CCardRules::TableIndexOf(int32_t cls, int32_t value) const
{
    // With base 10, class 1 and value 3 give 13, while class 6 and value 5 give 65, which has no
    // table entry and becomes -1. The 64-bit product cannot overflow.
    const int64_t index = static_cast<int64_t>(cls) * m_IndexBase + value;
    return index >= 0 && index < kCardTableSize ? static_cast<int32_t>(index) : -1;
}

// The pointer leads into m_Deck and is good until BuildDeck or Reset changes the vector. If an id
// occurs twice, the first record is the one found.
CardRecord* CCardRules::RecordOf(CardId id)
{
    for (CardRecord& r : m_Deck)
        if (r.m_Id == id) return &r;
    return nullptr;
}

// Gives the live table and not a copy, so later deals and throws show through the pointer.
const int32_t* CCardRules::GetChairCounts(int32_t chair) const
{
    return ChairOk(chair) ? m_ChairCounts[chair] : nullptr;
}

int32_t CCardRules::FindCardPosition(CardId id)
{
    for (size_t k = 0; k < m_Deck.size(); ++k)
        if (m_Deck[k].m_Id == id) return static_cast<int32_t>(k);
    return -1;
}

CardId CCardRules::GetCardIdAt(int32_t position)
{
    return position >= 0 && position < static_cast<int32_t>(m_Deck.size()) ? m_Deck[position].m_Id : -1;
}

int32_t CCardRules::CountChairCards(int32_t chair)
{
    // The total comes from the count table, not from the deck records. A card whose index has no
    // table entry is therefore held but not counted.
    return ChairOk(chair) ? SumInts(m_ChairCounts[chair], kCardTableSize) : 0;
}

int32_t CCardRules::IsCardHeldBy(int32_t chair, CardId id)
{
    if (id < 0) return 0;
    const CardRecord* r = RecordOf(id);
    return r && r->m_Owner == chair && r->m_State == kCardHeld ? 1 : 0;
}

int32_t CCardRules::ChairHoldsHand(int32_t chair, const CardId* list)
{
    return ChairHoldsCards(chair, list, kHandListSlots);
}

// All or nothing: each card named must be held by the chair. Places of -1 are skipped, but a list
// with nothing else in it returns 0, and so does any other negative id.
int32_t CCardRules::ChairHoldsCards(int32_t chair, const CardId* list, int32_t length)
{
    if (!list || length <= 0 || !ChairOk(chair)) return 0;
    if (CountValidIds(list, length) == 0 || !AreIdsDistinct(list, length)) return 0;
    for (int32_t k = 0; k < length; ++k)
        if (list[k] != -1 && !IsCardHeldBy(chair, list[k])) return 0;
    return 1;
}

// Writes the held cards in deck order, up to length, and leaves -1 in the unused places.
int32_t CCardRules::ListChairCards(int32_t chair, CardId* out, int32_t length)
{
    if (!out || length <= 0) return 0;
    FillMinusOne(out, length);
    int32_t n = 0;
    for (const CardRecord& r : m_Deck) {
        if (n >= length) break;
        if (r.m_Owner == chair && r.m_State == kCardHeld && ChairOk(chair)) out[n++] = r.m_Id;
    }
    return n;
}

CardId CCardRules::GetFirstChairCard(int32_t chair)
{
    if (!ChairOk(chair)) return -1;
    for (const CardRecord& r : m_Deck)
        if (r.m_Owner == chair && r.m_State == kCardHeld) return r.m_Id;
    return -1;
}

int32_t CCardRules::GetCardOwner(CardId id)
{
    const CardRecord* r = RecordOf(id);
    return r ? r->m_Owner : -1;
}

int32_t CCardRules::GetCardState(CardId id)
{
    const CardRecord* r = RecordOf(id);
    return r ? r->m_State : kCardNoRecord;
}

namespace {
// Sets the field of every record of the id; the old value of the last one (0 when none).
int32_t SetEveryRecord(std::vector<CardRecord>& deck, CardId id, int32_t CardRecord::*field, int32_t value)
{
    int32_t old = 0;
    for (CardRecord& r : deck)
        if (r.m_Id == id) {
            old = r.*field;
            r.*field = value;
        }
    return old;
}
}  // namespace

// Changes the records alone. The chair's count table is not adjusted, so a caller that takes a
// card out of a hand this way must also use UncountCard, or CountCard when it puts one in.
int32_t CCardRules::SetCardState(CardId id, int32_t state) { return SetEveryRecord(m_Deck, id, &CardRecord::m_State, state); }
int32_t CCardRules::SetCardOwner(CardId id, int32_t chair) { return SetEveryRecord(m_Deck, id, &CardRecord::m_Owner, chair); }

// Moves a held card between hands and keeps the record and both count tables in step. A card in
// the wall, one already played, an unknown id or a card the chair already has changes nothing and
// returns 0.
int32_t CCardRules::MoveCardToChair(CardId id, int32_t chair)
{
    if (!CheckChair(chair, "MoveCardToChair")) return 0;
    CardRecord* r = RecordOf(id);
    if (!r || r->m_State != kCardHeld || r->m_Owner == chair) return 0;
    const int32_t index = TableIndexOf(r->m_Class, r->m_Value);
    // The old chair is uncounted only where it has a count to lose, so a table entry does not go
    // negative.
    if (ChairOk(r->m_Owner) && index >= 0 && m_ChairCounts[r->m_Owner][index] > 0)
        --m_ChairCounts[r->m_Owner][index];
    r->m_Owner = chair;
    if (index >= 0) ++m_ChairCounts[chair][index];
    return 1;
}

// Tests the list without changing anything. Negative ids are empty places, so a list of nothing
// but empty places passes.
bool CCardRules::CanTakeCards(int32_t chair, const CardId* ids)
{
    if (!ids || !CheckChair(chair, "TakeCardsFromHand")) return false;
    for (int32_t k = 0; k < kHandListSlots; ++k) {
        if (ids[k] < 0) continue;
        if (!IsCardHeldBy(chair, ids[k])) {
            ZelLog::Printf("TakeCardsFromHand: chair %d does not hold card %d", static_cast<int>(chair),
                           static_cast<int>(ids[k]));
            return false;
        }
        // Nothing is marked as played during the test, so a card named twice would pass the held
        // test both times and then be uncounted twice. Comparing with the earlier places finds the
        // repeat.
        for (int32_t j = 0; j < k; ++j)
            if (ids[j] == ids[k]) {
                ZelLog::Printf("TakeCardsFromHand: card %d named twice", static_cast<int>(ids[k]));
                return false;
            }
    }
    return true;
}

uint32_t CCardRules::TakeCardsFromHand(int32_t chair, const CardId* ids)
{
    // The whole throw is refused when one card is not the chair's to play, so no count goes
    // below what the hand holds.
    if (!CanTakeCards(chair, ids)) return 0;
    for (int32_t k = 0; k < kHandListSlots; ++k) {
        if (ids[k] < 0) continue;
        // The position needs no test: CanTakeCards has already found each of these ids in the
        // deck.
        const int32_t pos = FindCardPosition(ids[k]);
        // The owner stays in the record, so GetCardOwner still tells who played the card.
        m_Deck[pos].m_State = kCardPlayed;
        UncountCardAt(chair, pos);
    }
    // A list with no cards also gets this far and restarts the throw time.
    m_LastThrowTick = NowTick();
    return m_LastThrowTick;
}

// An unknown id gives position -1, which UncountCardAt and CountCardAt answer with 0.
int32_t CCardRules::UncountCard(int32_t chair, CardId id) { return UncountCardAt(chair, FindCardPosition(id)); }
int32_t CCardRules::CountCard(int32_t chair, CardId id) { return CountCardAt(chair, FindCardPosition(id)); }

int32_t CCardRules::UncountCardAt(int32_t chair, int32_t position)
{
    if (!ChairOk(chair) || position < 0 || position >= static_cast<int32_t>(m_Deck.size())) return 0;
    const int32_t index = TableIndexOf(m_Deck[position].m_Class, m_Deck[position].m_Value);
    if (index < 0 || m_ChairCounts[chair][index] <= 0) return 0;
    --m_ChairCounts[chair][index];
    return 1;
}

int32_t CCardRules::CountCardAt(int32_t chair, int32_t position)
{
    if (!ChairOk(chair) || position < 0 || position >= static_cast<int32_t>(m_Deck.size())) return 0;
    const int32_t index = TableIndexOf(m_Deck[position].m_Class, m_Deck[position].m_Value);
    if (index < 0) return 0;
    ++m_ChairCounts[chair][index];
    return 1;
}

int32_t CCardRules::IsWild(CardId id)
{
    if (id < 0 || m_Wild1 < 0) return 0;
    // The comparison is by face, not by id, so each card with the class and value of the indicator
    // card is wild.
    return GetCardClass(id) == GetCardClass(m_Wild1) && GetCardValue(id) == GetCardValue(m_Wild1) ? 1 : 0;
}

// Adds to what the table already holds; the caller clears it when a fresh count is wanted. Empty
// places and cards without a table entry are left out of the result too.
int32_t CCardRules::CountCardsByIndex(const CardId* list, int32_t length, int32_t* table)
{
    if (!list || !table) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < length; ++k) {
        if (list[k] < 0) continue;
        const int32_t index = GetIndexOfCard(list[k]);
        if (index < 0 || index >= kCardTableSize) continue;
        ++table[index];
        ++n;
    }
    return n;
}

// The output is grouped by rising index, not by list order: cards of indexes 12, 3, 12 come out as
// 3, 12, 12 when both are selected. The out array needs n places and must not be the input list,
// since it is filled with -1 first.
int32_t CCardRules::FilterCardsByIndex(const int32_t* indexTable, const CardId* list, int32_t n,
                                       CardId* out)
{
    if (!indexTable || !list || !out || n <= 0) return 0;
    FillMinusOne(out, n);
    int32_t count = 0;
    for (int32_t j = 0; j < m_IndexRange; ++j) {
        if (indexTable[j] == 0) continue;
        for (int32_t k = 0; k < n && count < n; ++k)
            if (list[k] >= 0 && GetIndexOfCard(list[k]) == j) out[count++] = list[k];
    }
    return count;
}

int32_t CCardRules::PickHeldCards(const int32_t* counts, CardId* out, int32_t chair)
{
    if (!counts || !out) return 0;
    FillMinusOne(out, kHandListSlots);
    // Picking marks cards as taken, so it works on a copy. The real hand stays as it is, and a
    // second card of the same index still yields a different id.
    std::vector<CardRecord> copy = m_Deck;
    int32_t n = 0;
    for (int32_t j = 0; j < m_IndexRange; ++j)
        for (int32_t k = 0; k < counts[j] && n < kHandListSlots; ++k) {
            const CardId id = TakeHeldCardOfIndex(copy, chair, j);
            // When the chair holds fewer cards of this index than asked for, picking goes on with
            // the next index. The result can therefore be less than the sum of the counts.
            if (id < 0) break;
            out[n++] = id;
        }
    return n;
}

CardId CCardRules::TakeHeldCardOfIndex(std::vector<CardRecord>& deck, int32_t chair, int32_t index)
{
    // Undoes class * base + value: 13 with base 10 is class 1, value 3. This holds for values
    // below the index base.
    const int32_t cls = index / m_IndexBase, value = index % m_IndexBase;
    for (CardRecord& r : deck)
        if (r.m_Id != -1 && r.m_Owner == chair && r.m_Class == cls && r.m_Value == value &&
            r.m_State == kCardHeld) {
            r.m_State = kCardPickedOut;
            return r.m_Id;
        }
    return -1;
}

// Looks at cards in any state, whether in the wall, held or played, and returns the first in deck
// order.
CardId CCardRules::FindDeckCardOfIndex(int32_t index)
{
    if (index < 0) return -1;
    const int32_t cls = index / m_IndexBase, value = index % m_IndexBase;
    for (const CardRecord& r : m_Deck)
        if (r.m_Class == cls && r.m_Value == value) return r.m_Id;
    return -1;
}

int32_t CCardRules::GetIndexOfCard(CardId id)
{
    // Unlike TableIndexOf this does not test the result, so a caller must check it before using it
    // on a count table.
    return static_cast<int32_t>(static_cast<int64_t>(GetCardClass(id)) * m_IndexBase + GetCardValue(id));
}

namespace {
int32_t CountNonZero(const int32_t* table, int32_t n)
{
    int32_t count = 0;
    // The table test inside the loop condition makes a null table count as empty.
    for (int32_t k = 0; table && k < n; ++k) count += table[k] != 0;
    return count;
}
int32_t FirstNonZero(const int32_t* table, int32_t n)
{
    for (int32_t k = 0; table && k < n; ++k)
        if (table[k] != 0) return k;
    return -1;
}
}  // namespace

int32_t CCardRules::CountNonZeroIndexes(const int32_t* table) { return CountNonZero(table, m_IndexRange); }
int32_t CCardRules::CountNonZeroSecond(const int32_t* table) { return CountNonZero(table, m_SecondRange); }
int32_t CCardRules::SumIndexCounts(const int32_t* table) { return table ? SumInts(table, m_IndexRange) : 0; }
int32_t CCardRules::SumSecondCounts(const int32_t* table) { return table ? SumInts(table, m_SecondRange) : 0; }
int32_t CCardRules::FirstNonZeroIndex(const int32_t* table) { return FirstNonZero(table, m_IndexRange); }
int32_t CCardRules::FirstNonZeroSecond(const int32_t* table) { return FirstNonZero(table, m_SecondRange); }

int32_t CCardRules::GetCardClass(CardId) { return 0; }
// Base values start at 1: id 0 has value 1 and id 5 has value 6. INT32_MAX is returned as it is
// because adding 1 would overflow.
int32_t CCardRules::GetCardValue(CardId id) { return id == INT32_MAX ? id : id + 1; }
int32_t CCardRules::Reserved160(int32_t, int32_t) { return -1; }
// Bits set in the mask are ignored. For 0x15 and 0x11 the difference is 0x4, so they are equal
// under mask 0x4 and differ under mask 0.
int32_t CCardRules::EqualsMasked(int32_t a, int32_t b, int32_t mask) { return ((a ^ b) & ~mask) == 0 ? 1 : 0; }
int32_t CCardRules::Reserved162(int32_t, int32_t, int32_t) { return 1; }
int32_t CCardRules::OnCardThrown() { return SetStateFlags(kStateThrown); }

int32_t CCardRules::PassTurn()
{
    // At most one round of the table: a table where nobody holds cards keeps its active chair.
    int32_t chair = m_ActiveChair;
    // The last step of the round comes back to the chair it started from, so a player who alone
    // still has cards gets the turn again.
    for (int32_t k = 0; k < m_ChairCount; ++k) {
        chair = PrevChairIndex(chair);
        if (CountChairCards(chair) != 0) {
            SetActiveChair(chair);
            return GetActiveChair();
        }
    }
    ZelLog::Printf("PassTurn: no chair holds cards");
    return GetActiveChair();
}

int32_t CCardRules::Reserved165(int32_t, int32_t, int32_t) { return 1; }
int32_t CCardRules::Reserved166() { return 1; }

// -- card points, bidding, time-outs --------------------------------------------------------------

int32_t CCardRules::SumCardPoints(int32_t, const CardId* ids, int32_t)
{
    int32_t sum = 0;
    // The unnamed last argument is not used as a length: kHandListSlots places are read, and the
    // array must have that many, with negative ids for the unused ones.
    for (int32_t k = 0; ids && k < kHandListSlots; ++k)
        if (ids[k] >= 0) sum += GetCardPoints(ids[k]);
    return sum;
}

int32_t CCardRules::Reserved168(int32_t, int32_t, int32_t) { return 0; }

int32_t CCardRules::AddCardPoints(int32_t a, const CardId* ids, int32_t b)
{
    // The total keeps growing until Reset. The return value is 0 and not the points added.
    m_Points += SumCardPoints(a, ids, b);
    return 0;
}

int32_t CCardRules::Reserved170(int32_t, int32_t, int32_t) { return 0; }

int32_t CCardRules::GetCardPoints(CardId id)
{
    // Points go by value and not by id: under the base GetCardValue, id 3 has value 4 and scores
    // 5, and id 8 has value 9 and scores 10.
    switch (GetCardValue(id)) {
    case 4: return 5;
    case 9: return 10;
    case 12: return 10;
    default: return 0;
    }
}

int32_t CCardRules::ClearEndFlags(int32_t, int32_t, int32_t)
{
    m_EndMode = 0;
    return 0;
}

// Records a bid or a pass, then either ends the bidding or moves the turn on. A result of 1 means
// the bid was recorded. The end is reported through done, which is set to 1 but never cleared, so
// the caller must start it at 0.
int32_t CCardRules::OnBid(const OperationRequest* bid, int32_t* done)
{
    if (!bid || !CheckChair(bid->Chair(), "OnBid")) return 0;
    if (m_BidCount >= kMaxBids) {
        ZelLog::Printf("OnBid: the table holds %d bids; the bid of chair %d is refused",
                       static_cast<int>(kMaxBids), static_cast<int>(bid->Chair()));
        return 0;
    }
    BidRecord& r = m_Bids[m_BidCount++];
    r = BidRecord{bid->Chair(), bid->BidPass(), bid->BidValue(), {0, 0, 0, 0}};
    const bool lowest = (m_RuleFlags & kRuleBidLowest) != 0;
    bool finished = false;
    // A bid that reaches the limit wins at once, without waiting for the other chairs. With
    // m_BidTop 3 a bid of 3 ends it; under kRuleBidLowest the limit is m_BidBottom and smaller is
    // better.
    if (r.m_Pass == 0 && (lowest ? r.m_Value <= m_BidBottom : r.m_Value >= m_BidTop)) {
        m_WinningBid = r.m_Value;
        m_CurrentChair = r.m_Chair;
        finished = true;
    } else if ((m_RuleFlags & kRuleBidOnce) && m_BidCount >= m_ChairCount) {
        finished = true;
        bool anyBid = false;
        for (int32_t k = 0; k < m_ChairCount; ++k) {
            const BidRecord& b = m_Bids[k];
            if (b.m_Pass != 0) continue;
            anyBid = true;
            // The comparison starts from the base bid that Reset stored, so a worse bid cannot
            // win. Equality counts, so the later of two equal bids wins: with base 0, bids of 1, 2
            // and 2 go to the third bidder.
            if (lowest ? b.m_Value <= m_WinningBid : b.m_Value >= m_WinningBid) {
                m_WinningBid = b.m_Value;
                m_CurrentChair = b.m_Chair;
            }
        }
        // When everybody passes, the bid falls back to the base and m_CurrentChair stays with the
        // banker.
        if (!anyBid) m_WinningBid = m_BaseBid;
    }
    if (finished) {
        if (done) *done = 1;
    } else {
        // While bidding continues, m_WinningBid and m_CurrentChair are left alone; the earlier
        // bids are just kept in m_Bids.
        SetActiveChair(PrevChairIndex(m_ActiveChair));
    }
    return 1;
}

// Puts the outcome of OnBid into effect. It must run after m_CurrentChair has its final value,
// since both the turn and the teams are taken from it.
int32_t CCardRules::FinishBidding()
{
    ClearStateFlags(kStateBidding);
    SetActiveChair(m_CurrentChair);
    FormTeams();
    return 1;
}

int32_t CCardRules::Reserved175(int32_t) { return 1; }

int32_t CCardRules::IsWaitTimedOut(int32_t)
{
    // The limit allows 2 more than the configured wait: a wait of 10 gives (10 + 2) * 1000 = 12000
    // ticks, and exactly 12000 is not yet a time-out.
    const int64_t limit = (static_cast<int64_t>(m_ThrowWait) + 2) * 1000;
    return static_cast<int64_t>(GetRulesTick() - m_ActivityTick) > limit ? 1 : 0;
}

int32_t CCardRules::CanThrowCard(int32_t, const CardId* ids, int32_t, int32_t, CardId* out)
{
    // The base accepts any throw and passes the cards on unchanged. Both arrays need
    // kHandListSlots places and must not overlap, as memcpy requires.
    if (ids && out) std::memcpy(out, ids, sizeof(CardId) * kHandListSlots);
    return 1;
}
