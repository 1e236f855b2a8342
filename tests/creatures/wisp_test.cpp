// Wisp: the light follows the glow; charging while it drifts; the discharge at full charge
// (its repeating crackle, arcs that strike a hero on every twelfth tick, the glow running
// down to the hunt); a scripted discharge below full charge; a lost target; a shock hit that
// costs nothing but flashes and sparks; the fade and deletion of a dying wisp. On OpenAL's
// loopback device the crackle sounds through a discharge and falls silent when it ends or the
// target is lost.
#include "class_test_fixture.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/wisp.h"
#include "objects/object_tasks.h"
#include "render/emitter_defs.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/sound_frame.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

class WispTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("wisp.lmp", creatureLump(Wisp::classAssets(), wispLumpDesc(desc)));  // its sounds only
    }
    Wisp* wisp(const Vec3& at = v3(0, 0)) {
        Wisp* w = make<Wisp>("Wisp", at);
        w->active = 1;
        return w;
    }
    // A wisp at full charge hunting a hero 60 away, its wander goal far off (the wander steps
    // of its discharge do not arrive).
    Wisp* chargedNearHero(Player** heroOut = nullptr) {
        Wisp* w = wisp();
        Player* h = hero(0, v3(60, 0));
        if (heroOut) *heroOut = h;
        w->glowSize = kWispFullCharge;
        w->target.set(h);
        w->setState(AiChase);
        w->goalPoint = v3(0, 5000);
        return w;
    }
    EffectSlot* slotPlaying(const char* name) {
        const uint8_t* cue = requireLumpEntry("fx.lmp", name);
        for (EffectSlot& s : effectSlots)
            if (s.stack.count > 0 && s.stack.channels[0].clip == cue) return &s;
        return nullptr;
    }
};

TEST_F(WispTest, TheLightFollowsTheGlowAndIdlingChargesItInAHundredUpdates) {
    Wisp* w = wisp();
    EXPECT_TRUE(w->resistanceFlags & 0x1000);
    EXPECT_GE(w->hitPoints, 1);
    int bucket = -1;
    EXPECT_FALSE(inSlowBucket(w, &bucket)) << "in the part buckets, not the slow ones";
    step(w);
    EXPECT_NEAR(w->light.radius, 53.33f, 0.01f) << "at glow 8000";
    int updates = 1;
    while (w->glowSize < kWispFullCharge && updates < 200) step(w), ++updates;
    EXPECT_EQ(updates, 100);
    step(w);
    EXPECT_FLOAT_EQ(w->light.radius, 120.0f);
    // The glow bobs above the body.
    EXPECT_GE(w->glowPosition.z - w->position.z, 20.0f - 1e-3f);
    EXPECT_LE(w->glowPosition.z - w->position.z, 60.0f + 1e-3f);
}

TEST_F(WispTest, AtFullChargeNearAHeroItDischargesThroughItsArcs) {
    Player* h = nullptr;
    Wisp* w = chargedNearHero(&h);
    step(w);
    ASSERT_EQ(w->aiState, AiMelee);
    ASSERT_NE(slotPlaying("spel_cas_lightloop.anm"), nullptr);
    EXPECT_TRUE(slotPlaying("spel_cas_lightloop.anm")->loop) << "the crackle repeats";
    EXPECT_NE(slotPlaying("spel_cas_lightstart.anm"), nullptr);

    int updates = 0;
    float last = w->glowSize;
    while (w->aiState == AiMelee && updates < 400) {
        step(w);
        ++updates;
        if (w->aiState == AiMelee) {
            EXPECT_FLOAT_EQ(last - w->glowSize, 40.0f);
            EXPECT_NE(slotPlaying("spel_cas_lightloop.anm"), nullptr) << "through the discharge";
        }
        last = w->glowSize;
    }
    EXPECT_EQ(updates, 251) << "(18000 - 8000) / 40 updates, then the hunt";
    EXPECT_EQ(w->aiState, AiChase);
    EXPECT_EQ(slotPlaying("spel_cas_lightloop.anm"), nullptr) << "stopped after it";
    ASSERT_FALSE(strikes.empty());
    for (const StrikeCall& s : strikes) {
        EXPECT_EQ(s.target, h);
        EXPECT_EQ(s.minDamage, 1);
        EXPECT_EQ(s.maxDamage, 1);
        EXPECT_EQ(s.kind, 0x4300C0u);
    }
    EXPECT_LE(strikes.size(), size_t(kLightningArcCount) * (updates / 12 + 1));
}

TEST_F(WispTest, ADischargeBelowFullChargeHuntsAndALostTargetEndsIt) {
    Wisp* w = wisp();
    Player* h = hero(0, v3(60, 0));
    w->target.set(h);
    w->glowSize = 12000;
    w->setState(AiMelee);
    EXPECT_EQ(w->aiState, AiChase);
    EXPECT_EQ(slotPlaying("spel_cas_lightloop.anm"), nullptr);

    w->glowSize = kWispFullCharge;
    w->setState(AiMelee);
    ASSERT_EQ(w->aiState, AiMelee);
    ASSERT_NE(slotPlaying("spel_cas_lightloop.anm"), nullptr);
    w->target.clear();
    step(w);
    EXPECT_EQ(w->aiState, AiIdle);
    EXPECT_EQ(w->crackle, -1);
    EXPECT_EQ(slotPlaying("spel_cas_lightloop.anm"), nullptr);
}

