// Karne: waiting unhurt, the trigger's talk and thread that release him, the meter once the
// battle starts, the home blink, the second knife below 300 hit points, attacks a blow does
// not interrupt, the reduced table of "cuttown" (no parry or smoke-bomb clips: nothing pushed,
// the smoke bomb over at once), and his death (loot twice, no last throw at nothing seen, the
// decal behind him, "karneDead").
#include "class_test_fixture.h"

#include "creatures/karne.h"
#include "creatures/thief.h"
#include "objects/hit.h"
#include "play/play_state.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "script/script_threads.h"

#include <cmath>
#include <cstring>

namespace {

// Unit fixture for Karne: each test starts with an empty level name, so he loads his full table.
// It writes his full and reduced lumps from one description, and the thief lump for his knives. It
// clears the save lock before and after each test.
class KarneTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        currentLevelName[0] = 0;  // his full table
        const CreatureLumpDesc d = karneLumpDesc(desc);
        writeLump("karne.lmp", creatureLump(Karne::classAssets(), d));
        writeLump("tkarne.lmp", creatureLump(Karne::reducedAssets(), d));
        writeLump("thief.lmp", creatureLump(Thief::classAssets(), desc));
        // combatLockFrames is shared play state; the first test expects it at 0 until his first
        // update sets it to 120.
        combatLockFrames = 0;
    }
    void TearDown() override {
        currentLevelName[0] = 0;
        combatLockFrames = 0;
        CreatureClassTest::TearDown();
    }
    // With no params he is placed without "wait", so the tests below find him ready to fight.
    Karne* karne(ObjectParams params = nullptr, const Vec3& at = v3(0, 0)) {
        Karne* k = make<Karne>("Karne", at, params);
        k->active = 1;
        return k;
    }
    // Heading of a knife's velocity; the throw test subtracts two of these as int16_t, so a gap
    // across the wrap still reads as about 2000.
    static int16_t flown(const ThiefProjectile* k) { return headingOfOffset(k->velocity.x, k->velocity.y); }
};

// While waiting, a 50-point blow leaves his points unchanged. trigger(1) opens his talk and one
// thread, and trigger(0) releases him. After his release trigger(1) adds no thread. The meter
// appears only once karneBattleInit is 1.
TEST_F(KarneTest, WaitingHeTakesNoDamageAndNeitherChasesNorLocks) {
    static const char* kWaiting[] = {"wait=1", "dialogScript=k_talk", "callName=karne", nullptr};
    Karne* k = karne(kWaiting);
    Player* h = hero(0, v3(100, 0));
    const int16_t hp = k->hitPoints;
    k->takeDamage(50, h, 8);
    step(k, 120);
    EXPECT_EQ(k->hitPoints, hp);
    EXPECT_EQ(k->aiState, AiIdle);
    EXPECT_EQ(k->target.get(), nullptr);
    EXPECT_EQ(combatLockFrames, 0);

    // The count before the trigger, so exactly one added thread is checked.
    const int32_t threads = scriptThreadCount;
    k->trigger(1);
    EXPECT_EQ(conversation.speaker.get(), k);
    EXPECT_STREQ(conversation.lumpName, "karne.lmp");
    ASSERT_EQ(scriptThreadCount, threads + 1);
    EXPECT_STREQ(scriptThreads[scriptThreadCount - 1].name, "k_talk:!*karne");
    EXPECT_NE(k->mode, 0) << "held until the script's continuation";
    // trigger(0) plays the part of the script's continuation in the replay test.
    k->trigger(0);
    EXPECT_EQ(k->mode, 0);
    k->trigger(1);
    EXPECT_EQ(scriptThreadCount, threads + 1) << "released: the trigger does nothing";

    step(k);
    EXPECT_EQ(combatLockFrames, 120);
    EXPECT_STREQ(bossMeterName, "") << "no meter before the battle starts";
    setGameVar("karneBattleInit", 1);
    step(k);
    EXPECT_STREQ(bossMeterName, "Karne");
    EXPECT_EQ(bossMeterHealth, k->hitPoints);
    EXPECT_EQ(k->hitPoints, 700) << "700 x 1.0 at normal difficulty, one player";
}

// Placed at (100,100), he is moved 1001 away and blinks home with 20 smoke particles; at 999 he
// stays where he is.
TEST_F(KarneTest, LuredTooFarHeVanishesInSmokeAndStandsAtHome) {
    Karne* k = karne(nullptr, v3(100, 100));
    k->position = v3(100 + 1001, 100);
    // Zeroed so the count seen afterwards comes from this blink alone.
    karneSmokeBombEmitter.liveCount = 0;
    step(k);
    EXPECT_FLOAT_EQ(k->position.x, 100.0f);
    EXPECT_FLOAT_EQ(k->position.y, 100.0f);
    EXPECT_EQ(karneSmokeBombEmitter.liveCount, 20);
    k->position = v3(100 + 999, 100);
    step(k);
    EXPECT_NEAR(k->position.x, 1099.0f, 1.0f) << "within 1000 he stays";
}

