// Buffers and draws on real OpenGL: immediate mode, quads, vertex buffers with converted
// attributes, index buffers, inline and instanced draws. Small dialect shaders, linked by the
// draw set-up, show the attribute registers as colours.
#include "gfx/capabilities.h"
#include "gfx/command_opcode.h"
#include "gfx/draw.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/immediate_mode.h"
#include "gfx/index_buffer.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_declaration.h"
#include "kot/system/bytes.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/state_cache.h"
#include "port/mem/heap.h"
#include "tests/gfx/data_install.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/draw_shaders.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using testsupport::TestDevice;

constexpr int kSize = 16;

// RGBA bytes of a pixel of the bound framebuffer, as one word (R in the top byte).
uint32_t pixelAt(int x, int y) {
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void element(VertexDeclaration& decl, int reg, uint32_t offset, uint32_t type) {
    decl.registers[reg] = {0, offset, type, 0};
}

class GlDraw : public ::testing::Test {
protected:
    explicit GlDraw(bool normals = false) : d(true) {
        setupShaderState(d.get());
        shaders = std::make_unique<testsupport::DrawShaders>(
            testsupport::dialectShader(normals ? "position_normal_vs" : "position_colour_vs"),
            testsupport::dialectShader("colour_ps"));
        target = createTexture(kSize, kSize, 0, 1, kUsageColourTarget, 6);
        setRenderTarget(&deviceTextureOf(target)->surfaceHeader, nullptr);
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f); // opaque black
        shaders->use(nullptr);
        d.run();
    }
    ~GlDraw() override {
        useProgramCached(d->cache, 0);
        releaseResource(&target->resource);
        d.run();
        releaseShaderState(d.get());
        shaders.reset();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void clearBlack() {
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        d.run();
    }
    DataInstall install; // our include files for the shader texts
    TestDevice d;
    std::unique_ptr<testsupport::DrawShaders> shaders;
    TextureHeader* target = nullptr;
};

class GlDrawNormals : public GlDraw {
protected:
    GlDrawNormals() : GlDraw(true) {}
};

// The four corners of the target as a strip, and a quad (fan order) covering the left or
// right half.
const float kStrip[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// The strip over the whole target in one colour given before the first vertex.
void colourStrip(float r, float g, float b) {
    beginPrimitive(6);
    setVertexData4f(3, r, g, b, 1);
    for (const auto& c : kStrip) setVertexData4f(-1, c[0], c[1], 0, 1);
    endPrimitive();
}

void quad(float x0, float x1) {
    const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    for (const auto& c : corners) setVertexData4f(-1, c[0], c[1], 0, 1);
}

TEST_F(GlDraw, OneDiffuseValueBeforeTheFirstVertexColoursTheWholeStrip) {
    colourStrip(0, 1, 0);
    d.run();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelAt(1 + i * 4, 2 + i * 3), 0x00FF00FFu) << i;
    EXPECT_EQ(d->immediatePrimitive, 11u);
    for (const auto& a : d->immediate) EXPECT_TRUE(a.empty());
}

TEST_F(GlDraw, PerVertexColoursInterpolateAndAMissingValueRepeatsTheLast) {
    beginPrimitive(6);
    setVertexData4f(3, 1, 0, 0, 1);
    setVertexData4f(-1, -1, -1, 0, 1);
    setVertexData4f(3, 1, 0, 0, 1);
    setVertexData4f(-1, 1, -1, 0, 1);
    setVertexData4f(3, 0, 0, 1, 1); // the top two vertices: blue given once
    setVertexData4f(-1, -1, 1, 0, 1);
    setVertexData4f(-1, 1, 1, 0, 1);
    endPrimitive();
    d.run();
    const uint32_t bottom = pixelAt(8, 0), top = pixelAt(8, kSize - 1);
    EXPECT_GT(bottom >> 24, 0xE0u);
    EXPECT_GT((top >> 8) & 0xFF, 0xE0u);
}

TEST_F(GlDraw, EightQuadVerticesUseTheQuadIndexBufferAndFourDrawAFan) {
    beginPrimitive(8);
    setVertexData4f(3, 1, 1, 1, 1);
    quad(-1, 0);
    endPrimitive();
    d.run();
    EXPECT_EQ(d->quadIndexBuffer.glName, 0u); // four vertices: a fan, no index buffer
    EXPECT_EQ(pixelAt(2, 8), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(13, 8), 0x000000FFu);

    clearBlack();
    beginPrimitive(8);
    setVertexData4f(3, 1, 0, 0, 1);
    quad(-1, -0.5f);
    quad(0.5f, 1);
    endPrimitive();
    d.run();
    ASSERT_NE(d->quadIndexBuffer.glName, 0u);
    EXPECT_EQ(d->quadIndexCount, 4098u); // built as at creation: 12 indices fit
    EXPECT_EQ(pixelAt(1, 8), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(8, 8), 0x000000FFu);
    EXPECT_EQ(pixelAt(14, 8), 0xFF0000FFu);
    EXPECT_EQ(d->indexBuffer, nullptr); // the previous binding is back
}

TEST_F(GlDraw, FiveThousandQuadsGrowTheQuadIndexBuffer) {
    beginPrimitive(8);
    setVertexData4f(3, 0, 0, 1, 1);
    for (int i = 0; i < 5000; ++i) {
        quad(-1, 1);
        if (i % 500 == 0) d.run(); // the ring holds a few hundred quads at a time
    }
    endPrimitive();
    d.run();
    EXPECT_EQ(d->quadIndexCount, 32772u);
    bindElementBufferCached(d->cache, d->quadIndexBuffer.glName);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, 32772 * 2);
    EXPECT_EQ(pixelAt(8, 8), 0x0000FFFFu);
}

