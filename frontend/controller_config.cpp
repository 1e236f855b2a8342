// The keyboard and controller configuration screens: opening, the key-binding lists' accept,
// one frame of each screen, the "config.lmp" block of play and the closing frames in play.
#include "frontend/controller_config.h"

#include "audio/sound_effects.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/button_maps.h"
#include "save/config_file.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "port/input/input_devices.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/tex_image.h"

#include <cstring>

int32_t controllerScreenOpen = 0;
int32_t configuringPlayer = 0;
int32_t bindingRow = 0;
int32_t targetRow = 0;
// Progress, from 0 to 1, of the highlight's move from bindingRow to targetRow; runPadConfigScreen
// advances it by 0.25 per frame.
float rowSlide = 0.0f;
// Set while a screen waits for the button or key to bind to bindingRow.
int32_t awaitingKey = 0;
// runKeyConfigScreen takes a key only when this and awaitingKey are both nonzero; this file only
// clears it.
int32_t awaitingKeyAtFrameStart = 0;
// Set to 1 on opening in play, and cleared on the last closing frame or when a load is abandoned.
uint8_t worldDrawSuspended = 0;
// When set, supplies the config lump block instead of heapAlloc.
ConfigBlockAllocator configBlockAllocator = nullptr;

// Each row holds a glyph, a button mask, a label point x and y on the pad picture, and whether
// that point exists. The last two rows have no point.
const PadButtonGlyph PadButtonGlyphTable[kPadButtonGlyphCount] = {
    {0x7B, 2, 338, 185, 1},    {0x7C, 4, 338, 110, 1},   {0x7D, 1, 338, 155, 1},
    {0x7E, 8, 338, 214, 1},    {0x7F, 64, -38, 204, 1},  {0x80, 128, -38, 232, 1},
    {0x81, 256, -38, 166, 1},  {0x82, 512, -38, 258, 1}, {0x83, 2048, 53, 37, 1},
    {0x84, 1024, -15, 72, 1},  {0x85, 32, 248, 37, 1},   {0x86, 16, 315, 72, 1},
    {0x89, 32768, 0, 0, 0},    {0x8A, 16384, 0, 0, 0},
};

// Six binding rows, then defaults and back. keyListAccept depends on this order: rows 0..5 bind
// and row 6 restores defaults.
MenuItem menuKeysList[] = {
    {"c_up", kMenuTwoColumn, nullptr},     {"c_down", kMenuTwoColumn, nullptr},
    {"c_left", kMenuTwoColumn, nullptr},   {"c_right", kMenuTwoColumn, nullptr},
    {"c_accept", kMenuTwoColumn, nullptr}, {"c_back", kMenuTwoColumn, nullptr},
    {"menu_defaults", kMenuBottomLeft, nullptr}, {"menu_back", kMenuBottomRight, nullptr},
    {nullptr, 0, nullptr},
};

// Twenty binding rows; row 20 is defaults, matching kGameKeyCount.
MenuItem gameKeysList[] = {
    {"c_attack", kMenuTwoColumnDisabled, nullptr}, {"c_jump", kMenuTwoColumn, nullptr},
    {"c_block", kMenuTwoColumn, nullptr},          {"c_health", kMenuTwoColumn, nullptr},
    {"c_mana", kMenuTwoColumn, nullptr},           {"c_automap", kMenuTwoColumn, nullptr},
    {"c_magic2", kMenuKeyWithMouse, nullptr},      {"c_action", kMenuTwoColumn, nullptr},
    {"c_spellUp", kMenuTwoColumn, nullptr},        {"c_spellDown", kMenuTwoColumn, nullptr},
    {"c_weapon1", kMenuTwoColumn, nullptr},        {"c_weapon2", kMenuTwoColumn, nullptr},
    {"c_inventory", kMenuTwoColumn, nullptr},      {"c_pause", kMenuTwoColumn, nullptr},
    {"c_moveForward", kMenuTwoColumn, nullptr},    {"c_moveBack", kMenuTwoColumn, nullptr},
    {"c_moveLeft", kMenuTwoColumn, nullptr},       {"c_moveRight", kMenuTwoColumn, nullptr},
    {"c_camLeft", kMenuTwoColumn, nullptr},        {"c_camRight", kMenuTwoColumn, nullptr},
    {"menu_defaults", kMenuBottomLeft, nullptr},   {"menu_back", kMenuBottomRight, nullptr},
    {nullptr, 0, nullptr},
};

