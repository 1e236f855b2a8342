/*
 * Draws and navigates menu tables whose rows run up to an end row with a null key, where the end
 * row's type field keeps the selected index. drawListMenu places every row through listMenuRowBar
 * and queues its text, the slider rectangles and the row sprites into bucket 7. It also rebuilds
 * the virtual controls' screen and menu hot zones in row order. navigateListMenu runs after
 * drawing in the same frame and reads the pad words, the mouse and those zones to move the
 * selection, skip disabled rows and step values. rowText builds each row's wide text from the text
 * table, the action key names and the on/off words.
 */
#include "frontend/list_menu.h"

#include "audio/sound_effects.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "play/play_state.h"
#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "frontend/button_maps.h"
#include "input/pad_state.h"
#include "port/input/input_script_seam.h"
#include "render/draw_list.h"
#include "render/tex_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Nonzero makes key-binding row i show the key of action i; zero shows the key of kActionMenuUp +
// i (see rowText).
int32_t keyListShowsActions = 0;

namespace {

// Every text, rectangle and sprite of the menu is queued into this one bucket.
constexpr int32_t kBucket = 7;
// Size of the wide text buffers in units, terminator included, so append keeps at most 255 units.
constexpr int32_t kTextUnits = 256;
// Each mask holds two bits, so either bit set in the pad word moves or steps the menu.
constexpr uint32_t kUpBits = 0x100100, kDownBits = 0x200200;
constexpr uint32_t kLeftBits = 0x400040, kRightBits = 0x800080;
// A held left or right moves a slider by 1/120 per call, so going from 0 to 1 takes 120 frames.
constexpr float kSliderStep = 1.0f / 120.0f;
// Width of the slider's fill at value 1.0 and of its menu hot zone; it matches the background
// rectangle c-18..c+98.
constexpr int32_t kSliderBarWidth = 116;

// These types are laid out two to a line by listMenuRowBar.
bool twoColumn(int32_t type) {
    return type == kMenuTwoColumn || type == kMenuTwoColumnDisabled || type == kMenuKeyWithMouse;
}
// Disabled rows are skipped by navigation and drawn at 0.75 of the colour with a dimmer bar.
bool disabled(int32_t type) { return type == kMenuDisabled || type == kMenuTwoColumnDisabled; }

// Appends an 8-bit text (bytes widened), cut at the buffer's end.
void append(char16_t* out, int32_t& n, const char* text) {
    // The uint8_t cast keeps bytes above 0x7F from turning negative, so they become units
    // 0x80..0xFF; a null text adds nothing, and the terminator is written even when nothing fits.
    for (const char* p = text; p && *p && n < kTextUnits - 1; ++p) out[n++] = char16_t(uint8_t(*p));
    out[n] = 0;
}
void append(char16_t* out, int32_t& n, const char16_t* text) {
    for (const char16_t* p = text; p && *p && n < kTextUnits - 1; ++p) out[n++] = *p;
    out[n] = 0;
}

// Matches the substring anywhere in the key, not only as a prefix.
bool isTextKey(const char* key) { return std::strstr(key, "menu_") || std::strstr(key, "c_"); }

// "on" and "off" are texts of the table when it has them.
const char16_t* onOffText(bool on) {
    static const char16_t kOn[] = u"on", kOff[] = u"off";
    // A missing table entry falls back to the built-in "on" or "off" words.
    const char16_t* text = findText(on ? "on" : "off");
    return text ? text : (on ? kOn : kOff);
}

// The row's text as shown, key prompts not yet expanded.
void rowText(const MenuItem& row, int32_t index, char16_t* out) {
    int32_t n = 0;
    out[0] = 0;
    if (isTextKey(row.key))
        append(out, n, lookupText(row.key));
    else
        append(out, n, row.key);
    // Any key containing "c_" is a key-binding row; the action comes from the row index, for
    // example row 2 with keyListShowsActions 0 shows the key of kActionMenuUp + 2.
    if (std::strstr(row.key, "c_")) {
        const int32_t action = keyListShowsActions ? index : kActionMenuUp + index;
        append(out, n, ": ");
        append(out, n, actionKeyName(action));
        if (row.type == kMenuKeyWithMouse) append(out, n, " + Left Mouse");
    }
    if (row.type == kMenuOnOff) {
        // The value is read as int32; a null value shows as off.
        const bool on = row.value && *static_cast<const int32_t*>(row.value) != 0;
        append(out, n, ":");
        append(out, n, onOffText(on));
    }
}

// The uint16 angle wraps every 64 frames at 1024 units per frame, so the selected bar's brightness
// repeats every 64 frames.
float pulse() { return cosAngle16(Angle16(uint16_t((frameCounter - 16) * 1024))); }

// The clamped level goes into all three colour bytes with alpha 0x80, and the result is then
// scaled by the flash factor.
uint32_t greyColour(int32_t level, float flash) {
    const uint32_t l = uint32_t(std::clamp(level, 0, 255));
    return flashColour(0x80000000u | l << 16 | l << 8 | l, flash);
}

// Scales the three low bytes and truncates and clamps each to 0..255, keeping the top byte; for
// example 0x80404040 at 0.75 gives 0x80303030.
uint32_t scaleRgb(uint32_t colour, float factor) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float c = float((colour >> shift) & 0xFF) * factor;
        out |= uint32_t(std::clamp(int32_t(c), 0, 255)) << shift;
    }
    return out;
}

