// The creature classes of the shared pattern (BugBear, Gnoll, Umberhulk): construction under
// seeds and keys, clip markers, reach and strikes, reactions, deaths with loot and pieces,
// the chief's boss meter, placed and restored corpses, the factory rows and the draws.
#include "class_test_fixture.h"

#include "engine/lumps/lump_manager.h"
#include "objects/object_tasks.h"
#include "tests/render/drawn_model.h"
#include "tests/support/vif_builder.h"

#include <climits>

#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "creatures/bugbear.h"
#include "creatures/creature_pattern.h"
#include "creatures/gnoll.h"
#include "creatures/umberhulk.h"
#include "engine/engine_hooks.h"
#include "kot/system/bytes.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "game/level_loader.h"
#include "play/boss_meter.h"
#include "render/floor_sprites.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/vif_model.h"
#include "script/conversation.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/fake_world.h"
#include "tests/support/testing/saved_objects.h"

#include <string>

using namespace testsupport;

namespace {

// ---- Construction ----

TEST_F(CreatureClassTest, BugBearVariantsByTypeAndSeed) {
    // Each seed replays the constructor's random draws on a separate Draws copy: three 0–7
    // hit-point rolls, the idle phase, scaleCreatureStats, then the variant word r. A matching
    // gameSeed afterwards proves both the order and the count of the draws.
    for (uint32_t seed : {1u, 2u, 3u, 77u, 1234u, 99999u}) {
        gameSeed = seed;
        Draws d{seed};
        const uint32_t hpRolls = (d.next() & 7) + (d.next() & 7) + (d.next() & 7);
        (void)hpRolls;
        d.next();                          // the idle phase
        d.next();                          // scaleCreatureStats
        const uint32_t r = d.next();       // the variant
        BugBear* b = make<BugBear>("BugBear", v3(0, 0));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(gameSeed, d.seed) << "seed " << seed << ": the draws in order";
        // Variant bit 0 or bit 2 comes from bit 0 of r (1 gives bit 0, 0 gives bit 2); bit 1 of r
        // gives variant bit 1, and bit 2 of r gives variant bit 3.
        const uint32_t pieces = b->variantBits & 0x5;
        EXPECT_TRUE(pieces == 1 || pieces == 4) << "exactly one of bits 0 and 2";
        EXPECT_EQ(pieces, (r & 1) ? 1u : 4u);
        EXPECT_EQ((b->variantBits & 0x2) != 0, (r & 0x2) != 0);
        EXPECT_EQ((b->variantBits & 0x8) != 0, (r & 0x4) != 0);
        EXPECT_EQ(b->resistanceFlags, 0u);
        // partMask must equal the draw mask of the model in asset row 1 for the final variant
        // bits.
        EXPECT_EQ(b->partMask, modelDrawPartMask(modelView(classAsset(*b, 1)), b->variantBits));
        destroyAllObjects();
    }
    static const char* t1[] = {"type=1", nullptr};
    static const char* t2[] = {"type=2", nullptr};
    BugBear* strong = make<BugBear>("BugBear", v3(0, 0), t1);
    BugBear* chief = make<BugBear>("BugBear", v3(50, 0), t2);
    // Types 1 and 2 take fixed variant words instead of the seeded one, and only the chief gets
    // resistance flag 0x10000.
    EXPECT_EQ(strong->variantBits, 46u);
    EXPECT_EQ(chief->variantBits, 75u);
    EXPECT_EQ(chief->resistanceFlags, 0x10000u);
    EXPECT_EQ(chief->type(), 2);
}

TEST_F(CreatureClassTest, TypeKeysReadExactlyAndOutOfRangeAsZero) {
    struct Case {
        const char* param;
        int type;
    } cases[] = {{"type=2", 2}, {"typed=2", 0}, {"type=abc", 0}, {"type=99999999999", 0}, {"type=7", 0},
                 {"type=-1", 0}};
    // The key must read exactly "type". Text that is not a number, a number that overflows, and
    // values outside 0 to 2 all become type 0; the check against 75 ties the chief's fixed word to
    // type 2 alone.
    for (const Case& k : cases) {
        const char* params[] = {k.param, nullptr};
        BugBear* b = make<BugBear>("BugBear", v3(0, 0), params);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->type(), k.type) << k.param;
        EXPECT_EQ(b->variantBits == 75u, k.type == 2) << k.param;
        destroyAllObjects();
    }
}

