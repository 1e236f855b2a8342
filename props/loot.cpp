// Loot: thrown item drops, creature loot and the potion chooser.
#include "props/loot.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "level/level_params.h"
#include "objects/game_object.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/player_record.h"
#include "player/random_items.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstring>

// Rows are loot tiers, and each row sums to 1. lootValueFactor blends rows i and i + 1 for i from
// 0 to 9; the third column is whatever the first two leave.
const float LootOddsTable[12][3] = {
    {0.99f, 0.009f, 0.001f}, {0.9f, 0.09f, 0.01f}, {0.7f, 0.26f, 0.04f}, {0.5f, 0.43f, 0.07f},
    {0.3f, 0.6f, 0.1f},      {0.2f, 0.6f, 0.2f},   {0.1f, 0.5f, 0.4f},   {0.0f, 0.3f, 0.7f},
    {0.0f, 0.1f, 0.9f},      {0.0f, 0.0f, 1.0f},   {0.0f, 0.0f, 1.0f},   {0.0f, 0.0f, 1.0f},
};

namespace {

constexpr int32_t kDropFlags = 0x441; // scatter, leap, fast initial spin

// Scaled by 1/65536, the same scale that the 61000, 64000 and 8000 thresholds below are set
// against.
float unitDraw() { return float(gameRandom()) / 65536.0f; }

// A thrown PhProp carrying the item; null when no pooled object is free.
PhProp* throwItem(const Vec3& at, const ItemInstance& item) {
    const EquipmentModelRow* row = equipmentModelRow(itemEquipModelIndex(item));
    // A missing model row gives a null model and texture rather than failing the throw.
    return createPooledObject<PhProp>(&at, "equipmnt.lmp", row ? row->model : nullptr,
                                      row ? row->texture : nullptr, uint64_t(1), kDropFlags,
                                      &item);
}

// Matches anywhere in the level name, so any name containing "tower" counts.
bool levelNameHas(const char* word) { return std::strstr(currentLevelName, word) != nullptr; }

} // namespace

PhProp* spawnItemDrop(const Vec3& position, const char* itemText) {
    ItemInstance item{};
    // A null text is parsed as an empty descriptor.
    parseItemDescriptor(itemText ? itemText : "", &item);
    return throwItem(Vec3{position.x, position.y, position.z + 36.0f}, item);
}

float lootValueFactor(float tier, float u) {
    // A NaN tier fails the comparison and becomes 0.
    if (!(tier >= 0.0f)) tier = 0.0f;
    if (tier > 9.0f) tier = 9.0f;
    const int i = int(tier);
    const float f = tier - float(i);
    // For example, tier 2.5 blends rows 2 and 3 half and half: pHalf = 0.6 and pNormal = 0.345. So
    // u < 0.6 gives 0.5, u > 0.945 gives 3, and anything else gives 1.
    const float pHalf = ((1.0f - f) * LootOddsTable[i][0]) + (f * LootOddsTable[i + 1][0]);
    const float pNormal = ((1.0f - f) * LootOddsTable[i][1]) + (f * LootOddsTable[i + 1][1]);
    if (u < pHalf) return 0.5f;
    if (u > pHalf + pNormal) return 3.0f;
    return 1.0f;
}

