// The GiantRat: looks and stats by type and colour, its four blended channels, flight at one
// hit point, the cage, swimming under the water's surface, the decal of its death and the cut
// in two of a slashed common rat.
#include "class_test_fixture.h"

#include "creatures/giant_rat.h"
#include "kot/system/bytes.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "props/gut_chunk.h"
#include "render/model_shadow.h"
#include "tests/render/drawn_model.h"

#include <cmath>

namespace {

class GiantRatTest : public CreatureClassTest {
protected:
    // Unlike the other helpers, the rat is not marked active here.
    GiantRat* rat(const Vec3& at, ObjectParams params = nullptr, int16_t heading = 0) {
        return make<GiantRat>("GiantRat", at, params, heading);
    }
    // A rat hunting a hero that stands in front of it.
    GiantRat* huntingRat(Player** heroOut) {
        GiantRat* r = rat(v3(0, 0));
        Player* h = hero(0, v3(40, 0));
        r->target.set(h);
        r->lastHitFrame = gameTick;  // engaged
        if (heroOut) *heroOut = h;
        return r;
    }
    // Collects the gut chunks drawn with the brown rat model, which are the cut halves. Chunks
    // without a model name are skipped.
    std::vector<GutChunk*> severedHalves() {
        std::vector<GutChunk*> out;
        for (GutChunk* g : objectsOf<GutChunk>())
            if (g->modelName && std::string(g->modelName) == "giant_rat_brown.vif") out.push_back(g);
        return out;
    }
};

TEST_F(GiantRatTest, LooksAndStatsByTypeAndColour) {
    // The parameter list is null-terminated. The five factors are passed to scaleCreatureStats in
    // order, to build the expected stats.
    struct Case {
        std::vector<const char*> params;
        bool big;
        float factors[5];
    } cases[] = {{{nullptr}, false, {0.2f, 1.3f, 0.1f, 0.8f, 0.73f}},
                 {{"color=1", nullptr}, false, {0.4f, 1.3f, 0.4f, 0.8f, 0.5f}},
                 {{"type=1", nullptr}, true, {5.0f, 1.5f, 1.3f, 1.8f, 4.0f}},
                 {{"type=1", "color=1", nullptr}, true, {5.2f, 1.5f, 1.6f, 1.8f, 5.0f}},
                 {{"type=99999999999", nullptr}, false, {0.2f, 1.3f, 0.1f, 0.8f, 0.73f}}};
    for (const Case& k : cases) {
        for (uint32_t seed : {5u, 77u, 4242u}) {
            gameSeed = seed;
            GiantRat* r = rat(v3(0, 0), k.params.data());
            ASSERT_NE(r, nullptr);
            // The seed after creation is saved so the replay below can be shown to use exactly the
            // same number of draws.
            const uint32_t after = gameSeed;
            // The same generator state: the base hit points, the scaling, the size.
            gameSeed = seed;
            gameRandom();
            Creature* plain = creature(v3(500, 500));
            const float* f = k.factors;
            scaleCreatureStats(plain, f[0], f[1], f[2], f[3], f[4]);
            // Only a common rat draws its size, as 0.75 + 0.05 × (rand % 6), giving 0.75 to 1.0. A
            // draw of 3 gives 0.9 and a radius of 18 × 0.9 = 16.2. Big rats draw no size and are
            // always 1.75.
            const float scale = k.big ? 1.75f : 0.75f + 0.05f * float(gameRandom() % 6);
            // This holds only if the rat drew one base value, then whatever the scaling took, then
            // one size draw for a common rat, and nothing else.
            EXPECT_EQ(gameSeed, after);
            EXPECT_EQ(r->hitPoints, plain->hitPoints);
            EXPECT_EQ(r->armour, plain->armour);
            EXPECT_EQ(r->maxDamage, plain->maxDamage);
            EXPECT_EQ(r->attack, plain->attack);
            EXPECT_EQ(r->experience, plain->experience);
            EXPECT_FLOAT_EQ(r->drawScale, scale);
            EXPECT_GE(r->drawScale, 0.75f);
            EXPECT_LE(r->drawScale, 1.75f);
            EXPECT_FLOAT_EQ(r->radius, (k.big ? 21.0f : 18.0f) * scale);
            EXPECT_FLOAT_EQ(r->leash, k.big ? 2100.0f : 1000.0f);
            EXPECT_FLOAT_EQ(r->moveSpeed, k.big ? 150.0f : 135.0f);
            EXPECT_EQ(r->drawRadius, k.big ? 48 : 25);
            destroyAllObjects();
        }
    }
    static const char* bigParams[] = {"type=1", nullptr};
    GiantRat* big = rat(v3(0, 0), bigParams);
    // A big rat's radius is 21 × 1.75 = 36.75.
    EXPECT_FLOAT_EQ(big->radius, 36.75f);
}

TEST_F(GiantRatTest, FourLoopingChannelsAndItsMarkers) {
    GiantRat* r = rat(v3(0, 0));
    ASSERT_EQ(r->anim.count, 4);
    const char* names[] = {"giant_rat_idlea.anm", "giant_rat_run.anm", "giant_rat_runleft.anm",
                           "giant_rat_runright.anm"};
    for (int i = 0; i < 4; ++i) {
        const AnimChannel& ch = r->anim.channels[i];
        EXPECT_EQ(ch.clip, entry("ratgiant.lmp", names[i])) << names[i];
        EXPECT_EQ(ch.flags, 0x201) << names[i];
        // Only the idle channel starts at full weight; the three run channels start at 0.
        EXPECT_EQ(ch.inWeight, i == 0 ? 1.0f : 0.0f) << names[i];
    }
    EXPECT_EQ(r->partMask, modelDrawPartMask(modelView(r->classModel()), 0));
    EXPECT_TRUE(inSlowBucket(r));
    const uint8_t* attack = entry("ratgiant.lmp", "giant_rat_attack.anm");
    // Reads little-endian float and integer pairs from the attack clip at offsets 20 and 28, and
    // from the death clip at offset 20.
    EXPECT_FLOAT_EQ(KOT::loadF32LE(attack + 20), 0.1f);
    EXPECT_EQ(KOT::loadU32LE(attack + 24), 1u);
    EXPECT_FLOAT_EQ(KOT::loadF32LE(attack + 28), 0.2f);
    EXPECT_EQ(KOT::loadU32LE(attack + 32), 2u);
    const uint8_t* death = entry("ratgiant.lmp", "giant_rat_death.anm");
    EXPECT_FLOAT_EQ(KOT::loadF32LE(death + 20), 0.8f);
    EXPECT_EQ(KOT::loadU32LE(death + 24), 8u);

    // A one-shot goes on top; the four stay under it at zero weight.
    r->setState(kGiantRatSniff);
    EXPECT_EQ(r->anim.count, 5);
    step(r, 120);
    EXPECT_GE(r->anim.count, 4);
    EXPECT_EQ(r->anim.channels[1].clip, entry("ratgiant.lmp", "giant_rat_run.anm"));
}

TEST_F(GiantRatTest, AtOneHitPointItFleesAlsoMidBite) {
    for (bool midBite : {false, true}) {
        Player* h = nullptr;
        GiantRat* r = huntingRat(&h);
        if (midBite) {
            r->setState(AiMelee);
            step(r);
            ASSERT_EQ(r->aiState, AiMelee) << "it bites at full health";
            ASSERT_TRUE(r->anim.flags & kAttackChannelRuns);
        } else {
            r->setState(AiChase);
        }
        // At one hit point the very next update must switch to flee, both while chasing and with
        // an attack channel already running. The flee timer is set 119 to 239 frames ahead.
        r->hitPoints = 1;
        step(r);
        EXPECT_EQ(r->aiState, AiFlee) << (midBite ? "mid-bite" : "chasing");
        EXPECT_GE(r->stateTimer, r->clock + 119);
        EXPECT_LT(r->stateTimer, r->clock + 240);
        step(r, 120);
        const float dx = h->position.x - r->position.x, dy = h->position.y - r->position.y;
        // After 120 frames of fleeing the rat must be more than 150 from the hero, which began 40
        // away.
        EXPECT_GT(std::sqrt(dx * dx + dy * dy), 150.0f) << "away from the hero";
        EXPECT_EQ(r->aiState, AiFlee);
        destroyAllObjects();
        // The hero was destroyed with everything else, so player record 0 is cleared before the
        // next pass creates a new one.
        playerRecords[0].player = nullptr;
    }
}

TEST_F(GiantRatTest, ACagedRatTakesNoReactionAndCountsAsNoCreature) {
    static const char* params[] = {"caged=1", nullptr};
    GiantRat* r = rat(v3(0, 0), params);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->aiState, kGiantRatCaged);
    EXPECT_FALSE(r->flags & IsCreature);
    EXPECT_TRUE(r->flags & NotSolid);
    // A caged rat's run channel fades out at -1/30 per frame. The rat is not counted by
    // countCreaturesNear.
    EXPECT_EQ(r->anim.channels[1].inRate, -1.0f / 30.0f) << "its run fades out";
    EXPECT_EQ(countCreaturesNear(&r->position, 50.0f), 0);

