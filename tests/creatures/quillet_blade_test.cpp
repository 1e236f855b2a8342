// The summoned blade: the whirl, slash and wind-up choices with their hits, the stroke rhythm,
// the end cue and final burst (none from a weapon model without points), the live count and
// the story's camera holding the search off.
#include "spell_object_fixture.h"

#include "creatures/quillet_blade.h"
#include "objects/object_tasks.h"
#include "player/items.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "tests/render/drawn_model.h"

#include <cmath>

using namespace testsupport;

namespace {

// Test fixture that only adds a shortcut for spawning blades on top of the spell-object set-up.
class BladeTest : public SpellObjectTest {
protected:
    // Spawns a pooled blade 60 above the origin by default, owned by caster (null in several
    // tests) and of the given kind, which the kinds test shows sets power to kind plus one for
    // kinds 0 to 9.
    QuilletBlade* blade(GameObject* caster, int kind = 1, const Vec3& at = v3(0, 0, 60)) {
        return createPooledObject<QuilletBlade>(&at, int16_t(0), caster, kind);
    }
};

// Four enemies around the caster make the blade whirl, three do not. With none nearby, the far
// monster is the only target and lies beyond slashing reach, so the blade winds up.
TEST_F(BladeTest, MobbedCasterMakesItWhirlOtherwiseTheNearestIsSlashed) {
    const struct {
        int enemies;
        int want;
    } cases[] = {{4, QuilletBlade::Whirl}, {3, QuilletBlade::Slash}, {0, QuilletBlade::WindUp}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.enemies);
        Player* caster = hero(v3(0, 0, 0));
        // Around the caster, each about 108 from the point 60 above it.
        for (int i = 0; i < k.enemies; ++i) {
            // Angles 0, 1.5, 3 and 4.5 radians put the enemies at distinct points on the ring.
            const float a = float(i) * 1.5f;
            monster(v3(90 * std::cos(a), 90 * std::sin(a), 0));
        }
        // From the blade this monster is about 306 away (300 across, 60 down), past the 180 reach
        // but still found by the search.
        Creature* far = monster(v3(0, 300, 0)); // within the search, outside the crowd
        QuilletBlade* b = blade(caster);
        step(b);
        EXPECT_EQ(b->state, k.want);
        // The whirl animation cue plays once, and only in the whirl case.
        EXPECT_EQ(playing("spel_whirl_mord.anm"), k.want == QuilletBlade::Whirl ? 1 : 0);
        if (k.enemies == 0) {
            EXPECT_EQ(b->targetLink.get(), far);
        }
        // Clearing objects and effects keeps one case's monsters and cues from counting in the
        // next case.
        destroyAllObjects();
        endAllEffects();
    }
}

// The victim is level with the blade, so the distance is exact: 180 is still within reach and 181
// is not.
TEST_F(BladeTest, AVictimWithinReachIsSlashedFartherOneChargedAfterItsWindUp) {
    const struct {
        float distance;
        int want;
    } cases[] = {{180.0f, QuilletBlade::Slash}, {181.0f, QuilletBlade::WindUp}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        Player* caster = hero(v3(0, 0, 0));
        Creature* victim = monster(v3(k.distance, 0, 60));
        QuilletBlade* b = blade(caster, 2);
        step(b);
        EXPECT_EQ(b->state, k.want);
        EXPECT_EQ(b->targetLink.get(), victim);
        destroyAllObjects();
    }
    // The wind-up lasts 61 frames, then the charge flies in and hits on arrival.
    Player* caster = hero(v3(0, 0, 0));
    Creature* victim = monster(v3(181, 0, 60));
    QuilletBlade* b = blade(caster, 2); // power 3
    step(b);
    // The choosing update does not count toward the wind-up, so the blade stays in WindUp for
    // updates 2 through 62 and switches to Charge on update 63.
    for (int frame = 1; frame <= 61; ++frame) {
        step(b);
        ASSERT_EQ(b->state, QuilletBlade::WindUp) << frame;
    }
    step(b);
    EXPECT_EQ(b->state, QuilletBlade::Charge);
    EXPECT_EQ(playing("spel_charge_mord.anm"), 1);
    // Capped at 600 updates so a charge that never arrives fails the test instead of hanging it.
    for (int frame = 0; frame < 600 && b->state == QuilletBlade::Charge; ++frame) step(b);
    ASSERT_EQ(b->state, QuilletBlade::Slash);
    // Only hits flagged 0x104 are charges. Exactly one lands, a fixed 60 damage at power 3, after
    // which the blade slashes with its counter reset.
    const auto charges = hitsWith(0x104);
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].target, victim);
    EXPECT_EQ(charges[0].attacker, b);
    EXPECT_EQ(charges[0].minDamage, 60);
    EXPECT_EQ(charges[0].maxDamage, 60);
    EXPECT_EQ(charges[0].attack, 40);
    EXPECT_EQ(b->counter, 0);
}

