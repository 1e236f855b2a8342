#include "tests/support/front_end_lumps.h"

#include "tests/support/font_builder.h"
#include "tests/support/hud_pictures.h"
#include "tests/support/pad_pictures.h"
#include "tests/support/shop_lumps.h"
#include "tests/support/tex_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>

namespace testsupport {

namespace {

// Opaque, or blended with a translucent colour.
std::vector<uint8_t> picture(int16_t width, int16_t height, uint32_t rgba) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    if ((rgba >> 24) != 0xFF) desc.flags |= kTexBlended;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(rgba >> (8 * k)));
    return buildTexImage(desc);
}

// The stage's torch holder, drawn at (369, 53): transparent but for an iron cup whose mouth
// lies where the stage's flame burns (seen by the stage camera at its default place, the flame
// stands at (402, 152) of the virtual screen), the wooden shaft below it and the bracket that
// holds the shaft.
std::vector<uint8_t> stageTorchHolder() {
    TexDesc desc;
    desc.width = 64;
    desc.height = 128;
    desc.flags |= kTexBlended;
    constexpr int kFlameX = 402 - 369, kFlameY = 152 - 53;
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x) {
            const int dx = x - kFlameX, dy = y - kFlameY;
            uint32_t c = 0;
            if (dy >= 0 && dy < 9 && std::abs(dx) <= 7 - dy / 3) c = 0xFF303840u;        // the cup
            else if (dy >= 9 && std::abs(dx) <= 2) c = dx < 0 ? 0xFF1C3C5Cu : 0xFF28507Au; // the shaft, lit on its left
            if (dy >= 16 && dy < 20 && std::abs(dx) <= 8) c = 0xFF283038u;             // the bracket
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(desc);
}

// A 32 x 32 window-frame tile of the sample installation: a rim kRimWidth texels wide along the
// named outer sides, transparent inside, so that the frame's centre shows under the edges.
constexpr int kRimWidth = 6;
std::vector<uint8_t> rimTile(bool top, bool bottom, bool left, bool right) {
    TexDesc desc;
    desc.width = 32;
    desc.height = 32;
    desc.flags |= kTexBlended;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool rim = (top && y < kRimWidth) || (bottom && y >= 32 - kRimWidth) ||
                             (left && x < kRimWidth) || (right && x >= 32 - kRimWidth);
            const uint32_t c = rim ? kParchmentRimColour : 0u;
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(desc);
}

// The boss meter's frame: an opaque bronze rim with a dark inner edge around a window that
// leaves the bar's whole slot to the bar (and the boss's name written over it) drawn beneath.
std::vector<uint8_t> bossMeterFrame() {
    TexDesc desc;
    desc.width = kBossMeterFrameWidth;
    desc.height = kBossMeterFrameHeight;
    desc.flags |= kTexBlended;
    const int x0 = kBossMeterSlotLeft, y0 = kBossMeterSlotTop;
    const int x1 = x0 + kBossMeterSlotWidth, y1 = y0 + kBossMeterSlotHeight;
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x) {
            const bool window = x >= x0 && x < x1 && y >= y0 && y < y1;
            const bool edge = x >= x0 - 1 && x <= x1 && y >= y0 - 1 && y <= y1;
            const bool outer = x == 0 || y == 0 || x == desc.width - 1 || y == desc.height - 1;
            const uint32_t c = window ? 0u : edge || outer ? kBossMeterEdgeColour : kBossMeterRimColour;
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(desc);
}

uint32_t halfBright(uint32_t rgba) {
    uint32_t out = rgba & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= (((rgba >> shift) & 0xFF) * 0x88 / 0xFF) << shift;
    return out;
}

} // namespace

