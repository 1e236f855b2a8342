// Console shader translation: stage decision, pixel rewrite, alpha-test variant and the two
// scans, on small texts.
#include "tests/gfx/shader_text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// Plain copies of a PixelRewrite's outputs, taken before it is released. sourceStage starts at 4,
// the value expected when no texture stage supplies alpha.
struct Rewritten {
    std::string text, variant;
    bool byExtension = false;
    uint16_t sourceStage = 4;
    bool hasVariant = false;
};

// Refreshes the rig so caps changed by a test are seen, then rewrites the text. It copies text and
// variant into strings, with null becoming empty, then releases the rewrite's buffers.
Rewritten rewrite(ShaderTextRig& rig, const std::string& source) {
    rig.refresh();
    PixelRewrite r = rewritePixelShaderText(source.c_str(), rig.context.caps, &rig.report);
    Rewritten out;
    out.text = r.text ? r.text : "";
    out.hasVariant = r.alphaVariantText != nullptr;
    out.variant = r.alphaVariantText ? r.alphaVariantText : "";
    out.byExtension = r.alphaTestByExtension;
    out.sourceStage = r.alphaSourceStage;
    releasePixelRewrite(r);
    return out;
}

// Turns a count and a C string array into strings for whole-list comparisons.
std::vector<std::string> names(int32_t count, const char* const* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(list[i]);
    return out;
}

// When the product folds into a define, this line's first two characters are overwritten with
// "//", giving "//wp vec3 prod;".
const char kProdDecl[] = "lowp vec3 prod;\n";

TEST(ShaderTranslate, StageIsDecidedOnTheRawText) {
    // The stage is found in the text as written. gl_Position even inside a comment marks a vertex
    // shader, and so does oPos; oCol or a null text give the pixel stage.
    EXPECT_EQ(shaderStageOfText("// gl_Position is not written here\nvoid main(){}\n"), kVertexStage);
    EXPECT_EQ(shaderStageOfText("oPos = v0;"), kVertexStage);
    EXPECT_EQ(shaderStageOfText("oCol = v0;"), kPixelStage);
    EXPECT_EQ(shaderStageOfText(nullptr), kPixelStage);
}

TEST(ShaderTranslate, ProductMacro) {
    struct Case {
        const char* macro;
        const char* written;
        bool declarationCommented;
    } cases[] = {
        {"XPS_PROD_SET( r0, zero );\n", "#define prod zero\n", true},
        {"XPS_PROD_SET( zero, t0.rgb );\n", "#define prod zero\n", true},
        {"XPS_PROD_SET( one, one );\n", "#define prod one\n", true},
        {"XPS_PROD_SET( r0, one );\n", "#define prod r0\n", true},
        {"XPS_PROD_SET( one, t1 );\n", "#define prod t1\n", true},
        {"XPS_PROD_SET( r0.rgb, t0.rgb );\n", "prod = (r0.rgb) * (t0.rgb);\n", false},
        {"XPS_PROD_SET(r0.rgb, t0.rgb);\n", "prod = (r0.rgb) * (t0.rgb);\n", false},
    };
    // A zero operand makes prod zero, one times one makes it one, and one times anything else
    // makes it that operand. All of these become a #define with the declaration commented out.
    // Only two general operands give a multiplication, with or without blanks inside the
    // parentheses.
    for (const Case& c : cases) {
        ShaderTextRig rig;
        Rewritten r = rewrite(rig, std::string(kProdDecl) + c.macro + "x = prod;\n");
        EXPECT_TRUE(has(r.text, c.written)) << c.macro << r.text;
        EXPECT_EQ(has(r.text, "//wp vec3 prod;\n"), c.declarationCommented) << c.macro;
        EXPECT_FALSE(has(r.text, "XPS_PROD_SET")) << c.macro;
    }
}

TEST(ShaderTranslate, UnusedProductIsCommentedOut) {
    ShaderTextRig rig;
    Rewritten r = rewrite(rig, std::string(kProdDecl) + "XPS_PROD_SET( r0, t0 );\nx = sum;\n");
    // The product is never read after the macro, so the macro line and the declaration are both
    // commented by overwriting their first two characters.
    EXPECT_TRUE(has(r.text, "//S_PROD_SET( r0, t0 );\n"));
    EXPECT_TRUE(has(r.text, "//wp vec3 prod;\n"));
}

