// Lroderora: her boss numbers, the wait for "talkedToRoderora" and for the camera, the meter
// and the save lock of the fight, the blink from a hero crowding her and the return home
// after two or three blinks, the leash, the cast's blink from arrows, the summon limits, and
// her self-destruction: the explosion's burst, light and area damage, the death burst, her four
// loot drops, the horn and key brought to her side, and a save without her.
#include "class_test_fixture.h"

#include "camera/camera.h"
#include "creatures/lroderora.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "creatures/spell_objects.h"
#include "objects/name_table.h"
#include "objects/object_block.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "props/item_prop.h"
#include "props/light_effect.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "script/script_threads.h"
#include "tests/support/testing/saved_objects.h"

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {

// Builds Lroderora from her lump and checks her boss fight. It covers hit points by difficulty and
// player count, the wait for the talk and for the camera, blinks and the leash, casts and summons,
// bolt kinds, melee reach under might, the hand light, the draw mask and her death. SetUp writes
// the lump and clears the script camera and the combat lock, and TearDown clears the camera and
// the name table again because tests set them. lili makes an active instance. settle sets the talk
// flag and puts every blink, spell and bolt timer 100000 frames past her clock, so only the action
// a test starts will run.
class LroderoraTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("lilvarra.lmp", creatureLump(Lroderora::classAssets(), lilvarraLumpDesc()));
        scriptOwnsCamera = 0;
        combatLockFrames = 0;
    }
    void TearDown() override {
        scriptOwnsCamera = 0;
        clearNameTable();
        CreatureClassTest::TearDown();
    }
    Lroderora* lili(const Vec3& at = v3(0, 0)) {
        Lroderora* l = make<Lroderora>("Lroderora", at);
        l->active = 1;
        return l;
    }
    // In the fight with nothing pending: no blink, spell or bolt due.
    void settle(Lroderora* l) {
        setGameVar("talkedToRoderora", 1);
        l->teleportTimer = l->spellTimer = l->boltTimer = l->clock + 100000;
    }
};

// Expected hit points: 1200 at difficulty 1 with one player, 1560 at difficulty 2 with one, and
// 10200 at difficulty 3 with two.
TEST_F(LroderoraTest, BossNumbersAndHerTimers) {
    struct Case {
        int difficulty, players, hp;
    } cases[] = {{1, 1, 1200}, {3, 2, 10200}, {2, 1, 1560}};
    for (const Case& k : cases) {
        difficulty = k.difficulty;
        playerCount = k.players;
        Lroderora* l = lili();
        EXPECT_EQ(l->hitPoints, k.hp);
        delete l;
    }
    std::set<int> blinks, teleports;
    // Over 60 seeds each new instance has two or three blinks and a first teleport 300 to 419
    // frames ahead, taking more than 20 distinct values. Her summon is due exactly 900 frames
    // ahead, her resistance flags are 0x10000 and her idle clip starts at time 0.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        gameSeed = seed;
        Lroderora* l = lili();
        blinks.insert(l->blinksLeft);
        teleports.insert(l->teleportTimer - l->clock);
        EXPECT_GE(l->teleportTimer - l->clock, 300);
        EXPECT_LT(l->teleportTimer - l->clock, 420);
        EXPECT_EQ(l->summonTimer, l->clock + 900);
        EXPECT_EQ(l->resistanceFlags, 0x10000u);
        EXPECT_EQ(l->anim.channels[0].time, 0.0f) << "her idle starts at its beginning";
        delete l;
    }
    EXPECT_EQ(blinks, (std::set<int>{2, 3}));
    EXPECT_GT(teleports.size(), 20u);
}

