/*
 * Saves the level's objects into a zeroed block with the record budget set 256 bytes below its
 * size, then trims the block to the bytes written.
 */
#include "tests/support/testing/saved_objects.h"

#include "objects/object_block.h"

namespace testsupport {

std::vector<uint8_t> savedObjectBlock(size_t capacity) {
    std::vector<uint8_t> block(capacity, 0);
    recordBudget = int32_t(block.size()) - 256;
    const int written = saveObjectBlock(block.data(), int32_t(block.size()));
    block.resize(written > 0 ? size_t(written) : 0);
    return block;
}

} // namespace testsupport
