// The shop: opening with its stock, the task with the panels, backdrops and keeper comments,
// the Buy/Sell menu, the counters and closing.
#include "frontend/shop.h"

#include "engine/demon.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/message_box.h"
#include "frontend/virtual_controls.h"
#include "objects/game_object.h"
#include "objects/name_table.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/hero_screen_hooks.h"
#include "player/hero_preview.h"
#include "frontend/item_panel.h"
#include "player/item_sounds.h"
#include "player/item_values.h"
#include "frontend/level_up.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/random_items.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/scene_light.h"
#include "render/tex_image.h"
#include "script/action_signals.h"
#include "script/game_vars.h"
#include "script/native_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Index of the shop's keeper, set from the level name by openShop; kKeepers and keeperFirstVisit
// are indexed by it.
int32_t shopKeeper = KeeperRaroriv;
AnimChannelStack shopKeeperStack;
// Points at shopKeeperStack unless openShop finds the level's Didazuz object, whose own stack is
// then animated instead. drawRaroriv always advances shopKeeperStack itself.
AnimChannelStack* keeperStack = &shopKeeperStack;
// Number of the keeper's next comment clip; keeperClipName turns it into a file name, so 5 with
// the "bart" prefix gives "bart05.vag" and "bart05.anm".
int32_t keeperComment = 0;
// Bit n set lets chooseKeeperComment(0) step to comment n. It is rebuilt at each opening from game
// variables.
uint32_t keeperCommentMask = 0;
// One flag per kKeepers entry. chooseKeeperComment(1) clears the keeper's flag after using it, and
// nothing here sets it again.
int32_t keeperFirstVisit[3] = {1, 1, 1};
// Set by openShop. While it is set, keeperComments neither starts a clip nor returns to idle; it
// is cleared on the 20th frame after opening.
int32_t greetingPending = 0;
int32_t shopOpeningFrame = 0;
// keeperTalking is set when a voice clip starts on stream 1. keeperTalkStart holds that stream's
// position at the start, so the matching animation waits until the position has moved.
int32_t keeperTalking = 0;
int32_t keeperTalkStart = 0;

