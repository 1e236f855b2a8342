// The monster slot, named object and animation commands, called through the native table from
// a script thread: slots as weak references, walking to targets, creature operations asked of
// creatures only, and prop and character animations from lumps.
#include "tests/story/story_fixture.h"

#include "anim/anim_clip.h"
#include "engine/lumps/lump_manager.h"
#include "objects/name_table.h"
#include "objects/object_motion.h"
#include "props/user_param_prop.h"
#include "render/floor_sprites.h"
#include "script/native_table.h"
#include "script/script_threads.h"
#include "tests/script/script_fixture.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <initializer_list>
#include <memory>

namespace {

// Object callNames, clip items and a lump name for the commands. idle returns 0 and done returns
// -1; in EndingThreadMovesTheOthersSlotsIntact the done thread is the one that ends.
constexpr const char* kNames = R"(
    string orc "orc"
    string grunt "grunt"
    string lever "lever"
    string crate "crate"
    string talker "talker"
    string nobody "nobody"
    string clip "lever_pull.anm"
    string missing "nonesuch.anm"
    string talkerLump "talker.lmp"
    public idle
    PROC
    CONST.pri 0
    RETN
    public done
    PROC
    CONST.pri -1
    RETN
)";

// A creature of a test class that logs the states it is set to; row 1 of its asset table is a
// clip.
class SlotCreature : public Creature {
public:
    // Passes the position by pointer, heading 0 and the optional asset table to Creature; with no
    // table playAnimation has no rows to play.
    SlotCreature(const Vec3& p, ObjectParams params, AssetTable* table = nullptr)
        : Creature(&p, int16_t(0), table, int16_t(10), params) {}
    // Each state is logged before Creature::setState runs, so a command that skips creatures
    // leaves the log empty.
    void setState(int state) override {
        states.push_back(state);
        Creature::setState(state);
    }
    std::vector<int> states;
};

class SlotCommands : public StoryTest {
protected:
    // A running idle thread is made current, since the slot commands act on the current thread's
    // slots; with currentThreadIndex -1 loadMonsterSlot fails.
    void SetUp() override {
        StoryTest::SetUp();
        script = std::make_unique<BoundScript>(kNames);
        ASSERT_TRUE(startScriptThread("idle"));
        currentThreadIndex = 0;
    }
    void TearDown() override {
        // The current thread is cleared first, so no command can reach thread slots while the
        // script and lumps go.
        currentThreadIndex = -1;
        script.reset();
        freeLumpsDownTo(kLumpLevelPermanent);
        install.reset();
        StoryTest::TearDown();
    }

    int32_t name(const char* n) { return script->assembled().dataAddress(n); }
    // params[0] holds 4 bytes per argument and the arguments follow from params[1]; a name with no
    // native fails the expectation and returns -999.
    int32_t call(const char* command, std::initializer_list<int32_t> args) {
        ScriptNativeHandler handler = findScriptNative(command);
        EXPECT_NE(handler, nullptr) << command;
        if (!handler) return -999;
        int32_t params[kScriptMaxNativeArgs + 1] = {int32_t(4 * args.size())};
        int k = 1;
        for (int32_t a : args) params[k++] = a;
        return handler(script->record(), params);
    }
    // A plain pooled object, findable only by the callName in its params.
    GameObject* plain(const Vec3& p, const char* const* params) {
        return createPooledObject<LoggedObject>(p, nullptr, "plain", params);
    }
    // A lump "props.lmp" (and "talker.lmp") holding a 30-frame clip "lever_pull.anm".
    void writeClipLumps() {
        // Both lumps hold the same items: the 30-frame clip and a 64-byte data item that is not a
        // clip, used as a row that cannot play.
        install = std::make_unique<testsupport::LumpInstall>();
        testsupport::AnmCueDesc desc;
        desc.length = 30;
        testsupport::LumpBuilder lump;
        lump.add("lever_pull.anm", testsupport::buildAnmCue(desc));
        lump.add("lever_notes.dat", std::vector<uint8_t>(64, 0x5a));
        install->writeLump("props.lmp", lump);
        install->writeLump("talker.lmp", lump);
    }