void playBrowse() {
    playEffectOnObject(requireLumpEntry("fx.lmp", "game_butn_browse.anm"), nullptr, 1.0f);
}

// A test seam: with KRUX_MENU_REPORT set, each change of a list menu's selection is printed
// with the number of menu frames (navigations) so far; the frame counter is no clock here,
// as the movie loop behind the main menu advances it twice a frame.
int32_t menuFrames = 0;
// Prints nothing unless KRUX_MENU_REPORT is set (see menuReportWanted).
void reportSelection(const MenuItem& row, int32_t index) {
    if (menuReportWanted()) reportMilestone("menu row %d \"%s\" at menu frame %d", index, row.key, menuFrames);
}

// A pad index in 0..kPadCount-1 reads that pad alone; any other value, such as -1, ORs the words
// of every pad. held picks the held word; otherwise the repeat word is used as this frame's
// presses.
uint32_t padWord(int32_t pad, bool held) {
    if (pad >= 0 && pad < kPadCount) return held ? padStates[pad].held : padStates[pad].repeat;
    uint32_t word = 0;
    for (const PadState& p : padStates) word |= held ? p.held : p.repeat;
    return word;
}

// A null value or a type without steps changes nothing and plays no sound. On/off flips whatever
// the direction. Sliders are moved in navigateListMenu, not here.
void stepValue(MenuItem& row, int32_t direction) {
    if (!row.value) return;
    switch (row.type) {
    case kMenuIntStepper: *static_cast<int32_t*>(row.value) += direction; break;
    case kMenuRealStepper: *static_cast<float*>(row.value) += 0.1f * float(direction); break;
    case kMenuOnOff: {
        int32_t& v = *static_cast<int32_t*>(row.value);
        v = v == 0 ? 1 : 0;
        break;
    }
    default: return;
    }
    playBrowse();
}

} // namespace

// Exported wrapper so that callers scale colours exactly as the menu does.
uint32_t flashColour(uint32_t colour, float flash) { return scaleRgb(colour, flash); }

// Counts the rows before the end row, so the result is also the end row's index; a null table
// gives 0.
int32_t listMenuRowCount(const MenuItem* rows) {
    int32_t n = 0;
    while (rows && rows[n].key) ++n;
    return n;
}

// Reads the end row's stored index as it stands, without clamping; a null table gives 0.
int32_t listMenuSelection(const MenuItem* rows) {
    return rows ? rows[listMenuRowCount(rows)].type : 0;
}

