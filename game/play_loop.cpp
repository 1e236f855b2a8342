// The play loop and the level change.
#include "game/play_loop.h"
#include "port/input/input_script_seam.h"

#include "audio/stream_channels.h"
#include "creatures/eldrith.h"
#include "audio/voice_banks.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "play/boss_meter.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_state.h"
#include "engine/format_text.h"
#include "play/play_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/render_lock.h"
#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "frontend/inventory_screen.h"
#include "frontend/hero_import.h"
#include "save/level_states.h"
#include "frontend/death_menu.h"
#include "save/load_save_task.h"
#include "frontend/pause_menu.h"
#include "frontend/virtual_controls.h"
#include "game/loading_screen.h"
#include "objects/free_spot.h"
#include "automap/automap.h"
#include "camera/camera.h"
#include "player/hero_report.h"
#include "player/equipment_models.h"
#include "player/inventory.h"
#include "game/play_tasks.h"
#include "game/level_loader.h"
#include "level/level_markers.h"
#include "level/level_params.h"
#include "movies/movie_loop.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "world/collision_queries.h"
#include "objects/path_search.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/armor_stream.h"
#include "player/recall.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "port/window/platform_window.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/texture_cache.h"
#include "render/water.h"
#include "render/scene_light.h"
#include "render/particles.h"
#include "render/world_draw.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "play/story_flags.h"
#include "story/cut_scene.h"
#include "script/script_threads.h"
#include "gfx/device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A settle ends only after this many consecutive quiet frames. In a quiet frame the frame stays
// resident and no texture upload is pending. Any busy frame restarts the count at this value.
constexpr int32_t kSettleQuietFrames = 10;
// This is a wall-clock bound on settleAfterLevelChange. Past it, or once runningFlag clears,
// settleFrames is forced to zero even if uploads are still pending.
constexpr int64_t kSettleLimitMs = 10000;
// This is 15 × 3600 frames. gauntletClockStep reports whole multiples of 3600 as minutes and
// divides by 60 for seconds.
constexpr int32_t kGauntletFrames = 54000;
// This is the buffer for a redirection action after its %s is replaced by the level name. snprintf
// truncates anything longer.
constexpr size_t kActionBytes = 208;
// This is the ceiling put on screenFade on each frame in which cutBlackFrames counts down.
constexpr int32_t kCutFadeCap = 64;

// When the next level equals `level` and the game variable is still zero, `action` runs with %s
// replaced by that level name. The variable is then set to 1, so the redirection fires once per
// game.
struct Redirection {
    const char* level;
    const char* variable;
    const char* action;
};
// The table is scanned in order, and only the first matching entry runs on a level change.
const Redirection kRedirections[] = {
    {"crypt1", "karneCut1", "+bthrone:=karne1:+%s"},
    {"thieves1", "karneCut2", "+bthrone:=karne2:+%s"},
    {"sewer1", "ethonCellCut", "+csewer1:=ethoncell:+%s"},
};

// Each row holds, per language, the lump holding the loading screen's model and texture and their
// entry names. setUpPlay takes the row whose language equals currentLanguage.
struct LoadingLumps {
    int8_t language;
    const char* lump;
    const char* model;
    const char* texture;
};
// Japanese reuses the English files. With no matching row, loadingModel and loadingTexture keep
// their previous values.
const LoadingLumps kLoadingLumps[] = {
    {kLanguageGerman, "load_gr.lmp", "loading_gr.vif", "loading_gr.tex"},
    {kLanguageEnglish, "loading.lmp", "loading_us.vif", "loading_us.tex"},
    {kLanguageJapanese, "loading.lmp", "loading_us.vif", "loading_us.tex"},
    {kLanguageSpanish, "load_sp.lmp", "loading_sp.vif", "loading_sp.tex"},
    {kLanguageFrench, "load_fr.lmp", "loading_fr.vif", "loading_fr.tex"},
    {kLanguageItalian, "load_it.lmp", "loading_it.vif", "loading_it.tex"},
};

