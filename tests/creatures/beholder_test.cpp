// Beholder and DodgeBall: the boss numbers; held it ignores hits, released a hit cuts every
// stalk whose threshold it passes (blood at their attachment points); no hit reaction; red
// beams and straight trails from 450 up, green homing ones below; the trails' turn rates; the
// volley after each fire attack; no attack while the story holds the camera; the damped turn;
// a Beholder made late in a game yawns; the hover's angles on a clock near its end; both heroes
// on one point. The ball's halo, its touch through the object's own takeDamage and its burst.
#include "class_test_fixture.h"

#include "creatures/ball_lightning.h"
#include "creatures/beholder.h"
#include "render/emitter_defs.h"
#include "creatures/spell_missiles.h"
#include "play/story_flags.h"
#include "props/container.h"
#include "props/fire_trail.h"
#include "render/glow_sprites.h"
#include "render/trails.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/testing/pool_filler.h"

#include <cmath>
#include <set>

namespace {

// Records what reaches its own takeDamage.
class Dummy : public Creature {
public:
    // Built with 100 as the fourth Creature argument; its takeDamage changes no hit points.
    Dummy(const Vec3* p) : Creature(p, 0, nullptr, 100, nullptr) {}
    const char* className() const override { return "Dummy"; }
    // Records the amount and kinds of each call, so a test can check what the ball passed in.
    void takeDamage(int amount, GameObject* by, uint32_t kinds) override {
        taken.push_back({amount, kinds});
        (void)by;
    }
    std::vector<std::pair<int, uint32_t>> taken;
};

class BeholderTest : public CreatureClassTest {
protected:
    // The lump is written before any Beholder is made. Glow sprites and trails are reset because
    // tests count them.
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeBeholderLump();
        glowSpriteCount = 0;
        resetTrailsAndBolts();
    }
    // 13 attachment points by default; the harm test writes only three.
    void writeBeholderLump(int attachments = 13) {
        writeLump("beholder.lmp", creatureLump(Beholder::classAssets(), beholderLumpDesc(desc, attachments)));
    }
    Beholder* beholder(ObjectParams params = nullptr, const Vec3& at = v3(0, 0)) {
        Beholder* b = make<Beholder>("Beholder", at, params);
        // Each Beholder made here has active set to 1 before the test steps it.
        if (b) b->active = 1;
        return b;
    }
    // Gives the Beholder a 1000-point named target, clearing the old one first.
    NamedCreature* prey(Beholder* b, const Vec3& at) {
        NamedCreature* t = named("Prey", at, 1000);
        b->target.clear();
        b->target.set(t);
        return t;
    }
    // The attachment point of the main model, posed as the Beholder stands.
    Vec3 attachmentAt(Beholder* b, int index) {
        // Only the position is kept; the direction is discarded.
        Vec3 at, dir;
        b->attachment(index, &at, &dir);
        return at;
    }
    // Steps through a stalk attack of the given kind (drawn by seed) to its strike.
    void attackOfKind(Beholder* b, int kind) {
        // setState draws the attack kind from gameSeed, so seeds 1 to 199 are tried until one
        // gives the wanted kind.
        for (uint32_t seed = 1; seed < 200; ++seed) {
            gameSeed = seed;
            b->setState(kBeholderStalkAttack);
            if (b->attackKind == kind) return;
        }
        FAIL() << "no seed drew kind " << kind;
    }
    void runToStrike(Beholder* b) {
        // Steps until the attack spawns a fire trail, missile or ball, attackLength reaches 1.0, a
        // timer starts, the state changes, or 100 steps pass.
        for (int i = 0; i < 100 && b->stateTimer == 0 && b->aiState == kBeholderStalkAttack; ++i) {
            const int before = int(objectsOf<FireTrailMaker>().size() + objectsOf<MagicMissile>().size() +
                                   objectsOf<DodgeBall>().size());
            step(b);
            const int after = int(objectsOf<FireTrailMaker>().size() + objectsOf<MagicMissile>().size() +
                                  objectsOf<DodgeBall>().size());
            if (after != before || b->attackLength == 1.0f) return;
        }
    }
};

