// The watcher turret: waking, scanning, the sight test (field of view, walls), tracking and
// shooting, closing, signals and its saved state; and its ball: the killing touch, the life,
// the pulsing glow and the shot cue.
#include "toolkit_fixture.h"

#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "creatures/spell_bolts.h"
#include "creatures/watcher.h"
#include "engine/engine_hooks.h"
#include "engine/math/angle16.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "tests/render/drawn_model.h"
#include "tests/support/trap_lumps.h"

#include <cmath>
#include <set>

namespace {

using testsupport::kWatcherMuzzleAhead;
using testsupport::kWatcherMuzzleRise;

// These frame counts are written into the watcher lump's opening and closing clips, and the frame
// counts in the tests are taken from them.
constexpr int kOpenFrames = 30;
constexpr int kCloseFrames = 24;

// A creature that keeps the hits it was given.
class Victim : public NamedCreature {
public:
    using NamedCreature::NamedCreature;
    // Records the hit, then passes it on to the base class, so hit points and damage still change.
    void takeDamage(int amount, GameObject* by, uint32_t kinds) override {
        hits.push_back({amount, by, kinds});
        NamedCreature::takeDamage(amount, by, kinds);
    }
    struct Hit {
        int amount;
        GameObject* attacker;
        uint32_t kinds;
    };
    std::vector<Hit> hits;
};

class WatcherTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        installModelHooks();
        installAnimationClipHooks();
        // Writes a default lump; writeWatcherLump always sets the open and close frames to the
        // fixture's counts.
        writeWatcherLump({});
        glowSpriteCount = 0;
    }
    void TearDown() override {
        glowSpriteCount = 0;
        ToolkitTest::TearDown();
        // The engine hooks are reset only after the base teardown has run.
        resetEngineHooks();
    }
    void writeWatcherLump(testsupport::WatcherLumpDesc desc) {
        desc.openFrames = kOpenFrames;
        desc.closeFrames = kCloseFrames;
        testsupport::LumpBuilder lump;
        testsupport::addWatcherEntries(lump, desc);
        writeLump("watcher.lmp", lump);
    }
    Watcher* watcher(const Vec3& at, int16_t heading, ObjectParams params = nullptr) {
        // Builds through the level's class table, as a placed object would be, and gives null when
        // the row is missing or builds something other than a Watcher.
        ObjectConstructor c = levelObjectClasses().find("Watcher");
        return c ? dynamic_cast<Watcher*>(c(at, heading, params)) : nullptr;
    }
    Player* target(int index, const Vec3& at) {
        Player* p = hero(index, at);
        // Held mode keeps the hero still, so the watcher's line of sight stays on a fixed point.
        if (p) p->mode = kCreatureModeHeld; // stands still for the test
        return p;
    }
    static const uint8_t* clip(const char* name) { return requireLumpEntry("watcher.lmp", name); }
    // Gives the clip of the last, topmost channel, or null when no channels are set.
    static const uint8_t* topClip(const Watcher& w) {
        return w.animation.count ? w.animation.channels[w.animation.count - 1].clip : nullptr;
    }
    // Runs frames and gives the tick of every ball made during each (the balls are deleted).
    std::vector<int32_t> ballTicks(int frames) {
        // Each entry is the tick at the start of a frame that left a ball. The balls are deleted
        // at once so that each one is counted only once.
        std::vector<int32_t> ticks;
        for (int i = 0; i < frames; ++i) {
            const int32_t tick = gameTick;
            runFrames(1);
            for (WatcherBall* b : objectsOf<WatcherBall>()) {
                ticks.push_back(tick);
                delete b;
            }
        }
        return ticks;
    }
    // Runs until the watcher is scanning (its opening has ended).
    void openUp(Watcher* w) {
        // Allows two frames more than the opening needs, then requires the watcher to be scanning.
        for (int i = 0; i < kOpenFrames + 2 && w->state == WatcherWaking; ++i) runFrames(1);
        ASSERT_EQ(w->state, WatcherScanning);
    }
};

// Parameter lists end with a null pointer.
const char* const kStartOn[] = {"startOn=1", nullptr};
const char* const kStartOnNoSpin[] = {"startOn=1", "noSpin=1", nullptr};

