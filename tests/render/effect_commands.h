#pragma once
// The command log of the effect drawing (particles, trails, glow sprites, effect lines,
// decals) on a device that only collects commands: begun primitives with the vertices given
// inside them, point draws, render states.
#include "gfx/command_opcode.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rendertest {

struct LoggedVertex {
    std::array<float, 4> colour;   // register 2
    std::array<float, 4> uv;       // register 1
    std::array<float, 4> position; // register 0
};

struct LoggedPrimitive {
    uint32_t type;
    std::vector<LoggedVertex> vertices;
};

struct PointDraw {
    uint32_t first, count;
};

class EffectLog {
public:
    explicit EffectLog(testsupport::TestDevice& device) : device_(device) { mark(); }
    // Later reads start at the commands written from here on.
    void mark();
    std::vector<testsupport::DecodedCommand> commands() const;
    std::vector<LoggedPrimitive> primitives() const;
    std::vector<PointDraw> pointDraws() const;
    // The values written for one render state, in order.
    std::vector<uint32_t> renderStates(uint32_t state) const;
    // The device objects bound to a stage, in order.
    std::vector<const void*> stageTextures(uint32_t stage) const;
    size_t count(uint32_t opcode) const;

private:
    testsupport::TestDevice& device_;
    uint32_t* from_ = nullptr;
};

} // namespace rendertest
