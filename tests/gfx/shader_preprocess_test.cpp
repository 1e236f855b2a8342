// The shader preprocessor over in-memory include files: prelude, generated header,
// includes, joining, comments, conditional blocks and attribute locations.
#include "tests/gfx/shader_text_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// These are small string checks used on the preprocessed output.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}
bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// The output opens with the version line and a fixed set of defines. After that comes one define
// per set capability flag, then the stage's dialect header, with every include already expanded.
TEST(ShaderPreprocess, BareTextBeginsWithVersionAndCapabilityDefines) {
    ShaderTextRig rig;
    std::string out = rig.preprocess("void main() {}\n", kPixelStage);
    EXPECT_TRUE(startsWith(out, "#version 120\n#define D3DCAP_GL2\n#define KOT_PF_WINDOWS\n"
                                "#define D3DCAP_SHADOW_SAMPLER\n#define D3DCAP_HIGHP_FRAGMENT\n"))
        << out;
    // Each capability row gets its define exactly when the rig's flag for that row is non-zero.
    for (int row = 0; row < kShaderCapCount; ++row)
        EXPECT_EQ(has(out, std::string("#define ") + kShaderCapNames[row] + "\n"),
                  rig.caps.flags[row] != 0)
            << kShaderCapNames[row];
    EXPECT_TRUE(has(out, "#define D3DCAP_IMG_DRIVER_VERSION 2147483647\n"));
    EXPECT_TRUE(has(out, "#define D3DCAP_MAX_PS_SUBPRECISION 24\n"));
    EXPECT_FALSE(has(out, "D3D_BACKBUFFER_SAMPLES"));
    // The stage's own dialect header follows the header.
    EXPECT_TRUE(has(out, "#define oCol gl_FragColor"));
    EXPECT_FALSE(has(out, "#define oPos"));
    EXPECT_FALSE(has(out, "#include"));
    EXPECT_EQ(rig.report.count, 0u);

    // The samples define appears once sampleCount is set; with 4 it reads "D3D_BACKBUFFER_SAMPLES
    // 4".
    rig.caps.caps.sampleCount = 4;
    std::string vertex = rig.preprocess("void main() { gl_Position = vec4(0.0); }\n", kVertexStage);
    EXPECT_TRUE(has(vertex, "#define D3D_BACKBUFFER_SAMPLES 4\n"));
    EXPECT_TRUE(has(vertex, "#define oPos gl_Position"));
}

// The text decides which prelude includes are added. VARYING_ use brings the varying macros.
// ATTRIBUTE_ use brings the attribute macros only for a vertex stage, so a pixel text using it
// gets none. The fixed-function flag brings the precision defines.
TEST(ShaderPreprocess, PreludeIncludesFollowTheText) {
    struct Case {
        const char* source;
        int stage;
        uint32_t flags;
        bool varyings, attributes, fixedFunction;
    } cases[] = {
        {"x\n", kPixelStage, 0, false, false, false},
        {"VARYING_oD0(lowp vec4);\n", kPixelStage, 0, true, false, false},
        {"ATTRIBUTE_v0(highp vec4);\n", kPixelStage, 0, false, false, false},
        {"ATTRIBUTE_v0(highp vec4);\nVARYING_oT1(vec4);\n", kVertexStage, 0, true, true, false},
        {"x\n", kPixelStage, kShaderFixedFunctionFlag, false, false, true},
    };
    for (const Case& c : cases) {
        ShaderTextRig rig;
        std::string out = rig.preprocess(c.source, c.stage, c.flags);
        EXPECT_EQ(has(out, "#define VARYING_oD0(t) varying t oD0"), c.varyings) << c.source;
        EXPECT_EQ(has(out, "#define ATTRIBUTE_v15(t) attribute t v15"), c.attributes) << c.source;
        EXPECT_EQ(has(out, "#define FIXEDFUNC_ALPHATEST_PRECISION lowp\n"
                           "#define FIXEDFUNC_UV_PRECISION highp\n"),
                  c.fixedFunction)
            << c.source;
    }
}

