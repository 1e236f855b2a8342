// Every generated fixed-function text goes through the shader-text path and compiles and
// links on the driver (llvmpipe under Xvfb), alpha-test variants included.
#include "gfx/fixed/generate_fixed_shader.h"
#include "port/gl/glsl_compile.h"
#include "tests/gfx/fixed_state_rig.h"
#include "tests/gfx/shader_text_fixture.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/gl_test_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct CompileRig {
    ShaderTextRig text;

    // A created device always has the alpha-test extension row, which makes no variant;
    // without it the variant text (with "glsl/alphatest.h") is built and compiled too.
    CompileRig() {
        // Every GL call in compile, vertex, pixel and link needs a current context, so a rig has
        // to be built before any shader is compiled.
        testsupport::acquireGlTestContext();
        text.caps.set(20, false);
    }

    // 0 when the text does not compile.
    GLuint compile(const std::string& source, GLenum type) {
        ShaderSource s;
        s.text = source.c_str();
        s.length = -int32_t(source.size() + 1);
        // A shader that fails to compile is deleted at once, so a 0 return means the caller owns
        // nothing and has nothing to delete.
        GLuint shader = compileShaderSource(s, type);
        GLint status = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status != GL_TRUE) {
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }
    GLuint vertex(const std::string& generated, uint32_t flags = kShaderFixedFunctionFlag) {
        // The default flags mark the text as fixed-function. BuiltinShaderFiles passes 0 to
        // preprocess its data files without that flag.
        return compile(text.preprocess(generated, kVertexStage, flags), GL_VERTEX_SHADER);
    }
    // The main pixel stage and, when the text has one, its alpha-test variant.
    GLuint pixel(const std::string& generated, GLuint* alphaVariant,
                 uint32_t flags = kShaderFixedFunctionFlag) {
        const std::string pre = text.preprocess(generated, kPixelStage, flags);
        // Rewriting works on the preprocessed text. It yields the main pixel text and, when the
        // alpha-test capability is cleared, a second variant text; either may be null.
        PixelRewrite rewrite = rewritePixelShaderText(pre.c_str(), text.caps.view(), &text.report);
        // A null main text gives 0 without reaching the compiler, so the caller's non-zero
        // assertion catches a failed rewrite as well as a failed compile.
        GLuint main = rewrite.text ? compile(rewrite.text, GL_FRAGMENT_SHADER) : 0;
        *alphaVariant = rewrite.alphaVariantText ? compile(rewrite.alphaVariantText, GL_FRAGMENT_SHADER) : 0;
        // Released only after both compiles, because both read texts that the rewrite result
        // holds.
        releasePixelRewrite(rewrite);
        return main;
    }
    bool link(GLuint vs, GLuint ps) {
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, ps);
        glLinkProgram(program);
        // The program is deleted whatever the result; the shaders are left to the caller, who
        // deletes them after every link that uses them.
        const bool ok = checkProgramLinked(program, "fixed-function pair");
        glDeleteProgram(program);
        return ok;
    }
};

struct Case {
    const char* name;
    uint32_t format;
    std::function<void(FixedStateRig&)> setUp;
};

