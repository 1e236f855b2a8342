// Model drawing and model shadows read from the command log: part runs and passes, the bone
// palettes (slots above 43 never uploaded), blending and depth writes, halo layers, attached
// and loading-screen models; the shadow tiles, directions, ground quads, size and targets.
#include "anim/anim_pose.h"
#include "render/view.h"
#include "gfx/command_opcode.h"
#include "level/level_params.h"
#include "render/light_grid.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/scene_light.h"
#include "render/vif_model.h"
#include "tests/render/drawn_model.h"
#include "tests/support/fake_world.h"
#include "tests/support/vif_builder.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

using namespace testsupport;
using rendertest::Register;

namespace {

// The identity 4 x 4, used as the view projection and for the loading model.
const Matrix44 kIdentity44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Three rotation rows and then the translation row; placedAt overwrites only that last row.
const Matrix43 kAtOrigin{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

Matrix43 placedAt(float x, float y, float z) {
    Matrix43 m = kAtOrigin;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// Fixture with animation pools, no world, an identity view projection and a sun along +x (64
// directional, 32 ambient). Draw and shadow settings are reset at both ends, since tests change
// modelDrawFlags, haloLayerCount and shadowScale.
class ModelDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        initAnimationPools();
        savedWorld = currentWorld;
        currentWorld = nullptr;
        levelFlags = 0;
        viewProjection = viewProjectionCopy = kIdentity44;
        sceneLight.lightSet = 0;
        sceneLight.reuse = 0;
        Vec3 sun{1, 0, 0};
        setSceneLight(&sun, 64, 64, 64, 32, 32, 32);
        resetModelDrawSettings();
        resetShadowSettings();
    }
    void TearDown() override {
        for (PointLight& l : lights) removeLight(&l);
        currentWorld = savedWorld;
        resetModelDrawSettings();
        resetShadowSettings();
    }
    // Places a grey point light, colour 100 in each channel, and files it in the grid; TearDown
    // removes it.
    PointLight* light(Vec3 at, float radius) {
        PointLight& l = lights.emplace_back();
        setPointLight(&l, 100, 100, 100, 0, radius);
        l.position = at;
        placeLightInGrid(&l);
        return &l;
    }
    // Opcodes since the last clear.
    std::vector<uint32_t> opcodes() const {
        std::vector<uint32_t> out;
        for (auto& c : log.commands()) out.push_back(c.opcode);
        return out;
    }
    int count(uint32_t opcode) const {
        int n = 0;
        for (uint32_t o : opcodes()) n += o == opcode;
        return n;
    }
    // True if the pair was written at any point in the log, not only as its final value.
    bool stateWritten(uint32_t state, uint32_t value) const {
        for (auto [s, v] : log.renderStates())
            if (s == state && v == value) return true;
        return false;
    }
    // The registers 1-4 at each point draw, with its start and count.
    struct PointDraw {
        Register row3;
        Register row2;
        uint32_t start, count;
    };
    // Replays the constant uploads into a register map. At each CmdDrawArrays it records registers
    // 4 (as row3) and 3 (as row2) together with the draw's start and count.
    std::vector<PointDraw> pointDraws() const {
        std::vector<PointDraw> out;
        std::map<uint32_t, Register> regs;
        for (auto& c : log.commands()) {
            auto p = c.payload();
            if (c.opcode == CmdSetVertexShaderConstants) {
                const uint32_t first = p.word();
                const std::vector<uint8_t> block = p.block();
                const uint32_t n = p.word();
                // Copies only registers whose 16 bytes lie wholly inside the block.
                for (uint32_t i = 0; i < n && 16 * (i + 1) <= block.size(); ++i)
                    std::memcpy(regs[first + i].data(), block.data() + 16 * i, 16);
            } else if (c.opcode == CmdDrawArrays) {
                // A CmdDrawArrays payload holds the primitive, then start, then count.
                p.word(); // primitive
                const uint32_t start = p.word();
                out.push_back({regs[4], regs[3], start, p.word()});
            }
        }
        return out;
    }
    // The ground quads: per quad its colour and four (u, v, x, y, z) corners.
    struct Quad {
        Register colour;
        std::vector<std::array<float, 5>> corners;
    };
    // Each CmdBegin opens a quad. Inside it, vertex register 2 sets the colour and register 1
    // latches the uv, and each register 0 write adds a corner with the latest uv, so the uv must
    // come before its position.
    std::vector<Quad> quads() const {
        std::vector<Quad> out;
        bool open = false;
        float uv[2] = {};
        for (auto& c : log.commands()) {
            auto p = c.payload();
            if (c.opcode == CmdBegin) {
                out.emplace_back();
                open = true;
            } else if (c.opcode == CmdEnd) {
                open = false;
            } else if (c.opcode == CmdSetVertexData && open) {
                const uint32_t reg = p.word();
                float v[4];
                for (float& f : v) f = p.f32();
                if (reg == 2) out.back().colour = {v[0], v[1], v[2], v[3]};
                if (reg == 1) uv[0] = v[0], uv[1] = v[1];
                if (reg == 0) out.back().corners.push_back({uv[0], uv[1], v[0], v[1], v[2]});
            }
        }
        return out;
    }
    // The translation row of the ground matrix (registers 97-100) at the end.
    Register groundRow() const { return log.registersAt().at(100); }

    // Supplies the models and records commands, strips, render states and registers for every
    // test.
    rendertest::ModelDrawLog log;
    std::deque<PointLight> lights;
    uint8_t* savedWorld = nullptr;
};

// ---- Models ----

TEST_F(ModelDrawTest, PartRunsAndPasses) {
    uint8_t* model = log.model();
    // An all-ones mask draws every part; ~1 below clears bit 0 to hide part 0, and 0 hides every
    // part.
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(0));
    // Both parts in one strip in the first pass (indices 0..7), part 1's strip in the second.
    EXPECT_EQ(log.strips(), (std::vector<std::pair<uint32_t, uint64_t>>{{8u, 0u}, {4u, 16u}}));
    log.clear();
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(1));
    // Part 0 hidden: the first pass starts at B[1].
    EXPECT_EQ(log.strips(), (std::vector<std::pair<uint32_t, uint64_t>>{{4u, 8u}, {4u, 16u}}));
    log.clear();
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, 0);
    EXPECT_TRUE(log.strips().empty());
}