// Without the talk flag she idles for 30 frames, with no boss meter, no combat lock and no target.
TEST_F(LroderoraTest, SheWaitsForTheTalkAndForTheCamera) {
    Lroderora* l = lili();
    Player* h = hero(0, v3(150, 0));
    for (int i = 0; i < 30; ++i) step(l);
    EXPECT_EQ(l->aiState, AiIdle);
    EXPECT_EQ(bossMeterHealth, 0);
    EXPECT_EQ(combatLockFrames, 0);
    EXPECT_EQ(l->target.get(), nullptr);

    // With the flag set but a script holding the camera, she still waits.
    setGameVar("talkedToRoderora", 1);
    scriptOwnsCamera = 1;
    for (int i = 0; i < 30; ++i) step(l);
    EXPECT_EQ(l->aiState, AiIdle) << "a script holds the camera";
    EXPECT_EQ(bossMeterHealth, 0);

    // Once the camera is free, a single step fills the meter with her name and health and sets a
    // 900-frame combat lock. She then takes the hero as target within 120 frames.
    scriptOwnsCamera = 0;
    step(l);
    EXPECT_STREQ(bossMeterName, "Roderora");
    EXPECT_EQ(bossMeterHealth, l->hitPoints);
    EXPECT_EQ(combatLockFrames, 900);
    EXPECT_TRUE(stepUntil(l, [&] { return l->target.get() == h; }, 120));
}

// With a dialogScript parameter, trigger(1) makes her the speaker with her lump, starts exactly
// one script thread and leaves her in mode 1. trigger(0) sets mode 0.
TEST_F(LroderoraTest, HerTriggerStartsTheTalkWithTheDialogScriptAsItStands) {
    static const char* params[] = {"wait=1", "dialogScript=liliTalk", "callName=lili", nullptr};
    Lroderora* l = make<Lroderora>("Lroderora", v3(0, 0), params);
    const int32_t threads = scriptThreadCount;
    l->trigger(1);
    EXPECT_EQ(conversation.speaker.get(), l);
    EXPECT_STREQ(conversation.lumpName, "lilvarra.lmp");
    EXPECT_EQ(scriptThreadCount, threads + 1);
    EXPECT_EQ(l->mode, 1) << "still held";
    l->trigger(0);
    EXPECT_EQ(l->mode, 0);
    // Without a "dialogScript" nothing starts.
    Lroderora* plain = make<Lroderora>("Lroderora", v3(300, 0));
    resetConversation();
    plain->trigger(1);
    EXPECT_EQ(conversation.speaker.get(), nullptr);
    EXPECT_EQ(scriptThreadCount, threads + 1);
}

// The loop runs blinksLeft + 1 times. Each of the first blinksLeft blinks moves her more than 100
// units and lowers the count by one. The blink after them puts her at her home (0, 0) and leaves
// the count at two or more again.
TEST_F(LroderoraTest, AHeroBehindHerMakesHerBlinkAndAfterTwoOrThreeSheGoesHome) {
    Lroderora* l = lili();
    Player* h = hero(0, v3(-40, 0));
    settle(l);
    l->target.set(h);
    const uint8_t blinks = l->blinksLeft;
    for (int n = 0; n <= blinks; ++n) {
        // The hero steps up behind her again (not exactly behind: that is no direction).
        const float a = float(int16_t(l->heading + 30000)) * 3.14159265f / 32768.0f;
        h->position = l->position;
        h->position.x += 40.0f * std::cos(a);
        h->position.y += 40.0f * std::sin(a);
        // Forcing the chase state lets the next step see the crowding, and that single step must
        // enter the blink state.
        l->aiState = AiChase;
        const Vec3 before = l->position;
        step(l);
        ASSERT_EQ(l->aiState, kLiliBlink) << n;
        ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliBlink; }, 120));
        if (n < blinks) {
            EXPECT_EQ(l->blinksLeft, blinks - n - 1);
            EXPECT_GT(std::hypot(l->position.x - before.x, l->position.y - before.y), 100.0f) << n;
        } else {
            EXPECT_EQ(l->position.x, 0.0f) << "home after the last blink";
            EXPECT_EQ(l->position.y, 0.0f);
            EXPECT_GE(l->blinksLeft, 2);
        }
    }
}

