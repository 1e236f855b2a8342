// Uniform discovery and upload, read back from OpenGL over planted sentinels.
#include "gfx/render_states.h"
#include "gfx/shader/uniform_upload.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "gfx/vertex_shader_record.h"
#include "tests/gfx/shader_gl_fixture.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using testsupport::dialectShader;

// Planted into a uniform before an upload; reading it back unchanged shows that the upload did not
// write that location.
constexpr float kSentinel = -77.0f;

// Ten vertex constants from register 20 on, fog parameters and every element in use.
const char kConstantsVs[] = R"(#define D3D_START_CONST 20
ATTRIBUTE_v0(highp vec4);
uniform vec4 c[10];
uniform vec4 D3DRS_FOGPARAMS[2];
XVS_MAIN()
{
    vec4 s = D3DRS_FOGPARAMS[0] + D3DRS_FOGPARAMS[1];
    for (int i = 0; i < 10; ++i) s += c[i];
    oPos = v0 + s * 0.000001;
}
)";

// Both loops read every element, so all 256 gamma entries and both alpha values stay active
// uniforms after linking.
const char kFloatAlphaPs[] = R"(uniform vec2 D3D_ALPHA_REF_SIGN;
uniform vec3 D3D_GAMMA_FACTORS[256];
XPS_MAIN()
{
    vec3 g = vec3(0.0);
    for (int i = 0; i < 256; ++i) g += D3D_GAMMA_FACTORS[i];
    oCol = vec4(g, D3D_ALPHA_REF_SIGN.x + D3D_ALPHA_REF_SIGN.y);
}
)";

// Declaring the pair as ivec2 is what the alpha test below expects to select uploadLinkedInteger
// and set integerAlphaRef to 1.
const char kIntAlphaPs[] = R"(uniform ivec2 D3D_ALPHA_REF_SIGN;
XPS_MAIN()
{
    oCol = vec4(float(D3D_ALPHA_REF_SIGN.x + D3D_ALPHA_REF_SIGN.y));
}
)";

// Keeps the shaders from the latest link so that upload() passes the same vertex stage and pixel
// record that the program was linked from.
class ShaderUpload : public ShaderGl {
protected:
    // Each call builds new shader objects from the text. The program-switching test relies on two
    // links of the same text giving two distinct entries.
    ProgramEntry* link(const char* vertexText, const char* pixelText) {
        vs_ = vertex(vertexText);
        record_ = pixel(pixelText);
        return findOrLinkProgram(d(), vs_, record_->mainStage);
    }
    // Uses the shaders of the most recent link. An entry linked earlier must be given its own
    // saved shaders, as the alpha test does.
    void upload(ProgramEntry* e) { e->upload(e, record_, vs_, record_->mainStage); }
    // Assumes element i of a uniform array sits i locations after the array's base location.
    GLint at(ProgramEntry* e, const char* name, int element = 0) {
        return glGetUniformLocation(e->glName, name) + element;
    }
    // Each array is one four-float register, written from register first onward.
    void constants(uint32_t first, const std::vector<std::array<float, 4>>& values) {
        setVertexShaderConstants(first, values.data(), uint32_t(values.size()));
        run();
    }

    VertexStageShader* vs_ = nullptr;
    PixelShaderRecord* record_ = nullptr;
};

// kConstantsVs starts its constants at register 20, so register 20 lands in c[0] and its second
// component reads back as 2. The second upload must leave the sentinel in place and must not raise
// the device's change stamp.
TEST_F(ShaderUpload, SecondUploadWithoutChangeSendsNothing) {
    ProgramEntry* e = link(kConstantsVs, kFloatAlphaPs);
    constants(20, {{1, 2, 3, 4}});
    upload(e);
    EXPECT_EQ(uniform4(e->glName, at(e, "c"))[1], 2.0f);
    EXPECT_EQ(e->lastUpload, d()->changeStamp);
    plant4(e->glName, at(e, "c"), kSentinel);
    const uint32_t stamp = d()->changeStamp;
    upload(e);
    EXPECT_EQ(uniform4(e->glName, at(e, "c"))[0], kSentinel);
    EXPECT_EQ(d()->changeStamp, stamp);
}

