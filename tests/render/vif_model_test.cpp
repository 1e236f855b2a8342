// Models: the fix-up's device buffers read from the command log and back from OpenGL, the
// release, the bytes kept, refused and bounded damage, and the queries (part masks,
// attachments, body points) with and without a pose.
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "game/loading_screen.h"
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/index_buffer.h"
#include "gfx/vertex_buffer.h"
#include "kot/system/bytes.h"
#include "play/play_state.h"
#include "port/pointer_handle_map.h"
#include "render/device_buffers.h"
#include "render/vif_model.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/command_stream.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

using namespace testsupport;

namespace {

// Reads the little-endian 32-bit word at byte offset at of a kept model; the caller keeps at + 4
// within b. The tests use it to see whether a handle field was cleared by a release or a refusal.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) { return KOT::loadU32LE(b.data() + at); }

// Takes the 32-bit handle stored little-endian at field and looks it up in the pointer-handle map,
// cast to T. A handle field that a release or refusal cleared is not expected to resolve, so
// callers assert non-null before reading.
template <typename T> T* resolvedAt(const uint8_t* field) {
    return static_cast<T*>(resolveHandle(KOT::loadU32LE(field)));
}

// Decodes every command written to the device ring from *from up to the current write position.
// Tests record from just before an action, so the log holds only that action's commands.
std::vector<DecodedCommand> commandsSince(TestDevice& d, uint32_t* from) {
    return decodeCommands(d.ring(), from, d.ring().writePos.load());
}

// Fixture that owns every fixed-up model's bytes until the test ends and puts back the
// buffer-creation hooks that a test may have replaced.
class ModelTest : public ::testing::Test {
protected:
    // Releases any model still held, then restores the device's vertex and index creation hooks,
    // so a test that swapped in refusing hooks does not leak them into later tests.
    void TearDown() override {
        releaseAll();
        deviceCreateVertexBuffer = &createVertexBuffer;
        deviceCreateIndexBuffer = &createIndexBuffer;
    }
    // Every model's buffers go back while the test's device still lives.
    void releaseAll() {
        // Releasing a model that was already released writes no command and returns no handle, as
        // the first test checks, so tests that release earlier themselves can still pass through
        // here.
        for (auto& m : models) releaseModel(m.data(), int32_t(m.size()));
    }
    // A model kept for the test (released at its end) and fixed up; the kept-bytes result.
    int32_t fixUp(std::vector<uint8_t> bytes, uint8_t** out = nullptr) {
        models.push_back(std::move(bytes));
        std::vector<uint8_t>& b = models.back();
        const int32_t kept = fixUpModel(b.data(), int32_t(b.size()));
        if (out) *out = b.data();
        return kept;
    }
    // Pointers taken from earlier entries stay valid after later push_backs: reallocating the
    // outer vector moves the inner vectors, and a moved vector keeps its heap buffer.
    std::vector<std::vector<uint8_t>> models;
};

} // namespace

