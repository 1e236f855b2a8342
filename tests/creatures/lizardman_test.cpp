// Lizardman and its missiles: the type chosen from "type" (bad values read as 0, one in five
// fighters or spear throwers turned caster or bomber), no melee for the throwers, the spear's
// release and return by the clip's markers, the hand's flames before the release only, scale
// pieces on every hit (held or not), the caster's bolts or its missiles and cloud, the
// firebomb's five fires landed or timed out, and the type read back from a saved state.
#include "class_test_fixture.h"

#include "creatures/lizardman.h"
#include "creatures/shaman_spells.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "props/ice_props.h"
#include "render/emitter_defs.h"

#include <cmath>
#include <deque>
#include <map>
#include <set>

namespace {

// Builds Lizardman creatures from a "type=N" parameter list and checks what each type does, frame
// by frame, through the class fixture. SetUp writes the creature's lump before any test runs.
// lizard makes an active creature, and lizardOfType retries seeds until the constructor's random
// draw leaves the type that was asked for. Each test then steps the creature or its missiles and
// reads object lists, emitter counts, variant bits and saved records. Most cases end with delete
// or destroyAllObjects, so each case starts from an empty world.
class LizardmanTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("lizardm.lmp", creatureLump(Lizardman::classAssets(), lizardmanLumpDesc(desc)));
    }
    // Each call appends its text and its null-terminated list to deques, whose elements keep their
    // addresses as more are added, so every pointer handed to make stays valid until the fixture
    // goes.
    Lizardman* lizard(const Vec3& at, int type) {
        texts_.push_back("type=" + std::to_string(type));
        lists_.push_back({texts_.back().c_str(), nullptr});
        Lizardman* l = make<Lizardman>("Lizardman", at, lists_.back().data());
        l->active = 1;
        return l;
    }
    // The seeds run 9973, 19946 and so on, and a creature of the wrong type is deleted before the
    // next seed is tried. The loop has no bound of its own: it returns only when some seed yields
    // the asked type.
    Lizardman* lizardOfType(const Vec3& at, int type) {
        for (uint32_t seed = 1;; ++seed) {
            gameSeed = seed * 9973;
            Lizardman* l = lizard(at, type);
            if (l->type == type) return l;
            delete l;
        }
    }
    std::deque<std::string> texts_;
    std::deque<std::vector<const char*>> lists_;
};

// Each of six asked types is built under 200 seeds (multiples of 7919) and the resulting types are
// counted. playerIndex must equal the type every time.
TEST_F(LizardmanTest, OneFighterOrThrowerInFiveBecomesACasterOrBomber) {
    std::map<int, std::map<int, int>> made;
    for (int type : {0, 1, 2, 3, 7, -1}) {
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            gameSeed = seed * 7919;
            Lizardman* l = lizard(v3(0, 0), type);
            ++made[type][l->type];
            EXPECT_EQ(l->playerIndex, l->type);
            delete l;
        }
    }
    // For fighters and throwers about a fifth must change, 0.2 ± 0.07 of 200, that is 26 to 54
    // creatures. Both casters and bombers must appear, and every other creature keeps the asked
    // type, so no fifth type arises.
    for (int type : {0, 1}) {
        const int changed = made[type][2] + made[type][3];
        EXPECT_NEAR(changed / 200.0, 0.2, 0.07) << type;
        EXPECT_GT(made[type][2], 0);
        EXPECT_GT(made[type][3], 0);
        EXPECT_EQ(made[type][type] + changed, 200);
    }
    // Casters and bombers are never changed by the draw.
    EXPECT_EQ(made[2][2], 200);
    EXPECT_EQ(made[3][3], 200);
    // Outside 0..3: a fighter (and then possibly a caster or bomber), never inert.
    for (int type : {7, -1}) EXPECT_EQ(made[type][0] + made[type][2] + made[type][3], 200) << type;
}

