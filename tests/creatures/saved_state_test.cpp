// A creature's saved state through the object block (living and dead, damaged records), the
// visible part mask by variant, the bump into the target, the scene hold, and the rules that
// read the class model's part boxes.
#include "toolkit_fixture.h"

#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "engine/engine_hooks.h"
#include "kot/system/bytes.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "render/vif_model.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/testing/saved_objects.h"

using namespace testsupport;

namespace {

// Length of the death clip in frames. A reloaded corpse's death channel sits at exactly this time,
// which is the clip's last frame.
constexpr int32_t kDeathFrames = 40;

// The rows are the lump, the model, the idle clip and the death clip, ending in an all-null row.
// Both test classes share this table, and clip() reads rows 2 and 3 as the idle and death clips.
AssetTable gnollAssets[] = {assetLumpRow("gnoll.lmp"),      {"gnoll.vif", {nullptr}},
                            {"gnoll_idle.anm", {nullptr}},  {"gnoll_death.anm", {nullptr}},
                            {nullptr, {nullptr}}};

// Counts its death scripts.
class ClassCreature : public NamedCreature {
public:
    using NamedCreature::NamedCreature;
    // The count goes up before the base call, so the base behaviour still runs. The tests compare
    // deathScripts against whether a reload restored a death pose.
    void runDeathScript() override {
        ++deathScripts;
        NamedCreature::runDeathScript();
    }
    // Starts at zero for each new object, so any nonzero value after a reload comes from the load
    // itself.
    int deathScripts = 0;
};

// The test classes the blocks name.
const ObjectClassRegistry& registry() {
    // Built once on first use and never deleted here, so every test and every reload resolves
    // class names against the same two rows.
    static ObjectClassRegistry* r = [] {
        auto* rows = new ObjectClassRegistry;
        // Gnoll and Kobold build the same ClassCreature with the same assets and 10 hit points.
        // They differ only in class name, and that is what separates the 70 and 25 corpse draw
        // radii in the tests below.
        rows->add("Gnoll", [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
            return createPooledObject<ClassCreature>(&p, h, "Gnoll", gnollAssets, params, int16_t(10));
        });
        rows->add("Kobold", [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
            return createPooledObject<ClassCreature>(&p, h, "Kobold", gnollAssets, params, int16_t(10));
        });
        return rows;
    }();
    return *r;
}

class SavedStateTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        installModelHooks();
        installAnimationClipHooks();
        LumpBuilder lump;
        // Three parts; part 2 hidden by default. Variant 0 shows it and hides part 0, variant
        // 1 hides part 1. The boxes span z -2..20.
        lump.add("gnoll.vif", VifBuilder()
                                  .part({{-4, -4, -2}, {4, 4, 10}})
                                  .part({{-4, -4, 0}, {4, 4, 20}})
                                  .part({{-4, -4, 5}, {4, 4, 6}})
                                  .hiddenMask(0x4)
                                  .flags(kVifHasVariants)
                                  .variant(0x4, 0x1)
                                  .variant(0x0, 0x2)
                                  .build());
        // Only the death clip gets a length. The idle clip uses a default description.
        AnmCueDesc death;
        death.length = kDeathFrames;
        lump.add("gnoll_death.anm", buildAnmCue(death));
        lump.add("gnoll_idle.anm", buildAnmCue(AnmCueDesc{}));
        writeLump("gnoll.lmp", lump);
    }
    void TearDown() override {
        ToolkitTest::TearDown(); // the objects go before their block
        // Hooks are reset only after the base teardown has destroyed the objects that might still
        // call them.
        resetEngineHooks();
    }
    ClassCreature* make(const char* name, const Vec3& at, ObjectParams params = nullptr) {
        // The cast holds only for the two registered names, since both factories create
        // ClassCreature. The heading is always 0.
        return static_cast<ClassCreature*>(createObjectByClass(registry(), name, at, 0, params));
    }
    // Writes every object into a block, destroys them and reads the block back (the block
    // stays: the objects keep their parameters in it).
    void saveAndReload() {
        block = savedObjectBlock();
        // An empty block would mean nothing was written, and the reload below would then test
        // nothing.
        EXPECT_FALSE(block.empty());
        // Destroying before loading leaves only the reloaded objects, which only() relies on.
        destroyAllObjects();
        loadObjectBlock(registry(), block.data(), block.size());
    }
    std::vector<uint8_t> block;
    static ClassCreature* only() {
        const auto all = objectsOf<ClassCreature>();
        // Null for zero or for several matches, so one ASSERT_NE catches both a missing reload and
        // a duplicated one.
        return all.size() == 1 ? all[0] : nullptr;
    }
    const uint8_t* clip(int row) { return static_cast<const uint8_t*>(gnollAssets[row].data); }
};