TEST_F(CreatureClassTest, GnollAndUmberhulkConstruction) {
    gameSeed = 5;
    // The gnoll draws base hit points, scaleCreatureStats and the variant, with no idle-phase draw
    // between them.
    Draws d{5};
    d.next();                      // base hit points
    d.next();                      // scaleCreatureStats
    const uint32_t r = d.next();   // variant
    Gnoll* g = make<Gnoll>("Gnoll", v3(0, 0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(gameSeed, d.seed) << "no idle phase draw";
    // Worked from r: bit 0 picks 5 (bits 0 and 2) or 12 (bits 2 and 3); bit 1 adds 2, or else bit
    // 2 adds 0x10; bit 3 adds 0x20; bit 4 adds 0x200.
    uint32_t bits = (r & 1) ? 5 : 12;
    if (r & 2) bits |= 2;
    else if (r & 4) bits |= 0x10;
    if (r & 8) bits |= 0x20;
    if (r & 0x10) bits |= 0x200;
    EXPECT_EQ(g->variantBits, bits);
    EXPECT_EQ(g->anim.count, 1);
    EXPECT_EQ(g->anim.channels[0].time, 0.0f) << "the gnoll's idle starts at time 0";
    EXPECT_EQ(g->drawRadius, 40);
    EXPECT_FLOAT_EQ(g->moveSpeed, 100.0f);

    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(100, 0));
    ASSERT_NE(u, nullptr);
    EXPECT_FLOAT_EQ(u->radius, 40.0f);
    EXPECT_EQ(u->drawRadius, 65);
    EXPECT_FLOAT_EQ(u->drawScale, 0.8f);
    EXPECT_FLOAT_EQ(u->drawOffset, -10.0f);
    EXPECT_EQ(u->hitReactionDeadline, 420);
    EXPECT_EQ(std::string(topClipName(u)), "hulk_idle1.anm");
    EXPECT_GT(u->anim.channels[0].time, 0.0f) << "a random idle phase";
}

TEST_F(CreatureClassTest, FreshUmberhulkShowsOnlyTheBaseMeshAsARestoredOneDoes) {
    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
    const uint64_t fresh = u->partMask;
    // A fresh mask equals the mask computed with no variant bits; among the low six parts only
    // part 0 shows, because the fixture hides the rest.
    EXPECT_EQ(fresh, modelDrawPartMask(modelView(classAsset(*u, 1)), 0));
    EXPECT_EQ(fresh & 0x3F, 1u) << "default-hidden parts stay hidden";
    uint8_t record[16] = {};
    // A living umberhulk saves 8 bytes; restoring them after partMask is spoiled must rebuild the
    // same mask.
    ASSERT_EQ(u->saveState(record), 8);
    u->partMask = ~uint64_t(0);
    u->restoreState(record, 8);
    EXPECT_EQ(u->partMask, fresh);
}

TEST_F(CreatureClassTest, NewCreaturesJoinSlowBucketsInTurn) {
    int previous = -1;
    // Sixty-two gnolls are made, and each one must join the bucket after the previous one,
    // wrapping at kSlowBuckets.
    for (int i = 0; i < 62; ++i) {
        GameObject* o = make<Gnoll>("Gnoll", v3(float(i * 40), 0));
        ASSERT_NE(o, nullptr);
        int bucket = -1;
        ASSERT_TRUE(inSlowBucket(o, &bucket));
        if (previous >= 0) {
            EXPECT_EQ(bucket, (previous + 1) % kSlowBuckets);
        }
        previous = bucket;
    }
}

TEST_F(CreatureClassTest, ClipMarkersAreWrittenAndMissingClipsSkipped) {
    // Marking atack2.anm as missing and rewriting the lumps leaves that clip out of bugbear.lmp.
    desc.missing.insert("atack2.anm");
    writeClassLumps();
    BugBear* b = make<BugBear>("BugBear", v3(0, 0));
    ASSERT_NE(b, nullptr);
    const uint8_t* atack = entry("bugbear.lmp", "atack.anm");
    // The first marker is a float time at byte 20 with its flag at 24, the second at bytes 28 and
    // 32: atack.anm has 0.8 with flag 1 and 0.2 with flag 2, while run.anm has 0.1 and a zero
    // second flag.
    EXPECT_FLOAT_EQ(KOT::loadF32LE(atack + 20), 0.8f);
    EXPECT_EQ(KOT::loadU32LE(atack + 24), 1u);
    EXPECT_FLOAT_EQ(KOT::loadF32LE(atack + 28), 0.2f);
    EXPECT_EQ(KOT::loadU32LE(atack + 32), 2u);
    const uint8_t* run = entry("bugbear.lmp", "run.anm");
    EXPECT_FLOAT_EQ(KOT::loadF32LE(run + 20), 0.1f);
    EXPECT_EQ(KOT::loadU32LE(run + 32), 0u) << "no second marker";
    EXPECT_EQ(classClip(*b, "atack2.anm"), nullptr);
    // Attacks of this bugbear push only clips that exist.
    for (int i = 0; i < 20; ++i) {
        // Twenty melee starts, each free to choose another attack, and none may push a null clip.
        b->setState(AiMelee);
        for (int k = 0; k < b->anim.count; ++k) EXPECT_NE(b->anim.channels[k].clip, nullptr);
    }
}

// ---- Reach and strikes ----

TEST_F(CreatureClassTest, NoticedAheadNotBehind) {
    struct Case {
        Vec3 hero;
        bool wall;
        bool noticed;
    } cases[] = {{v3(450, 0), false, true}, {v3(-450, 0), false, false}, {v3(450, 0), true, false}};
    // The three cases are a hero ahead, a hero behind, and a hero ahead beyond a wall.
    for (const Case& k : cases) {
        // Wall from x = 225 on: the line of sight meets it halfway.
        if (k.wall) world->addWall(FakeWall{-1, 0, 225});
        Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
        Player* h = hero(0, k.hero);
        u->target.set(h);
        u->setState(AiIdle);
        // Pushes the state timer far ahead, so no idle deadline falls inside the three steps.
        u->stateTimer = 1 << 30;
        step(u, 3);
        EXPECT_EQ(u->aiState == AiChase, k.noticed) << k.hero.x << (k.wall ? " behind a wall" : "");
        destroyAllObjects();
        // Each case clears the hero slot and builds a fresh world, so a wall from one case never
        // stays for the next.
        playerRecords[0].player = nullptr;
        world = std::make_unique<FakeWorld>();
        world->addFloor(0);
    }
}

TEST_F(CreatureClassTest, UmberhulkAttackChosenByReach) {
    // Measures the hero's radius once, from a throwaway hero.
    const float heroRadius = [&] {
        Player* p = hero(0, v3(1000, 1000));
        const float r = p->radius;
        destroyAllObjects();
        return r;
    }();
    // R is the hero's radius plus the umberhulk's radius of 40. The rows place a gap of 19 beyond
    // R in the close attack, 20 in melee, and 60 in the thrust.
    const float R = heroRadius + 40.0f;
    struct Case {
        float distance;
        int state;
    } cases[] = {{R + 19.0f, kUmberhulkCloseAttack}, {R + 20.0f, AiMelee}, {R + 60.0f, kUmberhulkThrust}};
    for (const Case& k : cases) {
        Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
        Player* h = hero(0, v3(k.distance, 0));
        u->target.set(h);
        u->setState(AiChase);
        step(u);
        EXPECT_EQ(u->aiState, k.state) << "at R + " << k.distance - R;
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

TEST_F(CreatureClassTest, StrikesLandOnlyOnTheClassFlag) {
    // Umberhulk close attack: two calls at 80 % truncated, slashing.
    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
    Player* h = hero(0, v3(60, 0));
    // Worked at 80 % and truncated: 6 → 4.8 → 4, 13 → 10.4 → 10, 11 → 8.8 → 8.
    u->minDamage = 6, u->maxDamage = 13, u->attack = 11;
    u->target.set(h);
    u->setState(kUmberhulkCloseAttack);
    ASSERT_TRUE(stepUntil(u, [] { return !strikes.empty(); }, 120));
    ASSERT_EQ(strikes.size(), 2u);
    for (const StrikeCall& s : strikes) {
        EXPECT_EQ(s.target, h);
        EXPECT_EQ(s.minDamage, 4);
        EXPECT_EQ(s.maxDamage, 10);
        EXPECT_EQ(s.attack, 8);
        EXPECT_EQ(s.kind, 8u);
    }
    strikes.clear();
    // The thrust: one full call, piercing, reaching 70.
    u->setState(kUmberhulkThrust);
    h->position = v3(70, 0);
    ASSERT_TRUE(stepUntil(u, [] { return !strikes.empty(); }, 120));
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0].minDamage, 6);
    EXPECT_EQ(strikes[0].maxDamage, 13);
    EXPECT_EQ(strikes[0].kind, 4u);
    destroyAllObjects();
    playerRecords[0].player = nullptr;
    strikes.clear();

    // BugBear: bludgeoning at reach 36, on flag 2 (0.2 s into "atack.anm").
    BugBear* b = make<BugBear>("BugBear", v3(0, 0));
    h = hero(0, v3(36, 0));
    b->target.set(h);
    b->setState(AiMelee);
    // The bugbear strikes on its flag-2 marker, within 60 frames.
    ASSERT_TRUE(stepUntil(b, [] { return !strikes.empty(); }, 60));
    EXPECT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0].kind, 1u);
    destroyAllObjects();
    playerRecords[0].player = nullptr;
    strikes.clear();

    // Gnoll: slashing.
    Gnoll* g = make<Gnoll>("Gnoll", v3(0, 0));
    h = hero(0, v3(36, 0));
    g->target.set(h);
    g->setState(AiMelee);
    ASSERT_TRUE(stepUntil(g, [] { return !strikes.empty(); }, 60));
    EXPECT_EQ(strikes[0].kind, 8u);
}