// Registers 20 to 29 hold 0 to 9 in x. Rewriting 23 with 30 and 24 with its old value 4 must
// resend c[3] only. Changes are therefore found by value, not by the range written.
TEST_F(ShaderUpload, OnlyChangedConstantRunsAreSent) {
    ProgramEntry* e = link(kConstantsVs, kFloatAlphaPs);
    std::vector<std::array<float, 4>> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({float(i), 0, 0, 1});
    constants(20, ten);
    upload(e);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(uniform4(e->glName, at(e, "c", i))[0], float(i)) << i;
        plant4(e->glName, at(e, "c", i), kSentinel);
    }
    // s + 3 changes; s + 4 is written with the value it already has.
    constants(23, {{30, 0, 0, 1}, {4, 0, 0, 1}});
    upload(e);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(uniform4(e->glName, at(e, "c", i))[0], i == 3 ? 30.0f : kSentinel) << i;
}

// A render-state change is sent to every program, but b's constants were already current, so its
// planted c[0] must survive.
TEST_F(ShaderUpload, SwitchingProgramsSendsOnlyWhatChangedForEach) {
    ProgramEntry* a = link(kConstantsVs, kFloatAlphaPs);
    ProgramEntry* b = link(kConstantsVs, kFloatAlphaPs);
    ASSERT_NE(a, b);
    constants(20, {{5, 5, 5, 5}});
    upload(a);
    upload(b);
    plant4(b->glName, at(b, "c"), kSentinel);
    setRenderState(d(), kRsAlphaFunc, 0x204);
    upload(a); // raises the change stamp past b's
    upload(b);
    EXPECT_EQ(uniform4(b->glName, at(b, "c"))[0], kSentinel); // constants did not change
    EXPECT_EQ(uniform4(b->glName, at(b, "D3D_ALPHA_REF_SIGN"))[1], 1.0f);
}

// Each case gives an alpha function and reference with the expected pair. For example, 0x203 with
// 128 gives 129 and -1, and the integer program receives the same numbers as ints.
TEST_F(ShaderUpload, AlphaReferenceAsFloatsAndAsIntegers) {
    struct Case {
        uint32_t function, reference;
        float ref, sign;
    } cases[] = {{0x203, 128, 129, -1}, {0x206, 0, -1, 1}};
    ProgramEntry* f = link(kConstantsVs, kFloatAlphaPs);
    // Saved because the next link overwrites vs_ and record_. f is then uploaded directly with
    // these.
    VertexStageShader* fvs = vs_;
    PixelShaderRecord* frecord = record_;
    ProgramEntry* i = link(kConstantsVs, kIntAlphaPs);
    EXPECT_EQ(i->upload, &uploadLinkedInteger);
    EXPECT_EQ(i->pixelData->integerAlphaRef, 1);
    for (const Case& c : cases) {
        setRenderState(d(), kRsAlphaFunc, c.function);
        setRenderState(d(), kRsAlphaRef, c.reference);
        f->upload(f, frecord, fvs, frecord->mainStage);
        upload(i);
        auto pair = uniform4(f->glName, at(f, "D3D_ALPHA_REF_SIGN"));
        EXPECT_EQ(pair[0], c.ref);
        EXPECT_EQ(pair[1], c.sign);
        auto ints = uniform2i(i->glName, at(i, "D3D_ALPHA_REF_SIGN"));
        EXPECT_EQ(ints[0], int(c.ref));
        EXPECT_EQ(ints[1], int(c.sign));
    }
}

