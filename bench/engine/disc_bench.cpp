// readDiscAsync + pollDisc of a 4 MiB file against open/read/close of the same file; "ratio"
// is the disc reader's time over read()'s.
#include "bench/support/bench_timing.h"
#include "engine/disc/disc_reader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 4 << 20;

struct TempData {
    TempData() {
        char pattern[] = "/tmp/krux-disc-bench-XXXXXX";
        root = mkdtemp(pattern);
        old = fs::current_path();
        fs::create_directories(root / "res");
        std::vector<char> bytes(kFileSize, 'x');
        std::ofstream(root / "res" / "big.bin", std::ios::binary).write(bytes.data(), bytes.size());
        fs::current_path(root);
    }
    ~TempData() {
        resetDiscReader();
        fs::current_path(old);
        fs::remove_all(root);
    }
    fs::path root, old;
};

void BM_ReadDiscAsyncOverRead(benchmark::State& state) {
    TempData data;
    std::vector<uint8_t> buffer(kFileSize + kDiscSectorSize);
    double disc = 0, plain = 0;
    for (auto _ : state) {
        disc += benchSeconds([&] {
            uint8_t done = 0;
            readDiscAsync("big.bin", buffer.data(), &done, 0, 0);
            while (!done) pollDisc(1);
        });
        plain += benchSeconds([&] {
            int fd = ::open("res/big.bin", O_RDONLY);
            size_t got = 0;
            while (got < kFileSize) {
                ssize_t n = ::read(fd, buffer.data() + got, kFileSize - got);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            ::close(fd);
        });
    }
    state.counters["disc_us"] = disc * 1e6 / static_cast<double>(state.iterations());
    state.counters["read_us"] = plain * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plain > 0 ? disc / plain : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_ReadDiscAsyncOverRead);

} // namespace