// At 1001 units from home she blinks back to within 5 units, and at 999 she stays, so the leash
// lies between the two. Held in mode 1, she stays even at 1500.
TEST_F(LroderoraTest, FarFromHomeSheBlinksBack) {
    Lroderora* l = lili();
    settle(l);
    l->position = v3(1001, 0);
    step(l);
    EXPECT_LT(std::fabs(l->position.x), 5.0f);
    l->position = v3(999, 0);
    step(l);
    EXPECT_GT(l->position.x, 990.0f);
    // Held, she stays where she is.
    l->mode = 1;
    l->position = v3(1500, 0);
    step(l);
    EXPECT_GT(l->position.x, 1490.0f);
}

// An arrow hit, kind bit 0x4, shows in lastHitKinds after one step. The cast then moves her, sets
// spellTimer 300 past her clock and ends with no field, leaving her more than 100 units from where
// she cast.
TEST_F(LroderoraTest, ArrowsDuringACastMakeHerBlinkInsteadOfRaisingAField) {
    Lroderora* l = lili();
    Player* h = hero(0, v3(0, 600));  // her blink along her heading leaves him far
    settle(l);
    l->target.set(h);
    l->summonTimer = l->clock + 100000;  // no summon due
    l->takeDamage(1, h, 0x4);
    step(l);
    EXPECT_EQ(l->lastHitKinds & 0x4u, 0x4u);
    l->setState(kLiliCast);
    const Vec3 before = l->position;
    ASSERT_TRUE(stepUntil(l, [&] { return l->position.x != before.x || l->position.y != before.y; }, 120));
    EXPECT_EQ(l->spellTimer, l->clock + 300);
    ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliCast; }, 120));
    EXPECT_TRUE(objectsOf<AntimagicFieldSpell>().empty());
    EXPECT_GT(std::hypot(l->position.x - before.x, l->position.y - before.y), 100.0f);

    // Without the arrows, the field.
    l->lastHitKinds = 0;
    l->setState(kLiliCast);
    ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliCast; }, 120));
    ASSERT_EQ(objectsOf<AntimagicFieldSpell>().size(), 1u);
    EXPECT_EQ(l->spell.get(), objectsOf<AntimagicFieldSpell>()[0]);
    EXPECT_EQ(l->resistanceFlags & kElementImmunity, kElementImmunity);
}

// A summon timer already passed (900 against clock 1000) yields one Skeleton. It moves the summon
// timer to 3000 past her clock and the spell timer to 180 past it.
TEST_F(LroderoraTest, SummonsStopInACrowdAndPushTheTimerOnce) {
    Lroderora* l = lili();
    Player* h = hero(0, v3(300, 0));
    settle(l);
    l->target.set(h);
    l->clock = 1000;
    l->summonTimer = 900;  // passed
    l->setState(kLiliCast);
    ASSERT_TRUE(stepUntil(l, [&] { return objectsOf<Skeleton>().size() == 1; }, 120));
    EXPECT_EQ(l->summonTimer, l->clock + 3000);
    EXPECT_EQ(l->spellTimer, l->clock + 180);
    ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliCast; }, 120));
    const int32_t pushed = l->summonTimer;
    // In the last 600 frames before it runs out she summons again, without pushing it.
    l->clock = pushed - 500;
    l->spellTimer = 0;
    l->setState(kLiliCast);
    ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliCast; }, 120));
    EXPECT_EQ(objectsOf<Skeleton>().size(), 2u);
    EXPECT_EQ(l->summonTimer, pushed);
    // With five creatures near her (herself, the hero and the skeletons among them), none.
    make<Skeleton>("Skeleton", v3(100, 100));
    l->setState(kLiliCast);
    ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliCast; }, 120));
    EXPECT_EQ(objectsOf<Skeleton>().size(), 3u) << "no summon in a crowd";
}

