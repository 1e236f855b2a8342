/*
 * Decodes the commands a device's ring received since mark into views for effect tests. primitives
 * replays the vertex-data writes: registers 2 and 1 update the pending colour and uv, and a
 * register-0 write completes a vertex, which is kept only between CmdBegin and CmdEnd. The other
 * queries filter by opcode and by the payload's first word.
 */
#include "tests/render/effect_commands.h"

#include "gfx/command_ring.h"

namespace rendertest {

void EffectLog::mark() { from_ = device_.ring().writePos.load(); }

std::vector<testsupport::DecodedCommand> EffectLog::commands() const {
    return testsupport::decodeCommands(device_.ring(), from_, device_.ring().writePos.load());
}

std::vector<LoggedPrimitive> EffectLog::primitives() const {
    std::vector<LoggedPrimitive> out;
    LoggedVertex current{};
    bool open = false;
    for (const auto& c : commands()) {
        auto p = c.payload();
        if (c.opcode == CmdBegin) {
            out.push_back({p.word(), {}});
            open = true;
        } else if (c.opcode == CmdEnd) {
            open = false;
        } else if (c.opcode == CmdSetVertexData) {
            const uint32_t reg = p.word();
            std::array<float, 4> v{};
            for (float& f : v) f = p.f32();
            if (reg == 2) current.colour = v;
            if (reg == 1) current.uv = v;
            // colour and uv carry over until they are overwritten, so one colour write followed by
            // three positions gives three vertices sharing that colour.
            if (reg == 0) {
                current.position = v;
                if (open) out.back().vertices.push_back(current);
            }
        }
    }
    return out;
}

std::vector<PointDraw> EffectLog::pointDraws() const {
    std::vector<PointDraw> out;
    for (const auto& c : commands()) {
        if (c.opcode != CmdDrawArrays) continue;
        auto p = c.payload();
        // A first word of 1 selects point draws, and the first index and the count follow it.
        if (p.word() != 1) continue;
        const uint32_t first = p.word();
        out.push_back({first, p.word()});
    }
    return out;
}

std::vector<uint32_t> EffectLog::renderStates(uint32_t state) const {
    std::vector<uint32_t> out;
    for (const auto& c : commands()) {
        if (c.opcode != CmdSetRenderState) continue;
        auto p = c.payload();
        if (p.word() == state) out.push_back(p.word());
    }
    return out;
}

std::vector<const void*> EffectLog::stageTextures(uint32_t stage) const {
    std::vector<const void*> out;
    for (const auto& c : commands()) {
        if (c.opcode != CmdSetTexture) continue;
        auto p = c.payload();
        if (p.word() == stage) out.push_back(p.ptr<const void>());
    }
    return out;
}

size_t EffectLog::count(uint32_t opcode) const {
    size_t n = 0;
    for (const auto& c : commands()) n += c.opcode == opcode;
    return n;
}

} // namespace rendertest
