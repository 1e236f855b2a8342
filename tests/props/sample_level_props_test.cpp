// The sample installation's level "tutor", written by the sample-data tool and entered through
// the real level change with the sound layer on OpenAL's loopback device: its level props come
// back the same through saveObjectBlock and loadObjectBlock, and its powder keg, lit through
// `interact`, hisses its fuse tone until it explodes.
#include "render/view.h"
#include "objects/object_block.h"
#include "objects/object_tasks.h"
#include "props/chest.h"
#include "props/container.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/testing/sample_level.h"
#include "tests/support/testing/saved_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Each level prop as a line of its class, position and saved state bytes, sorted.
std::vector<std::string> propStates() {
    std::vector<std::string> lines;
    for (const char* cls : {"Trigger", "TriggerParams", "PushTrigger", "Chest", "Container", "CosmeticPropAnim"})
        for (GameObject* o : SampleLevel::objectsNamed(cls)) {
            uint8_t record[256] = {};
            const int size = o->saveState(record);
            char head[96];
            std::snprintf(head, sizeof head, "%s %.3f %.3f %.3f h%d:", cls, double(o->position.x),
                          double(o->position.y), double(o->position.z), int(o->heading));
            std::string line = head;
            for (int i = 0; i < size && i < int(sizeof record); ++i) {
                char b[4];
                std::snprintf(b, sizeof b, " %02x", record[i]);
                line += b;
            }
            lines.push_back(line);
        }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The keg by the start (the kobold pack's keg stands far off, near the steam vent).
Container* findKeg() {
    Container* nearest = nullptr;
    for (GameObject* o : SampleLevel::objectsNamed("Container")) {
        auto* c = static_cast<Container*>(o);
        if (!(c->kind & ContainerKind::PowderKeg)) continue;
        if (!nearest || c->position.x * c->position.x + c->position.y * c->position.y <
                            nearest->position.x * nearest->position.x + nearest->position.y * nearest->position.y)
            nearest = c;
    }
    return nearest;
}

bool alive(const GameObject* object) {
    for (GameObject* o : SampleLevel::objectsNamed("Container"))
        if (o == object) return true;
    return false;
}

class SampleTutorPropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int32_t generation = 7700;
        level = std::make_unique<SampleLevel>(++generation);
    }
    void TearDown() override { level.reset(); }
    std::unique_ptr<SampleLevel> level;
};

TEST_F(SampleTutorPropsTest, PropsRoundTripAndTheLitKegHissesUntilItExplodes) {
    ASSERT_TRUE(level->audio().open());
    ASSERT_TRUE(level->enter());
    EXPECT_EQ(SampleLevel::objectsNamed("Trigger").size(), 2u) << "the trigger with its holder and the way to the halls";
    EXPECT_EQ(SampleLevel::objectsNamed("TriggerParams").size(), 1u);
    EXPECT_EQ(SampleLevel::objectsNamed("PushTrigger").size(), 1u);
    EXPECT_EQ(SampleLevel::objectsNamed("Chest").size(), 1u);
    EXPECT_EQ(SampleLevel::objectsNamed("Container").size(), 3u) << "the barrel, the keg and the kobolds' keg";
    EXPECT_EQ(SampleLevel::objectsNamed("CosmeticPropAnim").size(), 1u) << "the tree";
    for (int f = 0; f < 30; ++f) level->frame();

    // Saved and read back as a level left and entered again: the same states.
    const std::vector<std::string> before = propStates();
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    EXPECT_EQ(propStates(), before);

    // The restored keg, lit, with the listener beside it.
    Container* keg = findKeg();
    ASSERT_NE(keg, nullptr);
    cameraEye = keg->position;
    const size_t lit = level->framesMixed();
    keg->interact(0);
    int explodedAt = -1;
    for (int f = 0; f < 240 && explodedAt < 0; ++f) {
        level->frame();
        if (!alive(keg)) explodedAt = f;
    }
    ASSERT_EQ(explodedAt, kKegFuseFrames) << "the fuse runs out, the next update explodes";
    for (int f = 0; f < 20; ++f) level->frame();

    // The fuse's tone from the first update to the explosion, then the blast's low one.
    const std::vector<int16_t>& mix = level->audio().samples();
    const size_t perFrame = size_t(level->audio().rate() / 60);
    const int rate = level->audio().rate();
    for (int f = 1; f < explodedAt; f += 7) {
        const size_t at = (lit + size_t(f)) * perFrame;
        EXPECT_GT(level->frameRms(lit + size_t(f)), 500.0) << "frame " << f;
        EXPECT_NEAR(channelFrequency(mix, at, perFrame, 0, rate), kFuseHertz, 30.0) << "frame " << f;
    }
    const size_t after = (lit + size_t(explodedAt) + 4) * perFrame;
    EXPECT_GT(channelRms(mix, after, perFrame * 4, 0), 500.0);
    const double blast = channelFrequency(mix, after, perFrame * 4, 0, rate);
    EXPECT_GE(blast, kKegBlastHertz - 10.0) << "the fuse stopped";
    EXPECT_LE(blast, kKegBlastHertz + 40.0) << "the fuse stopped";
}

} // namespace
