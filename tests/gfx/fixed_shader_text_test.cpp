// Fixed-function shader keys and generated texts, without OpenGL.
#include "gfx/crc32.h"
#include "gfx/fixed/generate_fixed_shader.h"
#include "tests/gfx/fixed_state_rig.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
bool has(const std::string& text, const std::string& what) { return count(text, what) != 0; }
// a comes before b (both present).
bool before(const std::string& text, const std::string& a, const std::string& b) {
    const size_t x = text.find(a), y = text.find(b);
    return x != std::string::npos && y != std::string::npos && x < y;
}

std::string vsText(const FixedStateRig& rig, uint32_t format, uint32_t* mask = nullptr) {
    const GenerateFixedVS generator(0, format, rig.view(), fixedFogEnabled(rig.view()));
    if (mask) *mask = generator.outputMask();
    return generator.text();
}
std::string psText(const FixedStateRig& rig, uint32_t mask) {
    return GenerateFixedPS(0, rig.view(), mask, fixedFogEnabled(rig.view())).text();
}

// The assembled vertex text, from its sections, in the generator's layout.
std::string vertexLayout(const std::string& defines, const std::string& uniforms,
                         const std::string& attributes, const std::string& varyings,
                         const std::string& body) {
    return defines + "\n" + uniforms + "\n" + attributes + "\n" + varyings + "\nXVS_MAIN()\n{\n" +
           body + "}\n";
}

const char kTransformPos[] =
    "#define TRANSFORM_POS(idx) \\\n\t\t   v0.x * D3D_MODEL_VIEW[idx+0] + \\\n\t\t   v0.y * "
    "D3D_MODEL_VIEW[idx+1] + \\\n\t\t   v0.z * D3D_MODEL_VIEW[idx+2] + \\\n\t\t   v0.w * "
    "D3D_MODEL_VIEW[idx+3]\n";
const char kMvpBody[] = "\toPos = v0.x * D3D_MODEL_VIEW_PROJECTION[0] +\n\t\t   v0.y * "
                        "D3D_MODEL_VIEW_PROJECTION[1] +\n\t\t   v0.z * D3D_MODEL_VIEW_PROJECTION[2] "
                        "+\n\t\t   v0.w * D3D_MODEL_VIEW_PROJECTION[3];\n";

const char kPixelFormat[] =
    "#ifndef D3D_ALPHA_TEST_OP\n#define D3D_ALPHA_TEST 0\n#if D3D_ALPHA_TEST\n#define "
    "D3D_ALPHA_TEST_PARAMS #include \"glsl/alphatest.h\"\n\nD3D_ALPHA_TEST_PARAMS\n#endif\n#endif\n%s\n%"
    "s\n%s\nXPS_MAIN()\n{\n\tlowp vec4 curr = vec4(1.0);\n\tlowp vec4 temp = vec4(0.0);\n%s\n#if "
    "D3D_ALPHA_TEST\n\tFIXEDFUNC_ALPHATEST_PRECISION float currAlpha = "
    "curr.a;\n\tD3D_ALPHA_TEST_OP(currAlpha);\n#endif\n\toCol = curr;\n}\n";

std::string pixelLayout(const std::string& defines, const std::string& uniforms,
                        const std::string& varyings, const std::string& body) {
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, kPixelFormat, defines.c_str(), uniforms.c_str(),
                  varyings.c_str(), body.c_str());
    return buffer;
}

// The key register fed by hand, word by word.
uint32_t feed(const std::vector<uint32_t>& words) {
    uint32_t reg = 0xFFFFFFFFu;
    for (uint32_t w : words) {
        const uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        reg = crcRegisterBytes(reg, b, 4);
    }
    return reg;
}

TEST(FixedVertexText, UnlitPositionOnlyIsTheWholeExpectedText) {
    FixedStateRig rig;
    uint32_t mask = 0;
    const std::string text = vsText(rig, 2, &mask);
    EXPECT_EQ(text, vertexLayout(kTransformPos, "uniform highp vec4 D3D_MODEL_VIEW_PROJECTION[4];\n",
                                 "ATTRIBUTE_v0(highp vec4);\n", "VARYING_oD0(lowp vec4);\n",
                                 std::string(kMvpBody) + "\toD0 = vec4(1.0);\n;\n"));
    EXPECT_EQ(mask, 0x40u);
    // Lighting off, no sets used, no fog: every state word as the key feeds it.
    EXPECT_EQ(fixedVertexShaderKey(rig.view(), 2), feed({0, 0, 0, 0, 0, 2, 0}));
}