namespace {

constexpr int32_t kRows = kPadMapEntries;
constexpr int32_t kSectorBytes = 2048;
// Index in keyBindings of the first menu key: menu row i binds action 20 + i.
constexpr int32_t kMenuKeyAction = 20;
constexpr int32_t kMenuKeyCount = 6;
constexpr int32_t kGameKeyCount = 20;
constexpr int32_t kLeftMouseKey = 128, kRightMouseKey = 129;
// Bits tested in a pad's repeat word to move the highlight up or down one row.
constexpr uint32_t kUpBits = 0x100100, kDownBits = 0x200200;
constexpr uint32_t kDimText = 0x64464646u;
constexpr int32_t kTextUnits = 256;

// Nonzero while the in-play closing frames run; closingCounter counts those frames.
int32_t closing = 0;
int32_t closingCounter = 0;
// The block holding config.lmp in play. readRequested, readDone and fixedUp track its loading
// across frames.
uint8_t* configLumpBlock = nullptr;
int32_t configLumpSize = 0;
int32_t readRequested = 0;
// Passed by address to readDiscAsync.
uint8_t readDone = 0;
int32_t fixedUp = 0;

bool inFrontEnd() { return frontEndActive != 0; }

void playFx(const char* clip) { playEffectOnObject(requireLumpEntry("fx.lmp", clip), nullptr, 1.0f); }

// Each channel is truncated and clamped to 0..255, halved for dimmed text, and packed with
// frontend_tsr in the low byte and the top bit set. For example, 300, 100, 50 at full strength
// gives 0x803264FF.
uint32_t colourT(bool half) {
    auto c = [half](float v) {
        int32_t i = int32_t(v);
        i = i < 0 ? 0 : i > 255 ? 255 : i;
        return uint32_t(half ? i / 2 : i);
    };
    return c(tweak::frontend_tsr) | c(tweak::frontend_tsg) << 8 | c(tweak::frontend_tsb) << 16 | 0x80000000u;
}

const uint8_t* font() {
    return requireLumpEntry(inFrontEnd() ? "frontend.lmp" : "font.lmp", "gamefontsmall.fnt");
}

// A picture of the screens: "frontend.lmp" on the main menu, the block's lump in play.
const uint8_t* picture(const char* name) {
    if (inFrontEnd()) return requireLumpEntry("frontend.lmp", name);
    // In play this returns nothing until the block is read and fixed up, so pictures are skipped
    // while loading.
    if (!configLumpBlock || !fixedUp) return nullptr;
    const LumpEntry entry = findLumpEntry(configLumpBlock, name);
    return entry ? entry.data() : nullptr;
}

void freeBlock() {
    if (!configLumpBlock) return;
    // Contents are released only after a fix-up. Clearing readRequested makes the next load
    // request the read again.
    if (fixedUp) releaseLumpContents(configLumpBlock);
    heapFree(configLumpBlock);
    configLumpBlock = nullptr;
    fixedUp = 0;
    readRequested = 0;
}

// Both screens' closing frames in play: true while closing (nothing else happens).
bool closingStep() {
    if (!closing) return false;
    // Counting from leave's reset, the counter reaches 3 on the fourth call. That call tears down
    // and still returns true, so the fifth call is the first to find closing cleared.
    if (closingCounter == 3) {
        freeBlock();
        worldDrawSuspended = 0;
        controllerScreenOpen = 0;
        forcePadPrompts = 0;
        forceKeyPrompts = 0;
        closing = 0;
    }
    ++closingCounter;
    return true;
}

// On the main menu the screen closes at once. In play, the closing frames start and 10 settle
// frames are counted from the current frame.
void leave(bool keyboardScreen) {
    configuringPlayer = 0;
    if (inFrontEnd()) {
        controllerScreenOpen = 0;
        forcePadPrompts = 0;
        forceKeyPrompts = 0;
        return;
    }
    closing = 1;
    closingCounter = 0;
    settleFrames = 10;
    settleStartFrame = frameCounter;
    cutSceneUiActive = 0;
    // Only the keyboard screen clears the virtual controls' hot zones.
    if (keyboardScreen)
        if (VirtualControls* controls = VirtualControls::s_pInstance) clearHotZones(controls->zones);
}

// A failed block in play leaves the screen as back does, with the world drawn again.
void abandonForMemory() {
    // forceKeyPrompts picks the keyboard-screen path of leave. The closing that leave starts is
    // then cancelled, so the screen shuts at once with no closing frames.
    leave(forceKeyPrompts != 0);
    closing = 0;
    worldDrawSuspended = 0;
    controllerScreenOpen = 0;
    forcePadPrompts = 0;
    forceKeyPrompts = 0;
}

void title(int32_t x, int32_t y, int32_t bucket) {
    char16_t text[kTextUnits], shown[kTextUnits];
    // The player number shown is configuringPlayer + 1.
    formatText(text, kTextUnits, lookupText("PlayerConfiguration"), {configuringPlayer + 1});
    expandKeyPrompts(text, shown, kTextUnits);
    const uint8_t* f = font();
    queueTextBegin(f, bucket, 1, colourT(false));
    selectTextFont(f);
    drawCentredText16(x, y, shown, kTextUnits, 0);
    queueTextEnd();
}

// Bit key % 8 of byte key / 8; for example, key 130 is bit 2 of byte 16.
bool keyBit(const uint8_t* keys, int32_t key) { return (keys[key / 8] & (1u << (key % 8))) != 0; }

// The first key (0..134, not the left or right mouse button) that went down this frame.
int32_t newlyPressedKey() {
    InputDevices* devices = InputDevices::s_pInstance;
    if (!devices) return -1;
    const PadSlot& slot = devices->slots.data()[0];
    // The lowest code wins when several keys go down in the same frame.
    for (int32_t k = 0; k < kKeyCodeCount; ++k) {
        if (k == kLeftMouseKey || k == kRightMouseKey) continue;
        // The key is down now and was up in the previous frame.
        if (keyBit(slot.keys, k) && !keyBit(slot.previousKeys, k)) return k;
    }
    return -1;
}

void glyphText(int32_t x, int32_t y, char16_t glyph, uint32_t colour) {
    char16_t text[2] = {glyph, 0};
    drawCentredText16(x, y, text, 2, colour);
}

// The pads that drive the controller screen: every pad on the main menu, the player's in play.
bool drivesPad(int32_t pad) { return inFrontEnd() || pad == configuringPlayer; }

} // namespace