TEST_F(GlDraw, QuadIndexBufferSizes) {
    struct Case {
        uint32_t m, indices;
    };
    for (const Case& c : {Case{4095, 4098}, Case{6, 12}, Case{12, 18}, Case{30000, 32772}}) {
        buildQuadIndexBuffer(d.get(), c.m);
        EXPECT_EQ(d->quadIndexCount, c.indices) << c.m;
    }
    d->caps[D3DCAP_MAP_BUFFER] = 1; // filled through a mapping: same contents
    buildQuadIndexBuffer(d.get(), 12);
    std::vector<uint16_t> got(18);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 36, got.data());
    const uint16_t want[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(got.data(), want, sizeof(want)), 0);
}

TEST_F(GlDraw, ImmediateRegistersOutsideTheSixteenAreReportedAndIgnored) {
    testsupport::AssertRecorder rec;
    beginPrimitive(6);
    setVertexData4f(16, 1, 1, 1, 1);
    setVertexData4f(-2, 1, 1, 1, 1);
    endPrimitive();
    d.run();
    EXPECT_EQ(rec.count(), 1u);
}

// Vertex of the converted-attribute buffer: position, ARGB colour, packed normal.
constexpr uint32_t kStride = 20;

VertexBufferHeader* makeColourBuffer(uint32_t argb, uint32_t packedNormal) {
    VertexBufferHeader* vb = createVertexBuffer(4 * kStride);
    uint8_t* p = lockVertexBuffer(vb, 0, 4 * kStride);
    for (int i = 0; i < 4; ++i) {
        uint8_t* v = p + i * kStride;
        KOT::storeU32LE(v, std::bit_cast<uint32_t>(kStrip[i][0]));
        KOT::storeU32LE(v + 4, std::bit_cast<uint32_t>(kStrip[i][1]));
        KOT::storeU32LE(v + 8, 0);
        KOT::storeU32LE(v + 12, argb);
        KOT::storeU32LE(v + 16, packedNormal);
    }
    unlockVertexBuffer(vb);
    return vb;
}

VertexDeclaration colourDeclaration() {
    VertexDeclaration decl;
    clearDeclaration(decl);
    element(decl, 0, 0, 0x32);
    element(decl, 3, 12, 0x40);
    element(decl, 2, 16, 0x16);
    return decl;
}

// A colour buffer bound as stream 0 with the colour declaration in use.
VertexBufferHeader* useColourBuffer(testsupport::DrawShaders& shaders, uint32_t argb,
                                    uint32_t packedNormal = 0) {
    VertexBufferHeader* vb = makeColourBuffer(argb, packedNormal);
    static const VertexDeclaration decl = colourDeclaration();
    shaders.use(&decl);
    setStreamSource(vb, kStride);
    return vb;
}

