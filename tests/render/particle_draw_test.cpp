// renderParticles in the command log: the whole buffer uploaded, the clock and slot
// constants, one point draw per page run in texture group, mode and lifetime class order,
// mode 3 never drawn, the glow sprites kept while suspended and the effect lines always.
#include "render/view.h"
#include "gfx/command_ring.h"
#include "gfx/gl_device.h"
#include "gfx/vertex_buffer.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "tests/render/effect_commands.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using rendertest::EffectLog;

EmitterDef groupTwoAdditive, groupZeroBlended, lateList;

class ParticleDraw : public ::testing::Test {
protected:
    void SetUp() override {
        initParticleStore();
        cameraMatrix = Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    }
    // The commands drawn so far are only read, never run (no OpenGL here); the buffer's
    // release commands are run, so its memory goes.
    void TearDown() override {
        CommandRing& r = device.ring();
        r.readPos.store(r.writePos.load());
        r.readLap.store(r.writeLap);
        shutDownParticles();
        device.run();
    }
    testsupport::TestDevice device{false, 8u << 20};
};

void emitN(EmitterDef& d, int n) {
    for (int i = 0; i < n; ++i) emitParticle(&d, Vec3{0, 0, 100}, Vec3{}, 0.0f);
}

TEST_F(ParticleDraw, OnePointDrawPerPageRunByGroupModeAndClass) {
    initEmitterDef(&groupTwoAdditive, 255, 255, 255, 255, 0, 0, 0, 0, 4, 4, 0, 2, 1, 2, nullptr);
    initEmitterDef(&groupZeroBlended, 255, 255, 255, 255, 0, 0, 0, 0, 4, 4, 0, 2, 0, 0, nullptr);
    initEmitterDef(&lateList, 255, 255, 255, 255, 0, 0, 0, 0, 4, 4, 0, 0, 2, 0, nullptr);
    emitN(groupTwoAdditive, 300);
    emitN(groupZeroBlended, 10);
    emitN(torchGlowEmitter, 5); // mode 3: simulated, never drawn
    emitN(lateList, 10);
    for (int i = 0; i < 5; ++i) updateParticles();
    emitN(lateList, 5);
    for (int i = 0; i < 8; ++i) updateParticles(); // the first ten of lateList retire
    ASSERT_EQ(lateList.liveCount, 5);
    ASSERT_EQ(torchGlowEmitter.liveCount, 5);

    lockParticleBuffer();
    EffectLog log(device);
    renderParticles(cameraMatrix);

    auto page = [](const EmitterDef& d) { return uint32_t(particlePageIndex(d.pageList->first)); };
    const uint32_t a0 = page(groupTwoAdditive);
    const uint32_t a1 = uint32_t(particlePageIndex(groupTwoAdditive.pageList->last));
    const std::vector<rendertest::PointDraw> draws = log.pointDraws();
    ASSERT_EQ(draws.size(), 4u);
    // Group 0: mode 0 class 2, then mode 2 class 0 from its index 10; then group 2, mode 1.
    EXPECT_EQ(draws[0].first, page(groupZeroBlended) * 256);
    EXPECT_EQ(draws[0].count, 10u);
    EXPECT_EQ(draws[1].first, page(lateList) * 256 + 10);
    EXPECT_EQ(draws[1].count, 5u);
    EXPECT_EQ(draws[2].first, a0 * 256);
    EXPECT_EQ(draws[2].count, 256u);
    EXPECT_EQ(draws[3].first, a1 * 256);
    EXPECT_EQ(draws[3].count, 44u);

    // Destination blend one-minus-source-alpha for mode 0, one for modes 1 and 2.
    EXPECT_EQ(log.renderStates(63), (std::vector<uint32_t>{0x303, 1, 1}));
    EXPECT_EQ(log.renderStates(118), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(log.renderStates(64), (std::vector<uint32_t>{0, 1}));
    // Stage 3 taken per drawn group and let go at the end.
    EXPECT_EQ(log.stageTextures(3).size(), 3u);
    // Without "fx.lmp" no group has its texture: drawn with the colour alone.
    std::vector<const void*> pixelShaders;
    for (const auto& c : log.commands())
        if (c.opcode == CmdSetPixelShaderProgram) pixelShaders.push_back(c.payload().ptr<const void>());
    EXPECT_EQ(pixelShaders, (std::vector<const void*>{pixelShaderRecord(pointPixelShader),
                                                      pixelShaderRecord(notexturePixelShader),
                                                      pixelShaderRecord(normalPixelShader)}));

    bool uploaded = false, clock = false, slots = false;
    for (const auto& c : log.commands()) {
        auto p = c.payload();
        if (c.opcode == CmdUploadVertexBuffer) {
            p.u64();
            EXPECT_EQ(p.word(), 0u);
            EXPECT_EQ(p.word(), kParticleBufferBytes);
            uploaded = true;
        }
        if (c.opcode != CmdSetVertexShaderConstants) continue;
        const uint32_t first = p.word();
        const std::vector<uint8_t> block = p.block();
        const uint32_t count = p.word();
        if (first == 101) {
            float v[4];
            std::memcpy(v, block.data(), sizeof v);
            EXPECT_FLOAT_EQ(v[0], float(particleClock) / 4096.0f);
            EXPECT_FLOAT_EQ(v[1], -1.0f / 4096.0f);
            EXPECT_FLOAT_EQ(v[2], 100.1f);
            clock = true;
        }
        if (first == kSlotConstantBase) {
            EXPECT_EQ(count, 48u);
            float slot[12];
            std::memcpy(slot, block.data() + size_t(groupTwoAdditive.slot) * 48, sizeof slot);
            EXPECT_FLOAT_EQ(slot[1], groupTwoAdditive.sizeRate);
            EXPECT_FLOAT_EQ(slot[4], groupTwoAdditive.startColour[0]);
            slots = true;
        }
    }
    EXPECT_TRUE(uploaded);
    EXPECT_TRUE(clock);
    EXPECT_TRUE(slots);
}

TEST_F(ParticleDraw, SuspendedParticlesKeepTheGlowSpritesAndDrawTheLines) {
    viewProjection = projectionMatrix;
    static const uint8_t image[24] = {16, 0, 16, 0};
    GlowSprite g{};
    g.z = 200;
    g.size = 100;
    g.texture = image;
    queueGlowSprite(g);
    EffectLine line{0, 0, 100, 10, 10, 100, 255, 255, 255, 128, 255, 255, 255, 128};
    queueEffectLine(line);
    suspendParticles();
    lockParticleBuffer();
    EffectLog log(device);
    renderParticles(cameraMatrix);
    ASSERT_EQ(log.primitives().size(), 1u);
    EXPECT_EQ(log.primitives()[0].type, 2u) << "only the line list";
    EXPECT_EQ(glowSpriteCount, 1);
    EXPECT_EQ(effectLineCount, 0);
    EXPECT_NE(glowSprites[0].texture, nullptr);

    queueGlowSprite(g); // joins the one the suspension kept
    resumeParticles();
    log.mark();
    renderParticles(cameraMatrix);
    ASSERT_EQ(log.primitives().size(), 1u);
    EXPECT_EQ(log.primitives()[0].type, 8u);
    EXPECT_EQ(log.primitives()[0].vertices.size(), 8u);
    EXPECT_EQ(glowSpriteCount, 0);
}

} // namespace