// While state 93 is not 3, both fog elements must be overwritten with zeros.
TEST_F(ShaderUpload, FogOffSendsTwoZeroElements) {
    ProgramEntry* e = link(kConstantsVs, kFloatAlphaPs);
    plant4(e->glName, at(e, "D3DRS_FOGPARAMS", 0), kSentinel);
    plant4(e->glName, at(e, "D3DRS_FOGPARAMS", 1), kSentinel);
    setRenderState(d(), 93, 1); // table mode other than 3
    upload(e);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3DRS_FOGPARAMS", 0)), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(uniform4(e->glName, at(e, "D3DRS_FOGPARAMS", 1)), (std::array<float, 4>{0, 0, 0, 0}));

    // Table mode 3 with fog on: the colour, then start, end, density and density / range.
    setRenderState(d(), 92, 1);
    setRenderState(d(), 93, 3);
    // The test expects top byte 0x80 as alpha in [3], 0xFF as 1.0 in [0] and 0x40 as 64/255 in
    // [1]. Component [2] is not checked.
    setRenderState(d(), 138, 0x80FF4000);
    // Float render states carry the float's bit pattern in a uint32_t. The expected last value is
    // 0.5 / (30 - 10) = 0.025.
    setRenderState(d(), 94, std::bit_cast<uint32_t>(10.0f));
    setRenderState(d(), 95, std::bit_cast<uint32_t>(30.0f));
    setRenderState(d(), 96, std::bit_cast<uint32_t>(0.5f));
    upload(e);
    auto colour = uniform4(e->glName, at(e, "D3DRS_FOGPARAMS", 0));
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 64 * 0.003921569f);
    EXPECT_FLOAT_EQ(colour[3], 128 * 0.003921569f);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3DRS_FOGPARAMS", 1)), (std::array<float, 4>{10, 30, 0.5f, 0.025f}));
}

// With all three colour factors at 1 and gamma mode 0, element i is expected to be i/255; for
// example, element 128 reads about 0.50196.
TEST_F(ShaderUpload, GammaRampFromColourFactors) {
    ProgramEntry* e = link(kConstantsVs, kFloatAlphaPs);
    EXPECT_EQ(e->pixelData->gammaCount, 256);
    const float factors[3] = {1, 1, 1};
    d()->colourFactors[0] = d()->colourFactors[1] = d()->colourFactors[2] = 0;
    std::memcpy(d()->colourFactors, factors, sizeof factors);
    d()->gammaMode = 0;
    // A fresh stamp marks the gamma data as newer than the entry's last upload, so this upload
    // sends it.
    d()->gammaStamp = ++d()->changeStamp;
    upload(e);
    for (int i : {0, 1, 128, 254, 255}) {
        float v[3] = {};
        // The elements are vec3, so three floats are read directly rather than through uniform4.
        glGetUniformfv(e->glName, at(e, "D3D_GAMMA_FACTORS", i), v);
        for (float c : v) EXPECT_NEAR(c, float(i) / 255.0f, 1e-6f) << i;
    }
}

// A texture matrix and a bump matrix on stage 0, with the texture named by its format.
const char kTextureMatrixVs[] = R"(ATTRIBUTE_v0(highp vec4);
uniform highp vec4 D3D_TEXTURE_XFORM0[4];
XVS_MAIN()
{
    oPos = v0 + (D3D_TEXTURE_XFORM0[0] + D3D_TEXTURE_XFORM0[1] + D3D_TEXTURE_XFORM0[2] +
                 D3D_TEXTURE_XFORM0[3]) * 0.000001;
}
)";

const char kBumpPs[] = R"(uniform vec4 D3D_BUMPENVMAT0;
XPS_MAIN()
{
    oCol = D3D_BUMPENVMAT0;
}
)";

