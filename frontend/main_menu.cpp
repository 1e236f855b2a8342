// The main menu: its tables, the frame callback with the intro hold, the prompt line, the
// accept and back rules of the ten screens, the transition movies, the options' music preview,
// the credits roll and the starts of play.
#include "frontend/main_menu.h"
#include "port/input/input_script_seam.h"

#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/button_maps.h"
#include "save/config_file.h"
#include "frontend/option_changes.h"
#include "frontend/controller_config.h"
#include "frontend/death_menu.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "save/level_states.h"
#include "play/live_options.h"
#include "save/load_save_task.h"
#include "save/save_list.h"
#include "frontend/virtual_controls.h"
#include "movies/movie_player.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/new_game.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "port/events/event_listeners.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// back() first steps this to screen - 1 and then lets its switch set it, so the order of the
// screen constants matters.
int32_t frontEndScreen = kScreenMain;
// The table drawn and navigated each frame; enterMenu switches it together with frontEndScreen.
MenuItem* frontEndMenu = nullptr;
// Which player, 0 or 1, picks a class; actingPad and back() also ignore pads below it.
int32_t classPickPlayer = 0;
// Class ids chosen per player, reset to 0 and 2 by resetMainMenu.
uint8_t chosenClasses[2] = {0, 2};
// The difficulty row index taken on accept; 3 is the extreme row of the long table.
int32_t chosenDifficulty = 1;
// Pad of the first player's class pick in a two-player game, -1 when none; while it is set, pad
// 0's words are cleared every frame.
int32_t firstPickPad = -1;
// Set once the "END" credits line has come into view, which starts the countdown.
uint8_t creditsEndSeen = 0;
// Nonzero while the main menu holds black at its start; see mainMenuFrame.
int32_t menuIntroHold = 0;
// Optional; resetForPlay calls it when it is set.
void (*newGameResetHook)() = nullptr;

