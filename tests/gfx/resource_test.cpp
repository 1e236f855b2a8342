// Resource headers, the handle table and the release, without OpenGL (nothing is executed).
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/render_states.h"
#include "gfx/resource.h"
#include "gfx/vertex_buffer.h"
#include "port/mem/heap.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::AssertRecorder;
using testsupport::TestDevice;

// With addReference raising the count to two, the first release only drops it to one: no command
// reaches the ring and the handle is kept. Only the second release, which reaches zero, hands the
// header over to the queued work that run() carries out.
TEST(Resource, ReleaseWithCountTwoOnlyDecrements) {
    TestDevice d(false);
    VertexBufferHeader* vb = createVertexBuffer(32);
    addReference(&vb->resource);
    const uint32_t handle = resourceHandle(&vb->resource);
    // The write position is read before the release, so any command the release queued would show
    // up as a moved position.
    uint32_t* before = d.ring().writePos.load();
    EXPECT_EQ(releaseResource(&vb->resource), 1u);
    EXPECT_EQ(d.ring().writePos.load(), before); // nothing written
    EXPECT_EQ(resourceHandle(&vb->resource), handle);
    EXPECT_EQ(releaseResource(&vb->resource), 0u);
    d.run(); // deletes (no OpenGL buffer was made: its create was cancelled) and frees
}

// A release on a count that is already zero records an assertion and does not decrement. The word
// keeps only the kind bits, so the count cannot underflow into the bits above it. AssertRecorder
// captures the report so its text can be compared.
TEST(Resource, ReleaseAtCountZeroReportsAndStaysZero) {
    TestDevice d(false);
    AssertRecorder asserts;
    ResourceHeader header{kResourcePalette, 0};
    EXPECT_EQ(releaseResource(&header), 0u);
    EXPECT_EQ(header.word, uint32_t(kResourcePalette));
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"reference count > 0 at release"});
}

TEST(Resource, ReleaseKeepsTheHighHalfOfWordZero) {
    TestDevice d(false);
    // The count sits in the low bits beside the kind. Here it is 3, with 0x82000000 set above it.
    // The release returns 2, and the word differs only in the count, so the decrement changes no
    // other bit.
    ResourceHeader header{0x82000000u | kResourcePalette | 3, 0};
    EXPECT_EQ(releaseResource(&header), 2u);
    EXPECT_EQ(header.word, 0x82000000u | kResourcePalette | 2);
}

// Handles come from a free stack. The first create takes 0xFFFF and the second 0xFFFE. A handle
// given back by a release is the next one taken, and the device table then maps it to the new
// owner.
TEST(Resource, NextResourceReusesTheReleasedHandle) {
    TestDevice d(false);
    VertexBufferHeader* a = createVertexBuffer(16);
    VertexBufferHeader* b = createVertexBuffer(16);
    const uint32_t handleA = resourceHandle(&a->resource);
    EXPECT_EQ(handleA, 0xFFFFu); // the top of the free stack
    EXPECT_EQ(resourceHandle(&b->resource), 0xFFFEu);
    releaseResource(&a->resource);
    EXPECT_EQ(resourceHandle(&a->resource), 0u); // header still alive: freed by the queue
    VertexBufferHeader* c = createVertexBuffer(16);
    EXPECT_EQ(resourceHandle(&c->resource), handleA);
    // The reused handle resolves to c's object, not to a's, even though a's header is still
    // waiting for the queue.
    EXPECT_EQ(deviceObjectOf(d.get(), handleA), vertexBufferObject(c));
    // All three buffers end up released, so run() deletes and frees each of them.
    releaseResource(&b->resource);
    releaseResource(&c->resource);
    d.run();
}