// Update 1 chooses the target, and each 61-frame stroke strikes on its 48th frame. That gives hits
// on updates 1+48=49, 49+61=110 and 110+61=171.
TEST_F(BladeTest, SlashStrikesOnTheFortyEighthFrameOfEachStroke) {
    Player* caster = hero(v3(0, 0, 0));
    Creature* victim = monster(v3(100, 0, 0));
    QuilletBlade* b = blade(caster, 0); // power 1
    std::vector<int> strikes;
    for (int update = 1; update <= 200; ++update) {
        const size_t before = world.hits.size();
        step(b);
        if (world.hits.size() > before) strikes.push_back(update);
    }
    // The first update chooses; strokes of 61 frames follow.
    EXPECT_EQ(strikes, (std::vector<int>{49, 110, 171}));
    // At power 1 every slash hits for 2 to 8 damage with attack 30 and flags 0x108.
    for (const RecordedHit& h : world.hits) {
        EXPECT_EQ(h.target, victim);
        EXPECT_EQ(h.minDamage, 2);
        EXPECT_EQ(h.maxDamage, 8);
        EXPECT_EQ(h.attack, 30);
        EXPECT_EQ(h.hitFlags, 0x108u);
    }
    // A victim that dies sends the blade back to following.
    victim->flags |= NotAlive;
    step(b);
    EXPECT_EQ(b->state, QuilletBlade::Follow);
}

// The four enemies sit about 45 from the blade: 40 across and 20 below it.
TEST_F(BladeTest, TheWhirlStrikesTheNearestEveryTwentyFramesAndEnds) {
    Player* caster = hero(v3(0, 0, 0));
    for (int i = 0; i < 4; ++i) {
        const float a = float(i) * 1.5f;
        monster(v3(40 * std::cos(a), 40 * std::sin(a), 40));
    }
    QuilletBlade* b = blade(caster, 4); // power 5
    step(b);
    ASSERT_EQ(b->state, QuilletBlade::Whirl);
    int frames = 0;
    while (b->state == QuilletBlade::Whirl && frames < 400) step(b), ++frames;
    // 65536 / 512 = 128, so the whirl ends on the update after its 128th.
    EXPECT_EQ(frames, 129); // the circle closes once past 65536 / 512 frames
    const auto strikes = hitsWith(0x108);
    // Counters 80, 100 and 120, each on an enemy within 72 of the blade.
    EXPECT_EQ(strikes.size(), 3u);
    for (const RecordedHit& h : strikes) {
        EXPECT_EQ(h.minDamage, 10);
        EXPECT_EQ(h.maxDamage, 40);
    }
}

// Each case runs with a weapon model that has points and one that has none, and a model without
// points must emit no particles.
TEST_F(BladeTest, EndCueThenFinalBurstFromTheWeaponsPoints) {
    for (bool withPoints : {true, false}) {
        SCOPED_TRACE(withPoints);
        installLumps(withPoints);
        QuilletBlade* b = blade(nullptr, 0);
        EXPECT_EQ(b->life, kBladeLife);
        clearParticles();
        {
            const EquipmentModelRow* row = equipmentModelRow(itemModelIndex(b->item));
            fprintf(stderr, "DBG row %p data %p points %d\n", (void*)row, row ? (void*)row->modelData : nullptr, modelPointCount(modelView(row ? row->modelData : nullptr)));
        }
        b->draw();
        // A normal draw emits 2 particles when the model has points.
        EXPECT_EQ(quilletBladeEmitter.liveCount, withPoints ? 2 : 0);
        b->life = 56;
        // Going from life 56 to 55 plays no end cue. The update that takes life from 55 to 54
        // starts it.
        step(b);
        EXPECT_EQ(playing("spel_end_mord.anm"), 0);
        step(b);
        EXPECT_EQ(b->life, 54);
        EXPECT_EQ(playing("spel_end_mord.anm"), 1);
        // From life 2 the step leaves the blade on its last frame, whose draw bursts 3000
        // particles. The next step removes the blade.
        b->life = 2;
        step(b);
        clearParticles();
        b->draw();
        // The last frame's burst; a model without points glitters nowhere (no draw modulo 0).
        EXPECT_EQ(quilletBladeEmitter.liveCount, withPoints ? 3000 : 0);
        step(b);
        EXPECT_TRUE(objectsOf<QuilletBlade>().empty());
        endAllEffects();
    }
}