TEST_F(CreatureClassTest, AnAttackEndsAfterItsLengthAndReturnsToTheChase) {
    BugBear* b = make<BugBear>("BugBear", v3(0, 0));
    Player* h = hero(0, v3(36, 0));
    b->target.set(h);
    b->setState(AiMelee);
    // The melee must end by itself and return to AiChase within 400 frames.
    EXPECT_TRUE(stepUntil(b, [&] { return b->aiState == AiChase; }, 400));
}

TEST_F(CreatureClassTest, AMeleeChaseEndsInABlowOnAHeroWhoStandsStill) {
    // The chase halts within its stop distance + 5; the attack must start from there. (Classes
    // that throw or spit from afar are left out: at this range they choose that instead.)
    static const char* t1[] = {"type=1", nullptr};
    static const char* t2[] = {"type=2", nullptr};
    struct Case {
        const char* name;
        ObjectParams params;
    } cases[] = {{"BugBear", nullptr},   {"BugBear", t1},        {"BugBear", t2},     {"Gnoll", nullptr},
                 {"Umberhulk", nullptr}, {"Minotaur", nullptr}, {"Spider", nullptr}, {"GiantRat", nullptr},
                 {"Skeleton", nullptr}, {"GelCube", nullptr}, {"DisplacerBeast", nullptr}};
    for (const Case& k : cases) {
        const std::string what = std::string(k.name) + (k.params ? std::string(" ") + k.params[0] : "");
        Player* h = hero(0, v3(0, 0));
        // Each creature starts at 200 on +x with heading 0x8000, so it faces the hero at the
        // origin, and must strike the hero within 600 frames. The distance printed on failure
        // shows where the chase stopped.
        Creature* c = make<Creature>(k.name, v3(200, 0), k.params, int16_t(0x8000));
        ASSERT_NE(c, nullptr) << what;
        c->target.set(h);
        c->setState(AiChase);
        const bool struck = stepUntil(c, [&] {
            return std::any_of(strikes.begin(), strikes.end(), [&](const StrikeCall& s) { return s.target == h; });
        }, 600);
        EXPECT_TRUE(struck) << what << " ends in state " << c->aiState << " at "
                            << std::hypot(c->position.x - h->position.x, c->position.y - h->position.y);
        // The hero's x staying at 0 shows the chase reached striking range without pushing the
        // hero.
        EXPECT_EQ(h->position.x, 0.0f) << what << ": the hero was not moved";
        destroyAllObjects();
        playerRecords[0].player = nullptr;
        strikes.clear();
    }
}

