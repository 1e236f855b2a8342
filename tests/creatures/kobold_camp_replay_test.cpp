// The kobolds and their kin together on the replay kit's level, entered through the real level
// change: a kobold pack (a keg fetcher and both spear throwers) with a powder keg, a shaman, a
// firebomb-throwing lizardman, a fire elemental and a gargoyle fight a scripted hero for 3,600
// frames ("kobold-camp"); the state hashes every 30 frames equal the golden list; on the
// loopback device the lit keg's fuse hisses and the firebomb's after-effect sounds. The level's
// objects saved and loaded again: lost kobold parts, the lizardman's type and pieces and a
// crumbled gargoyle come back.
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "render/view.h"
#include "creatures/fire_elemental.h"
#include "creatures/gargoyle.h"
#include "creatures/kobold.h"
#include "creatures/kobold_shaman.h"
#include "creatures/lizardman.h"
#include "creatures/shaman_spells.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/pause.h"
#include "props/container.h"
#include "props/ice_props.h"
#include "tests/creatures/replay_fixture.h"
#include "tests/support/level_prop_lumps.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/saved_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

class KoboldCampReplayTest : public CreatureReplayFixture {
protected:
    // Each test's SetUp takes the next value of a counter that starts at 7900, so the first test
    // passes 7901 to setUpReplay and every later test passes a higher number. It then writes one
    // lump for each creature class the level places, plus the powder keg lump, before any test
    // enters the level.
    void SetUp() override {
        // The counter is static, so it keeps its value from one test to the next within the
        // process.
        static int32_t generation = 7900;
        CreatureLumpDesc desc = setUpReplay(++generation);
        install->writeLump("kobold.lmp", creatureLump(Kobold::classAssets(), koboldLumpDesc(desc)));
        install->writeLump("kshaman.lmp", creatureLump(KoboldShaman::classAssets(), koboldShamanLumpDesc(desc)));
        install->writeLump("lizardm.lmp", creatureLump(Lizardman::classAssets(), lizardmanLumpDesc(desc)));
        install->writeLump("fireele.lmp", creatureLump(FireElemental::classAssets(), desc));
        install->writeLump("gargoyle.lmp", creatureLump(Gargoyle::classAssets(), gargoyleLumpDesc(desc)));
        LumpBuilder kegs;
        // The keg lump holds its model and texture in two pairs, an intact one and an exploding
        // one.
        addContainerEntries(kegs, "powderkeg.vif", "powderkeg.tex", "powderkeg_explode.vif", "powderkeg_explode.tex", 11);
        install->writeLump("powderk.lmp", kegs);
    }
    // Eight objects make up the camp. The three kobolds carry "type=0", "type=1" and "type=2": in
    // the kobold tests, kind 0 fetches kegs and kinds 1 and 2 throw spears. The lizardman is
    // placed with "type=3", and the save test checks that value after loading.
    static ReplayLevel campLevel() {
        ReplayLevel level;
        level.name = "kcamp";
        level.objects.record(placed("Kobold", 300, 120, int16_t(-32768), {"type=0"}))
            .record(placed("Kobold", 360, 200, int16_t(-32768), {"type=1"}))
            .record(placed("Kobold", 420, 80, int16_t(-32768), {"type=2"}))
            .record(placed("PowderKeg", 200, 114, 0))
            .record(placed("KoboldShaman", 460, 300, int16_t(-32768)))
            .record(placed("Lizardman", 300, 460, int16_t(-16384), {"type=3"}))
            .record(placed("FireElemental", 520, 520, int16_t(-32768)))
            .record(placed("Gargoyle", 140, 560, 0));
        return level;
    }
    // Each test that needs the hero's moves and strikes builds them here, so the golden run and
    // the audio run replay the same inputs.
    static ActorScript campScript() {
        ActorScript script;
        // Standing off at first (the melee kobold brings the keg to it), then through the camp.
        script.moves = {{700, {200, 100, 0}, 2.0f},  {1000, {320, 220, 0}, 2.0f}, {1400, {420, 320, 0}, 2.0f},
                        {1900, {320, 440, 0}, 2.0f}, {2400, {480, 500, 0}, 2.0f}, {3000, {180, 540, 0}, 2.0f}};
        // There is one strike entry, covering 700 to 3600, which ends on the replay's last frame.
        script.strikes = {{700, 3600, 15, 70.0f, 3, 8, 200, 0, 8}};
        return script;
    }
    // This adapts a lambda to forEachObject's callback, which takes a function pointer and a
    // context pointer. The lambda passed in has no captures, so it converts to a function pointer.
    // It then casts the context back to F and calls it. The context points at f on this call's
    // stack, so it is only valid while forEachObject runs.
    template <class F>
    static void eachObject(F f) {
        forEachObject([](GameObject* o, void* context) { (*static_cast<F*>(context))(o); }, &f);
    }
};