// Index of the first row with exactly this mask, or -1.
int32_t padButtonGlyphIndex(int32_t mask) {
    for (int32_t i = 0; i < kPadButtonGlyphCount; ++i)
        if (PadButtonGlyphTable[i].mask == mask) return i;
    return -1;
}

// Resets the row state and opens the screen. In play it also marks the cutscene UI active,
// suspends world drawing and drops any earlier block, so loading starts again from the file.
void startControllerConfig(int32_t player) {
    configuringPlayer = player;
    rowSlide = 0.0f;
    bindingRow = targetRow = 0;
    awaitingKey = 0;
    controllerScreenOpen = 1;
    closing = 0;
    if (inFrontEnd()) return;
    cutSceneUiActive = 1;
    freeBlock();
    readRequested = 0;
    readDone = 0;
    fixedUp = 0;
    closingCounter = 0;
    worldDrawSuspended = 1;
}

// Called each frame in play, and each call advances one stage: allocate, request the read, then
// fix up once the read is done. It returns true only once the block is fixed up, and every call
// asks for 10 black frames.
bool loadConfigLump() {
    blackFrames = 10;
    if (!configLumpBlock) {
        // The block is the file's size rounded up to whole sectors, as the read fills it.
        if (!WINEMU::isHandle(openDiscFile("config.lmp")) || currentDiscSize <= 0) {
            // With no file or an empty file, the screen closes without loading.
            abandonForMemory();
            return false;
        }
        // Example: 5000 bytes gives (5000 + 2047) / 2048 = 3 sectors, which is 6144 bytes.
        const int64_t rounded = (int64_t(currentDiscSize) + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
        // A size that does not fit in int32 cannot be stored in configLumpSize.
        if (rounded > 0x7FFFFFFF) {
            abandonForMemory();
            return false;
        }
        configLumpSize = int32_t(rounded);
        configLumpBlock = static_cast<uint8_t*>(configBlockAllocator ? configBlockAllocator(configLumpSize)
                                                                     : heapAlloc(configLumpSize, ""));
        if (!configLumpBlock) abandonForMemory();
        // Returns false even after a successful allocation; the read is requested on the next
        // call.
        return false;
    }
    if (!readRequested) {
        readRequested = 1;
        // A nonzero result means the request failed; the read sets readDone through the address
        // passed here.
        if (readDiscAsync("config.lmp", configLumpBlock, &readDone, 0, 0) != 0) {
            freeBlock();
            abandonForMemory();
        }
        return false;
    }
    // Fix-up runs once. Later calls reach the last line and keep returning true.
    if (readDone && !fixedUp) {
        // A failed fix-up drops the block and closes the screen.
        if (fixUpLump(configLumpBlock, configLumpSize) < 0) {
            freeBlock();
            abandonForMemory();
            return false;
        }
        fixedUp = 1;
        return true;
    }
    return fixedUp != 0;
}

// Accept on a key list row. A binding row starts waiting for a key unless one is already awaited.
// The row after the bindings restores defaults and returns true. Every other row returns false,
// including back. keyListShowsActions selects the game list's 20 rows; otherwise the menu list's 6
// rows are used.
bool keyListAccept(int32_t row) {
    if (keyListShowsActions) {
        if (row < kGameKeyCount && row >= 0 && !awaitingKey) {
            playFx("game_butn_tab.anm");
            bindingRow = row;
            awaitingKey = 1;
            keyBindingsChanged = 1;
        } else if (row == kGameKeyCount) {
            playFx("butn_strt.anm");
            setDefaultOptions(configuringPlayer);
            keyBindingsChanged = 1;
            return true;
        }
        return false;
    }
    if (row >= 0 && row < kMenuKeyCount && !awaitingKey) {
        playFx("game_butn_tab.anm");
        bindingRow = row;
        awaitingKey = 1;
        keyBindingsChanged = 1;
    } else if (row == kMenuKeyCount) {
        playFx("butn_strt.anm");
        // Menu-key defaults, written to keyBindings 20..25 in row order.
        const int32_t defaults[kMenuKeyCount] = {126, 125, 123, 124, 36, 53};
        for (int32_t i = 0; i < kMenuKeyCount; ++i) configRecord.keyBindings[kMenuKeyAction + i] = defaults[i];
        keyBindingsChanged = 1;
        return true;
    }
    return false;
}

// One frame of the keyboard screen: closing frames first, then the title, then (in play) waiting
// for the block, then the picture and, while a key is awaited, the prompt and the capture. Returns
// true only on the frame that back leaves the screen.
bool runKeyConfigScreen() {
    if (closingStep()) return false;
    title(320, 10, 6);
    // In play, nothing past the title is drawn until the block is ready.
    if (!inFrontEnd() && !loadConfigLump()) return false;
    if (const uint8_t* pad = picture("dualshock2.tex"))
        queueSprite(pad, 320 - texWidth(pad) / 2, 0, 6, 1, 0x80808080u);
    if (awaitingKey && awaitingKeyAtFrameStart) {
        // Game rows map straight to actions; menu row i is action 20 + i.
        const int32_t action = keyListShowsActions ? bindingRow : bindingRow + kMenuKeyAction;
        const uint8_t* f = font();
        queueTextBegin(f, 7, 1, kDimText);
        selectTextFont(f);
        queueWideText(130, 410, lookupText("newConfigButton"), kTextUnits);
        queueTextColour(colourT(false));
        if (action >= 0 && action < kActionCount) queueWideText(380, 410, lookupText(ActionNameTable[action]), kTextUnits);
        queueTextEnd();
        const int32_t k = newlyPressedKey();
        // Keys at or above kKeyBindingCount for the action index, and the -1 of no new key, bind
        // nothing.
        if (k >= 0 && action >= 0 && action < kKeyBindingCount) {
            const int32_t first = keyListShowsActions ? 0 : kMenuKeyAction;
            const int32_t count = keyListShowsActions ? kGameKeyCount : kMenuKeyCount;
            const int32_t old = configRecord.keyBindings[action];
            // Swap within the list: any action that already has key k takes the old key. For
            // example, if action 3 has 40 and action 5 has 50, binding 50 to action 3 gives action
            // 5 key 40 and action 3 key 50.
            for (int32_t i = first; i < first + count; ++i)
                if (configRecord.keyBindings[i] == k) configRecord.keyBindings[i] = old;
            configRecord.keyBindings[action] = k;
            playFx("game_butn_tab.anm");
            awaitingKey = 0;
            // If back went down in the same frame as the captured key, back is consumed here, so
            // this frame does not also leave the screen.
            if (padStates[0].pressed & uint32_t(menuBackMask)) {
                padStates[0].pressed &= ~uint32_t(menuBackMask);
                return false;
            }
        }
    }
    // Back on pad 0 leaves the keyboard screen.
    if (padStates[0].pressed & uint32_t(menuBackMask)) {
        leave(true);
        return true;
    }
    return false;
}

// One frame of the controller screen: navigation or binding input, then the title, rows, glyphs,
// labels, highlight and pictures.
void runPadConfigScreen() {
    if (closingStep()) return;
    if (!inFrontEnd() && !loadConfigLump()) return;
    // Only player 1 uses the second map; any other value uses the first.
    int32_t* map = configRecord.padButtonMaps[configuringPlayer == 1 ? 1 : 0];
    // Clamps the row into 0..kRows-1 before it indexes the map.
    const int32_t row = bindingRow < 0 ? 0 : bindingRow > kRows - 1 ? kRows - 1 : bindingRow;
    bindingRow = row;
    bool slideStarted = false;
    const uint8_t* f = font();
    if (!awaitingKey) {
        // A finished slide lands on the target row and ends.
        if (rowSlide >= 1.0f) {
            bindingRow = targetRow;
            rowSlide = 0.0f;
        } else {
            // New row input is read only while no slide is under way, so each move finishes before
            // the next begins.
            if (rowSlide == 0.0f)
                for (int32_t p = 0; p < kPadCount; ++p) {
                    if (!drivesPad(p)) continue;
                    const uint32_t r = padStates[p].repeat;
                    // A later pad overwrites an earlier pad's target, and down checked after up
                    // wins when both bits are set.
                    if ((r & kUpBits) && bindingRow > 0) targetRow = bindingRow - 1;
                    if ((r & kDownBits) && bindingRow < kRows - 1) targetRow = bindingRow + 1;
                }
            if (bindingRow != targetRow) {
                // True only on the slide's first frame; the move sound plays at the end of that
                // frame.
                slideStarted = rowSlide == 0.0f;
                // Four frames of 0.25 reach 1, and the next frame lands on the target.
                rowSlide = rowSlide + 0.25f > 1.0f ? 1.0f : rowSlide + 0.25f;
            }
        }
        for (int32_t p = 0; p < kPadCount; ++p) {
            if (!drivesPad(p)) continue;
            if (padStates[p].pressed & uint32_t(menuAcceptMask)) {
                playFx("game_butn_tab.anm");
                awaitingKey = 1;
            }
            // Bit 0x1 restores the configuring player's defaults.
            if (padStates[p].pressed & 0x1) {
                playFx("butn_strt.anm");
                setDefaultOptions(configuringPlayer);
            }
        }
        // Back is checked on every pad, not only the pads that drive the screen.
        for (int32_t p = 0; p < kPadCount; ++p)
            if (padStates[p].pressed & uint32_t(menuBackMask)) {
                playFx("butn_strt.anm");
                leave(false);
                return;
            }
        char16_t text[kTextUnits], shown[kTextUnits];
        formatText(text, kTextUnits, lookupText("XSelectDefaultsExit"),
                   {char16_t(menuAcceptGlyph), char16_t(0x7D), char16_t(menuBackGlyph)});
        expandKeyPrompts(text, shown, kTextUnits);
        queueTextBegin(f, 7, 1, kDimText);
        selectTextFont(f);
        drawCentredText16(320, 448, shown, kTextUnits, 0);
        queueTextEnd();
    } else {
        queueTextBegin(f, 7, 1, kDimText);
        selectTextFont(f);
        queueWideText(130, 420, lookupText("newConfigButton"), kTextUnits);
        queueTextColour(colourT(false));
        queueWideText(370, 420, lookupText(ActionNameTable[bindingRow]), kTextUnits);
        queueTextEnd();
        // The outer loop stops once a pad has bound something. Within one pad every pressed table
        // button is bound in turn, so the last one in table order ends up on the row. The row that
        // held that mask gets the old one.
        for (int32_t p = 0; p < kPadCount && awaitingKey; ++p) {
            if (!drivesPad(p)) continue;
            for (const PadButtonGlyph& b : PadButtonGlyphTable) {
                if (!(padStates[p].pressed & uint32_t(b.mask))) continue;
                const int32_t old = map[bindingRow];
                for (int32_t k = 0; k < kRows; ++k)
                    if (map[k] == b.mask) map[k] = old;
                map[bindingRow] = b.mask;
                playFx("butn_strt.anm");
                awaitingKey = 0;
            }
        }
    }
    title(516, 44, 6);

    // Rows, their glyphs on the list and on the picture.
    const bool english = currentLanguage == kLanguageEnglish;
    queueTextBegin(f, 6, 1, 0x8A505050u);
    selectTextFont(f);
    int32_t unlabelled = 0;
    for (int32_t i = 0; i < kRows; ++i) {
        // Row i is drawn at y = 24 i + 100; for example, row 3 is at 172.
        const int32_t y = 24 * i + 100;
        const int32_t b = padButtonGlyphIndex(map[i]);
        const bool labelled = b >= 0 && PadButtonGlyphTable[b].hasLabel;
        // While waiting, only the row being bound is bright, and only if its button has a label
        // point.
        const uint32_t colour = !awaitingKey || (i == bindingRow && labelled) ? 0x8A505050u : 0x8A282828u;
        // A mask in no row of the glyph table has no glyph to draw.
        if (b >= 0) glyphText(english ? 430 : 416, y, PadButtonGlyphTable[b].glyph, colour);
        if (labelled) {
            glyphText(PadButtonGlyphTable[b].x, PadButtonGlyphTable[b].y, PadButtonGlyphTable[b].glyph, colour);
        } else {
            // A mask in no row of the glyph table counts as a button without a point. The t-th button that no row holds keeps its glyph at its own label point.
            int32_t t = 0;
            for (const PadButtonGlyph& g : PadButtonGlyphTable) {
                bool held = false;
                for (int32_t k = 0; k < kRows; ++k) held = held || map[k] == g.mask;
                if (held || !g.hasLabel) continue;
                if (t++ == unlabelled) {
                    glyphText(g.x, g.y, g.glyph, colour);
                    break;
                }
            }
            // Counting unlabelled rows makes the next one take the next free button with a label
            // point.
            ++unlabelled;
        }
        // While waiting, every row except the one being bound uses the halved colour.
        queueTextColour(awaitingKey && i != bindingRow ? colourT(true) : colourT(false));
        queueWideText(english ? 450 : 431, y, lookupText(ActionNameTable[i]), kTextUnits);
    }
    queueTextColour(0x607F7F7Fu);
    const struct {
        const char* key;
        int32_t x, y;
    } labels[] = {{"cstatic_move", 130, 350}, {"cstatic_inventory", 130, 28},
                  {"cstatic_camera", 172, 370}, {"cstatic_pause", 172, 8}};
    for (const auto& l : labels) drawCentredText16(l.x, l.y, lookupText(l.key), kTextUnits, 0x607F7F7Fu);
    queueTextEnd();

    const float s = rowSlide;
    const float y0 = float(24 * bindingRow + 100), y1 = float(24 * targetRow + 100);
    // The smoothstep 3s² − 2s³ eases the highlight between rows. At s = 0.5, moving from row 2 to
    // row 3 gives 148 + 0.5 × 24 = 160, plus 14 = 174.
    const int32_t c = int32_t((3.0f * s * s - 2.0f * s * s * s) * (y1 - y0) + y0) + 14;
    // The box spans 12 pixels above and below the eased centre.
    queueFilledRect(397, c - 12, 621, c + 12, 6, 0x40366876u);
    if (const uint8_t* o = picture("overlay.tex")) queueSprite(o, 383, 83, 7, 1, 0x80808080u);
    if (const uint8_t* o = picture("overlay2.tex")) queueSprite(o, 383, 358, 7, 1, 0x80808080u);
    if (const uint8_t* pad = picture("dualshock2B.tex"))
        queueSprite(pad, int32_t(320.0f - float(texWidth(pad)) * 0.5f), 0, 6, 1, 0x80808080u);
    if (slideStarted) playFx("butn_strt.anm");
}

// Closes both screens at once with no closing frames, releases any block and clears the binding
// state.
void resetControllerConfig() {
    freeBlock();
    controllerScreenOpen = 0;
    configuringPlayer = 0;
    bindingRow = targetRow = 0;
    rowSlide = 0.0f;
    awaitingKey = awaitingKeyAtFrameStart = 0;
    worldDrawSuspended = 0;
    closing = 0;
    closingCounter = 0;
    readDone = 0;
}
