#pragma once
// Shared set-up for the prop tests: the object model of the object tests, a builder world
// installed as currentWorld, a temporary installation whose lumps the props load, and a
// fixed random seed. Models the props load are fixed up onto a device whose commands the tests
// read (drawLog).
#include "tests/objects/object_fixture.h"

#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "game/game_main.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "render/vif_model.h"
#include "render/water.h"
#include "render/particles.h"
#include "tests/render/drawn_model.h"
#include "tests/support/current_world.h"
#include "tests/support/fake_world.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class PropTest : public ObjectTest {
protected:
    static constexpr int32_t kArenaBytes = 4 << 20;
    void SetUp() override {
        ObjectTest::SetUp();
        // A new generation per test: entry references cached by a class never outlive a test.
        static int32_t generation = 1000;
        // The particle store comes first: without a device it makes no buffer.
        particles = std::make_unique<testsupport::ParticleStore>();
        drawLog = std::make_unique<rendertest::ModelDrawLog>();
        installModelHooks();
        installPropHooks();
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes, ++generation);
        gameSeed = 12345;
        resetModelDrawSettings();
    }
    void TearDown() override {
        ObjectTest::TearDown();
        particles.reset();
        // The world's and the models' device buffers go back while the device lives: the
        // drawing is skipped, the releases are run.
        drawLog->clear();
        unloadWorld();
        freeLumpsDownTo(INT32_MAX);
        allocWaterPatches(0);
        drawLog->device.run();
        install.reset();
        drawLog.reset();
    }

    std::unique_ptr<rendertest::ModelDrawLog> drawLog;

    // Writes a lump file into the installation ("res/<name>").
    void writeLump(const std::string& name, const testsupport::LumpBuilder& lump) {
        install->writeLump(name, lump);
    }
    // "props.lmp" with the given models.
    void writeModels(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& models) {
        testsupport::LumpBuilder b;
        for (const auto& m : models) b.add(m.first, m.second);
        writeLump("props.lmp", b);
    }

    // A flat floor at `height` over [x0, x1) x [y0, y1) (more calls add more tiles).
    testsupport::WorldBuilder world;
    void floor(float x0, float y0, float x1, float y1, int height) {
        world.addTile(testsupport::flatTile(x0, y0, x1, y1, height));
    }
    testsupport::CurrentWorld loadedWorld;
    bool loadWorld() { return loadedWorld.load(world); }
    // Water over the floor of 0..400 (z -50..50), reloaded into the world with a pool of 8
    // patches; the water object holds one.
    void addWater() {
        testsupport::WorldObjectDesc w;
        w.kind = testsupport::WorldObjectDesc::Water;
        w.boxMin[0] = w.boxMin[1] = 0, w.boxMin[2] = -50;
        w.boxMax[0] = w.boxMax[1] = 400, w.boxMax[2] = 50;
        w.position[0] = w.position[1] = 800;
        world.addObject(w);
        ASSERT_TRUE(loadWorld());
        allocWaterPatches(8);
        testsupport::takeWaterPatches();
    }
    void unloadWorld() { loadedWorld.unload(); }

    // Runs the object task n times, advancing the game clock as the play loop does.
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) {
            runObjects();
            ++gameTick;
        }
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    std::unique_ptr<testsupport::ParticleStore> particles;
};

// True while the object is still in some update list.
inline bool isScheduled(const GameObject* o) { return o->schedule != nullptr; }