TEST_F(ModelTest, FixUpPutsVerticesIndicesAndPointsIntoDeviceBuffers) {
    TestDevice d(false);
    const int32_t freeBefore = d->handles.count;
    const size_t mapBefore = pointerHandleMap().size();
    VifLayout L;
    const std::vector<uint8_t> file = skinnedBoxModel().build(&L);
    uint32_t* from = d.ring().writePos.load();
    uint8_t* m = nullptr;
    const int32_t kept = fixUp(file, &m);
    // Kept bytes are the index block's offset rounded up to a multiple of 64: an index block at
    // 1000 gives (1000 + 63) / 64 * 64 = 1024.
    EXPECT_EQ(kept, int32_t((L.indexBlock + 63) / 64 * 64));
    // The recorded kept size never exceeds the file, so a rounding that passes the end reports the
    // file's length.
    EXPECT_EQ(modelKeptBytes(m), std::min(kept, int32_t(file.size())));

    const std::vector<DecodedCommand> log = commandsSince(d, from);
    std::vector<uint32_t> opcodes;
    for (const DecodedCommand& c : log) opcodes.push_back(c.opcode);
    // Exactly six commands in this order: vertex create and upload, index create and refill, then
    // create and upload of the point buffer.
    EXPECT_EQ(opcodes, (std::vector<uint32_t>{CmdCreateVertexBuffer, CmdUploadVertexBuffer, CmdCreateIndexBuffer,
                                              CmdRefillIndexBuffer, CmdCreateVertexBuffer, CmdUploadVertexBuffer}));
    // Eight vertices of 32 bytes each.
    const uint32_t vertexBytes = 8 * 32;
    // The vertex buffer: created at the block's size, locked whole, filled, unlocked.
    auto* vertices = resolvedAt<VertexBufferHeader>(m + kVifVertexField);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->length, vertexBytes);
    EXPECT_EQ(vertices->lockCount, 0u);
    // The vertex data begins 4 bytes into the vertex block, and the device copy must match it byte
    // for byte.
    EXPECT_EQ(std::memcmp(vertexData(vertices), file.data() + L.vertexBlock + 4, vertexBytes), 0);
    // The create payload holds two 64-bit values before the length word; both are skipped here
    // unchecked.
    CommandDecoder create = log[0].payload();
    create.u64();
    create.u64();
    EXPECT_EQ(create.word(), vertexBytes);
    // After one 64-bit value the upload carries offset 0 and the whole length, so the buffer is
    // filled in one piece.
    CommandDecoder upload = log[1].payload();
    upload.u64();
    EXPECT_EQ(upload.word(), 0u);
    EXPECT_EQ(upload.word(), vertexBytes);
    // The index buffer: kind 0x10000, one reference, format 101, its byte size; command 41
    // with the device object and that size.
    auto* indices = resolvedAt<IndexBufferHeader>(m + kVifIndexField);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->resource.word, 0x10001u);
    EXPECT_EQ(indices->reserved[0], 0u);
    EXPECT_EQ(indices->reserved[1], 101u);
    EXPECT_EQ(indices->byteSize, uint32_t(2 * L.indexCount));
    EXPECT_EQ(std::memcmp(indices + 1, file.data() + L.indexBlock, 2 * L.indexCount), 0);
    // The fourth command (index 3) is the refill, naming the index buffer's device object and its
    // byte size.
    CommandDecoder refill = log[3].payload();
    EXPECT_EQ(refill.ptr<IndexBufferObject>(), indexBufferObject(indices));
    EXPECT_EQ(refill.word(), uint32_t(2 * L.indexCount));
    // The point buffer: (A + B) x 10 bytes of the stream's records.
    auto* points = resolvedAt<VertexBufferHeader>(m + L.points + 8);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->length, 40u);
    EXPECT_EQ(std::memcmp(vertexData(points), file.data() + L.points + 12, 40), 0);
    // Each of the three buffers takes one handle from the free pool and adds one map entry.
    EXPECT_EQ(d->handles.count, freeBefore - 3);
    EXPECT_EQ(pointerHandleMap().size(), mapBefore + 3);

    // The release: the stream unbound, all three buffers released, handles erased, the point
    // stream's offset cleared; a second release (an entry sharing the data) changes nothing.
    from = d.ring().writePos.load();
    // The size passed is the whole file's, though only the kept bytes were kept in memory.
    releaseModel(m, int32_t(file.size()));
    const std::vector<DecodedCommand> released = commandsSince(d, from);
    ASSERT_FALSE(released.empty());
    // Unbinding the stream comes first, before any buffer is released.
    EXPECT_EQ(released[0].opcode, uint32_t(CmdSetStreamSource));
    EXPECT_EQ(u32At(models.back(), kVifVertexField), 0u);
    EXPECT_EQ(u32At(models.back(), kVifIndexField), 0u);
    EXPECT_EQ(u32At(models.back(), L.points + 8), 0u);
    EXPECT_EQ(m[kVifPointStreamField], 0);
    EXPECT_EQ(d->handles.count, freeBefore);
    EXPECT_EQ(pointerHandleMap().size(), mapBefore);
    // After release the model reports -1 kept bytes, so it no longer reads as fixed up.
    EXPECT_EQ(modelKeptBytes(m), -1);
    from = d.ring().writePos.load();
    releaseModel(m, int32_t(file.size()));
    // The second release leaves the ring's write position where it was: no command at all.
    EXPECT_EQ(d.ring().writePos.load(), from);
    EXPECT_EQ(d->handles.count, freeBefore);
    d.run();
}

