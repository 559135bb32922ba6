// Engine core: message posting and delivery, and the tick over many running timed actions.
// Each benchmark reports the time of one operation (one message, one action step), beside a
// plain C++ anchor of the same work measured in the same run: a hash lookup of the target and a
// virtual call per message (through a deque for the queued case), and a loop over the actions'
// records calling each step procedure through its pointer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"

#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"

namespace {

uint32_t g_now = 0;
uint32_t BenchClock()
{
    return g_now;
}

class CountingObject : public EngineObject {
public:
    int32_t HandleMessage(EngineMessage*) override
    {
        ++count;
        return 1;
    }
    int64_t count = 0;
};

constexpr int64_t kMessages = 1000000;

// Posting to a control with mode 0: each message is delivered at once.
void BM_PostDeliverImmediate(benchmark::State& state)
{
    EngineCore core;
    auto* control = new CountingObject;
    core.RegisterObject(control);
    const int32_t id = control->GetControlId();
    for (auto _ : state) {
        for (int64_t i = 0; i < kMessages; ++i) core.PostMessage(id, 500, nullptr, 0);
    }
    benchmark::DoNotOptimize(control->count);
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["ns_per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PostDeliverImmediate)->Unit(benchmark::kMillisecond);

// Queueing a million messages, then draining the queue and delivering each to its target, as
// the system object does every frame.
void BM_PostQueuedThenDeliver(benchmark::State& state)
{
    EngineCore core;
    auto* control = new CountingObject;
    core.RegisterObject(control);
    const int32_t id = control->GetControlId();
    for (auto _ : state) {
        for (int64_t i = 0; i < kMessages; ++i) core.PostMessage(id, 500, nullptr, 1);
        for (EngineMessage m = core.PopMessage(); m.type != 0; m = core.PopMessage()) {
            core.PostMessageRecord(&m, 0);
        }
    }
    benchmark::DoNotOptimize(control->count);
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["ns_per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PostQueuedThenDeliver)->Unit(benchmark::kMillisecond);

int32_t NeverDone(GraphicItem*, ApplyRecord* record, EngineCore*, uint32_t)
{
    ++record->p[0];
    return 0;
}

// One tick over 10,000 running actions, every one of them due.
void BM_TickTenThousandActions(benchmark::State& state)
{
    constexpr int32_t kActions = 10000;
    EngineClockSource previous = SetEngineClockSource(BenchClock);
    g_now = 1000;
    ReadClockMs();
    EngineCore core;
    for (int32_t i = 0; i < kActions; ++i) {
        core.AddApplyFields(0, MakeApplyRecord(0, 0, nullptr, 0), NeverDone, 0, 0, 0, 2);
    }
    core.Tick();  // takes the requests in
    for (auto _ : state) {
        ++g_now;
        core.Tick();
    }
    SetEngineClockSource(previous);
    state.SetItemsProcessed(state.iterations() * kActions);
    state.counters["ns_per_action"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kActions),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TickTenThousandActions)->Unit(benchmark::kMicrosecond);

// The anchors.
void CountPerMessage(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["ns_per_message"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// The plain C++ target table: one object under an id the compiler cannot see.
struct PlainTargets {
    CountingObject control;
    std::unordered_map<int32_t, EngineObject*> objects{{7, &control}};
    int32_t id = 7;
    PlainTargets() { benchmark::DoNotOptimize(id); }
    void Deliver(EngineMessage* m)
    {
        auto it = objects.find(m->target);
        if (it != objects.end()) it->second->HandleMessage(m);
    }
};

void BM_AnchorLookupAndCall(benchmark::State& state)
{
    PlainTargets targets;
    for (auto _ : state) {
        for (int64_t i = 0; i < kMessages; ++i) {
            EngineMessage m{500, nullptr, targets.id};
            targets.Deliver(&m);
        }
    }
    benchmark::DoNotOptimize(targets.control.count);
    CountPerMessage(state);
}
BENCHMARK(BM_AnchorLookupAndCall)->Unit(benchmark::kMillisecond);

void BM_AnchorDequeThenCall(benchmark::State& state)
{
    PlainTargets targets;
    std::deque<EngineMessage> queue;
    for (auto _ : state) {
        for (int64_t i = 0; i < kMessages; ++i) queue.push_back(EngineMessage{500, nullptr, targets.id});
        while (!queue.empty()) {
            EngineMessage m = queue.front();
            queue.pop_front();
            targets.Deliver(&m);
        }
    }
    benchmark::DoNotOptimize(targets.control.count);
    CountPerMessage(state);
}
BENCHMARK(BM_AnchorDequeThenCall)->Unit(benchmark::kMillisecond);

void BM_AnchorStepRecords(benchmark::State& state)
{
    constexpr int32_t kActions = 10000;
    struct Entry {
        ApplyStepProc step;
        ApplyRecord record;
    };
    std::vector<Entry> entries(kActions);
    for (Entry& e : entries) {
        e.step = NeverDone;
        e.record = MakeApplyRecord(2, 0, nullptr, 0);
    }
    uint32_t now = 1000;
    for (auto _ : state) {
        ++now;
        for (Entry& e : entries) {
            if (now < e.record.lastStep + e.record.interval) continue;
            e.record.lastStep = now;
            if (e.step(nullptr, &e.record, nullptr, now)) e.step = nullptr;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActions);
    state.counters["ns_per_action"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kActions),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_AnchorStepRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(argc, argv,
                            {{"BM_PostDeliverImmediate", "BM_AnchorLookupAndCall", 0,
                              "a million messages delivered at once / lookup + call"},
                             {"BM_PostQueuedThenDeliver", "BM_AnchorDequeThenCall", 0,
                              "a million messages queued, then delivered / deque + call"},
                             {"BM_TickTenThousandActions", "BM_AnchorStepRecords", 0,
                              "tick over 10,000 due actions / loop over their records"}});
}
