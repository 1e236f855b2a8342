// Assembles a small installation folder from the format builders.
#include "tests/support/registry.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample-data <installation folder>\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (auto& step : testsupport::sampleSteps()) {
        step.write(out);
        std::printf("sample-data: %s\n", step.name);
    }
    return 0;
}
