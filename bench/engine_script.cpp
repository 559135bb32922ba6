// The script interpreter on a loop-heavy script (a for loop summing its counter), next to the same
// loop in plain C++ in the same run: loop_iterations_per_s of the two shows the interpreter's
// overhead; statements_per_s is the interpreter's own rate (twelve canonical statements an
// iteration). Translation of the script is measured apart.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/script/script_system.h"

namespace {

constexpr int32_t kIterations = 20000;

const char* kSource = "脚本开始 sum(n);\r\n"
                      "s = 0;\r\n"
                      "从(i = 0; i < n; i = i + 1){ s = s + i; }\r\n"
                      "传出 s;\r\n"
                      "返回;\r\n"
                      "脚本结束;\r\n";

// The statements one run executes, counted by stepping a copy of the template.
int64_t CountStatements(const ScriptSystem& scripts)
{
    ScriptProgram run(*scripts.FindTemplate("sum"));
    run.ParseValueList(std::to_string(kIterations));
    int64_t steps = 0;
    while (run.Step() == kScriptNext) ++steps;
    return steps + 1;
}

void BM_ScriptLoop(benchmark::State& state)
{
    ScriptSystem scripts;
    if (scripts.LoadScriptText(ScriptValue::Text(kSource)) != 1) {
        state.SkipWithError("the script did not load");
        return;
    }
    scripts.SetStepBudget(INT32_MAX);
    const int64_t statements = CountStatements(scripts);
    const std::string argument = std::to_string(kIterations);
    for (auto _ : state) {
        scripts.RefillStepBudget();
        if (scripts.StartScript("sum", argument) != kScriptEnd) {
            state.SkipWithError("the script failed");
            return;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["loop_iterations_per_s"] = benchmark::Counter(runs * kIterations, benchmark::Counter::kIsRate);
    state.counters["statements_per_s"] =
        benchmark::Counter(runs * static_cast<double>(statements), benchmark::Counter::kIsRate);
    state.counters["statements_per_iteration"] = static_cast<double>(statements) / kIterations;
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

// The anchor: the same loop compiled, its sum kept from being folded away.
void BM_PlainLoop(benchmark::State& state)
{
    for (auto _ : state) {
        int32_t s = 0;
        for (int32_t i = 0; i < kIterations; i = i + 1) {
            s = static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(i));
            benchmark::DoNotOptimize(s);
        }
        benchmark::DoNotOptimize(s);
    }
    state.counters["loop_iterations_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kIterations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_Translate(benchmark::State& state)
{
    ScriptSystem scripts;
    const ScriptValue source = ScriptValue::Text(kSource);
    for (auto _ : state) benchmark::DoNotOptimize(scripts.Translate(source));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.GetText().size()));
}
BENCHMARK(BM_Translate)->Unit(benchmark::kMicrosecond);

}  // namespace
