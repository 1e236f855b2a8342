// Stage objects, programs and the program cache under real OpenGL, on the test thread.
#include "gfx/executor.h"
#include "gfx/render_states.h"
#include "gfx/shader/uniform_upload.h"
#include "tests/gfx/shader_gl_fixture.h"
#include "tests/support/command_stream.h"

#include <cstring>
#include <thread>

namespace {

using testsupport::dialectShader;

// Reads a shader's compile status; ok starts at GL_FALSE, so a query that writes nothing reads as
// a failure.
GLint shaderStatus(GLuint shader) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok;
}

// Link-status counterpart of shaderStatus, with the same GL_FALSE default.
GLint linkStatus(GLuint program) {
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok;
}

// Finds a uniform by name in the stage's scanned name list and returns the location stored at the
// same index in the program data. It returns -2, a value distinct from OpenGL's -1 for an inactive
// uniform, when the name is absent or the data has no location array.
int32_t locationNamed(const ShaderSource& source, const ProgramDataCommon& data, const char* name) {
    for (int32_t i = 0; i < source.uniformCount; ++i)
        if (std::strcmp(source.uniformNames[i], name) == 0 && data.locations) return data.locations[i];
    return -2;
}

TEST(ShaderProgramKeys, PairKeyIsNotSymmetricAndHashesIntoThirtyOneBits) {
    // The order of the two arguments is part of the key: swapping them must change it.
    EXPECT_NE(pairKey(0x1000, 0x2000), pairKey(0x2000, 0x1000));
    // The expected 32 is 7*8/2 + 4. That is the sum of both arguments (7), times that sum plus one
    // (8), halved (28), plus the second argument (4).
    EXPECT_EQ(pairKey(3, 4), uint64_t(7 * 8 / 2 + 4));
    // All four keys, including zero and all bits set, must hash below 0x80000000, that is, into 31
    // bits.
    for (uint64_t key : {uint64_t(0), uint64_t(1), uint64_t(0xDEADBEEF), ~uint64_t(0)})
        EXPECT_LT(pairHash(key), 0x80000000u) << key;
    // One Park-Miller step from s = 1: 16807.
    EXPECT_EQ(pairHash(0xDEADBEEEu), 16807u);
}

TEST(ShaderProgramKeys, MatrixProductMayOverwriteAnOperand) {
    // a is both the output and the first operand of multiplyMatrix44 below. expected is filled
    // from the untouched a first, so the check shows that overwriting an operand does not corrupt
    // the result.
    float a[16], b[16], expected[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float((i * 7) % 5) - 2.0f;
    }
    // Row-major reference product: element (r, c) is the dot product of row r of a with column c
    // of b.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            expected[r * 4 + c] = 0;
            for (int k = 0; k < 4; ++k) expected[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
        }
    multiplyMatrix44(a, a, b);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a[i], expected[i]) << i;
}

TEST(ShaderProgramKeys, AlphaReferenceAndSign) {
    // Each case gives a function code, a reference, and the pair alphaRefSign must write: the
    // adjusted reference, then a sign. For 0x203, 128 becomes 129 with sign -1. For 0x206 the
    // reference drops by one (0 to -1, 9 to 8) with sign 1. For 0x205 the sign is 1 at 0 and -1 at
    // 255. The other codes keep the reference.
    struct Case {
        uint32_t function, reference;
        int32_t ref, sign;
    } cases[] = {
        {0x201, 10, 10, -1},  {0x202, 10, 10, 0},   {0x203, 128, 129, -1}, {0x204, 7, 7, 1},
        {0x205, 0, 0, 1},     {0x205, 255, 255, -1}, {0x206, 0, -1, 1},    {0x206, 9, 8, 1},
    };
    for (const Case& c : cases) {
        int32_t pair[2];
        alphaRefSign(c.function, c.reference, pair);
        EXPECT_EQ(pair[0], c.ref) << std::hex << c.function << " " << c.reference;
        EXPECT_EQ(pair[1], c.sign) << std::hex << c.function << " " << c.reference;
    }
}