// Clamps to 0..n-1; an empty table stores 0, since min(index, -1) is raised back to 0.
void setListMenuSelection(MenuItem* rows, int32_t index) {
    if (!rows) return;
    const int32_t n = listMenuRowCount(rows);
    rows[n].type = std::max(0, std::min(index, n - 1));
}

// The block of rows is centred on centreY: half = (n * 37 + 6) / 2, so with 5 rows half is 95, and
// row 0 of a single column at centreY 334 lands at y = 334 - 95 - 7 = 232 with its text at 236.
// Bottom rows sit at fixed points whatever n is. Two-column rows pair up by i / 2: even rows end
// at x 310, odd rows start at 330.
MenuRowBar listMenuRowBar(const MenuItem* rows, int32_t i, int32_t centreY, int32_t w, int32_t h) {
    const int32_t n = listMenuRowCount(rows);
    const int32_t half = (n * kMenuRowSpacing + 6) / 2;
    const int32_t type = rows[i].type;
    if (type == kMenuBottomLeft) return {310 - w, 470 - h, 478 - h};
    if (type == kMenuBottomRight) return {330, 470 - h, 478 - h};
    if (twoColumn(type)) {
        const int32_t y = centreY - half + kMenuRowSpacing * (i / 2);
        return {i % 2 == 0 ? 310 - w : 330, y, y + 8};
    }
    const int32_t y = centreY - half - 7 + kMenuRowSpacing * i;
    return {320 - w / 2, y, y + 4};
}

