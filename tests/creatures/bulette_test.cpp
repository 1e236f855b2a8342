// Bulette: the two sizes and the body of type 1; under ground (no hit, only digging out), the
// distance window that brings it out, the surface time that ends in digging under, a hit while
// digging out that waits for state 0; the turn layers; the walking bite of the small one only;
// gore at the other segment for blade, point and blunt (none for fire), also from an attacker
// on the gore point; the steps of an absent body; a save brings back exactly one body.
#include "class_test_fixture.h"

#include "creatures/bulette.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/hit.h"
#include "props/gut_chunk.h"
#include "tests/support/testing/pool_filler.h"
#include "tests/support/testing/saved_objects.h"

#include <cmath>

namespace {

class BuletteTest : public CreatureClassTest {
protected:
    // Builds a Bulette through the factory with a single "type=N" parameter; `type` indexes a
    // four-row table, so only 0 to 3 are valid, and the null second entry ends each parameter
    // list.
    Bulette* bulette(int type, const Vec3& at = v3(0, 0), int16_t heading = 0) {
        static const char* params[4][2] = {{"type=0", nullptr}, {"type=1", nullptr}, {"type=2", nullptr}, {"type=3", nullptr}};
        Bulette* b = make<Bulette>("Bulette", at, params[type], heading);
        if (b) b->active = 1;
        return b;
    }
    // Places a 24-radius prey and makes it the only target, clearing any earlier target first so
    // that only this one is chased.
    NamedCreature* prey(Bulette* b, const Vec3& at) {
        NamedCreature* t = named("Prey", at, 1000);
        t->radius = 24.0f;
        b->target.clear();
        b->target.set(t);
        return t;
    }
    // Brought up with its target at `gap` and run to its first surface state.
    NamedCreature* surfaced(Bulette* b, float gap) {
        // Under ground it gets at most five steps to start digging out, then at most 200 steps of
        // dig-out to reach idle; the two expectations report a bulette that stalls in either
        // phase.
        NamedCreature* t = prey(b, v3(b->position.x + gap, b->position.y));
        for (int i = 0; i < 5 && b->aiState == kBuletteUnder; ++i) step(b);
        EXPECT_EQ(b->aiState, kBuletteDigOut);
        for (int i = 0; i < 200 && b->aiState == kBuletteDigOut; ++i) step(b);
        EXPECT_EQ(b->aiState, AiIdle);
        return t;
    }
    // Counts the BuletteBody objects alive right now; the tests use it to prove a body was or was
    // not made, and that it goes away with the head.
    static int bodies() { return int(objectsOf<BuletteBody>().size()); }
};

TEST_F(BuletteTest, SizesAndTheBodyOfType1) {
    struct Case {
        int type;
        float speed, radius, scale, offset;
        int bodies;
    } cases[] = {{0, 140, 30, 0.45f, -40, 0}, {1, 190, 60, 1.0f, -60, 1}, {2, 190, 60, 1.0f, -60, 0}};
    for (const Case& k : cases) {
        // Heading 16384 points along +y, as the body's expected place shows: a head at (100, 0)
        // gives a body at (100, 70).
        Bulette* b = bulette(k.type, v3(100, 0), 16384);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->moveSpeed, k.speed);
        EXPECT_FLOAT_EQ(b->radius, k.radius);
        EXPECT_FLOAT_EQ(b->drawScale, k.scale);
        EXPECT_FLOAT_EQ(b->drawOffset, k.offset);
        EXPECT_EQ(b->aiState, kBuletteUnder);
        EXPECT_TRUE(b->flags & NotSolid);
        EXPECT_TRUE(b->resistanceFlags & IgnoresHits);
        // The clock and surfaceDeadline both start at the current tick, so a new bulette has no
        // wait left under ground before it may come out.
        EXPECT_EQ(b->clock, gameTick);
        EXPECT_EQ(b->surfaceDeadline, gameTick);
        ASSERT_EQ(bodies(), k.bodies) << k.type;
        if (k.bodies) {
            BuletteBody* body = objectsOf<BuletteBody>()[0];
            EXPECT_EQ(b->bodySegment(), body);
            EXPECT_EQ(body->head.get(), b);
            EXPECT_NEAR(body->position.x, 100.0f, 1e-3f);
            EXPECT_NEAR(body->position.y, 70.0f, 1e-3f) << "70 along the heading";
            EXPECT_FLOAT_EQ(body->radius, 50.0f);
            EXPECT_TRUE(body->flags & NotSolid) << "under ground with the head";
        }
        // Destroying every object must also remove the body, so the count is back to zero before
        // the next row.
        destroyAllObjects();
        EXPECT_EQ(bodies(), 0) << "the body goes with the head";
    }
}