// Only #ifdef and #ifndef, with their #else and #elif, are resolved; their directive lines
// disappear and the kept branch stays. Defines count only from the point where they appear and
// only in kept blocks. #undef is ignored. An #elif after a failed test keeps its block even when
// its name is undefined, as in the MISSING_TOO case. #if expressions and compiler names pass
// through unchanged.
TEST(ShaderPreprocess, ConditionalBlocks) {
    struct Case {
        const char* what;
        const char* source;
        const char* expected;
    } cases[] = {
        {"defined above", "#define FOO\n#ifdef FOO\nyes\n#else\nno\n#endif\nend\n",
         "#define FOO\nyes\nend\n"},
        {"defined below its test", "#ifdef BAR\nyes\n#else\nno\n#endif\n#define BAR 1\n",
         "no\n#define BAR 1\n"},
        {"ifndef", "#ifndef D3DCAP_TEGRA\nnot tegra\n#endif\n", "not tegra\n"},
        {"capability name", "#ifdef D3DCAP_S3TC\ns3tc\n#else\nnone\n#endif\n", "none\n"},
        {"elif after a failed test", "#ifdef MISSING\na\n#elif MISSING_TOO\nb\n#endif\n", "b\n"},
        {"elif after a passing test", "#define X\n#ifdef X\na\n#elif X\nb\n#endif\n",
         "#define X\na\n"},
        {"nested in a kept block",
         "#define A\n#ifdef A\n#ifndef B\nab\n#endif\n#ifdef B\nx\n#endif\n#endif\n",
         "#define A\nab\n"},
        {"nested in a discarded block",
         "#define A\n#ifdef NOPE\n#ifdef A\ninner\n#endif\nouter\n#else\nkept\n#endif\n",
         "#define A\nkept\n"},
        {"define in a discarded block is never seen",
         "#ifdef NOPE\n#define HIDDEN\n#endif\n#ifdef HIDDEN\nh\n#else\nnot h\n#endif\n", "not h\n"},
        {"expressions and compiler names stay",
         "#if defined(A) && 1\nq\n#endif\n#ifdef GL_ES\nr\n#endif\n#ifndef __VERSION__\ns\n#endif\n",
         "#if defined(A) && 1\nq\n#endif\n#ifdef GL_ES\nr\n#endif\n#ifndef __VERSION__\ns\n#endif\n"},
        {"ifdef inside a plain if is resolved", "#if 1\n#ifdef NOPE\nn\n#endif\ny\n#endif\n",
         "#if 1\ny\n#endif\n"},
        {"function-like define", "#define F(x) x\n#ifdef F\nf\n#endif\n", "#define F(x) x\nf\n"},
        {"undef has no effect", "#define U\n#undef U\n#ifdef U\nu\n#endif\n",
         "#define U\n#undef U\nu\n"},
    };
    for (const Case& c : cases) {
        ShaderTextRig rig;
        EXPECT_EQ(rig.body(c.source), c.expected) << c.what;
        EXPECT_EQ(rig.report.count, 0u) << c.what;
    }
}

// The separate-shader-objects capability decides D3DCAP_SEPARATE_SO: when it is set the #ifdef
// keeps "separate", and when it is cleared the #else keeps "linked".
TEST(ShaderPreprocess, SeparateShaderObjectsTestFollowsRow25) {
    for (bool on : {false, true}) {
        ShaderTextRig rig;
        rig.caps.set(kCapSeparateShaderObjects, on);
        EXPECT_EQ(rig.body("#ifdef D3DCAP_SEPARATE_SO\nseparate\n#else\nlinked\n#endif\n"),
                  on ? "separate\n" : "linked\n");
    }
}