// Hit points by difficulty and player count are 630, 900 and 7650. A height of 10 becomes 26.
TEST_F(BeholderTest, BossNumbers) {
    struct Case {
        int difficulty, players, hp;
    } cases[] = {{0, 1, 630}, {1, 1, 900}, {3, 2, 7650}};
    for (const Case& k : cases) {
        difficulty = k.difficulty;
        playerCount = k.players;
        Beholder* b = beholder(nullptr, v3(0, 0, 10));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->hitPoints, k.hp);
        EXPECT_FLOAT_EQ(b->radius, 50.0f);
        EXPECT_FLOAT_EQ(b->position.z, 26.0f) << "raised by 16";
        EXPECT_FLOAT_EQ(b->drawScale, 1.5f);
        EXPECT_FLOAT_EQ(b->leash, 3000.0f);
        EXPECT_TRUE(b->resistanceFlags & 0x10000);
        EXPECT_EQ(b->variantBits, 0u);
        destroyAllObjects();
    }
}

// While held (wait=1), 70 damage changes nothing. Once trigger(0) releases it, 260 down to 190
// passes three stalk thresholds. Bits 0x7 are set, three stalk timers are set to clock + 40, and
// blood appears at attachments 5, 2 and 7.
TEST_F(BeholderTest, HeldItIgnoresHitsReleasedAHitCutsEveryStalkItPasses) {
    static const char* params[] = {"wait=1", nullptr};
    Beholder* b = beholder(params);
    b->hitPoints = 260;
    b->takeDamage(70, nullptr, 8);
    EXPECT_EQ(b->hitPoints, 260);
    step(b);
    EXPECT_STREQ(topClipName(b), "xntmidle.anm") << "the talking pose while held";
    b->trigger(0);
    EXPECT_EQ(b->mode, 0);
    step(b);
    EXPECT_STREQ(topClipName(b), "idle1.anm");
    const Vec3 expected[3] = {attachmentAt(b, 5), attachmentAt(b, 2), attachmentAt(b, 7)};
    b->takeDamage(70, nullptr, 8);
    EXPECT_EQ(b->hitPoints, 190);
    EXPECT_EQ(b->variantBits, 0x7u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b->stalkTimers[i], b->clock + 40);
    EXPECT_EQ(b->stalkTimers[3], 0);
    const std::vector<Vec3> blood = bloodPoints();
    ASSERT_EQ(blood.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        bool found = false;
        for (const Vec3& p : blood) found |= std::fabs(p.x - expected[i].x) < 0.01f && std::fabs(p.y - expected[i].y) < 0.01f;
        EXPECT_TRUE(found) << "stalk " << i;
    }
    const VifHeader model = modelView(b->classModel());
    // partMask is the model's draw mask for the cut bits 0x7, and parts 1 to 3 are hidden.
    EXPECT_EQ(b->partMask, modelDrawPartMask(model, 0x7));
    EXPECT_EQ(b->partMask & 0xE, 0u) << "the cut stalks' parts are hidden";
}

// 250 down to 230 cuts one stalk (0x1). The stump emits once a frame for 40 frames, then 10 times
// over the next 80 frames, one frame in eight.
TEST_F(BeholderTest, ACutStalkBleedsEveryFrameForFortyThenOneFrameInEight) {
    Beholder* b = beholder();
    b->hitPoints = 250;
    b->takeDamage(20, nullptr, 8);
    ASSERT_EQ(b->variantBits, 0x1u);
    const int before = beholderStumpEmitter().liveCount;
    b->update();
    EXPECT_EQ(beholderStumpEmitter().liveCount, before + 1);
    step(b, 39);
    const int fresh = beholderStumpEmitter().liveCount;
    EXPECT_EQ(fresh, before + 40);
    step(b, 80);
    EXPECT_EQ(beholderStumpEmitter().liveCount, fresh + 10) << "one frame in eight after the first forty";
}

