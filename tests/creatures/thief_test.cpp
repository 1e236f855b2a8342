// Thief: its looks (the fixed "unique" one without look draws, the thrower's knife belt and
// hand), the knife leaving the hand at 0.25 s of the throw and coming back at 1.6 s; the knife
// in flight (on the floor a knife prop with dust and a stone cue, into a hero at once, nothing
// met for 300 frames); the melee thief that never throws; the walk to a fight nearby; "wait"
// and "dead".
#include "class_test_fixture.h"

#include "audio/sound_effects.h"
#include "creatures/thief.h"
#include "objects/object_tasks.h"
#include "props/ph_prop.h"

#include <cmath>

namespace {

// Writes the thief lump from the class asset table before each test, so that thieves and their
// knives can resolve their model, texture and clip entries.
class ThiefTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("thief.lmp", creatureLump(Thief::classAssets(), thiefLumpDesc(desc)));
    }
    // Sets active to 1 right away, so step() updates the thief without waiting for it to come near
    // the view.
    Thief* thief(ObjectParams params = nullptr, const Vec3& at = v3(0, 0)) {
        Thief* t = make<Thief>("Thief", at, params);
        t->active = 1;
        return t;
    }
    // Builds the projectile directly from the lump's knife model and texture, with the owner as
    // shooter; the trailing arguments are passed as they stand.
    ThiefProjectile* knife(const Vec3& at, const Vec3& v, GameObject* owner) {
        return createPooledObject<ThiefProjectile>(entry("thief.lmp", "throwknife.vif"),
                                                   entry("thief.lmp", "throwknife.tex"), &at, &v, int16_t(0),
                                                   owner, 2, 4, 10);
    }
    // True when any of the four numbered stone impact cues is playing in an effect slot.
    bool stoneCuePlaying() {
        for (int i = 1; i <= 4; ++i) {
            const std::string cue = "impct_mtl_stone" + std::to_string(i) + ".anm";
            if (!playing({cue}).empty()) return true;
        }
        return false;
    }
    // Steps the knife alone; gives the frames it lived.
    int fly(ThiefProjectile* k, int most = 400) {
        // The loop ends when no ThiefProjectile is left, because the knife deleted itself, or
        // after most frames. Only the knife and the clock advance, and the count includes the
        // update in which the knife vanished.
        int frames = 0;
        while (!objectsOf<ThiefProjectile>().empty() && frames < most) {
            k->update();
            ++gameTick;
            ++frames;
        }
        return frames;
    }
};

TEST_F(ThiefTest, LooksTheFixedOneTakesNoDrawsAndAThrowerCarriesKnives) {
    static const char* kUnique0[] = {"unique=1", nullptr};
    static const char* kUnique1[] = {"unique=1", "type=1", nullptr};
    static const char* kThrower[] = {"type=1", nullptr};
    // Both unique thieves start from seed 77. If the second leaves the seed where the first did,
    // neither one drew, since a thrower's look draws would differ from a blade's.
    gameSeed = 77;
    Thief* a = thief(kUnique0);
    const uint32_t afterA = gameSeed;
    gameSeed = 77;
    Thief* b = thief(kUnique1);
    EXPECT_EQ(a->variantBits, 0x2E1u);
    EXPECT_EQ(b->variantBits, 0x2E1u);
    EXPECT_EQ(gameSeed, afterA) << "no look draws (a thrower's look draws differ from a blade's)";
    // Each seed is used twice, once for a thrower and once for a blade, so both see the same
    // draws. A thrower must have both 0xC000 bits and no 0x110 bit, and a blade the reverse.
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        gameSeed = seed * 31337;
        Thief* t = thief(kThrower);
        EXPECT_EQ(t->variantBits & 0xC000, 0xC000u);
        EXPECT_FALSE(t->variantBits & 0x110) << "no blade-only parts";
        delete t;
        gameSeed = seed * 31337;
        Thief* m = thief();
        EXPECT_EQ(m->variantBits & 0xC000, 0u);
        EXPECT_TRUE(m->variantBits & 0x110) << "one of the blade's two looks";
        delete m;
    }
}

TEST_F(ThiefTest, TheKnifeLeavesTheHandAtAQuarterSecondAndReturnsAt1_6) {
    static const char* kThrower[] = {"type=1", nullptr};
    Thief* t = thief(kThrower);
    Player* h = hero(0, v3(250, 0));
    t->target.set(h);
    t->setState(AiChase);
    // Chasing a hero 250 away, a thrower switches to the throw state on its first step.
    step(t);
    ASSERT_EQ(t->aiState, kThiefThrow);
    int frame = 0, released = -1, back = -1;
    // The frames are counted from the first step after the throw begins. At 60 frames a second,
    // the release on frame 15 is 0.25 s and the return on frame 96 is 1.6 s.
    while (t->aiState == kThiefThrow && frame < 200) {
        step(t);
        ++frame;
        if (released < 0 && !(t->variantBits & Thief::kKnifeInHand)) released = frame;
        if (released > 0 && back < 0 && (t->variantBits & Thief::kKnifeInHand)) back = frame;
    }
    EXPECT_NEAR(released, 15, 1) << "0.25 s";
    EXPECT_NEAR(back, 96, 1) << "1.6 s";
    const auto knives = objectsOf<ThiefProjectile>();
    ASSERT_EQ(knives.size(), 1u);
    // The knife leaves at a horizontal speed of 350 and carries the thief's minimum damage and the
    // thief as shooter.
    EXPECT_NEAR(std::hypot(knives[0]->velocity.x, knives[0]->velocity.y), 350.0f, 0.01f);
    EXPECT_EQ(knives[0]->minDamage, t->minDamage);
    EXPECT_EQ(knives[0]->shooter.get(), t);
}

