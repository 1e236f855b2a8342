// Hit resolution on creatures and plain objects, the impact animation by material and kind,
// the damage number and the melee blow. Draws are replayed from the seed to know each roll.
#include "toolkit_fixture.h"

#include "creatures/hit.h"
#include "creatures/projectile.h"
#include "creatures/spell_bolts.h"
#include "objects/area_queries.h"
#include "player/feats.h"
#include "player/items.h"
#include "player/hero_reactions.h"
#include "props/light_effect.h"
#include "audio/anim_sounds.h"
#include "audio/sound_options.h"
#include "audio/sound_registry.h"
#include "play/pause.h"
#include "audio/sound_system.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/testing/sound_frame.h"

#include <climits>
#include <cstdio>

using namespace testsupport;

namespace {

// These are the six material prefixes. Each gets miss, slash and pierce animations numbered 1 to 4
// and bludgeon animations numbered 1 to 10.
const char* const kMaterials[] = {"hit_clth", "hit_lthr", "hit_chnmail", "hit_mtlplate",
                                  "hit_bone", "hit_flesh"};

// Every impact animation name of every material.
std::vector<std::string> impactNames() {
    // Each material has 3 × 4 + 10 = 22 names, so six materials give 132. The four spell
    // after-effects bring the total to 136.
    std::vector<std::string> names;
    char name[48];
    for (const char* m : kMaterials) {
        for (const char* kind : {"_miss", "_slsh", "_pierce"})
            for (int i = 1; i <= 4; ++i) {
                // The longest name, such as hit_mtlplate_pierce4.anm, has 24 characters and fits
                // in the 48-byte buffer.
                std::snprintf(name, sizeof name, "%s%s%d.anm", m, kind, i);
                names.push_back(name);
            }
        for (int i = 1; i <= 10; ++i) {
            std::snprintf(name, sizeof name, "%s_bludg%d.anm", m, i);
            names.push_back(name);
        }
    }
    for (const char* after : {"spel_fire_after_affct.anm", "spel_cold_afteraffct.anm",
                              "spel_elctric_afteraffct.anm", "spel_dsrptn_afteraffct.anm"})
        names.push_back(after);
    return names;
}

// Fixture for the hit tests. SetUp loads the feat table and writes fx.lmp with an empty cue under
// every impact name, so any impact animation can play. It keeps the names list for played().
class HitTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        initFeatTable();
        LumpBuilder fx;
        // Every impact name gets the same default cue.
        for (const std::string& n : impactNames()) fx.add(n, buildAnmCue(AnmCueDesc{}));
        writeLump("fx.lmp", fx);
        names = impactNames();
    }
    std::vector<std::string> played() {
        // played() returns the names of the impact animations now playing. playing() pairs each
        // name with the object it plays on.
        std::vector<std::string> out;
        for (const auto& p : playing(names)) out.push_back(p.first);
        return out;
    }
    // The sound layer on the loopback device (the camera at the origin looking along +z, +x on
    // its right) and the leather slashes' cues, all sounding a tone of 440 Hz.
    void startLeatherSlashSounds() {
        // The sound layer is started first. The fx.lmp written next replaces the one from SetUp,
        // so only the tone and the four leather slash cues exist.
        testsupport::startSoundLayerAtOrigin();
        LumpBuilder fx;
        fx.add("hit_lthr_tone.vag", toneWaveItem(440.0, 22050, 0.3));
        AnmCueDesc cue;
        cue.length = 20;
        cue.names = {"hit_lthr_tone.vag"};
        cue.events = {{0, 0}};
        // All four slash variants share a 20-long cue that plays the tone, so whichever variant is
        // drawn, the same 440 Hz sound is heard.
        for (int i = 1; i <= 4; ++i)
            fx.add("hit_lthr_slsh" + std::to_string(i) + ".anm", buildAnmCue(cue));
        writeLump("fx.lmp", fx);
    }
    // A sure hit: attack far above any armour.
    int strike(GameObject* target, GameObject* by, int lo, int hi, uint32_t weapon,
               uint32_t kinds) {
        // The fifth argument is 0, and the attack of 100000 beats any armour used in these tests.
        // The result is 1 when the hit lands and 0 when it misses, is blocked or is ignored.
        return resolveHit(target, by, lo, hi, 100000, 0, weapon, kinds);
    }
    // The feat at that level, under the first class that has it.
    void giveFeat(int player, uint64_t bit, int level) {
        // Classes are tried in order, and heroClass is left at the first class whose feat table
        // has a row for the bit. featRowOf returns a negative value when the class lacks it.
        for (int c = 0; c < kHeroClasses; ++c) {
            playerRecords[player].heroClass = c;
            const int row = featRowOf(player, bit);
            if (row >= 0) {
                playerRecords[player].featLevels[row] = int8_t(level);
                return;
            }
        }
        FAIL() << "no class has the feat";
    }
    // The impact animation names, filled in by SetUp.
    std::vector<std::string> names;
};