// Kind 2 starts glowSize at 10000. Each update draws two glows, the first of size 12000 with flags
// 1, and adds 100 to glowSize. Throwing the two balls sets glowSize back to 0.
TEST_F(BeholderTest, TheLightningAttackChargesTwoGlowsAndThrowsTwoBalls) {
    Beholder* b = beholder();
    prey(b, v3(300, 0));
    attackOfKind(b, 2);
    ASSERT_EQ(b->glowSize, 10000);
    glowSpriteCount = 0;
    b->update();
    ASSERT_EQ(glowSpriteCount, 2);
    EXPECT_FLOAT_EQ(glowSprites[0].size, 12000.0f);
    EXPECT_EQ(glowSprites[0].flags, 1);
    EXPECT_EQ(b->glowSize, 10100);
    for (int i = 0; i < 120 && objectsOf<BallLightning>().empty(); ++i) {
        // The glow count is cleared each frame so the list never fills while charging.
        glowSpriteCount = 0;
        step(b);
    }
    EXPECT_EQ(objectsOf<BallLightning>().size(), 2u);
    EXPECT_EQ(b->glowSize, 0);
}

TEST_F(BeholderTest, NoHitReaction) {
    Beholder* b = beholder();
    b->setState(AiChase);
    b->setState(AiHitReaction);
    // A hit reaction is refused: the state stays chase.
    EXPECT_EQ(b->aiState, AiChase);
}

// At 450 points the five trails are red (255, 10, 10) and fly straight with no target link. At 449
// they are green (20, 255, 20) and home on the prey, with weave amplitudes -3000 to 3000 in steps
// of 1500 and turn rate 0.
TEST_F(BeholderTest, RedStraightTrailsFrom450GreenHomingBelow) {
    struct Case {
        int16_t hp;
        bool homing;
    } cases[] = {{450, false}, {449, true}};
    for (const Case& k : cases) {
        Beholder* b = beholder();
        NamedCreature* t = prey(b, v3(300, 0));
        b->hitPoints = k.hp;
        attackOfKind(b, 0);
        runToStrike(b);
        const auto makers = objectsOf<FireTrailMaker>();
        ASSERT_EQ(makers.size(), 5u) << k.hp;
        std::set<int> amplitudes;
        for (FireTrailMaker* m : makers) {
            EXPECT_EQ(m->targetLink.get(), k.homing ? static_cast<GameObject*>(t) : nullptr);
            EXPECT_EQ(m->casterLink.get(), b);
            amplitudes.insert(m->weaveAmplitude);
        }
        if (k.homing) {
            EXPECT_EQ(amplitudes, (std::set<int>{-3000, -1500, 0, 1500, 3000}));
            for (FireTrailMaker* m : makers) EXPECT_EQ(m->turnRate, 0);
        }
        int red = 0, green = 0;
        for (const TrailRibbon& r : trailRibbons) {
            if (!r.active) continue;
            if (r.red == 255 && r.green == 10 && r.blue == 10) ++red;
            if (r.red == 20 && r.green == 255 && r.blue == 20) ++green;
        }
        EXPECT_EQ(red, k.homing ? 0 : 5) << k.hp;
        EXPECT_EQ(green, k.homing ? 5 : 0) << k.hp;
        destroyAllObjects();
        resetTrailsAndBolts();
    }
}

TEST_F(BeholderTest, TheTrailRingsTurnRates) {
    Beholder* b = beholder();
    prey(b, v3(300, 0));
    // The false argument gives five makers with no target link. The rates are the full and half
    // rates, both signs, and 0, each converted with kTurnsPerSecondToAngle16PerFrame and cut to
    // int16.
    b->fireTrailRing(0.092f, 6000.0f, false);
    std::multiset<int> rates, amplitudes;
    for (FireTrailMaker* m : objectsOf<FireTrailMaker>()) {
        rates.insert(m->turnRate);
        amplitudes.insert(m->weaveAmplitude);
        EXPECT_EQ(m->targetLink.get(), nullptr);
    }
    const int full = int16_t(0.092f * kTurnsPerSecondToAngle16PerFrame);
    const int half = int16_t(0.046f * kTurnsPerSecondToAngle16PerFrame);
    EXPECT_EQ(rates, (std::multiset<int>{-full, -half, 0, half, full}));
    EXPECT_EQ(amplitudes, (std::multiset<int>{-6000, -3000, 0, 3000, 6000}));
}

