// The hero's spells and abilities: cast-start refusals, the channelled lightning and cones,
// the timed heal and meteors, the one-shot releases and the objects they make, the bull rush,
// the whirlwind and the ground blow, and a saved slot whose cost is not a number.
#include "hero_combat_fixture.h"

#include "creatures/ball_lightning.h"
#include "creatures/dummy_damager.h"
#include "creatures/meteor.h"
#include "creatures/quillet_blade.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "game/pad_hooks.h"
#include "game/level_loader.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_spells.h"
#include "props/effect_objects.h"
#include "props/fire_trail.h"
#include "props/light_effect.h"
#include "render/trails.h"
#include "render/vif_model.h"
#include "tests/support/vif_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Only objects the box query reports are seen. The box spans ±5000 on each axis, and the query
// returns at most 256 objects, which are then filtered by dynamic type. Objects kept in other
// grids are missed, which is why everyObjectOf exists.
template <class T>
std::vector<T*> objectsOf() {
    std::vector<T*> out;
    GameObject* found[256];
    const Vec3 lo = {-5000, -5000, -5000}, hi = {5000, 5000, 5000};
    const int n = queryObjectsInBox(&lo, &hi, found, 256);
    for (int i = 0; i < n; ++i)
        if (auto* o = dynamic_cast<T*>(found[i])) out.push_back(o);
    return out;
}

// Those of every grid and list (the fire runners and a hero's flames live in the prop grid).
template <class T>
std::vector<T*> everyObjectOf() {
    std::vector<T*> out;
    // The vector travels through forEachObject's context pointer because the callback lambda
    // captures nothing.
    forEachObject([](GameObject* o, void* c) {
        if (auto* t = dynamic_cast<T*>(o)) static_cast<std::vector<T*>*>(c)->push_back(t);
    }, &out);
    return out;
}

// The world hooks set in SetUp are lambdas without captures, so they record into these
// function-local statics. SetUp zeroes them again because statics outlive each test.
int& shakeCount() {
    static int n = 0;
    return n;
}
float& lastShake() {
    static float a = 0;
    return a;
}
std::vector<Vec3>& dustBursts() {
    static std::vector<Vec3> points;
    return points;
}

class SpellTest : public HeroCombatTest {
protected:
    void SetUp() override {
        HeroCombatTest::SetUp();
        installHeroSpellHooks();
        HeroWorldHooks h = heroWorld();
        // Every camera shake raises the count and keeps its amplitude; only type 2 effects are
        // kept, as the dust bursts the quake test counts.
        h.cameraShake = [](float a) {
            ++shakeCount();
            lastShake() = a;
        };
        h.spawnEffect = [](int type, const Vec3& at) {
            if (type == 2) dustBursts().push_back(at);
        };
        setHeroWorldHooks(h);
        shakeCount() = 0;
        dustBursts().clear();
        // A blade count left by an earlier test would make the Morden sword cast be refused.
        liveBladeCount = 0;
        testsupport::LumpBuilder dwarf;
        testsupport::AnmCueDesc clip;
        // Both dwarf clips are 60 frames long, giving the whirlwind and quake states a clip of
        // known length to run.
        clip.length = 60;
        dwarf.add("dha_whirlwind.anm", testsupport::buildAnmCue(clip));
        dwarf.add("dha_quake.anm", testsupport::buildAnmCue(clip));
        writeLump("dwarf.lmp", dwarf);
    }
    void TearDown() override {
        // The spell hooks installed in SetUp are replaced by empty ones so none of them outlives
        // the test.
        setHeroSpellHooks(HeroSpellHooks{});
        liveBladeCount = 0;
        HeroCombatTest::TearDown();
    }

    // A hero of the class that has learnt the feat, the feat's slot selected, with mana to
    // spare and no regeneration.
    Player* caster(int heroClass, uint64_t feat, int level = 1) {
        Player* h = armedHero(heroClass);
        PlayerRecord& r = playerRecords[0];
        learnFeat(feat, 0);
        if (level > 1) raiseFeatLevel(0, feat, level);
        // Starting from -1 lets the check below catch a feat that got no slot; if several slots
        // hold the feat, the last one is selected.
        r.selectedSpell = -1;
        for (int i = 0; i < kSpellSlots; ++i)
            if (r.spells[i].featBit == feat) r.selectedSpell = int8_t(i);
        EXPECT_GE(r.selectedSpell, 0);
        r.mana = 100;
        r.maxMana = 0;
        return h;
    }
    SpellSlot& slot() { return playerRecords[0].spells[playerRecords[0].selectedSpell]; }
    // Casts with a press and runs `frames` more frames, the button kept held for a
    // channelled spell only (a held button starts a one-shot spell again).
    void cast(Player* h, int frames) {
        const uint32_t magic = mask(ActMagic);
        // Cost mode 1 is what marks a spell as channelled here.
        const bool hold = slot().costMode == 1;
        frame(h, magic, magic);
        for (int i = 0; i < frames; ++i) frame(h, hold ? magic : 0);
    }
};

