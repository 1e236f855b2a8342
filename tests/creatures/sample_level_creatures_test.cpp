// The sample installation's level "tutor", written by the sample-data tool and entered through
// the real level change with the sound layer on OpenAL's loopback device: it holds one monster
// of each pattern class, and the umberhulk's attack clip sounds its swing on the clip's frame.
#include "audio/anim_sounds.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "camera/view.h"
#include "creatures/bugbear.h"
#include "creatures/gnoll.h"
#include "creatures/umberhulk.h"
#include "engine/engine_hooks.h"
#include "play/pause.h"
#include "frontend/live_options.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "render/floor_sprites.h"
#include "render/interim/model_draw.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "world/path_search.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

template <class T>
std::vector<T*> objectsNamed(const char* className) {
    std::pair<const char*, std::vector<GameObject*>> find{className, {}};
    forEachObject(
        [](GameObject* o, void* context) {
            auto* f = static_cast<std::pair<const char*, std::vector<GameObject*>>*>(context);
            if (std::strcmp(o->className(), f->first) == 0) f->second.push_back(o);
        },
        &find);
    std::vector<T*> out;
    for (GameObject* o : find.second) out.push_back(static_cast<T*>(o));
    return out;
}

class SampleLevelCreaturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int32_t generation = 7500;
        install = std::make_unique<LumpInstall>(16 << 20, ++generation);
        const std::string command =
            std::string(KRUX_SAMPLE_DATA_PATH) + " '" + install->install().string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        resetEngineHooks();
        installWorldHooks();
        installModelHooks();
        installAnimationClipHooks();
        prepareLevelLoad();
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        particles = std::make_unique<ParticleStore>();
        damageDisplay = 0;
        resetGameVarsForNewGame();
        resetPathSearches();
        initFloorSprites();
        // Effects at full volume, music silent; the listener stands still at the origin.
        audio = std::make_unique<LoopbackAudio>();
        menuPaused = 0;
        soundHoldFrames = 0;
        frameCounter = 0;
        effectsVolume = 1.0f;
        musicVolume = 0.0f;
        cameraEye = {0, 0, 0};
        cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (PlayerRecord& r : playerRecords) {
            r.level = 1;
            r.earnedLevel = 1;
            r.hitPoints = 10;
            for (ItemRef& e : r.equipment) e = -1;
        }
    }
    void TearDown() override {
        leaveReplayLevel();
        resetPathSearches();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        shutdownSoundSystem();
        audio.reset();
        particles.reset();
        install.reset();
        resetEngineHooks();
        musicVolume = 1.0f;
    }
    // One game frame: the logic, the sound update, a frame of mix.
    void frame() {
        runReplayFrame();
        updateSound();
        ++frameCounter;
        audio->renderGameFrame();
    }
    double frameRms(size_t gameFrame) const {
        const size_t n = size_t(audio->rate() / 60);
        return channelRms(audio->samples(), gameFrame * n, n, 0);
    }

    std::unique_ptr<LumpInstall> install;
    std::unique_ptr<ParticleStore> particles;
    std::unique_ptr<LoopbackAudio> audio;
};

TEST_F(SampleLevelCreaturesTest, TheUmberhulksAttackSoundsOnItsFrame) {
    ASSERT_TRUE(audio->open());
    ReplaySeams seams;
    seams.levelGrade = 1;
    seams.levelFlags = 0x80000;  // the row of "tutor"
    ASSERT_TRUE(enterReplayLevel("tutor", seams, ReplayHeroes::Scripted));
    ASSERT_EQ(objectsNamed<BugBear>("BugBear").size(), 1u);
    ASSERT_EQ(objectsNamed<Gnoll>("Gnoll").size(), 1u);
    const std::vector<Umberhulk*> hulks = objectsNamed<Umberhulk>("Umberhulk");
    ASSERT_EQ(hulks.size(), 1u);
    Umberhulk* hulk = hulks[0];

    // A scripted hero stands close in front of it; the listener stands beside them.
    ActorScript script;
    const Vec3 at{hulk->position.x - 70.0f, hulk->position.y, hulk->position.z};
    ASSERT_NE(spawnScriptedActor(0, at, 0, script), nullptr);
    cameraEye = at;

    // Run until the swing's frame has passed in its attack clip.
    int attackFrame = -1;
    for (int f = 0; f < 600 && attackFrame < 0; ++f) {
        frame();
        const int s = hulk->aiState;
        if (s == AiMelee || s == kUmberhulkThrust || s == kUmberhulkCloseAttack) attackFrame = f;
    }
    ASSERT_GE(attackFrame, 0) << "it attacked";
    for (int f = 0; f < 40; ++f) frame();

    // Silent before the swing; the swing's 660 Hz from the frame its event passes.
    const size_t perFrame = size_t(audio->rate() / 60);
    const size_t loud = firstLoudFrame(audio->samples(), 0, 1000);
    ASSERT_NE(loud, SIZE_MAX) << "silence";
    const int loudFrame = int(loud / perFrame);
    EXPECT_GE(loudFrame, attackFrame + kSampleHulkSwingFrame - 1);
    EXPECT_LE(loudFrame, attackFrame + kSampleHulkSwingFrame + 1);
    EXPECT_NEAR(channelFrequency(audio->samples(), loud, perFrame * 6, 0, audio->rate()),
                kSampleHulkSwingHertz, 10.0);

    // Its draw takes the large shadow; the next object's is its own size again.
    hulk->draw();
    EXPECT_EQ(modelDrawRecord.shadowScale, 3.0f);
    objectsNamed<Gnoll>("Gnoll")[0]->draw();
    EXPECT_EQ(modelDrawRecord.shadowScale, 1.0f);
}

} // namespace