TEST_F(ShaderGl, DialectStagesCompileAtOnceWithTheContextAndLink) {
    // Ring write offset before the stages are made. It is unchanged afterwards because creation on
    // the thread that holds the context compiles at once instead of queuing a command.
    uint32_t before = uint32_t(d()->ring.writePos.load() - d()->ring.ringStart);
    VertexStageShader* vs = vertex(dialectShader("macro_vs"));
    PixelShaderRecord* record = pixel(dialectShader("combiner_ps"));
    EXPECT_EQ(uint32_t(d()->ring.writePos.load() - d()->ring.ringStart), before); // nothing queued
    ASSERT_NE(vs->glName, 0u);
    EXPECT_EQ(shaderStatus(vs->glName), GL_TRUE);
    // Expected interface of the macro_vs text: constants start at register 4, attributes are
    // declared by macro, attribute bits 0 and 5 are set, and varying bits 3 and 9 are set.
    EXPECT_EQ(vs->firstConstant, 4u);
    EXPECT_EQ(vs->macroAttributes, 1);
    EXPECT_EQ(vs->attributeMask, 1u | (1u << 5));
    EXPECT_EQ(vs->varyingMask, (1u << 3) | (1u << 9));
    ASSERT_NE(record->mainStage, nullptr);
    EXPECT_EQ(record->alphaVariant, nullptr);
    EXPECT_EQ(shaderStatus(record->mainStage->glName), GL_TRUE);
    EXPECT_EQ(record->words[0], 0xFFFFFFFFu);
    EXPECT_EQ(record->words[59], 0xFFFFFFFFu);
    EXPECT_EQ(record->constantMap, nullptr);

    // The first request for this pair links a new entry. The identical request at the end of the
    // test must return the same pointer, a cache hit.
    ProgramEntry* entry = findOrLinkProgram(d(), vs, record->mainStage);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(linkStatus(entry->glName), GL_TRUE);
    // Without the separable capability the entry uses the linked-program float upload. The vertex
    // data counts 4 constants and the pixel data 2.
    EXPECT_EQ(entry->upload, &uploadLinkedFloat);
    EXPECT_NE(entry->vertexData->constantsLocation, -1);
    EXPECT_EQ(entry->vertexData->count, 4);
    EXPECT_NE(entry->pixelData->constantsLocation, -1);
    EXPECT_EQ(entry->pixelData->count, 2);
    // Linking leaves the new program bound in the state cache.
    EXPECT_EQ(d()->cache.program, entry->glName);
    GLint unit = -1;
    // The sampler uniform u0 is read back from the linked program and must name texture unit 0. A
    // -2 from locationNamed would make the query fail and leave unit at -1.
    glGetUniformiv(entry->glName, locationNamed(record->mainStage->source, *entry->pixelData, "u0"), &unit);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(findOrLinkProgram(d(), vs, record->mainStage), entry);
}

// The colour written to vertex register 7 through opcode 25 reaches the pixel.
TEST_F(ShaderGl, LinkedQuadShowsAVertexConstantColour) {
    VertexStageShader* vs = vertex(dialectShader("macro_vs"));
    PixelShaderRecord* record = pixel(dialectShader("combiner_ps"));
    // The rows go to registers 4 to 7. Each expected channel is the register 7 row times 255: 0.25
    // gives 63.75 (64), 0.5 gives 127.5 (128), 0.75 gives 191.25 (191), and alpha 1 gives 255.
    const float constants[4][4] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.25f, 0.5f, 0.75f, 1}};
    setVertexShaderConstants(4, constants, 4);
    // Executes the queued constant command so the device holds the registers before the upload
    // below sends them.
    run();
    ProgramEntry* entry = findOrLinkProgram(d(), vs, record->mainStage);
    entry->upload(entry, record, vs, record->mainStage);
    auto p = drawQuad();
    EXPECT_NEAR(p[0], 64, 1);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 191, 1);
    EXPECT_EQ(p[3], 255);
}

TEST_F(ShaderGl, SameTextTwiceMakesTwoStagesAndTwoEntries) {
    // Identical text is not shared: each call builds its own stage. The pair (b, p) therefore
    // misses the entry made for (a, p) and links a second program.
    VertexStageShader* a = vertex(dialectShader("macro_vs"));
    VertexStageShader* b = vertex(dialectShader("macro_vs"));
    PixelShaderRecord* p = pixel(dialectShader("colour_ps"));
    PixelShaderRecord* q = pixel(dialectShader("colour_ps"));
    EXPECT_NE(a, b);
    EXPECT_NE(p->mainStage, q->mainStage);
    ProgramEntry* ap = findOrLinkProgram(d(), a, p->mainStage);
    ProgramEntry* bp = findOrLinkProgram(d(), b, p->mainStage);
    EXPECT_NE(ap, bp);
    EXPECT_NE(ap->glName, bp->glName);
    EXPECT_EQ(d()->programCache->size(), 2u);
}