TEST_F(ModelDrawTest, ASecondRangeOfTwoIndicesHasNoSecondPassOrPalette) {
    VifBuilder b;
    b.cubePart(-8, 8);
    for (int i = 0; i < 4; ++i) b.vertex(VifVertex{});
    b.palette(0, 0, 0).palette(1, 0, 1).strip(0, 0, {0, 1, 2, 3}).strip(0, 1, {0, 1});
    // The second strip has only two indices, so one strip is drawn in all.
    uint8_t* model = log.model(b.build());
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(0));
    EXPECT_EQ(log.strips().size(), 1u);
    int paletteUploads = 0;
    for (auto& c : log.commands()) {
        if (c.opcode != CmdSetVertexShaderConstants) continue;
        auto p = c.payload();
        // An upload starting at register 10 is a bone palette's slot 0.
        paletteUploads += p.word() == 10;
    }
    EXPECT_EQ(paletteUploads, 1) << "slot 0 of the first palette only";
}

TEST_F(ModelDrawTest, BoneSlotsAboveFortyThreeAreNotUploaded) {
    // Slot 45's matrix would fill registers 190-193: 191 is the axis scale, and the device
    // drops what lies past 192.
    EXPECT_EQ(10 + 4 * 45 + 1, 191);
    VifBuilder b;
    b.cubePart(-8, 8);
    for (int i = 0; i < 4; ++i) b.vertex(VifVertex{});
    // Palettes use slot 0, slot 43 (registers 182 to 185) and slot 45.
    b.palette(0, 0, 0).palette(0, 43, 0).palette(0, 45, 0).strip(0, 0, {0, 1, 2, 3});
    uint8_t* model = log.model(b.build());
    const float axis[4] = {1, 2, 3, 4};
    // Register 191 is set first, so a later write by slot 45 would show as a changed value.
    setVertexShaderConstants(191, axis, 1);
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(0));
    const auto regs = log.registersAt();
    EXPECT_TRUE(regs.count(10 + 4 * 43 + 3)) << "slot 43 is uploaded";
    EXPECT_EQ(regs.at(191), (Register{1, 2, 3, 4})) << "slot 45 left register 191 alone";
}

