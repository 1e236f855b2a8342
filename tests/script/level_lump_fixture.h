#pragma once
// A temporary installation with a block heap arena and an empty lump table, so that tests can
// write level lumps and load them through the lump manager.
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "script/script_threads.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class LevelLumpTest : public ::testing::Test {
protected:
    static constexpr int32_t kArenaBytes = 4 << 20;
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes);
        resetEngineHooks();
    }
    void TearDown() override {
        bindLevelScript(nullptr, 0);
        install.reset();
    }
    // Writes res/<name> and loads it.
    uint8_t* loadLump(const std::string& name, const testsupport::LumpBuilder& lump) {
        install->writeLump(name, lump);
        return requireLump(name.c_str());
    }

    std::unique_ptr<testsupport::LumpInstall> install;
};
