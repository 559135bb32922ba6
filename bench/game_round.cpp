// A scripted round replayed at full speed (no waits) natively: the drawn round's notifications
// through the client's readers of the game's records, next to a plain copy of the same records as
// the anchor. (The table scene on the headless engine joins the replay once it handles the round.)
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "game/gamenotices.h"
#include "testbed/gamescript/replay.h"

namespace {

const GameScript& DrawnRound()
{
    static GameScript script;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        loaded = script.LoadFile(std::string(DOVI_GAME_CASES) + "/drawn.round", &error);
        if (!loaded) std::fprintf(stderr, "drawn.round: %s\n", error.c_str());
    }
    return script;
}

// The records of one round as the script sends them.
std::vector<std::vector<uint8_t>> RoundRecords()
{
    std::vector<std::vector<uint8_t>> records;
    for (const ScriptStep& s : DrawnRound().Steps())
        if (s.op == ScriptStep::Op::Notify) records.push_back(s.record.bytes);
    return records;
}

int32_t Read(int32_t code, const uint8_t* data, int32_t length)
{
    RecordReader r(data, static_cast<size_t>(length));
    switch (code) {
    case kGameNoteDiscard: {
        DiscardNotice n;
        return static_cast<int32_t>(ReadDiscardNotice(r, &n)) + n.m_Card;
    }
    case kGameNoteCardTurnedUp: {
        CardTurnedUpNotice n;
        return static_cast<int32_t>(ReadTurnUpNotice(r, &n)) + n.m_Card;
    }
    default: return length;
    }
}

// One round: the script from the deal to the next round's start, each expected request sent at
// once by a stand-in client.
void BM_ScriptedRoundReaders(benchmark::State& state)
{
    int64_t notes = 0;
    int32_t sink = 0;
    for (auto _ : state) {
        ScriptReplay replay(
            DrawnRound(),
            [&sink](int32_t code, const uint8_t* data, int32_t length) { sink += Read(code, data, length); }, true);
        replay.Start();
        while (!replay.Player().IsDone()) {
            const ScriptStep* step = replay.Player().CurrentStep();
            if (step && step->op == ScriptStep::Op::Expect) {
                std::vector<uint8_t> request;
                std::string error;
                ComposeScriptRequest(step->code, step->checks, &request, &error);
                replay.Request(step->code, step->wants != 0, request.data(), static_cast<int32_t>(request.size()),
                               nullptr);
            } else {
                replay.Advance(1);
            }
        }
        notes += replay.Notifications();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["notifications/s"] = benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsRate);
}

// The anchor: the same records copied once each, as the wire hands them over.
void BM_RoundRecordsCopied(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> records = RoundRecords();
    std::vector<uint8_t> buffer(8192);
    for (auto _ : state) {
        for (const std::vector<uint8_t>& r : records) {
            std::memcpy(buffer.data(), r.data(), r.size());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(BM_ScriptedRoundReaders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundRecordsCopied)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(argc, argv,
                            {{"BM_ScriptedRoundReaders", "BM_RoundRecordsCopied", 1000.0,
                              "a scripted round through the readers / its records copied"}});
}