// With mode and variantBits both set to 1, the eight-byte record reads as follows: a little-endian
// 32-bit 1, a byte 1, a zero byte, and the hit points 33 as a signed little-endian 16-bit value at
// offset 6.
TEST_F(SavedStateTest, ALivingCreatureComesBackFromEightBytes) {
    ClassCreature* c = make("Gnoll", v3(10, 20));
    ASSERT_NE(c, nullptr);
    c->hitPoints = 33;
    c->mode = 1;
    c->variantBits = 1;
    c->aiState = AiChase;
    uint8_t record[16] = {};
    EXPECT_EQ(c->saveState(record), 8);
    EXPECT_EQ(KOT::loadU32LE(record), 1u);
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(record[5], 0);
    EXPECT_EQ(int16_t(KOT::loadU16LE(record + 6)), 33);

    saveAndReload();
    ClassCreature* back = only();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hitPoints, 33);
    EXPECT_EQ(back->mode, 1);
    EXPECT_EQ(back->variantBits, 1u);
    EXPECT_EQ(back->aiState, AiIdle) << "the state starts from the constructor's";
    // Bit 0 of variantBits applies variant 0 to the default mask ~0x4. That clears part 0 and
    // shows part 2: ~0x5 | 0x4 = ~0x1.
    EXPECT_EQ(back->partMask, ~uint64_t(0x4 | 0x1) | 0x4) << "variant 0 applied";
    EXPECT_EQ(back->flags & NotAlive, 0u);
    EXPECT_EQ(back->deathScripts, 0);
}

// A corpse with its death parameter. The parameter survives the reload because the block stays
// alive, so the death script sets the game variable on load.
TEST_F(SavedStateTest, ADeadGnollComesBackLyingInItsLastDeathPose) {
    static const char* const params[] = {"deathScript=#SLEY_MetOnce", nullptr};
    ClassCreature* c = make("Gnoll", v3(10, 20), params);
    ASSERT_NE(clip(3), nullptr);
    c->hitPoints = -4;
    // A looping idle under the death clip. After the reload only the death clip is expected, as
    // the single channel, held at its end.
    pushAnimationInstant(c->anim, clip(2), kAnimLoop);
    pushAnimationInstant(c->anim, clip(3), 0);
    saveAndReload();
    ClassCreature* back = only();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hitPoints, -4);
    EXPECT_EQ(back->flags & kRestoredCorpseFlags, kRestoredCorpseFlags);
    EXPECT_EQ(back->aiState, AiDying);
    EXPECT_TRUE(back->states.empty()) << "stored directly, not through setState";
    EXPECT_EQ(back->schedule, nullptr) << "never updated";
    ASSERT_EQ(back->anim.count, 1);
    EXPECT_EQ(back->anim.channels[0].clip, clip(3));
    EXPECT_EQ(back->anim.channels[0].time, float(kDeathFrames));
    EXPECT_EQ(back->anim.channels[0].flags, kAnimHold);
    // 70 is the Gnoll corpse radius; the Kobold test below expects 25 instead.
    EXPECT_EQ(back->drawRadius, 70);
    EXPECT_EQ(back->deathScripts, 1);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1);
    // Saved again as a corpse.
    uint8_t record[16];
    // A corpse record is 12 bytes, against 8 for a living creature.
    EXPECT_EQ(back->saveState(record), 12);
}

TEST_F(SavedStateTest, ACorpseOfAnotherClassKeepsItsDrawRadius) {
    ClassCreature* c = make("Kobold", v3(0, 0));
    // Zero hit points already counts as dead. No clip is pushed, so no death pose and no script
    // follow.
    c->hitPoints = 0;
    saveAndReload();
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->drawRadius, 25);
    EXPECT_EQ(only()->anim.count, 0) << "no death animation: the constructor's pose";
    EXPECT_EQ(only()->deathScripts, 0);
}