// The quad's two triangles as an index buffer made with its data.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
IndexBufferHeader* makeQuadIndexBuffer() {
    auto* ib = static_cast<IndexBufferHeader*>(memAlloc(sizeof(IndexBufferHeader), "test"));
    ib->resource.word = kResourceIndexBuffer | 1;
    ib->byteSize = sizeof(kQuadIndices);
    return createIndexBuffer(ib, kQuadIndices) ? ib : nullptr;
}

TEST_F(GlDraw, ArgbColoursAreSwappedOnceAcrossDraws) {
    VertexBufferHeader* vb = useColourBuffer(*shaders, 0xFF2040C0u); // A=FF R=20 G=40 B=C0
    for (int i = 0; i < 3; ++i) drawArrays(6, 0, 4);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0x2040C0FFu);
    // The game's memory keeps the console form; a later unlock uploads converted again.
    EXPECT_EQ(KOT::loadU32LE(vertexData(vb) + 12), 0xFF2040C0u);
    uint8_t* p = lockVertexBuffer(vb, kStride, kStride);
    KOT::storeU32LE(p + 12, 0xFF2040C0u);
    unlockVertexBuffer(vb);
    drawArrays(6, 0, 4);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0x2040C0FFu);
    EXPECT_EQ(vertexBufferObject(vb)->marks.count, 2u);
    releaseResource(&vb->resource);
    d.run();
}

TEST_F(GlDrawNormals, PackedNormalsReachTheShaderAsSignedBytes) {
    // x = +1 (0x3FF of 11 bits), y = -1 (0x401), z = 0.
    const uint32_t normal = 0x3FFu | 0x401u << 11;
    VertexBufferHeader* vb = useColourBuffer(*shaders, 0xFFFFFFFFu, normal);
    drawArrays(6, 0, 4);
    drawArrays(6, 0, 4);
    d.run();
    const uint32_t px = pixelAt(8, 8);
    EXPECT_GE(px >> 24, 0xFCu);                // x near +1
    EXPECT_LE((px >> 16) & 0xFF, 0x03u);       // y near -1
    EXPECT_NEAR(int((px >> 8) & 0xFF), 0x80, 2); // z 0
    releaseResource(&vb->resource);
    d.run();
}

TEST_F(GlDraw, ConvertedAttributesThatDoNotFitTheStrideSkipTheDraw) {
    testsupport::AssertRecorder rec;
    VertexBufferHeader* vb = makeColourBuffer(0xFFFFFFFFu, 0);
    static VertexDeclaration decl = colourDeclaration();
    decl.registers[2].type = 2;
    shaders->use(&decl);
    setStreamSource(vb, 0); // zero stride
    drawArrays(6, 0, 4);
    setStreamSource(vb, 14); // the colour at 12 runs past a 14-byte vertex
    drawArrays(6, 0, 4);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0x000000FFu);
    EXPECT_GE(rec.count(), 1u);
    releaseResource(&vb->resource);
    d.run();
}

TEST_F(GlDraw, StridesAboveSixtyFourKeepTheirMarks) {
    constexpr uint32_t stride = 96;
    VertexBufferHeader* vb = createVertexBuffer(4 * stride);
    uint8_t* p = lockVertexBuffer(vb, 0, 4 * stride);
    for (int i = 0; i < 4; ++i) {
        uint8_t* v = p + i * stride;
        KOT::storeU32LE(v, std::bit_cast<uint32_t>(kStrip[i][0]));
        KOT::storeU32LE(v + 4, std::bit_cast<uint32_t>(kStrip[i][1]));
        KOT::storeU32LE(v + 88, 0xFF0000FFu); // blue at offset 88
    }
    unlockVertexBuffer(vb);
    static VertexDeclaration decl;
    clearDeclaration(decl);
    element(decl, 0, 0, 0x22);
    element(decl, 3, 88, 0x40);
    shaders->use(&decl);
    setStreamSource(vb, stride);
    drawArrays(6, 0, 4);
    drawArrays(6, 0, 4);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0x0000FFFFu);
    releaseResource(&vb->resource);
    d.run();
}