// Zero hit points with the dying state set at once marks killedRoderora and brings the named horn
// prop to (36, 36). It also sets NotSaved on her and starts suicide.anm.
TEST_F(LroderoraTest, HerSelfDestruction) {
    Lroderora* l = lili(v3(0, 0));
    NamedCreature* near = named("Gnoll", v3(80, 0), 100);
    near->radius = 20.0f;
    static const char* keyParams[] = {"callName=hornAndKey", nullptr};
    NamedCreature* horn = named("Prop", v3(500, 500), 10, 0, nullptr, keyParams);
    registerName("hornAndKey", horn);
    ASSERT_TRUE(lootLying().empty());
    const uint32_t seed = gameSeed;
    l->hitPoints = 0;
    l->setState(AiDying);
    EXPECT_EQ(getGameVar("killedRoderora"), 1);
    EXPECT_EQ(horn->position.x, 36.0f);
    EXPECT_EQ(horn->position.y, 36.0f);
    EXPECT_TRUE(l->flags & NotSaved);
    EXPECT_STREQ(topClipName(l), "suicide.anm");
    // Her loot is four drops of 36, 2, 3.6, 1, 6, 1 at her point, from the same draws.
    const std::vector<std::string> loot = lootLying(true);
    EXPECT_GE(loot.size(), 8u) << "each drop throws gold and a potion or arrows";
    // Resetting the seed and making the same four dropLoot calls must reproduce the lying loot
    // exactly, so her drops are those four calls drawn from the same random state.
    gameSeed = seed;
    for (int i = 0; i < 4; ++i) dropLoot(l->position, l->heading, 36.0f, 2.0f, 3.6f, 1.0f, 6.0f, 1.0f);
    EXPECT_EQ(lootLying(), loot);

    // 8.0 s: one explosion burst, its light and the area damage.
    strikes.clear();
    // After 479 steps there is no light yet. The next two steps add exactly 44 fireball sparks and
    // one LightEffect.
    step(l, 479);
    EXPECT_TRUE(objectsOf<LightEffect>().empty());
    const int sparks = explosionFireballEmitter.liveCount;
    step(l, 2);
    EXPECT_EQ(explosionFireballEmitter.liveCount - sparks, 44) << "one burst";
    ASSERT_EQ(objectsOf<LightEffect>().size(), 1u);
    const LightEffect* light = objectsOf<LightEffect>()[0];
    EXPECT_EQ(light->colour[0], 255.0f);
    EXPECT_EQ(light->colour[3], -32.0f);
    EXPECT_EQ(light->radius, 180.0f);
    // The light lasts 60 frames, and one of them has already passed.
    EXPECT_EQ(light->endTick - gameTick, 60 - 1);
    // Over its second: to black and 0, the radius to 120.
    EXPECT_NEAR(light->colour[0] + 60 * light->colourStep[0], 0.0f, 1e-3f);
    EXPECT_NEAR(light->colour[3] + 60 * light->colourStep[3], 0.0f, 1e-3f);
    EXPECT_NEAR(light->radius + 60 * light->radiusStep, 120.0f, 1e-3f);
    // The Gnoll at 80 units with radius 20 must be struck exactly once by her. A second strike
    // would mean the blast was repeated.
    int blast = 0;
    for (const StrikeCall& k : strikes)
        if (k.target == near && k.attacker == l) {
            ++blast;
            EXPECT_EQ(k.minDamage, 10) << "(80 - 60) x 20 / 40";
            EXPECT_EQ(k.maxDamage, 10);
            EXPECT_EQ(k.kind, 0x1900u | 0x31840u);
        }
    EXPECT_EQ(blast, 1);
    // 8.2 s: the burst, then gone.
    const int motes = lroderoraMagicEmitter.liveCount;
    step(l, 12);
    EXPECT_EQ(lroderoraMagicEmitter.liveCount - motes, 12000);
    EXPECT_TRUE(l->flags & Hidden);
    EXPECT_FALSE(l->schedule);

    // A save holds no record of her.
    std::vector<uint8_t> block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    clearNameTable();
    loadObjectBlock(levelObjectClasses(), block.data(), block.size());
    EXPECT_TRUE(objectsOf<Lroderora>().empty());
}

} // namespace

