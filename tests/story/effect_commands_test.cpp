// The script sound, music, light and particle commands, called through the native table: a
// sound heard on the loopback device, the gauntlet music through the stream calls, the timed
// light from a script array, and the script emitters with a live particle store.
#include "tests/story/story_fixture.h"

#include "audio/clip_index.h"
#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "script/native_table.h"
#include "tests/script/script_fixture.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/testing/sound_frame.h"

#include <initializer_list>
#include <memory>

namespace {

// Script source for the fixture: each string gives a data address that commands take as a name
// argument, spot holds three cells for a position, and idle is a procedure that returns 0.
constexpr const char* kNames = R"(
    string fx "sounds.lmp"
    string tone "tone.vag"
    string missing "nonesuch.vag"
    string cue "chime.anm"
    string crate "crate"
    string nobody "nobody"
    data spot 100 200 30
    public idle
    PROC
    CONST.pri 0
    RETN
)";

class EffectCommands : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        script = std::make_unique<BoundScript>(kNames);
    }
    void TearDown() override {
        // The script goes first, then level lumps are freed down to the permanent level before the
        // install that wrote them is dropped, and the base fixture tears down last.
        script.reset();
        freeLumpsDownTo(kLumpLevelPermanent);
        install.reset();
        StoryTest::TearDown();
    }

    // Commands take data addresses rather than strings, so each name is looked up in the assembled
    // script.
    int32_t name(const char* n) { return script->assembled().dataAddress(n); }
    // Calls a native by name as the script engine would: params[0] holds the argument bytes, 4 per
    // argument, and the arguments follow from params[1], so two arguments give params[0] 8. At
    // most kScriptMaxNativeArgs arguments fit. A name with no handler fails the expectation and
    // returns -999.
    int32_t call(const char* command, std::initializer_list<int32_t> args) {
        ScriptNativeHandler handler = findScriptNative(command);
        EXPECT_NE(handler, nullptr) << command;
        if (!handler) return -999;
        int32_t params[kScriptMaxNativeArgs + 1] = {int32_t(4 * args.size())};
        int k = 1;
        for (int32_t a : args) params[k++] = a;
        return handler(script->record(), params);
    }
    // "sounds.lmp" with a 440 Hz tone sample and a sound-event clip that plays it.
    void writeSoundLump() {
        // The lump holds a tone sample and a clip whose event names it, so both a direct sound and
        // a sound sequence have something audible to play.
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        testsupport::AnmCueDesc cue;
        cue.names = {"tone.vag"};
        cue.events = {{0, 0}, {100, 0}};
        testsupport::LumpBuilder lump;
        lump.add("chime.anm", testsupport::buildAnmCue(cue));
        lump.add("tone.vag", testsupport::toneWaveItem(440.0, 22050, 0.5));
        install->writeLump("sounds.lmp", lump);
    }
    std::vector<LightEffect*> lights() {
        // forEachObject takes a plain function and a context pointer, so the captureless lambda
        // receives the vector through c and keeps only objects that are LightEffect.
        std::vector<LightEffect*> found;
        forEachObject(
            [](GameObject* o, void* c) {
                if (auto* l = dynamic_cast<LightEffect*>(o))
                    static_cast<std::vector<LightEffect*>*>(c)->push_back(l);
            },
            &found);
        return found;
    }

    std::unique_ptr<BoundScript> script;
    std::unique_ptr<testsupport::LumpInstall> install;
};

