#pragma once
// Shared set-up for the prop tests: the object model of the object tests, a builder world
// installed as currentWorld, a temporary installation whose lumps the props load, and a
// fixed random seed.
#include "tests/objects/object_fixture.h"

#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "render/interim/model_draw.h"
#include "render/particles.h"
#include "tests/support/current_world.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/vif_builder.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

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
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes, ++generation);
        gameSeed = 12345;
        modelDrawRecord = ModelDrawRecord{};
        resetModelDrawParams();
        particles = std::make_unique<testsupport::ParticleStore>();
    }
    void TearDown() override {
        ObjectTest::TearDown();
        particles.reset();
        unloadWorld();
        install.reset();
    }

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
