// DisplacerBeast: the phase that fades it out while it runs and back in when it strikes, with
// one cue per crossing; its draw (blended above 100, nothing at 126); a vanished beast is still
// hit and shows itself again in its reaction; the double strike; each attack ends in a prowl.
#include "class_test_fixture.h"

#include "audio/sound_effects.h"
#include "creatures/displacer_beast.h"
#include "tests/render/drawn_model.h"

namespace {

class DisplacerBeastTest : public CreatureClassTest {
protected:
    DisplacerBeast* beast(const Vec3& at = v3(0, 0)) {
        DisplacerBeast* b = make<DisplacerBeast>("DisplacerBeast", at);
        if (b) b->active = 1;
        return b;
    }
    NamedCreature* prey(DisplacerBeast* b, const Vec3& at) {
        NamedCreature* t = named("Prey", at, 1000);
        b->target.clear();
        b->target.set(t);
        return t;
    }
    // Effect slots started with the beast's cue of that name.
    int cues(const char* name) {
        const uint8_t* clip = requireLumpEntry("dbeast.lmp", name);
        int n = 0;
        for (EffectSlot& s : effectSlots)
            if (s.stack.count > 0 && s.stack.channels[0].clip == clip) ++n;
        return n;
    }
};

TEST_F(DisplacerBeastTest, ItsLookAndLayers) {
    DisplacerBeast* b = beast();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->drawScale, 0.6f);
    EXPECT_FLOAT_EQ(b->drawOffset, -10.0f);
    EXPECT_FLOAT_EQ(b->radius, 25.0f);
    ASSERT_EQ(b->anim.count, 4);
    EXPECT_STREQ(topClipName(b), "turnright.anm");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(b->anim.channels[i].flags, 513);
        EXPECT_FLOAT_EQ(b->anim.channels[i].inWeight, 0.0f);
    }
}

TEST_F(DisplacerBeastTest, ItVanishesWhileChasingAndReturnsToStrikeWithACuePerCrossing) {
    DisplacerBeast* b = beast();
    NamedCreature* t = prey(b, v3(700, 0));
    b->setState(AiChase);
    for (int i = 0; i < 21; ++i) {
        t->position = v3(b->position.x + 700, 0);
        step(b);
    }
    EXPECT_EQ(b->phase, kBeastVanished);
    step(b, 30);
    EXPECT_EQ(cues("phase_out.anm"), 1) << "out once, as it passed 2";
    EXPECT_EQ(cues("phase_in.anm"), 0);
    b->setState(AiMelee);
    for (int i = 0; i < 21; ++i) step(b);
    EXPECT_EQ(b->phase, 0);
    step(b);
    EXPECT_EQ(cues("phase_in.anm"), 1) << "in once, as it passed 120";
    EXPECT_EQ(cues("phase_out.anm"), 1);
}

TEST_F(DisplacerBeastTest, ItIsDrawnBlendedAbove100AndNotAtAllVanished) {
    rendertest::ModelDrawLog log;
    desc.extra["dbeast.vif"] = skinnedBoxModel().build();
    writeClassLumps();
    DisplacerBeast* b = beast();
    struct Case {
        uint8_t phase;
        int draws;
        bool blended;
    } cases[] = {{0, 1, false}, {100, 1, false}, {101, 1, true}, {125, 1, true}, {126, 0, false}};
    int plainDepthOff = 0;
    for (const Case& k : cases) {
        log.clear();
        b->phase = k.phase;
        b->draw();
        EXPECT_EQ(log.skinnedDraws(), k.draws) << int(k.phase);
        // Blended: the depth writes go off once more, for the model (the shadow's own are
        // the same at every phase).
        int depthOff = 0;
        for (const auto& [state, value] : log.renderStates())
            if (state == kRsDepthWrite && value == 0) ++depthOff;
        if (k.phase == 0) plainDepthOff = depthOff;
        if (k.draws) {
            EXPECT_EQ(depthOff, plainDepthOff + (k.blended ? 1 : 0)) << int(k.phase);
        }
        EXPECT_EQ(modelDrawFlags, 0) << "put back";
    }
    // The model's buffers go back while the device lives.
    log.clear();
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

TEST_F(DisplacerBeastTest, AVanishedBeastIsStillHitAndShowsItselfInItsReaction) {
    DisplacerBeast* b = beast();
    b->phase = kBeastVanished;
    b->aiState = AiChase;
    EXPECT_FALSE(b->flags & NotSolid);
    setResolveHitHook(nullptr);
    const int16_t hp = b->hitPoints;
    b->hitPoints = 1000;
    resolveHit(b, nullptr, 5, 5, 100000, 0, 0, 8);
    EXPECT_LT(b->hitPoints, 1000);
    (void)hp;
    b->setState(AiHitReaction);
    step(b, 3);
    EXPECT_EQ(b->aiState, AiHitReaction);
    EXPECT_EQ(b->phase, kBeastVanished - 3 * 6);
}

TEST_F(DisplacerBeastTest, TheDoubleStrikeIsTwoStrikesAtOneAndAHalfTheAttackThenAProwl) {
    DisplacerBeast* b = beast();
    b->attack = 7;
    NamedCreature* t = prey(b, v3(b->radius + 30.0f, 0));
    b->setState(kBeastDoubleStrike);
    for (int i = 0; i < 200 && b->aiState == kBeastDoubleStrike; ++i) step(b);
    ASSERT_EQ(strikes.size(), 2u);
    for (const StrikeCall& s : strikes) {
        EXPECT_EQ(s.attack, 10) << "int(7 x 1.5)";
        EXPECT_EQ(s.kind, 8u);
        EXPECT_EQ(s.target, t);
    }
    ASSERT_EQ(b->aiState, kBeastProwl);
    const int32_t prowl = b->stateTimer - b->clock;
    EXPECT_GE(prowl, 248);
    EXPECT_LT(prowl, 548);
    // The prowl walks off to a wander goal (reaching it stands the beast idle).
    const Vec3 goal = b->goalPoint;
    EXPECT_GT(std::hypot(goal.x - b->position.x, goal.y - b->position.y), 0.0f);
}

} // namespace