// The live count rises by one per blade and falls by one when a blade is deleted directly or
// destroyed with all objects.
TEST_F(BladeTest, LiveCountFollowsTheBladesAndALevelChangeClearsIt) {
    Player* caster = hero(v3(0, 0, 0));
    QuilletBlade* first = blade(caster);
    blade(caster);
    EXPECT_EQ(liveBladeCount, 2);
    delete first;
    EXPECT_EQ(liveBladeCount, 1);
    destroyAllObjects();
    EXPECT_EQ(liveBladeCount, 0);
    // Never below zero.
    blade(nullptr);
    // Forcing the count to zero while one blade still exists checks that destroying that blade
    // leaves the count at zero, not below it.
    liveBladeCount = 0;
    destroyAllObjects();
    EXPECT_EQ(liveBladeCount, 0);
}

TEST_F(BladeTest, NoSearchWhileTheStoryOwnsTheCamera) {
    Player* caster = hero(v3(0, 0, 0));
    monster(v3(100, 0, 0));
    QuilletBlade* b = blade(caster);
    // While the flag is set, the blade neither searches nor picks a target. Once it is cleared, a
    // single update finds the monster at 100 and slashes.
    scriptOwnsCamera = 1;
    for (int i = 0; i < 10; ++i) step(b);
    EXPECT_EQ(b->state, QuilletBlade::Follow);
    EXPECT_EQ(b->targetLink.get(), nullptr);
    scriptOwnsCamera = 0;
    step(b);
    EXPECT_EQ(b->state, QuilletBlade::Slash);
}

TEST_F(BladeTest, KindsPickTheWeaponLookAndPower) {
    const struct {
        int kind;
        const char* type;
        int power;
    } cases[] = {{0, "dagger", 1}, {3, "scimitar", 4}, {4, "greatsword", 5}, {9, "greatsword", 10}, {-1, "greatsword", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        QuilletBlade* b = blade(nullptr, k.kind);
        EXPECT_EQ(b->item.type, findItemTypeByName(k.type));
        EXPECT_EQ(itemLevel(b->item), 5);
        EXPECT_EQ(b->power, k.power);
        delete b;
    }
}

TEST_F(BladeTest, DrawnWithItsTwoLayerHaloForItsOwnDrawOnly) {
    // The cues' lump is loaded before the drawing device exists: its models stay unbuffered.
    ASSERT_NE(requireLump("fx.lmp"), nullptr);
    rendertest::ModelDrawLog log;
    QuilletBlade* b = blade(nullptr, 2);
    // The blade's weapon row holds a drawable model with halo vertices.
    EquipmentModelRow& row = equipmentModelTable[itemModelIndex(b->item)];
    VifBuilder model = skinnedBoxModel();
    model.flags(uint8_t(0x02 | kVifHaloVertices));
    row.modelData = log.model(model.build());
    // Clearing the log here means only the blade's own draw is inspected.
    log.clear();
    b->draw();
    EXPECT_EQ(log.skinnedDraws(), 1);
    const struct {
        float red, alpha, width;
    } layers[2] = {{0, 100, 400}, {60, 100, 100}};
    for (int i = 0; i < 2; ++i) {
        const auto regs = log.registersAt(i);
        EXPECT_NEAR(regs.at(186)[0], layers[i].red / 128.0f, 1e-6f) << i;
        EXPECT_NEAR(regs.at(186)[3], layers[i].alpha / 255.0f, 1e-6f) << i;
        EXPECT_NEAR(regs.at(187)[0], layers[i].width * 0.075f * 1.2f, 1e-3f) << i;
    }
    // After drawing, the halo layer state is back to its defaults, so later draws are not haloed.
    EXPECT_EQ(haloLayerCount, 0);
    EXPECT_EQ(haloLayers, defaultHaloLayers);
}

} // namespace
