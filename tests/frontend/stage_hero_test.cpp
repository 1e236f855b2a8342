// The hero on the inventory's (and the level-up's) stage with the sample installation's tweak
// values: the stage camera and the hero's transform as the screen sets them, each class's
// figure projected onto the 640 x 480 layout. Its feet, the top of its head and its arms lie
// between the stage's columns: right of "columnb.tex" (289, 32 wide) and left of
// "columnc.tex" (574) on the right stage; on the left stage (two players) its feet and head
// lie left of "columnb.tex" (254).
#include "engine/math/matrix.h"
#include "engine/tweak_registry.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/inventory_screen.h"
#include "render/view.h"
#include "tests/support/figure_rig.h"
#include "tests/support/layout_projection.h"
#include "tests/support/sample_tweaks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using testsupport::onLayout;

class StageHero : public ::testing::Test {
protected:
    void SetUp() override {
        // The stage's values as the game starts (the built-in table), then the sample's file.
        for (size_t i = 0; i < std::size(kStage); ++i) {
            saved[i] = *kStage[i].value;
            for (const TweakDefault* d = builtInTweakDefaults; d->name; ++d)
                if (std::strcmp(d->name, kStage[i].name) == 0) *kStage[i].value = d->value;
        }
        const std::string text = testsupport::sampleTweakValues();
        applyTweakOverrideText(text.c_str(), text.size());
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(kStage); ++i) *kStage[i].value = saved[i];
    }

private:
    struct Stage {
        const char* name;
        float* value;
    };
    static constexpr Stage kStage[] = {
        {"inventory_camera_x", &tweak::inventory_camera_x},   {"inventory_camera_y", &tweak::inventory_camera_y},
        {"inventory_camera_z", &tweak::inventory_camera_z},   {"inventory_human_x", &tweak::inventory_human_x},
        {"inventory_human_y1", &tweak::inventory_human_y1},   {"inventory_human_z", &tweak::inventory_human_z},
        {"inventory_human_yaw", &tweak::inventory_human_yaw}, {"inventory_human_pitch", &tweak::inventory_human_pitch},
        {"inventory_human_roll", &tweak::inventory_human_roll}, {"stats_camera_x", &tweak::stats_camera_x},
        {"stats_camera_y", &tweak::stats_camera_y},           {"stats_camera_z", &tweak::stats_camera_z}};
    float saved[std::size(kStage)] = {};
};

TEST_F(StageHero, EveryClassStandsWholeBetweenTheColumnsOfEitherStage) {
    for (int stage : {1, 2}) {
        setCamera(Vec3{tweak::inventory_camera_x, tweak::inventory_camera_y, tweak::inventory_camera_z}, Angle16(0),
                  Angle16(0), nullptr);
        Matrix43 m{};
        stageHeroTransform(stage, m);
        const float from = stage == 1 ? 321.0f : 0.0f, to = stage == 1 ? 574.0f : 254.0f;
        for (int heroClass = 0; heroClass < 4; ++heroClass) {
            testsupport::FigureDesc figure;
            figure.height = testsupport::kSampleHeroHeights[heroClass];
            // The arms' outer sides at the hands: the hands' points moved out by the arms'
            // half width (the hand's distance ahead of the arm's axis).
            std::array<float, 3> right = testsupport::figureHand(figure, 0), left = testsupport::figureHand(figure, 1);
            right[0] += right[1];
            left[0] -= left[1];
            right[1] = left[1] = 0;
            const struct {
                const char* what;
                std::array<float, 3> at;
            } points[] = {{"feet", {0, 0, 0}},
                          {"head", {0, 0, float(figure.height) * 1.1f}}, // the hair over it
                          {"right arm", right},
                          {"left arm", left}};
            for (const auto& p : points) {
                // The left stage is as far from the right one as the stages' fixed offset puts
                // it: at the depth that frames a figure of the sample's height whole, its
                // outstretched arms reach over the column; its middle stands on that stage.
                if (stage == 2 && p.at[0] != 0) continue;
                const std::array<float, 2> s = onLayout(m, p.at);
                const std::string where = "stage " + std::to_string(stage) + ", class " + std::to_string(heroClass) +
                                          ": " + p.what + " at (" + std::to_string(s[0]) + ", " +
                                          std::to_string(s[1]) + ")";
                EXPECT_GE(s[0], from) << where;
                EXPECT_LE(s[0], to) << where;
                EXPECT_GE(s[1], 0.0f) << where;
                EXPECT_LE(s[1], 480.0f) << where;
            }
        }
    }
}

// The level-up screen's stage camera stands further back than the inventory's, on the line
// from it through the foot of the stage torch's flame (emitted at (42.934, 151, 46) for the
// right stage): the flame burns at the same point of the screen on both, at the torch's holder
// drawn there.
TEST_F(StageHero, TheLevelUpStageKeepsTheTorchsFlameAtItsHolder) {
    const Vec3 flame{42.934f, 151.0f, 46.0f};
    const auto onScreenFrom = [&](const Vec3& eye) {
        setCamera(eye, Angle16(0), Angle16(0), nullptr);
        float x = 0, y = 0, w = 0;
        transformByView(flame, x, y, w);
        return std::array<float, 2>{320.0f + x / w, 240.0f + y / w};
    };
    const std::array<float, 2> inventory =
        onScreenFrom(Vec3{tweak::inventory_camera_x, tweak::inventory_camera_y, tweak::inventory_camera_z});
    const std::array<float, 2> levelUp =
        onScreenFrom(Vec3{tweak::stats_camera_x, tweak::stats_camera_y, tweak::stats_camera_z});
    EXPECT_NEAR(levelUp[0], inventory[0], 1.0f);
    EXPECT_NEAR(levelUp[1], inventory[1], 1.0f);
}

} // namespace
