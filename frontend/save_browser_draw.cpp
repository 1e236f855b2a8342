// The save browser's drawing: title, loading and device boxes, the list with its sliding bar,
// the highlighted save's details, the step's texts and prompt, and the frames.
#include "frontend/save_browser_draw.h"

#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "frontend/save_browser_mouse.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "frontend/virtual_controls.h"
#include "port/file/file_time.h"
#include "port/time/port_time.h"
#include "render/draw2d.h"
#include "render/draw_list.h"

#include <cstdio>
#include <cstring>

namespace {

// The draw bucket for all of the browser, except the bottom prompt, which uses its own bucket.
constexpr int32_t kBucket = 6;
constexpr int32_t kPromptBucket = 7;
// The capacity in units of every formatted text buffer here. queueWideText is given this same
// limit.
constexpr int32_t kTextUnits = 256;
// The list and device boxes show this many rows, starting at scrollTop.
constexpr int32_t kVisibleRows = 5;
// Rows past index 63 are never drawn, whatever the list's count.
constexpr int32_t kMaxListedIndex = 63;
constexpr uint32_t kTitleColour = 0x801E6464;
constexpr uint32_t kTextColour = 0x80464646;
constexpr uint32_t kPromptColour = 0x8A505050;
constexpr uint32_t kFrameColour = 0x80808080;
constexpr uint32_t kBoxColour = 0x80616369;
constexpr uint32_t kBarColour = 0x40366876;
constexpr char16_t kDeleteGlyph = 125;
constexpr char16_t kMoreAboveGlyph = 129;
constexpr char16_t kMoreBelowGlyph = 130;
// After unitWaitStart, a memory unit shows the loading box in place of the list for this many
// milliseconds.
constexpr int32_t kMemoryUnitWaitMs = 3000;
// The four detail lines are drawn 16 pixels apart from this y.
constexpr int32_t kDetailsTop = 241;
constexpr int32_t kPromptY = 319;

bool inFrontEnd() {
    return frontEndActive != 0;
}
bool creating() {
    return loadSaveState == kLoadSaveSave || loadSaveState == kLoadSaveExport;
}
bool exporting() {
    return loadSaveState == kLoadSaveExport;
}
bool importing() {
    return loadSaveState == kLoadSaveImport;
}
// Frames use the front-end lump only inside the front end. In play, null is passed.
const char* frameLump() {
    return inFrontEnd() ? "frontend.lmp" : nullptr;
}

const uint8_t* browserFont() {
    return requireLumpEntry(inFrontEnd() ? "frontend.lmp" : "font.lmp", "gamefontsmall.fnt");
}

char16_t acceptGlyph() {
    return char16_t(menuAcceptGlyph);
}
char16_t backGlyph() {
    return char16_t(menuBackGlyph);
}

// A text key formatted with its arguments.
struct Text {
    char16_t units[kTextUnits];
    Text(const char* key, std::initializer_list<TextArg> args = {}) {
        formatText(units, kTextUnits, lookupText(key), args);
    }
};

void text(int32_t x, int32_t y, const char16_t* t, uint32_t colour) {
    queueTextColour(colour);
    queueWideText(x, y, t, kTextUnits);
}

void narrowText(int32_t x, int32_t y, const char* t, uint32_t colour) {
    char16_t wide[64];
    formatTextNarrow(wide, 64, "%s", {t});
    text(x, y, wide, colour);
}

void centred(int32_t y, const char16_t* t, uint32_t colour) {
    drawCentredText16(320, y, t, kTextUnits, colour);
}

// Lines of the step's texts, centred in the list box.
void boxTexts(std::initializer_list<const char16_t*> lines) {
    int32_t y = 180;
    queueTextColour(kTextColour);
    for (const char16_t* line : lines)
        y += drawWrappedCentredText16(320, y, line, 480, 0, 480, 16);
}

// A question's prompt names the keys that answer it with the mouse usable as without: the
// mouse answers no question, so the keyboard's player reads the keys here.
void prompt(const char16_t* t) {
    centred(kPromptY, t, kPromptColour);
}

// The prompt is a text batch of its own, queued while the browser's batch is still open: that
// batch goes on after it, with its font, so that its end still closes it.
void drawBottom(const char* key, std::initializer_list<TextArg> args) {
    char16_t formatted[kTextUnits], expanded[kTextUnits];
    formatText(formatted, kTextUnits, lookupText(key), args);
    expandKeyPrompts(formatted, expanded, kTextUnits);
    // The open batch node and its font are saved, so that the browser batch can be resumed once
    // the prompt's own batch is finished.
    DrawNode* const openBatch = currentTextNode;
    const uint8_t* const openFont = currentTextFont();
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefontmed.fnt");
    queueTextBegin(font, kPromptBucket, 1, kTextColour);
    selectTextFont(font);
    drawCentredText16(320, 400, expanded, kTextUnits, 0);
    queueTextEnd();
    // A bucket draws its newest items first: the band queued after the text lies behind it.
    // It runs across the whole window, past the 640-wide area on a wide one.
    const int32_t margin = (virtualScreenWidth() - 640) / 2;
    queueFilledRect(-margin, 400, 640 + margin, 426, kPromptBucket, 0x80000000u);
    currentTextNode = openBatch;
    selectTextFont(openFont);
}

void loadingBox(bool deleting) {
    queueWindowFrame(38, 141, 562, 97, kBucket, kBoxColour, frameLump(), 0, 0);
    queueTextColour(kTextColour);
    if (deleting) {
        drawWrappedCentredText16(320, 155, lookupText("XLoadingDelete"), 440, 0, 480, 16);
        return;
    }
    // The two message parts are joined into one buffer so that they wrap as one paragraph. The
    // copy stops at 2*kTextUnits-1 units, leaving room for the terminator.
    char16_t both[kTextUnits * 2];
    Text a("XLoadingMessage2a"), b("XLoadingMessage2b");
    int32_t n = 0;
    for (const char16_t* part : {a.units, b.units})
        for (int32_t i = 0; part[i] && n < kTextUnits * 2 - 1; ++i)
            both[n++] = part[i];
    both[n] = 0;
    drawWrappedCentredText16(320, 155, both, 440, 0, 480, 16);
}

void deviceChoice(const SaveBrowserState& s) {
    queueWindowFrame(38, 141, 562, 97, kBucket, kBoxColour, frameLump(), 0, 0);
    bool hardDisk = false;
    for (int32_t r = 0;
         r < kVisibleRows && s.scrollTop + r < storageDeviceCount && s.scrollTop + r < 10; ++r) {
        const StorageDevice& d = *storageDevices[s.scrollTop + r];
        const int32_t y = kBrowserRowTop + kBrowserRowHeight * r;
        char number[16];
        std::snprintf(number, sizeof number, "%d.", s.scrollTop + r + 1);
        narrowText(50, y, number, kTextColour);
        text(72, y, d.displayName, kTextColour);
        if (d.usable)
            text(420, y,
                 d.freeBlocks > 50000 ? Text("X50kFree").units
                                      : Text("XBlocksFree", {d.freeBlocks}).units,
                 kTextColour);
    }
    // Any device that is not a memory unit switches the hint to the revised pick-device text.
    for (int32_t i = 0; i < storageDeviceCount; ++i)
        hardDisk = hardDisk || !storageDevices[i]->isMemoryUnit();
    const char* under = storageDeviceCount == 0 ? "MemcardNoDevice"
                        : hardDisk              ? "MemcardPickDeviceRevised"
                                                : "MemcardPickMemoryUnit";
    centred(250, lookupText(under), kTextColour);
    const bool usable =
        s.highlightedDevice < storageDeviceCount && storageDevices[s.highlightedDevice]->usable;
    // Select is offered only when the highlighted device exists and is usable. Otherwise the
    // prompt offers back only.
    prompt(usable ? Text("MemcardSelectBack", {acceptGlyph(), backGlyph()}).units
                  : Text("MemcardBack", {backGlyph()}).units);
}

void listRows(const SaveBrowserState& s) {
    // Saving and exporting add one "new" row after the existing saves. When there are no rows at
    // all, importing shows the no-player text and everything else shows the no-save text.
    const int32_t rows = saveList.count + (creating() ? 1 : 0);
    if (rows == 0) {
        text(50, kBrowserRowTop, lookupText(importing() ? "MemcardNoPlayer" : "MemcardNoSave"),
             kTextColour);
        return;
    }
    for (int32_t r = 0; r < kVisibleRows; ++r) {
        const int32_t index = s.scrollTop + r;
        if (index >= rows || index > kMaxListedIndex) break;
        const int32_t y = kBrowserRowTop + kBrowserRowHeight * r;
        char number[16];
        std::snprintf(number, sizeof number, "%d.", index + 1);
        narrowText(50, y, number, kTextColour);
        if (index >= saveList.count) {
            text(80, y, lookupText(exporting() ? "MemcardCreateNewExport2" : "MemcardNewSave"),
                 kTextColour);
            continue;
        }
        if (!saveList.valid[index]) {
            text(72, y, lookupText("XCorruptedName"), kTextColour);
        } else {
            text(72, y, lookupText(levelFamilyName(saveList.summaries[index].levelName)),
                 kTextColour);
            WINEMU::CalendarTime c{};
            WINEMU::fileTimeToLocalTime(saveWriteTime(saveList.entries[index]), &c);
            char date[32], time[32];
            std::snprintf(date, sizeof date, "%d/%d/%d", c.month, c.day, c.year);
            // Converts to a 12-hour clock. For example, hour 0 shows 12am, 12 shows 12pm and 13
            // shows 1pm. A minute of 7 is padded to "07".
            const int32_t hour = c.hour % 12 == 0 ? 12 : c.hour % 12;
            std::snprintf(time, sizeof time, "%d:%s%d%s", hour, c.minute < 10 ? "0" : "", c.minute,
                          c.hour < 12 ? "am" : "pm");
            narrowText(420, y, date, kTextColour);
            narrowText(515, y, time, kTextColour);
        }
        // The asterisk marks the save currently in use, except on the chosen step.
        if (s.step != kBrowseChosen && isCurrentSave(saveList.entries[index]))
            narrowText(575, y + 2, "*", kTextColour);
    }
}

void selectionBar(const SaveBrowserState& s) {
    const float t = s.slide;
    // A smoothstep of the slide fraction. Its value is 0 at t=0 and 1 at t=1, and it moves slowly
    // near both ends.
    const float e = 3 * t * t - 2 * t * t * t;
    const float a = float(62 - 16 * s.cursorRow), b = float(62 - 16 * s.targetRow);
    // This reduces to 149 + 16*row. For example, row 0 gives 149 and row 2 gives 181. Halfway from
    // row 0 to row 1, e is 0.5, the blend is 54 and top is 157.
    const int32_t top = int32_t(211.0f - (a + (b - a) * e));
    queueFilledRect(39, top, 599, top + 18, kBucket, kBarColour);
}

void details(const SaveBrowserState& s) {
    const int32_t index = s.selectedSlot;
    if (index < 0 || index >= saveList.count) return;
    if (!saveList.valid[index]) {
        // A corrupt slot shows its bad-save text only when loading, not while creating.
        if (!creating()) {
            queueTextColour(kTextColour);
            drawWrappedCentredText16(320, 257, lookupText("XBadSave"), 480, 0, 480, 16);
        }
        return;
    }
    const SaveSummary& summary = saveList.summaries[index];
    // Italian labels start 13 pixels further left.
    const int32_t labelX = currentLanguage == kLanguageItalian ? 192 : 205;
    const char* labels[4] = {"MemcardSaveTime", "MemcardSaveStarted", "MemcardSavePlayers",
                             "MemcardDifficulty"};
    for (int32_t i = 0; i < 4; ++i)
        text(labelX, kDetailsTop + 16 * i, lookupText(labels[i]), kTextColour);
    char16_t played[kTextUnits];
    formatPlayTime(summary.playSeconds, played, kTextUnits);
    text(320, kDetailsTop, played, kTextColour);
    WINEMU::CalendarTime c{};
    WINEMU::fileTimeToLocalTime(saveCreationTime(saveList.entries[index]), &c);
    char16_t started[kTextUnits];
    formatTextNarrow(started, kTextUnits, ":  %d/%d/%d", {c.month, c.day, c.year});
    text(320, kDetailsTop + 16, started, kTextColour);
    char16_t heroes[kTextUnits];
    formatHeroes(index, heroes, kTextUnits);
    text(320, kDetailsTop + 32, heroes, kTextColour);
    text(320, kDetailsTop + 48, lookupText(kSavedDifficultyKeys[summary.gameMode & 3]), kTextColour);
}

void moreMarker(const SaveBrowserState& s) {
    if (mouseUsable()) return;
    const int32_t rows = saveList.count + (creating() ? 1 : 0);
    const bool above = s.scrollTop > 0, below = rows > s.scrollTop + kVisibleRows;
    if (!above && !below) return;
    char16_t marker[kTextUnits];
    const char16_t* more = lookupText("XMore");
    int32_t n = 0;
    // Copies at most kTextUnits-4 units of the text, leaving room for the two arrow glyphs and the
    // terminator. The "below" glyph comes before the "above" one.
    for (; more && more[n] && n < kTextUnits - 3; ++n)
        marker[n] = more[n];
    if (below) marker[n++] = kMoreBelowGlyph;
    if (above) marker[n++] = kMoreAboveGlyph;
    marker[n] = 0;
    text(45, 238, marker, kTextColour);
}

void listPrompt(const SaveBrowserState& s) {
    const int32_t index = s.selectedSlot;
    // With a usable mouse, the bottom prompt and the arrow buttons replace the glyph prompt.
    if (mouseUsable()) {
        if (creating())
            drawBottomDeletePrompt("MemcardSelectDeleteBack");
        else
            drawBottomPrompt("XSelectStartBack2");
        drawArrowButtons(browserArrowUnderMouse(), kBrowserArrowX, kBrowserArrowY, kBrowserArrowX,
                         kBrowserArrowY);
        return;
    }
    if (index >= saveList.count)
        prompt(creating() ? Text("MemcardSelectBack", {acceptGlyph(), backGlyph()}).units
                          : Text("MemcardBack", {backGlyph()}).units);
    else if (!saveList.valid[index])
        prompt(Text("XMemcardDeleteBack", {kDeleteGlyph, backGlyph()}).units);
    else if (creating())
        prompt(Text("MemcardSelectDeleteBack", {acceptGlyph(), kDeleteGlyph, backGlyph()}).units);
    else
        prompt(Text("MemcardSelectBack", {acceptGlyph(), backGlyph()}).units);
}

// The texts and prompt of a confirmation or notice step; false for the other steps.
bool stepTexts(const SaveBrowserState& s) {
    // The slot number shown in texts counts from 1.
    const int32_t slot = s.selectedSlot + 1;
    const Text acceptBack("MemcardContinueBack", {acceptGlyph(), backGlyph()});
    const Text backOnly("MemcardBack", {backGlyph()});
    const Text carryOn("MemcardContinue", {acceptGlyph()});
    switch (s.step) {
    case kBrowseConfirmOverwrite:
        boxTexts({Text(exporting() ? "MemcardConfirmOverwriteExport2" : "MemcardConfirmOverwrite2",
                       {slot})
                      .units});
        if (mouseUsable())
            drawBottomPrompt("AcceptExit2");
        else
            prompt(acceptBack.units);
        return true;
    case kBrowseConfirmLoad:
        boxTexts({Text("MemcardConfirmLoad", {slot}).units});
        prompt(acceptBack.units);
        return true;
    case kBrowseNoMorvan:
        boxTexts({lookupText("MemcardNoMorvan1"), lookupText("MemcardNoMorvan2")});
        prompt(backOnly.units);
        return true;
    case kBrowseWrongHeroCount:
        boxTexts(
            {lookupText(playerCount == 2 ? "InsaneWrongPlayerCount1" : "InsaneWrongPlayerCount2"),
             lookupText("InsaneWrongPlayerCount3")});
        prompt(acceptBack.units);
        return true;
    case kBrowseNeedController:
        boxTexts({lookupText("MemcardNeedControllerRevised")});
        prompt(backOnly.units);
        return true;
    case kBrowseNewSave: {
        // With no selected device, all of kSaveBlocksNeeded is reported as missing.
        const int32_t missing =
            kSaveBlocksNeeded - (selectedDevice ? selectedDevice->freeBlocks : 0);
        const bool memoryUnit = selectedDevice && selectedDevice->isMemoryUnit();
        boxTexts({lookupText(memoryUnit ? "XCantSaveMemoryCard" : "XCantSaveHD"),
                  Text("MemcardCantCreateNew", {missing}).units,
                  lookupText(exporting() ? "XCantCreatePlayer" : "XCantCreateNew2")});
        prompt(carryOn.units);
        return true;
    }
    case kBrowseBack:
        prompt(backOnly.units);
        return true;
    case kBrowseConfirmDelete:
        boxTexts({lookupText("MemcardConfirmDelete"),
                  Text(exporting() ? "MemcardDeleteExport2" : "MemcardDeleteSlot", {slot}).units});
        prompt(acceptBack.units);
        return true;
    case kBrowseTooMany:
        boxTexts({lookupText("TooManySaves2")});
        prompt(carryOn.units);
        return true;
    case kBrowseDeleteError: {
        boxTexts({lookupText("XDeleteError1"), lookupText("XDeleteError2")});
        prompt(carryOn.units);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void formatPlayTime(int32_t seconds, char16_t* out, int32_t units) {
    const int32_t hours = seconds / 3600;
    // For example, 3725 seconds gives 1 hour and 62-60=2 minutes. 7200 seconds gives 2 hours and 0
    // minutes, which is then shown as 1.
    int32_t minutes = seconds / 60 - 60 * hours;
    // A minute part of 0 is shown as 1.
    if (minutes == 0) minutes = 1;
    // The empty string or "s" fills the plural slot in the texts. An hour or minute count of
    // exactly 1 gets no "s".
    if (hours >= 1)
        formatText(out, size_t(units), lookupText("MemcardBrowseHours"),
                   {hours, hours == 1 ? "" : "s", minutes, minutes == 1 ? "" : "s"});
    else
        formatText(out, size_t(units), lookupText("MemcardBrowseMinutes"),
                   {minutes, minutes == 1 ? "" : "s"});
}

// Builds ":  2 (A, B)" or ":  1 (A)" from the slot's class keys, each masked to 0..3. The text is
// cut at units-1, so units must be at least 1.
void formatHeroes(int32_t index, char16_t* out, int32_t units) {
    int32_t n = 0;
    auto append = [&](const char16_t* part) {
        for (int32_t i = 0; part && part[i] && n < units - 1; ++i)
            out[n++] = part[i];
    };
    const int32_t* classes = saveList.heroClasses[index];
    const bool two = saveList.summaries[index].heroCount == 2;
    append(two ? u":  2 (" : u":  1 (");
    append(lookupText(kSavedClassKeys[classes[0] & 3]));
    if (two) {
        append(u", ");
        append(lookupText(kSavedClassKeys[classes[1] & 3]));
    }
    append(u")");
    out[n] = 0;
}

void drawBottomPrompt(const char* key) {
    drawBottom(key, {acceptGlyph(), backGlyph()});
}
void drawBottomDeletePrompt(const char* key) {
    drawBottom(key, {acceptGlyph(), kDeleteGlyph, backGlyph()});
}

void drawSaveBrowser(const char16_t* title) {
    const SaveBrowserState& s = saveBrowserState;
    const uint8_t* font = browserFont();
    // Everything down to queueTextEnd goes into this one text batch in the browser bucket. The
    // outer frame is queued after the batch closes.
    queueTextBegin(font, kBucket, 1, kTitleColour);
    selectTextFont(font);
    if (title) centred(110, title, kTitleColour);
    const bool unitWait = selectedDevice && selectedDevice->isMemoryUnit() &&
                          getTickCount() - s.unitWaitStart < kMemoryUnitWaitMs;
    // A failed delete's notice replaces the deleting box.
    const bool deleting = s.deleting && s.step != kBrowseDeleteError;
    // The loading box covers the scan steps, a running delete, and a list step while a memory
    // unit's wait is still running.
    const bool scanning = s.step == kBrowseScanStart || s.step == kBrowseScan || deleting ||
                          (s.step == kBrowseList && unitWait);
    if (scanning) {
        loadingBox(deleting);
    } else if (s.step == kBrowseDeviceChoice) {
        deviceChoice(s);
    } else if ((s.step >= kBrowseList && s.step <= kBrowseRedraw) || s.step == kBrowseTooMany ||
               s.step == kBrowseDeleteError || s.step == kBrowseChosen) {
        queueWindowFrame(38, 141, 562, 97, kBucket, kBoxColour, frameLump(), 0, 0);
        const bool notice = stepTexts(s);
        if (!notice) {
            listRows(s);
            selectionBar(s);
            if (s.step != kBrowseChosen) details(s);
            // The more-marker and the list prompt appear only on the plain list step.
            if (s.step == kBrowseList) {
                moreMarker(s);
                listPrompt(s);
            }
        }
    }
    queueTextEnd();
    queueWindowFrame(20, 108, 600, 241, kBucket, kFrameColour, frameLump(), 0, 0);
    // On the chosen and cancelled steps the virtual controls' hot zones are cleared, when the
    // virtual controls exist.
    if (s.step == kBrowseChosen || s.step == kBrowseCancelled)
        if (VirtualControls* controls = virtualControlsInstance()) clearHotZones(controls->zones);
}
