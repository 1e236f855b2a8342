// The creature base: construction parameters, statistics scaling, the tinted draw, damped
// turning, obstacle steering and the sideways blink.
#include "creature_fixture.h"
#include "tests/render/drawn_model.h"

#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "tests/support/anm_cue_builder.h"

#include <cmath>

using namespace testsupport;

namespace {

// Setting the serial counter to 255 shows the wrap: this creature takes 255, the counter becomes
// 0, and the next creature takes 0.
TEST_F(CreatureTest, ConstructionDefaults) {
    creatureSerialCounter = 255;
    Creature* c = creature(v3(10, 20, 3), 0x1234, nullptr, 77);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->aiSerial, 255);
    EXPECT_EQ(creatureSerialCounter, 0) << "the serial wraps at 256";
    EXPECT_EQ(creature(v3(0, 0))->aiSerial, 0);
    EXPECT_EQ(c->hitPoints, 77);
    EXPECT_EQ(c->heading, 0x1234);
    // The flags must be exactly IsCreature, with no other bit set at construction.
    EXPECT_EQ(c->flags, uint32_t(IsCreature));
    EXPECT_EQ(c->partMask, ~uint64_t(0));
    EXPECT_EQ(c->waypoints[0].x, -32768);
    EXPECT_EQ(c->waypoints[0].y, -32768);
    EXPECT_EQ(c->home.x, 10.0f);
    EXPECT_EQ(c->home.z, 3.0f);
    EXPECT_EQ(c->attackLength, 60.0f);
    EXPECT_EQ(c->drawScale, 1.0f);
    EXPECT_EQ(c->leash, 1000.0f);
    EXPECT_EQ(c->anim.capacity, 8);
    EXPECT_EQ(c->schedule, nullptr) << "each class schedules itself";
}

TEST_F(CreatureTest, WaitParameterTruncatesToEightBits) {
    // Parameter lists outlive their objects.
    static const char* const params[][2] = {
        {"wait=0", nullptr}, {"wait=1", nullptr}, {"wait=300", nullptr}, {"wait=-1", nullptr}};
    // The wait value keeps its low eight bits: 300 mod 256 is 44, and -1 becomes 255.
    const uint8_t modes[] = {0, 1, 44, 255};
    for (int i = 0; i < 4; ++i) {
        Creature* c = creature(v3(0, 0), 0, params[i]);
        EXPECT_EQ(c->mode, modes[i]) << params[i][0];
    }
}

TEST_F(CreatureTest, HiddenCreatureLivesInTheOutsideList) {
    static const char* const params[] = {"wait=5", "hide=1", nullptr};
    Creature* hidden = creature(v3(64, 64), 0, params);
    Creature* shown = creature(v3(70, 64));
    // With both parameters given, hide=1 wins over wait=5 for the mode. The Hidden object flag
    // itself stays clear.
    EXPECT_EQ(hidden->mode, kCreatureModeHidden);
    EXPECT_EQ(hidden->flags & Hidden, 0u);
    EXPECT_EQ(listObjects(outsideList), (std::vector<GameObject*>{hidden}));

    GameObject* found[8];
    const Vec3 lo = v3(0, 0, -100), hi = v3(200, 200, 100);
    // The hidden creature at (64, 64) lies inside the box, yet only the shown one is returned,
    // because the box query does not see the outside list.
    ASSERT_EQ(queryObjectsInBox(&lo, &hi, found, 8), 1);
    EXPECT_EQ(found[0], shown);
}

TEST_F(CreatureTest, ActivationKeepsItsStateInActive) {
    Creature* c = creature(v3(100, 0));
    viewFocusPoint = v3(0, 0);
    // At distance 100 from the focus point the creature is within 480, so it becomes active and
    // joins the always list. Moved to x = 1000 it is beyond 480, so it leaves the list and gets a
    // schedule instead.
    EXPECT_EQ(c->updateActivation(480), 1);
    EXPECT_EQ(c->active, 1);
    EXPECT_EQ(listObjects(alwaysList), (std::vector<GameObject*>{c}));
    c->position = v3(1000, 0);
    EXPECT_EQ(c->updateActivation(480), 0);
    EXPECT_EQ(c->active, 0);
    EXPECT_TRUE(listObjects(alwaysList).empty());
    EXPECT_NE(c->schedule, nullptr) << "far creatures wait in a SlowBucket";
}