// This is an exact match, not a prefix test. environmentMusicStep uses strstr where a substring is
// wanted.
bool nameIs(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void clearToBlack() { clearTarget(0, nullptr, 1, 0, 1.0f); }

// Constructs the hero in pooled storage with placement new and stores the pointer in
// playerRecords[index]. When the pool gives no block, the function returns null and leaves the
// record's pointer as it was.
Player* spawnHero(int32_t index, const Vec3& at, int16_t heading) {
    // Heroes live in the 1536-byte pool, or the 2048-byte pool when it is full.
    void* block = allocPooledObject(std::max<int>(int(sizeof(Player)), 513));
    if (!block) return nullptr;
    Player* hero = new (block) Player(&at, heading, index);
    playerRecords[index].player = hero;
    return hero;
}

// Example: leaving for "crypt1" while karneCut1 is 0 sets karneCut1 to 1 and runs
// "+bthrone:=karne1:+crypt1". storyRedirected is then moved by changeLevel into enteredByRedirect,
// which suppresses the snapshot at the next level change.
void storyRedirection() {
    for (const Redirection& r : kRedirections) {
        if (!nameIs(nextLevelName, r.level) || getGameVar(r.variable) != 0) continue;
        setGameVar(r.variable, 1);
        char action[kActionBytes];
        std::snprintf(action, sizeof action, r.action, nextLevelName);
        currentThreadIndex = -1;
        runActionString(currentScript, action);
        storyRedirected = 1;
        return;
    }
}

// "cuttown" plays its movie from any level, while the other two need a specific level being left.
// Level state is reset before the movie, and the screen is blacked out after it.
void actTransitionMovies() {
    const char* movie = nullptr;
    if (nameIs(nextLevelName, "cuttown"))
        movie = "acttrans1.xmv";
    else if (nameIs(nextLevelName, "windwalk") && nameIs(currentLevelName, "bthrone"))
        movie = "acttrans2.xmv";
    else if (nameIs(nextLevelName, "chapel") && nameIs(currentLevelName, "icecave3"))
        movie = "acttrans3.xmv";
    if (!movie) return;
    resetLevelState(1);
    playMovieLoop(nullptr, nullptr, nullptr, 0, movie, 0, 1, 0, 1);
    blackOutScreen();
}

// Runs after loadLevel, under the render lock. A recall arrival replaces only the x and y of a
// start point, and it is cleared before player two is placed, so it applies to this change only. A
// hero is spawned only with positive hit points. With startPointState 3, player two keeps its
// loaded start point.
void placeHeroes() {
    std::memset(recallWords, 0, sizeof recallWords);
    recallCountdown = 0;
    Vec3 first = playerStart[0].position;
    if (recallArrival) {
        first.x = recallPositions[0].x;
        first.y = recallPositions[0].y;
    }
    // The floor height is taken even when hero one is dead, because player two is placed relative
    // to `first`.
    first.z = findHighestFloor(&first, 12.0f);
    if (playerRecords[0].hitPoints > 0) spawnHero(0, first, playerStart[0].heading);
    if (recallArrival && playerCount == 2) {
        playerStart[1].position.x = recallPositions[1].x;
        playerStart[1].position.y = recallPositions[1].y;
    }
    recallArrival = 0;
    if (playerCount == 2) {
        if (startPointState != 3) {
            if (nameIs(previousLevelName, "cuttown")) {
                // After "cuttown", player two stands 50 units further along y than hero one, with
                // the same heading.
                playerStart[1].position = Vec3{first.x, first.y + 50.0f, first.z};
                playerStart[1].heading = playerStart[0].heading;
            } else {
                Vec3 spot{};
                findFreeSpot(&spot, &first, 36, 14);
                playerStart[1].position = spot;
                // The int16 cast wraps: for example, a heading of 30000 plus 8000 gives 38000,
                // which becomes -27536.
                playerStart[1].heading = int16_t(playerStart[1].heading + 8000);
                playerStart[1].position.z = findHighestFloor(&playerStart[1].position, 12.0f);
            }
        }
        if (playerRecords[1].hitPoints > 0) spawnHero(1, playerStart[1].position, playerStart[1].heading);
    }
    resetCamera();
    recallSecondFlag = 0;
}

// Acts only in "gauntlet" while the clock is positive. At 7200, 7200 % 3600 is 0 and 7200 / 3600
// is 2, which is above 1, so "gauntletMinLeft" shows 2. At exactly 3600 no minute text shows; from
// 3599 the seconds text shows every frame (3599 / 60 = 59). Texts still show while paused, but
// only unpaused frames count down.
void gauntletClockStep() {
    if (!nameIs(currentLevelName, "gauntlet") || gauntletClock <= 0) return;
    if (gauntletClock % 3600 == 0 && gauntletClock / 3600 > 1) {
        char16_t text[kInfoTextUnits];
        formatText(text, kInfoTextUnits, lookupText("gauntletMinLeft"), {gauntletClock / 3600});
        setInfoText(text, 300);
    }
    if (gauntletClock < 3600) {
        char16_t text[kInfoTextUnits];
        formatText(text, kInfoTextUnits, lookupText("gauntletSecLeft"), {gauntletClock / 60});
        setInfoText(text, 300);
    }
    if (isGamePaused()) return;
    // When the clock reaches zero, hero one takes damage equal to its full hit points.
    if (--gauntletClock <= 0 && playerRecords[0].player)
        playerRecords[0].player->takeDamage(int(playerRecords[0].hitPoints), nullptr, 0x50);
}

bool anyHeldButton() {
    // Held bits 20 to 23 of either pad are masked out and never count as held.
    return ((padStates[0].held | padStates[1].held) & 0xFF0FFFFFu) != 0;
}

// Edge bits (pressed, repeat) are seen only by the first of logicPassesPerFrame passes and are
// cleared after each pass, so a press is not acted on twice. They are restored afterwards for the
// rest of the frame. gameTick advances per pass only when the game is unpaused and not settling.
void logicPass() {
    uint32_t pressed[kPadCount], repeat[kPadCount];
    for (int i = 0; i < kPadCount; ++i) {
        pressed[i] = padStates[i].pressed;
        repeat[i] = padStates[i].repeat;
    }
    for (int32_t pass = 0; pass < logicPassesPerFrame; ++pass) {
        runLogicPass();
        if (!isGamePaused() && settleFrames == 0) ++gameTick;
        for (PadState& pad : padStates) pad.pressed = pad.repeat = 0;
    }
    for (int i = 0; i < kPadCount; ++i) {
        padStates[i].pressed = pressed[i];
        padStates[i].repeat = repeat[i];
    }
}

// Runs at the top of runPlayFrame. On failure it clears nextLevelName and sets playEndCode, which
// runPlayLoop checks after the frame. Either way it ends with a black screen, a fade from zero and
// a fresh gauntlet clock.
void pendingLevelChange() {
    // A test's milestone: the level left through an exit (or a script) for the next one.
    if (inputScriptLoaded() && currentLevelName[0])
        reportMilestone("level \"%s\" left for \"%s\"", currentLevelName, nextLevelName);
    // Example: a random value of 2000 gives 60 + 2000 % 1800 = 260 frames before ambient music is
    // tried.
    if (!recallArrival && !recallSecondFlag) ambientTimer = 60 + int32_t(gameRandom() % 1800);
    blackFrames = 3;
    blackOutScreen();
    if (changeLevel()) {
        reportMilestone("level \"%s\" ready", currentLevelName);
        for (int hero = 0; hero < playerCount; ++hero) reportHeroState(hero);
        {
            // The loading screen still draws (see startLoadingScreen).
            RenderLockScope lock;
            // runPlayFrame measures its 300-frame settle cap from this frame.
            settleStartFrame = frameCounter;
            settleFrames = kSettleQuietFrames;
            scriptDemon();
        }
        settleAfterLevelChange();
        stopLoadingScreen();
    } else {
        nextLevelName[0] = 0;
        playEndCode = kPlayEndLevelFailed;
    }
    loadingScreenActive = 0;
    twoPlayerGame = playerCount == 2;
    clearParticles();
    blackOutScreen();
    blackFrames = 6;
    screenFade = 0; // the next frames fade in
    gauntletClock = kGauntletFrames;
}

} // namespace