    std::unique_ptr<BoundScript> script;
    std::unique_ptr<testsupport::LumpInstall> install;
};

// callName makes each object findable by name; kLever also names the lump startPropAnim loads
// from, which kBareLever lacks.
const char* const kOrc[] = {"callName=orc", nullptr};
const char* const kGrunt[] = {"callName=grunt", nullptr};
const char* const kCrate[] = {"callName=crate", nullptr};
const char* const kLever[] = {"callName=lever", "lump=props.lmp", nullptr};
const char* const kBareLever[] = {"callName=lever", nullptr};
const char* const kTalker[] = {"callName=talker", nullptr};

TEST_F(SlotCommands, LoadersFillSlotsUpToTheLastAndCountLeadingSlots) {
    // Five objects share the name orc. loadSlotMulti from 48 fills 48 and 49 and then runs out of
    // slots, so slot 49 is the last. countMonsters counts filled slots from 0 up to the first
    // empty one: after the multi load slot 0 is empty, giving 0; with 0, 1 and 3 filled and 2
    // empty it gives 2.
    for (int i = 0; i < 5; ++i) plain(Vec3{float(i * 10), 0, 0}, kOrc);
    EXPECT_EQ(call("loadSlotMulti", {48, name("orc")}), 2) << "slots 48 and 49 only";
    EXPECT_EQ(call("loadSlotMulti", {0, name("nobody")}), 0);
    EXPECT_EQ(call("countMonsters", {}), 0);
    EXPECT_EQ(call("loadMonsterSlot", {0, name("orc")}), 1);
    EXPECT_EQ(call("loadMonsterSlot", {1, name("orc")}), 1);
    EXPECT_EQ(call("loadMonsterSlot", {3, name("orc")}), 1);
    EXPECT_EQ(call("loadMonsterSlot", {2, name("nobody")}), 0) << "slot 2 stays empty";
    EXPECT_EQ(call("countMonsters", {}), 2);
    for (int32_t bad : {-1, 50, 1 << 30}) {
        EXPECT_EQ(call("loadMonsterSlot", {bad, name("orc")}), 0) << bad;
        EXPECT_EQ(call("loadSlotMulti", {bad, name("orc")}), 0) << bad;
        EXPECT_EQ(call("hideMonster", {bad}), 0) << bad;
    }
    // With no current thread the loaders have no slots to fill and there are none to count.
    currentThreadIndex = -1;
    EXPECT_EQ(call("loadMonsterSlot", {5, name("orc")}), 0) << "no thread";
    EXPECT_EQ(call("countMonsters", {}), 0);
}

