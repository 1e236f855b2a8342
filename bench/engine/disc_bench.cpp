// readDiscAsync + pollDisc of a 4 MiB file against open/read/close of the same file: the
// disc reader's time over read()'s. Goal: at most 1.25 (the path mapping and the event around
// the same read).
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

// 4 << 20 is 4,194,304 bytes, so each side reads 4 MiB per iteration.
constexpr size_t kFileSize = 4 << 20;

// Builds a unique folder under /tmp holding res/big.bin and makes it the working folder, so the
// plain side's relative "res/big.bin" opens the same file that the disc reader is given.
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

void BM_ReadDiscAsyncVsRead(benchmark::State& state) {
    TempData data;
    // The buffer is one kDiscSectorSize larger than the file; the plain read fills only the first
    // kFileSize bytes.
    std::vector<uint8_t> buffer(kFileSize + kDiscSectorSize);
    double disc = 0, plain = 0;
    for (auto _ : state) {
        disc += benchSeconds([&] {
            uint8_t done = 0;
            // The reader sets done to nonzero when the read completes, so the timing spans the
            // request and every poll until then.
            readDiscAsync("big.bin", buffer.data(), &done, 0, 0);
            while (!done) pollDisc(1);
        });
        plain += benchSeconds([&] {
            int fd = ::open("res/big.bin", O_RDONLY);
            size_t got = 0;
            // read() may return fewer bytes than asked, so this loops until the whole file is in;
            // an error or early end stops it.
            while (got < kFileSize) {
                ssize_t n = ::read(fd, buffer.data() + got, kFileSize - got);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            ::close(fd);
        });
    }
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "discRead", disc, "read",
                plain, 1.25);
    // Counts one file per iteration, although both sides read it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_ReadDiscAsyncVsRead);

} // namespace
