#include "tests/render/render_fixture.h"

#include "render/draw_list.h"

#include <cstring>

namespace rendertest {

void RingTest::SetUp() {
    device = std::make_unique<GlDevice>();
    setupCommandRing(device->ring, 4u << 20);
    device->ring.freeReader = true;
    gDevice = device.get();
    savedHeap = blockHeap;
    arena.assign(1u << 20, 0);
    initBlockHeap(arena.data(), int32_t(arena.size()));
    resetDrawList();
}

void RingTest::TearDown() {
    resetDrawList();
    blockHeap = savedHeap;
    gDevice = nullptr;
    releaseCommandRing(device->ring);
    device.reset();
}

std::vector<testsupport::DecodedCommand> RingTest::commands() const {
    return testsupport::decodeCommands(device->ring, device->ring.ringStart,
                                       device->ring.writePos.load());
}

std::vector<uint32_t> RingTest::opcodes() const {
    std::vector<uint32_t> out;
    for (auto& c : commands()) out.push_back(c.opcode);
    return out;
}

std::vector<Vertex> RingTest::vertices() const {
    std::vector<Vertex> out;
    float u = 0, v = 0;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetVertexData) continue;
        auto p = c.payload();
        const uint32_t reg = p.word();
        float f[4];
        for (float& x : f) x = p.f32();
        if (reg == 1) {
            u = f[0];
            v = f[1];
        } else if (reg == 0) {
            out.push_back({u, v, f[0], f[1], f[2], f[3]});
        }
    }
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> RingTest::renderStates() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetRenderState) continue;
        auto p = c.payload();
        const uint32_t s = p.word();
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
        p.word();
        auto bytes = p.block();
        std::array<int32_t, 4> r{-1, -1, -1, -1};
        if (mode == 1 && bytes.size() >= 16) std::memcpy(r.data(), bytes.data(), 16);
        out.push_back(r);
    }
    return out;
}

void RingTest::clearCommands() {
    device->ring.writeCursor = device->ring.ringStart;
    device->ring.writePos.store(device->ring.ringStart);
    device->ring.readCursor = device->ring.ringStart;
}

} // namespace rendertest
