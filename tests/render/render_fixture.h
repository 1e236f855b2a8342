#pragma once
// A device whose ring collects commands without a render thread, and a block-heap arena of
// the test's own, for the draw list and the 2D drawing.
#include "engine/block_heap.h"
#include "gfx/command_opcode.h"
#include "gfx/gl_device.h"
#include "tests/support/collecting_device.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace rendertest {

using Vertex = testsupport::ImmediateVertex;

class RingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<testsupport::DecodedCommand> commands() const { return device->commands(); }
    std::vector<uint32_t> opcodes() const { return device->opcodes(); }
    std::vector<Vertex> vertices() const { return device->vertices(); }
    // Payload words of every render-state command as (state, value) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> renderStates() const;
    // The rectangles of the scissor commands (mode 1) in order; mode 0 gives all -1.
    std::vector<std::array<int32_t, 4>> scissors() const;
    void clearCommands() { device->clear(); }

    std::unique_ptr<testsupport::CollectingDevice> device;
    std::vector<uint8_t> arena;
    BlockHeap savedHeap{};
};

} // namespace rendertest