TEST(FixedVertexText, UnlitDiffuseFormatPassesTheColour) {
    FixedStateRig rig;
    const std::string text = vsText(rig, 2 | kFormatDiffuse);
    EXPECT_TRUE(has(text, "\toD0 = v3;\n"));
    EXPECT_EQ(count(text, "ATTRIBUTE_v3(lowp vec4);\n"), 1u);
}

TEST(FixedVertexText, OneDirectionalLightWithNormal) {
    FixedStateRig rig;
    rig.rs(kRsLighting, 1).light(0, kLightDirectional);
    uint32_t mask = 0;
    const std::string text = vsText(rig, 6 | kFormatNormal, &mask);
    EXPECT_EQ(count(text, "\tlowp vec3 wvN = TRANSFORM_NORMAL(0);\n"), 1u);
    EXPECT_EQ(count(text, "\tmediump vec4 diffuse;\n"), 1u);
    EXPECT_TRUE(has(text, "\tdiffuse = max(0.0, -dot(wvN, D3DLIGHT_DIR_0)) * D3DLIGHT_DIFFCOL[0];\n"));
    EXPECT_TRUE(has(text, "\tambient += D3DLIGHT_AMBCOL[0];\n"));
    EXPECT_FALSE(has(text, "lightDir"));
    EXPECT_TRUE(has(text, "#define NUM_LIGHTS 1\n"));
    // State 103 off: the material colours start at DIFFUSE.
    EXPECT_FALSE(has(text, "D3DMAT_SPECULAR"));
    EXPECT_TRUE(before(text, "uniform lowp vec4 D3DMAT_DIFFUSE;", "uniform lowp vec4 D3DMAT_AMBIENT;"));
    EXPECT_TRUE(has(text, "\toD0 = clamp( D3DMAT_EMISSIVE + diffuse * D3DMAT_DIFFUSE + ambient * "
                          "D3DMAT_AMBIENT, 0.0, 1.0);\n"));
    EXPECT_EQ(mask, 0x40u);
}

TEST(FixedVertexText, LightingWithoutLightsIsEmissivePlusAmbient) {
    FixedStateRig rig;
    rig.rs(kRsLighting, 1);
    const std::string text = vsText(rig, 6 | kFormatNormal);
    EXPECT_FALSE(has(text, "D3DLIGHT_"));
    EXPECT_FALSE(has(text, "NUM_LIGHTS"));
    EXPECT_FALSE(has(text, "wvN"));
    EXPECT_TRUE(has(text, "\toD0 = clamp( D3DMAT_EMISSIVE + ambient * D3DMAT_AMBIENT, 0.0, 1.0);\n"));
}

TEST(FixedVertexText, PointLightsComeBeforeSpotLights) {
    FixedStateRig rig;
    rig.rs(kRsLighting, 1).light(0, kLightSpot).light(1, kLightPoint);
    const std::string text = vsText(rig, 6 | kFormatNormal);
    // The point light in slot 1 gets index 0; its diffuse statement assigns, the spot adds.
    EXPECT_TRUE(has(text, "\tdiffuse = max(0.0, -dot(wvN, lightDir)) * lightAtten * D3DLIGHT_DIFFCOL[0];\n"));
    EXPECT_TRUE(has(text, "\tdiffuse += spotFactor * lightAtten * D3DLIGHT_DIFFCOL[1];\n"));
    EXPECT_TRUE(has(text, "rho = dot(lightDir, D3DLIGHT_DIR_1);"));
    EXPECT_EQ(count(text, "\thighp vec3 lightDir;\n"), 1u);
    EXPECT_EQ(count(text, "\thighp float spotFactor;\n"), 1u);
    EXPECT_TRUE(before(text, "D3DLIGHT_POS_0", "D3DLIGHT_POS_1"));
}

