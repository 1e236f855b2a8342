#pragma once
// A builder world fixed up and made currentWorld while it is loaded; unload (or the
// destructor) releases it and clears currentWorld.
#include "tests/support/world_builder.h"

#include <cstdint>
#include <vector>

namespace testsupport {

class CurrentWorld {
public:
    CurrentWorld() = default;
    ~CurrentWorld() { unload(); }
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;

    // Unloads the previous world first. False when the fix-up refused the block; then nothing
    // is current (the refused block stays in bytes until unloaded).
    bool load(const WorldBuilder& builder);
    void unload();

    BuiltWorld built;           // as built, with its layout
    std::vector<uint8_t> bytes; // the fixed-up copy currentWorld points at
};

} // namespace testsupport
