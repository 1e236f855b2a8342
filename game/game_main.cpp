// The game's main routine: start-up in its fixed order, the legal screen, the logos and the
// main-menu loop with its plays and the ending movie.
#include "game/game_main.h"
#include "port/input/input_script_seam.h"

#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "automap/automap.h"
#include "camera/camera.h"
#include "render/view.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/text_table.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/math/noise.h"
#include "engine/tweak_registry.h"
#include "save/config_file.h"
#include "game/anim_viewer.h"
#include "save/load_save_task.h"
#include "frontend/key_prompts.h"
#include "frontend/legal_screen.h"
#include "frontend/main_menu.h"
#include "frontend/pause_menu.h"
#include "props/effect_objects.h"
#include "game/script_game_hooks.h"
#include "game/level_loader.h"
#include "props/weather.h"
#include "game/loading_screen.h"
#include "game/object_hooks.h"
#include "game/play_loop.h"
#include "play/play_state.h"
#include "game/pad_hooks.h"
#include "game/play_tasks.h"
#include "frontend/front_end_hooks.h"
#include "frontend/hud.h"
#include "frontend/virtual_controls.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "movies/movie_loop.h"
#include "movies/movie_player.h"
#include "player/equipment_models.h"
#include "input/pad_state.h"
#include "player/item_values.h"
#include "player/new_game.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "port/store/language.h"
#include "port/window/platform_window.h"
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "render/frame.h"
#include "render/floor_sprites.h"
#include "render/water.h"
#include "render/model_shadow.h"
#include "render/scene_light.h"
#include "render/particles.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "render/view_frustum.h"
#include "script/game_vars.h"
#include "script/conversation.h"
#include "story/conversation.h"
#include "play/story_flags.h"
#include "story/cut_scene.h"
#include "script/script_threads.h"
#include "world/world_block.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Permanent handles: "gamefonta.fnt", "gamefontmed.fnt", "gamefontsmall.fnt" of "font.lmp";
// "halo1.tex", "halo2.tex", "wisphalo.tex" of "fx.lmp" (null when missing).
uint8_t* gameFonts[3] = {};
uint8_t* haloTextures[3] = {};

constexpr uint32_t kAcceptMask = 0x1008;

// A test run (an input script plays) logs each missing text key once; a player sees only the
// "NF:" text.
void logMissingText(const char* key) {
    static std::set<std::string> logged;
    if (inputScriptLoaded() && logged.insert(key).second) reportMilestone("text \"%s\" missing", key);
}

// Which language's texts the menus show, while an input script plays: the main menu's first
// row as the loaded text table gives it (characters outside ASCII as '?').
void logTextLanguage() {
    if (!inputScriptLoaded()) return;
    std::string shown;
    for (const char16_t* c = lookupText("menu_startnewgame"); *c != 0 && shown.size() < 64; ++c)
        shown.push_back(*c < 0x80 ? char(*c) : '?');
    reportMilestone("menu text \"%s\"", shown.c_str());
}

// Accept or start pressed at the end of the last logo: the press that stopped it counts, as
// the movie's end steps have built the pads' words again since.
bool acceptPressed() {
    uint32_t pressed = movieStopButtons;
    for (const PadState& pad : padStates) pressed |= pad.pressed;
    return (pressed & (kAcceptMask | 0x1000)) != 0;
}

void playEndingMovie() {
    const EndingMovie ending = endingMovieOf(currentLanguage);
    movieTint = 0.5f;
    playMovieLoop(nullptr, nullptr, movieEnded, 0, ending.file, 0, ending.fillWidth, 0, 1);
    movieTint = 1.0f;
}

} // namespace

// Store language codes of the port (2 german, 3 french, 4 spanish or latam, 5 italian).
int8_t languageOfStoreCode(int code) {
    switch (code) {
    case 2: return kLanguageGerman;
    case 3: return kLanguageFrench;
    case 4: return kLanguageSpanish;
    case 5: return kLanguageItalian;
    default: return kLanguageEnglish;
    }
}

EndingMovie endingMovieOf(int8_t language) {
    switch (language) {
    case kLanguageGerman: return {"endingg.xmv", 1};
    case kLanguageSpanish: return {"endings.xmv", 1};
    case kLanguageFrench: return {"endingf.xmv", 0};
    case kLanguageItalian: return {"endingi.xmv", 1};
    default: return {"ending.xmv", 1};
    }
}

void playLogoMovies() {
    demoMode = 1; // any pad may skip the logos
    playMovieLoop(nullptr, nullptr, nullptr, 0, "qellogo.xmv", 0, 1, 0, 1);
    if (!acceptPressed()) playMovieLoop(nullptr, nullptr, nullptr, 0, "mirv.xmv", 0, 0, 0, 1);
    if (!acceptPressed()) playMovieLoop(nullptr, nullptr, nullptr, 0, "plinth.xmv", 0, 0, 0, 1);
    demoMode = 0;
}

void installSoundQueries() {
    textureCacheReadyHook = [] { return textureCacheReady != 0; };
    conversationRunningHook = &conversationRunning;
}

int32_t readArmorTable() {
    equipmentModelsRead = 0;
    const int32_t result = readDiscAsync("armor.yak", equipmentModelBuffer, &equipmentModelsRead,
                                         kEquipmentModelBytes, 0);
    // A missing file leaves the done byte alone: waiting would never end.
    if (result == -1) return -1;
    while (!equipmentModelsRead && readState != kReadIdle) pollDisc(1);
    return result;
}

