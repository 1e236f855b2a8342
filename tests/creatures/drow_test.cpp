// The drow: the priestess's outfit, cast and cooldown, melee range, missile dodge (never for
// melee hits, hits without attacker or a running cast) and death with gear and loot; the
// warrior's outfits, the crossbowman's jog and bolt, the swordsman's slash, the weapons thrown
// at death and kept off a restored corpse.
#include "class_test_fixture.h"

#include "audio/sound_options.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "creatures/drow_female.h"
#include "creatures/drow_male.h"
#include "creatures/missile_weapon.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "engine/math/angle16.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "player/equipment_models.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "play/pause.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/sound_frame.h"

#include <bit>
#include <cmath>
#include <set>

namespace {

// A poison-cloud-like hitter: its update hurts its victim through resolveHit without naming
// an attacker, as area clouds do.
class CloudHitter : public GameObject {
public:
    CloudHitter(const Vec3* at, GameObject* victim) : GameObject(at, nullptr, nullptr) { this->victim.set(victim); }
    const char* className() const override { return "CloudHitter"; }
    void update() override {
        // Fixed 2 damage with a null attacker; once the victim is gone the update does nothing.
        if (GameObject* v = victim.get()) resolveHit(v, nullptr, 2, 2, 100000, 0, 0, 0x30040);
    }
    ObjectRef victim;
};

class DrowTest : public CreatureClassTest {
protected:
    // Each drow lump is written from its matching asset table. The equipment lump with the arrow
    // model is then bound, so a crossbow bolt can take its model from equipment row 0.
    void SetUp() override {
        CreatureClassTest::SetUp();
        for (const char* lump : {"drow_f.lmp", "drow_m.lmp"}) {
            AssetTable* table = std::string(lump) == "drow_f.lmp" ? DrowFemale::classAssets() : DrowMale::classAssets();
            writeLump(lump, creatureLump(table, drowGolemLumpDesc(lump, desc)));
        }
        writeLump("equipmnt.lmp", equipmentLump({"arrow1.vif"}));
        bindEquipmentModels();
    }
    void TearDown() override {
        // The rows point into the lump written for this test, so they are cleared before the base
        // teardown.
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
        CreatureClassTest::TearDown();
    }
    DrowFemale* priestess(const Vec3& at = v3(0, 0)) {
        DrowFemale* d = make<DrowFemale>("DrowFemale", at);
        d->active = 1;
        return d;
    }
    DrowMale* warrior(int type, const Vec3& at = v3(0, 0)) {
        // One parameter list per type. Index 3 is an empty list, so no type parameter is given at
        // all.
        static const char* params[4][2] = {{"type=0", nullptr}, {"type=1", nullptr}, {"type=2", nullptr}, {nullptr, nullptr}};
        DrowMale* m = make<DrowMale>("DrowMale", at, params[type]);
        m->active = 1;
        return m;
    }
    // A hero straight ahead (the creatures face +x) at that distance beyond both radii.
    Player* heroAhead(Creature* c, float gap) {
        Player* h = hero(0, v3(0, 0));
        // The centres end up radius plus radius plus gap apart along +x. relinkInGrid files the
        // hero under his new place so grid searches find him, and the old target is cleared before
        // the new one is set.
        h->position = v3(c->position.x + c->radius + h->radius + gap, c->position.y);
        relinkInGrid(h);
        c->target.clear();
        c->target.set(h);
        return h;
    }
    // An owned missile of the hero's lying beside the creature.
    GameObject* ownedMissile(Creature* c, Player* shooter) {
        // Thirty units behind the creature and owned by the given hero, ready to be passed as the
        // source of a hit.
        const Vec3 at = v3(c->position.x - 30, c->position.y);
        return createPooledObject<Projectile>(&at, shooter);
    }
    // Both spell kinds are counted together; the tests expect exactly one cast each time.
    static int spellsCast() { return int(objectsOf<MelfsAcidArrow>().size() + objectsOf<IceBall>().size()); }
};

// ---- The priestess ----

TEST_F(DrowTest, PriestessOutfitByTheDraw) {
    struct Case {
        uint32_t r, bits;
    };
    // Outfit bits for each random draw r are pinned case by case; for example, r = 0x1F gives
    // 0xBB.
    for (const Case& c : {Case{0, 0x0C}, Case{1, 0x0D}, Case{0x10, 0x0A}, Case{0x1F, 0xBB}, Case{0x2, 0x1A}})
        EXPECT_EQ(drowFemaleOutfit(c.r), c.bits) << c.r;
    // Every priestess is of type 1, whatever the level says.
    static const char* typeZero[] = {"type=0", nullptr};
    // A type=0 parameter is ignored, and type() still reports 1.
    EXPECT_EQ(make<DrowFemale>("DrowFemale", v3(0, 0), typeZero)->type(), 1);
}

TEST_F(DrowTest, PriestessCastsAtRangeThenWaitsOutHerCooldown) {
    DrowFemale* d = priestess();
    Player* h = heroAhead(d, 300);
    d->setState(AiChase);
    // With the hero 300 beyond both radii she moves from chase into casting within 5 frames,
    // releases one spell within 60 and is watching within 200.
    ASSERT_TRUE(stepUntil(d, [&] { return d->aiState == kDrowCast; }, 5));
    ASSERT_TRUE(stepUntil(d, [&] { return spellsCast() == 1; }, 60)) << "one spell at the magic clip's marker";
    ASSERT_TRUE(stepUntil(d, [&] { return d->aiState == kDrowWatch; }, 200));
    // The cooldown is stored as an absolute clock; the wait left once she watches is 119 to 239
    // frames.
    const int32_t wait = d->castCooldown - d->clock;
    EXPECT_GE(wait, 119);
    EXPECT_LE(wait, 239);
    // No second cast before the cooldown has passed, though the hero stays in range.
    while (d->clock <= d->castCooldown) {
        // The hero is put back 300 ahead every frame, so only the cooldown can hold off a second
        // cast.
        h->position = v3(d->position.x + 300, d->position.y);
        relinkInGrid(h);
        step(d);
        ASSERT_NE(d->aiState, kDrowCast) << "at clock " << d->clock;
    }
    EXPECT_EQ(spellsCast(), 1);
}

TEST_F(DrowTest, PriestessSpellsAreEvenlyAcidArrowsAndIceBalls) {
    int acid = 0, ice = 0;
    // Sixty seeds with one cast each, and the seed decides the spell; both kinds must come up more
    // than 15 times. Acid arrows deal 8 to 18 and fly at 240 in the plane at height 48, and ice
    // balls hit for 15.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        DrowFemale* d = priestess();
        heroAhead(d, 300);
        gameSeed = seed * 7919u;
        d->setState(kDrowCast);
        stepUntil(d, [&] { return spellsCast() > 0; }, 60);
        for (MelfsAcidArrow* a : objectsOf<MelfsAcidArrow>()) {
            ++acid;
            EXPECT_EQ(a->minDamage, 8);
            EXPECT_EQ(a->maxDamage, 18);
            EXPECT_NEAR(std::hypot(a->velocity.x, a->velocity.y), 240.0f, 0.5f);
            EXPECT_EQ(a->position.z, 48.0f);
        }
        for (IceBall* b : objectsOf<IceBall>()) {
            ++ice;
            EXPECT_EQ(b->impactDamage, 15);
        }
        // The hero goes with everything else, so his player record is cleared before the next
        // heroAhead makes a new one.
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
    EXPECT_EQ(acid + ice, 60);
    EXPECT_GT(acid, 15);
    EXPECT_GT(ice, 15);
}

TEST_F(DrowTest, PriestessLeadsARunningHero) {
    DrowFemale* d = priestess();
    Player* h = heroAhead(d, 240 - 14 - 24);  // 240 ahead: led by one second of his velocity
    // He runs at 120 along +y, so one second on he is at (240, 120). That aim is about 4836
    // heading units from hers, well past the clamp, so it is held at 1000 and the spread puts
    // every aim in 500 to 1499, with 2 units of slack.
    h->carriedVelocity[0] = 0;
    h->carriedVelocity[1] = 120;
    d->turnRate = 0;  // she keeps facing +x, so the clamp is seen
    int16_t lo = 32767, hi = -32768;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        gameSeed = seed * 104729u;
        d->heading = 0;
        d->setState(kDrowCast);
        stepUntil(d, [&] { return spellsCast() > 0; }, 60);
        for (GameObject* o : objectsOf<Projectile>()) {
            const Vec3 v = dynamic_cast<MelfsAcidArrow*>(o) ? static_cast<MelfsAcidArrow*>(o)->velocity
                                                             : static_cast<IceBall*>(o)->velocity;
            const int16_t a = headingOfOffset(v.x, v.y);
            lo = std::min(lo, a), hi = std::max(hi, a);
            delete o;
        }
    }
    // Aimed toward (240, 120) but held within 1000 of her heading, then spread by -500..499.
    EXPECT_GE(lo, 1000 - 500 - 2);
    EXPECT_LE(hi, 1000 + 499 + 2);
    // A range wider than 600 shows the spread is applied rather than a single fixed aim.
    EXPECT_GT(hi - lo, 600);
}