TEST_F(BuletteTest, ItDigsOutOnlyForATargetBetweenTheWindowsEdges) {
    // A 24-radius target and a small bulette (radius 30): out beyond 64 and below 200.
    struct Case {
        float gap;
        bool out;
    } cases[] = {{64.0f, false}, {64.5f, true}, {199.9f, true}, {200.0f, false}};
    for (const Case& k : cases) {
        Bulette* b = bulette(0);
        prey(b, v3(k.gap, 0));
        // Three steps are enough to start the dig-out when the prey is inside the window.
        step(b, 3);
        EXPECT_EQ(b->aiState == kBuletteDigOut, k.out) << k.gap;
        destroyAllObjects();
    }
}

TEST_F(BuletteTest, UnderGroundNothingHitsItAndOnlyDiggingOutIsAccepted) {
    // Clears the strike-recording hook so resolveHit applies the hit to the bulette itself.
    setResolveHitHook(nullptr);
    Bulette* b = bulette(0);
    const int16_t hp = b->hitPoints;
    // Even this very large hit leaves hitPoints unchanged while the bulette is under ground.
    resolveHit(b, nullptr, 20, 20, 100000, 0, 0, 8);
    EXPECT_EQ(b->hitPoints, hp);
    // Each of these requests, dig-under included, is refused while under ground; the dig-out
    // request that follows is accepted, and it clears both NotSolid and IgnoresHits.
    for (int s : {int(AiChase), int(AiIdle), int(AiHitReaction), int(AiDying), kBuletteDigUnder}) {
        b->setState(s);
        EXPECT_EQ(b->aiState, kBuletteUnder) << s;
    }
    b->setState(kBuletteDigOut);
    EXPECT_EQ(b->aiState, kBuletteDigOut);
    EXPECT_FALSE(b->flags & NotSolid);
    EXPECT_FALSE(b->resistanceFlags & IgnoresHits);
}

TEST_F(BuletteTest, AHitWhileDiggingOutReactsOnlyInState0) {
    setResolveHitHook(nullptr);
    Bulette* b = bulette(0);
    // Enough hit points that the hit below cannot kill it.
    b->hitPoints = 1000;
    prey(b, v3(150, 0));
    step(b, 2);
    ASSERT_EQ(b->aiState, kBuletteDigOut);
    // The hit lands during the dig-out: damageTaken rises at once, but the reaction to it must
    // wait.
    resolveHit(b, nullptr, 5, 5, 100000, 0, 0, 1);
    EXPECT_GT(b->damageTaken, 0);
    // The damage stays pending on every dig-out step; the reaction may only run once state 0
    // (idle) is reached.
    for (int i = 0; i < 200 && b->aiState == kBuletteDigOut; ++i) {
        step(b);
        if (b->aiState == kBuletteDigOut) {
            ASSERT_GT(b->damageTaken, 0) << "no reaction yet";
        }
    }
    ASSERT_EQ(b->aiState, AiIdle);
    ASSERT_EQ(b->anim.count, 4) << "idle base, walk layer and its two turn layers";
    step(b);
    // The first step in idle consumes the pending damage.
    EXPECT_EQ(b->damageTaken, 0) << "the reaction ran in state 0";
    EXPECT_GE(bursts(EffectDirtClods), 2) << "clods while digging";
}

