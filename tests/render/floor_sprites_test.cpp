// Floor decals: the cell grid's edges, full cells, growth by mode and the pause, one quad
// list per visible cell, thinning of the fullest cell, scorch marks never thinned, and the
// growth slots that follow their decals when thinning moves them and go with a clear.
#include "render/view.h"
#include "play/pause.h"
#include "game/play_tasks.h"
#include "play/front_end_state.h"
#include "frontend/shop.h"
#include "render/floor_sprites.h"
#include "render/render_hooks.h"
#include "render/scene_light.h"
#include "render/view_frustum.h"
#include "tests/render/effect_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace {

using rendertest::EffectLog;

// Each test starts from an empty decal store, nothing paused or hidden, every view plane passing
// every box, and a light that is ambient colour alone.
class FloorDecals : public ::testing::Test {
protected:
    void SetUp() override {
        menuPaused = 0;
        inventoryActive = 0;
        // drawFloorSprites asks this hook whether to hold growth back, so setting menuPaused in a
        // test has an effect; TearDown nulls it again.
        gamePausedHook = isGamePaused; // as the game's start-up installs it
        initFloorSprites();
        cameraEye = Vec3{0, 0, 500};
        viewProjection = projectionMatrix;
        // Every box inside every plane.
        for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 1);
        // Only the ambient colour lights a decal here; a light left by an earlier test must not.
        sceneLight = SceneLight{};
        // New decals take this colour: the first test expects 40, 50, 60 in the entry and the draw
        // test 40/255 in the vertex.
        sceneLight.baseAmbient[0] = 40, sceneLight.baseAmbient[1] = 50, sceneLight.baseAmbient[2] = 60;
    }
    void TearDown() override {
        // Clearing here keeps blocks and growth slots from one test out of the next.
        initFloorSprites();
        menuPaused = 0;
        gamePausedHook = nullptr;
        sceneLight = SceneLight{};
    }
    // Growth, fading and thinning all advance once per draw call.
    void frames(int n) {
        for (int i = 0; i < n; ++i) drawFloorSprites();
    }
    static FloorSpriteBlock* cellAt(float x, float y) {
        const int32_t c = floorSpriteCell(Vec3{x, y, 0});
        return c < 0 ? nullptr : floorSprites.cells[c];
    }
    // A slot is busy while its mode is non-zero; finished or freed slots read zero.
    static int busySlots() {
        int n = 0;
        for (const ExpandingPoolSlot& s : floorSprites.slots) n += s.mode != 0;
        return n;
    }
};

TEST_F(FloorDecals, TheGridCoversThirtyCellsEachWay) {
    // Thirty cells between -3840 and 3840 make each cell 256 wide: 3839 is the last column, 3840
    // is already off the grid.
    EXPECT_EQ(floorSpriteCell(Vec3{3839, 0, 0}) % 30, 29);
    EXPECT_EQ(floorSpriteCell(Vec3{3840, 0, 0}), -1);
    EXPECT_EQ(floorSpriteCell(Vec3{-3840.9f, 0, 0}) % 30, 0) << "truncated to -3840";
    EXPECT_EQ(floorSpriteCell(Vec3{-3841, 0, 0}), -1);
    // Row 29 for y = 3839.5, column 15 for x = 0, so index 29*30+15 = 885.
    EXPECT_EQ(floorSpriteCell(Vec3{0, 3839.5f, 0}), 29 * 30 + 15);
    EXPECT_EQ(floorSpriteCell(Vec3{NAN, 0, 0}), -1);
    EXPECT_EQ(floorSpriteCell(Vec3{1e20f, 0, 0}), -1);
    // Of these five adds only the first lands: two lie off the grid and two name kinds outside the
    // atlas.
    addFloorSprite(Vec3{3839, 0, 0}, 0, 10, 1, 0);
    addFloorSprite(Vec3{3840, 0, 0}, 0, 10, 1, 0);
    addFloorSprite(Vec3{-3841, 0, 0}, 0, 10, 1, 0);
    addFloorSprite(Vec3{0, 0, 0}, 0, 10, 11, 0); // no such atlas cell
    addFloorSprite(Vec3{0, 0, 0}, 0, 10, -1, 0);
    EXPECT_EQ(floorSprites.total, 1);
    ASSERT_NE(cellAt(3839, 0), nullptr);
    const FloorSpriteEntry& e = cellAt(3839, 0)->entries[0];
    EXPECT_EQ(e.x, 3839);
    // A fresh decal starts at alpha 128 with a corner four times its size (10 gives 40), the other
    // corner zero when unturned.
    EXPECT_EQ(e.alpha, 128);
    EXPECT_EQ((std::array<int, 3>{e.red, e.green, e.blue}), (std::array<int, 3>{40, 50, 60}));
    EXPECT_EQ(e.cornerA, 40);
    EXPECT_EQ(e.cornerB, 0);
}

