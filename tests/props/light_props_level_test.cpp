// The lights, water and ice props in a builder level "town" entered through the real level
// change: the level's rain, the lights in the grid while drawn, the story's action strings
// lighting the beacon and breaking the sheet, and the level's objects saved and read back as a
// revisited level (torch kinds and the tube return, the sheet and the weather do not, the
// beacon burns at once).
#include "creatures/steam_vent.h"
#include "engine/engine_hooks.h"
#include "game/level_loader.h"
#include "objects/object_block.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "props/ice_props.h"
#include "props/light_props.h"
#include "props/signal_fire.h"
#include "props/water_props.h"
#include "props/weather.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"
#include "render/light_grid.h"
#include "render/scene_light.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/objects/object_fixture.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/level_load_state.h"
#include "tests/support/level_prop_lumps.h"
#include "tests/support/replay/replay.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/testing/saved_objects.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

// Runs a whole level through the real level change on top of a lump install, with hooks,
// particles, game variables, path searches and floor sprites reset before each test and the shared
// sound lumps written.
class LightLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install = std::make_unique<LumpInstall>(8 << 20, 9300);
        resetEngineHooks();
        installWorldHooks();
        installModelHooks();
        prepareLevelLoad();
        // Lets the level change make Weather objects; TearDown sets it back to nullptr.
        levelWeatherMaker = createWeather;
        // All three level names are cleared so no earlier test's names carry over.
        currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
        particles = std::make_unique<ParticleStore>();
        resetGameVarsForNewGame();
        resetPathSearches();
        initFloorSprites();
        std::memset(playerRecords, 0, sizeof playerRecords);
        install->writeInstall("res/waterenv.lmp", plainLump({"envmap.tex"}));
        LumpBuilder fx;
        addFxSoundCues(fx);
        install->writeLump("fx.lmp", fx);
        LumpBuilder glob;
        addGlobalSounds(glob);
        install->writeLump("globsnd.lmp", glob);
    }
    // Leaves the level and destroys the objects before the particle store and the install are
    // released.
    void TearDown() override {
        leaveReplayLevel();
        resetPathSearches();
        destroyAllObjects();
        levelWeatherMaker = nullptr;
        particles.reset();
        install.reset();
        resetEngineHooks();
    }
    // Every object drawn (as in view) and a frame of play logic.
    static void frame() {
        // Only these classes are drawn; drawing is what keeps light props on their update list, as
        // the visibility test of the light props shows.
        for (GameObject* o : objectsOf<GameObject>())
            if (dynamic_cast<Torch*>(o) || dynamic_cast<Candle*>(o) || dynamic_cast<Lamp*>(o) ||
                dynamic_cast<SignalFire*>(o) || dynamic_cast<Steam*>(o))
                o->draw();
        runReplayFrame();
    }
    // Gathers the lights reaching the light's own position into a null-terminated array and looks
    // for this exact light by address.
    static bool inGrid(const PointLight& light) {
        PointLight* out[kMaxGatheredLights + 1];
        gatherLightsAt(light.position, out);
        for (int i = 0; out[i]; ++i)
            if (out[i] == &light) return true;
        return false;
    }

    std::unique_ptr<LumpInstall> install;
    std::unique_ptr<ParticleStore> particles;
};