void drawListMenu(int32_t centreY, MenuItem* rows, uint32_t colour, uint32_t selectedColour,
                  const uint8_t* font, const uint8_t* rowTexture) {
    if (!rows) return;
    const int32_t n = listMenuRowCount(rows);
    // Used unclamped, so a stored index out of range highlights no row.
    const int32_t selected = rows[n].type;
    const float flash = menuFlash(0);
    // Without a row texture w and h are 0: the text is still drawn, but the bars, shadows and
    // slider positions collapse onto the bar's x.
    const int32_t w = rowTexture ? texWidth(rowTexture) : 0;
    const int32_t h = rowTexture ? texHeight(rowTexture) : 0;
    const uint32_t baseColour = flashColour(colour, flash);
    VirtualControls* controls = VirtualControls::s_pInstance;
    if (controls) clearHotZones(controls->menuZones); // rebuilt each frame with the sliders

    // Rows with a colour of their own switch it for their text and restore the base colour after
    // it.
    queueTextBegin(font, kBucket, 1, baseColour);
    selectTextFont(font); // texts are measured in this font
    for (int32_t i = 0; i < n; ++i) {
        const MenuItem& row = rows[i];
        const MenuRowBar bar = listMenuRowBar(rows, i, centreY, w, h);
        char16_t text[kTextUnits], shown[kTextUnits], measured[kTextUnits];
        rowText(row, i, text);
        const int32_t length = expandKeyPrompts(text, shown, kTextUnits);
        std::memcpy(measured, shown, sizeof(char16_t) * size_t(length + 1));
        // Measured in the font selected above; the width decides the text's x.
        const int32_t width = textWidth16(measured, length);
        const int32_t centre = bar.x + w / 2;
        // Slider text is right-aligned 23 units left of the bar's centre, which leaves room for
        // the slider drawn from c-20 to c+100; other rows are centred on the bar.
        const int32_t x = row.type == kMenuSlider ? centre - 23 - width : centre - width / 2;
        // 0 keeps the base colour. The first case that matches wins: selected, then disabled, then
        // red, then blue.
        uint32_t rowColour = 0;
        if (i == selected)
            rowColour = flashColour(selectedColour, flash);
        else if (disabled(row.type))
            rowColour = flashColour(scaleRgb(colour, 0.75f), flash);
        else if (row.type == kMenuRedChoice)
            rowColour = flashColour((colour & 0xFF000000u) | 32u << 16 | 32u << 8 | 64u, flash);
        else if (row.type == kMenuBlueChoice)
            rowColour = flashColour((colour & 0xFF000000u) | 64u << 16 | 32u << 8 | 32u, flash);
        if (rowColour) queueTextColour(rowColour);
        queueWideText(x, bar.textY, shown, kTextUnits);
        if (rowColour) queueTextColour(baseColour);
    }
    queueTextEnd();

    // Filled rectangles go to the head of the bucket: queued last row first and fill first, so
    // that they show row by row as frame, background, fill.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (rows[i].type != kMenuSlider) continue;
        const MenuRowBar bar = listMenuRowBar(rows, i, centreY, w, h);
        // r is 4 below the bar's top; the fill and its background span y r+9..r+18, and the frame
        // is 2 units wider on every side.
        const int32_t c = bar.x + w / 2, r = bar.y + 4;
        const float value = rows[i].value ? *static_cast<const float*>(rows[i].value) : 0.0f;
        // The value is clamped only for drawing; for example 0.5 gives a fill of 58.
        const int32_t fill = int32_t(float(kSliderBarWidth) * std::clamp(value, 0.0f, 1.0f));
        queueFilledRect(c - 18, r + 9, c - 18 + fill, r + 18, kBucket, flashColour(0x800C2B40u, flash));
        queueFilledRect(c - 18, r + 9, c + 98, r + 18, kBucket, 0x80000000u);
        queueFilledRect(c - 20, r + 7, c + 100, r + 20, kBucket, flashColour(0x80808080u, flash));
    }
    for (int32_t i = 0; i < n && controls; ++i) {
        if (rows[i].type != kMenuSlider) continue;
        const MenuRowBar bar = listMenuRowBar(rows, i, centreY, w, h);
        // The zone covers the fill area and carries the row index as its id; navigateListMenu
        // turns the mouse x inside it into the slider's value.
        addHotZone(controls->menuZones, bar.x + w / 2 - 18, bar.y + 4 + 7, kSliderBarWidth, 9, i, 0, 0);
    }
    // Shadows, then bars: one texture, grouped in queue order.
    for (int32_t i = 0; i < n && rowTexture; ++i) {
        const MenuRowBar bar = listMenuRowBar(rows, i, centreY, w, h);
        // The shadow is offset by 4,4 at alpha 0x3F.
        queueSprite(rowTexture, bar.x + 4, bar.y + 4, kBucket, 1, 0x3F000000u);
    }
    for (int32_t i = 0; i < n; ++i) {
        const MenuRowBar bar = listMenuRowBar(rows, i, centreY, w, h);
        // 128 is full intensity; the selected bar pulses from 179 to 239, above the normal level.
        int32_t level = disabled(rows[i].type) ? 96 : 128;
        if (i == selected) level = int32_t(209.0f + 30.0f * pulse());
        if (rowTexture) queueSprite(rowTexture, bar.x, bar.y, kBucket, 1, greyColour(level, flash));
        // One screen zone per row in row order, so a zone index equals its row index, which
        // navigateListMenu relies on. The last argument is 1 only for the row keyed "menu_back".
        if (controls)
            addHotZone(controls->zones, bar.x, bar.y, w, h, -1, 1,
                       std::strcmp(rows[i].key, "menu_back") == 0 ? 1 : 0);
    }
}