// Across 200 seeds (seed times 48271) at 299 points, each throw gives one or two knives. Between
// 80 and 120 of them give two, and the second knife's heading lies 2000 to one side of the first.
TEST_F(KarneTest, BadlyHurtAboutHalfHisThrowsAddAKnife2000ToOneSide) {
    Karne* k = karne();
    Player* h = hero(0, v3(300, 0));
    int pairs = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        gameSeed = seed * 48271;
        k->hitPoints = 299;
        k->target.clear();
        k->target.set(h);
        k->setState(kKarneThrow);
        // Steps until the first knife exists, at most 120 frames. Deleting the knives after each
        // seed lets the next round wait for a fresh throw.
        for (int i = 0; i < 120 && objectsOf<ThiefProjectile>().empty(); ++i) step(k);
        const auto knives = objectsOf<ThiefProjectile>();
        ASSERT_GE(knives.size(), 1u) << seed;
        ASSERT_LE(knives.size(), 2u);
        if (knives.size() == 2) {
            ++pairs;
            EXPECT_NEAR(std::abs(int(int16_t(flown(knives[1]) - flown(knives[0])))), 2000, 1) << seed;
        }
        for (ThiefProjectile* t : knives) delete t;
    }
    EXPECT_GE(pairs, 80);
    EXPECT_LE(pairs, 120);

    // Above 300 never.
    k->hitPoints = 500;
    // At 500 points the same throw gives exactly one knife.
    k->setState(kKarneThrow);
    for (int i = 0; i < 120 && objectsOf<ThiefProjectile>().empty(); ++i) step(k);
    EXPECT_EQ(objectsOf<ThiefProjectile>().size(), 1u);
}

// For a swing, throw or smoke bomb, three frames in, a request for the hit reaction is refused and
// the state stays as it was.
TEST_F(KarneTest, BlowsDoNotInterruptHisSwingThrowOrSmokeBomb) {
    Karne* k = karne();
    Player* h = hero(0, v3(40, 0));
    k->target.set(h);
    for (int state : {int(AiMelee), kKarneThrow, kKarneSmokeBomb}) {
        k->setState(state);
        step(k, 3);
        ASSERT_EQ(k->aiState, state);
        k->setState(AiHitReaction);
        EXPECT_EQ(k->aiState, state) << state;
    }
    // Between attacks a hit plays his hit clip.
    k->setState(AiChase);
    // From the chase the same request is taken.
    k->setState(AiHitReaction);
    EXPECT_EQ(k->aiState, AiHitReaction);
}

// With the level named "cuttown" he takes the reduced table.
TEST_F(KarneTest, InCutTownTheReducedTablePushesNoMissingClip) {
    std::strcpy(currentLevelName, "cuttown");
    const uint8_t* fullBomb = entry("karne.lmp", "krn_smokebomb.anm");
    ASSERT_NE(fullBomb, nullptr);
    // Bytes 20 to 52 of the full table's smoke-bomb clip, compared after he is built to show
    // nothing was written into them.
    std::vector<uint8_t> before(fullBomb + 20, fullBomb + 52);
    Karne* k = karne();
    EXPECT_STREQ(k->assets[0].name, "tkarne.lmp");
    EXPECT_EQ(std::vector<uint8_t>(fullBomb + 20, fullBomb + 52), before) << "no smoke-bomb events written";
    Player* h = hero(0, v3(40, 0));
    k->target.set(h);
    k->variantBits = Karne::kSwordDrawn;
    k->setState(AiMelee);
    EXPECT_STREQ(topClipName(k), "krn_attack1.anm") << "the attack, with no parry clip under it";
    k->setState(kKarneSmokeBomb);
    ASSERT_EQ(k->aiState, kKarneSmokeBomb);
    // The smoke bomb ends at his next update, and its timer is set at least 300 past this clock.
    const int32_t clock = k->clock;
    k->anim.flags = 0;
    while (k->anim.count > 1) k->anim.count--;  // the swing's channel gone
    step(k);
    EXPECT_EQ(k->aiState, kKarneStand) << "over at its next update";
    EXPECT_GE(k->smokeBombTimer, clock + 300);
}

// A killing blow with no attacker and no target. He dies with draw radius 40 and at least two
// props dropped. He throws no knife, sets karneDead and leaves one decal between 25 and 34 across,
// within 0.5.
TEST_F(KarneTest, DeathDropsLootTwiceAndSetsKarneDeadWithoutALastThrowAtNothingSeen) {
    Karne* k = karne();
    const size_t props = objectsOf<PhProp>().size();
    k->hitPoints = 1;
    k->takeDamage(10, nullptr, 8);
    step(k);
    ASSERT_EQ(k->aiState, AiDying);
    EXPECT_EQ(k->drawRadius, 40);
    EXPECT_GE(objectsOf<PhProp>().size(), props + 2) << "two drops at least";
    int frames = 0;
    while (k->schedule && frames < 400) step(k), ++frames;
    EXPECT_EQ(getGameVar("karneDead"), 1);
    EXPECT_TRUE(objectsOf<ThiefProjectile>().empty());
    EXPECT_STRNE(topClipName(k), "krn_lastthrow.anm");
    const std::vector<float> sizes = decalSizes();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_GE(sizes[0], 25.0f - 0.5f);
    EXPECT_LE(sizes[0], 34.0f + 0.5f);
}

// With a target 200 away, he throws exactly one knife while dying.
TEST_F(KarneTest, WithASeenTargetHeThrowsALastKnifeWhileDying) {
    Karne* k = karne();
    Player* h = hero(0, v3(200, 0));
    k->target.set(h);
    k->hitPoints = 1;
    k->takeDamage(10, nullptr, 8);
    int frames = 0;
    while (k->schedule && frames < 400) step(k), ++frames;
    EXPECT_EQ(getGameVar("karneDead"), 1);
    EXPECT_EQ(objectsOf<ThiefProjectile>().size(), 1u) << "the last throw";
}

} // namespace