TEST_F(ModelTest, TheBuffersReadBackFromOpenGlAsTheEntryHoldsThem) {
    // This device is built with true and a 1 MB size, and the test reads buffers back through
    // OpenGL, unlike the tests built with false.
    TestDevice d(true, 1u << 20);
    VifLayout L;
    const std::vector<uint8_t> file = skinnedBoxModel().flags(0x22).build(&L); // 38-byte vertices
    uint8_t* m = nullptr;
    fixUp(file, &m);
    // The creates and uploads must run before the names can be read, since the GL names are needed
    // to bind each buffer.
    d.run(); // the creates and uploads
    struct ReadBack {
        uint32_t names[3];
        size_t sizes[3];
        std::vector<uint8_t> got[3];
    } rb{};
    rb.names[0] = vertexBufferObject(resolvedAt<VertexBufferHeader>(m + kVifVertexField))->glName;
    rb.names[1] = indexBufferObject(resolvedAt<IndexBufferHeader>(m + kVifIndexField))->glName;
    rb.names[2] = vertexBufferObject(resolvedAt<VertexBufferHeader>(m + L.points + 8))->glName;
    rb.sizes[0] = 8 * 38;
    rb.sizes[1] = 2 * L.indexCount;
    rb.sizes[2] = 40;
    // The callback takes no captures, so it can pass as a plain function; its data comes through
    // the void pointer to rb.
    runOnRenderThread(0, [](void* p) {
        auto* r = static_cast<ReadBack*>(p);
        for (int i = 0; i < 3; ++i) {
            // Pre-filling with 0xEE lets a short or failed read show up as a mismatch instead of
            // matching zeros.
            r->got[i].assign(r->sizes[i], 0xEE);
            glBindBuffer(GL_COPY_READ_BUFFER, r->names[i]);
            glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(r->sizes[i]), r->got[i].data());
        }
        // Unbinds the copy-read target so later GL work on that thread does not find these buffers
        // bound.
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }, &rb);
    // Runs the queued callback; rb is read only after this.
    d.run();
    // A zero name would mean the vertex buffer never reached OpenGL, making the comparisons
    // meaningless.
    ASSERT_NE(rb.names[0], 0u);
    EXPECT_EQ(rb.got[0], std::vector<uint8_t>(file.begin() + long(L.vertexBlock + 4),
                                               file.begin() + long(L.vertexBlock + 4 + 8 * 38)));
    EXPECT_EQ(rb.got[1], std::vector<uint8_t>(file.begin() + long(L.indexBlock),
                                               file.begin() + long(L.indexBlock + 2 * L.indexCount)));
    // The point buffer readback covers bytes 12 through 52 of the point stream, the 40 bytes
    // uploaded.
    EXPECT_EQ(rb.got[2], std::vector<uint8_t>(file.begin() + long(L.points + 12), file.begin() + long(L.points + 52)));
    releaseModel(m, int32_t(file.size()));
    d.run();
}

TEST_F(ModelTest, BytesKeptEndAtTheIndexBlockWhenEverythingElseLiesBefore) {
    TestDevice d(false);
    struct Case {
        const char* name;
        VifBuilder builder;
        int32_t kept;
    } cases[] = {
        {"index block at 1000", skinnedBoxModel().indexBlockAt(1000), 1024},
        {"index block at 1024", skinnedBoxModel().indexBlockAt(1024), 1024},
        {"tables after the index block", skinnedBoxModel().tablesAfterIndices(true), 0},
        {"no blocks", VifBuilder().cubePart(-8, 8).variant(1, 0), 0},
    };
    // Each case is fixed up and kept by the fixture, and all are released together at the end.
    for (Case& c : cases) {
        VifLayout L;
        std::vector<uint8_t> file = c.builder.build(&L);
        uint8_t* m = nullptr;
        EXPECT_EQ(fixUp(file, &m), c.kept) << c.name;
        // The view never reaches past what stays in memory.
        const VifHeader view = modelView(m);
        // The view is cut to the kept size only when that is non-zero and shorter than the file; a
        // kept size of 0 leaves the whole file visible, as in the last two cases.
        EXPECT_EQ(view.size, c.kept && c.kept < int32_t(file.size()) ? c.kept : int32_t(file.size())) << c.name;
    }
    // Checks that the builder really placed the index block at 1000, so the first case exercises
    // rounding up and not an already aligned offset.
    VifLayout L;
    skinnedBoxModel().indexBlockAt(1000).build(&L);
    EXPECT_EQ(L.indexBlock, 1000u);
    releaseAll();
    d.run();
}