TEST_F(FloorDecals, TheFortiethDecalInACellIsIgnoredAndBlocksRunOut) {
    // Forty adds to one cell keep 39; lowZ and highZ track the z range of the kept ones only, 0 to
    // 38.
    for (int i = 0; i < 40; ++i) addFloorSprite(Vec3{10, 10, float(i)}, 0, 8, 3, 0);
    EXPECT_EQ(cellAt(10, 10)->count, 39);
    EXPECT_EQ(floorSprites.total, 39);
    EXPECT_EQ(cellAt(10, 10)->highZ, 38);
    EXPECT_EQ(cellAt(10, 10)->lowZ, 0);
    initFloorSprites();
    // i % 30 and i / 30 step 256 apart, so each of the 129 points lands in a different cell and
    // needs a block of its own.
    for (int i = 0; i < 129; ++i) addFloorSprite(Vec3{-3800.0f + 256.0f * (i % 30), -3800.0f + 256.0f * (i / 30), 0}, 0, 8, 3, 0);
    EXPECT_EQ(floorSprites.total, 128) << "the 129th cell finds no free block";
}

TEST_F(FloorDecals, GrowthByModeAndNotWhilePaused) {
    // Mode 1 unturned grows cornerA; the mode 2 decal turned by 0x4000 grows cornerB instead.
    addFloorSprite(Vec3{0, 0, 0}, 0, 20, 10, 1);
    addFloorSprite(Vec3{300, 0, 0}, 0x4000, 20, 10, 2);
    const FloorSpriteEntry& fast = cellAt(0, 0)->entries[0];
    const FloorSpriteEntry& slow = cellAt(300, 0)->entries[0];
    EXPECT_EQ(busySlots(), 2);
    frames(1);
    EXPECT_EQ(fast.cornerA, 0); // trunc(0.2 x 4)
    EXPECT_EQ(slow.cornerB, 0);
    menuPaused = 1;
    frames(50);
    EXPECT_EQ(fast.cornerA, 0) << "no growth while the game is paused";
    menuPaused = 0;
    // Paused frames do not count: 1 + 97 = 98 growing frames at 0.2 size each is 19.6, about 78 in
    // corner units.
    frames(97); // 98 frames of growth: 19.6
    EXPECT_NEAR(fast.cornerA, 78, 1);
    EXPECT_EQ(busySlots(), 2);
    frames(3);
    EXPECT_EQ(fast.cornerA, 80);
    EXPECT_EQ(busySlots(), 1) << "mode 1 done after about 100 frames";
    frames(296); // 397 frames of growth
    EXPECT_EQ(busySlots(), 1);
    frames(5);
    EXPECT_EQ(busySlots(), 0) << "mode 2 done after about 400";
    EXPECT_EQ(slow.cornerB, 80);
    EXPECT_EQ(slow.cornerA, 0);
}

TEST_F(FloorDecals, AllSlotsBusyShowsTheDecalAtFullSize) {
    // With sixteen slots the seventeenth growing decal finds none and is drawn at full size at
    // once, while the first still starts from zero.
    for (int i = 0; i < 17; ++i) addFloorSprite(Vec3{0, 0, 0}, 0, 20, 10, 2);
    EXPECT_EQ(busySlots(), 16);
    frames(1);
    EXPECT_EQ(cellAt(0, 0)->entries[16].cornerA, 80);
    EXPECT_EQ(cellAt(0, 0)->entries[0].cornerA, 0);
}

