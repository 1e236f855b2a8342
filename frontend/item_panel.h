#pragma once
// The item list panel: one player's list for one frame in the shop (buy, sell) or on the
// inventory screen (equip, use, drop), on six tabs (three bags, then the character sheet, the
// quest list and the feat page, which the level-up screen draws). Also the panel's small
// parts: eased list scrolling, the tab change, the stat icons of a row, the help band and the
// mouse box test. Main thread only.
#include "player/inventory.h"

#include <cstdint>

class GameObject;

enum PanelMode : int32_t { PanelBuy = 0, PanelSell = 1, PanelInventory = 2 };

// Help modes of drawButtonHelpBar.
enum PanelHelp : int32_t {
    HelpJoin = -2,
    HelpShopMenu = -1,
    HelpBuy = 0,
    HelpSell = 1,
    HelpInventory = 2,
};

// Action masks of the panels (set at level set-up from the button maps).
extern uint32_t panelAcceptMask;
extern uint32_t panelBackMask;
extern uint32_t panelEquipMask;
extern uint32_t panelDropMask;

// 1 while a sale of an item in use waits for the player's answer.
extern int32_t sellPending[2];

// The pad words a panel reads this frame (all zero while the menu input is locked).
struct PanelInput {
    uint32_t held, pressed, repeat;
};
PanelInput panelInput(int32_t player);
// Blocked: the player's message box, the HUD's modal box or a sale waiting for its answer.
bool panelBlocked(int32_t player);
// Keys and mouse drive the panels (key prompts on, the mouse not suppressed).
bool panelMouseMode();

// The price bonus from class and charisma, the buy price of an instance (its whole stack),
// the sell price of one unit (of a bundle of 20 for a quiver item) and an item's weight.
float priceBonus(int32_t player);
int32_t itemBuyPrice(const ItemInstance& item, int32_t player);
int32_t itemSellPrice(const ItemInstance& item, int32_t player);
float panelItemWeight(const ItemInstance& item, int32_t player);

void runInventoryPanel(int32_t player, ItemPanel& panel, int32_t mode);
// The list follows the cursor moving down once it passes `lastShownRow` rows below the top
// row (-1: 4, or 12 for rows of 22 units).
void scrollPanelList(int32_t player, int32_t count, int32_t rowHeight, ItemPanel& panel, int32_t lastShownRow = -1);
void switchPanelTab(int32_t player, ItemPanel& panel);
// The mouse (virtual coordinates) inside the box, edges included.
bool isMouseInBox(int32_t x, int32_t y, int32_t width, int32_t height);
void drawItemStats(bool selected, int32_t x, int32_t y, const ItemInstance& item, uint32_t shade,
                   uint32_t textShade);
void drawButtonHelpBar(int32_t player, const ItemPanel& panel, int32_t helpMode);
void drawHelpLine(const char16_t* text);

// The drop limit's walk: ItemProps counted, the farthest from the heroes remembered.
struct DroppedItemCount {
    int32_t count;
    float farthest;
    GameObject* farthestItem;
};
extern DroppedItemCount droppedItemCount;
void countDroppedItem(GameObject* object, void* context);
// The drop limit: the farthest dropped item goes when 128 or more lie in the level; false
// (refused with "CantDrop") when more than 32 objects are near the player's hero.
bool dropLimitAllows(int32_t player);

// Draws "%d" with commas between groups of three digits ("1,234,567").
void formatGroupedNumber(char* out, int32_t size, int32_t value);
// Cuts a name one unit at a time from its end, adding "...", until it is at most maxWidth
// wide in the current font; returns its length.
int32_t fitNameToWidth(char16_t* name, int32_t size, int32_t maxWidth);

// Panel sound entries of "fx.lmp".
inline constexpr const char* kBrowseSound = "game_butn_browse.anm";
inline constexpr const char* kTabSound = "game_butn_tab.anm";
inline constexpr const char* kPurchaseSound = "game_coin_purch.anm";
inline constexpr const char* kSaleSound = "game_coin_sell.anm";

// The panels' shared texts and sprites (bucket, font).
inline constexpr int32_t kPanelBucket = 4;
// The help bars and help lines: above the panels, the stage columns and the hero on the stage,
// so that nothing covers their texts.
inline constexpr int32_t kHelpBucket = 7;
// The level-up pages' detail box texts: their window frame is drawn at once, during the draw
// pass and over the hero on the stage; a queued text lies on it only from a bucket drawn after
// the pass, which under a menu scene means the top layer (the lower buckets go beneath the next
// frame's stage).
inline constexpr int32_t kDetailBucket = 7;
const uint8_t* panelFont();
const uint8_t* inventoryTexture(const char* name);
// A UTF-16 text queued at (x, y) in the colour; centred at x when asked.
void queuePanelText(int32_t x, int32_t y, const char16_t* text, uint32_t colour, bool centred = false,
                    int32_t bucket = kPanelBucket);
void queuePanelText8(int32_t x, int32_t y, const char* text, uint32_t colour, bool centred = false);
// Width of a text in the panel font.
int32_t panelTextWidth(const char16_t* text);
// Packed grey with alpha: (alpha << 24) | grey in red, green and blue.
constexpr uint32_t greyColour(uint32_t grey, uint32_t alpha = 0x80) {
    return alpha << 24 | grey << 16 | grey << 8 | grey;
}
