// The item list panel: rows, prices, triggers, scrolling, tabs and the help band.
#include "frontend/item_panel.h"
#include "frontend/list_menu.h"

#include "engine/engine_state.h"
#include "engine/font/text.h"
#include "engine/font/text_hooks.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "frontend/message_box.h"
#include "frontend/virtual_controls.h"
#include "objects/game_object.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_reactions.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "player/item_drawing.h"
#include "player/item_names.h"
#include "player/item_prop_hooks.h"
#include "player/item_sounds.h"
#include "player/item_values.h"
#include "frontend/level_up_screen.h"
#include "input/menu_buttons.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/potions.h"
#include "port/input/input_script_seam.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/scene_light.h"
#include "render/tex_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

// Buttons the panel tests. Accept and equip share one mask, so on the inventory the accept button
// equips.
uint32_t panelAcceptMask = kPadAcceptMask;
uint32_t panelBackMask = kPadCancelMask;
uint32_t panelEquipMask = kPadAcceptMask;
uint32_t panelDropMask = 0x4;
// Set for a player when a sale is triggered and kept over frames while the confirm dialog runs. A
// sale or a No clears it, and while it is set panelBlocked holds the panel.
int32_t sellPending[2] = {0, 0};
// Rebuilt from zero on each call of dropLimitAllows.
DroppedItemCount droppedItemCount = {};

namespace {

// Each constant holds two bits; either one held or repeated moves the list or the tab.
constexpr uint32_t kHeldDown = 0x200200, kHeldUp = 0x100100;
constexpr uint32_t kRight = 0x800080, kLeft = 0x400040;
// Item names wider than this are shortened with "..." in their row.
constexpr int32_t kNameWidth = 188;
constexpr int32_t kRowBandBelow = 40; // a row's band reaches this far below its y

// A tab's strip is drawn at the panel's x and its glow glowOffset to the right.
struct TabImages {
    const char* strip;
    const char* glow;
    int32_t glowOffset;
};
constexpr TabImages kTabs[6] = {
    {"tabweapon.tex", "tabweaponglow.tex", 14},     {"tabarmor.tex", "tabarmorglow.tex", 61},
    {"tabmagic.tex", "tabmagicglow.tex", 107},      {"tabstats.tex", "tabstatsglow.tex", 153},
    {"tabquests.tex", "tabquestsglow.tex", 200},    {"tababilities.tex", "tababilitiesglow.tex", 246},
};
// Tab t's click box runs from start t to one pixel short of start t+1: tab 0 covers x+17 to x+62,
// a width of 45.
constexpr int32_t kTabBoxStarts[7] = {17, 63, 110, 154, 203, 247, 296};

// Reached only for items whose type the list loop has already found.
const ItemType& typeOf(const ItemInstance& item) { return *itemTypeOf(&item); }

// How far the window reaches past the 640-wide area on each side (0 on a 4:3 window).
int32_t windowMargin() { return (virtualScreenWidth() - 640) / 2; }

bool isQuiver(const ItemInstance& item) {
    const ItemType* t = itemTypeOf(&item);
    return t && t->kind == KindQuiver;
}

// A quiver counts as a stack above 20, any other item above 1. Stacks trigger on repeat, so
// holding accept keeps buying or selling.
bool isStack(const ItemInstance& item) { return item.count > (isQuiver(item) ? 20 : 1); }

// The pulsing alpha of the selection bar and the tab glow: one cycle every 64 frames.
uint32_t pulseAlpha() {
    const int32_t a = (frameCounter.load() - 16) * 1024;
    return uint32_t(int32_t(132.0f + 32.0f * cosAngle16(Angle16(uint16_t(a)))));
}

void refuse(int32_t player, const char* title, const char* body) {
    playFxSound(kRefusalSound);
    openPlayerMessageBox(player, title, body);
}

void resetPanelMotion(ItemPanel& p) {
    p.motion = 0;
    p.cursorRow = 0;
    p.scrollOffset = 0;
    p.motionPhase = 0;
    p.topRow = 0;
}

// Resets the player's inventory, shop and stats panels and the hot zones together, as a tab change
// needs.
void resetPlayerPanels(int32_t player) {
    resetPanelMotion(inventoryPanels[player]);
    resetPanelMotion(shopPanels[player]);
    resetPanelMotion(statsPanels[player]);
    if (VirtualControls* c = VirtualControls::s_pInstance) clearHotZones(c->zones);
}

// Where the panel's list is drawing: the band of a row for its texts, icons and background,
// the list's frame for the selection bar; so that a row scrolled under the tab strip or the
// help band leaves them clear. None outside the list.
struct RowBand {
    int32_t x0, y0, x1, y1;
};
// The band in force; with none, everything draws unclipped.
std::optional<RowBand> rowBand;

// Clips the panel's sprites and texts to a band (or to nothing) for its scope.
class ClipToBand {
public:
    explicit ClipToBand(std::optional<RowBand> band) : kept(rowBand) { rowBand = band; }
    ~ClipToBand() { rowBand = kept; }
    ClipToBand(const ClipToBand&) = delete;
    ClipToBand& operator=(const ClipToBand&) = delete;

private:
    std::optional<RowBand> kept;
};

// Clipped to the band when one is in force.
void sprite(const char* name, int32_t x, int32_t y, uint32_t colour, int32_t bucket = kPanelBucket) {
    const uint8_t* t = inventoryTexture(name);
    if (!t) return;
    if (rowBand)
        queueSpriteClipped(t, x, y, bucket, 1, colour, rowBand->x0, rowBand->y0, rowBand->x1, rowBand->y1, 0, 0);
    else
        queueSprite(t, x, y, bucket, 1, colour);
}

// Item tabs take their height from rowHeights; every other tab uses 22.
int32_t rowHeightOf(int32_t tab) { return tab >= 0 && tab < 3 ? rowHeights[tab] : 22; }

// Checks gold, then weight, then the bag. Gold is taken only after the item was learned or added,
// so a refused purchase costs nothing.
void buy(int32_t player, ItemInstance& entry) {
    PlayerRecord& r = playerRecords[player];
    const int32_t price = itemBuyPrice(entry, player);
    if (r.gold < price) {
        refuse(player, "CantBuyTitle", "CantBuy");
        return;
    }
    // The weight counts the whole entry, with every unit of a stack.
    if (r.maxWeight < r.carriedWeight + panelItemWeight(entry, player)) {
        refuse(player, "CantHoldTitle", "CantHold");
        playHeroReaction(player, 0);
        return;
    }
    ItemInstance copy = entry;
    // When learnSpellFromScroll returns true, nothing is added to a bag, but the price is still
    // paid.
    if (!learnSpellFromScroll(&copy, player)) {
        // A full bag takes nothing: refused before any gold is spent.
        if (addItemToInventory(player, &entry) < 0) {
            refuse(player, "CantHoldTitle", "CantHold");
            return;
        }
    }
    playFxSound(kPurchaseSound);
    r.gold -= price;
    updateCarriedWeight(player);
}

// A quiver loses 20 per sale, or all it has if fewer (50 leaves 30); any other item loses one. At
// zero the item is removed; a magic item that remains recounts the potions.
void sell(int32_t player, int32_t bag, int32_t row) {
    PlayerRecord& r = playerRecords[player];
    ItemInstance& item = r.bags[bag].items[row];
    playFxSound(kSaleSound);
    r.gold += itemSellPrice(item, player);
    item.count = int16_t(item.count - (isQuiver(item) ? std::min<int16_t>(item.count, 20) : 1));
    if (item.count <= 0) removeInventoryItem(player, row, bag);
    else if (bag == BagMagic) recountPotions(player);
    updateCarriedWeight(player);
    recomputePlayerStats();
    sellPending[player] = 0;
}

// The six named potions are drunk as kinds 2..7 in list order; any other item toggles between
// equipped and unequipped.
void useOrEquip(int32_t player, ItemInstance& item) {
    static const char* const potions[6] = {"leshealingpotion", "healingpotion", "exhealingpotion",
                                           "lesrejuvpotion", "rejuvpotion", "exrejuvpotion"};
    for (int k = 0; k < 6; ++k)
        if (std::strcmp(typeOf(item).name, potions[k]) == 0) {
            drinkPotion(player, k + 2);
            return;
        }
    if (isItemInUse(player, &item)) unequipItem(player, &item);
    else equipItem(player, &item, 0);
}

} // namespace

