// The game's rules: construction, reset, the deck, the deal, the turned-up card and the banker.
#include "rules/bigcardrules.h"

#include <algorithm>
#include <cstring>

#include "zel/zellog.h"

int32_t GenerateShuffledIds(std::vector<CardId>& ids, int32_t n, int32_t seedKey, int32_t extra)
{
    const int32_t total = std::max(0, n) + std::max(0, extra);
    std::vector<char> marks(static_cast<size_t>(total), 0);
    RulesRandom random(
        static_cast<uint64_t>(GetRulesSeconds() + 1000 * static_cast<int64_t>(seedKey)));
    // Drawn until every id is taken; an id drawn again is drawn anew, so the order is a uniform
    // permutation.
    for (int32_t taken = 0; taken < total;) {
        const int32_t r = random.Below(total);
        if (marks[static_cast<size_t>(r)]) continue;
        marks[static_cast<size_t>(r)] = 1;
        ids.push_back(r);
        ++taken;
    }
    return 1;
}

CardRulesParams CBigCardRules::GameCardParams()
{
    CardRulesParams p;
    p.m_DeckSize = 80;
    p.m_CopiesPerFace = 4;
    p.m_MaxHand = 32;
    p.m_RestCount = 0;
    p.m_IndexRange = 21;
    p.m_IndexBase = 10;
    p.m_SecondRange = 21;
    p.m_ClassTable = nullptr;
    p.m_ThrowWait = 25;
    p.m_ParamA = 0x7FFFFFFF;
    p.m_ParamB = 2;
    p.m_BidTop = 400;
    p.m_BidBottom = 0;
    p.m_BaseBid = 100;
    return p;
}

TileRulesParams CBigCardRules::GameTileParams()
{
    TileRulesParams p;
    p.m_ResponseWait = 20;
    p.m_TileParam = 100;
    p.m_FanRules = 0;
    p.m_FanRules2 = 0;
    p.m_Model = BigCardModel();
    return p;
}

CBigCardRules::CBigCardRules()
    : CBigCardRules(-1, -1, 1, 4, 0, 0, 3, GameCardParams(), GameTileParams())
{
}

CBigCardRules::CBigCardRules(int32_t tableId, int32_t tableNumber, int32_t levelUnit,
                             int32_t chairCount, uint32_t ruleFlags, int32_t reserved,
                             int32_t chairAllowance, const CardRulesParams& cardParams,
                             const TileRulesParams& tileParams)
    : CTileRules(tableId, tableNumber, levelUnit, chairCount, ruleFlags, reserved, chairAllowance,
                 cardParams, tileParams)
{
    std::memset(m_FiveBlessings, 0, sizeof m_FiveBlessings);
    CBigCardRules::Reset(1);
    for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c) m_SeatStake[c] = 100;
    m_TargetScore = 100;
    m_LeastBout = 0;
}

CBigCardRules::~CBigCardRules() { CBigCardRules::Reset(1); }

void CBigCardRules::ClearPerTable()
{
    std::memset(m_LeaveRequests, 0, sizeof m_LeaveRequests);
    std::memset(m_LastScores, 0, sizeof m_LastScores);
    std::memset(m_TotalScores, 0, sizeof m_TotalScores);
    m_BankerRun = 0;
    m_LeastBout = 0;
}

void CBigCardRules::Reset(int32_t full)
{
    CTileRules::Reset(full);
    if (full) ClearPerTable();
    std::memset(m_ClaimPriority, 0, sizeof m_ClaimPriority);
    std::memset(m_Answered, 0, sizeof m_Answered);
    std::memset(m_DeadCards, 0, sizeof m_DeadCards);
    m_ShownCard = m_ShownBy = -1;
    for (auto& seat : m_FedBy) std::fill(std::begin(seat), std::end(seat), -1);
    std::memset(m_NaturalHu, 0, sizeof m_NaturalHu);
    for (MeldArray& melds : m_GameMelds) MeldArray().swap(melds);
    std::memset(m_MeldPoints, 0, sizeof m_MeldPoints);
    std::fill(std::begin(m_LastMeldCards), std::end(m_LastMeldCards), -1);
    std::memset(m_SeatStake, 0, sizeof m_SeatStake);
    std::memset(m_FiveBlessings, 0, sizeof m_FiveBlessings);
    m_LastDrawPos = -1;
    std::memset(&m_Applied, 0, sizeof m_Applied);
    StampActivity();
}

