// Steam vents: the timing read from the first parameter (checked and clamped), the jet and
// mist each on update, the scalding carriers every fourth tick, and the hiss on the loopback
// device: started on the first on frame, stopped on the first off frame and when the vent
// leaves the view.
#include "toolkit_fixture.h"

#include "audio/direct_sound.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "creatures/dummy_damager.h"
#include "creatures/steam_vent.h"
#include "engine/engine_hooks.h"
#include "objects/object_factory.h"
#include "props/world_part.h"
#include "render/emitter_defs.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/loopback_audio.h"

#include <cmath>

namespace {

class SteamTest : public ToolkitTest {
  protected:
    // Starting at tick 0 lines the on and off phases up with gameTick % period.
    void SetUp() override {
        ToolkitTest::SetUp();
        gameTick = 0;
    }
    // The timing text goes in as the first of a parameter list closed by a null entry; with no
    // text no list is passed at all.
    Steam* vent(const char* timing, int16_t heading = 0) {
        static const char* list[2] = {nullptr, nullptr};
        list[0] = timing;
        ObjectConstructor c = levelObjectClasses().find("Steam");
        return static_cast<Steam*>(c(Vec3{0, 0, 50}, heading, timing ? list : nullptr));
    }
    std::vector<DummyDamager*> damagers() { return objectsOf<DummyDamager>(); }
};

TEST_F(SteamTest, TheRowReadsTheTimingCheckedAndClamped) {
    const struct {
        const char* text;
        int16_t on, period;
    } cases[] = {{nullptr, 0, 1},     {"30,90", 30, 90}, {"70000,0", 32767, 1}, {"-5,-5", 0, 1},
                 {"abc", 0, 1},       {"12", 12, 1},     {"5,99999999999", 5, 32767}};
    for (const auto& c : cases) {
        Steam* s = vent(c.text, 16384);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->onFrames, c.on) << (c.text ? c.text : "none");
        EXPECT_EQ(s->period, c.period) << (c.text ? c.text : "none");
        EXPECT_EQ(s->flags, 0x5u);
        EXPECT_EQ(s->heading, 16384);
        EXPECT_EQ(s->schedule, nullptr) << "it first runs when drawn";
        // With heading 16384 the jet and mist point along y. At heading 0 the carrier test below
        // finds the jet speed of 41.689 along x.
        EXPECT_NEAR(s->jetVelocity.y, 41.689f, 1e-3f);
        EXPECT_NEAR(s->mistVelocity.y, 13.3f, 1e-3f);
        EXPECT_EQ(s->soundHandle, -1);
        // Each vent starts off with no sound until it is drawn and updated.
        EXPECT_EQ(s->isOff, 1);
        delete s;
    }
}

TEST_F(SteamTest, WithoutParametersItIsNeverOn) {
    Steam* s = vent(nullptr);
    for (gameTick = 0; gameTick < 200; ++gameTick) {
        s->draw();
        s->update();
        // With 0 on frames the vent is never on, so it emits nothing and spawns no carriers.
        ASSERT_EQ(s->isOff, 1);
    }
    EXPECT_EQ(steamCloudEmitter.liveCount, 0);
    EXPECT_TRUE(damagers().empty());
}

TEST_F(SteamTest, OnForThirtyOfNinetyWithJetMistAndACarrierEveryFourthTick) {
    Steam* s = vent("30,90", 0);
    std::vector<int32_t> carrierTicks;
    for (gameTick = 0; gameTick < 180; ++gameTick) {
        const int jets = steamCloudEmitter.liveCount, mist = steamPuffEmitter.liveCount;
        const size_t before = damagers().size();
        s->draw();
        s->update();
        // On for the first 30 ticks of each 90.
        const bool on = gameTick % 90 < 30;
        EXPECT_EQ(s->isOff, on ? 0 : 1) << gameTick;
        // Each on update adds 4 jet particles and 4 mist particles; off updates add none.
        EXPECT_EQ(steamCloudEmitter.liveCount - jets, on ? 4 : 0) << gameTick;
        EXPECT_EQ(steamPuffEmitter.liveCount - mist, on ? 4 : 0) << gameTick;
        if (damagers().size() > before) carrierTicks.push_back(gameTick);
        // Taking carriers off the update list leaves their life, position and velocity as spawned.
        for (DummyDamager* d : damagers()) leaveUpdateList(d); // kept still for the checks
    }
    std::vector<int32_t> expected;
    for (int32_t t = 0; t < 180; ++t)
        if (t % 90 < 30 && (t & 3) == 0) expected.push_back(t);
    EXPECT_EQ(carrierTicks, expected);
    // The first carrier spawned: it lasts 42 ticks, has radius 24 and no shooter, and moves at
    // four times the jet speed.
    DummyDamager* d = damagers().front();
    EXPECT_EQ(d->kind, DamagerSteam);
    EXPECT_EQ(d->life, 42);
    EXPECT_EQ(d->radius, 24.0f);
    EXPECT_EQ(d->level, 1);
    EXPECT_EQ(d->shooter.get(), nullptr);
    EXPECT_NEAR(d->velocity.x, 4 * 41.689f, 1e-3f);
    EXPECT_NEAR(d->position.x, 1.2f * 41.689f, 4.07f + 0.01f) << "ahead of the last jet particle";
}

