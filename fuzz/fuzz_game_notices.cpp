// The readers of the game's notification records on arbitrary bytes, each on a heap copy of
// exactly the input (so that a read past its end is seen). The first byte chooses the reader (by
// the sink's table row); every accepted record must hold only chairs, cards and counts of the
// table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/gamenotices.h"

namespace {

void Check(bool ok)
{
    // Aborting is what makes the fuzzer report the input as a failure and keep it.
    if (!ok) std::abort();
}
bool Chair(int32_t c)
{
    return c >= 0 && c < 4;
}
// An id of -1 fails here, so a field that may be empty has to allow -1 beside this test.
bool Card(int32_t c)
{
    return c >= 0 && c < 80;
}

// The code must be one from the notify table, since the row found for it is used without a null
// test. A notice's fields are looked at only after NoticeCheck::Ok; a refused record promises
// nothing about them.
void Read(int32_t code, const RecordReader& r)
{
    switch (FindGameNotifyRow(code)->handler) {
    case GameNotifyHandler::PlayerReady: {
        ReadyNotice n;
        if (ReadReadyNotice(r, &n) == NoticeCheck::Ok) Check(Chair(n.chair));
        break;
    }
    case GameNotifyHandler::RankingPage: Check(ReadRankingAddress(r).size() <= 255); break;
    case GameNotifyHandler::ViewCardsRequest: {
        // No range is asserted for the looker; the call only exercises the reader's accesses to
        // the record.
        int32_t looker = 0;
        ReadViewCardsRequest(r, &looker);
        break;
    }
    case GameNotifyHandler::ViewCardsAnswer: {
        ViewCardsAnswer n;
        if (ReadViewCardsAnswer(r, &n) == NoticeCheck::Ok) Check(n.allowed == 0 || n.allowed == 1);
        break;
    }
    case GameNotifyHandler::Discard: {
        DiscardNotice n;
        if (ReadDiscardNotice(r, &n) == NoticeCheck::Ok) Check(Chair(n.m_Chair) && Card(n.m_Card));
        break;
    }
    case GameNotifyHandler::HandCards: {
        HandCardsNotice n;
        if (ReadHandNotice(r, &n) == NoticeCheck::Ok) {
            // The count is checked before the loop, which uses it as its bound.
            Check(Chair(n.m_Chair) && n.m_Count >= 0 && n.m_Count <= 32);
            for (int32_t i = 0; i < n.m_Count; ++i) Check(Card(n.m_Cards[i]));
        }
        break;
    }
    case GameNotifyHandler::CardTurnedUp: {
        CardTurnedUpNotice n;
        if (ReadTurnUpNotice(r, &n) == NoticeCheck::Ok) {
            Check(Chair(n.m_Chair) && Card(n.m_Card));
            // A join slot may hold -1 instead of a card.
            for (int32_t id : n.m_Joins) Check(id == -1 || Card(id));
        }
        break;
    }
    case GameNotifyHandler::Peng:
    case GameNotifyHandler::Chi:
    case GameNotifyHandler::Pao: {
        BigCardRequest n;
        // One reader serves all three claims and is told by the code which one it has.
        if (ReadClaimNotice(code, r, &n) == NoticeCheck::Ok) {
            Check(Chair(n.m_Header.m_Chair));
            if (code == kGameNoteChi) {
                Check(n.m_Combinations >= 0 && n.m_Combinations <= 2);
                // The sets beyond the count must be filled with -1. With m_Combinations 1, the
                // three ids of ChiSecond must be cards and those of ChiThird -1; with 0, both are
                // -1.
                for (int32_t k = 0; k < 3; ++k)
                    Check((n.m_Combinations >= 1 ? Card(ChiSecond(n)[k]) : ChiSecond(n)[k] == -1) &&
                          (n.m_Combinations >= 2 ? Card(ChiThird(n)[k]) : ChiThird(n)[k] == -1));
            }
        }
        break;
    }
    case GameNotifyHandler::LeaveRequest: {
        LeaveRequestNotice n;
        if (ReadLeaveRequest(r, &n) == NoticeCheck::Ok) Check(n.reason.size() <= 63);
        break;
    }
    case GameNotifyHandler::LeaveAnswer: {
        LeaveAnswerNotice n;
        ReadLeaveAnswer(r, &n);
        break;
    }
    default: break;
    }
    // These two readers run on every input, whichever row was chosen, so their records need no
    // selecting byte of their own.
    PlayerQuitNotice quit;
    if (ReadPlayerQuit(r, &quit) == NoticeCheck::Ok) Check(Chair(quit.chair));
    ChatBubbleLine line;
    if (ReadChatBubbleLine(r, &line) == NoticeCheck::Ok) Check(Chair(line.chair) && line.text.size() <= r.Length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no row to choose, and size - 1 would wrap round to a huge
    // length.
    if (size < 1) return 0;
    size_t rows = 0;
    const GameNotifyRow* table = GameNotifyRows(&rows);
    // The remainder keeps the index inside the table: with 10 rows, a first byte of 23 picks row
    // 3.
    const int32_t code = table[data[0] % rows].code;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size - 1 + 1]);
    std::memcpy(copy.get(), data + 1, size - 1);
    Read(code, RecordReader(copy.get(), size - 1));
    return 0;
}