TEST_F(WatcherTest, ItsRowBuildsASolidDrawnEyeThatWaitsForItsSignalUnlessStartedOn) {
    Watcher* w = watcher({10, 20, 30}, 1234);
    ASSERT_NE(w, nullptr);
    // A watcher placed plainly has no flags, a radius of 24, an eye 6 up, is asleep and off the
    // update list, and shows the off clip at its last frame.
    EXPECT_EQ(w->flags, 0u);
    EXPECT_EQ(w->radius, 24.0f);
    EXPECT_EQ(w->heading, 1234);
    EXPECT_EQ(w->eyePoint.z, 6.0f);
    EXPECT_EQ(w->state, WatcherAsleep);
    EXPECT_EQ(w->schedule, nullptr);
    EXPECT_EQ(topClip(*w), clip("watcher_off.anm"));
    EXPECT_EQ(w->animation.channels[0].time, float(kCloseFrames)) << "shown closed";
    runFrames(200);
    EXPECT_EQ(w->heading, 1234) << "never updated";
    EXPECT_EQ(w->state, WatcherAsleep);

    Watcher* on = watcher({0, 0, 0}, 0, kStartOn);
    EXPECT_NE(on->schedule, nullptr);
    EXPECT_EQ(on->state, WatcherWaking);
    EXPECT_EQ(topClip(*on), clip("watcher_on.anm"));
}

TEST_F(WatcherTest, ItScansOnceItsOpeningEndsSpeedingUpTo13260) {
    Watcher* w = watcher({0, 0, 0}, 0);
    // trigger(1) wakes it. It stays still for kOpenFrames − 1 frames and starts scanning on the
    // kOpenFrames-th.
    w->trigger(1);
    EXPECT_EQ(w->state, WatcherWaking);
    EXPECT_EQ(w->turnSpeed, 0.0f);
    runFrames(kOpenFrames - 1);
    EXPECT_EQ(w->state, WatcherWaking);
    EXPECT_EQ(w->heading, 0) << "still while opening";
    runFrames(1);
    EXPECT_EQ(w->state, WatcherScanning);
    EXPECT_EQ(topClip(*w), clip("watcher_base.anm"));
    runFrames(38);
    // The turn speed rises by 340 a frame: 12920 after 38 frames, and 39 × 340 = 13260, the cap,
    // on the next frame.
    EXPECT_EQ(w->turnSpeed, 38 * 340.0f);
    runFrames(1);
    EXPECT_EQ(w->turnSpeed, 13260.0f);
    const int16_t before = w->heading;
    runFrames(10);
    EXPECT_EQ(w->turnSpeed, 13260.0f) << "no faster";
    // At 13260 the heading gains 221 a frame, so 10 frames give 2210.
    EXPECT_EQ(int16_t(w->heading - before), 10 * 221) << "13260 / 60 a frame";
}

TEST_F(WatcherTest, ItNoticesAHeroWithinItsFieldOfViewWithAClearLine) {
    // A floor at 0; with `wall`, a wall 200 high over x 300..320 across the floor.
    auto world = [](bool wall) {
        testsupport::WorldBuilder b;
        // The wall covers sample columns 75 to 79, which is x 300 to 320, so each column is 4
        // units wide. It lies between the watcher at x 200 and the hero at x 500.
        testsupport::WorldTile t = testsupport::flatTile(0, 0, 960, 960, 0);
        if (wall)
            for (int r = 0; r < t.rows; ++r)
                for (int c = 75; c < 80; ++c) t.at(c, r) = testsupport::heightSample(200);
        b.addTile(t);
        return b;
    };
    const struct {
        int angle; // of the hero off the heading
        bool wall;
        bool seen;
    } cases[] = {{4999, false, true}, {-4999, false, true}, {5000, false, false},
                 {-5000, false, false}, {32767, false, false}, {0, true, false}, {0, false, true}};
    for (const auto& c : cases) {
        loadWorld(world(c.wall));
        Watcher* w = watcher({200, 480, 0}, int16_t(-c.angle), kStartOnNoSpin);
        target(0, {500, 480, 0});
        openUp(w);
        runFrames(1);
        EXPECT_EQ(w->state, c.seen ? WatcherTracking : WatcherScanning) << c.angle << " " << c.wall;
        destroyAllObjects();
        // The hero went with destroyAllObjects, so its record is cleared before the next case.
        playerRecords[0].player = nullptr;
    }
}

