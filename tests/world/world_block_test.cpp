// The world entry's check, fix-up, reset and release on builder worlds.
#include "engine/engine_hooks.h"
#include "tests/support/testing/assert_recorder.h"
#include "tests/support/world_builder.h"
#include "world/world_anim_slots.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <vector>

using namespace testsupport;

namespace {

// These read a field at a byte offset of a block copy through the same readers the world code
// uses.
int32_t field32(const std::vector<uint8_t>& b, size_t at) { return world::i32(b.data() + at); }
int16_t field16(const std::vector<uint8_t>& b, size_t at) { return world::i16(b.data() + at); }

// Blocks live in a deque, so the reference fixUp returns stays valid when later blocks are added.
class WorldBlockTest : public ::testing::Test {
protected:
    // Every copy is released and currentWorld cleared. The engine hooks are reset, so one test's
    // counting hooks do not reach the next.
    void TearDown() override {
        for (std::vector<uint8_t>& b : blocks) releaseWorld(b.data());
        currentWorld = nullptr;
        resetEngineHooks();
    }
    // A copy of the block, fixed up and released after the test.
    std::vector<uint8_t>& fixUp(const std::vector<uint8_t>& stored, int32_t* result = nullptr) {
        // fixUpWorld works in place on this copy, so the caller's stored bytes stay as built for
        // comparison.
        std::vector<uint8_t>& b = blocks.emplace_back(stored);
        const int32_t r = fixUpWorld(b.data(), static_cast<int32_t>(b.size()));
        if (result) *result = r;
        return b;
    }
    std::deque<std::vector<uint8_t>> blocks;
};

TEST_F(WorldBlockTest, OffsetsBecomeSelfRelativeAndSharedMeshIsSetUpOnce) {
    BuiltWorld w = sampleWorldBuilder().build();
    std::vector<uint8_t>& b = fixUp(w.bytes);
    const WorldLayout& L = w.layout;
    ASSERT_TRUE(worldFixedUp(b.data()));
    // Each fixed-up offset holds its target's position minus the field's own position. For the
    // tile list, that is L.tiles - WorldHeader::Tiles.
    EXPECT_EQ(field32(b, WorldHeader::Tiles), int32_t(L.tiles) - WorldHeader::Tiles);
    EXPECT_EQ(field32(b, WorldHeader::TreeRoot), int32_t(L.tree) - WorldHeader::TreeRoot);
    EXPECT_EQ(field32(b, WorldHeader::NavCells), int32_t(L.nav) - WorldHeader::NavCells);
    EXPECT_EQ(field32(b, WorldHeader::ListTable), int32_t(L.listTable) - WorldHeader::ListTable);
    // Cell table entries are 4 bytes, so cellTable + 4 is cell 1's entry, pointing at its list.
    EXPECT_EQ(field32(b, L.cellTable + 4), int32_t(L.cellLists[1]) - int32_t(L.cellTable + 4));
    // Tile records are 28 bytes, so this is tile 1's height field offset.
    EXPECT_EQ(field32(b, L.tiles + 28 + FloorTile::HeightField),
              int32_t(L.heightFields[1]) - int32_t(L.tiles + 28 + FloorTile::HeightField));
    // Object records are 56 bytes. The field at the start of object 2 now leads to mesh 0, and
    // object 1's image field to image 0.
    EXPECT_EQ(field32(b, L.objects + 56 * 2), int32_t(L.meshes[0]) - int32_t(L.objects + 56 * 2));
    EXPECT_EQ(field32(b, L.objects + 56 + WorldObjectRecord::Image),
              int32_t(L.images[0]) - int32_t(L.objects + 56 + WorldObjectRecord::Image));
    // The mesh of objects 0 to 2 and the one of object 3: markers negated, no device here so
    // both handles stay 0 (drawn as refused).
    EXPECT_EQ(field32(b, L.meshes[0] + WorldMeshRecord::Marker), -1);
    // The stored markers 1 and 7 are negated by fix-up. This negation is how a shared mesh shows
    // it was already set up.
    EXPECT_EQ(field32(b, L.meshes[1] + WorldMeshRecord::Marker), -7);
    EXPECT_EQ(field32(b, L.meshes[0] + WorldMeshRecord::Vertices), 0);
    EXPECT_EQ(field32(b, L.meshes[0] + WorldMeshRecord::Indices), 0);

    // Release turns the markers positive again and the block stops counting as fixed up.
    releaseWorld(b.data());
    EXPECT_FALSE(worldFixedUp(b.data()));
    EXPECT_EQ(field32(b, L.meshes[0] + WorldMeshRecord::Marker), 1);
    EXPECT_EQ(field32(b, L.meshes[1] + WorldMeshRecord::Marker), 7);
}

TEST_F(WorldBlockTest, NavigationBitsLeavingTheGridAreCleared) {
    const int w = 4, h = 3;
    // Every cell starts at 0xABFF. The table shows the high byte always cleared, and in the low
    // byte each bit that would step off the grid dropped.
    BuiltWorld built = WorldBuilder().navigationCells(0, 0, w, h, std::vector<uint16_t>(w * h, 0xABFF)).build();
    std::vector<uint8_t>& b = fixUp(built.bytes);
    auto cell = [&](int c, int r) { return world::u16(b.data() + built.layout.nav + (r * w + c) * 2); };
    struct Case {
        int column, row;
        uint16_t bits;
    } cases[] = {
        {0, 0, 0x38},  // first cell: loses 0x80 (and the row and column bits)
        {1, 0, 0xF8},  // first row: loses 0x01, 0x02, 0x04
        {3, 0, 0xE0},  // end of the first row: nothing to its right either
        {0, 1, 0x3E},  // column 0: loses 0x01, 0x40, 0x80 (no wrap to the row before)
        {1, 1, 0xFF},  // inside: keeps everything
        {3, 1, 0xE3},  // last column: loses 0x04, 0x08, 0x10 (no wrap to the next row)
        {1, 2, 0x8F},  // last row: loses 0x10, 0x20, 0x40
        {3, 2, 0x83},  // last cell: loses 0x08
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.column, c.row), c.bits) << c.column << "," << c.row;
}

