// Draws through the whole draw set-up with fixed-function vertex shader records: generated
// vertex and pixel shaders, program linking and uniform upload, stage textures, read back
// from a colour target on the shared test context.
#include "gfx/builtin_shaders.h"
#include "gfx/capabilities.h"
#include "gfx/capability_probe.h"
#include "gfx/draw.h"
#include "gfx/executor.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/fixed_state.h"
#include "gfx/fixed/shader_cache_files.h"
#include "gfx/gl.h"
#include "gfx/immediate_mode.h"
#include "gfx/render_states.h"
#include "gfx/render_target.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "gfx/vertex_shader_record.h"
#include "tests/gfx/data_install.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/testing/assert_recorder.h"
#include "tests/support/texel_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using testsupport::RgbaImage;
using testsupport::TestDevice;

// Format codes: position kind 4 (already transformed) or 2 (through the matrices), normal,
// diffuse, one two-component coordinate set.
constexpr uint32_t kTransformed = 4, kProjected = 2, kNormal = 0x10, kDiffuse = 0x40, kOneSet = 0x100;
constexpr uint32_t kTexcoordRegister = 9;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

void identity(uint32_t* m) {
    for (int i = 0; i < 16; ++i) m[i] = bits(i % 5 == 0 ? 1.0f : 0.0f);
}