const uint8_t* panelFont() { return requireLumpEntry("font.lmp", "gamefontmed.fnt"); }

const uint8_t* inventoryTexture(const char* name) { return requireLumpEntry("inventry.lmp", name); }

// A centred text is shifted left by half its measured width. Inside a band the text is clipped to
// that band.
void queuePanelText(int32_t x, int32_t y, const char16_t* text, uint32_t colour, bool centred, int32_t bucket) {
    const uint8_t* font = panelFont();
    if (!font || !text) return;
    if (centred) x -= panelTextWidth(text) / 2;
    queueTextBegin(font, bucket, 1, colour);
    if (rowBand) queueTextClip(rowBand->x0, rowBand->y0, rowBand->x1, rowBand->y1);
    queueWideText(x, y, text, 1023);
    queueTextEnd();
}

// Narrow text is widened through "%s" into 256 units before it is queued.
void queuePanelText8(int32_t x, int32_t y, const char* text, uint32_t colour, bool centred) {
    char16_t wide[256];
    formatTextNarrow(wide, 256, "%s", {text});
    queuePanelText(x, y, wide, colour, centred);
}

// Returns 0 without a font or a text. The copy is cut at kTextCopyUnits - 1 units.
int32_t panelTextWidth(const char16_t* text) {
    const uint8_t* font = panelFont();
    if (!font || !text) return 0;
    // Measured as it is drawn: with key prompts a button glyph shows as its key's name
    // ("[Enter]"), so a centred help line measured on its glyphs stood right of its middle.
    char16_t copy[kTextCopyUnits];
    textHooks.expandKeyPrompts(text, copy, kTextCopyUnits);
    copy[kTextCopyUnits - 1] = 0;
    selectTextFont(font);
    return textWidth16(copy, kTextCopyUnits);
}

// Gives all zeros while input is locked (closing the inventory sets 60 frames) or for a player
// outside 0..1.
PanelInput panelInput(int32_t player) {
    if (inputLockFrames != 0 || player < 0 || player > 1) return {0, 0, 0};
    const PadState& pad = padStates[player];
    return {pad.held, pad.pressed, pad.repeat};
}

