// Decorations: activation by distance, the held clip, the rows and the saved states.
#include "prop_fixture.h"

#include "camera/camera.h"
#include "objects/object_factory.h"
#include "objects/object_tasks.h"
#include "props/cosmetic_prop.h"
#include "tests/support/anm_cue_builder.h"

#include <cstring>

using namespace testsupport;

namespace {

// Writes trees.lmp, with a model and a 600-frame clip for the animated Tree, and cemetary.lmp with
// a wall model.
class CosmeticTest : public PropTest {
protected:
    static constexpr int kClipLength = 600;
    void SetUp() override {
        PropTest::SetUp();
        LumpBuilder trees;
        trees.add("tree.vif", VifBuilder().cubePart(-10, 10).build());
        AnmCueDesc sway;
        sway.length = kClipLength;
        trees.add("tree.anm", buildAnmCue(sway));
        writeLump("trees.lmp", trees);
        LumpBuilder walls;
        walls.add("cemetarywall.vif", VifBuilder().cubePart(-10, 10).build());
        writeLump("cemetary.lmp", walls);
    }
    // Activation is judged by distance from viewFocusPoint, so it is put back for the next test.
    void TearDown() override {
        viewFocusPoint = Vec3{0, 0, 0};
        PropTest::TearDown();
    }
    CosmeticPropAnim* tree(const Vec3& at) {
        return static_cast<CosmeticPropAnim*>(createObjectByClass("Tree", at, 0, nullptr));
    }
};

// With the focus at the origin, the tree at 1000 is inactive and moves its clip 2 frames in 120,
// one per 60. The tree at 400 is active and moves at least 119. Trees are not solid and not alive.
TEST_F(CosmeticTest, AFarTreeAdvancesOneFramePerSixtyAndANearOneEveryFrame) {
    viewFocusPoint = Vec3{0, 0, 0};
    CosmeticPropAnim* far = tree(v3(1000, 0, 0));
    CosmeticPropAnim* near = tree(v3(0, 400, 0));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->height, 67.0f);
    EXPECT_EQ(far->radius, 50.0f);
    EXPECT_EQ(far->flags & (NotSolid | NotAlive), uint32_t(NotSolid | NotAlive));
    // The first 60 frames bring every prop to its slow update once, so the start times below are
    // taken after that.
    runFrames(60); // every prop meets its slow bucket once
    const float farStart = far->animation.channels[0].time;
    const float nearStart = near->animation.channels[0].time;
    runFrames(120);
    EXPECT_FALSE(far->active);
    EXPECT_TRUE(near->active);
    EXPECT_EQ(far->animation.channels[0].time - farStart, 2.0f);
    EXPECT_GE(near->animation.channels[0].time - nearStart, 119.0f);
}

TEST_F(CosmeticTest, KindThreeHoldsTheLastFrame) {
    const Vec3 at = v3(0, 0, 0);
    // Kind 3 with part mask -1 starts on the clip's last frame and stays there while frames run.
    CosmeticPropAnim* held = createPooledObject<CosmeticPropAnim>(
        &at, 0, 36.0f, 18.0f, "trees.lmp", "tree.vif", "tree.tex", "tree.anm", 3u, -1);
    ASSERT_EQ(held->animation.count, 1);
    EXPECT_EQ(held->animation.channels[0].time, float(kClipLength));
    runFrames(130);
    EXPECT_EQ(held->animation.channels[0].time, float(kClipLength));
}

// A generic CosmeticProp restored from the wall's state takes the wall's flags, height and radius,
// and its draw sizes follow the restored sizes.
TEST_F(CosmeticTest, ACemetaryWallRoundTripsItsFlagsAndSize) {
    GameObject* wall = createObjectByClass("CemetaryWall", v3(0, 0, 0), 0, nullptr);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->flags & 0x2001u, 0x2001u);
    uint8_t state[kCosmeticPropStateSize];
    EXPECT_EQ(wall->saveState(state), kCosmeticPropStateSize);
    GameObject* back = createObjectByClass("CosmeticProp", v3(0, 0, 0), 0, nullptr);
    EXPECT_EQ(back->restoreState(state, sizeof state), kCosmeticPropStateSize);
    EXPECT_EQ(back->flags, wall->flags);
    EXPECT_EQ(back->height, 84.0f);
    EXPECT_EQ(back->radius, 96.0f);
    EXPECT_EQ(back->drawHeight, 84);
    EXPECT_EQ(back->drawRadius, 96);
}

TEST_F(CosmeticTest, ASavedFlagWordNeverMakesACreatureOrAHero) {
    GameObject* wall = createObjectByClass("CemetaryWall", v3(0, 0, 0), 0, nullptr);
    uint8_t state[kCosmeticPropStateSize];
    wall->saveState(state);
    // Bytes 12 of the static state and 16 of the animated state hold the flag bits. The restore
    // clears IsCreature and IsHero and keeps the other bits.
    state[12] |= IsCreature | IsHero;
    GameObject* back = createObjectByClass("CosmeticProp", v3(0, 0, 0), 0, nullptr);
    back->restoreState(state, sizeof state);
    EXPECT_EQ(back->flags & (IsCreature | IsHero), 0u);
    EXPECT_EQ(back->flags & 0x2001u, 0x2001u);
    CosmeticPropAnim* t = tree(v3(0, 0, 0));
    uint8_t animState[kCosmeticPropAnimStateSize];
    EXPECT_EQ(t->saveState(animState), kCosmeticPropAnimStateSize);
    animState[16] |= IsCreature;
    GameObject* animBack = createObjectByClass("CosmeticPropAnim", v3(0, 0, 0), 0, nullptr);
    EXPECT_EQ(animBack->restoreState(animState, sizeof animState), kCosmeticPropAnimStateSize);
    EXPECT_EQ(animBack->flags & IsCreature, 0u);
    // The animated restore comes back with part mask -1.
    EXPECT_EQ(static_cast<CosmeticPropAnim*>(animBack)->partMask, -1);
    // Short states are refused and the object goes.
    GameObject* shortStatic = createObjectByClass("CosmeticProp", v3(0, 0, 0), 0, nullptr);
    shortStatic->restoreState(state, sizeof state - 1);
    GameObject* shortAnim = createObjectByClass("CosmeticPropAnim", v3(0, 0, 0), 0, nullptr);
    shortAnim->restoreState(animState, sizeof animState - 1);
    // Short states are not removed inside restoreState; the object is gone only after the next
    // frame.
    runFrames(1);
    for (GameObject* o : objectsOf<GameObject>()) {
        EXPECT_NE(o, shortStatic);
        EXPECT_NE(o, shortAnim);
    }
}

} // namespace
