// The dragon fight end to end ("dragon-icecave"): the level "icecave3" from the level builder
// with a Dragon and a FrostGiant, entered through the real level change with a real sorceress
// placed from her start marker; a recorded input script presses her magic button (magic
// missiles) for 3,600 frames at a fixed seed with the sound layer on OpenAL's loopback device.
// A trigger at her start names the dragon: the meter shows "Zuvarev"; the breath's cast cue
// sounds; the state hashes every 30 frames equal the golden list; at the kill "zuvarevDead"
// is 1, the segments are not alive and the music's end is queued. The level's objects saved
// and loaded again bring the dragon back with its wounds, hit points and four segments.
#include "tests/creatures/replay_fixture.h"

#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "camera/camera.h"
#include "render/view.h"
#include "creatures/dragon.h"
#include "creatures/dragon_projectile.h"
#include "creatures/frost_giant.h"
#include "game/pad_hooks.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/boss_meter.h"
#include "play/pause.h"
#include "player/feats.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_world.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/input_script.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/saved_objects.h"

#include <cstring>
#include <string>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

constexpr int32_t kFrames = 3600;
constexpr int32_t kCastEvery = 30;
constexpr int16_t kDragonPointsLeft = 260;

class DragonReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9900;
        CreatureLumpDesc desc = setUpReplay(++generation, 16 << 20);
        install->writeLump("dragon.lmp", creatureLump(Dragon::classAssets(), dragonLumpDesc(desc)));
        install->writeLump("fgiant.lmp", creatureLump(FrostGiant::classAssets(), frostGiantLumpDesc(desc)));
        install->writeLump("elf.lmp", heroLump(1));
        initFeatTable();
        resetPadBindings();
        for (PadState& p : padStates) p = PadState{};
        previousWorld = setHeroWorldHooks(HeroWorldHooks{});
        installHeroSpellHooks();
        startReplaySound();
    }
    void TearDown() override {
        CreatureReplayFixture::TearDown();
        setHeroWorldHooks(previousWorld);
        setHeroSpellHooks(HeroSpellHooks{});
    }

    // A level-8 sorceress who knows the magic missiles, sturdy enough for the whole fight.
    static void sorceress() {
        PlayerRecord& r = playerRecords[0];
        r = PlayerRecord{};
        r.heroClass = r.progressionClass = 1;
        r.level = r.earnedLevel = 8;
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.weaponStyle = 5;
        r.hitPoints = r.maxHitPoints = 30000;
        r.maxMana = r.mana = 10;
        ASSERT_TRUE(learnFeat(Feat::MagicMissile, 0));
        for (int i = 0; i < kSpellSlots; ++i)
            if (r.spells[i].featBit == Feat::MagicMissile) r.selectedSpell = int8_t(i);
    }
    // The recorded input: the magic button pressed every kCastEvery frames.
    static std::string castScript() {
        const uint32_t magic = padActionMasks[0][ActMagic];
        std::string text = "# the sorceress stands and casts her magic missiles\n";
        char line[96];
        for (int32_t f = 20; f < kFrames; f += kCastEvery) {
            std::snprintf(line, sizeof line, "%d padword 0 held 0x%x pressed 0x%x\n", int(f), unsigned(magic),
                          unsigned(magic));
            text += line;
        }
        return text;
    }
    static ReplayLevel caveLevel() {
        ReplayLevel level;
        level.name = "icecave3";
        // Clear of the fixture's wall line (x = 400, y 160..320): she and the dragon face each
        // other across the floor; the giant wakes to the south of them.
        level.objects.record(placed("Player1", 200, 420, 0))
            .record(placed("Trigger", 140, 480, 0, {"w=160", "h=120", "t=*zuvarev"}))
            .record(placed("Dragon", 440, 420, int16_t(-32768), {"callName=zuvarev"}))
            .record(placed("FrostGiant", 300, 80, int16_t(16384)));
        return level;
    }
    // The music channel's queue ends with an end entry.
    static bool musicEndQueued() {
        const StreamChannel& ch = streamChannels[2];
        return ch.queueCount > 0 && ch.queue[ch.queueCount - 1].file[0] == 0;
    }

    HeroWorldHooks previousWorld{};
};