TEST_F(HitTest, APlainObjectTakesTheRollWithOneDraw) {
    LoggedObject* crate = make(v3(0, 0));
    gameSeed = 77;
    // A plain object takes the hit with result 1. The seed must advance by exactly one step, and
    // no number or animation may appear even though HitNoHitEffect is not set.
    EXPECT_EQ(strike(crate, nullptr, 3, 9, 0, HitBlunt), 1);
    EXPECT_EQ(gameSeed, GameRandom::step(77));
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(played().empty());
}

TEST_F(HitTest, TheRollOfAnInvertedRangeTakesTheMinimum) {
    for (uint32_t seed : {0u, 1u, 2u, 3u}) {
        gameSeed = seed;
        // With the low end above the high end, the roll returns the low end but still uses up its
        // one draw.
        EXPECT_EQ(rollHitDamage(5, 4), 5);
        EXPECT_EQ(gameSeed, GameRandom::step(seed)) << "the one draw is kept";
    }
    gameSeed = 9;
    // Across the full int range, the result is the minimum plus the raw value of the single draw
    // from seed 9.
    EXPECT_EQ(rollHitDamage(INT_MIN, INT_MAX), INT_MIN + int(GameRandom::value(GameRandom::step(9))));
    EXPECT_EQ(rollHitDamage(INT_MAX, INT_MAX), INT_MAX);
    NamedCreature* c = named("Kobold", v3(0, 0), 50);
    // An inverted range of 6 to 5 deals 6, taking the kobold from 50 to 44.
    EXPECT_EQ(strike(c, nullptr, 6, 5, 0, HitBlunt), 1);
    EXPECT_EQ(c->hitPoints, 44);
}

TEST_F(HitTest, AShieldBlocksFromTheFrontOnly) {
    struct Case {
        float attackerX;
        uint32_t kinds;
        int result, damage;
        bool blockSound;
    } cases[] = {
        {-100, HitBlunt, 1, 8, false},                      // from behind
        {100, HitBlunt, 0, 0, true},                        // from the front
        {100, HitBlunt | HitHalfThroughBlock, 1, 4, true},  // half goes through
        {100, HitBlunt | HitUnblockable, 1, 8, false},      // not blockable
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.attackerX << " kinds " << k.kinds);
        // Effects are ended between cases, so played() sees only this strike's animations.
        endAllEffects();
        NamedCreature* guard = named("Guard", v3(0, 0), 20);
        guard->resistanceFlags = ShieldRaised;
        // The attacker stands at y 30 with x of +100 or -100, in front of or behind a guard facing
        // heading 0.
        LoggedObject* by = make(v3(k.attackerX, 30));
        // HitNoHitEffect suppresses the impact animation. Any hit_mtlplate_bludg animation that
        // plays can therefore only be the block sound.
        EXPECT_EQ(strike(guard, by, 8, 8, 0, k.kinds | HitNoHitEffect), k.result);
        EXPECT_EQ(guard->hitPoints, 20 - k.damage);
        bool sound = false;
        for (const std::string& n : played()) sound = sound || n.rfind("hit_mtlplate_bludg", 0) == 0;
        EXPECT_EQ(sound, k.blockSound);
        if (k.result == 0) {
            EXPECT_EQ(guard->damageKinds, 0u) << "a block books nothing";
        }
        delete guard;
        delete by;
    }
    // No attacker: never blocked.
    NamedCreature* guard = named("Guard", v3(0, 0), 20);
    guard->resistanceFlags = ShieldRaised;
    // With no attacker object there is no direction to block from, so all 8 points land.
    EXPECT_EQ(strike(guard, nullptr, 8, 8, 0, HitBlunt), 1);
}