TEST_F(SlotCommands, TargetsTurnAndWalkTheSlotsObject) {
    // From the origin a target at (0, 500, 0) turns the orc to heading 0x4000, and one at (25, 0,
    // 0) back to 0.
    GameObject* orc = plain(Vec3{0, 0, 0}, kOrc);
    ASSERT_EQ(call("loadMonsterSlot", {0, name("orc")}), 1);
    call("setMonsterTarget", {0, 0, 500, 0});
    EXPECT_EQ(orc->heading, 0x4000) << "+y";
    call("setMonsterTarget", {0, 25, 0, 0});
    EXPECT_EQ(orc->heading, 0) << "+x";
    // Speed 10 with 25 to go: a velocity of 10 (a sixtieth of it a frame), not there yet.
    EXPECT_EQ(call("moveMonsterToTarget", {0, 10}), 0);
    // One call moves a sixtieth of the velocity, 10 / 60 or about 0.1667, with 25 still to go, so
    // 0 is returned.
    EXPECT_NEAR(orc->position.x, 10.0f / 60.0f, 1e-4f);
    orc->position = Vec3{17, 0, 0};
    // The position was set by hand, so the object is relinked in the grid to match.
    relinkInGrid(orc);
    EXPECT_EQ(call("moveMonsterToTarget", {0, 10}), 1) << "8 to go";
    // With 8 to go, less than the speed of 10, the velocity is the 8 left, the step is 8 / 60 or
    // about 0.1333, and the command reports arrival.
    EXPECT_NEAR(orc->position.x, 17.0f + 8.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(orc->position.y, 0.0f, 1e-4f);
}

TEST_F(SlotCommands, DeletedObjectLeavesTheSlotFilledAndInert) {
    GameObject* orc = plain(Vec3{0, 0, 0}, kOrc);
    plain(Vec3{50, 0, 0}, kGrunt);
    ASSERT_EQ(call("loadMonsterSlot", {0, name("orc")}), 1);
    ASSERT_EQ(call("loadMonsterSlot", {1, name("grunt")}), 1);
    (void)orc;
    // deleteMonster empties the slot's reference but leaves its filled flag, so countMonsters
    // still counts slots 0 and 1.
    EXPECT_EQ(call("deleteMonster", {0}), 0);
    EXPECT_EQ(scriptThreads[0].slots[0].get(), nullptr);
    EXPECT_EQ(call("countMonsters", {}), 2) << "a slot stays filled once loaded";
    // Every command on the emptied slot does nothing (ASan would see a stale pointer).
    EXPECT_EQ(call("setMonsterTarget", {0, 1, 2, 3}), 0);
    EXPECT_EQ(call("moveMonsterToTarget", {0, 5}), 0);
    EXPECT_EQ(call("deleteMonster", {0}), 0);
    EXPECT_EQ(call("hideMonster", {0}), 0);
    EXPECT_EQ(call("showMonster", {0}), 0);
    EXPECT_EQ(call("facePlayer", {0}), 0);
    EXPECT_EQ(call("getMonsterState", {0}), 0);
}

TEST_F(SlotCommands, EndingThreadMovesTheOthersSlotsIntact) {
    bindLevelScript(script->record(), script->entry().size());
    ASSERT_TRUE(startScriptThread("done"));
    ASSERT_TRUE(startScriptThread("idle"));
    GameObject* orc = plain(Vec3{0, 0, 0}, kOrc);
    GameObject* grunt = plain(Vec3{10, 0, 0}, kGrunt);
    // After the two starts record 0 holds done and record 1 idle; each gets a slot, and idle also
    // gets a target in slot 2.
    fillScriptSlot(scriptThreads[0], 4, grunt);
    fillScriptSlot(scriptThreads[1], 2, orc);
    scriptThreads[1].targets[2] = Vec3{1, 2, 3};
    // done ends and idle moves down into record 0 with slot 2, its filled flag and its target,
    // while the slot done held goes with it.
    scriptDemon();
    ASSERT_EQ(scriptThreadCount, 1);
    EXPECT_STREQ(scriptThreads[0].name, "idle");
    EXPECT_EQ(scriptThreads[0].slots[2].get(), orc);
    EXPECT_EQ(scriptThreads[0].filled[2], 1);
    EXPECT_EQ(scriptThreads[0].targets[2].z, 3.0f);
    EXPECT_EQ(scriptThreads[0].slots[4].get(), nullptr) << "the ended thread's slot went with it";
    EXPECT_EQ(scriptThreads[0].filled[4], 0);
    EXPECT_EQ(scriptThreads[1].slots[2].get(), nullptr) << "nothing left in the vacated record";
    delete orc; // the moved reference empties: it is linked where it now lives
    EXPECT_EQ(scriptThreads[0].slots[2].get(), nullptr);
    // The grunt was only released from the ended thread's slot, not deleted, so it is deleted
    // here.
    delete grunt;
}

TEST_F(SlotCommands, NewThreadReleasesSlotsAndKeepsTargets) {
    GameObject* orc = plain(Vec3{0, 0, 0}, kOrc);
    // Resetting scriptThreadCount to 0 makes each start reuse record 0: the second start releases
    // its slots and clears their filled flags but leaves the targets, and the orc ends with no
    // reference on it.
    scriptThreadCount = 0;
    ASSERT_TRUE(startScriptThread("idle"));
    fillScriptSlot(scriptThreads[0], 3, orc);
    scriptThreads[0].targets[3] = Vec3{1, 2, 3};
    scriptThreadCount = 0;
    ASSERT_TRUE(startScriptThread("idle"));
    EXPECT_EQ(scriptThreads[0].slots[3].get(), nullptr);
    EXPECT_EQ(scriptThreads[0].filled[3], 0);
    EXPECT_EQ(scriptThreads[0].targets[3].y, 2.0f);
    EXPECT_EQ(orc->references, nullptr) << "no reference left on it";
}

TEST_F(SlotCommands, CreatureCommandsSkipOtherObjects) {
    // The orc is a creature and the crate a plain object; both load into slots.
    auto* orc = createPooledObject<SlotCreature>(Vec3{300, 100, 0}, kOrc);
    plain(Vec3{0, 0, 0}, kCrate);
    ASSERT_EQ(call("loadMonsterSlot", {0, name("orc")}), 1);
    ASSERT_EQ(call("loadMonsterSlot", {1, name("crate")}), 1);
    call("setMonsterState", {0, AiWander});
    // setMonsterState reaches setState once, with AiWander, and getMonsterState reads back
    // aiState.
    EXPECT_EQ(orc->states, std::vector<int>{AiWander});
    EXPECT_EQ(call("getMonsterState", {0}), orc->aiState);
    // On the crate each creature command returns 0.
    EXPECT_EQ(call("setMonsterState", {1, AiWander}), 0) << "a crate has no AI";
    EXPECT_EQ(call("getMonsterState", {1}), 0);
    EXPECT_EQ(call("playAnimation", {1, 1}), 0);
    EXPECT_EQ(call("facePlayer", {1}), 0);
    // Without an asset table, playAnimation plays nothing.
    EXPECT_EQ(call("playAnimation", {0, 1}), 0);
    EXPECT_EQ(orc->anim.count, 0);
    // The hero lies straight along -x: the turn is large at first, then settles.
    orc->heading = 0;
    int facing = 0;
    for (int i = 0; i < 400 && !facing; ++i) facing = call("facePlayer", {0});
    EXPECT_EQ(facing, 1);
    // Clearing the first player record leaves nothing to face.
    playerRecords[0].player = nullptr;
    EXPECT_EQ(call("facePlayer", {0}), 0) << "no first hero";
}

TEST_F(SlotCommands, PlayAnimationTakesTheAssetTableRow) {
    writeClipLumps();
    // Row 0 names the lump, row 1 the clip, row 2 the data item that is no clip and row 3 ends the
    // table; bindResources fills each row's data from the lump.
    static AssetTableRow table[] = {assetLumpRow("props.lmp"), {"lever_pull.anm", {nullptr}},
                                    {"lever_notes.dat", {nullptr}}, {nullptr, {nullptr}}};
    auto* orc = createPooledObject<SlotCreature>(Vec3{300, 100, 0}, kOrc, table);
    orc->bindResources(table);
    ASSERT_NE(table[1].data, nullptr);
    ASSERT_EQ(call("loadMonsterSlot", {0, name("orc")}), 1);
    // 0 is the lump row, 2 is no clip, 3 is the terminator, 7 lies beyond it and -1 before row 0.
    for (int32_t bad : {0, 2, 3, 7, -1}) call("playAnimation", {0, bad});
    EXPECT_EQ(orc->anim.count, 0) << "the lump row, a row that is no clip and rows past the "
                                     "table play nothing";
    call("playAnimation", {0, 1});
    ASSERT_EQ(orc->anim.count, 1);
    // The clip plays on the first channel, covering and looping.
    EXPECT_EQ(orc->anim.channels[0].clip, table[1].data);
    EXPECT_EQ(orc->anim.channels[0].flags, kAnimCover | kAnimLoop);
}

TEST_F(SlotCommands, PropAnimPosedAtTheEndReportsItsEnd) {
    writeClipLumps();
    auto* prop = createPooledObject<UserParamProp>(&kHeroAt, int16_t(0), kLever);
    ASSERT_NE(prop, nullptr);
    // The prop's animation stack is emptied first so the counts below start at 0.
    releaseAnimChannels(prop->animation);
    prop->animation.count = 0;
    call("startPropAnim", {name("lever"), name("missing"), -1});
    EXPECT_EQ(prop->animation.count, 0) << "an item the lump lacks plays nothing";
    // Mode -1 poses the clip at its last frame at once and holds it; propAnimAtEnd still reports 0
    // until one advance by 1.0, then 1, and stopPropAnim empties the stack.
    call("startPropAnim", {name("lever"), name("clip"), -1});
    ASSERT_EQ(prop->animation.count, 1);
    const AnimChannel& c = prop->animation.channels[0];
    EXPECT_EQ(c.clip, requireLumpEntry("props.lmp", "lever_pull.anm"));
    EXPECT_EQ(c.time, float(anmClipLength(c.clip))) << "the last pose at once";
    EXPECT_EQ(c.flags, kAnimCover | kAnimHold);
    EXPECT_EQ(call("propAnimAtEnd", {name("lever")}), 0);
    advanceAnimations(prop->animation, 1.0f, prop->position);
    EXPECT_EQ(call("propAnimAtEnd", {name("lever")}), 1);
    call("stopPropAnim", {name("lever")});
    EXPECT_EQ(prop->animation.count, 0);
    // A blended start with the mode as the channel flags.
    call("startPropAnim", {name("lever"), name("clip"), int32_t(kAnimLoop)});
    // Mode kAnimLoop shows up in the channel flags.
    ASSERT_EQ(prop->animation.count, 1);
    EXPECT_EQ(prop->animation.channels[0].flags & kAnimLoop, kAnimLoop);
}

TEST_F(SlotCommands, PropAnimNeedsAStackAndALumpParameter) {
    writeClipLumps();
    GameObject* crate = plain(Vec3{0, 0, 0}, kCrate);
    (void)crate;
    // A plain object has no animation stack, so start, at-end and stop all return 0.
    EXPECT_EQ(call("startPropAnim", {name("crate"), name("clip"), 0}), 0) << "no stack";
    EXPECT_EQ(call("propAnimAtEnd", {name("crate")}), 0);
    EXPECT_EQ(call("stopPropAnim", {name("crate")}), 0);
    auto* bare = createPooledObject<UserParamProp>(&kHeroAt, int16_t(0), kBareLever);
    // The bare lever matches "lever" but names no lump, so there is nothing to load the clip from.
    releaseAnimChannels(bare->animation);
    bare->animation.count = 0;
    call("startPropAnim", {name("lever"), name("clip"), 0});
    EXPECT_EQ(bare->animation.count, 0) << "no lump parameter";
    EXPECT_EQ(call("startPropAnim", {name("nobody"), name("clip"), 0}), 0);
}

// startNPCAnim takes the lump by name; the crate is no creature and the talker's second call names
// an item the lump lacks, so neither plays.
TEST_F(SlotCommands, NPCAnimOnCreaturesOnly) {
    writeClipLumps();
    auto* talker = createPooledObject<SlotCreature>(Vec3{300, 100, 0}, kTalker);
    plain(Vec3{0, 0, 0}, kCrate);
    call("startNPCAnim", {name("crate"), name("talkerLump"), name("clip"), -1});
    call("startNPCAnim", {name("talker"), name("talkerLump"), name("missing"), -1});
    EXPECT_EQ(talker->anim.count, 0);
    call("startNPCAnim", {name("talker"), name("talkerLump"), name("clip"), -1});
    ASSERT_EQ(talker->anim.count, 1);
    advanceAnimations(talker->anim, 1.0f, talker->position);
    // After one advance by 1.0 the talker's clip reports its end; the crate reports 0.
    EXPECT_EQ(call("NPCAnimAtEnd", {name("talker")}), 1);
    EXPECT_EQ(call("NPCAnimAtEnd", {name("crate")}), 0);
}

// With only the hero present the result is 0, so heroes are not counted. The creature counts and
// the crate does not; NotAlive takes the creature out, and a creature detached from the grid is
// still found through the outside list.
TEST_F(SlotCommands, CheckMonstersLeftIgnoresTheDeadAndHeroes) {
    EXPECT_EQ(call("checkMonstersLeft", {}), 0) << "the hero alone";
    auto* orc = createPooledObject<SlotCreature>(Vec3{300, 100, 0}, kOrc);
    plain(Vec3{0, 0, 0}, kCrate);
    EXPECT_EQ(call("checkMonstersLeft", {}), 1);
    orc->flags |= NotAlive;
    EXPECT_EQ(call("checkMonstersLeft", {}), 0);
    orc->flags &= ~uint32_t(NotAlive);
    orc->detachFromGrid();
    EXPECT_EQ(call("checkMonstersLeft", {}), 1) << "the outside list counts too";
}

TEST_F(SlotCommands, NamedObjectCommands) {
    GameObject* crate = plain(Vec3{0, 0, 0}, kCrate);
    // setNoCollide sets or clears NotSolid on the named object.
    call("setNoCollide", {name("crate"), 1});
    EXPECT_TRUE(crate->flags & NotSolid);
    call("setNoCollide", {name("crate"), 0});
    EXPECT_FALSE(crate->flags & NotSolid);
    // Hiding moves the grid link to the head of the outside list, and showing links it back into
    // the grid.
    call("hideObject", {name("crate")});
    EXPECT_EQ(crate->gridLink->partner, outsideList) << "at the head of the outside list";
    call("showObject", {name("crate")});
    EXPECT_NE(crate->gridLink->partner, outsideList);
    // deleteObjects takes at most 25 of a name.
    for (int i = 0; i < 29; ++i) plain(Vec3{float(i), 5, 0}, kOrc);
    call("deleteObjects", {name("orc")});
    GameObject* left[40];
    EXPECT_EQ(findObjectsByName("orc", left, 40), 4);
    // An unknown name deletes nothing, so the crate is still there.
    call("deleteObjects", {name("nobody")});
    EXPECT_EQ(findObjectsByName("crate", left, 40), 1);
}

} // namespace

