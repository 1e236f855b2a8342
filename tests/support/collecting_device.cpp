/*
 * Implements a test device that records commands in its own ring and reads them back. The
 * constructor sets the ring up with freeReader on and registers the object as gDevice, and the
 * destructor undoes both. commands() decodes everything from the ring's start up to the current
 * write position. opcodes() and vertices() derive their views from that list, and clear() rewinds
 * the ring so later reads see only newer commands.
 */
#include "tests/support/collecting_device.h"

#include "gfx/command_opcode.h"
#include "gfx/command_ring.h"

namespace testsupport {

CollectingDevice::CollectingDevice(uint32_t ringBytes) {
    setupCommandRing(ring, ringBytes);
    ring.freeReader = true; // the test reads the ring, whenever it likes
    gDevice = this;
}

CollectingDevice::~CollectingDevice() {
    // gDevice is cleared before the ring is released, so the global never names a device whose
    // ring is gone.
    gDevice = nullptr;
    releaseCommandRing(ring);
}

std::vector<DecodedCommand> CollectingDevice::commands() const {
    return decodeCommands(ring, ring.ringStart, ring.writePos.load());
}

std::vector<uint32_t> CollectingDevice::opcodes() const {
    std::vector<uint32_t> out;
    for (auto& c : commands()) out.push_back(c.opcode);
    return out;
}

std::vector<ImmediateVertex> CollectingDevice::vertices() const {
    std::vector<ImmediateVertex> out;
    float u = 0, v = 0;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetVertexData) continue;
        auto p = c.payload();
        const uint32_t reg = p.word();
        float f[4];
        for (float& x : f) x = p.f32();
        // Each payload is a register word and four floats. Register 1 sets the texture coordinates
        // that every later register 0 position takes until they change; u and v start at 0, and
        // other registers are ignored.
        if (reg == 1) {
            u = f[0];
            v = f[1];
        } else if (reg == 0) {
            out.push_back({u, v, f[0], f[1], f[2], f[3]});
        }
    }
    return out;
}

void CollectingDevice::clear() {
    ring.writePos.store(ring.ringStart);
    ring.readCursor = ring.ringStart;
}

} // namespace testsupport
