// A cut scene drawn by the started renderer on a 640 x 480 window and read back: the letterbox
// bars black over rows 0-58 and 422-479, the subtitle line in the rows above the lower bar, and
// after the end the view back with the follow camera.
#include "camera/camera.h"
#include "render/view.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/front_end_flags.h"
#include "play/live_options.h"
#include "gfx/device.h"
#include "objects/game_object.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "story/cut_scene.h"
#include "tests/render/started_renderer.h"
#include "tests/support/cut_builder.h"
#include "tests/support/fake_stream_channels.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/uni_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using rendertest::FramePixels;

// Each test gets a fresh 640 x 480 renderer, a level lump whose test_cut.uni holds the text under
// line1, one Player at the origin with 10 hit points, subtitles on and the cut-scene player
// installed; TearDown puts the shared globals back so later tests start from zero.
class CutScenePixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7200);
        testsupport::LumpBuilder fonts, level;
        testsupport::addSampleFonts(fonts);
        // The lump is written as cutlevel.lmp, the same name that is given to currentLevelName
        // below.
        level.add("test_cut.uni", testsupport::UniBuilder().add("line1", "WWWWWWWWWWWWWW").build());
        install->writeLump("font.lmp", fonts);
        install->writeLump("cutlevel.lmp", level);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        initObjectPools();
        initLinkPool();
        initObjectManager();
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        std::snprintf(currentLevelName, sizeof currentLevelName, "cutlevel");
        const Vec3 at{0, 0, 0};
        hero = createPooledObject<Player>(&at, int16_t(0), 0);
        playerRecords[0].hitPoints = 10.0f;
        subtitles = 1;
        installCutScenePlayer();
    }
    void TearDown() override {
        abandonCutScene();
        subtitles = 0;
        // The records' player pointers are cleared before destroyAllObjects, so no record still
        // names the destroyed hero.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        resetDrawList();
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
        // The test writes settleFrames before each cutFrame, so both counters go back to zero here
        // for the next test.
        settleFrames = 0;
        blackFrames = 0;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
    testsupport::FakeStreamChannels streams;
    Player* hero = nullptr;
};

// A pixel is black when each of red, green and blue is under 8; alpha is ignored.
bool black(const std::array<uint8_t, 4>& p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }
// Colours match when each of red, green and blue differs by 6 or less, so 100 and 106 match but
// 100 and 107 do not; alpha is ignored.
bool same(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 6) return false;
    return true;
}

TEST_F(CutScenePixels, LetterboxBarsAndTheSubtitleLine) {
    std::vector<uint8_t> item = testsupport::CutBuilder()
                                    .flags(0x02)
                                    .subtitles("line1")
                                    .command(0.0f, 0)
                                    .command(2.0f, 1)
                                    .build();
    startCutSceneItem(item.data(), item.size());
    ASSERT_EQ(cutScenePlaying, 1);

    // The clear colour is not black, so the bars stand out against it and sample 6 below can serve
    // as the background reference.
    clearTarget(0, nullptr, 0xF0, 0xFFC02010u, 1.0f);
    resetDrawList();
    settleFrames = 0;
    cutFrame();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);

    FramePixels f;
    // The bars are quads over rows 0-57 and 422-479; the line is drawn over the lower one.
    for (int y : {0, 30, 57}) f.points.push_back({320, y});
    for (int y : {422, 450, 479}) f.points.push_back({20, y});
    for (int y : {100, 300}) f.points.push_back({320, y});
    // Samples 0-2 lie on the top bar, 3-5 on the lower bar, and 6 and 7 in the gap between them;
    // the text block starts at 8 and holds 36 rows of 140 pixels, 5040 samples.
    const size_t textFirst = f.points.size();
    for (int y = 404; y < 440; ++y)
        for (int x = 250; x < 390; ++x) f.points.push_back({x, y});
    rendertest::readBack(f);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(black(f.rgba[i])) << "bar at row " << f.points[i][1];
    // Row 100 is taken as the background, and row 300 must show the same colour.
    const std::array<uint8_t, 4> clear = f.rgba[6];
    EXPECT_FALSE(black(clear)) << "between the bars the cleared target shows";
    EXPECT_TRUE(same(f.rgba[7], clear));
    int lit = 0;
    // A text sample counts when it is neither background nor black, so the block's rows 422-439
    // that lie on the lower bar count only where glyphs cover them.
    for (size_t i = textFirst; i < f.points.size(); ++i)
        if (!same(f.rgba[i], clear) && !black(f.rgba[i])) ++lit;
    EXPECT_GT(lit, 20) << "the subtitle's glyphs above the lower bar";

    // The end gives the view back to the follow camera.
    while (cutScenePlaying) {
        settleFrames = 0;
        resetDrawList();
        cutFrame();
    }
    // This is exact equality: the view must hold the follow camera's own yaw and pitch, not a
    // value near them.
    EXPECT_FALSE(storyOwnsCamera());
    EXPECT_EQ(cameraYaw, followCamera::cameraYaw);
    EXPECT_EQ(cameraPitch, followCamera::cameraPitch);
}

} // namespace
