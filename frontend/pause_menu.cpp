// The pause menu task with its tables, and the recall to the hub.
#include "frontend/pause_menu.h"

#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "save/config_file.h"
#include "frontend/option_changes.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "play/front_end_state.h"
#include "play/live_options.h"
#include "save/load_save_task.h"
#include "frontend/message_box.h"
#include "save/save_format.h"
#include "frontend/virtual_controls.h"
#include "level/level_params.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/inventory.h"
#include "player/items.h"
#include "player/hero_world.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "player/recall.h"
#include "script/game_vars.h"
#include "play/story_flags.h"
#include "script/script_threads.h"

#include <cstring>

// Nonzero while the menu is on screen. It is set only when the owner's pause press opens it, and
// cleared by returnToGame, closeFromTop, goRecall, clearPauseMenuFlags and resetPauseMenu.
uint8_t pauseMenuOpen = 0;
// The pad index that drives the menu. It is picked only while the menu is closed, and
// pauseMenuTask clamps it into 0..kPadCount-1 before it is used as an index.
int32_t pauseMenuOwner = 0;
// Selects the branch in accept and back. It always changes together with pauseMenuCurrent through
// show, so the two describe the same submenu.
int32_t pauseMenuState = kPauseTop;
MenuItem* pauseMenuCurrent = nullptr;
// Set by the "menu_exittomenu" row. While it is set, pauseMenuTask runs the yes/no question each
// frame in place of the list.
uint8_t exitConfirmPending = 0;
void (*recallEffectHook)(const Vec3& position) = nullptr;