namespace {

// Seeds from 1 are tried until all four kinds have been seen, at most 40 of them.
TEST_F(LroderoraTest, HerBoltIsAFireBoltAFrostSphereThreeMagicMissilesOrAnAcidArrow) {
    std::set<std::string> kinds;
    for (uint32_t seed = 1; seed <= 40 && kinds.size() < 4; ++seed) {
        gameSeed = seed;
        Lroderora* l = lili();
        Player* h = hero(0, v3(200, 0));
        settle(l);
        l->target.set(h);
        l->setState(kLiliBolt);
        ASSERT_TRUE(stepUntil(l, [&] {
            return !objectsOf<SpellBolt>().empty() || !objectsOf<MagicMissile>().empty() ||
                   !objectsOf<MelfsAcidArrow>().empty();
        }, 60)) << seed;
        // The bolt timer is 119 to 179 frames ahead, and attackLength is at least 12 and under 24.
        EXPECT_GE(l->boltTimer - l->clock, 120 - 1);
        EXPECT_LT(l->boltTimer - l->clock, 180);
        EXPECT_GE(l->attackLength, 12.0f);
        EXPECT_LT(l->attackLength, 24.0f);
        const auto bolts = objectsOf<SpellBolt>();
        const auto missiles = objectsOf<MagicMissile>();
        const auto arrows = objectsOf<MelfsAcidArrow>();
        // The three missiles of one cast count together as a single kind.
        ASSERT_EQ(bolts.size() + arrows.size() + (missiles.empty() ? 0 : 1), 1u) << "one kind a bolt";
        for (const SpellBolt* b : bolts) {
            EXPECT_EQ(b->impactDamage, 25);
            EXPECT_EQ(b->minimumDamage, 0);
            EXPECT_NEAR(std::hypot(b->velocity.x, b->velocity.y), 240.0f, 0.5f);
            EXPECT_GE(b->velocity.z, -30.0f);
            EXPECT_LT(b->velocity.z, 30.0f);
            // A SpellBolt that is also a Sparks is a fire bolt, and any other SpellBolt is a frost
            // sphere.
            kinds.insert(dynamic_cast<const Sparks*>(b) ? "fire bolt" : "frost sphere");
        }
        if (!missiles.empty()) {
            ASSERT_EQ(missiles.size(), 3u);
            // The first, with its cast sound, at her heading; the others 4000 to each side.
            std::set<int> spread;
            const MagicMissile* first = nullptr;
            for (const MagicMissile* m : missiles)
                if (m->castSound) first = m;
            ASSERT_NE(first, nullptr);
            // Differences go through int16_t so that a spread across the heading wrap still reads
            // as -4000 and 4000.
            for (const MagicMissile* m : missiles) spread.insert(int16_t(m->heading - first->heading));
            EXPECT_EQ(spread, (std::set<int>{-4000, 0, 4000}));
            kinds.insert("magic missiles");
        }
        for (const MelfsAcidArrow* a : arrows) {
            EXPECT_EQ(a->minDamage, 12);
            EXPECT_EQ(a->maxDamage, 24);
            kinds.insert("acid arrow");
        }
        destroyAllObjects();
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"fire bolt", "frost sphere", "magic missiles", "acid arrow"}));
}

// The hero stands 114 ahead. At reach 65 the blow's point is 49 short of him, inside 60, so only
// the mighty blow lands.
TEST_F(LroderoraTest, WithMightSheGrowsHitsHarderAndReachesFurther) {
    struct Case {
        bool might;
        bool struck;  // a hero 114 ahead: within 60 of her blow's point only at reach 65
    } cases[] = {{false, false}, {true, true}};
    for (const Case& k : cases) {
        Lroderora* l = lili();
        Player* h = hero(0, v3(114, 0));
        settle(l);
        l->target.set(h);
        if (k.might) {
            // A RighteousMightSpell at full growth, set as her spell, gives hasMight after one
            // step, with radius 24 against 14 and a draw scale of 1.3 against 1.
            auto* spell = createPooledObject<RighteousMightSpell>(static_cast<GameObject*>(l));
            ASSERT_NE(spell, nullptr);
            spell->growth = 1.0f;
            l->spell.set(spell);
        }
        step(l);
        EXPECT_EQ(l->hasMight(), k.might);
        EXPECT_EQ(l->radius, k.might ? 24.0f : 14.0f);
        l->draw();
        EXPECT_FLOAT_EQ(l->drawScale, k.might ? 1.3f : 1.0f);
        strikes.clear();
        l->heading = 0;
        l->setState(kLiliReach);
        ASSERT_TRUE(stepUntil(l, [&] { return l->aiState != kLiliReach; }, 120));
        ASSERT_EQ(strikes.size(), k.struck ? 1u : 0u) << k.might;
        if (k.struck) {
            EXPECT_EQ(strikes[0].minDamage, 2 * l->minDamage) << "doubled";
            EXPECT_EQ(strikes[0].maxDamage, 2 * l->maxDamage);
            // Her reach blow strikes with kind 0x201001.
            EXPECT_EQ(strikes[0].kind, 0x201001u);
        }
        destroyAllObjects();
        glowSpriteCount = 0;
    }
}

