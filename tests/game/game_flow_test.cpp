// The game flow on a real device under Xvfb: the loading-screen handshake, the legal screen,
// level changes through the play loop (redirections, hero placement, the gauntlet clock), a
// missing level, and the armour table read.
#include "engine/block_heap.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "play/play_state.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "game/game_main.h"
#include "frontend/hud.h"
#include "frontend/legal_screen.h"
#include "frontend/virtual_controls.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "gfx/gl_device.h"
#include "game/level_loader.h"
#include "movies/movie_loop.h"
#include "movies/movie_player.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "world/world_block.h"
#include "player/hero_world.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "port/winemu/windows_thread.h"
#include "render/draw_list.h"
#include "render/emitter_defs.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/trails.h"
#include "script/game_vars.h"
#include "tests/support/armor_yak_builder.h"
#include "tests/support/font_builder.h"
#include "tests/support/level_builder.h"
#include "tests/support/sample_texts.h"
#include "tests/support/testing/rendered_level_load.h"
#include "tests/support/xmv_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include <sched.h>

namespace {

TEST(LegalScreenTest, TextWidthAndFontFollowTheVirtualScreen) {
    EXPECT_EQ(legalTextWidth(640), 524); // 4:3
    EXPECT_STREQ(legalFontName(legalTextWidth(640)), "gamefontsmall.fnt");
    EXPECT_EQ(legalTextWidth(854), 700); // 16:9
    EXPECT_STREQ(legalFontName(legalTextWidth(854)), "gamefontmed.fnt");
    EXPECT_EQ(legalTextWidth(1200), 700);
}

class GameFlowTest : public ::testing::Test, protected testsupport::RenderedLevelLoad {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(Installation::Empty));
        installLevelTeardown(); // the legal screen and the movie loop end with the teardown
        install->writeInstall("res/human.lmp", testsupport::plainLump({"human.vif"}));
        for (const char* level : {"sample", "other", "bthrone", "crypt1", "cuttown", "gauntlet"})
            install->writeInstall(std::string("res/") + level + ".gob", testsupport::levelGob(level, testsupport::smallWorld()));
    }
    void TearDown() override {
        tearDownLevelLoad();
        levelTeardownHook = nullptr;
    }
    void changeTo(const char* level) {
        std::snprintf(nextLevelName, kLevelNameBytes, "%s", level);
        runPlayFrame();
    }
};

TEST_F(GameFlowTest, AStopRequestGivesExactlyTwentyNineFadingFrames) {
    for (bool waitForAFrame : {true, false}) {
        SCOPED_TRACE(waitForAFrame);
        startLoadingScreen();
        if (waitForAFrame)
            while (loadingFramesDrawn.load() < 3) WINEMU::Sleep(1);
        stopLoadingScreen();
        EXPECT_EQ(loadStopByte.load(), 2);
        EXPECT_EQ(loadingFadeFramesDrawn.load(), 29);
        EXPECT_EQ(loadFadeFrames.load(), 30);
        EXPECT_EQ(loadingScreenActive.load(), 0);
    }
}

// A loading-screen model and vertex hook of the test's own while it lives; the hook goes back
// to giving no vertices and the model away when it ends, however the test ends.
class LoadingHook {
public:
    explicit LoadingHook(int32_t (*hook)(const uint8_t*, const LoadingVertex**)) {
        loadingModel = model_;
        loadingModelVertices = hook;
    }
    ~LoadingHook() {
        loadingModelVertices = [](const uint8_t*, const LoadingVertex**) { return int32_t(0); };
        loadingModel = nullptr;
    }
    // The loading screen by itself until `seen` holds.
    template <class Seen> void showUntil(Seen seen) {
        startLoadingScreen();
        while (!seen()) WINEMU::Sleep(1);
        stopLoadingScreen();
    }

private:
    uint8_t model_[16] = {};
};

std::atomic<int> loadingThreadPolicy{-1};

int32_t notePolicy(const uint8_t*, const LoadingVertex** out) {
    *out = nullptr;
    loadingThreadPolicy.store(sched_getscheduler(0));
    return 0;
}