TEST_F(DrowTest, PriestessClosesToMeleeWithinThirtyOfTouching) {
    DrowFemale* d = priestess();
    // A gap of 25 is within the 30 of touching, so the first chase frame turns into melee and the
    // blow has kind 8. At 40 she casts instead.
    heroAhead(d, 25);
    d->setState(AiChase);
    step(d);
    EXPECT_EQ(d->aiState, AiMelee);
    ASSERT_TRUE(stepUntil(d, [&] { return !strikes.empty(); }, 60));
    EXPECT_EQ(strikes[0].kind, 8u);
    destroyAllObjects();
    playerRecords[0].player = nullptr;

    DrowFemale* far = priestess();
    heroAhead(far, 40);
    far->setState(AiChase);
    step(far);
    EXPECT_EQ(far->aiState, kDrowCast) << "beyond melee reach she casts";
}

TEST_F(DrowTest, AnOwnedMissileMakesAWalkingPriestessDodge) {
    DrowFemale* d = priestess();
    Player* h = heroAhead(d, 200);
    d->castCooldown = 1000000;  // no cast in the way
    d->setState(AiChase);
    step(d);
    // No damage: the next damage reaction would otherwise put her into her hit reaction one
    // time in three, which a dodge does not hold off.
    d->takeDamage(0, ownedMissile(d, h), 4);
    EXPECT_EQ(d->aiState, kDrowDodge);
    // The dodge moves at 150, lasts at most 60 frames and ends more than 20 units from where it
    // began.
    EXPECT_EQ(d->moveSpeed, 150.0f);
    const Vec3 from = d->position;
    int frames = 0;
    while (d->aiState == kDrowDodge && frames < 200) step(d), ++frames;
    EXPECT_LE(frames, 61) << "at most 60 frames";
    EXPECT_GT(std::hypot(d->position.x - from.x, d->position.y - from.y), 20.0f) << "she ran aside";
}

