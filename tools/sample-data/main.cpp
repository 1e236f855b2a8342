// Assembles a small installation folder from the format builders.
#include "tests/support/registry.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
    // An option is never taken for a folder: "--help" once wrote a whole installation there.
    const bool help = argc == 2 && std::string_view(argv[1]) == "--help";
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(help ? stdout : stderr, "usage: sample-data <installation folder>\n");
        return help ? 0 : 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (auto& step : testsupport::sampleSteps()) {
        step.write(out);
        std::printf("sample-data: %s\n", step.name);
    }
    return 0;
}
