#pragma once
// A temporary installation with a block heap arena and an empty lump table, so that a test
// can write lumps under "res/" and load them through the lump manager. The destructor puts
// the lump table, disc reader and block heap back to rest before the folder goes.
#include "tests/support/testing/temp_install.h"

#include <cstdint>
#include <string>

namespace testsupport {

class LumpBuilder;

class LumpInstall : public TempInstall {
public:
    // generation: the lump generation the test starts at. By default a new one, past every
    // generation so far: an entry reference cached by an earlier test (into an arena freed
    // since) never looks fresh.
    static constexpr int32_t kNewGeneration = INT32_MIN;
    explicit LumpInstall(int32_t arenaBytes = 4 << 20, int32_t generation = kNewGeneration);
    ~LumpInstall();

    // Writes res/<name>.
    void writeLump(const std::string& name, const LumpBuilder& lump) const;

    uint8_t* arena() const { return arena_; }

private:
    uint8_t* arena_ = nullptr;
};

} // namespace testsupport