    Player* h = hero(0, v3(40, 0));
    const int16_t hp = r->hitPoints;
    // The blow still costs one hit point, but records no damageTaken, starts no hit reaction and
    // sets no flash.
    r->takeDamage(1, h, 8);
    step(r, 30);
    EXPECT_EQ(r->damageTaken, 0);
    EXPECT_EQ(r->hitPoints, hp - 1);
    EXPECT_EQ(r->aiState, kGiantRatCaged) << "no hit reaction";
    EXPECT_FALSE(r->flags & HitFlash);
    // A request for idle leaves the rat caged; any other state, such as chase, releases it.
    r->setState(AiIdle);
    EXPECT_EQ(r->aiState, kGiantRatCaged) << "a request for idle keeps it caged";
    r->setState(AiChase);
    EXPECT_EQ(r->aiState, AiChase) << "other states free it";
}

TEST_F(GiantRatTest, AWaitingRatNeverWanders) {
    static const char* params[] = {"wait=1", nullptr};
    GiantRat* r = rat(v3(0, 0), params);
    // The free rat shows that 200 updates are enough to start a wander, so the waiting rat's lack
    // of one means something.
    GiantRat* free = rat(v3(300, 300));
    bool wandered = false, freeWandered = false;
    for (int i = 0; i < 200; ++i) {
        step(r);
        step(free);
        wandered = wandered || r->aiState == AiWander;
        freeWandered = freeWandered || free->aiState == AiWander;
    }
    EXPECT_FALSE(wandered);
    EXPECT_TRUE(freeWandered);
}