TEST_F(ThiefTest, AKnifeOnTheFloorLiesThereAndOneInAHeroGoesAtOnce) {
    Thief* owner = thief();
    // Thrown down at the floor: it lies there as a prop.
    ThiefProjectile* k = knife(v3(0, 200, 30), v3(0, 0, -350), owner);
    const int dust = bursts(EffectDust);
    const int lived = fly(k);
    EXPECT_LT(lived, 20);
    const auto props = objectsOf<PhProp>();
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0]->model, entry("thief.lmp", "throwknife.vif"));
    EXPECT_EQ(props[0]->partMask, 1u);
    EXPECT_NEAR(props[0]->position.y, 200.0f, 1.0f) << "where it landed";
    EXPECT_EQ(bursts(EffectDust), dust + 1);
    EXPECT_TRUE(stoneCuePlaying());

    // Into a hero: gone in the frame it meets him, its hit resolved once.
    Player* h = hero(0, v3(100, 0));
    // The loop breaks on the first frame with a strike, so a size of exactly 1 shows that this
    // knife's hit was resolved once.
    strikes.clear();
    ThiefProjectile* into = knife(v3(20, 0, 40), v3(350, 0, 0), owner);
    int frames = 0;
    while (!objectsOf<ThiefProjectile>().empty() && frames < 100) {
        into->update();
        ++gameTick;
        ++frames;
        if (!strikes.empty()) break;
    }
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0].target, h);
    EXPECT_EQ(strikes[0].kind, 4u);
    EXPECT_TRUE(objectsOf<ThiefProjectile>().empty()) << "gone that frame";
    // Still only the earlier prop: a knife that hits a hero leaves none behind.
    EXPECT_EQ(objectsOf<PhProp>().size(), 1u);

    // Meeting nothing: updated for 300 frames, deleted by its update at the 300th tick.
    ThiefProjectile* lost = knife(v3(0, -300, 40), v3(-350, 0, 0), owner);
    // 301 counts the 300 updates plus the final one, in which the knife deletes itself.
    EXPECT_EQ(fly(lost), 301);
    EXPECT_EQ(objectsOf<PhProp>().size(), 1u);
}

TEST_F(ThiefTest, AMeleeThiefNeverThrows) {
    Thief* t = thief();
    Player* h = hero(0, v3(250, 0));
    t->target.set(h);
    t->setState(AiChase);
    std::set<int> states;
    // A hero at 250 is where a thrower throws at once. Over 300 steps the set gathers every state
    // the melee thief visits.
    for (int i = 0; i < 300; ++i) {
        step(t);
        states.insert(t->aiState);
    }
    EXPECT_EQ(states.count(kThiefThrow), 0u);
    EXPECT_TRUE(objectsOf<ThiefProjectile>().empty());
}

TEST_F(ThiefTest, AFightNearbyDrawsAnIdleThiefButWaitingOnesNeverWander) {
    Thief* t = thief(nullptr, v3(0, 0));
    NamedCreature* hurt = named("Beast", v3(500, 0));
    t->setState(AiIdle);
    // The damage, once processed, alerts the idle thief 500 away and sets its goal at the hurt
    // creature's x.
    hurt->takeDamage(1, nullptr, 8);
    hurt->processDamage(nullptr);
    EXPECT_EQ(t->aiState, kThiefAlerted);
    EXPECT_FLOAT_EQ(t->goalPoint.x, 500.0f);
    step(t, 10);
    EXPECT_GT(t->position.x, 0.0f) << "walks there";

    static const char* kWait[] = {"wait=1", nullptr};
    Thief* w = thief(kWait, v3(0, 800));
    w->setState(AiIdle);
    // The ASSERT stops at the first step on which the waiting thief starts to wander.
    for (int i = 0; i < 1200; ++i) {
        step(w);
        ASSERT_NE(w->aiState, AiWander);
    }
}

TEST_F(ThiefTest, APlacedCorpseIsNeverUpdated) {
    static const char* kDead[] = {"dead=1", nullptr};
    Thief* t = thief(kDead);
    // With no schedule and no slow bucket, the corpse sits on no update list, so no task ever
    // updates it.
    EXPECT_EQ(t->flags & 0x805, 0x805u);
    EXPECT_EQ(t->aiState, AiDying);
    EXPECT_EQ(t->hitPoints, 0);
    EXPECT_EQ(t->schedule, nullptr);
    EXPECT_FALSE(inSlowBucket(t));
    EXPECT_STREQ(topClipName(t), "death.anm");
    // The placed corpse leaves exactly one decal, of kind 0, sized 25 to 34 with a tolerance of
    // half a unit.
    const std::vector<float> sizes = decalSizes();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_GE(sizes[0], 25.0f - 0.5f);
    EXPECT_LE(sizes[0], 34.0f + 0.5f);
    EXPECT_EQ(decalKinds()[0], 0);
}

} // namespace