TEST_F(BuletteTest, ItDigsUnder1800FramesAfterDiggingOutAndReturnsUnder) {
    Bulette* b = bulette(2);
    NamedCreature* t = prey(b, v3(150, 0));
    step(b, 2);
    ASSERT_EQ(b->aiState, kBuletteDigOut);
    const int32_t out = b->clock;
    int32_t under = -1;
    for (int i = 0; i < 2200 && under < 0; ++i) {
        // Keeping the prey 300 ahead on every frame holds it beyond the 200 edge of the window, so
        // only the surface time can end the stay.
        t->position = v3(b->position.x + 300.0f, b->position.y);
        step(b);
        // Measured from the clock at the start of the dig-out; the expectation allows the result
        // to fall 2 frames either side of kBuletteSurfaceFrames.
        if (b->aiState == kBuletteDigUnder) under = b->clock - out;
    }
    EXPECT_NEAR(under, kBuletteSurfaceFrames, 2);
    // Once the dig-under ends it is back under ground, and its next surfacing is pushed to the
    // clock plus 300.
    for (int i = 0; i < 200 && b->aiState == kBuletteDigUnder; ++i) step(b);
    EXPECT_EQ(b->aiState, kBuletteUnder);
    EXPECT_EQ(b->surfaceDeadline, b->clock + 300) << "at least 300 frames under";
}

TEST_F(BuletteTest, OneFrameOfFullTurnWeighsTheLeftLayer) {
    Bulette* b = bulette(2);
    prey(b, v3(150, 0));
    step(b, 2);
    for (int i = 0; i < 200 && b->aiState == kBuletteDigOut; ++i) step(b);
    ASSERT_EQ(b->aiState, AiIdle);
    // Clearing the target and forcing AiWander, with a full turn rate and a zero blend, makes this
    // single update drive only the turn layers.
    b->target.clear();
    b->aiState = AiWander;
    b->turnVelocity = 512;
    b->turnBlend = b->turnBlendSpeed = 0;
    b->update();
    ASSERT_EQ(b->anim.count, 4);
    // After the one frame, the left turn layer (channel 2) weighs about 0.0692 and the right turn
    // layer (channel 3) weighs nothing.
    EXPECT_NEAR(b->anim.channels[2].inWeight, 0.0692f, 1e-4f);
    EXPECT_FLOAT_EQ(b->anim.channels[3].inWeight, 0.0f);
}

TEST_F(BuletteTest, OnlyTheSmallOneBitesWhileChasing) {
    for (int type : {0, 2}) {
        strikes.clear();
        Bulette* b = bulette(type);
        NamedCreature* t = surfaced(b, 150.0f);
        // The small one is chased at a gap of 80 and type 2 at 150, each gap restored on every
        // frame; the state must stay AiChase for all 120 frames.
        const float gap = type == 0 ? 80.0f : 150.0f;
        b->setState(AiChase);
        for (int i = 0; i < 120; ++i) {
            t->position = v3(b->position.x + gap, b->position.y);
            step(b);
            ASSERT_EQ(b->aiState, AiChase) << type;
        }
        if (type == 0) {
            ASSERT_FALSE(strikes.empty());
            // The small one's bite is recorded as a kind-8 strike on the prey; type 2 records no
            // strike at a gap of 150.
            EXPECT_EQ(strikes[0].kind, 8u);
            EXPECT_EQ(strikes[0].target, t);
        } else {
            EXPECT_TRUE(strikes.empty());
        }
        destroyAllObjects();
    }
}

TEST_F(BuletteTest, HeadHitsBleedAtTheBodyAndFireNowhere) {
    Bulette* b = bulette(1);
    surfaced(b, 150.0f);
    BuletteBody* body = objectsOf<BuletteBody>()[0];
    b->hitPoints = 1000;
    const int chunksBefore = int(objectsOf<GutChunk>().size());
    // Neither of these two damage kinds makes chunks or a lasting blood burst, yet the body still
    // passes its damage on: 1000 − 5 − 5 = 990.
    b->takeDamage(5, nullptr, 0x20);
    body->takeDamage(5, nullptr, 0x400);
    EXPECT_EQ(int(objectsOf<GutChunk>().size()), chunksBefore);
    EXPECT_EQ(bursts(EffectBloodLasting), 0);
    EXPECT_EQ(b->hitPoints, 990) << "the body passes its damage to the head";

    // Kind 8 on the head spawns gut chunks within 1 of the body's x and y, and exactly one lasting
    // blood burst.
    b->takeDamage(5, nullptr, 8);
    std::vector<GutChunk*> chunks = objectsOf<GutChunk>();
    ASSERT_FALSE(chunks.empty());
    EXPECT_NEAR(chunks[0]->position.x, body->position.x, 1.0f) << "a head hit bleeds at the body";
    EXPECT_NEAR(chunks[0]->position.y, body->position.y, 1.0f);
    EXPECT_EQ(bursts(EffectBloodLasting), 1);
}