// The order matters. The redirection may run a script before anything else, and the snapshot needs
// the old currentLevelName. The names are rotated before loadLevel, so the load sees the new
// level. If loadLevel fails, the names stay rotated and no hero is placed.
bool changeLevel() {
    storyRedirection();
    if (currentLevelName[0] && !enteredByRedirect) snapshotLevelState();
    enteredByRedirect = storyRedirected;
    storyRedirected = 0;
    enterActOfLevel(nextLevelName);
    if (applyCharacterImport()) {
        clearPauseMenuFlags();
    } else if (loadSaveState == kLoadSaveContinue) {
        finishContinue();
    }
    actTransitionMovies();
    // previousLevelName must be written before currentLevelName is overwritten. "%s" truncates at
    // kLevelNameBytes.
    std::snprintf(previousLevelName, kLevelNameBytes, "%s", currentLevelName);
    std::snprintf(currentLevelName, kLevelNameBytes, "%s", nextLevelName);
    nextLevelName[0] = 0;
    soundHoldFrames = 3;
    // The level's "Zap" objects fill the lightning target ring again.
    clearZapPoints();
    if (!loadLevel()) return false;
    {
        // The camera and the pad states it reads are the loading screen's frame state too.
        RenderLockScope lock;
        placeHeroes();
    }
    return true;
}