TEST_F(ModelDrawTest, BlendingDepthWritesAndAlphaReference) {
    const struct {
        uint8_t flags;
        int32_t drawFlags;
        bool depthOff;
    } cases[] = {
        {0, 0, false},
        {kVifAlphaBlended, 0, true},
        {kVifFrozenDwarf, 0, false},           // frozen look keeps its depth writes
        {kVifFrozenDwarf, kModelAdditive, true}, // unless drawn additively
    };
    for (const auto& k : cases) {
        // The trace key is flags x 100 + drawFlags, to name the failing case.
        SCOPED_TRACE(int(k.flags) * 100 + k.drawFlags);
        VifBuilder b = skinnedBoxModel();
        // 0x02 is ORed into every case; only the named flag varies.
        b.flags(uint8_t(0x02 | k.flags));
        uint8_t* model = log.model(b.build());
        modelDrawFlags = k.drawFlags;
        drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(0));
        EXPECT_EQ(stateWritten(kRsDepthWrite, 0), k.depthOff);
        const bool opaque = !k.flags && !k.drawFlags;
        // Alpha reference 64 is written only for the plain opaque case, and that case ends with
        // the reference set to 1.
        EXPECT_EQ(stateWritten(kRsAlphaRef, 64), opaque);
        if (opaque) {
            EXPECT_EQ(log.renderStates().back(), (std::pair<uint32_t, uint32_t>{kRsAlphaRef, 1}));
        }
        // Resets modelDrawFlags, so the next case starts from none.
        resetModelDrawSettings();
    }
}

TEST_F(ModelDrawTest, TwoHaloLayersWriteTheirColourAndWidth) {
    VifBuilder b = skinnedBoxModel();
    b.flags(uint8_t(0x02 | kVifHaloVertices));
    uint8_t* model = log.model(b.build());
    haloLayerCount = 2;
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(0));
    // Both layers draw every part (one strip each), then the model's two passes.
    ASSERT_EQ(log.strips().size(), 4u);
    const HaloLayer* l = defaultHaloLayers;
    for (int i = 0; i < 2; ++i) {
        const auto regs = log.registersAt(i);
        // Register 186 holds the layer's red / 128 and alpha / 255. Register 187 holds its width x
        // 0.075 x 1.2, that is width x 0.09.
        EXPECT_NEAR(regs.at(186)[0], l[i].colour[0] / 128.0f, 1e-6f);
        EXPECT_NEAR(regs.at(186)[3], l[i].colour[3] / 255.0f, 1e-6f);
        EXPECT_NEAR(regs.at(187)[0], l[i].width * 0.075f * 1.2f, 1e-3f);
    }
}

TEST_F(ModelDrawTest, AttachedModelFollowsTheHostsAttachmentBoneAndMatrix) {
    // The host names attachment 0 (the hand on bone 1, 4 along z) for itself; the held item
    // names attachment 2 (bone 0, 6 along y): the item's own index places it.
    VifBuilder body = skinnedBoxModel();
    body.attachIndex(0).attachment(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 6, 0}});
    uint8_t* host = log.model(body.build());
    VifBuilder shield = skinnedBoxModel();
    shield.attachIndex(2);
    uint8_t* held = log.model(shield.build());
    const Matrix43 at = placedAt(10, 20, 30);
    drawModel(host, nullptr, nullptr, &at, nullptr, ~uint64_t(0));
    log.clear();
    drawAttachedModel(held, nullptr, host);
    Matrix43 placed;
    // The expected matrix is worked out the same way: attachment 2 against the host's view, then
    // combined with lastModelMatrix.
    attachmentMatrix(modelView(host), nullptr, 2, placed);
    Matrix44 expected;
    mulMatrix43by44Scaled(expected, placed, lastModelMatrix);
    const auto regs = log.registersAt();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(regs.at(10 + r)[c], expected.m[r][c]) << r << c;
    // Translation row (register 13): the placement (10, 20, 30) plus the attachment's 6 along y.
    EXPECT_FLOAT_EQ(regs.at(13)[0], 10.0f);
    EXPECT_FLOAT_EQ(regs.at(13)[1], 26.0f);
    EXPECT_FLOAT_EQ(regs.at(13)[2], 30.0f);
}

TEST_F(ModelDrawTest, AnUnresolvedIndexBufferDrawsNothing) {
    // A part with no strips gets no index buffer, so neither the opaque nor the translucent draw
    // emits a single command.
    uint8_t* model = log.model(VifBuilder().cubePart(-8, 8).build()); // no strips: no index buffer
    drawModel(model, nullptr, nullptr, &kAtOrigin, nullptr, ~uint64_t(0));
    drawModelTranslucent(model, nullptr, &kAtOrigin, nullptr);
    EXPECT_TRUE(log.commands().empty());
}