TEST_F(ModelTest, DamagedModelsAreRefusedWithOneReportBeforeAnyDeviceCall) {
    TestDevice d(false);
    struct Case {
        const char* name;
        VifBuilder builder;
    } cases[] = {
        {"64 parts", skinnedBoxModel().partCount(64)},
        {"-1 parts", skinnedBoxModel().partCount(-1)},
        {"boundaries out of order", skinnedBoxModel().boundary(2, 1)},
        {"negative first boundary", skinnedBoxModel().boundary(0, -4)},
        {"index count past the entry", skinnedBoxModel().boundary(5, 100000)},
        {"an index past the vertices", skinnedBoxModel().strip(0, 1, {1, 8})},
        {"palette byte -2", skinnedBoxModel().palette(0, 5, -2)},
        {"palette byte 64", skinnedBoxModel().palette(1, 63, 64)},
        {"point stream past the entry", skinnedBoxModel().pointByte(250)},
        {"points past the entry", skinnedBoxModel().pointCounts(3, 1000)},
        {"negative point count", skinnedBoxModel().pointCounts(-1, 1)},
        {"a point's slot past 63", skinnedBoxModel().point({{0, 0, 0}, 256, 1})},
        {"a negative point slot", skinnedBoxModel().point({{0, 0, 0}, -4, 1})},
        {"vertex bytes off the stride", skinnedBoxModel().vertexBytes(8 * 32 - 2)},
        {"vertex block past the entry", skinnedBoxModel().vertexBytes(1 << 30)},
        {"negative vertex bytes", skinnedBoxModel().vertexBytes(-32)},
        {"cut in the index block", skinnedBoxModel()},
        {"cut in the header", skinnedBoxModel().truncate(100)},
        {"cut in the boundaries", skinnedBoxModel().truncate(180)},
    };
    for (Case& c : cases) {
        VifLayout L;
        std::vector<uint8_t> file = c.builder.build(&L);
        // This case is cut after building because the index block's offset is known only then;
        // three bytes past its start leaves a partial index.
        if (std::strcmp(c.name, "cut in the index block") == 0) file.resize(L.indexBlock + 3);
        // Each refusal must raise modelRefusals by exactly one.
        const int32_t before = modelRefusals;
        uint32_t* from = d.ring().writePos.load();
        uint8_t* m = nullptr;
        EXPECT_EQ(fixUp(file, &m), 0) << c.name;
        EXPECT_EQ(modelRefusals, before + 1) << c.name;
        // An unchanged write position proves nothing reached the device before the refusal.
        EXPECT_EQ(d.ring().writePos.load(), from) << c.name;
        // The handle fields are read only in files at least 172 bytes long; the 100-byte header
        // cut is shorter.
        if (file.size() >= 172) {
            EXPECT_EQ(u32At(models.back(), kVifVertexField), 0u) << c.name;
            EXPECT_EQ(u32At(models.back(), kVifIndexField), 0u) << c.name;
            EXPECT_EQ(m[kVifPointStreamField], 0) << c.name;
        }
        // The queries stay inside what the refused entry has.
        const VifHeader view = modelView(m);
        EXPECT_EQ(view.size, int32_t(file.size())) << c.name;
        // The mask and the matrix are not checked; these calls only have to stay inside the
        // refused entry's bytes.
        modelDrawPartMask(view, ~uint64_t(0));
        Matrix43 out;
        attachmentMatrix(view, nullptr, 1, out);
        EXPECT_EQ(modelPointCount(view), 0) << c.name;
    }
    // Tables past the entry are bounded, not refused: the records count as absent.
    const int32_t before = modelRefusals;
    uint8_t* m = nullptr;
    fixUp(skinnedBoxModel().variantByte(250).attachmentByte(251).build(), &m);
    EXPECT_EQ(modelRefusals, before);
    const VifHeader view = modelView(m);
    // Bits 3 change nothing because no variant record can be read.
    EXPECT_EQ(modelDrawPartMask(view, 3), ~uint64_t(0x2));
    Matrix43 out;
    attachmentMatrix(view, nullptr, 0, out);
    const Matrix43 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    // With no attachment record the matrix comes out as identity.
    EXPECT_EQ(std::memcmp(&out, &identity, sizeof out), 0);
    releaseAll();
    d.run();
}

