// The AmbientRat: one hit point, no parameters, flight from its hero, and squishing by the
// hero's touch or by a moving hero's bump (only a positive movement component counts).
#include "class_test_fixture.h"

#include "creatures/ambient_rat.h"
#include "objects/object_flags.h"
#include "script/game_vars.h"

namespace {

// Each make call adds a new AmbientRat at the given point.
class AmbientRatTest : public CreatureClassTest {
protected:
    AmbientRat* rat(const Vec3& at, ObjectParams params = nullptr) {
        return make<AmbientRat>("AmbientRat", at, params);
    }
    // These are the four squish sounds; a squish must start exactly one of them.
    static const std::vector<std::string>& squishCues() {
        static const std::vector<std::string> names = {"dism_flesh_drop1.anm", "dism_flesh_drop2.anm",
                                                       "dism_flesh_drop3.anm", "dism_flesh_drop4.anm"};
        return names;
    }
};

// The parameters are dropped: params stays null, wait leaves mode at 0, and the death script
// variable is never set.
TEST_F(AmbientRatTest, ConstructionIgnoresItsParameters) {
    static const char* params[] = {"callName=scurry", "deathScript=#SLEY_MetOnce", "wait=1", nullptr};
    AmbientRat* r = rat(v3(0, 0), params);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->hitPoints, 1);
    EXPECT_FLOAT_EQ(r->radius, 8.0f);
    EXPECT_FLOAT_EQ(r->moveSpeed, 70.0f);
    EXPECT_TRUE(r->flags & NotSolid);
    EXPECT_EQ(r->mode, 0) << "its wait key has no effect";
    EXPECT_EQ(r->params, nullptr);
    EXPECT_EQ(std::string(topClipName(r)), "rat_ambient_idleb.anm");
    // 100 damage against 1 hit point is enough; the dying state shows only after the next step.
    r->takeDamage(100, nullptr, 0);
    step(r);
    EXPECT_EQ(r->aiState, AiDying);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 0) << "no death script";
}

TEST_F(AmbientRatTest, FleesFromAHeroNearby) {
    AmbientRat* r = rat(v3(0, 0));
    Player* h = hero(0, v3(150, 0));
    r->target.set(h);
    step(r);
    ASSERT_EQ(r->aiState, AiFlee);
    // The flee lasts between 419 and 659 frames.
    EXPECT_GE(r->stateTimer, 419);
    EXPECT_LT(r->stateTimer, 660);
    const float before = h->position.x - r->position.x;
    step(r, 60);
    EXPECT_GT(h->position.x - r->position.x, before) << "away from the hero";
}

TEST_F(AmbientRatTest, TheHerosTouchSquishesIt) {
    AmbientRat* r = rat(v3(0, 0));
    Player* h = hero(0, v3(10, 0));
    r->target.set(h);
    const int32_t decals = floorSprites.total;
    r->touch(h);
    // The hero's touch sets hit points to -99 and adds no damage kinds.
    EXPECT_EQ(r->hitPoints, -99);
    EXPECT_EQ(r->damageKinds, 0u);
    step(r);
    EXPECT_EQ(r->aiState, AiDying);
    EXPECT_EQ(std::string(topClipName(r)), "rat_ambient_squished.anm");
    EXPECT_EQ(playing(squishCues()).size(), 1u);
    EXPECT_EQ(floorSprites.total, decals + 1);
    for (float size : decalSizes()) {
        EXPECT_GE(size, 4.5f) << "a small decal of 5 to 7";
        EXPECT_LT(size, 7.5f);
    }
    // Another object's touch does nothing.
    AmbientRat* other = rat(v3(200, 0));
    other->target.set(h);
    // A touch from the other rat, not this rat's hero, leaves its hit point at 1.
    other->touch(r);
    EXPECT_EQ(other->hitPoints, 1);
}

TEST_F(AmbientRatTest, ABumpSquishesOnlyWithAPositiveMovement) {
    struct Case {
        float vx, vy;
        bool squished;
    } cases[] = {{-50, -50, false}, {50, 0, true}, {0, 0.2f, true}, {0.05f, 0.05f, false}};
    for (const Case& k : cases) {
        AmbientRat* r = rat(v3(0, 0));
        Player* h = hero(0, v3(10, 0));
        r->target.set(h);
        h->carriedVelocity[0] = k.vx;
        h->carriedVelocity[1] = k.vy;
        GameObject* bumped[] = {h, nullptr};
        r->bumped(bumped);
        EXPECT_EQ(r->hitPoints <= 0, k.squished) << k.vx << ", " << k.vy;
        // The objects and the hero slot are cleared so the next case's hero and rat start fresh.
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

} // namespace