TEST(FixedVertexText, PointLightOnPositionOnlyFormatComputesTheViewPositionOnce) {
    FixedStateRig rig;
    rig.rs(kRsLighting, 1).light(2, kLightPoint).light(5, kLightPoint);
    const std::string text = vsText(rig, 2 | kFormatNormal);
    EXPECT_EQ(count(text, "\thighp vec4 wvPos = TRANSFORM_POS(0);\n"), 1u);
    EXPECT_EQ(count(text, "uniform highp vec4 D3D_MODEL_VIEW[4];\n"), 1u);
}

TEST(FixedVertexText, ViewPositionTexGenWithoutNormal) {
    FixedStateRig rig;
    rig.stage(0, kTssTexCoordIndex, 0x20000);
    uint32_t mask = 0;
    const std::string text = vsText(rig, 2, &mask);
    EXPECT_TRUE(has(text, "\toT0 =\n\t\twvPos.x * D3D_TEXTURE_XFORM0[0].xy +"));
    EXPECT_TRUE(has(text, "VARYING_oT0(FIXEDFUNC_UV_PRECISION vec2);\n"));
    EXPECT_EQ(mask, 0x140u);
}

TEST(FixedVertexText, SetIndexBeyondTheCountWritesNoCoordinates) {
    FixedStateRig rig;
    rig.stage(0, kTssTexCoordIndex, 1);
    for (uint32_t n = 1; n < 4; ++n) rig.stage(n, kTssTexCoordIndex, 5);
    uint32_t mask = 0;
    const std::string text = vsText(rig, 2 | (1u << 8), &mask);
    EXPECT_FALSE(has(text, "oT"));
    EXPECT_EQ(mask, 0x40u);
}

TEST(FixedVertexText, PassedThroughSetsBySize) {
    struct Row {
        uint32_t size;
        const char* type;
        uint32_t maskBits;
    };
    const Row rows[] = {{0, "vec2", 0}, {1, "vec3", 1}, {2, "vec4", 1}, {3, "float", 3}};
    for (const Row& row : rows) {
        FixedStateRig rig;
        for (uint32_t n = 0; n < 4; ++n) rig.stage(n, kTssTexCoordIndex, n == 1 ? 0 : 9);
        uint32_t mask = 0;
        const std::string text = vsText(rig, 2 | (1u << 8) | (row.size << 16), &mask);
        EXPECT_TRUE(has(text, std::string("ATTRIBUTE_v9(FIXEDFUNC_UV_PRECISION ") + row.type + ");\n"));
        EXPECT_TRUE(has(text, std::string("VARYING_oT1(FIXEDFUNC_UV_PRECISION ") + row.type + ");\n"));
        EXPECT_TRUE(has(text, "\toT1 = v9;\n"));
        EXPECT_EQ(mask, 0x40u | 0x200u | (row.maskBits << 18)) << row.type;
    }
}

TEST(FixedVertexText, StagesSharingASetDeclareItsRegisterOnce) {
    FixedStateRig rig; // every stage's coordinate index is 0 on a new device
    const std::string text = vsText(rig, 2 | (1u << 8));
    EXPECT_EQ(count(text, "ATTRIBUTE_v9("), 1u);
    EXPECT_EQ(count(text, " = v9;\n"), 4u);
}

TEST(FixedVertexText, StateOneHundredFiveChangesOnlyTheKey) {
    FixedStateRig a, b;
    a.rs(kRsLighting, 1).light(0, kLightDirectional);
    b.rs(kRsLighting, 1).light(0, kLightDirectional).rs(kRsKeyOnlyB, 7);
    const uint32_t format = 6 | kFormatNormal;
    EXPECT_NE(fixedVertexShaderKey(a.view(), format), fixedVertexShaderKey(b.view(), format));
    EXPECT_EQ(vsText(a, format), vsText(b, format));
}