// Three cases in which a hit must leave her state alone: the cast channel is running, the blow is
// a kind 8 hit from the hero himself, or the hit has no source.
TEST_F(DrowTest, NoDodgeWhileCastingMeleeHitsOrHitsWithoutAttacker) {
    DrowFemale* d = priestess();
    Player* h = heroAhead(d, 300);
    d->setState(kDrowCast);
    step(d);
    ASSERT_TRUE(d->anim.flags & kAttackChannelRuns);
    d->takeDamage(1, ownedMissile(d, h), 4);
    EXPECT_EQ(d->aiState, kDrowCast) << "the cast channel runs";

    d->setState(AiChase);
    d->takeDamage(1, h, 8);
    EXPECT_EQ(d->aiState, AiChase) << "a melee hit";
    d->takeDamage(1, nullptr, 0);
    EXPECT_EQ(d->aiState, AiChase) << "a hit without attacker is no missile";

    // Through resolveHit, as a poison cloud hurts: no attacker at all.
    setResolveHitHook(nullptr);
    // The attacker is cleared first, so the final check shows that the cloud's hit named none.
    d->attacker.clear();
    const int16_t before = d->hitPoints;
    const Vec3 at = v3(0, 0);
    CloudHitter* cloud = createPooledObject<CloudHitter>(&at, d);
    ASSERT_NE(cloud, nullptr);
    cloud->update();
    EXPECT_LT(d->hitPoints, before);
    EXPECT_EQ(d->aiState, AiChase);
    EXPECT_EQ(d->attacker.get(), nullptr);
}