TEST_F(BuletteTest, AnAttackerOnTheGorePointGivesNoDirection) {
    Bulette* b = bulette(1);
    surfaced(b, 150.0f);
    BuletteBody* body = objectsOf<BuletteBody>()[0];
    b->hitPoints = 1000;
    // An attacker standing exactly on the body's point gives a zero direction; every chunk must
    // still be finite, at the body's x and 70 above its z.
    NamedCreature* onTop = named("Attacker", body->position, 10);
    b->takeDamage(5, onTop, 8);
    for (GutChunk* g : objectsOf<GutChunk>()) {
        EXPECT_TRUE(std::isfinite(g->position.x) && std::isfinite(g->position.y));
        EXPECT_FLOAT_EQ(g->position.x, body->position.x);
        EXPECT_FLOAT_EQ(g->position.z, body->position.z + 70.0f);
    }
    // An attacker elsewhere moves the gore 45 toward it.
    NamedCreature* beside = named("Attacker", v3(body->position.x + 200.0f, body->position.y), 10);
    // Deletes the first chunks so that the next query sees only the new ones.
    for (GutChunk* g : objectsOf<GutChunk>()) delete g;
    b->takeDamage(5, beside, 8);
    std::vector<GutChunk*> chunks = objectsOf<GutChunk>();
    ASSERT_FALSE(chunks.empty());
    // With the attacker 200 along +x, the first chunk lands 45 along +x from the body.
    EXPECT_NEAR(chunks[0]->position.x, body->position.x + 45.0f, 0.5f);
}

TEST_F(BuletteTest, WithoutItsBodyEveryBodyStepIsSkipped) {
    {
        // One block left in the head's pool and none elsewhere: the body finds none.
        PoolFiller full(1);
        // The head's pool is the first pool whose blocks can hold a Bulette.
        int headPool = -1;
        for (int p = 0; p < kObjectPoolCount && headPool < 0; ++p)
            if (size_t(objectPools[p].blockSize) >= sizeof(Bulette)) headPool = p;
        std::vector<void*> spare;
        // Takes one block from every other pool, so none of them can serve the body; the head then
        // uses the last block left in its own pool.
        for (int p = 0; p < kObjectPoolCount; ++p)
            if (p != headPool)
                if (void* block = allocPooledObject(objectPools[p].blockSize)) spare.push_back(block);
        Bulette* b = bulette(1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->bodySegment(), nullptr);
        EXPECT_EQ(bodies(), 0);
        // Forcing a dig-out and stepping five frames must run every body step without a body.
        b->setState(kBuletteDigOut);
        step(b, 5);
        delete b;
        // Gives the held blocks back so the second half of the test can allocate again.
        for (void* block : spare) freePooledObject(block);
    }
    Bulette* b = bulette(1);
    ASSERT_EQ(bodies(), 1);
    // Deleting the body must leave bodySegment() null; the hit, wander, chase and dying phases
    // that follow each run without it.
    delete b->bodySegment();
    EXPECT_EQ(b->bodySegment(), nullptr);
    NamedCreature* t = surfaced(b, 150.0f);
    b->hitPoints = 1000;
    b->takeDamage(5, t, 8);
    b->setState(AiWander);
    step(b, 30);
    b->setState(AiChase);
    step(b, 30);
    b->hitPoints = 0;
    b->setState(AiDying);
    step(b, 30);
    EXPECT_EQ(b->aiState, AiDying);
}

TEST_F(BuletteTest, ASaveBringsBackExactlyOneBody) {
    Bulette* b = bulette(1, v3(200, 0));
    b->hitPoints = 77;
    static std::vector<uint8_t> block;
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    // Loading the block back must give a single Bulette with its saved 77 hit points and one body,
    // not the saved body plus a new one.
    ASSERT_GE(loadObjectBlock(block.data(), block.size()), 0);
    ASSERT_EQ(objectsOf<Bulette>().size(), 1u);
    EXPECT_EQ(objectsOf<Bulette>()[0]->hitPoints, 77);
    EXPECT_EQ(bodies(), 1);
}

} // namespace
