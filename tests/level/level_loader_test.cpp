// The level loader: parameter rows, the level archive and lump, hero lumps, refused names and
// worlds, water masks kept inside the world entry, and the loading-screen handshake around it.
#include "automap/automap.h"
#include "camera/camera.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/front_end_flags.h"
#include "frontend/message_box.h"
#include "game/loading_screen.h"
#include "play/play_state.h"
#include "game/level_loader.h"
#include "level/level_params.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "player/player_record.h"
#include "render/water.h"
#include "render/scene_light.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/support/testing/lump_install.h"
#include "props/weather.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// findLevelParams takes the first row whose key the level name contains, so "oldtownhall" gets
// "town" and "cuttown" finds its own row ahead of "town". Names containing no key fall to the
// default row whose key is null, as do empty and null names.
TEST(LevelParamsTest, RowsAreFoundByTheFirstKeyTheNameContains) {
    struct Case {
        const char* level;
        const char* key; // null: the default row
        float grade;
        uint32_t flags;
    };
    const Case cases[] = {
        {"swamp1", "swamp1", 0.0f, 0x2201000},
        {"cuttown", "cuttown", 1.0f, 0x80428},
        {"town", "town", 1.0f, 0x80428},
        {"oldtownhall", "town", 1.0f, 0x80428},
        {"tower3", "tower3", 12.0f, 0x1200000},
        {"sample", nullptr, 1.0f, 0x200000},
        {"", nullptr, 1.0f, 0x200000},
        {nullptr, nullptr, 1.0f, 0x200000},
    };
    for (const Case& c : cases) {
        // A null level is shown as "(null)" because the trace message cannot be built from a null
        // pointer.
        SCOPED_TRACE(c.level ? c.level : "(null)");
        const LevelParams& row = findLevelParams(c.level);
        if (c.key)
            EXPECT_STREQ(row.key, c.key);
        else
            EXPECT_EQ(row.key, nullptr);
        EXPECT_EQ(row.levelGrade, c.grade);
        EXPECT_EQ(row.levelFlags, c.flags);
    }
    // "cuttown" is not the weather-bearing "town" row.
    EXPECT_EQ(findLevelParams("cuttown").weather, 0);
    EXPECT_EQ(findLevelParams("town").weather, 1);
    // The default row uses water row 0.
    EXPECT_EQ(findLevelParams("sample").waterRow, 0);
}

// Scaling happens on a copy of the table row. alpha is multiplied by 0.9 with the fraction
// dropped, and heightScale is a factor times 3/128. Indexes past either end of the table, 99 or
// -1, fall back to row 0.
TEST(LevelParamsTest, WaterRowsAreScaledOnCopy) {
    const WaterParams w = scaledWaterParams(12);
    EXPECT_FLOAT_EQ(w.heightScale, 1.0f * 3.0f / 128.0f);
    EXPECT_EQ(w.alpha, 93); // 104 x 0.9, truncated
    EXPECT_EQ(w.colour, 0xABA6A0);
    EXPECT_EQ(w.secondColour, 0x808080);
    EXPECT_EQ(w.secondAlpha, 80);
    EXPECT_EQ(scaledWaterParams(1).alpha, 115);            // 128 x 0.9
    EXPECT_FLOAT_EQ(scaledWaterParams(15).heightScale, 2.0f * 3.0f / 128.0f);
    EXPECT_EQ(waterParamsTable[12].alpha, 104);              // the table stays as stored
    EXPECT_EQ(scaledWaterParams(99).colour, waterParamsTable[0].colour);
    EXPECT_EQ(scaledWaterParams(-1).colour, waterParamsTable[0].colour);
}