// ---- Reactions ----

TEST_F(CreatureClassTest, AHitMidAttackKeepsTheAttack) {
    BugBear* b = make<BugBear>("BugBear", v3(0, 0));
    Gnoll* g = make<Gnoll>("Gnoll", v3(200, 0));
    Player* h = hero(0, v3(36, 0));
    for (Creature* c : {static_cast<Creature*>(b), static_cast<Creature*>(g)}) {
        c->target.set(h);
        c->setState(AiMelee);
        step(c);
        // After one melee step the attack channel runs; a hit-reaction request then leaves the
        // state at AiMelee.
        ASSERT_TRUE(c->anim.flags & kAttackChannelRuns);
        c->setState(AiHitReaction);
        EXPECT_EQ(c->aiState, AiMelee) << c->className();
        // Outside an attack the hit clip plays and the state ends with it.
        c->setState(AiIdle);
        c->setState(AiHitReaction);
        EXPECT_EQ(c->aiState, AiHitReaction);
        EXPECT_TRUE(stepUntil(c, [&] { return c->aiState != AiHitReaction; }, 200)) << c->className();
    }
}

TEST_F(CreatureClassTest, UmberhulkReactionCooldown) {
    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
    // The deadline starts at 420. Clock 420 is refused and 421 accepted, which moves the deadline
    // to 421 + 360 = 781; 700 is then refused and 782 accepted.
    u->clock = 420;
    u->setState(AiHitReaction);
    EXPECT_NE(u->aiState, AiHitReaction) << "none before clock 421";
    u->clock = 421;
    u->setState(AiHitReaction);
    EXPECT_EQ(u->aiState, AiHitReaction);
    EXPECT_EQ(u->hitReactionDeadline, 781);
    u->setState(AiChase);
    u->clock = 700;
    u->setState(AiHitReaction);
    EXPECT_EQ(u->aiState, AiChase) << "a second hit within 360 frames";
    u->clock = 782;
    u->setState(AiHitReaction);
    EXPECT_EQ(u->aiState, AiHitReaction);
}