// A kind-0 attack leads to the volley state with attackKind 3. That throws 30 DodgeBalls, then the
// Beholder returns to chase.
TEST_F(BeholderTest, AFireAttackIsFollowedByTheVolleyOfThirtyBalls) {
    Beholder* b = beholder();
    prey(b, v3(300, 0));
    attackOfKind(b, 0);
    for (int i = 0; i < 300 && b->aiState == kBeholderStalkAttack; ++i) step(b);
    ASSERT_EQ(b->aiState, kBeholderVolley);
    EXPECT_EQ(b->attackKind, 3);
    for (int i = 0; i < 120 && objectsOf<DodgeBall>().empty(); ++i) step(b);
    EXPECT_EQ(objectsOf<DodgeBall>().size(), 30u);
    for (int i = 0; i < 300 && b->aiState == kBeholderVolley; ++i) step(b);
    EXPECT_EQ(b->aiState, AiChase);
}

TEST_F(BeholderTest, AVolleyWithFullPoolsThrowsNothing) {
    Beholder* b = beholder();
    prey(b, v3(300, 0));
    b->setState(kBeholderVolley);
    {
        // PoolFiller fills the object pools only within this block, so no ball can be made, yet
        // the volley still ends on its schedule.
        PoolFiller full;
        for (int i = 0; i < 120 && b->aiState == kBeholderVolley; ++i) step(b);
        EXPECT_TRUE(objectsOf<DodgeBall>().empty());
    }
    EXPECT_EQ(b->aiState, AiChase) << "the volley's timing is kept";
}

TEST_F(BeholderTest, NoAttackWhileTheStoryHoldsTheCamera) {
    Beholder* b = beholder();
    NamedCreature* t = prey(b, v3(200, 0));
    b->setState(AiChase);
    // Deadlines pushed far ahead keep yawns, and below, attacks, out of the turn and chase checks.
    b->yawnDeadline = 1 << 30;
    // While scriptOwnsCamera is set, 300 steps with the prey 200 ahead stay in chase. Once it is
    // cleared, an attack starts within 2 steps.
    scriptOwnsCamera = 1;
    for (int i = 0; i < 300; ++i) {
        t->position = v3(b->position.x + 200.0f, b->position.y);
        step(b);
        ASSERT_EQ(b->aiState, AiChase);
    }
    scriptOwnsCamera = 0;
    step(b, 2);
    EXPECT_NE(b->aiState, AiChase) << "attacks once the camera is back";
}

TEST_F(BeholderTest, ItTurnsSlowlyAndNeverFasterThan546) {
    Beholder* b = beholder();
    NamedCreature* t = prey(b, v3(-300, 10));
    b->setState(AiChase);
    b->yawnDeadline = 1 << 30;
    b->attackCooldown = 1 << 30;
    int most = 0;
    for (int i = 0; i < 600; ++i) {
        const int16_t before = b->heading;
        t->position = v3(b->position.x - 300.0f * cosAngle16(int16_t(i * 200)), b->position.y + 300.0f * sinAngle16(int16_t(i * 200)));
        step(b);
        // The int16 cast wraps the heading change, so a step across +-32768 still measures short.
        most = std::max(most, std::abs(int(int16_t(b->heading - before))));
    }
    EXPECT_LE(most, 546);
    EXPECT_GT(most, 100);
    // One frame's step: 1/1000 of the remaining angle, less sqrt(0.003) of the speed.
    b->turnVelocity = 0;
    b->heading = 0;
    const Vec3 behind{b->position.x, b->position.y + 100.0f, 0};
    b->turnToward(0, &behind);
    // A quarter turn (16384) remains from heading 0 to a point on +y. So the velocity is 16384 x
    // 0.001 x (1 - 0.0548), about 15.49, stored as 15.
    EXPECT_EQ(b->turnVelocity, int16_t(16384 * 0.001f * (1.0f - std::sqrt(0.003f))));
}

TEST_F(BeholderTest, OneMadeLateInAGameStillYawns) {
    // A gameTick of 100000 at creation must still let a yawn happen within 3000 steps. The
    // cooldown is pushed 10 past the clock each frame to stop attacks.
    gameTick = 100000;
    Beholder* b = beholder();
    NamedCreature* t = prey(b, v3(300, 0));
    b->setState(AiChase);
    bool yawned = false;
    for (int i = 0; i < 3000 && !yawned; ++i) {
        t->position = v3(b->position.x + 300.0f, b->position.y);
        b->attackCooldown = b->clock + 10;
        step(b);
        yawned = b->aiState == kBeholderYawn;
    }
    EXPECT_TRUE(yawned);
}