namespace {

TEST_F(SlotCommands, ExpandingPoolGrowsAtTheNamedObject) {
    // Floor sprites are reset at the start and again at the end, so no pool carries into another
    // test.
    initFloorSprites();
    plain(Vec3{40, 80, 0}, kCrate);
    // The pool starts at the crate's x and y, 40 and 80, with target size 30; the unknown name
    // adds nothing, leaving one sprite in total.
    call("addExpandingPool", {name("crate"), 123, 30});
    call("addExpandingPool", {name("nobody"), 0, 30});
    EXPECT_EQ(floorSprites.total, 1);
    const ExpandingPoolSlot* growing = nullptr;
    for (const ExpandingPoolSlot& s : floorSprites.slots)
        if (s.mode != 0) growing = &s;
    ASSERT_NE(growing, nullptr);
    EXPECT_EQ(growing->mode, 2) << "0.05 a frame";
    EXPECT_EQ(growing->targetSize, 30.0f);
    EXPECT_EQ(growing->entry->kind, 10);
    EXPECT_EQ(growing->entry->x, 40);
    EXPECT_EQ(growing->entry->y, 80);
    initFloorSprites();
}

TEST_F(SlotCommands, HiddenSlotObjectLeavesItsCellUntilShown) {
    // Hiding the slot's object takes it out of its grid cell, so a box around the origin finds
    // nothing and its link sits on the outside list; showing puts it back where the query finds
    // it.
    GameObject* orc = plain(Vec3{0, 0, 0}, kOrc);
    ASSERT_EQ(call("loadMonsterSlot", {0, name("orc")}), 1);
    const Vec3 lo{-10, -10, -10}, hi{10, 10, 10};
    GameObject* found[4] = {};
    ASSERT_EQ(queryObjectsInBox(&lo, &hi, found, 4), 1);
    call("hideMonster", {0});
    EXPECT_EQ(queryObjectsInBox(&lo, &hi, found, 4), 0) << "not found by box queries";
    EXPECT_EQ(orc->gridLink->partner, outsideList);
    call("showMonster", {0});
    EXPECT_EQ(queryObjectsInBox(&lo, &hi, found, 4), 1);
}

} // namespace