class FixedDraw : public ::testing::Test {
protected:
    FixedDraw() : d(true) {
        GlDevice* g = d.get();
        const CapabilityResult caps = decideCapabilities(CapabilityInputs{});
        for (int row = 0; row < kCapabilityCount; ++row) g->caps[row] = caps.rows[row];
        g->fragmentSubPrecision = 24;
        setupShaderState(g);
        setupFixedShaders(g);
    }
    ~FixedDraw() override {
        releaseTarget();
        setTexture(0, nullptr);
        d.run();
        useProgramCached(d->cache, 0);
        releaseFixedShaders(d.get());
        releaseShaderState(d.get());
        releaseVertexShaderTables(d.get());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // A colour target of w x h, cleared to transparent black, made current.
    void target(uint32_t w, uint32_t h) {
        releaseTarget();
        target_ = createTexture(w, h, 0, 1, kUsageColourTarget, 6);
        setRenderTarget(&deviceTextureOf(target_)->surfaceHeader, nullptr);
        clearTarget(0, nullptr, 0xF0, 0, 1.0f);
        d.run();
    }
    void releaseTarget() {
        if (!target_) return;
        releaseResource(&target_->resource);
        d.run();
        target_ = nullptr;
    }

    // The target's pixels, rows bottom first (the texture's row 0 first when v runs up).
    std::vector<uint8_t> readTarget(uint32_t w, uint32_t h) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    std::array<uint8_t, 4> pixel(int x, int y) {
        std::array<uint8_t, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // A full-target quad of the current fixed-function record in immediate mode: (u, v)
    // from (0, 0) at the bottom left to (1, 1), and one diffuse colour.
    void quad(const float diffuse[4] = nullptr) {
        beginPrimitive(8);
        if (diffuse) setVertexData4f(3, diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            setVertexData4f(kTexcoordRegister, (c[0] + 1) / 2, (c[1] + 1) / 2, 0, 1);
            setVertexData4f(-1, c[0], c[1], 0, 1);
        }
        endPrimitive();
        d.run();
    }

    DataInstall install; // includes, and the per-user folder for the cache files
    TestDevice d;
    TextureHeader* target_ = nullptr;
};

void pointSampling() {
    setTextureStageState(0, 3, 1);
    setTextureStageState(0, 4, 1);
}

// Narrow fields widen by bit replication in Mesa and by rounding in the builder's model.
int toleranceOf(uint32_t format) {
    switch (format) {
    case 5: case 17: case 80: case 81: case 82: case 208: case 209: case 210: return 1;
    default: return 0;
    }
}

// Done-when of textures and targets: a texture of each layout drawn as a quad with the
// kind-4 fixed-function shaders into a target of its size reads back as sampled.
TEST_F(FixedDraw, TexturedQuadOfEachLayoutReadsBackFromTheTarget) {
    struct Case {
        uint32_t format, width, height;
    };
    const Case cases[] = {
        {6, 16, 8},  {18, 20, 6}, {0, 16, 8},  {4, 16, 4},  {5, 8, 16}, {25, 4, 4}, {58, 16, 16},
        {80, 8, 8},  {81, 8, 8},  {22, 8, 8},  {7, 8, 8},   {63, 16, 16}, {12, 16, 8}, {14, 16, 8},
        {15, 16, 8},
    };
    d->caps[D3DCAP_S3TC] = 1; // block formats upload as they are
    setVertexShader(kTransformed | kOneSet);
    pointSampling();
    for (const Case& c : cases) {
        const bool block = c.format == 12 || c.format == 14 || c.format == 15;
        const RgbaImage img = block ? testsupport::dxtExactImage(c.width, c.height, c.format, false, 5)
                                    : testsupport::patternImage(c.width, c.height, true, c.format * 3);
        TextureHeader* tex = createTexture(c.width, c.height, 0, 1, 0, c.format);
        ASSERT_NE(tex, nullptr);
        d.run();
        LockedRect rect{};
        lockTexture(tex, 0, &rect);
        const std::vector<uint8_t> memory =
            block ? testsupport::encodeDxt(img, c.format)
                  : testsupport::encodeLevel(img, c.format, isLinearFormat(c.format) ? rect.pitch : 0);
        ASSERT_LE(memory.size(), deviceTextureOf(tex)->pixelBytes);
        std::memcpy(rect.bits, memory.data(), memory.size());
        unlockTexture(tex);
        target(c.width, c.height);
        setTexture(0, tex);
        quad();
        const RgbaImage expected = block ? img : testsupport::expectedSample(img, c.format);
        const std::vector<uint8_t> seen = readTarget(c.width, c.height);
        int wrong = 0;
        for (size_t i = 0; i < seen.size(); ++i)
            if (std::abs(int(seen[i]) - int(expected.rgba[i])) > toleranceOf(c.format) && wrong++ < 3)
                ADD_FAILURE() << "format " << c.format << " texel " << i / 4 << " channel " << i % 4
                              << ": " << int(seen[i]) << " vs " << int(expected.rgba[i]);
        EXPECT_EQ(wrong, 0) << "format " << c.format;
        setTexture(0, nullptr);
        releaseResource(&tex->resource);
        d.run();
    }
    // One vertex shader and one pixel shader served every draw.
    EXPECT_EQ(fixedVertexShaderCount(d.get()), 1u);
    EXPECT_EQ(fixedPixelShaderCount(d.get()), 1u);
}

// Stage 0 modulates its texture with the diffuse colour. With a coordinate set the texture
// shows; without one the same stage set-up reads a blank texture and the diffuse shows.
TEST_F(FixedDraw, TexturedAndUntexturedFormatsUnderOneStageSetUp) {
    const RgbaImage img = [] {
        RgbaImage i{2, 2, std::vector<uint8_t>(16)};
        for (int t = 0; t < 4; ++t) {
            const uint8_t texel[4] = {255, 128, 0, 255};
            std::memcpy(&i.rgba[size_t(t) * 4], texel, 4);
        }
        return i;
    }();
    TextureHeader* tex = createTexture(2, 2, 0, 1, 0, 6);
    d.run();
    LockedRect rect{};
    lockTexture(tex, 0, &rect);
    const std::vector<uint8_t> memory = testsupport::encodeLevel(img, 6);
    std::memcpy(rect.bits, memory.data(), memory.size());
    unlockTexture(tex);
    setTexture(0, tex);
    setTextureStageState(0, 12, 4); // colour: texture * diffuse
    setTextureStageState(0, 14, 2);
    setTextureStageState(0, 15, 0);
    setTextureStageState(0, 16, 2); // alpha: diffuse
    setTextureStageState(0, 18, 0);
    const float diffuse[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    target(8, 8);

    setVertexShader(kTransformed | kDiffuse | kOneSet);
    quad(diffuse);
    const auto textured = pixel(4, 4);
    EXPECT_NEAR(textured[0], 128, 1);
    EXPECT_NEAR(textured[1], 128, 1);
    EXPECT_EQ(textured[2], 0);
    EXPECT_EQ(textured[3], 255);

    setVertexShader(kTransformed | kDiffuse);
    quad(diffuse);
    const auto untextured = pixel(4, 4);
    EXPECT_NEAR(untextured[0], 128, 1);
    EXPECT_EQ(untextured[1], 255);
    EXPECT_EQ(untextured[2], 255);
    EXPECT_EQ(fixedPixelShaderCount(d.get()), 2u); // two pixel texts
    setTexture(0, nullptr);
    releaseResource(&tex->resource);
    d.run();
}

// A lit triangle through the matrices: one directional light along +z, a green diffuse
// material and a dim red emissive one; the normal facing the light lights it, the normal
// facing away leaves the emissive part.
TEST_F(FixedDraw, LitTriangleFollowsItsNormal) {
    GlDevice* g = d.get();
    identity(g->matrixArrayA[0]);
    identity(g->matrixArrayB[0]);
    g->matrixArrayAStamp = bumpChangeStamp(g);
    identity(g->blockB);
    g->blockBStamp = bumpChangeStamp(g);
    identity(g->matrixSlots[0]);
    g->matrixSlotStamps[0] = bumpChangeStamp(g);
    const float material[17] = {0, 1, 0, 1, /*ambient*/ 0, 0, 0, 0, /*specular*/ 0, 0, 0, 0,
                                /*emissive*/ 0.25f, 0, 0, 1, /*power*/ 0};
    for (int i = 0; i < 17; ++i) g->blockC[i] = bits(material[i]);
    g->blockCStamp = bumpChangeStamp(g);
    LightRecord& light = g->lights[0];
    light = LightRecord{};
    light.type = 3;
    for (float& c : light.diffuse) c = 1.0f;
    light.direction[2] = 1.0f; // (0, 0, 1)
    light.enable = 1;
    g->lightStamp = bumpChangeStamp(g);
    setRenderState(g, 102, 1); // lighting
    setTextureStageState(0, 14, 0); // stage 0 selects the diffuse colour
    setTextureStageState(0, 18, 0);
    target(16, 16);

    setVertexShader(kProjected | kNormal);
    for (float nz : {-1.0f, 1.0f}) {
        clearTarget(0, nullptr, 0xF0, 0, 1.0f);
        beginPrimitive(5); // one triangle over the lower-left half
        const float corners[3][2] = {{-1, -1}, {1, -1}, {-1, 1}};
        for (const auto& c : corners) {
            setVertexData4f(2, 0, 0, nz, 0);
            setVertexData4f(-1, c[0], c[1], 0, 1);
        }
        endPrimitive();
        d.run();
        const auto inside = pixel(3, 3), outside = pixel(13, 13);
        EXPECT_NEAR(inside[0], 64, 1) << nz;
        EXPECT_EQ(inside[1], nz < 0 ? 255 : 0) << nz;
        EXPECT_EQ(inside[2], 0) << nz;
        EXPECT_EQ(outside[0] | outside[1] | outside[2], 0) << nz;
    }
}

// The first draw of a fixed pair writes its link file once; both shaders' cache files are
// written when they compiled; later draws generate nothing.
TEST_F(FixedDraw, FirstDrawOfAFixedPairWritesItsFilesOnce) {
    target(4, 4);
    setVertexShader(kTransformed | kDiffuse);
    quad();
    quad();
    EXPECT_EQ(fixedShadersGenerated(d.get()), 2u);
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(install.user() / kUserCacheFolder))
        names.push_back(entry.path().extension().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".lnk", ".xpu", ".xvu"}));
}