// Each row arranges one refusal on a fresh caster. Every refused press must leave the hero ready
// with its mana untouched, and only the peaceful row (event 5) and the mana-short row (event 3)
// log a reaction.
TEST_F(SpellTest, CastStartRefusals) {
    struct Case {
        const char* what;
        int heroClass;
        uint64_t feat;
        std::function<void(Player*, PlayerRecord&)> arrange;
        int reaction; // -1: none
    };
    const Case cases[] = {
        {"in the air", 1, Feat::Fireball, [](Player*, PlayerRecord& r) { r.groundTimer = 0; }, -1},
        {"cooldown", 1, Feat::Fireball, [](Player* h, PlayerRecord&) { h->castCooldown = 5; }, -1},
        {"peaceful", 1, Feat::Fireball, [](Player*, PlayerRecord&) { levelFlagsValue() = kLevelPeaceful; }, 5},
        {"powerattack queued", 2, Feat::PowerAttack, [](Player* h, PlayerRecord&) { h->attackQueued = 1; }, -1},
        {"powerattack with a bow", 2, Feat::PowerAttack, [](Player*, PlayerRecord& r) { r.weaponStyle = 4; }, -1},
        {"whirlwind without an axe", 2, Feat::WhirlwindAttack, [](Player*, PlayerRecord& r) { r.weaponStyle = 0; }, -1},
        {"fist without a hammer", 2, Feat::ClangeddinsFist,
         [this](Player*, PlayerRecord&) { wield(0, "greataxe", 2); }, -1},
        {"mordensword while a blade lives", 1, Feat::MordenSword,
         [](Player*, PlayerRecord&) { liveBladeCount = 1; }, -1},
        {"group 0", 1, Feat::Fireball, [this](Player*, PlayerRecord&) { slot().displayGroup = 0; }, -1},
        {"mana short", 1, Feat::Fireball, [](Player*, PlayerRecord& r) { r.mana = 5; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows change the level flags and the blade count, so both are reset before each row's
        // caster is made.
        levelFlagsValue() = 0;
        liveBladeCount = 0;
        Player* h = caster(c.heroClass, c.feat);
        PlayerRecord& r = playerRecords[0];
        c.arrange(h, r);
        const float mana = r.mana;
        heroReactionLog = {0, -1, -1, {}};
        // Counted before the press so that only the can't-do clips this press starts are compared.
        const size_t cantdo = playing({"game_butn_cantdo.anm"}).size();
        frame(h, mask(ActMagic), mask(ActMagic));
        EXPECT_EQ(h->heroState, HeroReady);
        EXPECT_EQ(r.mana, mana);
        EXPECT_EQ(heroReactionLog.count ? heroReactionLog.event : -1, c.reaction);
        // Only the Morden sword row's name contains "blade", so that refusal alone starts the
        // can't-do button clip.
        EXPECT_EQ(playing({"game_butn_cantdo.anm"}).size() - cantdo, std::string(c.what).find("blade") != std::string::npos ? 1u : 0u);
        // The record's pointer is cleared before the hero is deleted, so no later frame reaches
        // the freed object.
        playerRecords[0].player = nullptr;
        delete h;
    }
    // The same checks pass: a fist with no weapon, or a hammer.
    levelFlagsValue() = 0;
    for (bool hammer : {false, true}) {
        Player* h = caster(2, Feat::ClangeddinsFist);
        playerRecords[0].weaponStyle = 2;
        if (hammer) wield(0, "warhammer", 2);
        frame(h, mask(ActMagic), mask(ActMagic));
        EXPECT_EQ(h->heroState, HeroQuake) << hammer;
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(SpellTest, LightningHurtsItsTargetEverySixthFrameAndPaysPerFrame) {
    recordHits();
    Player* h = caster(1, Feat::Lightning);
    NamedCreature* target = named("Target", v3(600, 480), 1000);
    PlayerRecord& r = playerRecords[0];
    const float cost = slot().manaCost;
    // The hero enters the cast state on the press; the 60 held frames then give 12 hits, all on
    // the one target with a fixed damage of 6.
    const uint32_t magic = mask(ActMagic);
    frame(h, magic, magic);
    ASSERT_EQ(h->heroState, HeroCast);
    hitClockBase() = 0;
    for (int i = 0; i < 60; ++i) frame(h, magic);
    EXPECT_EQ(h->heroState, HeroCast);
    ASSERT_FALSE(recordedHits().empty());
    for (const RecordedHit& hit : recordedHits()) {
        EXPECT_EQ(hit.target, target);
        EXPECT_EQ(hit.frame % 5, 0);
        EXPECT_EQ(hit.minDamage, 6);
        EXPECT_EQ(hit.maxDamage, 6);
        EXPECT_EQ(hit.attack, 100000);
        EXPECT_EQ(hit.hitFlags, 0x300C0u);
    }
    EXPECT_EQ(recordedHits().size(), 12u);
    EXPECT_FLOAT_EQ(target->shockTime, 2.0f);
    // Of the 60 held frames the first 6 are the blend-in, so 54 are paid; the tolerance covers
    // about one frame's cost either way.
    EXPECT_NE(r.lightningBolt, nullptr);
    // Paid on every frame once the cast clip has blended in (6 frames after the push).
    EXPECT_NEAR(r.mana, 100.0f - cost * 54, cost * 1.01f);
    EXPECT_EQ(continuousCastFlag, 1);
    // Released: the state ends, the bolt is let go.
    frame(h, 0);
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_EQ(r.lightningBolt, nullptr);
    EXPECT_EQ(h->castPhase, 0);
    // Dry: the hero says so and the channel ends although the button is held.
    h->castCooldown = 0;
    r.mana = 3 * cost + 1.5f;
    heroReactionLog = {0, -1, -1, {}};
    frame(h, magic, magic);
    int frames = 0;
    while (h->heroState == HeroCast && frames < 100) {
        frame(h, magic);
        ++frames;
    }
    EXPECT_EQ(h->heroState, HeroReady);
    // Running dry logs reaction 3, the same event as the mana-short refusal.
    EXPECT_EQ(heroReactionLog.event, 3);
    EXPECT_EQ(r.lightningBolt, nullptr);
}

TEST_F(SpellTest, LightningChainArcsFromTheSecondLevel) {
    // The chain arcs strike free points around the bolt's end with bolts of their own.
    for (int level : {1, 2}) {
        // The bolt table is cleared so the count below covers this cast's bolts only: the main
        // bolt alone at level 1, with arcs added at level 2.
        resetTrailsAndBolts();
        Player* h = caster(1, Feat::Lightning, level);
        cast(h, 10);
        int bolts = 0;
        for (const LightningBolt& b : lightningBolts) bolts += b.active;
        if (level > 1) EXPECT_GT(bolts, 1);
        else EXPECT_EQ(bolts, 1);
        frame(h, 0);
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(SpellTest, ALevelChangeDuringAChannelLeavesNoBolt) {
    Player* h = caster(1, Feat::Lightning);
    named("Target", v3(600, 480), 1000);
    cast(h, 20);
    ASSERT_NE(playerRecords[0].lightningBolt, nullptr);
    // The level reset must release the channel's bolt and unlink the record from its hero.
    resetLevelState(0);
    EXPECT_EQ(playerRecords[0].lightningBolt, nullptr);
    EXPECT_EQ(playerRecords[0].player, nullptr);
}

TEST_F(SpellTest, AStaggerEndsTheChannelAndTheNextCastMakesANewBolt) {
    Player* h = caster(1, Feat::Lightning);
    cast(h, 20);
    ASSERT_NE(playerRecords[0].lightningBolt, nullptr);
    // Setting these damage kinds makes the next frame stagger the hero while the button is still
    // held. The stagger must drop the bolt and stop the loop sound.
    h->damageKinds = 0x200000 | 0x1000;
    frame(h, mask(ActMagic));
    EXPECT_EQ(playerRecords[0].lightningBolt, nullptr);
    EXPECT_EQ(h->loopSound, -1);
    runUntilReady(h);
    // The hero is run back to ready and its cooldown cleared, so the second cast is not refused
    // and must make a fresh bolt.
    h->castCooldown = 0;
    cast(h, 20);
    EXPECT_NE(playerRecords[0].lightningBolt, nullptr);
}

TEST_F(SpellTest, CureLightWoundsHealsSixOrSevenPointsAndRaisesOneColumn) {
    // Each offset shifts gameTick by one, so the heal's eight-frame clock falls on a different
    // phase of the cast.
    for (int offset = 0; offset < 8; ++offset) {
        Player* h = caster(1, Feat::CureLightWounds);
        PlayerRecord& r = playerRecords[0];
        r.hitPoints = 50;
        gameTick = 1000 + offset;
        frame(h, mask(ActMagic), mask(ActMagic));
        ASSERT_EQ(h->heroState, HeroCast);
        // The cast state pushes its clip on the frame after the press.
        const int push = gameTick;
        int frames = 0;
        while (h->heroState == HeroCast && frames < 200) {
            frame(h, 0);
            ++frames;
        }
        EXPECT_EQ(gameTick - 1 - push, 60) << "ends when the blend-in reaches 10";
        int healed = 0;
        // Heals come on ticks divisible by 8, from 6 to 60 frames after the push. With push ≡ 2
        // mod 8, t = 6, 14, …, 54 gives 7 heals; with push ≡ 3 mod 8, t = 13, …, 53 gives 6.
        for (int t = 6; t <= 60; ++t) healed += (push + t) % 8 == 0;
        // Besides the heal, the slow natural regeneration (well below a point here).
        EXPECT_EQ(int(r.hitPoints - 50.0f), healed) << offset;
        EXPECT_TRUE(healed == 6 || healed == 7);
        // Each cast leaves one glowing cylinder; deleting it keeps the next offset's count at one.
        EXPECT_EQ(objectsOf<GlowingCylinder>().size(), 1u);
        for (GlowingCylinder* c : objectsOf<GlowingCylinder>()) delete c;
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(SpellTest, MagicMissilesByLevel) {
    // The count is (level + 1) / 2 capped at 5: level 3 makes 2 and level 11 makes 5.
    const int want[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5};
    static const int16_t offsets[5] = {0, -4000, 4000, -8000, 8000};
    for (int level = 1; level <= 11; ++level) {
        Player* h = caster(1, Feat::MagicMissile);
        // Only the record's level changes; the feat stays at level 1.
        playerRecords[0].level = int8_t(level);
        cast(h, 40);
        const auto missiles = objectsOf<MagicMissile>();
        ASSERT_EQ(int(missiles.size()), want[level - 1]) << level;
        // One missile per fan offset, only the first with the cast sound.
        std::vector<int> seen(5, 0);
        for (const MagicMissile* m : missiles) {
            int slot = -1;
            for (int i = 0; i < 5; ++i)
                if (m->heading == int16_t(h->heading + offsets[i])) slot = i;
            ASSERT_GE(slot, 0) << level;
            ++seen[slot];
            EXPECT_EQ(m->castSound, slot == 0 ? 1 : 0);
            EXPECT_EQ(m->shooter.get(), h);
            EXPECT_EQ(m->heroSide, 1);
            // The start velocity, along the caster's facing, until the missile's first update.
            EXPECT_NEAR(m->velocity.x, 240.0f * std::cos(h->heading * M_PI / 32768), 1e-3);
        }
        // Exactly one missile in each of the first want slots means the fan fills in order:
        // straight ahead, then -4000, +4000, -8000 and +8000.
        for (int i = 0; i < want[level - 1]; ++i) EXPECT_EQ(seen[i], 1) << level << " " << i;
        EXPECT_EQ(castGlow[0].fadeRate, -0.03f);
        for (MagicMissile* m : missiles) delete m;
        playerRecords[0].player = nullptr;
        delete h;
    }
}

TEST_F(SpellTest, FireballAndIceBallCarryTheirDamage) {
    Player* h = caster(1, Feat::Fireball, 3);
    const int max = slot().maxEffect;
    cast(h, 30);
    const auto sparks = objectsOf<Sparks>();
    ASSERT_EQ(sparks.size(), 1u);
    // The impact bonus is five per feat level in both checks: 15 at level 3 for the fireball and
    // 10 at level 2 for the ice ball.
    EXPECT_EQ(sparks[0]->impactDamage, max + 15);
    EXPECT_EQ(sparks[0]->minimumDamage, 10);
    EXPECT_EQ(sparks[0]->shooter.get(), h);
    playerRecords[0].player = nullptr;
    delete h;
    Player* o = caster(1, Feat::Otilukes, 2);
    const int omax = slot().maxEffect;
    cast(o, 30);
    const auto balls = objectsOf<IceBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->impactDamage, omax + 10);
}

TEST_F(SpellTest, KnockbackRingAndAreaDamage) {
    recordHits();
    Player* h = caster(0, Feat::Knockback, 2);
    const int max = slot().maxEffect;
    NamedCreature* near = named("Near", v3(520, 480), 1000);
    const int before = repulsionRingLook()->liveCount;
    cast(h, 30);
    // The repulsion ring must start exactly 219 particles of its look.
    EXPECT_EQ(repulsionRingLook()->liveCount - before, 219);
    const RecordedHit* found = nullptr;
    for (const RecordedHit& hit : recordedHits())
        if (hit.target == near) found = &hit;
    ASSERT_NE(found, nullptr);
    const RecordedHit& hit = *found;
    // The area bonus over the slot's maximum is trunc(10^1.1) = trunc(12.589) = 12.
    EXPECT_EQ(hit.maxDamage, max + int(std::trunc(std::pow(10.0, 1.1))));
    EXPECT_EQ(hit.hitFlags & 0x100900u, 0x100900u);
    EXPECT_EQ(objectsOf<LightEffect>().size(), 1u);
}

TEST_F(SpellTest, WaveThreeObjectsReceiveTheirArguments) {
    // Acid arrow: the slot's range raised by 5 per level.
    Player* h = caster(1, Feat::AcidArrow, 2);
    const SpellSlot acid = slot();
    cast(h, 30);
    const auto arrows = objectsOf<MelfsAcidArrow>();
    ASSERT_EQ(arrows.size(), 1u);
    // At level 2 both damage bounds are the slot's own plus 10.
    EXPECT_EQ(arrows[0]->minDamage, acid.minEffect + 10);
    EXPECT_EQ(arrows[0]->maxDamage, acid.maxEffect + 10);
    EXPECT_EQ(arrows[0]->heading, h->heading);
    // Each object is deleted and the record unlinked before the next caster, so every objectsOf
    // count below belongs to the next cast alone.
    delete arrows[0];
    playerRecords[0].player = nullptr;
    delete h;
    // Ball lightning at its level, heading as the hero.
    h = caster(1, Feat::BallLightning, 3);
    cast(h, 30);
    const auto balls = objectsOf<BallLightning>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->damageLevel, 3);
    EXPECT_EQ(balls[0]->heading, h->heading);
    EXPECT_EQ(balls[0]->casterLink.get(), h);
    delete balls[0];
    playerRecords[0].player = nullptr;
    delete h;
    // The blade, 60 above the hero, of its level's kind, with a light.
    h = caster(1, Feat::MordenSword, 2);
    cast(h, 30);
    const auto blades = objectsOf<QuilletBlade>();
    ASSERT_EQ(blades.size(), 1u);
    EXPECT_EQ(blades[0]->power, 2);
    EXPECT_EQ(blades[0]->casterLink.get(), h);
    EXPECT_FLOAT_EQ(blades[0]->goal.z, h->position.z + 60);
    EXPECT_EQ(liveBladeCount, 1);
    EXPECT_EQ(objectsOf<LightEffect>().size(), 1u);
    delete blades[0];
    playerRecords[0].player = nullptr;
    delete h;
    // The blade's light is deleted so that the circle's light count starts from zero.
    for (LightEffect* l : objectsOf<LightEffect>()) delete l;
    // The circle: a fire damager living (L + 1) seconds, a light and four trail makers.
    h = caster(1, Feat::CircleOfProtection, 2);
    cast(h, 30);
    const auto damagers = objectsOf<DummyDamager>();
    ASSERT_EQ(damagers.size(), 1u);
    EXPECT_EQ(damagers[0]->kind, DamagerFireCircle);
    const auto runners = everyObjectOf<FireTrailMaker>();
    ASSERT_EQ(runners.size(), 4u);
    EXPECT_EQ(everyObjectOf<FireTrail>().size(), 4u);
    // One lapping runner from 60 along +x, three straight ones across the circle.
    std::vector<int> headings;
    int laps = 0;
    // The lapping runner starts at heading 0x4000 with a turn rate of int16_t(0.8 × 65536 / 60) =
    // 873.
    for (const FireTrailMaker* m : runners) {
        headings.push_back(m->heading);
        EXPECT_EQ(m->trailLifetime, 2.0f);
        EXPECT_EQ(m->heroCaster, 1);
        if (m->turnRate != 0) {
            ++laps;
            EXPECT_FLOAT_EQ(m->position.x, h->position.x + 60);
            EXPECT_EQ(m->heading, 0x4000);
            EXPECT_EQ(m->turnRate, int16_t(0.8f * 65536 / 60));
        }
    }
    EXPECT_EQ(laps, 1);
    std::sort(headings.begin(), headings.end());
    // The straight runners sit a third of a turn (0x5555) apart, starting from 0x717C, each
    // wrapped to int16_t: 0x717C stays 29052, 0x5555 + 0x717C becomes -14639, and 2 × 0x5555 +
    // 0x717C wraps to 7206.
    std::vector<int> want = {0x4000, int16_t(0x717C), int16_t(0x5555 + 0x717C), int16_t(2 * 0x5555 + 0x717C)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(headings, want);
    EXPECT_EQ(objectsOf<LightEffect>().size(), 1u);
    playerRecords[0].player = nullptr;
    delete h;
    // Meteors on the frames of 8 after the blend-in, until 60 frames.
    h = caster(1, Feat::MeteorSwarm);
    // A fixed starting tick makes the meteor frames, and so the count of 7, the same on every run.
    gameTick = 2000;
    frame(h, mask(ActMagic), mask(ActMagic));
    runUntilReady(h);
    const auto meteors = objectsOf<Meteor>();
    EXPECT_EQ(meteors.size(), 7u);
    for (const Meteor* m : meteors) {
        // Every meteor moves at -150 along x, with a z speed in [-300, -260).
        EXPECT_EQ(m->velocity.x, -150.0f);
        EXPECT_GE(m->velocity.z, -300.0f);
        EXPECT_LT(m->velocity.z, -260.0f);
        // Made 480 above the hero, falling since.
        EXPECT_LE(m->position.z, h->position.z + 480);
        EXPECT_GT(m->position.z, h->position.z);
        EXPECT_EQ(m->heroSide, 1);
    }
}

TEST_F(SpellTest, BowAbilitiesArmTheNextArrowAndRefundTheCost) {
    Player* h = caster(0, Feat::FlamingArrow);
    wield(0, "shortbow", 4);
    equipQuiver(0, 35);
    PlayerRecord& r = playerRecords[0];
    // With a bow, the ability arms the next arrow rather than casting, and the mana check shows
    // the cost refunded.
    frame(h, mask(ActMagic), mask(ActMagic));
    EXPECT_EQ(h->arrowAbility, 1);
    EXPECT_EQ(r.mana, 100.0f);
    // Without a bow the ability switches to weapon set 1 when it holds a weapon.
    Player* g = caster(0, Feat::IceArrow);
    ItemInstance* bow = give(0, "shortbow");
    // The bow's index comes from its offset into the weapons bag, which is what a weapon set
    // holds.
    playerRecords[0].weaponSets[1] = int(bow - playerRecords[0].bags[BagWeapons].items);
    playerRecords[0].weaponStyle = 0;
    frame(g, mask(ActMagic), mask(ActMagic));
    EXPECT_EQ(playerRecords[0].currentWeaponSet, 1);
    EXPECT_EQ(g->arrowAbility, 0);
    (void)h;
}

TEST_F(SpellTest, TheRushChargesThreeHundredUnitsASecondAndEndsAfterFortyFiveFrames) {
    Player* h = caster(2, Feat::BullRush);
    // The recharge is read before the press; the rush sets it as the cooldown at once, and it must
    // be 120.
    const int16_t recharge = slot().rechargeFrames;
    frame(h, mask(ActMagic), mask(ActMagic));
    ASSERT_EQ(h->heroState, HeroRush);
    EXPECT_EQ(h->castCooldown, recharge);
    EXPECT_EQ(recharge, 120);
    int live = 0;
    for (TrailRef t : h->rushTrails) live += resolveTrailRef(t) != nullptr;
    EXPECT_EQ(live, 5);
    const float x0 = h->position.x;
    frame(h, 0);
    // One frame moves 5 units along x, which is 300 units a second at 60 frames a second.
    EXPECT_NEAR(h->position.x - x0, 5.0f, 0.01f);
    int frames = 1;
    while (h->heroState == HeroRush && frames < 100) {
        frame(h, 0);
        ++frames;
    }
    // The count starts at 1 for the frame already run, so 46 means the rush left its state on the
    // 46th frame after the press.
    EXPECT_EQ(frames, 46);
    EXPECT_EQ(h->heroState, HeroReady);
    for (TrailRef t : h->rushTrails) EXPECT_EQ(t, TrailRef::None);
}

TEST_F(SpellTest, TheRushStaggersOnAWallWithTwoDamageAndStrikesAnObjectOnce) {
    testsupport::WorldBuilder b;
    testsupport::WorldTile t = testsupport::flatTile(0, 0, 960, 960, 0);
    t.flags = 0x4;
    // Every row of columns 140 to 144 (x from 560 to 579) is raised, making a wall straight across
    // the hero's path along +x.
    for (int r = 0; r < 960 / 4; ++r)
        for (int c = 560 / 4; c < 580 / 4; ++c) t.at(c, r) = testsupport::heightSample(0, 1);
    b.addTile(t);
    loadWorld(b);
    Player* h = caster(2, Feat::BullRush);
    frame(h, mask(ActMagic), mask(ActMagic));
    int frames = 0;
    while (h->heroState == HeroRush && frames < 100) {
        frame(h, 0);
        ++frames;
    }
    // The wall stops the rush before its 45 frames and staggers the hero; the next frame applies
    // the bump's 2 points.
    EXPECT_LT(frames, 45);
    EXPECT_EQ(h->heroState, HeroStagger);
    frame(h, 0); // the damage reaction of the bump
    EXPECT_FLOAT_EQ(playerRecords[0].hitPoints, 98.0f);
    // Into an object: one strike from the hero's touch, no damage to the hero.
    loadWorld([] {
        testsupport::WorldBuilder w;
        w.addTile(testsupport::flatTile(0, 0, 960, 960, 0));
        return w;
    }());
    recordHits();
    Player* g = caster(2, Feat::BullRush);
    named("Wall of flesh", v3(560, 480), 1000);
    frame(g, mask(ActMagic), mask(ActMagic));
    frames = 0;
    while (g->heroState == HeroRush && frames < 100) {
        frame(g, 0);
        ++frames;
    }
    EXPECT_EQ(g->heroState, HeroStagger);
    // The creature staggers the rush and is struck exactly once.
    EXPECT_EQ(recordedHits().size(), 1u);
}

TEST_F(SpellTest, TheWhirlwindHitsByTheSweepAndSetsNoCooldown) {
    recordHits();
    Player* h = caster(2, Feat::WhirlwindAttack);
    wield(0, "greataxe", 2);
    playerRecords[0].mana = 100;
    // Ahead, left and behind within reach; one beyond it.
    NamedCreature* ahead = named("Ahead", v3(520, 480), 1000);
    NamedCreature* left = named("Left", v3(480, 520), 1000);
    NamedCreature* behind = named("Behind", v3(445, 480), 1000);
    named("Far", v3(620, 480), 1000);
    frame(h, mask(ActMagic), mask(ActMagic));
    ASSERT_EQ(h->heroState, HeroWhirlwind);
    // Unlike the rush, the whirlwind leaves the cooldown at zero.
    EXPECT_EQ(h->castCooldown, 0);
    const int start = h->stateStartTick;
    // Hit frames are counted from the state's start so that they match t in the sweep formula
    // below.
    hitClockBase() = start;
    runUntilReady(h);
    // T = 16384 - 1642.5 t: left (16384) from t 1, ahead (0) from t 10; behind (-32768)
    // never passes a signed 16-bit threshold within the clip.
    std::vector<std::pair<int, GameObject*>> got;
    for (const RecordedHit& hit : recordedHits()) got.emplace_back(hit.frame, hit.target);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(1, static_cast<GameObject*>(left)));
    EXPECT_EQ(got[1], std::make_pair(10, static_cast<GameObject*>(ahead)));
    for (auto& g : got) EXPECT_NE(g.second, behind);
}

TEST_F(SpellTest, TheQuakeShoutsAndShakesTheGround) {
    recordHits();
    Player* h = caster(2, Feat::ClangeddinsFist);
    playerRecords[0].weaponStyle = 2;
    const int max = slot().maxEffect;
    NamedCreature* near = named("Near", v3(560, 480), 1000);
    frame(h, mask(ActMagic), mask(ActMagic));
    ASSERT_EQ(h->heroState, HeroQuake);
    const int start = h->stateStartTick;
    std::vector<int> shouts;
    while (h->heroState == HeroQuake && gameTick - start < 200) {
        // The log count is cleared each frame, so a nonzero count means the shout came on this
        // very frame.
        heroReactionLog.count = 0;
        frame(h, 0);
        if (heroReactionLog.count && heroReactionLog.event == 9) shouts.push_back(gameTick - 1 - start);
        // At frame 50 no dust has burst yet; all 8 bursts come later in the state.
        if (gameTick - 1 - start == 50) {
            EXPECT_TRUE(dustBursts().empty());
        }
    }
    // The quake must give one shout at frame 30, one shake of amplitude 24, and one hit on the
    // creature 80 ahead at the slot's full maximum.
    EXPECT_EQ(shouts, std::vector<int>{30});
    EXPECT_EQ(dustBursts().size(), 8u);
    EXPECT_EQ(shakeCount(), 1);
    EXPECT_EQ(lastShake(), 24.0f);
    ASSERT_EQ(recordedHits().size(), 1u);
    EXPECT_EQ(recordedHits()[0].target, near);
    EXPECT_EQ(recordedHits()[0].maxDamage, max);
    EXPECT_EQ(recordedHits()[0].hitFlags & 0x2000u, 0x2000u);
}

TEST_F(SpellTest, ASavedSlotCostThatIsNotANumberReadsZeroAndCastsCleanly) {
    Player* h = caster(1, Feat::Fireball);
    // With a NaN cost, the saved image must be repaired to zero on reading, and the live slot must
    // still cast without making the mana non-finite.
    slot().manaCost = std::nanf("");
    std::vector<uint8_t> image(kPlayerRecordImageSize);
    ASSERT_TRUE(writePlayerRecord(playerRecords[0], image.data(), image.size()));
    PlayerRecord loaded{};
    EXPECT_EQ(readPlayerRecord(image.data(), image.size(), &loaded), RecordCheck::Repaired);
    const int sel = playerRecords[0].selectedSpell;
    EXPECT_EQ(loaded.spells[sel].manaCost, 0.0f);
    // Even a slot written at run time costs nothing rather than spoiling the mana.
    cast(h, 30);
    EXPECT_TRUE(std::isfinite(playerRecords[0].mana));
    EXPECT_EQ(objectsOf<Sparks>().size(), 1u);
}

// The rush on a body with attachments 7 to 11 and a point stream: the five trails grow from
// the attachments and the body sheds at most 20 particles a frame.
class RushBodyTest : public SpellTest {
protected:
    void SetUp() override {
        SpellTest::SetUp();
        testsupport::VifBuilder b;
        b.cubePart(-8, 8);
        // The body is a cube with 12 attachments, each told apart by its index in matrix entries 9
        // and 11, plus three stream points.
        for (int i = 0; i < 12; ++i) {
            testsupport::VifAttachment a;
            a.matrix[9] = float(i);
            a.matrix[11] = 40.0f + float(i);
            b.attachment(a);
        }
        b.point({{0, 0, 160}, 0, 40}).point({{64, 0, 320}, 0, 30000}).point({{-64, 0, 480}, 0, 20});
        bodyModel = b.build();
        // The built model is readied here and released in TearDown only after the spell fixture's
        // own teardown.
        fixUpModel(bodyModel.data(), int32_t(bodyModel.size()));
    }
    void TearDown() override {
        SpellTest::TearDown();
        releaseModel(bodyModel.data(), int32_t(bodyModel.size()));
    }
    std::vector<uint8_t> bodyModel;
};

TEST_F(RushBodyTest, TrailsFollowTheAttachmentsAndTheBodyShedsAtMostTwentyParticlesAFrame) {
    Player* h = caster(2, Feat::BullRush);
    // The hero's model row points at the built body, so the rush reads its attachments and points.
    heroAssets[kHeroModelRow].name = "dwarf.vif";
    heroAssets[kHeroModelRow].data = bodyModel.data();
    frame(h, mask(ActMagic), mask(ActMagic));
    ASSERT_EQ(h->heroState, HeroRush);
    TrailRibbon* trails[5];
    for (int i = 0; i < 5; ++i) {
        trails[i] = resolveTrailRef(h->rushTrails[i]);
        ASSERT_NE(trails[i], nullptr);
    }
    int most = 0, total = 0;
    for (int f = 0; f < 10; ++f) {
        const int before = rushBodyLook()->liveCount;
        frame(h, 0);
        const int made = rushBodyLook()->liveCount - before;
        most = std::max(most, made);
        total += made;
    }
    // Over ten frames the shedding must reach the cap of 20 at least once and average more than 10
    // a frame; each trail must gain at least one point a frame.
    EXPECT_EQ(most, 20);
    EXPECT_GT(total, 100);
    for (TrailRibbon* t : trails) EXPECT_GE(trailPointCount(*t), 10);
}

TEST_F(RushBodyTest, TrailsMadeAgainForAnotherOwnerWhileTheHeroWasHeldAreLeftAlone) {
    Player* h = caster(2, Feat::BullRush);
    heroAssets[kHeroModelRow].name = "dwarf.vif";
    heroAssets[kHeroModelRow].data = bodyModel.data();
    frame(h, mask(ActMagic), mask(ActMagic));
    ASSERT_EQ(h->heroState, HeroRush);
    // Held past the trails' lifetime, the hero's trails age out (no point left) and every
    // free record goes to other owners, the rush's old ones among them.
    for (TrailRef ref : h->rushTrails) {
        TrailRibbon* t = resolveTrailRef(ref);
        ASSERT_NE(t, nullptr);
        // Clearing active stands for the trails having aged out while the hero was held.
        t->active = 0;
    }
    std::vector<TrailRibbon*> others;
    while (TrailRibbon* t = createTrail(Vec3{0, 0, 0}, 0, 10, 5.0f, 0, 255, 255, 255, 255)) others.push_back(t);
    ASSERT_GE(others.size(), 5u);
    std::vector<int32_t> points;
    for (TrailRibbon* t : others) points.push_back(trailPointCount(*t));
    // The rush goes on to its end: no point goes into the others' trails, none is ended.
    for (int f = 0; f < 100 && h->heroState == HeroRush; ++f) frame(h, 0);
    // The rush must still end in the ready state, and each other trail must keep its active flag
    // and its point count.
    ASSERT_EQ(h->heroState, HeroReady);
    for (size_t i = 0; i < others.size(); ++i) {
        EXPECT_TRUE(others[i]->active) << i;
        EXPECT_EQ(trailPointCount(*others[i]), points[i]) << i;
    }
}

} // namespace