TEST_F(WorldBlockTest, KeptSizeFollowsTheAutomap) {
    // The automap image is a 56-byte record followed by 64 * 64 texels of 7.
    std::vector<uint8_t> bigImage = plainImageRecord(64, 64);
    bigImage.resize(56 + 64 * 64, 7); // texels after the record
    struct Case {
        const char* name;
        bool automap, after, readBeyond;
        bool keepsAll;
    } cases[] = {
        {"no automap", false, false, false, true},
        {"automap before the list table", true, false, false, true},
        {"automap after the list table", true, true, false, false},
        {"a height field beyond the kept bytes", true, true, true, true},
    };
    for (const Case& c : cases) {
        WorldBuilder builder = sampleWorldBuilder();
        // An empty image means no automap. The second argument places it before or after the list
        // table.
        builder.automap(c.automap ? bigImage : std::vector<uint8_t>{}, c.after);
        BuiltWorld built = builder.build();
        std::vector<uint8_t> b = built.bytes;
        if (c.readBeyond) {
            // Tile 0's height field moves to the end of the entry, past automap + 512.
            const size_t field = built.layout.heightFields[0];
            // This copies 20 + 3200 = 3220 bytes of tile 0's height field to the end of the entry.
            const size_t bytes = 20 + 40 * 40 * 2;
            const size_t at = b.size();
            b.insert(b.end(), b.begin() + long(field), b.begin() + long(field + bytes));
            // The new end position is written into bytes 12 to 15 of tile 0's record, low byte
            // first.
            for (int k = 0; k < 4; ++k) b[built.layout.tiles + 12 + k] = uint8_t(at >> (8 * k));
        }
        int32_t result = -1;
        std::vector<uint8_t>& kept = fixUp(b, &result);
        EXPECT_TRUE(worldFixedUp(kept.data())) << c.name;
        // A result of 0 means the whole entry is kept. Otherwise the result is the automap's
        // position plus 512, which is where the kept bytes end.
        if (c.keepsAll)
            EXPECT_EQ(result, 0) << c.name;
        else
            EXPECT_EQ(result, int32_t(built.layout.automap) + 512) << c.name;
    }
}

