// The two hero records, their reference functions, the living-player count and the check for
// records read from files.
#include "player/player_record.h"

#include "player/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// constinit builds both records at compile time from playerRecordAtStart, so they already hold the
// start state before any dynamic initialiser runs.
constinit PlayerRecord playerRecords[2] = {playerRecordAtStart(), playerRecordAtStart()};

PlayerRecord* playerRecordAt(int player) {
    return player == 0 || player == 1 ? &playerRecords[player] : nullptr;
}

int32_t countLivingPlayers() {
    int32_t n = 0;
    // The player count is clamped to 0..2, so a count outside that range never reads past the two
    // records; a count of 0 gives 0.
    for (int p = 0; p < std::clamp(playerCount, 0, 2); ++p)
        if (playerRecords[p].hitPoints > 0.0f) ++n;
    return n;
}

SpellSlot* firstFreeSpellSlot(PlayerRecord& record) {
    for (SpellSlot& s : record.spells)
        if (s.id == -1) return &s;
    return nullptr;
}

GameObject* findNearestPlayer(const Vec3* point) {
    GameObject* best = nullptr;
    // Any hero within sqrt(1e11), about 316,000 units, beats this start value. The strict
    // comparison below keeps the earlier record on a tie.
    float bestDistSq = 1e11f;
    const int count = std::clamp(int(playerCount), 0, 2);
    for (int i = 0; i < count; ++i) {
        GameObject* hero = playerRecords[i].player;
        if (!hero) continue;
        const float dx = hero->position.x - point->x;
        const float dy = hero->position.y - point->y;
        const float dz = hero->position.z - point->z;
        const float distSq = dx * dx + dy * dy + dz * dz;
        if (distSq < bestDistSq) {
            bestDistSq = distSq;
            best = hero;
        }
    }
    return best;
}

// A null record gives a null entry, which resolveItemRef answers with none and
// setItemRefFromPointer ignores.
RecordEntryRef equipmentSlotsRef(PlayerRecord* record) {
    return {record, record ? record->equipment : nullptr};
}

RecordEntryRef weaponSetsRef(PlayerRecord* record) {
    return {record, record ? record->weaponSets : nullptr};
}

// The precondition is that n lies within the array the entry points into: 0..15 for equipment,
// 0..1 for weapon sets. It is not checked here.
RecordEntryRef itemRefAt(RecordEntryRef ref, int n) { return {ref.record, ref.entry + n}; }

ItemInstance* resolveItemRef(PlayerRecord* record, ItemRef ref) {
    if (!record || ref < 0) return nullptr;
    // For example, ref 2005 splits into bag 2, slot 5, and ref 3000 gives bag 3, which is refused.
    // An entry at or past the bag's count is unused and reads as none.
    int bag = ref / 1000;
    int slot = ref % 1000;
    if (bag >= kBagCount) return nullptr;
    InventoryBag& b = record->bags[bag];
    if (slot >= kBagCapacity || slot >= b.count) return nullptr;
    return &b.items[slot];
}

ItemInstance* resolveItemRef(RecordEntryRef ref) {
    if (!ref.record || !ref.entry) return nullptr;
    return resolveItemRef(ref.record, *ref.entry);
}

ItemRef itemRefFromPointer(const PlayerRecord* record, const ItemInstance* item) {
    if (!record || !item) return -1;
    for (int bag = 0; bag < kBagCount; ++bag) {
        const InventoryBag& b = record->bags[bag];
        // The count is clamped to 0..64 so a damaged count cannot walk past items. A pointer to
        // bags[1].items[7] gives 1007, the inverse of resolveItemRef.
        int used = b.count < 0 ? 0 : (b.count > kBagCapacity ? kBagCapacity : b.count);
        for (int i = 0; i < used; ++i)
            if (&b.items[i] == item) return bag * 1000 + i;
    }
    return -1;
}

// A pointer that lies in no used entry writes -1 into the entry.
void setItemRefFromPointer(RecordEntryRef ref, const ItemInstance* item) {
    if (!ref.entry) return;
    *ref.entry = itemRefFromPointer(ref.record, item);
}

ItemInstance* resolveWeaponSlot(WeaponSlotRef ref) {
    if (!ref.record || !ref.entry) return nullptr;
    // This is a plain weapons-bag index, not the bag * 1000 form: 3 names
    // bags[BagWeapons].items[3].
    int slot = *ref.entry;
    InventoryBag& b = ref.record->bags[BagWeapons];
    if (slot < 0 || slot >= kBagCapacity || slot >= b.count) return nullptr;
    return &b.items[slot];
}

namespace {

// These are the faults the check cannot repair: a class outside 0..3, a bag count outside 0..64,
// an item type outside the table, or an item sitting in a bag other than its type's bag.
bool refuses(const PlayerRecord& r) {
    if (r.heroClass < 0 || r.heroClass >= kHeroClasses) return true;
    if (r.progressionClass < 0 || r.progressionClass >= kHeroClasses) return true;
    for (int bag = 0; bag < kBagCount; ++bag) {
        const InventoryBag& b = r.bags[bag];
        if (b.count < 0 || b.count > kBagCapacity) return true;
        for (int i = 0; i < b.count; ++i) {
            int type = b.items[i].type;
            if (type < 0 || type >= kItemTypeCount) return true;
            if (itemTypeTable[type].bag != bag) return true;
        }
    }
    return false;
}

// Hit points and mana beyond this cannot be played and overflow the 16-bit copy.
constexpr float kPointLimit = 32767.0f;

template <typename T>
void repairField(T& field, T value, bool& repaired) {
    if (field != value) {
        field = value;
        repaired = true;
    }
}

template <typename T>
void clampField(T& field, int low, int high, T fallback, bool& repaired) {
    if (field < low || field > high) repairField(field, fallback, repaired);
}

void terminate(char* text, size_t size, bool& repaired) {
    // A string with no zero byte in its array loses its last byte to the terminator; 32 name
    // characters become 31.
    if (std::memchr(text, 0, size) == nullptr) {
        text[size - 1] = 0;
        repaired = true;
    }
}

} // namespace

