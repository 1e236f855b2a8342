// Pushable crates: sleeping, pushing, stacking, hanging off edges, waking, saved state.
#include "prop_fixture.h"

#include "player/player.h"
#include "props/push_physics_prop.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace testsupport;

namespace {

class CrateTest : public PropTest {
protected:
    PushPhysicsProp* crate(const Vec3& at, float half) {
        return createPooledObject<PushPhysicsProp>(&at, int16_t(0), "any.lmp",
                                                   half > 20 ? "metalcrate_large_push.vif"
                                                             : "metalcrate_small_push.vif",
                                                   "crate.tex", half);
    }
    Player* heroAt(const Vec3& at, float dx, float dy) {
        Player* p = createPooledObject<Player>();
        p->position = at;
        relinkInGrid(p);
        p->moveDirection[0] = dx;
        p->moveDirection[1] = dy;
        return p;
    }
    // Keeps the crates awake and steps them.
    void stepAwake(std::initializer_list<PushPhysicsProp*> crates, int frames) {
        for (int i = 0; i < frames; ++i) {
            for (PushPhysicsProp* c : crates) c->awakeCountdown = kCrateAwakeFrames;
            runFrames(1);
        }
    }
};

TEST_F(CrateTest, AnUntouchedCrateNeverMovesEvenInTheAir) {
    floor(-200, -200, 200, 200, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* c = crate(v3(0, 0, 100), 24);
    EXPECT_TRUE(isScheduled(c));
    EXPECT_EQ(c->flags & HasTop, HasTop);
    EXPECT_EQ(c->height, 48.0f);
    EXPECT_NEAR(c->radius, 28.8f, 1e-5f);
    EXPECT_EQ(c->body.centre.z, 124.0f);
    EXPECT_STREQ(c->lumpName, "mtlcrate.lmp");
    runFrames(300);
    EXPECT_EQ(c->position.z, 100.0f);
    EXPECT_EQ(c->body.centre.z, 124.0f);
    EXPECT_EQ(c->awakeCountdown, 0);
}

TEST_F(CrateTest, AwakeItFallsAndStandsOnItsFloor) {
    floor(-200, -200, 200, 200, 10);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* c = crate(v3(0, 0, 60), 24);
    stepAwake({c}, 400);
    EXPECT_NEAR(c->position.z, 10.0f, 1.0f);
    EXPECT_NEAR(c->body.centre.z, 34.0f, 3.0f);
    EXPECT_NEAR(c->position.x, 0.0f, 8.0f);
}

TEST_F(CrateTest, PushingAddsMomentumOnlyBelowOneAlongTheDirection) {
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* c = crate(v3(0, 0, 0), 24);
    Player* hero = heroAt(v3(-40, 0, 0), 30, 0); // raw direction 30: +0.3 per touch
    for (int i = 0; i < 3; ++i) c->touch(hero);
    EXPECT_NEAR(c->body.momentum.x, 0.9f, 1e-5f);
    c->touch(hero);
    EXPECT_NEAR(c->body.momentum.x, 1.2f, 1e-5f); // 0.9 < 1: one more push
    c->touch(hero);
    EXPECT_NEAR(c->body.momentum.x, 1.2f, 1e-5f); // at 1.2 no more
    EXPECT_EQ(c->awakeCountdown, kCrateAwakeFrames);
    // Sideways momentum does not count against the push.
    c->body.momentum = Vec3{0, 5, 0};
    c->touch(hero);
    EXPECT_NEAR(c->body.momentum.x, 0.3f, 1e-5f);
}

TEST_F(CrateTest, OneTouchWakesEveryCrateInTheBoxFor190Updates) {
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* a = crate(v3(0, 0, 0), 15);
    // Within a's box (x and y +- 18) without overlapping it (radii 18 + 6 < 24.04).
    PushPhysicsProp* b = crate(v3(17, 17, 0), 5);
    PushPhysicsProp* far = crate(v3(120, 0, 0), 15);
    Player* hero = heroAt(v3(-30, 0, 0), 0, 0);
    a->touch(hero);
    hero->position = v3(3000, 3000, 0); // out of the way: its touch would wake them again
    relinkInGrid(hero);
    EXPECT_EQ(a->awakeCountdown, 190);
    EXPECT_EQ(b->awakeCountdown, 190);
    EXPECT_EQ(far->awakeCountdown, 0);
    runFrames(189);
    EXPECT_GT(a->awakeCountdown, 0);
    runFrames(1);
    EXPECT_EQ(a->awakeCountdown, 0);
    EXPECT_EQ(b->awakeCountdown, 0);
    const Vec3 rest = a->position;
    runFrames(50);
    EXPECT_EQ(a->position.x, rest.x);
    // Crates touching keep the larger countdown.
    a->awakeCountdown = 50;
    b->awakeCountdown = 120;
    a->touch(b);
    EXPECT_EQ(a->awakeCountdown, 120);
    b->touch(a);
    EXPECT_EQ(b->awakeCountdown, 120);
}

TEST_F(CrateTest, ASmallCrateOnALargeOneStandsAtItsTop) {
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* large = crate(v3(0, 0, 0), 24);
    PushPhysicsProp* small = crate(v3(0, 0, 49), 15);
    stepAwake({large, small}, 300);
    EXPECT_NEAR(small->supportHeight, 48.0f, 1.0f);
    EXPECT_NEAR(small->position.z, 48.0f, 1.0f);
    EXPECT_NEAR(small->anchor.x, large->position.x, 1e-4f);
    EXPECT_NEAR(large->position.z, 0.0f, 1.0f);
}

TEST_F(CrateTest, ACrateBeyondTheEdgeTipsOff) {
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* large = crate(v3(0, 0, 0), 24);
    // Corners up to 43 from the lower crate's position: beyond 2 x 15 they hang.
    PushPhysicsProp* small = crate(v3(28, 0, 48), 15);
    // The first update finds the lower crate and stands on it; the second hangs.
    stepAwake({large, small}, 2);
    EXPECT_EQ(small->settleCountdown, kCrateSettleFrames);
    stepAwake({large, small}, 300);
    // Off the top and down on the floor beside the large crate.
    EXPECT_GT(small->position.x, 28.0f);
    EXPECT_LT(small->position.z, 20.0f);
}

TEST_F(CrateTest, HangingPushesAwayByFiveHundredthsUntilTwo) {
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    struct Case {
        float before, after;
    } cases[] = {{0.2f, 0.25f}, {1.96f, 2.01f}, {2.0f, 2.0f}, {-0.5f, -0.45f}};
    for (const Case& c : cases) {
        // High in the air: no corner touches anything, every corner is far from the anchor.
        PushPhysicsProp* box = crate(v3(0, 0, 200), 15);
        box->anchor = v3(-40, 0, 200);
        box->body.momentum = Vec3{c.before, 0, 0};
        box->awakeCountdown = 5;
        box->update();
        EXPECT_NEAR(box->body.momentum.x, c.after, 1e-5f) << c.before;
        EXPECT_EQ(box->settleCountdown, kCrateSettleFrames);
        delete box;
    }
}

TEST_F(CrateTest, AHangingCornerFindsTheFloorUnderIt) {
    // The whole room lies 200 below height 0. A corner that hangs off the lower crate
    // must not be held up at height 0: the top crate falls and tips, never rises.
    world.addTile(flatTile(-400, -400, 400, 400, 0, -200));
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* large = crate(v3(0, 0, -200), 24);
    PushPhysicsProp* small = crate(v3(28, 0, -152), 15);
    float highest = small->position.z;
    for (int i = 0; i < 300; ++i) {
        stepAwake({large, small}, 1);
        highest = std::max(highest, small->position.z);
    }
    EXPECT_LE(highest, -152.0f + 2.0f); // held at height 0 it would climb by tens
    EXPECT_LT(small->position.z, -180.0f);
    EXPECT_GT(small->position.x, 28.0f);
}

TEST_F(CrateTest, TheSixtyEightByteStateRoundTrips) {
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* c = crate(v3(10, 20, 0), 24);
    c->body.momentum = Vec3{0.5f, -0.25f, 0};
    c->body.angularMomentum = Vec3{0, 0, 0.125f};
    CrateState s = c->currentState();
    s.lumpName = 4;
    s.modelName = 17;
    s.textureName = -1;
    uint8_t bytes[kCrateStateSize];
    writeCrateState(bytes, s);
    CrateState back;
    ASSERT_TRUE(readCrateState(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.halfSize, 24.0f);
    EXPECT_EQ(back.modelName, 17);
    EXPECT_EQ(back.textureName, -1);
    EXPECT_EQ(back.centre.y, 20.0f);
    EXPECT_EQ(back.momentum.y, -0.25f);
    EXPECT_EQ(back.angularMomentum.z, 0.125f);
    EXPECT_EQ(back.orientation.w, c->body.orientation.w);

    PushPhysicsProp* bare = createPooledObject<PushPhysicsProp>(&c->position);
    ASSERT_TRUE(bare->applyState(back, "mtlcrate.lmp", "metalcrate_large_push.vif", nullptr));
    EXPECT_EQ(bare->halfSize, 24.0f);
    EXPECT_EQ(bare->height, 48.0f);
    EXPECT_EQ(bare->body.centre.x, 10.0f);
    EXPECT_EQ(bare->body.momentum.x, 0.5f);
    EXPECT_NEAR(bare->body.angularVelocity.z, 0.125f * bare->body.invInertia[2], 1e-6f);
}

// Every number of the state that is not finite refuses it: the crate keeps its bare state.
TEST_F(CrateTest, StatesWithNumbersThatAreNotFiniteAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* field;
        Vec3 CrateState::*owner;
        float Vec3::*axis;
    } fields[] = {
        {"centre.x", &CrateState::centre, &Vec3::x},
        {"centre.z", &CrateState::centre, &Vec3::z},
        {"momentum.y", &CrateState::momentum, &Vec3::y},
        {"angularMomentum.z", &CrateState::angularMomentum, &Vec3::z},
    };
    for (const auto& f : fields) {
        for (float bad : {nan, inf, -inf}) {
            CrateState s{};
            s.halfSize = 15;
            s.orientation = Quat{0, 0, 0, 1};
            (s.*(f.owner)).*(f.axis) = bad;
            uint8_t bytes[kCrateStateSize];
            writeCrateState(bytes, s);
            CrateState out;
            EXPECT_FALSE(readCrateState(bytes, sizeof bytes, &out)) << f.field << " " << bad;
        }
    }
    for (float bad : {nan, inf, -inf}) {
        for (float Quat::*part : {&Quat::x, &Quat::y, &Quat::z, &Quat::w}) {
            CrateState s{};
            s.halfSize = 15;
            s.orientation = Quat{0, 0, 0, 1};
            s.orientation.*part = bad;
            uint8_t bytes[kCrateStateSize];
            writeCrateState(bytes, s);
            CrateState out;
            EXPECT_FALSE(readCrateState(bytes, sizeof bytes, &out)) << "orientation " << bad;
        }
    }
    // Large finite numbers are still read.
    CrateState s{};
    s.halfSize = 15;
    s.centre = Vec3{3.0e38f, -3.0e38f, 0};
    s.orientation = Quat{0, 0, 0, 1};
    uint8_t bytes[kCrateStateSize];
    writeCrateState(bytes, s);
    CrateState out;
    EXPECT_TRUE(readCrateState(bytes, sizeof bytes, &out));
}

TEST_F(CrateTest, BadHalfSizesAndShortStatesAreRefused) {
    const float bad[] = {0.0f, -3.0f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), -0.0f};
    for (float half : bad) {
        CrateState s{};
        s.halfSize = half;
        uint8_t bytes[kCrateStateSize];
        writeCrateState(bytes, s);
        CrateState out;
        EXPECT_FALSE(readCrateState(bytes, sizeof bytes, &out)) << half;
    }
    CrateState s{};
    s.halfSize = 15;
    uint8_t bytes[kCrateStateSize];
    writeCrateState(bytes, s);
    CrateState out;
    EXPECT_FALSE(readCrateState(bytes, kCrateStateSize - 1, &out));
    EXPECT_FALSE(readCrateState(nullptr, kCrateStateSize, &out));

    // Through the object slot: a record holding fewer than 68 state bytes leaves the crate
    // bare and is not read past (the copy is exactly as long as the state).
    floor(-400, -400, 400, 400, 0);
    ASSERT_TRUE(loadWorld());
    PushPhysicsProp* c = crate(v3(0, 0, 0), 24);
    const float before = c->halfSize;
    s.halfSize = 40;
    writeCrateState(bytes, s);
    std::vector<uint8_t> shortState(bytes, bytes + kCrateStateSize - 1);
    EXPECT_EQ(c->restoreState(shortState.data(), shortState.size()), kCrateStateSize);
    EXPECT_EQ(c->halfSize, before);
}

} // namespace
