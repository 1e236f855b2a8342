// The hero's weapon combat: recovery times, melee chains against standing creatures with
// recorded presses, the sweeping third swing, melee damage, bow shots with quivers and arrow
// abilities, the targeting line, and blocking.
#include "hero_combat_fixture.h"

#include "creatures/bugbear.h"
#include "creatures/missile_weapon.h"
#include "objects/object_grid.h"

#include <cmath>

namespace {

// Every live missile weapon.
std::vector<MissileWeapon*> arrowsInFlight() {
    // Searches a box of ±5000 on every axis and keeps only the objects that are missile weapons.
    // Anything outside the box, or past the first 256 objects found, is not returned.
    std::vector<MissileWeapon*> out;
    GameObject* found[256];
    const Vec3 lo = {-5000, -5000, -5000}, hi = {5000, 5000, 5000};
    const int n = queryObjectsInBox(&lo, &hi, found, 256);
    for (int i = 0; i < n; ++i)
        if (auto* m = dynamic_cast<MissileWeapon*>(found[i])) out.push_back(m);
    return out;
}

// Melee fixture: drives one attack chain frame by frame and reads back when its blows landed.
class MeleeTest : public HeroCombatTest {
protected:
    // Starts a chain with one press and runs it to its end, pressing again on the listed
    // frames (frames since the start); the frame on which it ended.
    int chain(Player* h, std::set<int> pressAt = {}) {
        // The opening frame sends the attack bit as both held and newly pressed, which starts the
        // swing. Every later frame sends it only on the listed frames.
        const uint32_t attack = mask(ActAttack);
        frame(h, attack, attack);
        EXPECT_EQ(h->heroState, HeroSwing);
        // Recorded hits subtract this base from gameTick. Each blow's frame is therefore counted
        // from the swing's start, the same count as t below.
        hitClockBase() = h->stateStartTick;
        // t is at most 399. The result is the first t on which the hero has left HeroSwing, or -1
        // if the chain never ends within that window.
        for (int t = 1; t < 400; ++t) {
            const bool press = pressAt.count(t) > 0;
            frame(h, press ? attack : 0, press ? attack : 0);
            if (h->heroState != HeroSwing) return t;
        }
        return -1;
    }
    // The frames of the recorded blows, in the order resolveHit received them.
    std::vector<int> blowFrames() const {
        std::vector<int> out;
        for (const RecordedHit& hit : recordedHits()) out.push_back(hit.frame);
        return out;
    }
};

// Each case starts from a wiped record, so no weapon or feat carries over from the case before.
// For example, a shortbow with CombatReflexes at level 2 expects 0.23, which is 0.10 below the
// bare 0.33. Class 3 expects 0.12 with or without a sword.
TEST_F(MeleeTest, RecoveryTimeByWeaponFeatAndClass) {
    struct Case {
        int heroClass;
        const char* weapon; // null: none
        uint64_t mods;
        int reflexes;
        float want;
    };
    const Case cases[] = {
        {0, nullptr, 0, 0, 0.33f},
        {0, "shortbow", 0, 0, 0.33f},
        {0, "shortbow", 0, 2, 0.23f},
        {0, "longsword", 0, 0, 0.15f},
        {0, "longsword", ItemMod::Superhaste, 0, 0.0f},
        {0, "shortbow", ItemMod::Superhaste, 2, 0.0f},
        {3, "longsword", 0, 0, 0.12f},
        {3, nullptr, 0, 0, 0.12f},
    };
    for (const Case& c : cases) {
        emptyRecord(0, c.heroClass);
        if (c.weapon) wield(0, c.weapon, 0, c.mods);
        if (c.reflexes) setFeat(0, Feat::CombatReflexes, c.reflexes);
        EXPECT_NEAR(heroRecoveryTime(0), c.want, 1e-6) << c.heroClass << " " << (c.weapon ? c.weapon : "-");
    }
    // Many levels of the feat never make it negative.
    emptyRecord(0, 0);
    wield(0, "shortbow", 4);
    // This writes the feat level straight into its row instead of calling setFeat. setFeat would
    // raise the level through raiseFeatLevel and assert it. The exact 0.0 checks that the time is
    // clamped, not just close to zero.
    playerRecords[0].learnedFeats |= Feat::CombatReflexes;
    playerRecords[0].featLevels[featRowOf(0, Feat::CombatReflexes)] = 100;
    EXPECT_EQ(heroRecoveryTime(0), 0.0f);
}

TEST_F(MeleeTest, OneHandedChainBlowsOnItsFramesAndGrowsOnlyWithATarget) {
    recordHits();
    Player* h = armedHero(0);
    wield(0, "longsword", 0);
    // The dummy stands 40 units ahead along +x with 1000 hit points, in reach of the first swing.
    NamedCreature* dummy = named("Dummy", v3(520, 480), 1000);
    // A single press: one blow on frame 16, the end on frame 20.
    EXPECT_EQ(chain(h), 20);
    EXPECT_EQ(blowFrames(), std::vector<int>{16});
    EXPECT_EQ(recordedHits()[0].target, dummy);
    // A second press after frame 0: the next swing blows on 34 and the chain ends on 41.
    recordedHits().clear();
    // Each later chain moves the clock on and puts the hero back at x 480, because the lunge moved
    // him. The dummy takes the hero's y so it stays straight ahead.
    gameTick += 60;
    dummy->position = v3(520, h->position.y);
    h->position.x = 480;
    EXPECT_EQ(chain(h, {5}), 41);
    EXPECT_EQ(blowFrames(), (std::vector<int>{16, 34}));
    // Up to four swings, whatever the presses.
    recordedHits().clear();
    gameTick += 60;
    h->position.x = 480;
    h->heading = 0;
    // There are six presses, but the chain stops after four blows. Presses beyond the fourth swing
    // are ignored.
    chain(h, {5, 20, 40, 70, 96, 97});
    EXPECT_EQ(blowFrames(), (std::vector<int>{16, 34, 58, 94}));
    // Without a target the press never extends the chain.
    recordedHits().clear();
    gameTick += 60;
    // Moved far out of reach, the dummy is no target. The chain ends on frame 20, as after a
    // single press, and nothing is hit.
    dummy->position = v3(900, 900);
    EXPECT_EQ(chain(h, {5, 10}), 20);
    EXPECT_TRUE(recordedHits().empty());
}

TEST_F(MeleeTest, SuperhasteRunsTheChainFiveOrThirteenTimesFaster) {
    recordHits();
    Player* h = armedHero(2);
    named("Dummy", v3(520, 480), 1000);
    wield(0, "longsword", 0, ItemMod::Superhaste);
    std::set<int> presses;
    // A press on every frame from 1 to 29 keeps asking for the next swing as soon as the chain can
    // take it.
    for (int t = 1; t < 30; ++t) presses.insert(t);
    chain(h, presses);
    // These are the unhasted 16, 34, 58 and 94 divided by 5 and truncated. For example, 58 / 5 =
    // 11.6 gives 11 and 94 / 5 = 18.8 gives 18.
    EXPECT_EQ(blowFrames(), (std::vector<int>{3, 6, 11, 18}));
    // "dhs": 19, 52, 88 over 13.
    recordedHits().clear();
    gameTick += 60;
    h->position = v3(480, 480);
    h->heading = 0;
    // The greatsword in style 1 has blows on 19 and 52 unhasted. Over 13 they become 1.46 → 1 and
    // 4.
    wield(0, "greatsword", 1, ItemMod::Superhaste);
    chain(h, presses);
    // The third swing's window stays at frame 19 (only style 0 divides its windows), past the
    // end of the second swing at 0.967 / 13 seconds: a hasted "dhs" chain has two swings.
    EXPECT_EQ(blowFrames(), (std::vector<int>{1, 4}));
}

TEST_F(MeleeTest, TheAxesThirdSwingSweepsFromTheLeftAcrossToTheRight) {
    recordHits();
    Player* h = armedHero(2);
    wield(0, "greataxe", 2);
    // Three creatures in front: left, ahead and right; one behind never counts.
    NamedCreature* left = named("Left", v3(480 + 30, 480 + 30), 1000);
    NamedCreature* ahead = named("Ahead", v3(520, 480), 1000);
    NamedCreature* right = named("Right", v3(480 + 30, 480 - 30), 1000);
    NamedCreature* behind = named("Behind", v3(440, 480), 1000);
    chain(h, {10, 30, 60});
    // Swings 1 and 2 strike the chosen target; the third sweeps everything in front from the
    // left: 45 degrees left is passed when 16384 - 1800 k < 8192, k = 5 frames after 82;
    // straight ahead at k = 10; the right one, turned past 45 degrees by the lunge, at 15.
    std::vector<std::pair<int, GameObject*>> got;
    // Pairs of blow frame and target are kept in the order the blows arrived, so the sweep's order
    // left, ahead, right can be checked.
    for (const RecordedHit& hit : recordedHits()) got.emplace_back(hit.frame, hit.target);
    // ASSERT rather than EXPECT, so the indexing below never reads past the end when fewer blows
    // arrived.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].first, 22);
    EXPECT_EQ(got[1].first, 54);
    EXPECT_EQ(got[2], std::make_pair(87, static_cast<GameObject*>(left)));
    EXPECT_EQ(got[3], std::make_pair(92, static_cast<GameObject*>(ahead)));
    EXPECT_EQ(got[4], std::make_pair(97, static_cast<GameObject*>(right)));
    for (const RecordedHit& hit : recordedHits()) EXPECT_NE(hit.target, behind);
}

TEST_F(MeleeTest, LateBlowsOfTheGreatAndLongChainsHitHarder) {
    recordHits();
    named("Dummy", v3(520, 480), 1000);
    struct Case {
        const char* weapon;
        int style;
        std::vector<uint32_t> flags; // the added bits of each blow
    };
    const Case cases[] = {
        {"greatsword", 1, {0x1000, 0x1000, 0x5000}}, // blows on 19, 52, 88
        {"halberd", 3, {0x1000, 0x1000, 0x1000, 0x2000}}, // 16, 34, 58, 94
    };
    for (const Case& c : cases) {
        recordedHits().clear();
        // Each case gets a fresh class-2 hero; armedHero wipes the record first.
        Player* h = armedHero(2);
        wield(0, c.weapon, c.style);
        chain(h, {5, 20, 40, 60, 80});
        ASSERT_EQ(recordedHits().size(), c.flags.size()) << c.weapon;
        for (size_t i = 0; i < c.flags.size(); ++i)
            EXPECT_EQ(recordedHits()[i].hitFlags & 0x7000, c.flags[i]) << c.weapon << " blow " << i;
        // The record's player pointer is cleared before the hero is deleted, so the record never
        // points at the freed object. The clock then moves on before the next case.
        playerRecords[0].player = nullptr;
        delete h;
        gameTick += 100;
    }
}

TEST_F(MeleeTest, MeleeDamageBareHandedArmedAndTheDrow) {
    recordHits();
    NamedCreature* dummy = named("Dummy", v3(520, 480), 1000);
    // Bare hands: 1-2 plus STR (weapon set 0 only) plus CloseQuarters.
    Player* h = armedHero(2);
    // STR 3 and CloseQuarters 2 each add to both ends of the bare 1–2 range: 1+3+2 = 6 and 2+3+2 =
    // 7.
    h->abilityModifiers[AbilitySTR] = 3;
    setFeat(0, Feat::CloseQuarters, 2);
    playerRecords[0].attackBonus = 7;
    h->meleeHit(dummy);
    ASSERT_EQ(recordedHits().size(), 1u);
    RecordedHit b = recordedHits()[0];
    EXPECT_EQ(b.minDamage, 1 + 3 + 2);
    EXPECT_EQ(b.maxDamage, 2 + 3 + 2);
    EXPECT_EQ(b.attack, 9);
    EXPECT_EQ(b.hitFlags, 0x1001u);
    EXPECT_EQ(b.weaponFlags, 0u);
    // In weapon set 1 STR no longer counts, leaving 1 + CloseQuarters 2 = 3.
    playerRecords[0].currentWeaponSet = 1;
    h->meleeHit(dummy);
    EXPECT_EQ(recordedHits().back().minDamage, 1 + 2);
    // A weapon: its range by material and enchantment, kinds and modifier bits.
    ItemInstance* sword = wield(0, "longsword", 0, 2);
    h->meleeHit(dummy);
    b = recordedHits().back();
    const float f = itemMaterialFactor(*sword);
    EXPECT_EQ(b.minDamage, int(std::trunc(f * (2 + 2) + 0.5f)) + 5);
    EXPECT_EQ(b.maxDamage, int(std::trunc(f * (8 + 2) + 0.5f)) + 5);
    EXPECT_EQ(b.bonus, 2);
    EXPECT_EQ(b.hitFlags, 0x1000u | DamageEdged);
    EXPECT_EQ(b.weaponFlags, uint32_t(sword->modifiers));
    // With MaximisedDamage set, the low end equals the high end.
    sword->modifiers |= ItemMod::MaximisedDamage;
    h->meleeHit(dummy);
    EXPECT_EQ(recordedHits().back().minDamage, recordedHits().back().maxDamage);
    // The drow: 28-47 and the frost burst on a third of its blows.
    emptyRecord(0, 3);
    playerRecords[0].player = h;
    int bursts = 0;
    for (int i = 0; i < 300; ++i) {
        h->meleeHit(dummy);
        b = recordedHits().back();
        EXPECT_EQ(b.minDamage, 28 + 3);
        EXPECT_EQ(b.maxDamage, 47 + 3);
        EXPECT_TRUE(b.weaponFlags & 0x40000);
        bursts += (b.weaponFlags & ItemMod::FrostBurst) != 0;
    }
    // Over 300 blows the frost-burst share must lie within 0.08 of one third; bit 0x40000 is on
    // every blow.
    EXPECT_NEAR(bursts / 300.0, 0.33, 0.08);
}

TEST_F(MeleeTest, ABlowThroughAWallDoesNothing) {
    testsupport::WorldBuilder b;
    testsupport::WorldTile t = testsupport::flatTile(0, 0, 960, 960, 0);
    t.flags = 0x4; // holds walls
    // A wall across x 512..524 between y 456 and 504.
    for (int r = 456 / 4; r < 504 / 4; ++r)
        for (int c = 512 / 4; c < 524 / 4; ++c) t.at(c, r) = testsupport::heightSample(0, 1);
    b.addTile(t);
    loadWorld(b);
    recordHits();
    Player* h = armedHero(0);
    // The dummy is at x 560, past the wall at 512..524, on the hero's line along y 480. The blow
    // is stopped and nothing is recorded.
    NamedCreature* dummy = named("Dummy", v3(560, 480), 1000);
    h->meleeHit(dummy);
    EXPECT_TRUE(recordedHits().empty());
    // At (480, 440) the dummy is straight below the hero, out of the wall's y range 456..504, so
    // the blow lands.
    dummy->position = v3(480, 440);
    h->meleeHit(dummy);
    EXPECT_EQ(recordedHits().size(), 1u);
}

TEST_F(MeleeTest, SwooshesFourAndShoutsSevenFramesBeforeEachBlow) {
    Player* h = armedHero(0);
    wield(0, "longsword", 0);
    named("Dummy", v3(520, 480), 1000);
    const uint32_t attack = mask(ActAttack);
    frame(h, attack, attack);
    const int start = h->stateStartTick;
    std::vector<int> swooshes, shouts;
    const std::vector<std::string> medium = {"swsh_med1.anm", "swsh_med2.anm", "swsh_med3.anm", "swsh_med4.anm"};
    size_t voices = 0;
    for (int t = 1; t <= 41; ++t) {
        // Clearing the count each frame means only a shout raised during this frame is seen.
        heroReactionLog.count = 0;
        const bool press = t == 5;
        frame(h, press ? attack : 0, press ? attack : 0);
        // A rise in the number of medium swoosh voices playing marks a new swoosh. gameTick - 1
        // undoes the increment frame() makes after the update.
        const size_t now = playing(medium).size();
        if (now > voices) swooshes.push_back(gameTick - 1 - start);
        voices = now;
        if (heroReactionLog.count && heroReactionLog.event == 17) shouts.push_back(gameTick - 1 - start);
    }
    // 12 and 30 are the blows on 16 and 34 less four frames. The shouts, event 17, come seven
    // frames before each blow: 9 and 27.
    EXPECT_EQ(swooshes, (std::vector<int>{12, 30}));
    EXPECT_EQ(shouts, (std::vector<int>{9, 27}));
    // The metal bit adds its own swoosh.
    EXPECT_FALSE(playing({"swsh_mtl1.anm", "swsh_mtl2.anm", "swsh_mtl3.anm", "swsh_mtl4.anm"}).empty());
}

TEST_F(MeleeTest, AScriptEquippingABowMidSwingEndsTheChain) {
    recordHits();
    Player* h = armedHero(0);
    wield(0, "longsword", 0);
    named("Dummy", v3(520, 480), 1000);
    const uint32_t attack = mask(ActAttack);
    frame(h, attack, attack);
    frame(h, 0);
    ASSERT_EQ(h->heroState, HeroSwing);
    // The style has no chain row: the next frame ends the swing without reading one.
    EXPECT_EQ(meleeChainRow(0, 4), nullptr);
    EXPECT_EQ(meleeChainRow(0, 9), nullptr);
    EXPECT_NE(meleeChainRow(3, 4), nullptr);
    // The style is switched straight to 4 without equipping a bow. The next frame drops the swing
    // back to ready, before the blow on frame 16, so no hit is recorded.
    playerRecords[0].weaponStyle = 4;
    frame(h, 0);
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_TRUE(recordedHits().empty());
}

TEST_F(MeleeTest, TheSwingLungesForwardInItsWindow) {
    Player* h = armedHero(0);
    wield(0, "longsword", 0);
    const uint32_t attack = mask(ActAttack);
    frame(h, attack, attack);
    // With no target, the single swing ends on frame 20. The hero's x must be the same at the end
    // as at the start.
    std::vector<float> xs = {h->position.x};
    for (int t = 1; t < 20; ++t) {
        frame(h, 0);
        xs.push_back(h->position.x);
    }
    // Nothing moves before frame 26 of a single swing (which ends on 20).
    EXPECT_FLOAT_EQ(xs.back(), xs.front());
    runUntilReady(h);
    gameTick += 60;
    frame(h, attack, attack);
    // The dummy is placed 60 units ahead only after the chain has started. The press on frame 5
    // then finds a target and extends the chain into the lunge.
    named("Dummy", v3(h->position.x + 60, 480), 1000);
    const float x0 = h->position.x;
    for (int t = 1; t <= 40; ++t) frame(h, t == 5 ? attack : 0, t == 5 ? attack : 0);
    // Frames 26 to 40 at 77.656 units a second.
    EXPECT_NEAR(h->position.x - x0, 15 * 77.656f / 60.0f, 0.5f);
}

class BowTest : public HeroCombatTest {
protected:
    // A class-0 hero with a shortbow in style 4. A quiver of that many arrows is equipped only
    // when the count is positive.
    Player* archer(int arrows, uint64_t bowMods = 0) {
        Player* h = armedHero(0);
        wield(0, "shortbow", 4, bowMods);
        if (arrows > 0) equipQuiver(0, arrows);
        return h;
    }
    // The count of the equipped quiver, or -1 when its reference resolves to no item.
    int quiverCount() {
        const ItemInstance* q = resolveItemRef(&playerRecords[0], playerRecords[0].equipment[SlotQuiver]);
        return q ? q->count : -1;
    }
};

TEST_F(BowTest, TheArrowFliesOnTheReleaseFrameOfTheSpeed) {
    struct Case {
        uint64_t mods;
        int reflexes;
        int release;
    };
    for (const Case& c : {Case{0, 0, 10}, Case{ItemMod::Speed, 0, 6}, Case{ItemMod::Superhaste, 0, 2},
                          Case{0, 2, 8}}) {
        Player* h = archer(35, c.mods);
        if (c.reflexes) setFeat(0, Feat::CombatReflexes, c.reflexes);
        const uint32_t attack = mask(ActAttack);
        frame(h, attack, attack);
        ASSERT_EQ(h->heroState, HeroShot);
        int released = -1;
        // The release frame is the first on which the quiver of 35 drops to 34. Speed gives 6,
        // Superhaste 2, and CombatReflexes at level 2 gives 8, against 10 unmodified.
        for (int t = 1; t <= 30 && released < 0; ++t) {
            frame(h, 0);
            if (quiverCount() == 34) released = t;
        }
        EXPECT_EQ(released, c.release) << c.mods << " " << c.reflexes;
        EXPECT_EQ(arrowsInFlight().size(), 1u);
        runUntilReady(h);
        // The case's arrows and hero are deleted, so the next case again counts exactly one arrow
        // in flight.
        for (MissileWeapon* m : arrowsInFlight()) delete m;
        playerRecords[0].player = nullptr;
        delete h;
        gameTick += 100;
    }
}

TEST_F(BowTest, ArrowSpreadIsNarrowWithAccuracy) {
    for (bool accuracy : {false, true}) {
        int widest = 0;
        for (int shot = 0; shot < 40; ++shot) {
            Player* h = archer(35);
            if (accuracy) setFeat(0, Feat::Accuracy, 1);
            const uint32_t attack = mask(ActAttack);
            frame(h, attack, attack);
            runUntilReady(h);
            const auto arrows = arrowsInFlight();
            ASSERT_EQ(arrows.size(), 1u);
            // Adding 0x4000 lines the arrow's heading up with the hero's. The int16_t cast wraps
            // the difference into a signed angle, so left and right spreads compare by size.
            const int16_t off = int16_t(arrows[0]->heading + 0x4000 - h->heading);
            widest = std::max(widest, std::abs(int(off)));
            EXPECT_LE(std::abs(int(off)), accuracy ? 250 : 1000);
            EXPECT_LE(std::fabs(arrows[0]->velocity.z), 30.0f);
            // Each arrow leaves at 400 units a second horizontally, from a height of 48.
            EXPECT_NEAR(std::hypot(arrows[0]->velocity.x, arrows[0]->velocity.y), 400.0f, 0.01f);
            EXPECT_EQ(arrows[0]->position.z, 48.0f);
            delete arrows[0];
            playerRecords[0].player = nullptr;
            delete h;
            gameTick += 50;
        }
        // The widest of the 40 shots must pass 100 with Accuracy, or 400 without. This shows there
        // is real spread and not always a straight shot.
        EXPECT_GT(widest, accuracy ? 100 : 400);
    }
}

TEST_F(BowTest, ArrowAbilityDamageAndManaPaidWhenTheArrowFlies) {
    // (ability, feat, level, expected min, expected max) over a slot of 3-9.
    struct Case {
        int ability;
        uint64_t feat;
        int level;
        int lo, hi;
        uint32_t kinds = 0;
    };
    const Case cases[] = {
        {1, Feat::FlamingArrow, 2, 3 + 10, 9 + int(std::pow(10.0, 1.1))},
        {5, Feat::IceArrow, 2, 3 + 10, 9 + int(std::pow(10.0, 1.2))},
        {6, Feat::ShockArrow, 3, 3 + 15, 9 + int(std::pow(15.0, 1.3))},
        {2, Feat::ExplodingArrow, 2, 3, 9 + 10},
    };
    for (const Case& c : cases) {
        Player* h = archer(35);
        PlayerRecord& r = playerRecords[0];
        setFeat(0, c.feat, c.level);
        // The slot of the ability: the held button arms it through the cast start.
        const int16_t id = c.ability == 1 ? 6 : c.ability == 2 ? 7 : c.ability == 5 ? 21 : 20;
        // Slot 0 gets the 3–9 range and a cost of 4.0. This is the cost behind mana falling from
        // 20 to 16.
        r.spells[0] = makeSpellSlot("x", id, 0, 1, 0, 3, 9, 4.0f, {}, 0, 5);
        r.mana = 20;
        r.maxMana = 0; // no regeneration
        h->arrowAbility = uint8_t(c.ability);
        const uint32_t magic = mask(ActMagic);
        // The magic button stays held until the hero is ready again, through the cast start and
        // the shot.
        frame(h, magic, magic);
        runUntilReady(h, 400, magic);
        const auto arrows = arrowsInFlight();
        ASSERT_EQ(arrows.size(), 1u);
        EXPECT_EQ(arrows[0]->missileType, c.ability);
        EXPECT_EQ(arrows[0]->minDamage, c.lo) << c.ability;
        EXPECT_EQ(arrows[0]->maxDamage, c.hi) << c.ability;
        EXPECT_EQ(uint32_t(arrows[0]->hitFlags), c.kinds | 0u) << "the missile kind is masked off";
        EXPECT_FLOAT_EQ(r.mana, 16.0f);
        // The armed ability is used up by the shot.
        EXPECT_EQ(h->arrowAbility, 0);
        delete arrows[0];
        playerRecords[0].player = nullptr;
        delete h;
        gameTick += 50;
    }
    // No ability: the bow's range plus EnchantArrows, the missile kind kept.
    Player* h = archer(35);
    // With no ability, EnchantArrows at level 2 adds 2 to each end of the bow's range. No mana is
    // paid and the missile-damage flag stays.
    setFeat(0, Feat::EnchantArrows, 2);
    playerRecords[0].mana = 50;
    playerRecords[0].maxMana = 0;
    frame(h, mask(ActAttack), mask(ActAttack));
    runUntilReady(h);
    const auto arrows = arrowsInFlight();
    ASSERT_EQ(arrows.size(), 1u);
    int lo, hi;
    itemDamageRange(*heroWeapon(playerRecords[0]), &lo, &hi);
    EXPECT_EQ(arrows[0]->minDamage, lo + 2);
    EXPECT_EQ(arrows[0]->maxDamage, hi + 2);
    EXPECT_EQ(uint32_t(arrows[0]->hitFlags), DamageMissile);
    EXPECT_FLOAT_EQ(playerRecords[0].mana, 50.0f);
}

TEST_F(BowTest, MultishotFansItsArrowsAndEmptiesASmallQuiver) {
    // Only two arrows are in the quiver, so MultiShot at level 3 fires just those two.
    Player* h = archer(2);
    PlayerRecord& r = playerRecords[0];
    setFeat(0, Feat::MultiShot, 3);
    r.spells[0] = makeSpellSlot("multishot", 8, 0, 1, 0, 1, 1, 5.0f, {}, 0, 7);
    r.mana = 50;
    r.maxMana = 0; // no regeneration
    h->arrowAbility = 3;
    const uint32_t magic = mask(ActMagic);
    frame(h, magic, magic);
    runUntilReady(h, 400, magic);
    const auto arrows = arrowsInFlight();
    ASSERT_EQ(arrows.size(), 2u);
    std::set<int> offsets;
    // Offsets are measured from the first arrow. Some arrow must sit 2048 to one side of it.
    for (MissileWeapon* m : arrows) offsets.insert(int16_t(m->heading - arrows[0]->heading));
    EXPECT_TRUE(offsets.count(2048) || offsets.count(-2048));
    EXPECT_EQ(r.equipment[SlotQuiver], -1);
    EXPECT_EQ(r.bags[BagWeapons].count, 1) << "the empty quiver left the bag";
    // Paid once; the bag change recomputes the maximum, which may cap it.
    EXPECT_FLOAT_EQ(r.mana, std::min(45.0f, r.maxMana));
}

TEST_F(BowTest, QuiverWarningsAndTheNextStartEquipsTheLastQuiver) {
    Player* h = archer(0);
    const uint32_t attack = mask(ActAttack);
    frame(h, attack, attack);
    // With no quiver the press is refused. It raises reaction 4 and shows the no-arrows indicator
    // for 120 frames.
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_EQ(heroReactionLog.event, 4);
    EXPECT_EQ(hudIndicatorTimers[0][kIndicatorNoArrows], 120);
    // A quiver in the bag is equipped on the next start, and shoots a frame later.
    ItemInstance* last = give(0, "arrows", 0, 12);
    frame(h, attack, attack);
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_EQ(resolveItemRef(&playerRecords[0], playerRecords[0].equipment[SlotQuiver]), last);
    EXPECT_EQ(hudIndicatorTimers[0][kIndicatorArrowCount], 240);
    frame(h, attack, attack);
    EXPECT_EQ(h->heroState, HeroShot);
}

TEST_F(BowTest, LightPressureOnlyAimsAndTheLineNeedsTargetting) {
    Player* h = archer(35);
    const uint32_t attack = mask(ActAttack);
    // At 0.1 pressure the press only aims. No line is drawn until the hero has the Targetting
    // feat.
    frame(h, attack, attack, 0.1f);
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_EQ(effectLineCount, 0);
    setFeat(0, Feat::Targetting, 1);
    frame(h, attack, attack, 0.1f);
    EXPECT_EQ(h->heroState, HeroReady);
    ASSERT_EQ(effectLineCount, 2);
    const EffectLine& a = effectLines[0];
    const EffectLine& b = effectLines[1];
    EXPECT_FLOAT_EQ(a.z0, 48.0f);
    // The two lines run 360 and 72 units along +x from a height of 48. The first brightens from
    // alpha 0x20 to 0x80, and the second fades to 0.
    EXPECT_NEAR(a.x1 - a.x0, 360.0f, 1e-3);
    EXPECT_NEAR(b.x1 - b.x0, 72.0f, 1e-3);
    EXPECT_EQ(a.alpha0, 0x20);
    EXPECT_EQ(a.alpha1, 0x80);
    EXPECT_EQ(b.alpha1, 0x00);
    EXPECT_EQ(a.red0, 0x40);
    EXPECT_EQ(a.blue0, 0x80);
    // The lines are cleared before the 0.5 press, so the two counted afterwards come from that
    // frame. That press shoots while still drawing the line.
    clearGlowSpritesAndLines();
    frame(h, attack, attack, 0.5f);
    EXPECT_EQ(h->heroState, HeroShot);
    EXPECT_EQ(effectLineCount, 2);
}

class BlockTest : public HeroCombatTest {};

TEST_F(BlockTest, CanBlockByWhatIsWorn) {
    struct Case {
        int heroClass;
        std::vector<const char*> items; // worn in their kind's slot
        bool want;
    };
    // Class 0 can block with a melee weapon or a shield, but never while a shortbow is worn, even
    // with a shield. Class 3 can always block.
    const Case cases[] = {
        {0, {}, false},
        {0, {"longsword"}, true},
        {0, {"woodenshield"}, true},
        {0, {"greatsword"}, true},
        {0, {"shortbow"}, false},
        {0, {"shortbow", "woodenshield"}, false},
        {3, {}, true},
        {3, {"shortbow"}, true},
    };
    for (const Case& c : cases) {
        emptyRecord(0, c.heroClass);
        for (const char* name : c.items) {
            ItemInstance* item = give(0, name);
            // The item's kind is used directly as its equipment slot index.
            playerRecords[0].equipment[itemTypeOf(item)->kind] =
                itemRefFromPointer(&playerRecords[0], item);
        }
        EXPECT_EQ(canBlock(0), c.want) << c.heroClass << " " << c.items.size();
    }
}

TEST_F(BlockTest, HeldBlockEndsAfterThirtyFramesWithoutAShieldAndLastsWithOne) {
    Player* h = armedHero(0);
    wield(0, "longsword", 0);
    const uint32_t block = mask(ActBlock);
    frame(h, block, block);
    ASSERT_EQ(h->heroState, HeroBlock);
    int held = 0;
    while (h->heroState == HeroBlock && held < 100) {
        frame(h, block);
        ++held;
    }
    // The record starts with a blockTimer of 0.5, which drains over 30 frames. The 31st frame ends
    // the block.
    EXPECT_EQ(held, 31); // 30 frames of the timer, then the frame that ends it
    EXPECT_EQ(playerRecords[0].blockTimer, 0.0f);
    // A new block only once the timer has refilled, 15 frames later.
    int wait = 0;
    while (h->heroState != HeroBlock && wait < 40) {
        frame(h, block, block);
        ++wait;
    }
    // The 16 frames count the press that finally starts a block once the 15-frame refill is done.
    EXPECT_EQ(wait, 16);
    // With a shield it lasts while held.
    frame(h, 0);
    ItemInstance* shield = give(0, "woodenshield");
    playerRecords[0].equipment[SlotShield] = itemRefFromPointer(&playerRecords[0], shield);
    // Twenty idle frames let the timer refill before the shielded block starts.
    for (int i = 0; i < 20; ++i) frame(h, 0);
    frame(h, block, block);
    ASSERT_EQ(h->heroState, HeroBlock);
    for (int i = 0; i < 200; ++i) frame(h, block);
    EXPECT_EQ(h->heroState, HeroBlock);
    frame(h, 0);
    EXPECT_EQ(h->heroState, HeroReady);
}

TEST_F(BlockTest, ARefusedBlockShowsTheErrorForThreeSeconds) {
    Player* h = armedHero(0);
    wield(0, "shortbow", 4);
    frame(h, mask(ActBlock), mask(ActBlock));
    EXPECT_EQ(h->heroState, HeroReady);
    ASSERT_EQ(infoBoxLog().size(), 1u);
    // The refusal shows the ErrorBlocking box for 180 frames, three seconds.
    EXPECT_EQ(infoBoxLog()[0], "ErrorBlocking 180");
    // A peaceful level refuses with the shout instead.
    levelFlagsValue() = kLevelPeaceful;
    wield(0, "longsword", 0);
    heroReactionLog = {0, -1, -1, {}};
    frame(h, mask(ActBlock), mask(ActBlock));
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_EQ(heroReactionLog.event, 5);
}

TEST_F(BlockTest, ABlockDeflectsAFrontalBlowOfARealBugBear) {
    Player* h = armedHero(0);
    wield(0, "longsword", 0);
    const Vec3 bearAt = v3(530, 480);
    // The bugbear is 50 units ahead, with heading 0x8000 toward the hero.
    BugBear* bear = createPooledObject<BugBear>(&bearAt, int16_t(0x8000), nullptr);
    ASSERT_NE(bear, nullptr);
    frame(h, mask(ActBlock), mask(ActBlock));
    ASSERT_EQ(h->heroState, HeroBlock);
    const float before = playerRecords[0].hitPoints;
    // A hit of 10 from the front while blocking leaves the hit points unchanged. After the bear
    // moves behind the hero, the same hit lowers them.
    h->takeDamage(10, bear, 0x1008);
    frame(h, mask(ActBlock));
    EXPECT_EQ(playerRecords[0].hitPoints, before);
    // From behind it lands.
    bear->position = v3(430, 480);
    h->takeDamage(10, bear, 0x1008);
    frame(h, mask(ActBlock));
    EXPECT_LT(playerRecords[0].hitPoints, before);
}

} // namespace