TEST(ShaderTranslate, UnusedSumIsCommentedOut) {
    ShaderTextRig rig;
    std::string sum = "lowp vec3 sum;\nsum = r0.rgb+v1.rgb;\n";
    // sum is read only in the second text. The first has both lines commented out; the second
    // keeps them as they were.
    Rewritten unused = rewrite(rig, sum + "x = r0;\n");
    EXPECT_TRUE(has(unused.text, "//wp vec3 sum;\n//m = r0.rgb+v1.rgb;\n"));
    Rewritten used = rewrite(rig, sum + "x = sum;\n");
    EXPECT_TRUE(has(used.text, sum));
}

TEST(ShaderTranslate, FinalCombinerCases) {
    struct Case {
        const char* prod; // product macro before, or ""
        const char* a;
        const char* b;
        const char* c;
        const char* d;
        const char* written;
    } cases[] = {
        {"", "zero", "zero", "zero", "zero", "oCol.rgb = zero;"},
        {"", "r0", "t0", "one", "zero", "oCol.rgb = t0;"},
        {"", "r0", "t0", "zero", "v1", "oCol.rgb = r0 + v1;"},
        {"", "zero", "zero", "v0.a", "v1.rgb", "oCol.rgb = v1.rgb;"},
        {"", "r0.rgb", "zero", "v0.a", "zero", "oCol.rgb = (r0.rgb)*(one-(v0.a));"},
        {"", "zero", "t0.rgb", "v0.a", "zero", "oCol.rgb = (t0.rgb)*(v0.a);"},
        {"", "one", "one", "v0.a", "zero", "oCol.rgb = one;"},
        {"", "one", "t0.rgb", "v0.a", "zero", "oCol.rgb = mix((one), (t0.rgb), (v0.a));"},
        {"", "r0.rgb", "one", "v0.a", "r1", "oCol.rgb = mix((r0.rgb), (one), (v0.a)) + r1;"},
        {"", "r0.rgb", "t0.rgb", "v0.a", "zero", "oCol.rgb = mix((r0.rgb), (t0.rgb), (v0.a));"},
        {"XPS_PROD_SET( r0, zero );\n", "prod", "t0", "v0", "zero", "oCol.rgb = (t0)*(v0);"},
        {"XPS_PROD_SET( one, one );\n", "r0", "t0", "prod", "zero", "oCol.rgb = t0;"},
        {"XPS_PROD_SET( r0, t0 );\n", "prod", "t0", "v0", "zero", "oCol.rgb = mix((prod), (t0), (v0));"},
    };
    // The cases show the combiner as a simplified mix(a, b, c) + d. c = one leaves b; c = zero
    // leaves a + d; a zero a or b gives a product with c or with one minus c; equal a and b give
    // a; a zero d drops the sum. A prod set by XPS_PROD_SET folds in first, so prod set to one as
    // c leaves t0.
    for (const Case& c : cases) {
        ShaderTextRig rig;
        std::string macro = std::string("XPS_FINAL_COMBINER_RGB (  ") + c.a + ",   " + c.b + ",   " +
                            c.c + ",    " + c.d + " );\n";
        Rewritten r = rewrite(rig, std::string(kProdDecl) + c.prod + macro + "oCol.a = 1.0;\n");
        EXPECT_TRUE(has(r.text, std::string(c.written) + "\noCol.a = 1.0;\n")) << macro << r.text;
        // No combiner case may leave a problem report.
        EXPECT_EQ(rig.report.count, 0u) << macro;
    }
}

TEST(ShaderTranslate, CombinerWrittenWithoutBlanks) {
    ShaderTextRig rig;
    // Operands without blanks parse the same way, and the macro may end the text with no newline
    // after it.
    Rewritten r = rewrite(rig, "XPS_FINAL_COMBINER_RGB(r0,t0,zero,v1);\nnext\n");
    EXPECT_TRUE(has(r.text, "oCol.rgb = r0 + v1;\nnext\n")) << r.text;
    Rewritten last = rewrite(rig, "XPS_FINAL_COMBINER_RGB(r0,t0,one,zero);");
    EXPECT_EQ(last.text, "oCol.rgb = t0;");
}