TEST_F(DrowTest, PriestessDeathThrowsHerGearAndDropsLoot) {
    int withGold = 0;
    // Forty seeds. Each priestess wears exactly one gear piece, and her death throws it as one
    // itemless prop of that part, clears bits 1 and 2, and leaves bit 0 and its part 1 as they
    // were.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        gameSeed = seed * 15485863u;
        DrowFemale* d = priestess();
        const uint32_t outfit = d->variantBits;
        // Her gear is bit 1 (0x2, part 8) or bit 2 (0x4, part 9), always exactly one of them;
        // bit 0 (0x1, part 1) is no gear and stays on her.
        ASSERT_EQ(std::popcount(outfit & 0x6u), 1) << seed;
        d->setState(AiDying);
        std::multiset<uint64_t> thrown;
        for (PhProp* p : objectsOf<PhProp>())
            if (!p->hasItem) thrown.insert(p->partMask);
        const uint64_t piece = uint64_t(1) << ((outfit & 0x2) ? 8 : 9);
        EXPECT_EQ(thrown, std::multiset<uint64_t>{piece}) << seed;
        EXPECT_EQ(d->variantBits, outfit & ~0x6u) << seed;
        EXPECT_FALSE(d->partMask & ((uint64_t(1) << 8) | (uint64_t(1) << 9)));
        EXPECT_EQ(bool(d->partMask & 0x2), bool(outfit & 0x1)) << seed;
        // Counts deaths that left any gold. At 0.6 over 40 deaths about 24 are expected, and
        // anything from 13 to 37 passes.
        withGold += !objectsOf<Gold>().empty();
        destroyAllObjects();
    }
    // Gold with chance 0.6 on a roll or more.
    EXPECT_GT(withGold, 12);
    EXPECT_LT(withGold, 38);
}

// ---- The warrior ----

TEST_F(DrowTest, WarriorOutfitsFollowTheTableInDrawOrder) {
    // Rebuilds each outfit from the same random draws: twelve GameRandom steps from the seed,
    // keeping the low bit of each value, then the table's choices replayed in order. An else-if
    // takes its second bit only when the first was 0, which shifts every later draw. The seed is
    // reset before each outfit, so the sword outfit starts again from the first bit.
    for (uint32_t seed : {1u, 77u, 4242u, 99991u}) {
        // The random bits the outfit will draw.
        uint32_t s = seed;
        std::vector<bool> bits;
        for (int i = 0; i < 12; ++i) {
            s = GameRandom::step(s);
            bits.push_back(GameRandom::value(s) & 1);
        }
        size_t k = 0;
        auto next = [&] { return bits[k++]; };
        // Worked bow: bits 1, 0, 1, 0, 1 give 0x1, then 0x100 by the else branch, no 0x80, then
        // 0x8000, for 0xC101 with the 0x4000 base.
        uint32_t bow = 0x4000 | (next() ? 0x1 : 0x4);
        if (next()) bow |= 0x8;
        else if (next()) bow |= 0x100;
        if (next()) bow |= 0x80;
        if (next()) bow |= 0x8000;
        gameSeed = seed;
        EXPECT_EQ(drowWarriorOutfit(true), bow) << seed;

        k = 0;
        // Sword: 0x1000 or 0x2000, then 0x10000, then 0x200 or else perhaps 0x100, then five
        // independent bits in the listed order.
        uint32_t sword = next() ? 0x1000 : 0x2000;
        if (next()) sword |= 0x10000;
        if (next()) sword |= 0x200;
        else if (next()) sword |= 0x100;
        for (uint32_t b : {0x2u, 0x10u, 0x20u, 0x400u, 0x800u})
            if (next()) sword |= b;
        gameSeed = seed;
        EXPECT_EQ(drowWarriorOutfit(false), sword) << seed;
    }
}

