// Wolf: the rest pose held until a target is seen, then faded out while it stands; the lean
// only while moving, capped at a turn of 512 a frame; the regular wolf's bite only; the winter
// wolf's cone of cold (two strikes, frost, its looping sound stopped by a hit); the veer after
// a hit.
#include "class_test_fixture.h"

#include "audio/sound_effects.h"
#include "creatures/wolf.h"
#include "render/emitter_defs.h"

#include <cmath>

namespace {

// Each test writes the wolf lump from the class assets before it makes any wolves, so that clip
// lookups and coneSlot can find their entries.
class WolfTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("wolf.lmp", creatureLump(Wolf::classAssets(), wolfLumpDesc(desc)));
    }
    // Makes a wolf with optional parameter strings such as "start=1" or "type=1", and sets active
    // to 1 so that step and update run it.
    Wolf* wolf(ObjectParams params = nullptr, const Vec3& at = v3(0, 0)) {
        Wolf* w = make<Wolf>("Wolf", at, params);
        w->active = 1;
        return w;
    }
    // The effect slot playing the cone sound, or null.
    EffectSlot* coneSlot() {
        // A slot matches by pointer only if its first channel holds this exact lump entry, and
        // slots with a count of 0 are skipped.
        const uint8_t* cue = requireLumpEntry("wolf.lmp", "wolf_wolf_coneofcold.anm");
        for (EffectSlot& s : effectSlots)
            if (s.stack.count > 0 && s.stack.channels[0].clip == cue) return &s;
        return nullptr;
    }
};

// start=1 makes the wolf rest on wolf_lay.anm. With a hero 300 away, it must leave resting for
// AiIdle within 30 steps. The rest pose stays as the fifth of five channels, above the run clip.
// Its weight falls from 1 to about 0.5 over 15 frames, and the clip is gone after 16 more, a fade
// of about 1/30 a frame.
TEST_F(WolfTest, ALyingWolfRestsUntilItSeesATargetThenStandsOverThirtyFrames) {
    static const char* kLying[] = {"start=1", nullptr};
    Wolf* w = wolf(kLying);
    EXPECT_EQ(w->aiState, kWolfResting);
    EXPECT_STREQ(topClipName(w), "wolf_lay.anm");
    step(w, 50);
    EXPECT_EQ(w->aiState, kWolfResting) << "nobody near";

    Player* h = hero(0, v3(300, 0));
    ASSERT_TRUE(stepUntil(w, [&] { return w->aiState != kWolfResting; }, 30));
    EXPECT_EQ(w->aiState, AiIdle);
    ASSERT_EQ(w->anim.count, 5) << "the base pose under the rest pose";
    EXPECT_STREQ(topClipName(w), "wolf_lay.anm");
    EXPECT_EQ(w->anim.channels[kWolfMoveLayer].clip, entry("wolf.lmp", "wolf_run.anm"));
    EXPECT_FLOAT_EQ(effectiveWeight(w->anim.channels[4]), 1.0f);
    step(w, 15);
    EXPECT_NEAR(effectiveWeight(w->anim.channels[4]), 0.5f, 0.05f) << "half faded after 15 frames";
    step(w, 16);
    EXPECT_NE(std::string(topClipName(w)), "wolf_lay.anm") << "gone after 30 frames";
    (void)h;
}

// Each case pins aiState and puts stateTimer 1000 ticks ahead so that the state cannot end. It
// then sets turnVelocity before every update and restores aiState after it, so only the lean logic
// moves. Wander, chase and resume chase must settle |lean| near 1 whether the turn is 512 or 2000.
// Idle and melee keep leanYaw at 0.
TEST_F(WolfTest, TheLeanShowsOnlyWhileMovingAndIsCappedAtATurnOf512) {
    struct Case {
        int state;
        int16_t turn;
        bool leans;
    } cases[] = {{AiWander, 512, true}, {AiChase, 2000, true}, {AiResumeChase, -512, true},
                 {AiIdle, 512, false},  {AiMelee, 512, false}};
    float capped = 0;
    for (const Case& k : cases) {
        Wolf* w = wolf();
        w->aiState = int16_t(k.state);
        w->stateTimer = w->clock + 1000;
        // Held at a steady turn for a while (the turn rate is set before each update).
        for (int i = 0; i < 60; ++i) {
            w->turnVelocity = k.turn;
            const int16_t before = w->aiState;
            w->update();
            w->aiState = before;
        }
        if (k.leans) {
            EXPECT_NE(w->leanYaw, 0) << k.state;
            EXPECT_NEAR(std::fabs(w->lean), 1.0f, 0.05f) << "settles on the capped goal " << k.state;
            if (k.turn == 2000) capped = w->lean;
            const AnimChannel& left = w->anim.channels[kWolfLeftLayer];
            const AnimChannel& right = w->anim.channels[kWolfRightLayer];
            // The lean weights one side layer only. A positive turn gives the left layer
            // |lean|/1.3 (a lean of 1.0 gives about 0.769) and leaves the right layer at 0. A
            // negative turn mirrors this.
            EXPECT_NEAR(effectiveWeight(k.turn > 0 ? left : right), std::fabs(w->lean) / 1.3f, 1e-4f);
            EXPECT_FLOAT_EQ(effectiveWeight(k.turn > 0 ? right : left), 0.0f);
        } else {
            EXPECT_EQ(w->leanYaw, 0) << k.state;
        }
        delete w;
    }
    EXPECT_NEAR(capped, 1.0f, 0.05f) << "a turn of 2000 leans no further than one of 512";
}