TEST_F(CreatureClassTest, AWaitingBugBearIgnoresHitsHoldsOnePoseAndNeverWanders) {
    static const char* params[] = {"wait=1", nullptr};
    BugBear* b = make<BugBear>("BugBear", v3(0, 0), params);
    const int16_t hp = b->hitPoints;
    // A bugbear made with wait=1 keeps its hit points, a single idle_1 channel, and a state other
    // than AiWander through 200 steps.
    b->takeDamage(5, nullptr, 8);
    step(b, 200);
    EXPECT_EQ(b->hitPoints, hp);
    EXPECT_EQ(b->anim.count, 1);
    EXPECT_EQ(std::string(topClipName(b)), "idle_1.anm");
    EXPECT_NE(b->aiState, AiWander);
    b->mode = 0;
    step(b);
    EXPECT_EQ(b->holdPoseTaken, 0);
}

TEST_F(CreatureClassTest, IdleBugBearsAnswerAnAlarmChasingOnesDoNot) {
    BugBear* idle = make<BugBear>("BugBear", v3(0, 0));
    BugBear* chasing = make<BugBear>("BugBear", v3(100, 0));
    chasing->setState(AiChase);
    const Vec3 where = v3(300, 50);
    // Notified of a point, the idle bugbear turns to kBugBearAlerted with goalPoint at that point,
    // while the chasing one keeps AiChase.
    idle->notify(0, 600, &where, nullptr);
    chasing->notify(0, 600, &where, nullptr);
    EXPECT_EQ(idle->aiState, kBugBearAlerted);
    EXPECT_EQ(idle->goalPoint.x, 300.0f);
    EXPECT_EQ(chasing->aiState, AiChase);
    // A hit on a neighbour reaches the idle one through the damage reaction's alarm.
    BugBear* other = make<BugBear>("BugBear", v3(-200, 0));
    idle->setState(AiIdle);
    // The alarm is checked only after the neighbour's own update has run its damage reaction.
    other->takeDamage(1, nullptr, 8);
    other->update();
    EXPECT_EQ(idle->aiState, kBugBearAlerted);
}

TEST_F(CreatureClassTest, CrowdWaitEndsAtItsDeadline) {
    BugBear* b = make<BugBear>("BugBear", v3(0, 0));
    Player* h = hero(0, v3(300, 0));
    b->target.set(h);
    b->setState(kBugBearCrowdWait);
    // Entering the crowd wait sets a deadline between clock + 240 and clock + 479; 500 steps pass
    // any such deadline.
    const int32_t deadline = b->stateTimer;
    EXPECT_GE(deadline, b->clock + 240);
    EXPECT_LT(deadline, b->clock + 480);
    EXPECT_TRUE(stepUntil(b, [&] { return b->aiState != kBugBearCrowdWait; }, 500));
}

// ---- Deaths ----

TEST_F(CreatureClassTest, BugBearDeathLootPieceAndMask) {
    static const char* t1[] = {"type=1", nullptr};
    BugBear* b = make<BugBear>("BugBear", v3(0, 0), t1);
    b->hitPoints = 0;
    b->setState(AiDying);
    EXPECT_EQ(b->aiState, AiDying);
    // At death type 1 takes draw radius 60, its word loses bit 2 (46 → 42), and exactly one thrown
    // PhProp carries only mesh part 5.
    EXPECT_EQ(b->drawRadius, 60);
    EXPECT_EQ(b->variantBits, 46u & ~4u) << "type 1 throws the part of bit 2";
    int pieces = 0;
    for (PhProp* p : objectsOf<PhProp>()) pieces += p->partMask == (uint64_t(1) << 5);
    EXPECT_EQ(pieces, 1) << "the gear piece of mesh part 5";
    EXPECT_EQ(b->partMask, modelDrawPartMask(modelView(classAsset(*b, 1)), b->variantBits));
}