// A thrower carries variant bits 0x18, and a request for melee leaves it chasing.
TEST_F(LizardmanTest, ThrowersNeverMeleeAndTheSpearLeavesAndReturnsByTheMarkers) {
    Lizardman* l = lizardOfType(v3(0, 0), 1);
    EXPECT_EQ(l->variantBits, 0x18u);
    l->setState(AiMelee);
    EXPECT_EQ(l->aiState, AiChase);
    Player* h = hero(0, v3(300, 0));
    l->target.set(h);
    l->setState(kLizardThrow);
    int frames = 0;
    // Frames are counted until the spear object exists, and the spear bit must stay set on every
    // frame before that. At 60 frames a second, 21 frames is the 0.35 s release marker.
    while (objectsOf<lizardmanProjectile>().empty() && frames < 120) {
        EXPECT_TRUE(l->variantBits & kLizardSpearInHand) << frames;
        step(l);
        ++frames;
    }
    // 0.35 s of the clip (its first frames blend it in at the same clock).
    EXPECT_NEAR(frames, 21, 2);
    EXPECT_FALSE(l->variantBits & kLizardSpearInHand);
    // The thrown spear has kind 0, hit flags 4 and spin 2000, and it moves at 350 across the
    // ground.
    const lizardmanProjectile* spear = objectsOf<lizardmanProjectile>()[0];
    EXPECT_EQ(spear->kind, 0);
    EXPECT_EQ(spear->model, entry("lizardm.lmp", "lizspear.vif"));
    EXPECT_EQ(spear->hitFlags, 4);
    EXPECT_EQ(spear->spin, 2000);
    EXPECT_NEAR(std::hypot(spear->velocity.x, spear->velocity.y), 350.0f, 0.01f);
    while (!(l->variantBits & kLizardSpearInHand) && frames < 200) step(l), ++frames;
    // The count continues from the release, so frame 75 is the 1.25 s return marker measured from
    // the start of the throw.
    EXPECT_NEAR(frames, 75, 2) << "back at 1.25 s";
}

TEST_F(LizardmanTest, TheBombersHandBurnsOnlyBeforeTheRelease) {
    Lizardman* l = lizardOfType(v3(0, 0), 3);
    EXPECT_EQ(l->holdingFirebomb, 1);
    Player* h = hero(0, v3(300, 0));
    l->target.set(h);
    l->setState(kLizardThrow);
    int burningBefore = 0, burningAfter = 0;
    bool released = false;
    // Spark emitter growth is measured across each single step.
    for (int i = 0; i < 70; ++i) {
        const int before = lizardmanSparkEmitter.liveCount;
        step(l);
        const int emitted = lizardmanSparkEmitter.liveCount - before;
        // The release frame itself is left out of both counts.
        if (!released && !objectsOf<lizardmanProjectile>().empty()) {
            released = true;
            EXPECT_EQ(l->holdingFirebomb, 0);
            continue;
        }
        // The bomb in flight burns too: it is taken away.
        for (lizardmanProjectile* p : objectsOf<lizardmanProjectile>()) delete p;
        (released ? burningAfter : burningBefore) += emitted > 0;
    }
    // The hand burns on more than 15 frames before the release and on none after it.
    EXPECT_TRUE(released);
    EXPECT_GT(burningBefore, 15);
    EXPECT_EQ(burningAfter, 0);
}

// For a free and a held caster, twenty zero-damage hits must set between four and seven new
// variant bits. All of them must lie in 5 to 7 or 9 to 12, which is seven bits in all.
TEST_F(LizardmanTest, EveryHitBreaksAPieceEvenWhenHeld) {
    for (uint8_t held : {uint8_t(0), kCreatureModeHeld}) {
        Lizardman* l = lizardOfType(v3(0, 0), 2);
        l->mode = held;
        const uint32_t start = l->variantBits;
        std::set<int> bits;
        for (int i = 0; i < 20; ++i) l->takeDamage(0, nullptr, 0);
        for (int b = 0; b < 32; ++b)
            if ((l->variantBits & ~start) & (1u << b)) bits.insert(b);
        EXPECT_LE(bits.size(), 7u);
        EXPECT_GE(bits.size(), 4u);
        for (int b : bits) EXPECT_TRUE(b == 5 || b == 6 || b == 7 || (b >= 9 && b <= 12)) << b;
        destroyAllObjects();
    }
}