TEST_F(WatcherTest, ItShootsOnlyWithin2000OneBallPer15Frames) {
    const struct {
        int angle;
        int heroes;
        std::vector<int32_t> shots; // ticks after the first tracking update
    } cases[] = {{3000, 1, {}}, {-2000, 1, {}}, {1999, 1, {0, 15, 30, 45}}, {0, 2, {0, 15, 30, 45}}};
    for (const auto& c : cases) {
        Watcher* w = watcher({0, 0, 0}, int16_t(-c.angle), kStartOnNoSpin);
        target(0, {300, 0, 24});
        if (c.heroes == 2) target(1, {300, 40, 24});
        openUp(w);
        // The frame after openUp sees the hero while scanning, and tracking starts on the frame
        // after that.
        const int32_t first = gameTick + 1; // scanning sees the hero, tracking starts after
        std::vector<int32_t> ticks = ballTicks(47);
        for (int32_t& t : ticks) t -= first;
        EXPECT_EQ(ticks, c.shots) << c.angle;
        EXPECT_EQ(w->state, WatcherTracking);
        // The turn speed is 10 times the angle off, though noSpin leaves the heading unchanged.
        EXPECT_EQ(w->turnSpeed, 10.0f * c.angle) << "it would turn towards the hero";
        EXPECT_EQ(w->heading, int16_t(-c.angle)) << "noSpin keeps its heading";
        destroyAllObjects();
        playerRecords[0].player = playerRecords[1].player = nullptr;
    }
}

TEST_F(WatcherTest, ItTurnsTowardsATrackedHeroAndScansAgain121FramesAfterTheLastSighting) {
    Watcher* w = watcher({0, 0, 0}, -3000, kStartOn);
    Player* p = target(0, {300, 0, 24});
    openUp(w);
    // Scanning turns it on; the next sighting tracks the hero, turning 10 x the angle.
    for (int i = 0; i < 5 && w->state == WatcherScanning; ++i) runFrames(1);
    ASSERT_EQ(w->state, WatcherTracking);
    runFrames(60);
    EXPECT_LT(std::abs(int(w->heading)), 60) << "facing the hero";
    EXPECT_GE(objectsOf<WatcherBall>().size(), 1u);
    for (WatcherBall* b : objectsOf<WatcherBall>()) delete b;

    // Moved behind the watcher and relinked, so it can no longer be seen.
    p->position.x = -300; // behind it
    relinkInGrid(p);
    // It is still tracking after 119 frames without a sighting and scans again on the next frame.
    // Meanwhile the turn speed decays to below 1.
    runFrames(119);
    EXPECT_EQ(w->state, WatcherTracking);
    EXPECT_LT(std::fabs(w->turnSpeed), 1.0f) << "slowing by 0.9 a frame";
    runFrames(1);
    EXPECT_EQ(w->state, WatcherScanning);
}

TEST_F(WatcherTest, AnOffSignalClosesItAndItLeavesTheListWhenTheClipEnds) {
    Watcher* w = watcher({0, 0, 0}, 0, kStartOn);
    openUp(w);
    runFrames(50);
    const float speed = w->turnSpeed;
    // Turning it off drops it to asleep at once. It keeps its schedule while the closing clip
    // plays and leaves the list on the kCloseFrames-th frame.
    w->trigger(0);
    EXPECT_EQ(w->state, WatcherAsleep);
    EXPECT_EQ(topClip(*w), clip("watcher_off.anm"));
    runFrames(kCloseFrames - 1);
    EXPECT_NE(w->schedule, nullptr);
    runFrames(1);
    EXPECT_EQ(w->schedule, nullptr) << "out of the update list once closed";
    // The turn speed keeps decaying by 0.9 a frame while it closes, then freezes with the heading.
    EXPECT_NEAR(w->turnSpeed, speed * std::pow(0.9f, float(kCloseFrames)), 1.0f);
    const int16_t heading = w->heading;
    runFrames(30);
    EXPECT_EQ(w->heading, heading);
}

