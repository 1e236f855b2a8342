// Runs a fuzz target over files or folders of seeds (used when libFuzzer is not linked).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static bool runOne(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // Copy into an exact-size heap block so ASan catches reads past the input.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    return true;
}

int main(int argc, char** argv) {
    size_t ran = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path p = argv[i];
        if (fs::is_directory(p)) {
            for (auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && runOne(e.path())) ++ran;
        } else if (runOne(p)) {
            ++ran;
        }
    }
    std::printf("replayed %zu inputs\n", ran);
    return ran ? 0 : 1; // no seeds means the seed writer is broken
}
