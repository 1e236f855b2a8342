// The party changer's screens.
#include "frontend/hero_import_draw.h"

#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/hero_import.h"
#include "player/player_record.h"
#include "port/input/input_devices.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "save/save_list.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace {

constexpr int32_t kBucket = 6;
constexpr int32_t kUnits = 512;
constexpr uint32_t kTitleColour = 0x801E6464;
constexpr uint32_t kTextColour = 0x80464646;
constexpr uint32_t kFrameColour = 0x80808080;
constexpr int32_t kPanelWidth = 112, kPanelHeight = 108;
constexpr int32_t kLineHeight = 16;
// The hero choice: the panels' top, the first stat row and the panel label's place, on the
// line just under the panel, clear of the stat rows.
constexpr int32_t kChoiceTop = 131, kStatsTop = 256;
// 256 - 16 - 131 = 109, one unit past the panel's height of 108. The label sits just below the
// panel and one line above the first stat row.
constexpr int32_t kChoiceLabelBelow = kStatsTop - kLineHeight - kChoiceTop;
// Indexed by hero class. className() and panel() fall back to the empty look for any class outside
// 0..kHeroClasses-1.
constexpr const char* kPortraits[kHeroClasses] = {"b_ranger1.tex", "b_elf1.tex", "b_dwarf1.tex", "b_morvan.tex"};

const uint8_t* font() { return requireLumpEntry("font.lmp", "gamefontsmall.fnt"); }

// Formats a text key with its arguments into a fixed 512-unit buffer that lives as long as the
// Text object.
struct Text {
    char16_t units[kUnits];
    Text(const char* key, std::initializer_list<TextArg> args = {}) { formatText(units, kUnits, lookupText(key), args); }
};

void centred(int32_t x, int32_t y, const char16_t* t, uint32_t colour = kTextColour) {
    queueTextColour(colour);
    drawCentredText16(x, y, t, kUnits, colour);
}

void text(int32_t x, int32_t y, const char16_t* t) {
    queueTextColour(kTextColour);
    queueWideText(x, y, t, kUnits - 1);
}

const char* className(int32_t heroClass) {
    // A class out of range, such as -1 for an empty slot, shows the "available" label.
    return heroClass >= 0 && heroClass < kHeroClasses ? kSavedClassKeys[heroClass] : "MemcardImportAvailablePost";
}

// A slot's panel: frame (pulsing while highlighted), portrait or the empty tile, and a label
// labelBelow units under the panel's top.
void panel(int32_t x, int32_t y, int32_t heroClass, bool highlighted, const char* label,
           int32_t labelBelow = kPanelHeight + 8) {
    const PartyChanger& c = partyChanger;
    // While highlighted, the clamped pulse becomes the top byte of the frame colour over fixed
    // lower bytes, so the frame pulses with it. A pulse of 40 gives 0x2880A0A0.
    const uint32_t frame = highlighted ? uint32_t(std::clamp(c.pulse, 0, 255)) << 24 | 0x80A0A0u : kFrameColour;
    queueWindowFrame(x, y, kPanelWidth, kPanelHeight, kBucket, frame, nullptr, 0, 0);
    const uint8_t* picture = heroClass >= 0 && heroClass < kHeroClasses
                                 ? requireLumpEntry("hud.lmp", kPortraits[heroClass])
                                 : requireLumpEntry("inventry.lmp", "tilecenter.tex");
    // The picture shows only inside the panel's frame: the empty slot's tile is a whole window
    // centre, far larger than a panel.
    if (picture)
        queueSpriteClipped(picture, x + 8, y + 6, kBucket, 1, kFrameColour, x + 8, y + 6, x + kPanelWidth - 8,
                           y + kPanelHeight - 6, 0, 0);
    // x + 56 is half of the 112-unit panel width, so the label is centred under the panel.
    centred(x + 56, y + labelBelow, lookupText(label));
}