// A message box of the player or of the HUD, or a sale waiting for its answer, holds the panel's
// input.
bool panelBlocked(int32_t player) {
    return playerMessageBox[player & 1].showing || hudMessageBox.showing || sellPending[player & 1];
}

// Mouse mode needs both key prompts and a usable mouse.
bool panelMouseMode() { return keyPromptsActive() && mouseUsable(); }

// 0.1 for a Sorceress or Drow, plus 0.05 per CHA point gained since the start: a Drow with 2 more
// CHA gets 0.2.
float priceBonus(int32_t player) {
    const PlayerRecord& r = playerRecords[player & 1];
    const float classBonus = r.heroClass == HeroSorceress || r.heroClass == HeroDrow ? 0.1f : 0.0f;
    return classBonus + 0.05f * float(r.abilities[AbilityCHA] - r.startingAbilities[AbilityCHA]);
}

// Truncated: value 100 with a bonus of 0.2 costs 80.
int32_t itemBuyPrice(const ItemInstance& item, int32_t player) {
    return int32_t(float(computeItemValue(item)) * (1.0f - priceBonus(player)));
}

// Per unit, times (1 + bonus), times 0.45, truncated, then times 20 for a quiver, and never below
// 1. Value 100, one unit and bonus 0.2 give 54. A quiver of 50 worth 100 with that bonus gives
// unit 2, then 1.08, then 1, then 20.
int32_t itemSellPrice(const ItemInstance& item, int32_t player) {
    const float unit = float(computeItemValue(item)) / float(item.count > 0 ? item.count : 1);
    int32_t price = int32_t(unit * (1.0f + priceBonus(player)) * 0.45f);
    if (isQuiver(item)) price *= 20;
    return std::max(price, 1);
}

// Count times the type's weight, halved for an elven item, and halved again for a quiver when the
// hero has the ArcaneQuiver feat. It is 0 without a type.
float panelItemWeight(const ItemInstance& item, int32_t player) {
    const ItemType* t = itemTypeOf(&item);
    if (!t) return 0;
    float w = float(item.count) * t->weight;
    if (item.modifiers & ItemMod::Elven) w *= 0.5f;
    if (t->kind == KindQuiver && getFeatLevel(player, Feat::ArcaneQuiver) != 0) w *= 0.5f;
    return w;
}

// Both edges count, so a width of 45 covers 46 columns.
bool isMouseInBox(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t mx = mouseVirtualX(1), my = mouseVirtualY();
    return mx >= x && mx <= x + width && my >= y && my <= y + height;
}

// Commas go every three digits from the right, never straight after the sign: 1234567 gives
// "1,234,567" and -1234 gives "-1,234". The text is cut at size - 1 characters.
void formatGroupedNumber(char* out, int32_t size, int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    const int32_t n = int32_t(std::strlen(digits));
    const int32_t sign = digits[0] == '-' ? 1 : 0;
    int32_t at = 0;
    for (int32_t i = 0; i < n && at < size - 1; ++i) {
        if (i > sign && (n - i) % 3 == 0 && at < size - 1) out[at++] = ',';
        if (at < size - 1) out[at++] = digits[i];
    }
    out[at] = 0;
}

// Returns the length kept. A name that fits stays whole. Otherwise each step drops one more
// character and puts "..." after the rest, until the name fits. Steps where the ellipsis would not
// fit in size are skipped. If even "..." alone is too wide, 0 is returned and the name is left as
// "...".
int32_t fitNameToWidth(char16_t* name, int32_t size, int32_t maxWidth) {
    int32_t n = 0;
    while (n < size - 1 && name[n]) ++n;
    if (panelTextWidth(name) <= maxWidth) return n;
    while (n > 0) {
        --n;
        if (n + 3 >= size) continue;
        name[n] = u'.';
        name[n + 1] = u'.';
        name[n + 2] = u'.';
        name[n + 3] = 0;
        if (panelTextWidth(name) <= maxWidth) return n + 3;
    }
    return 0;
}

// A held down or up starts a move only while the list is still, and down needs a row below the
// cursor. A move eases over 11 frames: the phase grows by 1/11 and the offset follows 3f² - 2f³ of
// a row, where the 0.01 lets the last step reach the whole row despite rounding. Then the cursor
// steps and the offset settles on its row.
void scrollPanelList(int32_t player, int32_t count, int32_t rowHeight, ItemPanel& p, int32_t lastShownRow) {
    if (panelBlocked(player)) return;
    // When the caller passes a negative limit, the cursor may rest 12 rows below the top row on
    // 22-high rows, and 4 on taller ones.
    if (lastShownRow < 0) lastShownRow = rowHeight == 22 ? 12 : 4;
    const PanelInput in = panelInput(player);
    if ((in.held & kHeldDown) && p.motion == 0 && p.cursorRow <= count - 2) p.motion = 1;
    if ((in.held & kHeldUp) && p.motion == 0 && p.cursorRow > 0) p.motion = -1;
    if (p.motion != 1 && p.motion != -1) return;
    p.motionPhase += 1.0f / 11.0f;
    const float f = p.motionPhase;
    p.scrollOffset = rowHeight * p.cursorRow +
                     int32_t((3 * f * f - 2 * f * f * f + 0.01f) * float(rowHeight) * float(p.motion));
    const int32_t below = rowHeight * (p.cursorRow - 1), above = rowHeight * (p.cursorRow + 1);
    if (p.scrollOffset > below && p.scrollOffset < above) return;
    playFxSound(kBrowseSound);
    p.cursorRow += p.motion;
    p.motionPhase = 0;
    // Moving down, the list follows until the cursor's row is shown again (a mouse may have
    // left the cursor on a row further down than the list lets a move rest on).
    if (p.motion > 0) p.topRow = std::max(p.topRow, p.cursorRow - lastShownRow);
    else p.topRow = std::min(p.topRow, p.cursorRow);
    p.motion = 0;
    p.scrollOffset = rowHeight * p.cursorRow;
    // A test seam: each move of a list's cursor is printed.
    if (menuReportWanted()) reportMilestone("list row %d of %d", p.cursorRow, count);
}