// Each marked run-time field is filled with nonzero bytes before fix-up, and every one must read 0
// afterwards.
TEST_F(WorldBlockTest, RunTimeFieldsStartClear) {
    BuiltWorld built = sampleWorldBuilder().build();
    std::vector<uint8_t> b = built.bytes;
    const WorldLayout& L = built.layout;
    // Garbage where the game keeps pointers and slots at run time.
    for (size_t k = 144; k < 168; ++k) b[L.models[0] + k] = 0x5A;
    for (size_t k = 8; k < 16; ++k) b[L.waters[0] + k] = 0x5A;
    b[L.objects + 4 * 56 + WorldObjectRecord::AnimSlot] = 99;
    b[WorldHeader::SetUpFlag] = 1;
    b[L.tiles + FloorTile::VisitStamp] = 3;
    b[L.parts + WorldPartRecord::Flags] = 1;
    fixUp(b);
    // b now holds the fixed-up copy rather than the stored bytes.
    b = blocks.back();
    for (size_t k = 144; k < 168; ++k) EXPECT_EQ(b[L.models[0] + k], 0);
    for (size_t k = 8; k < 16; ++k) EXPECT_EQ(b[L.waters[0] + k], 0);
    EXPECT_EQ(field32(b, L.objects + 4 * 56 + WorldObjectRecord::AnimSlot), 0);
    EXPECT_EQ(field32(b, WorldHeader::SetUpFlag), 0);
    EXPECT_EQ(field32(b, L.tiles + FloorTile::VisitStamp), 0);
    EXPECT_EQ(field16(b, L.parts + WorldPartRecord::Flags), 0);
}

// The hook lambdas capture nothing, so they count through these namespace-scope variables.
int fixUpTextureCalls = 0;
int releaseTextureCalls = 0;

// One image is shared by two objects. It is counted once on fix-up and once on release, alongside
// object 1's image and the automap.
TEST_F(WorldBlockTest, ImagesSharedByObjectsAreFixedUpAndReleasedOnce) {
    WorldBuilder builder = sampleWorldBuilder();
    std::vector<uint8_t> image = plainImageRecord(8, 8);
    image[5] = 0x40; // flag 0x4000: the release hands it back
    const int shared = builder.addImage(image);
    WorldObjectDesc o;
    o.image = shared;
    builder.addObject(o);
    builder.addObject(o);
    builder.automap(image, true);
    fixUpTextureCalls = releaseTextureCalls = 0;
    engineHooks.fixUpTexture = [](uint8_t*, int32_t) { ++fixUpTextureCalls; return int32_t(0); };
    engineHooks.releaseTexture = [](uint8_t*) { ++releaseTextureCalls; };
    std::vector<uint8_t>& b = fixUp(builder.build().bytes);
    // The call count is 3, not 4. The shared image is fixed up only once even though two objects
    // name it.
    EXPECT_EQ(fixUpTextureCalls, 3); // object 1's image, the shared one, the automap
    releaseWorld(b.data());
    EXPECT_EQ(releaseTextureCalls, 3); // the release goes by images, the automap by its flag
}