TEST_F(WispTest, AShockHitCostsNothingButFlashesAndSparks) {
    Wisp* w = wisp();
    const int16_t hp = w->hitPoints;
    wispShockEmitter.liveCount = 0;
    w->takeDamage(5, nullptr, 0x80);
    EXPECT_EQ(w->hitPoints, hp);
    EXPECT_EQ(wispShockEmitter.liveCount, 30);
    EXPECT_EQ(w->glowColour[0], 255);
    step(w);
    EXPECT_EQ(w->glowColour[0], 253);
    step(w, 100);
    EXPECT_EQ(w->glowColour[0], 128);
    w->takeDamage(3, nullptr, 8);
    EXPECT_EQ(w->hitPoints, hp - 3);
}

TEST_F(WispTest, DyingItFadesWithItsCrackleAndDeletesItself) {
    Wisp* w = wisp();
    w->glowSize = 1000;
    w->hitPoints = 1;
    w->takeDamage(5, nullptr, 8);
    step(w);
    ASSERT_EQ(w->aiState, AiDying);
    EXPECT_TRUE(w->flags & NotSaved) << "never saved once dying";
    EXPECT_NE(slotPlaying("spel_cas_lightloop.anm"), nullptr);
    w->setState(AiIdle);
    EXPECT_EQ(w->aiState, AiDying) << "a dying wisp stays dying";
    const int before = lightsInGrid;
    int updates = 1;
    while (!objectsOf<Wisp>().empty() && updates < 100) {
        EXPECT_FLOAT_EQ(w->glowSize, 1000.0f - 100.0f * float(updates));
        step(w);
        ++updates;
    }
    EXPECT_TRUE(objectsOf<Wisp>().empty());
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(lightsInGrid, before - 1) << "its light left the grid";
    EXPECT_EQ(slotPlaying("spel_cas_lightloop.anm"), nullptr);
}

// ---- The crackle on the sound device ----

class WispSoundTest : public WispTest {
protected:
    void SetUp() override {
        WispTest::SetUp();
        audio = std::make_unique<LoopbackAudio>();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        // Again, so that the sound layer registers the cues' samples.
        LumpBuilder fx;
        addFxSoundCues(fx);
        writeLump("fx.lmp", fx);
    }
    void TearDown() override {
        destroyAllObjects();
        shutdownSoundSystem();
        WispTest::TearDown();
        audio.reset();
    }
    // One update of the wisp and one frame of sound: the frame's loudness.
    double frame(Wisp* w) {
        if (w) step(w);
        return mixGameFrame(*audio);
    }
    std::unique_ptr<LoopbackAudio> audio;
};

TEST_F(WispSoundTest, TheCrackleSoundsThroughADischargeAndStopsWithIt) {
    ASSERT_TRUE(audio->open());
    // The discharge runs out (glow down to 8000: the hunt), or its target is lost (idle).
    const struct {
        const char* ending;
        int endFrame;  // the discharge is cut here; 0: it runs out
        int stateAfter;
    } cases[] = {{"runs out", 0, AiChase}, {"target lost", 120, AiIdle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        Player* h = nullptr;
        Wisp* w = chargedNearHero(&h);
        std::vector<double> loud{frame(w)};
        ASSERT_EQ(w->aiState, AiMelee) << "at full charge within 100 of the hero";
        while (w->aiState == AiMelee && loud.size() < 400) {
            if (int(loud.size()) == c.endFrame) w->target.clear();
            loud.push_back(frame(w));
        }
        ASSERT_EQ(w->aiState, c.stateAfter);
        const size_t length = loud.size();
        EXPECT_EQ(length, c.endFrame ? size_t(c.endFrame + 1) : 252u);
        // The loop cue (a 0.3 s tone in a 20-frame cue) starts again and again, long after the
        // start cue: each 20 frames of the discharge sound in most of their frames.
        for (size_t from = 40; from + 20 < length; from += 20) {
            int sounding = 0;
            for (size_t i = from; i < from + 20; ++i) sounding += loud[i] > 300.0;
            EXPECT_GE(sounding, 15) << "frames " << from << " on";
        }
        // Then silence: no crackle left behind.
        std::vector<double> after;
        for (int i = 0; i < 30; ++i) after.push_back(frame(w));
        for (size_t i = 2; i < after.size(); ++i) EXPECT_LT(after[i], 50.0) << "frame " << i << " after";
        EXPECT_EQ(w->crackle, -1);
        delete w;
        delete h;
        playerRecords[0].player = nullptr;
    }
}

} // namespace