TEST_F(HitTest, ResistedHitsHalveAndASingleResistedPointMayVanish) {
    NamedCreature* c = named("Kobold", v3(0, 0), 50);
    c->resistanceFlags = ResistSlashing;
    // A resisted 7 is halved and rounded down to 3, taking the kobold from 50 to 47. The number
    // shows "3" with extra set to 1.
    EXPECT_EQ(strike(c, nullptr, 7, 7, 0, HitSlashing), 1);
    EXPECT_EQ(c->hitPoints, 47);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_STREQ(texts()[0]->text, "3");
    EXPECT_EQ(texts()[0]->extra, 1) << "resistance mark";

    // Roll, to-hit, then the vanishing draw.
    for (bool odd : {true, false}) {
        // This finds the first seed whose third draw has the wanted low bit. An odd bit removes
        // the single resisted point; an even bit keeps it.
        uint32_t seed = 0;
        for (;; ++seed) {
            Draws d{seed};
            d.next();
            d.next();
            if (bool(d.next() & 1) == odd) break;
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        NamedCreature* t = named("Kobold", v3(0, 0), 50);
        t->resistanceFlags = ResistSlashing;
        const size_t shown = texts().size();
        gameTick = 100;
        gameSeed = seed;
        const int result = strike(t, nullptr, 1, 1, 0, HitSlashing | HitNoHitEffect);
        // Roll, to-hit and the vanishing draw; a number shown draws its two screen offsets.
        const uint32_t drawn = GameRandom::step3(seed);
        // A vanished hit stops after three draws. A kept point also shows its number, which costs
        // two more draws.
        EXPECT_EQ(gameSeed, odd ? drawn : GameRandom::step2(drawn));
        // When the point vanishes the result is 0 and nothing is booked: no hit frame, no flags,
        // no number and no damage. When it is kept, 1 point lands.
        EXPECT_EQ(result, odd ? 0 : 1);
        EXPECT_EQ(t->lastHitFrame, odd ? 0 : gameTick);
        EXPECT_EQ(t->damageKinds, odd ? 0u : uint32_t(HitSlashing | HitNoHitEffect));
        EXPECT_EQ(texts().size(), shown + (odd ? 0 : 1));
        EXPECT_EQ(t->hitPoints, odd ? 50 : 49);
    }
}

TEST_F(HitTest, AnImmuneTargetReceivesNothingButTheFlags) {
    NamedCreature* c = named("Skeleton", v3(0, 0), 40);
    c->resistanceFlags = ImmuneSlashing;
    // coldTime starts at 75, so the check below shows it being cut to 60.
    c->coldTime = 75;
    LoggedObject* by = make(v3(-50, 0));
    EXPECT_EQ(strike(c, by, 9, 9, 0, HitSlashing | HitIce), 1);
    EXPECT_EQ(c->hitPoints, 40);
    EXPECT_EQ(c->damageTaken, 0);
    // Immunity stops the damage but still books the hit's flags, the attacker and the knockback
    // heading.
    EXPECT_EQ(c->damageKinds, uint32_t(HitSlashing | HitIce));
    EXPECT_EQ(c->attacker.get(), by);
    EXPECT_EQ(c->knockbackHeading, 0) << "from -x toward the target: heading 0";
    EXPECT_EQ(c->coldTime, 60.0f) << "capped though no cold was added";
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_STREQ(texts()[0]->text, "0");
    // The number shows "0" with extra set to 2.
    EXPECT_EQ(texts()[0]->extra, 2);
    // An acid-immune target shows no number for an acid hit.
    c->resistanceFlags = ImmuneAcid;
    EXPECT_EQ(strike(c, by, 9, 9, 0, HitAcid), 1);
    // The count stays at one, so the acid hit added no number.
    EXPECT_EQ(texts().size(), 1u);
}

TEST_F(HitTest, AFlamingBurstCriticalMultipliesAndAddsItsFire) {
    // Threat on 20 only: a seed whose second draw falls under 5 % is a critical (the
    // confirmation always passes against armour 1).
    uint32_t seed = 0;
    // This is the lowest seed whose second draw, taken as a fraction of 65536, falls below 0.05.
    for (;; ++seed) {
        Draws d{seed};
        d.next();
        if (0.05f > float(d.next()) / 65536.0f) break;
    }
    const uint32_t weapon = WeaponCritical20 | WeaponFireBurst | WeaponMultiplier3;
    for (uint32_t kinds : {uint32_t(HitSlashing), uint32_t(HitSlashing | HitFire)}) {
        // The draws are replayed from the same seed. Draw one is the roll of 4 to 6. The to-hit
        // draw and the confirmation draw are skipped. Then the burst gives 2 to 20 and the fire
        // gives 1 to 6.
        Draws d{seed};
        const int roll = 4 + int(d.next() % 3);
        d.next();
        d.next();
        const int burst = int(1 + d.next() % 10) * 2;
        const int fire = int(1 + d.next() % 6);
        NamedCreature* c = named("Kobold", v3(0, 0), 200);
        c->armour = 1;
        gameSeed = seed;
        EXPECT_EQ(resolveHit(c, nullptr, 4, 6, 10, 0, weapon, kinds), 1);
        EXPECT_EQ(gameSeed, GameRandom::step3(d.seed))
            << "three more draws: the number's two screen offsets and the impact variant";
        // Triple damage plus burst plus fire. For example, a roll of 5, a burst of 16 and fire of
        // 3 deal 15 + 16 + 3 = 34.
        EXPECT_EQ(c->hitPoints, 200 - (roll * 3 + burst + fire));
        // The burst alone sets burnTime to 1. A hit that is also HitFire sets it to 2.
        EXPECT_EQ(c->burnTime, (kinds & HitFire) ? 2.0f : 1.0f);
        ASSERT_EQ(texts().size(), 1u);
        // colourSelect 1 marks the number as a critical.
        EXPECT_EQ(texts()[0]->colourSelect, 1) << "critical mark";
        bool after = false;
        for (const std::string& n : played()) after = after || n == "spel_fire_after_affct.anm";
        EXPECT_TRUE(after);
        delete c;
        clearTexts();
        endAllEffects();
    }
}

TEST_F(HitTest, DisruptionDestroysTheUndeadOnly) {
    uint32_t seed = 0;
    for (;; ++seed) {
        Draws d{seed};
        d.next();
        if (0.05f > float(d.next()) / 65536.0f) break;
    }
    const uint32_t weapon = WeaponCritical20 | WeaponDisruption;
    NamedCreature* undead = named("Zombie", v3(0, 0), 57);
    undead->creatureFamily = kUndeadFamily;
    undead->armour = 1;
    gameSeed = seed;
    // The critical roll of 2 on an undead target with 57 points takes it to 0 and adds
    // HitDisrupted.
    EXPECT_EQ(resolveHit(undead, nullptr, 2, 2, 10, 0, weapon, HitBlunt | HitNoHitEffect), 1);
    EXPECT_EQ(undead->hitPoints, 0);
    EXPECT_EQ(undead->damageKinds, uint32_t(HitBlunt | HitNoHitEffect | HitDisrupted));

    NamedCreature* living = named("Kobold", v3(0, 0), 57);
    living->armour = 1;
    gameSeed = seed;
    EXPECT_EQ(resolveHit(living, nullptr, 2, 2, 10, 0, weapon, HitBlunt | HitNoHitEffect), 1);
    // The same seed against a living target deals only the doubled roll: 2 × 2 = 4, leaving 53.
    EXPECT_EQ(living->hitPoints, 53) << "only the doubled roll";
    EXPECT_EQ(living->damageKinds & HitDisrupted, 0u);
}

TEST_F(HitTest, AMissileDoesNothingToItsShootersOwnClass) {
    NamedCreature* shooter = named("Kobold", v3(-200, 0));
    const Vec3 at = v3(0, 0, 10);
    Projectile* arrow = createPooledObject<Projectile>(&at, shooter);
    NamedCreature* kin = named("Kobold", v3(20, 0), 30);
    NamedCreature* other = named("Gnoll", v3(20, 40), 30);
    gameSeed = 5;
    // The arrow's shooter is a Kobold, so a Kobold target takes nothing. The result is still 1.
    EXPECT_EQ(strike(kin, arrow, 6, 6, 0, HitPiercing), 1);
    EXPECT_EQ(gameSeed, 5u) << "no draw";
    EXPECT_EQ(kin->hitPoints, 30);
    EXPECT_EQ(kin->lastHitFrame, 0);
    // A Gnoll takes the full 6, and the hit is booked on the shooter rather than on the arrow.
    EXPECT_EQ(strike(other, arrow, 6, 6, 0, HitPiercing), 1);
    EXPECT_EQ(other->hitPoints, 24);
    EXPECT_EQ(other->attacker.get(), shooter) << "booked on the shooter";
    // Heroes are hurt whatever the shooter's class.
    Player* h = hero(0, v3(0, 50));
    // This arrow is shot by hero 1 and strikes hero 0.
    Projectile* heroArrow = createPooledObject<Projectile>(&at, static_cast<GameObject*>(hero(1, v3(9, 9))));
    EXPECT_EQ(strike(h, heroArrow, 6, 6, 0, HitPiercing), 1);
    EXPECT_EQ(h->damageTaken, 6) << "booked for the hero's next damage reaction";
}

TEST_F(HitTest, IgnoringAndWaitingTargets) {
    NamedCreature* ghost = named("Wisp", v3(0, 0), 30);
    ghost->resistanceFlags = IgnoresHits;
    gameSeed = 3;
    // IgnoresHits returns 0 without making any draw.
    EXPECT_EQ(strike(ghost, nullptr, 6, 6, 0, HitBlunt), 0);
    EXPECT_EQ(gameSeed, 3u);
    NamedCreature* waiting = named("Kobold", v3(0, 0), 30);
    waiting->mode = 1;
    // Mode 1 returns 1, but no damage lands and no flags are booked.
    EXPECT_EQ(strike(waiting, nullptr, 6, 6, 0, HitBlunt | HitNoHitEffect), 1);
    EXPECT_EQ(waiting->hitPoints, 30) << "a waiting creature ignores the damage";
    EXPECT_EQ(waiting->damageKinds, 0u);
}

TEST_F(HitTest, ALatchLetsOneHitAFrameThrough) {
    uint8_t latch = 0;
    NamedCreature* dragon = named("Dragon", v3(0, 0), 100);
    NamedCreature* body = named("DragonBody", v3(50, 0), 100);
    // Both parts share one latch byte. The first latched hit sets it, so a second hit on either
    // part fails until the byte is cleared.
    dragon->latched = body->latched = true;
    dragon->latch = body->latch = &latch;
    EXPECT_EQ(strike(body, nullptr, 5, 5, 0, HitBlunt | HitNoHitEffect), 1);
    EXPECT_EQ(strike(dragon, nullptr, 5, 5, 0, HitBlunt | HitNoHitEffect), 0);
    EXPECT_EQ(dragon->hitPoints, 100);
    latch = 0; // the dragon's update clears it every frame
    EXPECT_EQ(strike(dragon, nullptr, 5, 5, 0, HitBlunt | HitNoHitEffect), 1);
    EXPECT_EQ(dragon->hitPoints, 95);
}

TEST_F(HitTest, EldrithInHerSpecialStateTakesNothing) {
    NamedCreature* e = named("Eldrith", v3(0, 0), 100);
    // In state 14 the hit returns 1, deals nothing and shows "0".
    e->aiState = 14;
    gameSeed = 8;
    EXPECT_EQ(strike(e, nullptr, 5, 5, 0, HitBlunt), 1);
    EXPECT_EQ(gameSeed, GameRandom::step2(8u)) << "no roll: only the number's screen offsets";
    EXPECT_EQ(e->hitPoints, 100);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_STREQ(texts()[0]->text, "0");
    e->aiState = 3;
    // Back in state 3, the same hit deals its full 5.
    EXPECT_EQ(strike(e, nullptr, 5, 5, 0, HitBlunt | HitNoHitEffect), 1);
    EXPECT_EQ(e->hitPoints, 95);
}

TEST_F(HitTest, AMissBooksTheNoticeAndPlaysTheMissAnimation) {
    NamedCreature* c = named("Kobold", v3(0, 0), 30);
    // An armour of 32000 against an attack of 0 guarantees a miss.
    c->armour = 32000;
    EXPECT_EQ(resolveHit(c, nullptr, 5, 5, 0, 0, 0, HitSlashing), 0);
    EXPECT_EQ(c->damageKinds, uint32_t(HitMissed | HitPushLight));
    EXPECT_EQ(c->hitPoints, 30);
    const auto p = played();
    ASSERT_EQ(p.size(), 1u);
    // The target has no armour flag, so the miss animation is the cloth one.
    EXPECT_EQ(p[0].rfind("hit_clth_miss", 0), 0u) << p[0];
    // A hero's notice has no push; no miss effect with 0x20000.
    endAllEffects();
    Player* h = hero(0, v3(0, 0));
    h->armour = 32000;
    EXPECT_EQ(resolveHit(h, nullptr, 5, 5, 0, 0, 0, HitSlashing | HitNoMissEffect), 0);
    EXPECT_EQ(h->damageKinds, uint32_t(HitMissed));
    EXPECT_TRUE(played().empty());
}

TEST_F(HitTest, NumbersFollowTheOptionAndNeverRiseOverHeroes) {
    NamedCreature* c = named("Kobold", v3(0, 0), 30);
    // Option 0 turns the damage number off for creatures.
    damageDisplay = 0;
    strike(c, nullptr, 4, 4, 0, HitBlunt);
    EXPECT_TRUE(texts().empty());
    damageDisplay = 1;
    // With option 1 a creature would show a number, but a hero does not.
    strike(hero(0, v3(0, 0)), nullptr, 4, 4, 0, HitBlunt);
    EXPECT_TRUE(texts().empty());
    c->flags |= NotAlive;
    strike(c, nullptr, 4, 4, 0, HitBlunt);
    EXPECT_TRUE(texts().empty()) << "nothing over the dead";
}

TEST_F(HitTest, ElementsStartTheirTimersUnlessImmune) {
    struct Case {
        uint32_t kinds, resist;
        float burn, shock, poison;
    } cases[] = {
        {HitFire, 0, 2, 0, 0},
        {HitFire, ResistFire, 1, 0, 0},
        {HitFire, ImmuneElements, 0, 0, 0},
        {HitShock, 0, 0, 2, 0},
        {HitShock, ResistShock, 0, 1, 0},
        {HitShock, ImmuneShock, 0, 0, 0},
        {HitPoison, 0, 0, 0, 5},
        {HitPoison, ResistPoison, 0, 0, 1},
        {HitPoison, ImmunePoison, 0, 0, 0},
    };
    // Each case uses a fresh kobold with 100 points, which is deleted afterwards so timers do not
    // carry over between cases.
    for (const Case& k : cases) {
        // Resistance halves fire and shock from 2 to 1, and poison from 5 to 1. Immunity leaves
        // each timer at 0.
        SCOPED_TRACE(testing::Message() << std::hex << k.kinds << " " << k.resist);
        NamedCreature* c = named("Kobold", v3(0, 0), 100);
        c->resistanceFlags = k.resist;
        strike(c, nullptr, 4, 4, 0, k.kinds | HitNoHitEffect);
        EXPECT_EQ(c->burnTime, k.burn);
        EXPECT_EQ(c->shockTime, k.shock);
        EXPECT_EQ(c->poisonTime, k.poison);
        delete c;
    }
    // Cold adds damage x 60 / hit points.
    NamedCreature* c = named("Yeti", v3(0, 0), 30);
    strike(c, nullptr, 10, 10, 0, HitIce | HitNoHitEffect);
    // 10 damage on 30 points gives 10 × 60 / 30 = 20.
    EXPECT_EQ(c->coldTime, 20.0f);
}

TEST_F(HitTest, AHeroCriticalAddsDeathBlowAndCries) {
    // Threat 5 % raised by 5 % per ImprovedCritical level: level 4 gives 6 %.
    auto firstCritical = [](float threat) {
        // firstCritical returns the lowest seed whose second draw falls under the threat.
        for (uint32_t seed = 0;; ++seed) {
            Draws d{seed};
            d.next();
            if (threat > float(d.next()) / 65536.0f) return seed;
        }
    };
    Player* h = hero(0, v3(-40, 0));
    heroReactionLog = HeroReactionLog{};
    NamedCreature* c = named("Kobold", v3(0, 0), 100);
    c->armour = 1;
    gameSeed = firstCritical(0.05f);
    // The hero at -40 lands a critical with no feats, so the roll of 3 is doubled to 6.
    EXPECT_EQ(resolveHit(c, h, 3, 3, 10, 0, WeaponCritical20, HitBlunt | HitNoHitEffect), 1);
    EXPECT_EQ(c->hitPoints, 94) << "no DeathBlow: 3 x 2";
    // The hit books reaction 9 for player 0, once.
    EXPECT_EQ(heroReactionLog.event, 9);
    EXPECT_EQ(heroReactionLog.player, 0);
    EXPECT_EQ(heroReactionLog.count, 1);

    giveFeat(0, Feat::DeathBlow, 3);
    gameSeed = firstCritical(0.05f);
    resolveHit(c, h, 3, 3, 10, 0, WeaponCritical20, HitBlunt | HitNoHitEffect);
    // DeathBlow at level 3 adds 2 × 3 to the roll before doubling: (3 + 6) × 2 = 18 more.
    EXPECT_EQ(c->hitPoints, 94 - (3 + 2 * 3) * 2);

    // A seed just inside the raised threat but outside the plain one.
    giveFeat(0, Feat::ImprovedCritical, 4);
    uint32_t seed = 0;
    for (;; ++seed) {
        Draws d{seed};
        d.next();
        const float r = float(d.next()) / 65536.0f;
        // The seed chosen here has its second draw fraction in [0.05, 0.06).
        if (r >= 0.05f && 0.06f > r) break;
    }
    const int before = c->hitPoints;
    gameSeed = seed;
    resolveHit(c, h, 3, 3, 10, 0, WeaponCritical20, HitBlunt | HitNoHitEffect);
    // Losing more than 3 points shows the damage was multiplied.
    EXPECT_LT(c->hitPoints, before - 3) << "a critical";
    NamedCreature* plain = named("Kobold", v3(0, 0), 100);
    plain->armour = 1;
    gameSeed = seed;
    resolveHit(plain, nullptr, 3, 3, 10, 0, WeaponCritical20, HitBlunt | HitNoHitEffect);
    // The same seed with no attacking hero deals only 3.
    EXPECT_EQ(plain->hitPoints, 97) << "no hero, no feat: no critical";
}

TEST_F(HitTest, KeenWeaponsAndKeenBlowsWidenTheThreat) {
    // Threat on 20: 5 %; keen: 2 x 20 - 21 = 19, 10 %; keen blow too: 14, 35 %; threat
    // on 18 keen: 15, 30 %.
    struct Case {
        uint32_t weapon, kinds;
        float threat;
    } cases[] = {
        {WeaponCritical20, 0, 0.05f},
        {WeaponCritical20 | WeaponKeen, 0, 0.10f},
        {WeaponCritical20 | WeaponKeen, HitKeen, 0.35f},
        {WeaponCritical18 | WeaponKeen, 0, 0.30f},
        {WeaponCritical19 | WeaponCritical18, 0, 0.10f}, // 19 is taken first
    };
    for (const Case& k : cases) {
        // For each case, 200 seeds are predicted from their second draw. A critical doubles 5 to
        // 10; otherwise the hit deals 5.
        for (uint32_t seed = 0; seed < 200; ++seed) {
            Draws d{seed};
            d.next();
            const bool critical = k.threat > float(d.next()) / 65536.0f;
            NamedCreature* c = named("Kobold", v3(0, 0), 100);
            c->armour = 1;
            gameSeed = seed;
            resolveHit(c, nullptr, 5, 5, 10, 0, k.weapon, k.kinds | HitBlunt | HitNoHitEffect);
            ASSERT_EQ(c->hitPoints, critical ? 90 : 95) << std::hex << k.weapon << " seed " << seed;
            delete c;
        }
    }
}

TEST_F(HitTest, TheImpactAnimationFollowsMaterialAndKind) {
    struct Case {
        bool hero;
        uint64_t armourBits; // hero's equipped armour modifiers; 0 none
        uint32_t objectFlags;
        uint32_t kinds;
        bool landed;
        const char* prefix;
        bool tenBludgeons;
    } cases[] = {
        {false, 0, 0, HitSlashing, true, "hit_clth_slsh", false},
        {false, 0, ArmourLeather, HitSlashing, true, "hit_lthr_slsh", false},
        {false, 0, ArmourChainmail, HitPiercing, true, "hit_chnmail_pierce", false},
        {false, 0, ArmourPlate, HitBlunt, true, "hit_mtlplate_bludg", true},
        {false, 0, ArmourBone, HitBlunt, true, "hit_bone_bludg", false},
        {false, 0, ArmourLeather | ArmourPlate, HitBlunt, false, "hit_lthr_miss", false},
        {true, 0, 0, HitSlashing, true, "hit_flesh_slsh", false},
        {true, modifierBits({45, 48}), 0, HitBlunt, true, "hit_clth_bludg", true},
        {true, modifierBits({46}), 0, HitSlashing | HitPiercing, true, "hit_lthr_slsh", false},
        {true, modifierBits({47}), 0, HitPiercing, true, "hit_chnmail_pierce", false},
        {true, modifierBits({48}), ArmourBone, HitBlunt, true, "hit_mtlplate_bludg", true},
        {true, modifierBits({49}), 0, HitBlunt, true, "hit_flesh_bludg", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.prefix);
        endAllEffects();
        GameObject* target;
        if (k.hero) {
            if (k.armourBits) {
                int32_t armourType = 0;
                while (itemTypeTable[armourType].bag != 1) ++armourType;
                PlayerRecordBuilder b;
                // Item reference 1000 goes in the body slot, and every other slot is emptied with
                // -1. The record must not be refused.
                b.item(1, 0, armourType, 1, k.armourBits).bagCount(1, 1);
                for (int slot = 0; slot < kEquipSlots; ++slot) b.equipment(slot, -1);
                b.equipment(SlotBody, 1000);
                ASSERT_NE(readPlayerRecord(b.bytes().data(), b.bytes().size(), &playerRecords[1]),
                          RecordCheck::Refused);
            }
            target = hero(1, v3(0, 0));
        } else {
            target = make(v3(0, 0));
        }
        // The object flags are added to any target. The last hero rows show that their armour
        // modifier decides the material even when a flag such as ArmourBone is set.
        target->flags |= k.objectFlags;
        for (uint32_t seed : {0u, 1u, 2u, 3u, 4u}) {
            endAllEffects();
            gameSeed = seed;
            // playHitEffect makes one draw. Ten-bludgeon materials use 1 + r % 10, and the rest
            // use 1 + (r & 3). For example, r = 13 gives variant 4 or variant 2.
            playHitEffect(target, k.kinds, k.landed);
            EXPECT_EQ(gameSeed, GameRandom::step(seed));
            const uint32_t r = GameRandom::value(GameRandom::step(seed));
            const int variant = k.tenBludgeons ? int(1 + r % 10) : int(1 + (r & 3));
            const auto p = playing(names);
            // Exactly one impact animation must play, and it must play on the target.
            ASSERT_EQ(p.size(), 1u);
            EXPECT_EQ(p[0].first, std::string(k.prefix) + std::to_string(variant) + ".anm");
            EXPECT_EQ(p[0].second, target);
        }
        delete target;
        // Hero 1's record is reset and every equipment slot is emptied, so the next case's hero
        // starts with no armour.
        playerRecords[1] = PlayerRecord{};
        for (ItemRef& e : playerRecords[1].equipment) e = -1;
    }
}

TEST_F(HitTest, AreaDamageNeverMissesIsNeverBlockedAndPlaysNothing) {
    NamedCreature* guard = named("Guard", v3(40, 0), 100);
    guard->resistanceFlags = ShieldRaised;
    // Heading 0x8000 turns the guard toward the centre with its shield raised.
    guard->heading = int16_t(0x8000); // facing the centre
    guard->armour = 30000;            // still far below the area attack
    const Vec3 centre = v3(0, 0);
    const Vec3 still = v3(0, 0, 0);
    Sparks* bolt = createPooledObject<Sparks>(&centre, &still, nullptr, 0, 0, 20, 5);
    LightEffect* light = createPooledObject<LightEffect>(&centre, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f,
                                                        0.0f, 0.0f, 0.0f, 100.0f, 50.0f, 0.0f, 1.0f);
    const uint32_t boltFlags = bolt->flags, lightFlags = light->flags;
    const Vec3 boltAt = bolt->position, lightAt = light->position;
    // Twenty area hits of 10 each land in full, taking 100 points down to -100. The shield and the
    // armour of 30000 do not stop them.
    for (int i = 0; i < 20; ++i) applyAreaDamage(nullptr, &centre, 10, 100.0f, 200.0f, HitBlunt);
    EXPECT_EQ(guard->hitPoints, 100 - 20 * 10);
    // Area hits add kAreaHitFlags to the hit kind.
    EXPECT_EQ(guard->damageKinds, uint32_t(HitBlunt | kAreaHitFlags));
    EXPECT_TRUE(played().empty());
    // The spark bolt and the light effect inside the radius keep their flags, positions, colour
    // and radius.
    EXPECT_EQ(bolt->flags, boltFlags);
    EXPECT_EQ(light->flags, lightFlags);
    EXPECT_EQ(bolt->position.x, boltAt.x);
    EXPECT_EQ(light->position.x, lightAt.x);
    EXPECT_EQ(light->light.colour[2], 3);
    EXPECT_EQ(light->light.radius, 100.0f);
}

TEST_F(HitTest, AMeleeBlowLandsWithinSixtyOfItsReach) {
    NamedCreature* brute = named("BugBear", v3(0, 0), 30);
    // With no target set, this blow does nothing.
    brute->meleeStrike(40, 3, 3, 100000, HitBlunt); // no target: nothing
    NamedCreature* victim = named("Kobold", v3(95, 0), 30);
    brute->target.set(victim);
    // The strike point lies 40 ahead. A victim at 95 is 55 from it, inside the reach of 60, so 3
    // points land.
    brute->meleeStrike(40, 3, 3, 100000, HitBlunt | HitNoHitEffect); // 55 from the strike point
    EXPECT_EQ(victim->hitPoints, 27);
    victim->position = v3(101, 0);
    brute->meleeStrike(40, 3, 3, 100000, HitBlunt | HitNoHitEffect); // 61: out of reach
    EXPECT_EQ(victim->hitPoints, 27);
    victim->position = v3(95, 0);
    victim->flags |= NotAlive;
    brute->meleeStrike(40, 3, 3, 100000, HitBlunt | HitNoHitEffect);
    EXPECT_EQ(victim->hitPoints, 27) << "the dead are not struck";
}

// The impact of a slashing hit on leather, heard on the loopback device.
TEST_F(HitTest, ALeatherSlashSoundsOnTheLoopbackDevice) {
    // The strike happens before the loopback device opens. The sample and exactly one slash cue
    // must already be in place.
    LoopbackAudio audio;
    startLeatherSlashSounds();
    NamedCreature* c = named("Lizardman", v3(0, 0), 40);
    c->flags |= ArmourLeather;
    EXPECT_EQ(strike(c, nullptr, 2, 2, 0, HitSlashing), 1);
    ASSERT_TRUE(audio.open());
    ASSERT_NE(findSoundSample("hit_lthr_tone.vag"), nullptr);
    ASSERT_EQ(playing({"hit_lthr_slsh1.anm", "hit_lthr_slsh2.anm", "hit_lthr_slsh3.anm",
                       "hit_lthr_slsh4.anm"}).size(), 1u);
    // Twenty game frames are mixed into the loopback buffer.
    for (int i = 0; i < 20; ++i) mixGameFrame(audio);
    // Heard within the first game frame of the hit, and loud for the tone's length.
    EXPECT_LT(firstLoudFrame(audio.samples(), 0, 1000), size_t(audio.rate() / 60));
    // An RMS above 1000 on channel 0 over the first fifth of a second falls within the tone's 0.3
    // seconds.
    EXPECT_GT(channelRms(audio.samples(), 0, size_t(audio.rate() / 5), 0), 1000.0);
    endAllEffects();
    shutdownSoundSystem();
}

// The slash is heard from where it lands: toward the camera's side of it, and fainter beyond
// the near distance.
TEST_F(HitTest, ASlashIsHeardFromWhereItLands) {
    LoopbackAudio audio;
    startLeatherSlashSounds();
    struct Heard {
        double left, right;
    };
    // Each slash uses a fresh lizardman at the given place. The buffer is cleared before mixing,
    // and all sounds are stopped afterwards so the next slash is heard alone.
    auto slashAt = [&](const Vec3& at) {
        NamedCreature* c = named("Lizardman", at, 40);
        c->flags |= ArmourLeather;
        EXPECT_EQ(strike(c, nullptr, 2, 2, 0, HitSlashing), 1);
        audio.clear();
        for (int i = 0; i < 20; ++i) mixGameFrame(audio);
        // Both channels are measured over the first fifth of a second, which lies inside the tone.
        const size_t fifth = size_t(audio.rate() / 5);
        const Heard h{channelRms(audio.samples(), 0, fifth, 0),
                      channelRms(audio.samples(), 0, fifth, 1)};
        stopAllSounds(-128);
        return h;
    };
    // z 200 is straight ahead, x -300 and +300 are to the camera's left and right, and z 700 lies
    // past the near distance.
    const Heard ahead = slashAt(v3(0, 0, 200));
    const Heard left = slashAt(v3(-300, 0, 0));
    const Heard right = slashAt(v3(300, 0, 0));
    const Heard far = slashAt(v3(0, 0, 700));
    EXPECT_GT(ahead.left, 1000.0);
    EXPECT_NEAR(ahead.left / ahead.right, 1.0, 0.05) << "straight ahead: both ears alike";
    // The near channel must be more than four times louder than the far one.
    EXPECT_GT(left.left, 4.0 * left.right);
    EXPECT_GT(right.right, 4.0 * right.left);
    // 700 units away: 1 - (700 - 360) / (840 - 360) of the near level.
    EXPECT_NEAR(far.left / ahead.left, 0.29, 0.05);
    EXPECT_NEAR(far.right / ahead.right, 0.29, 0.05);
    shutdownSoundSystem();
}

} // namespace