TEST_F(WatcherTest, OffToASleepingOrOnToAnAwakeWatcherChangesNothing) {
    Watcher* asleep = watcher({0, 0, 0}, 0);
    // An off signal to a sleeping watcher adds no clip channel and does not schedule it.
    asleep->trigger(0);
    EXPECT_EQ(asleep->state, WatcherAsleep);
    EXPECT_EQ(asleep->animation.count, 1);
    runFrames(2);
    EXPECT_EQ(asleep->schedule, nullptr);
    EXPECT_EQ(asleep->heading, 0);

    Watcher* awake = watcher({500, 0, 0}, 0, kStartOn);
    openUp(awake);
    const int count = awake->animation.count;
    // An on signal to a scanning watcher adds no opening clip and leaves it scanning.
    awake->trigger(1);
    EXPECT_EQ(awake->state, WatcherScanning);
    EXPECT_EQ(awake->animation.count, count);
    EXPECT_EQ(topClip(*awake), clip("watcher_base.anm"));
}

TEST_F(WatcherTest, ASavedAwakeStateWakesFromTheStartOfItsOpening) {
    Watcher* w = watcher({0, 0, 0}, 0, kStartOn);
    openUp(w);
    runFrames(3);
    uint8_t record[4] = {};
    // The state is saved as 4 bytes, with the state itself in the first byte.
    ASSERT_EQ(w->saveState(record), 4);
    EXPECT_EQ(record[0], WatcherScanning);

    const struct {
        std::vector<uint8_t> bytes;
        int read;
        int32_t state;
    } cases[] = {{{3, 0, 0, 0}, 4, WatcherWaking},   {{2, 0, 0, 0}, 4, WatcherWaking},
                 {{0, 0, 0, 0}, 4, WatcherAsleep},   {{0, 0, 0, 0x80}, 4, WatcherWaking},
                 {{3, 0, 0}, 0, WatcherAsleep},      {{}, 0, WatcherAsleep}};
    for (const auto& c : cases) {
        Watcher* again = watcher({0, 0, 0}, 0);
        EXPECT_EQ(again->restoreState(c.bytes.data(), c.bytes.size()), c.read);
        EXPECT_EQ(again->state, c.state);
        // A restored waking watcher starts its opening clip from time 0.
        if (c.state == WatcherWaking) {
            EXPECT_EQ(topClip(*again), clip("watcher_on.anm"));
            EXPECT_EQ(again->animation.channels[again->animation.count - 1].time, 0.0f);
        }
        delete again;
    }
}

// The ball made by the last update, checked against where it starts: attachment 0 of the
// stand, or without one the eye point, and 24 above it.
void checkShot(Watcher* w, bool muzzle) {
    // Heading 16384 faces +y, so the ball flies at 700 along y. Its z, written as 40 − 24 + rise +
    // 24, comes to the watcher's 40 plus the muzzle rise, or 40 with no muzzle.
    std::vector<WatcherBall*> balls = objectsOf<WatcherBall>();
    ASSERT_EQ(balls.size(), 1u) << muzzle;
    WatcherBall* b = balls[0];
    EXPECT_EQ(b->shooter.get(), w);
    EXPECT_EQ(b->flags, uint32_t(kMissileFlags));
    EXPECT_EQ(b->radius, 12.0f);
    EXPECT_NEAR(b->velocity.x, 0.0f, 0.01f);
    EXPECT_NEAR(b->velocity.y, 700.0f, 0.01f);
    EXPECT_EQ(b->velocity.z, 0.0f);
    EXPECT_NEAR(b->position.x, 0.0f, 0.01f);
    EXPECT_NEAR(b->position.y, muzzle ? kWatcherMuzzleAhead : 0.0f, 0.01f) << muzzle;
    EXPECT_NEAR(b->position.z, 40.0f - 24.0f + (muzzle ? kWatcherMuzzleRise : 0.0f) + 24.0f, 0.01f) << muzzle;
}

TEST_F(WatcherTest, ItShootsFromItsMuzzle) {
    Watcher* w = watcher({0, 0, 40}, 16384, kStartOnNoSpin);
    target(0, {0, 300, 40});
    openUp(w);
    // Over two frames, scanning sees the hero straight ahead and tracking then fires.
    runFrames(2);
    checkShot(w, true);
}