void addHudTextures(LumpBuilder& lump, bool lettered) {
    const struct {
        const char* pattern;
        uint32_t colour;
    } bars[] = {{"bar_red%02d.tex", kHealthBarColour},
                {"bar_green%02d.tex", kExperienceBarColour},
                {"bar_blue%02d.tex", kManaBarColour}};
    for (const auto& bar : bars)
        for (int frame = 0; frame <= 10; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, bar.pattern, frame);
            // Lettered, the bars are at a little over half their bytes: a colour of 0x80 shows
            // them so, and the blow's flash (0xFF) at full brightness.
            lump.add(name, picture(kBarFrameWidth, kBarFrameHeight, lettered ? halfBright(bar.colour) : bar.colour));
        }
    lump.add("hud_statusbar00.tex", picture(180, 60, 0x60302020u));
    lump.add("bossmeter.tex", bossMeterFrame());
    // Lettered, the pause menu's rows and the question box's buttons are parchment, as the
    // front end's rows: the texts on them are dark.
    // Lettered, the rows are wide enough for a slider's label ("Brightness") left of its bar:
    // the label ends 23 units left of the row's centre, the bar reaches 100 right of it.
    // Lettered, the row bars and buttons are as tall as a line written 4 or 5 units below their
    // tops needs for its letters (about 14 units below the line's y) to sit in their middle.
    lump.add("menulong.tex", picture(lettered ? kPauseRowWidth : 200, lettered ? 34 : 28,
                                     lettered ? kParchmentRowColour : 0xFF303848u));
    lump.add("button.tex", picture(80, lettered ? 36 : 24, lettered ? kParchmentRowColour : 0xFF284060u));
    // The feat page's rank boxes.
    lump.add("slotfull.tex", picture(16, 16, 0xFF40A0E0u));
    lump.add("slotempty.tex", picture(16, 16, 0xFF404040u));
    // The spell scroll's box and the party changer's class portraits.
    lump.add("hudbox.tex", picture(kSpellBoxSize, kSpellBoxSize, kSpellBoxColour));
    const char* portraits[] = {"b_ranger1.tex", "b_elf1.tex", "b_dwarf1.tex", "b_morvan.tex"};
    for (int i = 0; i < 4; ++i) lump.add(portraits[i], classPortrait(i));
}

void addIconTextures(LumpBuilder& lump) {
    const char* names[] = {"nocamera.tex",    "nohealth.tex",  "nomana.tex",     "noarrows.tex",
                           "counthealth.tex", "countmana.tex", "countarrows.tex", "levelup.tex"};
    uint32_t colour = 0xFF2040C0u;
    for (const char* name : names) {
        lump.add(name, picture(32, 32, colour));
        colour += 0x00101810u;
    }
    // The spell icons, one colour each (the flaming arrow's serves two kinds).
    for (int kind = 0; kind < kSpellIconKinds; ++kind)
        if (kind != 9) lump.add(spellIconName(kind), picture(kSpellIconSize, kSpellIconSize, spellIconColour(kind)));
}

const char* spellIconName(int kind) {
    static const char* const names[kSpellIconKinds] = {
        "icon_burninghands.tex", "icon_fireball.tex",     "icon_curelightwounds.tex",
        "icon_magicmissile.tex", "icon_melfsacidarrow.tex", "icon_bullrush.tex",
        "icon_flamingarrow.tex", "icon_explodingarrows.tex", "icon_multishot.tex",
        "icon_flamingarrow.tex", "icon_healthpotion.tex", "icon_coneofcold.tex",
        "icon_protection.tex",   "icon_meteorswarm.tex",  "icon_whirlwind.tex",
        "icon_quake.tex",        "icon_lightning.tex",    "icon_balllightning.tex",
        "icon_powerattack.tex",  "icon_morden.tex",       "icon_shockarrow.tex",
        "icon_icearrow.tex",     "icon_sphere.tex",       "icon_knockback.tex"};
    return kind >= 0 && kind < kSpellIconKinds ? names[kind] : "";
}

uint32_t spellIconColour(int kind) {
    if (kind == 9) kind = 6;
    return 0xFF000000u | uint32_t(40 + 8 * kind) << 16 | uint32_t(200 - 6 * kind) << 8 | uint32_t(30 + 9 * kind);
}