class EffectSounds : public EffectCommands {
protected:
    void SetUp() override {
        EffectCommands::SetUp();
        // The loopback device exists before initSoundSystem runs; pause and hold are cleared and
        // the effects volume set to full so none of these settings lowers the sound being
        // measured.
        audio = std::make_unique<testsupport::LoopbackAudio>();
        menuPaused = 0;
        soundHoldFrames = 0;
        effectsVolume = 1.0f;
        cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        resetSoundGroupThrottle();
        initSoundSystem();
        // Group volumes are set after initSoundSystem, so these are the values in force while
        // mixing.
        for (float& g : groupVolumes) g = 1.0f;
        writeSoundLump();
    }
    void TearDown() override {
        // The sound system is shut down before the device it mixes into is released.
        shutdownSoundSystem();
        audio.reset();
        EffectCommands::TearDown();
    }
    // Mixes the given number of game frames into a freshly cleared capture and returns the RMS of
    // channel 0 over all of it; the tests read below 1 as silence and above 500 as the tone.
    double loudness(int frames) {
        audio->clear();
        for (int i = 0; i < frames; ++i) testsupport::mixGameFrame(*audio);
        return testsupport::channelRms(audio->samples(), 0, audio->frames(), 0);
    }
    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

// The item is looked up in whichever lump is named: an item the lump lacks returns 0 and plays
// nothing, while the tone item is clearly heard.
TEST_F(EffectSounds, SoundPlaysAnItemOfAnyLumpAndAMissingOneNothing) {
    ASSERT_TRUE(audio->open());
    EXPECT_EQ(call("sound", {name("fx"), name("missing")}), 0);
    EXPECT_LT(loudness(6), 1.0) << "an item the lump lacks";
    EXPECT_EQ(call("sound", {name("fx"), name("tone")}), 0);
    EXPECT_GT(loudness(6), 500.0);
}

// A cue the lump lacks fills no effect slot; the real cue fills one, found by its non-empty stack,
// which keeps playing while paused, is tied to no object, and plays the tone.
TEST_F(EffectSounds, SoundSequenceKeepsPlayingWhilePaused) {
    ASSERT_TRUE(audio->open());
    call("soundSequence", {name("fx"), name("missing")});
    for (const EffectSlot& s : effectSlots) EXPECT_EQ(s.stack.count, 0);
    call("soundSequence", {name("fx"), name("cue")});
    int playing = -1;
    for (int i = 0; i < kEffectSlotCount; ++i)
        if (effectSlots[i].stack.count > 0) playing = i;
    ASSERT_GE(playing, 0);
    EXPECT_EQ(effectSlots[playing].keepsPlayingWhilePaused, 1);
    EXPECT_EQ(effectSlots[playing].objectLink.get(), nullptr) << "unattached";
    EXPECT_GT(loudness(6), 500.0);
}

// Two clips are indexed and the fake records the stream calls. With musicVolume 0 startMusic logs
// nothing at all; at 0.8 it applies the volume first and then queues a clip. musicVolume is
// global, so its earlier value is put back.
TEST_F(EffectCommands, StartMusicQueuesTheGauntletClipUnlessMusicIsOff) {
    testsupport::DialogIndexBuilder b;
    b.add("intro_l.vag", std::vector<uint8_t>(64, 1));
    b.add("mx_ba_gauntlet_l.vag", std::vector<uint8_t>(64, 2));
    const std::vector<uint8_t> index = b.index();
    fake->index = makeClipIndexView(index.data(), index.size());
    fake->log.clear();
    const float kept = musicVolume;
    musicVolume = 0.0f;
    call("startMusic", {});
    EXPECT_TRUE(fake->log.empty()) << "no gain change and no clip";
    musicVolume = 0.8f;
    call("startMusic", {});
    EXPECT_EQ(fake->log, (std::vector<std::string>{"applyMusicVolume", "queueIndexedClip 2 1 35"}));
    musicVolume = kept;
}

// The first argument is the address of spot, whose cells 100, 200 and 30 become the light's x, y
// and z; a duration of 0 still lasts until gameTick + 1.
TEST_F(EffectCommands, LightEffectReadsItsPositionFromAScriptArray) {
    const int32_t spot = name("spot");
    call("lightEffect", {spot, 0, 255, 128, 0, 0, 0, 0, 0, 0, 200, 50});
    std::vector<LightEffect*> made = lights();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->position.x, 100.0f);
    EXPECT_EQ(made[0]->position.y, 200.0f);
    EXPECT_EQ(made[0]->position.z, 30.0f);
    EXPECT_EQ(made[0]->endTick, gameTick + 1) << "duration 0 lasts one frame";
    // Deleting the light leaves none, so the later lights() check sees only what the bad calls
    // would make.
    delete made[0];
    // Three cells from an address must stay in the region it starts in.
    const int32_t hea = script->record()->hea;
    // hea - 4 and hea - 8 leave fewer than three cells before hea, -4 lies before the data and hea
    // starts at the limit; none of them makes a light.
    for (int32_t bad : {hea - 4, hea - 8, -4, hea})
        call("lightEffect", {bad, 100, 255, 255, 255, 0, 0, 0, 0, 0, 100, 100});
    EXPECT_TRUE(lights().empty());
}

