#pragma once
// Shared set-up for the effect toolkit's tests: the prop fixture with an "fx.lmp" holding the
// effects' cues, glow textures and models, and the effect slots read back for the cues that
// started (no sound update runs, so a started effect stays in its slot).
#include "prop_fixture.h"

#include "audio/sound_effects.h"
#include "render/floor_sprites.h"
#include "render/glow_sprites.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/fx_sound_cues.h"

#include <string>
#include <utility>
#include <vector>

class EffectTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        endAllEffects();
        glowSpriteCount = 0;
        initFloorSprites();
        testsupport::LumpBuilder fx;
        testsupport::addFxSoundCues(fx);
        testsupport::addFxEffectObjectAssets(fx);
        writeLump("fx.lmp", fx);
    }
    void TearDown() override {
        endAllEffects();
        glowSpriteCount = 0;
        initFloorSprites();
        PropTest::TearDown();
    }

    // The ".anm" entries of "fx.lmp" playing in the effect slots, with the object each
    // follows and the point it plays at.
    struct Played {
        std::string cue;
        GameObject* object;
        Vec3 at;
    };
    std::vector<Played> played() {
        std::vector<Played> out;
        for (EffectSlot& s : effectSlots) {
            if (s.stack.count == 0) continue;
            for (const auto& c : testsupport::fxSampleCues())
                if (requireLumpEntry("fx.lmp", c.name.c_str()) == s.stack.channels[0].clip)
                    out.push_back({c.name, s.objectLink.get(), s.position});
        }
        return out;
    }
    int playedCount(const std::string& prefix) {
        int n = 0;
        for (const Played& p : played()) n += p.cue.rfind(prefix, 0) == 0;
        return n;
    }
};
