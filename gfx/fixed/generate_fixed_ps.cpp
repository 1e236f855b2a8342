// The fixed-function pixel shader text: the texture-stage combiner.
#include "gfx/fixed/generate_fixed_shader.h"

#include "gfx/gl_device.h"

#include <cstdio>

namespace {

// Emitted-once flags of the pixel generator.
enum : uint32_t {
    // Each flag guards one declaration passed to once(). A stage's texture flag is 0x4 shifted by
    // the stage number, for example stage 1 uses 0x8.
    kOnceDiffuse = 0x1,
    kOnceSpecular = 0x2,
    kOnceTextureFactor = 0x40,
    kOnceTexHeader = 0x80,
    kOnceBlank = 0x100,
};
constexpr uint32_t onceTexture(uint32_t n) { return 0x4u << n; }

// The low four bits of an argument code pick the source. For example, 0x12 in a colour statement
// reads (one - t<n>.rgb) when the stage has coordinates.
enum ArgumentCode : uint32_t {
    kArgDiffuse = 0,
    kArgCurrent = 1,
    kArgTexture = 2,
    kArgFactor = 3,
    kArgSpecular = 4,
    kArgTemp = 5,
};
constexpr uint32_t kArgComplement = 0x10;
constexpr uint32_t kArgAlphaReplicate = 0x20;

// Unless D3D_ALPHA_TEST_OP is defined ahead of this text, D3D_ALPHA_TEST becomes 0 and the test in
// kPixelMainEnd drops out.
const char kPixelFrame[] =
    "#ifndef D3D_ALPHA_TEST_OP\n#define D3D_ALPHA_TEST 0\n#if D3D_ALPHA_TEST\n#define "
    "D3D_ALPHA_TEST_PARAMS #include \"glsl/alphatest.h\"\n\nD3D_ALPHA_TEST_PARAMS\n#endif\n#endif\n";
// curr starts as opaque white and temp as zero, and those are what a stage reads from them before
// any write.
const char kPixelMainStart[] =
    "XPS_MAIN()\n{\n\tlowp vec4 curr = vec4(1.0);\n\tlowp vec4 temp = vec4(0.0);\n";
const char kPixelMainEnd[] = "\n#if D3D_ALPHA_TEST\n\tFIXEDFUNC_ALPHATEST_PRECISION float currAlpha = "
                             "curr.a;\n\tD3D_ALPHA_TEST_OP(currAlpha);\n#endif\n\toCol = curr;\n}\n";

} // namespace

GenerateFixedPS::GenerateFixedPS(uint32_t key, const FixedFunctionState& state,
                                 uint32_t vertexOutputMask, bool fogOn)
    : GenerateFixedShader(key, 'p'), vertexMask_(vertexOutputMask) {
    // Each stage emits its colour statement, then its alpha statement. The first stage with both
    // operations 1 emits nothing and ends the loop, so later stages are ignored; fog is applied
    // after all stages.
    for (stage_ = 0; stage_ < uint32_t(kTextureStages); ++stage_) {
        statement(state, true);
        statement(state, false);
        if (state.stageState(stage_, kTssColourOp) == 1 && state.stageState(stage_, kTssAlphaOp) == 1)
            break;
    }
    if (fogOn) {
        varyings_ += "VARYING_oFog(lowp vec4);\n";
        body_ += "\tcurr.rgb = mix( oFog.rgb, curr.rgb, clamp(oFog.a, 0.0, 1.0) );\n";
    }
    // Declarations gathered while statements were emitted are placed ahead of main, so they
    // precede the body lines that use them.
    assembleText({kPixelFrame, defines_, "\n", uniforms_, "\n", varyings_, "\n", kPixelMainStart,
                  body_, kPixelMainEnd});
}

