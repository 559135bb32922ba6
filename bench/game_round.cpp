// A scripted round replayed natively: the drawn round played by the table scene on the headless
// engine with the shipped skin (the deal, 打牌, a card played, the stock turned up, the settlement
// box, the next round's start), the user's choices posted as the controls post them, each frame
// drawn; reported per round with the notifications handled per second and the frames a round
// takes, next to one frame of the same table drawn whole as the anchor. Beside it the same round's
// notifications at full speed (no waits) through the client's readers alone, next to a plain copy
// of the records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/core/engine_clock.h"
#include "engine/core/engine_core.h"
#include "engine/render/screen_device.h"
#include "engine/util/paths.h"
#include "game/gamenotices.h"
#include "game/scene/sceneevents.h"
#include "rules/cardmodel.h"
#include "testbed/gamescript/replay.h"
#include "testbed/scenehost/round_driver.h"
#include "testbed/scenehost/scene_testbed.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

uint32_t g_now = 1000;
uint32_t Clock()
{
    return g_now;
}

// The table as the application hosts it, with the drawn round's script ready to play.
struct RoundTable {
    scenetest::TestSceneApp app;
    std::unique_ptr<CCardGameScene> scene;
    HeadlessTarget window;
    scenetest::RoundDriver driver;

    RoundTable() : scene(std::make_unique<CCardGameScene>()), driver(app, g_now)
    {
        SetEngineClockSource(Clock);
        InstallBigCardModel();
        app.exeDir = GetModuleFolder();
        std::string error;
        if (!driver.Load(std::string(DOVI_GAME_CASES) + "/drawn.round", &error))
            std::fprintf(stderr, "drawn.round: %s\n", error.c_str());
        scene->SetApp(&app);
        scene->CanAttach();
        scene->InitGameSet();
        scene->CustomizeGameSet();
        scene->InitSystem();
        window.Allocate(kW, kH);
        scene->InitScreen(&window, kW, kH);
        scene->LoadCursors();
        scene->LoadResources();
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->OnLayout();
    }
    ~RoundTable() { scene->CleanupSystem(); }

    void Post(int32_t type, void* data = nullptr) { scene->GetCore()->PostSystemMessage(type, data); }
    // The round as the user plays it; false when the script did not run its course.
    bool Play()
    {
        driver.Begin(scene.get());
        if (!driver.RunToMark("dealt")) return false;
        driver.Advance(600);
        Post(kEvDiscardChoice);
        if (!driver.RunToMark("opened")) return false;
        driver.Advance(300);
        if (CCardSprite* card = driver.OwnCard(44)) Post(kEvDiscardCard, card);
        if (!driver.RunToMark("settled", 40000)) return false;
        driver.Advance(1500);
        Post(kEvSettlementContinue);
        return driver.RunUntilDone() && driver.Replay().Player().Failures() == 0;
    }
};

// One whole round per iteration (the table is made afresh outside the measured time).
void BM_ScriptedRoundScene(benchmark::State& state)
{
    int64_t notes = 0, frames = 0, rounds = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<RoundTable>();
        state.ResumeTiming();
        ok = table->Play() && ok;
        state.PauseTiming();
        notes += table->driver.Replay().Notifications();
        frames += table->driver.frames;
        ++rounds;
        table.reset();
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("the drawn round did not run its course");
    state.counters["notifications/s"] = benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsRate);
    state.counters["frames/round"] = rounds ? static_cast<double>(frames) / static_cast<double>(rounds) : 0.0;
}
BENCHMARK(BM_ScriptedRoundScene)->Unit(benchmark::kMillisecond);

// The anchor: one frame tick of the same table drawn whole (the raw frame time).
void BM_WholeTableFrame(benchmark::State& state)
{
    static RoundTable table;
    for (auto _ : state) {
        table.scene->InvalidateScreen();
        g_now += 30;
        table.scene->RunFrameTick();
        benchmark::DoNotOptimize(table.window.bits.data());
    }
}
BENCHMARK(BM_WholeTableFrame)->Unit(benchmark::kMicrosecond);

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
                            {{"BM_ScriptedRoundScene", "BM_WholeTableFrame", 2000.0,
                              "a drawn round played by the scene (~600 frames) / one whole frame"},
                             {"BM_ScriptedRoundReaders", "BM_RoundRecordsCopied", 1000.0,
                              "a scripted round through the readers / its records copied"}});
}