TEST_F(GiantRatTest, ItSwimsFiveBelowTheSurface) {
    world->clearFloors();
    world->addFloor(-40);
    // Water everywhere, its surface at 10.
    world->addWater({kFakeWorldLow, kFakeWorldLow, 10, kFakeWorldHigh, kFakeWorldHigh, 12});
    static const char* params[] = {"wait=1", nullptr};
    GiantRat* still = rat(v3(0, 0, 10), params);
    GiantRat* swimmer = rat(v3(300, 0, 10));
    for (int i = 0; i < 60; ++i) {
        step(still);
        step(swimmer);
        // Every update, the still rat and the moving one must both sit at z = 5, five below the
        // water surface at 10.
        ASSERT_FLOAT_EQ(still->position.z, 5.0f) << i;
        ASSERT_FLOAT_EQ(swimmer->position.z, 5.0f) << i;
    }
    EXPECT_NE(swimmer->position.x, 300.0f) << "it swam about";
    // A dead rat sinks to the bottom.
    still->hitPoints = 0;
    // A dead rat with damageKinds 1 must sink to the floor at -40 within 60 updates.
    still->damageKinds = 1;
    still->setState(AiDying);
    step(still, 60);
    EXPECT_FLOAT_EQ(still->position.z, -40.0f);
}