TEST(FixedVertexText, EightSpotLightsWithNormalsAreNotCut) {
    FixedStateRig rig;
    rig.rs(kRsLighting, 1);
    for (uint32_t slot = 0; slot < 8; ++slot) rig.light(slot, kLightSpot);
    const std::string text = vsText(rig, 12 | kFormatNormal | kFormatDiffuse | (2u << 8));
    EXPECT_GT(text.size(), 4096u + 2048u); // beyond the body and uniform sections of old
    EXPECT_TRUE(has(text, "D3DLIGHT_DIFFCOL[7];\n"));
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

TEST(FixedVertexText, FogIncludesTheFogMacros) {
    FixedStateRig rig;
    rig.fog();
    const std::string text = vsText(rig, 2);
    EXPECT_EQ(text.rfind("#include \"glsl/fog.h\"\n", 0), std::string::npos); // after TRANSFORM_POS
    EXPECT_TRUE(has(text, "#include \"glsl/fog.h\"\n"));
    EXPECT_TRUE(has(text, "VARYING_oFog(lowp vec4);\n"));
    EXPECT_TRUE(has(text, "\tD3DFOG_PREFIX\n\tfogFactor = oPos.w;\n\tD3DFOG_POSTFIX\n"));
    FixedStateRig noFog;
    noFog.rs(92, 1).rs(93, 1); // fog on but not the linear mode: none generated
    EXPECT_FALSE(has(vsText(noFog, 2), "fog"));
    EXPECT_NE(fixedVertexShaderKey(rig.view(), 2), fixedVertexShaderKey(noFog.view(), 2));
}

TEST(FixedVertexKey, UnusedSetsAndLitColoursDoNotSplitKeys) {
    FixedStateRig rig;
    for (uint32_t n = 0; n < 4; ++n) rig.stage(n, kTssTexCoordIndex, 0);
    // Only set 0 is used: a second set and its size change nothing.
    EXPECT_EQ(fixedVertexShaderKey(rig.view(), 2 | (1u << 8)),
              fixedVertexShaderKey(rig.view(), 2 | (2u << 8) | (3u << 18)));
    // Lit: the vertex colours do not enter the key.
    rig.rs(kRsLighting, 1);
    EXPECT_EQ(fixedVertexShaderKey(rig.view(), 6), fixedVertexShaderKey(rig.view(), 6 | 0xC0));
    // Lit without lights: neither does the normal.
    EXPECT_EQ(fixedVertexShaderKey(rig.view(), 6), fixedVertexShaderKey(rig.view(), 6 | 0x10));
}

// Reflection writes coordinates only for formats with a normal, so with lighting off the
// two formats give different texts and must not share a key.
TEST(FixedVertexKey, ReflectionKeepsTheNormalInTheKey) {
    FixedStateRig rig;
    rig.stage(0, kTssTexCoordIndex, 0x10000);
    uint32_t withMask = 0, withoutMask = 0;
    const std::string with = vsText(rig, 6 | kFormatNormal, &withMask);
    const std::string without = vsText(rig, 6, &withoutMask);
    EXPECT_NE(with, without);
    EXPECT_EQ(withMask, 0x140u);
    EXPECT_EQ(withoutMask, 0x40u);
    EXPECT_NE(fixedVertexShaderKey(rig.view(), 6 | kFormatNormal), fixedVertexShaderKey(rig.view(), 6));
    // Without reflection the normal stays out of an unlit key.
    rig.stage(0, kTssTexCoordIndex, 0);
    EXPECT_EQ(fixedVertexShaderKey(rig.view(), 6 | kFormatNormal), fixedVertexShaderKey(rig.view(), 6));
}

TEST(FixedPixelText, ModulateTextureAndDiffuseIsTheWholeExpectedText) {
    FixedStateRig rig;
    rig.colourOp(0, 4, 1, 2, 0).alphaOp(0, 2, 1, 2, 0);
    EXPECT_EQ(psText(rig, 0x140),
              pixelLayout("#include \"glsl/tex.h\"\n", "uniform lowp sampler2D u0;\n",
                          "VARYING_oT0(FIXEDFUNC_UV_PRECISION vec2);\nVARYING_oD0(lowp vec4);\n",
                          "\tlowp vec4 t0 = stage0_2D(oT0);\n\tcurr.rgb = t0.rgb * oD0.rgb;\n\tcurr.a "
                          "= t0.a;\n"));
}

TEST(FixedPixelText, WithoutCoordinatesTheTextureIsBlank) {
    FixedStateRig rig;
    rig.colourOp(0, 4, 1, 2, 0).alphaOp(0, 2, 1, 2, 0);
    const std::string text = psText(rig, 0x40);
    EXPECT_TRUE(has(text, "\tcurr.rgb = BLANK_COL.rgb * oD0.rgb;\n"));
    EXPECT_TRUE(has(text, "\tcurr.a = BLANK_COL.a;\n"));
    EXPECT_EQ(count(text, "const lowp vec4 BLANK_COL = vec4(1.0);"), 1u);
    EXPECT_FALSE(has(text, "sampler"));
    EXPECT_FALSE(has(text, "glsl/tex.h"));
}

// The text depends on which outputs the vertex shader writes; so does the key.
TEST(FixedPixelKey, TexturedAndUntexturedFormatsGetTheirOwnShaders) {
    FixedStateRig rig;
    rig.colourOp(0, 4, 1, 2, 0).alphaOp(0, 2, 1, 2, 0);
    EXPECT_NE(psText(rig, 0x140), psText(rig, 0x40));
    EXPECT_NE(fixedPixelShaderKey(rig.view(), 0x140), fixedPixelShaderKey(rig.view(), 0x40));
    // Bits the text does not depend on (coordinate sizes) do not split the key.
    EXPECT_EQ(fixedPixelShaderKey(rig.view(), 0x140), fixedPixelShaderKey(rig.view(), 0x140 | (1u << 16)));
}

TEST(FixedPixelText, AlphaOnlyStageStillGeneratesAndGoesOn) {
    FixedStateRig rig;
    rig.colourOp(0, 1, 1, 2, 0).alphaOp(0, 2, 1, 0, 0);
    rig.colourOp(1, 2, 1, 3, 0).alphaOp(1, 1, 1, 2, 0);
    const std::string text = psText(rig, 0x140);
    EXPECT_TRUE(has(text, "\tcurr.a = oD0.a;\n"));
    EXPECT_TRUE(has(text, "\tcurr.rgb = D3D_TFACTOR.rgb;\n"));
    EXPECT_TRUE(has(text, "uniform lowp vec4 D3D_TFACTOR;"));
}

TEST(FixedPixelText, CurrentInStageZeroReadsDiffuse) {
    FixedStateRig rig;
    rig.colourOp(0, 2, 0, 1, 0).alphaOp(0, 3, 0, 0, 1);
    const std::string text = psText(rig, 0x40);
    EXPECT_TRUE(has(text, "\tcurr.rgb = oD0.rgb;\n"));
    EXPECT_TRUE(has(text, "\tcurr.a = oD0.a;\n"));
}

TEST(FixedPixelText, ModifiersAndOperations) {
    struct Row {
        uint32_t op, a0, a1, a2, result;
        const char* colour;
    };
    const Row rows[] = {
        {2, 0, 0x32, 0, 1, "\tcurr.rgb = (one - t0.aaa);\n"},
        {2, 0, 0x12, 0, 1, "\tcurr.rgb = (one - t0.rgb);\n"},
        {2, 0, 0x22, 0, 5, "\ttemp.rgb = t0.aaa;\n"},
        {3, 0, 0, 0x4, 1, "\tcurr.rgb = BLANK_COL.rgb;\n"}, // no specular from the vertex shader
        {7, 0, 2, 0, 1, "\tcurr.rgb = t0.rgb + oD0.rgb;\n"},
        {14, 0, 2, 0, 1, "\tcurr.rgb = mix(t0.rgb, oD0.rgb, t0.a);\n"},
        {23, 5, 2, 0, 1, "\tcurr.rgb = temp.rgb + t0.rgb * oD0.rgb;\n"},
    };
    for (const Row& row : rows) {
        FixedStateRig rig;
        rig.colourOp(0, row.op, row.a0, row.a1, row.a2).alphaOp(0, 2, 0, 0x12, 0).stage(0, 20, row.result);
        const std::string text = psText(rig, 0x140);
        EXPECT_TRUE(has(text, row.colour)) << row.colour << "\n" << text;
        EXPECT_TRUE(has(text, "\tcurr.a = (one_f - t0.a);\n") ||
                    has(text, "\ttemp.a = (one_f - t0.a);\n"));
    }
}

TEST(FixedPixelKey, SelectArgumentStagesAccumulateAsTheKeyDoes) {
    // m = 1, 3, 11 after one, two, three stages with operation 2; a key that folded m in
    // would carry those bits into the output-mask word. The text never depends on them, and
    // neither does the key: only the stage states and the mask bits do.
    FixedStateRig one, two, three;
    for (FixedStateRig* rig : {&one, &two, &three}) rig->colourOp(0, 2, 0, 2, 0).alphaOp(0, 2, 0, 2, 0);
    for (FixedStateRig* rig : {&two, &three}) rig->colourOp(1, 2, 0, 1, 0).alphaOp(1, 2, 0, 1, 0);
    three.colourOp(2, 2, 0, 1, 0).alphaOp(2, 2, 0, 1, 0);
    const uint32_t k1 = fixedPixelShaderKey(one.view(), 0x140);
    const uint32_t k2 = fixedPixelShaderKey(two.view(), 0x140);
    const uint32_t k3 = fixedPixelShaderKey(three.view(), 0x140);
    EXPECT_NE(k1, k2);
    EXPECT_NE(k2, k3);
    EXPECT_EQ(count(psText(three, 0x140), "\tcurr.rgb = curr.rgb;\n"), 2u);
    // The whole register for stage 0 alone, fed by hand: colour op, three slots, alpha op,
    // three slots, result; then stage 1 (both off: op words only), the mask bits, fog.
    EXPECT_EQ(k1, feed({0x10002, 0x10000, 0x10002, 0x10000, 2, 0, 2, 0, 1, 0x10001, 1, 0x140, 0}));
}

// A stage that modulates in both channels and selects nothing: a key that let the
// coordinate bits in only behind select stages (((m << 8) | 0xC0) & mask, m built from the
// stages with operation 2) gives the textured and the untextured format one key, though
// their texts differ (t0 against BLANK_COL); the key takes every colour and coordinate bit.
TEST(FixedPixelKey, AModulateOnlyStageKeepsTexturedAndUntexturedApart) {
    FixedStateRig rig;
    rig.colourOp(0, 4, 0, 1, 2).alphaOp(0, 4, 0, 1, 2);
    ASSERT_NE(psText(rig, 0x140), psText(rig, 0x40));
    auto stageWords = [](uint32_t maskWord) {
        return feed({0x10004, 0x10000, 0x10001, 0x10002, 4, 0, 1, 2, 1, 0x10001, 1, maskWord, 0});
    };
    const uint32_t m = 0; // no stage selects
    EXPECT_EQ(stageWords(((m << 8) | 0xC0) & 0x140), stageWords(((m << 8) | 0xC0) & 0x40))
        << "the select-only key collides here";
    EXPECT_EQ(fixedPixelShaderKey(rig.view(), 0x140), stageWords(0x140));
    EXPECT_EQ(fixedPixelShaderKey(rig.view(), 0x40), stageWords(0x40));
    EXPECT_NE(fixedPixelShaderKey(rig.view(), 0x140), fixedPixelShaderKey(rig.view(), 0x40));
}

TEST(FixedPixelText, FogMixesTheFogColour) {
    FixedStateRig rig;
    rig.fog();
    const std::string text = psText(rig, 0x140);
    EXPECT_TRUE(has(text, "VARYING_oFog(lowp vec4);\n"));
    EXPECT_TRUE(before(text, "\tcurr.a = t0.a;\n",
                       "\tcurr.rgb = mix( oFog.rgb, curr.rgb, clamp(oFog.a, 0.0, 1.0) );\n"));
}

TEST(FixedPairKey, CantorPairingModuloTwoToThe32) {
    EXPECT_EQ(fixedPairKey(0, 0), 0u);
    EXPECT_EQ(fixedPairKey(1, 2), 2u + ((3u * 4u) >> 1));
    EXPECT_NE(fixedPairKey(1, 2), fixedPairKey(2, 1));
    const uint32_t v = 0xDEADBEEF, p = 0x12345678, s = v + p;
    EXPECT_EQ(fixedPairKey(v, p), p + uint32_t(uint32_t(s * (s + 1u)) >> 1));
}

} // namespace
