// The hero object's update on a builder floor: locomotion, jumps, the damage reaction,
// regeneration, the fall below the level and the cheat.
#include "../creatures/creature_fixture.h"

#include "player/hero_world.h"
#include "player/hero_reactions.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "objects/hit.h"
#include "render/emitter_defs.h"
#include "render/vif_model.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

using testsupport::WorldBuilder;

// The hooks installed in SetUp read these file-scope values instead of capturing anything, so a
// test steers the camera yaw, the kill height and the level flags by assigning them; SetUp puts
// each back, and -1e30 lies far below the floor at height 0.
int16_t testYaw = 0;
float testKillHeight = -1.0e30f;
uint32_t testLevelFlags = 0;

// Gives each test a flat 960 by 960 floor at height 0, hooks driven by the globals above, neutral
// pads, and both player records at 100 of 100 points and 50 of 50 mana.
class HeroTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        WorldBuilder b;
        b.addTile(testsupport::flatTile(0, 0, 960, 960, 0));
        loadWorld(b);
        testYaw = 0;
        testKillHeight = -1.0e30f;
        testLevelFlags = 0;
        // Hooks not set here stay value-initialised; the set in force before is kept in previous
        // so TearDown can put it back.
        HeroWorldHooks h{};
        h.cameraYaw = [] { return testYaw; };
        // The ground axes of a camera looking along (sin yaw, cos yaw).
        h.cameraAxes = [](float f[2], float r[2]) {
            // A yaw of 32768 is half a turn, so 0x4000 gives a = π/2, f = (0, -1) and r = (1, 0);
            // at yaw 0, f = (1, 0) and r = (0, 1).
            const double a = testYaw * (M_PI / 32768.0);
            f[0] = float(std::cos(a));
            f[1] = float(-std::sin(a));
            r[0] = float(std::sin(a));
            r[1] = float(std::cos(a));
        };
        h.killHeight = [] { return testKillHeight; };
        h.levelFlags = [] { return testLevelFlags; };
        previous = setHeroWorldHooks(h);
        resetPadBindings();
        // Pads, the cheat flag, the invulnerability switch and the reaction log are globals that
        // outlive a test, so each starts cleared.
        for (PadState& p : padStates) p = PadState{};
        heroOneShotFlag = 0;
        heroesInvulnerable = 0;
        heroReactionLog = {0, -1, -1, {}};
        // Both records are reset because several tests create a second hero.
        for (int i = 0; i < 2; ++i) {
            PlayerRecord& r = playerRecords[i];
            r = PlayerRecord{};
            r.hitPoints = r.maxHitPoints = 100;
            r.mana = r.maxMana = 50;
            for (ItemRef& e : r.equipment) e = -1;
            r.weaponSets[0] = r.weaponSets[1] = -1;
        }
    }
    void TearDown() override {
        // Hooks are restored before the base fixture tears down, undoing any a test installed
        // through heroWorld().
        setHeroWorldHooks(previous);
        // The developer menu's switch a test turned on would spare the next tests' heroes.
        heroesInvulnerable = 0;
        CreatureTest::TearDown();
    }
    // Creates the hero for record index, by default in the middle of the floor, while keeping the
    // points the fixture or test wrote into both records.
    Player* hero(int index = 0, Vec3 at = v3(480, 480, 0)) {
        // The construction recomputes the record's maxima from its class and level; these
        // tests keep the points they chose.
        float points[2][4];
        for (int i = 0; i < 2; ++i) {
            const PlayerRecord& r = playerRecords[i];
            // The order hitPoints, maxHitPoints, mana, maxMana matches the indices 0 to 3 used
            // when restoring below.
            std::copy_n(std::array{r.hitPoints, r.maxHitPoints, r.mana, r.maxMana}.begin(), 4, points[i]);
        }
        Player* h = createPooledObject<Player>(&at, int16_t(0), index);
        for (int i = 0; i < 2; ++i) {
            PlayerRecord& r = playerRecords[i];
            r.hitPoints = points[i][0];
            r.maxHitPoints = points[i][1];
            r.mana = points[i][2];
            r.maxMana = points[i][3];
        }
        return h;
    }
    // Frames of the hero's update on a pad held this way.
    void run(Player* h, int frames, float x, float y, uint32_t held = 0, uint32_t pressed = 0) {
        for (int f = 0; f < frames; ++f) {
            // The pad follows the hero's player index, so a second hero reads pad 1.
            PadState& p = padStates[h->playerIndex];
            p.leftStickX = x;
            p.leftStickY = y;
            p.held = held;
            p.pressed = f == 0 ? pressed : 0;
            h->update();
            ++gameTick;
        }
    }
    HeroWorldHooks previous{};
};