TEST(ShaderPreprocess, CommentsAndJoinedLines) {
    struct Case {
        const char* what;
        const char* source;
        const char* expected;
    } cases[] = {
        {"block comment", "a /* x\ny */b\n", "a b\n"},
        {"line comment", "a // x\nb\n", "a \nb\n"},
        {"block opener inside a line comment", "a // x /* y\nb */ c\nd\n", "a \nd\n"},
        {"backslash joins a line comment with the next line", "a // x \\\nb\nc\n", "a \nc\n"},
        {"joined lines", "#define L 1 + \\\n 2\nx\n", "#define L 1 +    2\nx\n"},
        {"two comments on one line", "a /* 1 */ b /* 2 */ c\n", "a  b  c\n"},
        {"last line without newline", "a // tail", "a "},
    };
    for (const Case& c : cases) {
        ShaderTextRig rig;
        EXPECT_EQ(rig.body(c.source), c.expected) << c.what;
    }
}

// Each include is first looked up under "xdk/" and then by its bare name, and nested names also
// resolve from there. The directive is replaced by the file's text, then whatever followed the
// closing quote, then a newline. Inside included files, carriage returns become spaces and line
// comments are dropped.
TEST(ShaderPreprocess, IncludesExpandWithCarriageReturnsAsSpaces) {
    ShaderTextRig rig;
    rig.files.add("xdk/inc/a.h", "A1\r\nA2 // note\r\n#include \"inc/b.h\"\n");
    rig.files.add("xdk/inc/b.h", "B\n");
    rig.files.add("top.h", "TOP\n");
    EXPECT_EQ(rig.body("#include \"inc/a.h\" trailing\n#include \"top.h\"\n#include \"inc/b.h\"\nX\n"),
              "A1 \nA2 \nB\n\n trailing\nTOP\n\nB\n\nX\n");
    // The bare name is the fallback after "xdk/".
    auto& r = rig.files.reads;
    EXPECT_NE(std::find(r.begin(), r.end(), "xdk/top.h"), r.end());
    EXPECT_NE(std::find(r.begin(), r.end(), "top.h"), r.end());
    EXPECT_EQ(rig.report.count, 0u);
}

// The real dialect include files expand completely, leaving no line comments and no #include
// lines.
TEST(ShaderPreprocess, OurIncludesExpand) {
    ShaderTextRig rig;
    std::string out = rig.preprocess(testsupport::dialectShader("macro_vs"), kVertexStage);
    EXPECT_TRUE(has(out, "#define ATTRIBUTE_v5(t) attribute t v5"));
    EXPECT_TRUE(has(out, "#define VARYING_oT0(t) varying t oT0"));
    EXPECT_TRUE(has(out, "#define XVS_MAIN void main"));
    EXPECT_FALSE(has(out, "//"));
    EXPECT_FALSE(has(out, "#include"));
    EXPECT_EQ(rig.report.count, 0u);
}

// Names of 64 characters or more are refused, while 63 is accepted. So are names containing "..",
// a leading slash, a backslash or a colon, and empty names. A refused include is reported, reads
// neither candidate path and leaves only an empty line.
TEST(ShaderPreprocess, RefusedIncludeNames) {
    std::string name63(63, 'n'), name64(64, 'n');
    struct Case {
        std::string name;
        bool refused;
    } cases[] = {
        {name63, false}, {name64, true},   {"../x", true},      {"a/../../x", true},
        {"/etc/passwd", true}, {"a\\b", true}, {"c:x", true},    {"", true},
        {"glsl/varying.h", false},
    };
    for (const Case& c : cases) {
        ShaderTextRig rig;
        rig.files.add("xdk/" + name63, "LONG\n");
        std::string out = rig.body("#include \"" + c.name + "\"\nend\n");
        EXPECT_EQ(rig.reported(kShaderIncludeRefused), c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(out, "\nend\n") << c.name;
            auto& r = rig.files.reads;
            EXPECT_EQ(std::find(r.begin(), r.end(), "xdk/" + c.name), r.end()) << c.name;
            EXPECT_EQ(std::find(r.begin(), r.end(), c.name), r.end()) << c.name;
        }
    }
}