void party() {
    const PartyChanger& c = partyChanger;
    centred(240, 135, lookupText("MemcardImportP1"), kTitleColour);
    centred(400, 135, lookupText("MemcardImportP2"), kTitleColour);
    // Tested the same way as the input side's otherControllerPresent, so the "no controller" label
    // matches when slot 1 can be reached.
    const bool secondPad = std::popcount(getConnectedPads() & 0xFu) >= 2;
    for (int32_t s = 0; s < 2; ++s) {
        const char* label = c.status[s] != kSlotEmpty ? className(c.heroClass[s])
                            : s == 1 && !secondPad    ? "MemcardImportNoControllerPost"
                                                      : "MemcardImportAvailablePost";
        panel(s == 0 ? 184 : 344, 161, c.status[s] != kSlotEmpty ? c.heroClass[s] : -1, c.highlighted == s, label);
    }
    const int32_t here = c.highlighted, other = 1 - here;
    const std::initializer_list<TextArg> glyphs = {char16_t(124), char16_t(125), char16_t(menuAcceptGlyph),
                                                   char16_t(menuBackGlyph)};
    // Prompt choice follows the input rules: remove is offered only with both slots present and
    // the other hero alive.
    if (c.status[0] != kSlotEmpty && c.status[1] != kSlotEmpty && playerRecords[other].hitPoints > 0.0f) {
        centred(320, 300, Text("MemcardImport2PresentPost", glyphs).units);
    } else if (c.status[here] != kSlotEmpty || playerCount == 2 || here == 0) {
        centred(320, 300, Text("MemcardImport1Present1Post", glyphs).units);
    } else {
        Text prompt("MemcardImport1Present2Post", glyphs);
        int32_t n = 0;
        while (prompt.units[n] && n < kUnits - 2) ++n;
        prompt.units[n] = char16_t(134);
        prompt.units[n + 1] = 0;
        centred(320, 300, prompt.units);
    }
}

void chooseHero() {
    const PartyChanger& c = partyChanger;
    centred(320, 100, lookupText("MemcardImportAvail"), kTitleColour);
    const int32_t other = 1 - c.highlighted;
    for (int32_t h = 0; h < 2; ++h) {
        const int32_t x = h == 0 ? 144 : 384;
        // Slots past the save's hero count are drawn as empty, "not present" panels.
        if (h >= c.saveHeroCount) {
            panel(x, kChoiceTop, -1, false, "MemcardImportNotPresent", kChoiceLabelBelow);
            continue;
        }
        const PlayerRecord& r = c.records[h];
        const bool taken = c.status[other] != kSlotEmpty && c.heroClass[other] == r.heroClass;
        panel(x, kChoiceTop, r.heroClass, c.choice == h,
              taken ? "MemcardImportRaceTakenPost" : className(r.heroClass), kChoiceLabelBelow);
    }
    // The clamp keeps the stat rows reading records[0] or records[1] even if choice is out of
    // range.
    const PlayerRecord& r = c.records[std::clamp(c.choice, 0, 1)];
    const char* labels[5] = {"MemcardRace", "MemcardLevel", "MemcardExp", "MemcardGold", "MemcardHealth"};
    for (int32_t i = 0; i < 5; ++i) text(200, kStatsTop + kLineHeight * i, lookupText(labels[i]));
    char16_t value[kUnits];
    int32_t n = 0;
    // The class row is built by hand, as ":  " followed by the class name cut at kUnits - 1,
    // because it needs a text lookup rather than a number.
    for (const char16_t* p = u":  "; *p; ++p) value[n++] = *p;
    for (const char16_t* p = lookupText(className(r.heroClass)); p && *p && n < kUnits - 1; ++p) value[n++] = *p;
    value[n] = 0;
    text(320, kStatsTop, value);
    formatTextNarrow(value, kUnits, ":  %d", {int32_t(r.level)});
    text(320, kStatsTop + kLineHeight, value);
    formatTextNarrow(value, kUnits, ":  %d", {r.experience});
    text(320, kStatsTop + 2 * kLineHeight, value);
    formatTextNarrow(value, kUnits, ":  %d", {r.gold});
    text(320, kStatsTop + 3 * kLineHeight, value);
    // Whole hit points, three wide at exactly 100 and two wide below: the text formatter knows
    // no widths or precisions, so the number is printed first and passed in as a string.
    char health[48]; // room for the largest float written whole
    std::snprintf(health, sizeof health, r.hitPoints == 100.0f ? "%3.0f" : "%2.0f", double(r.hitPoints));
    formatTextNarrow(value, kUnits, ":  %s", {health});
    text(320, kStatsTop + 4 * kLineHeight, value);
    const bool taken = c.status[other] != kSlotEmpty && c.heroClass[other] == r.heroClass;
    // When the chosen hero's class is taken, only the back prompt shows, matching chooseHero's
    // refusal to accept it.
    centred(320, 350, taken ? Text("MemcardBack", {char16_t(menuBackGlyph)}).units
                            : Text("MemcardSelectBack", {char16_t(menuAcceptGlyph), char16_t(menuBackGlyph)}).units);
    queueWindowFrame(70, 70, 500, 310, kBucket, kFrameColour, nullptr, 0, 0);
}