TEST_F(ModelTest, APaletteSlotAbove43IsReportedNotRefused) {
    TestDevice d(false);
    const int32_t refusals = modelRefusals, high = modelHighPaletteSlots;
    uint8_t* m = nullptr;
    // A palette entry of 44 is accepted: counted in modelHighPaletteSlots, not refused, and the
    // vertex buffer is still made.
    fixUp(skinnedBoxModel().palette(0, 44, 3).build(), &m);
    EXPECT_EQ(modelRefusals, refusals);
    EXPECT_EQ(modelHighPaletteSlots, high + 1);
    EXPECT_NE(u32At(models.back(), kVifVertexField), 0u);
    // This model's palette entries raise neither counter, so the high count stays one above the
    // start.
    fixUp(skinnedBoxModel().palette(1, 43, 3).palette(0, 50, -1).build());
    EXPECT_EQ(modelHighPaletteSlots, high + 1);
    releaseAll();
    d.run();
}

TEST_F(ModelTest, BuffersTheDeviceRefusesWithNothingToEvictAreGoneWithout) {
    TestDevice d(false);
    const int32_t freeBefore = d->handles.count;
    struct Case {
        const char* name;
        bool refuseVertices;
        bool refuseIndices;
    } cases[] = {{"every buffer", true, true}, {"the index buffer", false, true}};
    for (const Case& c : cases) {
        // Captureless lambdas stand in for the device hooks; TearDown restores the real ones.
        deviceCreateVertexBuffer = c.refuseVertices ? [](uint32_t) -> VertexBufferHeader* { return nullptr; }
                                                    : &createVertexBuffer;
        // The index buffer is refused in both cases.
        deviceCreateIndexBuffer = [](IndexBufferHeader*, const void*) -> IndexBufferObject* { return nullptr; };
        const int32_t failures = modelBufferFailures;
        VifLayout L;
        uint8_t* m = nullptr;
        const int32_t kept = fixUp(skinnedBoxModel().build(&L), &m);
        // Refused buffers do not change the kept size; it still rounds the index block up to 64.
        EXPECT_EQ(kept, int32_t((L.indexBlock + 63) / 64 * 64)) << c.name;
        // Not drawn; with every buffer refused the points go without a shadow buffer too.
        EXPECT_EQ(u32At(models.back(), kVifVertexField), 0u) << c.name;
        EXPECT_EQ(u32At(models.back(), kVifIndexField), 0u) << c.name;
        // The point buffer is missing only in the case where vertex creation is refused.
        EXPECT_EQ(u32At(models.back(), L.points + 8) == 0, c.refuseVertices) << c.name;
        EXPECT_EQ(modelBufferFailures, failures + (c.refuseVertices ? 2 : 1)) << c.name;
        // The points still place particles.
        EXPECT_EQ(modelPointCount(modelView(m)), 4) << c.name;
        // Releasing a model whose buffers were refused must still leave the handle count balanced,
        // as checked after the loop.
        releaseModel(m, int32_t(models.back().size()));
    }
    EXPECT_EQ(d->handles.count, freeBefore);
    d.run();
}

TEST_F(ModelTest, PartMasksApplyTheVariantRecordsOfTheSetBitsInOrder) {
    VifBuilder b;
    // The cube part comes with its hull turned off, so no data lies after the variant records.
    b.hiddenMask(0x31).cubePart(-4, 4).hull(false); // nothing after the variant records
    // Each record is (show mask, hide mask), applied in the order of the set bits. For all bits
    // the hidden mask goes 0x31, 0x30 (record 0 shows part 0), 0x20 (record 1 shows part 4), 0x21
    // (record 2 hides part 0), 0x05 (record 3 shows part 5 and hides part 2).
    b.variant(0x1, 0x0).variant(0x10, 0x0).variant(0x0, 0x1).variant(0x20, 0x4);
    std::vector<uint8_t> plain = b.build();
    // The same records with flag 0x02 set; without it the variant bits are ignored.
    std::vector<uint8_t> withVariants = VifBuilder(b).flags(0x02).build();
    // The queries run on raw builder bytes; no fix-up is needed for part masks.
    const VifHeader off{plain.data(), int32_t(plain.size())};
    const VifHeader on{withVariants.data(), int32_t(withVariants.size())};
    struct Case {
        const VifHeader* model;
        uint64_t bits;
        uint64_t mask;
    } cases[] = {
        {&off, 5, ~uint64_t(0x31)},                // flag 0x02 clear: variants ignored
        {&on, 0, ~uint64_t(0x31)},
        {&on, 1, ~uint64_t(0x30)},                 // record 0 shows part 0
        {&on, 5, ~uint64_t(0x31)},                 // shown by record 0, hidden by record 2
        {&on, 0xA, ~uint64_t(0x5)},                // records 1 and 3
        {&on, uint64_t(1) << 63, ~uint64_t(0x31)}, // record 63 is not there
        {&on, ~uint64_t(0), ~uint64_t(0x5)},
    };
    for (const Case& c : cases) EXPECT_EQ(modelDrawPartMask(*c.model, c.bits), c.mask) << c.bits;
}