// Started by a level load while the main thread loads on: its wake-ups must not take the main
// thread's processor (on a busy machine each start and frame did).
TEST_F(GameFlowTest, TheLoadingScreenThreadRunsInTheBackgroundAndTheMainThreadAsItWas) {
    const int mainPolicy = sched_getscheduler(0);
    LoadingHook(notePolicy).showUntil([] { return loadingThreadPolicy.load() >= 0; });
    EXPECT_EQ(loadingThreadPolicy.load(), SCHED_BATCH);
    EXPECT_EQ(sched_getscheduler(0), mainPolicy);
}

TEST_F(GameFlowTest, TheLegalScreenLastsThreeHundredAndOneFrames) {
    testsupport::LumpBuilder fonts;
    testsupport::addSampleFonts(fonts);
    install->writeInstall("res/font.lmp", fonts.build());
    install->writeInstall("res/plegal.lmp", testsupport::plainLump({"legalline.tex"}));
    install->writeInstall("res/gtext.lmp", testsupport::sampleTextLump("gtext"));
    requireLump("gtext.lmp");
    raiseLumpLevels(kLumpLevelPermanent);
    // One frame by hand: the line sits centred at the top in bucket 0.
    drawLegalFrame();
    const DrawNode* line = drawBucketHead(0)->next;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->x, 320 - 16 / 2);
    EXPECT_EQ(line->y, 0);
    EXPECT_EQ(line->colour, 0x80808080u);
    EXPECT_NE(drawBucketHead(3)->next, nullptr); // the text block
    resetDrawList();
    const int32_t before = frameCounter;
    runLegalScreen();
    // 301 frames that are not done, then the one that reports it.
    EXPECT_EQ(frameCounter - before, 302);
    EXPECT_EQ(findLoadedLump("plegal.lmp"), nullptr); // freed down to level 1
}

TEST_F(GameFlowTest, ALevelChangeLoadsSettlesAndTheLogicClockRuns) {
    setUpPlay();
    changeTo("sample");
    EXPECT_STREQ(currentLevelName, "sample");
    EXPECT_EQ(settleFrames, 0);
    EXPECT_EQ(loadStopByte.load(), 2);
    EXPECT_EQ(loadingFadeFramesDrawn.load(), 29);
    // The fade's frames at least: a fast load may end before the thread's first plain frame.
    EXPECT_GE(loadingFramesDrawn.load(), 29);
    ASSERT_NE(playerRecords[0].player, nullptr);
    const int32_t tick = gameTick;
    for (int i = 0; i < 120; ++i) runPlayFrame();
    EXPECT_EQ(gameTick, tick + 120);
    EXPECT_EQ(playEndCode, 0);
}

// A camera cut's black frames clear the picture and hold the fade at 64 at most while they
// count down, so the picture comes back from half brightness.
TEST_F(GameFlowTest, CutBlackFramesHoldTheFadeAtHalf) {
    setUpPlay();
    changeTo("sample");
    for (int i = 0; i < 20; ++i) runPlayFrame(); // settled, faded in
    ASSERT_EQ(screenFade, 128);
    cutBlackFrames = 2;
    runPlayFrame();
    EXPECT_EQ(cutBlackFrames, 1);
    EXPECT_EQ(screenFade, 64);
    runPlayFrame(); // the frame begin stepped it to 72
    EXPECT_EQ(cutBlackFrames, 0);
    EXPECT_EQ(screenFade, 64);
    runPlayFrame();
    EXPECT_EQ(screenFade, 72) << "fading in again";
    // A darker fade is kept.
    screenFade = 0;
    cutBlackFrames = 1;
    runPlayFrame();
    EXPECT_EQ(screenFade, 8);
}

TEST_F(GameFlowTest, TheEndOfAPlayEmptiesTheHotZones) {
    VirtualControls* controls = createVirtualControls();
    ASSERT_NE(controls, nullptr);
    setUpPlay();
    addHotZone(controls->zones, 10, 10, 50, 20, 3, 1, 0);
    addHotZone(controls->zones, 10, 40, 50, 20, 4, 1, 1);
    ASSERT_EQ(controls->zones.count, 2);
    endPlay();
    EXPECT_EQ(controls->zones.count, 0);
    destroyVirtualControls();
}

