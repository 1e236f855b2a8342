#pragma once
// The shop: a scene over the running level where each player buys from the keeper's stock and
// sells from his bags on his half of the screen, with his gold and carried weight; the keeper
// (drawn by the shop in the tavern, a level character in the mine camp, swamp and temple)
// idles and comments. A level script opens it (activateStore); the task "shop" runs it until
// every player has left. Main thread only.
#include "anim/anim_channels.h"
#include "play/shop_state.h"
#include "player/inventory.h"

#include <cstdint>

enum ShopKeeper : int32_t { KeeperRaroriv = 0, KeeperDidazuz = 1, KeeperVavidiv = 2 };

extern int32_t shopKeeper;
// The stack the keeper's animations go on: the shop's own, or Didazuz's.
extern AnimChannelStack* keeperStack;
extern AnimChannelStack shopKeeperStack;
extern int32_t keeperComment;
extern uint32_t keeperCommentMask;
// 1 for every keeper at start-up; cleared when that keeper's shop opens (not saved).
extern int32_t keeperFirstVisit[3];
extern int32_t greetingPending;
extern int32_t shopOpeningFrame;
extern int32_t keeperTalking;
extern int32_t keeperTalkStart;

void openShop();
// Body of the task "shop" (priority 70).
void shopTask();
void runShopPanel(int32_t player);
void runShopMenu(int32_t player);
void closeShop();
void drawGoldCounter(PlayerRecord& record, const ItemPanel& panel);
void drawWeightMeter(const PlayerRecord& record, const ItemPanel& panel);
void chooseKeeperComment(int32_t first);
void aimCameraAtVavidiv();

// The stock of a shop panel for a level: the random stock at difficulty 3, else the level's
// fixed lists; another level keeps what the panel held. Then the weapons are sorted by value.
void fillShopStock(ItemPanel& panel, const char* levelName, int32_t difficultyIndex);
// The fixed lists of a level (null when it has none): weapons, armour, magic.
const char* const* fixedStockList(const char* levelName, int32_t bag, int32_t* count);
// The clip name of a comment ("bart05.vag"); ext "vag" or "anm".
void keeperClipName(char* out, int32_t size, int32_t keeper, int32_t comment, const char* ext);
