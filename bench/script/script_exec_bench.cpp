// The interpreter against native C++ on the same counting loop: CONST, ADD, load of the limit,
// compare and jump. Reports million script operations per second and the native/script ratio.
#include "script/script_runtime.h"
#include "tests/support/script_assembler.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

template <class F> double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptCountingLoop(benchmark::State& state) {
    Script script;
    double scriptTime = 0, nativeTime = 0;
    for (auto _ : state) {
        scriptTime += seconds([&] { benchmark::DoNotOptimize(script.run(kIterations)); });
        nativeTime += seconds([&] { benchmark::DoNotOptimize(nativeCount(kIterations)); });
    }
    const double ops = double(state.iterations()) * kIterations * kOpsPerIteration;
    state.counters["script_Mops"] = scriptTime > 0 ? ops / scriptTime / 1e6 : 0;
    state.counters["native_Mops"] = nativeTime > 0 ? ops / nativeTime / 1e6 : 0;
    state.counters["native_over_script"] = scriptTime > 0 ? scriptTime / nativeTime : 0;
    state.SetItemsProcessed(int64_t(ops));
}

BENCHMARK(BM_ScriptCountingLoop);

} // namespace