// An operand of 100 characters, or a macro cut off before its closing parenthesis, leaves the text
// exactly as given and sets kShaderCombinerUnread.
TEST(ShaderTranslate, LongOperandsLeaveTheMacroAsWritten) {
    std::string longOperand(100, 'a');
    std::string sources[] = {
        "XPS_FINAL_COMBINER_RGB (  " + longOperand + ",   t0,   v0,    zero );\n",
        "XPS_FINAL_COMBINER_RGB (  r0,   t0,   v0,    " + longOperand + " );\n",
        std::string(kProdDecl) + "XPS_PROD_SET( r0, " + longOperand + " );\nx = prod;\n",
        "XPS_FINAL_COMBINER_RGB (  r0,   t0",
    };
    for (const std::string& source : sources) {
        ShaderTextRig rig;
        Rewritten r = rewrite(rig, source);
        EXPECT_EQ(r.text, source);
        EXPECT_TRUE(rig.reported(kShaderCombinerUnread)) << source;
    }
}

TEST(ShaderTranslate, DiscardLinesBecomeComments) {
    ShaderTextRig rig;
    // Statements starting with discard followed by = or . are commented by overwriting their first
    // two characters. A bare discard; is kept.
    Rewritten r = rewrite(rig, "discard=1;\ndiscard.x = 2;\ndiscard;\n");
    EXPECT_EQ(r.text, "//scard=1;\n//scard.x = 2;\ndiscard;\n");
}

// Alpha-test source with the switch at 0, then the params define and the op define, before the
// operand's use.
std::string alphaText(const char* operand) {
    return std::string("#define D3D_ALPHA_TEST 0\n#define D3D_ALPHA_TEST_PARAMS p\n"
                       "#define D3D_ALPHA_TEST_OP(a) (a)\nD3D_ALPHA_TEST_OP( ") +
           operand + " );\n";
}

TEST(ShaderTranslate, AlphaTestVariant) {
    struct Case {
        const char* operand;
        bool extension;
        bool variant;
        bool byExtension;
        uint16_t stage;
    } cases[] = {
        {"one_f", false, false, false, 4}, {"1.0", false, false, false, 4},
        {" 1. 0 ", false, false, false, 4}, {"t2.a", false, true, false, 2},
        {"t 0 . a", false, true, false, 0}, {"r0.a", false, true, false, 4},
        {"t2.a", true, false, true, 2},     {"(t1.a)*v0.a", true, false, true, 4},
        {"t7.a", false, true, false, 4},
    };
    // Operands that read as the constant 1, even with blanks, need no variant. A texture-stage
    // alpha gives a variant, or the by-extension flag when the extension is on, and names the
    // source stage, blanks allowed as in t 0 . a. r0.a, a product and t7.a give stage 4. In every
    // case the main text equals the source.
    for (const Case& c : cases) {
        ShaderTextRig rig;
        rig.caps.set(kCapQcomAlphaTest, c.extension);
        std::string source = alphaText(c.operand);
        Rewritten r = rewrite(rig, source);
        EXPECT_EQ(r.hasVariant, c.variant) << c.operand;
        EXPECT_EQ(r.byExtension, c.byExtension) << c.operand;
        EXPECT_EQ(r.sourceStage, c.stage) << c.operand;
        EXPECT_EQ(r.text, source) << c.operand;
        if (c.variant) {
            std::string on = source;
            // The variant differs from the source in one character: the 0 right after "#define
            // D3D_ALPHA_TEST " becomes 1.
            on[std::string("#define D3D_ALPHA_TEST ").size()] = '1';
            EXPECT_EQ(r.variant, on) << c.operand;
        }
    }
    // The companion defines must both follow the switch, params first.
    ShaderTextRig rig;
    rig.caps.set(kCapQcomAlphaTest, false);
    // With the op define placed before the params define, no variant is made.
    EXPECT_FALSE(rewrite(rig, "#define D3D_ALPHA_TEST 0\n#define D3D_ALPHA_TEST_OP(a) (a)\n"
                              "#define D3D_ALPHA_TEST_PARAMS p\nD3D_ALPHA_TEST_OP( t0.a );\n")
                     .hasVariant);
    EXPECT_TRUE(rig.reported(kShaderRegisterRange) == false);
}

