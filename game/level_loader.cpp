// The level loader and the level teardown.
#include "game/level_loader.h"

#include "audio/ambient_schedule.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "automap/automap.h"
#include "camera/camera.h"
#include "render/view.h"
#include "play/boss_meter.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/render_lock.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "frontend/message_box.h"
#include "game/loading_screen.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/inventory.h"
#include "input/pad_state.h"
#include "player/quest_list.h"
#include "player/recall.h"
#include "player/player_record.h"
#include "port/file/folder_listing.h"
#include "render/floor_sprites.h"
#include "render/particles.h"
#include "render/scene_light.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "render/water.h"
#include "script/action_string.h"
#include "script/conversation.h"
#include "script/story_globals.h"
#include "world/world_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

uint8_t singleHeroLumps = 0;
WeatherMaker levelWeatherMaker = nullptr;

namespace {

LevelParamsSeam paramsSeam = nullptr;

constexpr int32_t kWaterMaskBytes = 128;

uint8_t* entryData(LumpEntry entry) { return entry ? entry.data() : nullptr; }

bool levelFailed(const char* why) {
    std::fprintf(stderr, "krux: level \"%s\" cannot be loaded: %s\n", currentLevelName, why);
    stopLoadingScreen();
    levelLoadingFlag = 0;
    return false;
}

// Model lumps named by the world's model objects; a name that could leave the data folder or
// does not fit a lump name is skipped.
void loadWorldModelLumps(uint8_t* world) {
    for (int32_t i = 0; i < world::objectCount(world); ++i) {
        uint8_t* object = world::objectAt(world, i);
        if (!(world::u16(object + WorldObjectRecord::Flags) & WorldObjectRecord::Model)) continue;
        const char* base = reinterpret_cast<const char*>(
            world::follow(object + WorldObjectRecord::Data) + WorldModelRecord::LumpName);
        if (!levelNameAcceptable(base)) {
            std::fprintf(stderr, "krux: world model lump name refused\n");
            continue;
        }
        char lump[kLumpNameSize];
        std::snprintf(lump, sizeof lump, "%s.lmp", base);
        requireLump(lump);
    }
}

// The 128-byte cell mask after each water record, written only where the entry holds it.
void fillWaterMasks(uint8_t* world, int32_t worldSize) {
    uint8_t* end = world + worldSize;
    for (int32_t i = 0; i < world::objectCount(world); ++i) {
        uint8_t* object = world::objectAt(world, i);
        if (!(world::u16(object + WorldObjectRecord::Flags) & WorldObjectRecord::Water)) continue;
        uint8_t* mask = world::follow(object + WorldObjectRecord::Data) + WaterRecord::Size;
        if (mask >= end) continue;
        std::fill(mask, std::min(mask + kWaterMaskBytes, end), uint8_t(0xFF));
    }
}

void setWorldBounds(uint8_t* world) {
    for (int a = 0; a < 3; ++a) {
        worldBounds.min[a] = 1e7f;
        worldBounds.max[a] = -1e7f;
    }
    for (int32_t i = 0; i < world::objectCount(world); ++i) {
        const uint8_t* object = world::objectAt(world, i);
        for (int a = 0; a < 3; ++a) {
            worldBounds.min[a] = std::min(worldBounds.min[a],
                                          world::f32(object + WorldObjectRecord::BoxMin + 4 * a));
            worldBounds.max[a] = std::max(worldBounds.max[a],
                                          world::f32(object + WorldObjectRecord::BoxMax + 4 * a));
        }
    }
}

// Floor tiles of world parts that no object claimed are ignored by the collision queries.
void ignoreUnclaimedPartTiles(uint8_t* world) {
    for (int32_t i = 0; i < world::partCount(world); ++i) {
        const uint8_t* part = world::partAt(world, i);
        if (world::u16(part + WorldPartRecord::Flags) & WorldPartRecord::Claimed) continue;
        const int32_t tile = world::i16(part + WorldPartRecord::Tile);
        if (tile < 0 || tile >= world::tileCount(world)) continue;
        uint8_t* t = world::tileAt(world, tile);
        world::put16(t + FloorTile::Flags, world::u16(t + FloorTile::Flags) | FloorTile::Ignored);
    }
}

void startLevelMusic() {
    if (recallArrival || recallSecondFlag) return;
    const ClipIndexView index = findDialogIndex();
    const int32_t clip = findClipContaining(index, "enttag");
    if (clip < 0) {
        queueStreamEnd(2);
        return;
    }
    playMusic(index.name(clip), 2);
    ambientTimer = 1800 + static_cast<int32_t>(gameRandom() % 1200);
}

// Explored cells of the interior of the map, the border kept (the map size comes from the
// world's automap image; the explored map is 33 x 33 whatever the image says).
void exploreWholeMap(uint8_t* world) {
    const uint8_t* map = world::automapOf(world);
    if (!map) return;
    const int32_t rows = std::min<int32_t>(world::i16(map + 2) / 32 - 2, kExploredMapSide - 2);
    const int32_t columns = std::min<int32_t>(world::i16(map + 0) / 32 - 2, kExploredMapSide - 2);
    const uint8_t value = (levelFlags & kLevelFlagBrightMap) ? 178 : 134;
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= columns; ++c) exploredMap[r * kExploredMapSide + c] = value;
}