// Right or left on repeat picks a tab only while the list is still and outside the shop menu
// (state 3); motions 2 and 3 last one frame. Tabs stop at 0 and 5. A real change resets all of the
// player's panels and plays the tab sound.
void switchPanelTab(int32_t player, ItemPanel& p) {
    if (panelBlocked(player)) return;
    const PanelInput in = panelInput(player);
    if (p.motion == 0 && p.panelState != 3) {
        if (in.repeat & kRight) p.motion = 2;
        else if (in.repeat & kLeft) p.motion = 3;
    }
    if (p.motion != 2 && p.motion != 3) return;
    const int32_t before = p.tab;
    if (p.motion == 2 && p.tab < 5) ++p.tab;
    if (p.motion == 3 && p.tab > 0) --p.tab;
    p.motion = 0;
    if (p.tab == before) return;
    resetPlayerPanels(player);
    playFxSound(kTabSound);
}

// A weapon shows one icon per modifier family present, 20 apart from x+94, then its weight, and,
// except for quivers, its damage: at least 1, shown as "5" or "3-7". Armour shows its bonus plus
// the item's level, one less if rusty, or 0 for a type with no bonus. Anything else shows only its
// weight.
void drawItemStats(bool, int32_t x, int32_t y, const ItemInstance& item, uint32_t shade,
                   uint32_t textShade) {
    const ItemType* t = itemTypeOf(&item);
    if (!t) return;
    char text[32];
    const float weight = float(item.count) * t->weight * ((item.modifiers & ItemMod::Elven) ? 0.5f : 1.0f);
    auto weightAt = [&](int32_t ix, int32_t iy, int32_t tx, int32_t ty) {
        sprite("tinyweight.tex", ix, iy, shade);
        std::snprintf(text, sizeof text, "%.1f", double(weight));
        queuePanelText8(tx, ty, text, textShade);
    };
    if (t->bag == BagWeapons) {
        int32_t ix = x + 94;
        const struct {
            uint64_t bits;
            const char* icon;
        } icons[4] = {{ItemMod::Keen, "tinycritical.tex"},
                      {ItemMod::Shock | ItemMod::ShockBurst, "tinyeletric.tex"},
                      {ItemMod::Flaming | ItemMod::FlameBurst, "tinyflaming.tex"},
                      {ItemMod::Frost | ItemMod::FrostBurst, "tinyice.tex"}};
        for (const auto& icon : icons)
            if (item.modifiers & icon.bits) {
                sprite(icon.icon, ix, y, shade);
                ix += 20;
            }
        weightAt(x + 125, y + 22, x + 145, y + 19);
        if (t->kind != KindQuiver) {
            sprite("tinydamage.tex", x + 20, y + 3, shade);
            int low = 0, high = 0;
            itemElementalDamageRange(item, &low, &high);
            low = std::max(low, 1);
            if (low == high) std::snprintf(text, sizeof text, "%d", low);
            else std::snprintf(text, sizeof text, "%d-%d", low, high);
            queuePanelText8(x + 40, y, text, textShade);
        }
    } else if (t->bag == BagArmor) {
        sprite("tinyab.tex", x + 20, y + 6, shade);
        int32_t armour = 0;
        if (t->armorBonus != 0)
            armour = t->armorBonus + itemLevel(item) - ((item.modifiers & ItemMod::Rusty) ? 1 : 0);
        std::snprintf(text, sizeof text, "%d", armour);
        queuePanelText8(x + 40, y, text, textShade);
        weightAt(x + 125, y + 22, x + 145, y + 19);
    } else {
        weightAt(x + 20, y + 3, x + 40, y);
    }
}

