// A frame of a busy level allocates nothing once it has settled: monsters of many classes
// chasing and bleeding, physics props, flames with their lights and two scripted heroes
// striking, drawn through the started renderer, and the draw list filled with grouped sprites
// as the HUD fills it. Every heap block the game thread takes is counted.
#include "bench/support/monster_lumps.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "engine/math/gamerandom.h"
#include "objects/membership.h"
#include "objects/object_factory.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/path_search.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "port/mem/heap.h"
#include "props/ph_prop.h"
#include "render/draw_list.h"
#include "render/model_shadow.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/view.h"
#include "render/vif_model.h"
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "camera/camera.h"
#include "tests/render/started_renderer.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace testsupport;

class BusyFrame : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<LumpInstall>(16 << 20);
        LumpBuilder fx;
        addFxSoundCues(fx);
        install->writeLump("fx.lmp", fx);
        benchsupport::writeMonsterClassLumps(install->install(), true);
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        initAnimationPools();
        ASSERT_TRUE(initShadowTexture());
        requireLump("fx.lmp");
        installModelHooks();
        installAnimationClipHooks();
        initParticleStore();

        WorldBuilder b;
        RollingGround ground;
        ground.wallEvery = 5;
        addRollingGround(b, ground);
        world = b.build().bytes;
        fixUpWorld(world.data(), int32_t(world.size()));
        currentWorld = world.data();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        resetPathSearches();
        gameSeed = 99;

        playerCount = 2;
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (int i = 0; i < 2; ++i) {
            playerRecords[i].level = 1;
            // Each hero walks a square around the middle, striking the nearest monster.
            for (int side = 0; side < 4; ++side) {
                const float a = 1.5707963f * float(side + 2 * i);
                scripts[i].moves.push_back({side * 60, Vec3{900 + 400 * std::cos(a), 900 + 400 * std::sin(a), 0}, 6.0f});
            }
            scripts[i].strikes = {{10 + 5 * i, 1 << 30, 20, 30.0f, 1, 3, 20}};
            replay::spawnScriptedActor(i, Vec3{900.0f + 400.0f * float(1 - 2 * i), 900, 0}, 0, scripts[i], 30000.0f);
        }
        viewFocusPoint = Vec3{900, 900, 0};
        const char* classes[] = {"BugBear", "Gnoll",  "Umberhulk", "Minotaur", "Ogre",  "Yeti",
                                 "Skeleton", "Slime", "Spider",    "Thief",    "Wolf",  "Zombie"};
        for (int i = 0; i < 48; ++i) {
            const Vec3 at{float(500 + (i % 8) * 100), float(500 + (i / 8) * 140), 0};
            ASSERT_NE(createObjectByClass(classes[i % 12], at, int16_t(i * 997), nullptr), nullptr);
        }
        model = skinnedBoxModel().build();
        fixUpModel(model.data(), int32_t(model.size()));
        for (int i = 0; i < 100; ++i) {
            const Vec3 at{float(450 + (i % 10) * 90), float(450 + (i / 10) * 90), 40};
            PhProp* p = createPooledObject<PhProp>(&at, nullptr, nullptr, nullptr, uint64_t(7),
                                                   PropCreate::Burst, nullptr);
            ASSERT_NE(p, nullptr);
            p->model = model.data();
            p->modelSize = int32_t(model.size());
            p->initPhysics(PropCreate::Burst);
        }
        const char* lights[] = {"Torch", "Campfire", "Firepot", "OilLamp", "Lantern"};
        for (int i = 0; i < 10; ++i) {
            const Vec3 at{float(500 + (i % 5) * 200), float(600 + (i / 5) * 400), 60};
            ASSERT_NE(createObjectByClass(lights[i % 5], at, 0, nullptr), nullptr);
        }
        resetCamera();
    }

    void TearDown() override {
        destroyAllObjects();
        if (!model.empty()) releaseModel(model.data(), int32_t(model.size()));
        resetPathSearches();
        resetDrawList();
        currentWorld = nullptr;
        shutDownParticles();
        releaseShadowTexture();
        unloadAllLumps();
        window.close();
        loadedLumps = LoadedLumpTable{};
        resetDiscReader();
        install.reset();
        demonTable = DemonTable{};
    }

    // The game thread's frame: the follow camera, the logic pass with the path searches, the
    // world, the objects, the held-back draws and the HUD's sprites (a few images, grouped),
    // then the hand-over and the next frame's empty draw list. Gives the blocks it took.
    uint64_t frame() {
        for (PlayerRecord& r : playerRecords) r.hitPoints = 30000;
        const uint64_t before = threadAllocationCount();
        replay::runDrawnReplayFrame();
        for (int i = 0; i < 40; ++i)
            queueSprite(hudImages[i % 4].data(), 10 * i, 20, 4 + i % 3, 1, 0xFFFFFFFF);
        const uint64_t taken = threadAllocationCount() - before;
        resetDrawList();
        presentFrame(kPresentNoSwap | kPresentNoEvents);
        return taken;
    }

    std::unique_ptr<LumpInstall> install;
    rendertest::RendererWindow window;
    std::vector<uint8_t> world, model;
    replay::ActorScript scripts[2];
    // Stand-ins for HUD images: only their addresses key the grouping.
    std::vector<uint8_t> hudImages[4] = {std::vector<uint8_t>(64), std::vector<uint8_t>(64),
                                         std::vector<uint8_t>(64), std::vector<uint8_t>(64)};
};

TEST_F(BusyFrame, AllocatesNothingOnceSettled) {
    for (int f = 0; f < 30; ++f) frame();
    uint64_t taken = 0;
    for (int f = 0; f < 30; ++f) taken += frame();
    EXPECT_EQ(taken, 0u) << "blocks the game thread allocated over 30 settled frames";
}

} // namespace
