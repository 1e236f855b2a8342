// The sample installation's chest drawn where its level stands it: the chest of the new game's
// level "cuttown" made from the level's object block (the real chest class, its lump and
// model from the installation), drawn by the started renderer and seen from straight above.
// Read back, its wood covers its place along its long side, turned by its heading, and not
// beside it; opened (its opening clip held at the end) the lid stands up at the back and the
// gold inside shows where the lid lay.
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "gfx/device.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/membership.h"
#include "play/play_state.h"
#include "props/chest.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/renderer.h"
#include "render/frame.h"
#include "render/scene_light.h"
#include "render/view_frustum.h"
#include "render/vif_model.h"
#include "tests/render/started_renderer.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using rendertest::FramePixels;

std::vector<Chest*> madeChests;

GameObject* makeChest(const Vec3& position, int16_t heading, ObjectParams params) {
    GameObject* o = levelObjectClasses().find("Chest")(position, heading, params);
    if (o) madeChests.push_back(static_cast<Chest*>(o));
    return o;
}

class SampleChestPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20);
        ASSERT_TRUE(testsupport::copySampleInstallation(install->install()));
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        installModelHooks();
        installAnimationClipHooks(); // clips are fixed up as their lumps load
        initAnimationPools();
        ASSERT_TRUE(initShadowTexture());
        initObjectPools();
        initLinkPool();
        initObjectManager();
        madeChests.clear();
    }
    void TearDown() override {
        destroyAllObjects();
        madeChests.clear();
        unloadAllLumps();
        releaseShadowTexture();
        window.close();
        install.reset();
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
};

// The cleared grey ground, darkened or not by the chest's shadow.
bool ground(const std::array<uint8_t, 4>& p) {
    return std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 6 && p[0] <= 132;
}
// The chest's brown wood, in light or shade: red over green over blue.
bool wood(const std::array<uint8_t, 4>& p) { return p[0] >= 16 && p[0] > 1.3 * p[1] && p[1] > 1.5 * p[2]; }
bool gold(const std::array<uint8_t, 4>& p) { return p[0] > 120 && p[1] > 100 && p[2] + 60 < p[1]; }

TEST_F(SampleChestPixels, TheYardsChestIsDrawnWhereItStandsAndShowsItsGoldOpen) {
    // The level's objects, with only the chest's class made.
    loadGobArchive("cuttown.gob");
    uint8_t* level = findLoadedLump("cuttown.lmp");
    ASSERT_NE(level, nullptr);
    const LumpEntry objects = findLumpEntry(level, "objects.ob");
    ASSERT_TRUE(objects);
    ObjectClassRegistry chestsOnly;
    chestsOnly.add("Chest", makeChest);
    ASSERT_GT(loadObjectBlock(chestsOnly, objects.data(), size_t(objects.size())), 0);
    ASSERT_EQ(madeChests.size(), 1u);
    Chest* chest = madeChests[0];
    ASSERT_GT(chest->gold, 0);

    // The eye 200 above the chest.
    rendertest::lookStraightDown(Vec3{chest->position.x, chest->position.y, 200});
    Vec3 above{0, 0, 1}; // toward the light: straight above, as the eye is
    setSceneLight(&above, 120, 120, 120, 60, 60, 60);
    sceneLight.lightSet = 0;
    worldBrightness = 1.0f;
    updateSceneLight(); // the light's scales of this view, as every frame sets them

    // Along the chest's long side (its model's x, turned by the heading) and across it.
    const float c = cosAngle16(Angle16(chest->heading + 0x4000)), s = cosAngle16(chest->heading);
    const Vec3 at = chest->position;
    const auto along = [&](float u, float v, float z) {
        return rendertest::virtualPixelOf(Vec3{at.x + u * c - v * s, at.y + u * s + v * c, at.z + z});
    };
    FramePixels shut;
    shut.points = {along(0, 0, 24), along(14, 0, 24), along(-14, 0, 24), along(0, 22, 0), along(0, -22, 0),
                   along(30, 0, 0), along(-30, 0, 0)};
    clearTarget(0, nullptr, 0xF3, 0xFF808080u, 1.0f);
    chest->draw();
    rendertest::readBack(shut);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(wood(shut.rgba[i])) << "the lid at point " << i << ": " << int(shut.rgba[i][0]) << " " << int(shut.rgba[i][1]) << " " << int(shut.rgba[i][2]);
    for (size_t i = 3; i < shut.points.size(); ++i) EXPECT_TRUE(ground(shut.rgba[i])) << "beside the chest at point " << i;

    // Open: the clip held at its end, as the chest shows itself opened.
    const uint8_t* clip = requireLumpEntry("chest.lmp", "chest_large_open.anm");
    ASSERT_NE(clip, nullptr);
    pushAnimationInstant(chest->animation, clip, kAnimHold | 0x200);
    chest->animation.channels[0].time = float(anmClipLength(clip));
    frameCounter += 4;
    FramePixels open;
    open.points = {along(0, 0, 20), along(8, 18, 30)}; // beside the lock
    clearTarget(0, nullptr, 0xF3, 0xFF808080u, 1.0f);
    chest->draw();
    rendertest::readBack(open);
    EXPECT_TRUE(gold(open.rgba[0])) << "the gold where the lid lay: " << int(open.rgba[0][0]) << " " << int(open.rgba[0][1]) << " " << int(open.rgba[0][2]);
    EXPECT_TRUE(wood(open.rgba[1])) << "the lid standing at the back: " << int(open.rgba[1][0]) << " " << int(open.rgba[1][1]) << " " << int(open.rgba[1][2]);
}

} // namespace