TEST_F(GameFlowTest, StoryRedirectionsHeroesAndTwoPlayersFromTheTown) {
    setUpPlay();
    setGameVar("karneCut1", 0);
    changeTo("crypt1");
    EXPECT_STREQ(currentLevelName, "bthrone"); // the cut scene level first
    EXPECT_EQ(getGameVar("karneCut1"), 1);
    changeTo("crypt1");
    EXPECT_STREQ(currentLevelName, "crypt1");

    playerRecords[0].hitPoints = 0;
    changeTo("sample");
    EXPECT_EQ(playerRecords[0].player, nullptr);

    playerRecords[0].hitPoints = 10;
    playerCount = 2;
    // These levels have no floor: the heroes would fall below the kill height.
    heroesInvulnerable = 1;
    changeTo("cuttown");
    changeTo("other");
    heroesInvulnerable = 0;
    Player* first = playerRecords[0].player;
    Player* second = playerRecords[1].player;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->position.y - first->position.y, 50.0f);
    EXPECT_EQ(second->position.x, first->position.x);
    EXPECT_EQ(second->heading, first->heading);
}

TEST_F(GameFlowTest, ANewGamesTownOpensWithTheFirstActMovie) {
    setUpPlay();
    install->writeInstall("res/acttrans1.xmv", testsupport::patternXmv(64, 48, 12));
    const int32_t played = moviesPlayed;
    const int32_t frames = frameCounter;
    changeTo("cuttown");
    EXPECT_EQ(moviesPlayed, played + 1);
    EXPECT_STREQ(lastMovieName, "acttrans1.xmv");
    // Its 12 frames took 25 frames of the movie loop, each counted twice.
    EXPECT_GE(frameCounter - frames, 50);
    EXPECT_STREQ(currentLevelName, "cuttown");
    EXPECT_EQ(movieDecoder, nullptr);
    // No act movie between other levels.
    changeTo("sample");
    EXPECT_EQ(moviesPlayed, played + 1);
}

TEST_F(GameFlowTest, TheGauntletClockWarnsAndThenStrikesTheFirstHero) {
    install->writeInstall("res/add_text.lmp", testsupport::sampleTextLump("add_text"));
    requireLump("add_text.lmp");
    raiseLumpLevels(kLumpLevelPermanent);
    setUpPlay();
    changeTo("gauntlet");
    gauntletClock = 3 * 3600; // a whole minute: the minutes left show in the info band
    runPlayFrame();
    EXPECT_EQ(std::u16string(infoText), u"3 minutes left");
    EXPECT_EQ(infoTimer, 299);
    gauntletClock = 1800;
    runPlayFrame();
    EXPECT_EQ(std::u16string(infoText), u"30 seconds left");
    EXPECT_EQ(infoTimer, 299); // set to 300, then the info band of the same frame counts
    gauntletClock = 1;
    runPlayFrame();
    ASSERT_NE(playerRecords[0].player, nullptr);
    // The hero's update of the same frame took the 10 points (its 10 and a frame's
    // regeneration).
    EXPECT_LT(playerRecords[0].hitPoints, 0.01f);
    EXPECT_EQ(playerRecords[0].player->lastDamageKinds, 0x50u);
}

TEST_F(GameFlowTest, AMissingOrUnsafeLevelEndsThePlayWithoutACrash) {
    for (const char* level : {"nolevel", "../sample"}) {
        SCOPED_TRACE(level);
        std::snprintf(nextLevelName, kLevelNameBytes, "%s", level);
        runPlayLoop();
        EXPECT_EQ(playEndCode, kPlayEndLevelFailed);
        EXPECT_EQ(loadingScreenActive.load(), 0);
        EXPECT_EQ(loadStopByte.load(), 2);
        EXPECT_EQ(levelLoadingFlag, 0);
    }
}

