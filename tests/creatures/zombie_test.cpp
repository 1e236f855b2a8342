// Zombie: its look and lost limbs (variant draws under 0x55, tearing on one blunt or slash hit
// in four with a yellow piece), strikes by arms, the headless zombie, the crawler's second
// life and its save, the buried rise, the swamp zombie's muck and death cloud, and the crypt
// rule once the orb is destroyed.
#include "class_test_fixture.h"

#include "creatures/shaman_spells.h"
#include "creatures/zombie.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/cosmetic_prop.h"
#include "props/gut_chunk.h"
#include "tests/support/fx_effect_images.h"

#include <cmath>
#include <cstring>

namespace {

// Writes the fx lump (sound cues and effect object assets) and the zombie lump. It names the level
// swamp1 so that only the last test, which switches to crypt2, meets the crypt rule. TearDown
// empties the name again.
class ZombieTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        testsupport::LumpBuilder fx;
        testsupport::addFxSoundCues(fx);
        testsupport::addFxEffectObjectAssets(fx);
        writeLump("fx.lmp", fx);
        writeLump("zombie.lmp", creatureLump(Zombie::classAssets(), zombieLumpDesc(desc)));
        std::strcpy(currentLevelName, "swamp1");
    }
    void TearDown() override {
        currentLevelName[0] = 0;
        CreatureClassTest::TearDown();
    }
    Zombie* zombie(const Vec3& at = v3(0, 0), ObjectParams params = nullptr) {
        Zombie* z = make<Zombie>("Zombie", at, params);
        z->active = 1;
        return z;
    }
    // Runs the death from a killing blow to its end (or the crawler's rise).
    void kill(Zombie* z) {
        // A pierce (kind 4) of 1000 kills without tearing anything, so variantBits stay as the
        // test set them. The loop then steps until the death ends, the crawler rises out of
        // AiDying, or schedule goes null, within 200 steps.
        z->takeDamage(1000, nullptr, 4);  // pierce: tears nothing
        step(z);
        ASSERT_EQ(z->aiState, AiDying);
        for (int i = 0; i < 200 && z->aiState == AiDying && z->schedule; ++i) step(z);
    }
};

// Over 300 seeds spaced by 2654435761, arm A and the cloth bit 0x2 each appear near 85/256 of the
// time, a draw under 0x55 out of 256. No bit outside 0x63 is set, and the walk row stays within 13
// to 16. The swamp kind (type=2) made from the same seed never has cloth.
TEST_F(ZombieTest, LooksAndLostArmsComeFromDrawsUnder0x55AndTheSwampKindHasNoCloth) {
    static const char* kSwamp[] = {"type=2", nullptr};
    int armA = 0, cloth = 0, swampCloth = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        gameSeed = seed * 2654435761u;
        Zombie* z = zombie();
        armA += (z->variantBits & Zombie::kArmALost) != 0;
        cloth += (z->variantBits & 0x2) != 0;
        EXPECT_EQ(z->variantBits & ~uint32_t(0x63), 0u);
        EXPECT_GE(z->walkRow, 13);
        EXPECT_LE(z->walkRow, 16);
        delete z;
        gameSeed = seed * 2654435761u;
        Zombie* s = zombie(v3(0, 0), kSwamp);
        swampCloth += (s->variantBits & 0x2) != 0;
        delete s;
    }
    EXPECT_NEAR(armA / 300.0, 85.0 / 256.0, 0.08);
    EXPECT_NEAR(cloth / 300.0, 85.0 / 256.0, 0.08);
    EXPECT_EQ(swampCloth, 0);
}

// Lost arms are set before the melee starts. stepUntil waits until the attack channel has stopped
// and stateTimer is above 0. Two arms give two strikes of kind 1, one arm gives one, and both lost
// gives none.
TEST_F(ZombieTest, EachLostArmTakesAStrikeAway) {
    struct Case {
        uint32_t lost;
        size_t strikes;
    } cases[] = {{0, 2}, {Zombie::kArmALost, 1}, {Zombie::kArmBLost, 1}, {Zombie::kArmALost | Zombie::kArmBLost, 0}};
    for (const Case& k : cases) {
        Zombie* z = zombie();
        Player* h = hero(0, v3(30, 0));
        z->variantBits = k.lost;
        z->target.set(h);
        strikes.clear();
        z->setState(AiMelee);
        ASSERT_TRUE(stepUntil(z, [&] { return !(z->anim.flags & kAttackChannelRuns) && z->stateTimer > 0; }, 120));
        EXPECT_EQ(strikes.size(), k.strikes) << k.lost;
        for (const StrikeCall& s : strikes) EXPECT_EQ(s.kind, 1u);
        delete z;
        delete h;
        playerRecords[0].player = nullptr;
    }
}