TEST_F(GiantRatTest, ItsDeathDecalLiesBesideItAndItsBodyStops) {
    struct Case {
        uint32_t variant;
        float distance;
    } cases[] = {{0, 30.0f}, {1, 25.0f}};
    for (const Case& k : cases) {
        // The floor sprites are reset for each case, so exactly one decal can be counted per
        // death.
        initFloorSprites();
        GiantRat* r = rat(v3(0, 0), nullptr, 4000);
        r->variantBits = k.variant;
        r->hitPoints = 0;
        r->damageKinds = 1;  // blunt: never cut
        r->setState(AiDying);
        // Entering the dying state must keep the variant that was set, so each case is checked
        // under its own variant.
        EXPECT_EQ(r->variantBits, k.variant);
        ASSERT_TRUE(stepUntil(r, [&] { return r->schedule == nullptr; }, 400)) << "held at its end";
        ASSERT_EQ(floorSprites.total, 1);
        ASSERT_EQ(decalSizes().size(), 1u);
        EXPECT_GE(decalSizes()[0], 11.5f) << "a decal of 12 to 15";
        EXPECT_LT(decalSizes()[0], 15.5f);
        const FloorSpriteEntry* e = nullptr;
        // Takes the first entry of any non-empty block. Since the total is 1, that entry is the
        // only decal.
        for (const FloorSpriteBlock* b : floorSprites.cells)
            if (b && b->count > 0) e = &b->entries[0];
        ASSERT_NE(e, nullptr);
        // The rat turned toward its approach point as it fell; the decal went down once.
        const float dx = float(e->x) - r->position.x, dy = float(e->y) - r->position.y;
        // The decal must lie 30 or 25 from the rat (within 1.5), depending on the variant.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), k.distance, 1.5f) << k.variant;
        destroyAllObjects();
    }
}

TEST_F(GiantRatTest, SlashedCommonRatsAreCutInTwoAboutOneTimeInThree) {
    // A fixed seed keeps the 3000 slashed deaths (damageKinds 8) reproducible.
    gameSeed = 2024;
    int cut = 0;
    const int deaths = 3000;
    const VifHeader model = modelView(entry("ratgiant.lmp", "giant_rat_brown.vif"));
    for (int i = 0; i < deaths; ++i) {
        GiantRat* r = rat(v3(0, 0));
        r->hitPoints = 0;
        r->damageKinds = 8;
        r->setState(AiDying);
        const std::vector<GutChunk*> halves = severedHalves();
        if (r->variantBits != 0) {
            ++cut;
            ASSERT_TRUE(r->variantBits == 1 || r->variantBits == 4) << r->variantBits;
            ASSERT_EQ(halves.size(), 1u);
            // A cut leaves variant 1 or 4. The loose half gets the part mask for part 2 if the
            // variant is 1, otherwise for part 8. It has no gore flags, and the rat keeps the mask
            // of its own variant.
            const uint64_t expected = modelDrawPartMask(model, r->variantBits == 1 ? 2 : 8);
            EXPECT_EQ(halves[0]->partMask, expected);
            EXPECT_EQ(halves[0]->goreFlags, 0);
            EXPECT_EQ(r->partMask, modelDrawPartMask(model, r->variantBits));
        } else {
            ASSERT_TRUE(halves.empty());
        }
        destroyAllObjects();
    }
    const double share = double(cut) / deaths;
    // The allowed range is 910 to 1090 cuts out of 3000.
    EXPECT_NEAR(share, 1.0 / 3.0, 0.03) << cut << " of " << deaths;

    // Big rats, blows of other kinds and rats not drawn are never cut.
    struct Case {
        const char* type;
        uint32_t kinds;
        bool hidden;
    } never[] = {{"type=1", 8, false}, {nullptr, 1, false}, {nullptr, 4, false}, {nullptr, 8, true}};
    for (const Case& k : never) {
        for (int i = 0; i < 200; ++i) {
            // When type is null the list begins with its terminator, which is the same as giving
            // no parameters.
            const char* params[] = {k.type, nullptr};
            GiantRat* r = rat(v3(0, 0), params);
            if (k.hidden) r->flags |= Hidden;
            r->hitPoints = 0;
            r->damageKinds = k.kinds;
            r->setState(AiDying);
            EXPECT_EQ(r->variantBits, 0u);
            EXPECT_TRUE(severedHalves().empty());
            destroyAllObjects();
        }
    }
}