// The heading of a velocity in degrees.
double degreesOf(float x, float y) { return std::atan2(y, x) * 180.0 / M_PI; }

// Each yaw gets a fresh hero walking 40 frames at full stick up; the expected heading is (sin a,
// cos a), 90 degrees from +x at yaw 0, while -0x8000 and 5000 cover the half turn and an uneven
// angle.
TEST_F(HeroTest, StickAwayFromTheCameraWalksWhereTheCameraLooksAtEveryYaw) {
    for (int16_t yaw : {int16_t(0), int16_t(0x4000), int16_t(-0x8000), int16_t(-0x4000), int16_t(5000)}) {
        testYaw = yaw;
        Player* h = hero();
        run(h, 40, 0.0f, -1.0f);
        const double a = yaw * (M_PI / 32768.0);
        const double want = degreesOf(float(std::sin(a)), float(std::cos(a)));
        double got = degreesOf(h->moveVelocity[0], h->moveVelocity[1]);
        // remainder wraps the difference into -180 to 180, so headings either side of the ±180
        // seam, as at the half turn, compare as close.
        double diff = std::remainder(got - want, 360.0);
        EXPECT_LT(std::fabs(diff), 1.0) << "yaw " << yaw;
        // Full stick is 180 units a second scaled by 0.814, 146.52.
        EXPECT_NEAR(std::hypot(h->moveVelocity[0], h->moveVelocity[1]), 180.0 * 0.814, 0.05);
        // The record's player pointer is cleared before the hero is deleted, so the record does
        // not keep pointing at it.
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(HeroTest, FullStickSpeedAccelerationLimitAndRelease) {
    Player* h = hero();
    run(h, 1, 1.0f, 0.0f);
    // The velocity follows the stick at once; the animation magnitude rises 0.05 a frame.
    EXPECT_NEAR(std::hypot(h->moveVelocity[0], h->moveVelocity[1]), 146.52, 0.05);
    EXPECT_NEAR(h->lastStickMagnitude, 0.05f, 1e-6);
    float last = h->lastStickMagnitude;
    for (int f = 0; f < 20; ++f) {
        run(h, 1, 1.0f, 0.0f);
        EXPECT_LE(h->lastStickMagnitude - last, 0.05f + 1e-6f);
        last = h->lastStickMagnitude;
    }
    // The magnitude climbs 0.05 a frame and stops at 0.814: 16 frames reach 0.80 and the 17th is
    // held to 0.814, well within the 21 run.
    EXPECT_NEAR(h->lastStickMagnitude, 0.814f, 1e-5);
    EXPECT_FLOAT_EQ(h->locomotionBlend, 1.0f);
    const Vec3 before = h->position;
    run(h, 60, 1.0f, 0.0f);
    // Sixty frames cover 146.52 units, so the velocity is in units a second at 60 frames a second.
    EXPECT_NEAR(std::hypot(h->position.x - before.x, h->position.y - before.y), 146.52, 1.0);
    // Released: the blend is gone in ten frames, and the hero stands.
    for (int f = 1; f <= 10; ++f) {
        run(h, 1, 0.0f, 0.0f);
        // From 1.0 the blend stays above zero for nine released frames and reaches zero on the
        // tenth.
        if (f < 10) {
            EXPECT_GT(h->locomotionBlend, 0.0f) << f;
        }
    }
    EXPECT_NEAR(h->locomotionBlend, 0.0f, 1e-6);
    EXPECT_EQ(h->moveVelocity[0], 0.0f);
}

TEST_F(HeroTest, FrozenHeroWalksAtHalfSpeed) {
    Player* h = hero();
    // Thirty frames bring the hero to full speed before the freeze is set.
    run(h, 30, 1.0f, 0.0f);
    h->freezeLevel = 30;
    const Vec3 before = h->position;
    run(h, 1, 1.0f, 0.0f);
    // Half speed over one frame is 146.52 / 60 / 2 ≈ 1.22 units; the carried velocity shows the
    // same halving.
    EXPECT_NEAR(h->position.x - before.x, 146.52 / 60.0 / 2.0, 0.02);
    EXPECT_NEAR(h->carriedVelocity[0], h->moveVelocity[0] / 2.0f, 1e-3);
}

TEST_F(HeroTest, JumpLaunchesLandsAndIsRefusedInANoJumpLevel) {
    Player* h = hero();
    run(h, 5, 0, 0);
    // Five grounded frames put the ground timer at 5.
    ASSERT_EQ(playerRecords[0].groundTimer, 5);
    // resetPadBindings in SetUp fixed the bindings, so this is pad 0's jump button under them.
    const uint32_t jump = padActionMasks[0][ActJump];
    run(h, 1, 0, 0, 0, jump);
    EXPECT_EQ(h->heroState, HeroJump);
    // The shout is logged on the frame after the launch, not on the launch frame.
    run(h, 1, 0, 0);
    EXPECT_EQ(heroReactionLog.event, 12); // the jump shout
    EXPECT_GT(h->position.z, 0.0f);
    float top = 0;
    int frames = 0;
    // The 300-frame cap ends the loop should the hero never land.
    while (h->heroState == HeroJump && frames < 300) {
        run(h, 1, 0, 0);
        top = std::max(top, h->position.z);
        ++frames;
    }
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_GT(top, 20.0f);
    EXPECT_EQ(h->jumpStarted, 0);
    // Landing puts the ground timer back at 5 and clears jumpStarted.
    EXPECT_EQ(playerRecords[0].groundTimer, 5);

    // No jumping: the archer says so, the sorceress keeps quiet.
    testLevelFlags = kLevelNoJumping;
    for (int cls : {0, 1}) {
        playerRecords[0].heroClass = cls;
        // The log is cleared for each class, so count holds only this press's reactions.
        heroReactionLog = {0, -1, -1, {}};
        run(h, 1, 0, 0, 0, jump);
        EXPECT_EQ(h->heroState, HeroReady);
        EXPECT_EQ(heroReactionLog.count, cls == 1 ? 0 : 1);
        if (cls != 1) {
            EXPECT_EQ(heroReactionLog.event, 5);
        }
    }
}

TEST_F(HeroTest, NoJumpInTheAirButStillFourFramesAfterLeavingTheGround) {
    Player* h = hero();
    run(h, 3, 0, 0);
    // With no ground time left and 200 above the floor, the press is refused.
    playerRecords[0].groundTimer = 0;
    h->position.z = 200; // high above the floor
    run(h, 1, 0, 0, 0, padActionMasks[0][ActJump]);
    EXPECT_EQ(h->heroState, HeroReady);
    PlayerRecord& r = playerRecords[0];
    // Five on the timer and a standing start at 200 up: four airborne frames count it down to 1,
    // and a press then still launches.
    r.groundTimer = 5;
    h->position.z = 200;
    h->verticalSpeed = 0;
    for (int f = 1; f <= 4; ++f) run(h, 1, 0, 0);
    EXPECT_EQ(r.groundTimer, 1);
    run(h, 1, 0, 0, 0, padActionMasks[0][ActJump]);
    EXPECT_EQ(h->heroState, HeroJump);
}

TEST_F(HeroTest, AJumpRisesAt360AndCarriesTheHeroAQuarterFaster) {
    Player* h = hero();
    run(h, 30, 1.0f, 0.0f); // at full speed on the ground
    EXPECT_NEAR(std::hypot(h->moveVelocity[0], h->moveVelocity[1]), 146.52, 0.05);
    run(h, 1, 1.0f, 0.0f, 0, padActionMasks[0][ActJump]);
    ASSERT_EQ(h->heroState, HeroJump);
    const float z = h->position.z;
    run(h, 1, 1.0f, 0.0f);
    ASSERT_EQ(h->jumpShouted, 1);
    // 360 up at the launch, less this frame's 13.5 and the object gravity's 9.
    EXPECT_NEAR(h->verticalSpeed, 360.0f - 13.5f - 9.0f, 0.01f);
    EXPECT_GT(h->position.z, z);
    // In the air the ground speed is scaled by 1.25, 146.52 × 1.25 ≈ 183.15.
    EXPECT_NEAR(std::hypot(h->moveVelocity[0], h->moveVelocity[1]), 146.52 * 1.25, 0.05)
        << "183 units a second in the air";
    int frames = 0;
    while (h->heroState == HeroJump && frames < 300) {
        run(h, 1, 1.0f, 0.0f);
        ++frames;
    }
    EXPECT_EQ(h->heroState, HeroReady);
    // One frame after landing the speed is back at the ground value.
    run(h, 1, 1.0f, 0.0f);
    EXPECT_NEAR(std::hypot(h->moveVelocity[0], h->moveVelocity[1]), 146.52, 0.05) << "landed";
}

TEST_F(HeroTest, KnockbackStaggersWithoutDamageAndTheRandomStaggerFollowsTheSeed) {
    Player* h = hero();
    // Without a hit-reaction clip (no hero lump here) the stagger ends in the frame it
    // starts: its shout (reaction 11) and the knockback speed show it.
    h->damageKinds = 0x200000 | 0x1000;
    run(h, 1, 0, 0);
    EXPECT_EQ(heroReactionLog.event, 11);
    // run advances gameTick after the update, so a start one tick back means the stagger began in
    // that update.
    EXPECT_EQ(h->stateStartTick, gameTick - 1);
    EXPECT_FLOAT_EQ(playerRecords[0].hitPoints, 100.0f);
    EXPECT_EQ(h->heroState, HeroReady);

    // Damage: the stagger roll is bits 16-23 of the seed after its step (below 40; the drow
    // below 2); seeds are picked for each outcome.
    for (uint32_t want : {0u, 1u}) {
        for (int cls : {0, 3}) {
            // Searches upward from seed 1 for the first seed whose next step gives a roll on the
            // wanted side of the class's threshold, 2 for class 3 and 40 otherwise.
            uint32_t s = 1;
            for (;; ++s) {
                const uint32_t roll = (GameRandom::step(s) >> 16) & 0xFF;
                if ((roll < (cls == 3 ? 2u : 40u)) == bool(want)) break;
            }
            h->heroState = HeroReady;
            h->knockbackSpeed = 0; // its dust draws from the generator
            playerRecords[0].heroClass = cls;
            playerRecords[0].hitPoints = 100;
            // The seed is set just before the hit so the roll is the one found above.
            gameSeed = s;
            heroReactionLog = {0, -1, -1, {}};
            h->takeDamage(3, nullptr, 0x40);
            run(h, 1, 0, 0);
            EXPECT_EQ(heroReactionLog.event == 11, bool(want)) << "class " << cls << " seed " << s;
            // Three points off 100 leave 97 whether or not the hero staggers.
            EXPECT_FLOAT_EQ(playerRecords[0].hitPoints, 97.0f);
            h->heroState = HeroReady;
            // 0x400000 suppresses it.
            gameSeed = s;
            heroReactionLog = {0, -1, -1, {}};
            h->takeDamage(3, nullptr, 0x400040);
            run(h, 1, 0, 0);
            EXPECT_NE(heroReactionLog.event, 11);
        }
    }
}

TEST_F(HeroTest, DeathMakesTheSurvivorShoutAndLeavesADecalOnFrame90) {
    // Two heroes, so one can die while the other lives to react.
    playerCount = 2;
    Player* a = hero(0, v3(300, 300, 0));
    Player* b = hero(1, v3(600, 600, 0));
    // Static because the hook below is a captureless lambda that cannot see a local; zeroed here
    // since a static keeps its value between runs.
    static int decals = 0;
    decals = 0;
    // The hooks in force are copied and only the decal hook replaced, keeping the camera and
    // kill-height hooks from SetUp.
    HeroWorldHooks h = heroWorld();
    h.addFloorDecal = [](const Vec3&, int16_t, float size) {
        ++decals;
        EXPECT_GE(size, 25.0f);
        EXPECT_LT(size, 35.0f);
    };
    setHeroWorldHooks(h);
    // 150 points against 100 leave the record at 0, not -50.
    a->takeDamage(150, nullptr, 0x40);
    a->update();
    EXPECT_EQ(a->heroState, HeroDead);
    EXPECT_EQ(playerRecords[0].hitPoints, 0.0f);
    EXPECT_TRUE(a->flags & NotAlive);
    EXPECT_EQ(heroReactionLog.player, 1);
    EXPECT_EQ(heroReactionLog.event, 2);
    const int start = a->stateStartTick;
    // Here the tick advances before each update; the count stays 0 until 90 ticks have passed
    // since the death and then stays 1, so the decal is laid once.
    for (int f = 1; f <= 95; ++f) {
        ++gameTick;
        a->update();
        b->update();
        EXPECT_EQ(decals, gameTick - start >= 90 ? 1 : 0) << f;
    }
    // No regeneration for the dead.
    EXPECT_EQ(playerRecords[0].hitPoints, 0.0f);
}

TEST_F(HeroTest, BelowTheKillHeightTheHeroDiesThatFrameUnlessInvulnerable) {
    for (int invulnerable : {0, 1}) {
        heroesInvulnerable = invulnerable;
        Player* h = hero();
        // Restores the points the previous iteration's death took from the record.
        playerRecords[0].hitPoints = 100;
        // The hero stands on the floor at 0, below this kill height of 10.
        testKillHeight = 10.0f;
        run(h, 1, 0, 0);
        if (invulnerable) {
            EXPECT_EQ(h->heroState, HeroReady);
            EXPECT_FLOAT_EQ(playerRecords[0].hitPoints, 100.0f);
            EXPECT_FALSE(h->flags & Hidden);
        } else {
            EXPECT_EQ(h->heroState, HeroDead);
            EXPECT_TRUE(h->flags & Hidden);
        }
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(HeroTest, RegenerationIsPointSixPercentASecondPlusTheModifier) {
    // Sixty frames are one second at 100 maximum points, so 0.6 percent is 0.6 points; each
    // modifier point scales it by one percent, 2 giving 0.612 and -1 giving 0.594.
    struct { int con; float want; } cases[] = {{0, 0.6f}, {2, 0.612f}, {-1, 0.594f}};
    for (auto c : cases) {
        Player* h = hero();
        h->abilityModifiers[AbilityCON] = int8_t(c.con);
        playerRecords[0].hitPoints = 50;
        run(h, 60, 0, 0);
        EXPECT_NEAR(playerRecords[0].hitPoints - 50.0f, c.want, 1e-3) << c.con;
        playerRecords[0].player = nullptr;
        delete h;
    }
    // A healing potion goes on at full health, holding the maximum.
    Player* h = hero();
    PlayerRecord& r = playerRecords[0];
    r.hitPoints = 100;
    // At 0.075 a frame, 60 frames would add 4.5 points; the points stay at 100 while healTime
    // still falls by one second.
    r.healTime = 2.0f;
    r.healPerFrame = 0.075f;
    run(h, 60, 0, 0);
    EXPECT_FLOAT_EQ(r.hitPoints, 100.0f);
    EXPECT_NEAR(r.healTime, 1.0f, 1e-3);
}

TEST_F(HeroTest, HugeOrNonFiniteRecordHitPointsStayCleanInTheUpdate) {
    // The object's 16-bit points saturate (UBSan reports an out-of-range conversion); NaN
    // counts as none.
    struct Case {
        float record;
        int16_t object;
    };
    // 75.6 becomes 75, so values in range truncate toward zero.
    const Case cases[] = {{1.0e9f, 32767}, {-1.0e9f, -32768}, {std::nanf(""), 0}, {75.6f, 75}};
    Player* h = hero();
    for (const Case& c : cases) {
        playerRecords[0].hitPoints = c.record;
        playerRecords[0].maxHitPoints = 100;
        // One update per case, with the tick advanced as run does.
        h->update();
        ++gameTick;
        EXPECT_EQ(h->hitPoints, c.object) << c.record;
    }
}

TEST_F(HeroTest, CheatWorksOnceOnExactlyItsButtonsForBothHeroes) {
    playerCount = 2;
    Player* a = hero(0);
    // This hero is not driven; it lets the cheat's effect on record 1 be checked.
    hero(1, v3(600, 600, 0));
    playerRecords[1].heroClass = 3;
    // A single extra button, 0x100, beside the combination is enough to refuse the cheat.
    run(a, 1, 0, 0, kHeroCheatButtons | 0x100);
    EXPECT_EQ(heroOneShotFlag, 0);
    run(a, 1, 0, 0, kHeroCheatButtons);
    EXPECT_EQ(heroOneShotFlag, 1);
    // Both records get 124 gold and record 0 reaches level 7 with 150 maximum points, while record
    // 1, of class 3, stays at level 0.
    EXPECT_EQ(playerRecords[0].gold, 124);
    EXPECT_EQ(playerRecords[1].gold, 124);
    EXPECT_EQ(playerRecords[0].level, 7);
    EXPECT_EQ(playerRecords[1].level, 0); // the drow keeps its level
    EXPECT_FLOAT_EQ(playerRecords[0].maxHitPoints, 150.0f);
    EXPECT_EQ(heroReactionLog.event, 7);
    // With heroOneShotFlag still set, the gold stays 5, so the cheat works once until SetUp clears
    // the flag.
    playerRecords[0].gold = 5;
    run(a, 1, 0, 0, kHeroCheatButtons);
    EXPECT_EQ(playerRecords[0].gold, 5);
}

} // namespace

namespace {

// Adds a hero body model with one cube part and points of sizes 40, 30000 and 20, placed in an
// asset table whose other rows are empty, plus a particle store for the effects the tests count.
class HeroEffectsTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        bodyModel = testsupport::VifBuilder()
                        .cubePart(-8, 8)
                        .point({{0, 0, 160}, 0, 40})
                        .point({{64, 0, 320}, 0, 30000}) // a damaged, huge point
                        .point({{-64, 0, 480}, 0, 20})
                        .build();
        // The model bytes are fixed up once here and released in TearDown, after the particle
        // store is destroyed.
        fixUpModel(bodyModel.data(), int32_t(bodyModel.size()));
        for (AssetTableRow& row : rows) row = AssetTableRow{nullptr, {nullptr}};
        rows[kHeroModelRow].data = bodyModel.data();
        particles = std::make_unique<testsupport::ParticleStore>();
    }
    void TearDown() override {
        particles.reset();
        releaseModel(bodyModel.data(), int32_t(bodyModel.size()));
        HeroTest::TearDown();
    }
    std::unique_ptr<testsupport::ParticleStore> particles;
    std::vector<uint8_t> bodyModel;
    AssetTableRow rows[70]{};
};

TEST_F(HeroEffectsTest, HealShimmerHidesTheHeroUntilItsFiftyEighthUpdateAndCapsItsParticles) {
    Player* h = hero();
    h->assets = rows;
    // playHealEffect returns the number of particles it made.
    const int made = h->playHealEffect();
    // Sizes are 256 times the stored ones and each particle costs 8.09e10 of the cubed sum:
    // 14 for the first point, 2 for the last; the huge one would ask for billions and is
    // held to 64.
    EXPECT_EQ(made, 14 + 64 + 2);
    // Worked: 40 × 256 = 10240, cubed about 1.074e12, over 8.09e10 about 13.3, giving 14; 20 × 256
    // = 5120 gives about 1.66 and 2, so any fraction adds a particle. The grace starts at 77 and
    // reads 19 after 58 updates, one less per update.
    EXPECT_EQ(h->spawnGrace, 77);
    for (int k = 1; k <= 58; ++k) {
        EXPECT_TRUE(h->flags & Hidden) << k;
        h->update();
        ++gameTick;
    }
    EXPECT_FALSE(h->flags & Hidden);
    EXPECT_EQ(h->spawnGrace, 19);
}

TEST_F(HeroEffectsTest, AJumpLandingInWaterSplashesAndWalkingInDoesNot) {
    // Water 30 deep over x and y 400..560 on the floor.
    WorldBuilder b;
    b.addTile(testsupport::flatTile(0, 0, 960, 960, 0));
    testsupport::WorldObjectDesc water;
    water.kind = testsupport::WorldObjectDesc::Water;
    water.boxMin[0] = water.boxMin[1] = 400, water.boxMin[2] = 0;
    water.boxMax[0] = water.boxMax[1] = 560, water.boxMax[2] = 30;
    b.addObject(water);
    // This world replaces the SetUp floor, adding the water box around the hero's spot at 480,
    // 480.
    loadWorld(b);
    for (const bool jumping : {true, false}) {
        SCOPED_TRACE(jumping);
        Player* h = hero(0, v3(480, 480, 0));
        // wading is cleared so the move has to find the water anew.
        h->wading = 0;
        h->jumpStarted = jumping;
        // Rounds gameTick up to a multiple of four, 5 becoming 8 and 8 staying 8, so this move's
        // probe runs.
        gameTick = (gameTick + 3) & ~3; // the hero probes for water every fourth frame
        const size_t before = testsupport::liveRecordsOf(heroWaterSplashEmitter).size();
        h->move(MoveWalk, neutralPad);
        EXPECT_EQ(h->wading, 1);
        // A jump landing makes 407 splash records; walking in makes none, though wading is set in
        // both cases.
        EXPECT_EQ(testsupport::liveRecordsOf(heroWaterSplashEmitter).size() - before, jumping ? 407u : 0u);
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(HeroEffectsTest, BlockedFrontalHitsSparkAndHalveOrVanish) {
    Player* h = hero();
    // The state is set directly; at facing 0 the front is +x, so x = 560 is ahead and x = 400
    // behind.
    h->heroState = HeroBlock;
    const Vec3 front = v3(560, 480), behind = v3(400, 480);
    LoggedObject* ahead = createPooledObject<LoggedObject>(front, nullptr, "a");
    LoggedObject* back = createPooledObject<LoggedObject>(behind, nullptr, "b");
    // Each hit is 11 points; booked is what the hero records and sparks the block sparks added,
    // half of 11 toward zero being 5.
    struct Case {
        GameObject* attacker;
        uint32_t kinds;
        int16_t booked;
        int sparks;
    } cases[] = {
        {ahead, 0x1, 0, 50},        // blocked whole
        {ahead, 0x80001, 5, 50},    // half, toward zero
        {ahead, 0x41, 11, 0},       // 0x40 cannot be blocked
        {back, 0x1, 11, 0},         // from behind
        {nullptr, 0x1, 11, 0},      // no attacker (a cloud)
    };
    for (const Case& c : cases) {
        // Both measures are taken per case, so cases do not add up.
        h->damageTaken = 0;
        const int before = blockSparkEmitter.liveCount;
        h->takeDamage(11, c.attacker, c.kinds);
        EXPECT_EQ(h->damageTaken, c.booked) << std::hex << c.kinds;
        EXPECT_EQ(blockSparkEmitter.liveCount - before, c.sparks) << std::hex << c.kinds;
    }
}

TEST_F(HeroEffectsTest, ScriptedIdleAndWalk) {
    Player* h = hero();
    // Scripted state 1 moves at 80 and 0 is idle; an unknown value such as 7 leaves the state as
    // it was.
    h->setState(1);
    EXPECT_EQ(h->heroState, 1);
    EXPECT_EQ(h->moveSpeed, 80.0f);
    h->setState(0);
    EXPECT_EQ(h->heroState, 0);
    h->setState(7);
    EXPECT_EQ(h->heroState, 0);
}

} // namespace

namespace {

// A view whose left edge is the plane x = 400 and whose bottom edge is y = 400 (normals point
// inward, into the view).
bool twoEdges(const Vec3&, Vec3 n[4], Vec3 p[4]) {
    // The planes at 5000 lie far past the 960-unit floor, so only the left and bottom edges can
    // stop the hero.
    n[0] = {1, 0, 0};
    p[0] = {400, 0, 0};
    n[1] = {0, 1, 0};
    p[1] = {0, 400, 0};
    n[2] = {-1, 0, 0};
    p[2] = {5000, 0, 0};
    n[3] = {0, -1, 0};
    p[3] = {0, 5000, 0};
    return true;
}

class ViewRuleTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        // Keeps HeroTest's hooks and replaces only the view planes.
        HeroWorldHooks h = heroWorld();
        h.viewPlanes = twoEdges;
        setHeroWorldHooks(h);
    }
};

TEST_F(ViewRuleTest, AtTheEdgeTheHeroCannotLeaveSlidesAlongItAndStopsInACorner) {
    struct Case {
        const char* what;
        Vec3 at;
        float sx, sy; // stick (up walks +y, left walks -x at this camera)
        float minDx, maxDx, minDy, maxDy;
    } cases[] = {
        {"out past the left edge", {399, 600, 0}, -1, 0, 0, 1, -0.1f, 0.1f},
        {"along the edge: slides", {399, 600, 0}, 0, -1, 0, 1, 2.0f, 2.5f},
        {"in the corner: cancelled", {399, 399, 0}, -1, 1, 0, 0, 0, 0},
        {"inside: free", {600, 600, 0}, -1, 0, -2.5f, -2.0f, -0.1f, 0.1f},
    };
    // Full speed is 146.52 / 60 ≈ 2.44 units a frame, inside the ±2.0 to 2.5 bounds; just past the
    // left edge the hero cannot go further out, at most one unit back in, and in the corner both
    // components are cancelled.
    for (const Case& c : cases) {
        Player* h = hero(0, c.at);
        run(h, 20, c.sx, c.sy); // turned toward the stick and at full speed
        const Vec3 before = h->position;
        run(h, 1, c.sx, c.sy);
        const float dx = h->position.x - before.x, dy = h->position.y - before.y;
        EXPECT_GE(dx, c.minDx) << c.what;
        EXPECT_LE(dx, c.maxDx) << c.what;
        EXPECT_GE(dy, c.minDy) << c.what;
        EXPECT_LE(dy, c.maxDy) << c.what;
        playerRecords[0].player = nullptr;
        delete h;
    }
}

} // namespace

namespace {

TEST_F(HeroTest, ARushEndsAfterFortyFiveFramesOrBumpsIntoAWall) {
    Player* h = hero();
    run(h, 3, 0, 0); // on the ground
    h->heroState = HeroRush;
    // The start tick is set so the rush's length counts from here.
    h->stateStartTick = gameTick;
    int frames = 0;
    // gameTick advances before each move, so the 46th call sees 46 ticks since the start and is
    // the one that ends the rush.
    while (h->heroState == HeroRush && frames < 100) {
        ++gameTick;
        h->move(MoveRush, neutralPad);
        ++frames;
    }
    EXPECT_EQ(frames, 46);
    EXPECT_EQ(h->heroState, HeroReady);
    playerRecords[0].player = nullptr;
    delete h;

    // A wall rising 200 units from x = 600 on.
    testsupport::WorldBuilder b;
    // Column 150 is x = 600, four units a column; every row from there on gets height 200.
    testsupport::WorldTile t = testsupport::flatTile(0, 0, 960, 960, 0);
    for (int r = 0; r < t.rows; ++r)
        for (int col = 150; col < t.columns; ++col) t.at(col, r) = testsupport::heightSample(200);
    b.addTile(t);
    loadWorld(b);
    // The hero starts 40 units short of the wall.
    h = hero(0, v3(560, 480, 0));
    run(h, 3, 0, 0);
    h->heroState = HeroRush;
    h->stateStartTick = gameTick;
    frames = 0;
    while (h->heroState == HeroRush && frames < 40) {
        ++gameTick;
        h->move(MoveRush, neutralPad);
        ++frames;
    }
    // The wall ends the rush in under 20 frames with a stagger, 2 points booked and 0x1000 set.
    EXPECT_EQ(h->heroState, HeroStagger);
    EXPECT_LT(frames, 20);
    EXPECT_EQ(h->damageTaken, 2);
    EXPECT_TRUE(h->damageKinds & 0x1000);
}

} // namespace

namespace {

// One resolveHit call as the hook saw it.
struct Struck {
    GameObject* target;
    int minDamage, maxDamage, attack;
    uint32_t hitFlags;
};
// File-scope so the captureless hook lambda can append to it.
std::vector<Struck> struck;

TEST_F(HeroTest, ARushStrikesAnObjectOncePerRushAndOnlyBumpsAHero) {
    struck.clear();
    // The hook records each call and returns 1; the hook it replaces is restored at the end.
    const ResolveHitHook old = setResolveHitHook(
        [](GameObject* t, GameObject*, int mn, int mx, int at, int, uint32_t, uint32_t f) {
            struck.push_back({t, mn, mx, at, f});
            return 1;
        });
    playerCount = 2;
    Player* h = hero(0);
    Player* other = hero(1, v3(600, 600, 0));
    LoggedObject* crate = createPooledObject<LoggedObject>(v3(500, 480), nullptr, "crate");
    // Placed 61 units above the crate's spot.
    LoggedObject* high = createPooledObject<LoggedObject>(v3(500, 480, 61), nullptr, "high");
    h->touch(crate); // not rushing: nothing
    EXPECT_TRUE(struck.empty());
    h->heroState = HeroRush;
    h->touch(high);  // 61 above: nothing
    h->touch(crate);
    h->touch(crate); // once per rush
    // Of the four touches, only the first crate touch during the rush reached the hook.
    ASSERT_EQ(struck.size(), 1u);
    EXPECT_EQ(struck[0].target, crate);
    EXPECT_EQ(struck[0].minDamage, 8); // no bull-rush feat: level 0
    EXPECT_EQ(struck[0].maxDamage, 16);
    EXPECT_EQ(struck[0].attack, 100000);
    EXPECT_EQ(struck[0].hitFlags, 0x32040u);
    // Touching another hero calls no hit resolution and sets 0x1000 in its damage kinds instead.
    h->touch(other);
    EXPECT_EQ(struck.size(), 1u);
    EXPECT_TRUE(other->damageKinds & 0x1000);
    setResolveHitHook(old);
}

} // namespace