// When the last release comes while the buffer's create command is still pending in the ring, the
// create is not left to run. It becomes a skip of the same length, followed by a delete of the
// object and a callback that frees the header.
TEST(Resource, ReleaseBeforeTheCreateRanCancelsItAndQueuesDeleteAndFree) {
    TestDevice d(false);
    uint32_t* from = d.ring().writePos.load();
    VertexBufferHeader* vb = createVertexBuffer(64);
    VertexBufferObject* object = vertexBufferObject(vb);
    // pendingCommand points at the create this buffer queued. Since nothing was written between
    // reading the position and the create, it must sit exactly at that position.
    uint32_t* create = object->pendingCommand;
    ASSERT_EQ(create, from);
    releaseResource(&vb->resource);
    // Decoding runs from the create's position to the current write position, so the cancelled
    // create is cmds[0].
    auto cmds = testsupport::decodeCommands(d.ring(), from, d.ring().writePos.load());
    ASSERT_EQ(cmds.size(), 3u);
    // Only the opcode changes, so the executor steps over the cancelled command's words and lands
    // on the delete.
    EXPECT_EQ(cmds[0].opcode, uint32_t(CmdSkip));
    EXPECT_EQ(cmds[0].words, 7u); // word count kept
    EXPECT_EQ(cmds[1].opcode, uint32_t(CmdDeleteVertexBuffer));
    EXPECT_EQ(cmds[1].payload().ptr<void>(), object);
    EXPECT_EQ(cmds[2].opcode, uint32_t(CmdCallback));
    // The callback payload starts with a word, then the function pointer, then its argument.
    // call.word() consumes the first, and each ptr read advances to the next field.
    auto call = cmds[2].payload();
    call.word();
    EXPECT_EQ(call.ptr<void>(), reinterpret_cast<void*>(&freeHeader));
    EXPECT_EQ(call.ptr<void>(), vb);
    // The result of run() is checked against the three commands decoded from the ring.
    EXPECT_EQ(d.run(), 3); // ASan: the object and the header are freed exactly once
}

// A palette header is built by hand: 1036 bytes with the header first and the data after it, count
// one. Its handle maps to the data past the header. The release zeroes the handle and pushes it
// back, so the next take returns the same value.
TEST(Resource, PaletteReleaseReturnsItsHandle) {
    TestDevice d(false);
    auto* palette = static_cast<ResourceHeader*>(memAlloc(1036));
    palette->word = kResourcePalette | 1;
    palette->handle = takeDeviceHandle(d.get(), palette + 1);
    const uint32_t handle = palette->handle;
    releaseResource(palette);
    EXPECT_EQ(palette->handle, 0u);
    // A take with a null object just pops the next free handle, which shows the released one went
    // back on top.
    EXPECT_EQ(takeDeviceHandle(d.get(), nullptr), handle);
    d.run();
}

// A fresh table cannot supply 0x10000 takes, so the loop must end the process with the quoted
// message. The threadsafe style re-executes the test binary for the child, so the death statement
// starts in a fresh process.
TEST(ResourceDeathTest, ExhaustedHandleTableIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestDevice d(false);
            for (int i = 0; i < 0x10000; ++i) takeDeviceHandle(d.get(), nullptr);
        },
        "device handle table exhausted");
}

// State 8 on stage 1 is limited by maxAnisotropy: 16 is stored as the maximum 8, while 4, below
// the maximum, is stored unchanged.
TEST(StageStates, AnisotropyIsLimitedToTheDriverMaximum) {
    TestDevice d(false);
    d->maxAnisotropy = 8.0f;
    setStageState(d.get(), 1, 8, 16);
    EXPECT_EQ(d->stages[1].states[8], 8u);
    setStageState(d.get(), 1, 8, 4);
    EXPECT_EQ(d->stages[1].states[8], 4u);
}

// The first setting of state 6 to 3 stamps lodBiasStamp with a non-zero value. Setting the same
// value again leaves the stamp alone, so an unchanged stamp means an unchanged bias.
TEST(StageStates, LodBiasChangeStampsOnlyWhenItChanges) {
    TestDevice d(false);
    setStageState(d.get(), 0, 6, 3);
    const uint32_t stamp = d->lodBiasStamp;
    EXPECT_NE(stamp, 0u);
    setStageState(d.get(), 0, 6, 3);
    EXPECT_EQ(d->lodBiasStamp, stamp);
}