namespace {

// The credits roll.
float creditsScrollY = 448.0f;
// 1 means not ending; it is set to 660 at "END", and the roll finishes once it drops below 1.
int32_t creditsEndCountdown = 1;
// The black hold's frames and channel 2's play mark.
int32_t menuIntroFrames = 0;
// Channel 2's stream position when the menu started; the hold ends once the music gets past it.
int32_t menuIntroMark = 0;

// Upper bound on the intro hold in frames, whether the music has moved or not.
constexpr int32_t kIntroHoldFrames = 120;
constexpr int32_t kMusicChannel = 2;
// After this many calls with no change to the music volume, the preview stream is ended.
constexpr int32_t kPreviewEndFrames = 120;
constexpr int32_t kCreditsEndFrames = 660;
constexpr float kCreditsStartY = 448.0f;
// Colours of normal rows, the selected row and the prompt line, with 0x80 as full intensity.
constexpr uint32_t kRowColour = 0x801B2925u;
constexpr uint32_t kSelectedColour = 0x802D5049u;
constexpr uint32_t kPromptColour = 0x64464646u;
constexpr int32_t kTextUnits = 256;
constexpr const char* kFrontEndLump = "frontend.lmp";
constexpr const char* kMenuMusic = "mx_main_l.vag";
constexpr const char* kCreditsMusic = "mx_endcredits_l.vag";
constexpr const char* kNewGameLevel = "cuttown";

// Class rows 0, 1, 2 give these classes; the class icons stand at these points.
constexpr uint8_t kClassOfRow[3] = {0, 2, 1};
// Indexed by the class row, not by the class id; drawClassIcons maps ids back through kClassOfRow.
constexpr int16_t kClassIconPoints[3][2] = {{136, 10}, {272, 105}, {506, 48}};

// The tables; the end row (key null) keeps the selection.
MenuItem mainRows[6];
// Each table holds one row more than buildTables gives it, for the end row that keeps the
// selection.
MenuItem playersRows[5];
MenuItem playersLongRows[6];
MenuItem difficultyRows[5];
MenuItem difficultyLongRows[6];
MenuItem classRows[5];
MenuItem optionsRows[9];
MenuItem controlsPlayersRows[4];
MenuItem keyboardOrControllerRows[4];
MenuItem menuOrGameKeysRows[4];
MenuItem creditsRows[1];

// Runs at static initialisation through tablesBuilt and again in resetMainMenu; each run sets
// every selection back to 0 and restores the two-player and class rows to choices.
void buildTables() {
    fillMenuRows(mainRows, {{"menu_startnewgame", 0, nullptr},
                            {"menu_loadsavedgame", 0, nullptr},
                            {"menu_options", 0, nullptr},
                            {"menu_credits", 0, nullptr},
                            {"menu_quittodesktop", 0, nullptr}});
    fillMenuRows(playersRows, {{"menu_oneplayer", 0, nullptr},
                               {"menu_twoplayer", 0, nullptr},
                               {"menu_tutorial", 0, nullptr},
                               {"menu_back", 0, nullptr}});
    fillMenuRows(playersLongRows, {{"menu_oneplayer", 0, nullptr},
                                   {"menu_twoplayer", 0, nullptr},
                                   {"menu_tutorial", 0, nullptr},
                                   {"menu_gauntlet", 0, nullptr},
                                   {"menu_back", 0, nullptr}});
    fillMenuRows(difficultyRows, {{"menu_easy", 0, nullptr},
                                  {"menu_normal", 0, nullptr},
                                  {"menu_hard", 0, nullptr},
                                  {"menu_back", 0, nullptr}});
    fillMenuRows(difficultyLongRows, {{"menu_easy", 0, nullptr},
                                      {"menu_normal", 0, nullptr},
                                      {"menu_hard", 0, nullptr},
                                      {"menu_extreme", 0, nullptr},
                                      {"menu_back", 0, nullptr}});
    fillMenuRows(classRows, {{"menu_archer", 0, nullptr},
                             {"menu_fighter", 0, nullptr},
                             {"menu_sorceress", 0, nullptr},
                             {"menu_back", 0, nullptr}});
    // The slider rows point at float volumes and the on/off rows at int32 flags, as drawListMenu
    // and stepValue read them.
    fillMenuRows(optionsRows, {{"menu_music", kMenuSlider, &musicVolume},
                               {"menu_sfx", kMenuSlider, &effectsVolume},
                               {"menu_controls", 0, nullptr},
                               {"menu_vibration", kMenuOnOff, &vibration},
                               {"menu_showdialog", kMenuOnOff, &showDialog},
                               {"menu_subtitles", kMenuOnOff, &subtitles},
                               {"menu_damagedisplay", kMenuOnOff, &damageDisplay},
                               {"menu_back", 0, nullptr}});
    fillMenuRows(controlsPlayersRows, {{"menu_playerone", 0, nullptr},
                                       {"menu_playertwo", 0, nullptr},
                                       {"menu_back", 0, nullptr}});
    fillMenuRows(keyboardOrControllerRows, {{"menu_keyboard", 0, nullptr},
                                            {"menu_controller", 0, nullptr},
                                            {"menu_back", 0, nullptr}});
    fillMenuRows(menuOrGameKeysRows, {{"menu_ui", 0, nullptr},
                                      {"menu_game", 0, nullptr},
                                      {"menu_back", 0, nullptr}});
    // The credits table holds only its end row, so its list is empty and navigateListMenu returns
    // 0 at once.
    creditsRows[0] = MenuItem{nullptr, 0, nullptr};
}

// Builds the tables before main; startMenuMusic names it so that the definition is kept.
const bool tablesBuilt = (buildTables(), true);

// Front-end state that lives only in this file.
int32_t musicCounter = 0;
// Set when a menu was entered with a left press; the next frame selects the row under the mouse.
uint8_t enteredByClick = 0;
// Silences the browse sound of the first navigation in a new menu, where afterInput has already
// played the tab effect.
uint8_t silentNavigation = 0;
int32_t controlsPlayer = 0; // the player chosen on the controls players menu
// The accept placed the new menu's selection itself (the difficulty menu opens on "normal").
uint8_t selectionPlaced = 0;
// Once set, the KRUX_START_LEVEL shortcut is not read again until resetMainMenu.
bool startLevelTaken = false;

bool gameCompleted() { return (configRecord.progressFlags & kProgressGameCompleted) != 0; }
bool gauntletCompleted() { return (configRecord.progressFlags & kProgressGauntletCompleted) != 0; }
// The long players table adds the gauntlet row after the game is completed; the long difficulty
// table adds extreme after the gauntlet.
MenuItem* playersMenu() { return gameCompleted() ? playersLongRows : playersRows; }
MenuItem* difficultyMenu() { return gauntletCompleted() ? difficultyLongRows : difficultyRows; }

void playFx(const char* clip) { playEffectOnObject(requireLumpEntry("fx.lmp", clip), nullptr, 1.0f); }

void clearScreenZones() {
    if (VirtualControls* controls = VirtualControls::s_pInstance) clearHotZones(controls->zones);
}

bool saveTaskIdle() { return loadSaveState == kLoadSaveIdle; }

// Leaves the selection alone; afterInput places it when the screen has changed.
void enterMenu(MenuItem* rows, int32_t screen) {
    frontEndMenu = rows;
    frontEndScreen = screen;
}

// The current movie plays once at the screen's width; the next one loops after it.
void transition(const char* movie, const char* next, const char* nextFile) {
    // Plays the transition movie now and queues the next one to loop at the screen's width.
    playMenuMovie(0, movie);
    nextMovie = MovieDesc{};
    nextMovie.lumpName = "mainmenu.lmp";
    nextMovie.entryName = next;
    nextMovie.fileName = nextFile;
    nextMovie.loop = 1;
    nextMovie.fillWidth = 1;
}
void transitionDown() { transition("transdown.xmv", "water.xmv", "water.smg"); }
void transitionOut() { transition("transout.xmv", "empty.xmv", "empty.smg"); }
void transitionIn() { transition("transin.xmv", "trio.xmv", "trio.smg"); }
void transitionPick() { transition("transpick1.xmv", "trio.xmv", "trio.smg"); }
void transitionUp() { transition("transup.xmv", "empty.xmv", "empty.smg"); }

// Sets the type of every row whose key matches, not only the first.
void setRowType(MenuItem* rows, const char* key, int32_t type) {
    for (MenuItem* row = rows; row->key; ++row)
        if (std::strcmp(row->key, key) == 0) row->type = type;
}

void enableClassRows() {
    // Undoes the disable that the first player's pick put on a class row.
    for (int32_t i = 0; i < 3; ++i) classRows[i].type = kMenuChoice;
}

void clearPadWords(int32_t pad) {
    // pad is used as an index without a check; callers pass 0..kPadCount-1.
    padStates[pad].held = padStates[pad].pressed = padStates[pad].repeat = 0;
}

// The common steps of every start of play from the menu.
void leaveFrontEnd() {
    // Shared by the tutorial, the gauntlet and new games.
    configuringPlayer = 0;
    blackOutScreen();
    blackFrames = 8;
    frontEndActive = 0;
    inventoryOpen = 0;
    endCreditsShowing = 0;
}

void resetForPlay(int32_t class0, int32_t class1) {
    setMenuPaused(0);
    if (newGameResetHook) newGameResetHook();
    resetPlayersForNewGame(class0, class1, -1);
    playSeconds = 0;
    clearCurrentSaveEntry();
    // Level states are cleared unless they are being kept for something other than a running
    // continue, so a continue always starts from cleared states.
    if (!(keepLevelStates && loadSaveState != kLoadSaveContinue)) clearLevelStates();
    currentAct = 0;
}

// Declared here because its definition follows startMenuMusic, below.
void startNewGameIn(const char* level);

void announceNewGame() {
    reportMilestone("new game: players %d, difficulty %d, classes %d %d, level %s",
                 playerCount, difficulty, chosenClasses[0], chosenClasses[1], nextLevelName);
}

// Always one player at difficulty 1; the gauntlet gives player one class 3, and the accepting pad
// is swapped into slot 0.
void startTutorialOrGauntlet(int32_t pad, bool gauntlet) {
    leaveFrontEnd();
    playerCount = 1;
    difficulty = 1;
    if (gauntlet)
        resetForPlay(3, chosenClasses[1]);
    else
        resetForPlay(chosenClasses[0], chosenClasses[1]);
    swapPadStates(pad, 0);
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", gauntlet ? "gauntlet" : "tutor");
    if (!gauntlet) clearScreenZones();
    reportMilestone("new game: players 1, difficulty 1, classes %d %d, level %s",
                 gauntlet ? 3 : chosenClasses[0], chosenClasses[1], nextLevelName);
}

const uint8_t* frontEndEntry(const char* name) { return requireLumpEntry(kFrontEndLump, name); }

// The frame's prompt: the one line at the bottom.
void drawPromptLine() {
    // No prompt while the pad configuration screen is open, a mouse is usable or a load or save is
    // running.
    if (controllerScreenOpen || mouseUsable() || !saveTaskIdle()) return;
    if (playEndCode == kPlayEndGameFinished) return;
    char16_t text[kTextUnits], shown[kTextUnits];
    const char16_t accept = char16_t(menuAcceptGlyph), back = char16_t(menuBackGlyph);
    // Main shows only accept, credits only back, options accept with exit, and every other screen
    // accept with back; the glyphs are placed into the table text.
    if (frontEndScreen == kScreenMain)
        formatText(text, kTextUnits, lookupText("Accept"), {accept});
    else if (frontEndScreen == kScreenCredits)
        formatText(text, kTextUnits, lookupText("Back"), {back});
    else
        formatText(text, kTextUnits,
                   lookupText(frontEndScreen == kScreenOptions ? "XSelectExit" : "XSelectBack"),
                   {accept, back});
    expandKeyPrompts(text, shown, kTextUnits);
    const uint8_t* font = frontEndEntry("gamefontsmall.fnt");
    queueTextBegin(font, 7, 1, kPromptColour);
    selectTextFont(font);
    drawCentredText16(320, 432, shown, kTextUnits, 0);
    queueTextEnd();
}

void drawTitle() {
    if (const uint8_t* title = frontEndEntry("title.tex")) queueSprite(title, 87, 27, 5, 1, 0x80808080u);
}

// The frame's list, with the row texture, font and centre of the screen shown.
void drawMenu() {
    // Defaults, overridden by the screen: the German class screen and the key lists use the long
    // bar, the key lists use the small font, and the game key list sits right of centre at 452.
    const char* texture = "frontendmenu.tex";
    const char* font = "bigfont.fnt";
    int32_t centre = 334;
    const bool keyLists = frontEndScreen == kScreenKeyLists && forceKeyPrompts;
    if (frontEndScreen == kScreenClass && currentLanguage == kLanguageGerman) {
        texture = "frontendmenulong.tex";
    } else if (keyLists) {
        texture = "frontendmenulong.tex";
        font = "gamefontsmall.fnt";
        centre = frontEndMenu == gameKeysList ? 452 : 240;
    } else if (frontEndScreen == kScreenOptions || frontEndScreen == kScreenControlsPlayers ||
               frontEndScreen == kScreenKeyboardOrController ||
               frontEndScreen == kScreenMenuOrGameKeys) {
        centre = 240;
    }
    drawListMenu(centre, frontEndMenu, kRowColour, kSelectedColour, frontEndEntry(font),
                 frontEndEntry(texture));
}

// After the navigation: the options' sounds and the music preview with its end.
void optionsFeedback(float effectsBefore, float musicBefore) {
    if (frontEndScreen == kScreenOptions) {
        // While the effects slider moves, a tab sound plays every fourth frame as a sample of the
        // level.
        if (effectsVolume != effectsBefore && frameCounter % 4 == 0) playFx("game_butn_tab.anm");
        if (musicVolume != musicBefore) {
            // The preview starts only when no music plays and the volume is at least 0.05; any
            // change of volume restarts the 120-call count.
            if (!(getStreamStatus(kMusicChannel) & kStreamMusic) && musicVolume >= 0.05f) {
                setMusicChannelFactor();
                playMouthClip(kMusicChannel, kMenuMusic, 97);
            }
            musicCounter = 0;
        }
        if (getStreamStatus(kMusicChannel) & kStreamMusic) refreshMusicVolume();
    }
    // Counts on every screen, so the preview ends 120 calls after the last change if the stream
    // status has bit 0x40 set.
    if (++musicCounter > kPreviewEndFrames && (getStreamStatus(kMusicChannel) & 0x40))
        queueStreamEnd(kMusicChannel);
}

// Truncates, then clamps to 0..255 for one colour byte.
uint32_t colourByte(float value) {
    const int32_t v = int32_t(value);
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The credits roll, one frame; true when it ended after a finished game (the frame ends).
bool creditsRoll() {
    endCreditsShowing = 1;
    // The three tweak values fill bytes 0, 1 and 2, with alpha 0x80.
    const uint32_t colour = colourByte(tweak::frontend_tr) | colourByte(tweak::frontend_tg) << 8 |
                            colourByte(tweak::frontend_tb) << 16 | 0x80000000u;
    const uint8_t* font = frontEndEntry("gamefontsmall.fnt");
    queueTextBegin(font, 7, 1, colour);
    selectTextFont(font);
    for (int32_t i = 0; i < kCreditsLineCount; ++i) {
        // Lines lie 19 units apart and rise by 0.5 per frame; only those between -100 and 600 are
        // handled.
        const float y = 19.0f * float(i) + creditsScrollY;
        if (!(y > -100.0f && y < 600.0f)) continue;
        const CreditsLine& line = CreditsTable[i];
        // The "END" line is never drawn; its first appearance starts the 660-step countdown.
        if (std::strcmp(line.text, "END") == 0) {
            if (!creditsEndSeen) {
                creditsEndCountdown = kCreditsEndFrames;
                creditsEndSeen = 1;
            }
            continue;
        }
        int32_t alpha = 128;
        // Full alpha 128 in the middle band, fading toward both edges: y 400 gives 460 - 400 = 60,
        // and y 64 gives 64.
        if (y > 332.0f) alpha = int32_t(480.0f - (y + 20.0f));
        else if (y < 128.0f) alpha = int32_t(y);
        alpha = alpha < 0 ? 0 : alpha > 128 ? 128 : alpha;
        // Headings get a brighter colour; the alpha goes into the top byte.
        const uint32_t rgb = line.heading ? (0x40u | 0x40u << 8 | 0x56u << 16) : (0x28u | 0x28u << 8 | 0x34u << 16);
        char16_t wide[kTextUnits];
        formatTextNarrow(wide, kTextUnits, "%s", {line.text});
        drawCentredText16(320, int32_t(y), wide, kTextUnits, rgb | uint32_t(alpha) << 24);
    }
    queueTextEnd();
    // When the countdown ends, the roll is reset for next time and the credits music stops. After
    // a finished game playEndCode is cleared and the frame ends without the up transition.
    if (creditsEndCountdown < 1) {
        enterMenu(mainRows, kScreenMain);
        creditsScrollY = kCreditsStartY;
        creditsEndCountdown = 1;
        creditsEndSeen = 0;
        queueStreamEnd(kMusicChannel);
        if (playEndCode == kPlayEndGameFinished) {
            playEndCode = 0;
            return true;
        }
        transitionUp();
        return false;
    }
    creditsScrollY -= 0.5f;
    // Counts down only on ticks whose bit 1 is clear, that is half of all tick values.
    if (creditsEndSeen && (gameTick & 2) == 0) --creditsEndCountdown;
    return false;
}

// The class screen's icons.
void drawClassIcons(int32_t h) {
    // Only on the class screen, and only for a selection on one of the three class rows.
    if (frontEndScreen != kScreenClass || h < 0 || h > 2) return;
    const uint8_t* one = frontEndEntry("icon1p.tex");
    const uint8_t* two = frontEndEntry("icon2p.tex");
    if (classPickPlayer == 1) {
        int32_t first = 0;
        for (int32_t r = 0; r < 3; ++r)
            if (kClassOfRow[r] == chosenClasses[0]) first = r;
        if (one) queueSprite(one, kClassIconPoints[first][0], kClassIconPoints[first][1], 5, 1, 0x80808080u);
        if (two) queueSprite(two, kClassIconPoints[h][0], kClassIconPoints[h][1], 5, 1, 0x80808080u);
    } else if (one) {
        queueSprite(one, kClassIconPoints[h][0], kClassIconPoints[h][1], 5, 1, 0x80808080u);
    }
}

// The players screen: two players need two pads.
void playerCountRows() {
    if (frontEndScreen != kScreenPlayers) return;
    int32_t present = 0;
    for (const PadState& pad : padStates)
        if (pad.presence != 0) ++present;
    // Two players need at least two present pads; otherwise both players tables disable the
    // two-player row, and a selection on row 1 moves to row 0.
    const int32_t type = present <= 1 ? kMenuDisabled : kMenuChoice;
    setRowType(playersRows, "menu_twoplayer", type);
    setRowType(playersLongRows, "menu_twoplayer", type);
    if (type == kMenuDisabled && listMenuSelection(frontEndMenu) == 1) setListMenuSelection(frontEndMenu, 0);
}

int32_t actingPad(uint32_t mask) {
    // On the class screen only the picking player's pad counts; elsewhere the highest pad from
    // classPickPlayer up that pressed the mask wins.
    if (frontEndScreen == kScreenClass)
        return (padStates[classPickPlayer].pressed & mask) ? classPickPlayer : -1;
    for (int32_t p = kPadCount - 1; p >= classPickPlayer; --p)
        if (padStates[p].pressed & mask) return p;
    return -1;
}

void enterDifficulty() {
    enterMenu(difficultyMenu(), kScreenDifficulty);
    // Opens on row 1; selectionPlaced keeps afterInput from resetting it to 0.
    setListMenuSelection(frontEndMenu, 1);
    selectionPlaced = 1;
}

// Accept on the main screen; true when the frame ends.
void acceptMain(int32_t h, int32_t p) {
    // Cases follow the order of mainRows: new game, load, options, credits, quit.
    switch (h) {
    case 0:
        startFreeSpaceCheck();
        enterMenu(playersMenu(), kScreenPlayers);
        break;
    case 1:
        playFx("game_butn_tab.anm");
        requestLoad(p);
        clearScreenZones();
        break;
    case 2:
        enterMenu(optionsRows, kScreenOptions);
        transitionDown();
        break;
    case 3:
        creditsScrollY = kCreditsStartY;
        enterMenu(creditsRows, kScreenCredits);
        transitionDown();
        playSharedMusic(kCreditsMusic, 3);
        break;
    case 4:
        fireEventListeners(kEventListenerQuit);
        break;
    default:
        break;
    }
}

void startContinue(int32_t p) {
    // Prepares the load-save task for a continue for pad p; once loadSaveState is no longer idle,
    // mainMenuFrame runs the task each frame.
    requestingPlayer = p;
    clearScreenZones();
    pushMenuPause();
    freeSpaceChecked = 0;
    browserDone = 0;
    keepLevelStates = 0;
    continueInfoConfirmed = 0;
    operationInFrontEnd = frontEndActive;
    loadSaveState = kLoadSaveContinue;
    loadSaveStep = 0;
}

// Accept on the class screen: true when play starts.
bool acceptClass(int32_t h, int32_t p) {
    // Only the three class rows pick; back is handled by back().
    if (h < 0 || h > 2) return false;
    chosenClasses[classPickPlayer] = kClassOfRow[h];
    // One player starts at once with the picking pad in slot 0; in two-player games the first pick
    // disables its row and hands the screen to player two, whose pick starts the game with their
    // pad in slot 1.
    if (playerCount != 2) {
        swapPadStates(p, 0);
        startNewGame();
        return true;
    }
    transitionPick();
    configuringPlayer = 1;
    if (classPickPlayer == 1) {
        swapPadStates(p, 1);
        startNewGame();
        return true;
    }
    firstPickPad = p;
    swapPadStates(p, 0);
    classPickPlayer = 1;
    classRows[h].type = kMenuDisabled;
    // The picked row 0 is disabled, so the selection moves to row 1.
    if (h == 0) setListMenuSelection(classRows, 1);
    return false;
}

// The accept of every screen: 2 when play starts, 1 when a defaults row acted, else 0.
int32_t accept(int32_t h) {
    // Nothing happens unless some pad that may act pressed accept this frame.
    const int32_t p = actingPad(uint32_t(menuAcceptMask));
    if (p < 0) return 0;
    // h is -1 while a key is awaited; only the credits screen may still act on accept then.
    if (h < 0 && frontEndScreen != kScreenCredits) return 0;
    // An out-of-range h gives an empty key, which matches no case by name.
    const char* key = h >= 0 && h < listMenuRowCount(frontEndMenu) ? frontEndMenu[h].key : "";
    switch (frontEndScreen) {
    case kScreenMain:
        acceptMain(h, p);
        break;
    case kScreenPlayers:
        if (std::strcmp(key, "menu_oneplayer") == 0) {
            playerCount = 1;
            enterDifficulty();
        } else if (std::strcmp(key, "menu_twoplayer") == 0) {
            playerCount = 2;
            // Marks the two-player row in the players table, so that back returns to it.
            setListMenuSelection(frontEndMenu, 1);
            enterDifficulty();
        } else if (std::strcmp(key, "menu_tutorial") == 0) {
            startTutorialOrGauntlet(p, false);
            return 2;
        } else if (std::strcmp(key, "menu_gauntlet") == 0) {
            startTutorialOrGauntlet(p, true);
            return 2;
        }
        break;
    case kScreenDifficulty:
        // Rows 0..2 choose a difficulty; row 3 acts only in the long table, where it is extreme
        // and starts a continue.
        enableClassRows();
        if (h <= 2) {
            chosenDifficulty = h;
            enterMenu(classRows, kScreenClass);
            transitionIn();
        } else if (h == 3 && frontEndMenu == difficultyLongRows) {
            chosenDifficulty = 3;
            startContinue(p);
        }
        break;
    case kScreenClass:
        if (acceptClass(h, p)) return 2;
        break;
    case kScreenOptions:
        if (std::strcmp(key, "menu_controls") == 0) enterMenu(controlsPlayersRows, kScreenControlsPlayers);
        break;
    case kScreenControlsPlayers:
        // Only the two player rows act. The accept bit is cleared from pad 0 so that the next
        // screen does not take the same press.
        if (h > 1) break;
        controlsPlayer = h;
        padStates[0].pressed &= ~uint32_t(menuAcceptMask);
        if (h == 1) {
            forcePadPrompts = 1;
            forceKeyPrompts = 0;
            startControllerConfig(1);
            if (VirtualControls* c = VirtualControls::s_pInstance) c->configScreenOpen = 1;
        } else {
            enterMenu(keyboardOrControllerRows, kScreenKeyboardOrController);
        }
        break;
    case kScreenKeyboardOrController:
        if (h == 0) {
            enterMenu(menuOrGameKeysRows, kScreenMenuOrGameKeys);
            padStates[0].pressed &= ~uint32_t(menuAcceptMask);
            keyListShowsActions = 0;
        } else if (h == 1) {
            forcePadPrompts = 1;
            forceKeyPrompts = 0;
            startControllerConfig(0);
            if (VirtualControls* c = VirtualControls::s_pInstance) c->configScreenOpen = 1;
        }
        break;
    case kScreenMenuOrGameKeys:
        if (h > 1) break;
        forcePadPrompts = 0;
        forceKeyPrompts = 1;
        padStates[0].pressed &= ~uint32_t(menuAcceptMask);
        // The game key list shows the keys of action i; the menu key list uses the offset actions.
        keyListShowsActions = h == 1;
        enterMenu(h == 1 ? gameKeysList : menuKeysList, kScreenKeyLists);
        startControllerConfig(controlsPlayer);
        break;
    case kScreenKeyLists:
        // A true result from keyListAccept becomes 1, which tells afterInput that a defaults row
        // acted.
        return keyListAccept(h) ? 1 : 0;
    default:
        break;
    }
    return 0;
}

// The back of every screen.
void back() {
    // While a key is awaited, pad 0's back press is dropped so that it cannot leave the screen.
    if (awaitingKey) padStates[0].pressed &= ~uint32_t(menuBackMask);
    int32_t pad = -1;
    const int32_t first = frontEndScreen == kScreenClass ? classPickPlayer : 0;
    // The highest pad that pressed back is taken; on the class screen pads below the picking
    // player are ignored.
    for (int32_t p = kPadCount - 1; p >= first && pad < 0; --p)
        if (padStates[p].pressed & uint32_t(menuBackMask)) pad = p;
    if (pad < 0 || frontEndScreen == kScreenMain) return;
    const int32_t screen = frontEndScreen;
    frontEndScreen = screen - 1;
    controllerScreenOpen = 0;
    forcePadPrompts = 0;
    forceKeyPrompts = 0;
    switch (screen) {
    case kScreenClass:
        enableClassRows();
        firstPickPad = -1;
        // Player two's back stays on the class screen and returns the pick to player one; the
        // screen does not change, so afterInput keeps the selection.
        if (classPickPlayer == 1) {
            frontEndScreen = kScreenClass;
            classPickPlayer = 0;
        } else {
            transitionOut();
            enterMenu(difficultyMenu(), kScreenDifficulty);
        }
        break;
    case kScreenOptions:
        // Only leaving the options screen counts the changed options, for the pad that pressed
        // back.
        countChangedOptions(pad);
        transitionUp();
        enterMenu(mainRows, kScreenMain);
        break;
    case kScreenCredits:
        queueStreamEnd(kMusicChannel);
        creditsScrollY = kCreditsStartY;
        creditsEndCountdown = 1;
        creditsEndSeen = 0;
        transitionUp();
        enterMenu(mainRows, kScreenMain);
        break;
    case kScreenControlsPlayers: enterMenu(optionsRows, kScreenOptions); break;
    case kScreenDifficulty: enterMenu(playersMenu(), kScreenPlayers); break;
    case kScreenKeyboardOrController: enterMenu(controlsPlayersRows, kScreenControlsPlayers); break;
    case kScreenMenuOrGameKeys: enterMenu(keyboardOrControllerRows, kScreenKeyboardOrController); break;
    case kScreenKeyLists: enterMenu(menuOrGameKeysRows, kScreenMenuOrGameKeys); break;
    case kScreenPlayers: enterMenu(mainRows, kScreenMain); break;
    default: break;
    }
}

// After accept and back: the configuration screens beside the lists, and the entry into a
// new menu.
void afterInput(int32_t screenBefore, bool defaultsActed) {
    VirtualControls* controls = VirtualControls::s_pInstance;
    // A change in the pad count on the key screens returns to the controls players menu.
    if ((frontEndScreen == kScreenMenuOrGameKeys || frontEndScreen == kScreenKeyLists) && controls &&
        controls->padCount != controls->previousPadCount) {
        controllerScreenOpen = 0;
        forcePadPrompts = 0;
        forceKeyPrompts = 0;
        enterMenu(controlsPlayersRows, kScreenControlsPlayers);
    } else if (forceKeyPrompts && controllerScreenOpen && !defaultsActed) {
        runKeyConfigScreen();
    }
    // Everything below runs only when the screen changed this frame: zones are cleared, the
    // selection goes to 0 (1 on the game key list) unless accept placed it, the tab effect plays
    // and the next navigation is silent.
    if (frontEndScreen == screenBefore) return;
    clearScreenZones();
    enteredByClick = mouseLeftPressed() ? 1 : 0;
    if (!selectionPlaced) setListMenuSelection(frontEndMenu, frontEndMenu == gameKeysList ? 1 : 0);
    selectionPlaced = 0;
    playFx("game_butn_tab.anm");
    silentNavigation = 1;
}

const char* startLevelName() {
    // Only a set, non-empty KRUX_START_LEVEL counts, and only before the shortcut has been taken.
    const char* level = startLevelTaken ? nullptr : std::getenv("KRUX_START_LEVEL");
    return level && level[0] ? level : nullptr;
}

// The one-time start-level shortcut: a one-player normal archer game on the level named.
bool startLevelShortcut() {
    const char* level = startLevelName();
    // Marked as taken even without a level, so the environment is read only once per reset.
    startLevelTaken = true;
    if (!level) return false;
    playerCount = 1;
    chosenDifficulty = 1;
    chosenClasses[0] = 0;
    startNewGameIn(level);
    return true;
}

} // namespace

// longForm picks the long players or difficulty table and the game key list.
MenuItem* mainMenuTable(int32_t screen, bool longForm) {
    switch (screen) {
    case kScreenMain: return mainRows;
    case kScreenPlayers: return longForm ? playersLongRows : playersRows;
    case kScreenDifficulty: return longForm ? difficultyLongRows : difficultyRows;
    case kScreenClass: return classRows;
    case kScreenOptions: return optionsRows;
    case kScreenCredits: return creditsRows;
    case kScreenControlsPlayers: return controlsPlayersRows;
    case kScreenKeyboardOrController: return keyboardOrControllerRows;
    case kScreenMenuOrGameKeys: return menuOrGameKeysRows;
    case kScreenKeyLists: return longForm ? gameKeysList : menuKeysList;
    default: return nullptr;
    }
}

void startMenuMusic() {
    (void)tablesBuilt;
    playerCount = 1;
    setMenuPaused(1);
    cutSceneUiActive = 1;
    inventoryOpen = 1; // the HUD stays hidden
    frontEndActive = 1;
    controllerScreenOpen = 0;
    classPickPlayer = 0;
    firstPickPad = -1;
    enterMenu(mainRows, kScreenMain);
    setListMenuSelection(mainRows, 0);
    // The start-level shortcut leaves at the first frame: no menu sound reaches the level.
    const bool leavingAtOnce = startLevelName() != nullptr;
    // After a finished game the menu opens on the credits roll, and both music clips are queued on
    // channel 2 when the music is loud enough.
    if (playEndCode == kPlayEndGameFinished && !leavingAtOnce) {
        creditsScrollY = kCreditsStartY;
        enterMenu(creditsRows, kScreenCredits);
        if (musicVolume >= 0.05f) {
            setMusicChannelFactor();
            playMouthClip(kMusicChannel, kCreditsMusic, 35);
            playMouthClip(kMusicChannel, kMenuMusic, 34);
        }
    } else if (musicVolume >= 0.05f && !leavingAtOnce) {
        setMusicChannelFactor();
        playMouthClip(kMusicChannel, kMenuMusic, 34);
    }
    if (!leavingAtOnce) queueStreamClip(0, "mainmenu.va1", 3, 0, -1);
    // The intro hold waits for channel 2 to move past this position.
    menuIntroMark = getStreamPosition(kMusicChannel);
    menuIntroHold = 1;
    menuIntroFrames = 0;
    for (const char* lump : {"fx.lmp", kFrontEndLump, "mainmenu.lmp"}) requireLump(lump);
}

namespace {
void startNewGameIn(const char* level) {
    leaveFrontEnd();
    difficulty = chosenDifficulty;
    resetForPlay(chosenClasses[0], chosenClasses[1]);
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", level);
    announceNewGame();
}
} // namespace

void startNewGame() { startNewGameIn(kNewGameLevel); }

// Returns 2 when play starts and 0 otherwise. Order each frame: shortcut, intro hold, load-save
// task, prompt, pad config, draw, navigate, options feedback, credits, icons, accept, back,
// afterInput.
int32_t mainMenuFrame() {
    if (startLevelShortcut()) return 2;
    awaitingKeyAtFrameStart = awaitingKey;
    VirtualControls* controls = VirtualControls::s_pInstance;
    if (!controllerScreenOpen && controls) controls->configScreenOpen = 0;

    if (menuIntroHold) {
        blackFrames = 2;
        const int32_t before = menuIntroFrames++;
        // Each call keeps the screen black and clears every pad until the music moves or before
        // exceeds 120, so at the latest the hold ends on the 122nd call.
        if (before > kIntroHoldFrames || getStreamPosition(kMusicChannel) > menuIntroMark)
            menuIntroHold = 0;
        else
            for (int32_t p = 0; p < kPadCount; ++p) clearPadWords(p);
    }
    if (firstPickPad >= 0) clearPadWords(0);

    // A free-space check ends the frame early; otherwise pad 0's presses are cleared so that the
    // task's input does not also act on the menu.
    if (loadSaveState != kLoadSaveIdle) {
        loadSaveTask();
        if (loadSaveState == kLoadSaveFreeSpace) return 0;
        padStates[0].pressed = 0;
    }
    drawPromptLine();
    if (controllerScreenOpen && !forceKeyPrompts) {
        runPadConfigScreen();
        return 0;
    }
    // While a load or save runs only the title shows; keeping level states means a continue is
    // under way, so play starts.
    if (!saveTaskIdle()) {
        if (frontEndScreen == kScreenMain) drawTitle();
        if (keepLevelStates) {
            leaveFrontEnd();
            return 2;
        }
        return 0;
    }

    if (frontEndScreen == kScreenClass)
        for (int32_t p = classPickPlayer; p < kPadCount; ++p) {
            // On the class screen the left and right repeat bits also set bits of the up and down
            // masks, so sideways presses move through the class rows.
            if (padStates[p].repeat & 0x40) padStates[p].repeat |= 0x100;
            if (padStates[p].repeat & 0x80) padStates[p].repeat |= 0x200;
        }
    drawMenu();
    if (enteredByClick) {
        const int32_t zone = controls ? findHotZoneUnderMouse(controls->zones) : -1;
        // The zones come from drawMenu just above; no zone, or a two-player game, selects row 0.
        setListMenuSelection(frontEndMenu, twoPlayerGame || zone < 0 ? 0 : zone);
        enteredByClick = 0;
    }
    const float effectsBefore = effectsVolume, musicBefore = musicVolume;
    // While a key is awaited there is no navigation and h is -1.
    const int32_t h = awaitingKeyAtFrameStart || awaitingKey
                          ? -1
                          : navigateListMenu(frontEndMenu, -1, silentNavigation != 0);
    silentNavigation = 0;
    endCreditsShowing = 0;
    optionsFeedback(effectsBefore, musicBefore);

    if (playEndCode == kPlayEndGameFinished) {
        endCreditsShowing = 1;
        const int32_t w = virtualScreenWidth();
        // Black across the whole virtual width, centred on the 640-wide screen.
        queueFilledRect((640 - w) / 2, 0, (w - 640) / 2 + 640, 480, 7, 0x80000000u);
    }
    if (frontEndScreen <= kScreenDifficulty) drawTitle();
    if (frontEndScreen == kScreenCredits && creditsRoll()) return 0;
    if (playEndCode == kPlayEndGameFinished) return 0;

    drawClassIcons(h);
    playerCountRows();
    const int32_t screenBefore = frontEndScreen;
    selectionPlaced = 0;
    // Accept comes before back, and play starting returns before back and afterInput run.
    const int32_t accepted = accept(h);
    if (accepted == 2) return 2;
    back();
    afterInput(screenBefore, accepted == 1);
    return 0;
}

void resetMainMenu() {
    // Rebuilding the tables also resets every selection and row type along with the state below.
    buildTables();
    frontEndScreen = kScreenMain;
    frontEndMenu = mainRows;
    classPickPlayer = 0;
    chosenClasses[0] = 0;
    chosenClasses[1] = 2;
    chosenDifficulty = 1;
    firstPickPad = -1;
    creditsScrollY = kCreditsStartY;
    creditsEndCountdown = 1;
    creditsEndSeen = 0;
    menuIntroHold = menuIntroFrames = menuIntroMark = 0;
    musicCounter = 0;
    enteredByClick = silentNavigation = 0;
    controlsPlayer = 0;
    startLevelTaken = false;
}
