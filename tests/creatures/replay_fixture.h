#pragma once
// The shared set-up of the creature replays: a fresh lump installation with the hero and fx
// lumps, level-1 dwarf records, cleared game state; each test writes its own class lumps.
#include "audio/anim_sounds.h"
#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "render/view.h"
#include "creatures/creature.h"
#include "engine/engine_hooks.h"
#include "play/live_options.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/level_load_state.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/replay/replay.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class CreatureReplayFixture : public ::testing::Test {
protected:
    // A generation of its own per test: the class tables' cached entries are looked up again.
    // Returns the lump description the class lumps are written with.
    testsupport::CreatureLumpDesc setUpReplay(int32_t generation, int32_t arenaBytes = 8 << 20) {
        using namespace testsupport;
        install = std::make_unique<LumpInstall>(arenaBytes, generation);
        resetEngineHooks();
        installWorldHooks();
        installModelHooks();
        installAnimationClipHooks();
        prepareLevelLoad();
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        particles = std::make_unique<ParticleStore>();
        damageDisplay = 0;
        resetGameVarsForNewGame();
        // Items at their list prices: a test earlier in the process that filled the value
        // column would otherwise change what the creatures drop.
        restoreItemTypeListPrices();
        resetPathSearches();
        initFloorSprites();
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (PlayerRecord& r : playerRecords) {
            r.heroClass = 2;
            r.level = 1;
            r.earnedLevel = 1;
            r.hitPoints = 10;
            for (ItemRef& e : r.equipment) e = -1;
        }
        install->writeInstall("res/dwarf.lmp", plainLump({"dwarf.vif"}));
        install->writeInstall("res/waterenv.lmp", plainLump({"envmap.tex"}));
        LumpBuilder fx;
        addFxSoundCues(fx);
        install->writeLump("fx.lmp", fx);
        CreatureLumpDesc desc;
        desc.hiddenMask = ~uint64_t(1);
        return desc;
    }
    void TearDown() override {
        testsupport::replay::leaveReplayLevel();
        // A later test in the process is in no level ("cuttown" chooses Karne's table).
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        resetPathSearches();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        // The effect slots play clips of the installation about to go: a later test's sound
        // update would read them.
        endAllEffects();
        clearDelayedStarts();
        particles.reset();
        install.reset();
        resetEngineHooks();
        if (audio) stopReplaySound();
    }

    // For a replay that listens: the sound layer on the loopback device with full effect and
    // group volumes, the music silent (its queue is still kept), the listener at the origin.
    // The tear-down stops it and puts the volumes back.
    void startReplaySound() {
        savedEffectsVolume = effectsVolume;
        std::memcpy(savedGroupVolumes, groupVolumes, sizeof groupVolumes);
        audio = std::make_unique<testsupport::LoopbackAudio>();
        menuPaused = 0;
        soundHoldFrames = 0;
        effectsVolume = 1.0f;
        musicVolume = 0.0f;
        cameraEye = {0, 0, 0};
        cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
    }
    void stopReplaySound() {
        shutdownSoundSystem();
        audio.reset();
        musicVolume = 1.0f;
        effectsVolume = savedEffectsVolume;
        std::memcpy(groupVolumes, savedGroupVolumes, sizeof groupVolumes);
        cameraEye = {0, 0, 0};
    }

    // Writes the level and enters it; called as ASSERT_TRUE(enter(...)) so that a level that
    // did not load ends the test there.
    [[nodiscard]] testing::AssertionResult enter(testsupport::replay::ReplayLevel& level,
                                                 const testsupport::replay::ReplaySeams& seams) {
        using namespace testsupport::replay;
        install->writeInstall("res/" + level.name + ".gob", replayArchive(level));
        if (!enterReplayLevel(level.name, seams, ReplayHeroes::Scripted))
            return testing::AssertionFailure() << "the level \"" << level.name << "\" did not load";
        return testing::AssertionSuccess();
    }

    // Calls f with every creature that is not a hero.
    template <class F>
    static void eachCreature(F f) {
        forEachObject([](GameObject* o, void* context) {
            if ((o->flags & IsCreature) && !(o->flags & IsHero)) (*static_cast<F*>(context))(static_cast<Creature*>(o));
        }, &f);
    }

    // The first object of class T (any, when several), or null.
    template <class T>
    static T* firstOf() {
        T* found = nullptr;
        forEachObject([](GameObject* o, void* c) {
            if (auto* t = dynamic_cast<T*>(o); t && !*static_cast<T**>(c)) *static_cast<T**>(c) = t;
        }, &found);
        return found;
    }
    // How many objects of class T there are.
    template <class T>
    static int countOf() {
        int n = 0;
        forEachObject([](GameObject* o, void* c) { *static_cast<int*>(c) += dynamic_cast<T*>(o) != nullptr; }, &n);
        return n;
    }
    // Every object of class T.
    template <class T>
    static std::vector<T*> allOf() {
        std::vector<T*> out;
        forEachObject([](GameObject* o, void* c) {
            if (auto* t = dynamic_cast<T*>(o)) static_cast<std::vector<T*>*>(c)->push_back(t);
        }, &out);
        return out;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    std::unique_ptr<testsupport::ParticleStore> particles;
    std::unique_ptr<testsupport::LoopbackAudio> audio;
    float savedEffectsVolume = 1.0f;
    float savedGroupVolumes[kGroupVolumeCount] = {};
};