// Three vec4 rows go in from register 10. Register 12 gets the third row, whose w is 12. Registers
// 10 to 12 carry the current vsConstantsStamp, while 13, untouched, stays 0.
TEST(VertexConstants, StoreStampsEveryRegisterWritten) {
    TestDevice d(false);
    float data[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    EXPECT_TRUE(storeVertexShaderConstants(d.get(), 10, data, 3));
    EXPECT_EQ(d->vsConstants[12][3], 12.0f);
    EXPECT_EQ(d->vsConstantStamps[10], d->vsConstantsStamp);
    EXPECT_EQ(d->vsConstantStamps[12], d->vsConstantsStamp);
    EXPECT_EQ(d->vsConstantStamps[13], 0u);
    // The recorder is set up just before the bad call, so it catches the report for the negative
    // start register. That call must return false and leave the stored values as they were.
    AssertRecorder asserts;
    EXPECT_FALSE(storeVertexShaderConstants(d.get(), -1, data, 1));
    EXPECT_EQ(d->vsConstants[12][3], 12.0f);
}

// alphaTestNeeded with a texture whose alpha range is [lo, hi].
struct AlphaCase {
    // func and ref go into the alpha function and reference render states. lo and hi become the
    // stage-0 texture's minAlpha and maxAlpha, and needed is the expected answer.
    uint32_t func, ref, lo, hi;
    bool needed;
};

class AlphaTest : public ::testing::TestWithParam<AlphaCase> {};

// Alpha test enable and depth write are both on, so the answer depends only on the function, the
// reference and the texture's alpha range.
TEST_P(AlphaTest, DecidesByFunctionReferenceAndTextureRange) {
    const AlphaCase& c = GetParam();
    TestDevice d(false);
    // The texture is a DeviceObject on the stack with only its alpha range set, cast to
    // DeviceTexture for stage 0.
    DeviceObject texture;
    texture.minAlpha = uint16_t(c.lo);
    texture.maxAlpha = uint16_t(c.hi);
    d->stages[0].texture = reinterpret_cast<DeviceTexture*>(&texture);
    uint32_t* rs = d->renderStateShadow;
    rs[kRsAlphaTestEnable] = 1;
    rs[kRsAlphaFunc] = c.func;
    rs[kRsAlphaRef] = c.ref;
    rs[kRsDepthWrite] = 1;
    EXPECT_EQ(alphaTestNeeded(d.get(), 0), c.needed)
        << std::hex << c.func << " ref " << c.ref << " [" << c.lo << ", " << c.hi << "]";
}

// Some worked cases. With 0x204, reference 0x40 below lo 0x80 needs no test, but 0x80 equal to lo
// does. With 0x201 and reference 0xFF, a range reaching 0xFF needs the test and one ending at 0xFE
// does not. With 0x202 and the single-value range 0x10, reference 0x10 needs none and 0x11 does.
INSTANTIATE_TEST_SUITE_P(
    StageStates, AlphaTest,
    ::testing::Values(AlphaCase{0x204, 0x40, 0x80, 0xFF, false},
                      AlphaCase{0x204, 0x80, 0x80, 0xFF, true},
                      AlphaCase{0x207, 0x80, 0x00, 0xFF, false},
                      AlphaCase{0x206, 0, 0x00, 0xFF, false},
                      AlphaCase{0x203, 255, 0x00, 0xFF, false},
                      AlphaCase{0x201, 0xFF, 0x00, 0xFF, true},
                      AlphaCase{0x201, 0xFF, 0x00, 0xFE, false},
                      AlphaCase{0x202, 0x10, 0x10, 0x10, false},
                      AlphaCase{0x202, 0x11, 0x10, 0x10, true},
                      AlphaCase{0x202, 0x10, 0x00, 0x10, true},
                      AlphaCase{0x203, 0x80, 0x00, 0x80, false},
                      AlphaCase{0x203, 0x7F, 0x00, 0x80, true},
                      AlphaCase{0x205, 0x40, 0x00, 0x80, true},
                      AlphaCase{0x205, 0x80, 0x00, 0x80, false},
                      AlphaCase{0x206, 0x40, 0x40, 0xFF, false},
                      AlphaCase{0x206, 0x41, 0x40, 0xFF, true},
                      AlphaCase{0x200, 0x41, 0x40, 0xFF, false}));

// Stage 4 has no texture to judge by, so with the gate off it answers true, while stage 1 without
// a texture answers false. Once the gate state is set, the depth state decides for stage 4.
TEST(StageStates, AlphaTestGatesBeforeTheTexture) {
    TestDevice d(false);
    uint32_t* rs = d->renderStateShadow;
    rs[kRsAlphaTestEnable] = 1;
    rs[kRsAlphaFunc] = 0x204;
    rs[kRsAlphaRef] = 0x80;
    rs[kRsDepthWrite] = 1;
    EXPECT_TRUE(alphaTestNeeded(d.get(), 4));  // stage 4: no texture to judge by
    EXPECT_FALSE(alphaTestNeeded(d.get(), 1)); // no texture on the stage
    // With the gate on, depth function 0x202 gives no test and 0x203 gives one.
    rs[kRsAlphaTestGate] = 1;
    rs[kRsDepthFunc] = 0x202;
    EXPECT_FALSE(alphaTestNeeded(d.get(), 4));
    rs[kRsDepthFunc] = 0x203;
    EXPECT_TRUE(alphaTestNeeded(d.get(), 4));
    // With depth write off, the answer is false even with the gate on and depth function 0x203.
    rs[kRsDepthWrite] = 0;
    EXPECT_FALSE(alphaTestNeeded(d.get(), 4));
    // With alpha test enable off, the answer is false whatever the other states hold.
    rs[kRsAlphaTestGate] = 0;
    rs[kRsAlphaTestEnable] = 0;
    EXPECT_FALSE(alphaTestNeeded(d.get(), 4));
}

} // namespace
