/*
 * Starts a play's shared services and plays footsteps. registerWorldTasks adds the camera,
 * world-draw and deferred-draw tasks, applies the button maps and pad bindings, copies the saved
 * options out of configRecord, loads "globsnd.lmp", adds the help-message task and ends with
 * resetNewGame. resetNewGame clears the flags, the level names, the quests of at most two players,
 * the feats and the game variables. installRandomEffectAnim routes random effect animations to
 * playFootstepSound, which builds a pattern name with footstepEntryName and looks it up in
 * "fx.lmp".
 */
#include "game/play_tasks.h"

#include "game/pad_hooks.h"

#include "audio/anim_sounds.h"
#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "automap/automap.h"
#include "camera/camera.h"
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "save/config_file.h"
#include "frontend/message_box.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "player/feats.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/world_draw.h"
#include "script/game_vars.h"
#include "script/conversation.h"
#include "play/story_flags.h"
#include "script/story_globals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Indices 0 to 4 follow surfaceKind; index 5 is water and is reached only through the inWater
// flag.
const char* const kFootstepPatterns[kSurfaceKinds] = {
    "fs_boot_stone%d.anm", "fs_boot_ice%d.anm", "fs_boot_dirt%d.anm",
    "fs_boot_snow%d.anm",  "fs_boot_wd%d.anm",  "fs_boot_wtr%d.anm"};

namespace {

// Copies the eight saved fields of configRecord into the live option globals. registerWorldTasks
// calls it after the pad bindings have been copied.
void applySavedOptions() {
    const ConfigFile& r = configRecord;
    brightness = r.brightness;
    musicVolume = r.musicVolume;
    effectsVolume = r.effectsVolume;
    reservedOption = r.reservedOption;
    vibration = r.vibration;
    showDialog = r.showDialog;
    subtitles = r.subtitles;
    damageDisplay = r.damageDisplay;
}

// The clamp guards against a questCount outside 0..kQuestCapacity. A count of -1 touches no entry,
// and 99 touches kQuestCapacity entries. Both keys of each used entry become "NoQuests", and the
// count drops to zero.
void resetQuests(PlayerRecord& record) {
    const int32_t used = std::clamp(record.questCount, 0, kQuestCapacity);
    for (int32_t i = 0; i < used; ++i) {
        QuestEntry& q = record.quests[i];
        std::snprintf(q.titleKey, sizeof q.titleKey, "%s", "NoQuests");
        std::snprintf(q.bodyKey, sizeof q.bodyKey, "%s", "NoQuests");
    }
    record.questCount = 0;
}

} // namespace

void registerWorldTasks() {
    addDemon(camera, 1, "camera");
    addDemon(drawWorld, 20, "drawWorld");
    addDemon(flushDeferredWorldObjects, 23, "delayDrawWorld");
    applyButtonMaps();
    // The pad builder's tables: the tutorial's prompts assume the default buttons.
    copyPadBindings(std::strcmp(nextLevelName, "tutor") == 0);
    applySavedOptions();
    requireLump("globsnd.lmp");
    addDemon(helpMessageTask, 50, "HelpMessage");
    resetNewGame();
}

void resetNewGame() {
    playerLightFactor = 1.0f;
    heroOneShotFlag = 0;
    fullScreenFlag = 0;
    cutSceneUiActive = 0;
    currentLevelName[0] = 0;
    previousLevelName[0] = 0;
    automapMode = 2;
    // The clamp keeps a playerCount above 2 or below 0 from indexing past the two records.
    for (int p = 0; p < std::clamp(playerCount, 0, 2); ++p) resetQuests(playerRecords[p]);
    initFeatTable();
    resetGameVarsForNewGame();
}

void footstepEntryName(int32_t inWater, char* out, size_t size) {
    // gameRandom() & 3 gives 0 to 3, so the variant is 1 to 4. For example, a random value of 6
    // gives 2 + 1 = 3, which names "fs_boot_stone3.anm" on surface kind 0.
    const int32_t variant = int32_t(gameRandom() & 3) + 1;
    // The water flag overrides the surface. An out-of-range surfaceKind is clamped to the nearest
    // valid kind rather than indexing past the table.
    const int32_t kind = inWater ? 5 : std::clamp(surfaceKind, 0, kSurfaceKinds - 1);
    std::snprintf(out, size, kFootstepPatterns[kind], variant);
}

void playFootstepSound(const Vec3* position, int32_t inWater) {
    char name[kLumpEntryNameSize];
    footstepEntryName(inWater, name, sizeof name);
    uint8_t* lump = requireLump("fx.lmp");
    // A missing lump or entry still reaches playEffectAt, with null data.
    const LumpEntry entry = lump ? findLumpEntry(lump, name) : LumpEntry();
    playEffectAt(entry ? entry.data() : nullptr, position, 1.0f);
}

void installRandomEffectAnim() {
    playRandomEffectAnim = [](const Vec3& position, int32_t inWater) {
        playFootstepSound(&position, inWater);
    };
}