void dropLoot(const Vec3& position, int16_t heading, float heightOffset, float throwSpeed,
              float goldAmount, float goldChance, float tier, float itemChance) {
    // Item chances of 1 or more are not halved.
    if (itemChance < 1.0f) itemChance *= 0.5f;
    if (playerCount == 2) {
        goldChance *= 1.5f;
        goldAmount *= 2.0f;
        itemChance *= 2.0f;
    }
    // The draw is taken before the tower check, so the sequence of draws does not depend on the
    // level.
    const float factor = lootValueFactor(tier, unitDraw());
    if (levelNameHas("tower")) goldChance = 0.0f;
    const uint32_t rolls = gameRandom();
    // Gives one roll below 61000, two below 64000, and three otherwise.
    const int goldRolls = rolls < 61000 ? 1 : (rolls < 64000 ? 2 : 3);
    const float unit = goldAmount * goldPileFactor();
    for (int n = 0; n < goldRolls; ++n) {
        if (!(float(gameRandom()) < goldChance * 65536.0f)) continue;
        // Each pile is 4 to 7.9 units: with unit 10, the amount falls between 40 and 79.
        const float raw = float((gameRandom() % 40) + 40) * unit * 0.1f;
        // Held to the int32 range before the conversion.
        const int32_t amount = !(raw >= 1.0f) ? 0 : (raw > 2.0e9f ? 2000000000 : int32_t(raw));
        if (amount < 1) continue;
        Vec3 spot = position;
        // Tries up to ten spots within 36 units for a floor within 6 of the drop height. If none
        // qualifies, the pile lands at the position itself.
        for (int attempt = 0; attempt < 10; ++attempt) {
            Vec3 p;
            randomInUnitSphere(p);
            Vec3 tryAt{position.x + (36.0f * p.x), position.y + (36.0f * p.y), position.z};
            const float floor = findHighestFloor(&tryAt, 12.0f);
            if (std::fabs(floor - position.z) <= 6.0f) {
                spot = Vec3{tryAt.x, tryAt.y, floor};
                break;
            }
        }
        createPooledObject<Gold>(&spot, amount);
    }
    const Vec3 from{position.x, position.y, position.z + heightOffset};
    // The consumable has twice the item chance and is arrows when the draw is below 8000.
    if (float(gameRandom()) < 2.0f * itemChance * 65536.0f) {
        ItemInstance consumable{};
        if (gameRandom() < 8000)
            parseItemDescriptor("arrows", &consumable);
        else
            pickPotion(&consumable);
        throwItem(from, consumable);
    }
    if (float(gameRandom()) < itemChance * 65536.0f) {
        const float u = unitDraw();
        // Worth is 200 × scale × factor × a value in [0.8, 1.2). For example, factor 1 and scale 1
        // give 160 to 240.
        const float worth = goldScaleFactor() * factor * 200.0f * ((u * 0.4f) + 0.8f);
        const int value = !(worth >= 0.0f) ? 0 : (worth > 2.0e9f ? 2000000000 : int(worth));
        ItemInstance item{};
        if (!pickRandomItem(&item, value, -1)) return;
        throwItemAimed(from, heading, throwSpeed, item);
    }
}

PhProp* throwItemAimed(const Vec3& from, int16_t heading, float speed, const ItemInstance& item) {
    PhProp* drop = throwItem(from, item);
    if (!drop) return nullptr;
    const uint32_t r3 = gameRandom();
    // An offset of 0 to 16383 around heading − 8192 spreads the throw a quarter turn wide, centred
    // on the heading.
    const Angle16 angle = Angle16(uint32_t(int32_t(heading) - 8192 + int32_t(r3 & 16383)));
    drop->velocityX = cosAngle16(angle) * 24.0f * speed;
    drop->velocityY = sinAngle16(angle) * 24.0f * speed;
    drop->initPhysics(kDropFlags);
    return drop;
}

void pickPotion(ItemInstance* item) {
    float t = levelGrade * 0.1f;
    if (levelFlags & 0x100000) t += 0.6f;
    if (levelFlags & 0x200000) t += 1.2f;
    if (std::strcmp(currentLevelName, "gauntlet") == 0) t += 1.0f;
    // Difficulty 3 overrides every bonus and puts the potion at the strongest grade.
    if (difficulty == 3) t = 10.0f;
    const uint32_t r1 = gameRandom();
    const char* text;
    // Draws below 30000 give healing and draws from 30000 to 59999 give rejuvenation. The grade
    // comes from t plus up to 0.2: grade 12 gives t2 in [1.2, 1.4), which is the middle strength.
    if (r1 < 60000) {
        const float t2 = t + (0.2f * float(gameRandom()) / 65536.0f);
        const bool healing = r1 < 30000;
        if (t2 <= 1.0f)
            text = healing ? "leshealingpotion" : "lesrejuvpotion";
        else if (t2 <= 2.0f)
            text = healing ? "healingpotion" : "rejuvpotion";
        else
            text = healing ? "exhealingpotion" : "exrejuvpotion";
    } else if (levelNameHas("gauntlet")) {
        text = "healingpotion";
    } else if (levelNameHas("tower")) {
        text = "arrows";
    } else {
        text = "recallpotion";
    }
    parseItemDescriptor(text, item);
}
