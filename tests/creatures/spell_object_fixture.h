#pragma once
// Shared set-up for the spell object tests: an installation with "fx.lmp" (the effects' cues and
// glow textures) and "equipmnt.lmp" (a model for every equipment row), a builder world with a
// floor far below, particles, heroes and test creatures, and the cues read back from the effect
// slots (no sound update runs, so a started cue stays in its slot).
#include "creature_fixture.h"

#include "audio/sound_effects.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/equipment_models.h"
#include "render/vif_model.h"
#include "tests/support/fake_world.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/vif_builder.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class SpellObjectTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        particles = std::make_unique<testsupport::ParticleStore>();
        world.addFloor(-500);
        gameTick = 1000;
        scriptOwnsCamera = 0;
        installModelHooks(); // the weapon models go through the game's fix-up
        installLumps(true);
    }
    void TearDown() override {
        endAllEffects();
        unbindWeapons();
        CreatureTest::TearDown();
        scriptOwnsCamera = 0;
        particles.reset();
        install.reset();
        resetEngineHooks();
    }
    // A new installation: "fx.lmp" with the cues, "equipmnt.lmp" with a model for every
    // equipment row (the blades' weapons come in random variants), with points or none.
    void installLumps(bool withPoints) {
        static int32_t generation = 3000; // above the other fixtures' generations
        endAllEffects();
        unbindWeapons();
        install.reset();
        install = std::make_unique<testsupport::LumpInstall>(4 << 20, ++generation);
        testsupport::LumpBuilder fx;
        testsupport::addFxSoundCues(fx);
        testsupport::addFxEffectObjectAssets(fx);
        install->writeLump("fx.lmp", fx);
        testsupport::LumpBuilder equipment;
        std::set<std::string> names;
        for (const EquipmentModelRow* r = equipmentModelTable; r->model; ++r) {
            if (!names.insert(r->model).second) continue;
            testsupport::VifBuilder model;
            model.cubePart(-2, 2);
            if (withPoints) model.point({{0, 160, 0}, 0, 8}).point({{0, 320, 0}, 0, 8});
            equipment.add(r->model, model.build());
        }
        install->writeLump("equipmnt.lmp", equipment);
        bindEquipmentModels();
    }
    // The rows point into the lump, which goes with the installation.
    void unbindWeapons() {
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
    }
    Player* hero(const Vec3& at) {
        Player* p = createPooledObject<Player>();
        p->position = at;
        relinkInGrid(p);
        return p;
    }
    Creature* monster(const Vec3& at) {
        Creature* c = creature(at);
        relinkInGrid(c);
        return c;
    }
    // One frame of an object: the tick advances, then its update.
    void step(GameObject* o) {
        ++gameTick;
        o->update();
    }
    int playing(const char* cue) {
        const uint8_t* clip = requireLumpEntry("fx.lmp", cue);
        int n = 0;
        for (EffectSlot& s : effectSlots) n += s.stack.count != 0 && s.stack.channels[0].clip == clip;
        return n;
    }
    std::vector<testsupport::RecordedHit> hitsWith(uint32_t hitFlags) const {
        std::vector<testsupport::RecordedHit> out;
        for (const testsupport::RecordedHit& h : world.hits)
            if (h.hitFlags == hitFlags) out.push_back(h);
        return out;
    }

    testsupport::FakeWorld world;
    std::unique_ptr<testsupport::LumpInstall> install;
    std::unique_ptr<testsupport::ParticleStore> particles;
};
