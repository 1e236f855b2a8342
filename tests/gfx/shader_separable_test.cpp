// Separable programs bound through pipelines, and declarations larger than the device's
// state: only what exists is sent.
#include "gfx/render_states.h"
#include "gfx/shader/uniform_upload.h"
#include "tests/gfx/shader_gl_fixture.h"

#include <cstring>

// Declared only so that a placeholder address can be cast to the current vertex record type in the
// oversized test.
struct VertexShaderRecord;

namespace {

using testsupport::dialectShader;

// Planted in uniform elements past the device's state. An element still holding it after upload
// was not written.
constexpr float kSentinel = -55.0f;

TEST_F(ShaderGl, PipelineDrawsTheSamePixelsAsTheLinkedProgram) {
    const float constants[4][4] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.25f, 1, 1}};
    setVertexShaderConstants(4, constants, 4);
    // The constants are stored before either program is made, so both uploads read the same
    // register 7 colour.
    run();

    VertexStageShader* linkedVs = vertex(dialectShader("macro_vs"));
    PixelShaderRecord* linkedPs = pixel(dialectShader("combiner_ps"));
    ProgramEntry* linked = findOrLinkProgram(d(), linkedVs, linkedPs->mainStage);
    linked->upload(linked, linkedPs, linkedVs, linkedPs->mainStage);
    // Reference pixel from the linked program, compared with the pipeline draw below.
    auto linkedPixel = drawQuad();

    // With separate shader objects, each stage is made as its own separable program. The vertex
    // stage then has no plain shader name, and its program comes from stageProgramData.
    d()->caps[kCapSeparateShaderObjects] = 1;
    VertexStageShader* vs = vertex(dialectShader("macro_vs"));
    PixelShaderRecord* ps = pixel(dialectShader("combiner_ps"));
    ASSERT_EQ(vs->separable, 1);
    ASSERT_EQ(ps->mainStage->separable, 1);
    EXPECT_EQ(vs->glName, 0u);
    VertexProgramData* vdata = stageProgramData(vs);
    PixelProgramData* pdata = stageProgramData(ps->mainStage);
    ASSERT_NE(vdata, nullptr);
    ASSERT_NE(pdata, nullptr);
    GLint ok = GL_FALSE;
    glGetProgramiv(vdata->program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    glGetProgramiv(pdata->program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    // The separable vertex program must place v0 at the same attribute slot that attributeSlotOf
    // gives.
    EXPECT_EQ(glGetAttribLocation(vdata->program, "v0"), attributeSlotOf("v0"));

    // The same texts under separable stages give a different entry: a program pipeline object
    // whose data blocks are the stages' own.
    ProgramEntry* pipeline = findOrLinkProgram(d(), vs, ps->mainStage);
    ASSERT_NE(pipeline, linked);
    EXPECT_TRUE(glIsProgramPipeline(pipeline->glName));
    EXPECT_EQ(pipeline->upload, &uploadPipelineFloat);
    EXPECT_EQ(pipeline->vertexData, vdata);
    EXPECT_EQ(pipeline->pixelData, pdata);
    pipeline->upload(pipeline, ps, vs, ps->mainStage);
    EXPECT_EQ(d()->cache.pipelineBound, 1);
    EXPECT_EQ(d()->cache.pipeline, pipeline->glName);
    auto pipelinePixel = drawQuad();
    EXPECT_EQ(pipelinePixel, linkedPixel);
    // Register 7 (0.5, 0.25, 1) times 255 gives 127.5, 63.75 and 255, read as 128, 64 and 255.
    EXPECT_NEAR(pipelinePixel[0], 128, 1);
    EXPECT_NEAR(pipelinePixel[1], 64, 1);
    EXPECT_EQ(pipelinePixel[2], 255);

    // Back to the linked program: the pipeline is unbound first.
    linked->lastUpload = 0;
    // With lastUpload reset just above, uploading the linked entry must clear pipelineBound, and
    // the linked program then draws the same pixel as before.
    linked->upload(linked, linkedPs, linkedVs, linkedPs->mainStage);
    EXPECT_EQ(d()->cache.pipelineBound, 0);
    EXPECT_EQ(drawQuad(), linkedPixel);
}

// Declarations longer than the registers, matrices and lights the device has.
const char kOversizedVs[] = R"(#define D3D_START_CONST 100
ATTRIBUTE_v0(highp vec4);
uniform vec4 c[200];
uniform vec4 D3D_MODEL_VIEW[200];
uniform vec4 D3DLIGHT_AMBCOL[12];
uniform vec4 D3DLIGHT_DIFFCOL[12];
XVS_MAIN()
{
    vec4 s = vec4(0.0);
    for (int i = 0; i < 200; ++i) s += c[i] + D3D_MODEL_VIEW[i];
    for (int i = 0; i < 12; ++i) s += D3DLIGHT_AMBCOL[i] + D3DLIGHT_DIFFCOL[i];
    oPos = v0 + s * 0.000001;
}
)";