// A missing file is reported and replaced by an empty line. An angle-bracket include is refused,
// and quotes on a later line are not taken as its name. A quote that never closes at the end of
// the text drops the rest.
TEST(ShaderPreprocess, MissingAndUnquotedIncludesLeaveTheRest) {
    ShaderTextRig rig;
    EXPECT_EQ(rig.body("#include \"nowhere.h\"\nrest\n"), "\nrest\n");
    EXPECT_TRUE(rig.reported(kShaderIncludeMissing));

    ShaderTextRig unquoted;
    EXPECT_EQ(unquoted.body("#include <stdio.h>\nrest \"q\"\n"), "\nrest \"q\"\n");
    EXPECT_TRUE(unquoted.reported(kShaderIncludeRefused));

    ShaderTextRig atEnd;
    EXPECT_EQ(atEnd.body("x\n#include \"open"), "x\n");
}

// Two files including each other stop at kMaxIncludeDepth with a too-deep report. Each nesting
// level adds at most one C1 and one C2, which gives the 2 * kMaxIncludeDepth bound.
TEST(ShaderPreprocess, IncludeCyclesAreBounded) {
    ShaderTextRig rig;
    rig.files.add("xdk/c1.h", "#include \"c2.h\"\nC1\n");
    rig.files.add("xdk/c2.h", "#include \"c1.h\"\nC2\n");
    std::string out = rig.body("#include \"c1.h\"\nend\n");
    EXPECT_TRUE(rig.reported(kShaderIncludeTooDeep));
    EXPECT_TRUE(has(out, "C1\n\nend\n"));
    EXPECT_LE(std::count(out.begin(), out.end(), 'C'), 2 * kMaxIncludeDepth);

    // Each file includes itself twice: the number of loads ends it.
    ShaderTextRig doubling;
    // Including itself twice doubles the work at every level, so the total number of loads, not
    // the depth, is what stops this case.
    doubling.files.add("xdk/d.h", "#include \"d.h\"\n#include \"d.h\"\nD\n");
    doubling.body("#include \"d.h\"\n");
    EXPECT_TRUE(doubling.reported(kShaderIncludeTooDeep));
    EXPECT_LE(doubling.files.reads.size(), size_t(2 * kMaxIncludeLoads + 8));
}

// Two copies of a 700000-character file exceed kMaxShaderTextBytes. The growth is reported, and
// the output stays within that limit.
TEST(ShaderPreprocess, IncludesCannotGrowTheTextWithoutLimit) {
    ShaderTextRig rig;
    rig.files.add("xdk/big.h", std::string(700000, 'x') + "\n");
    std::string out = rig.body("#include \"big.h\"\n#include \"big.h\"\n");
    EXPECT_TRUE(rig.reported(kShaderTextTooLarge));
    EXPECT_LE(out.size(), kMaxShaderTextBytes);
}

// A text ending inside a block comment or an open conditional is reported as unterminated. The
// branch that was being kept at that point survives, and a directive on the last line is dropped.
TEST(ShaderPreprocess, UnterminatedTextsRunToTheEnd) {
    struct Case {
        const char* what;
        const char* source;
        const char* expected;
        ShaderTextProblem problem;
    } cases[] = {
        {"block comment", "a /* never closed\nb\n", "a ", kShaderUnterminated},
        {"failed ifdef", "#ifdef NOPE\nx\n", "", kShaderUnterminated},
        {"kept ifndef without newline", "#ifndef NOPE\nx\ny", "x\ny", kShaderUnterminated},
        {"ifdef with else", "#ifdef NOPE\nx\n#else\ny", "y", kShaderUnterminated},
        {"directive on the last line", "#define Q\n#ifdef Q", "#define Q\n", kShaderUnterminated},
    };
    for (const Case& c : cases) {
        ShaderTextRig rig;
        EXPECT_EQ(rig.body(c.source), c.expected) << c.what;
        EXPECT_TRUE(rig.reported(c.problem)) << c.what;
    }
}

