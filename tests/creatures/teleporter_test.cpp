// The teleporter column: a creature that only emits.
#include "toolkit_fixture.h"

#include "camera/camera.h"
#include "creatures/teleporter.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "tests/support/testing/particle_store.h"

#include <cstdlib>

namespace {

// Puts the view focus at the origin and zeroes the live counts of both teleporter emitters, so
// each test counts only the particles that its own frames spawn.
class TeleporterTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        viewFocusPoint = Vec3{0, 0, 0};
        teleporterSmokeEmitter.liveCount = 0;
        teleporterGlowEmitter.liveCount = 0;
    }
};

TEST_F(TeleporterTest, ItEmitsThirtyColumnParticlesAndOneGlowEachUpdate) {
    ObjectConstructor c = levelObjectClasses().find("Teleporter");
    ASSERT_NE(c, nullptr);
    // A heading of 16384 turns the column so that its sheet spreads along +y, which is what the
    // range checks on the smoke particles below expect.
    auto* t = dynamic_cast<Teleporter*>(c(Vec3{50, 0, 0}, 16384, nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags & 0x407u, 0x407u);
    EXPECT_EQ(t->hitPoints, 10000);
    EXPECT_EQ(t->aiState, 0);
    // A schedule is already set by construction, so runFrames updates the teleporter without any
    // explicit activation step.
    EXPECT_NE(t->schedule, nullptr);
    runFrames(1);
    EXPECT_EQ(teleporterSmokeEmitter.liveCount, 30);
    EXPECT_EQ(teleporterGlowEmitter.liveCount, 1);
    // A sheet 64 wide along the heading (here +y), from 10 below to 140 above the origin,
    // drifting down; the glow within 54 and 0 to 130 above it, still.
    for (const ParticleRecord& r : testsupport::liveRecordsOf(teleporterSmokeEmitter)) {
        EXPECT_NEAR(r.x, 50, 1);
        EXPECT_GE(r.y, -32);
        EXPECT_LE(r.y, 32);
        EXPECT_GE(r.z, -10);
        EXPECT_LE(r.z, 140);
        EXPECT_EQ(r.vx, 0);
        EXPECT_LE(r.vz, 0);
    }
    for (const ParticleRecord& r : testsupport::liveRecordsOf(teleporterGlowEmitter)) {
        EXPECT_NEAR(r.x, 50, 1);
        EXPECT_LE(std::abs(int(r.y)), 27);
        EXPECT_GE(r.z, 0);
        EXPECT_LE(r.z, 130);
        EXPECT_EQ(r.vz, 0);
    }
    EXPECT_EQ(t->active, 1);
    runFrames(2);
    // After two more frames the counts reach 90 and 3, thirty smoke and one glow per update, so no
    // particle has expired yet.
    EXPECT_EQ(teleporterSmokeEmitter.liveCount, 90);
    EXPECT_EQ(teleporterGlowEmitter.liveCount, 3);

    // Far from the view: every 60th frame.
    viewFocusPoint = Vec3{5000, 0, 0};
    // This frame at the far focus runs before the glow count is reset, so the count below covers
    // only frames at the slow rate.
    runFrames(1);
    teleporterGlowEmitter.liveCount = 0;
    runFrames(120);
    // 120 frames at one glow every 60th frame gives 2.
    EXPECT_EQ(teleporterGlowEmitter.liveCount, 2);
    EXPECT_EQ(t->active, 0);
}

} // namespace