TEST(ShaderTranslate, PixelScan) {
    ShaderTextRig rig;
    PixelShaderInterface face;
    // The scan reads D3D_START_CONST, then the uniforms in order. The c array is listed as psc,
    // and the uniform inside the #define line is skipped.
    scanPixelShaderText("#define D3D_START_CONST 3\n"
                        "uniform sampler2D u0;\n"
                        "  uniform samplerCube u1; uniform lowp vec4 c[4];\n"
                        "#define D3D_DECL uniform vec4 hidden;\n"
                        "uniform sampler2DShadow u3;\n"
                        "uniform vec4 D3D_TFACTOR;\n",
                        face, &rig.report);
    EXPECT_EQ(face.firstConstant, 3u);
    EXPECT_EQ(names(face.uniformCount, face.uniformNames),
              (std::vector<std::string>{"u0", "u1", "psc", "u3", "D3D_TFACTOR"}));
    // samplerMask has one bit per uniform index: u0, u1 and u3 sit at indices 0, 1 and 3.
    // samplerKinds keeps two bits per sampler number: sampler2D 1 at bits 0-1, samplerCube 2 at
    // bits 2-3, and sampler2DShadow 3 at bits 6-7.
    EXPECT_EQ(face.samplerMask, 0b01011u);
    EXPECT_EQ(face.samplerKinds, 1u | (2u << 2) | (3u << 6));
    EXPECT_EQ(face.alphaSourceStage, 4);
    releasePixelInterface(face);
    EXPECT_EQ(face.uniformCount, 0);

    PixelShaderInterface alpha;
    // With the alpha-test switch on, the scan appends D3D_ALPHA_REF_SIGN after the declared
    // uniforms. The pointer comparison below shows the entry is kAlphaRefSignName itself.
    scanPixelShaderText("#define D3D_ALPHA_TEST 1\nuniform sampler2D u2;\n", alpha, &rig.report);
    EXPECT_EQ(names(alpha.uniformCount, alpha.uniformNames),
              (std::vector<std::string>{"u2", "D3D_ALPHA_REF_SIGN"}));
    EXPECT_EQ(alpha.uniformNames[1], kAlphaRefSignName);
    releasePixelInterface(alpha);
    EXPECT_EQ(rig.report.count, 0u);
}

TEST(ShaderTranslate, SamplersOutOfRangeAreReportedAndSkipped) {
    ShaderTextRig rig;
    std::string text = "uniform sampler2D u16;\nuniform samplerCube u15;\n";
    for (int i = 0; i < 32; ++i) text += "uniform vec4 n" + std::to_string(i) + ";\n";
    // Uniform indices are u16 0, u15 1, n0 to n31 2 to 33, and u2 34.
    text += "uniform sampler2D u2;\n"; // index 34
    PixelShaderInterface face;
    // u16 has no two-bit kind slot within 32 bits, and u2's index 34 has no mask bit, so both are
    // reported and left out of the masks. u15 keeps mask bit 1 and kind 2 at bits 30-31, and all
    // 35 uniforms stay listed.
    scanPixelShaderText(text.c_str(), face, &rig.report);
    EXPECT_TRUE(rig.reported(kShaderRegisterRange));
    EXPECT_EQ(face.uniformCount, 35);
    EXPECT_EQ(face.samplerMask, 0b10u);
    EXPECT_EQ(face.samplerKinds, 2u << 30);
    releasePixelInterface(face);
}

