#pragma once
// A device whose ring collects commands for the test to read back (no render thread, no
// OpenGL), made gDevice while it lives.
#include "gfx/gl_device.h"
#include "tests/support/command_stream.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// One immediate vertex: texture coordinates (register 1) and the position (register 0).
struct ImmediateVertex {
    float u, v, x, y, z, w;
};

class CollectingDevice : public GlDevice {
public:
    explicit CollectingDevice(uint32_t ringBytes = 4u << 20);
    ~CollectingDevice();
    CollectingDevice(const CollectingDevice&) = delete;
    CollectingDevice& operator=(const CollectingDevice&) = delete;

    // Every command written since the start (or the last clear), in order.
    std::vector<DecodedCommand> commands() const;
    std::vector<uint32_t> opcodes() const;
    // The vertices of the immediate commands: texture coordinates, then the position that
    // completes each vertex.
    std::vector<ImmediateVertex> vertices() const;
    // Empties the ring.
    void clear();
};

} // namespace testsupport
