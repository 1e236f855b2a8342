#pragma once
// A temporary installation with a block heap arena and an empty lump table, so that tests can
// write level lumps and load them through the lump manager.
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "script/script_threads.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class LevelLumpTest : public ::testing::Test {
protected:
    static constexpr int32_t kArenaBytes = 4 << 20;
    void SetUp() override {
        install = std::make_unique<testsupport::TempInstall>();
        resetEngineHooks();
        storage = static_cast<uint8_t*>(std::aligned_alloc(64, kArenaBytes));
        initBlockHeap(storage, kArenaBytes);
        loadedLumps = LoadedLumpTable{};
        lumpGeneration = 0;
        resetDiscReader();
    }
    void TearDown() override {
        bindLevelScript(nullptr, 0);
        resetDiscReader();
        loadedLumps = LoadedLumpTable{};
        blockHeap = BlockHeap{};
        std::free(storage);
        install.reset();
    }
    // Writes res/<name> and loads it.
    uint8_t* loadLump(const std::string& name, const testsupport::LumpBuilder& lump) {
        install->writeInstall("res/" + name, lump.build());
        return requireLump(name.c_str());
    }

    std::unique_ptr<testsupport::TempInstall> install;
    uint8_t* storage = nullptr;
};
