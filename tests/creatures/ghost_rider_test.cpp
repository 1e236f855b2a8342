// The ghost townsman: its outfit rules, no reaction and no solidity, the states it turns into
// wandering, its straight walk, and its faint additive draw with the settings put back. The
// drow rider: its outfits, the lean spring and its layers, taking turns at a target, riding
// past a target dead ahead and striking one off to the side.
#include "class_test_fixture.h"

#include "creatures/drow_rider.h"
#include "creatures/ghost_male.h"
#include "engine/math/angle16.h"
#include "gfx/device.h"
#include "objects/object_flags.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "tests/render/drawn_model.h"

#include <bitset>
#include <cmath>

namespace {

class GhostRiderTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLumps();
    }
    void writeLumps() {
        // Both classes' lumps are built with the same lump description helper, each under its own
        // name.
        writeLump("gtman1.lmp", creatureLump(GhostMale::classAssets(), drowGolemLumpDesc("gtman1.lmp", desc)));
        writeLump("drow_r.lmp", creatureLump(DrowRider::classAssets(), drowGolemLumpDesc("drow_r.lmp", desc)));
    }
    GhostMale* ghost(const Vec3& at = v3(0, 0)) {
        GhostMale* g = make<GhostMale>("GhostMale", at);
        g->active = 1;
        return g;
    }
    DrowRider* rider(const Vec3& at = v3(0, 0), ObjectParams params = nullptr) {
        DrowRider* r = make<DrowRider>("DrowRider", at, params);
        r->active = 1;
        return r;
    }
    Player* heroAt(Creature* c, const Vec3& at) {
        Player* h = hero(0, at);
        // The hero is relinked in the grid so area queries (lane checks, target sight) find it at
        // its new place.
        relinkInGrid(h);
        c->target.clear();
        c->target.set(h);
        return h;
    }
};

// ---- Ghost ----

TEST_F(GhostRiderTest, GhostOutfitRules) {
    // Fixed generator draws r and r2 paired with the outfit bits ghostOutfit must return for them.
    struct Case {
        uint32_t r, r2, bits;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{0, 0, 0}, Case{0xE5, 1, 0x15}, Case{0x350, 0, 0x4200},
                          Case{0x350, 1, 0x200}, Case{0x2, 4, 0x2}, Case{0xC08, 0, 0x10000}, Case{0x1A9, 0, 0x40A1}})
        EXPECT_EQ(ghostOutfit(c.r, c.r2), c.bits) << std::hex << c.r << " " << c.r2;
    // At most one garment group and one accessory, for every draw.
    const uint32_t groups[4] = {0x1C, 0xE0, 0x700, 0x3800};
    // Sweeps every r below 0x1000 with every r2 below 4. Each outfit may touch at most one of the
    // four groups, and may have at most one bit set in each of 0x3C000 and 0x3.
    for (uint32_t r = 0; r < 0x1000; ++r)
        for (uint32_t r2 = 0; r2 < 4; ++r2) {
            const uint32_t s = ghostOutfit(r, r2);
            int touched = 0;
            for (uint32_t g : groups) touched += (s & g) != 0;
            EXPECT_LE(touched, 1);
            EXPECT_LE(std::bitset<32>(s & 0x3C000).count(), 1u);
            EXPECT_LE(std::bitset<32>(s & 0x3).count(), 1u);
        }
}

TEST_F(GhostRiderTest, GhostIsNotSolidNeverATargetAndDoesNotReact) {
    GhostMale* g = ghost();
    // A timer this far ahead keeps the ghost standing, so nothing below depends on a state change
    // of its own.
    g->stateTimer = 1000000;  // standing
    EXPECT_EQ(g->flags & 0x10040005u, 0x10040005u);
    EXPECT_EQ(g->radius, 20.0f);
    EXPECT_EQ(g->moveSpeed, 50.0f);
    // Creatures look for living targets only: a bugbear beside it finds nothing.
    BugBear* b = make<BugBear>("BugBear", v3(40, 0));
    b->target.clear();
    EXPECT_EQ(b->pickTarget(), nullptr);
    const int16_t state = g->aiState;
    // A blow of 5 followed by three updates must leave the AI state as it was, with no hit flash.
    g->takeDamage(5, b, 8);
    step(g, 3);
    EXPECT_EQ(g->aiState, state);
    EXPECT_FALSE(g->flags & HitFlash);
}