// After one step from (100, 50), the hand light stands 30 units out across the ground and 50 up.
TEST_F(LroderoraTest, HerHandLightAndHaloFollowHerHand) {
    Lroderora* l = lili(v3(100, 50));
    step(l);
    // Her hand is attachment 1 of her model: 30 out from her middle and 50 up.
    const Vec3 hand = l->handLight.position;
    EXPECT_NEAR(std::hypot(hand.x - 100.0f, hand.y - 50.0f), 30.0f, 0.01f);
    EXPECT_NEAR(hand.z, 50.0f, 0.01f);
    std::set<int> radii;
    // Over 60 frames the radius must take more than two whole values, all of them between 118 and
    // 122.
    for (int i = 0; i < 60; ++i) {
        step(l);
        radii.insert(int(l->handLight.radius));
    }
    EXPECT_GE(*radii.begin(), 118);
    EXPECT_LE(*radii.rbegin(), 122);
    EXPECT_GT(radii.size(), 2u) << "it flickers";

    // The draw adds one glow sprite at the hand light with depth bias 5, red 0, green 0x40, blue
    // 0x20, alpha 0x80 and flags 0. Its size must be within 600 of 4800.
    glowSpriteCount = 0;
    l->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    const GlowSprite& g = glowSprites[0];
    EXPECT_NEAR(g.x, l->handLight.position.x, 0.01f) << "at her hand";
    EXPECT_NEAR(g.y, l->handLight.position.y, 0.01f);
    EXPECT_NEAR(g.z, l->handLight.position.z, 0.01f);
    EXPECT_EQ(g.depthBias, 5.0f);
    EXPECT_EQ((std::array<int, 4>{g.red, g.green, g.blue, g.alpha}), (std::array<int, 4>{0x00, 0x40, 0x20, 0x80}));
    EXPECT_EQ(g.flags, 0) << "alpha blended, as the heroes' cast glows of the same flag";
    EXPECT_GE(g.size, 4000.0f * 1.2f - 600.0f);
    EXPECT_LE(g.size, 4000.0f * 1.2f + 600.0f);
    // With the sprite count at capacity, a draw adds nothing.
    glowSpriteCount = kGlowSpriteCapacity;
    l->draw();
    EXPECT_EQ(glowSpriteCount, kGlowSpriteCapacity) << "a full list takes none";
    glowSpriteCount = 0;
}

// Her part mask is made again at every draw: the default parts near the camera, part group 0
// (part 1 of the test model) as well beyond 240 units, whatever her variant bits say.
TEST_F(LroderoraTest, PartGroupZeroShowsOnlyBeyond240UnitsFromTheCamera) {
    Lroderora* l = lili(v3(100, 50));
    const Vec3 camera = cameraPosition;
    struct Case {
        float distance;
        uint64_t mask;
    } cases[] = {{100, 0x1}, {400, 0x3}, {100, 0x1}};
    for (const Case& c : cases) {
        // The camera stands the given distance along -x from her point at (100, 50). Checking 100
        // again after 400 proves the mask drops part 1 once the camera is near again.
        cameraPosition = v3(100 - c.distance, 50);
        glowSpriteCount = 0;
        l->draw();
        EXPECT_EQ(l->partMask, c.mask) << c.distance;
    }
    // Her variant bits stay 1 through every draw, so the changing mask cannot come from them.
    EXPECT_EQ(l->variantBits, 1);
    cameraPosition = camera;
    glowSpriteCount = 0;
}

} // namespace