// An attachment matrix entry that is not a number reads as 0, so nothing is carried to a NaN.
TEST_F(ModelTest, AttachmentEntriesThatAreNotNumbersReadAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // An identity rotation with translation (3, 4, 5) in the last three floats.
    const std::array<float, 12> given{1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 4, 5};
    for (int entry = 0; entry < 12; ++entry) {
        for (float bad : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << "entry " << entry << " value " << bad);
            std::array<float, 12> stored = given;
            // One entry spoiled at a time, for each of the 12 entries and each of NaN, +inf and
            // -inf.
            stored[size_t(entry)] = bad;
            std::vector<uint8_t> one = VifBuilder().attachment({0, stored}).build();
            const VifHeader view{one.data(), int32_t(one.size())};
            Matrix43 out;
            attachmentMatrix(view, nullptr, 0, out);
            for (int k = 0; k < 12; ++k)
                EXPECT_EQ(out.m[k / 3][k % 3], k == entry ? 0.0f : given[size_t(k)]) << k;
            Vec3 p, dir;
            // Any heading will do here; only that no non-finite value reaches the position or the
            // direction is checked.
            attachmentPosition(view, Vec3{10, 20, 30}, 0x1234, nullptr, 0, &p, &dir, 1.0f);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_TRUE(std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z));
        }
    }
}

