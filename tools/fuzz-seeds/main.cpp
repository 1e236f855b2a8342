// Writes each fuzz target's seeds into <out>/<target>/ from the format builders.
#include "tests/support/files.h"
#include "tests/support/registry.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Writes each seed as a file named after the seed inside one folder, created at construction, and
// counts the seeds for the summary line.
class FolderSink : public testsupport::SeedSink {
public:
    explicit FolderSink(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }
    void add(const std::string& name, const std::vector<uint8_t>& bytes) override {
        testsupport::writeFile(dir_ / name, bytes);
        ++count;
    }
    size_t count = 0;

private:
    fs::path dir_;
};
} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder, is accepted; any other count prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds <output folder>\n");
        return 2;
    }
    for (auto& w : testsupport::seedWriters()) {
        FolderSink sink(fs::path(argv[1]) / w.target);
        w.write(sink);
        std::printf("%s: %zu seeds\n", w.target, sink.count);
    }
    return 0;
}