namespace {

// The Buy and Sell buttons' tops; their texts are written 2 units lower.
constexpr int32_t kBuyButtonY = 331, kSellButtonY = 370;

// Fixed stock used at every difficulty but 3, each entry a descriptor handed to
// parseItemDescriptor. fixedStockList pairs each level's weapon, armour and magic arrays with
// their sizes.
const char* const kTavernWeapons[] = {
    "arrows", "club+fine", "dagger", "handaxe", "halberd", "spear+1", "warhammer", "shortbow",
    "shortbow+rusty", "shortsword+2", "battleaxe", "ltMace+fine", "staff+masterwork", "longsword+1+fire",
    "battleaxe+fireburst+1", "bastardsword+1+ice", "shortbow+masterwork+1"};
const char* const kTavernArmour[] = {
    "steelshield", "paddedarmor", "paddedboots", "paddedgloves", "paddedhelmet", "leatherarmor",
    "leatherboots", "leathergloves", "leatherhelmet", "sleatherarmor", "sleatherboots", "sleathergloves",
    "sleatherhelmet", "scalemail", "scaleboots", "scalegloves", "scalehelmet"};
const char* const kTavernMagic[] = {"healingpotion", "recallpotion", "rejuvpotion", "ring+protection+1",
                                    "amulet+dexterity+1"};
const char* const kMineWeapons[] = {
    "arrows", "dagger+mithril+iceburst", "morningstar+fine", "handaxe+mithril", "battleaxe+fine",
    "longsword+fine", "ltMace+masterwork+fire", "shortsword+ice", "warhammer+masterwork+ice+2",
    "morningstar+masterwork+1+disruption", "shortbow+fine+2", "spear+fine+3",
    "longsword+masterwork+1+fireburst", "staff+mithril+fireburst", "battleaxe+masterwork+iceburst+2",
    "halberd+mithral+defense+4", "shortbow+masterwork+2+ice", "scimitar+mithril+2",
    "greatsword+masterwork+speed"};
const char* const kMineArmour[] = {
    "steelshield+2", "paddedarmor+3", "paddedboots+2", "paddedgloves+1", "paddedhelmet+2",
    "leatherarmor+1", "leatherboots+1", "leathergloves+2", "leatherhelmet+1", "sleatherarmor+1",
    "sleatherboots+1", "sleathergloves+1", "sleatherhelmet+1", "scalemail", "scaleboots", "scalegloves",
    "scalehelmet", "chainmail", "chainboots", "chainhelmet", "chaingloves", "scalemail+elven+2"};
const char* const kMineMagic[] = {"healingpotion", "recallpotion", "rejuvpotion", "amulet+strength+1",
                                  "ring+constitution+1", "amulet+dexterity+1", "amulet+dexterity+2",
                                  "amulet+intelligence+2", "ring+protection+3"};
const char* const kTempleWeapons[] = {
    "arrows", "shortsword+adamantine+2", "morningstar+masterwork+1", "greataxe+mithril+1",
    "battleaxe+masterwork+2+iceburst", "scimitar+masterwork+2+speed", "longsword+masterwork+1",
    "ltMace+mithril+fireburst+2", "shortsword+ice+3", "warhammer+masterwork+shock+3",
    "morningstar+mithril+1+fireburst", "shortbow+masterwork+4", "spear+masterwork+3+speed",
    "longsword+mithril+1+iceburst", "staff+mithril+shockburst+1", "battleaxe+mithril+shockburst+3",
    "halberd+adamantine+speed+3", "shortbow+mithril+3+iceburst", "bastardsword+adamantine+2",
    "morningstar+mithril+disruption+3"};
const char* const kTempleArmour[] = {
    "scalemail+1", "scaleboots+1", "scalegloves+1", "scalehelmet+1", "chainmail", "chainboots",
    "chainhelmet", "chaingloves", "chainmail+2", "chainboots+2", "chainhelmet+1", "chaingloves+1",
    "hplatemail", "hplateboots", "hplategloves", "hplatehelmet", "platemail", "plateboots",
    "plategloves", "platehelmet"};
const char* const kTempleMagic[] = {"exhealingpotion", "recallpotion", "exrejuvpotion", "ring+strength+3",
                                    "amulet+constitution+3", "amulet+dexterity+2", "ring+dexterity+4",
                                    "amulet+intelligence+4", "amulet+protection+4"};

// Per keeper: the lump holding his assets, the idle animation in it, and the prefix of his comment
// clip names.
struct KeeperInfo {
    const char* lump;
    const char* idle;
    const char* prefix;
};
// The third entry is all null. openShop and keeperComments only index this table when the keeper
// is not Vavidiv, and keeperClipName falls back to an empty prefix.
constexpr KeeperInfo kKeepers[3] = {{"raroriv.lmp", "idle1.anm", "bart"},
                                    {"didazuz.lmp", "branidle.anm", "bran"},
                                    {nullptr, nullptr, nullptr}};

// Substring test, so openShop's check for "mine" matches any level name containing it, such as
// "minecamp".
bool nameHas(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

void emptyStack(AnimChannelStack& stack) {
    releaseAnimChannels(stack);
    stack.count = 0;
    stack.flags = 0;
}

// Once the bag holds kBagCapacity items, further descriptors are silently dropped.
void appendParsed(InventoryBag& bag, const char* descriptor) {
    if (bag.count >= kBagCapacity) return;
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    bag.items[bag.count++] = item;
}

// Only made items are appended: an entry the draw fails to fill is not left stale.
void appendRandom(InventoryBag& bag, int32_t target, int32_t kind) {
    // A full bag takes no draw at all, so pickRandomItem is not called.
    if (bag.count >= kBagCapacity) return;
    ItemInstance item{};
    item.type = -1;
    if (pickRandomItem(&item, target, kind)) bag.items[bag.count++] = item;
}

// Every slot is reset to type -1, not just the first count, so no entry beyond count keeps an old
// item.
void clearBag(InventoryBag& bag) {
    for (ItemInstance& i : bag.items) i = ItemInstance{-1, 0, {0, 0}, 0};
    bag.count = 0;
}

// Insertion sort, cheapest first by computeItemValue. Only strictly greater neighbours are
// swapped, so items of equal value keep their order. Each step compares all the way down with no
// early exit.
void sortByValue(InventoryBag& bag) {
    for (int32_t j = 1; j < bag.count; ++j)
        for (int32_t k = j; k >= 1; --k)
            if (computeItemValue(bag.items[k - 1]) > computeItemValue(bag.items[k]))
                std::swap(bag.items[k - 1], bag.items[k]);
}

// Direction and colours come from tweak values. shopTask applies this after saving the scene light
// and again just before drawing the keeper.
void setShopLight() {
    Vec3 d{tweak::shop_light_dir_x, tweak::shop_light_dir_y, tweak::shop_light_dir_z};
    setSceneLight(&d, uint8_t(tweak::shop_light_dir_red), uint8_t(tweak::shop_light_dir_green),
                  uint8_t(tweak::shop_light_dir_blue), uint8_t(tweak::shop_light_ambient_red),
                  uint8_t(tweak::shop_light_ambient_green), uint8_t(tweak::shop_light_ambient_blue));
}

// A missing lump entry draws nothing. bucket defaults to 0; the columns use 4.
void backdrop(const char* lump, const char* name, int32_t x, int32_t y, int32_t bucket = 0) {
    if (const uint8_t* t = requireLumpEntry(lump, name)) queueSprite(t, x, y, bucket, 1, 0x80808080u);
}

// The marble is drawn at x and again one texture width to the left, so it covers from x minus its
// width to x plus its width.
void marbleAt(int32_t x) {
    if (const uint8_t* t = inventoryTexture("marble.tex")) {
        queueSprite(t, x, 0, 0, 1, 0x80808080u);
        queueSprite(t, x - texWidth(t), 0, 0, 1, 0x80808080u);
    }
}

void rarorivColumns() {
    backdrop("inventry.lmp", "columnb.tex", 289, 0, 4);
    backdrop("inventry.lmp", "columnc.tex", 574, 0, 4);
}

// Returns the panel to state 3, the Buy/Sell menu, with the cursor on Buy and all scrolling and
// motion reset.
void resetPanelForMenu(ItemPanel& p) {
    p.panelState = 3;
    p.cursorRow = 0;
    p.scrollOffset = 0;
    p.motionPhase = 0;
    p.motion = 0;
    p.topRow = 0;
}

// Run each frame while the shop is open. On exactly the 20th frame after opening the greeting is
// forced. A single channel held at its end is blended back to idle. Otherwise, with one channel
// and no clip talking, a roll of about 1 in 400 per frame starts a voice clip. Once stream 1 has
// advanced, the matching .anm is pushed and the next comment is chosen.
void keeperComments() {
    if (shopKeeper == KeeperVavidiv || !keeperStack) return;
    const KeeperInfo& k = kKeepers[shopKeeper];
    bool greeting = false;
    if (frameCounter.load() - shopOpeningFrame == 20) {
        greetingPending = 0;
        greeting = true;
    }
    // Before the greeting frame nothing happens, so the keeper stays in the idle animation that
    // openShop pushed.
    if (greetingPending) return;
    AnimChannelStack& stack = *keeperStack;
    // A lone channel held at its end means a talking animation has run out.
    const bool oneEnded = stack.count == 1 && stack.channels[0].clip &&
                          (stack.flags & kAnimHeldAtEnd);
    if (oneEnded) {
        if (const uint8_t* idle = requireLumpEntry(k.lump, k.idle)) pushAnimationBlendIn(stack, idle, 0.5f, 3);
    } else if (stack.count == 1 && !keeperTalking) {
        const uint32_t roll = gameRandom();
        if (roll % 400 == 1 || greeting) {
            char clip[32];
            keeperClipName(clip, sizeof clip, shopKeeper, keeperComment, "vag");
            keeperTalking = 1;
            // The start position is recorded so that the check below pushes the animation only
            // once the stream has moved past it.
            keeperTalkStart = getStreamPosition(1);
            playMouthClip(1, clip, 0);
        }
    }
    if (keeperTalking && getStreamPosition(1) - keeperTalkStart > 0) {
        char clip[32];
        keeperClipName(clip, sizeof clip, shopKeeper, keeperComment, "anm");
        if (const uint8_t* anim = requireLumpEntry(k.lump, clip)) pushAnimation(stack, anim, 0.3f, 0.1f, 8);
        keeperTalking = 0;
        // Chooses the comment for the next time, so the same clip is not repeated right away.
        chooseKeeperComment(0);
    }
}

// The stack is advanced every frame, even when the keeper is not drawn. He is drawn only in a
// one-player game, or when the second player's panel is closed (state 2), since his place is on
// that side.
void drawRaroriv() {
    advanceAnimations(shopKeeperStack, 1.0f, Vec3{0, 0, 0});
    if (!(playerCount < 2 || shopPanels[1].panelState == 2)) return;
    Matrix43 m;
    buildTransform(m, Vec3{tweak::shop_human_x, tweak::shop_human_y1, tweak::shop_human_z},
                   Angle16(int16_t(int32_t(tweak::shop_human_yaw))), Angle16(int16_t(int32_t(tweak::shop_human_pitch))),
                   Angle16(int16_t(int32_t(tweak::shop_human_roll))), tweak::shop_human_scale);
    // All three parts share the transform m and the keeper's stack. A part whose model is missing
    // is skipped, while a missing texture is passed on as null.
    static const char* const parts[3][2] = {
        {"shopkeep1.vif", "shopkeep1.tex"}, {"hair1.vif", "hair1.tex"}, {"hair2.vif", "hair2.tex"}};
    for (const auto& part : parts) {
        const uint8_t* model = requireLumpEntry("raroriv.lmp", part[0]);
        if (!model) continue;
        const Vec3 at{m.m[3][0], m.m[3][1], m.m[3][2]};
        drawModel(model, requireLumpEntry("raroriv.lmp", part[1]), &at, &m, &shopKeeperStack, ~uint64_t(0));
    }
    // The backdrops are queued after the models.
    backdrop("shop.lmp", "back.tex", 358, 0);
    backdrop("inventry.lmp", "front.tex", 345, 255);
}

// Returns 0 for the Buy button, 1 for Sell, or -1. The answer is always -1 outside panel mouse
// mode or without the button texture. Each box is texture sized and centred on the panel's middle.
int32_t shopMenuHover(const ItemPanel& p) {
    const uint8_t* button = requireLumpEntry("frontend.lmp", "frontendmenu.tex");
    if (!button || !panelMouseMode()) return -1;
    const int32_t w = texWidth(button), h = texHeight(button);
    const int32_t cx = p.x + p.width / 2;
    for (int32_t i = 0; i < 2; ++i)
        if (isMouseInBox(cx - w / 2, i == 0 ? kBuyButtonY : kSellButtonY, w, h)) return i;
    return -1;
}

} // namespace

// Builds prefix, a two-digit comment number and the extension. For example, keeper 1, comment 3
// and "anm" give "bran03.anm". A keeper outside 0 to 2, or one without a prefix, gives "03.anm".
void keeperClipName(char* out, int32_t size, int32_t keeper, int32_t comment, const char* ext) {
    const char* prefix = keeper >= 0 && keeper < 3 && kKeepers[keeper].prefix ? kKeepers[keeper].prefix : "";
    std::snprintf(out, size_t(size), "%s%s%d.%s", prefix, comment < 10 ? "0" : "", int(comment), ext);
}

// Levels are matched by exact name. An unknown level, or a bag outside 0 to 2, yields null with
// *count set to 0. The tables are built once, as function statics.
const char* const* fixedStockList(const char* level, int32_t bag, int32_t* count) {
    struct Lists {
        const char* const* lists[3];
        int32_t counts[3];
    };
    static const Lists tavern{{kTavernWeapons, kTavernArmour, kTavernMagic},
                              {int32_t(std::size(kTavernWeapons)), int32_t(std::size(kTavernArmour)),
                               int32_t(std::size(kTavernMagic))}};
    static const Lists mine{{kMineWeapons, kMineArmour, kMineMagic},
                            {int32_t(std::size(kMineWeapons)), int32_t(std::size(kMineArmour)),
                             int32_t(std::size(kMineMagic))}};
    static const Lists temple{{kTempleWeapons, kTempleArmour, kTempleMagic},
                              {int32_t(std::size(kTempleWeapons)), int32_t(std::size(kTempleArmour)),
                               int32_t(std::size(kTempleMagic))}};
    const Lists* l = nullptr;
    if (std::strcmp(level, "tavern") == 0) l = &tavern;
    else if (std::strcmp(level, "minecamp") == 0) l = &mine;
    else if (std::strcmp(level, "swamp1") == 0 || std::strcmp(level, "temple1") == 0) l = &temple;
    if (!l || bag < 0 || bag > 2) {
        *count = 0;
        return nullptr;
    }
    *count = l->counts[bag];
    return l->lists[bag];
}

// At difficulty 3 the stock is drawn randomly from a fixed gameSeed, so every call, and so both
// panels, gets the same draws. Other difficulties copy the fixed lists. For a level that
// fixedStockList does not know, the bags are left as they were.
void fillShopStock(ItemPanel& panel, const char* level, int32_t difficultyIndex) {
    if (difficultyIndex == 3) {
        // m scales the value targets and l adds a per-bag offset: tavern 1 and 0, minecamp 3 and
        // 1, swamp1 or temple1 6 and 2. Any other level uses the tavern values.
        int32_t m = 1, l = 0;
        if (std::strcmp(level, "minecamp") == 0) m = 3, l = 1;
        else if (std::strcmp(level, "swamp1") == 0 || std::strcmp(level, "temple1") == 0) m = 6, l = 2;
        gameSeed = 32543;
        for (InventoryBag& b : panel.stock) clearBag(b);
        appendParsed(panel.stock[BagWeapons], "arrows");
        // There are 17 targets, from 500 to 32500 in steps of 2000. In minecamp the first weapon
        // target is 500*3 + 8000 = 9500 and the last is 32500*3 + 8000 = 105500.
        for (int32_t v = 500; v <= 32500; v += 2000)
            appendRandom(panel.stock[BagWeapons], int32_t(float(v * m) + float(l * 8000)), BagWeapons);
        for (int32_t v = 500; v <= 32500; v += 2000)
            appendRandom(panel.stock[BagArmor], int32_t(float(v * m) + float(l * 12000)), BagArmor);
        for (const char* d : {"exhealingpotion", "exrejuvpotion", "recallpotion"}) appendParsed(panel.stock[BagMagic], d);
        // The magic loop adds up to 8 draws, after the three fixed potions.
        for (int32_t v = 500; v <= 14500; v += 2000)
            appendRandom(panel.stock[BagMagic], int32_t(float(v * m) + float(l * 16000)), BagMagic);
    } else {
        int32_t n = 0;
        if (fixedStockList(level, 0, &n)) {
            for (int32_t bag = 0; bag < 3; ++bag) {
                clearBag(panel.stock[bag]);
                const char* const* list = fixedStockList(level, bag, &n);
                for (int32_t i = 0; i < n; ++i) appendParsed(panel.stock[bag], list[i]);
            }
        }
    }
    // Only the weapons are sorted, so at difficulty 3 the arrows added first can move from the
    // front.
    sortByValue(panel.stock[BagWeapons]);
}

// With first set (at opening), builds the mask from game variables and may force a comment.
// Without it, steps keeperComment to the next allowed bit. Vavidiv gets no mask; his first-visit
// flag is still cleared.
void chooseKeeperComment(int32_t first) {
    const int32_t k = std::clamp(shopKeeper, 0, 2);
    if (first) {
        if (k == KeeperRaroriv) {
            auto bits = [](std::initializer_list<int> list) {
                uint32_t m = 0;
                for (int b : list) m |= 1u << b;
                return m;
            };
            // The flag is a persistent game variable, so the forced comment is chosen at only one
            // opening; later openings just use the mask.
            auto forceOnce = [](const char* flag, int32_t comment) {
                if (getGameVar(flag) == 0) {
                    setGameVar(flag, 1);
                    keeperComment = comment;
                }
            };
            // The checks are ordered, and only the first true variable counts: killedDavivi over
            // acceptDavurMission over orbDestroyed over enteredSewers.
            if (getGameVar("killedDavivi")) {
                forceOnce("BART_PraiseForDavivi", 18);
                keeperCommentMask = bits({5, 6, 7, 8, 11, 14, 19});
            } else if (getGameVar("acceptDavurMission")) {
                forceOnce("BART_ThiefComment", 15);
                keeperCommentMask = bits({5, 6, 7, 8, 11, 15, 16, 17});
            } else if (getGameVar("orbDestroyed")) {
                forceOnce("BART_OrbComment", 13);
                keeperCommentMask = bits({5, 6, 7, 8, 11, 13, 14});
            } else if (getGameVar("enteredSewers")) {
                keeperCommentMask = bits({5, 6, 7, 8, 11, 12});
            } else {
                keeperCommentMask = bits({5, 6, 7, 8, 11});
            }
            // A first visit overrides any forced comment with 5.
            if (keeperFirstVisit[0]) keeperComment = 5;
        } else if (k == KeeperDidazuz) {
            bool dwarf = false;
            // The mask depends on whether any player's heroClass is HeroFighter: bits 1 to 4 if
            // so, else bits 3 to 7.
            for (int32_t p = 0; p < std::clamp(playerCount, 0, 2); ++p)
                dwarf = dwarf || playerRecords[p].heroClass == HeroFighter;
            keeperCommentMask = dwarf ? (1u << 1 | 1u << 2 | 1u << 3 | 1u << 4)
                                      : (1u << 3 | 1u << 4 | 1u << 5 | 1u << 6 | 1u << 7);
            const bool minesClear = getGameVar("TORR_MinesClear") != 0;
            if (minesClear) keeperComment = 8;
            else if (keeperFirstVisit[1]) keeperComment = 1;
            // For a non-fighter party on a first visit, this overrides even the mines-clear
            // comment 8.
            if (!dwarf && keeperFirstVisit[1]) keeperComment = 3;
            if (minesClear) keeperCommentMask |= 1u << 8 | 1u << 9;
        }
        keeperFirstVisit[k] = 0;
        return;
    }
    if (k == KeeperVavidiv || keeperCommentMask == 0) return;
    // The number wraps after 19 for Raroriv and after 9 for Didazuz. With mask {5,6,7,8,11},
    // comment 8 steps past 9 and 10 to 11, and 11 steps past 12 to 19 and 0 to 4 to 5.
    const int32_t wrap = k == KeeperRaroriv ? 19 : 9;
    do {
        keeperComment = keeperComment >= wrap ? 0 : keeperComment + 1;
    } while (!(keeperCommentMask & (1u << keeperComment)));
    // Bits 8 and 9 are dropped once stepped to, for either keeper. Each then comes up at most once
    // until the next opening rebuilds the mask.
    if (keeperComment == 8) keeperCommentMask &= ~(1u << 8);
    if (keeperComment == 9) keeperCommentMask &= ~(1u << 9);
}

// Focuses the level camera 120 units ahead of Vavidiv along his heading, 80 up and 30 to one side.
// At heading 0 (c 1, s 0) the focus is his position plus (120, -30, 80). Without a Vavidiv object
// nothing changes.
void aimCameraAtVavidiv() {
    GameObject* found[2] = {};
    if (findObjectsByName("Vavidiv", found, 2) < 1 || !found[0]) return;
    const GameObject& v = *found[0];
    const float c = cosAngle16(Angle16(v.heading)), s = sinAngle16(Angle16(v.heading));
    Vec3 focus{v.position.x + 120 * c, v.position.y + 120 * s, v.position.z + 80};
    focus.x += 30 * s;
    focus.y += -30 * c;
    if (const HeroScreenHooks& h = heroScreens(); h.setLevelCameraFocus) h.setLevelCameraFocus(focus);
}

// Order matters. The keeper must be chosen before the idle animation is pushed and before
// chooseKeeperComment(1), which reads shopKeeper. The hot zones are cleared before the shop's
// setup and again after it.
void openShop() {
    if (VirtualControls* c = VirtualControls::s_pInstance) clearHotZones(c->zones);
    shopRunning = 1;
    fullScreenFlag = 1;
    greetingPending = 1;
    shopOpeningFrame = frameCounter.load();
    keeperTalking = 0;
    keeperStack = &shopKeeperStack;
    if (nameHas(currentLevelName, "mine")) {
        shopKeeper = KeeperDidazuz;
        GameObject* found[2] = {};
        const HeroScreenHooks& h = heroScreens();
        // Without the level's Didazuz the shop keeps its own stack.
        if (findObjectsByName("didazuz", found, 2) >= 1 && found[0] && h.objectAnimStack)
            if (AnimChannelStack* s = h.objectAnimStack(found[0])) keeperStack = s;
    } else if (nameHas(currentLevelName, "swamp1") || nameHas(currentLevelName, "temple1")) {
        shopKeeper = KeeperVavidiv;
        aimCameraAtVavidiv();
    } else {
        shopKeeper = KeeperRaroriv;
    }
    if (shopKeeper != KeeperVavidiv) {
        emptyStack(*keeperStack);
        const KeeperInfo& k = kKeepers[shopKeeper];
        // The idle animation starts at once, so the keeper is posed from the first frame.
        if (const uint8_t* idle = requireLumpEntry(k.lump, k.idle)) pushAnimationInstant(*keeperStack, idle, 0x204);
    }
    // Each player's inventory preview starts in the body-armour pose chosen by hero class.
    for (int32_t p = 0; p < std::clamp(playerCount, 0, 2); ++p) {
        emptyStack(inventoryPreviewStacks[p]);
        const int32_t cls = playerRecords[p].heroClass;
        const char* pose = cls == HeroArcher ? "inv_bodyarmor.anm"
                           : cls == HeroSorceress ? "inv_elf_bodyarmor.anm"
                                                  : "inv_dwarf_bodyarmor.anm";
        if (const uint8_t* clip = requireLumpEntry("inventry.lmp", pose))
            pushAnimationInstant(inventoryPreviewStacks[p], clip, 0x204);
    }
    chooseKeeperComment(1);
    // Only Raroriv's shop pauses the menu.
    if (shopKeeper == KeeperRaroriv) {
        setMenuPaused(1);
        modalPauseFlag = 1;
    }
    suspendParticles();
    // Both sound entries are requested here with the result discarded, before any purchase plays
    // them.
    requireLumpEntry("shop.lmp", "coins.vag");
    requireLumpEntry("shop.lmp", "shoptick.vag");
    // Both panels, whatever the player count.
    for (int32_t p = 0; p < 2; ++p) {
        ItemPanel& s = shopPanels[p];
        s.panelState = 3;
        // The left panel sits at x 0 and the right at 320, each 320 wide, with their stock filled
        // from the level and difficulty.
        s.x = p == 0 ? 0 : 320;
        s.y = 0;
        s.width = 320;
        s.bottom = 479;
        s.menuChoice = 0;
        s.motion = s.cursorRow = s.scrollOffset = s.topRow = 0;
        s.motionPhase = 0;
        fillShopStock(s, currentLevelName, difficulty);
    }
    // Both lists hold identical instances (the parse rolled each one's model variant).
    if (playerCount > 1)
        for (int32_t bag = 0; bag < 3; ++bag)
            for (int32_t i = 0; i < std::min(shopPanels[0].stock[bag].count, shopPanels[1].stock[bag].count); ++i)
                shopPanels[0].stock[bag].items[i].modifiers = shopPanels[1].stock[bag].items[i].modifiers;
    // shopTask then runs as the demon "shop" until closeShop removes it.
    addDemon(shopTask, 70, "shop");
    if (VirtualControls* c = VirtualControls::s_pInstance) clearHotZones(c->zones);
}

// Undoes openShop: stream 1 is reset, which stops any keeper voice, the pause and view flags are
// cleared, and a 60-frame input lock is set. Didazuz is blended back to his idle animation,
// because the stack used may belong to the level's object.
void closeShop() {
    resumeParticles();
    resetStream(1);
    shopRunning = 0;
    fullScreenFlag = 0;
    keeperTalking = 0;
    modalPauseFlag = 0;
    setMenuPaused(0);
    viewMode = 0;
    removeDemon(shopTask);
    inputLockFrames = 60;
    suppressStartButton();
    screenOpen = 0;
    if (const HeroScreenHooks& h = heroScreens(); h.resetCamera) h.resetCamera();
    if (shopKeeper == KeeperDidazuz && keeperStack)
        if (const uint8_t* idle = requireLumpEntry("didazuz.lmp", "branidle.anm")) pushAnimationBlendIn(*keeperStack, idle, 0.5f, 3);
}

// Gold above 99,999,999 is clamped in the record itself. The icon is gold/100 clamped to 0 to 6:
// 250 gold shows gold02.tex and 600 or more shows gold06.tex. An icon with texture flag 0x800 is
// drawn one unit lower.
void drawGoldCounter(PlayerRecord& r, const ItemPanel& p) {
    r.gold = std::min(r.gold, 99999999);
    char name[16];
    std::snprintf(name, sizeof name, "gold0%d.tex", std::clamp(r.gold / 100, 0, 6));
    if (const uint8_t* icon = inventoryTexture(name)) {
        const bool lower = (texFlags(icon) & 0x800) != 0;
        queueSprite(icon, p.x + int32_t(tweak::shop_gold_x),
                    p.y + int32_t(tweak::shop_gold_y) - texHeight(icon) + (lower ? 1 : 0), kPanelBucket, 1,
                    0x80808080u);
    }
    char amount[24];
    formatGroupedNumber(amount, sizeof amount, r.gold);
    queuePanelText8(p.x + 204, p.y + int32_t(tweak::shop_gold_y) - 22, amount, greyColour(0x46));
}

// The icon step is the percentage divided by 14, clamped to 0 to 6: 50% gives scale03.tex, and 84%
// or more gives scale06.tex. The text reads like "12.5/100".
void drawWeightMeter(const PlayerRecord& r, const ItemPanel& p) {
    // No capacity (0 or less) reads as a full meter rather than a division by zero.
    const int32_t percent = r.maxWeight > 0 ? int32_t(r.carriedWeight / r.maxWeight * 100.0f) : 100;
    char name[16];
    std::snprintf(name, sizeof name, "scale0%d.tex", std::clamp(percent / 14, 0, 6));
    if (const uint8_t* icon = inventoryTexture(name))
        queueSprite(icon, p.x + int32_t(tweak::shop_weight_x), p.y + int32_t(tweak::shop_weight_y), kPanelBucket,
                    1, 0x80808080u);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f/%d", double(r.carriedWeight), int(r.maxWeight));
    queuePanelText8(p.x + int32_t(tweak::shop_weight_x) + 38, p.y + int32_t(tweak::shop_weight_y) + 13, text,
                    greyColour(0x46));
}

void runShopMenu(int32_t player) {
    ItemPanel& p = shopPanels[player & 1];
    // Rows are 30 units apart, which is why hovering row n sets scrollOffset to 30*n.
    scrollPanelList(player, 2, 30, p);
    const int32_t hover = shopMenuHover(p);
    if (hover >= 0 && hover != p.cursorRow) {
        p.cursorRow = hover;
        p.scrollOffset = 30 * hover;
        playFxSound(kBrowseSound);
    }
    p.menuChoice = p.cursorRow;
    PanelInput in = panelInput(player);
    // A click on a button becomes an accept. It is added to pad 0's pressed bits, and to this
    // frame's input only for player 0.
    if (hover >= 0 && mouseLeftPressed()) {
        padStates[0].pressed |= panelAcceptMask;
        if (player == 0) in.pressed |= panelAcceptMask;
    }
    const int32_t cx = p.x + p.width / 2;
    if (const uint8_t* button = requireLumpEntry("frontend.lmp", "frontendmenu.tex")) {
        const int32_t w = texWidth(button);
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t y = i == 0 ? kBuyButtonY : kSellButtonY;
            // Each button gets a dark shadow 4 units right and down, then the button itself, lit
            // when under the cursor.
            queueSprite(button, cx - w / 2 + 4, y + 4, kPanelBucket, 1, 0x3f000000u);
            queueSprite(button, cx - w / 2, y, kPanelBucket, 1, i == p.cursorRow ? 0x80ffffffu : 0x80808080u);
        }
    }
    queuePanelText(cx, kBuyButtonY + 2, lookupText("Buy"), p.cursorRow == 0 ? 0x8049616au : 0x80464646u, true);
    queuePanelText(cx, kSellButtonY + 2, lookupText("Sell"), p.cursorRow == 1 ? 0x8049616au : 0x80464646u, true);
    // A blocked panel still draws its menu, but it takes no input.
    if (panelBlocked(player)) return;
    // Accept is taken only while the panel is not moving. Buy goes to state 0 and Sell to state 1,
    // and Back goes to state 2 (closed).
    if ((in.pressed & panelAcceptMask) && p.motionPhase == 0) {
        const int32_t choice = p.cursorRow;
        resetPanelForMenu(p);
        p.panelState = choice == 0 ? 0 : 1;
        // The sell list is the player's own bags, drawn where his shop panel stands.
        ItemPanel& own = inventoryPanels[player & 1];
        own.x = p.x;
        own.y = p.y;
        own.width = p.width;
        own.bottom = p.bottom;
    } else if (in.pressed & panelBackMask) {
        p.panelState = 2;
    }
}