TEST_F(GlDraw, UploadRangesAreClampedToTheBuffer) {
    testsupport::AssertRecorder rec;
    VertexBufferHeader* vb = useColourBuffer(*shaders, 0xFF00FF00u);
    drawArrays(6, 0, 4);
    lockVertexBuffer(vb, 3 * kStride + 10, 1000); // runs far past the end
    unlockVertexBuffer(vb);
    lockVertexBuffer(vb, 5000, 8); // wholly outside
    unlockVertexBuffer(vb);
    drawArrays(6, 0, 4);
    d.run();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(pixelAt(8, 8), 0x00FF00FFu);
    EXPECT_EQ(vb->lockCount, 0u);
    releaseResource(&vb->resource);
    d.run();
}

TEST_F(GlDraw, IndexedDrawsFromABufferAndFromMemory) {
    VertexBufferHeader* vb = useColourBuffer(*shaders, 0xFFFF0000u); // red
    IndexBufferHeader* ib = makeQuadIndexBuffer();
    ASSERT_NE(ib, nullptr);
    setIndices(ib);
    drawIndexed(5, 3, 0); // the lower-right triangle
    d.run();
    EXPECT_EQ(pixelAt(8, 1), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(14, 14), 0x000000FFu);
    drawIndexed(5, 6, uint64_t(reinterpret_cast<uintptr_t>(kQuadIndices))); // from memory
    d.run();
    EXPECT_EQ(pixelAt(14, 14), 0xFF0000FFu);
    setIndices(nullptr);
    releaseResource(&ib->resource); // the header memory is freed with the release
    releaseResource(&vb->resource);
    d.run();
    EXPECT_EQ(d->indexBuffer, nullptr);
}

// Released buffers leave no binding behind: neither the cache nor OpenGL names them after
// the delete commands ran.
TEST_F(GlDraw, ReleasedBuffersLeaveNoBindingInTheCache) {
    VertexBufferHeader* vb = useColourBuffer(*shaders, 0xFFFF0000u);
    IndexBufferHeader* ib = makeQuadIndexBuffer();
    ASSERT_NE(ib, nullptr);
    setIndices(ib);
    drawIndexed(5, 6, 0);
    d.run();
    const uint32_t vertexName = vertexBufferObject(vb)->glName;
    const uint32_t indexName = d->cache.elementBuffer;
    ASSERT_NE(vertexName, 0u);
    ASSERT_NE(indexName, 0u);
    EXPECT_EQ(d->cache.attributes[0].buffer, vertexName);
    setIndices(nullptr);
    setStreamSource(nullptr, 0);
    releaseResource(&ib->resource);
    releaseResource(&vb->resource);
    d.run();
    EXPECT_EQ(d->cache.elementBuffer, 0u);
    EXPECT_EQ(d->cache.arrayBuffer, 0u);
    for (const VertexAttributeSlot& slot : d->cache.attributes) {
        EXPECT_NE(slot.buffer, vertexName);
        EXPECT_NE(slot.buffer, indexName);
    }
    GLint bound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsBuffer(vertexName));
    EXPECT_FALSE(glIsBuffer(indexName));
}

// Opcode 29 links and uploads another pair's program and leaves the current one current.
TEST_F(GlDraw, PreparedProgramsAreLinkedWithoutChangingTheCurrentOne) {
    colourStrip(1, 1, 1);
    d.run();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    ASSERT_NE(current, 0);
    const uint32_t programs = d->programCache->size();
    testsupport::DrawShaders other(testsupport::dialectShader("position_uv_vs"),
                                   testsupport::dialectShader("texture_ps"));
    writeEncoded(d.ring(), CmdPrepareProgram, testsupport::CommandEncoder().ptr(other.vertex).ptr(other.pixel));
    d.run();
    EXPECT_EQ(d->programCache->size(), programs + 1);
    GLint after = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &after);
    EXPECT_EQ(after, current);
    EXPECT_EQ(d->cache.program, uint32_t(current));
    releaseShaderState(d.get()); // before the other pair's stages go
    setupShaderState(d.get());
}