TEST_F(ModelTest, AttachmentsAndPointsFollowThePoseTheHeadingAndTheScale) {
    TestDevice d(false);
    // The pose pools must exist before a pose is built.
    initAnimationPools();
    // The frame counter is stamped into the pose buffer, checked at 500 below.
    frameCounter = 500;
    uint8_t* m = nullptr;
    fixUp(skinnedBoxModel().build(), &m);
    const VifHeader model = modelView(m);

    // Without a pose, attachment 0 (on bone 1, 4 units up) is its own matrix.
    Matrix43 out;
    attachmentMatrix(model, nullptr, 0, out);
    EXPECT_EQ(out.m[3][2], 4.0f);
    EXPECT_EQ(out.m[0][0], 1.0f);
    // Heading 0 turns local (1, 0) to (0, 1) and (0, 1) to (-1, 0), times the scale.
    struct Turn {
        float x, y, scale, wantX, wantY;
    } turns[] = {{1, 0, 1, 0, 1}, {0, 1, 1, -1, 0}, {1, 0, 2.5f, 0, 2.5f}, {0, 1, 0.5f, -0.5f, 0}};
    for (const Turn& t : turns) {
        std::vector<uint8_t> one = VifBuilder().attachment({0, {1, 0, 0, 0, 1, 0, 0, 0, 1, t.x, t.y, 0}}).build();
        Vec3 p, dir;
        attachmentPosition(VifHeader{one.data(), int32_t(one.size())}, Vec3{10, 20, 30}, 0, nullptr, 0, &p, &dir,
                           t.scale);
        EXPECT_NEAR(p.x, 10 + t.wantX, 1e-5);
        EXPECT_NEAR(p.y, 20 + t.wantY, 1e-5);
        EXPECT_NEAR(p.z, 30, 1e-5);
        EXPECT_NEAR(dir.x, -1, 1e-5); // the second axis (0, 1, 0) turned
        EXPECT_NEAR(dir.y, 0, 1e-5);
    }

    // A pose: bone 1 moved to (0, 0, 10) and turned 90 degrees about z.
    AnmCueDesc desc;
    desc.bones.resize(2);
    desc.bones[1].depth = 1;
    // The cue's 640 shows up as 10 units in the pose: the attachment's 4 plus 10 gives 14 below.
    desc.bones[1].position = {0, 0, 640};
    desc.bones[1].rotation = {2896, 0, 0, 2896};
    std::vector<uint8_t> clip = buildAnmCue(desc);
    // The cue must be fixed up before it can be pushed onto a channel stack.
    fixUpAnimation(clip.data(), clip.size());
    AnimChannelStack stack(8);
    pushAnimationInstant(stack, clip.data(), 0);
    attachmentMatrix(model, &stack, 0, out);
    EXPECT_NEAR(out.m[3][2], 14.0f, 1e-5); // the attachment 4 up, its bone 10 up
    const PoseBuffer* pose = stack.pose;
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->lastUsedFrame, 500);
    // The pose buffer just used sits at the head of the pool.
    EXPECT_EQ(poseBufferPoolHead(), pose);

    // Points: point 2 at (8, 0, 0) on slot 1 (bone 1) of the first palette; point 3 (the
    // second palette's first) at (0, 0, 4) on slot 0, bone 1 there too.
    ASSERT_EQ(modelPointCount(model), 4);
    Vec3 p;
    float size = 0;
    // Point 2, heading 0x4000, at origin with scale 1.
    ASSERT_TRUE(modelPointPosition(model, nullptr, Vec3{0, 0, 0}, 0x4000, 2, p, &size, 1.0f));
    // Heading 0x4000: s = 1, c = 0: (x, y) = (8, 0) goes to (-0 * 8... ) = (0 - 8, -0 - 0).
    EXPECT_NEAR(p.x, -8, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    // Size is 2 times 256 at scale 1.
    EXPECT_EQ(size, 2.0f * 256.0f);
    // Posed: bone 1's turn takes (8, 0, 0) to (0, 8, 0), its translation adds 10 up; the
    // heading 0 then maps (0, 8) to (-8, 0); scale 2 doubles all of it.
    ASSERT_TRUE(modelPointPosition(model, &stack, Vec3{1, 2, 3}, 0, 2, p, &size, 2.0f));
    const Matrix43& bone = pose->bones[1];
    const float lx = 8 * bone.m[0][0] + bone.m[3][0], ly = 8 * bone.m[0][1] + bone.m[3][1],
                lz = 8 * bone.m[0][2] + bone.m[3][2];
    EXPECT_NEAR(p.x, 1 + 2 * (-ly), 1e-4);
    EXPECT_NEAR(p.y, 2 + 2 * (lx), 1e-4);
    EXPECT_NEAR(p.z, 3 + 2 * lz, 1e-4);
    EXPECT_NEAR(p.x, 1 - 16, 1e-3);
    EXPECT_NEAR(p.z, 3 + 20, 1e-3);
    EXPECT_EQ(size, 2.0f * 256.0f * 2.0f);
    // Size may be passed as null.
    ASSERT_TRUE(modelPointPosition(model, &stack, Vec3{0, 0, 0}, 0, 3, p, nullptr, 1.0f));
    EXPECT_NEAR(p.z, 10 + 4, 1e-4);
    // Index 4 is past the four points, so the call fails, leaves p at the origin and sets size to
    // 0.
    EXPECT_FALSE(modelPointPosition(model, &stack, Vec3{5, 6, 7}, 0, 4, p, &size, 1.0f));
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(size, 0.0f);
    // Put back so later tests do not see frame 500.
    frameCounter = 0;
    releaseAll();
    d.run();
}