TEST_F(LightLevelTest, TheTownRainsItsLightsBurnAndARevisitRebuildsThem) {
    ReplayLevel level;
    level.name = "town";
    // Torch and Firepot2 rows both make Torch objects, and GTube makes a WaterTank, which the
    // counts below rely on.
    level.objects.record(placed("Torch", 100, 100))
        .record(placed("Firepot2", 200, 100))
        .record(placed("Candle", 100, 300))
        .record(placed("Lamp", 300, 300))
        .record(placed("SignalFire", 500, 200))
        .record(placed("Steam", 300, 100, 0, {"30,90"}))
        .record(placed("GTube", 100, 500))
        .record(placed("Ice", 400, 400));
    LumpBuilder tube, sheet, tones;
    addGlassTubeEntries(tube, "green");
    addIceSheetEntries(sheet, 5);
    addSignalFireTones(tones);
    // The extra lumps give the tube its green, the ice sheet its entries and the signal fire its
    // tones.
    level.moreLumps = {{"gtube.lmp", tube.build()}, {"icesheet.lmp", sheet.build()}, {"dwarf_f.lmp", tones.build()}};
    install->writeInstall("res/town.gob", replayArchive(level));
    ASSERT_TRUE(enterReplayLevel("town", ReplaySeams{}, ReplayHeroes::Scripted));

    ASSERT_EQ(objectsOf<Weather>().size(), 1u) << "the town's row rains";
    EXPECT_EQ(objectsOf<Weather>()[0]->weatherType, WeatherRain);
    ASSERT_EQ(objectsOf<Torch>().size(), 2u);
    ASSERT_EQ(objectsOf<SignalFire>().size(), 1u);
    ASSERT_EQ(objectsOf<WaterTank>().size(), 1u);
    ASSERT_EQ(objectsOf<Ice>().size(), 1u);
    SignalFire* beacon = objectsOf<SignalFire>()[0];
    // Ten drawn frames let the lights flicker and the emitters spawn before anything is checked.
    for (int i = 0; i < 10; ++i) frame();
    for (Torch* t : objectsOf<Torch>()) {
        EXPECT_TRUE(inGrid(t->light));
        // The same 138 to 182 radius range the torch flicker test finds.
        EXPECT_GE(t->light.radius, 138.0f);
        EXPECT_LE(t->light.radius, 182.0f);
    }
    EXPECT_TRUE(inGrid(objectsOf<Lamp>()[0]->light));
    EXPECT_TRUE(inGrid(objectsOf<WaterTank>()[0]->light));
    EXPECT_FALSE(inGrid(beacon->light)) << "dark until lit";
    EXPECT_GT(weatherDropEmitter.liveCount, 0);
    EXPECT_GT(torchFlameEmitter.liveCount, 0);

    // The story lights the beacon and breaks the sheet.
    runActionNow("#TORR_TowerWasLit");
    runActionNow("#iceSheetBroken");
    frame();
    EXPECT_TRUE(objectsOf<Ice>().empty());
    // Breaking the one sheet leaves three PhIce pieces in its place.
    EXPECT_EQ(objectsOf<PhIce>().size(), 3u);
    EXPECT_EQ(beacon->lit, 1);
    // The lit beacon needs kSignalFireIgnition frames before its light enters the grid.
    for (int i = 0; i < kSignalFireIgnition; ++i) frame();
    EXPECT_TRUE(inGrid(beacon->light)) << "ignited";

    // Left and entered again: the level's objects written into a block and read back.
    static std::vector<uint8_t> block; // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    // Reading back must make at least one object.
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    std::vector<int> kinds;
    for (Torch* t : objectsOf<Torch>()) kinds.push_back(t->kind);
    // Sorted so the order objectsOf returns does not matter.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{TorchWall, TorchFirepot2}));
    ASSERT_EQ(objectsOf<WaterTank>().size(), 1u) << "the tube returns";
    EXPECT_STREQ(objectsOf<WaterTank>()[0]->className(), "GTube");
    // A green channel of 125 shows the tube's colour came back from the block.
    EXPECT_EQ(objectsOf<WaterTank>()[0]->light.colour[1], 125) << "green";
    EXPECT_TRUE(objectsOf<Ice>().empty()) << "the broken sheet does not";
    EXPECT_TRUE(objectsOf<PhIce>().empty());
    EXPECT_TRUE(objectsOf<Weather>().empty()) << "never saved";
    EXPECT_EQ(objectsOf<Candle>().size(), 1u);
    EXPECT_EQ(objectsOf<Lamp>().size(), 1u);
    EXPECT_EQ(objectsOf<Steam>().size(), 1u);
    ASSERT_EQ(objectsOf<SignalFire>().size(), 1u);
    SignalFire* again = objectsOf<SignalFire>()[0];
    // The restored beacon skips its ignition and burns from the first moment, its light already in
    // the grid.
    EXPECT_EQ(again->fireTime, kSignalFireBurning) << "burning at once";
    EXPECT_TRUE(inGrid(again->light));
}

} // namespace