TEST_F(DragonReplayTest, TheSorceressKillsZuvarevInTheIceCave) {
    ASSERT_TRUE(audio->open());
    sorceress();
    ReplayLevel level = caveLevel();
    ReplaySeams seams;
    seams.seed = 31;
    install->writeInstall("res/" + level.name + ".gob", replayArchive(level));
    ASSERT_TRUE(enterReplayLevel(level.name, seams, ReplayHeroes::Placed));
    Player* hero = playerRecords[0].player;
    ASSERT_NE(hero, nullptr);
    Dragon* dragon = firstOf<Dragon>();
    ASSERT_NE(dragon, nullptr);
    EXPECT_FLOAT_EQ(dragon->drawScale, 0.8f) << "the ice cave's dragon";
    ASSERT_NE(firstOf<FrostGiant>(), nullptr);
    // The fight is joined with the dragon worn down, so that her missiles end it in the run.
    dragon->hitPoints = kDragonPointsLeft;
    ObjectRef held;
    held.set(dragon);

    std::string error;
    const auto script = inputscript::InputScript::parse(castScript(), &error);
    ASSERT_TRUE(script.has_value()) << error;
    inputscript::InputScriptPlayer input(*script);
    ReplayRecorder recorder;
    int32_t killFrame = -1, firstThrow = -1;
    bool named = false, endQueued = false;
    for (int32_t f = 0; f < kFrames; ++f) {
        // No pad build here: the script's pad words are the whole pad.
        padStates[0].held = padStates[0].pressed = 0;
        for (const inputscript::InputAction* a : input.padWords(f)) {
            padStates[0].held |= a->held;
            padStates[0].pressed |= a->pressed;
            playerRecords[0].mana = playerRecords[0].maxMana;  // a scripted refill before each cast
        }
        runReplayFrame();
        cameraEye = hero->position;
        if (firstThrow < 0 && firstOf<DragonProjectile>()) firstThrow = f;
        named |= std::strcmp(bossMeterName, "Zuvarev") == 0;
        auto* d = static_cast<Dragon*>(held.get());
        if (killFrame < 0 && d && d->aiState == AiDying) {
            killFrame = f;
            endQueued = musicEndQueued();
        }
        updateSound();
        audio->renderGameFrame();
        recorder.afterFrame(f + 1);
    }
    EXPECT_TRUE(named) << "the trigger at her start named the dragon";
    ASSERT_GE(firstThrow, 0) << "the breath threw its boulders";
    // The cast cue of the first boulder: its tone from that frame on.
    const size_t perFrame = size_t(audio->rate() / 60);
    EXPECT_NEAR(channelFrequency(audio->samples(), size_t(firstThrow + 1) * perFrame, perFrame * 6, 0, audio->rate()),
                kSampleDragonCastHertz, 15.0);
    ASSERT_GE(killFrame, 0) << "she killed it";
    EXPECT_EQ(killFrame, 2858) << "the frame the golden list was written with";
    EXPECT_EQ(getGameVar("zuvarevDead"), 1);
    EXPECT_TRUE(endQueued) << "the battle music's end";
    for (int n = 1; n <= 4; ++n) {
        ASSERT_NE(dragon->segment(n), nullptr);
        EXPECT_TRUE(dragon->segment(n)->flags & NotAlive) << n;
    }
    EXPECT_EQ(cameraExtraDistance, 0.0f);
    const std::string diff = checkGolden("dragon-icecave", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;

    // Saved and loaded: the dragon comes back with its wounds and points, and four segments.
    const int16_t hp = dragon->hitPoints;
    const uint32_t wounds = dragon->variantBits;
    EXPECT_EQ(wounds, 0x1FFu) << "every wound open";
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    delete dragon;
    ASSERT_EQ(firstOf<DragonBody>(), nullptr);
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    Dragon* back = firstOf<Dragon>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hitPoints, hp);
    EXPECT_EQ(back->variantBits, wounds);
    EXPECT_EQ(back->aiState, AiDying) << "a corpse";
    int segments = 0;
    forEachObject([](GameObject* o, void* c) { *static_cast<int*>(c) += dynamic_cast<DragonBody*>(o) != nullptr; },
                  &segments);
    EXPECT_EQ(segments, 4);
}

} // namespace