namespace {

// The text a help bar shows and the button glyphs its format names, in order (no key: none).
struct HelpBarText {
    const char* key = nullptr;
    int32_t glyphs[3] = {};
    int32_t glyphCount = 0;
};

HelpBarText helpBarText(int32_t player, const ItemPanel& panel, int32_t helpMode) {
    // The accept (and equip) and back buttons are pairs of pad buttons with glyphs of their own;
    // the drop button is one.
    const int32_t accept = helpBarAcceptGlyph, back = menuBackGlyph, drop = helpBarMask4Glyph;
    const bool mouse = panelMouseMode();
    // In mouse mode the shop menu shows no text.
    if (helpMode == HelpShopMenu) return {mouse ? nullptr : "AcceptExit", {accept, back}, 2};
    if (helpMode == HelpJoin) return {player == 0 ? "Player1Enter" : "Player2Enter", {accept}, 1};
    if (panel.tab == 5) return {"ChooseDone", {accept, back}, 2};
    const HelpBarText onlyBack{"Back", {back}, 1};
    // Tabs outside 0..2 offer only Back, except tab 5, which was handled just above.
    if (panel.tab < 0 || panel.tab > 2) return onlyBack;
    // A tab with no item to act on offers none: an empty list, or on the inventory a selection
    // that is not one of this tab's items (left from another tab, or dropped).
    const PlayerRecord& r = playerRecords[player & 1];
    const InventoryBag& list = helpMode == HelpBuy ? panel.stock[panel.tab] : r.bags[panel.tab];
    const int32_t count = std::clamp(list.count, 0, kBagCapacity);
    if (helpMode == HelpBuy) return count > 0 ? HelpBarText{"BuyBack", {accept, back}, 2} : onlyBack;
    if (helpMode == HelpSell) return count > 0 ? HelpBarText{"SellBack", {accept, back}, 2} : onlyBack;
    // Other modes return no key, and so no text.
    if (helpMode != HelpInventory) return {};
    const ItemInstance* item = nullptr;
    // The selection counts only when it points into this tab's list at an item with a type.
    for (int32_t i = 0; i < count && !item; ++i)
        if (panel.selectedItem == &list.items[i] && itemTypeOf(&list.items[i])) item = panel.selectedItem;
    if (!item) return onlyBack;
    return {isItemInUse(player, item) ? "UnequipDropBack" : "EquipDropBack", {accept, drop, back}, 3};
}

// The item actions' long text takes two bands with two players in a language other than
// English (a tab with no item has only "Back").
bool helpBarTwoBands(const HelpBarText& help, int32_t helpMode) {
    return playerCount > 1 && currentLanguage != kLanguageEnglish && helpMode == HelpInventory && help.glyphCount == 3;
}

// The normal band starts at 429; a second band above it starts at 399.
constexpr int32_t kHelpBandTop = 429, kSecondHelpBandTop = 399;

// The top of the help bar the panel shows under its list: the list's rows end there.
int32_t helpBandTop(int32_t player, const ItemPanel& panel, int32_t helpMode) {
    return helpBarTwoBands(helpBarText(player, panel, helpMode), helpMode) ? kSecondHelpBandTop : kHelpBandTop;
}

} // namespace

// The band spans the whole window, and its text is centred at 320.
void drawHelpLine(const char16_t* text) {
    const int32_t margin = windowMargin();
    // The text first: a bucket draws its newest items first, so the band lies under it.
    queuePanelText(320, 429, text, greyColour(0x46), true, kHelpBucket);
    queueFilledRect(-margin, 429, 640 + margin, 455, kHelpBucket, greyColour(0, 0x40));
}

namespace {

// A one-player bar is centred at 320; two players' bars at 160 and 480. With two bands the text
// splits at its first newline, and the first part goes on the upper band. Otherwise newlines
// become spaces.
void queueHelpBarText(int32_t player, const HelpBarText& help, bool twoBands) {
    if (!help.key) return;
    char16_t text[256];
    const char16_t* format = lookupText(help.key);
    const int32_t* g = help.glyphs;
    // Only the glyphs named are passed, one to three of them.
    if (help.glyphCount == 1) formatText(text, 256, format, {g[0]});
    else if (help.glyphCount == 2) formatText(text, 256, format, {g[0], g[1]});
    else formatText(text, 256, format, {g[0], g[1], g[2]});
    const int32_t cx = playerCount > 1 ? (player == 0 ? 160 : 480) : 320;
    if (twoBands) {
        char16_t* second = text;
        while (*second && *second != u'\n') ++second;
        if (*second) *second++ = 0;
        queuePanelText(cx, 399, text, greyColour(0x46), true, kHelpBucket);
        queuePanelText(cx, 429, second, greyColour(0x46), true, kHelpBucket);
        return;
    }
    for (char16_t* c = text; *c; ++c)
        if (*c == u'\n') *c = u' ';
    queuePanelText(cx, 429, text, greyColour(0x46), true, kHelpBucket);
}

} // namespace

// Nothing is drawn without a hero. With hero flag 4 the text is left out but the band still shows.
// In mouse mode the shop menu gets no band.
void drawButtonHelpBar(int32_t player, const ItemPanel& panel, int32_t helpMode) {
    const PlayerRecord& r = playerRecords[player & 1];
    const Player* hero = r.player;
    if (!hero) return;
    const bool two = playerCount > 1;
    const HelpBarText help = helpBarText(player, panel, helpMode);
    const bool twoBands = helpBarTwoBands(help, helpMode);
    if (!(hero->flags & 4)) queueHelpBarText(player, help, twoBands);
    // The bands after their texts: a bucket draws its newest items first, so they lie under.
    if (panelMouseMode() && helpMode == HelpShopMenu) return;
    // The whole window, or with two players the player's half of it.
    const int32_t margin = windowMargin();
    // Player 0 of two gets the left part up to 320; player 1 gets from 320 to the right margin.
    const int32_t x0 = two && player != 0 ? 320 : -margin;
    const int32_t x1 = two && player == 0 ? 320 : 640 + margin;
    queueFilledRect(x0, kHelpBandTop, x1, 455, kHelpBucket, greyColour(0, 0x40));
    if (twoBands) queueFilledRect(x0, kSecondHelpBandTop, x1, 423, kHelpBucket, greyColour(0, 0x40));
}