// States: 0 is buying from this panel, 1 is selling through the player's inventory panel, 3 is the
// Buy/Sell menu, and 2 is closed. Gold and weight are drawn in every state but 2.
void runShopPanel(int32_t player) {
    shopPanelTick = gameTick;
    ItemPanel& p = shopPanels[player & 1];
    PlayerRecord& r = playerRecords[player & 1];
    if (p.panelState != 2) {
        drawGoldCounter(r, p);
        drawWeightMeter(r, p);
    }
    switch (p.panelState) {
    case 0:
        runInventoryPanel(player, p, PanelBuy);
        drawButtonHelpBar(player, p, HelpBuy);
        break;
    case 1:
        runInventoryPanel(player, inventoryPanels[player & 1], PanelSell);
        drawButtonHelpBar(player, inventoryPanels[player & 1], HelpSell);
        break;
    case 3:
        runShopMenu(player);
        drawButtonHelpBar(player, p, HelpShopMenu);
        break;
    case 2: {
        const ItemPanel& other = shopPanels[(player & 1) ^ 1];
        // The shop closes when the last open panel is closed. In a two-player game a closed panel
        // otherwise waits and may reopen its menu.
        if (playerCount < 2 || other.panelState == 2) {
            closeShop();
            break;
        }
        const PanelInput in = panelInput(player);
        // Reopening needs no message box showing, no pending sale, and hit points of 0 or more.
        if ((in.pressed & panelAcceptMask) && !playerMessageBox[player & 1].showing && !hudMessageBox.showing &&
            !sellPending[player & 1] && r.hitPoints >= 0) {
            resetPanelForMenu(p);
        } else if (r.hitPoints > 0) {
            // With bottom 479, the waiting box sits at 220 for player 0 and 359 for player 1.
            const int32_t h = int32_t(float(p.bottom) * (player == 0 ? 0.46f : 0.75f));
            // Packed with shop_exitborder_ao in the top byte down to shop_exitborder_ro in the low
            // byte.
            const uint32_t colour =
                uint32_t(int32_t(tweak::shop_exitborder_ao)) << 24 | uint32_t(int32_t(tweak::shop_exitborder_bo)) << 16 |
                uint32_t(int32_t(tweak::shop_exitborder_go)) << 8 | uint32_t(int32_t(tweak::shop_exitborder_ro));
            queueWindowFrame(p.x + 30, h - 4, 270, 80, kPanelBucket, colour, nullptr, 0, 0);
            char16_t waiting[128];
            // The text names the other player: player 0 shows 2.
            formatText(waiting, 128, lookupText("WaitingForPlayer"), {player == 0 ? 2 : 1});
            queuePanelText(p.x + p.width / 2, h + 8, waiting, greyColour(0x46), true);
            queuePanelText(p.x + p.width / 2, h + 35, lookupText("PressEnterShop"), greyColour(0x46), true);
        }
        break;
    }
    default:
        break;
    }
}