// Hits alternate between kind 1 and kind 8 by seed parity. About a quarter of the 200 tear arm A,
// and each tear spawns exactly one GutChunk with goreFlags 2. The pierce that follows never tears
// arm B.
TEST_F(ZombieTest, OneBluntOrSlashHitInFourTearsALimbOffAsAYellowPiece) {
    int torn = 0, pieces = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        gameSeed = seed * 7919;
        Zombie* z = zombie();
        z->variantBits = 0;
        z->takeDamage(1, nullptr, (seed & 1) ? 1u : 8u);
        if (z->variantBits & Zombie::kArmALost) ++torn;
        for (GutChunk* g : objectsOf<GutChunk>()) {
            ++pieces;
            EXPECT_EQ(g->goreFlags, 2) << "yellow";
            delete g;
        }
        z->takeDamage(1, nullptr, 4);
        EXPECT_FALSE(z->variantBits & Zombie::kArmBLost) << "a pierce tears nothing";
        delete z;
    }
    EXPECT_NEAR(torn / 200.0, 0.25, 0.08);
    EXPECT_EQ(pieces, torn);

    // The order: arm A, arm B, the head, then a piece showing nothing.
    Zombie* z = zombie();
    // Zero-damage slash hits over changing seeds record the bit each new chunk added, until four
    // chunks appear. Arm A comes first, then arm B, then the head, then a chunk that adds no bit
    // because nothing is left to lose.
    z->variantBits = 0;
    std::vector<uint32_t> seen;
    for (uint32_t seed = 1; seen.size() < 4 && seed < 400; ++seed) {
        gameSeed = seed * 104729;
        const uint32_t before = z->variantBits;
        const size_t chunks = objectsOf<GutChunk>().size();
        z->takeDamage(0, nullptr, 8);
        if (objectsOf<GutChunk>().size() > chunks) seen.push_back(z->variantBits & ~before);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{Zombie::kArmALost, Zombie::kArmBLost, Zombie::kHeadLost, 0}));
}

// With kHeadLost set, 30 steps from idle with a target 100 away never reach AiChase. The hit
// reaction then ends in AiWander within 120 steps.
TEST_F(ZombieTest, AHeadlessZombieChasesNothingBySightAndWandersAfterAHit) {
    Zombie* z = zombie();
    Player* h = hero(0, v3(100, 0));
    z->variantBits = Zombie::kHeadLost;
    z->target.set(h);
    z->setState(AiIdle);
    step(z, 30);
    EXPECT_NE(z->aiState, AiChase);
    z->setState(AiHitReaction);
    ASSERT_EQ(z->aiState, AiHitReaction);
    ASSERT_TRUE(stepUntil(z, [&] { return z->aiState != AiHitReaction; }, 120));
    EXPECT_EQ(z->aiState, AiWander);
}

