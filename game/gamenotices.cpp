#include "game/gamenotices.h"

#include <cstring>

#include "game/gamedata_layout.h"

namespace {

const GameNotifyRow kRows[] = {
    {kGameNotePlayerReady, GameNotifyHandler::PlayerReady, 16, "HandlePlayerReady"},
    {kGameNoteRoundStart, GameNotifyHandler::RoundStart, kRoundStartReadBytes, "HandleRoundStart"},
    {kGameNoteRoundEnd, GameNotifyHandler::RoundEnd, static_cast<int32_t>(sizeof(GameStateBlock)), "round end"},
    {kGameNoteRebuild, GameNotifyHandler::Rebuild, 0, "HandleRebuildNotice"},
    {kGameNoteRankingPage, GameNotifyHandler::RankingPage, 32, "HandleRankingPage"},
    {kGameReqViewCards, GameNotifyHandler::ViewCardsRequest, 4, "HandleViewCardsRequest"},
    {kGameNoteViewCardsAnswer, GameNotifyHandler::ViewCardsAnswer, 24, "HandleViewCardsAnswer"},
    {kGameNoteDiscard, GameNotifyHandler::Discard, 88, "HandleDiscardNotice"},
    {kGameNoteHandCards, GameNotifyHandler::HandCards, 12, "HandleHandCardsNotice"},
    {kGameNoteCardTurnedUp, GameNotifyHandler::CardTurnedUp, 44, "HandleCardTurnedUp"},
    {kGameNotePassedOver, GameNotifyHandler::PassedOver, 0, "HandlePassNotice"},
    {kGameNotePeng, GameNotifyHandler::Peng, 56, "HandlePengNotice"},
    {kGameNoteChi, GameNotifyHandler::Chi, 76, "HandleChiNotice"},
    {kGameNotePao, GameNotifyHandler::Pao, 52, "HandlePaoNotice"},
    {kGameNotePaoShown, GameNotifyHandler::Pao, 40, "HandlePaoNotice"},
    {kGameNoteSignal, GameNotifyHandler::SceneSignal, kSignalHeaderBytes, "scene signal"},
    {kGameReqLeave, GameNotifyHandler::LeaveRequest, 16, "leave request"},
    {kGameReqLeaveAnswer, GameNotifyHandler::LeaveAnswer, 24, "leave answer"},
};

bool IsChair(int32_t chair)
{
    return chair >= 0 && chair < 4;
}
bool IsCard(int32_t card)
{
    return card >= 0 && card < 80;
}
bool IsCardOrNone(int32_t card)
{
    return card == -1 || IsCard(card);
}

// The record's bytes into the layout's struct: as far as they go, the rest zero.
template <class T>
void CopyInto(const RecordReader& r, T* out)
{
    std::memset(out, 0, sizeof *out);
    const size_t n = r.Length() < sizeof *out ? r.Length() : sizeof *out;
    if (n) std::memcpy(out, r.At(0), n);
}

int32_t Flag(int32_t v)
{
    return v != 0 ? 1 : 0;
}

}  // namespace

const GameNotifyRow* FindGameNotifyRow(int32_t code)
{
    for (const GameNotifyRow& row : kRows)
        if (row.code == code) return &row;
    return nullptr;
}

const GameNotifyRow* GameNotifyRows(size_t* count)
{
    *count = sizeof kRows / sizeof kRows[0];
    return kRows;
}

const char* NoticeCheckText(NoticeCheck check)
{
    switch (check) {
    case NoticeCheck::Ok: return "ok";
    case NoticeCheck::Short: return "record too short";
    case NoticeCheck::BadChair: return "chair out of range";
    case NoticeCheck::BadCard: return "card out of range";
    case NoticeCheck::BadCount: return "count out of range";
    case NoticeCheck::CardTwice: return "a card given twice";
    }
    return "?";
}

NoticeCheck CheckGameNotice(const GameNotifyRow& row, const RecordReader& r)
{
    if (r.Length() < static_cast<size_t>(row.minimum)) return NoticeCheck::Short;
    switch (row.handler) {
    case GameNotifyHandler::PlayerReady: {
        ReadyNotice n;
        return ReadReadyNotice(r, &n);
    }
    case GameNotifyHandler::Discard: {
        DiscardNotice n;
        return ReadDiscardNotice(r, &n);
    }
    case GameNotifyHandler::HandCards: {
        HandCardsNotice n;
        return ReadHandNotice(r, &n);
    }
    case GameNotifyHandler::CardTurnedUp: {
        CardTurnedUpNotice n;
        return ReadTurnUpNotice(r, &n);
    }
    case GameNotifyHandler::Peng:
    case GameNotifyHandler::Chi:
    case GameNotifyHandler::Pao: {
        BigCardRequest n;
        return ReadClaimNotice(row.code, r, &n);
    }
    case GameNotifyHandler::RoundStart: return CheckRoundStart(r);
    case GameNotifyHandler::RoundEnd: return CheckRoundEnd(r);
    default: return NoticeCheck::Ok;
    }
}

