// The later monster classes together on the replay kit's level, entered through the real
// level change: a scripted hero walks past a Minotaur, an Ogre, a Yeti, a Spider and a
// SmallSpider and fights them for 1,800 frames ("roster-04a"); the state hashes every 30
// frames equal the golden list; the same with two skeletons (one buried), a slime and an
// ambient rat ("roster-04b"). The level's objects saved and loaded again mid-fight come
// back with their hit points, variants and corpses.
#include "creatures/ambient_rat.h"
#include "creatures/giant_rat.h"
#include "creatures/minotaur.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/ogre.h"
#include "creatures/spider.h"
#include "creatures/yeti.h"
#include "creatures/yeti_projectile.h"
#include "anim/anim_clip.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "play/live_options.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "audio/anim_sounds.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/creatures/replay_fixture.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/testing/saved_objects.h"
#include "objects/path_search.h"
#include "world/world_block.h"
#include "objects/object_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

class RosterReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        // Each SetUp bumps this counter before calling setUpReplay, so every test gets a new value
        // (the first gets 7701).
        static int32_t generation = 7700;
        CreatureLumpDesc desc = setUpReplay(++generation);
        // The clip lengths are set on the shared description before any lump is written, so every
        // lump below is built with the same four lengths.
        desc.clipLengths = {{"death.anm", 240}, {"death2.anm", 120}, {"throw.anm", 180}, {"yeti_throw.anm", 90}};
        install->writeLump("minotaur.lmp", creatureLump(Minotaur::classAssets(), desc));
        install->writeLump("spider.lmp", creatureLump(Spider::classAssets(), desc));
        install->writeLump("yeti.lmp", creatureLump(Yeti::classAssets(), desc));
        install->writeLump("skeleton.lmp", creatureLump(Skeleton::classAssets(), desc));
        install->writeLump("slime.lmp", creatureLump(Slime::classAssets(), desc));
        install->writeLump("ratsmall.lmp", creatureLump(AmbientRat::classAssets(), desc));
        install->writeLump("ratgiant.lmp", creatureLump(GiantRat::classAssets(), desc));
        // The attachment is added only after the other seven lumps are written, so ogre.lmp is the
        // only lump built with it.
        desc.attachments = {VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 50}}};
        install->writeLump("ogre.lmp", creatureLump(Ogre::classAssets(), desc));
    }
    static ReplayLevel rosterLevel() {
        ReplayLevel level;
        level.name = "roster4a";
        // The later tests count on this level holding exactly five creatures, one per class; the
        // angle argument is cast to int16_t because the literal -32768 is an int.
        level.objects.record(placed("Ogre", 250, 80, int16_t(-32768)))
            .record(placed("Minotaur", 560, 240, int16_t(-32768)))
            .record(placed("Yeti", 250, 420, int16_t(-16384)))
            .record(placed("Spider", 120, 560, 0))
            .record(placed("SmallSpider", 360, 600, int16_t(-32768)));
        return level;
    }
    static ActorScript rosterScript() {
        ActorScript script;
        // Standing first (the ogre throws at it), then along the monsters: hard blows until
        // frame 700, light ones after.
        script.moves = {{250, {200, 80, 0}, 2.5f},  {700, {300, 300, 0}, 2.5f},
                        {1100, {200, 480, 0}, 2.5f}, {1450, {330, 560, 0}, 2.5f}};
        // The two strike entries cover frames 300 to 700 and 700 to 1800, so the second takes over
        // at the frame where the first ends.
        script.strikes = {{300, 700, 12, 70.0f, 8, 16, 200, 0, 8}, {700, 1800, 15, 70.0f, 2, 5, 200, 0, 8}};
        return script;
    }
};