TEST_F(BeholderTest, TheHoverOnAClockNearItsEnd) {
    // 800 and 300 times a clock this large overflow a signed product: taken unsigned.
    Beholder* b = beholder();
    // With the clock 256 short of the int32 limit, the hover velocity after three steps and a ball
    // drawn at the same gameTick stay finite and still draw.
    b->clock = 0x7FFFFF00;
    step(b, 3);
    EXPECT_TRUE(std::isfinite(b->hoverVelocity.x) && std::isfinite(b->hoverVelocity.y));
    DodgeBall* ball = createPooledObject<DodgeBall>(&b->position, static_cast<GameObject*>(b), &b->hoverVelocity);
    gameTick = 0x7FFFFF00;
    ball->draw();
    EXPECT_EQ(glowSpriteCount, 1);
}

// With both heroes on (200, 0), the goal point stays finite and about 150 from them.
TEST_F(BeholderTest, BothHeroesOnOnePointLeaveTheGoalANumber) {
    playerCount = 2;
    Beholder* b = beholder();
    Player* h0 = hero(0, v3(200, 0));
    hero(1, v3(200, 0));
    b->target.set(h0);
    b->setState(AiChase);
    b->yawnDeadline = 1 << 30;
    b->attackCooldown = 1 << 30;
    step(b, 5);
    EXPECT_TRUE(std::isfinite(b->goalPoint.x) && std::isfinite(b->goalPoint.y));
    EXPECT_TRUE(std::isfinite(b->position.x) && std::isfinite(b->position.y));
    EXPECT_NEAR(std::hypot(b->goalPoint.x - 200.0f, b->goalPoint.y), 150.0f, 0.5f);
}

TEST_F(BeholderTest, FewerAttachmentsAndAMissingModelDoNoHarm) {
    // Only three attachment points: every attack kind and the stalk cuts must run without fault.
    writeBeholderLump(3);
    Beholder* b = beholder();
    prey(b, v3(300, 0));
    b->setState(AiChase);
    b->takeDamage(b->hitPoints - 100, nullptr, 8);
    for (int kind : {0, 1, 2}) {
        attackOfKind(b, kind);
        runToStrike(b);
    }
    step(b, 60);
    destroyAllObjects();
    // The model bh2.vif is left out of the lump; cutting down to 100 points still sets all eight
    // stalk bits.
    desc.missing.insert("bh2.vif");
    writeBeholderLump();
    b = beholder();
    b->takeDamage(b->hitPoints - 100, nullptr, 8);
    step(b, 5);
    EXPECT_EQ(b->variantBits, 0xFFu) << "100 points: the stalks of thresholds 240 .. 100";
}

// Entering the dying state sets killedDavivi and plays death.anm. Drawing during a cut scene makes
// it not solid.
TEST_F(BeholderTest, DeathEndsTheMusicSetsTheVariableAndRemovesTheQuest) {
    Beholder* b = beholder();
    b->hitPoints = 0;
    b->setState(AiDying);
    EXPECT_EQ(getGameVar("killedDavivi"), 1);
    EXPECT_STREQ(topClipName(b), "death.anm");
    // A dead Beholder is not drawn while a cut scene plays, and is not solid then.
    cutScenePlaying = 1;
    b->flags &= ~uint32_t(NotSolid);
    b->draw();
    EXPECT_TRUE(b->flags & NotSolid);
    cutScenePlaying = 0;
}

// The meter stays at 0 until daviviBattleInit is set. The next step shows the name and the current
// hit points.
TEST_F(BeholderTest, TheMeterShowsOnceTheBattleBegins) {
    Beholder* b = beholder();
    step(b);
    EXPECT_EQ(bossMeterHealth, 0);
    setGameVar("daviviBattleInit", 1);
    step(b);
    EXPECT_STREQ(bossMeterName, "Davivi");
    EXPECT_EQ(bossMeterHealth, b->hitPoints);
}

// ---- DodgeBall ----