// Runs each frame while the shop is open. The scene light is saved and replaced only if no screen
// has saved it already (screenSceneLightSaves of 0 or less), and only then restored at the end.
void shopTask() {
    if (shopKeeper == KeeperVavidiv) aimCameraAtVavidiv();
    const HeroScreenHooks& hooks = heroScreens();
    if (hooks.setStageCamera) hooks.setStageCamera(Vec3{tweak::shop_camera_x, tweak::shop_camera_y, tweak::shop_camera_z});
    const bool lit = screenSceneLightSaves <= 0;
    if (lit) {
        saveSceneLightForScreen();
        setShopLight();
    }
    if (playerCount < 2) {
        viewMode = 1;
        runShopPanel(0);
        if (shopRunning) {
            if (shopKeeper == KeeperRaroriv) rarorivColumns();
            marbleAt(0);
        }
    } else {
        // activePlayer is 2 while both panels are open; otherwise it is the closed one, with panel
        // 1 checked last. shopLayout copies it.
        activePlayer = 2;
        if (shopPanels[0].panelState == 2) activePlayer = 0;
        if (shopPanels[1].panelState == 2) activePlayer = 1;
        shopLayout = activePlayer;
        // Panel 1 runs before panel 0. Either may close the shop, so each later step checks
        // shopRunning.
        runShopPanel(1);
        if (shopRunning) runShopPanel(0);
        if (shopRunning) {
            for (int32_t p = 0; p < 2; ++p)
                if (playerRecords[p].hitPoints <= 0) shopPanels[p].panelState = 2;
            const bool first = shopPanels[0].panelState != 2, second = shopPanels[1].panelState != 2;
            // With both panels closed, viewMode keeps its last value.
            if (first && second) viewMode = 3;
            else if (first) viewMode = 1;
            else if (second) viewMode = 2;
            // The left marble is drawn for Raroriv always, and for the other keepers only while
            // the left panel is open. The right strip is skipped while the right panel shows its
            // menu.
            if (!(shopKeeper != KeeperRaroriv && !first)) {
                marbleAt(0);
                if (shopPanels[1].panelState != 3) backdrop("inventry.lmp", "stripinvright.tex", 636, 0);
            }
            // A closed right panel shows Raroriv's columns. An open one gets marble from 320 to
            // two texture widths past it, with a bevel at 314.
            if (!second) {
                rarorivColumns();
            } else if (const uint8_t* t = inventoryTexture("marble.tex")) {
                queueSprite(t, 320, 0, 0, 1, 0x80808080u);
                queueSprite(t, 320 + texWidth(t), 0, 0, 1, 0x80808080u);
                backdrop("inventry.lmp", "marblebevel.tex", 314, 0);
            }
        }
    }
    // A shop that closed this frame draws nothing more; the camera and light still go back.
    if (shopRunning) {
        keeperComments();
        setShopLight();
        if (shopKeeper == KeeperRaroriv) drawRaroriv();
    }
    if (hooks.restoreLevelCamera) hooks.restoreLevelCamera();
    if (lit) restoreSceneLightForScreen();
}

// The script command activateStore: opens the shop.
int32_t nativeActivateStore(ScriptRuntime*, const int32_t*) {
    // The arguments are unused, and the command always returns 0.
    openShop();
    return 0;
}