TEST_F(RosterReplayTest, TheLaterClassesFightAScriptedHero) {
    ReplayLevel level = rosterLevel();
    // Both of the first two tests enter this same level with seed 4 and spawn the same script at
    // the same start, so they begin from the same state.
    ASSERT_TRUE(enter(level, {.seed = 4}));
    const ActorScript script = rosterScript();
    // A null result means the scripted hero could not be spawned, so the fight would never happen.
    ASSERT_NE(spawnScriptedActor(0, {60, 80, 0}, 0, script), nullptr);

    ReplayRecorder recorder;
    std::map<std::string, int> dead;
    bool thrown = false;
    for (int frame = 1; frame <= 1800; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        // forEachObject takes a plain function and a void* context, so the lambda captures nothing
        // and reaches the flag through the pointer. The OR latches: once any YetiProjectile has
        // existed on some frame, the flag stays true.
        forEachObject([](GameObject* o, void* c) { *static_cast<bool*>(c) |= dynamic_cast<YetiProjectile*>(o) != nullptr; },
                      &thrown);
    }
    // A class lands in the map only when one of its creatures ends with hit points at or below
    // zero, so a size of five needs one dead creature of each class.
    eachCreature([&](Creature* c) { if (c->hitPoints <= 0) ++dead[c->className()]; });
    EXPECT_EQ(dead["Ogre"], 1) << "the ogre fell";
    EXPECT_EQ(dead.size(), 5u) << "every class fell";
    // This passes only if the hero's hit points fell below 1000 over the run.
    EXPECT_LT(playerRecords[0].hitPoints, 1000.0f) << "the monsters' blows landed";
    EXPECT_GT(playerRecords[0].experience, 0);
    EXPECT_TRUE(thrown) << "the ogre threw its boulder";
    // checkGolden returns an empty string when the recorded hashes match the golden list, and
    // otherwise a description that is printed with the failure.
    const std::string diff = checkGolden("roster-04a", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(RosterReplayTest, SavedAndLoadedMidFight) {
    ReplayLevel level = rosterLevel();
    ASSERT_TRUE(enter(level, {.seed = 4}));
    const ActorScript script = rosterScript();
    ASSERT_NE(spawnScriptedActor(0, {60, 80, 0}, 0, script), nullptr);
    // The fight is stopped halfway, at frame 900, without recording hashes.
    for (int frame = 1; frame <= 900; ++frame) runReplayFrame();

    struct Kept {
        int16_t hp;
        uint32_t variant;
        Vec3 at;
    };
    // A multimap keeps every creature under its class name, so two creatures of one class would
    // each keep their own record.
    std::multimap<std::string, Kept> before;
    eachCreature([&](Creature* c) { before.insert({c->className(), {c->hitPoints, c->variantBits, c->position}}); });
    ASSERT_EQ(before.size(), 5u);
    // At frame 900 the minotaur must still live and the ogre must be dead, so the saved block
    // holds both a living creature and a corpse.
    EXPECT_GT(before.find("Minotaur")->second.hp, 0) << "a living one and corpses";
    EXPECT_LE(before.find("Ogre")->second.hp, 0);

    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    // The pointers are gathered first and deleted afterwards, so no creature is deleted while
    // eachCreature is still walking them.
    std::vector<Creature*> gone;
    eachCreature([&](Creature* c) { gone.push_back(c); });
    for (Creature* c : gone) delete c;
    // loadObjectBlock must report more than zero objects read.
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);

    int restored = 0;
    // Each restored creature must match some saved record of its own class on both hit points and
    // variant bits; position is not compared.
    eachCreature([&](Creature* c) {
        ++restored;
        auto range = before.equal_range(c->className());
        bool matched = false;
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.hp == c->hitPoints && it->second.variant == c->variantBits) matched = true;
        EXPECT_TRUE(matched) << c->className() << " hit points " << c->hitPoints;
        // A corpse must come back dying, with no schedule, and with its top animation channel held
        // exactly at its clip's length.
        if (c->hitPoints <= 0) {
            EXPECT_EQ(c->aiState, AiDying) << c->className();
            EXPECT_EQ(c->schedule, nullptr) << "a corpse is never updated";
            ASSERT_GT(c->anim.count, 0);
            const AnimChannel& top = c->anim.channels[c->anim.count - 1];
            // The exact float comparison works because a held clip's time equals its length; for
            // the ogre's death2.anm, SetUp gave that length as 120.
            EXPECT_EQ(top.time, float(anmClipLength(top.clip))) << c->className() << " held at its end";
            if (std::strcmp(c->className(), "Ogre") == 0) {
                EXPECT_EQ(top.clip, requireLumpEntry("ogre.lmp", "death2.anm"));
            }
        }
    });
    // Five must come back, as many as were saved.
    EXPECT_EQ(restored, 5);
}

