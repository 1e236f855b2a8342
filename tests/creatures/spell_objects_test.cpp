// The monsters' spell objects: the blade barrier cutting heroes only, the growth of righteous
// might, the anti-magic field's immunity bit and flashes, the swarm's stings and chase, and each
// ending on the update after its creature is deleted.
#include "spell_object_fixture.h"

#include "creatures/spell_objects.h"
#include "objects/object_flags.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

#include <cmath>
#include <vector>

using namespace testsupport;

namespace {

// A creature that logs what reaches its take-damage operation.
class Dummy : public Creature {
public:
    // The hero flag is what the barrier and the swarm test for, so heroFlag decides which dummies
    // they may hit.
    Dummy(const Vec3* p, bool heroFlag) : Creature(p, 0, nullptr, 100, nullptr) {
        if (heroFlag) flags |= IsHero;
    }
    // Records each hit, with the tick it landed on, instead of applying it, so hit points never
    // change and the tests can check amount, source, kinds and timing.
    void takeDamage(int amount, GameObject* attacker, uint32_t kinds) override {
        taken.push_back({amount, attacker, kinds, gameTick});
    }
    struct Taken {
        int amount;
        GameObject* attacker;
        uint32_t kinds;
        int32_t tick;
    };
    // One entry per takeDamage call, kept in call order.
    std::vector<Taken> taken;
};

class SpellObjectsTest : public SpellObjectTest {
protected:
    // Writes tone cue lumps for the two casters so the spells' start, loop and end cues resolve;
    // playingIn looks clips up in these same lumps.
    void SetUp() override {
        SpellObjectTest::SetUp();
        LumpBuilder lilvarra, shaman;
        addToneCues(lilvarra, {"spel_cas_bladebarrier_start", "spel_cas_bladebarrier_loop",
                               "spel_cas_bladebarrier_end", "spel_cas_lil_antimagic"});
        addToneCues(shaman, {"spel_cas_insects_start", "spel_cas_insects_loop", "spel_cas_insects_end"});
        install->writeLump("lilvarra.lmp", lilvarra);
        install->writeLump("kshaman.lmp", shaman);
        gameTick = 1199; // the next tick is divisible by 60
    }
    // Relinking puts the dummy in the grid so the area queries made by the spells find it at its
    // position.
    Dummy* dummy(const Vec3& at, bool heroFlag) {
        Dummy* d = createPooledObject<Dummy>(&at, heroFlag);
        relinkInGrid(d);
        return d;
    }
    template <class T>
    bool alive(T* o) {
        for (T* t : objectsOf<T>())
            if (t == o) return true;
        return false;
    }
    // Counts effect slots with a non-empty stack whose first channel plays this clip; the tests
    // expect 0 or 1.
    int playingIn(const char* lump, const char* cue) {
        const uint8_t* clip = requireLumpEntry(lump, cue);
        int n = 0;
        for (EffectSlot& s : effectSlots) n += s.stack.count != 0 && s.stack.channels[0].clip == clip;
        return n;
    }
};

TEST_F(SpellObjectsTest, TheBarrierCutsHeroesStandingCloseTenTimes) {
    Dummy* caster = dummy(v3(0, 0, 0), false);
    Dummy* heroNear = dummy(v3(40, 0, 0), true);
    Dummy* monsterNear = dummy(v3(-40, 0, 0), false);
    Dummy* heroFar = dummy(v3(300, 0, 0), true);
    // Creating on tick 1200 lines the first cut up with a multiple of 60.
    gameTick = 1200;
    BladeBarrierSpell* barrier = createPooledObject<BladeBarrierSpell>(caster);
    EXPECT_EQ(barrier->radius, caster->radius + 10);
    EXPECT_EQ(playingIn("lilvarra.lmp", "spel_cas_bladebarrier_loop.anm"), 1);
    int frames = 0;
    while (alive(barrier) && frames < 1000) step(barrier), ++frames;
    EXPECT_EQ(frames, 601) << "600 frames, gone on the update past them";
    // 600 frames at one cut per 60 ticks gives 10 cuts. The hero 40 units away is hit; the hero at
    // 300 units and the monster at -40 are not.
    ASSERT_EQ(heroNear->taken.size(), 10u);
    for (const Dummy::Taken& t : heroNear->taken) {
        EXPECT_GE(t.amount, 8);
        EXPECT_LE(t.amount, 13);
        EXPECT_EQ(t.attacker, barrier);
        // Every cut carries the same kinds mask and the barrier as its attacker, not the caster.
        EXPECT_EQ(t.kinds, 8u);
        EXPECT_EQ(t.tick % 60, 0);
    }
    EXPECT_TRUE(monsterNear->taken.empty());
    EXPECT_TRUE(heroFar->taken.empty());
    EXPECT_TRUE(caster->taken.empty());
    // Once the barrier is gone its loop cue has stopped and its end cue plays once.
    EXPECT_EQ(playingIn("lilvarra.lmp", "spel_cas_bladebarrier_loop.anm"), 0);
    EXPECT_EQ(playingIn("lilvarra.lmp", "spel_cas_bladebarrier_end.anm"), 1);
}

TEST_F(SpellObjectsTest, MightGrowsOverTheFirstSecondAndShrinksOverTheLast) {
    Dummy* caster = dummy(v3(0, 0, 0), false);
    gameTick = 1000;
    RighteousMightSpell* might = createPooledObject<RighteousMightSpell>(caster);
    std::vector<std::pair<int, float>> seen;
    for (int age = 1; age <= 600; ++age) {
        step(might);
        if (age == 30 || age == 60 || age == 300 || age == 540 || age == 570) seen.push_back({age, might->growth});
    }
    // Growth climbs linearly over the first 60 updates (0.5 at 30, 1.0 at 60), holds at 1.0 and
    // falls over the last 60 (1.0 at 540, 0.5 at 570). These halves are exact in float, so exact
    // comparison holds.
    EXPECT_EQ(seen, (std::vector<std::pair<int, float>>{{30, 0.5f}, {60, 1.0f}, {300, 1.0f}, {540, 1.0f}, {570, 0.5f}}));
    // The 601st update removes it, as with the barrier.
    step(might);
    EXPECT_FALSE(alive(might));
}

TEST_F(SpellObjectsTest, TheFieldGuardsItsCasterAndFlashesAtBothEnds) {
    const struct {
        const char* what;
        bool deleteCaster;
    } cases[] = {{"ends on its timer", false}, {"its caster deleted", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Dummy* caster = dummy(v3(0, 0, 0), false);
        // Cleared so the count of 40 comes from this field's cast flash alone.
        clearParticles();
        AntimagicFieldSpell* field = createPooledObject<AntimagicFieldSpell>(caster);
        // The immunity bit goes onto the caster as soon as the field is created.
        EXPECT_EQ(caster->resistanceFlags & kElementImmunity, kElementImmunity);
        EXPECT_EQ(antimagicCastEmitter.liveCount, 40);
        clearParticles();
        if (k.deleteCaster) {
            // The caster is deleted before the field's next update, so that update must notice the
            // missing creature, end without a flash and not touch the caster's flags.
            delete caster;
            step(field);
            EXPECT_FALSE(alive(field));
            EXPECT_EQ(antimagicCastEmitter.liveCount, 0) << "no caster: no flash";
        } else {
            int frames = 0;
            while (alive(field) && frames < 1000) step(field), ++frames;
            // 360 frames of life plus the update that removes it.
            EXPECT_EQ(frames, 361);
            // The end flash again emits 40 particles, and the caster loses the immunity bit.
            EXPECT_EQ(antimagicCastEmitter.liveCount, 40);
            EXPECT_EQ(caster->resistanceFlags & kElementImmunity, 0u);
            delete caster;
        }
        // Ends any sounds left over so the second case starts with no effect slots busy.
        endAllEffects();
    }
}

TEST_F(SpellObjectsTest, TheSwarmStingsOnceASecondWithinReachAndChasesFromFrameOneTwenty) {
    Dummy* victim = dummy(v3(0, 0, 0), true);
    InsectPlagueSpell* swarm = createPooledObject<InsectPlagueSpell>(victim, &victim->position, int16_t(0));
    EXPECT_EQ(swarm->radius, victim->radius + 10);
    // Very high hit points; together with the 50000-damage hit below, the test shows hits reach
    // the swarm without killing it.
    EXPECT_EQ(swarm->hitPoints, 10000);
    for (int i = 0; i < 119; ++i) step(swarm);
    // Two stings so far (ticks 1200 and 1260); it has not moved.
    ASSERT_EQ(victim->taken.size(), 2u);
    for (const Dummy::Taken& t : victim->taken) {
        EXPECT_EQ(t.amount, 1);
        EXPECT_EQ(t.attacker, swarm);
        // The swarm's kinds mask differs from the barrier's 8.
        EXPECT_EQ(t.kinds, 0x100u);
    }
    EXPECT_EQ(swarm->position.x, 0.0f);
    // The victim steps out of reach: no stings; from frame 120 the swarm follows.
    victim->position.x = 200;
    relinkInGrid(victim);
    // These 60 steps cross frame 120, after which the swarm moves toward the victim, so its x
    // grows from 0.
    for (int i = 0; i < 60; ++i) step(swarm);
    EXPECT_GT(swarm->position.x, 0.0f);
    EXPECT_EQ(victim->taken.size(), 2u);
    // Hits reach it and never kill it.
    swarm->takeDamage(50000, nullptr, 1);
    step(swarm);
    EXPECT_TRUE(alive(swarm));
    // With its victim deleted, the next update removes the swarm and its loop cue stops.
    delete victim;
    step(swarm);
    EXPECT_FALSE(alive(swarm));
    EXPECT_EQ(playingIn("kshaman.lmp", "spel_cas_insects_loop.anm"), 0);
}

TEST_F(SpellObjectsTest, EachEndsOnTheUpdateAfterItsCreatureIsDeleted) {
    Dummy* caster = dummy(v3(0, 0, 0), false);
    GameObject* spells[] = {createPooledObject<BladeBarrierSpell>(caster), createPooledObject<RighteousMightSpell>(caster),
                            createPooledObject<AntimagicFieldSpell>(caster),
                            createPooledObject<InsectPlagueSpell>(caster, &caster->position, int16_t(0))};
    // One update each, so every spell is past its first frame before the caster goes.
    for (GameObject* s : spells) step(s);
    // Five objects: the caster and its four spells, since Dummy is counted as a GameObject.
    EXPECT_EQ(objectsOf<GameObject>().size(), 5u);
    delete caster;
    for (GameObject* s : spells) {
        // Each spell gets a fresh tick and one direct update, which must be enough to remove it.
        ++gameTick;
        s->update();
    }
    // All four removed themselves on that single update.
    EXPECT_TRUE(objectsOf<GameObject>().empty());
}

} // namespace
