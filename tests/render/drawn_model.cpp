/*
 * Implements ModelDrawLog and two matrix helpers for model-draw tests. The log gives each null
 * vertex shader global a distinct address, makes the shadow texture, and remembers the ring's
 * write position, so later queries decode only what follows it. model keeps a fixed-up copy of an
 * entry and then calls clear, so commands from the fix-up are not counted. Each query decodes the
 * whole range again and filters by opcode. The destructor releases the models and the shadow
 * texture, runs the device so those releases execute, and restores the saved shaders.
 */
#include "tests/render/drawn_model.h"

#include "gfx/command_opcode.h"
#include "gfx/command_ring.h"
#include "render/view.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/renderer.h"
#include "render/vif_model.h"
#include "tests/support/vif_builder.h"

#include <cstring>

// Copies the upper four-by-three part of lastModelMatrix, dropping the fourth column.
Matrix43 lastDrawnTransform() {
    Matrix43 m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = lastModelMatrix.m[i][j];
    return m;
}

void useIdentityViewProjection() {
    viewProjection = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

namespace rendertest {

namespace {
// Addresses of the eight vertex shader globals, so the constructor and destructor can swap and
// restore them in one loop.
void** const kVertexShaders[8] = {&skinShader, &haloShader, &flatShader, &worldShader,
                                  &shadowShader, &normalShader, &normalFloatShader, &particleShader};
// Eight distinct addresses, which the constructor assigns to any shader global that is still null
// so that skinnedDraws can tell the selections apart.
char shaderMarks[8];
} // namespace

ModelDrawLog::ModelDrawLog() {
    for (int i = 0; i < 8; ++i) {
        savedShaders_[i] = *kVertexShaders[i];
        // Only null shaders are replaced, so a started renderer keeps its own shaders.
        if (!*kVertexShaders[i]) *kVertexShaders[i] = &shaderMarks[i];
    }
    initShadowTexture();
    // from_ is taken after initShadowTexture, so the texture's creation commands are excluded from
    // the log.
    from_ = device.ring().writePos.load();
}

// The drawing commands are only read, never run (no OpenGL here); the release commands are
// run, so the buffers' memory goes.
ModelDrawLog::~ModelDrawLog() {
    // clear marks the logged draws as consumed, so device.run executes only the release commands
    // queued after it.
    clear();
    for (auto& m : models_) releaseModel(m.data(), int32_t(m.size()));
    releaseShadowTexture();
    device.run();
    for (int i = 0; i < 8; ++i) *kVertexShaders[i] = savedShaders_[i];
}

uint8_t* ModelDrawLog::model(std::vector<uint8_t> entry) {
    // models_ is a deque, so the pointers returned by earlier model calls stay valid when more
    // models are added.
    models_.push_back(std::move(entry));
    std::vector<uint8_t>& m = models_.back();
    fixUpModel(m.data(), int32_t(m.size()));
    clear();
    return m.data();
}

uint8_t* ModelDrawLog::model() { return model(testsupport::skinnedBoxModel().build()); }

std::vector<testsupport::DecodedCommand> ModelDrawLog::commands() const {
    return testsupport::decodeCommands(device.ring(), from_, device.ring().writePos.load());
}

std::vector<std::pair<uint32_t, uint64_t>> ModelDrawLog::strips() const {
    std::vector<std::pair<uint32_t, uint64_t>> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdDrawIndexed) continue;
        auto p = c.payload();
        p.word(); // primitive
        const uint32_t count = p.word();
        // The payload holds the primitive word, then the index count, then a 64-bit byte offset.
        out.emplace_back(count, p.u64());
    }
    return out;
}

std::map<uint32_t, Register> ModelDrawLog::registersAt(int draw) const {
    std::map<uint32_t, Register> out;
    int draws = 0;
    for (auto& c : commands()) {
        // Stops at the draw-th indexed draw, so only constant writes before it count. With -1 the
        // counter never matches, so the whole log is read; draw 0 keeps only the writes before the
        // first draw.
        if (c.opcode == CmdDrawIndexed && draws++ == draw) break;
        if (c.opcode != CmdSetVertexShaderConstants) continue;
        auto p = c.payload();
        const uint32_t first = p.word();
        const std::vector<uint8_t> block = p.block();
        const uint32_t count = p.word();
        // Each register takes 16 bytes, which is four floats. The loop also stops at the end of
        // the block, and later writes to a register replace earlier ones.
        for (uint32_t i = 0; i < count && 16 * (i + 1) <= block.size(); ++i)
            std::memcpy(out[first + i].data(), block.data() + 16 * i, 16);
    }
    return out;
}

std::vector<const void*> ModelDrawLog::boundVertexBuffers() const {
    std::vector<const void*> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetStreamSource) continue;
        auto p = c.payload();
        p.word(); // stream 0
        out.push_back(p.ptr<const void>());
    }
    return out;
}

std::vector<const void*> ModelDrawLog::boundTextures() const {
    std::vector<const void*> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetTexture) continue;
        auto p = c.payload();
        // Only textures set on stage 0 are collected.
        if (p.word() == 0) out.push_back(p.ptr<const void>());
    }
    return out;
}

int ModelDrawLog::shadowDraws() const {
    const TextureHeader* surface = textureSurface(shadowTexture);
    int n = 0;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetRenderTarget) continue;
        auto p = c.payload();
        // Counts the target changes whose pointer equals the shadow texture's surface, giving zero
        // if textureSurface returns null.
        n += surface && p.u64() == uint64_t(reinterpret_cast<uintptr_t>(surface));
    }
    return n;
}

int ModelDrawLog::skinnedDraws() const {
    int n = 0;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetVertexShader) continue;
        auto p = c.payload();
        n += p.u64() == uint64_t(reinterpret_cast<uintptr_t>(skinShader));
    }
    return n;
}

std::vector<std::pair<uint32_t, uint32_t>> ModelDrawLog::renderStates() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetRenderState) continue;
        auto p = c.payload();
        const uint32_t state = p.word();
        out.emplace_back(state, p.word());
    }
    return out;
}

void ModelDrawLog::clear() {
    CommandRing& r = device.ring();
    // Setting the read position and lap to the write side makes the ring treat the logged commands
    // as consumed without running them.
    r.readPos.store(r.writePos.load());
    r.readLap.store(r.writeLap);
    from_ = r.writePos.load();
}

} // namespace rendertest
