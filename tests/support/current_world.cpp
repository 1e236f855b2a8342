/*
 * Loads a built world into a private byte copy, fixes that copy up in place, and publishes it as
 * currentWorld only once worldFixedUp accepts it.
 */
#include "tests/support/current_world.h"

#include "world/world_block.h"

namespace testsupport {

bool CurrentWorld::load(const WorldBuilder& builder) {
    unload();
    built = builder.build();
    bytes = built.bytes;
    fixUpWorld(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!worldFixedUp(bytes.data())) return false;
    currentWorld = bytes.data();
    return true;
}

void CurrentWorld::unload() {
    if (!bytes.empty()) releaseWorld(bytes.data());
    bytes.clear();
    currentWorld = nullptr;
}

} // namespace testsupport
