/*
 * Builds hero record images byte by byte. A builder starts from a zeroed buffer of the record's
 * size, and each setter writes one little-endian value at an offset from PlayerRecordOffsets, then
 * returns the builder so that calls chain. The field helpers for items, bag counts, equipment,
 * weapon sets, spells and feat levels turn slot numbers into offsets and call those setters.
 * resetAndKit puts these together into the starting image of one of four classes, and
 * damagedPlayerRecordImages takes the class-3 image and breaks one field in each copy.
 */
#include "tests/support/player_record_builder.h"

#include "kot/system/bytes.h"

namespace testsupport {

namespace O = PlayerRecordOffsets;

// Each entry must be 0 to 63 to fit the 64-bit word; a duplicate only sets the same bit again, so
// {4, 4} gives 0x10.
uint64_t modifierBits(std::initializer_list<int> bits) {
    uint64_t m = 0;
    for (int b : bits) m |= uint64_t(1) << b;
    return m;
}

// Any field not written afterwards stays zero, so only the fields resetAndKit or a caller sets
// differ from an all-zero record.
PlayerRecordBuilder::PlayerRecordBuilder() : bytes_(O::kSize, 0) {}

PlayerRecordBuilder& PlayerRecordBuilder::u8(size_t offset, uint8_t v) {
    // at() throws std::out_of_range for an offset past the record instead of writing outside the
    // buffer.
    bytes_.at(offset) = v;
    return *this;
}
PlayerRecordBuilder& PlayerRecordBuilder::i16(size_t offset, int16_t v) {
    // Indexing the value's last byte with at() makes the bounds check cover the whole value:
    // offset 14575 throws because byte 14576 is past the end, and subtracting 1 steps back to the
    // first byte to store from.
    KOT::storeU16LE(&bytes_.at(offset + 1) - 1, uint16_t(v));
    return *this;
}
PlayerRecordBuilder& PlayerRecordBuilder::i32(size_t offset, int32_t v) {
    KOT::storeU32LE(&bytes_.at(offset + 3) - 3, uint32_t(v));
    return *this;
}
PlayerRecordBuilder& PlayerRecordBuilder::u64(size_t offset, uint64_t v) {
    KOT::storeU64LE(&bytes_.at(offset + 7) - 7, v);
    return *this;
}
PlayerRecordBuilder& PlayerRecordBuilder::f32(size_t offset, float v) {
    KOT::storeF32LE(&bytes_.at(offset + 3) - 3, v);
    return *this;
}
PlayerRecordBuilder& PlayerRecordBuilder::text(size_t offset, std::string_view s, size_t field) {
    for (size_t i = 0; i < field; ++i) u8(offset + i, i < s.size() ? uint8_t(s[i]) : 0);
    return *this;
}

PlayerRecordBuilder& PlayerRecordBuilder::item(int bag, int slot, int32_t type, int16_t count,
                                               uint64_t modifiers) {
    // A bag slot is 16 bytes: the type at 0, the count at 4 and the modifier word at 8; bytes 6
    // and 7 are not written here.
    size_t at = itemOffset(bag, slot);
    i32(at, type);
    i16(at + 4, count);
    return u64(at + 8, modifiers);
}
PlayerRecordBuilder& PlayerRecordBuilder::bagCount(int bag, int32_t count) {
    // The count follows the bag's 64 slots of 16 bytes (1024 = 64 x 16) inside the 1032-byte bag.
    return i32(O::bags + size_t(bag) * O::bagSize + O::bagCount, count);
}
PlayerRecordBuilder& PlayerRecordBuilder::equipment(int slot, int32_t ref) {
    return i32(O::equipment + size_t(slot) * 4, ref);
}
PlayerRecordBuilder& PlayerRecordBuilder::weaponSet(int set, int32_t slot) {
    return i32(O::weaponSets + size_t(set) * 4, slot);
}
PlayerRecordBuilder& PlayerRecordBuilder::featLevel(int row, int8_t level) {
    return i8(O::featLevels + size_t(row), level);
}
PlayerRecordBuilder& PlayerRecordBuilder::spell(int slot, const SpellSlotFields& s) {
    // A spell slot is 80 bytes: the key in 32 text bytes, then id, recharge, group, cost mode,
    // effect range and cost, the glow arrays at 48 and 56, the rate at 64 and the feat word at 72;
    // bytes 42 to 43 and 68 to 71 are not written.
    size_t at = O::spells + size_t(slot) * O::spellSize;
    text(at, s.key, 32);
    i16(at + 32, s.id);
    i16(at + 34, s.recharge);
    u8(at + 36, s.group);
    u8(at + 37, s.costMode);
    i16(at + 38, s.minEffect);
    i16(at + 40, s.maxEffect);
    f32(at + 44, s.manaCost);
    for (int i = 0; i < 4; ++i) i16(at + 48 + 2 * size_t(i), s.glowA[i]);
    for (int i = 0; i < 4; ++i) i16(at + 56 + 2 * size_t(i), s.glowB[i]);
    f32(at + 64, s.glowRate);
    // The feat word gets just the single bit featBit, so featBit 10 gives 0x400.
    return u64(at + 72, uint64_t(1) << s.featBit);
}

PlayerRecordBuilder PlayerRecordBuilder::resetAndKit(int heroClass) {
    struct Defaults {
        const char* name;
        int32_t abilities[6];
        float hitPoints;
        float mana;
        int8_t counters[3];
    };
    static const Defaults kDefaults[4] = {
        {"Kesk", {17, 11, 13, 15, 14, 11}, 14, 10, {2, 0, 0}},
        {"Melisset", {13, 17, 12, 14, 13, 15}, 12, 16, {0, 0, 2}},
        {"Dornhald", {18, 10, 11, 12, 15, 10}, 15, 8, {2, 0, 0}},
        {"Morvan Ashgrove", {13, 17, 17, 20, 15, 14}, 165, 57, {2, 0, 0}},
    };
    // heroClass must be 0 to 3, since it indexes the four rows of kDefaults directly.
    const Defaults& d = kDefaults[heroClass];
    const bool drow = heroClass == 3;
    PlayerRecordBuilder b;
    b.text(O::name, d.name, 32);
    b.text(O::recallLevelName, "None", 32);
    b.i32(O::progressionClass, heroClass).i32(O::heroClass, heroClass);
    b.i8(O::level, drow ? 16 : 1).i8(O::earnedLevel, drow ? 16 : 1);
    b.i32(O::experience, drow ? 122000 : 0);
    for (int a = 0; a < 6; ++a) {
        b.i32(O::startingAbilities + 4 * size_t(a), d.abilities[a]);
        b.i32(O::baseAbilities + 4 * size_t(a), d.abilities[a]);
    }
    b.f32(O::hitPoints, d.hitPoints).f32(O::maxHitPoints, drow ? 165 : 0);
    b.f32(O::healPerFrame, 0.075f).f32(O::manaPerFrame, 0.075f);
    // Willpower from the drow's kit adds 5 to both.
    b.f32(O::mana, drow ? 62 : d.mana).f32(O::maxMana, drow ? 62 : 10);
    b.i32(O::attackBonus, drow ? 20 : 11);
    b.i32(O::classValues, drow ? 14 : 1).i32(O::classValues + 4, drow ? 30 : 2);
    b.i32(O::classValues + 8, drow ? 8 : 1);
    for (int i = 0; i < 3; ++i) b.i8(O::levelCounters + size_t(i), d.counters[i]);
    b.f32(O::maxWeight, 125);
    b.i32(O::word13148, -1);
    b.i8(O::weaponStyle, 5);
    // All 3 x 64 item types are set to -1 so every slot reads as empty; counts, modifiers and bag
    // counts stay zero until the kit fills them.
    for (int bag = 0; bag < 3; ++bag)
        for (int slot = 0; slot < 64; ++slot) b.i32(itemOffset(bag, slot), -1);
    for (int s = 0; s < 16; ++s) b.equipment(s, -1);
    b.weaponSet(0, -1).weaponSet(1, -1);
    // Only each spell's id at +32 is set to -1, marking the 15 slots empty; the rest of each slot
    // stays zero.
    for (int s = 0; s < 15; ++s) b.i16(O::spells + size_t(s) * O::spellSize + 32, -1);

    // Classes 0 to 2 share three items in bag 1 and the same equipment references; bagCount(1, 3)
    // records the three slots just filled.
    if (!drow) {
        b.item(1, 0, 24, 1, modifierBits({29, 30, 45}));
        b.item(1, 1, 25, 1, modifierBits({29, 45}));
        b.item(1, 2, 26, 1, modifierBits({29, 45}));
        b.bagCount(1, 3);
        b.equipment(3, 1000).equipment(9, 1001).equipment(8, 1002);
        b.f32(O::carriedWeight, 9);
    }
    // The class-3 kit sits under default, so any class other than 0 to 2 reaching this switch gets
    // it.
    switch (heroClass) {
    case 0:
        b.featLevel(0, 1).featLevel(1, 1);
        b.u64(O::learnedFeats, modifierBits({1, 2}));
        break;
    case 1:
        b.spell(0, {"burninghands", 0, 0, 1, 1, 11, 11, 0.1f, {255, 200, 100, 0},
                    {510, 310, 0, -96}, 0.05f, 10});
        b.featLevel(1, 1).featLevel(13, 1);
        b.u64(O::learnedFeats, modifierBits({10, 21}));
        break;
    case 2:
        b.featLevel(8, 1);
        b.u64(O::learnedFeats, modifierBits({4}));
        break;
    default:
        b.spell(0, {"knockback", 23, 180, 3, 0, 1, 5, 8, {100, 200, 255, 0}, {0, 310, 512, -96},
                    0, 41});
        b.spell(1, {"Otilukes", 22, 0, 3, 0, 1, 15, 12, {100, 200, 255, 0}, {0, 310, 510, -96},
                    0, 40});
        b.featLevel(0, 2).featLevel(1, 3).featLevel(3, 3).featLevel(8, 2).featLevel(6, 1);
        b.featLevel(10, 5).featLevel(11, 5).featLevel(12, 1);
        b.u64(O::learnedFeats, modifierBits({41, 40, 24, 4, 20, 23, 27, 29}));
        b.item(0, 0, 20, 1, modifierBits({0, 6, 18, 24, 29, 43}));
        b.item(0, 1, 21, 1, modifierBits({0, 18, 24, 29, 43}));
        b.bagCount(0, 2);
        // OR-ing 4 also sets bit 2 beside the listed bits.
        b.item(1, 0, 80, 1, modifierBits({24, 29, 30, 43, 47}) | 4);
        b.bagCount(1, 1);
        b.equipment(3, 1000);
        b.item(2, 0, 64, 3, modifierBits({22, 29, 50}));
        b.bagCount(2, 1);
        b.f32(O::carriedWeight, 50.25f);
        break;
    }
    return b;
}

// Each image starts from a fresh class-3 kit, since the lambda returns a new builder on every
// call, so one entry's change never shows up in another; the name labels the change, e.g.
// "count65" puts 65 in bag 0's count, one more than its 64 slots.
std::vector<std::pair<std::string, std::vector<uint8_t>>> damagedPlayerRecordImages() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    auto add = [&](const char* name, PlayerRecordBuilder b) { out.emplace_back(name, b.bytes()); };
    auto kit = [] { return PlayerRecordBuilder::resetAndKit(3); };
    add("class5", kit().i32(O::heroClass, 5));
    add("progression-1", kit().i32(O::progressionClass, -1));
    add("count65", kit().bagCount(0, 65));
    add("countNegative", kit().bagCount(2, -3));
    add("type81", kit().item(0, 1, 81, 1, 0));
    add("typeOtherBag", kit().item(2, 0, 24, 1, 0));
    add("equipmentDangling", kit().equipment(4, 2063).equipment(0, 5));
    add("weaponSetDangling", kit().weaponSet(0, 9).weaponSet(1, -7));
    add("currentSet7", kit().i8(O::currentWeaponSet, 7));
    add("selectedSpell40", kit().i8(O::selectedSpell, 40).i16(O::castSpellSlot, -2));
    add("weaponStyle9", kit().i8(O::weaponStyle, 9));
    add("level0earned41", kit().i8(O::level, 0).i8(O::earnedLevel, 41));
    add("questCount65", kit().i32(O::questCount, 65));
    // 32 non-zero bytes fill the whole name field, so no zero byte is left to end it.
    add("nameUnterminated", kit().text(O::name, std::string(32, 'x'), 32));
    add("pointers", kit().u64(O::player, 0x1234567890ull).u64(O::lightningBolt, 0xdeadbeefull));
    add("unusedEntryTyped", kit().item(2, 5, 64, 9, modifierBits({22, 29, 50})));
    add("abilitiesOutOfRange", kit().i32(O::baseAbilities, -2147483635).i32(O::baseAbilities + 4, 70000)
                                     .i32(O::startingAbilities + 12, 256).i32(O::abilities + 20, -1));
    return out;
}

} // namespace testsupport
