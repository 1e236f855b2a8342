#pragma once
// A temporary installation, a block heap arena, recording engine hooks and empty engine
// tables for the lump, text and disc tests.
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "tests/support/testing/assert_recorder.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumptest {

// Every hook call, as "hook:name-or-size".
struct HookLog {
    std::vector<std::string> calls;
    int diskErrorScreens = 0;
    int endlessWaits = 0;
    int32_t soundLeft = 0x200000;
    int32_t keepModelBytes = 0;
    int32_t keepSampleBytes = 0; // 0 keeps the whole sample
    int32_t keepWorldBytes = 0;
    std::vector<uint8_t*> textures;
    // The memory given back, as the sound layer hears of it.
    std::vector<std::pair<const uint8_t*, size_t>> soundRangesForgotten;

    size_t count(const std::string& prefix) const;
};

extern HookLog* hookLog;

class LumpTest : public ::testing::Test {
protected:
    static constexpr int32_t kArenaBytes = 8 << 20;
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the installation's res/ folder.
    void writeRes(const std::string& name, const std::vector<uint8_t>& bytes);
    // Read-error reports of either kind.
    int readErrors() const { return log.diskErrorScreens + log.endlessWaits; }

    std::unique_ptr<testsupport::TempInstall> install;
    testsupport::AssertRecorder asserts;
    HookLog log;
    uint8_t* storage = nullptr;
};

// The block payload's bytes as a vector.
std::vector<uint8_t> bytesAt(const uint8_t* p, size_t n);
// A recognisable pattern of n bytes.
std::vector<uint8_t> pattern(size_t n, uint8_t seed);
// A 56-byte texture header with flag word `flags`, then `extra` pattern bytes.
std::vector<uint8_t> texture(size_t extra, uint16_t flags = 0);

} // namespace lumptest
