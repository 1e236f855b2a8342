// Samples and sound cues arriving the game's way: lumps loaded through the lump manager,
// fixed up and bound, then played on the loopback device.
#include "sound_fixture.h"

#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "game/play_tasks.h"
#include "level/level_params.h"
#include "play/play_state.h"
#include "frontend/item_panel.h"
#include "player/item_values.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/wave_item_builder.h"

#include <memory>
#include <cstring>

using testsupport::AnmCueDesc;
using testsupport::buildAnmCue;
using testsupport::LumpBuilder;

namespace {

// SoundTest plus an 8 MB lump install. The install is created after the sound hooks and dropped
// after sound teardown, and engine hooks are reset last.
class LumpSoundTest : public SoundTest {
protected:
    static constexpr int32_t kArenaBytes = 8 << 20;
    void SetUp() override {
        SoundTest::SetUp();  // installs the sound and clip hooks
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes, lumpGeneration); // generation kept
    }
    void TearDown() override {
        SoundTest::TearDown();
        install.reset();
        resetEngineHooks();
    }
    void writeRes(const std::string& name, const LumpBuilder& b) {
        install->writeLump(name, b);
    }
    // Event i plays name i at time 2*i, and a last event at 100 plays name 0. For example,
    // {"TONE.VAG", "missing.vag"} gives events {0,0}, {2,1}, {100,0}.
    static std::vector<uint8_t> cueOf(std::vector<std::string> names, uint8_t version = 2) {
        AnmCueDesc s;
        s.version = version;
        s.names = std::move(names);
        for (int16_t i = 0; i < int16_t(s.names.size()); ++i) s.events.push_back({i * 2, i});
        s.events.push_back({100, 0});
        return buildAnmCue(s);
    }

    std::unique_ptr<testsupport::LumpInstall> install;
};

} // namespace

TEST_F(LumpSoundTest, AFastToneRegistersHalvedAndPlaysAtItsPitch) {
    auto tone = testsupport::toneWaveItem(1000.0, 44100, 1.0);
    // The wave item has a 44-byte header, so this is the size of its sample data.
    const int32_t toneData = int32_t(tone.size()) - 44;
    LumpBuilder b;
    b.add("game_lvl_up.anm", cueOf({"tone.vag"}))
        .add("tone.vag", tone)
        .add("zing.anm", cueOf({"TONE.VAG", "missing.vag"}));
    writeRes("fx.lmp", b);

    // Loading one entry loads the whole lump, which registers the single sample.
    uint8_t* cue = requireLumpEntry("fx.lmp", "game_lvl_up.anm");
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(soundRegistry.count, 1);
    // A 44100 Hz 16-bit sample is registered at 22050 Hz with half its data length, yet the tone
    // still measures 1000 Hz below.
    EXPECT_EQ(soundRegistry.rate[0], 22050);
    EXPECT_EQ(soundRegistry.length[0], toneData / 2);
    uint8_t* item = findSoundSample("tone.vag");
    EXPECT_EQ(item, requireLumpEntry("fx.lmp", "tone.vag"));
    // The item's first word holds its registry index, here 0.
    EXPECT_EQ(KOT::loadU32LE(item), 0u);
    // Half the samples went back to the heap: the lump keeps the rest.
    EXPECT_LT(loadedLumps.rows[0].keptSize, int32_t(b.build().size()) - toneData / 2 + 256 + 128);

    // The clip after the sample was moved down by the reclaim and still binds.
    uint8_t* zing = requireLumpEntry("fx.lmp", "zing.anm");
    ASSERT_NE(zing, nullptr);
    // The upper-case name and the missing one are both still counted in the name table.
    EXPECT_EQ(anmSoundNameCount(zing), 2);
    EXPECT_NEAR(anmSoundEnd(zing), 160, 1);  // the last event at 100 plays the 1 s tone

    audio.clear();
    ASSERT_NE(playEffectAt(cue, &cameraEye, 1.0f), -1);
    frames(40);
    EXPECT_NEAR(testsupport::channelFrequency(audio.samples(), 4000, 24000, 0, 48000), 1000.0, 5.0);
}

