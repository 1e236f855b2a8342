// Vertex buffers meeting real OpenGL buffers, executed on the test thread.
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/resource.h"
#include "gfx/vertex_buffer.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/testing/gl_test_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using testsupport::TestDevice;

// The buffer names OpenGL knows now (names are small integers under Mesa).
std::set<GLuint> liveBufferNames() {
    std::set<GLuint> names;
    // Probes each name from 1 to 4095 with glIsBuffer, so only buffers named in that range are
    // seen by the before-and-after comparisons.
    for (GLuint n = 1; n < 4096; ++n)
        if (glIsBuffer(n)) names.insert(n);
    return names;
}

TEST(GlResource, CreatedVertexBufferHoldsTheHeaderData) {
    TestDevice d(true);
    // The bytes are written after the create is queued but before run(), and the memcmp below
    // still matches, so the upload takes the header's data at the moment the command executes;
    // byte 10, for example, holds 30.
    VertexBufferHeader* vb = createVertexBuffer(64);
    for (uint32_t i = 0; i < 64; ++i) vertexData(vb)[i] = uint8_t(i * 3);
    VertexBufferObject* object = vertexBufferObject(vb);
    d.run();
    EXPECT_EQ(object->pendingCommand, nullptr);
    ASSERT_NE(object->glName, 0u);
    EXPECT_TRUE(glIsBuffer(object->glName));
    EXPECT_EQ(d->cache.arrayBuffer, object->glName);
    uint8_t back[64] = {};
    glBindBuffer(GL_ARRAY_BUFFER, object->glName);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 64, back);
    EXPECT_EQ(std::memcmp(back, vertexData(vb), 64), 0);
    // The name is copied out because the release's commands free the object, after which
    // object->glName must not be read.
    const GLuint name = object->glName;
    releaseResource(&vb->resource);
    d.run();
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(d->cache.arrayBuffer, 0u); // the deleted buffer is no longer the cached binding
}

TEST(GlResource, VertexBufferReleasedBeforeItsCreateRanNeverGetsABuffer) {
    TestDevice d(true);
    const std::set<GLuint> before = liveBufferNames();
    VertexBufferHeader* vb = createVertexBuffer(128);
    // Kept so its opcode byte can still be checked after the release.
    uint32_t* create = vertexBufferObject(vb)->pendingCommand;
    releaseResource(&vb->resource);
    // Releasing before the create has run overwrites the create's low byte with 0xFF, which makes
    // the executor skip it, so no GL buffer is ever generated.
    EXPECT_EQ(*create & 0xFF, 0xFFu);
    EXPECT_EQ(d.run(), 3); // skipped create, delete, free (ASan: each object freed once)
    EXPECT_EQ(liveBufferNames(), before);
}

TEST(GlResource, CallbackQueuedBeforeAReleaseStillReadsTheHeader) {
    TestDevice d(true);
    VertexBufferHeader* vb = createVertexBuffer(16);
    vb->lockCount = 77;
    // Static because the lambda captures nothing; it is passed as a plain function, with the
    // header as its void* argument.
    static uint32_t seen;
    seen = 0;
    runOnRenderThread(0, [](void* h) { seen = static_cast<VertexBufferHeader*>(h)->lockCount; },
                      vb);
    // Queued after the callback, so the header must outlive that callback's execution.
    releaseResource(&vb->resource);
    d.run();
    EXPECT_EQ(seen, 77u);
}

TEST(GlResource, DeletedBufferIsForgottenByStreamsAndAttributeSlots) {
    TestDevice d(true);
    VertexBufferHeader* vb = createVertexBuffer(32);
    VertexBufferObject* object = vertexBufferObject(vb);
    d.run();
    // Hand-placed references to the buffer; the delete must clear stream 0 and attribute slot 3 so
    // neither keeps a dead object or name.
    d->streams[0] = {object, 16};
    d->cache.attributes[3].buffer = object->glName;
    releaseResource(&vb->resource);
    d.run();
    EXPECT_EQ(d->streams[0].buffer, nullptr);
    EXPECT_EQ(d->cache.attributes[3].buffer, 0u);
}

} // namespace