TEST_F(GameFlowTest, TwentyLevelChangesInARow) {
    setUpPlay();
    for (int i = 0; i < 20; ++i) {
        changeTo(i % 2 ? "other" : "sample");
        ASSERT_STREQ(currentLevelName, i % 2 ? "other" : "sample");
        ASSERT_EQ(loadStopByte.load(), 2);
    }
}

// The loading model's vertices for the sparks: a row along x in 1/16 units. The hook runs on
// the loading-screen thread under the render lock; it also notes the sparks already stored.
const LoadingVertex kSparkVertices[4] = {
    {-1600, 0, 0, 1.0f}, {-800, 0, 0, 1.0f}, {0, 0, 0, 1.0f}, {800, 0, 0, 1.0f}};
std::atomic<int32_t> sparkFramesSeen{0}, sparksStored{0};
int32_t sparkVertices(const uint8_t*, const LoadingVertex** out) {
    *out = kSparkVertices;
    sparkFramesSeen.fetch_add(1);
    sparksStored.store(std::max(sparksStored.load(), loadingScreenSparkEmitter.liveCount));
    return 4;
}

TEST_F(GameFlowTest, LoadingSparksAndTwentyChangesLeaveNoParticleSlotOrTrailBehind) {
    initParticles();
    setUpPlay();
    LoadingHook hook(sparkVertices);
    // The loading screen by itself for a few frames: the hook sees the sparks of the frames
    // before it (a level load here is over after the first frame).
    hook.showUntil([] { return sparkFramesSeen.load() >= 4; });
    EXPECT_GT(sparksStored.load(), 0) << "the thread's sparks were stored";
    EXPECT_GT(particleClock, 3) << "and aged by the thread";
    changeTo("sample");
    // Effects in play: a trail, a bolt, particles that hold slots.
    ASSERT_NE(createTrail(Vec3{0, 0, 50}, 0, 16, 1.0f, kTrailHeld, 255, 255, 255, 128), nullptr);
    ASSERT_NE(createLightningBolt(Vec3{0, 0, 50}, Vec3{100, 0, 50}, 16, 5, 5, 4), nullptr);
    for (int i = 0; i < 300; ++i) emitParticle(&hitSparkEmitter, Vec3{0, 0, 50}, Vec3{1, 0, 0}, 0.0f);
    for (int i = 0; i < 5; ++i) runPlayFrame();
    EXPECT_EQ(hitSparkEmitter.liveCount, 300);
    for (int i = 0; i < 20; ++i) {
        changeTo(i % 2 ? "sample" : "other");
        ASSERT_EQ(loadStopByte.load(), 2);
    }
    EXPECT_EQ(freeParticlePages(), kParticlePages);
    for (int s = 1; s < kEmitterSlots; ++s) EXPECT_FALSE(emitterSlotUsed(s)) << s;
    EXPECT_EQ(emitterSlotHolder(0), &defaultEmitter);
    EXPECT_EQ(hitSparkEmitter.liveCount, 0);
    EXPECT_EQ(loadingScreenSparkEmitter.liveCount, 0);
    for (const TrailRibbon& t : trailRibbons) EXPECT_EQ(t.active, 0);
    for (const LightningBolt& b : lightningBolts) EXPECT_EQ(b.active, 0);
    removeDemon(updateParticles);
    removeDemon(drawParticles);
}

TEST_F(GameFlowTest, TheArmourTableIsReadAndAMissingOneIsNotAwaited) {
    EXPECT_EQ(readArmorTable(), -1);
    EXPECT_EQ(equipmentModelsRead, 0);
    testsupport::ArmorYakBuilder yak;
    yak.piece(3, 1);
    install->writeInstall("res/armor.yak", yak.build());
    EXPECT_EQ(readArmorTable(), 0);
    EXPECT_EQ(equipmentModelsRead, 1);
    // Only the index is read: entry 3 x 4 + 1 names the piece behind it.
    const std::vector<uint8_t> index = yak.index();
    EXPECT_EQ(std::vector<uint8_t>(equipmentModelBuffer, equipmentModelBuffer + 4096), index);
    EXPECT_EQ(equipmentModelBuffer[13 * 12 + 4] | equipmentModelBuffer[13 * 12 + 5] << 8, 4096);
}

} // namespace