// A second "anm" row sharing a clip's data is the same clip: the fix-up binds it once, and
// both rows find the sample it bound.
TEST_F(LumpSoundTest, ASharedClipIsBoundOnceAndBothRowsSeeIt) {
    // The hook must be a plain function pointer, so the counter and the saved game hook are
    // statics that the captureless lambda can reach. The hook counts each call and then forwards
    // it.
    static int binds = 0;
    binds = 0;
    static void (*game)(uint8_t*, int32_t) = nullptr;
    game = engineHooks.bindAnimationSounds;
    engineHooks.bindAnimationSounds = [](uint8_t* clip, int32_t size) {
        ++binds;
        game(clip, size);
    };
    LumpBuilder b;
    b.add("a.anm", cueOf({"tone.vag"})).addShared("b.anm").add("tone.vag", testsupport::toneWaveItem(500.0, 22050, 0.5));
    writeRes("fx.lmp", b);
    uint8_t* first = requireLumpEntry("fx.lmp", "a.anm");
    uint8_t* second = requireLumpEntry("fx.lmp", "b.anm");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(binds, 1);
    EXPECT_EQ(second, first);
    const uint8_t* sample = findSoundSample("tone.vag");
    ASSERT_NE(sample, nullptr);
    for (uint8_t* clip : {first, second})
        EXPECT_EQ(resolveHandle(anmSoundNames(clip) + 4, HandleKind::SoundSample), sample);
    EXPECT_NEAR(anmSoundEnd(second), 130, 1); // the last event at 100 plays the 0.5 s tone
}