NoticeCheck ReadReadyNotice(const RecordReader& r, ReadyNotice* out)
{
    if (!r.Int(0, &out->userId) || !r.Int(12, &out->chair)) return NoticeCheck::Short;
    return IsChair(out->chair) ? NoticeCheck::Ok : NoticeCheck::BadChair;
}

std::string ReadRankingAddress(const RecordReader& r)
{
    return r.Text(32, 255);
}

NoticeCheck ReadViewCardsRequest(const RecordReader& r, int32_t* lookerUserId)
{
    return r.Int(0, lookerUserId) ? NoticeCheck::Ok : NoticeCheck::Short;
}

NoticeCheck ReadViewCardsAnswer(const RecordReader& r, ViewCardsAnswer* out)
{
    int32_t allowed = 0;
    if (!r.Int(0, &out->playerUserId) || !r.Int(16, &out->lookerUserId) || !r.Int(20, &allowed))
        return NoticeCheck::Short;
    out->allowed = Flag(allowed);
    return NoticeCheck::Ok;
}

NoticeCheck ReadDiscardNotice(const RecordReader& r, DiscardNotice* out)
{
    if (!r.Has(0, offsetof(DiscardNotice, m_Card) + 4)) return NoticeCheck::Short;
    CopyInto(r, out);
    if (!IsChair(out->m_Chair)) return NoticeCheck::BadChair;
    return IsCard(out->m_Card) ? NoticeCheck::Ok : NoticeCheck::BadCard;
}

NoticeCheck ReadHandNotice(const RecordReader& r, HandCardsNotice* out)
{
    if (!r.Has(0, offsetof(HandCardsNotice, m_Cards))) return NoticeCheck::Short;
    CopyInto(r, out);
    if (!IsChair(out->m_Chair)) return NoticeCheck::BadChair;
    if (out->m_Count < 0 || out->m_Count > kBigHandIds) return NoticeCheck::BadCount;
    if (!r.Has(offsetof(HandCardsNotice, m_Cards), 4 * static_cast<size_t>(out->m_Count))) return NoticeCheck::Short;
    for (int32_t i = 0; i < out->m_Count; ++i)
        if (!IsCard(out->m_Cards[i])) return NoticeCheck::BadCard;
    for (int32_t i = out->m_Count; i < kBigHandIds; ++i) out->m_Cards[i] = -1;
    return NoticeCheck::Ok;
}

NoticeCheck ReadTurnUpNotice(const RecordReader& r, CardTurnedUpNotice* out)
{
    if (!r.Has(0, offsetof(CardTurnedUpNotice, m_Kind) + 4)) return NoticeCheck::Short;
    CopyInto(r, out);
    if (!IsChair(out->m_Chair)) return NoticeCheck::BadChair;
    if (!IsCard(out->m_Card)) return NoticeCheck::BadCard;
    for (int32_t id : out->m_Joins)
        if (!IsCardOrNone(id)) return NoticeCheck::BadCard;
    return NoticeCheck::Ok;
}

NoticeCheck ReadClaimNotice(int32_t code, const RecordReader& r, BigCardRequest* out)
{
    const GameNotifyRow* row = FindGameNotifyRow(code);
    if (!row || (row->handler != GameNotifyHandler::Peng && row->handler != GameNotifyHandler::Chi &&
                 row->handler != GameNotifyHandler::Pao))
        return NoticeCheck::BadCount;
    if (!r.Has(0, static_cast<size_t>(row->minimum))) return NoticeCheck::Short;
    CopyInto(r, out);
    if (!IsChair(out->m_Header.m_Chair)) return NoticeCheck::BadChair;
    switch (row->handler) {
    case GameNotifyHandler::Peng:
        if (!IsCard(out->m_Own[0]) || !IsCard(out->m_Own[1])) return NoticeCheck::BadCard;
        if (PengPayer(*out) != -1 && !IsChair(PengPayer(*out))) return NoticeCheck::BadChair;
        return NoticeCheck::Ok;
    case GameNotifyHandler::Chi: {
        if (!IsCard(out->m_Own[0]) || !IsCard(out->m_Own[1])) return NoticeCheck::BadCard;
        if (out->m_Combinations < 0 || out->m_Combinations > 2) return NoticeCheck::BadCount;
        // A card index is class x 10 + value: 1-20, 0 for none.
        if (out->m_NoDiscardIndex < 0 || out->m_NoDiscardIndex > 20) return NoticeCheck::BadCount;
        int32_t* groups[2] = {out->m_Words36, out->m_Words48};
        for (int32_t g = 0; g < 2; ++g) {
            for (int32_t k = 0; k < 3; ++k) {
                // The combinations the notice does not announce are absent, whatever their words.
                if (g >= out->m_Combinations) groups[g][k] = -1;
                else if (!IsCard(groups[g][k])) return NoticeCheck::BadCard;
            }
        }
        return NoticeCheck::Ok;
    }
    default:
        if (!IsCard(out->m_Card)) return NoticeCheck::BadCard;
        if (code == kGameNotePao) {
            for (int32_t k = 0; k < 3; ++k)
                if (!IsCard(out->m_Own[k])) return NoticeCheck::BadCard;
            if (PaoPayer(*out) != -1 && !IsChair(PaoPayer(*out))) return NoticeCheck::BadChair;
        }
        return NoticeCheck::Ok;
    }
}

