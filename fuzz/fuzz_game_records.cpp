// The game's readers of server records, chosen by the first byte: a relayed scene signal (229500),
// the round-start record (211040) and the round-end record (211080) checked and into the data
// store, the turn pass's reply. Each result is checked against what the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/recordreader.h"
#include "game/cardgamedata.h"
#include "game/gamenotices.h"
#include "game/gamerequests.h"
#include "game/scenesignal.h"

namespace {

void Expect(bool ok)
{
    if (!ok) abort();
}

void FuzzSignal(const uint8_t* data, size_t size)
{
    // A copy of the exact size, so that any read past it is the sanitizer's finding.
    std::vector<uint8_t> record(data, data + size);
    SceneSignal s;
    const SignalCheck check = ReadSceneSignal(record.data(), record.size(), s);
    if (check != SignalCheck::Ok) return;
    Expect(s.dataLength >= 0 && s.dataLength <= kSignalMaxData);
    Expect(static_cast<size_t>(kSignalHeaderBytes + s.dataLength) <= record.size());
    Expect(s.HasSender() || s.senderChair == kSignalServerChair);
    Expect(s.HasSender() || !NeedsSendingChair(s.subCode));
    // A relay's data names its sender where the signal carries a chair: 打牌 and 五福报警 the
    // sender itself, 不打 the chair asked after it.
    if (s.HasSender() && (s.subCode == kSignalPlay || s.subCode == kSignalReport)) Expect(s.Int(0) == s.senderChair);
    if (s.HasSender() && s.subCode == kSignalNoPlay) Expect(s.Int(0) == (s.senderChair + 3) % 4);
    uint32_t sum = 0;
    for (int32_t i = -1; i <= s.IntCount(); ++i) sum += static_cast<uint32_t>(s.Int(i));
    (void)sum;
}

bool IsChair(int32_t chair)
{
    return chair >= 0 && chair < 4;
}
bool IsCardOrNone(int32_t card)
{
    return card >= -1 && card < 80;
}

// What the sink's check of a round record promises of a record it lets into the store.
void ExpectRoundStartChecked(const GameStartBlock& start)
{
    Expect(IsChair(start.m_Status.m_Tile.m_CurrentChair) && IsChair(start.m_Status.m_Tile.m_ActiveChair));
    bool held[80] = {};
    for (CardId id : start.m_Hand) {
        Expect(IsCardOrNone(id));
        if (id < 0) continue;
        Expect(!held[id]);
        held[id] = true;
    }
    Expect(IsCardOrNone(start.m_DealCard));
}

void ExpectRoundEndChecked(const GameStateBlock& state)
{
    const TileSettlementRecord& s = state.m_Settlement;
    Expect(IsChair(s.m_Cards.m_Table.m_CurrentChair));
    Expect((s.m_Loser == -1 || IsChair(s.m_Loser)) && (s.m_FirstWinner == -1 || IsChair(s.m_FirstWinner)));
    for (int32_t c = 0; c < 4; ++c) {
        Expect(state.m_HandCounts[c] >= 0 && state.m_HandCounts[c] <= 32);
        for (CardId id : state.m_Hands[c]) Expect(IsCardOrNone(id));
    }
    Expect(state.m_RestCount >= 0 && state.m_RestCount <= kBigRestIds);
    for (CardId id : state.m_RestCards) Expect(IsCardOrNone(id));
}

void FuzzStore(uint8_t selector, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> record(data, data + size);
    static CCardGameData store;
    store.Clear();
    CardId hand[32];
    const RecordReader reader(record.data(), record.size());
    if (selector == 1) {
        const bool taken = store.SetStartData(record.data(), record.size());
        Expect(taken == (record.size() >= static_cast<size_t>(kRoundStartReadBytes)));
        const NoticeCheck check = CheckRoundStart(reader);
        Expect(check != NoticeCheck::Ok || taken);
        if (check == NoticeCheck::Ok) ExpectRoundStartChecked(*store.GetStartBlock());
    } else {
        const bool taken = store.SetStateData(record.data(), record.size());
        Expect(taken == (record.size() >= sizeof(GameStateBlock)));
        const NoticeCheck check = CheckRoundEnd(reader);
        Expect(check != NoticeCheck::Ok || taken);
        if (check == NoticeCheck::Ok) ExpectRoundEndChecked(*store.GetStateBlock());
    }
    Expect(store.GetOwnHand(hand) <= 32);
    for (int32_t chair = -1; chair <= 4; ++chair) {
        Expect(store.GetChairHand(chair, hand) <= 32);
        (void)store.GetHandCount(chair);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t selector = data[0] % 4;
    ++data;
    --size;
    switch (selector) {
    case 0: FuzzSignal(data, size); break;
    case 1:
    case 2: FuzzStore(selector, data, size); break;
    default: {
        std::vector<uint8_t> reply(data, data + size);
        uint8_t out[kTurnPassReplyCopy];
        TakeTurnPassReply(true, 10, reply.data(), static_cast<int32_t>(reply.size()), out);
        break;
    }
    }
    return 0;
}