// A lump unloaded by its data (the dialog lump swap, from the middle of the table) takes its
// samples with its memory: the voice and the delayed start playing its sample stop, the effect
// playing its clip ends, a clip of a lump left that was bound to the sample names nothing, the
// rows after it move down with their items' indexes and the burning loop's. A later lump with
// a sample of the same name registers it anew and plays its own data.
TEST_F(LumpSoundTest, SamplesOfALumpUnloadedByItsDataLeaveWithItsMemory) {
    // The two talker lumps differ only in tone pitch: 500 Hz for talkera and 1000 Hz for talkerb.
    auto talker = [&](double hertz) {
        LumpBuilder b;
        b.add("talk.anm", cueOf({"tone.vag"})).add("tone.vag", testsupport::toneWaveItem(hertz, 22050, 2.0));
        return b;
    };
    LumpBuilder base, shop;
    base.add("a.vag", testsupport::toneWaveItem(300.0, 22050, 0.5));
    shop.add("shop.anm", cueOf({"shop_burningloop.vag"}))
        .add("shop_burningloop.vag", testsupport::toneWaveItem(700.0, 22050, 0.5))
        .add("shop_talk.anm", cueOf({"tone.vag"}));
    writeRes("base.lmp", base);
    writeRes("talkera.lmp", talker(500.0));
    writeRes("shop.lmp", shop);
    writeRes("talkerb.lmp", talker(1000.0));
    // Loading in this order registers a.vag, tone.vag and shop_burningloop.vag at indexes 0, 1 and
    // 2; talkerb is written but stays unloaded for now.
    for (const char* lump : {"base.lmp", "talkera.lmp", "shop.lmp"}) ASSERT_NE(requireLump(lump), nullptr) << lump;
    ASSERT_EQ(soundRegistry.count, 3);
    uint8_t* shopItem = findSoundSample("shop_burningloop.vag");
    ASSERT_NE(shopItem, nullptr);
    EXPECT_EQ(burningLoopIndex, 2);

    const uint8_t* oldTone = findSoundSample("tone.vag");
    const uint8_t* shopTalk = requireLumpEntry("shop.lmp", "shop_talk.anm");
    ASSERT_EQ(resolveHandle(anmSoundNames(shopTalk) + 4, HandleKind::SoundSample), oldTone);
    // Two voices start, a positional sound is deferred, and an effect plays talkera's clip, so
    // every kind of playback is active on tone.vag.
    const int32_t voice = playSound2D(oldTone, 1.0f, 1.0f);
    const int32_t shopVoice = playSound2D(shopItem, 1.0f, 1.0f);
    EXPECT_EQ(playPositionalSound(oldTone, &cameraEye, 1.0f, 1.0f, 1.0f), -1); // queued
    const int32_t effect = playEffectAt(requireLumpEntry("talkera.lmp", "talk.anm"), &cameraEye, 1.0f);
    ASSERT_TRUE(voice >= 0 && shopVoice >= 0 && effect != -1);
    frames(2);
    ASSERT_TRUE(voicePlaying(voice));

    // Dropping the middle row moves the shop sample from index 2 to 1. Its item word and
    // burningLoopIndex move with it.
    unloadLump(findLoadedLump("talkera.lmp"));
    EXPECT_EQ(soundRegistry.count, 2);
    EXPECT_EQ(findSoundSample("tone.vag"), nullptr);
    EXPECT_EQ(KOT::loadU32LE(shopItem), 1u);
    EXPECT_EQ(soundSampleIndex(shopItem), 1);
    EXPECT_EQ(burningLoopIndex, 1);
    EXPECT_FALSE(voicePlaying(voice));
    EXPECT_EQ(soundVoices[voice].flags, 0);
    EXPECT_TRUE(voicePlaying(shopVoice)) << "the shop's own sample plays on";
    for (const DelayedStart& d : delayedStarts) EXPECT_EQ(d.fireFrame, 0);
    // The low byte of the effect id indexes effectSlots.
    EXPECT_EQ(effectSlots[effect & 0xFF].stack.count, 0);
    const uint8_t* shopClip = requireLumpEntry("shop.lmp", "shop.anm");
    EXPECT_EQ(resolveHandle(anmSoundNames(shopClip) + 4, HandleKind::SoundSample), shopItem);
    EXPECT_EQ(resolveHandle(anmSoundNames(shopTalk) + 4, HandleKind::SoundSample), nullptr);
    // The shop voice is stopped by hand because it was left playing on purpose.
    stopSound(shopVoice);

    // The reload gives tone.vag a new row at index 2 and binds talkerb's clip to it; 1000 Hz on
    // the loopback shows talkerb's data playing rather than talkera's 500 Hz.
    ASSERT_NE(requireLump("talkerb.lmp"), nullptr);
    ASSERT_EQ(soundRegistry.count, 3) << "registered as new, not as a name known already";
    uint8_t* newTone = requireLumpEntry("talkerb.lmp", "tone.vag");
    EXPECT_EQ(findSoundSample("tone.vag"), newTone);
    EXPECT_EQ(soundSampleIndex(newTone), 2);
    const uint8_t* clip = requireLumpEntry("talkerb.lmp", "talk.anm");
    EXPECT_EQ(resolveHandle(anmSoundNames(clip) + 4, HandleKind::SoundSample), newTone);
    audio.clear();
    ASSERT_NE(playEffectAt(clip, &cameraEye, 1.0f), -1);
    frames(40);
    EXPECT_NEAR(testsupport::channelFrequency(audio.samples(), 4000, 24000, 0, 48000), 1000.0, 5.0);
    endAllEffects();
}