TEST_F(WorldBlockTest, CellListsAcrossALargeGridAreCheckedToTheLast) {
    WorldBuilder builder = sampleWorldBuilder();
    // The grid is 300 by 300 from -150. The last cell's list lies far from the first, so the check
    // must reach the end of the table.
    builder.grid(-150, -150, 300, 300); // 90,000 cells, their lists some 180 kB apart
    const BuiltWorld w = builder.build();
    EXPECT_TRUE(worldFixedUp(fixUp(w.bytes).data()));

    // The last cell's list, far from the first, names a tile the entry does not have.
    std::vector<uint8_t> damaged = w.bytes;
    // Index 999 names a tile the entry does not have.
    world::put16(damaged.data() + w.layout.cellLists.back(), 999);
    AssertRecorder recorder;
    EXPECT_FALSE(worldFixedUp(fixUp(damaged).data()));
    // The refusal comes with exactly one report.
    EXPECT_EQ(recorder.count(), 1u);
}

class DamagedWorldTest : public ::testing::TestWithParam<int> {};

// fixUpWorld returns 0 both for a refused block and for one kept whole. worldFixedUp is what tells
// them apart. The refused bytes must equal the stored ones, before and after release.
TEST_P(DamagedWorldTest, IsRefusedWithOneReportAndLeftAsStored) {
    const WorldDamage damage = static_cast<WorldDamage>(GetParam());
    std::vector<uint8_t> b = damagedSampleWorld(damage);
    const std::vector<uint8_t> stored = b;
    AssertRecorder recorder;
    EXPECT_EQ(fixUpWorld(b.data(), static_cast<int32_t>(b.size())), 0) << worldDamageName(damage);
    EXPECT_EQ(recorder.count(), 1u) << worldDamageName(damage);
    EXPECT_EQ(b, stored) << worldDamageName(damage);
    EXPECT_FALSE(worldFixedUp(b.data()));
    EXPECT_FALSE(setUpWorld(b.data()));
    releaseWorld(b.data()); // a refused block made nothing to free
    EXPECT_EQ(b, stored);
}

// One instance runs for each WorldDamage value from 0 to kWorldDamageCount - 1, named by
// worldDamageName.
INSTANTIATE_TEST_SUITE_P(EveryDamage, DamagedWorldTest, ::testing::Range(0, kWorldDamageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(worldDamageName(static_cast<WorldDamage>(info.param)));
                         });

// The block must be fixed up and set up before resetWorldGeometry. The scene is left as an open
// door would leave it: objects moved and turned, part claimed, tile ignored, marks left.
TEST_F(WorldBlockTest, ResetPutsPartsBackAtRestAndClearsMarks) {
    BuiltWorld built = sampleWorldBuilder().build();
    std::vector<uint8_t>& b = fixUp(built.bytes);
    const WorldLayout& L = built.layout;
    currentWorld = b.data();
    ASSERT_TRUE(setUpWorld(b.data()));
    // A door left open: objects moved and turned, part claimed, its tile ignored, marks left.
    for (int i = 0; i < 2; ++i) {
        world::put16(b.data() + L.objects + i * 56 + WorldObjectRecord::Position, 999);
        world::put16(b.data() + L.objects + i * 56 + WorldObjectRecord::Cos, 0);
        world::put16(b.data() + L.objects + i * 56 + WorldObjectRecord::Sin, 32767);
    }
    world::put16(b.data() + L.parts + WorldPartRecord::Flags, 1);
    world::put16(b.data() + L.tiles + 28 + FloorTile::Flags, FloorTile::Ignored);
    // This sets cell 3's entry (2 bytes each) to 0x0F3F. The reset clears the high byte and keeps
    // 0x3F.
    world::put16(b.data() + L.nav + 6, 0x0F3F);
    world::put32(b.data() + L.objects + 4 * 56 + WorldObjectRecord::AnimSlot, 5);
    worldAnimSlots[4].count = 1;
    worldAnimSlots[63].count = 1;
    resetWorldGeometry();
    for (int i = 0; i < 2; ++i) {
        // Objects 0 and 1 return to (400, 80, 16) with cos 32767 and sin 0.
        EXPECT_EQ(field16(b, L.objects + i * 56 + WorldObjectRecord::Position), 400);
        EXPECT_EQ(field16(b, L.objects + i * 56 + WorldObjectRecord::Position + 2), 80);
        EXPECT_EQ(field16(b, L.objects + i * 56 + WorldObjectRecord::Position + 4), 16);
        EXPECT_EQ(field16(b, L.objects + i * 56 + WorldObjectRecord::Cos), 32767);
        EXPECT_EQ(field16(b, L.objects + i * 56 + WorldObjectRecord::Sin), 0);
    }
    EXPECT_EQ(field16(b, L.parts + WorldPartRecord::Flags), 0);
    EXPECT_EQ(field16(b, L.tiles + 28 + FloorTile::Flags), 0);
    EXPECT_EQ(field16(b, L.nav + 6), 0x3F);
    EXPECT_EQ(field32(b, L.objects + 4 * 56 + WorldObjectRecord::AnimSlot), 0);
    // Every animation slot's count is emptied, and slot 0's capacity reads 1 after the reset.
    for (const WorldAnimSlot& slot : worldAnimSlots) EXPECT_EQ(slot.count, 0);
    EXPECT_EQ(worldAnimSlots[0].capacity, 1);
}