TEST_F(CreatureClassTest, BugBearDecalOnlyWhenDrawnElseTheClipJumpsToItsEnd) {
    BugBear* shown = make<BugBear>("BugBear", v3(0, 0));
    shown->hitPoints = 0;
    shown->setState(AiDying);
    // A visible corpse must add a floor decal within 200 frames and become NotSolid.
    const int32_t decals0 = floorSprites.total;
    ASSERT_TRUE(stepUntil(shown, [&] { return floorSprites.total > decals0; }, 200));
    EXPECT_TRUE(shown->flags & NotSolid);

    BugBear* gone = make<BugBear>("BugBear", v3(300, 0));
    // A hidden corpse jumps its top clip to the clip's length at once, adds no decal over 30
    // steps, and has no schedule.
    gone->flags |= Hidden;
    gone->hitPoints = 0;
    gone->setState(AiDying);
    const AnimChannel& top = gone->anim.channels[gone->anim.count - 1];
    EXPECT_EQ(top.time, float(anmClipLength(top.clip)));
    const int32_t decals1 = floorSprites.total;
    step(gone, 30);
    EXPECT_EQ(floorSprites.total, decals1);
    EXPECT_EQ(gone->schedule, nullptr) << "the corpse leaves the update list";
}

TEST_F(CreatureClassTest, ChiefUsesItsOwnModelsMaskAtDeath) {
    // Gives bugbvariation.vif four variant parts and rewrites the lumps, so the chief's mask is
    // computed from its own model, asset row 3, both alive and after death clears bit 0 (75 → 74).
    desc.modelVariants["bugbvariation.vif"] = {{0x10, 0}, {0x20, 0}, {0x40, 0}, {0x80, 0}};
    writeClassLumps();
    static const char* t2[] = {"type=2", nullptr};
    BugBear* chief = make<BugBear>("BugBear", v3(0, 0), t2);
    const VifHeader own = modelView(classAsset(*chief, 3));
    EXPECT_EQ(chief->partMask, modelDrawPartMask(own, 75));
    chief->hitPoints = 0;
    chief->setState(AiDying);
    EXPECT_EQ(chief->variantBits, 75u & ~1u);
    EXPECT_EQ(chief->partMask, modelDrawPartMask(own, chief->variantBits));
}

TEST_F(CreatureClassTest, GnollKnockOffsAndDeathPieces) {
    static const char* t1[] = {"type=1", nullptr};
    // Seeds where the gnoll wears bit 1; slashing and bludgeoning knock it off one time in
    // ten, piercing never.
    int knocked = 0, hits = 0;
    // Over seeds 1 to 399 only gnolls that wear bit 1 count. A kind-4 hit must keep their bits and
    // a kind-8 hit may knock bit 1 off; the bounds (over 50 hits, at least one knock, fewer than a
    // quarter) leave room for chance.
    for (uint32_t seed = 1; seed < 400; ++seed) {
        gameSeed = seed;
        Gnoll* g = make<Gnoll>("Gnoll", v3(0, 0), t1);
        if (!(g->variantBits & 0x2)) {
            destroyAllObjects();
            continue;
        }
        const uint32_t pierced = g->variantBits;
        g->takeDamage(1, nullptr, 4);
        EXPECT_EQ(g->variantBits, pierced);
        g->takeDamage(1, nullptr, 8);
        ++hits;
        if (!(g->variantBits & 0x2)) ++knocked;
        destroyAllObjects();
    }
    ASSERT_GT(hits, 50);
    EXPECT_GT(knocked, 0);
    EXPECT_LT(knocked, hits / 4);

    Gnoll* g = make<Gnoll>("Gnoll", v3(0, 0));
    // Death drops bits 0, 1, 3 and 4 of 0x1F, leaving 0x4.
    g->variantBits = 0x1F;
    g->hitPoints = 0;
    g->setState(AiDying);
    EXPECT_EQ(g->variantBits, 0x4u) << "bits 0, 1, 3, 4 fall, bit 2 stays";
}

