// The signal fire: dark until its variable is set, the lighting sequence (smoulder, the two
// tones heard on the loopback device with the light at 240, the shared spark ring, the steady
// fire), the fire entered already lit, the fire lit off screen, and the flame embers' children.
#include "prop_fixture.h"

#include "audio/direct_sound.h"
#include "audio/sound_system.h"
#include "render/view.h"
#include "engine/engine_hooks.h"
#include "engine/math/noise.h"
#include "objects/object_factory.h"
#include "props/signal_fire.h"
#include "render/emitter_defs.h"
#include "render/light_grid.h"
#include "render/scene_light.h"
#include "script/game_vars.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/level_prop_lumps.h"

#include <cmath>
#include <numbers>

namespace {

// The two tone frequencies come from the test support that writes the sounds, so the detector
// listens for exactly what the lump plays.
constexpr double kLowTone = testsupport::kLowBoomHertz;
constexpr double kHighTone = testsupport::kWhoompHertz;

class SignalFireTest : public PropTest {
  protected:
    void SetUp() override {
        PropTest::SetUp();
        // Game variables are reset so TORR_TowerWasLit starts unset and each fire begins unlit.
        resetGameVarsForNewGame();
        // A fixed noise ramp: (i × 997) mod 65536 lies in 0 to 65535, so subtracting 32768 keeps
        // every entry within int16.
        for (int i = 0; i < kNoiseTableSize; ++i) noiseTable[i] = int16_t((i * 997) % 65536 - 32768);
        sceneLight.lightSet = 0;
        gameTick = 0;
        flickerSerial = 0;
    }
    void TearDown() override {
        // Creating a fire installs the ember callback on the flame emitter, and the ember test
        // asserts this. It is removed here so no later test inherits it.
        signalFireFlameEmitter.callback = nullptr;
        PropTest::TearDown();
    }
    SignalFire* fire(const Vec3& at = Vec3{0, 0, 0}) {
        // Creates the fire through the level class table at heading 0 with no parameters.
        return static_cast<SignalFire*>(levelObjectClasses().find("SignalFire")(at, 0, nullptr));
    }
    static bool lightOn(const SignalFire* f) {
        // gatherLightsAt ends the list with a null, hence the extra slot. The fire counts as lit
        // only when its own light is among those reaching its position.
        PointLight* out[kMaxGatheredLights + 1];
        gatherLightsAt(f->position, out);
        for (int i = 0; out[i]; ++i)
            if (out[i] == &f->light) return true;
        return false;
    }
    // Drawn and updated, as a frame in view runs it.
    static void frame(SignalFire* f) {
        // Draw comes first: a fire starts lighting only once it has been drawn, as the off-screen
        // test shows.
        f->draw();
        f->update();
        ++gameTick;
    }
};

TEST_F(SignalFireTest, UnlitItGivesNoLightAndMakesNothing) {
    SignalFire* f = fire();
    EXPECT_EQ(f->lit, 0);
    EXPECT_FALSE(lightOn(f));
    // No light is anywhere in the grid, and 100 frames later the fire is still unlit with no smoke
    // or flame.
    EXPECT_EQ(lightsInGrid, 0);
    for (int i = 0; i < 100; ++i) frame(f);
    EXPECT_EQ(f->lit, 0);
    EXPECT_EQ(signalFireSmokeEmitter.liveCount + signalFireFlameEmitter.liveCount, 0);
}

TEST_F(SignalFireTest, LitWhileDrawnItSmouldersThenIgnitesAt240WithTheRing) {
    SignalFire* f = fire(Vec3{100, 200, 300});
    // The ring is zeroed so the checks below show the lighting frame placed it.
    for (Vec3& p : sparkRingPositions) p = Vec3{0, 0, 0};
    setGameVar("TORR_TowerWasLit", 1);
    frame(f);
    // On the first drawn frame after the variable is set, lit becomes 1 and fireTime starts at 0.
    EXPECT_EQ(f->lit, 1);
    EXPECT_EQ(f->fireTime, 0);
    for (int i = 0; i < kSparkRingSize; ++i) {
        // The ring is placed 24 above the fire at z 300, which gives 324. Each entry moves outward
        // at a horizontal speed of 16.
        EXPECT_EQ(sparkRingPositions[i].z, 324.0f);
        EXPECT_NEAR(std::hypot(sparkRingVelocities[i].x, sparkRingVelocities[i].y), 16.0f, 1e-3f);
    }
    EXPECT_NEAR(sparkRingVelocities[32].y, 16.0f, 1e-3f) << "i x 512 as an angle: a quarter turn at 32";
    // Through every step before ignition there is no light, only smoke.
    for (int step = 1; step < kSignalFireIgnition; ++step) {
        frame(f);
        ASSERT_FALSE(lightOn(f)) << "step " << step;
    }
    EXPECT_GT(signalFireSmokeEmitter.liveCount, 0) << "the smoulder";
    EXPECT_EQ(signalFireFlameEmitter.liveCount, 0);
    frame(f);
    // At ignition the light comes on with a radius within 22 of 240. The flame, glow and billow
    // emitters release 6, 2 and 2 particles, and the haze waits for the ring.
    EXPECT_EQ(f->fireTime, kSignalFireIgnition);
    EXPECT_TRUE(lightOn(f));
    EXPECT_GE(f->light.radius, 218.0f);
    EXPECT_LE(f->light.radius, 262.0f);
    EXPECT_EQ(signalFireFlameEmitter.liveCount, 6);
    EXPECT_EQ(signalFireGlowEmitter.liveCount, 2);
    EXPECT_EQ(signalFireBillowEmitter.liveCount, 2);
    EXPECT_EQ(signalFireHazeEmitter.liveCount, 0) << "the ring starts at 245";
    for (int i = 0; i < 5; ++i) frame(f);
    EXPECT_GT(signalFireHazeEmitter.liveCount, 0);
    const Vec3 before = sparkRingPositions[0];
    frame(f);
    EXPECT_GT(sparkRingPositions[0].x, before.x) << "the ring moves outward";
    while (f->fireTime < kSignalFireRingEnd) frame(f);
    const Vec3 end = sparkRingPositions[0];
    frame(f);
    EXPECT_EQ(sparkRingPositions[0].x, end.x) << "after 444 the ring rests";
    for (int i = 0; i < 300; ++i) {
        frame(f);
        ASSERT_GE(f->light.radius, 218.0f);
        ASSERT_LE(f->light.radius, 262.0f);
    }
}

TEST_F(SignalFireTest, EnteredAlreadyLitItBurnsAtOnceWithoutBoomOrRing) {
    setGameVar("TORR_TowerWasLit", 1);
    // A marker value shows the ring is left alone by a fire created already lit.
    for (Vec3& p : sparkRingPositions) p = Vec3{7, 7, 7};
    SignalFire* f = fire();
    EXPECT_EQ(f->lit, 1);
    // Created with the variable set, the fire jumps straight to kSignalFireBurning with its light
    // on. It makes flames on the first frame but no haze.
    EXPECT_EQ(f->fireTime, kSignalFireBurning);
    EXPECT_TRUE(lightOn(f));
    frame(f);
    EXPECT_EQ(signalFireFlameEmitter.liveCount, 6);
    EXPECT_EQ(signalFireHazeEmitter.liveCount, 0);
    EXPECT_EQ(sparkRingPositions[5].x, 7.0f) << "the ring is not touched";
}

TEST_F(SignalFireTest, LitOffScreenItWaitsUntilDrawnAndThenStartsFromTheBeginning) {
    SignalFire* f = fire();
    // Forty updates with no draw drop the fire from the update list.
    for (int i = 0; i < 40; ++i) {
        f->update();
        ++gameTick;
    }
    ASSERT_FALSE(isScheduled(f)) << "undrawn, it left the list";
    setGameVar("TORR_TowerWasLit", 1);
    // Setting the variable does nothing to an undrawn fire, however many frames run.
    for (int i = 0; i < 100; ++i) runFrames(1);
    EXPECT_EQ(f->lit, 0) << "nothing until drawn";
    f->draw();
    // One draw and one frame start the sequence from fireTime 0.
    runFrames(1);
    EXPECT_EQ(f->lit, 1);
    EXPECT_EQ(f->fireTime, 0);
    // Undrawn again, it runs out its idle updates and pauses.
    runFrames(100);
    const int32_t paused = f->fireTime;
    EXPECT_GT(paused, 0);
    EXPECT_LT(paused, kSignalFireIgnition);
    EXPECT_FALSE(isScheduled(f));
    runFrames(100);
    EXPECT_EQ(f->fireTime, paused);
}

TEST_F(SignalFireTest, ASecondFireLightingResetsTheSharedRing) {
    SignalFire* a = fire(Vec3{0, 0, 0});
    SignalFire* b = fire(Vec3{1000, 0, 0});
    setGameVar("TORR_TowerWasLit", 1);
    frame(a);
    // After 251 frames of fire a, the shared ring has moved outward from x 0 but is still short of
    // 500.
    for (int i = 0; i < 250; ++i) frame(a);
    EXPECT_GT(sparkRingPositions[0].x, 0.0f);
    EXPECT_LT(sparkRingPositions[0].x, 500.0f);
    // Lighting b moves the single shared ring onto b: x 1000, and z 24 from b's z of 0.
    frame(b);
    EXPECT_EQ(sparkRingPositions[0].x, 1000.0f) << "b's lighting put the ring on b";
    EXPECT_EQ(sparkRingPositions[0].z, 24.0f);
}

TEST_F(SignalFireTest, AFlameEmbersChildTakesHalfItsVelocityReadIn128ths) {
    SignalFire* f = fire();
    (void)f;
    ASSERT_EQ(signalFireFlameEmitter.callback, &signalFireEmberCallback);
    // One flame ember at (10, 20, 30) moving at (2, 2, 2) is the parent passed to the callback.
    emitParticle(&signalFireFlameEmitter, Vec3{10, 20, 30}, Vec3{2, 2, 2}, 0.0f);
    const auto parent = testsupport::liveRecordsOf(signalFireFlameEmitter);
    ASSERT_EQ(parent.size(), 1u);
    // Draw until the callback leaves a child of either kind.
    for (int tries = 0; tries < 50; ++tries) {
        const uint32_t seed = gameSeed;
        const uint32_t first = GameRandom::value(GameRandom::step(seed));
        if ((first & 1) == 0) break;
        gameSeed = GameRandom::step(seed);
    }
    signalFireEmberCallback(parent[0]);
    auto children = testsupport::liveRecordsOf(signalFireBillowEmitter);
    auto dark = testsupport::liveRecordsOf(signalFireDarkSmokeEmitter);
    children.insert(children.end(), dark.begin(), dark.end());
    // Exactly one child appears, in either the billow or the dark smoke emitter, at the parent's
    // position.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].x, 10);
    EXPECT_EQ(children[0].y, 20);
    EXPECT_EQ(children[0].z, 30);
    // (2, 2, 2) is kept as 512 each; read in 128ths that is 4: the child flies at (2, 4, 2).
    EXPECT_EQ(children[0].vx, 2 * 256);
    EXPECT_EQ(children[0].vy, 4 * 256);
    EXPECT_EQ(children[0].vz, 2 * 256);
}

TEST_F(SignalFireTest, RetiringEmbersLeaveChildrenHalfTheTimeAQuarterOfThemDark) {
    fire();
    // A fixed seed makes the counts below repeat from run to run.
    gameSeed = 777;
    constexpr int kEmbers = 2000;
    for (int i = 0; i < kEmbers; ++i)
        emitParticle(&signalFireFlameEmitter, Vec3{float(i % 100), 0, 50}, Vec3{1, 0, 3}, 0.0f);
    ASSERT_EQ(signalFireFlameEmitter.liveCount, kEmbers);
    // Flame embers live 12 ticks; their children 60.
    for (int i = 0; i < 14; ++i) updateParticles();
    EXPECT_EQ(signalFireFlameEmitter.liveCount, 0);
    const int a = signalFireBillowEmitter.liveCount, b = signalFireDarkSmokeEmitter.liveCount;
    // About half the 2000 embers leave a child (1000 ± 80). About an eighth are dark (250 ± 50), a
    // quarter of the children.
    EXPECT_NEAR(a + b, kEmbers / 2, 80);
    EXPECT_NEAR(b, kEmbers / 8, 50);
    // The children retire cleanly in their turn.
    for (int i = 0; i < 70; ++i) updateParticles();
    EXPECT_EQ(signalFireBillowEmitter.liveCount + signalFireDarkSmokeEmitter.liveCount, 0);
}

// Goertzel power of one frequency over a channel of interleaved stereo frames.
double tonePower(const std::vector<int16_t>& s, size_t first, size_t count, double hz, int rate) {
    // Goertzel setup: w is the tone's angular step per sample, and c = 2cos w drives the
    // recurrence.
    const double w = 2.0 * std::numbers::pi * hz / rate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        // Reads only the even entries, the first channel of each interleaved frame. s must hold at
        // least 2 × (first + count) samples.
        const double s0 = s[2 * (first + i)] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude at hz, divided by count². Windows of different lengths can then be
    // compared, and tests only compare it against another frequency's power over the same window.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(count * count);
}

class SignalFireSoundTest : public SignalFireTest {
  protected:
    void SetUp() override {
        SignalFireTest::SetUp();
        // The loopback device is made before the sound system starts. Each group volume is set to
        // 1, so the tones reach the output at full level.
        audio = std::make_unique<testsupport::LoopbackAudio>();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        testsupport::LumpBuilder lump;
        testsupport::addSignalFireTones(lump);
        writeLump("dwarf_f.lmp", lump);
        // The camera sits at the origin, where fire() places each fire by default.
        cameraEye = Vec3{0, 0, 0};
    }
    void TearDown() override {
        // Objects are destroyed before the sound system shuts down. The loopback device is
        // released last, after the engine hooks are reset.
        destroyAllObjects();
        shutdownSoundSystem();
        resetEngineHooks();
        audio.reset();
        SignalFireTest::TearDown();
    }
    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

TEST_F(SignalFireSoundTest, BothTonesAreHeardAtIgnitionAndNotWhenEnteredLit) {
    ASSERT_TRUE(audio->open());
    SignalFire* f = fire();
    setGameVar("TORR_TowerWasLit", 1);
    frame(f);
    // One game frame of audio is rendered per smoulder step. The RMS below checks that all of it
    // stays near silence.
    for (int step = 1; step < kSignalFireIgnition; ++step) {
        frame(f);
        audio->renderGameFrame();
    }
    const size_t quiet = audio->frames();
    EXPECT_LT(testsupport::channelRms(audio->samples(), 0, quiet, 0), 1.0) << "silent while smouldering";
    // The ignition frame, then 12 rendered frames. Each tone must carry over 100 times the power
    // found at 500 Hz in the same window.
    frame(f);
    for (int i = 0; i < 12; ++i) audio->renderGameFrame();
    const size_t n = audio->frames() - quiet;
    const double low = tonePower(audio->samples(), quiet, n, kLowTone, audio->rate());
    const double high = tonePower(audio->samples(), quiet, n, kHighTone, audio->rate());
    const double off = tonePower(audio->samples(), quiet, n, 500.0, audio->rate());
    EXPECT_GT(low, 100.0 * off) << "the low boom";
    EXPECT_GT(high, 100.0 * off) << "the whoomp";
    delete f;

    // A second fire built with the variable set: no tones at all.
    // The one-second tones end first.
    for (int i = 0; i < 90; ++i) audio->renderGameFrame();
    audio->clear();
    SignalFire* g = fire();
    // Fire g is created with the variable already set. Over 300 frames it makes no sound at all.
    for (int i = 0; i < 300; ++i) {
        frame(g);
        audio->renderGameFrame();
    }
    EXPECT_LT(testsupport::channelRms(audio->samples(), 0, audio->frames(), 0), 1.0);
}

} // namespace