class SteamSoundTest : public SteamTest {
  protected:
    void SetUp() override {
        SteamTest::SetUp();
        audio = std::make_unique<testsupport::LoopbackAudio>();
        initSoundSystem();
        // Full group volumes so the hiss reaches the loopback output at a measurable level.
        for (float& g : groupVolumes) g = 1.0f;
        testsupport::LumpBuilder lump;
        testsupport::addGlobalSounds(lump);
        writeLump("globsnd.lmp", lump);
    }
    // Objects are destroyed while the sound system still runs, then the system shuts down before
    // the loopback device is released.
    void TearDown() override {
        destroyAllObjects();
        shutdownSoundSystem();
        resetEngineHooks();
        audio.reset();
        SteamTest::TearDown();
    }
    // Voice numbers outside the table count as not playing; otherwise the check reads the OpenAL
    // state of the voice's buffer.
    static bool voicePlaying(int v) {
        if (v < 0 || v >= kSoundVoiceCount) return false;
        DirectSoundBuffer* b = soundBufferOf(soundVoices[v].buffer);
        return b && b->sourceState() == AL_PLAYING;
    }
    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

TEST_F(SteamSoundTest, TheHissStartsOnTheFirstOnFrameAndStopsOnTheFirstOffFrame) {
    ASSERT_TRUE(audio->open());
    Steam* s = vent("30,90");
    // 60 % 90 = 60 is past the 30 on ticks, so no hiss starts.
    gameTick = 60; // off
    s->draw();
    s->update();
    EXPECT_EQ(s->soundHandle, -1);
    for (gameTick = 61; gameTick < 90; ++gameTick) {
        s->draw();
        s->update();
        audio->renderGameFrame();
    }
    const size_t silentEnd = audio->frames();
    // RMS below 1 over ticks 61 to 89: the output stays silent while the vent is off.
    EXPECT_LT(testsupport::channelRms(audio->samples(), 0, silentEnd, 0), 1.0);
    s->draw();
    // 90 % 90 = 0, so this update starts the hiss.
    s->update(); // tick 90: on
    const int voice = s->soundHandle;
    ASSERT_GE(voice, 0);
    EXPECT_TRUE(voicePlaying(voice));
    for (gameTick = 91; gameTick < 120; ++gameTick) {
        s->draw();
        s->update();
        EXPECT_EQ(s->soundHandle, voice) << "one hiss for the whole on time";
        audio->renderGameFrame();
    }
    // Only the samples rendered during the on ticks are measured, and they must be clearly
    // audible.
    EXPECT_GT(testsupport::channelRms(audio->samples(), silentEnd, audio->frames() - silentEnd, 0), 10.0);
    s->draw();
    // 120 % 90 = 30 is the first off tick: the voice is stopped and the handle reset.
    s->update(); // tick 120: off
    EXPECT_EQ(s->soundHandle, -1);
    EXPECT_FALSE(voicePlaying(voice));
}

TEST_F(SteamSoundTest, LeavingTheViewWhileOnSilencesItWithin31Frames) {
    ASSERT_TRUE(audio->open());
    // 1000 of 1000 keeps it on the whole time, so only leaving the view can stop the hiss.
    Steam* s = vent("1000,1000");
    gameTick = 0;
    s->draw();
    runFrames(1);
    const int voice = s->soundHandle;
    ASSERT_GE(voice, 0);
    int frames = 0;
    // The vent is not drawn again, so its schedule should end; 100 frames is a cap.
    while (s->schedule && frames < 100) {
        runFrames(1);
        ++frames;
    }
    EXPECT_LE(frames, 31);
    EXPECT_EQ(s->soundHandle, -1);
    EXPECT_FALSE(voicePlaying(voice));
    const int jets = steamCloudEmitter.liveCount;
    runFrames(50);
    // After it stops, 50 more frames add no jet particles.
    EXPECT_EQ(steamCloudEmitter.liveCount, jets) << "off screen it neither emits nor hurts";
}

} // namespace