// Only an intact zombie with a target rises again. It chases with 10 hit points at half height,
// stays solid, alive and scheduled, and loses cloth bit 0x2. It leaves one CosmeticPropAnim of
// legs with part mask 0x80E0 playing z_death3.anm. As a crawler, idle turns into wander and a hit
// reaction into chase.
TEST_F(ZombieTest, StruckDownIntactWithATargetItCrawlsOnOnceAndItsSaveCrawls) {
    Zombie* z = zombie();
    z->variantBits = 0x2;
    z->updatePartMask();
    Player* h = hero(0, v3(200, 0));
    z->target.set(h);
    const float height = z->height;
    kill(z);
    ASSERT_TRUE(z->crawler());
    EXPECT_EQ(z->aiState, AiChase);
    EXPECT_EQ(z->hitPoints, 10);
    EXPECT_FLOAT_EQ(z->height, height * 0.5f);
    EXPECT_FALSE(z->flags & (NotSolid | NotAlive));
    EXPECT_FALSE(z->variantBits & 0x2);
    EXPECT_NE(z->schedule, nullptr) << "still updated";
    const auto legs = objectsOf<CosmeticPropAnim>();
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0]->partMask, 0x80E0) << "with the cloth it wore";
    EXPECT_STREQ(legs[0]->clipName, "z_death3.anm");
    EXPECT_EQ(z->gaitA, 0.0f);
    EXPECT_EQ(z->gaitB, 70.0f);
    z->setState(AiIdle);
    EXPECT_EQ(z->aiState, AiWander) << "a crawler never idles";
    z->setState(AiHitReaction);
    EXPECT_EQ(z->aiState, AiChase) << "nor reacts to hits";

    // Saved: 8 bytes with bit 0x100; restored, it crawls.
    uint8_t record[16] = {};
    // Restoring the 8-byte save onto a fresh full-height zombie halves that height and leaves
    // torsocrawl.anm as its only channel.
    ASSERT_EQ(z->saveState(record), 8);
    Zombie* back = zombie(v3(300, 300));
    const float full = back->height;
    ASSERT_EQ(back->restoreState(record, 8), 8);
    EXPECT_TRUE(back->crawler());
    EXPECT_EQ(back->aiState, AiChase);
    EXPECT_FLOAT_EQ(back->height, full * 0.5f);
    EXPECT_STREQ(topClipName(back), "torsocrawl.anm");
    EXPECT_EQ(back->anim.count, 1);

    // The second death is final.
    kill(z);
    // A second kill unschedules the zombie and adds no second legs prop.
    EXPECT_EQ(z->schedule, nullptr);
    EXPECT_EQ(objectsOf<CosmeticPropAnim>().size(), 1u);

    // A zombie missing a limb stays down; so does one without a target.
    Zombie* oneArm = zombie(v3(-300, 0));
    oneArm->variantBits = Zombie::kArmBLost;
    oneArm->target.set(h);
    kill(oneArm);
    EXPECT_FALSE(oneArm->crawler());
    Zombie* alone = zombie(v3(-300, 300));
    alone->variantBits = 0;
    kill(alone);
    EXPECT_FALSE(alone->crawler());
}

TEST_F(ZombieTest, ABuriedZombieRisesByTwoAndAHalfWithClods) {
    static const char* kBuried[] = {"buried=1", nullptr};
    Zombie* z = zombie(v3(0, 0), kBuried);
    ASSERT_EQ(z->aiState, kZombieBuried);
    EXPECT_FLOAT_EQ(z->position.z, -100.0f);
    EXPECT_TRUE(z->flags & NotSolid);
    Player* h = hero(0, v3(300, 0));
    z->target.set(h);
    step(z, 10);
    EXPECT_EQ(z->aiState, kZombieBuried) << "too far";
    h->position = v3(100, 0);
    step(z);
    ASSERT_EQ(z->aiState, kZombieRising);
    EXPECT_FALSE(z->flags & NotSolid);
    const int clods = bursts(EffectDirtClods);
    step(z);
    EXPECT_FLOAT_EQ(z->position.z, -97.5f);
    EXPECT_EQ(bursts(EffectDirtClods), clods + 1);
    ASSERT_TRUE(stepUntil(z, [&] { return z->aiState != kZombieRising; }, 60));
    EXPECT_EQ(z->aiState, AiIdle);
    EXPECT_GT(z->position.z, 0.0f);
}

