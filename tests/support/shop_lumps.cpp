/*
 * Builds the tavern shop's test assets by drawing pixels in code. Colours are packed words with
 * red in the low byte and alpha in the top byte. A small writer stores them into RGBA buffers, and
 * a shading helper darkens them by a percentage. The back-room texture gets planks, shelves,
 * bottles and a sign, then goes into "shop.lmp" with two tone sounds. The keeper's body, hair,
 * textures and idle clip come from the figure rig's descriptors. The counter texture is built row
 * by row.
 */
#include "tests/support/shop_lumps.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/figure_rig.h"
#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"
#include "tests/support/wave_item_builder.h"

#include <algorithm>

namespace testsupport {

namespace {

// Stores the word's bytes low first, so red lands at offset 0 and alpha at 3; the caller keeps x
// and y inside the width and the buffer's rows.
void put(std::vector<uint8_t>& rgba, int width, int x, int y, uint32_t c) {
    for (int k = 0; k < 4; ++k) rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(k)] = uint8_t(c >> (8 * k));
}

// Scales only the three low channels and caps each at 255, keeping the top byte; for example a
// channel 0x6A (106) at 86 percent becomes 91.
uint32_t shade(uint32_t c, int percent) {
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::min(255, int((c >> shift) & 0xFF) * percent / 100)) << shift;
    return out;
}

FigureDesc keeper() {
    FigureDesc f;
    f.height = kShopKeeperHeight;
    f.bulk = 0.9f;
    f.colour = kShopKeeperColour;
    return f;
}

} // namespace

LumpBuilder shopLump() {
    TexDesc back;
    back.width = kShopBackWidth;
    back.height = kShopBackHeight;
    back.rgba.assign(size_t(back.width) * size_t(back.height) * 4, 0);
    // Wooden planks, two shelves with bottles of three colours.
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x) {
            const int plank = x / 28;
            // Planks are 28 texels wide, at 86, 94 or 102 percent by plank modulo 3; each plank's
            // first column loses 30 more, e.g. x 56 gives 102 - 30 = 72.
            uint32_t c = shade(0xFF2A4A6Au, 86 + 8 * (plank % 3) - (x % 28 == 0 ? 30 : 0));
            for (int shelf : {150, 225})
                if (y >= shelf && y < shelf + 7) c = 0xFF1E3850u;
            put(back.rgba, back.width, x, y, c);
        }
    const uint32_t bottles[] = {0xFF3C7A2Cu, 0xFF2C3CA0u, 0xFF9A6A30u};
    for (int shelf : {150, 225})
        for (int i = 0; i < 9; ++i) {
            // Nine bottles per shelf, 29 texels apart and 12 wide, 26, 32 or 38 tall; their top 8
            // rows draw only the 4-texel neck.
            const int x0 = 14 + 29 * i, h = 26 + 6 * ((i + shelf) % 3);
            for (int y = shelf - h; y < shelf; ++y)
                for (int x = x0; x < x0 + 12; ++x)
                    if (y >= shelf - h + 8 || (x >= x0 + 4 && x < x0 + 8))
                        put(back.rgba, back.width, x, y, bottles[(i + shelf / 75) % 3]);
        }
    // The sign: a light board on two chains with the shop's name.
    for (int y = 0; y < kShopSignY0; ++y)
        for (int x : {kShopSignX0 + 20, kShopSignX1 - 21})
            if (y % 4 != 3) put(back.rgba, back.width, x, y, 0xFF808080u);
    for (int y = kShopSignY0; y < kShopSignY1; ++y)
        for (int x = kShopSignX0; x < kShopSignX1; ++x) {
            const bool rim = y < kShopSignY0 + 4 || y >= kShopSignY1 - 4 || x < kShopSignX0 + 4 || x >= kShopSignX1 - 4;
            put(back.rgba, back.width, x, y, rim ? 0xFF203450u : kShopSignColour);
        }
    // "SHOP" spans 23 dots at this scale, so subtracting 23 * scale centres it on the board.
    const int scale = 6; // 4 letters of 6 dots, 7 dots high
    drawDotText(back.rgba, back.width, back.height, (kShopSignX0 + kShopSignX1 - 23 * scale) / 2,
                (kShopSignY0 + kShopSignY1 - 7 * scale) / 2, scale, "SHOP", 0xFF102038u);
    LumpBuilder lump;
    lump.add("back.tex", buildTexImage(back));
    // Tone arguments are frequency, sample rate and seconds.
    lump.add("coins.vag", toneWaveItem(1320.0, 22050, 0.15));
    lump.add("shoptick.vag", toneWaveItem(1760.0, 22050, 0.05));
    return lump;
}

LumpBuilder rarorivLump() {
    const FigureDesc f = keeper();
    LumpBuilder lump;
    VifBuilder body;
    body.cubePart(-4, 4);
    addFigureBody(body, 0, f);
    lump.add("shopkeep1.vif", body.build());
    lump.add("shopkeep1.tex", figureTexture(f));
    VifBuilder hair;
    hair.attachIndex(-1).solidPart(kFigureTorso);
    addFigureHair(hair, 0, f);
    lump.add("hair1.vif", hair.build());
    lump.add("hair1.tex", figureTexture(f));
    AnmCueDesc idle;
    idle.length = 60;
    idle.bones = figureBones(f, FigureMotion::Idle, idle.length);
    lump.add("idle1.anm", buildAnmCue(idle));
    return lump;
}

std::vector<uint8_t> shopCounterTexture() {
    TexDesc counter;
    counter.width = kShopCounterWidth;
    counter.height = kShopCounterHeight;
    for (int y = 0; y < counter.height; ++y)
        for (int x = 0; x < counter.width; ++x) {
            // Top 14 rows are the light counter top and row 14 its dark edge. Below it, bands
            // alternate 90 and 100 percent every 30 rows, with a dark post every 60 columns.
            uint32_t c = y < 14 ? 0xFF3C6890u : shade(0xFF24486Cu, 90 + 10 * ((y / 30) % 2));
            if (y == 14 || (y > 14 && x % 60 == 0)) c = 0xFF142C44u;
            for (int k = 0; k < 4; ++k) counter.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(counter);
}

} // namespace testsupport
