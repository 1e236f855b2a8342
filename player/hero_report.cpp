/*
 * Builds one milestone line for a hero from its player record: bag contents, position, gold and
 * hit points. Heroes outside 0..1 and records with no player object print nothing.
 */
#include "player/hero_report.h"

#include "objects/game_object.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/input/input_script_seam.h"

#include <cstdio>
#include <string>

void reportHeroState(int hero) {
    if (hero < 0 || hero > 1) return;
    const PlayerRecord& r = playerRecords[hero];
    if (!r.player) return;
    // Every bag's items in bag order, as type*count.
    std::string items;
    for (const InventoryBag& bag : r.bags)
        for (int32_t i = 0; i < bag.count && i < kBagCapacity; ++i) {
            // Slots with a negative type are empty and skipped; the loop also stops at
            // kBagCapacity, so a larger count cannot read past a bag.
            if (bag.items[i].type < 0) continue;
            char item[32];
            // Only items after the first get a leading space, giving e.g. "3*2 7*1".
            std::snprintf(item, sizeof item, "%s%d*%d", items.empty() ? "" : " ", bag.items[i].type, bag.items[i].count);
            items += item;
        }
    const Vec3& p = r.player->position;
    reportMilestone("hero %d at (%.2f, %.2f, %.2f), gold %d, hit points %.2f, items %s", hero, double(p.x), double(p.y),
                    double(p.z), r.gold, double(r.hitPoints), items.empty() ? "none" : items.c_str());
}