std::string GenerateFixedPS::argumentBase(uint32_t code, bool destination) {
    char buffer[16];
    code &= 0xF;
    // At stage 0 there is no earlier result, so current as a source reads diffuse; as a
    // destination it stays curr.
    if (code == kArgCurrent && stage_ == 0 && !destination) code = kArgDiffuse;
    switch (code) {
    case kArgDiffuse:
        // Diffuse, texture and specular fall back to BLANK_COL, which is opaque white, when the
        // vertex output mask lacks their bit.
        if (vertexMask_ & kOutputDiffuse) {
            if (once(kOnceDiffuse)) varyings_ += "VARYING_oD0(lowp vec4);\n";
            return "oD0";
        }
        break;
    case kArgCurrent:
        return "curr";
    case kArgTexture:
        if (vertexMask_ & outputTexCoord(stage_)) {
            // The first use of a stage's texture declares its sampler and varying and samples it
            // into t<n> in the body; later uses only name t<n>.
            if (once(onceTexture(stage_))) {
                std::snprintf(buffer, sizeof buffer, "%u", stage_);
                const std::string n = buffer;
                uniforms_ += "uniform lowp sampler2D u" + n + ";\n";
                varyings_ += "VARYING_oT" + n + "(FIXEDFUNC_UV_PRECISION vec2);\n";
                body_ += "\tlowp vec4 t" + n + " = stage" + n + "_2D(oT" + n + ");\n";
                if (once(kOnceTexHeader)) defines_ += "#include \"glsl/tex.h\"\n";
            }
            std::snprintf(buffer, sizeof buffer, "t%u", stage_);
            return buffer;
        }
        break;
    case kArgFactor:
        if (once(kOnceTextureFactor)) uniforms_ += "uniform lowp vec4 D3D_TFACTOR;";
        return "D3D_TFACTOR";
    case kArgSpecular:
        if (vertexMask_ & kOutputSpecular) {
            if (once(kOnceSpecular)) varyings_ += "VARYING_oD1(lowp vec4);\n";
            return "oD1";
        }
        break;
    case kArgTemp:
        return "temp";
    default:
        return std::string(); // codes above 5 have no text
    }
    if (once(kOnceBlank)) uniforms_ += "const lowp vec4 BLANK_COL = vec4(1.0);";
    return "BLANK_COL";
}

std::string GenerateFixedPS::argument(uint32_t code, bool colour, bool destination) {
    std::string text = argumentBase(code, destination);
    // The swizzle is added before the complement wraps the text. For example, alpha code 0x31
    // gives (one_f - curr.a).
    if (code & kArgAlphaReplicate)
        text += colour ? ".aaa" : ".a";
    else
        text += colour ? ".rgb" : ".a";
    if (code & kArgComplement) text = (colour ? "(one - " : "(one_f - ") + text + ")";
    return text;
}

void GenerateFixedPS::statement(const FixedFunctionState& state, bool colour) {
    const uint32_t opState = colour ? kTssColourOp : kTssAlphaOp;
    const uint32_t op = state.stageState(stage_, opState);
    if (op == 1) return;
    auto arg = [&](uint32_t slot) {
        return argument(state.stageState(stage_, opState + 1 + slot), colour, false);
    };
    // The destination is built first and each argument is taken into a named local before
    // concatenation, which fixes the order of the declarations and samples they emit. The
    // statement is appended last, after any t<n> line it reads.
    const std::string dest = argument(state.stageState(stage_, kTssResultArg), colour, true);
    std::string line;
    switch (op) {
    case 2:
        line = "\t" + dest + " = " + arg(1) + ";\n";
        break;
    case 3:
        line = "\t" + dest + " = " + arg(2) + ";\n";
        break;
    case 4: {
        const std::string a1 = arg(1), a2 = arg(2);
        line = "\t" + dest + " = " + a1 + " * " + a2 + ";\n";
        break;
    }
    case 7: {
        const std::string a1 = arg(1), a2 = arg(2);
        line = "\t" + dest + " = " + a1 + " + " + a2 + ";\n";
        break;
    }
    case 14: {
        const std::string a1 = arg(1), a2 = arg(2);
        // The blend factor is this stage's texture alpha. Without coordinates it is BLANK_COL.a,
        // which is 1.0, so the mix yields the second argument.
        const std::string alpha = argument(kArgTexture, false, false);
        line = "\t" + dest + " = mix(" + a1 + ", " + a2 + ", " + alpha + ");\n";
        break;
    }
    case 23: {
        const std::string a0 = arg(0), a1 = arg(1), a2 = arg(2);
        line = "\t" + dest + " = " + a0 + " + " + a1 + " * " + a2 + ";\n";
        break;
    }
    default:
        return; // no text for operations outside the table
    }
    body_ += line;
}
