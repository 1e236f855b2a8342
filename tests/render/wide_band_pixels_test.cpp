// The dark bands that run across the whole window, drawn by the started renderer on a
// 1280 x 720 window (854 virtual units wide: the 640-wide area starts 107 units from the left)
// and read back at the window's first and last pixel columns: the save browser's bottom band,
// the hero's use prompt band, the info band, the button help bar (one player, and each of two
// players), the help line and the cut scene's letterbox bars. Each band darkens the
// cleared grey by its alpha (0x80 full) over its rows, and the row beside it stays clear; a
// two-player help bar reaches only its own side's edge.
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "play/front_end_state.h"
#include "frontend/hud.h"
#include "frontend/item_panel.h"
#include "frontend/key_prompts.h"
#include "frontend/save_browser_draw.h"
#include "game/pad_hooks.h"
#include "gfx/gl.h"
#include "gfx/render_thread.h"
#include "objects/membership.h"
#include "objects/object_flags.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "play/player_count.h"
#include "play/story_flags.h"
#include "player/hero_world.h"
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

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 1280, kWindowHeight = 720;
constexpr uint8_t kClearGrey = 0xC8;

// Window pixels at the first and last columns of the frame's target, at virtual rows.
struct EdgeColumns {
    std::vector<int32_t> rows;
    std::vector<std::array<uint8_t, 4>> left, right;
    GLint viewport[4] = {};
};

void readEdgeColumns(void* data) {
    auto* e = static_cast<EdgeColumns*>(data);
    GLint* vp = e->viewport;
    glGetIntegerv(GL_VIEWPORT, vp);
    for (size_t i = 0; i < e->rows.size(); ++i) {
        // The pixel row holding the centre of the virtual row.
        const GLint y = vp[1] + vp[3] - 1 - GLint((e->rows[i] + 0.5) / 480.0 * vp[3]);
        glReadPixels(vp[0], y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, e->left[i].data());
        glReadPixels(vp[0] + vp[2] - 1, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, e->right[i].data());
    }
}

class WideBandPixels;

struct BandCase {
    const char* name;
    void (*draw)(WideBandPixels&);
    int32_t top, bottom; // the band's rows, bottom excluded
    int32_t outside;     // a row beside the band, clear at both edges
    int32_t alpha;       // the band's alpha, 0x80 full
    bool left = true, right = true; // the band reaches the window's first, last column
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class WideBandPixels : public ::testing::TestWithParam<BandCase> {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7300);
        testsupport::LumpBuilder fonts;
        testsupport::addSampleFonts(fonts);
        install->writeLump("font.lmp", fonts);
        ASSERT_TRUE(rendererWindow.open(install->install(), kWindowWidth, kWindowHeight));
        ASSERT_TRUE(initRenderer());
        ASSERT_EQ(virtualScreenWidth(), 854);
        installKeyPromptHooks();
        // The save browser's prompt puts back the font it found selected: none, rather than
        // one an earlier test freed.
        selectTextFont(nullptr);
        initObjectPools();
        initLinkPool();
        initObjectManager();
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        frontEndActive = 0;
        std::snprintf(currentLevelName, sizeof currentLevelName, "bands");
        for (int p = 0; p < 2; ++p) {
            const Vec3 at{0, 0, 0};
            Player* hero = createPooledObject<Player>(&at, int16_t(0), p);
            hero->flags &= ~uint32_t(NotAlive);
            playerRecords[p].player = hero;
            playerRecords[p].hitPoints = playerRecords[p].maxHitPoints = 10.0f;
        }
    }
    void TearDown() override {
        abandonCutScene();
        infoTimer = 0;
        infoAlpha = 0;
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        resetDrawList();
        selectTextFont(nullptr); // the fonts go with the lumps
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
        playerCount = 1;
        settleFrames = 0;
        blackFrames = 0;
    }

public:
    ItemPanel panel{};
    testsupport::FakeStreamChannels streams;

private:
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

void saveBrowserBottomBand(WideBandPixels&) { drawBottomPrompt("XSelectStartBack2"); }

void heroPromptBand(WideBandPixels&) {
    installHeroWorldHooks();
    ++frameCounter; // the prompt draws once per presented frame
    heroWorld().drawPrompt(0, u"Open the chest", 0x80);
}