// A name is accepted only if it is non-null, non-empty and at most 43 characters long. It must
// also have no slash or backslash, no leading dot, no drive colon and no tab.
TEST(LevelParamsTest, LevelNamesThatCouldLeaveTheDataFolderAreRefused) {
    const std::string longest(43, 'a'); // "%s.lmp" fills a 47-character lump name
    const std::string tooLong(44, 'a');
    const std::string eighty(80, 'a');
    EXPECT_TRUE(levelNameAcceptable("sample"));
    EXPECT_TRUE(levelNameAcceptable(longest.c_str()));
    for (const char* bad : {"", "../sample", "a/b", "a\\b", ".hidden", "c:sample", "tab\tname",
                            tooLong.c_str(), eighty.c_str()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(levelNameAcceptable(bad));
    }
    EXPECT_FALSE(levelNameAcceptable(nullptr));
}

// The name is the class's base name, then an underscore and a two-letter language suffix, then
// ".lmp". English takes no suffix. Classes 0 to 3 give human, elf, dwarf and morva.
TEST(LevelParamsTest, HeroLumpsTakeTheLanguageSuffix) {
    char name[48];
    localizedHeroLump(1, kLanguageFrench, name, sizeof name);
    EXPECT_STREQ(name, "elf_fr.lmp");
    localizedHeroLump(3, kLanguageGerman, name, sizeof name);
    EXPECT_STREQ(name, "morva_ge.lmp");
    localizedHeroLump(0, kLanguageEnglish, name, sizeof name);
    EXPECT_STREQ(name, "human.lmp");
    localizedHeroLump(2, kLanguageJapanese, name, sizeof name);
    EXPECT_STREQ(name, "dwarf_ja.lmp");
}

// Counts calls to the disk error screen hook, so a test can assert that a load never reached it.
// SetUp zeroes it.
int diskErrors = 0;
void countDiskError() { ++diskErrors; }

// Each test gets a fresh 8 MB lump install (8 << 20 bytes), reset engine and world hooks, and the
// human hero and water environment lumps. TearDown stops the loading screen and its thread, resets
// level state and destroys objects before dropping the install.
class LevelLoaderTest : public ::testing::Test {
protected:
    static constexpr int32_t kArenaBytes = 8 << 20;
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes);
        resetEngineHooks();
        installWorldHooks();
        engineHooks.runDiskErrorScreen = countDiskError;
        diskErrors = 0;
        testsupport::prepareLevelLoad();
        // Both names start empty, so the previous name is empty for a test's first enter.
        currentLevelName[0] = previousLevelName[0] = 0;
        loadingScreenActive = 0;
        install->writeInstall("res/human.lmp", testsupport::plainLump({"human.vif"}));
        install->writeInstall("res/waterenv.lmp", testsupport::plainLump({"envmap.tex"}));
    }
    void TearDown() override {
        stopLoadingScreen();
        closeLoadingScreenThread();
        resetLevelState(1);
        destroyAllObjects();
        install.reset();
        resetEngineHooks();
    }
    // Writes the level's archive as res/<name>.gob from the world bytes plus any extra entries.
    void writeLevel(const std::string& name, const std::vector<uint8_t>& world,
                    const testsupport::LumpEntries& extra = {}) {
        install->writeInstall("res/" + name + ".gob", testsupport::levelGob(name, world, extra));
    }
    // Moves the current name into previousLevelName and sets the new one, truncating at
    // kLevelNameBytes, then loads. The loading screen is stopped whether or not the load
    // succeeded, so no test leaves it running.
    bool enter(const char* level) {
        std::snprintf(previousLevelName, kLevelNameBytes, "%s", currentLevelName);
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", level);
        const bool ok = loadLevel();
        stopLoadingScreen();
        return ok;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
};

// Over 20 loads, each load must set up 96 water patches. Drawing each water object must claim one
// patch, and only the current level's 2 patches may be owned. The heap's free total must match the
// first load of the same level.
TEST_F(LevelLoaderTest, TwentyLoadsWithWaterGiveThePatchesAndTheHeapBack) {
    // Two levels in turn, so that each load is a change: the pool is made again every time.
    writeLevel("samplea", testsupport::smallWorld());
    writeLevel("sampleb", testsupport::smallWorld());
    int32_t freeAt[2] = {-1, -1};
    std::vector<uint8_t*> owners;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(enter(i % 2 ? "sampleb" : "samplea")) << i;
        ASSERT_EQ(waterPool.count, 96) << i;
        // Every water object takes a patch, as its first drawing does.
        int taken = 0;
        for (int32_t k = 0; k < world::objectCount(currentWorld); ++k) {
            uint8_t* o = world::objectAt(currentWorld, k);
            if (!(world::u16(o + WorldObjectRecord::Flags) & WorldObjectRecord::Water)) continue;
            drawWaterObject(currentWorld, o);
            taken += waterPatchOf(world::follow(o + WorldObjectRecord::Data)) != nullptr;
        }
        EXPECT_EQ(taken, 2) << i;
        int owned = 0;
        for (int32_t k = 0; k < waterPool.count; ++k) owned += waterPool.patches[k].owner != nullptr;
        EXPECT_EQ(owned, 2) << "the patches of the level before came back, " << i;
        // The first two iterations record the free total for each level, and later ones compare
        // against the entry for i % 2.
        if (i < 2) freeAt[i] = blockHeap.freeTotal;
        else EXPECT_EQ(blockHeap.freeTotal, freeAt[i % 2]) << "nothing left behind, " << i;
    }
    // A full reset must free the pool itself, leaving count 0 and patches null.
    resetLevelState(1);
    EXPECT_EQ(waterPool.count, 0);
    EXPECT_EQ(waterPool.patches, nullptr);
}

