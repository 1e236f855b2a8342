#pragma once
// The level's objects written into an object block as the save system writes them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Every saved object's record in a block of `capacity` bytes, the record budget 256 under it;
// the block cut to what was written, empty when the write failed. Objects loaded from the
// block read their parameters from it: keep it while they live.
std::vector<uint8_t> savedObjectBlock(size_t capacity = 1 << 16);

} // namespace testsupport
