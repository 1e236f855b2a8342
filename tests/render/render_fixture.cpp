/*
 * RingTest gives each test a collecting device and a 1 MiB block-heap arena of its own, restoring
 * the global heap afterwards. Its helpers decode the collected commands into render-state pairs
 * and scissor rectangles.
 */
#include "tests/render/render_fixture.h"

#include "render/draw_list.h"

#include <cstring>

namespace rendertest {

void RingTest::SetUp() {
    device = std::make_unique<testsupport::CollectingDevice>();
    savedHeap = blockHeap;
    // The zeroed arena becomes the block heap, and resetDrawList runs only after that.
    arena.assign(1u << 20, 0);
    initBlockHeap(arena.data(), int32_t(arena.size()));
    resetDrawList();
}

void RingTest::TearDown() {
    resetDrawList();
    blockHeap = savedHeap;
    device.reset();
}

std::vector<std::pair<uint32_t, uint32_t>> RingTest::renderStates() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetRenderState) continue;
        auto p = c.payload();
        const uint32_t s = p.word();
        // Each word() call consumes the next payload word. The state is read in its own statement
        // because the two calls in one argument list would run in unspecified order.
        out.emplace_back(s, p.word());
    }
    return out;
}

std::vector<std::array<int32_t, 4>> RingTest::scissors() const {
    std::vector<std::array<int32_t, 4>> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetScissor) continue;
        auto p = c.payload();
        const uint32_t mode = p.word();
        // Skips the second word.
        p.word();
        auto bytes = p.block();
        std::array<int32_t, 4> r{-1, -1, -1, -1};
        // Only mode 1 with at least 16 bytes copies the four values. Any other scissor command
        // stays all -1.
        if (mode == 1 && bytes.size() >= 16) std::memcpy(r.data(), bytes.data(), 16);
        out.push_back(r);
    }
    return out;
}

} // namespace rendertest