// The screens of the level left close with it: each player's message, the open screen and
// the inventory, whichever of them was up when the level changed.
TEST_F(LevelLoaderTest, ALevelChangeClosesTheScreensOfTheLevelLeft) {
    writeLevel("samplea", testsupport::smallWorld());
    writeLevel("sampleb", testsupport::smallWorld());
    ASSERT_TRUE(enter("samplea"));
    // Each entry raises one screen and checks it afterwards. Raising them one at a time shows
    // which screen a level change leaves open.
    struct Flag {
        const char* what;
        std::function<void()> set;
        std::function<bool()> isSet;
    };
    const Flag flags[] = {
        {"first player's message", [] { playerMessageBox[0].showing = 1; },
         [] { return playerMessageBox[0].showing != 0; }},
        {"second player's message", [] { playerMessageBox[1].showing = 1; },
         [] { return playerMessageBox[1].showing != 0; }},
        {"open screen", [] { screenOpen = 1; }, [] { return screenOpen != 0; }},
        {"inventory", [] { inventoryOpen = 1; }, [] { return inventoryOpen != 0; }},
    };
    const char* next = "sampleb";
    for (const Flag& f : flags) {
        f.set();
        ASSERT_TRUE(enter(next)) << f.what;
        EXPECT_FALSE(f.isSet()) << f.what;
        // next alternates so that each enter is a change of level rather than a re-entry.
        next = std::strcmp(next, "sampleb") == 0 ? "samplea" : "sampleb";
    }
}

// Checks the state the loader fills. currentWorld and levelWorldRecord must point at the world
// entry inside the loaded lump. The default row's flags and grade must be applied, along with the
// brightness and kill height. The water pool, environment texture and dome slot 1 must be filled,
// and bounds taken from the world.
TEST_F(LevelLoaderTest, ABuilderLevelLoadsWithItsWorldRowAndBounds) {
    // The level's archive brings the sky dome.
    install->writeInstall("res/sample.gob",
                          testsupport::levelGob("sample", testsupport::smallWorld(), {},
                                                {{"dome.lmp", testsupport::plainLump({"a.vif", "b.vif", "sky.tex", "stars.tex"})}}));
    ASSERT_TRUE(enter("sample"));
    uint8_t* lump = findLoadedLump("sample.lmp");
    ASSERT_NE(lump, nullptr);
    EXPECT_EQ(currentWorld, findLumpEntryByExt(lump, "world", 0).data());
    EXPECT_EQ(levelWorldRecord, currentWorld);
    EXPECT_EQ(levelFlags, 0x200000u);
    EXPECT_EQ(levelGrade, 1.0f);
    EXPECT_EQ(levelBrightness, 0.5f);
    EXPECT_EQ(killHeight, -100000.0f);
    EXPECT_EQ(waterPool.count, 96);
    EXPECT_NE(waterEnvTexture, nullptr);
    EXPECT_NE(domeModels[1], nullptr);
    EXPECT_NE(domeTextures[1], nullptr);
    EXPECT_EQ(levelLoadingFlag, 0);
    EXPECT_EQ(worldBounds.min[0], 0.0f);
    EXPECT_GT(worldBounds.max[0], worldBounds.min[0]);
    // The loading screen ran and answered the stop after its fade.
    EXPECT_EQ(loadingScreenActive.load(), 0);
    EXPECT_EQ(loadStopByte.load(), 2);
    EXPECT_EQ(loadingFadeFramesDrawn.load(), 29);
    EXPECT_EQ(diskErrors, 0);
}