// Counts each item prop and keeps the one farthest from hero 0, or from hero 1 when there is no
// hero 0.
void countDroppedItem(GameObject* object, void*) {
    if (!itemPropMaker.isItemProp || !itemPropMaker.isItemProp(object)) return;
    ++droppedItemCount.count;
    const Player* hero = playerRecords[0].player ? playerRecords[0].player : playerRecords[1].player;
    if (!hero) return;
    const float dx = object->position.x - hero->position.x, dy = object->position.y - hero->position.y,
                dz = object->position.z - hero->position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > droppedItemCount.farthest || !droppedItemCount.farthestItem) {
        droppedItemCount.farthest = d;
        droppedItemCount.farthestItem = object;
    }
}

// Takes up to 128 objects within 240 across and 12000 up or down of the hero, and counts item
// props across the level. A drop is refused when more than 32 objects lie near.
bool dropLimitAllows(int32_t player) {
    const Player* hero = playerRecords[player & 1].player;
    int32_t near = 0;
    if (hero) {
        const Vec3 lo{hero->position.x - 240, hero->position.y - 240, hero->position.z - 12000};
        const Vec3 hi{hero->position.x + 240, hero->position.y + 240, hero->position.z + 12000};
        GameObject* found[128];
        near = queryObjectsInBox(&lo, &hi, found, 128);
    }
    droppedItemCount = {};
    forEachObject(countDroppedItem, nullptr);
    const HeroWorldHooks& w = heroWorld();
    // With level flag 0x800000 each prop counts four times, so 32 props reach 128.
    if (w.levelFlags && (w.levelFlags() & 0x800000)) droppedItemCount.count *= 4;
    // At 128 or more the farthest prop is deleted, whether or not the drop is then allowed.
    if (droppedItemCount.count >= 128 && droppedItemCount.farthestItem) {
        delete droppedItemCount.farthestItem;
        droppedItemCount.farthestItem = nullptr;
    }
    if (near > 32) {
        refuse(player, "CantDropTitle", "CantDrop");
        return false;
    }
    return true;
}

