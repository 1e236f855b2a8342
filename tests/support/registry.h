#pragma once
// Static registration of fuzz seed writers and sample-data steps, so each format adds its
// own file without touching a central list.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Collects the seeds of one fuzz target.
class SeedSink {
public:
    virtual ~SeedSink() = default;
    virtual void add(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
};

struct SeedWriter {
    const char* target; // the fuzz target's name: fuzz/<target>.cpp
    void (*write)(SeedSink& sink);
};

struct SampleStep {
    const char* name;
    // Writes into the installation folder.
    void (*write)(const std::filesystem::path& installFolder);
};

std::vector<SeedWriter>& seedWriters();
std::vector<SampleStep>& sampleSteps();

struct RegisterSeeds {
    RegisterSeeds(const char* target, void (*fn)(SeedSink&)) { seedWriters().push_back({target, fn}); }
};
struct RegisterSample {
    RegisterSample(const char* name, void (*fn)(const std::filesystem::path&)) {
        sampleSteps().push_back({name, fn});
    }
};

} // namespace testsupport

#define KRUX_CONCAT_INNER(a, b) a##b
#define KRUX_CONCAT(a, b) KRUX_CONCAT_INNER(a, b)

// KRUX_FUZZ_SEEDS(target) { sink.add("name", bytes); }
#define KRUX_FUZZ_SEEDS(target)                                                              \
    static void KRUX_CONCAT(seeds_, target)(::testsupport::SeedSink & sink);                 \
    static ::testsupport::RegisterSeeds KRUX_CONCAT(seedsReg_, target)(                      \
        #target, &KRUX_CONCAT(seeds_, target));                                              \
    static void KRUX_CONCAT(seeds_, target)(::testsupport::SeedSink & sink)

// KRUX_SAMPLE_DATA(step) { write files under installFolder }
#define KRUX_SAMPLE_DATA(step)                                                               \
    static void KRUX_CONCAT(sample_, step)(const std::filesystem::path& installFolder);      \
    static ::testsupport::RegisterSample KRUX_CONCAT(sampleReg_, step)(                      \
        #step, &KRUX_CONCAT(sample_, step));                                                 \
    static void KRUX_CONCAT(sample_, step)(const std::filesystem::path& installFolder)