TEST_F(GiantRatTest, ItsDrawTwistsLowersInTheCageAndPutsTheShadowBack) {
    rendertest::ModelDrawLog log;
    desc.extra["giant_rat_brown.vif"] = skinnedBoxModel().build();
    writeClassLumps();
    useIdentityViewProjection();
    static const char* cagedParams[] = {"caged=1", nullptr};
    GiantRat* straight = rat(v3(0, 0), nullptr, 4000);
    GiantRat* twisted = rat(v3(0, 0), nullptr, 8000);
    GiantRat* caged = rat(v3(0, 0), cagedParams, 4000);
    twisted->bodyTwist = 4000;
    // The same draw scale for all three rats makes their rotation parts directly comparable.
    caged->drawScale = twisted->drawScale = straight->drawScale;

    // The body turned against the heading by the twist; the cage's rat drawn 28 lower.
    log.clear();
    straight->draw();
    const Matrix43 a = lastDrawnTransform();
    // The shadow size in register 5 must be 0.4 / (drawScale × 1.1). The shadow scale and darkness
    // read 1 and 0.25 after the draw.
    EXPECT_NEAR(log.registersAt().at(5)[0], 0.4f / (straight->drawScale * 1.1f), 1e-5f) << "its shadow's size";
    EXPECT_EQ(shadowScale, 1.0f);
    EXPECT_EQ(shadowDarkness, 0.25f);
    twisted->draw();
    const Matrix43 b = lastDrawnTransform();
    caged->draw();
    const Matrix43 c = lastDrawnTransform();
    // Heading 8000 with a twist of 4000 must give the same rotation as heading 4000 with no twist.
    // The caged rat matches it too, differing only by being drawn 28 lower.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            EXPECT_NEAR(b.m[row][col], a.m[row][col], 1e-4f) << row << ", " << col;
            EXPECT_NEAR(c.m[row][col], a.m[row][col], 1e-4f) << row << ", " << col;
        }
    EXPECT_NEAR(c.m[3][2] - a.m[3][2], -28.0f, 1e-3f);
    // The draw changes the heading and height only while drawing, and puts both back afterwards.
    EXPECT_EQ(twisted->heading, 8000) << "the heading is put back";
    EXPECT_EQ(caged->position.z, 0.0f) << "and the height";

    // A big rat's draw takes the shadow points away for itself only.
    static const char* bigParams[] = {"type=1", nullptr};
    GiantRat* big = rat(v3(200, 0), bigParams);
    // Drawing a big rat must still leave the shadow scale and darkness as they were found.
    big->draw();
    EXPECT_EQ(shadowScale, 1.0f);
    EXPECT_EQ(shadowDarkness, 0.25f);
    // Objects and lumps are freed before the device runs its queued work, with the log cleared so
    // none of it counts.
    log.clear();
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

} // namespace