// One frame of a panel. It handles back and tab input and scrolling. For item tabs it then draws
// the selection bar and each row with its name, price, count, stats and tint, and runs the cursor
// row's trigger for buying, selling or using. Other tabs go to the level-up screen. The tab strip
// comes last.
void runInventoryPanel(int32_t player, ItemPanel& panel, int32_t mode) {
    PlayerRecord& r = playerRecords[player & 1];
    const bool mouse = panelMouseMode();
    const bool blocked = panelBlocked(player);
    const PanelInput in = panelInput(player);
    const int32_t x = panel.x;
    const uint32_t pulse = pulseAlpha();

    // Arrow buttons show for item tabs in mouse mode, except in the shop menu, lit by the hot zone
    // under the mouse.
    if (mouse && panel.tab >= 0 && panel.tab <= 2 && panel.panelState != 3) {
        const VirtualControls* c = VirtualControls::s_pInstance;
        drawArrowButtons(c ? findHotZoneUnderMouse(c->zones) : -1, -10, 250, -10, 250);
    }
    const int32_t rowHeight = rowHeightOf(panel.tab);
    // With keys the cursor stays two rows below the top once scrolled: with 72-high rows and a
    // scroll of 360, the list starts at 216.
    int32_t listOffset = mouse ? panel.topRow * rowHeight : std::max(panel.scrollOffset - 2 * rowHeight, 0);
    // Back in buy or sell returns the shop panel to its menu at its last choice, 30 per menu row.
    // The stats cursor resets in every mode.
    if ((in.pressed & panelBackMask) && !blocked) {
        if (mode == PanelBuy || mode == PanelSell) {
            ItemPanel& shop = shopPanels[player & 1];
            shop.panelState = 3;
            shop.motion = 0;
            shop.motionPhase = 0;
            shop.topRow = 0;
            shop.cursorRow = shop.menuChoice;
            shop.scrollOffset = shop.menuChoice * 30;
        }
        statsPanels[player & 1].cursorRow = 0;
        statsPanels[player & 1].scrollOffset = 0;
    }
    // Tabs do not switch on tabs 4 and 5 while the stats panel is moving.
    if (!((panel.tab == 4 || panel.tab == 5) && statsPanels[player & 1].motion != 0)) switchPanelTab(player, panel);
    const bool itemTab = panel.tab >= 0 && panel.tab <= 2;
    InventoryBag* list = nullptr;
    if (itemTab) list = mode == PanelBuy ? &panel.stock[panel.tab] : &r.bags[panel.tab];
    const int32_t count = list ? std::clamp(list->count, 0, kBagCapacity) : 0;
    // The list lies between the tab strip and the help bar.
    const int32_t listBottom = itemTab ? helpBandTop(player, panel, mode) : 480;
    const uint8_t* cursor = inventoryTexture("cursorright.tex");
    const int32_t cursorHalf = cursor ? texHeight(cursor) / 2 : 0;
    // Scrolled by its top row (keys and mouse), the list moves on once the cursor's row would
    // reach into the help bar: the cursor rests on the last row shown whole.
    const int32_t lastShownRow = std::max((listBottom - (kRowBandBelow + 140 - cursorHalf)) / rowHeight, 0);
    scrollPanelList(player, count, rowHeight, panel, lastShownRow);

    if (itemTab) {
        // A row light for the item models; another light replaces it after the rows.
        Vec3 rowLight{-0.26f, -0.6f, 0.58f};
        setSceneLight(&rowLight, 134, 123, 121, 50, 50, 50);
        // Matches listOffset: with keys the bar stays on the third row once the list scrolls, so a
        // scroll of 360 with 72-high rows puts it at 144.
        const int32_t selectedTop = mouse ? (panel.cursorRow - panel.topRow) * rowHeight
                                          : std::min(panel.scrollOffset, 2 * rowHeight);
        if (count > 0) {
            // A cursor the mouse put on a row half under the help bar reaches it.
            const ClipToBand clip(RowBand{x, 90, x + 320, listBottom});
            const uint32_t bar = pulse << 24 | 0x808080;
            sprite("striptop.tex", x + 6, selectedTop + 102, bar);
            sprite("stripbottom.tex", x + 6, selectedTop + 167, bar);
            sprite("stripleft.tex", x + 6, selectedTop + 102, bar);
            sprite("stripright.tex", x + 310, selectedTop + 102, bar);
        }
        // Recomputed because scrollPanelList may have moved the cursor or the top row this frame.
        listOffset = mouse ? panel.topRow * rowHeight : std::max(panel.scrollOffset - 2 * rowHeight, 0);
        for (int32_t i = 0; i < count; ++i) {
            ItemInstance& item = list->items[i];
            if (!itemTypeOf(&item)) continue;
            // Rows outside 1..479 are skipped entirely, input included.
            const int32_t y = rowHeight * i - cursorHalf - listOffset + 140;
            if (y < 1 || y > 479) continue;
            // The band runs from 25 above to 40 below the row, kept below the tab strip at 90 and
            // above listBottom.
            const int32_t bandTop = std::max(y - 25, 90), bandBottom = std::min(std::max(y + kRowBandBelow, 90), listBottom);
            // A row wholly under the help bar has an empty band: nothing of it shows.
            if (bandTop < bandBottom) {
                const float lift = panel.tab == BagArmor ? 4.856f : 1.79f;
                // Armour rows lift the model by 4.856, other rows by 1.79, before truncating.
                const int32_t rowPosition = int32_t(float(y) + 200.0f - lift);
                drawInventoryItem(&item, player, rowPosition, true, listBottom);
                drawInventoryItem(&item, player, rowPosition, false, listBottom);
                // A row is drawn as selected only while the cursor is still.
                const bool selected = i == panel.cursorRow && panel.motion == 0;
                const uint32_t shade = greyColour(selected ? 0x80 : 0x60);
                const uint32_t textShade = greyColour(selected ? 0x46 : 0x34);

                // A copy keeps the whole name; before and after are its lengths before and after
                // fitting.
                char16_t name[kItemNameUnits + 4];
                formatItemName(item, name, kItemNameUnits);
                char16_t whole[kItemNameUnits + 4];
                std::memcpy(whole, name, sizeof whole);
                const int32_t before = [&] { int32_t n = 0; while (name[n]) ++n; return n; }();
                const int32_t after = fitNameToWidth(name, int32_t(std::size(name)), kNameWidth);
                {
                    const ClipToBand clip(RowBand{x, bandTop, x + 320, bandBottom});
                    if (const uint8_t* font = panelFont()) {
                        queueTextBegin(font, kPanelBucket, 1, textShade);
                        queueTextClip(x, bandTop, x + 320, bandBottom);
                        queueWideText(x + 20, y - 25, name, 1023);
                        queueTextEnd();
                    }
                    // A shortened selected name is also shown whole on a box centred at 320, at y
                    // 215 for player 0 and 195 for player 1.
                    if (selected && after != before) {
                        // Above the list, outside every row.
                        const ClipToBand unclipped(std::nullopt);
                        const int32_t w = panelTextWidth(whole);
                        const int32_t ty = player == 0 ? 215 : 195;
                        queueFilledRect(320 - w / 2 - 5, ty, 320 + w / 2 + 5, ty + 20, kPanelBucket,
                                        greyColour(0, 0x40));
                        queuePanelText(320, ty, whole, textShade, true);
                    }
                    // Buy mode shows the buying price; selling and the inventory show the selling
                    // price.
                    char price[24];
                    formatGroupedNumber(price, sizeof price,
                                        mode == PanelBuy ? itemBuyPrice(item, player)
                                                         : itemSellPrice(item, player));
                    queuePanelText8(x + 40, y + 15, price, textShade);
                    sprite("tinygp.tex", x + 20, y + 19, shade);
                    // Counts above 1 are right-aligned to x + 303.
                    if (item.count > 1) {
                        char countText[24];
                        std::snprintf(countText, sizeof countText, "x %d", int(item.count));
                        char16_t wide[24];
                        formatTextNarrow(wide, 24, "%s", {countText});
                        queuePanelText(x + 303 - panelTextWidth(wide), y - 25, wide, textShade);
                    }
                    drawItemStats(selected, x, y - 5, item, shade, textShade);
                    const ItemType& t = typeOf(item);
                    // An item in use gets one tint, a Sorceress's great sword, axe-hammer or
                    // halberd another, and anything else the default.
                    uint32_t tint = 0x20000000;
                    if (isItemInUse(player, &item))
                        tint = 0x20008000;
                    else if (r.heroClass == HeroSorceress &&
                             (t.category == CategoryGreatSword || t.category == CategoryAxeHammer ||
                              std::strcmp(t.name, "halberd") == 0))
                        tint = 0x20000080;
                    queueFilledRect(x + 10, bandTop, x + 310, bandBottom, kPanelBucket, tint);
                }
            }

            bool clicked = false;
            // Hovering a row from the top row down moves the cursor to it and ends that row's work
            // for the frame. A click on the cursor's row triggers it.
            if (mouse && i >= panel.topRow && isMouseInBox(x + 10, bandTop, 300, bandBottom - bandTop)) {
                if (i != panel.cursorRow) {
                    panel.cursorRow = i;
                    panel.scrollOffset = rowHeight * i;
                    playFxSound(kBrowseSound);
                    continue;
                }
                if (mouseLeftPressed()) {
                    clicked = true;
                    playFxSound(kBrowseSound);
                }
            }
            if (i != panel.cursorRow) continue;
            // A plain item triggers once per press. A stack triggers on repeat, or once per press
            // in mouse mode.
            const uint32_t a = in.pressed & panelAcceptMask;
            const uint32_t b = (mouse ? in.pressed : in.repeat) & panelAcceptMask;
            const bool trigger = clicked || (isStack(item) ? b != 0 : a != 0);
            if (mode == PanelBuy) {
                // Buying needs an unblocked panel and no move under way.
                if (!blocked && trigger && panel.motionPhase == 0) buy(player, item);
            } else if (mode == PanelSell) {
                // A Drow cannot sell rows 0 and 1 of the weapons bag.
                if (r.heroClass == HeroDrow && panel.tab == BagWeapons && i <= 1) {
                    if (trigger && panel.motionPhase == 0) refuse(player, "CantSellTitle", "DrowNoSell");
                    continue;
                }
                // Once a sale is pending, an item in use asks first: answer 0 keeps asking next
                // frame, 1 cancels, and any other answer goes on to sell.
                if (trigger && panel.motionPhase == 0 && !blocked) sellPending[player & 1] = 1;
                if (!sellPending[player & 1]) continue;
                if (isItemInUse(player, &item)) {
                    const int32_t answer = runYesNoDialog(lookupText("AreYouSure"), -150, player, 320 * player - 160);
                    if (answer == 0) continue;
                    if (answer == 1) {
                        sellPending[player & 1] = 0;
                        continue;
                    }
                    // Selling an equipped weapon other than a quiver leaves the hero with stance
                    // 5.
                    if (panel.tab == BagWeapons && !isQuiver(item)) {
                        r.weaponStyle = 5;
                        refreshHeroAppearance(player);
                    }
                }
                sell(player, panel.tab, i);
                break; // the list changed under the loop
            } else {
                // The inventory records the cursor's item as the selection, which the help bar and
                // rejoining read. Equip or a click uses the item; drop drops it when the limit
                // allows. The loop stops after any drop attempt.
                if (blocked || panel.motionPhase != 0) continue;
                panel.selectedItem = &item;
                panel.selectedRow = i;
                const uint32_t drop = (isStack(item) ? in.repeat : in.pressed) & panelDropMask;
                if ((in.pressed & panelEquipMask) || clicked) {
                    useOrEquip(player, item);
                } else if (drop) {
                    if (dropLimitAllows(player)) dropInventoryItem(player, &item, i);
                    break;
                }
            }
        }
        Vec3 light{-0.5f, -0.5f, 0.5f};
        setSceneLight(&light, 101, 107, 78, 38, 40, 48);
        // With no items, the tab's empty message shows 120 into the player's half.
        if (count == 0) {
            static const char* const empty[3] = {"NoWeapons", "NoArmor", "NoMagic"};
            queuePanelText(320 * player + 120, 240, lookupText(empty[panel.tab]), greyColour(0x46));
        }
    } else {
        // Tabs 3, 4 and 5 run level-up screen modes 0, 1 and 3.
        static const int32_t screenMode[3] = {0, 1, 3};
        runLevelUpScreen(player, screenMode[panel.tab - 3]);
    }
    // The glow is queued before its strip; since newest items draw first, the glow lies over the
    // strip.
    if (panel.tab >= 0 && panel.tab < 6) {
        sprite(kTabs[panel.tab].glow, x + kTabs[panel.tab].glowOffset, 53, pulse << 24 | 0x808080);
        sprite(kTabs[panel.tab].strip, x, 51, greyColour(0x80));
    }
    // A click on another tab's box switches to that tab and resets the player's panels.
    if (mouse && mouseLeftPressed()) {
        for (int32_t t = 0; t < 6; ++t) {
            const int32_t bx = x + kTabBoxStarts[t], bw = kTabBoxStarts[t + 1] - kTabBoxStarts[t] - 1;
            if (!isMouseInBox(bx, 51, bw, 38) || t == panel.tab) continue;
            playFxSound(kTabSound);
            panel.tab = t;
            resetPlayerPanels(player);
            break;
        }
    }
    // Drawn at x 0 whatever the panel's x.
    sprite("stripinvleft.tex", 0, 0, greyColour(0x80));
}