TEST_F(ShaderGl, AlphaVariantRecordGivesTwoEntriesByTheAlphaTest) {
    // With the alpha-test extension off, a pixel text using the alpha test also gets a variant
    // stage compiled with the test switched on.
    d()->caps[kCapQcomAlphaTest] = 0;
    VertexStageShader* vs = vertex(dialectShader("macro_vs"));
    PixelShaderRecord* record = pixel(dialectShader("alpha_int_ps"));
    ASSERT_NE(record->alphaVariant, nullptr);
    // 4 is also the source stage the translate tests expect when the alpha operand names no usable
    // texture stage.
    EXPECT_EQ(record->alphaVariant->alphaSourceStage, 4);
    EXPECT_EQ(shaderStatus(record->alphaVariant->glName), GL_TRUE);
    EXPECT_EQ(record->mainStage->source.uniformCount, 1);      // u1
    EXPECT_EQ(record->alphaVariant->source.uniformCount, 2);   // u1, D3D_ALPHA_REF_SIGN

    // With the alpha test disabled by render state the main stage is chosen. Enabling it with a
    // function and a reference switches the choice to the variant.
    EXPECT_EQ(pixelStageForDraw(d(), record), record->mainStage);
    setRenderState(d(), kRsAlphaTestEnable, 1);
    setRenderState(d(), kRsAlphaFunc, 0x204);
    setRenderState(d(), kRsAlphaRef, 0x40);
    EXPECT_EQ(pixelStageForDraw(d(), record), record->alphaVariant);
    // Each stage pair gets its own entry: the variant's entry uploads through the integer path and
    // the main stage's through the float path, leaving two cached entries.
    ProgramEntry* alpha = findOrLinkProgram(d(), vs, pixelStageForDraw(d(), record));
    setRenderState(d(), kRsAlphaTestEnable, 0);
    ProgramEntry* plain = findOrLinkProgram(d(), vs, pixelStageForDraw(d(), record));
    EXPECT_NE(alpha, plain);
    EXPECT_EQ(alpha->upload, &uploadLinkedInteger);
    EXPECT_EQ(plain->upload, &uploadLinkedFloat);
    EXPECT_EQ(d()->programCache->size(), 2u);

    // With the alpha-test extension the main stage carries the test instead.
    d()->caps[kCapQcomAlphaTest] = 1;
    // alpha_ps under the extension yields no variant. Its main stage is flagged as testing by
    // extension and takes alpha from stage 2.
    PixelShaderRecord* extension = pixel(dialectShader("alpha_ps"));
    EXPECT_EQ(extension->alphaVariant, nullptr);
    EXPECT_EQ(extension->mainStage->alphaTestByExtension, 1);
    EXPECT_EQ(extension->mainStage->alphaSourceStage, 2);
}

// The interpolation cases with a one-like end are written in the general form, so the
// rewritten texts compile.
TEST_F(ShaderGl, OneLikeCombinerEndsCompile) {
    // Each operand list puts a one-like value in the first or second slot: the literal one, or
    // prod set to one by XPS_PROD_SET( one, one ).
    for (const char* operands : {"one,   t0.rgb,   v0.a,    zero", "t0.rgb,   one,   v0.a,    v0.rgb",
                                 "prod,   t0.rgb,   v0.a,    zero"}) {
        // Only the combiner line differs between iterations; the rest of the text is fixed.
        std::string text = std::string("VARYING_oD0(lowp vec4);\nXPS_MAIN()\n{\n"
                                       "    lowp vec4 v0 = oD0;\n    lowp vec4 t0 = v0 * 0.5;\n"
                                       "    XPS_PROD_SET( one, one );\n"
                                       "    XPS_FINAL_COMBINER_RGB (  ") +
                           operands + " );\n    oCol.a = v0.a;\n}\n";
        PixelShaderRecord* record = pixel(text);
        GLint ok = GL_FALSE;
        glGetShaderiv(record->mainStage->glName, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE) << operands;
    }
}