// Seeds are tried until a swamp zombie is a thrower with arm B intact. With the hero 250 away, one
// chase step starts kZombieThrow. The muck flies at 275 across the ground and upward, carries the
// zombie's maxDamage as its minDamage and flags 0xC0100. Once the hero moves off, it ends on the
// floor before expireTick and leaves one decal of kind 7 or 8.
TEST_F(ZombieTest, SwampMuckFliesAt275AndLeavesAMuckDecal) {
    static const char* kSwamp[] = {"type=2", nullptr};
    Zombie* z = nullptr;
    for (uint32_t seed = 1; !z; ++seed) {
        gameSeed = seed;
        Zombie* c = zombie(v3(0, 0), kSwamp);
        if (c->thrower && !(c->variantBits & Zombie::kArmBLost)) z = c;
        else delete c;
    }
    Player* h = hero(0, v3(250, 0));
    z->target.set(h);
    z->setState(AiChase);
    step(z);
    ASSERT_EQ(z->aiState, kZombieThrow);
    ASSERT_TRUE(stepUntil(z, [&] { return !objectsOf<ZombieProjectile>().empty(); }, 200));
    ZombieProjectile* muck = objectsOf<ZombieProjectile>()[0];
    EXPECT_NEAR(std::hypot(muck->velocity.x, muck->velocity.y), 275.0f, 0.01f);
    EXPECT_GT(muck->velocity.z, 0.0f) << "lobbed";
    EXPECT_EQ(muck->minDamage, z->maxDamage);
    EXPECT_EQ(muck->weaponFlags, 0xC0100);
    h->position = v3(5000, 5000);  // out of the way: it lands on the floor
    const int32_t expires = muck->expireTick;
    for (int i = 0; i < 300 && !objectsOf<ZombieProjectile>().empty(); ++i) {
        muck->update();
        ++gameTick;
    }
    EXPECT_TRUE(objectsOf<ZombieProjectile>().empty());
    EXPECT_LT(gameTick, expires) << "ended by the floor";
    const std::vector<int> kinds = decalKinds();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_TRUE(kinds[0] == 7 || kinds[0] == 8) << kinds[0];
}

// Losing arm A keeps the swamp zombie down, so its death spawns one gas cloud of radius 20 and
// kind GasOfZombies. The cloud lasts exactly 180 updates. In that time the beast at -10 takes
// three strikes of kind 0x40040. The zombie beside the cloud and the beast 100 away are never
// struck.
TEST_F(ZombieTest, ASwampZombiesDeathCloudPoisonsAllButZombiesFor180Ticks) {
    static const char* kSwamp[] = {"type=2", nullptr};
    Zombie* z = zombie(v3(0, 0), kSwamp);
    z->variantBits = Zombie::kArmALost;  // stays down
    Zombie* other = zombie(v3(10, 0));
    NamedCreature* beast = named("Beast", v3(-10, 0));
    NamedCreature* far = named("Beast", v3(100, 0));
    kill(z);
    ASSERT_EQ(z->schedule, nullptr);
    const auto clouds = objectsOf<poisonGasSpell>();
    ASSERT_EQ(clouds.size(), 1u);
    poisonGasSpell* cloud = clouds[0];
    EXPECT_EQ(cloud->radius, 20);
    EXPECT_EQ(cloud->gasKind, GasOfZombies);
    EXPECT_EQ(cloud->lifeEnd, gameTick - 1 + 180);
    strikes.clear();
    int lived = 0;
    while (!objectsOf<poisonGasSpell>().empty() && lived < 400) {
        cloud->update();
        ++gameTick;
        ++lived;
    }
    EXPECT_EQ(lived, 180);
    int onBeast = 0;
    for (const StrikeCall& s : strikes) {
        EXPECT_NE(s.target, other) << "zombies are spared";
        EXPECT_NE(s.target, far) << "outside the cube";
        EXPECT_EQ(s.kind, 0x40040u);
        if (s.target == beast) ++onBeast;
    }
    EXPECT_EQ(onBeast, 3) << "once a second";
}

// In crypt2, setting orbDestroyed removes a living zombie on its next update. One already in
// AiDying is kept and finishes its death as the only zombie left. Back in swamp1, a new zombie
// steps normally, so two remain.
TEST_F(ZombieTest, InTheCryptLevelsTheOrbsEndTakesTheLivingNotTheDying) {
    std::strcpy(currentLevelName, "crypt2");
    Zombie* living = zombie(v3(0, 0));
    Zombie* dying = zombie(v3(200, 0));
    dying->takeDamage(1000, nullptr, 4);
    step(dying);
    ASSERT_EQ(dying->aiState, AiDying);
    setGameVar("orbDestroyed", 1);
    living->update();
    const std::vector<Zombie*> left = objectsOf<Zombie>();
    EXPECT_EQ(std::count(left.begin(), left.end(), living), 0) << "vanished";
    step(dying, 5);
    EXPECT_EQ(objectsOf<Zombie>().size(), 1u) << "the dying one finishes its death";

    std::strcpy(currentLevelName, "swamp1");
    Zombie* elsewhere = zombie(v3(0, 300));
    step(elsewhere);
    EXPECT_EQ(objectsOf<Zombie>().size(), 2u);
}

} // namespace