// The checks use flags that are set on any frame during the 3,600-frame run. Spears, firebombs and
// fires can be gone by the end, so a check made only after the run could miss them.
TEST_F(KoboldCampReplayTest, TheCampFightsAScriptedHero) {
    ReplayLevel level = campLevel();
    ASSERT_TRUE(enter(level, {.seed = 11}));
    const ActorScript script = campScript();
    // Player slot 0 is the scripted hero. Its record in playerRecords[0] is read after the run.
    ASSERT_NE(spawnScriptedActor(0, {60, 100, 0}, 0, script), nullptr);

    ReplayRecorder recorder;
    std::map<std::string, int> seen;
    // Frames count from 1, so the recorder sees frame numbers 1 to 3600.
    for (int frame = 1; frame <= 3600; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        eachObject([&](GameObject* o) {
            if (dynamic_cast<lizardmanProjectile*>(o)) seen["firebomb"] = 1;
            if (dynamic_cast<LooseFire*>(o)) seen["fire"] = 1;
            // Objects that are also lizardmanProjectile are left out, so only missiles other than
            // firebombs set the spear flag.
            if (dynamic_cast<MissileWeapon*>(o) && !dynamic_cast<lizardmanProjectile*>(o)) seen["spear"] = 1;
            if (auto* k = dynamic_cast<Kobold*>(o); k && k->carried.get()) seen["claim"] = 1;
            // Container state 2 is the lit state. The kobold tests wait for a keg to reach state 2
            // after it is lit.
            if (auto* c = dynamic_cast<Container*>(o); c && c->state == 2) seen["fuse"] = 1;
        });
    }
    std::map<std::string, int> dead;
    // The dead are counted by class name. Hero-flagged objects are skipped, so the hero's own hit
    // points never count here.
    eachObject([&](GameObject* o) {
        if ((o->flags & IsCreature) && !(o->flags & IsHero) && static_cast<Creature*>(o)->hitPoints <= 0)
            ++dead[o->className()];
    });
    EXPECT_TRUE(seen.count("firebomb")) << "the lizardman threw";
    EXPECT_TRUE(seen.count("fire")) << "its bomb burned";
    EXPECT_TRUE(seen.count("spear")) << "the throwers threw";
    EXPECT_TRUE(seen.count("claim")) << "the melee kobold claimed the keg";
    EXPECT_TRUE(seen.count("fuse")) << "and lit it";
    EXPECT_GT(dead.size(), 0u) << "the hero felled some";
    EXPECT_LT(playerRecords[0].hitPoints, 1000.0f) << "their blows and bolts landed";
    // checkGolden returns an empty string when the recorded hashes match the golden list
    // "kobold-camp". Otherwise it returns the difference, which the expectation prints.
    const std::string diff = checkGolden("kobold-camp", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(KoboldCampReplayTest, SavedAndLoadedTheirLooksComeBack) {
    ReplayLevel level = campLevel();
    ASSERT_TRUE(enter(level, {.seed = 11}));
    // A default ActorScript has no moves or strikes. The hero is spawned at y 900, far from the
    // camp.
    const ActorScript script;  // a hero who only stands far off
    ASSERT_NE(spawnScriptedActor(0, {60, 900, 0}, 0, script), nullptr);
    // The level runs 30 frames before the test changes any creature.
    for (int frame = 1; frame <= 30; ++frame) runReplayFrame();

    // A kobold loses parts, the lizardman breaks pieces, the gargoyle dies and crumbles.
    Kobold* kobold = nullptr;
    Lizardman* lizard = nullptr;
    Gargoyle* gargoyle = nullptr;
    eachObject([&](GameObject* o) {
        // The kind-0 kobold is picked, because the test later looks it up again after loading by
        // that same type.
        if (auto* k = dynamic_cast<Kobold*>(o); k && k->koboldType == 0) kobold = k;
        if (auto* l = dynamic_cast<Lizardman*>(o)) lizard = l;
        if (auto* g = dynamic_cast<Gargoyle*>(o)) gargoyle = g;
    });
    ASSERT_TRUE(kobold && lizard && gargoyle);
    // This sets bit 0x400 and then drops parts 10, 0, 1 and 2. Afterwards the mask 0x407 must be
    // clear: the helmet bit plus the one body bit out of bits 0 to 2 that a kind-0 kobold has.
    kobold->variantBits |= 0x400;
    kobold->dropPart(10);
    kobold->dropPart(0);
    kobold->dropPart(1);
    kobold->dropPart(2);
    // Five zero-damage hits break the lizardman's pieces. After loading, the test expects at least
    // one bit of 0x1EE0 to be set.
    for (int i = 0; i < 5; ++i) lizard->takeDamage(0, nullptr, 0);
    gargoyle->hitPoints = 0;
    // Zero hit points, the crumble and the dying state together lead the gargoyle to end up Hidden
    // within the next 120 frames.
    Gargoyle::crumble(*gargoyle, true);
    gargoyle->setState(AiDying);
    for (int frame = 1; frame <= 120; ++frame) runReplayFrame();
    ASSERT_TRUE(gargoyle->flags & Hidden);
    // The bits are copied here so they can be compared with the kobold's bits after loading.
    const uint32_t koboldBits = kobold->variantBits;
    EXPECT_EQ(koboldBits & 0x407, 0u);

    struct Kept {
        std::string name;
        int16_t hp;
        uint32_t variant;
        int32_t type;
    };
    std::vector<Kept> before;
    eachObject([&](GameObject* o) {
        if (!(o->flags & IsCreature) || (o->flags & IsHero)) return;
        auto* c = static_cast<Creature*>(o);
        // A record is kept for every non-hero creature, so duplicates of the same class and state
        // are all kept.
        before.push_back({c->className(), c->hitPoints, c->variantBits, c->playerIndex});
    });
    // There are seven: three kobolds, the shaman, the lizardman, the fire elemental and the
    // gargoyle. The keg is not counted.
    ASSERT_EQ(before.size(), 7u);

    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    // The block is assigned again on every run. Being static, it keeps its bytes alive after this
    // function returns.
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    // Deleting happens in a second pass, so the walk never steps over objects removed during it.
    std::vector<Creature*> gone;
    eachObject([&](GameObject* o) {
        if ((o->flags & IsCreature) && !(o->flags & IsHero)) gone.push_back(static_cast<Creature*>(o));
    });
    for (Creature* c : gone) delete c;
    // loadObjectBlock must report a positive count for the bytes that were just saved.
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);

    int restored = 0;
    eachObject([&](GameObject* o) {
        if (!(o->flags & IsCreature) || (o->flags & IsHero)) return;
        auto* c = static_cast<Creature*>(o);
        ++restored;
        bool matched = false;
        // The three kobolds share one class name, so each restored creature may match any saved
        // record with the same name, hit points and variant bits.
        for (const Kept& k : before)
            matched |= k.name == c->className() && k.hp == c->hitPoints && k.variant == c->variantBits;
        EXPECT_TRUE(matched) << c->className();
        if (auto* l = dynamic_cast<Lizardman*>(c)) {
            EXPECT_EQ(l->type, 3);
            EXPECT_EQ(l->holdingFirebomb, 1);
            EXPECT_NE(l->variantBits & 0x1EE0, 0u) << "its broken pieces";
        }
        // Only one kobold has kind 0, so this looks up the kobold whose parts were dropped.
        if (auto* k = dynamic_cast<Kobold*>(c); k && k->koboldType == 0) {
            EXPECT_EQ(k->variantBits, koboldBits) << "its lost parts stay lost";
        }
        if (dynamic_cast<Gargoyle*>(c)) {
            EXPECT_TRUE(c->flags & Hidden) << "crumbled, not drawn";
        }
    });
    // Exactly seven restored creatures means the load neither lost nor duplicated any.
    EXPECT_EQ(restored, 7);
}

TEST_F(KoboldCampReplayTest, TheFuseAndTheFirebombSoundOnTheLoopbackDevice) {
    LoopbackAudio audio;
    // These globals are set before initSoundSystem: nothing paused or held, frame counter at zero,
    // full effects volume, music off and an identity camera. The group volumes are raised only
    // after init.
    menuPaused = 0;
    soundHoldFrames = 0;
    frameCounter = 0;
    effectsVolume = 1.0f;
    musicVolume = 0.0f;
    cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    initSoundSystem();
    for (float& g : groupVolumes) g = 1.0f;
    ASSERT_TRUE(audio.open());
    ReplayLevel level = campLevel();
    ASSERT_TRUE(enter(level, {.seed = 11}));
    const ActorScript script = campScript();
    ScriptedActor* hero = spawnScriptedActor(0, {60, 100, 0}, 0, script);
    ASSERT_NE(hero, nullptr);

    // The listener stands by the lit keg, then by the flying firebomb and its fires, else by
    // the hero.
    int lit = -1, fires = -1;
    Vec3 fireAt{0, 0, 0};
    // The loop stops at frame 3600, or 40 frames after the first fire appears, whichever comes
    // first.
    for (int frame = 1; frame <= 3600 && (fires < 0 || frame < fires + 40); ++frame) {
        runReplayFrame();
        updateSound();
        ++frameCounter;
        // The listener starts at the hero each frame. A lit keg overrides that. So does a kind-1
        // firebomb, but only until fires appear. Once fires exist, the point of the first fire is
        // used for good.
        Vec3 listener = hero->position;
        eachObject([&](GameObject* o) {
            if (auto* c = dynamic_cast<Container*>(o); c && c->state == 2) {
                if (lit < 0) lit = frame;
                listener = c->position;
            }
            if (auto* p = dynamic_cast<lizardmanProjectile*>(o); p && p->kind == 1 && fires < 0) listener = p->position;
            if (dynamic_cast<LooseFire*>(o) && fires < 0) {
                fires = frame;
                fireAt = o->position;
            }
        });
        if (fires >= 0) listener = fireAt;
        // The camera eye is moved before the frame is rendered, so each frame is heard from the
        // chosen point.
        cameraEye = listener;
        audio.renderGameFrame();
    }
    ASSERT_GT(lit, 0) << "the melee kobold lit the keg";
    ASSERT_GT(fires, 0) << "a firebomb burst into fires";
    // This is the number of samples per game frame at 60 frames per second. For example, at 48000
    // Hz it is 800 samples.
    const size_t perFrame = size_t(audio.rate() / 60);
    // This counts how many of the frames from `from` to `from + count - 1` have an estimated
    // channel-0 frequency within `within` Hz of `hertz`.
    const auto framesNear = [&](int from, int count, double hertz, double within) {
        int n = 0;
        for (int f = from; f < from + count; ++f)
            n += std::fabs(channelFrequency(audio.samples(), size_t(f) * perFrame, perFrame, 0, audio.rate()) - hertz) < within;
        return n;
    };
    EXPECT_GE(framesNear(lit, 60, kFuseHertz, 30.0), 20) << "the fuse hisses";
    // The window starts one frame before the first fire, so the burst itself is inside it.
    EXPECT_GE(framesNear(fires - 1, 30, 160.0, 20.0), 5) << "the firebomb's after-effect sounds";
    // The level is left, the objects destroyed and the sound system shut down, so the audio
    // globals do not leak into other tests.
    leaveReplayLevel();
    destroyAllObjects();
    shutdownSoundSystem();
}

} // namespace