// A program bound by other code since the last upload is replaced at the next draw even
// when no state changed in between.
TEST_F(GlDraw, ADrawMakesItsProgramCurrentAfterOtherCodeBoundAnother) {
    auto strip = [&](float r, float g, float b) {
        colourStrip(r, g, b);
        d.run();
    };
    strip(1, 0, 0);
    EXPECT_EQ(pixelAt(8, 8), 0xFF0000FFu);
    testsupport::DrawShaders other(testsupport::dialectShader("position_uv_vs"),
                                   testsupport::dialectShader("texture_ps"));
    ProgramEntry* entry = findOrLinkProgram(d.get(), other.vertex, other.pixel->mainStage);
    ASSERT_NE(entry, nullptr);
    useProgramCached(d->cache, entry->glName);
    const uint32_t stamp = d->changeStamp;
    strip(0, 1, 0);
    EXPECT_EQ(d->changeStamp, stamp); // nothing to send: the early path
    EXPECT_EQ(pixelAt(8, 8), 0x00FF00FFu);
    useProgramCached(d->cache, 0);
    releaseShaderState(d.get()); // before the other pair's stages go
    setupShaderState(d.get());
}

// Opcode 22 binds a layout given in its blocks over the streams given there; a layout block
// too short for sixteen registers is refused.
TEST_F(GlDraw, VertexLayoutFromCommandBlocks) {
    testsupport::AssertRecorder rec;
    VertexBufferHeader* vb = makeColourBuffer(0xFF00FF00u, 0);
    d.run();
    const VertexDeclaration decl = colourDeclaration();
    std::vector<uint32_t> layout;
    for (const VertexElement& e : decl.registers) layout.insert(layout.end(), {e.stream, e.offset, e.type, e.flags});
    VertexBufferObject* object = vertexBufferObject(vb);
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    const std::vector<uint32_t> streams = {uint32_t(address), uint32_t(address >> 32), kStride, 4 * kStride};
    auto command = [&](const std::vector<uint32_t>& layoutWords) {
        testsupport::CommandEncoder e;
        e.word(uint32_t(layoutWords.size())).words(layoutWords).word(1);
        e.word(uint32_t(streams.size())).words(streams);
        writeEncoded(d.ring(), CmdSetVertexLayout, e);
        d.run();
    };
    command({1, 2, 3, 4, 5}); // five words: refused
    EXPECT_EQ(rec.count(), 1u);
    EXPECT_FALSE(d->cache.attributes[3].enabled);
    command(layout);
    EXPECT_TRUE(d->cache.attributes[0].enabled);
    EXPECT_TRUE(d->cache.attributes[3].enabled);
    EXPECT_EQ(d->cache.attributes[3].buffer, object->glName);
    EXPECT_EQ(object->marks.count, 2u); // the colour and the packed normal are converted
    setStreamSource(nullptr, 0);
    releaseResource(&vb->resource);
    d.run();
}

TEST_F(GlDraw, InlineVerticesConvertInTheirOwnCopy) {
    uint8_t data[4 * kStride] = {};
    for (int i = 0; i < 4; ++i) {
        KOT::storeU32LE(data + i * kStride, std::bit_cast<uint32_t>(kStrip[i][0]));
        KOT::storeU32LE(data + i * kStride + 4, std::bit_cast<uint32_t>(kStrip[i][1]));
        KOT::storeU32LE(data + i * kStride + 12, 0xFF0000FFu); // blue in ARGB
    }
    static VertexDeclaration decl = colourDeclaration();
    decl.registers[2].type = 2;
    shaders->use(&decl);
    drawInline(6, 4, data, kStride);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0x0000FFFFu);
}

TEST_F(GlDraw, InstancedArrayDrawAndInvalidPrimitives) {
    testsupport::AssertRecorder rec;
    VertexBufferHeader* vb = useColourBuffer(*shaders, 0xFFFFFF00u); // yellow
    drawArrays(0, 0, 4);
    drawArrays(10, 0, 4);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0x000000FFu);
    EXPECT_EQ(rec.count(), 1u); // reported once
    drawArraysInstanced(6, 0, 4, 2);
    d.run();
    EXPECT_EQ(pixelAt(8, 8), 0xFFFF00FFu);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    releaseResource(&vb->resource);
    d.run();
}

} // namespace