TEST_F(ModelTest, ALumpKeepsWhatItsModelsNeedAndItsUnloadReleasesTheirBuffers) {
    TestDevice d(false);
    const int32_t freeBefore = d->handles.count;
    // Hooks that let lump loading fix up and release models; resetEngineHooks undoes them after
    // the lump's scope ends.
    installModelHooks();
    {
        LumpInstall install(4 << 20);
        // A long index block after the tables: the lump gives back everything from it on.
        VifBuilder big = skinnedBoxModel();
        std::vector<uint16_t> strip;
        // 600 indices of 2 bytes make a 1200-byte index block that the lump can give back.
        for (int i = 0; i < 600; ++i) strip.push_back(uint16_t(i % 8));
        big.strip(0, 1, strip);
        VifLayout L;
        const std::vector<uint8_t> file = big.build(&L);
        LumpBuilder lump;
        // box_shared.vif shares box.vif's data; zz.vif comes after the reclaimed bytes.
        lump.add("box.vif", file).addShared("box_shared.vif").add("zz.vif", skinnedBoxModel().build());
        install.writeLump("models.lmp", lump);
        const int32_t wholeSize = int32_t(lump.build().size());
        ASSERT_NE(requireLump("models.lmp"), nullptr);
        EXPECT_LT(loadedLumps.rows[0].keptSize, wholeSize - 800); // most of the 1.2 KB index block
        const VifHeader box = requireModelEntry("models.lmp", "box.vif");
        const int32_t kept = int32_t((L.indexBlock + 63) / 64 * 64);
        EXPECT_EQ(box.size, kept);
        EXPECT_EQ(requireModelEntry("models.lmp", "box_shared.vif").data, box.data);
        // Six handles: three for box, three for zz; the shared entry adds none.
        EXPECT_EQ(d->handles.count, freeBefore - 6); // three buffers per model, once per data
        // The model after the reclaimed bytes moved down and still has its buffers.
        const VifHeader zz = requireModelEntry("models.lmp", "zz.vif");
        ASSERT_TRUE(zz);
        // zz is compared with the big model's vertex bytes at its layout's offset, so both builds
        // must place and fill the vertex block alike.
        auto* vertices = static_cast<VertexBufferHeader*>(resolveHandle(KOT::loadU32LE(zz.data + kVifVertexField)));
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ(std::memcmp(vertexData(vertices), file.data() + L.vertexBlock + 4, 8 * 32), 0);
        EXPECT_EQ(modelPointCount(box), 4);
        // Each shared row is released once; the second release of the same data returns nothing
        // more, leaving the handle count at its start.
        freeLumpsDownTo(0); // both rows of the shared data are released: the second changes nothing
        EXPECT_EQ(d->handles.count, freeBefore);
    }
    resetEngineHooks();
    d.run();
}

TEST_F(ModelTest, TheLoadingSparksFindTheModelsVertices) {
    TestDevice d(false);
    VifLayout L;
    uint8_t* m = nullptr;
    fixUp(skinnedBoxModel().flags(0x22).build(&L), &m); // 38-byte vertices
    const LoadingVertex* vertices = nullptr;
    ASSERT_EQ(loadingVerticesOfModel(m, &vertices), 8);
    ASSERT_NE(vertices, nullptr);
    for (int i = 0; i < 8; ++i) {
        // Vertex i's corner follows its bits: i = 5 is (128, -128, 128).
        EXPECT_EQ(vertices[i].x, i & 1 ? 128 : -128) << i;
        EXPECT_EQ(vertices[i].y, i & 2 ? 128 : -128) << i;
        EXPECT_EQ(vertices[i].z, i & 4 ? 128 : -128) << i;
        EXPECT_EQ(vertices[i].weight, 1.0f) << i; // the weight of the first bone
    }
    // A weight that is not a number reads as 0 (it scatters the sparks).
    {
        VifLayout damagedLayout;
        std::vector<uint8_t> file = skinnedBoxModel().flags(0x22).build(&damagedLayout);
        const float bad[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
        for (int i = 0; i < 3; ++i)
            KOT::storeF32LE(file.data() + damagedLayout.vertexBlock + 4 + 38 * size_t(i) + 16, bad[i]);
        uint8_t* damaged = nullptr;
        fixUp(file, &damaged);
        ASSERT_EQ(loadingVerticesOfModel(damaged, &vertices), 8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(vertices[i].weight, i < 3 ? 0.0f : 1.0f) << i;
    }
    // A model the fix-up has not seen, or one without vertices, gives none.
    std::vector<uint8_t> raw = skinnedBoxModel().build();
    // Bytes never fixed up report no vertices.
    EXPECT_EQ(loadingVerticesOfModel(raw.data(), &vertices), 0);
    uint8_t* bare = nullptr;
    // A model with only a cube part and no vertex block gives zero as well.
    fixUp(VifBuilder().cubePart(-4, 4).build(), &bare);
    EXPECT_EQ(loadingVerticesOfModel(bare, &vertices), 0);
    releaseAll();
    d.run();
}