int32_t navigateListMenu(MenuItem* rows, int32_t pad, bool silent) {
    if (!rows) return 0;
    // Counts every call with a table, even an empty one, for the selection report.
    ++menuFrames;
    const int32_t n = listMenuRowCount(rows);
    if (n == 0) return 0;
    VirtualControls* controls = VirtualControls::s_pInstance;
    // Without a VirtualControls instance zoneCount is 0, lastRow becomes -1 and the selection
    // stays where it was.
    const int32_t zoneCount = controls ? std::min(controls->zones.count, kHotZoneCapacity) : 0;
    // Zones registered by others (arrows, buttons) never reach past the rows.
    const int32_t lastRow = std::min(zoneCount, n) - 1;
    // Clamped so that a bad stored index cannot reach past the rows.
    const int32_t old = std::clamp(rows[n].type, 0, n - 1);
    int32_t sel = old;
    uint32_t pressed = padWord(pad, false);
    const uint32_t held = padWord(pad, true);
    // A left click replaces the pad presses of this frame with the accept mask alone.
    if (mouseLeftPressed()) pressed = uint32_t(menuAcceptMask);
    // Hovering selects the row under the mouse, except in two-player games.
    if (controls && mouseMoved() && !twoPlayerGame) {
        const int32_t zone = findHotZoneUnderMouse(controls->zones);
        if (zone >= 0) sel = zone;
    }
    int32_t direction = 0;
    // Up stops at row 0 here; down is only bounded by the clamp to lastRow below.
    if ((pressed & kUpBits) && sel > 0) {
        --sel;
        direction = -1;
    }
    if (pressed & kDownBits) {
        ++sel;
        direction = 1;
    }
    if (lastRow < 0) {
        sel = old; // no zones this frame: the stored selection stays
    } else {
        sel = std::min(sel, lastRow);
        // Steps on past disabled rows in the direction of the move. For example, with rows 0..3,
        // row 2 disabled and row 1 selected, down goes to 2 and then to 3. The walk stops at the
        // edge, and if it ends on a disabled row the check below returns to the old row.
        if (direction != 0)
            while (sel >= 0 && sel <= lastRow && disabled(rows[sel].type)) {
                if (sel + direction < 0 || sel + direction > lastRow) break;
                sel += direction;
            }
        sel = std::clamp(sel, 0, lastRow);
        // Also undoes a hover onto a disabled row; if the old row is disabled as well, row 0 is
        // taken.
        if (disabled(rows[sel].type)) sel = disabled(rows[old].type) ? 0 : old;
    }
    // The browse sound plays only for a real change, not after a finished game and not when the
    // caller asks for silence.
    if (!disabled(rows[sel].type) && sel != old && playEndCode != kPlayEndGameFinished && !silent)
        playBrowse();
    MenuItem& row = rows[sel];
    // Order of the steps: left, slider, then accept on on/off and right.
    if (pressed & kLeftBits) stepValue(row, -1);
    if (row.type == kMenuSlider && row.value) {
        float& value = *static_cast<float*>(row.value);
        // A left-button drag sets the slider named by the zone's id to (mouse x - zone x) / width,
        // unclamped; only the held-key step below clamps the value.
        if (controls && mouseLeftDown()) {
            const int32_t zone = findHotZoneUnderMouse(controls->menuZones);
            if (zone >= 0) {
                const HotZone& z = controls->menuZones.zones[zone];
                if (z.id >= 0 && z.id < n && rows[z.id].type == kMenuSlider && rows[z.id].value &&
                    z.width > 0)
                    *static_cast<float*>(rows[z.id].value) =
                        float(mouseVirtualX(1) - z.x) / float(z.width);
            }
        }
        // Uses held bits rather than repeats, so the slider moves on every call while the key is
        // down.
        if ((held & kLeftBits) || actionKeyDown(kActionMenuLeft)) value = std::max(0.0f, value - kSliderStep);
        if ((held & kRightBits) || actionKeyDown(kActionMenuRight)) value = std::min(1.0f, value + kSliderStep);
    }
    // Accept toggles an on/off row, just as right does.
    if ((pressed & uint32_t(menuAcceptMask)) && row.type == kMenuOnOff) stepValue(row, 1);
    if (pressed & kRightBits) stepValue(row, 1);
    if (sel != old) reportSelection(rows[sel], sel);
    // The end row keeps the result, and selectedZone mirrors it for the virtual controls.
    rows[n].type = sel;
    if (controls) controls->selectedZone = sel;
    return sel;
}

bool menuReportWanted() {
    // The environment is read once at the first call and then cached in the static.
    static const bool wanted = [] {
        const char* v = std::getenv("KRUX_MENU_REPORT");
        return v && *v;
    }();
    return wanted;
}