TEST_F(RosterReplayTest, SkeletonsASlimeAndARat) {
    ReplayLevel level;
    level.name = "roster4b";
    // The first skeleton carries "buried=1" and the second "type=2"; the test below expects one
    // skeleton to rise and only one to be left at the end.
    level.objects.record(placed("Skeleton", 260, 80, int16_t(-32768), {"buried=1"}))
        .record(placed("Skeleton", 300, 520, int16_t(-32768), {"type=2"}))
        .record(placed("Slime", 140, 430, 0))
        .record(placed("AmbientRat", 200, 200, 0));
    ASSERT_TRUE(enter(level, {.seed = 9}));
    ActorScript script;
    script.moves = {{60, {180, 80, 0}, 2.0f}, {500, {200, 300, 0}, 2.0f}, {900, {180, 460, 0}, 2.0f}};
    // A single strike entry runs from frame 200 to the end of the run.
    script.strikes = {{200, 1800, 15, 70.0f, 3, 7, 200, 0, 1}};
    ASSERT_NE(spawnScriptedActor(0, {60, 80, 0}, 0, script), nullptr);

    ReplayRecorder recorder;
    bool rose = false, globbed = false;
    for (int frame = 1; frame <= 1800; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        // A pair of pointers lets one plain callback set two flags. The unique_ptr made in the
        // argument lives until the end of the full expression, which is long enough for the
        // forEachObject call to finish.
        forEachObject([](GameObject* o, void* c) {
            auto* seen = static_cast<std::pair<bool*, bool*>*>(c);
            if (auto* k = dynamic_cast<Skeleton*>(o)) *seen->first |= k->aiState == kSkeletonRising;
            *seen->second |= dynamic_cast<SlimeProjectile*>(o) != nullptr;
        }, std::make_unique<std::pair<bool*, bool*>>(&rose, &globbed).get());
    }
    EXPECT_TRUE(rose) << "the buried skeleton rose";
    std::map<std::string, int> alive;
    // This counts every object by class name, not only creatures, so bone props are counted too.
    forEachObject([](GameObject* o, void* c) { (*static_cast<std::map<std::string, int>*>(c))[o->className()]++; }, &alive);
    EXPECT_TRUE(globbed) << "the slime spat";
    EXPECT_EQ(alive["Skeleton"], 1) << "one skeleton fell apart and left no corpse";
    EXPECT_GT(alive["Prop"], 0) << "its bones came to rest";
    EXPECT_LT(playerRecords[0].hitPoints, 1000.0f);
    const std::string diff = checkGolden("roster-04b", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(RosterReplayTest, GiantRatsBiteSwimFleeAndAreCut) {
    // The fixture level's water over x and y 480..640 has its surface 30 above the floor.
    ReplayLevel level;
    level.name = "roster4c";
    // Of the five rats, only the last has "caged=1"; the others differ by facing, "color=1" and
    // "type=1".
    level.objects.record(placed("GiantRat", 220, 140, int16_t(-32768)))
        .record(placed("GiantRat", 180, 260, int16_t(-16384), {"color=1"}))
        .record(placed("GiantRat", 320, 300, int16_t(-32768), {"type=1"}))
        .record(placed("GiantRat", 560, 560, 0))
        .record(placed("GiantRat", 80, 320, 0, {"caged=1"}));
    ASSERT_TRUE(enter(level, {.seed = 12}));
    ActorScript script;
    script.moves = {{60, {200, 160, 0}, 2.0f}, {600, {300, 300, 0}, 2.0f}, {1100, {540, 470, 0}, 2.0f}};
    script.strikes = {{100, 1800, 10, 70.0f, 1, 2, 200, 0, 8}};
    ASSERT_NE(spawnScriptedActor(0, {60, 80, 0}, 0, script), nullptr);

    ReplayRecorder recorder;
    // swam and fled start false and only OR in, while caged starts true and only ANDs in. A single
    // frame with the caged rat out of its cage state therefore fails the test for good.
    struct Seen {
        bool swam = false, fled = false, caged = true;
    } seen;
    for (int frame = 1; frame <= 1800; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        eachCreature([&](Creature* c) {
            auto* r = dynamic_cast<GiantRat*>(c);
            if (!r) return;
            // The bounds are strict, so a rat on exactly 480 or 640 is outside the box.
            const bool inBox = r->position.x > 480 && r->position.x < 640 && r->position.y > 480 && r->position.y < 640;
            // Only living rats inside the box count. A surface 30 above the floor, less 5, gives
            // the exact z of 25.
            if (inBox && r->aiState != AiDying) seen.swam |= r->position.z == 25.0f;
            seen.fled |= r->aiState == AiFlee;
            // getIntParam("caged") is nonzero only for the rat placed with "caged=1".
            if (r->getIntParam("caged")) seen.caged &= r->aiState == kGiantRatCaged;
        });
    }
    EXPECT_TRUE(seen.swam) << "the rat in the water swam 5 under its surface";
    EXPECT_TRUE(seen.fled) << "a rat near death fled";
    EXPECT_TRUE(seen.caged) << "the caged rat stayed in its cage";
    std::map<std::string, int> dead;
    eachCreature([&](Creature* c) { if (c->hitPoints <= 0) ++dead[c->className()]; });
    EXPECT_GE(dead["GiantRat"], 2);
    EXPECT_LT(playerRecords[0].hitPoints, 1000.0f) << "the rats' bites landed";
    const std::string diff = checkGolden("roster-04c", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;

    // Saved and loaded: hit points, variants (a cut rat's half) and the held corpses.
    struct Kept {
        int16_t hp;
        uint32_t variant;
    };
    // All the creatures here are rats, so no class name is kept, and a restored rat may match any
    // saved record.
    std::vector<Kept> before;
    eachCreature([&](Creature* c) { before.push_back({c->hitPoints, c->variantBits}); });
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    // Every rat goes, the caged one (no creature flag) too.
    std::vector<GameObject*> gone;
    // forEachObject is used here instead of eachCreature so that the caged rat is gathered too;
    // the pointers are deleted only after the walk ends.
    forEachObject([](GameObject* o, void* v) {
        if (dynamic_cast<GiantRat*>(o)) static_cast<std::vector<GameObject*>*>(v)->push_back(o);
    }, &gone);
    ASSERT_EQ(gone.size(), 5u);
    for (GameObject* o : gone) delete o;
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    size_t restored = 0;
    // eachCreature skips the caged rat both here and when the records were taken, so restored and
    // before.size() leave out the same rat.
    eachCreature([&](Creature* c) {
        ++restored;
        bool matched = false;
        for (const Kept& k : before) matched |= k.hp == c->hitPoints && k.variant == c->variantBits;
        EXPECT_TRUE(matched) << "hit points " << c->hitPoints << ", variant " << c->variantBits;
        if (c->hitPoints <= 0) {
            EXPECT_EQ(c->aiState, AiDying);
            ASSERT_GT(c->anim.count, 0);
            const AnimChannel& top = c->anim.channels[c->anim.count - 1];
            // Every dead rat's top clip must be giant_rat_death.anm from ratgiant.lmp.
            EXPECT_EQ(top.clip, requireLumpEntry("ratgiant.lmp", "giant_rat_death.anm"));
            EXPECT_EQ(top.time, float(anmClipLength(top.clip))) << "held at its end";
        }
    });
    // The caged rat counts as no creature: it is found by its class.
    size_t rats = 0;
    // The bool from the cast adds one for each GiantRat, so five means the caged rat came back as
    // well.
    forEachObject([](GameObject* o, void* n) { *static_cast<size_t*>(n) += dynamic_cast<GiantRat*>(o) != nullptr; }, &rats);
    EXPECT_EQ(rats, 5u);
    EXPECT_EQ(restored, before.size());
}

} // namespace