TEST_F(ModelDrawTest, LoadingModelHasFixedLightingAndTheIdentityPose) {
    uint8_t* model = log.model();
    drawLoadingModel(model, nullptr, kIdentity44, 2.0f);
    const auto regs = log.registersAt();
    EXPECT_NEAR(regs.at(1)[0], -0.156f, 1e-6f);
    EXPECT_NEAR(regs.at(2)[0], -1.96f, 1e-6f);
    EXPECT_NEAR(regs.at(3)[0], 0.36f, 1e-6f);
    // Scaled by the last argument: 2 x 0.1 x 35 / 256 = 0.02734.
    EXPECT_NEAR(regs.at(4)[0], 2.0f * 0.1f * 35.0f / 256.0f, 1e-6f);
    EXPECT_EQ(regs.at(8), (Register{0, 0, 0, 1}));
    // Slot 0 (bone 0, identity): the rotation rows / 16 and the identity translation.
    EXPECT_FLOAT_EQ(regs.at(10)[0], 1.0f / 16.0f);
    EXPECT_EQ(regs.at(13), (Register{0, 0, 0, 1}));
}

// ---- Shadows ----

TEST_F(ModelDrawTest, WithoutLightsTheSceneLightCastsOneShadowAwayFromIt) {
    FakeWorld world;
    // Floor at height 0 under an object placed at z 30, with no point lights, so only the scene
    // light casts.
    world.addFloor(0);
    uint8_t* model = log.model();
    const Matrix43 at = placedAt(100, 200, 30);
    drawModelShadow(model, &at, nullptr);
    EXPECT_EQ(log.shadowDraws(), 1);
    // Tile 3 (the scene light's): the first palette's three points, then the second's one.
    const auto draws = pointDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].start, 0u);
    EXPECT_EQ(draws[0].count, 3u);
    EXPECT_EQ(draws[1].start, 3u);
    EXPECT_EQ(draws[1].count, 1u);
    // Row3's x is 64 + 128 x tile (448 for tile 3), with y 64 and then 400 and 1.
    EXPECT_EQ(draws[0].row3, (Register{64 + 128 * 3, 64, 400, 1}));
    // Sheared by a third of the height against the light: (0 - 127 / 128 / 3) x 1.5.
    EXPECT_NEAR(draws[0].row2[0], -1.5f * 127.0f / 128.0f / 3.0f, 1e-6f);
    const auto q = quads();
    ASSERT_EQ(q.size(), 1u);
    // The quad lies on the floor (g = 0), 30 / 3 x 127 / 128 away from the light (-x).
    const Register row = groundRow();
    // A third of the height 30 is 10; times 127 / 128 that is 9.92 toward -x, away from the +x
    // sun, giving 90.08.
    EXPECT_NEAR(row[0], 100.0f - 127.0f / 128.0f * 10.0f, 1e-3f);
    EXPECT_NEAR(row[1], 200.0f, 1e-3f);
    ASSERT_EQ(q[0].corners.size(), 4u);
    // Corners reach 42 either side of the centre, each with its uv.
    EXPECT_EQ(q[0].corners[0], (std::array<float, 5>{0.75f, 1, -42, -42, 0}));
    EXPECT_EQ(q[0].corners[2], (std::array<float, 5>{1.0f, 0, 42, 42, 0}));
    // Intensity 24 times the default darkness / 256, with alpha 0.5.
    EXPECT_NEAR(q[0].colour[0], 24 * kDefaultShadowDarkness / 256.0f, 1e-6f);
    EXPECT_FLOAT_EQ(q[0].colour[3], 0.5f);
}

TEST_F(ModelDrawTest, SingleShadowDrawsOnlyTheStrongestDirection) {
    uint8_t* model = log.model();
    light(Vec3{26, 0, 0}, 126.0f); // intensity (126 - 26) / 126 x 126 = 100
    // The final true asks for a single shadow, so only the point light's direction (intensity 100)
    // casts, not the sun's.
    drawModelShadow(model, &kAtOrigin, nullptr, true);
    const auto draws = pointDraws();
    ASSERT_EQ(draws.size(), 2u);
    // Tile 0 gives x 64 + 128 x 0 = 64.
    EXPECT_EQ(draws[0].row3, (Register{64, 64, 400, 1})) << "tile 0, the point light's";
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_NEAR(quads()[0].colour[0], 100 * kDefaultShadowDarkness / 256.0f, 1e-6f);
    // Without singleShadow both directions cast.
    log.clear();
    drawModelShadow(model, &kAtOrigin, nullptr);
    EXPECT_EQ(quads().size(), 2u);
}