void CBigCardRules::ResetGameState()
{
    CTableLogic::ResetGameState();
    ClearPerTable();
}

int32_t CBigCardRules::ShuffleDeck()
{
    int32_t key = 0;
    if (const TableUser* first = m_Players[0])
        key = static_cast<int32_t>(static_cast<int64_t>(first->m_Word1) +
                                   10 * static_cast<int64_t>(first->m_Word2));
    std::vector<CardId> ids;
    GenerateShuffledIds(ids, m_DeckSize, key, 0);
    BuildDeck(ids.data(), static_cast<int32_t>(ids.size()));
    return 1;
}

int32_t CBigCardRules::GetWallStartPosition() { return 0; }
int32_t CBigCardRules::GetHandSize() { return 14; }
int32_t CBigCardRules::CheckDeckCounts() { return 1; }
int32_t CBigCardRules::GetCardClass(CardId id) { return GetBigCardClass(id, m_RuleFlags); }
int32_t CBigCardRules::GetCardValue(CardId id) { return GetBigCardValue(id, m_RuleFlags); }

int32_t CBigCardRules::DealCards()
{
    const int32_t n = static_cast<int32_t>(m_Deck.size());
    if (n == 0) return 0;
    int64_t p = GetWallStartPosition();
    const int32_t first = ChairOk(m_FirstDealChair) ? m_FirstDealChair
                          : ChairOk(m_CurrentChair) ? m_CurrentChair
                                                    : 0;
    int32_t dealt = 0;
    auto take = [&](int32_t chair) {
        const int32_t pos = static_cast<int32_t>(p % m_DeckSize);
        ++p;
        if (pos >= n || m_Deck[pos].m_State != kCardInWall) return;
        m_Deck[pos].m_State = kCardHeld;
        m_Deck[pos].m_Owner = chair;
        CountCardAt(chair, pos);
        ++dealt;
    };
    for (int32_t pass = 0; pass < GetHandSize(); ++pass) {
        int32_t c = first;
        for (int32_t i = 0; i < m_ChairCount; ++i, c = PrevChairIndex(c)) take(c);
    }
    // The banker's fifteenth card; the draw position stays on it, so the first draw passes it.
    m_DrawPos = static_cast<int32_t>(p % m_DeckSize);
    take(ChairOk(m_CurrentChair) ? m_CurrentChair : first);
    return dealt;
}

int32_t CBigCardRules::OnCardsDealt()
{
    int32_t c = m_CurrentChair;
    for (int32_t k = 0; k < m_ChairCount && k < kBigSeats && IsSeat(c);
         ++k, c = PrevChairIndex(c)) {
        HuResult scratch;
        ClearHuResult(&scratch);
        if (TestHu(c, -1, &scratch, kHuNaturalHand, 0) == kOpHu) {
            m_NaturalHu[c] = kNaturalHuMark;
            break;
        }
    }
    return 0;
}

int32_t CBigCardRules::DrawCard(int32_t chair)
{
    if (!CheckSeat(chair, "DrawCard") || m_Deck.empty() || IsWallExhausted(chair)) return -1;
    const int32_t n = static_cast<int32_t>(m_Deck.size());
    auto inWall = [&](int32_t pos) {
        return pos >= 0 && pos < n && m_Deck[pos].m_Id >= 0 && m_Deck[pos].m_State == kCardInWall;
    };
    if (!inWall(m_DrawPos)) m_DrawPos = (m_DrawPos + 1) % m_DeckSize;
    if (!inWall(m_DrawPos)) return -1;
    CardRecord& r = m_Deck[m_DrawPos];
    r.m_State = kCardTurnedUp;
    r.m_Owner = chair;
    ++m_FrontTaken;
    const int32_t pos = m_DrawPos;
    m_LastDrawPos = pos;
    m_DrawPos = (m_DrawPos + 1) % m_DeckSize;
    ++m_DrawCount[chair];
    return pos;
}