TEST_F(DrowTest, CrossbowmanJogsAwayFromACloseTarget) {
    // A type 2 warrior with the hero 60 away turns from chase to jogging away at 115 for up to 120
    // frames. He ends 20 to 400 units back along -x.
    DrowMale* m = warrior(2);
    heroAhead(m, 60);
    m->setState(AiChase);
    step(m);
    ASSERT_EQ(m->aiState, kDrowJogAway);
    EXPECT_EQ(m->moveSpeed, 115.0f);
    int frames = 0;
    while (m->aiState == kDrowJogAway && frames < 400) step(m), ++frames;
    EXPECT_LE(frames, 121) << "up to 120 frames";
    EXPECT_GT(m->position.x, -400.0f);
    EXPECT_LT(m->position.x, -20.0f) << "away from the hero";
    destroyAllObjects();
    playerRecords[0].player = nullptr;

    // A type 1 crossbowman turns back as soon as the target is unseen within 140.
    DrowMale* one = warrior(1);
    Player* h = heroAhead(one, 60);
    one->setState(AiChase);
    step(one);
    ASSERT_EQ(one->aiState, kDrowJogAway);
    // Moving the hero 200 ahead puts him outside 140, so the next frame returns to chase.
    h->position = v3(one->position.x + 200, one->position.y);
    relinkInGrid(h);
    step(one);
    EXPECT_EQ(one->aiState, AiChase);
}

TEST_F(DrowTest, CrossbowBoltFliesAtFourHundred) {
    DrowMale* m = warrior(1);
    // At 300 a type 1 warrior goes from chase to shooting on the first frame.
    heroAhead(m, 300);
    m->setState(AiChase);
    step(m);
    ASSERT_EQ(m->aiState, kDrowShoot);
    ASSERT_TRUE(stepUntil(m, [&] { return !objectsOf<MissileWeapon>().empty(); }, 60));
    MissileWeapon* bolt = objectsOf<MissileWeapon>()[0];
    EXPECT_NEAR(std::hypot(bolt->velocity.x, bolt->velocity.y), 400.0f, 0.5f);
    EXPECT_EQ(bolt->weaponFlags, 0x40100);
    EXPECT_EQ(bolt->hitFlags, 4);
    EXPECT_EQ(bolt->hitBonus, 0);
    EXPECT_EQ(bolt->minDamage, m->minDamage);
    EXPECT_EQ(bolt->shooter.get(), m);
    EXPECT_EQ(bolt->flags & kMissileFlags, kMissileFlags);
    // The bolt's model is equipment row 0, the arrow bound in SetUp.
    EXPECT_EQ(bolt->model, equipmentModelRow(0)->modelData);
    // The bolt's heading is its flight direction minus a quarter turn, within 2 units.
    const int16_t launch = headingOfOffset(bolt->velocity.x, bolt->velocity.y);
    EXPECT_NEAR(double(int16_t(bolt->heading - (launch - 0x4000))), 0.0, 2.0);
    // The attack runs for at least 30 and under 90.
    EXPECT_GE(m->attackLength, 30.0f);
    EXPECT_LT(m->attackLength, 90.0f);
}

TEST_F(DrowTest, SwordsmanNeverShootsAndSlashesByHisSword) {
    DrowMale* m = warrior(0);
    Player* h = heroAhead(m, 300);
    // A type 0 warrior kept 300 ahead for 300 frames never enters shooting, and no missile
    // appears.
    for (int i = 0; i < 300; ++i) {
        h->position = v3(m->position.x + 300, m->position.y);
        relinkInGrid(h);
        step(m);
        ASSERT_NE(m->aiState, kDrowShoot);
    }
    EXPECT_TRUE(objectsOf<MissileWeapon>().empty());

    // With only one sword bit set, that bit decides the strike kind: A gives 8 and B gives 1. The
    // hero is put 10 past touching and the warrior faced toward him.
    for (uint32_t sword : {kDrowSwordA, kDrowSwordB}) {
        strikes.clear();
        m->variantBits = (m->variantBits & ~(kDrowSwordA | kDrowSwordB)) | sword;
        h->position = v3(m->position.x + m->radius + h->radius + 10, m->position.y);
        relinkInGrid(h);
        m->heading = 0;
        m->setState(AiMelee);
        ASSERT_TRUE(stepUntil(m, [&] { return !strikes.empty(); }, 60));
        EXPECT_EQ(strikes[0].kind, sword == kDrowSwordA ? 8u : 1u);
    }
    // Bumping asks for state 6: a type 1 warrior shoots instead; type 2 slashes.
    DrowMale* one = warrior(1, v3(0, 300));
    one->setState(AiMelee);
    EXPECT_EQ(one->aiState, kDrowShoot);
    DrowMale* two = warrior(2, v3(0, -300));
    two->setState(AiMelee);
    EXPECT_EQ(two->aiState, AiMelee);
}

