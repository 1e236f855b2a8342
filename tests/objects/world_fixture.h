#pragma once
// A builder world fixed up and installed as currentWorld for the length of a test.
#include "objects/world/world_block.h"
#include "tests/support/world_builder.h"

#include <gtest/gtest.h>

#include <vector>

class BuiltWorldTest : public ::testing::Test {
protected:
    void TearDown() override { unload(); }
    // Fixes the builder's world up and makes it current; false when the fix-up refused it.
    bool load(const testsupport::WorldBuilder& builder) {
        unload();
        built = builder.build();
        bytes = built.bytes;
        fixUpWorld(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!worldFixedUp(bytes.data())) return false;
        currentWorld = bytes.data();
        return true;
    }
    void unload() {
        if (!bytes.empty()) releaseWorld(bytes.data());
        bytes.clear();
        currentWorld = nullptr;
    }
    uint8_t* tile(int i) { return world::tileAt(bytes.data(), i); }
    uint8_t* object(int i) { return world::objectAt(bytes.data(), i); }

    testsupport::BuiltWorld built;
    std::vector<uint8_t> bytes;
};