TEST_F(WatcherTest, AStandWithoutAMuzzleShootsFromTheEye) {
    testsupport::WatcherLumpDesc desc;
    desc.muzzle = false;
    writeWatcherLump(desc);
    Watcher* w = watcher({0, 0, 40}, 16384, kStartOnNoSpin);
    target(0, {0, 300, 40});
    openUp(w);
    int16_t a = 0;
    Vec3 muzzle{};
    // Without a muzzle attachment, the muzzle point that sees gives is at the eye's height.
    ASSERT_TRUE(w->sees(0, &a, &muzzle));
    EXPECT_EQ(muzzle.z, w->eyePoint.z);
    runFrames(2);
    checkShot(w, false);
}

TEST_F(WatcherTest, ABallPlaysAShotCueOfTheWatcherOnItself) {
    Watcher* w = watcher({0, 0, 0}, 0, kStartOnNoSpin);
    target(0, {300, 0, 24});
    openUp(w);
    runFrames(2);
    ASSERT_EQ(objectsOf<WatcherBall>().size(), 1u);
    WatcherBall* b = objectsOf<WatcherBall>()[0];
    int cues = 0;
    // Counts the effect slots whose first clip is one of the four shot cues. There must be exactly
    // one, and it must be tied to the ball.
    for (EffectSlot& s : effectSlots) {
        if (s.stack.count == 0) continue;
        for (int v = 1; v <= 4; ++v) {
            const std::string name = "watch_watcher_shoot" + std::to_string(v) + ".anm";
            if (s.stack.channels[0].clip == clip(name.c_str())) {
                ++cues;
                EXPECT_EQ(s.objectLink.get(), b);
            }
        }
    }
    EXPECT_EQ(cues, 1);
}

TEST_F(WatcherTest, ABallKillsTheCreatureOrHeroItTouchesAndGoes) {
    const Vec3 v{700, 0, 0};
    const Vec3 at{0, 0, 0}, there{100, 0, 0};
    Victim* monster = createPooledObject<Victim>(&there, int16_t(0), "Gnoll");
    // The ball moves at 700 toward x = 100, so it reaches the victim well within 10 frames. The
    // hit is a million with kinds 0x50, and the ball ends at that first hit.
    WatcherBall* b = createPooledObject<WatcherBall>(&at, &v, nullptr);
    runFrames(10);
    ASSERT_EQ(monster->hits.size(), 1u);
    EXPECT_EQ(monster->hits[0].amount, 1000000);
    EXPECT_EQ(monster->hits[0].attacker, b);
    EXPECT_EQ(monster->hits[0].kinds, 0x50u);
    EXPECT_TRUE(objectsOf<WatcherBall>().empty()) << "gone at its first hit";
    EXPECT_LE(monster->hitPoints, 0);

    // However many points a creature has, a million takes them all (no int16 wrap).
    const Vec3 far{0, -100, 0}, down{0, -700, 0};
    // A victim with 30000 points ends with hit points clamped at INT16_MIN and damage taken at
    // INT16_MAX.
    Victim* big = createPooledObject<Victim>(&far, int16_t(0), "Gnoll", nullptr, nullptr, int16_t(30000));
    createPooledObject<WatcherBall>(&at, &down, nullptr);
    runFrames(10);
    ASSERT_EQ(big->hits.size(), 1u);
    EXPECT_EQ(big->hitPoints, INT16_MIN);
    EXPECT_EQ(big->damageTaken, INT16_MAX);

    Player* p = target(0, {0, 100, 0});
    const Vec3 up{0, 700, 0};
    createPooledObject<WatcherBall>(&at, &up, nullptr);
    runFrames(10);
    // For the hero the million is held at 32767, and the 0x50 kinds are added to its damage kinds.
    EXPECT_EQ(p->damageTaken, 32767) << "a million, as far as the hero's count holds";
    EXPECT_EQ(p->damageKinds & 0x50u, 0x50u);
    EXPECT_TRUE(objectsOf<WatcherBall>().empty());
}