// A scroll arrow pointing up (the down arrow is drawn flipped): narrow enough that the save
// browser's arrows, set 10 units left of its list box's right edge, end at that edge.
static std::vector<uint8_t> arrowPicture(uint32_t colour) {
    TexDesc desc;
    desc.width = kArrowWidth;
    desc.height = kArrowHeight;
    desc.flags |= kTexBlended;
    for (int y = 0; y < kArrowHeight; ++y)
        for (int x = 0; x < kArrowWidth; ++x) {
            // A triangle over the top half, a stem below it.
            const double half = y < kArrowHeight / 2 ? (y + 1) * (kArrowWidth / 2.0) / (kArrowHeight / 2.0)
                                                     : kArrowWidth / 4.0;
            const bool in = std::abs(x + 0.5 - kArrowWidth / 2.0) <= half;
            const uint32_t c = in ? colour : 0u;
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(desc);
}

static std::vector<uint8_t> cursorPicture(uint32_t fill) {
    TexDesc desc;
    desc.width = kCursorWidth;
    desc.height = kCursorHeight;
    desc.flags |= kTexBlended;
    for (int y = 0; y < kCursorHeight; ++y)
        for (int x = 0; x < kCursorWidth; ++x) {
            const char t = kCursorShape[y][x];
            const uint32_t c = t == '#' ? kCursorOutlineColour : t == 'o' ? fill : 0u;
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(desc);
}

void addAddTextures(LumpBuilder& lump) {
    lump.add("cursor1.tex", cursorPicture(kCursorColour));
    lump.add("cursor2.tex", cursorPicture(kPointingCursorColour));
    lump.add("arrowA.tex", arrowPicture(0xFF808080u));
    lump.add("arrowB.tex", arrowPicture(0xFFC0C0C0u));
    lump.add("levelUp2.tex", picture(48, 24, 0xFF40C0FFu));
}

void addInventoryTextures(LumpBuilder& lump, bool lettered) {
    lump.add("gold03.tex", picture(24, 24, 0xFF20C0FFu));
    // Lettered, the window frame is parchment with a thin darker rim: the texts in the boxes
    // are dark.
    if (lettered) {
        lump.add("tiletopleft.tex", rimTile(true, false, true, false));
        lump.add("tiletopright.tex", rimTile(true, false, false, true));
        lump.add("tilebotleft.tex", rimTile(false, true, true, false));
        lump.add("tilebotright.tex", rimTile(false, true, false, true));
        lump.add("tiletop.tex", rimTile(true, false, false, false));
        lump.add("tilebot.tex", rimTile(false, true, false, false));
        lump.add("tileleft.tex", rimTile(false, false, true, false));
        lump.add("tileright.tex", rimTile(false, false, false, true));
    } else {
        for (const char* name : {"tiletopleft.tex", "tiletopright.tex", "tilebotleft.tex", "tilebotright.tex"})
            lump.add(name, picture(32, 32, 0xFF506070u));
        for (const char* name : {"tiletop.tex", "tilebot.tex", "tileleft.tex", "tileright.tex"})
            lump.add(name, picture(32, 32, 0xFF405060u));
    }
    lump.add("tilecenter.tex", picture(320, 224, lettered ? kParchmentColour : 0xC0202428u));
    // The item panels and the shop: backdrop, frame strips, selection bar, cursors, tabs and
    // their glows, the coin piles and scales, the stat icons and the stage.
    lump.add("marble.tex", picture(320, 480, lettered ? kLightMarbleColour : kMarbleColour));
    lump.add("marblebevel.tex", picture(8, 480, 0xFF404040u));
    for (const char* name : {"columnb.tex", "columnc.tex"}) lump.add(name, picture(32, 480, 0xFF605850u));
    lump.add("stripinvleft.tex", picture(8, 480, 0xFF302820u));
    lump.add("stripinvright.tex", picture(8, 480, 0xFF302820u));
    lump.add("striptop.tex", picture(304, 4, kSelectionBarColour));
    lump.add("stripbottom.tex", picture(304, 4, kSelectionBarColour));
    lump.add("stripleft.tex", picture(4, 65, kSelectionBarColour));
    lump.add("stripright.tex", picture(4, 65, kSelectionBarColour));
    lump.add("cursorright.tex", picture(16, 16, 0xFFE0E0E0u));
    lump.add("cursorleft.tex", picture(16, 16, 0xFFE0E0E0u));
    const char* tabs[] = {"weapon", "armor", "magic", "stats", "quests", "abilities"};
    for (int t = 0; t < kPanelTabs; ++t) {
        const char* tab = tabs[t];
        char name[32];
        std::snprintf(name, sizeof name, "tab%s.tex", tab);
        lump.add(name, tabStrip(t, lettered ? kParchmentRimColour : 0xFF504030u));
        std::snprintf(name, sizeof name, "tab%sglow.tex", tab);
        lump.add(name, picture(48, 36, 0x80FFE0A0u));
    }
    for (int i = 0; i <= 6; ++i) {
        char name[32];
        if (i != 3) {
            std::snprintf(name, sizeof name, "gold0%d.tex", i);
            lump.add(name, picture(24, 24, 0xFF20C0FFu));
        }
        std::snprintf(name, sizeof name, "scale0%d.tex", i);
        lump.add(name, picture(24, 24, 0xFF808080u));
    }
    for (const char* icon : {"ab", "critical", "damage", "eletric", "flaming", "ice", "weight", "gp"}) {
        char name[32];
        std::snprintf(name, sizeof name, "tiny%s.tex", icon);
        lump.add(name, picture(12, 12, 0xFFA0A0A0u));
    }
    lump.add("stage.tex", picture(320, 200, 0xFF403020u));
    lump.add("stagetorch.tex", stageTorchHolder());
    lump.add("front.tex", shopCounterTexture());
}

// The lettered title: "KRUX" in large dots over a band shading from deep blue to dusk red.
static std::vector<uint8_t> letteredTitle() {
    TexDesc desc;
    desc.width = kTitleWidth;
    desc.height = kTitleHeight;
    desc.flags |= kTexBlended;
    for (int y = 0; y < kTitleHeight; ++y)
        for (int x = 0; x < kTitleWidth; ++x) {
            const int edge = std::min({x, y, kTitleWidth - 1 - x, kTitleHeight - 1 - y});
            const uint8_t alpha = uint8_t(std::min(255, edge * 24));
            desc.rgba.insert(desc.rgba.end(), {uint8_t(40 + 120 * y / kTitleHeight), 30, uint8_t(120 - 80 * y / kTitleHeight), alpha});
        }
    const int scale = 9;
    drawDotText(desc.rgba, kTitleWidth, kTitleHeight, (kTitleWidth - 23 * scale) / 2 + 3, (kTitleHeight - 7 * scale) / 2 + 3,
                scale, "KRUX", 0xFF101010u); // shadow
    drawDotText(desc.rgba, kTitleWidth, kTitleHeight, (kTitleWidth - 23 * scale) / 2, (kTitleHeight - 7 * scale) / 2,
                scale, "KRUX", 0xFF60D0F0u);
    return buildTexImage(desc);
}

// The class screen's pick badge: a round disc in the player's colour with a white rim and
// "1P" or "2P" on it, set over the picked class's portrait.
static std::vector<uint8_t> pickBadge(const char* text, uint32_t colour) {
    TexDesc desc;
    desc.width = desc.height = 40;
    desc.flags |= kTexBlended;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const int d2 = (2 * x - 39) * (2 * x - 39) + (2 * y - 39) * (2 * y - 39); // (2r)^2
            const uint32_t c = d2 > 39 * 39 ? 0u : d2 > 33 * 33 ? 0xFFFFFFFFu : colour;
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    drawDotText(desc.rgba, 40, 40, 9, 13, 2, text, 0xFFFFFFFFu);
    return buildTexImage(desc);
}

void addFrontEndMenuTextures(LumpBuilder& lump, bool lettered) {
    // Lettered, the rows are light parchment: the menu writes its rows in dark ink.
    lump.add("title.tex", lettered ? letteredTitle() : picture(kTitleWidth, kTitleHeight, kTitleColour));
    lump.add("frontendmenu.tex", picture(kMenuRowWidth, kMenuRowHeight, lettered ? kParchmentRowColour : 0xFF405060u));
    // Lettered, the key lists' texts are written 8 units below the bar's top: the bar reaches
    // below their letters.
    lump.add("frontendmenulong.tex", picture(300, lettered ? 32 : 24, lettered ? kParchmentRowColour : 0xFF405060u));
    lump.add("icon1p.tex", lettered ? pickBadge("1P", 0xFF20A020u) : picture(40, 40, 0xFF20C020u));
    lump.add("icon2p.tex", lettered ? pickBadge("2P", 0xFF2020B0u) : picture(40, 40, 0xFFC02020u));
    addConfigPictures(lump);
    // The window frame's tiles as the inventory lump has them.
    addInventoryTextures(lump, lettered);
    if (lettered) {
        SampleFontDesc big = letteredFontDesc(30, 38);
        big.spaceAdvance = 20;
        lump.add("bigfont.fnt", buildSampleFont(big));
        SampleFontDesc small = letteredFontDesc(18, 22);
        small.spaceAdvance = 11;
        lump.add("gamefontsmall.fnt", buildSampleFont(small));
        return;
    }
    SampleFontDesc big;
    big.cellWidth = 10;
    big.cellHeight = 14;
    big.advance = 30;
    big.spaceAdvance = 14;
    lump.add("bigfont.fnt", buildSampleFont(big));
    SampleFontDesc small;
    small.cellWidth = 6;
    small.cellHeight = 8;
    small.advance = 18;
    small.spaceAdvance = 9;
    lump.add("gamefontsmall.fnt", buildSampleFont(small));
}

// The keyboard screen's controller picture: a light grey pad with its grips, sticks, d-pad
// and four coloured face buttons, on transparency. Its top band stays clear: the screen's
// title is written there, on the menu's backdrop.
static std::vector<uint8_t> keyScreenPadPicture(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    desc.flags |= kTexBlended;
    desc.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    const auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
        return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) < 1.0;
    };
    const uint32_t buttons[4] = {0xFF30C030u, 0xFF3030D0u, 0xFFD06030u, 0xFF20C0D0u};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            uint32_t c = 0;
            if (inside(u, v, 0.5, 0.55, 0.36, 0.22) || inside(u, v, 0.22, 0.72, 0.13, 0.22) ||
                inside(u, v, 0.78, 0.72, 0.13, 0.22))
                c = 0xFFC8C4C0u; // the body and its grips
            if (inside(u, v, 0.37, 0.75, 0.06, 0.09) || inside(u, v, 0.63, 0.75, 0.06, 0.09)) c = 0xFF383838u;
            if ((std::abs(u - 0.24) < 0.012 && std::abs(v - 0.52) < 0.07) ||
                (std::abs(u - 0.24) < 0.045 && std::abs(v - 0.52) < 0.02))
                c = 0xFF404040u; // the d-pad
            for (int b = 0; b < 4; ++b) {
                const double bx = 0.76 + (b == 1 ? 0.05 : b == 3 ? -0.05 : 0.0);
                const double by = 0.52 + (b == 0 ? 0.07 : b == 2 ? -0.07 : 0.0);
                if (inside(u, v, bx, by, 0.02, 0.03)) c = buttons[b];
            }
            for (int k = 0; k < 4; ++k) desc.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(k)] = uint8_t(c >> (8 * k));
        }
    return buildTexImage(desc);
}

void addConfigPictures(LumpBuilder& lump, size_t padBytes) {
    lump.add("dualshock2.tex", keyScreenPadPicture(300, 200));
    lump.add("dualshock2B.tex", padPicture());
    lump.add("overlay.tex", picture(240, 260, 0x40202020u));
    lump.add("overlay2.tex", picture(240, 60, 0x40202020u));
    if (padBytes) lump.add("filler.bin", std::vector<uint8_t>(padBytes, 0x5A));
}

} // namespace testsupport