// Only the linear ARGB format rescales the matrices; the ARGB and DXT1 cases expect them sent
// unchanged.
TEST_F(ShaderUpload, TextureAndBumpMatricesFollowTheTextureAddressing) {
    // 256 x 128: log2 sizes in the format word, sizes less one in the size word.
    auto header = [](uint32_t format) {
        TextureHeader h{};
        // The format sits from bit 8, with log2 width 8 from bit 20 and log2 height 7 from bit 24.
        h.format = format << 8 | 8u << 20 | 7u << 24;
        // Width less one, 255, fills the low 12 bits; height less one, 127, sits from bit 12.
        h.size = 255u | 127u << 12;
        return h;
    };
    struct Case {
        uint32_t format;
        bool texels; // scaled to 1/256, 1/128 and flipped
    } cases[] = {{kFormatARGB, false}, {kFormatDxt1, false}, {kFormatLinARGB, true}};
    for (const Case& c : cases) {
        ProgramEntry* e = link(kTextureMatrixVs, kBumpPs);
        TextureHeader h = header(c.format);
        DeviceTexture texture;
        texture.header = &h;
        VertexShaderRecord record{}; // any record: the vertex groups are sent
        d()->currentVertexShader = &record;
        d()->stages[0].texture = &texture;
        float m[16] = {};
        for (int i = 0; i < 16; ++i) m[i] = float(i + 1);
        // The test expects matrix slot 2 to feed D3D_TEXTURE_XFORM0.
        std::memcpy(d()->matrixSlots[2], m, sizeof m);
        d()->matrixSlotStamps[2] = ++d()->changeStamp;
        const float bump[4] = {64, 32, 16, 8};
        // Stage states 22 to 25 hold the four bump-matrix floats.
        for (int i = 0; i < 4; ++i) d()->stages[0].states[22 + i] = std::bit_cast<uint32_t>(bump[i]);
        d()->stageStamps[0] = ++d()->changeStamp;
        upload(e);
        // Cleared because the texture and record are locals that end with this iteration.
        d()->stages[0].texture = nullptr;
        d()->currentVertexShader = nullptr;

        float sent[16] = {};
        for (int row = 0; row < 4; ++row) {
            auto v = uniform4(e->glName, at(e, "D3D_TEXTURE_XFORM0", row));
            std::memcpy(sent + row * 4, v.data(), sizeof(float) * 4);
        }
        float expected[16];
        std::memcpy(expected, m, sizeof m);
        if (c.texels) {
            // [3][3] becomes 1; columns scale by 1/w and 1/h, then v becomes 1 - v.
            expected[15] = 1.0f;
            for (int r = 0; r < 4; ++r) {
                // For example, row 0 of 1, 2, 3, 4 becomes 1/256, 4 - 2/128 = 3.984375. Row 3 uses
                // the 1 set in [15], so v becomes 1 - 14/128.
                float u = expected[r * 4] / 256.0f, v = expected[r * 4 + 1] / 128.0f;
                expected[r * 4] = u;
                expected[r * 4 + 1] = -v + expected[r * 4 + 3];
            }
        }
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(sent[i], expected[i]) << c.format << " " << i;

        auto b = uniform4(e->glName, at(e, "D3D_BUMPENVMAT0"));
        // The first two values are divided by the width and the last two by the height: 64/256,
        // 32/256, 16/128, 8/128.
        if (c.texels) EXPECT_EQ(b, (std::array<float, 4>{0.25f, 0.125f, 0.125f, 0.0625f})) << c.format;
        else EXPECT_EQ(b, (std::array<float, 4>{64, 32, 16, 8})) << c.format;
    }
}

// Texture-coordinate scales of the textures on stages 0 and 2; a change on stage 0 alone
// sends only the first element.
const char kTextureScaleVs[] = R"(ATTRIBUTE_v0(highp vec4);
uniform highp vec4 D3D_PVRTC_UVSCALE[2];
XVS_MAIN()
{
    oPos = v0 + (D3D_PVRTC_UVSCALE[0] + D3D_PVRTC_UVSCALE[1]) * 0.000001;
}
)";

// Stage 0's texture feeds element 0 and stage 2's feeds element 1, with the x and y scales in the
// first two components.
TEST_F(ShaderUpload, TextureScalesOfTheBoundTexturesAreSentByHalves) {
    ProgramEntry* e = link(kTextureScaleVs, kBumpPs);
    ASSERT_NE(e->textureScaleData, nullptr);
    DeviceTexture first, third;
    first.texScaleX = 0.5f;
    first.texScaleY = 0.25f;
    third.texScaleX = 2.0f;
    third.texScaleY = 4.0f;
    d()->stages[0].texture = &first;
    d()->stages[2].texture = &third;
    upload(e);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 0))[0], 0.5f);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 0))[1], 0.25f);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 1))[0], 2.0f);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 1))[1], 4.0f);
    plant4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 0), kSentinel);
    plant4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 1), kSentinel);
    upload(e); // nothing changed: nothing sent
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 0))[0], kSentinel);
    // No stamp is raised before this upload, so the test expects scales to be compared by value,
    // and only element 0 to be resent.
    first.texScaleX = 0.75f;
    upload(e);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 0))[0], 0.75f);
    EXPECT_EQ(uniform4(e->glName, at(e, "D3D_PVRTC_UVSCALE", 1))[0], kSentinel);
    // Cleared because first and third are locals that end with the test.
    d()->stages[0].texture = nullptr;
    d()->stages[2].texture = nullptr;
}

} // namespace