// Each case pairs a format word with a state change made on a fresh FixedStateRig. The rig starts
// from the device's stage defaults, so an empty setUp tests those defaults alone.
const Case kCases[] = {
    {"unlit position only", 2, [](FixedStateRig&) {}},
    {"unlit diffuse with texture", 2 | 0x40 | 0x100, [](FixedStateRig& r) { r.colourOp(0, 4, 1, 2, 0); }},
    {"pre-transformed textured", 4 | 0x40 | 0x100, [](FixedStateRig& r) { r.colourOp(0, 4, 1, 2, 0).alphaOp(0, 4, 1, 2, 0); }},
    {"one directional light", 6 | 0x10,
     [](FixedStateRig& r) { r.rs(kRsLighting, 1).light(0, kLightDirectional); }},
    {"directional light on the projection kind", 2 | 0x10,
     [](FixedStateRig& r) { r.rs(kRsLighting, 1).light(0, kLightDirectional); }},
    {"lighting without lights", 6 | 0x10, [](FixedStateRig& r) { r.rs(kRsLighting, 1); }},
    {"spot then point", 6 | 0x10 | 0x100,
     [](FixedStateRig& r) { r.rs(kRsLighting, 1).light(0, kLightSpot).light(1, kLightPoint); }},
    {"point light without normal", 2 | 0x40,
     [](FixedStateRig& r) { r.rs(kRsLighting, 1).light(3, kLightPoint); }},
    {"vertex material colours and specular", 8 | 0x10 | 0x40 | 0x80,
     [](FixedStateRig& r) {
         r.rs(kRsLighting, 1).rs(kRsSpecularEnable, 1).rs(kRsDiffuseSource, 1).rs(kRsAmbientSource, 2);
         r.light(0, kLightDirectional).light(1, kLightPoint);
     }},
    {"two-weight blend", 10 | 0x10, [](FixedStateRig& r) { r.rs(kRsLighting, 1).light(0, kLightPoint); }},
    {"three-weight blend", 12 | 0x10, [](FixedStateRig& r) { r.rs(kRsLighting, 1).light(0, kLightSpot); }},
    {"view-position texgen without normal", 2, [](FixedStateRig& r) { r.stage(0, kTssTexCoordIndex, 0x20000); }},
    {"reflection texgen", 6 | 0x10, [](FixedStateRig& r) { r.stage(0, kTssTexCoordIndex, 0x30000); }},
    {"set sizes", 2 | (4u << 8) | (1u << 18) | (2u << 20) | (3u << 22),
     [](FixedStateRig& r) {
         for (uint32_t n = 0; n < 4; ++n) r.stage(n, kTssTexCoordIndex, n);
     }},
    {"set index beyond the count", 2 | (1u << 8), [](FixedStateRig& r) { r.stage(0, kTssTexCoordIndex, 3); }},
    {"four stages select", 2 | 0x40 | (2u << 8),
     [](FixedStateRig& r) {
         for (uint32_t n = 0; n < 4; ++n) r.colourOp(n, 2, 0, n == 0 ? 2 : 1, 0).alphaOp(n, 2, 0, 1, 0);
         r.stage(1, kTssTexCoordIndex, 1);
     }},
    {"complements, factor, temp, multiply-add", 2 | 0x40 | 0x80 | (1u << 8),
     [](FixedStateRig& r) {
         r.colourOp(0, 4, 0, 0x32, 0x10).alphaOp(0, 2, 0, 0x12, 0).stage(0, 20, 5);
         r.colourOp(1, 23, 5, 3, 4).alphaOp(1, 14, 0, 1, 3);
     }},
    {"fog", 2 | 0x40 | 0x100, [](FixedStateRig& r) { r.fog(); }},
    {"eight spot lights with normals", 12 | 0x10 | 0x40 | (2u << 8),
     [](FixedStateRig& r) {
         r.rs(kRsLighting, 1);
         for (uint32_t slot = 0; slot < 8; ++slot) r.light(slot, kLightSpot);
     }},
};