TEST_F(ShaderGl, FailingShaderStillGivesAStageAndAnEntryWithoutLocations) {
    VertexStageShader* vs = vertex(dialectShader("macro_vs"));
    // no_such_name is undeclared, so compiling this text fails.
    PixelShaderRecord* broken = pixel("uniform vec4 c[2];\nXPS_MAIN() { oCol = c[0] + no_such_name; }\n");
    ASSERT_NE(broken->mainStage, nullptr);
    // A failed compile still leaves a shader object with a nonzero name, and linking it still
    // yields a cache entry.
    EXPECT_NE(broken->mainStage->glName, 0u);
    EXPECT_EQ(shaderStatus(broken->mainStage->glName), GL_FALSE);
    ProgramEntry* entry = findOrLinkProgram(d(), vs, broken->mainStage);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(linkStatus(entry->glName), GL_FALSE);
    // After the failed link, every location in both data blocks is -1, and so is each constants
    // location. The upload below therefore has nothing to send.
    for (int32_t i = 0; i < entry->vertexData->locationCount; ++i)
        EXPECT_EQ(entry->vertexData->locations[i], -1);
    for (int32_t i = 0; i < entry->pixelData->locationCount; ++i)
        EXPECT_EQ(entry->pixelData->locations[i], -1);
    EXPECT_EQ(entry->pixelData->constantsLocation, -1);
    EXPECT_EQ(entry->vertexData->constantsLocation, -1);
    entry->upload(entry, broken, vs, broken->mainStage); // nothing to send, nothing breaks
}

TEST_F(ShaderGl, ThreadWithoutContextIsRefused) {
    uint32_t* before = d()->ring.writePos.load();
    PixelShaderRecord* record = nullptr;
    ShaderBlob* blob = nullptr;
    // This thread has no OpenGL context current. The shader is neither compiled there nor queued
    // on the ring: the stage comes back with glName 0 and the write pointer is unchanged.
    std::thread other([&] { createShaderFromText(dialectShader("colour_ps").c_str(), 0, &blob); });
    other.join();
    ASSERT_NE(blob, nullptr);
    blobs_.push_back(blob);
    // blob->data holds the pixel record. Its stage is kept in stages_, next to the blob in blobs_.
    record = static_cast<PixelShaderRecord*>(blob->data);
    stages_.push_back(record->mainStage);
    EXPECT_EQ(record->mainStage->glName, 0u);
    EXPECT_EQ(d()->ring.writePos.load(), before);
}

TEST_F(ShaderGl, PixelShaderProgramCommand) {
    PixelShaderRecord* record = pixel(dialectShader("colour_ps"));
    uint32_t* at = d()->ring.writePos.load();
    setPixelShaderProgram(record);
    setPixelShaderProgram(nullptr);
    auto commands = testsupport::decodeCommands(d()->ring, at, d()->ring.writePos.load());
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].opcode, uint32_t(CmdSetPixelShaderProgram));
    // The first command is 61 words. Its payload carries the record pointer and a copy of the
    // record's first 228 bytes (57 words). The null record makes a 4-word command.
    EXPECT_EQ(commands[0].words, 61u);
    auto payload = commands[0].payload();
    EXPECT_EQ(payload.ptr<PixelShaderRecord>(), record);
    std::vector<uint8_t> block = payload.block();
    ASSERT_EQ(block.size(), 228u);
    EXPECT_EQ(std::memcmp(block.data(), record, 228), 0);
    EXPECT_EQ(commands[1].words, 4u);

    // After both commands run, currentPixelShader ends null because the null record was applied
    // last. Each command advances changeStamp by one, 2 in all, and pixelStateStamp takes the
    // latest value.
    const uint32_t stamp = d()->changeStamp;
    d()->currentPixelShader = nullptr;
    run();
    EXPECT_EQ(d()->currentPixelShader, nullptr); // the null record came last
    EXPECT_EQ(d()->changeStamp, stamp + 2);
    EXPECT_EQ(d()->pixelStateStamp, d()->changeStamp);
}

TEST_F(ShaderGl, PixelShaderConstantsCommand) {
    const float values[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Register 2 with a count of 3 fills registers 2, 3 and 4 from the three rows.
    testsupport::writeEncoded(d()->ring, CmdSetPixelShaderConstants,
                              testsupport::CommandEncoder().word(2).block(values, sizeof values).word(3));
    // Past the last register: only what exists is stored.
    testsupport::writeEncoded(d()->ring, CmdSetPixelShaderConstants,
                              testsupport::CommandEncoder().word(31).block(values, sizeof values).word(3));
    const uint32_t stamp = d()->changeStamp;
    run();
    EXPECT_EQ(std::memcmp(d()->psConstants[2], values, sizeof values), 0);
    EXPECT_EQ(std::memcmp(d()->psConstants[31], values[0], sizeof values[0]), 0);
    // Storing pixel constants leaves changeStamp as it was, unlike setting the pixel shader
    // program.
    EXPECT_EQ(d()->changeStamp, stamp); // no stamp
}

} // namespace