// A console pixel shader made current stays in use with a fixed-function vertex shader.
TEST_F(FixedDraw, CurrentPixelShaderIsUsedWithAFixedVertexShader) {
    ShaderBlob* blob = nullptr;
    createShaderFromText("VARYING_oD0(lowp vec4);\nXPS_MAIN()\n{\n    oCol = vec4(0.0, 0.0, 1.0, 1.0);\n}\n",
                         0, &blob);
    auto* record = static_cast<PixelShaderRecord*>(blob->data);
    target(4, 4);
    setPixelShaderProgram(record);
    setVertexShader(kTransformed | kDiffuse);
    quad();
    const auto p = pixel(1, 1);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[0] | p[1], 0);
    EXPECT_EQ(fixedPixelShaderCount(d.get()), 0u);
    setPixelShaderProgram(nullptr);
    d.run();
    useProgramCached(d->cache, 0);
    releaseShaderState(d.get()); // before the stages go
    setupShaderState(d.get());
    delete record->mainStage;
    delete record->alphaVariant;
    releaseShaderBlob(blob);
}

// A text that reads as the other stage (as a generated text may without its includes) gives
// no stage: stored without one, the draw skipped and reported; a built-in vertex shader file
// that does not give a vertex shader gives none.
TEST_F(FixedDraw, TextsOfTheOtherStageGiveNoShader) {
    testsupport::AssertRecorder rec;
    bool compiled = true;
    FixedVertexEntry* entry = storeVertexShader(d.get(), "VARYING_oD0(lowp vec4);\nXPS_MAIN()\n{\n    oCol = oD0;\n}\n",
                                                0x40, 0x1234, false, &compiled);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->stage, nullptr);
    EXPECT_FALSE(compiled);
    EXPECT_EQ(storePixelShader(d.get(), "ATTRIBUTE_v0(highp vec4);\nXVS_MAIN()\n{\n    oPos = v0;\n}\n",
                               0x5678, false, &compiled), nullptr);
    EXPECT_EQ(loadBuiltinShader(d.get(), "missing.vsh"), nullptr); // an empty text: a pixel shader

    releaseBuiltinShaders(d.get());

    VertexShaderRecord* record = getFormatRecord(d.get(), kTransformed | kDiffuse);
    const uint32_t key = fixedVertexShaderKey(fixedFunctionStateOf(d.get()), kTransformed | kDiffuse);
    storeVertexShader(d.get(), "VARYING_oD0(lowp vec4);\nXPS_MAIN()\n{\n    oCol = oD0;\n}\n", 0x40, key,
                      false, nullptr); // the format's key now holds no stage
    ASSERT_NE(record, nullptr);
    target(4, 4);
    setVertexShader(kTransformed | kDiffuse);
    const float red[4] = {1, 0, 0, 1};
    quad(red);
    EXPECT_NE(d->reportedFaults & (1u << kFaultDrawProgram), 0u);
    EXPECT_GE(rec.count(), 1u);
    EXPECT_EQ(pixel(1, 1)[0], 0); // nothing drawn
}

} // namespace