// A frame is quiet when frameResident stays 1 through the camera, the draw and any cut frame, and
// no upload is pending. The armour check runs after the limit test, so a hero whose armour still
// streams keeps the loop going at least three more frames.
void settleAfterLevelChange() {
    const auto start = std::chrono::steady_clock::now();
    while (settleFrames) {
        // Each iteration holds the render lock for the whole frame.
        RenderLockScope lock;
        // A quit during a load is seen here: the loading screen's hand-offs do not pump.
        pumpEvents();
        frameResident = 1;
        camera();
        drawWorld();
        if (cutScenePlaying) cutFrame();
        pollDisc(0);
        processTextureUploads();
        if (frameResident == 1 && !textureUploadsPending())
            --settleFrames;
        else
            settleFrames = kSettleQuietFrames;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() > kSettleLimitMs || !runningFlag)
            settleFrames = 0;
        for (int i = 0; i < 2; ++i)
            if (playerRecords[i].player && streamEquippedArmor(playerRecords[i].player))
                settleFrames = std::max(settleFrames, 3);
    }
}

// Each time the timer runs out it is redrawn before the checks, so a skipped clip still waits a
// full period. Example: a random value of 10000 gives 10000 % 7200 + 14400 = 17200 frames, or
// 28000 in a level whose name contains "burneye". Music volume below 0.05 also skips the clip.
void environmentMusicStep() {
    if (--ambientTimer > 0) return;
    const uint32_t r = gameRandom();
    ambientTimer = int32_t(r % 7200) + (std::strstr(currentLevelName, "burneye") ? 25200 : 14400);
    if (nameIs(currentLevelName, "tavern") || (getMusicFlags() & kStreamMusic)) return;
    const ClipIndexView index = findDialogIndex();
    const int32_t clip = findClipContaining(index, "_env_");
    if (clip < 0 || musicVolume < 0.05f) return;
    setMusicChannelFactor();
    queueMusicClip(index.name(clip), kStreamMusic | kStreamFadeFirst);
}

// registerWorldTasks runs first and itself resets the new game. The two stats panels split a
// 640-wide screen into halves at x 0 and 320, each 320 wide with bottom 448.
void setUpPlay() {
    gameTick = 0;
    gameSeed = 0;
    currentLevelName[0] = previousLevelName[0] = 0;
    registerWorldTasks();
    loadInventoryTextures();
    bindEquipmentModels();
    addDemon(hudTask, 50, "HUD");
    addDemon(runWater, 0, "runwater");
    for (const char* lump : {"fx.lmp", "hud.lmp", "mapicons.lmp", "icons.lmp", "mouth.lmp"}) requireLump(lump);
    for (const LoadingLumps& l : kLoadingLumps) {
        if (l.language != currentLanguage) continue;
        loadingModel = requireLumpEntry(l.lump, l.model);
        loadingTexture = requireLumpEntry(l.lump, l.texture);
    }
    raiseLumpLevels(kLumpLevelPlay);
    for (int32_t p = 0; p < 2; ++p) {
        statsPanels[p] = ItemPanel{};
        statsPanels[p].x = 320 * p;
        statsPanels[p].width = 320;
        statsPanels[p].bottom = 448;
    }
    playRunning = 1;
    blackOutScreen();
    playEndCode = 0;
    blackFrames = 2;
    menuPulse = 1.0f;
    environmentTexture = requireLumpEntry("fx.lmp", "envtex.tex");
}