RecordCheck checkPlayerRecord(PlayerRecord* record) {
    // Refusal comes first, so every loop below may trust each bag count to lie in 0..64.
    if (!record || refuses(*record)) return RecordCheck::Refused;
    PlayerRecord& r = *record;
    bool repaired = false;

    // Entries past a bag's count must read "no item": stacking looks at them by type.
    for (InventoryBag& b : r.bags)
        for (int i = b.count; i < kBagCapacity; ++i) repairField(b.items[i].type, -1, repaired);

    // An equipment entry that names no used bag entry becomes -1.
    for (ItemRef& e : r.equipment)
        if (e != -1 && !resolveItemRef(&r, e)) repairField(e, -1, repaired);
    // Weapon sets are plain weapons-bag indices, checked against that bag's count.
    for (int32_t& s : r.weaponSets)
        if (s != -1 && (s < 0 || s >= r.bags[BagWeapons].count)) repairField(s, -1, repaired);

    clampField<int8_t>(r.currentWeaponSet, 0, 1, 0, repaired);
    clampField<int8_t>(r.selectedSpell, 0, kSpellSlots - 1, 0, repaired);
    clampField<int16_t>(r.castSpellSlot, 0, kSpellSlots - 1, 0, repaired);
    clampField<int8_t>(r.weaponStyle, 0, 5, 5, repaired);
    // An out-of-range level goes to the nearer end, so 0 becomes 1 and 50 becomes 40. earnedLevel
    // and questCount are treated the same way.
    if (r.level < 1 || r.level > 40) repairField<int8_t>(r.level, r.level < 1 ? 1 : 40, repaired);
    if (r.earnedLevel < 1 || r.earnedLevel > 40)
        repairField<int8_t>(r.earnedLevel, r.earnedLevel < 1 ? 1 : 40, repaired);
    if (r.questCount < 0 || r.questCount > kQuestCapacity)
        repairField(r.questCount, r.questCount < 0 ? 0 : kQuestCapacity, repaired);

    // Scores feed int sums and products (weight limit, mana); far-off values from a damaged
    // file would overflow them. Level-ups add one point each, so 255 is far beyond play.
    for (int32_t* scores : {r.startingAbilities, r.baseAbilities, r.abilities})
        for (int a = 0; a < 6; ++a)
            if (scores[a] < 0 || scores[a] > kAbilityScoreLimit)
                repairField(scores[a], scores[a] < 0 ? 0 : kAbilityScoreLimit, repaired);

    // Floats from a save: a non-finite value reads 0; hit points stay within their maximum
    // once it is set, and within the 16-bit range the hero update copies them into.
    float* floats[] = {&r.recallPosition.x, &r.recallPosition.y, &r.recallPosition.z,
                       &r.hitPoints,        &r.maxHitPoints,     &r.healTime,
                       &r.healPerFrame,     &r.manaPerFrame,     &r.mana,
                       &r.maxMana,          &r.manaTime,         &r.carriedWeight,
                       &r.maxWeight,        &r.blockTimer,       &r.spellBarPhase,
                       &r.spellBarTimer};
    for (float* f : floats)
        if (!std::isfinite(*f)) repairField(*f, 0.0f, repaired);
    for (SpellSlot& sp : r.spells) {
        if (!std::isfinite(sp.manaCost)) repairField(sp.manaCost, 0.0f, repaired);
        if (!std::isfinite(sp.glowRate)) repairField(sp.glowRate, 0.0f, repaired);
    }
    // This runs after the finite pass, so a NaN has already become 0. It also runs before the
    // maximum comparison, so hit points are measured against an already bounded maximum.
    for (float* f : {&r.hitPoints, &r.maxHitPoints, &r.mana, &r.maxMana})
        if (*f > kPointLimit || *f < -kPointLimit)
            repairField(*f, *f > 0 ? kPointLimit : -kPointLimit, repaired);
    // A fresh record holds its class's starting points before the first stats pass sets the
    // maxima (0 until then): only a set maximum bounds them.
    if (r.maxHitPoints > 0 && r.hitPoints > r.maxHitPoints)
        repairField(r.hitPoints, r.maxHitPoints, repaired);

    terminate(r.name, sizeof r.name, repaired);
    terminate(r.recallLevelName, sizeof r.recallLevelName, repaired);
    for (QuestEntry& q : r.quests) {
        terminate(q.titleKey, sizeof q.titleKey, repaired);
        terminate(q.bodyKey, sizeof q.bodyKey, repaired);
    }
    for (SpellSlot& s : r.spells) terminate(s.key, sizeof s.key, repaired);

    // Pointers from another run mean nothing here.
    if (r.player || r.lightningBolt) {
        r.player = nullptr;
        r.lightningBolt = nullptr;
        repaired = true;
    }
    // A Refused record is returned untouched, while Repaired means at least one field was
    // rewritten.
    return repaired ? RecordCheck::Repaired : RecordCheck::Clean;
}
