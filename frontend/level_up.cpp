// The level-up period: its start, the "stats" task with the stage and its close sequence.
#include "frontend/level_up.h"

#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "frontend/virtual_controls.h"
#include "kot/system/memory/alloc.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/experience.h"
#include "player/feats.h"
#include "player/hero_screen_hooks.h"
#include "player/inventory.h"
#include "frontend/item_panel.h"
#include "player/item_sounds.h"
#include "player/hero_preview.h"
#include "frontend/level_up_screen.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "render/draw_list.h"
#include "render/light_grid.h"
#include "render/particles.h"
#include "render/scene_light.h"
#include "render/tex_image.h"

#include <algorithm>
#include <new>

// closeLevelUp sets this back to -1, and runStatsDemon stops after setting the light whenever the
// value is outside 0..1.
int32_t levelUpPlayer = -1;
uint8_t abilityChosen = 0;
PointLight* levelUpLight = nullptr;
// startLevelUp sets this to 2, so the first two runs of the "stats" task only count down and
// return, without setting the light or drawing.
int32_t statsStartupFrames = 0;
// Only 0 or 1 through these functions: a save sets it to 1 and does nothing while it is above 0,
// and a restore subtracts 1.
int32_t screenSceneLightSaves = 0;
// The default takes the block from memAlloc under a generic tag; a replacement that returns null
// makes createLevelUpLight return null, and the period runs without a stage light.
void* (*levelUpLightAllocate)(unsigned long size) = [](unsigned long size) {
    return memAlloc(size, "unnamed_allocation");
};

namespace {

// Holds the copy of sceneLight from a save until the matching restore; nothing else writes it.
SceneLight savedSceneLight{};

// A missing texture is skipped silently; the tint matches the other stage sprites.
void stageSprite(const char* name, int32_t x, int32_t y, int32_t bucket) {
    if (const uint8_t* t = inventoryTexture(name)) queueSprite(t, x, y, bucket, 1, 0x80808080u);
}

} // namespace

void saveSceneLightForScreen() {
    // A second save while one is held is ignored, so the light saved first is kept and is not
    // overwritten by a stage's own light.
    if (screenSceneLightSaves > 0) return;
    savedSceneLight = sceneLight;
    screenSceneLightSaves = 1;
}

bool restoreSceneLightForScreen() {
    // When nothing is saved, this returns false and sceneLight and transformSceneLight are left
    // untouched.
    if (screenSceneLightSaves <= 0) return false;
    sceneLight = savedSceneLight;
    screenSceneLightSaves -= 1;
    transformSceneLight();
    return true;
}

// The light is constructed in place in the allocated block. Its colour, radius and position are
// all set before placeLightInGrid, so the grid receives it already at the stage.
PointLight* createLevelUpLight() {
    void* block = levelUpLightAllocate(sizeof(PointLight));
    if (!block) return nullptr;
    PointLight* light = new (block) PointLight{};
    light->lightSet = 1;
    setPointLight(light, 51, 39, 18, 0, 240.0f);
    light->position = Vec3{41, 151, 46};
    placeLightInGrid(light);
    return light;
}

// The light leaves the grid before it is destroyed and freed, so the grid never holds a freed
// light. A null pointer does nothing.
void deleteLevelUpLight(PointLight* light) {
    if (!light) return;
    removeLight(light);
    light->~PointLight();
    memFree(light);
}