// The band's alpha rises by 4 a frame up to full: the last of these frames is drawn.
void infoBand(WideBandPixels&) {
    std::memcpy(infoText, u"Game saved.", sizeof u"Game saved.");
    infoTimer = 180;
    infoAlpha = 0;
    settleFrames = 0;
    for (int i = 0; i < 32; ++i) {
        resetDrawList();
        drawInfoBox();
    }
}

void onePlayerHelpBar(WideBandPixels& t) {
    t.panel.tab = 3; // the character sheet: "Back" on one band
    drawButtonHelpBar(0, t.panel, HelpInventory);
}

// With two players each bar covers its player's half of the window: the first player's from
// the left edge to the middle, the second's from the middle to the right edge.
void twoPlayersHelpBar(WideBandPixels& t, int32_t player) {
    playerCount = 2;
    t.panel.tab = 3;
    drawButtonHelpBar(player, t.panel, HelpInventory);
}
void firstOfTwoHelpBar(WideBandPixels& t) { twoPlayersHelpBar(t, 0); }
void secondOfTwoHelpBar(WideBandPixels& t) { twoPlayersHelpBar(t, 1); }

void helpLine(WideBandPixels&) { drawHelpLine(u"Choose an ability"); }

// The letterbox of a cut scene without the extended lower bar.
void letterbox(WideBandPixels&) {
    static const std::vector<uint8_t> item =
        testsupport::CutBuilder().flags(0x02).command(0.0f, 0).command(2.0f, 1).build();
    installCutScenePlayer();
    startCutSceneItem(item.data(), item.size());
    settleFrames = 0;
    cutFrame();
}

std::string rgb(const std::array<uint8_t, 4>& p) {
    return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
}

bool near(const std::array<uint8_t, 4>& p, int grey) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(p[k]) - grey) > 6) return false;
    return true;
}

TEST_P(WideBandPixels, CoversTheWindowsFirstAndLastColumns) {
    const BandCase& c = GetParam();
    clearTarget(0, nullptr, 0xF0, 0xFF000000u | kClearGrey * 0x010101u, 1.0f);
    resetDrawList();
    c.draw(*this);
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);

    EdgeColumns e;
    e.rows = {c.top, (c.top + c.bottom) / 2, c.bottom - 1, c.outside};
    e.left.assign(e.rows.size(), {});
    e.right.assign(e.rows.size(), {});
    runOnRenderThread(0, readEdgeColumns, &e);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    ASSERT_EQ(e.viewport[2], kWindowWidth);
    ASSERT_EQ(e.viewport[3], kWindowHeight);

    const int band = kClearGrey * (128 - c.alpha) / 128;
    for (size_t i = 0; i < e.rows.size(); ++i) {
        const bool inBand = i + 1 < e.rows.size();
        const int left = inBand && c.left ? band : kClearGrey;
        const int right = inBand && c.right ? band : kClearGrey;
        EXPECT_TRUE(near(e.left[i], left))
            << "row " << e.rows[i] << ", first column: " << rgb(e.left[i]) << ", expected " << left;
        EXPECT_TRUE(near(e.right[i], right))
            << "row " << e.rows[i] << ", last column: " << rgb(e.right[i]) << ", expected " << right;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, WideBandPixels,
    ::testing::Values(BandCase{"SaveBrowserBottom", saveBrowserBottomBand, 400, 426, 399, 0x80},
                      BandCase{"HeroPrompt", heroPromptBand, 400, 426, 399, 0x40},
                      BandCase{"Info", infoBand, 75, 98, 74, 0x40},
                      BandCase{"OnePlayerHelpBar", onePlayerHelpBar, 429, 455, 428, 0x40},
                      BandCase{"FirstOfTwoHelpBar", firstOfTwoHelpBar, 429, 455, 428, 0x40, true, false},
                      BandCase{"SecondOfTwoHelpBar", secondOfTwoHelpBar, 429, 455, 428, 0x40, false, true},
                      BandCase{"HelpLine", helpLine, 429, 455, 428, 0x40},
                      BandCase{"LetterboxTop", letterbox, 0, 58, 58, 0x80},
                      BandCase{"LetterboxBottom", letterbox, 422, 480, 421, 0x80}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

} // namespace