TEST_F(CreatureTest, InitAndDeathScriptsRunTheirActions) {
    static const char* const params[] = {"initScript=#SLEY_Toggle", "deathScript=#SLEY_MetOnce",
                            "deathScript=#SLEY_AgreeBog", nullptr};
    Creature* c = creature(v3(0, 0), 0, params);
    // The init script runs during construction, before the test touches the creature.
    EXPECT_EQ(getGameVar("SLEY_Toggle"), 1);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 0);
    c->runDeathScript();
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1);
    EXPECT_EQ(getGameVar("SLEY_AgreeBog"), 0) << "only the first deathScript runs";
    // This exercises the path with no death script; nothing further is asserted.
    creature(v3(0, 0))->runDeathScript(); // none: nothing
}

// Worked by hand in single precision: R = 12 + (r mod 6) with r the first draw from the seed.
TEST_F(CreatureTest, StatisticsScaleByDifficultyGradeFlagsAndPlayers) {
    // Each row gives the level inputs and the five scales in the order passed to
    // scaleCreatureStats, then the expected R and results. The experience values agree across
    // rows: difficulty 1 at grade 10 gives 77 x 1.25 = 96.25 with one player, and twice that,
    // 192.5, with two.
    struct Case {
        int difficulty;
        float grade;
        uint32_t flags;
        int players;
        uint32_t seed;
        float scales[5];
        int R, hitPoints, armour, maxDamage, attack;
        float experience;
    } cases[] = {
        {0, 10.0f, 0x0, 1, 0u, {1, 1, 1, 1, 1}, 14, 44, 15, 11, 22, 77.0f},
        {1, 10.0f, 0x0, 1, 1u, {1.5f, 0.5f, 0.1f, 2.0f, 1.25f}, 16, 106, 7, 2, 42, 96.25f},
        {2, 10.0f, 0x0, 1, 2u, {1, 1, 1, 1, 1}, 17, 100, 15, 32, 22, 77.0f},
        // Difficulty 3 on grade 0 computes with 30.
        {3, 0.0f, 0x0, 1, 3u, {1.5f, 0.5f, 0.1f, 2.0f, 1.25f}, 13, 245, 15, 4, 98, 271.25f},
        {3, 0.0f, 0x100000, 1, 4u, {1, 1, 1, 1, 1}, 14, 225, 38, 57, 70, 331.5f},
        {1, 5.0f, 0x200000, 1, 5u, {1.5f, 0.5f, 0.1f, 2.0f, 1.25f}, 15, 189, 14, 4, 67, 276.25f},
        {0, 7.0f, 0x100000, 2, 6u, {1, 1, 1, 1, 1}, 17, 134, 20, 24, 33, 272.0f},
        {1, 10.0f, 0x0, 2, 7u, {1.5f, 0.5f, 0.1f, 2.0f, 1.25f}, 12, 135, 7, 3, 42, 192.5f},
        {4, 10.0f, 0x0, 1, 8u, {1, 1, 1, 1, 1}, 14, 51, 15, 14, 22, 77.0f},
        {0, 0.0f, 0x0, 1, 9u, {1.5f, 0.5f, 0.1f, 2.0f, 1.25f}, 15, 13, 3, 2, 14, 8.75f},
        {2, 25.0f, 0x300000, 2, 10u, {1, 1, 1, 1, 1}, 16, 478, 44, 158, 65, 782.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << k.seed);
        difficulty = k.difficulty;
        levelGrade = k.grade;
        levelFlags = k.flags;
        playerCount = k.players;
        gameSeed = k.seed;
        Creature* c = creature(v3(0, 0));
        c->minDamage = 9;
        scaleCreatureStats(c, k.scales[0], k.scales[1], k.scales[2], k.scales[3], k.scales[4]);
        // The call has already stepped gameSeed once, so the value read from the stepped seed is
        // the draw the scaling used.
        EXPECT_EQ(12 + int(GameRandom::value(gameSeed) % 6), k.R);
        EXPECT_EQ(gameSeed, GameRandom::step(k.seed)) << "one draw";
        EXPECT_EQ(c->hitPoints, k.hitPoints);
        EXPECT_EQ(c->armour, k.armour);
        EXPECT_EQ(c->maxDamage, k.maxDamage);
        // Whatever minDamage held before (9 here), it comes out as 1 in every row.
        EXPECT_EQ(c->minDamage, 1);
        EXPECT_EQ(c->attack, k.attack);
        EXPECT_EQ(c->experience, k.experience);
    }
}