void warning(std::initializer_list<const char*> keys, int32_t y) {
    for (const char* key : keys) {
        centred(320, y, lookupText(key));
        y += 16;
    }
    centred(320, 280, Text("MemcardContinueBack", {char16_t(menuAcceptGlyph), char16_t(menuBackGlyph)}).units);
}

void newHero() {
    const PartyChanger& c = partyChanger;
    // Slot numbers are shown counting from 1.
    centred(320, 135, Text("MemcardImportReplace", {c.highlighted + 1}).units, kTitleColour);
    const int32_t other = 1 - c.highlighted;
    // Only classes 0 to 2 are offered, the same range the input side's newHero() steps through.
    for (int32_t k = 0; k < 3; ++k) {
        const bool taken = c.status[other] != kSlotEmpty && c.heroClass[other] == k;
        panel(144 + 120 * k, 161, k, c.chosenClass == k, taken ? "MemcardNewRaceTakenPost" : kSavedClassKeys[k]);
    }
    centred(320, 300, Text("MemcardSelectBack", {char16_t(menuAcceptGlyph), char16_t(menuBackGlyph)}).units);
}

} // namespace

void drawPartyChanger(int32_t step) {
    const uint8_t* f = font();
    // Without the font nothing is queued, not even the frames.
    if (!f) return;
    selectTextFont(f);
    queueTextBegin(f, kBucket, 1, kTextColour);
    const PartyChanger& c = partyChanger;
    switch (step) {
    case kImportParty: party(); break;
    case kImportChooseHero: chooseHero(); break;
    case kImportExtremeWarning:
        warning({"MemcardExtremeImportWarn1", "MemcardExtremeImportWarn2", "MemcardExtremeImportWarn3",
                 "MemcardExtremeImportWarn4"},
                180);
        break;
    case kImportConfirm:
    case kImportConfirmNew:
        // The overwrite warning appears only when the highlighted slot holds a hero, matching
        // confirmed(), which goes on without a press for an empty slot.
        if (c.status[c.highlighted] != kSlotEmpty) warning({"XMemcardImportWarn1", "XMemcardImportWarn2"}, 180);
        break;
    case kImportRemove: warning({"XMemcardDeleteWarn1"}, 180); break;
    case kImportNewHero: newHero(); break;
    default: break;
    }
    // The extreme-import warning is drawn without the changer's title and outer frame.
    if (step != kImportExtremeWarning) centred(320, 115, lookupText("MemcardPlayerChangerPost"), kTitleColour);
    queueTextEnd();
    if (step != kImportExtremeWarning) queueWindowFrame(40, 115, 560, 210, kBucket, kFrameColour, nullptr, 0, 0);
}