namespace {

// Reset to 0 at the start of every menu frame. It is 1 only on frames where the exit question
// actually ran.
uint8_t exitConfirmShowing = 0;

// Pad bit that opens the menu. On the top level, without a usable mouse, it also closes the menu
// and is taken out of the accept mask.
constexpr uint32_t kPauseButton = 0x1000;
constexpr int32_t kMusicChannel = 2;
// Frames without a music volume change after which the music preview started by the slider is
// ended.
constexpr int32_t kPreviewEndFrames = 240;
constexpr int32_t kInfoFrames = 180;
// recallCountdown starts at this value. While it is nonzero, a pause press does not open the menu.
constexpr int32_t kRecallFrames = 60;
constexpr int32_t kLockFrames = 60;

// The order here is the order of the level list. Each name is also that row's key, which the level
// list copies into nextLevelName.
constexpr const char* kLevelNames[] = {
    "gauntlet", "tutor",    "town",     "tavern",   "cellar1",  "sewer1",   "sewer2",
    "crypt1",   "crypt2",   "thieves1", "thieves2", "thieves3", "bthrone",  "windwalk",
    "burneye1", "burneye2", "burneye3", "burneye4", "sigtower", "smlcave1", "smlcave2",
    "smlcave3", "smlcave4", "burnfrst", "icecave1", "icecave2", "icecave3", "snowpeak",
    "mine1",    "mine2",    "mine3",    "minecamp", "chapel",   "swamp1",   "swamp2",
    "chelimb1", "chekeep1", "chekeep2", "bog1",     "temple1",  "towerb",   "tower1",
    "tower2",   "tower3",   "tower4",   "towerh",   "towert",
};
constexpr int32_t kLevelCount = int32_t(sizeof kLevelNames / sizeof kLevelNames[0]);

// Each table has room for one row more than the entries given below. setRow walks rows until it
// finds a null key, and levelRows sets that end row explicitly.
MenuItem topRows[7];
MenuItem developerRows[4];
MenuItem optionsRows[10];
MenuItem playerRows[4];
MenuItem keyboardOrControllerRows[4];
MenuItem menuOrGameKeysRows[4];
MenuItem levelRows[kLevelCount + 1];

// Runs once during static initialisation and again from resetPauseMenu. This puts back any row
// types that setRow, openLevelList or the top-row loop changed at run time.
void buildTables() {
    fillMenuRows(topRows, {{"menu_returntogame", 0, nullptr},
                           {"menu_loadgame", 0, nullptr},
                           {"menu_recall", 0, nullptr},
                           {"menu_option", 0, nullptr},
                           {"menu_changeplayers", 0, nullptr},
                           {"menu_exittomenu", 0, nullptr}});
    fillMenuRows(developerRows, {{"menu_returntogame", 0, nullptr},
                                 {"menu_levelwarp", 0, nullptr},
                                 {"menu_invulnerability", kMenuOnOff, &heroesInvulnerable}});
    fillMenuRows(optionsRows, {{"menu_bright", kMenuSlider, &brightness},
                               {"menu_music", kMenuSlider, &musicVolume},
                               {"menu_sfx", kMenuSlider, &effectsVolume},
                               {"menu_controls", 0, nullptr},
                               {"menu_vibration", kMenuOnOff, &vibration},
                               {"menu_showdialog", kMenuOnOff, &showDialog},
                               {"menu_subtitles", kMenuOnOff, &subtitles},
                               {"menu_damagedisplay", kMenuOnOff, &damageDisplay},
                               {"menu_back", 0, nullptr}});
    fillMenuRows(playerRows, {{"menu_player1", 0, nullptr}, {"menu_player2", 0, nullptr}, {"menu_back", 0, nullptr}});
    fillMenuRows(keyboardOrControllerRows,
                 {{"menu_keyboard", 0, nullptr}, {"menu_controller", 0, nullptr}, {"menu_back", 0, nullptr}});
    fillMenuRows(menuOrGameKeysRows, {{"menu_ui", 0, nullptr}, {"menu_game", 0, nullptr}, {"menu_back", 0, nullptr}});
    for (int32_t i = 0; i < kLevelCount; ++i) levelRows[i] = MenuItem{kLevelNames[i], 0, nullptr};
    levelRows[kLevelCount] = MenuItem{nullptr, 0, nullptr};
}

// The comma expression forces buildTables to run when this file's statics are initialised.
// pauseMenuTask names the flag so that it is referenced.
const bool tablesBuilt = (buildTables(), true);

// Frames since the music volume last changed. It keeps counting every menu frame and is reset only
// by a change or by resetPauseMenu.
int32_t musicCounter = 0;
// The row picked on the player choice, 0 or 1. The key lists are configured for this player later.
int32_t chosenPlayer = 0;
// Records that the pad count changed while a configuration screen was open. When the key screen
// finishes, this sends the menu back to the player choice instead of the menu/game keys choice.
uint8_t padCountChanged = 0;

bool nameIs(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
void playFx(const char* clip) { playEffectOnObject(requireLumpEntry("fx.lmp", clip), nullptr, 1.0f); }
void clearScreenZones() {
    if (VirtualControls* controls = VirtualControls::s_pInstance) clearHotZones(controls->zones);
}
// Called on every way out of the menu, so a preview started from the music slider does not outlive
// it.
void endPreviewMusic() {
    if (getStreamStatus(kMusicChannel) & 0x40) queueStreamEnd(kMusicChannel);
}

void show(MenuItem* rows, int32_t state) {
    pauseMenuCurrent = rows;
    pauseMenuState = state;
}

// "menu_returntogame": play goes on, the heroes ignore the buttons until released.
void returnToGame() {
    // Unlike closeFromTop, this neither commits the options nor clears the pads or the exit
    // question.
    pauseMenuOpen = 0;
    setMenuPaused(0);
    frontEndBusy = 0;
    inputLockFrames = kLockFrames;
    endPreviewMusic();
}

// The pause or back button on the top level.
void closeFromTop() {
    pauseMenuOpen = 0;
    setMenuPaused(0);
    exitConfirmPending = 0;
    frontEndBusy = 0;
    padClearFrames = kPadClearOnCloseFrames;
    clearPadButtons();
    endPreviewMusic();
    // Commits the live options and writes the configuration when something changed. The returned
    // count is not used.
    countChangedOptions(pauseMenuOwner);
    clearScreenZones();
}

// Every row whose key matches is changed. Enabling always sets kMenuChoice whatever type the row
// had, so this is meant for plain choice rows.
void setRow(MenuItem* rows, const char* key, bool enabled) {
    for (MenuItem* row = rows; row->key; ++row)
        if (nameIs(row->key, key)) row->type = enabled ? kMenuChoice : kMenuDisabled;
}

bool showingKeyLists() { return pauseMenuCurrent == menuKeysList || pauseMenuCurrent == gameKeysList; }

// With a usable mouse, the two key lists are drawn with the front-end font and long texture. The
// game keys list is drawn at 452, and everything else at 240.
void draw() {
    if (mouseUsable() && showingKeyLists()) {
        drawListMenu(pauseMenuCurrent == gameKeysList ? 452 : 240, pauseMenuCurrent, 0x801B2925u, 0x802D5049u,
                     requireLumpEntry("frontend.lmp", "gamefontsmall.fnt"),
                     requireLumpEntry("frontend.lmp", "frontendmenulong.tex"));
        return;
    }
    drawListMenu(240, pauseMenuCurrent, 0x80464646u, 0x80408080u, requireLumpEntry("font.lmp", "gamefonta.fnt"),
                 requireLumpEntry("hud.lmp", "menulong.tex"));
}

// Rows are coloured by act. Levels with no act are blue, levels in the current level's act are
// plain, and all others are red. If the current level is not in the table, the selection stays on
// row 0.
void openLevelList() {
    show(levelRows, kPauseLevelList);
    menuFlash(pauseMenuOwner) = 2.0f;
    const int32_t act = findActOfLevel(currentLevelName);
    int32_t current = 0;
    for (int32_t i = 0; i < kLevelCount; ++i) {
        const int32_t a = findActOfLevel(kLevelNames[i]);
        levelRows[i].type = a < 0 ? kMenuBlueChoice : a == act ? kMenuChoice : kMenuRedChoice;
        if (nameIs(kLevelNames[i], currentLevelName)) current = i;
    }
    setListMenuSelection(levelRows, current);
}

// With forceKeyPrompts at 0, configScreenStep runs the pad configuration screen every frame while
// it is open.
void openConfigScreen(int32_t player) {
    startControllerConfig(player);
    forcePadPrompts = 1;
    forceKeyPrompts = 0;
    if (VirtualControls* c = VirtualControls::s_pInstance) c->configScreenOpen = 1;
}

void acceptTop(const char* key) {
    if (nameIs(key, "menu_returntogame")) {
        returnToGame();
    } else if (nameIs(key, "menu_loadgame")) {
        // The menu is closed before the load request, so the load starts from an unpaused game.
        returnToGame();
        requestLoad(pauseMenuOwner);
    } else if (nameIs(key, "menu_levelwarp")) {
        openLevelList();
    } else if (nameIs(key, "menu_recall")) {
        recallToTown();
    } else if (nameIs(key, "menu_exittomenu")) {
        // Only raises the question here. pauseMenuTask shows the yes/no dialog from the next frame
        // on.
        menuFlash(pauseMenuOwner) = 2.0f;
        exitConfirmPending = 1;
    } else if (nameIs(key, "menu_changeplayers")) {
        // The change of heroes starts only when no load or save is already running. Otherwise the
        // press does nothing.
        if (loadSaveState == kLoadSaveIdle) startLoadSaveOperation(kLoadSaveImport, pauseMenuOwner);
    } else if (nameIs(key, "menu_option")) {
        show(optionsRows, kPauseOptions);
        menuFlash(pauseMenuOwner) = 2.0f;
        // The controls row is disabled in the "tutor" level and enabled everywhere else.
        setRow(optionsRows, "menu_controls", !nameIs(currentLevelName, "tutor"));
    }
}

void accept(int32_t index) {
    const char* key = pauseMenuCurrent[index].key;
    switch (pauseMenuState) {
    case kPauseTop:
        acceptTop(key);
        break;
    case kPauseLevelList:
        // During a cutscene the level choice is ignored. Otherwise the level's name is copied,
        // bounded by kLevelNameBytes, and the menu stays open.
        if (!cutScenePlaying) std::snprintf(nextLevelName, kLevelNameBytes, "%s", key);
        break;
    case kPauseOptions:
        if (nameIs(key, "menu_controls")) show(playerRows, kPausePlayerChoice);
        break;
    case kPausePlayerChoice:
        // Only the two player rows act here. Any higher index is ignored.
        if (index > 1) break;
        chosenPlayer = index;
        // Player 1 is offered keyboard or controller. Player 2 goes straight to the pad
        // configuration for pad 1.
        if (index == 0) {
            show(keyboardOrControllerRows, kPauseKeyboardOrController);
            limitKeyboardChoice();
        } else {
            openConfigScreen(1);
        }
        break;
    case kPauseKeyboardOrController:
        if (index == 0)
            show(menuOrGameKeysRows, kPauseMenuOrGameKeys);
        else if (index == 1)
            openConfigScreen(0);
        break;
    case kPauseMenuOrGameKeys:
        if (index > 1) break;
        forcePadPrompts = 0;
        forceKeyPrompts = 1;
        // Drops the accept bits from pad 0, so the press that chose this row is not taken again by
        // the key list.
        padStates[0].pressed &= ~uint32_t(menuAcceptMask);
        show(index == 1 ? gameKeysList : menuKeysList, kPauseKeyLists);
        // The game keys list opens with its row 1 selected.
        if (index == 1) setListMenuSelection(gameKeysList, 1);
        keyListShowsActions = index == 1;
        startControllerConfig(chosenPlayer);
        break;
    case kPauseKeyLists:
        keyListAccept(index);
        break;
    default:
        break;
    }
}

// States with no case of their own (level list, options, key lists) commit the options and return
// to the top level.
void back() {
    clearScreenZones();
    switch (pauseMenuState) {
    case kPauseTop:
        returnToGame();
        break;
    case kPausePlayerChoice: show(optionsRows, kPauseOptions); break;
    case kPauseKeyboardOrController: show(playerRows, kPausePlayerChoice); break;
    case kPauseMenuOrGameKeys:
        show(keyboardOrControllerRows, kPauseKeyboardOrController);
        limitKeyboardChoice();
        break;
    default:
        countChangedOptions(pauseMenuOwner);
        show(topRows, kPauseTop);
        break;
    }
    // Every back press flashes the owner's menu and plays the button sound, whichever branch ran.
    menuFlash(pauseMenuOwner) = 2.0f;
    playFx("butn_strt.anm");
}

// The task's first check, the configuration screens; true when the frame ends.
bool configScreenStep() {
    if (!controllerScreenOpen) return false;
    VirtualControls* controls = VirtualControls::s_pInstance;
    // A change in the number of pads injects a back press into pad 0 and marks it, so the
    // configuration screen is left and the menu returns to the player choice.
    if (controls && controls->padCount != controls->previousPadCount) {
        padStates[0].pressed |= uint32_t(menuBackMask);
        padCountChanged = 1;
    }
    if (!forceKeyPrompts) {
        runPadConfigScreen();
        return true;
    }
    // When the key screen reports false, the menu task carries on this frame. When it reports
    // true, the menu returns to a choice screen.
    if (!runKeyConfigScreen()) return false;
    if (padCountChanged) {
        padCountChanged = 0;
        show(playerRows, kPausePlayerChoice);
    } else {
        show(menuOrGameKeysRows, kPauseMenuOrGameKeys);
    }
    return true;
}

bool heroAirborne(int32_t i) {
    // The ground-contact countdown is 0 when the hero has not touched the ground lately.
    const PlayerRecord& r = playerRecords[i];
    // Only a present, living hero with a zero countdown counts. A missing or dead hero never
    // blocks the recall.
    return r.player && r.hitPoints > 0 && r.groundTimer == 0;
}

bool isHub() {
    for (const char* hub : {"town", "tavern", "minecamp"})
        if (nameIs(currentLevelName, hub)) return true;
    // "swamp1" counts as a hub only once the game variable SLEY_MetOnce is nonzero.
    return nameIs(currentLevelName, "swamp1") && getGameVar("SLEY_MetOnce") != 0;
}

void refuse(const char* key) { setInfoText(lookupText(key), kInfoFrames); }

// One recall potion from each living hero's magic bag; false when no hero had one.
bool spendRecallPotions() {
    bool spent = false;
    // At most two heroes are looked at. A dead hero is skipped, and each living hero with a potion
    // spends one.
    for (int32_t i = 0; i < playerCount && i < 2; ++i) {
        PlayerRecord& r = playerRecords[i];
        if (!(r.hitPoints > 0)) continue;
        InventoryBag& bag = r.bags[BagMagic];
        // Only the first recall potion stack in the bag is touched. When its count reaches 0 the
        // stack is removed. For example, a hero with 3 potions is left with 2, and the function
        // returns true even if the other hero had none.
        for (int32_t e = 0; e < bag.count && e < kBagCapacity; ++e) {
            const ItemType* type = itemTypeOf(&bag.items[e]);
            if (!type || !type->name || !nameIs(type->name, "recallpotion")) continue;
            if (--bag.items[e].count <= 0) removeInventoryItem(i, e, BagMagic);
            spent = true;
            break;
        }
    }
    return spent;
}

// Closes the menu the same way returnToGame does, but without committing options. The recall
// countdown it sets also keeps the menu from reopening.
void goRecall() {
    recallCountdown = kRecallFrames;
    for (int32_t i = 0; i < playerCount && i < 2; ++i) {
        const PlayerRecord& r = playerRecords[i];
        // The effect is played at each living hero that has a player object, and only when a hook
        // is installed.
        if (r.player && r.hitPoints > 0 && recallEffectHook) recallEffectHook(r.player->position);
    }
    playFx("game_recall.anm");
    endPreviewMusic();
    setMenuPaused(0);
    inputLockFrames = kLockFrames;
    frontEndBusy = 0;
    pauseMenuOpen = 0;
}

} // namespace

void limitKeyboardChoice() {
    setRow(keyboardOrControllerRows, "menu_keyboard", !twoPlayerGame);
    if (twoPlayerGame) setListMenuSelection(keyboardOrControllerRows, 1);
}

void recallToTown() {
    // The checks run in a fixed order, and the first one that fails decides the outcome. The
    // combat lock and no-save zones come first, each with a message.
    if (combatLockFrames != 0 || inNoSaveZone()) return refuse("ErrorCannotRecall");
    for (int32_t i = 0; i < (playerCount == 2 ? 2 : 1); ++i)
        if (heroAirborne(i)) return;
    // Refused only when every present hero is dead. With two heroes, one living hero is enough.
    if (!(playerRecords[0].hitPoints > 0) && (playerCount != 2 || !(playerRecords[1].hitPoints > 0)))
        return refuse("ErrorCannotRecallDead");
    const bool hub = isHub();
    // Only the first hero's recall level is consulted for the hub case.
    if (hub && nameIs(playerRecords[0].recallLevelName, "None")) return refuse("ErrorNoRecallTarget");
    if (levelFlags & 0x1000000) return refuse("ErrorNoRecallAllowed");
    const struct {
        uint32_t bit;
        const char* variable;
    } rules[] = {{0x100000, "TORR_GotBurneyeMission"}, {0x200000, "SLEY_MetOnce"}};
    for (const auto& rule : rules) {
        if (!(levelFlags & rule.bit)) continue;
        if (hub) return goRecall();
        if (getGameVar(rule.variable) == 0) return refuse("ErrorNoSafeTarget");
    }
    // Recalling from a hub is free. Anywhere else it costs a recall potion from a living hero.
    if (hub) return goRecall();
    if (!spendRecallPotions()) return refuse("ErrorNoRecallCharges");
    goRecall();
}

void clearPauseMenuFlags() {
    pauseMenuOpen = 0;
    exitConfirmPending = 0;
    exitConfirmShowing = 0;
    // The pause the menu holds ends with it: the menu that paused the game is gone.
    setMenuPaused(0);
    frontEndBusy = 0;
}

void pauseMenuTask() {
    (void)tablesBuilt;
    // While a configuration screen is open it takes the whole frame, so the list is neither drawn
    // nor read.
    if (configScreenStep()) return;
    // A running load or save, or pending settle frames, suspend the menu entirely.
    if (loadSaveState != kLoadSaveIdle || settleFrames != 0) return;
    if (!pauseMenuOpen) {
        if (menuPaused && !pauseMenuOpen) return; // something else pauses the game
        // If both pads press pause in the same frame of a two-player game, pad 1 becomes the
        // owner.
        if (!scriptOwnsCamera && !cutScenePlaying) {
            if (twoPlayerGame && (padStates[1].pressed & kPauseButton))
                pauseMenuOwner = 1;
            else if (padStates[0].pressed & kPauseButton)
                pauseMenuOwner = 0;
        }
    }
    const int32_t owner = pauseMenuOwner >= 0 && pauseMenuOwner < kPadCount ? pauseMenuOwner : 0;
    PadState& pad = padStates[owner];
    uint32_t closeMask = uint32_t(menuBackMask);
    // On the top level without a usable mouse, pause closes the menu as back does.
    if (pauseMenuState == kPauseTop && !mouseUsable()) closeMask |= kPauseButton;

    if (!pauseMenuOpen) {
        if (recallCountdown || !(pad.pressed & kPauseButton)) return;
        clearScreenZones();
        pauseMenuOpen = 1;
        setMenuPaused(1);
        frontEndBusy = 1;
        // The developer table opens only when pad 0's held word equals the chord exactly, even
        // when pad 1 owns the menu.
        show(padStates[0].held == kDeveloperMenuChord ? developerRows : topRows, kPauseTop);
        setListMenuSelection(pauseMenuCurrent, 0);
        menuFlash(owner) = 2.0f;
        // Dropping the accept bits keeps the opening press from also choosing a row in this frame.
        pad.pressed &= ~uint32_t(menuAcceptMask);
    }
    if (pauseMenuState == kPauseTop && (pad.pressed & closeMask)) {
        closeFromTop();
        return;
    }
    exitConfirmShowing = 0;
    if (exitConfirmPending) {
        exitConfirmShowing = 1;
        // Answer 1 dismisses the question. Answer 2 also sets playEndCode to 1 and ends the
        // two-player game. Any other answer keeps the question up, and the list is skipped on
        // every frame it shows.
        const int32_t answer = runYesNoDialog(lookupText("exitToMenuMsg"), 0, -1, 0);
        if (answer == 1) exitConfirmPending = 0;
        if (answer == 2) {
            exitConfirmPending = 0;
            playEndCode = 1;
            twoPlayerGame = 0;
        }
        return;
    }

    pauseTopMenuShowing = pauseMenuState == kPauseTop;
    if (pauseMenuCurrent == topRows) {
        const bool mouseInTwoPlayer = twoPlayerGame && mouseKeyboardActive;
        // Rows 1 to 4 of the top table are load, recall, options and change of heroes. They are
        // disabled in a two-player game driven by mouse and keyboard.
        for (int32_t i = 1; i <= 4; ++i) topRows[i].type = mouseInTwoPlayer ? kMenuDisabled : kMenuChoice;
    }
    // The change of heroes is refused where saving is and in two levels of their own.
    const bool changeAllowed = !inNoSaveZone() && !nameIs(currentLevelName, "tutor") &&
                               !nameIs(currentLevelName, "towert");
    // Applied to whichever table is current. Tables without the key are left unchanged.
    if (!changeAllowed) setRow(pauseMenuCurrent, "menu_changeplayers", false);
    draw();

    // Snapshots the volumes so that slider moves made inside navigateListMenu can be detected.
    const float effectsBefore = effectsVolume, musicBefore = musicVolume;
    const int32_t index = navigateListMenu(pauseMenuCurrent, owner, false);
    // The effects slider plays its sample only on every eighth game tick, so holding the slider
    // does not retrigger it each frame.
    if (effectsVolume != effectsBefore && gameTick % 8 == 0) playFx("game_butn_tab.anm");
    if (musicVolume != musicBefore) {
        // Moving the music slider starts the shared music if the channel is not already playing
        // it. For example, 240 frames after the last change, the preview is ended.
        if (!(getStreamStatus(kMusicChannel) & kStreamMusic)) playSharedMusic("mx_main_l.vag", 65);
        musicCounter = 0;
    } else if (++musicCounter > kPreviewEndFrames) {
        endPreviewMusic();
    }
    refreshMusicVolume();

    uint32_t acceptMask = uint32_t(menuAcceptMask);
    // Removing the pause bit here keeps the press that closes the top level from also accepting a
    // row.
    if (pauseMenuState == kPauseTop && !mouseUsable()) acceptMask &= ~kPauseButton;
    // An accept needs the index to fall inside the current table's rows, as reported by
    // listMenuRowCount.
    if ((pad.pressed & acceptMask) && index >= 0 && index < listMenuRowCount(pauseMenuCurrent)) {
        playFx("butn_strt.anm");
        clearScreenZones();
        accept(index);
        return;
    }
    if (pad.pressed & uint32_t(menuBackMask)) back();
}

// Rebuilds the tables too, so disabled rows and level colours go back to their start-up state.
void resetPauseMenu() {
    buildTables();
    pauseMenuOpen = 0;
    pauseMenuOwner = 0;
    pauseMenuState = kPauseTop;
    pauseMenuCurrent = topRows;
    exitConfirmPending = exitConfirmShowing = 0;
    musicCounter = 0;
    chosenPlayer = 0;
    padCountChanged = 0;
}

// The key list state has no table here and falls through to null, like any unknown state.
MenuItem* pauseMenuTable(int32_t state, bool developer) {
    switch (state) {
    case kPauseTop: return developer ? developerRows : topRows;
    case kPauseLevelList: return levelRows;
    case kPauseOptions: return optionsRows;
    case kPausePlayerChoice: return playerRows;
    case kPauseKeyboardOrController: return keyboardOrControllerRows;
    case kPauseMenuOrGameKeys: return menuOrGameKeysRows;
    default: return nullptr;
    }
}