TEST_F(CreatureTest, StatisticsOfAHugeGradeSaturate) {
    // A grade of 1e30 saturates both values at the int16 maximum. A grade of -1e30 drives hit
    // points to the minimum, while maxDamage stops at 2.
    levelGrade = 1e30f;
    Creature* c = creature(v3(0, 0));
    scaleCreatureStats(c, 1, 1, 1, 1, 1);
    EXPECT_EQ(c->hitPoints, 32767);
    EXPECT_EQ(c->maxDamage, 32767);
    levelGrade = -1e30f;
    scaleCreatureStats(c, 1, 1, 1, 1, 1);
    EXPECT_EQ(c->hitPoints, -32768);
    EXPECT_EQ(c->maxDamage, 2);
}

// The ambient colour a draw was lit with (register 8 x 255).
std::vector<int> drawnAmbient(const rendertest::ModelDrawLog& log) {
    // Register 8 of the first draw holds the ambient colour as fractions. Scaling by 255 and
    // rounding lets it be compared with the 0 to 255 light values.
    const auto r = log.registersAt(0).at(8);
    return {int(std::lround(r[0] * 255)), int(std::lround(r[1] * 255)), int(std::lround(r[2] * 255))};
}

// A heading of 0x4000 faces +y, so the draw offset of 10 moves the model from y = 50 to 60. The
// expected basis is scaled by 2 with its x and y rows negated.
TEST_F(CreatureTest, TintedDrawPlacesTheScaledModelAhead) {
    rendertest::ModelDrawLog log;
    uint8_t* model = log.model();
    Creature* c = creature(v3(100, 50, 8), 0x4000);
    c->drawScale = 2.0f;
    c->drawOffset = 10.0f;
    c->drawTinted(model, nullptr, model);
    EXPECT_EQ(log.shadowDraws(), 1);
    EXPECT_EQ(log.strips().size(), 2u); // every part: one strip per pass
    const Matrix43 expected = {{{-2, 0, 0}, {0, -2, 0}, {0, 0, 2}, {100, 60, 8}}};
    Matrix44 wvp;
    mulMatrix43by44(wvp, expected, viewProjection);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(lastModelMatrix.m[i][j], wvp.m[i][j], 1e-2f) << i << j;
}