TEST_F(ModelDrawTest, AnObjectOnTheGroundHasItsShadowUnderIt) {
    FakeWorld world;
    // Floor at 50 under an object placed at z 50, so it stands on the ground.
    world.addFloor(50);
    uint8_t* model = log.model();
    light(Vec3{60, 60, 50}, 400.0f);
    const Matrix43 at = placedAt(0, 0, 50);
    drawModelShadow(model, &at, nullptr);
    ASSERT_EQ(quads().size(), 2u);
    // Every quad centred at (0, 0) whatever its light.
    int checked = 0;
    std::map<uint32_t, Register> regs;
    for (auto& c : log.commands()) {
        if (c.opcode == CmdSetVertexShaderConstants) {
            auto p = c.payload();
            const uint32_t first = p.word();
            const std::vector<uint8_t> block = p.block();
            // Any upload of at least four registers starting at 97 carries the ground matrix.
            // Bytes 48 to 63 are its translation row, which must be (0, 0) in x and y for both
            // lights.
            if (first == 97 && block.size() >= 64) {
                Register row;
                std::memcpy(row.data(), block.data() + 48, 16);
                EXPECT_NEAR(row[0], 0.0f, 1e-4f);
                EXPECT_NEAR(row[1], 0.0f, 1e-4f);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(ModelDrawTest, ShadowScaleTwoDoublesTheQuadAndHalvesThePointSize) {
    uint8_t* model = log.model();
    // A shadow scale of 2 takes register 5 to 0.2, the shear factor from 1.5 to 0.75, and the
    // corner half-width from 42 to 84.
    shadowScale = 2.0f;
    drawModelShadow(model, &kAtOrigin, nullptr);
    EXPECT_NEAR(log.registersAt().at(5)[0], 0.2f, 1e-6f);
    EXPECT_NEAR(pointDraws()[0].row2[0], 0.75f * (0.0f - 127.0f / 128.0f / 3.0f), 1e-6f);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].corners[1][2], 84.0f);
}

TEST_F(ModelDrawTest, TargetsComeBackWithBalancedReferences) {
    uint8_t* model = log.model();
    TextureHeader* picture = createTexture(64, 64, 0, 1, kUsageColourTarget, 6);
    TextureHeader* depthTexture = createTexture(64, 64, 0, 1, kUsageDepthTarget, 0x2A);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(depthTexture, nullptr);
    TextureHeader* colour = textureSurface(picture);
    TextureHeader* depth = textureSurface(depthTexture);
    setRenderTarget(colour, depth);
    // Reference counts are taken after binding, so the comparison below shows the shadow pass
    // takes no lasting reference.
    const uint32_t colourRefs = referenceCount(&colour->resource);
    const uint32_t depthRefs = referenceCount(&depth->resource);
    log.clear();
    drawModelShadow(model, &kAtOrigin, nullptr);
    TextureHeader *after = nullptr, *afterDepth = nullptr;
    getRenderTargets(&after, &afterDepth);
    EXPECT_EQ(after, colour);
    EXPECT_EQ(afterDepth, depth);
    EXPECT_EQ(referenceCount(&colour->resource), colourRefs);
    EXPECT_EQ(referenceCount(&depth->resource), depthRefs);
    // The shadow texture's surface without depth in between, cleared in its colour only.
    std::vector<std::pair<TextureHeader*, TextureHeader*>> targets;
    uint32_t clearFlags = 0;
    for (auto& c : log.commands()) {
        auto p = c.payload();
        if (c.opcode == CmdSetRenderTarget) {
            TextureHeader* a = p.ptr<TextureHeader>();
            targets.emplace_back(a, p.ptr<TextureHeader>());
        } else if (c.opcode == CmdClear) {
            p.word();
            p.u64();
            // A CmdClear payload is a word, a 64-bit value and then the flags word; only the flags
            // are kept.
            clearFlags = p.word();
        }
    }
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].first, textureSurface(shadowTexture));
    EXPECT_EQ(targets[0].second, nullptr);
    EXPECT_EQ(targets[1].first, colour);
    EXPECT_EQ(targets[1].second, depth);
    EXPECT_EQ(clearFlags, 0xF0u);
    // Unbinds the targets before the textures are released.
    setRenderTarget(nullptr, nullptr);
    log.clear(); // drawing and target commands are not run here; the releases are
    releaseResource(&picture->resource);
    releaseResource(&depthTexture->resource);
    // Runs the queued releases on the device.
    log.device.run();
}

TEST_F(ModelDrawTest, AModelWithoutPointsCastsNoShadow) {
    // Every index is 0, so the model has no points to cast from and nothing is emitted.
    uint8_t* model = log.model(VifBuilder().cubePart(-8, 8).vertex({}).strip(0, 0, {0, 0, 0}).build());
    drawModelShadow(model, &kAtOrigin, nullptr);
    EXPECT_TRUE(log.commands().empty());
}

} // namespace