// Each case hand-builds one damaged record. A state long enough to carry the corpse data gives a
// corpse with −1 hit points, whatever the clip-name field holds. Only an exact clip name of the
// class gives a pose and a death script. A 3-byte state is not read, so the creature keeps the
// constructor's 10 hit points and stays alive.
TEST_F(SavedStateTest, DamagedCorpseRecordsAreReadSafely) {
    struct Case {
        const char* name;
        ObjectBlockRecord record;
        bool corpse;
        bool posed;
    };
    // A corpse record whose state bytes carry the given clip-name offset instead of a real name.
    auto rawOffset = [](int32_t offset) {
        ObjectBlockRecord r = creatureRecord("Gnoll", 0, 0, 0, 0, -1);
        r.state = creatureStateBytes(0, 0, -1, offset);
        return r;
    };
    // A record whose state is cut to n bytes; its hit points are −1 in every case that uses it.
    auto cut = [](size_t n, int16_t hp) {
        ObjectBlockRecord r = creatureRecord("Gnoll", 0, 0, 2, 0, hp);
        r.state.resize(n);
        return r;
    };
    std::vector<Case> cases = {
        {"named", creatureRecord("Gnoll", 0, 0, 0, 0, -1, "gnoll_death.anm"), true, true},
        {"a name the class lacks", creatureRecord("Gnoll", 0, 0, 0, 0, -1, "gnoll_deat.anm"), true, false},
        {"no name", rawOffset(-1), true, false},
        {"an offset past the strings", rawOffset(0x7FFFFFF0), true, false},
        {"a negative offset", rawOffset(-5000), true, false},
        {"eight bytes of a corpse", cut(8, -1), true, false},
        {"a short state", cut(3, -1), false, false},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        destroyAllObjects();
        const std::vector<uint8_t> built = ObjectBlockBuilder().withState().record(k.record).build();
        // An exact-size copy keeps reads past the end visible to the sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[built.size()]);
        std::memcpy(exact.get(), built.data(), built.size());
        // Each damaged block still yields exactly one object.
        EXPECT_EQ(loadObjectBlock(registry(), exact.get(), built.size()), 1);
        ClassCreature* c = only();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(bool(c->flags & NotAlive), k.corpse);
        // 10 is the int16_t(10) the registry passes to every ClassCreature.
        EXPECT_EQ(c->hitPoints, k.corpse ? -1 : 10);
        EXPECT_EQ(c->anim.count, k.posed ? 1 : 0);
        EXPECT_EQ(c->deathScripts, k.posed ? 1 : 0);
        // Cleared again so the next case's only() sees just its own object.
        destroyAllObjects();
    }
}

// Bit i of variantBits applies variant i on top of the default hidden mask 0x4. Variant 0 shows
// part 2 and hides part 0; variant 1 hides part 1. For bits 3: ~0x4, then ~0x1 after variant 0,
// then ~(0x1|0x2) after variant 1.
TEST_F(SavedStateTest, ThePartMaskFollowsTheVariantBits) {
    ClassCreature* c = make("Gnoll", v3(0, 0));
    struct Case {
        uint32_t bits;
        uint64_t mask;
    } cases[] = {
        {0, ~uint64_t(0x4)},
        {1, ~uint64_t(0x1)},
        {2, ~uint64_t(0x4 | 0x2)},
        {3, ~uint64_t(0x1 | 0x2)},
    };
    for (const Case& k : cases) {
        c->variantBits = k.bits;
        c->updatePartMask();
        EXPECT_EQ(c->partMask, k.mask) << k.bits;
    }
    NamedCreature* bare = named("Kobold", v3(0, 0));
    // The mask is zeroed first, so the all-ones result can only come from updatePartMask.
    bare->partMask = 0;
    bare->updatePartMask();
    EXPECT_EQ(bare->partMask, ~uint64_t(0)) << "no model: every part";
}

