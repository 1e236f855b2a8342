#pragma once
// A device without OpenGL whose ring the test reads, with the shadow texture made on it, and
// fixed-up builder models to draw on it: the strips each model draw wrote, the shadows drawn
// and the vertex shader registers as they stood at a draw, read back from the command log.
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"

#include "engine/math/matrix.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// The transform of the last drawModel, read back from lastModelMatrix: meaningful while
// viewProjection is the identity.
Matrix43 lastDrawnTransform();
// The identity view-projection the tests that read lastDrawnTransform draw under.
void useIdentityViewProjection();

namespace rendertest {

using Register = std::array<float, 4>;

class ModelDrawLog {
public:
    ModelDrawLog();
    ~ModelDrawLog();
    ModelDrawLog(const ModelDrawLog&) = delete;
    ModelDrawLog& operator=(const ModelDrawLog&) = delete;

    // A fixed-up copy of the entry, kept (and released) by the log. The default is the
    // builder's two-part skinned box.
    uint8_t* model(std::vector<uint8_t> entry);
    uint8_t* model();

    // Commands written since the last clear.
    std::vector<testsupport::DecodedCommand> commands() const;
    // The index counts and byte offsets of the strip draws since the last clear.
    std::vector<std::pair<uint32_t, uint64_t>> strips() const;
    // The value of every register written since the last clear, as it stood before strip
    // draw `draw` (-1: at the end).
    std::map<uint32_t, Register> registersAt(int draw = -1) const;
    // Model draws since the last clear: each selects the skinning shader once (a halo pass
    // selects its own shader besides). Without a started renderer the log gives the vertex
    // shaders distinct stand-in addresses (never run) so that the selections can be told apart.
    int skinnedDraws() const;
    // The vertex buffers bound and the stage-0 textures set since the last clear, in order.
    std::vector<const void*> boundVertexBuffers() const;
    std::vector<const void*> boundTextures() const;
    // Shadows drawn since the last clear: each sets the shadow texture as the target once.
    int shadowDraws() const;
    // Render states written since the last clear, in order.
    std::vector<std::pair<uint32_t, uint32_t>> renderStates() const;
    // Forgets the commands so far (they are not run).
    void clear();

    testsupport::TestDevice device{false, 4u << 20};

private:
    std::deque<std::vector<uint8_t>> models_;
    void* savedShaders_[8] = {};
    uint32_t* from_ = nullptr;
};

} // namespace rendertest