TEST_F(LumpSoundTest, DuplicatesSilentAndEightBitSamples) {
    testsupport::WaveItemDesc eight;
    eight.rate = 44100;
    eight.bits = 8;
    eight.data = testsupport::sineBytes8(500.0, 44100, 44100, 100);
    LumpBuilder first;
    // A 16-bit 22050 Hz tone, an 8-bit 44100 Hz tone, and a "menu_silent" tone that is not
    // registered.
    first.add("a.wav", testsupport::toneWaveItem(440.0, 22050, 0.5))
        .add("b8.vag", testsupport::buildWaveItem(eight))
        .add("menu_silent.vag", testsupport::toneWaveItem(440.0, 22050, 0.5));
    writeRes("first.lmp", first);
    LumpBuilder second;
    second.add("A.vag", testsupport::toneWaveItem(880.0, 22050, 0.5))
        .add("cue.anm", cueOf({"a.vag", "b8.vag"}));
    writeRes("second.lmp", second);

    ASSERT_NE(requireLump("first.lmp"), nullptr);
    EXPECT_EQ(soundRegistry.count, 2);
    EXPECT_EQ(soundRegistry.rate[1], 44100);  // 8-bit is not halved
    // The entry added as "a.wav" is registered under the name "a.vag".
    EXPECT_STREQ(soundRegistry.rows[0].name, "a.vag");
    EXPECT_EQ(findSoundSample("menu_silent.vag"), nullptr);

    // The second lump is loaded at level 5. Its "A.vag" matches "a.vag" regardless of case, so no
    // row is added and playing the duplicate item returns -1.
    raiseLumpLevels(5);
    ASSERT_NE(requireLump("second.lmp"), nullptr);
    EXPECT_EQ(soundRegistry.count, 2);
    uint8_t* dup = requireLumpEntry("second.lmp", "A.vag");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(playSound2D(dup, 1, 1), -1);
    // The clip of the second lump binds to the first lump's sample.
    uint8_t* cue = requireLumpEntry("second.lmp", "cue.anm");
    const uint8_t* names = anmSoundNames(cue);
    EXPECT_EQ(resolveHandle(names + 4, HandleKind::SoundSample), findSoundSample("a.vag"));

    // Unloading down to level 0 stops everything and keeps the raised rows.
    freeLumpsDownTo(0);
    EXPECT_EQ(soundRegistry.count, 2);
    EXPECT_EQ(findLoadedLump("second.lmp"), nullptr);
    // Freeing down to 5 clears the registry.
    freeLumpsDownTo(5);
    EXPECT_EQ(soundRegistry.count, 0);
}

TEST_F(LumpSoundTest, SampleFxLumpCuesPlayTheirTones) {
    LumpBuilder fx;
    testsupport::addFxSoundCues(fx);
    install->writeLump("fx.lmp", fx);
    // Voice flags are cleared before each cue, so the count after 30 frames only sees voices this
    // cue started.
    for (const auto& c : testsupport::fxSampleCues()) {
        uint8_t* cue = requireLumpEntry("fx.lmp", c.name.c_str());
        ASSERT_NE(cue, nullptr) << c.name;
        EXPECT_EQ(anmSoundNameCount(cue), int32_t(c.samples.size())) << c.name;
        for (const auto& s : c.samples) EXPECT_NE(findSoundSample(s.c_str()), nullptr) << s;
        for (auto& v : soundVoices) v.flags = 0;
        ASSERT_NE(playEffectOnObject(cue, nullptr, 1.0f), -1) << c.name;
        frames(30);
        int started = 0;
        for (auto& v : soundVoices) started += (v.flags & kVoiceStarted) ? 1 : 0;
        EXPECT_GE(started, 1) << c.name;
    }
}

TEST_F(LumpSoundTest, ARandomEffectEventPlaysAFootstepOfTheLevelsSurface) {
    // Four dirt footsteps, each its own tone; a cue whose only event plays a random effect.
    const double tones[4] = {300.0, 500.0, 700.0, 900.0};
    LumpBuilder fx;
    for (int v = 1; v <= 4; ++v) {
        const std::string sample = "dirt" + std::to_string(v) + ".vag";
        fx.add("fs_boot_dirt" + std::to_string(v) + ".anm", cueOf({sample}))
            .add(sample, testsupport::toneWaveItem(tones[v - 1], 22050, 1.0));
    }
    // The name table is forced into the cue even though it lists no names.
    AnmCueDesc stomp;
    stomp.events = {{0, -2}};
    stomp.forceNameTable = true;
    fx.add("stomp.anm", buildAnmCue(stomp));
    writeRes("fx.lmp", fx);
    // The random-effect hook is installed before playing and cleared at the end of the test.
    installRandomEffectAnim();
    // Surface kind 2 picks the dirt footsteps added above.
    surfaceKind = 2;
    for (uint32_t seed : {7u, 1234u, 99999u}) {
        audio.clear();
        endAllEffects();
        gameSeed = seed;
        // The variant is the low two bits of the value after one step of the seed, and it picks
        // dirt1 to dirt4.
        const int variant = int(GameRandom::value(GameRandom::step(seed)) & 3);
        uint8_t* cue = requireLumpEntry("fx.lmp", "stomp.anm");
        ASSERT_NE(cue, nullptr);
        ASSERT_NE(playEffectAt(cue, &cameraEye, 1.0f), -1);
        frames(40);
        // The seed advances by exactly one step, so no other draw happened.
        EXPECT_EQ(gameSeed, GameRandom::step(seed)) << "one draw: the footstep's variant";
        EXPECT_NEAR(testsupport::channelFrequency(audio.samples(), 4000, 24000, 0, 48000), tones[variant], 5.0)
            << seed;
    }
    playRandomEffectAnim = nullptr;
    surfaceKind = 0;
    endAllEffects();
}