// The part boxes span z −2 to 20, 22 high. Half of that is 11, plus 12, above z 100, gives 123.
TEST_F(SavedStateTest, ASmallBodyBleedsFromTheMiddleOfItsParts) {
    ClassCreature* c = make("Gnoll", v3(0, 0, 100));
    c->takeDamage(1, nullptr, HitBlunt);
    // The single burst and blood point are counted after processDamage.
    c->processDamage(nullptr);
    EXPECT_EQ(allBursts(), 1);
    // Parts span -2..20 (top below 36): z + 22 / 2 + 12.
    ASSERT_EQ(bloodPoints().size(), 1u);
    EXPECT_EQ(bloodPoints()[0].z, 100.0f + 11.0f + 12.0f);
}

// A melee state is pushed only when the chase-type state (Chase, RunChase or ResumeChase) has no
// queued Flee and the bumped list holds the current target. Wandering, a list without the foe, or
// an empty list push nothing. Each list ends in a null pointer.
TEST_F(SavedStateTest, BumpingIntoTheTargetStartsAMeleeWhenChasing) {
    ClassCreature* c = make("Gnoll", v3(0, 0));
    ClassCreature* foe = make("Kobold", v3(30, 0));
    ClassCreature* other = make("Kobold", v3(0, 30));
    GameObject* withFoe[] = {other, foe, nullptr};
    GameObject* withoutFoe[] = {other, nullptr};
    GameObject* none[] = {nullptr};
    struct Case {
        int state, queued;
        GameObject** list;
        bool melee;
    } cases[] = {
        {AiChase, 0, withFoe, true},     {AiRunChase, 0, withFoe, true},
        {AiResumeChase, 0, withFoe, true}, {AiResumeChase, AiFlee, withFoe, false},
        {AiWander, 0, withFoe, false},   {AiChase, 0, withoutFoe, false},
        {AiChase, 0, none, false},
    };
    // The target is set once; states is cleared per case, so it records only what bumped() pushed.
    c->target.set(foe);
    for (const Case& k : cases) {
        c->states.clear();
        c->aiState = int16_t(k.state);
        c->nextState = k.queued;
        c->bumped(k.list);
        EXPECT_EQ(c->states, k.melee ? std::vector<int>{AiMelee} : std::vector<int>{})
            << k.state << " " << k.queued;
    }
}

// Holding changes only creatures. A free one is held, gets Idle and loses its target. A dying one
// is held but keeps its state. Mode 4 is left alone, and the player and crate are untouched.
// Releasing clears only the held mode.
TEST_F(SavedStateTest, ScenesHoldAndReleaseOnlyFreeMonsters) {
    ClassCreature* free = make("Gnoll", v3(0, 0));
    ClassCreature* waiting = make("Gnoll", v3(50, 0));
    ClassCreature* dying = make("Gnoll", v3(100, 0));
    Player* h = hero(0, v3(0, 50));
    LoggedObject* crate = ObjectTest::make(v3(0, 90));
    waiting->mode = 4;
    dying->aiState = AiDying;
    free->aiState = AiChase;
    free->target.set(h);
    // Scheduling puts all five objects in the list forEachScheduledObject walks.
    for (GameObject* o : std::vector<GameObject*>{free, waiting, dying, h, crate}) scheduleEveryFrame(o);
    forEachScheduledObject([](GameObject* o, void*) { holdCreatureForScene(o); }, nullptr);
    EXPECT_EQ(free->mode, kCreatureModeHeld);
    EXPECT_EQ(free->states, std::vector<int>{AiIdle});
    EXPECT_EQ(free->target.get(), nullptr);
    EXPECT_EQ(waiting->mode, 4);
    EXPECT_EQ(dying->mode, kCreatureModeHeld);
    EXPECT_TRUE(dying->states.empty()) << "a dying creature keeps its state";
    EXPECT_EQ(h->mode, 0);
    // A held creature ignores damage and picks no target.
    free->takeDamage(5, nullptr, HitBlunt);
    // Still the constructor's 10 after 5 damage while held.
    EXPECT_EQ(free->hitPoints, 10);
    EXPECT_EQ(free->pickTarget(), nullptr);

    forEachScheduledObject([](GameObject* o, void*) { releaseCreatureFromScene(o); }, nullptr);
    EXPECT_EQ(free->mode, 0);
    EXPECT_EQ(dying->mode, 0);
    EXPECT_EQ(waiting->mode, 4) << "waiting for its own reason";
}

} // namespace