void levelSpecialCases() {
    if (std::strcmp(currentLevelName, "burnfrst") == 0 && levelWorldRecord)
        exploreWholeMap(levelWorldRecord);
    if (std::strcmp(currentLevelName, "chapel") == 0) removeQuestEntry("HornQuestTitle");
    if (std::strcmp(currentLevelName, "sigtower") == 0 &&
        std::strcmp(previousLevelName, "snowpeak") == 0 && musicVolume >= 0.05f) {
        setMusicChannelFactor();
        queueMusicClip("mx_objcomp_burneye4_l.vag", kStreamMusic);
    }
}

} // namespace

LevelParamsSeam setLevelParamsSeam(LevelParamsSeam seam) {
    const LevelParamsSeam old = paramsSeam;
    paramsSeam = seam;
    return old;
}

void localizedHeroLump(int32_t heroClass, int8_t language, char* out, int32_t outSize) {
    const char* base = kHeroLumps[std::clamp(heroClass, 0, 3)];
    const char* suffix = "";
    switch (language) {
    case kLanguageGerman: suffix = "_ge"; break;
    case kLanguageSpanish: suffix = "_sp"; break;
    case kLanguageFrench: suffix = "_fr"; break;
    case kLanguageItalian: suffix = "_it"; break;
    case kLanguageJapanese: suffix = "_ja"; break;
    default: break;
    }
    const int stem = static_cast<int>(std::strlen(base) - 4);
    std::snprintf(out, static_cast<size_t>(outSize), "%.*s%s.lmp", stem, base, suffix);
}

int32_t switchHeroLumps() {
    const int players = singleHeroLumps ? 1 : std::clamp<int32_t>(playerCount, 0, 2);
    int32_t count[4];
    for (int c = 0; c < 4; ++c) count[c] = findLoadedLump(kHeroLumps[c]) ? 1 : 0;
    for (int p = 0; p < players; ++p) --count[std::clamp(playerRecords[p].heroClass, 0, 3)];
    if (std::all_of(count, count + 4, [](int32_t v) { return v == 0; })) return 0;

    engineHooks.forgetConversationLump();
    stopAllSounds(kLumpLevelHero);
    freeLumpsDownTo(kLumpLevelHero);
    ++lumpGeneration;
    for (int p = 0; p < players; ++p) {
        const int32_t heroClass = std::clamp(playerRecords[p].heroClass, 0, 3);
        char name[kLumpNameSize];
        localizedHeroLump(heroClass, currentLanguage, name, sizeof name);
        uint8_t* lump = requireLump(name);
        // Later lookups by the plain name find the localized lump.
        if (LoadedLump* row = lump ? findLoadedLumpRow(lump) : nullptr)
            std::snprintf(row->name, sizeof row->name, "%s", kHeroLumps[heroClass]);
    }
    raiseLumpLevels(kLumpLevelHero);
    return 1;
}

void resetLevelState(int32_t unload) {
    // A cut scene still playing reads the lump and the actors that go now.
    if (cutScenePlaying && abandonCutSceneHook) abandonCutSceneHook();
    resetBossMeter();
    combatLockFrames = 0;
    if (loadSaveState != kLoadSaveImport) {
        followCamera::cameraYaw = kCameraHomeYaw;
        cameraYawRef = kCameraHomeYaw;
        followCamera::cameraPitch = Angle16(kCameraPitchMin);
    }
    infoTimer = 0;
    deathCountdown = kDeathCountdownFrames;
    cameraExtraDistance = 0.0f;
    hidePlayersFlag = 0;
    for (float& factor : sceneLight.factors) factor = 1.0f;
    sceneLight.lightSet = 0;
    domeModels[0] = domeModels[1] = nullptr;
    domeTextures[0] = domeTextures[1] = nullptr;
    // The screens of the level left close with it: each player's message of the split-screen
    // inventory and shop, and the open-screen and inventory flags the HUD and recall read.
    for (PlayerMessage& message : playerMessageBox) message.showing = 0;
    screenOpen = 0;
    inventoryOpen = 0;

    initFloorSprites();
    waitForDiscIdle();
    readState = kReadIdle;
    archiveOpen = archiveReopen = 0;

    // The conversation goes with its level: its blocks, node, mutex and talking player (the
    // HUD comes back if it hid it).
    if (activeConversation) cutSceneUiActive = 0;
    resetConversation();
    destroyAllObjects();
    for (PlayerRecord& record : playerRecords) record.player = nullptr; // deleted with the rest
    for (ItemPanel& panel : statsPanels) panel.selectedItem = nullptr;
    clearParticles();
    resetWorldView();
    resetTextureCache();
    if (unload) {
        // The world lies in a level lump.
        currentWorld = nullptr;
        levelWorldRecord = nullptr;
        levelWorldSize = 0;
        freeLumpsDownTo(kLumpLevelLevel);
        allocWaterPatches(0);
    }
    for (PadRumble& rumble : padRumble) rumble = PadRumble{};
    gamePausedFlag = 0;
    farClipDistance = 3000.0f; // a script's far clip ends with its level
}