TEST(ShaderTranslate, VertexScan) {
    ShaderTextRig rig;
    // Locations are cleared, then register 7 is given location 0 in advance.
    rig.caps.clearLocations();
    rig.caps.locations[7] = 0;
    VertexShaderInterface face;
    scanVertexShaderText("#define D3D_START_CONST 12\n"
                         "#define VARYING_oD0(t) varying t oD0\n"
                         "VARYING_oD0(lowp vec4);\nVARYING_oT7(vec4);\n"
                         "varying vec4 oFog;\nvarying lowp vec4 oD1;\n"
                         "#define MAKE(n) uniform vec4 n;\n"
                         "uniform vec4 c[96];\n"
                         "attribute vec4 v3;\nattribute vec4 v1;\n"
                         "#define A(t) attribute t v9\n"
                         "void main() { gl_Position = v3 * c[0]; }\n",
                         rig.context.caps, face, &rig.report);
    EXPECT_EQ(face.firstConstant, 12u);
    // Varying bits are oD0 3, oD1 4, oFog 5, and oTn 9 plus n, so oT7 is 16. The #define of
    // VARYING_oD0 adds nothing.
    EXPECT_EQ(face.varyingMask, (1u << 3) | (1u << 16) | (1u << 5) | (1u << 4));
    EXPECT_EQ(names(face.uniformCount, face.uniformNames), (std::vector<std::string>{"n", "c"}));
    EXPECT_EQ(names(face.attributeCount, face.attributeNames),
              (std::vector<std::string>{"v3", "v1"}));
    // v3 and v1 get locations 1 and 2 in declaration order, skipping 0, which register 7 already
    // holds. The attribute inside a #define is not listed.
    EXPECT_EQ(face.attributeMask, (1u << 3) | (1u << 1));
    EXPECT_EQ(face.macroAttributes, 0);
    EXPECT_EQ(rig.caps.locations[3], 1);
    EXPECT_EQ(rig.caps.locations[1], 2);
    EXPECT_EQ(rig.report.count, 0u);
    releaseVertexInterface(face);

    VertexShaderInterface macro;
    scanVertexShaderText("ATTRIBUTE_v0(highp vec4);\nATTRIBUTE_v12(vec2);\n"
                         "#define ATTRIBUTE_v3(t) attribute t v3\n",
                         rig.context.caps, macro, &rig.report);
    EXPECT_EQ(names(macro.attributeCount, macro.attributeNames),
              (std::vector<std::string>{"v0", "v12"}));
    EXPECT_EQ(macro.attributeMask, 1u | (1u << 12));
    // Attributes written as ATTRIBUTE_ macros set macroAttributes and get no location from the
    // scan, so locations[0] stays -1.
    EXPECT_EQ(macro.macroAttributes, 1);
    EXPECT_EQ(rig.caps.locations[0], -1); // the preprocessor assigns macro attributes
    releaseVertexInterface(macro);
}

TEST(ShaderTranslate, VertexRegistersOutOfRangeAreReportedAndSkipped) {
    ShaderTextRig rig;
    rig.caps.clearLocations();
    VertexShaderInterface face;
    // oDx, oD2, oT8, v16 and pos are reported and dropped. Only oT1 (bit 10) and v2 remain, and v2
    // takes location 0 after the clear.
    scanVertexShaderText("varying vec4 oDx;\nvarying vec4 oD2;\nvarying vec4 oT8;\nvarying vec4 oT1;\n"
                         "attribute vec4 v16;\nattribute vec4 pos;\nattribute vec4 v2;\n",
                         rig.context.caps, face, &rig.report);
    EXPECT_TRUE(rig.reported(kShaderRegisterRange));
    EXPECT_EQ(face.varyingMask, 1u << 10);
    EXPECT_EQ(names(face.attributeCount, face.attributeNames), (std::vector<std::string>{"v2"}));
    EXPECT_EQ(face.attributeMask, 1u << 2);
    EXPECT_EQ(rig.caps.locations[2], 0);
    releaseVertexInterface(face);
}

// Every dialect shader goes through preprocessing, translation and its scan without a
// problem report.
TEST(ShaderTranslate, DialectSetIsClean) {
    for (const auto& shader : testsupport::dialectShaders()) {
        ShaderTextRig rig;
        // The stage decision must agree with the _vs name suffix.
        int stage = shaderStageOfText(shader.text);
        EXPECT_EQ(stage == kVertexStage, std::string(shader.name).ends_with("_vs")) << shader.name;
        std::string text = rig.preprocess(shader.text, stage);
        if (stage == kVertexStage) {
            VertexShaderInterface face;
            scanVertexShaderText(text.c_str(), rig.context.caps, face, &rig.report);
            EXPECT_GT(face.attributeCount, 0) << shader.name;
            releaseVertexInterface(face);
        } else {
            // Pixel texts are rewritten with the extension off, so alpha-test texts also take the
            // variant path. No product or final-combiner macro may remain afterwards.
            rig.caps.set(kCapQcomAlphaTest, false);
            Rewritten r = rewrite(rig, text);
            EXPECT_FALSE(has(r.text, "XPS_PROD_SET") || has(r.text, "XPS_FINAL")) << shader.name;
            PixelShaderInterface face;
            scanPixelShaderText(r.text.c_str(), face, &rig.report);
            releasePixelInterface(face);
        }
        // No step may record a problem for any shader in the set: not the preprocessing, the
        // rewrite or either scan.
        EXPECT_EQ(rig.report.count, 0u) << shader.name;
    }
}

} // namespace
