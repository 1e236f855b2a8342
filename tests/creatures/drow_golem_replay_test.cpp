// The drow, the golems and the ghost on the replay kit's level, entered through the real level
// change: a scripted hero that strikes and shoots arrows fights a DrowFemale, a type 1 DrowMale,
// two DrowRiders, a BlackSteelGolem and an OnyxGolem beside a GhostMale for 2,400 frames
// ("drow-golems"); the state hashes every 30 frames equal the golden list. The level's objects
// saved and loaded again keep the riders' outfits, the black steel golem's lost plates and
// every hit point.
#include "creatures/drow_female.h"
#include "creatures/drow_male.h"
#include "creatures/drow_rider.h"
#include "creatures/ghost_male.h"
#include "creatures/golems.h"
#include "creatures/missile_weapon.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "player/equipment_models.h"
#include "tests/creatures/replay_fixture.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/saved_objects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

// Each SetUp bumps a static counter upward from 7900 and hands it to setUpReplay, so every test
// gets a value of its own. Every creature's lump is written from its class asset table with a
// 240-frame death clip, and the equipment lump carries the arrow and onyx sword models.
class DrowGolemReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 7900;
        CreatureLumpDesc desc = setUpReplay(++generation);
        desc.clipLengths = {{"death.anm", 240}};
        const std::pair<const char*, AssetTable*> lumps[] = {
            {"drow_f.lmp", DrowFemale::classAssets()},       {"drow_m.lmp", DrowMale::classAssets()},
            {"drow_r.lmp", DrowRider::classAssets()},        {"g_bsteel.lmp", BlackSteelGolem::classAssets()},
            {"g_onyx.lmp", OnyxGolem::classAssets()},        {"gtman1.lmp", GhostMale::classAssets()}};
        for (const auto& [lump, table] : lumps) install->writeLump(lump, creatureLump(table, drowGolemLumpDesc(lump, desc)));
        install->writeLump("equipmnt.lmp", equipmentLump({"arrow1.vif", "onyxsword.vif"}));
    }
    void TearDown() override {
        CreatureReplayFixture::TearDown();
        // The rows pointed into the lump, which went with the installation.
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
    }
    // Seven placements on the drowgolem level. The drow face heading -32768, the golems -16384 and
    // the ghost 0, and the second DrowMale and second DrowRider get type=1.
    static ReplayLevel drowGolemLevel() {
        ReplayLevel level;
        level.name = "drowgolem";
        level.objects.record(placed("DrowFemale", 260, 90, int16_t(-32768)))
            .record(placed("DrowMale", 300, 260, int16_t(-32768), {"type=1"}))
            .record(placed("DrowRider", 560, 120, int16_t(-32768)))
            .record(placed("DrowRider", 580, 300, int16_t(-32768), {"type=1"}))
            .record(placed("BlackSteelGolem", 200, 440, int16_t(-16384)))
            .record(placed("OnyxGolem", 360, 580, int16_t(-16384)))
            .record(placed("GhostMale", 100, 560, 0));
        return level;
    }
    // The hero's script holds four timed moves, one strike entry and one shot entry. The run, and
    // so the golden hash list, depends on these numbers as given.
    static ActorScript fightScript() {
        ActorScript script;
        script.moves = {{200, {180, 100, 0}, 2.0f},  {700, {300, 200, 0}, 2.0f},
                        {1200, {220, 360, 0}, 2.0f}, {1700, {300, 500, 0}, 2.0f}};
        script.strikes = {{250, 2400, 14, 70.0f, 6, 14, 200, 0, 8}};
        script.shots = {{120, 1600, 45, 320.0f, 300.0f, 2, 4, 200, 4}};
        return script;
    }
};