TEST_F(GhostRiderTest, GhostSentToDieOrAttackWandersOn) {
    GhostMale* g = ghost();
    g->goalPoint = v3(77, 33);
    for (int request : {AiDying, AiMelee, AiResumeChase}) {
        // The top channel is at index count - 1. Its clip and the channel count are saved to prove
        // that a redirected state changes neither.
        const uint8_t* clip = g->anim.channels[g->anim.count - 1].clip;
        const int count = g->anim.count;
        g->setState(request);
        EXPECT_EQ(g->aiState, AiWander) << request;
        EXPECT_EQ(g->anim.count, count);
        EXPECT_EQ(g->anim.channels[g->anim.count - 1].clip, clip) << "no clip change";
        EXPECT_EQ(g->goalPoint.x, 77.0f) << "the goal it had";
    }
    // Only the redirected requests are turned into wander; a plain number such as 15 is stored as
    // given.
    g->setState(15);
    EXPECT_EQ(g->aiState, 15) << "other numbers are stored";
}

TEST_F(GhostRiderTest, GhostWalksStraightToItsGoalAndStands) {
    GhostMale* g = ghost();
    g->setState(AiIdle);
    // Idle sets a timer 240 to 959 frames ahead. Setting it one frame in the past forces wander on
    // the next update.
    EXPECT_GE(g->stateTimer - g->clock, 240);
    EXPECT_LT(g->stateTimer - g->clock, 960);
    g->stateTimer = g->clock - 1;
    step(g);
    ASSERT_EQ(g->aiState, AiWander);
    EXPECT_STREQ(topClipName(g), "manwalk_1.anm");
    const Vec3 goal = g->goalPoint;
    Vec3 last = g->position;
    int frames = 0;
    while (g->aiState == AiWander && frames < 3000) {
        step(g);
        const float moved = std::hypot(g->position.x - last.x, g->position.y - last.y);
        if (g->aiState == AiWander) {
            // moveSpeed 50 spread over 60 updates gives 0.8333 per frame. Only wander frames are
            // checked, because the frame that reaches the goal may move less.
            EXPECT_NEAR(moved, 50.0f / 60.0f, 1e-3f);
        }
        last = g->position;
        ++frames;
    }
    EXPECT_EQ(g->aiState, AiIdle);
    // The walk ends in idle, within one radius of the goal chosen when the wander began.
    EXPECT_LT(std::hypot(g->position.x - goal.x, g->position.y - goal.y), g->radius);
}