TEST_F(WolfTest, OnlyTheWinterWolfBreathesTheConeOfCold) {
    static const char* kWinter[] = {"type=1", nullptr};
    // The regular wolf is tried at gaps of 40, 70 and 110 beyond the sum of the two radii. Each
    // gap gets up to 20 chase steps, and the wolf must never enter kWolfCone.
    for (float gap : {40.0f, 70.0f, 110.0f}) {
        Wolf* regular = wolf();
        Player* h = hero(0, v3(0, 0));
        h->position.x = regular->radius + h->radius + gap;
        regular->target.set(h);
        regular->aiState = AiChase;
        for (int i = 0; i < 20 && regular->aiState == AiChase; ++i) step(regular);
        EXPECT_NE(regular->aiState, kWolfCone) << gap;
        delete regular;
        delete h;
        playerRecords[0].player = nullptr;
    }
    // type=1 makes the winter wolf, drawn at 1.15 scale with resistance bits 0x2100. At a gap of
    // 90, which is past the bite but inside the cone, one chase step starts the cone state with
    // its looping sound.
    Wolf* w = wolf(kWinter);
    EXPECT_EQ(w->drawScale, 1.15f);
    EXPECT_TRUE(w->resistanceFlags & 0x2100);
    Player* h = hero(0, v3(0, 0));
    h->position.x = w->radius + h->radius + 90;
    w->target.set(h);
    w->aiState = AiChase;
    step(w);
    ASSERT_EQ(w->aiState, kWolfCone) << "beyond the bite, within the cone";
    EffectSlot* sound = coneSlot();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->loop);

    // The breath count starts from zero. Every step that begins and ends with the attack channel
    // running must add exactly two breath particles. The loop stops when the state leaves
    // kWolfCone, or after 300 frames.
    wolfBreathEmitter.liveCount = 0;
    int frames = 0;
    std::vector<int> strikeFrames;
    while (w->aiState == kWolfCone && frames < 300) {
        const size_t before = strikes.size();
        const int breath = wolfBreathEmitter.liveCount;
        const bool runs = w->anim.flags & kAttackChannelRuns;
        step(w);
        ++frames;
        if (strikes.size() > before) strikeFrames.push_back(frames);
        if (runs && (w->anim.flags & kAttackChannelRuns)) {
            EXPECT_EQ(wolfBreathEmitter.liveCount - breath, 2);
        }
        if (w->aiState == kWolfCone) {
            EXPECT_NE(coneSlot(), nullptr) << "loops to the end, frame " << frames;
        }
    }
    // There are exactly two strikes, near frames 30 and 90 of the cone. Each is of kind 0x400 and
    // deals 4 to 24 damage. Afterwards the wolf chases, the sound slot is free and coneSound is
    // back to -1.
    ASSERT_EQ(strikeFrames.size(), 2u);
    EXPECT_NEAR(strikeFrames[0], 30, 1) << "0.5 s";
    EXPECT_NEAR(strikeFrames[1], 90, 1) << "1.5 s";
    for (const StrikeCall& s : strikes) {
        EXPECT_EQ(s.kind, 0x400u);
        EXPECT_EQ(s.minDamage, 4);
        EXPECT_EQ(s.maxDamage, 24);
    }
    EXPECT_EQ(w->aiState, AiChase);
    EXPECT_EQ(coneSlot(), nullptr) << "stopped at the end";
    EXPECT_EQ(w->coneSound, -1);

    // A hit in the middle of a cone stops its sound.
    w->setState(kWolfCone);
    // Ten steps into a fresh cone the sound plays. setState(AiHitReaction) must stop it at once,
    // before any further update runs.
    step(w, 10);
    ASSERT_NE(coneSlot(), nullptr);
    w->setState(AiHitReaction);
    EXPECT_EQ(coneSlot(), nullptr);
    EXPECT_EQ(w->aiState, AiHitReaction);
}

// A hit reaction during a chase becomes kWolfVeer on the next step. The goal is at x 0, 100 to one
// side of the wolf, while the hero lies along x. The deadline is 120 ticks on and the speed is
// 185. The wolf must then reach within two radii of that goal in at most 121 steps.
TEST_F(WolfTest, AfterAHitItVeersToAPointBesideItForUpTo120Frames) {
    Wolf* w = wolf(nullptr, v3(0, 0));
    Player* h = hero(0, v3(400, 0));
    w->target.set(h);
    w->aiState = AiChase;
    w->setState(AiHitReaction);
    ASSERT_EQ(w->aiState, AiHitReaction);
    step(w);
    ASSERT_EQ(w->aiState, kWolfVeer) << "veers while the hit clip still plays";
    EXPECT_FLOAT_EQ(w->goalPoint.x, 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(w->goalPoint.y), 100.0f);
    EXPECT_EQ(w->stateTimer, w->clock + 120);
    EXPECT_EQ(w->moveSpeed, 185.0f);
    const Vec3 goal = w->goalPoint;
    int frames = 0;
    while (w->aiState == kWolfVeer && frames < 300) step(w), ++frames;
    EXPECT_LE(frames, 121);
    // It ran there (arriving ends the walk as every goal walk does).
    EXPECT_LT(std::hypot(w->position.x - goal.x, w->position.y - goal.y), 2 * w->radius);

    // A goal out of reach: it gives up at the deadline and chases again.
    w->position = v3(0, 0);
    // Forcing the veer again and moving the goal 5000 away means it cannot arrive. Exactly 121
    // steps pass before the deadline returns it to AiChase.
    w->setState(kWolfVeer);
    w->goalPoint = v3(0, 5000);
    frames = 0;
    while (w->aiState == kWolfVeer && frames < 300) step(w), ++frames;
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(w->aiState, AiChase);

    // A bite is not interrupted.
    w->setState(AiMelee);
    // After one step of a bite, a hit reaction is refused and AiMelee stays.
    step(w);
    w->setState(AiHitReaction);
    EXPECT_EQ(w->aiState, AiMelee);
}

} // namespace
