// Fuzz target: a hero record image from a save or an import, checked and then used.
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/experience.h"
#include "player/player.h"
#include "player/inventory.h"
#include "player/player_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Reads the fuzz input into the first player record slot and stops when it is refused. A record
// that passes must write out, read back as Clean, and write the same bytes again. The record is
// then bound to a local Player and run through stat, armour class, weight, equipment, feat,
// inventory and experience code, all as player 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tableReady = (initFeatTable(), true);
    (void)tableReady;
    PlayerRecord& r = playerRecords[0];
    // The slot is shared across runs, so it is cleared before any field is read.
    std::memset(&r, 0, sizeof r);
    if (readPlayerRecord(data, size, &r) == RecordCheck::Refused) return 0;

    // A checked record written out reads back clean and writes the same bytes again.
    static uint8_t image[kPlayerRecordImageSize], again[kPlayerRecordImageSize];
    static PlayerRecord back;
    if (!writePlayerRecord(r, image, sizeof image)) std::abort();
    if (readPlayerRecord(image, sizeof image, &back) != RecordCheck::Clean) std::abort();
    if (!writePlayerRecord(back, again, sizeof again)) std::abort();
    if (std::memcmp(image, again, sizeof image) != 0) std::abort();

    Player hero{};
    r.player = &hero;
    // The player-0 calls below see this one record as the whole party.
    playerCount = 1;
    recomputePlayerStats();
    computeArmorClass(0);
    updateCarriedWeight(0);
    for (int s = 0; s < kEquipSlots; ++s) resolveItemRef(itemRefAt(equipmentSlotsRef(&r), s));
    for (int s = 0; s < 2; ++s) resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), s));
    for (int row = 0; row < kFeatRows; ++row) featCost(0, row);
    for (int bag = 0; bag < kBagCount; ++bag)
        for (int i = 0; i < r.bags[bag].count; ++i) isItemInUse(0, &r.bags[bag].items[i]);
    if (r.bags[BagArmor].count > 0) equipItem(0, &r.bags[BagArmor].items[0], 1);
    if (r.bags[BagMagic].count > 0) removeInventoryItem(0, 0, BagMagic);
    addExperience(0, 5000);
    addExperience(0, 0);
    // hero is a local, so the shared record must not keep its address past this run.
    r.player = nullptr;
    return 0;
}
