/*
 * applyButtonMaps first restores the fixed menu masks, glyphs and three live-mask slots. It then
 * copies each player's twelve pad-map entries into live slots through kPadMapLiveSlot, taking them
 * from the configuration record, or from the defaults for the tutorial. lookupButtonRemap gives a
 * single mask's glyph by its position in a fixed list.
 */
#include "frontend/button_maps.h"

#include "frontend/config_file.h"
#include "play/play_state.h"

#include <cstring>

int32_t liveActionMasks[2][kLiveActionSlots] = {
    {256, 8, 32, 16, 126, 128, 64, 2, 1024, 1, 4, 4, 2048, 512},
    {256, 8, 32, 16, 0, 128, 64, 2, 1024, 1, 124, 4, 2048, 512}};
const int8_t kPadMapLiveSlot[12] = {1, 11, 2, 3, 8, 12, 7, 9, 13, 0, 6, 5};

int32_t menuAcceptMask = 0x1008;
int32_t inventoryAcceptMask = 0x1008;
int32_t menuBackMask = 0x2002;
int32_t menuAcceptGlyph = 126;
int32_t menuBackGlyph = 123;

namespace {

int32_t inventorySecondMask = 4; // the inventory's second-player mask
int32_t helpBarAcceptGlyph = 126;
int32_t helpBarMask4Glyph = 124;

// Masks in glyph order: the glyph of entry i is 123 + i.
constexpr int32_t kGlyphMasks[12] = {2, 4, 1, 8, 64, 128, 256, 512, 2048, 1024, 32, 16};
constexpr int32_t kFirstGlyph = 123;

void setFixedMenuValues() {
    menuAcceptMask = 0x1008;
    inventoryAcceptMask = 0x1008;
    menuBackMask = 0x2002;
    inventorySecondMask = 4;
    menuAcceptGlyph = 126;
    helpBarAcceptGlyph = 126;
    menuBackGlyph = 123;
    helpBarMask4Glyph = 124;
    // Slots 4 and 10 are absent from kPadMapLiveSlot, so fillLiveMasks never overwrites these
    // three writes.
    liveActionMasks[0][4] = 126;
    liveActionMasks[0][10] = 4;
    liveActionMasks[1][10] = 124;
}

void fillLiveMasks() {
    // The tutorial's prompts assume the default buttons.
    const bool tutorial = std::strcmp(nextLevelName, "tutor") == 0;
    for (int pl = 0; pl < 2; ++pl) {
        const int32_t* map = tutorial ? kDefaultPadButtonMap : configRecord.padButtonMaps[pl];
        // Entry k goes to live slot kPadMapLiveSlot[k]: for example, entry 0 goes to slot 1 and
        // entry 1 to slot 11.
        for (int k = 0; k < kPadMapEntries; ++k) liveActionMasks[pl][kPadMapLiveSlot[k]] = map[k];
    }
}

} // namespace

void applyButtonMaps() {
    setFixedMenuValues();
    fillLiveMasks();
}

int32_t lookupButtonRemap(int32_t mask) {
    for (int i = 0; i < 12; ++i)
        if (kGlyphMasks[i] == mask) return kFirstGlyph + i;
    return 0;
}