TEST_F(CreatureClassTest, AFullPoolSkipsThePieceButClearsTheBit) {
    Gnoll* g = make<Gnoll>("Gnoll", v3(0, 0));
    g->variantBits = 0x2;
    std::vector<void*> held;
    while (void* block = allocPooledObject(int(sizeof(PhProp)))) held.push_back(block);
    const size_t props = objectsOf<PhProp>().size();
    g->detachPart(1, true);
    EXPECT_EQ(g->variantBits, 0u);
    EXPECT_EQ(objectsOf<PhProp>().size(), props);
    for (void* block : held) freePooledObject(block);
}

TEST_F(CreatureClassTest, GnollDeathScriptRunsAtDeath) {
    // The deathScript parameter names a game variable after a leading '#', and that variable is
    // set to 1 at death.
    static const char* params[] = {"deathScript=#SLEY_MetOnce", nullptr};
    Gnoll* g = make<Gnoll>("Gnoll", v3(0, 0), params);
    g->hitPoints = 0;
    g->setState(AiDying);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1);
}

TEST_F(CreatureClassTest, UmberhulkDiesWithoutLoot) {
    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
    u->hitPoints = 0;
    u->setState(AiDying);
    EXPECT_TRUE(objectsOf<PhProp>().empty()) << "no loot thrown";
    EXPECT_EQ(std::string(topClipName(u)), "hulk_death.anm");
}

TEST_F(CreatureClassTest, PlacedGnollCorpse) {
    // With dead=1 the gnoll is built already dying: 0 hit points, all of kDeadFlags, no schedule,
    // draw radius 70, one new decal, and its top clip at its end.
    static const char* params[] = {"dead=1", nullptr};
    const int32_t decals = floorSprites.total;
    Gnoll* g = make<Gnoll>("Gnoll", v3(100, 100), params);
    EXPECT_EQ(g->aiState, AiDying);
    EXPECT_EQ(g->hitPoints, 0);
    EXPECT_EQ(g->flags & kDeadFlags, kDeadFlags);
    EXPECT_EQ(g->schedule, nullptr);
    EXPECT_EQ(g->drawRadius, 70);
    EXPECT_EQ(floorSprites.total, decals + 1);
    const AnimChannel& top = g->anim.channels[g->anim.count - 1];
    EXPECT_EQ(top.time, float(anmClipLength(top.clip)));
}

TEST_F(CreatureClassTest, UmberhulkSavedDeadComesBackHoldingItsDeathClip) {
    static const char* params[] = {"deathScript=#SLEY_AgreeBog", nullptr};
    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0), params);
    u->hitPoints = 0;
    u->setState(AiDying);
    EXPECT_EQ(getGameVar("SLEY_AgreeBog"), 1);
    // Resetting the variable to 0 lets the 1 read after loading prove that the death script ran
    // again on restore.
    setGameVar("SLEY_AgreeBog", 0);
    uint8_t record[16] = {};
    const int size = u->saveState(record);
    // The dead record is 12 bytes, against 8 for a living umberhulk.
    EXPECT_EQ(size, 12);

    // Through the object block, as a level left and entered again restores it.
    static std::vector<uint8_t> block;  // the restored object reads its parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    const std::vector<Umberhulk*> back = objectsOf<Umberhulk>();
    ASSERT_EQ(back.size(), 1u);
    Umberhulk* r = back[0];
    EXPECT_EQ(r->hitPoints, 0);
    EXPECT_EQ(r->aiState, AiDying);
    EXPECT_EQ(r->schedule, nullptr) << "a corpse is never updated";
    EXPECT_EQ(std::string(topClipName(r)), "hulk_death.anm");
    const AnimChannel& top = r->anim.channels[r->anim.count - 1];
    EXPECT_EQ(top.time, float(anmClipLength(top.clip))) << "held at its end";
    EXPECT_EQ(getGameVar("SLEY_AgreeBog"), 1) << "its death script ran again";
}

// ---- The chief and the boss meter ----