// For 24 seeds, with and without a Gnoll of radius 30 halfway to the hero, each cast's spell
// objects are recorded by kind.
TEST_F(LizardmanTest, ACasterBoltsAClearTargetElseMissilesOrACloud) {
    std::map<std::string, int> clear, blocked;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        for (bool blocking : {false, true}) {
            Lizardman* l = lizardOfType(v3(0, 0), 2);
            Player* h = hero(0, v3(300, 0));
            if (blocking) named("Gnoll", v3(150, 0))->radius = 30;
            l->target.set(h);
            gameSeed = seed * 31 + 7;
            l->setState(kLizardCast);
            auto& seen = blocking ? blocked : clear;
            const auto made = [&] {
                return objectsOf<IceBall>().size() + objectsOf<Sparks>().size() + objectsOf<MelfsAcidArrow>().size() +
                       objectsOf<MagicMissile>().size() + objectsOf<poisonGasSpell>().size();
            };
            ASSERT_TRUE(stepUntil(l, [&] { return made() > 0; }, 120));
            if (!objectsOf<IceBall>().empty()) ++seen["ice"];
            if (!objectsOf<Sparks>().empty()) ++seen["sparks"];
            if (!objectsOf<MelfsAcidArrow>().empty()) ++seen["acid"];
            if (!objectsOf<MagicMissile>().empty()) {
                ++seen["missiles"];
                EXPECT_EQ(objectsOf<MagicMissile>().size(), 3u);
            }
            if (!objectsOf<poisonGasSpell>().empty()) {
                ++seen["cloud"];
                EXPECT_EQ(objectsOf<poisonGasSpell>()[0]->gasKind, GasOfLizardmen);
            }
            // A cast of magic missiles makes three objects, and every other kind makes one.
            EXPECT_EQ(made(), seen.count("missiles") && !objectsOf<MagicMissile>().empty() ? 3u : 1u);
            destroyAllObjects();
            // The destroyed hero must not stay in player slot 0 for the next case.
            playerRecords[0].player = nullptr;
        }
    }
    // A clear line gives only ice, sparks or acid, and all three are seen. A blocked line gives
    // only missiles or a cloud, and both are seen.
    EXPECT_EQ(clear.count("missiles") + clear.count("cloud"), 0u);
    EXPECT_EQ(clear.size(), 3u) << "ice, sparks and acid";
    EXPECT_EQ(blocked.count("ice") + blocked.count("sparks") + blocked.count("acid"), 0u);
    EXPECT_EQ(blocked.size(), 2u) << "missiles and clouds";
}

// Thrown downward, a bomb lands within 100 frames. Thrown up at 5000 it is still aloft when it
// ends, near frame 301. Either way it leaves exactly five LooseFire objects.
TEST_F(LizardmanTest, AFirebombLeavesFiveFiresLandedOrTimedOut) {
    const Vec3 at{0, 0, 40};
    for (bool landing : {true, false}) {
        // Thrown down it lands; thrown up high it times out in the air.
        const Vec3 v{100, 0, landing ? -50.0f : 5000.0f};
        lizardmanProjectile* bomb = createPooledObject<lizardmanProjectile>(
            entry("lizardm.lmp", "firebomb.vif"), entry("lizardm.lmp", "firebomb.tex"), &at, &v, int16_t(0), nullptr, 1, 2, 0, 1);
        ASSERT_NE(bomb, nullptr);
        int frames = 0;
        while (!objectsOf<lizardmanProjectile>().empty() && frames < 400) runFrames(1), ++frames;
        EXPECT_TRUE(objectsOf<lizardmanProjectile>().empty());
        if (landing) EXPECT_LT(frames, 100);
        else EXPECT_NEAR(frames, 301, 2);
        EXPECT_EQ(objectsOf<LooseFire>().size(), 5u) << landing;
        destroyAllObjects();
    }
    // A spear leaves no fire.
    const Vec3 v{100, 0, -50};
    // The same constructor with the spear model and a last argument of 0 in place of 1.
    createPooledObject<lizardmanProjectile>(entry("lizardm.lmp", "lizspear.vif"), entry("lizardm.lmp", "lizspear.tex"), &at,
                                            &v, int16_t(0), nullptr, 1, 2, 0, 0);
    runFrames(100);
    EXPECT_TRUE(objectsOf<lizardmanProjectile>().empty());
    EXPECT_TRUE(objectsOf<LooseFire>().empty());
}

// Each type is saved and then restored into a creature of a different type, so the restored type
// can only come from the record.
TEST_F(LizardmanTest, TheTypeComesBackFromTheVisibleParts) {
    for (int type : {0, 1, 2, 3}) {
        Lizardman* l = lizardOfType(v3(0, 0), type);
        // Clearing the spear bit makes the thrower's record look like a fighter's.
        if (type == 1) l->variantBits &= ~kLizardSpearInHand;  // thrown: the spear bit 3 still shows none
        uint8_t record[64];
        const int size = l->saveState(record);
        Lizardman* back = lizardOfType(v3(100, 0), type == 0 ? 3 : 0);
        back->restoreState(record, size_t(size));
        if (type == 1) {
            // Without the spear in hand nothing tells a thrower: it comes back a fighter.
            EXPECT_EQ(back->type, 0);
        } else {
            EXPECT_EQ(back->type, type);
        }
        EXPECT_EQ(back->holdingFirebomb, type == 3 ? 1 : 0) << type;
        destroyAllObjects();
    }
    // A thrower that still holds its spear comes back a thrower, even when restored over a bomber,
    // and the bomber's firebomb is dropped.
    Lizardman* thrower = lizardOfType(v3(0, 0), 1);
    uint8_t record[64];
    const int size = thrower->saveState(record);
    Lizardman* back = lizardOfType(v3(100, 0), 3);
    back->restoreState(record, size_t(size));
    EXPECT_EQ(back->type, 1);
    EXPECT_EQ(back->holdingFirebomb, 0);
}

} // namespace