// Locations are given in order of first declaration, and they persist across calls on the same
// caps. v5 gets 0, and a later text declaring v2 gives it 1 while v5 keeps 0. Registers never
// declared stay at -1.
TEST(ShaderPreprocess, AttributeLocationsInDeclarationOrder) {
    ShaderTextRig rig;
    rig.caps.clearLocations();
    rig.preprocess("ATTRIBUTE_v5(highp vec4);\nXVS_MAIN() { oPos = v5; }\n", kVertexStage);
    EXPECT_EQ(rig.caps.locations[5], 0);
    rig.preprocess("ATTRIBUTE_v2(highp vec4);\nATTRIBUTE_v5(highp vec4);\n", kVertexStage);
    EXPECT_EQ(rig.caps.locations[2], 1);
    EXPECT_EQ(rig.caps.locations[5], 0);
    for (int reg : {0, 1, 3, 4, 6, 15}) EXPECT_EQ(rig.caps.locations[reg], -1) << reg;

    // Pixel texts and statements without ';' (the macro definitions) assign nothing.
    rig.preprocess("ATTRIBUTE_v7(highp vec4);\n", kPixelStage);
    rig.preprocess("#define MY ATTRIBUTE_v8(x)\n", kVertexStage);
    EXPECT_EQ(rig.caps.locations[7], -1);
    EXPECT_EQ(rig.caps.locations[8], -1);
    EXPECT_EQ(rig.report.count, 0u);
}

// ATTRLOC_vN is replaced by its location, padded with spaces to the placeholder's length.
// "ATTRLOC_v12" is 11 characters, so it becomes "12" plus nine spaces, and "ATTRLOC_v3" becomes
// "-1" plus eight spaces.
TEST(ShaderPreprocess, LocationPlaceholdersKeepTheLength) {
    ShaderTextRig rig;
    std::string line = "layout(location = ATTRLOC_v12) in vec4 v12;\n";
    std::string out = rig.body(line, kVertexStage);
    EXPECT_EQ(out, "layout(location = 12         ) in vec4 v12;\n");
    EXPECT_EQ(out.size(), line.size());

    rig.caps.locations[3] = -1;
    EXPECT_EQ(rig.body("(ATTRLOC_v3)\n", kVertexStage), "(-1        )\n");
}

// Register numbers of 16 or more, negative numbers and numbers too long to read are reported and
// left as written, and they assign no location.
TEST(ShaderPreprocess, RegistersOutOfRangeAreSkipped) {
    ShaderTextRig rig;
    rig.caps.clearLocations();
    std::string out = rig.body("ATTRIBUTE_v16(highp vec4);\nATTRIBUTE_v-1(vec4);\n"
                               "(ATTRLOC_v16)\n(ATTRLOC_v99999999999)\n",
                               kVertexStage);
    EXPECT_TRUE(rig.reported(kShaderRegisterRange));
    EXPECT_TRUE(has(out, "(ATTRLOC_v16)\n"));
    for (int reg = 0; reg < kAttributeRegisterCount; ++reg) EXPECT_EQ(rig.caps.locations[reg], -1);

    ShaderTextRig open;
    // A placeholder with no closing bracket runs to the end of the text. Its 24 characters become
    // "1" plus 23 spaces, and the text is reported as unterminated.
    std::string tail = open.body("x ATTRLOC_v1 no close\nmore", kVertexStage);
    EXPECT_EQ(tail, "x 1" + std::string(23, ' '));
    EXPECT_TRUE(open.reported(kShaderUnterminated));
}

} // namespace