// The cue has names but no event table: it still plays, but no voice starts and the loopback stays
// silent.
TEST_F(LumpSoundTest, ANameTableWithoutAnEventTablePlaysNothing) {
    AnmCueDesc names;
    names.names = {"tone.vag"};
    LumpBuilder b;
    b.add("tone.vag", testsupport::toneWaveItem(1000.0, 22050, 0.5)).add("quiet.anm", buildAnmCue(names));
    writeRes("fx.lmp", b);
    uint8_t* cue = requireLumpEntry("fx.lmp", "quiet.anm");
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(anmSoundNameCount(cue), 1);
    EXPECT_EQ(anmSoundEvents(cue), nullptr);
    for (auto& v : soundVoices) v.flags = 0;
    audio.clear();
    ASSERT_NE(playEffectAt(cue, &cameraEye, 1.0f), -1);
    frames(20);
    for (auto& v : soundVoices) EXPECT_EQ(v.flags & kVoiceStarted, 0);
    // SIZE_MAX means no loud frame was found.
    EXPECT_EQ(testsupport::firstLoudFrame(audio.samples(), 0, 100), SIZE_MAX);
    endAllEffects();
}

// The item panel's sounds reach the loopback device: a refused purchase, then a purchase.
TEST_F(LumpSoundTest, PanelSoundsStartVoices) {
    // The player owns no items and has 100 weight capacity; the magic tab stocks one healing
    // potion.
    LumpBuilder fx;
    testsupport::addFxSoundCues(fx);
    install->writeLump("fx.lmp", fx);
    computeItemTypeValues();
    std::memset(playerRecords, 0, sizeof playerRecords);
    PlayerRecord& r = playerRecords[0];
    for (InventoryBag& b : r.bags)
        for (ItemInstance& i : b.items) i.type = -1;
    for (ItemRef& e : r.equipment) e = -1;
    r.maxWeight = 100;
    playerCount = 1;
    inputLockFrames = 0;
    ItemPanel panel{};
    panel.tab = BagMagic;
    parseItemDescriptor("healingpotion", &panel.stock[BagMagic].items[0]);
    panel.stock[BagMagic].count = 1;
    auto started = [] {
        int n = 0;
        for (auto& v : soundVoices) n += (v.flags & kVoiceStarted) ? 1 : 0;
        return n;
    };
    for (const int32_t gold : {0, 100000}) {
        r.gold = gold;
        for (auto& v : soundVoices) v.flags = 0;
        // Accept is held for one panel run only, and then released so later frames see no input.
        padStates[0].pressed = padStates[0].repeat = kPadAcceptMask;
        runInventoryPanel(0, panel, PanelBuy);
        padStates[0].pressed = padStates[0].repeat = 0;
        frames(10);
        EXPECT_GE(started(), 1) << (gold ? "the purchase" : "the refusal");
    }
    // Only the 100000-gold pass bought the potion, leaving one item in the magic bag.
    EXPECT_EQ(r.bags[BagMagic].count, 1);
    std::memset(playerRecords, 0, sizeof playerRecords);
}