void installLevelTeardown() { levelTeardownHook = resetLevelState; }

bool loadLevel() {
    // Many of the lumps a level asks for are missing: their case-insensitive lookups read
    // each folder once for the whole load.
    KOT::FolderListingScope listings;
    levelLoadingFlag = 1;
    // The same level counts as changed when its lump is gone: a movie's end (the act
    // transition into the yard) frees the level's lumps, and the archive must be read again.
    char levelLump[kLevelNameBytes + 8];
    std::snprintf(levelLump, sizeof levelLump, "%s.lmp", currentLevelName);
    bool changed = std::strcmp(currentLevelName, previousLevelName) != 0 ||
                   loadSaveState == kLoadSaveImport || !findLoadedLump(levelLump);
    resetLevelState(changed);
    singleHeroLumps = std::strcmp(currentLevelName, "cuttown") == 0;
    if (switchHeroLumps()) {
        changed = true;
        resetLevelState(1);
    }
    singleHeroLumps = 0;
    if (!loadingScreenActive) startLoadingScreen();

    if (!levelNameAcceptable(currentLevelName)) return levelFailed("the name is refused");
    char name[kLevelNameBytes + 8];
    if (changed) {
        // A level without an archive may still have its lump file.
        std::snprintf(name, sizeof name, "%s.gob", currentLevelName);
        loadGobArchiveIfPresent(name);
    }
    std::snprintf(name, sizeof name, "%s.lmp", currentLevelName);
    uint8_t* lump = requireLump(name);
    if (!lump) return levelFailed("no level lump");
    const LumpEntry worldEntry = findLumpEntryByExt(lump, "world", 0);
    if (!worldEntry) return levelFailed("no world entry");
    uint8_t* world = worldEntry.data();
    if (!worldFixedUp(world)) return levelFailed("the world entry was refused");
    levelWorldRecord = world;
    levelWorldSize = worldEntry.size();
    currentWorld = world;
    loadWorldModelLumps(world);
    setUpWorld(world);
    resetWorldGeometry();

    std::snprintf(name, sizeof name, "%s.va1", currentLevelName);
    queueStreamClip(0, name, 3, 0, -1);
    startLevelMusic();
    const LumpEntry ambient = findLumpEntry(lump, "ambient.bin");
    if (ambient && ambient.size() >= 0)
        parseAmbientSchedule(reinterpret_cast<const char*>(ambient.data()), size_t(ambient.size()));
    else
        parseAmbientSchedule(nullptr, 0);

    LevelParams row = findLevelParams(currentLevelName);
    if (paramsSeam) paramsSeam(row);
    if (changed) allocWaterPatches(2 * row.waterPatches);
    surfaceKind = row.surfaceKind;
    {
        // The loading screen's frames read the level's look (see startLoadingScreen).
        RenderLockScope lock;
        levelFlags = row.levelFlags;
        levelBackgroundLow = row.backgroundLow;
        levelBackgroundHigh = row.backgroundHigh;
    }
    levelGrade = row.levelGrade;
    worldModelScale = row.worldModelScale;

    if (uint8_t* dome = findLoadedLump("dome.lmp")) {
        for (int i = 0; i < 2; ++i) {
            domeModels[i] = entryData(findLumpEntryByExt(dome, "vif", i));
            domeTextures[i] = entryData(findLumpEntryByExt(dome, "tex", i));
        }
    }
    uint8_t* water = requireLump("waterenv.lmp");
    waterEnvTexture = water ? entryData(findLumpEntryByExt(water, "tex", 0)) : nullptr;
    currentWater = scaledWaterParams(row.waterRow);
    if (levelFlags & kLevelFlagFillWaterMasks) fillWaterMasks(world, levelWorldSize);

    levelBrightness = row.brightness * 0.25f;
    killHeight = row.fallLimit;
    cameraHeightMin = row.cameraHeightMin;
    cameraHeightMax = row.cameraHeightMax;
    if (row.weather && levelWeatherMaker) levelWeatherMaker(row.weather);
    initAutomap(0);
    setWorldBounds(world);

    startLevelScripts(lump);
    ignoreUnclaimedPartTiles(world);
    updateSound();
    updateSound();
    if (deferredAction[0]) runDeferredAction();
    levelSpecialCases();
    levelLoadingFlag = 0;
    return true;
}
