// KOT::File::read against raw read(2): a 64 MiB file in 64 KiB steps, both in the same run.
#include "bench/support/bench_timing.h"
#include "port/file/file.h"
#include "port/userfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 64 << 20 is 67,108,864 bytes. It is an exact multiple of kStep, so the fill loop writes exactly
// 1,024 blocks and a full pass reads exactly this many bytes.
constexpr uint32_t kFileSize = 64u << 20;
constexpr uint32_t kStep = 64u << 10;
constexpr const char* kName = "file_bench.bin";

// One scratch per-user folder holding the file, made on first use and removed at exit.
struct Scratch {
    Scratch() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // buffer; std::string::data() gives one.
        std::string tmpl = (fs::temp_directory_path() / "krux-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        folder = tmpl;
        // This runs before any filePass, which opens the file by its bare name kName without the
        // folder.
        setUserFolder(folder.c_str());
        std::vector<char> block(kStep);
        // The block holds a repeating byte pattern: for i = 9, 9 * 31 = 279 is stored as 23 in the
        // char's low 8 bits.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31);
        FILE* f = std::fopen((folder / kName).c_str(), "wb");
        if (!f) std::abort();
        for (uint32_t done = 0; done < kFileSize; done += kStep)
            std::fwrite(block.data(), 1, kStep, f);
        std::fclose(f);
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, so a removal error cannot
        // escape the destructor at exit.
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

Scratch& scratch() {
    // A function-local static is built on the first call and destroyed at program exit, so every
    // benchmark shares one file and one folder.
    static Scratch s;
    return s;
}

uint64_t rawPass(const std::string& path, std::vector<char>& buffer) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t total = 0;
    ssize_t n;
    // read(2) returns 0 at end of file and -1 on error; either one ends the loop.
    while ((n = ::read(fd, buffer.data(), kStep)) > 0)
        total += uint64_t(n);
    ::close(fd);
    return total;
}

uint64_t filePass(std::vector<char>& buffer) {
    KOT::File file;
    if (!file.open(kName, KOT::kFileRead)) return 0;
    uint64_t total = 0;
    uint32_t n;
    // Both 0 and 0xFFFFFFFF end the loop, and only counts strictly between them are added.
    while ((n = file.read(buffer.data(), kStep)) != 0 && n != 0xFFFFFFFFu)
        total += n;
    file.close();
    return total;
}

void BM_RawRead(benchmark::State& state) {
    // Calling scratch() here builds the file before the timed loop, so its creation is not
    // measured.
    const std::string path = (scratch().folder / kName).string();
    std::vector<char> buffer(kStep);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawPass(path, buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

void BM_FileRead(benchmark::State& state) {
    scratch();
    std::vector<char> buffer(kStep);
    for (auto _ : state) {
        // Any total other than 64 MiB stops the run, including the 0 that filePass returns when
        // open fails.
        if (filePass(buffer) != kFileSize) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

// Both passes alternate in one loop so the ratio compares the same cache and disk state:
// KOT::File::read's time over read(2)'s. Goal: at most 1.1.
void BM_FileReadVsRaw(benchmark::State& state) {
    const std::string path = (scratch().folder / kName).string();
    std::vector<char> buffer(kStep);
    std::chrono::duration<double> raw{0}, file{0};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rawPass(path, buffer));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(filePass(buffer));
        auto t2 = std::chrono::steady_clock::now();
        raw += t1 - t0;
        file += t2 - t1;
    }
    reportRatio(state, double(state.iterations()), PerUnit::Milliseconds, "fileRead", file.count(),
                "read", raw.count(), 1.1);
}

} // namespace

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReadVsRaw)->Unit(benchmark::kMillisecond);