TEST_F(DrowTest, DeathThrowsTheWornWeaponsAndARestoredCorpseKeepsThemOff) {
    // Odd seeds make type 0 warriors and even ones type 1. Each death must throw the worn weapons
    // as itemless props on parts 21, 22 and 25, and clear those parts from the body.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        gameSeed = seed * 2654435761u;
        DrowMale* m = warrior(seed % 2 ? 0 : 1);
        const uint32_t worn = m->variantBits & (kDrowSwordA | kDrowSwordB | kDrowCrossbow);
        ASSERT_NE(worn, 0u);
        m->hitPoints = 0;
        m->setState(AiDying);
        std::multiset<uint64_t> thrown;
        for (PhProp* p : objectsOf<PhProp>())
            if (!p->hasItem) thrown.insert(p->partMask);
        std::multiset<uint64_t> expected;
        if (worn & kDrowSwordA) expected.insert(uint64_t(1) << 21);
        if (worn & kDrowSwordB) expected.insert(uint64_t(1) << 22);
        if (worn & kDrowCrossbow) expected.insert(uint64_t(1) << 25);
        EXPECT_EQ(thrown, expected) << seed;
        const uint64_t weaponParts = (uint64_t(1) << 21) | (uint64_t(1) << 22) | (uint64_t(1) << 25);
        EXPECT_EQ(m->partMask & weaponParts, 0u);

        // Saved and restored: the same looks, no weapon on the body.
        uint8_t record[16] = {};
        // saveState must report a positive size for the 16-byte record. Restoring it onto a fresh
        // warrior at (0, 200) must give the same variant bits and still no weapon parts.
        ASSERT_GT(m->saveState(record), 0);
        DrowMale* again = warrior(0, v3(0, 200));
        again->restoreState(record, sizeof record);
        EXPECT_EQ(again->variantBits, m->variantBits);
        EXPECT_EQ(again->partMask & weaponParts, 0u);
        destroyAllObjects();
    }
}

// The crossbow's swoosh, one of "swsh_arrow1.anm" .. "swsh_arrow4.anm", heard on the loopback
// device as the bolt leaves.
TEST_F(DrowTest, TheBoltsSwooshSoundsOnTheLoopbackDevice) {
    // The loopback device captures the mix; the sound layer starts at the origin, and the fx lump
    // supplies the cues.
    LoopbackAudio audio;
    testsupport::startSoundLayerAtOrigin();
    LumpBuilder fx;
    addFxSoundCues(fx);
    writeLump("fx.lmp", fx);
    DrowMale* m = warrior(1);
    heroAhead(m, 300);
    m->setState(kDrowShoot);
    ASSERT_TRUE(stepUntil(m, [&] { return !objectsOf<MissileWeapon>().empty(); }, 60));
    // The device is opened once the bolt exists, and exactly one of the four swoosh cues must be
    // playing, on the crossbowman.
    ASSERT_TRUE(audio.open());
    const auto cues = playing({"swsh_arrow1.anm", "swsh_arrow2.anm", "swsh_arrow3.anm", "swsh_arrow4.anm"});
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].second, m) << "played on him";
    // Six game frames are mixed. The first tenth of a second of channel 0 must then be loud, with
    // RMS over 300, and its frequency must lie 30 to 170 above kSwooshHertz.
    for (int i = 0; i < 6; ++i) mixGameFrame(audio);
    const size_t tenth = size_t(audio.rate() / 10);
    EXPECT_GT(channelRms(audio.samples(), 0, tenth, 0), 300.0);
    const double hz = channelFrequency(audio.samples(), 0, tenth, 0, audio.rate());
    EXPECT_GT(hz, kSwooshHertz + 30.0);
    EXPECT_LT(hz, kSwooshHertz + 170.0);
    // Effects end and the sound system shuts down before the fixture's own teardown.
    endAllEffects();
    shutdownSoundSystem();
}

} // namespace
