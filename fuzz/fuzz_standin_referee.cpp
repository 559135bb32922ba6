// The referee's table on arbitrary requests: the records of four clients in any phase of a game,
// with time passing between them. After every request the table must hold every card in one
// place, its counts in step and its meld points zero-sum. The first byte chooses which chairs
// the referee's own stand-ins play (so that games move on); then records {chair, code, ticks,
// length, data}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/fwrequests.h"
#include "game/gamewire_layout.h"
#include "testbed/server/referee/referee.h"

namespace {

uint32_t g_Tick = 1000;
uint32_t Tick()
{
    return g_Tick;
}

struct Quiet : RefereeOutput {
    void Reply(int32_t, int32_t, int32_t, const void* data, int32_t length) override { Touch(data, length); }
    void Notify(int32_t, int32_t, const void* data, int32_t length) override { Touch(data, length); }
    // Every byte a reply or notification names is read, so that a length beyond its record shows.
    static void Touch(const void* data, int32_t length)
    {
        volatile uint8_t sum = 0;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (int32_t k = 0; p && k < length; ++k) sum = static_cast<uint8_t>(sum + p[k]);
    }
};

const int32_t kCodes[] = {kReqStartGame, kReqEnterGame,       kReqFetchGameData,   kReqIsGameRunning,
                          kReqChat,      kReqLeaveTable,      kGameReqDiscard,     kGameReqTurnPass,
                          kGameReqPass,  kGameReqPeng,        kGameReqChi,         kGameReqPao,
                          kGameReqHu,    kGameReqSignalTable, kGameReqSignalChair, 12345};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    SetRefereeTickSource(Tick);
    Quiet out;
    RefereeOptions o;
    o.seed = data[0];
    RefereeTable table(out, o);
    for (int32_t c = 0; c < 4; ++c) table.Seat(c, 100 + c, "p", false);
    for (int32_t c = 0; c < 4; ++c) {
        uint8_t ready[kHeaderRecordSize] = {};
        table.OnRequest(c, kReqStartGame, 1, 0, ready, sizeof ready);
    }
    for (int32_t c = 0; c < 4; ++c)
        if ((data[0] >> (4 + c)) & 1) table.Leave(c);
    size_t i = 1;
    for (int records = 0; size - i >= 5 && records < 64; ++records) {
        const int32_t chair = data[i] & 3;
        const int32_t code = kCodes[data[i + 1] % (sizeof kCodes / sizeof kCodes[0])];
        g_Tick += static_cast<uint32_t>(data[i + 2]) * 250u;
        size_t length = data[i + 3] | (size_t(data[i + 4] & 1) << 8);
        i += 5;
        if (length > size - i) length = size - i;
        std::vector<uint8_t> record(data + i, data + i + length);
        i += length;
        table.OnRequest(chair, code, records, data[i - 1] & 1, record.empty() ? nullptr : record.data(),
                        static_cast<int32_t>(record.size()));
        table.Tick();
        if (!table.CheckTable().empty()) std::abort();
    }
    SetRefereeTickSource(nullptr);
    return 0;
}