TEST_F(CreatureTest, HitFlashShowsForOneDrawEvenUnscheduled) {
    rendertest::ModelDrawLog log;
    uint8_t* model = log.model();
    Vec3 up{0, 0, 1};
    setSceneLight(&up, 64, 70, 80, 128, 128, 128);
    Creature* c = creature(v3(0, 0));
    c->flags |= HitFlash;
    // This creature was never scheduled, yet the flash still shows: the draw uses full white and
    // clears the flag, and the scene light returns to 128 afterwards.
    c->drawTinted(model, nullptr, nullptr);
    EXPECT_EQ(c->flags & HitFlash, 0u);
    EXPECT_EQ(drawnAmbient(log), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(sceneLight.ambient[0], 128) << "the light colours are put back after the draw";
    log.clear();
    c->drawTinted(model, nullptr, nullptr);
    EXPECT_EQ(drawnAmbient(log), (std::vector<int>{128, 128, 128}));

    // The hero draw keeps its lighting: the colours stay as the flash left them.
    keepTintedLighting = 1;
    c->flags |= HitFlash;
    c->drawTinted(model, nullptr, nullptr);
    EXPECT_EQ(c->flags & HitFlash, 0u);
    EXPECT_EQ(sceneLight.ambient[0], 255);
}

TEST_F(CreatureTest, CharredCreatureClearsTheFlashAndPutsTheLightBack) {
    Vec3 up{0, 0, 1};
    setSceneLight(&up, 64, 70, 80, 128, 128, 128);
    Creature* c = creature(v3(0, 0));
    c->flags |= Charred | HitFlash;
    // No model is given, so only the lighting side effects of the draw are checked.
    keepTintedLighting = 1;
    c->drawTinted(nullptr, nullptr, nullptr);
    EXPECT_EQ(c->flags & HitFlash, 0u);
    EXPECT_NE(c->flags & Charred, 0u) << "the charred look stays";
    EXPECT_EQ(sceneLight.ambient[0], 153) << "kept for the hero draw (255 x 0.6)";
    keepTintedLighting = 0;
    c->drawTinted(nullptr, nullptr, nullptr);
    EXPECT_EQ(sceneLight.ambient[0], 128) << "a charred draw alone still puts the light back";
}

TEST_F(CreatureTest, ColdAndPoisonTintOnlyScheduledCreatures) {
    // The rows pair cold and poison times with the resulting RGBA. At the one-second cap, cold
    // moves red and green from 128 to 103, blue to 328 and alpha to 178. Half a second gives 116,
    // 228 and 153. An unscheduled creature stays at 128.
    struct Case {
        bool scheduled;
        float cold, poison;
        int r, g, b, a;
    } cases[] = {
        {true, 0.5f, 0, 116, 116, 228, 153},
        {true, 3.0f, 0, 103, 103, 328, 178}, // at most one second counts
        {true, 0.5f, 2.0f, 28, 178, 28, 178}, // poison after cold
        {true, 0, 0.25f, 103, 140, 103, 140},
        {false, 0.5f, 0.5f, 128, 128, 128, 128},
    };
    rendertest::ModelDrawLog log;
    uint8_t* model = log.model();
    Vec3 up{0, 0, 1};
    setSceneLight(&up, 64, 70, 80, 128, 128, 128);
    // The alpha of the lit ambient starts at 128, like the colour channels.
    sceneLight.litAmbient[3] = 128;
    for (const Case& k : cases) {
        // The colours are restored before each case, so tints from one row do not pile onto the
        // next.
        restoreSceneLightColours();
        Creature* c = creature(v3(0, 0));
        if (k.scheduled) c->scheduleEvery60th();
        c->coldTime = k.cold;
        c->poisonTime = k.poison;
        keepTintedLighting = 1; // the tint is read before the restore
        log.clear();
        c->drawTinted(model, nullptr, nullptr);
        const int16_t* s = sceneLight.ambient;
        EXPECT_EQ((std::vector<int>{s[0], s[1], s[2], s[3]}), (std::vector<int>{k.r, k.g, k.b, k.a}))
            << k.scheduled << " " << k.cold << " " << k.poison;
        // The blue of 328 reaches the draw without clamping, as 328/255 in the register.
        EXPECT_EQ(drawnAmbient(log)[2], k.b);
        keepTintedLighting = 0;
    }
    // Components never go below 0.
    restoreSceneLightColours();
    // With red starting at 10, a full second of poison would take it below zero; it stops at 0.
    sceneLight.litAmbient[0] = 10;
    Creature* c = creature(v3(0, 0));
    c->scheduleEvery60th();
    c->poisonTime = 1;
    keepTintedLighting = 1;
    c->drawTinted(nullptr, nullptr, nullptr);
    EXPECT_EQ(sceneLight.ambient[0], 0);
    keepTintedLighting = 0;
}

TEST_F(CreatureTest, TurningTowardAPointBehindKeepsOneWayWithinTheLimit) {
    Creature* c = creature(v3(0, 0), 0);
    c->turnRate = 0.5f;
    // 1092.2667 is 65536/60, so a turn rate of 0.5 limits each frame's step to int(546.13) = 546.
    const int maxTurn = int(0.5f * 1092.2667f);
    const Vec3 behind = v3(-100, 0);
    // A point straight behind gives a half-turn difference, reported as -32768. The turn then runs
    // in the negative direction.
    EXPECT_EQ(c->turnToward(0, &behind), -32768);
    int16_t previous = c->heading;
    EXPECT_LT(previous, 0);
    for (int frame = 0; frame < 20; ++frame) {
        c->turnToward(0, &behind);
        // The int16_t cast keeps the step correct when the heading wraps past ±32768.
        const int turned = int16_t(c->heading - previous);
        EXPECT_LE(turned, 0) << frame;
        EXPECT_GE(turned, -maxTurn) << frame;
        previous = c->heading;
    }
    EXPECT_EQ(c->turnVelocity, -maxTurn) << "a long turn runs at the limit";

    // Mode 1 turns away: a point ahead is straight behind.
    Creature* d = creature(v3(0, 0), 0);
    d->turnRate = 1;
    const Vec3 ahead = v3(100, 0);
    EXPECT_EQ(d->turnToward(1, &ahead), -32768);
}

TEST_F(CreatureTest, FreezeLevelSlowsTheTurn) {
    struct Case {
        uint8_t freeze;
        int16_t heading;
    } cases[] = {{0, 291}, {60, 0}, {30, 145}, {61, 291}};
    for (const Case& k : cases) {
        Creature* c = creature(v3(0, 0), 0);
        c->turnRate = 1;
        c->freezeLevel = k.freeze;
        c->turnVelocity = 200;
        const Vec3 left = v3(0, 100);
        // 0x4000 to turn: 200 + 163 = 363, less (int)(0.2 x 363) = 72: 291.
        EXPECT_EQ(c->turnToward(0, &left), 0x4000);
        // The velocity comes out as 291 at every freeze level; only the heading step is slowed.
        EXPECT_EQ(c->turnVelocity, 291) << int(k.freeze);
        EXPECT_EQ(c->heading, k.heading) << int(k.freeze);
    }
}

// A floor at 0 over [0, 960) x [0, 960); columns from `wallColumn` on rise 200 units over the
// rows [rowFrom, rowTo).
WorldBuilder wallWorld(int wallColumn, int rowFrom, int rowTo) {
    WorldBuilder b;
    // The 960-unit tile has 240 columns and rows, one sample every 4 units, so column 75 lies at x
    // = 300.
    WorldTile t = flatTile(0, 0, 960, 960, 0);
    for (int r = rowFrom; r < rowTo; ++r)
        for (int col = wallColumn; col < t.columns; ++col) t.at(col, r) = heightSample(200);
    b.addTile(t);
    return b;
}

TEST_F(CreatureTest, SteeringPicksASideAndKeepsItWhileBlocked) {
    loadWorld(wallWorld(75, 0, 240)); // a wall at x = 300 across the whole floor
    Creature* c = creature(v3(200, 480), 0);
    Vec3 out;
    steerAroundObstacles(&out, c, 200, 0, nullptr);
    // All three probes blocked, both sides free, the right probe blocked: go left.
    EXPECT_EQ(c->steerSide, SteerLeft);
    // Steering left gives a vector of length 48 at angle 12000; steering right uses -12000, as
    // checked below.
    EXPECT_NEAR(out.x, cosAngle16(12000) * 48, 1e-3f);
    EXPECT_NEAR(out.y, sinAngle16(12000) * 48, 1e-3f);
    EXPECT_EQ(out.z, 0.0f);

    // A chosen side sticks while a probe is blocked, whatever a fresh choice would be.
    c->steerSide = SteerRight;
    steerAroundObstacles(&out, c, 200, 0, nullptr);
    EXPECT_EQ(c->steerSide, SteerRight);
    EXPECT_NEAR(out.y, sinAngle16(-12000) * 48, 1e-3f);

    // Only the left probe meets the wall's end: still blocked, still right.
    loadWorld(wallWorld(75, 122, 240)); // the wall covers y >= 488
    steerAroundObstacles(&out, c, 200, 0, nullptr);
    EXPECT_EQ(c->steerSide, SteerRight);

    // All three clear: the side is forgotten.
    c->position.y = 300;
    // The creature is relinked after being moved, so grid queries see its new place.
    relinkInGrid(c);
    steerAroundObstacles(&out, c, 200, 0, nullptr);
    EXPECT_EQ(c->steerSide, SteerNone);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST_F(CreatureTest, SteeringTowardTheTargetItselfGivesZero) {
    // Column 200 is x = 800, beyond the probes from x = 200.
    loadWorld(wallWorld(200, 0, 240)); // no wall within reach
    Creature* c = creature(v3(200, 480), 0);
    Creature* target = creature(v3(300, 480), 0);
    Vec3 out{1, 1, 1};
    // The second creature stands on the path at x = 300. Passed as the target, it is not treated
    // as an obstacle.
    steerAroundObstacles(&out, c, 200, 0, target);
    EXPECT_EQ(c->steerSide, SteerNone);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    // Another object in the way is steered around.
    steerAroundObstacles(&out, c, 200, 0, nullptr);
    EXPECT_NE(c->steerSide, SteerNone);
    EXPECT_NE(out.x, 0.0f);
}

TEST_F(CreatureTest, BlinkGoesToAFreeLevelSpotAndFacesThePoint) {
    // A wall 50 ahead along +x; the floor beyond y < 400 drops into a pit.
    WorldBuilder b;
    WorldTile t = flatTile(0, 0, 960, 960, 0);
    for (int r = 0; r < t.rows; ++r)
        for (int col = 0; col < t.columns; ++col) {
            // Column 63 is x = 252, about 50 ahead of the creature. Rows 110 to 130 span y 440 to
            // 520 around it, and rows below 100, y < 400, drop to -100.
            if (col >= 63 && r >= 110 && r < 130) t.at(col, r) = heightSample(200);
            if (r < 100) t.at(col, r) = heightSample(-100, 0);
        }
    b.addTile(t);
    loadWorld(b);
    Creature* c = creature(v3(200, 480), 0);
    const Vec3 face = v3(0, 0);
    // The seed is fixed so the blink's single random draw is known; the last check confirms that
    // exactly one draw is made.
    gameSeed = 0;
    c->teleportAside(&face, 100);
    const float moved = std::hypot(c->position.x - 200, c->position.y - 480);
    EXPECT_NEAR(moved, 100, 0.01f);
    EXPECT_GE(c->position.y, 400) << "never over the pit";
    EXPECT_EQ(c->position.z, 0.0f);
    // The new heading points from the new spot toward the face point at the origin.
    EXPECT_EQ(c->heading, int16_t(atan2Angle16(-c->position.y, -c->position.x)));
    EXPECT_EQ(gameSeed, GameRandom::step(0));
}

TEST_F(CreatureTest, BlinkWithNowhereLevelStaysPut) {
    WorldBuilder b;
    b.addTile(flatTile(0, 0, 960, 960, 100)); // every spot around lies 100 above the creature
    loadWorld(b);
    Creature* c = creature(v3(480, 480, 0), 0x100);
    // With no face point given and no level spot to go to, both the position and the heading stay
    // as they were.
    c->teleportAside(nullptr, 100);
    EXPECT_EQ(c->position.x, 480.0f);
    EXPECT_EQ(c->position.y, 480.0f);
    EXPECT_EQ(c->heading, 0x100);
}

TEST_F(CreatureTest, ADeletedCreatureLeavesNoPoolRecordPointingIntoIt) {
    // The pose buffer and keyframe cache pools are set up fresh so the creature's animation can
    // claim records from them. frameCounter is put back to 0 at the end of the test.
    initAnimationPools();
    frameCounter = 50;
    testsupport::AnmCueDesc desc;
    desc.bones.resize(3);
    desc.bones[1].depth = 1;
    std::vector<uint8_t> clip = testsupport::buildAnmCue(desc);
    fixUpAnimation(clip.data(), clip.size());
    Creature* c = creature(v3(0, 0), 0);
    pushAnimationInstant(c->anim, clip.data(), 0);
    pushAnimation(c->anim, clip.data(), 0.5f, 0, 0);
    advanceAnimations(c->anim, 5, c->position);
    ASSERT_NE(getObjectPose(&c->anim), &identityPose);
    ASSERT_NE(c->anim.channels[0].cache, nullptr);
    // The creature's address range is taken before the delete. Records are only compared against
    // it, never dereferenced.
    const auto* begin = reinterpret_cast<const uint8_t*>(c);
    const auto* end = begin + sizeof(Creature);
    delete c;
    auto inside = [&](const void* p) {
        return static_cast<const uint8_t*>(p) >= begin && static_cast<const uint8_t*>(p) < end;
    };
    // No pose buffer or keyframe cache record may still name an owner inside the freed creature.
    for (const PoseBuffer& p : poseBufferPool) EXPECT_FALSE(inside(p.owner));
    for (const KeyframeCache& k : keyframeCachePool) EXPECT_FALSE(inside(k.owner));
    frameCounter = 0;
}

} // namespace