TEST_F(GhostRiderTest, GhostDrawIsAdditiveAndPutsTheDefaultsBack) {
    rendertest::ModelDrawLog log;
    desc.extra["man1.vif"] = skinnedBoxModel().build();
    writeLumps();
    GhostMale* g = ghost();
    log.clear();
    g->draw();
    bool additive = false;
    // The draw must set the destination blend state to 1 at some point. It must also draw one
    // shadow and put modelDrawFlags, shadow darkness and shadow scale back to their defaults.
    for (const auto& [state, value] : log.renderStates()) additive |= state == kRsBlendDst && value == 1;
    EXPECT_TRUE(additive) << "drawn with draw flag 0x10";
    EXPECT_EQ(log.shadowDraws(), 1);
    EXPECT_EQ(modelDrawFlags, 0);
    EXPECT_EQ(shadowDarkness, kDefaultShadowDarkness);
    EXPECT_EQ(shadowScale, 1.0f);
    log.clear();
    // Objects and lumps are freed before the device runs its queued work, with the log cleared so
    // none of it counts.
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

// ---- Rider ----

TEST_F(GhostRiderTest, RiderOutfitByTypeAndDraw) {
    // The expected outfit bits for generator value 0 and 0xFF, each with the type flag off and on.
    EXPECT_EQ(drowRiderOutfit(0, false), 0x4002u);
    EXPECT_EQ(drowRiderOutfit(0, true), 0x2002u);
    EXPECT_EQ(drowRiderOutfit(0xFF, false), 0xC98Fu);
    EXPECT_EQ(drowRiderOutfit(0xFF, true), 0x11673u);
    static const char* typeOne[] = {"type=1", nullptr};
    // A fixed seed makes the rider's outfit draw the same on every run.
    gameSeed = 321;
    DrowRider* a = rider(v3(0, 0), typeOne);
    EXPECT_TRUE(a->variantBits & 0x4000u);
    // A rider has kRiderLayers channels, each with flags 0x201 and full weight.
    EXPECT_EQ(a->anim.count, kRiderLayers) << "four layers";
    for (int i = 0; i < kRiderLayers; ++i) {
        EXPECT_EQ(a->anim.channels[i].flags, 0x201);
        EXPECT_EQ(a->layerWeight(i), 1.0f);
    }
}

TEST_F(GhostRiderTest, OneFrameOfTurningLeansTheRider) {
    DrowRider* r = rider();
    r->turnVelocity = 512;
    // One update with turnVelocity 512 gives lean 0.09 and leanVelocity 0.036. A positive lean
    // feeds layer 2 only.
    r->updateLean();
    EXPECT_NEAR(r->lean, 0.09f, 1e-6f);
    EXPECT_NEAR(r->layerWeight(2), 0.09f, 1e-6f);
    EXPECT_EQ(r->layerWeight(3), 0.0f);
    EXPECT_NEAR(r->leanVelocity, 0.036f, 1e-6f);
    r->turnVelocity = -4000;  // held to -1
    // Forty updates against a turn held at -1 drive the lean past -0.9. A negative lean feeds
    // layer 3 with -lean and zeroes layer 2.
    for (int i = 0; i < 40; ++i) r->updateLean();
    EXPECT_LT(r->lean, -0.9f);
    EXPECT_EQ(r->layerWeight(2), 0.0f);
    EXPECT_NEAR(r->layerWeight(3), -r->lean, 1e-6f);
}

TEST_F(GhostRiderTest, ASecondRiderAtTheTargetMakesTheFirstWait) {
    DrowRider* first = rider(v3(0, 0));
    Player* h = heroAt(first, v3(400, 0));
    DrowRider* second = rider(v3(440, 40));
    // The second rider at (440, 40) is beside the hero at (400, 0), so the lane is not clear.
    EXPECT_EQ(DrowRider::laneClear(first, h), 0);
    first->setState(AiChase);
    // Its AI frame: (aiSerial ^ gameTick) & 7 is 0.
    gameTick = first->aiSerial & 7;
    step(first);
    ASSERT_EQ(first->aiState, kRiderWaitTurn);
    EXPECT_EQ(first->stateTimer - first->clock, 300);
    // While the other rider lives at the target, each wait lasts until its 300 frames have
    // passed before a charge (reaching its wander goal first makes it stand, which is no
    // charge), and it never strikes.
    int32_t waitFrom = first->clock;
    // waitFrom is reset at each entry into the wait. Every move from wait back to chase must come
    // at least 300 frames later, and melee must never occur while the lane is taken.
    for (int i = 0; i < 900; ++i) {
        const int before = first->aiState;
        step(first);
        if (first->aiState == kRiderWaitTurn && before != kRiderWaitTurn) waitFrom = first->clock;
        if (before == kRiderWaitTurn && first->aiState == AiChase) {
            EXPECT_GE(first->clock - waitFrom, 300) << "charged again early";
        }
        ASSERT_NE(first->aiState, AiMelee) << "struck while the lane was taken";
    }
    // Once the other is dead the lane is clear and the charge goes on to the strike.
    second->flags |= NotAlive;
    EXPECT_EQ(DrowRider::laneClear(first, h), 1);
    ASSERT_TRUE(stepUntil(first, [&] { return first->aiState == AiMelee; }, 1500));
}

TEST_F(GhostRiderTest, RiderDeadAheadRidesPastWithoutStriking) {
    DrowRider* r = rider();
    Player* h = heroAt(r, v3(0, 0));
    // The hero stands straight ahead, 20 beyond the two radii combined.
    h->position = v3(r->radius + h->radius + 20, 0);
    relinkInGrid(h);
    r->setState(AiChase);
    // x ^ (x + 1) always has bit 0 set, so the xor's low three bits are non-zero and this update
    // is not the rider's AI frame.
    gameTick = (r->aiSerial & 7) + 1;  // not its AI frame: no lane check
    step(r);
    EXPECT_EQ(r->aiState, AiChase);
    EXPECT_GT(r->heading, 0) << "turning toward the point 100 to its side";
    EXPECT_TRUE(strikes.empty());
}

TEST_F(GhostRiderTest, RiderStrikesATargetOffToTheSideOnce) {
    DrowRider* r = rider();
    Player* h = heroAt(r, v3(0, 0));
    const float d = r->radius + h->radius + 20;
    // The hero is at the same distance as the dead-ahead case, but at angle 4000 off the rider's
    // heading of 0.
    h->position = v3(d * cosAngle16(4000), d * sinAngle16(4000));
    relinkInGrid(h);
    // With turnRate 0 the rider cannot turn the hero dead ahead, so the side strike is what gets
    // tested.
    r->turnRate = 0;  // it keeps its heading
    r->setState(AiChase);
    gameTick = (r->aiSerial & 7) + 1;
    step(r);
    ASSERT_EQ(r->aiState, AiMelee);
    // The melee is allowed 200 updates to finish. It must produce exactly one strike of kind 8 on
    // the hero, with attackLength in [15, 60), and end back in chase.
    for (int i = 0; i < 200 && r->aiState == AiMelee; ++i) step(r);
    ASSERT_EQ(strikes.size(), 1u) << "one hit on the clip's flag 2";
    EXPECT_EQ(strikes[0].kind, 8u);
    EXPECT_EQ(strikes[0].attacker, r);
    EXPECT_EQ(strikes[0].target, h);
    EXPECT_GE(r->attackLength, 15.0f);
    EXPECT_LT(r->attackLength, 60.0f);
    EXPECT_EQ(r->aiState, AiChase);
}

TEST_F(GhostRiderTest, AWanderingRiderThatSeesItsTargetStopsAndChargesOnceFaded) {
    DrowRider* r = rider();
    r->setState(AiWander);
    EXPECT_NEAR(r->layerRate(1), 1.0f / 3.0f, 1e-6f);
    Player* h = heroAt(r, v3(250, 0));
    (void)h;
    step(r);
    ASSERT_EQ(r->aiState, AiIdle);
    // Seeing the hero at 250 stops the wander. The walk layer's rate turns to -1/30, so it fades
    // out over 30 frames.
    EXPECT_NEAR(r->layerRate(1), -1.0f / 30.0f, 1e-6f);
    int frames = 0;
    while (r->aiState == AiIdle && frames < 100) step(r), ++frames;
    EXPECT_EQ(r->aiState, AiChase);
    // The charge may only begin once at least 20 idle frames have passed.
    EXPECT_GE(frames, 20) << "only after the walk layer faded";
    EXPECT_STREQ(r->anim.count > 0 ? [&] {
        // Finds the name of channel 0's clip by scanning the asset table from row 1 until a null
        // name. It yields "?" if the clip is not found, or "" if there are no channels.
        for (const AssetTableRow* row = r->assets + 1; row->name; ++row)
            if (row->data == r->anim.channels[0].clip) return row->name;
        return "?";
    }() : "", "idle2.anm");
}

} // namespace