int32_t CBigCardRules::BuildCardRecords(const CardId* hands, const CardId* rest)
{
    if (!hands || !rest) return 0;
    auto append = [&](CardId id) {
        m_Deck.push_back(CardRecord{id, GetCardClass(id), GetCardValue(id), kCardInWall, -1, 0, 0});
    };
    for (int32_t i = 0; i < 20; ++i)
        for (int32_t c = 0; c < m_ChairCount && c < kBigSeats; ++c) append(hands[c * 32 + i]);
    for (int32_t i = 0; i < 20; ++i) append(rest[i]);
    return 1;
}

int32_t CBigCardRules::SortCardIds(CardId* ids, int32_t count)
{
    if (ids && count > 0) std::sort(ids, ids + count);
    return count - 1;
}

int32_t CBigCardRules::ReservedOperation1() { return 0; }
int32_t CBigCardRules::ReservedOperation2() { return 0; }
int32_t CBigCardRules::IsGameNotBlocked() { return IsBlocked() ? 0 : 1; }

int32_t CBigCardRules::PickBanker()
{
    return m_GamesCounter == 1 ? RandomChair(m_ChairCount) : m_CurrentChair;
}

int32_t CBigCardRules::GetNextBanker(const TableResultRecord*)
{
    if (m_EndMode & kEndDraw) return PrevChairIndex(m_CurrentChair);
    // A game that ended with nobody winning (and was no drawn game) keeps its banker: the chair
    // that dealt lost nothing, and a next banker of -1 would leave the next deal without one.
    if (IsSeat(m_FirstWinner)) return m_FirstWinner;
    return ChairOk(m_CurrentChair) ? m_CurrentChair : 0;
}

int32_t CBigCardRules::GetBankerForNextGame(TableResultRecord* record, int32_t)
{
    const int32_t next = record
                             ? reinterpret_cast<const TileSettlementRecord*>(record)->m_NextBanker
                             : GetNextBanker(nullptr);
    return ChairOk(next) ? next : GetNextBanker(nullptr);
}

const MeldArray& CBigCardRules::GetGameMelds(int32_t seat) const
{
    static const MeldArray kNone;
    return IsSeat(seat) ? m_GameMelds[seat] : kNone;
}

const int32_t* CBigCardRules::GetDeadCard(int32_t seat, int32_t index) const
{
    static const int32_t kNone[3] = {0, 0, 0};
    return IsSeat(seat) && index >= 0 && index < kBigIndexes ? m_DeadCards[seat][index] : kNone;
}

int32_t CBigCardRules::GetFedBy(int32_t seat, int32_t k) const
{
    return IsSeat(seat) && k >= 0 && k < 4 ? m_FedBy[seat][k] : -1;
}

int32_t* CBigCardRules::DeadCard(int32_t seat, CardId card)
{
    if (!IsSeat(seat) || !IsCardId(card)) return nullptr;
    const int32_t index = GetIndexOfCard(card);
    return index >= 0 && index < kBigIndexes ? m_DeadCards[seat][index] : nullptr;
}

int32_t CBigCardRules::IsCardOpen(int32_t seat, CardId card, int32_t kind, int32_t limit) const
{
    if (!IsSeat(seat) || card < 0 || card >= m_DeckSize) return 0;
    const int32_t index =
        GetBigCardClass(card, m_RuleFlags) * 10 + GetBigCardValue(card, m_RuleFlags);
    if (index < 0 || index >= kBigIndexes) return 0;
    const int32_t* d = m_DeadCards[seat][index];
    switch (kind) {
    case 0: return d[0] == 0 ? 1 : 0;
    case 1: return d[1] == 0 ? 1 : 0;
    case 2: return d[0] == 0 || d[2] < limit ? 1 : 0;
    default: return 0;
    }
}