// A pending level change is handled before this frame draws, so the new level draws at once. If
// nextLevelName is set later in the frame, the logic pass is skipped and the change runs at the
// start of the next frame.
void runPlayFrame() {
    updateRecall();
    if (nextLevelName[0]) pendingLevelChange();
    updateSceneLight();
    beginFrame();
    gauntletClockStep();
    drawInfoBox();
    updatePadStates();
    frameResident = 1;
    runDrawPass();
    drawDeferredObjects();
    drawAutomap();
    if (!nextLevelName[0]) logicPass();
    if (cutBlackFrames) {
        // The cut count drops only on a resident frame or when no upload is pending. The screen is
        // cleared to black while it is non-zero.
        if (frameResident == 1 || !textureUploadsPending()) {
            --cutBlackFrames;
            // The picture comes back from at most half brightness after a camera cut.
            screenFade = std::min(screenFade, kCutFadeCap);
        }
        clearToBlack();
    }
    environmentMusicStep();
    updateSound();
    updateGroupVolumes();
    pollDisc(0);
    // The heroes' armour streams in whenever the disc reader is free.
    for (int i = 0; i < 2; ++i)
        if (playerRecords[i].player) streamEquippedArmor(playerRecords[i].player);
    processTextureUploads();
    if (!cutScenePlaying) runPathSearches();
    // The lock counts down only while a button is held. Releasing every button ends it at once.
    if (inputLockFrames > 0) {
        if (anyHeldButton())
            --inputLockFrames;
        else
            inputLockFrames = 0;
    }
    // During a settle, a pending upload resets the count to 20, and more than 300 frames since
    // settleStartFrame ends it. The screen stays black, and on the last frame screenFade and
    // blackFrames are zeroed so the picture returns.
    if (settleFrames) {
        settleFrames = textureUploadsPending() ? 20 : settleFrames - 1;
        if (frameCounter - settleStartFrame > 300) settleFrames = 0;
        blackFrames = 10;
        blackOutScreen();
        if (frameCounter > 2) clearToBlack();
        if (settleFrames == 0) {
            screenFade = 0;
            blackFrames = 0;
        }
    }
    // These hold counters do not run while the game is paused.
    if (!isGamePaused()) {
        if (soundHoldFrames) --soundHoldFrames;
        if (combatLockFrames) --combatLockFrames;
    }
    endFrame(0);
    decayMenuFlash();
}

// Clears the hero pointers in every record and resets the three stream channels.
void endPlay() {
    if (VirtualControls* controls = VirtualControls::s_pInstance) clearHotZones(controls->zones);
    resetBossMeter();
    blackOutScreen();
    scriptThreadCount = 0;
    scriptOwnsCamera = 0;
    currentScript = nullptr;
    resetLevelState(1);
    for (int32_t channel = 0; channel < 3; ++channel) resetStream(channel);
    freeLumpsDownTo(kLumpLevelPlay);
    clearPauseMenuFlags();
    levelFlags = 0;
    levelBackgroundLow = levelBackgroundHigh = 0;
    resetDrawList();
    for (PlayerRecord& r : playerRecords) r.player = nullptr;
}

// playEndCode is read only after a whole frame, so the ending frame completes. endPlay runs
// whether the loop ended by end code or by runningFlag.
void runPlayLoop() {
    if (!runningFlag) return;
    setUpPlay();
    while (runningFlag) {
        runPlayFrame();
        if (playEndCode) break;
    }
    endPlay();
}
