// Loading-screen sparks: the sweep front and chance factor, the two emitter budgets, vertices
// beyond the front, and their own generator (the shared game seed is never touched).
#include "engine/math/gamerandom.h"
#include "game/loading_screen.h"
#include "render/emitter_defs.h"
#include "tests/support/testing/particle_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

TEST(LoadingSparksTest, TheFrontSweepsAndVerticesBeyondItWait) {
    const std::vector<LoadingVertex> behind(8, LoadingVertex{-32000, 0, 0, 1.0f});
    const std::vector<LoadingVertex> ahead(8, LoadingVertex{32000, 0, 0, 1.0f}); // x = 2000
    gameSeed = 1234;
    testsupport::ParticleStore store;
    LoadingSparks sparks;
    EXPECT_EQ(emitLoadingSparks(sparks, behind.data(), 8, kIdentity), 900 + 236);
    EXPECT_FLOAT_EQ(sparks.front, -170.0f);
    EXPECT_FLOAT_EQ(sparks.chance, 0.004f);
    LoadingSparks fresh;
    EXPECT_EQ(emitLoadingSparks(fresh, ahead.data(), 8, kIdentity), 0);
    for (int frame = 1; frame < 300; ++frame) emitLoadingSparks(fresh, nullptr, 0, kIdentity);
    EXPECT_FLOAT_EQ(fresh.chance, 0.4f);
    EXPECT_GT(fresh.front, 2000.0f);
    clearParticles();
    EXPECT_EQ(emitLoadingSparks(fresh, ahead.data(), 8, kIdentity), 900 + 236);
    EXPECT_EQ(loadingScreenSparkEmitter.liveCount, 900);
    EXPECT_EQ(loadingScreenRiseEmitter.liveCount, 236);
    EXPECT_EQ(gameSeed, 1234u);
}

} // namespace