// The lump found after the second enter must be the pointer from the first, with no disk error.
TEST_F(LevelLoaderTest, ReenteringTheSameLevelKeepsItsLumpsAndSkipsTheArchive) {
    writeLevel("sample", testsupport::smallWorld());
    ASSERT_TRUE(enter("sample"));
    uint8_t* lump = findLoadedLump("sample.lmp");
    // A damaged archive now: reading it would end in the disk error screen.
    install->writeInstall("res/sample.gob", std::vector<uint8_t>(100, 0xEE));
    ASSERT_TRUE(enter("sample"));
    EXPECT_EQ(diskErrors, 0);
    EXPECT_EQ(findLoadedLump("sample.lmp"), lump);
}

// Each case must fail: a level with no files, names refused for their path parts, and an archive
// without a world entry. Every failure must still clear levelLoadingFlag, stop the loading screen
// with the same stop byte as a good load, and leave currentWorld null, all without the disk error
// screen.
TEST_F(LevelLoaderTest, AMissingOrUnsafeLevelStopsTheLoadingScreenAndFails) {
    writeLevel("sample", testsupport::smallWorld());
    install->writeInstall("res/noworld.gob", testsupport::levelGob("noworld", {}, {}));
    for (const char* level : {"nolevel", "../sample", "a/b", "noworld"}) {
        SCOPED_TRACE(level);
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", level);
        EXPECT_FALSE(loadLevel());
        EXPECT_EQ(levelLoadingFlag, 0);
        EXPECT_EQ(loadingScreenActive.load(), 0);
        EXPECT_EQ(loadStopByte.load(), 2);
        EXPECT_EQ(currentWorld, nullptr);
    }
    EXPECT_EQ(diskErrors, 0);
}

// With no .gob present, the level comes from res/<name>.lmp.
TEST_F(LevelLoaderTest, ALevelWithoutArchiveLoadsFromItsLumpFile) {
    install->writeInstall("res/loose.lmp", testsupport::levelLump("loose", testsupport::smallWorld()).build());
    ASSERT_TRUE(enter("loose"));
    EXPECT_NE(currentWorld, nullptr);
    EXPECT_EQ(diskErrors, 0);
}

// Model objects name lumps for the loader to load. "../scenery" and a 60-character name are
// skipped, and the level still loads without disk errors.
TEST_F(LevelLoaderTest, ModelLumpsAreLoadedAndUnsafeModelNamesSkipped) {
    testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
    testsupport::WorldObjectDesc good;
    good.kind = testsupport::WorldObjectDesc::Model;
    good.lumpName = "scenery";
    world.addObject(good);
    testsupport::WorldObjectDesc bad = good;
    bad.lumpName = "../scenery";
    world.addObject(bad);
    testsupport::WorldObjectDesc longName = good;
    longName.lumpName = std::string(60, 's');
    world.addObject(longName);
    writeLevel("sample", world.build().bytes);
    install->writeInstall("res/scenery.lmp", testsupport::plainLump({"tree.vif"}));
    ASSERT_TRUE(enter("sample"));
    EXPECT_NE(findLoadedLump("scenery.lmp"), nullptr);
    EXPECT_EQ(diskErrors, 0);
}

TEST_F(LevelLoaderTest, WaterMasksAreWrittenOnlyInsideTheWorldEntry) {
    testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
    testsupport::WorldObjectDesc water;
    water.kind = testsupport::WorldObjectDesc::Water;
    world.addObject(water);
    world.watersLast();
    const testsupport::BuiltWorld built = world.build();
    // The water record is the world's final 16 bytes, so any write past it reaches the next
    // entry's data.
    ASSERT_EQ(built.layout.waters.back() + 16, built.bytes.size());
    // "chelimb" has level flag 0x8000000; the guard entry's data follows the world's.
    const std::vector<uint8_t> guard(256, 0x5A);
    writeLevel("chelimb", built.bytes, {{"zzguard.bin", guard}});
    ASSERT_TRUE(enter("chelimb"));
    EXPECT_TRUE(levelFlags & kLevelFlagFillWaterMasks);
    uint8_t* lump = findLoadedLump("chelimb.lmp");
    const LumpEntry guardEntry = findLumpEntry(lump, "zzguard.bin");
    ASSERT_TRUE(guardEntry);
    // The guard must be byte-identical after a load with the mask flag set, showing the mask
    // writes stayed in the world.
    EXPECT_EQ(std::memcmp(guardEntry.data(), guard.data(), guard.size()), 0);
}

