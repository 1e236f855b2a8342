#pragma once
// A builder world fixed up and installed as currentWorld for the length of a test.
#include "tests/support/current_world.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <vector>

// load fixes the builder's world up and makes it current (false when the fix-up refused it).
class BuiltWorldTest : public ::testing::Test, protected testsupport::CurrentWorld {
protected:
    void TearDown() override { unload(); }
    uint8_t* tile(int i) { return world::tileAt(bytes.data(), i); }
    uint8_t* object(int i) { return world::objectAt(bytes.data(), i); }
};