NoticeCheck ReadLeaveRequest(const RecordReader& r, LeaveRequestNotice* out)
{
    if (!r.Int(0, &out->userId) || !r.Has(0, 16)) return NoticeCheck::Short;
    // The reason's field is 64 bytes; a text that fills it is cut to 63 and terminated here.
    out->reason = r.Text(16, 63);
    return NoticeCheck::Ok;
}

NoticeCheck ReadLeaveAnswer(const RecordReader& r, LeaveAnswerNotice* out)
{
    int32_t agreed = 0;
    if (!r.Int(0, &out->userId) || !r.Int(16, &out->askerUserId) || !r.Int(20, &agreed)) return NoticeCheck::Short;
    out->agreed = Flag(agreed);
    return NoticeCheck::Ok;
}

NoticeCheck CheckRoundStart(const RecordReader& r)
{
    if (!r.Has(0, kRoundStartReadBytes)) return NoticeCheck::Short;
    RoundStartRecord deal;
    CopyInto(r, &deal);
    const TileStatusRecord& tile = deal.m_Status.m_Tile;
    if (!IsChair(tile.m_CurrentChair) || !IsChair(tile.m_ActiveChair)) return NoticeCheck::BadChair;
    bool held[80] = {};
    for (CardId id : deal.m_Hand) {
        if (!IsCardOrNone(id)) return NoticeCheck::BadCard;
        if (id == -1) continue;
        if (held[id]) return NoticeCheck::CardTwice;
        held[id] = true;
    }
    return IsCardOrNone(deal.m_DealCard) ? NoticeCheck::Ok : NoticeCheck::BadCard;
}

NoticeCheck CheckRoundEnd(const RecordReader& r)
{
    if (!r.Has(0, sizeof(GameStateBlock))) return NoticeCheck::Short;
    GameStateBlock state;
    CopyInto(r, &state);
    const TileSettlementRecord& s = state.m_Settlement;
    if (!IsChair(s.m_Cards.m_Table.m_CurrentChair)) return NoticeCheck::BadChair;
    if ((s.m_Loser != -1 && !IsChair(s.m_Loser)) || (s.m_FirstWinner != -1 && !IsChair(s.m_FirstWinner)))
        return NoticeCheck::BadChair;
    for (int32_t c = 0; c < kGameChairs; ++c) {
        if (state.m_HandCounts[c] < 0 || state.m_HandCounts[c] > kBigHandIds) return NoticeCheck::BadCount;
        for (CardId id : state.m_Hands[c])
            if (!IsCardOrNone(id)) return NoticeCheck::BadCard;
    }
    if (state.m_RestCount < 0 || state.m_RestCount > kBigRestIds) return NoticeCheck::BadCount;
    for (CardId id : state.m_RestCards)
        if (!IsCardOrNone(id)) return NoticeCheck::BadCard;
    return NoticeCheck::Ok;
}

NoticeCheck ReadPlayerQuit(const RecordReader& r, PlayerQuitNotice* out)
{
    if (!r.Int(4, &out->chair)) return NoticeCheck::Short;
    out->forced = Flag(r.IntOr(8, 0));
    out->score = r.IntOr(20, 0);
    out->silver = r.IntOr(24, 0);
    return IsChair(out->chair) ? NoticeCheck::Ok : NoticeCheck::BadChair;
}

NoticeCheck ReadChatBubbleLine(const RecordReader& r, ChatBubbleLine* out)
{
    if (!r.Int(0, &out->userId) || !r.Int(12, &out->chair) || !r.Has(0, 48)) return NoticeCheck::Short;
    out->text = r.Text(48, r.Remaining(48));
    return IsChair(out->chair) ? NoticeCheck::Ok : NoticeCheck::BadChair;
}