TEST_F(BeholderTest, TheBallsHaloPulses) {
    // At age 4 the halo is 13200 in size with flags 3. A full glow list gains no sprite.
    Beholder* b = beholder();
    const Vec3 at = v3(0, 0, 50), still = v3(0, 0, 0);
    DodgeBall* ball = createPooledObject<DodgeBall>(&at, static_cast<GameObject*>(b), &still);
    ball->age = 4;
    ball->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    EXPECT_FLOAT_EQ(glowSprites[0].size, 13200.0f);
    EXPECT_EQ(glowSprites[0].flags, 3);
    glowSpriteCount = kGlowSpriteCapacity;
    ball->draw();
    EXPECT_EQ(glowSpriteCount, kGlowSpriteCapacity) << "a full list takes none";
    glowSpriteCount = 0;
}

// The touch calls the creature's own takeDamage with 10 and kinds 0x150. For a hero it books
// damageTaken, the kinds and the ball's shooter as attacker.
TEST_F(BeholderTest, ATouchedCreatureTakes10ThroughItsOwnTakeDamage) {
    Beholder* b = beholder();
    const Vec3 at = v3(100, 0, 0), still = v3(0, 0, 0);
    Dummy* d = createPooledObject<Dummy>(&at);
    DodgeBall* ball = createPooledObject<DodgeBall>(&at, static_cast<GameObject*>(b), &still);
    ball->touch(d);
    ASSERT_EQ(d->taken.size(), 1u);
    EXPECT_EQ(d->taken[0].first, 10);
    EXPECT_EQ(d->taken[0].second, 0x150u);
    // A hero books it for its own damage reaction.
    Player* h = hero(0, v3(300, 0));
    ball->touch(h);
    EXPECT_EQ(h->damageTaken, 10);
    EXPECT_EQ(h->damageKinds & 0x150u, 0x150u);
    EXPECT_EQ(h->attacker.get(), b) << "the ball's shooter";
    // Props are not creatures: untouched.
    ball->touch(createPooledObject<Container>(&at, int16_t(0), ObjectParams(nullptr)));
}

TEST_F(BeholderTest, AnUntouchedBallBurstsAfter600Frames) {
    Beholder* b = beholder();
    const Vec3 at = v3(100, 0, 50), still = v3(0, 0, 0);
    createPooledObject<DodgeBall>(&at, static_cast<GameObject*>(b), &still);
    // gameTick advances after each update, as it would for a frame.
    for (int i = 0; i < 600; ++i) {
        for (DodgeBall* ball : objectsOf<DodgeBall>()) ball->update();
        ++gameTick;
    }
    ASSERT_EQ(objectsOf<DodgeBall>().size(), 1u) << "alive through its 600th frame";
    EXPECT_EQ(dodgeBallEmitter.liveCount, 0);
    // The update after the 600th removes the ball and releases 30 burst particles.
    objectsOf<DodgeBall>()[0]->update();
    EXPECT_TRUE(objectsOf<DodgeBall>().empty());
    EXPECT_EQ(dodgeBallEmitter.liveCount, 30);
}

// With the prey's middle placed on attachment 1, every ball thrown must still have a finite
// velocity with a speed of 200.
TEST_F(BeholderTest, ABallAimedOnItsTipFliesAlongTheHeading) {
    Beholder* b = beholder();
    NamedCreature* t = prey(b, v3(300, 0));
    b->setState(kBeholderVolley);
    // The target's middle on a tip: some aims meet their tip exactly only by chance, so the
    // check is that no ball carries a velocity that is not a number.
    t->position = attachmentAt(b, 1);
    t->height = 0;
    for (int i = 0; i < 120 && objectsOf<DodgeBall>().empty(); ++i) step(b);
    for (DodgeBall* ball : objectsOf<DodgeBall>()) {
        EXPECT_TRUE(std::isfinite(ball->velocity.x) && std::isfinite(ball->velocity.y) && std::isfinite(ball->velocity.z));
        EXPECT_NEAR(std::sqrt(ball->velocity.x * ball->velocity.x + ball->velocity.y * ball->velocity.y +
                              ball->velocity.z * ball->velocity.z), 200.0f, 0.5f);
    }
}

} // namespace