// With French chosen and player 0 of class 1, the elf lump is loaded and sits at hero level. The
// default human lump must not be loaded.
TEST_F(LevelLoaderTest, HeroLumpsFollowThePlayersClassesAndLanguage) {
    writeLevel("sample", testsupport::smallWorld());
    install->writeInstall("res/elf_fr.lmp", testsupport::plainLump({"elf.vif"}));
    install->writeInstall("res/elf.lmp", testsupport::plainLump({"english.vif"}));
    currentLanguage = kLanguageFrench;
    playerRecords[0].heroClass = 1;
    ASSERT_TRUE(enter("sample"));
    uint8_t* elf = findLoadedLump("elf.lmp");
    ASSERT_NE(elf, nullptr);
    EXPECT_TRUE(findLumpEntry(elf, "elf.vif")); // the French lump under the plain name
    EXPECT_EQ(findLoadedLump("human.lmp"), nullptr);
    EXPECT_EQ(findLoadedLumpRow(elf)->level, kLumpLevelHero);
    // Nothing to change the second time.
    EXPECT_EQ(switchHeroLumps(), 0);
    // Two players of one class with the lump loaded count -1 and reload.
    playerCount = 2;
    playerRecords[1].heroClass = 1;
    EXPECT_EQ(switchHeroLumps(), 1);
    // After the switch, elf.lmp must still be loaded.
    EXPECT_NE(findLoadedLump("elf.lmp"), nullptr);
}

// The "town" row carries weather, but an object is made only when levelWeatherMaker is set. It
// takes one block from pool 0. The maker is cleared afterwards because it is global and would
// outlive the test.
TEST_F(LevelLoaderTest, WeatherRowsCreateAScheduledWeatherObject) {
    writeLevel("town", testsupport::smallWorld());
    const int before = freeBlockCount(0);
    levelWeatherMaker = nullptr;
    ASSERT_TRUE(enter("town"));
    EXPECT_EQ(freeBlockCount(0), before) << "no maker installed: no weather";
    levelWeatherMaker = createWeather;
    ASSERT_TRUE(enter("town"));
    EXPECT_EQ(freeBlockCount(0), before - 1);
    levelWeatherMaker = nullptr;
}

// A 4096 x 4096 map image is clamped when "burnfrst" loads. Cells 1..31 of rows 1..31 must hold
// 134, while row 0, column 32 and the last cell stay 0.
TEST_F(LevelLoaderTest, BurntForestExploresTheInteriorOfAClampedMap) {
    testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
    // A map image far larger than the explored map.
    std::vector<uint8_t> map = testsupport::plainImageRecord(4096, 4096);
    world.automap(map, true);
    writeLevel("burnfrst", world.build().bytes);
    ASSERT_TRUE(enter("burnfrst"));
    EXPECT_EQ(exploredMap[0], 0);                                   // border row
    EXPECT_EQ(exploredMap[1 * kExploredMapSide + 1], 134);           // no bright flag
    EXPECT_EQ(exploredMap[31 * kExploredMapSide + 31], 134);
    EXPECT_EQ(exploredMap[31 * kExploredMapSide + 32], 0);           // border column
    EXPECT_EQ(exploredMap[kExploredMapSide * kExploredMapSide - 1], 0);
}

} // namespace

// resetLevelState(0) must put lightSet back to 0 and every scene light factor back to 1 after
// scaling changed them.
TEST_F(LevelLoaderTest, ResetLevelStatePutsTheSceneLightFactorsAndLightSetBack) {
    sceneLight.lightSet = 13;
    scaleSceneLightColours(0.5f, 0.25f, 2.0f);
    resetLevelState(0);
    EXPECT_EQ(sceneLight.lightSet, 0);
    for (float f : sceneLight.factors) EXPECT_FLOAT_EQ(f, 1.0f);
}