TEST_F(DrowGolemReplayTest, AScriptedHeroFightsTheDrowAndTheGolems) {
    ReplayLevel level = drowGolemLevel();
    // The level is entered through the real level change with seed 23, which the golden hashes
    // also depend on.
    ASSERT_TRUE(enter(level, {.seed = 23}));
    const ActorScript script = fightScript();
    ScriptedActor* actor = spawnScriptedActor(0, {60, 80, 0}, 0, script);
    ASSERT_NE(actor, nullptr);

    ReplayRecorder recorder;
    std::set<std::pair<std::string, int>> states;
    bool bolt = false;
    // For each frame: run it, record its state hash, note every (class name, AI state) pair seen,
    // and set bolt once any missile in the world has a DrowMale as its shooter.
    for (int frame = 1; frame <= 2400; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        eachCreature([&](Creature* c) { states.insert({c->className(), c->aiState}); });
        // forEachObject hands its context over as a void pointer. The flag travels that way and is
        // only ever or-ed in, never cleared.
        forEachObject([](GameObject* o, void* b) {
            if (auto* m = dynamic_cast<MissileWeapon*>(o))
                *static_cast<bool*>(b) |= dynamic_cast<DrowMale*>(m->shooter.get()) != nullptr;
        }, &bolt);
    }
    EXPECT_GT(actor->shotsFired, 0);
    EXPECT_TRUE(bolt) << "the crossbowman shot";
    EXPECT_TRUE(states.count({"DrowFemale", kDrowCast})) << "the priestess cast";
    EXPECT_TRUE(states.count({"GhostMale", AiWander})) << "the ghost wandered";
    EXPECT_TRUE(states.count({"DrowMale", kDrowDodge})) << "the warrior sidestepped an arrow";
    EXPECT_TRUE(states.count({"OnyxGolem", kOnyxFireBreath})) << "the onyx golem breathed fire";
    eachCreature([&](Creature* c) {
        if (auto* g = dynamic_cast<BlackSteelGolem*>(c)) {
            EXPECT_NE(g->variantBits, 0u) << "plates came off";
        }
    });
    EXPECT_LT(playerRecords[0].hitPoints, 1000.0f) << "their blows landed";
    // Deaths are counted per class; the ghost must survive and at least one class must lose
    // someone.
    std::map<std::string, int> dead;
    eachCreature([&](Creature* c) { if (c->hitPoints <= 0) ++dead[c->className()]; });
    EXPECT_FALSE(dead.count("GhostMale"));
    EXPECT_GT(dead.size(), 0u);
    // checkGolden gives an empty string when the recorded hashes match the list named drow-golems,
    // and otherwise the difference, which the message prints.
    const std::string diff = checkGolden("drow-golems", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;

    // Saved and loaded: outfits, lost plates and hit points come back unchanged.
    struct Kept {
        int16_t hp;
        uint32_t variant;
    };
    // A multimap keyed by class name, since several creatures share a class and the restored ones
    // need not come back in the same order.
    std::multimap<std::string, Kept> before;
    eachCreature([&](Creature* c) { before.insert({c->className(), {c->hitPoints, c->variantBits}}); });
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    std::vector<Creature*> gone;
    // Collected first and deleted afterward, so the creature walk is finished before any creature
    // is deleted.
    eachCreature([&](Creature* c) { gone.push_back(c); });
    for (Creature* c : gone) delete c;
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    std::multimap<std::string, Kept> after;
    eachCreature([&](Creature* c) { after.insert({c->className(), {c->hitPoints, c->variantBits}}); });
    // Totals are compared first. Then each listed class is compared as a multiset of (hit points,
    // variant bits) pairs, ignoring order; GhostMale is counted in the totals but not compared.
    ASSERT_EQ(after.size(), before.size());
    for (const char* name : {"DrowRider", "BlackSteelGolem", "DrowFemale", "DrowMale", "OnyxGolem"}) {
        std::multiset<std::pair<int, uint32_t>> a, b;
        for (auto [it, end] = before.equal_range(name); it != end; ++it) a.insert({it->second.hp, it->second.variant});
        for (auto [it, end] = after.equal_range(name); it != end; ++it) b.insert({it->second.hp, it->second.variant});
        EXPECT_EQ(a, b) << name;
    }
}

} // namespace