// The particle store gives live particles somewhere to live. The crate at (50, 60, 0) is found by
// its callName, and a particle added with offset (0, 0, 10) appears at x 50, z 10.
TEST_F(EffectCommands, SetParticleRedefinesALiveEmitterAtOnce) {
    testsupport::ParticleStore store;
    GameObject* crate = createPooledObject<LoggedObject>(Vec3{50, 60, 0}, nullptr, "crate",
                                                         []() {
                                                             static const char* const p[] = {
                                                                 "callName=crate", nullptr};
                                                             return p;
                                                         }());
    ASSERT_NE(crate, nullptr);
    call("setParticle", {0, 255, 0, 0, 255, 0, 0, 255, 0, 4, 2, 0, 1, 0, 3});
    call("addParticleOnObject", {0, name("crate"), 0, 0, 10, 0, 0, 0});
    ASSERT_EQ(scriptEmitter0.liveCount, 1);
    const int32_t slot = scriptEmitter0.slot;
    ASSERT_GE(slot, 0);
    const std::vector<ParticleRecord> live = testsupport::liveRecordsOf(scriptEmitter0);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].x, 50);
    EXPECT_EQ(live[0].z, 10);
    // Green instead of red: the slot record shows it before any new particle.
    call("setParticle", {0, 0, 255, 0, 255, 0, 0, 255, 0, 4, 2, 0, 1, 0, 3});
    // Cells 4 and 5 of the slot record mirror the first two start colour channels, so right after
    // the green redefinition green exceeds red there.
    const float* record = emitterSlotRecord(slot);
    EXPECT_EQ(record[4], scriptEmitter0.startColour[0]);
    EXPECT_EQ(record[5], scriptEmitter0.startColour[1]);
    EXPECT_GT(record[5], record[4]);
    // Texture group 10 and emitters outside 0-2 change nothing.
    const EmitterDef before = scriptEmitter0;
    call("setParticle", {0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 0, 10});
    call("setParticle", {3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 0, 3});
    call("setParticle", {-1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 0, 3});
    EXPECT_EQ(scriptEmitter0.startColour[1], before.startColour[1]);
    EXPECT_EQ(scriptEmitter0.pageList, before.pageList);
}

// Emitter index -1 is taken as 0, so two calls give emitter 0 two live particles; indexes -2 and 3
// and an unknown object add none anywhere, keeping the sum over the three emitters at 2.
TEST_F(EffectCommands, AddParticleIndexMinusOneIsEmitterZero) {
    testsupport::ParticleStore store;
    static const char* const kCrate[] = {"callName=crate", nullptr};
    createPooledObject<LoggedObject>(Vec3{0, 0, 0}, nullptr, "crate", kCrate);
    call("setParticle", {0, 255, 255, 255, 255, 0, 0, 0, 0, 4, 2, 0, 1, 0, 3});
    call("addParticleOnObject", {-1, name("crate"), 1, 2, 3, 0, 0, 0});
    call("addParticleOnObject", {0, name("crate"), 1, 2, 3, 0, 0, 0});
    EXPECT_EQ(scriptEmitter0.liveCount, 2);
    for (int32_t bad : {-2, 3})
        call("addParticleOnObject", {bad, name("crate"), 1, 2, 3, 0, 0, 0});
    call("addParticleOnObject", {1, name("nobody"), 1, 2, 3, 0, 0, 0});
    EXPECT_EQ(scriptEmitter0.liveCount + scriptEmitter1.liveCount + scriptEmitter2.liveCount, 2);
}

} // namespace