// One rig, and so one context and one caps set, serves every case. SCOPED_TRACE tags each failure
// with the case name.
TEST(FixedShaderCompile, EveryGeneratedTextCompilesAndLinks) {
    CompileRig rig;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FixedStateRig state;
        c.setUp(state);
        // Fog is decided once from the state and given to both generators, so the vertex and pixel
        // texts agree on whether the fog varying exists.
        const bool fog = fixedFogEnabled(state.view());
        const GenerateFixedVS vsGenerator(0, c.format, state.view(), fog);
        // The vertex generator's output mask drives the pixel generator, so the pixel text reads
        // only the varyings the vertex text writes. Without this, linking could fail on an
        // unmatched varying.
        const uint32_t mask = vsGenerator.outputMask();
        const std::string vsText = vsGenerator.text();
        const std::string psText = GenerateFixedPS(0, state.view(), mask, fog).text();
        GLuint alpha = 0;
        const GLuint vs = rig.vertex(vsText);
        const GLuint ps = rig.pixel(psText, &alpha);
        ASSERT_NE(vs, 0u) << vsText;
        ASSERT_NE(ps, 0u) << psText;
        // The constructor cleared the alpha-test capability, so every generated pixel text is
        // expected to yield a variant. A missing variant is only an EXPECT, so the main pair is
        // still linked.
        EXPECT_NE(alpha, 0u) << "alpha-test variant";
        EXPECT_TRUE(rig.link(vs, ps));
        // Linking is skipped when the variant did not compile, because attaching shader 0 would
        // only add a second, unrelated failure.
        if (alpha) {
            EXPECT_TRUE(rig.link(vs, alpha));
        }
        glDeleteShader(vs);
        glDeleteShader(ps);
        // Deleting 0 is ignored by GL, so this is harmless when no variant was compiled.
        glDeleteShader(alpha);
    }
}

// A pre-transformed position has no model-view transform for the normal: the text names
// `wvN` without declaring it and does not compile (so it is never cached).
TEST(FixedShaderCompile, LitPreTransformedWithNormalDoesNotCompile) {
    CompileRig rig;
    FixedStateRig state;
    state.rs(kRsLighting, 1).light(0, kLightDirectional);
    // Format 4 with the normal bit and lighting on: this combination makes the text use wvN
    // without declaring it.
    const std::string text = GenerateFixedVS(0, 4 | 0x10, state.view(), false).text();
    EXPECT_EQ(rig.vertex(text), 0u);
}

// The device's own shader files, in the pairs the device draws with.
TEST(BuiltinShaderFiles, PairsCompileAndLink) {
    CompileRig rig;
    // Shader texts are keyed by their data path, so each file name below is looked up under the
    // xdk/shaders/ prefix.
    const auto files = testsupport::dataShaderFiles();
    const char* pairs[][2] = {{"pos_uv.vsh", "tex.fsh"},
                              {"pos_uv.vsh", "gamma/tex_pow.fsh"},
                              {"pos_uv.vsh", "gamma/tex_lut_uni.fsh"},
                              {"pos_col.vsh", "col.fsh"},
                              {"pos_col_uv.vsh", "tex_col.fsh"},
                              {"pos_uv.vsh", "gamma/fetch_pow.fsh"},
                              {"pos_uv.vsh", "gamma/fetch_lut_uni.fsh"}};
    for (auto& pair : pairs) {
        SCOPED_TRACE(pair[1]);
        const auto vs = files.find(std::string("xdk/shaders/") + pair[0]);
        const auto ps = files.find(std::string("xdk/shaders/") + pair[1]);
        // find with an assertion stops this pair with a clear message instead of dereferencing
        // end().
        ASSERT_NE(vs, files.end());
        ASSERT_NE(ps, files.end());
        GLuint alpha = 0;
        const GLuint v = rig.vertex(vs->second, 0);
        // Flags 0 here too, since these are the device's own texts and not fixed-function ones.
        const GLuint p = rig.pixel(ps->second, &alpha, 0);
        ASSERT_NE(v, 0u);
        ASSERT_NE(p, 0u);
        EXPECT_TRUE(rig.link(v, p));
        glDeleteShader(v);
        glDeleteShader(p);
    }
    // pos.vsh has no pixel partner in the table, so it is only compiled. at() throws if the file
    // is absent, which fails the test.
    const GLuint pos = rig.vertex(files.at("xdk/shaders/pos.vsh"), 0);
    EXPECT_NE(pos, 0u);
    glDeleteShader(pos);
}

} // namespace
