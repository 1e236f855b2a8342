#pragma once
// Hero record images written field by field at their documented offsets into a zeroed
// 14,576-byte buffer, independent of the game's own record type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

namespace PlayerRecordOffsets {
constexpr size_t kSize = 14576;
constexpr size_t name = 0, recallLevelName = 32, recallPosition = 64, progressionClass = 76,
                 heroClass = 80, level = 84, earnedLevel = 85, experience = 88,
                 startingAbilities = 92, baseAbilities = 116, abilities = 140, hitPoints = 164,
                 maxHitPoints = 168, healTime = 172, healPerFrame = 176, manaPerFrame = 180,
                 hitPointsPerLevel = 184, mana = 188, maxMana = 192, manaTime = 196,
                 attackBonus = 200, classValues = 204, levelCounters = 216, gold = 220,
                 featPoints = 224, featLevels = 228, carriedWeight = 292, maxWeight = 296,
                 learnedFeats = 304, bags = 312, bagSize = 1032, bagCount = 1024,
                 word9040 = 9040, quests = 9048, questCount = 13144, word13148 = 13148,
                 player = 13160, lightningBolt = 13168, equipment = 13176, weaponSets = 13240,
                 spells = 13248, spellSize = 80, blockTimer = 14448, castSpellSlot = 14452,
                 currentWeaponSet = 14472, selectedSpell = 14475, weaponStyle = 14484,
                 weaponEffectState = 14488;
} // namespace PlayerRecordOffsets

struct SpellSlotFields {
    std::string key;
    int16_t id;
    int16_t recharge;
    uint8_t group;
    uint8_t costMode;
    int16_t minEffect;
    int16_t maxEffect;
    float manaCost;
    int16_t glowA[4];
    int16_t glowB[4];
    float glowRate;
    int featBit;
};

class PlayerRecordBuilder {
public:
    PlayerRecordBuilder();
    // The image a new-game reset and the class's starting kit leave in record 0.
    static PlayerRecordBuilder resetAndKit(int heroClass);

    PlayerRecordBuilder& u8(size_t offset, uint8_t v);
    PlayerRecordBuilder& i8(size_t offset, int8_t v) { return u8(offset, uint8_t(v)); }
    PlayerRecordBuilder& i16(size_t offset, int16_t v);
    PlayerRecordBuilder& i32(size_t offset, int32_t v);
    PlayerRecordBuilder& u64(size_t offset, uint64_t v);
    PlayerRecordBuilder& f32(size_t offset, float v);
    // Text in a fixed field, zero-padded; no terminator when it fills the field.
    PlayerRecordBuilder& text(size_t offset, std::string_view s, size_t field);

    PlayerRecordBuilder& item(int bag, int slot, int32_t type, int16_t count, uint64_t modifiers);
    PlayerRecordBuilder& bagCount(int bag, int32_t count);
    PlayerRecordBuilder& equipment(int slot, int32_t ref);
    PlayerRecordBuilder& weaponSet(int set, int32_t slot);
    PlayerRecordBuilder& spell(int slot, const SpellSlotFields& s);
    PlayerRecordBuilder& featLevel(int row, int8_t level);

    static size_t itemOffset(int bag, int slot) {
        return PlayerRecordOffsets::bags + size_t(bag) * PlayerRecordOffsets::bagSize + size_t(slot) * 16;
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Modifier word with these bits set.
uint64_t modifierBits(std::initializer_list<int> bits);

// Named damaged images of a class-3 record: each one field out of range.
std::vector<std::pair<std::string, std::vector<uint8_t>>> damagedPlayerRecordImages();

} // namespace testsupport