// A box corner that is not a number is cleared to 0 and the level is kept; the other corners
// and the other objects' boxes stay as stored.
TEST_F(WorldBlockTest, BoxCornersThatAreNotNumbersReadAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int corner = 0; corner < 6; ++corner) {
        for (float bad : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << "corner " << corner << " value " << bad);
            WorldBuilder builder = sampleWorldBuilder();
            WorldObjectDesc o;
            o.boxMin[0] = 5, o.boxMin[1] = 6, o.boxMin[2] = 7;
            o.boxMax[0] = 50, o.boxMax[1] = 60, o.boxMax[2] = 70;
            (corner < 3 ? o.boxMin[corner] : o.boxMax[corner - 3]) = bad;
            const int index = builder.addObject(o);
            BuiltWorld built = builder.build();
            const std::vector<uint8_t> stored = built.bytes;
            testsupport::AssertRecorder recorder;
            std::vector<uint8_t>& b = fixUp(stored);
            // A bad corner gives no report, so the level is kept.
            EXPECT_EQ(recorder.count(), 0u);
            ASSERT_TRUE(worldFixedUp(b.data()));
            const float expected[6] = {5, 6, 7, 50, 60, 70};
            // The new object's box is read as six floats, minimum then maximum, from its record's
            // BoxMin.
            const size_t box = built.layout.objects + size_t(index) * WorldObjectRecord::Size +
                               WorldObjectRecord::BoxMin;
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(world::f32(b.data() + box + 4 * k), k == corner ? 0.0f : expected[k]) << k;
            // The sample world's earlier objects must keep their stored boxes exactly.
            for (int i = 0; i < index; ++i)
                for (int k = 0; k < 6; ++k) {
                    const size_t at = built.layout.objects + size_t(i) * WorldObjectRecord::Size +
                                      WorldObjectRecord::BoxMin + 4 * k;
                    EXPECT_EQ(world::f32(b.data() + at), world::f32(stored.data() + at));
                }
        }
    }
}

TEST_F(WorldBlockTest, SetUpRunsOncePerBlock) {
    std::vector<uint8_t>& b = fixUp(sampleWorldBuilder().build().bytes);
    // The first set-up sets the header's flag to 1.
    EXPECT_TRUE(setUpWorld(b.data()));
    EXPECT_EQ(field32(b, WorldHeader::SetUpFlag), 1);
    world::put32(b.data() + WorldHeader::SetUpFlag, 1);
    // A second call on a block whose flag is already 1 still returns true.
    EXPECT_TRUE(setUpWorld(b.data()));
    releaseWorld(b.data());
    // Release clears the flag, so the block could be set up anew.
    EXPECT_EQ(field32(b, WorldHeader::SetUpFlag), 0);
}

} // namespace