TEST_F(CreatureClassTest, ChiefWritesTheBossMeterNearAHero) {
    static const char* t2[] = {"type=2", nullptr};
    BugBear* chief = make<BugBear>("BugBear", v3(0, 0), t2);
    // A hero at 601 leaves the meter empty and one at 599 fills it with the chief's name and hit
    // points, so the reach lies between the two.
    Player* h = hero(0, v3(601, 0));
    step(chief);
    EXPECT_EQ(bossMeterHealth, 0);
    EXPECT_STREQ(bossMeterName, "");
    h->position = v3(599, 0);
    step(chief);
    EXPECT_STREQ(bossMeterName, "BugbearChief");
    EXPECT_EQ(bossMeterHealth, chief->hitPoints);
    h->position = v3(2000, 0);
    // A hit writes the hit points even with the hero 2000 away.
    chief->takeDamage(3, nullptr, 8);
    EXPECT_EQ(bossMeterHealth, chief->hitPoints) << "every hit writes the health";
    clearBossMeter();
    // Once ethonCellKey is 1, neither a step with the hero near nor a hit writes the meter.
    setGameVar("ethonCellKey", 1);
    h->position = v3(100, 0);
    step(chief);
    chief->takeDamage(1, nullptr, 8);
    EXPECT_EQ(bossMeterHealth, 0);
    EXPECT_STREQ(bossMeterName, "");
}

TEST_F(CreatureClassTest, BossHitPointsByDifficultyAndPlayers) {
    struct Case {
        int difficulty, players, hp;
    } cases[] = {{3, 2, 7650}, {3, 1, 4500}, {0, 1, 630}, {1, 1, 900}, {2, 1, 1170}, {1, 2, 1530}};
    for (const Case& k : cases) {
        difficulty = k.difficulty;
        playerCount = k.players;
        EXPECT_EQ(bossHitPoints(900), k.hp) << k.difficulty << "/" << k.players;
    }
}

TEST_F(CreatureClassTest, BossTriggerStartsTheConversationAndABoundedThread) {
    static const char* params[] = {"wait=1", "dialogScript=chiefTalk", "callName=Chief", nullptr};
    BugBear* chief = make<BugBear>("BugBear", v3(0, 0), params);
    const int32_t threads = scriptThreadCount;
    // Trigger 1 makes the chief the speaker with bugbear.lmp and starts exactly one script thread;
    // trigger 0 sets mode to 0.
    bossTrigger(*chief, 1, "battle.vag");
    EXPECT_EQ(conversation.speaker.get(), chief);
    EXPECT_STREQ(conversation.lumpName, "bugbear.lmp");
    EXPECT_EQ(scriptThreadCount, threads + 1);
    bossTrigger(*chief, 0, "battle.vag");
    EXPECT_EQ(chief->mode, 0);

    // A dialog name too long for an action starts no thread.
    static std::string longName = "dialogScript=" + std::string(300, 'x');
    static const char* longParams[] = {"wait=1", longName.c_str(), "callName=Chief", nullptr};
    BugBear* other = make<BugBear>("BugBear", v3(100, 0), longParams);
    const int32_t before = scriptThreadCount;
    // A dialog name of 300 characters must leave the thread count unchanged.
    bossTrigger(*other, 1, nullptr);
    EXPECT_EQ(scriptThreadCount, before);
}

TEST_F(CreatureClassTest, ALevelChangeClearsTheMeter) {
    // resetLevelState must clear a meter that was set.
    setBossMeter("BugbearChief", 40);
    resetLevelState(0);
    EXPECT_EQ(bossMeterHealth, 0);
    EXPECT_STREQ(bossMeterName, "");
}

// ---- Draws ----

TEST_F(CreatureClassTest, UmberhulkShadowIsThreeTimesTheNextObjectsOne) {
    // Models with body points, fixed up on a device whose commands the test reads.
    rendertest::ModelDrawLog log;
    for (const AssetTableRow* table : {Umberhulk::classAssets(), Gnoll::classAssets()})
        desc.extra[table[1].name] = skinnedBoxModel().build();
    writeClassLumps();
    Umberhulk* u = make<Umberhulk>("Umberhulk", v3(0, 0));
    Gnoll* g = make<Gnoll>("Gnoll", v3(100, 0));
    // The point-size factor (register 5) is 0.4 / shadowScale.
    log.clear();
    // The umberhulk makes one shadow draw with register 5 at 0.4 / 3 and puts shadowScale back to
    // 1; the gnoll's draw gives 0.4, a scale of 1.
    u->draw();
    EXPECT_EQ(log.shadowDraws(), 1);
    EXPECT_NEAR(log.registersAt().at(5)[0], 0.4f / 3.0f, 1e-6f);
    EXPECT_EQ(shadowScale, 1.0f) << "put back after the draw";
    log.clear();
    g->draw();
    EXPECT_EQ(log.shadowDraws(), 1);
    EXPECT_NEAR(log.registersAt().at(5)[0], 0.4f, 1e-6f);
    // The models' buffers go back while the device lives.
    log.clear();
    // Destroying the objects, freeing the lumps and running the device hands the model buffers
    // back while the logging device still exists.
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

} // namespace