void gameStartUp() {
    gameSeed = 0;
    currentLanguage = kLanguageEnglish;
    missingTextHook = logMissingText;
    // A missing or oversized shader text has been named on stderr: nothing can be drawn.
    if (!initRenderer()) std::exit(1);
    for (int i = 0; i < kPadCount; ++i) {
        padStates[i] = PadState{};
        padStates[i].port = i;
    }
    initDiscReader();
    installFrontEndHooks();
    // The pad builder asks the front end which screen owns the keys and mouse.
    installPadInputHooks();
    installHeroWorldHooks();
    installPlayStateHooks();
    installWorldHooks();
    installObjectHooks();
    installHeroScreenHooks();
    initNoiseTable();
    initTextureCache();
    computeItemTypeValues();
    loadTweakOverrides();
    initObjectPools();
    initLinkPool();
    initSaveSystem();
    installSaveGameHooks();
    installMapIconHook();
    installCameraHooks();
    installLevelTeardown();
    installSaveScreenHooks();
    installPropHooks();
    startFreeSpaceCheck();
    initSoundSystem();
    installSoundQueries();
    installConversationHooks();
    installScriptGameHooks();
    activeConversation = nullptr;
    addDemon(dialogDemon, 110, "Dialog Demon");
    installCutScenePlayer();
    addDemon(scriptDemon, 125, "Script Demon");
    scriptThreadCount = 0;
    scriptOwnsCamera = 0;
    currentScript = nullptr;
    for (GameVar* v = GameVarTable; v->name; ++v) addGameVarTweak(v->name, &v->value);
    initAnimationPools();
    for (int i = 0; i < 128; ++i) semitoneTable[i] = std::pow(1.0594631f, float(i - 64));
    installRandomEffectAnim();
    loadingModelVertices = &loadingVerticesOfModel;
    initObjectManager();
    farClipDistance = 3000.0f;
    if (PlatformWindow* w = PlatformWindow::s_pInstance; w && w->windowHeight > 0)
        setViewFrustum(52.0f, float(w->windowWidth) / float(w->windowHeight), 80.0f);
    initPatchGridBuffers();
    initFloorSprites();
    addDemon(drawFloorSprites, 28, "drawFloorSprites (must be before drawworld)");
    gamePausedHook = isGamePaused;
    readArmorTable();
    initParticles();
    initSceneLight();
    initShadowTexture(); // refused: no shadows are drawn
    createVirtualControls();
    installKeyPromptHooks();
    hudViewTransform = transformByView;
    currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
    registerWorldTasks();
    movieAcceptButtons = [] { return menuAcceptMask; };
    addDemon(pauseMenuTask, 110, "warpMenu");
    recallEffectHook = [](const Vec3& position) { createPooledObject<RecallEffect>(&position); };
    newGameResetHook = resetNewGame;
    levelWeatherMaker = createWeather;

    requireNeededLump("fx.lmp");
    environmentTexture = requireLumpEntry("fx.lmp", "envtex.tex");
    requireNeededLump("mouth.lmp");
    requireNeededLump("font.lmp");
    const char* fonts[3] = {"gamefonta.fnt", "gamefontmed.fnt", "gamefontsmall.fnt"};
    for (int i = 0; i < 3; ++i) gameFonts[i] = requireLumpEntry("font.lmp", fonts[i]);
    raiseLumpLevels(kLumpLevelPermanent);
    raiseLumpLevels(kLumpLevelHero);
    const char* halos[3] = {"halo1.tex", "halo2.tex", "wisphalo.tex"};
    for (int i = 0; i < 3; ++i) haloTextures[i] = requireLumpEntry("fx.lmp", halos[i]);
    blackFrames = 4;
    screenFade = 0; // from black: the next frames fade in

    currentLanguage = languageOfStoreCode(mapStoreLanguage());
    requireNeededLump("gtext.lmp");
    requireNeededLump("add_text.lmp");
    raiseLumpLevels(kLumpLevelPermanent);
    logTextLanguage();
    reportMilestone("start-up done");
}

void playMainMenuLoop(MovieFrameCallback menuFrame) {
    playMovieLoop("mainmenu.lmp", "empty.xmv", menuFrame, 1, "empty.smg", 0, 1, 0, 0);
}

void mainMenuIteration() {
    registerWorldTasks();
    raiseLumpLevels(kLumpLevelMenuIteration);
    playerCount = 1;
    resetPlayersForNewGame(1, 0, -1);
    nextLevelName[0] = 0;
    startMenuMusic();
    reportMilestone("menu entered");
    playMainMenuLoop(mainMenuFrame);
    freeLumpsDownTo(kLumpLevelHero);
    runPlayLoop();
    if (playEndCode == kPlayEndGameFinished) playEndingMovie();
}

void prepareLegalScreen() {
    blackFrames = 4;
    screenFade = 0; // the legal screen fades in from black
    cutSceneInput = 1;
}

int gameMain(int argc, char** argv) {
    gameStartUp();
    prepareLegalScreen();
    runLegalScreen();
    reportMilestone("legal screen done");

    blackFrames = 5;
    playLogoMovies();
    cutSceneInput = 0;

    if (padStates[0].held == 0x630) {
        nextLevelName[0] = 0;
        startAnimationViewer(argc, argv);
        runPlayLoop();
    }
    while (runningFlag) mainMenuIteration();
    // Quit: the loading-screen thread (it waits between showings) ends and is joined before
    // anything is torn down; the entry routine then stops the render thread.
    stopLoadingScreen();
    closeLoadingScreenThread();
    // The sound device and its context close here, on the thread that made them: left open,
    // OpenAL's own exit handler complains of a device not closed.
    shutdownSoundSystem();
    return 0;
}