TEST_F(WatcherTest, ABallThatMeetsNothingGoesAfterAge600) {
    const Vec3 at{0, 0, 0}, v{0, 0, 0};
    WatcherBall* b = createPooledObject<WatcherBall>(&at, &v, nullptr);
    // A still ball survives 600 frames with age 600 and is gone after the 601st.
    runFrames(600);
    ASSERT_EQ(objectsOf<WatcherBall>().size(), 1u);
    EXPECT_EQ(b->age, 600);
    runFrames(1);
    EXPECT_TRUE(objectsOf<WatcherBall>().empty());
}

TEST_F(WatcherTest, ABallGlowsPulsingEvery16Updates) {
    const Vec3 at{5, 6, 7}, v{0, 0, 0};
    WatcherBall* b = createPooledObject<WatcherBall>(&at, &v, nullptr);
    const struct {
        int age;
        float size;
    } cases[] = {{4, 8400}, {8, 7200}, {12, 6000}, {20, 8400}, {0, 7200}};
    gameTick = 3;
    for (const auto& c : cases) {
        glowSpriteCount = 0;
        b->age = c.age;
        b->draw();
        ASSERT_EQ(glowSpriteCount, 1);
        const GlowSprite& g = glowSprites[0];
        EXPECT_NEAR(g.size, c.size, 0.5f) << c.age;
        EXPECT_EQ(g.x, 5.0f);
        EXPECT_EQ(g.z, 7.0f);
        EXPECT_EQ(g.depthBias, 0.0f);
        EXPECT_EQ((std::array<int, 4>{g.red, g.green, g.blue, g.alpha}), (std::array<int, 4>{128, 58, 28, 128}));
        EXPECT_EQ(g.texture, boltHaloTexture());
        // At tick 3 the glow's angle is 3 × 2048.
        EXPECT_EQ(g.angle, int16_t(3 * 2048));
        EXPECT_EQ(g.flags, 3);
    }
    // With the glow list full, the draw adds nothing.
    glowSpriteCount = kGlowSpriteCapacity;
    b->draw();
    EXPECT_EQ(glowSpriteCount, kGlowSpriteCapacity) << "none with 128 queued";
}

TEST_F(WatcherTest, ItDrawsItsShadowThenStandCorneaAndEyebulbScaledAtTheEye) {
    rendertest::ModelDrawLog log; // the models are fixed up on its device
    useIdentityViewProjection();
    const int16_t h = 5000;
    Watcher* w = watcher({10, 20, 30}, h);
    log.clear();
    w->draw();
    EXPECT_EQ(log.shadowDraws(), 1);
    EXPECT_EQ(log.skinnedDraws(), 3);
    EXPECT_EQ(lastModelPoseHolder, &w->animation);
    const float s = sinAngle16(h), c = cosAngle16(h);
    // The rotation by the heading is scaled by 1.3 and placed at (10, 20, 6). The z of 6 matches
    // the eye point's z seen in the first test, not the watcher's 30.
    const Matrix43 expected{{{-1.3f * s, 1.3f * c, 0}, {-1.3f * c, -1.3f * s, 0}, {0, 0, 1.3f}, {10, 20, 6}}};
    const Matrix43 drawn = lastDrawnTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(drawn.m[i][j], expected.m[i][j], 1e-4f) << i << j;

    // The models drawn are the stand, the cornea and the eyebulb, in that order: their vertex
    // buffers are bound as direct draws of the three bind them.
    const std::vector<const void*> drawnBuffers = log.boundVertexBuffers();
    log.clear();
    const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    for (const char* model : {"watcher.vif", "watcher_cornea.vif", "watcher_eyebulb.vif"})
        drawModel(clip(model), nullptr, nullptr, &at, nullptr, ~uint64_t(0));
    const std::vector<const void*> direct = log.boundVertexBuffers();
    ASSERT_EQ(direct.size(), 3u);
    ASSERT_GE(drawnBuffers.size(), 3u);
    // The last three buffers bound by the watcher's draw equal those of drawing the stand, cornea
    // and eyebulb directly, in that order.
    EXPECT_EQ(std::vector<const void*>(drawnBuffers.end() - 3, drawnBuffers.end()), direct);

    // The buffers go with the lumps while the log's device lives.
    log.clear();
    // Objects and lumps are freed while the log's device still exists, then the device runs,
    // before the log goes out of scope.
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

} // namespace
