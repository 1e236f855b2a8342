// The interpreter against native C++ on the same counting loop: one script increment (CONST,
// ADD, load of the limit, compare and jump: four operations) against one native increment
// (add, compare with the limit, jump).
// Reports the time per increment of each and script_vs_native. Goal: at most 60 (a switch
// dispatch per operation against a few native instructions).
#include "bench/support/bench_timing.h"
#include "script/script_runtime.h"
#include "tests/support/script_assembler.h"

#include <benchmark/benchmark.h>


namespace {

constexpr int32_t kIterations = 100000;
constexpr int kOpsPerIteration = 4;  // CONST.alt, ADD, LOAD.S.alt, JSLESS

const char* const kCountingLoop = R"(
    public count
    PROC
    ZERO.pri
    loop:
    CONST.alt 1
    ADD
    LOAD.S.alt 12
    JSLESS loop
    RETN
)";

struct Script {
    testsupport::AssembledScript assembled = testsupport::assembleScript(kCountingLoop);
    ScriptRuntime* record() { return reinterpret_cast<ScriptRuntime*>(assembled.entry.data()); }
    Script() {
        scriptInit(record(), assembled.entry.data() + kScriptRecordSize,
                   assembled.entry.size() - kScriptRecordSize);
    }
    ~Script() { scriptReleaseHandles(record()); }
    int32_t run(int32_t n) {
        int32_t result = 0;
        scriptExec(record(), &result, 0, 1, &n);
        return result;
    }
};

int32_t nativeCount(int32_t n) {
    int32_t i = 0;
    while (i < n) {
        i += 1;
        benchmark::DoNotOptimize(i);
    }
    return i;
}

void BM_ScriptCountingLoopVsNative(benchmark::State& state) {
    Script script;
    double scriptTime = 0, nativeTime = 0;
    for (auto _ : state) {
        scriptTime += benchSeconds([&] { benchmark::DoNotOptimize(script.run(kIterations)); });
        nativeTime += benchSeconds([&] { benchmark::DoNotOptimize(nativeCount(kIterations)); });
    }
    const double increments = double(state.iterations()) * kIterations;
    state.counters["script_Mops"] = scriptTime > 0 ? increments * kOpsPerIteration / scriptTime / 1e6 : 0;
    reportRatio(state, increments, PerUnit::Nanoseconds, "script", scriptTime, "native", nativeTime,
                60.0);
}

BENCHMARK(BM_ScriptCountingLoopVsNative);

} // namespace