TEST_F(FloorDecals, OneQuadListPerVisibleCell) {
    testsupport::TestDevice device(false, 4u << 20);
    // Two decals fall in one cell and the third far away, so two primitives hold three quads
    // between them.
    addFloorSprite(Vec3{10, 20, 5}, 0, 8, 4, 0);
    addFloorSprite(Vec3{12, 22, 5}, 0x4000, 4, 9, 0);
    addFloorSprite(Vec3{1000, 20, 5}, 0, 8, 0, 0);
    EffectLog log(device);
    drawFloorSprites();
    const auto prims = log.primitives();
    ASSERT_EQ(prims.size(), 2u);
    size_t quads = 0;
    for (const auto& p : prims) {
        EXPECT_EQ(p.type, 8u);
        quads += p.vertices.size() / 4;
    }
    EXPECT_EQ(quads, 3u);
    // The cell at (10, 20): the kind-4 decal's corners and atlas cell as they stand.
    const auto& q = prims[0].vertices.size() == 8 ? prims[0].vertices : prims[1].vertices;
    const float* uv = kFloorSpriteUV[4];
    // Size 8 puts vertex 0 at x + 8 and vertex 1 at y + 8 for the unturned decal.
    EXPECT_FLOAT_EQ(q[0].position[0], 18.0f);
    EXPECT_FLOAT_EQ(q[0].position[1], 20.0f);
    EXPECT_FLOAT_EQ(q[1].position[0], 10.0f);
    EXPECT_FLOAT_EQ(q[1].position[1], 28.0f);
    EXPECT_FLOAT_EQ(q[2].uv[0], uv[2]);
    EXPECT_FLOAT_EQ(q[2].uv[1], uv[3]);
    EXPECT_FLOAT_EQ(q[0].colour[0], 40.0f / 255.0f);
    EXPECT_FLOAT_EQ(q[0].colour[3], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(q[4].position[0], 12.0f) << "the turned one: (x + A, y + B) with A = 0";
    EXPECT_FLOAT_EQ(q[4].position[1], 26.0f);
    EXPECT_EQ(log.renderStates(149), (std::vector<uint32_t>{16, 0}));
    EXPECT_EQ(log.renderStates(62), std::vector<uint32_t>{0x302});
    EXPECT_EQ(log.renderStates(63), std::vector<uint32_t>{0x303});
    EXPECT_EQ(log.renderStates(64), (std::vector<uint32_t>{0, 1}));

    // A cell outside the view is not drawn.
    setViewPlane(0, 1, 0, 0, -500); // inside only for x >= 500
    log.mark();
    drawFloorSprites();
    ASSERT_EQ(log.primitives().size(), 1u);
    EXPECT_EQ(log.primitives()[0].vertices[0].position[0], 1008.0f);

    // Nothing while an in-game menu hides the world.
    inventoryActive = 1;
    log.mark();
    drawFloorSprites();
    EXPECT_TRUE(log.commands().empty());
    inventoryActive = 0;
}

TEST_F(FloorDecals, FortySixThinnableDecalsFadeOneOfTheFullestCell) {
    // 30 + 16 thinnable decals is 46, one above 45, so thinning starts; the 20 scorch marks (kind
    // 9) are not counted and never chosen.
    for (int i = 0; i < 30; ++i) addFloorSprite(Vec3{10, 10, 0}, 0, 8, 1, 0);
    for (int i = 0; i < 16; ++i) addFloorSprite(Vec3{600, 10, 0}, 0, 8, 2, 0);
    for (int i = 0; i < 20; ++i) addFloorSprite(Vec3{-600, 10, 0}, 0, 8, 9, 0); // scorch
    FloorSpriteBlock* fullest = cellAt(10, 10);
    // The fullest cell's oldest entry fades to zero over 32 frames and is removed on the 33rd,
    // after which the next entry shows at 128 and no cell is targeted.
    frames(32);
    EXPECT_EQ(floorSprites.fadeTarget, fullest);
    EXPECT_EQ(fullest->entries[0].alpha, 0);
    EXPECT_EQ(fullest->count, 30);
    frames(1);
    EXPECT_EQ(fullest->count, 29) << "gone after 33 frames";
    EXPECT_EQ(fullest->thinnableCount, 29);
    EXPECT_EQ(floorSprites.fadeTarget, nullptr);
    EXPECT_EQ(fullest->entries[0].alpha, 128);
    frames(100);
    EXPECT_EQ(fullest->count, 29) << "45 visible: thinning stops";
    EXPECT_EQ(cellAt(-600, 10)->count, 20);
}

TEST_F(FloorDecals, ScorchMarksNeverThin) {
    // 78 scorch marks, far above the thinning count, yet none is ever targeted.
    for (int i = 0; i < 39; ++i) addFloorSprite(Vec3{10, 10, 0}, 0, 8, 9, 0);
    for (int i = 0; i < 39; ++i) addFloorSprite(Vec3{300, 10, 0}, 0, 8, 9, 0);
    frames(200);
    EXPECT_EQ(cellAt(10, 10)->count, 39);
    EXPECT_EQ(floorSprites.fadeTarget, nullptr);
}

TEST_F(FloorDecals, AGrowingPoolBehindAFadingSplatKeepsGrowingItself) {
    // Cell A: a splat, then a slowly growing pool, then 30 splats; cell B: 15 splats.
    addFloorSprite(Vec3{10, 10, 0}, 0, 10, 1, 0);
    // A slowly growing pool of size 30 sits second in cell A, behind the splat that will fade.
    addFloorSprite(Vec3{10, 10, 0}, 0, 30, 10, 2);
    for (int i = 0; i < 30; ++i) addFloorSprite(Vec3{10, 10, 0}, 0, 10, 1, 0);
    for (int i = 0; i < 15; ++i) addFloorSprite(Vec3{600, 10, 0}, 0, 10, 1, 0);
    FloorSpriteBlock* a = cellAt(10, 10);
    // The pool moves to entry 0 and its slot must follow it rather than grow the full-size splat
    // now at entry 1.
    frames(33); // the first splat fades and goes; the pool moves down one place
    ASSERT_EQ(a->count, 31);
    ASSERT_EQ(a->entries[0].kind, 10);
    EXPECT_EQ(a->entries[1].cornerA, 40) << "the splat now behind the pool is left alone";
    const int16_t before = a->entries[0].cornerA;
    EXPECT_GT(before, 0);
    frames(20);
    EXPECT_GT(a->entries[0].cornerA, before) << "the pool goes on growing";
    EXPECT_EQ(a->entries[1].cornerA, 40);
    frames(600);
    // Size 30 at four corner units per size unit ends at 120 with its slot released.
    EXPECT_EQ(a->entries[0].cornerA, 120);
    EXPECT_EQ(busySlots(), 0);

    // A growing decal that thinning removes frees its slot.
    initFloorSprites();
    // This time the growing decal is the oldest, so thinning removes it and must release its slot.
    addFloorSprite(Vec3{10, 10, 0}, 0, 30, 1, 2);
    for (int i = 0; i < 30; ++i) addFloorSprite(Vec3{10, 10, 0}, 0, 10, 1, 0);
    for (int i = 0; i < 15; ++i) addFloorSprite(Vec3{600, 10, 0}, 0, 10, 1, 0);
    frames(33);
    EXPECT_EQ(cellAt(10, 10)->count, 30);
    EXPECT_EQ(busySlots(), 0);
    EXPECT_EQ(cellAt(10, 10)->entries[0].cornerA, 40);
}

TEST_F(FloorDecals, AClearDuringGrowthLeavesNoSlotBehind) {
    addFloorSprite(Vec3{10, 10, 0}, 0, 50, 10, 2);
    frames(10);
    // A clear while growing must release the slot; otherwise it would grow the new decal written
    // to the same block and entry.
    initFloorSprites();
    EXPECT_EQ(busySlots(), 0);
    addFloorSprite(Vec3{10, 10, 0}, 0, 5, 3, 0); // the same block, the same entry
    frames(10);
    // A mode 0 decal of size 5 stays at 20 after ten frames, showing no stale slot touches it.
    EXPECT_EQ(cellAt(10, 10)->entries[0].cornerA, 20);
}

} // namespace
