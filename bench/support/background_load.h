#pragma once
// Threads spinning on arithmetic until the object goes: the load a benchmark runs beside its
// work when it measures under load (named in its output by the thread count).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class BackgroundLoad {
public:
    explicit BackgroundLoad(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            spinners_.emplace_back([this] {
                uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 4096; ++k)
                        x = x * 6364136223846793005ull + 1442695040888963407ull;
                    benchmark::DoNotOptimize(x);
                }
            });
    }
    ~BackgroundLoad() {
        stop_.store(true);
        for (std::thread& t : spinners_) t.join();
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;
    size_t threads() const { return spinners_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};