void startLevelUp(int32_t player) {
    // Only players 0 and 1 exist. Any other index returns before any state changes.
    if (player < 0 || player > 1) return;
    PlayerRecord& r = playerRecords[player];
    levelUpPlayer = player;
    if (VirtualControls* c = VirtualControls::s_pInstance) clearHotZones(c->zones);
    infoTimer = 0;
    levelUpLight = nullptr;
    abilityChosen = 0;
    setMenuPaused(1);
    modalPauseFlag = 1;
    fullScreenFlag = 1;
    suspendParticles();
    playFxSound("game_lvl_complet.anm");
    // The caller's panel has its cursor and motion cleared here; the loop below then lays out both
    // panels.
    ItemPanel& own = statsPanels[player];
    own.motion = 0;
    own.motionPhase = 0;
    own.cursorRow = 0;
    own.scrollOffset = 0;
    own.topRow = 0;
    // The new level also sets the magic-missile mana cost: m = min((level+1)/2, 5), cost = 2m+2.
    // For example, level 4 gives m=2 and cost 6, and every level from 9 up gives 12.
    r.level = int8_t(r.level + 1);
    const int32_t m = std::min((int32_t(r.level) + 1) / 2, 5);
    for (SpellSlot& s : r.spells)
        if (s.featBit == Feat::MagicMissile) s.manaCost = float(2 * m + 2);
    // The two panels sit side by side at x 0 and 320, each 320 wide with its bottom at 448.
    // runLevelUpScreen ends the period when a panelState reaches 2, so both start at 0.
    for (int32_t p = 0; p < 2; ++p) {
        ItemPanel& s = statsPanels[p];
        s.x = 320 * p;
        s.y = 0;
        s.width = 320;
        s.bottom = 448;
        s.panelFlag = 1;
        s.cursorRow = 0;
        s.scrollOffset = 0;
        s.motionPhase = 0;
        s.panelState = 0;
        s.tab = 0;
    }
    levelUpLight = createLevelUpLight();
    // The light is saved only when no save is held, for example when the shop already holds one.
    // The stage light starts with zero colour until the task applies the tuned one.
    if (screenSceneLightSaves <= 0) {
        saveSceneLightForScreen();
        Vec3 direction{41, 151, 46};
        setSceneLight(&direction, 0, 0, 0, 0, 0, 0);
    }
    // Thirty torch and particle steps run at once, before the first drawn frame.
    for (int32_t i = 0; i < 30; ++i) {
        stageTorch(0);
        updateParticles();
    }
    playInventoryIdle(player);
    syncLoopingChannels(inventoryPreviewStacks[player]);
    statsStartupFrames = 2;
    addDemon(runStatsDemon, 50, "stats");
}

void runStatsDemon() {
    if (statsStartupFrames > 0) {
        --statsStartupFrames;
        return;
    }
    // Each frame, the tuned direction and colours replace the zero-colour light set by
    // startLevelUp.
    Vec3 direction{tweak::stats_light_dir_x, tweak::stats_light_dir_y, tweak::stats_light_dir_z};
    setSceneLight(&direction, uint8_t(tweak::stats_light_dir_red), uint8_t(tweak::stats_light_dir_green),
                  uint8_t(tweak::stats_light_dir_blue), uint8_t(tweak::stats_light_ambient_red),
                  uint8_t(tweak::stats_light_ambient_green), uint8_t(tweak::stats_light_ambient_blue));
    const int32_t player = levelUpPlayer;
    if (player < 0 || player > 1) return;
    if (const HeroScreenHooks& h = heroScreens(); h.setStageCamera)
        h.setStageCamera(Vec3{tweak::stats_camera_x, tweak::stats_camera_y, tweak::stats_camera_z});
    drawStagedHero(player, 1);
    // The marble texture is queued twice, at x 0 and at minus its own width.
    if (const uint8_t* marble = inventoryTexture("marble.tex")) {
        queueSprite(marble, 0, 0, 0, 1, 0x80808080u);
        queueSprite(marble, -texWidth(marble), 0, 0, 1, 0x80808080u);
    }
    stageSprite("stagetorch.tex", 369, 53, 4);
    stageTorch(0);
    stageSprite("stage.tex", 320, 0, 0);
    // Mode 2 is the level-up: the ability page, the feat page and the close check all run inside
    // this call.
    runLevelUpScreen(player, 2);
    // The columns after the screen: a bucket draws its newest items first, so the screen's
    // window frame lies over the column at its right edge.
    stageSprite("columnb.tex", 289, 0, 4);
    stageSprite("columnc.tex", 574, 0, 4);
}

void closeLevelUp(int32_t player) {
    // The scene light is restored before the stage light is removed. Both calls are harmless when
    // there is nothing saved or no light.
    restoreSceneLightForScreen();
    deleteLevelUpLight(levelUpLight);
    levelUpLight = nullptr;
    // Sixty frames of input lock start as the screen closes.
    inputLockFrames = 60;
    modalPauseFlag = 0;
    setMenuPaused(0);
    fullScreenFlag = 0;
    removeDemon(runStatsDemon);
    levelUpPlayer = -1;
    screenOpen = 0;
    // Zero experience is added after the task is removed and levelUpPlayer is cleared.
    addExperience(player, 0);
    resumeParticles();
    if (const HeroScreenHooks& h = heroScreens(); h.resetCamera) h.resetCamera();
}