// c[40] after a start of 8 covers registers 8 to 47, so the pixel data counts 48.
const char kOversizedPs[] = R"(#define D3D_START_CONST 8
uniform vec4 c[40];
XPS_MAIN()
{
    vec4 s = vec4(0.0);
    for (int i = 0; i < 40; ++i) s += c[i];
    oCol = s;
}
)";

TEST_F(ShaderGl, OversizedDeclarationsGetOnlyWhatExists) {
    // Runs once with linked programs and once with separable ones, making new stages on each pass.
    for (bool separable : {false, true}) {
        d()->caps[kCapSeparateShaderObjects] = separable;
        VertexStageShader* vs = vertex(kOversizedVs);
        PixelShaderRecord* ps = pixel(kOversizedPs);
        ProgramEntry* e = findOrLinkProgram(d(), vs, ps->mainStage);
        ASSERT_NE(e, nullptr);
        // Counts follow the declarations, even where the device holds fewer registers, matrix rows
        // or lights.
        EXPECT_EQ(e->vertexData->count, 200);
        EXPECT_EQ(e->vertexData->modelViewCount, 200);
        EXPECT_EQ(e->vertexData->lightCount, 12);
        EXPECT_EQ(e->pixelData->count, 48);

        // Uniforms are planted and read on the per-stage program when separable, and otherwise on
        // the linked program.
        GLuint vp = separable ? e->vertexData->program : e->glName;
        GLuint pp = separable ? e->pixelData->program : e->glName;
        // An element's location is taken as the array's base location plus the index.
        auto loc = [](GLuint program, const char* name, int element) {
            return glGetUniformLocation(program, name) + element;
        };
        // Sentinels sit on both sides of each limit. Elements 91 and 92 of c, which starts at
        // register 100, are registers 191 and 192. The others are model-view rows 127 and 128,
        // lights 7 and 8, and psc elements 31 and 32, psc being the name the pixel scan gives the
        // c array.
        for (int i : {91, 92, 199}) plant4(vp, loc(vp, "c", i), kSentinel);
        for (int i : {127, 128}) plant4(vp, loc(vp, "D3D_MODEL_VIEW", i), kSentinel);
        for (int i : {7, 8}) plant4(vp, loc(vp, "D3DLIGHT_AMBCOL", i), kSentinel);
        for (int i : {31, 32}) plant4(pp, loc(pp, "psc", i), kSentinel);

        // Every vertex register is set to 3, every matrix word to the bits of 2.0f and every pixel
        // register to 4. Each stamp is advanced past the previous change.
        std::vector<float> registers(4 * kVsConstantRegisters, 3.0f);
        setVertexShaderConstants(0, registers.data(), kVsConstantRegisters);
        run();
        for (auto& m : d()->matrixArrayA)
            for (uint32_t& w : m) w = std::bit_cast<uint32_t>(2.0f);
        d()->matrixArrayAStamp = ++d()->changeStamp;
        d()->lightStamp = ++d()->changeStamp;
        for (auto& r : d()->psConstants) r[0] = r[1] = r[2] = r[3] = 4.0f;
        d()->pixelStateStamp = ++d()->changeStamp;
        static const int anyRecord = 0;
        // A non-null placeholder stands as the current vertex record only for this upload call.
        d()->currentVertexShader = reinterpret_cast<const VertexShaderRecord*>(&anyRecord);
        e->upload(e, ps, vs, ps->mainStage);
        d()->currentVertexShader = nullptr;

        // Written elements hold the device values: register 191 is 3, model-view row 127 is 2,
        // light 7 is 0 because no light is on, and psc 31 is 4. The element past each limit keeps
        // the sentinel.
        EXPECT_EQ(uniform4(vp, loc(vp, "c", 91))[0], 3.0f) << separable;        // register 191
        EXPECT_EQ(uniform4(vp, loc(vp, "c", 92))[0], kSentinel) << separable;   // no register 192
        EXPECT_EQ(uniform4(vp, loc(vp, "c", 199))[0], kSentinel) << separable;
        EXPECT_EQ(uniform4(vp, loc(vp, "D3D_MODEL_VIEW", 127))[0], 2.0f) << separable;
        EXPECT_EQ(uniform4(vp, loc(vp, "D3D_MODEL_VIEW", 128))[0], kSentinel) << separable;
        EXPECT_EQ(uniform4(vp, loc(vp, "D3DLIGHT_AMBCOL", 7))[0], 0.0f) << separable; // no light on
        EXPECT_EQ(uniform4(vp, loc(vp, "D3DLIGHT_AMBCOL", 8))[0], kSentinel) << separable;
        EXPECT_EQ(uniform4(pp, loc(pp, "psc", 31))[0], 4.0f) << separable;
        EXPECT_EQ(uniform4(pp, loc(pp, "psc", 32))[0], kSentinel) << separable;
    }
}

} // namespace
