// Hero record images: the field-by-field reader and writer against hand-built images and
// against each other.
#include "player_fixture.h"

#include "kot/system/bytes.h"
#include "tests/support/player_record_builder.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

using testsupport::PlayerRecordBuilder;
namespace O = testsupport::PlayerRecordOffsets;

std::vector<uint8_t> imageOf(const PlayerRecord& r) {
    // The buffer is prefilled with 0xEE, so any byte the writer skips shows up in a comparison. An
    // exactly sized buffer must be accepted.
    std::vector<uint8_t> image(kPlayerRecordImageSize, 0xEE);
    EXPECT_TRUE(writePlayerRecord(r, image.data(), image.size()));
    return image;
}

// The first `count` types of the table that go in `bag`, in table order.
std::vector<int> typesOfBag(int bag, int count) {
    std::vector<int> types;
    // Stops at count or at the table's end. A table with too few rows of a bag yields a shorter
    // list, which the caller's size check catches.
    for (int t = 0; t < kItemTypeCount && int(types.size()) < count; ++t)
        if (itemTypeTable[t].bag == bag) types.push_back(t);
    return types;
}

// Every byte of the record set from a pattern (so each field, reserved bytes included, holds a
// value of its own), then the fields the record check looks at set to values it keeps as they
// are. The floats the check repairs (non-finite, or hit points past their maximum) get plain
// values; the others may come out as NaNs: their bits must survive all the same.
PlayerRecord patternedRecord() {
    PlayerRecord r;
    uint8_t* p = reinterpret_cast<uint8_t*>(&r);
    // Byte i is set to the low eight bits of i*37 + 11 + (i >> 8). For example, byte 0 gets 11,
    // byte 1 gets 48, and byte 256 gets 9484 mod 256 = 12. The i >> 8 term shifts the pattern
    // every 256 bytes so that repeated blocks differ.
    for (size_t i = 0; i < sizeof r; ++i) p[i] = uint8_t(i * 37 + 11 + (i >> 8));
    float plain = 0.25f;
    // Pre-increment gives 1.75, 3.25, 4.75, 6.25 and so on, so each float differs and a swapped
    // field shows.
    for (float* f : {&r.recallPosition.x, &r.recallPosition.y, &r.recallPosition.z, &r.hitPoints,
                     &r.maxHitPoints, &r.healTime, &r.healPerFrame, &r.manaPerFrame, &r.mana,
                     &r.maxMana, &r.manaTime, &r.carriedWeight, &r.maxWeight, &r.blockTimer,
                     &r.spellBarPhase, &r.spellBarTimer})
        *f = (plain += 1.5f);
    // Set after the loop so that hitPoints (6.25) stays below its maximum and the check does not
    // clamp it.
    r.maxHitPoints = 1000.0f;
    for (SpellSlot& s : r.spells) s.manaCost = s.glowRate = 0.5f;
    // The reader zeroes the pointers and the weapon effect state, so they must already be zero for
    // the memory comparisons to match.
    r.player = nullptr;
    r.lightningBolt = nullptr;
    std::memset(&r.weaponEffectState, 0, sizeof r.weaponEffectState);
    // The last byte of each string is a terminator, because the check repairs an unterminated
    // name.
    r.name[31] = 0;
    r.recallLevelName[31] = 0;
    for (QuestEntry& q : r.quests) q.titleKey[31] = q.bodyKey[31] = 0;
    for (SpellSlot& s : r.spells) s.key[31] = 0;
    // Class, levels and abilities are set inside the ranges the check keeps, so the read reports
    // Clean.
    r.heroClass = 2;
    r.progressionClass = 1;
    r.level = 12;
    r.earnedLevel = 13;
    for (int a = 0; a < 6; ++a) {
        r.startingAbilities[a] = 10 + a;
        r.baseAbilities[a] = 30 + a;
        r.abilities[a] = 250 - a;
    }
    // Bags hold 3, 5 and 2 items. Unused entries get type -1, because the check rewrites typed
    // unused entries.
    const int counts[kBagCount] = {3, 5, 2};
    for (int bag = 0; bag < kBagCount; ++bag) {
        std::vector<int> types = typesOfBag(bag, counts[bag]);
        EXPECT_EQ(int(types.size()), counts[bag]) << "bag " << bag;
        r.bags[bag].count = counts[bag];
        for (int i = 0; i < kBagCapacity; ++i)
            r.bags[bag].items[i].type = i < int(types.size()) ? types[size_t(i)] : -1;
    }
    // Each reference set here points inside the filled entries, so the check keeps it. For
    // example, 1004 falls within the five entries of bag 1.
    for (ItemRef& e : r.equipment) e = -1;
    r.equipment[0] = 2;
    r.equipment[3] = 1004;
    r.equipment[4] = 2001;
    r.weaponSets[0] = 2;
    r.weaponSets[1] = 0;
    r.currentWeaponSet = 1;
    // Selected spell, cast slot, weapon style and quest count sit below the values the check
    // repairs, which are 40, 9 and 65.
    r.selectedSpell = 7;
    r.castSpellSlot = 9;
    r.weaponStyle = 3;
    r.questCount = 5;
    return r;
}

class RecordImageTest : public PlayerRulesTest {};

TEST_F(RecordImageTest, WrittenThenReadGivesTheSameFieldsAndBytes) {
    const PlayerRecord r = patternedRecord();
    std::vector<uint8_t> image = imageOf(r);
    // The image layout is the record's own: the two agree byte for byte.
    EXPECT_EQ(firstDifference(image, recordMemory(r)), "");

    PlayerRecord back;
    // The record is filled with 0x55 first, so any field the reader fails to set differs from the
    // source.
    std::memset(&back, 0x55, sizeof back);
    // Clean means the check changed nothing.
    ASSERT_EQ(readPlayerRecord(image.data(), image.size(), &back), RecordCheck::Clean);
    EXPECT_EQ(firstDifference(recordMemory(back), recordMemory(r)), "");
    EXPECT_EQ(back.gold, r.gold);
    EXPECT_EQ(back.learnedFeats, r.learnedFeats);
    EXPECT_EQ(back.bags[1].items[4].modifiers, r.bags[1].items[4].modifiers);
    EXPECT_EQ(back.bags[2].items[63].count, r.bags[2].items[63].count);
    EXPECT_EQ(std::string(back.quests[63].bodyKey), std::string(r.quests[63].bodyKey));
    EXPECT_EQ(back.spells[14].featBit, r.spells[14].featBit);
    EXPECT_EQ(back.spells[6].glowColourB[3], r.spells[6].glowColourB[3]);
    // Compares bits rather than floats, because the pattern may have left a NaN, and a NaN never
    // compares equal to itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(back.spellBarPhase), std::bit_cast<uint32_t>(r.spellBarPhase));
    // Writing the read record again must reproduce the first image, so the round trip is stable.
    EXPECT_EQ(firstDifference(imageOf(back), image), "");
}

TEST_F(RecordImageTest, ReadThenWrittenKeepsReservedBytesAndZeroesPointers) {
    PlayerRecordBuilder b = PlayerRecordBuilder::resetAndKit(3);
    // Offsets of bytes that belong to no checked field, given as the test lists them. Each one
    // gets its own value 1, 2, 3 and so on, so a reader or writer that drops or moves any of them
    // is caught.
    const size_t reserved[] = {86, 87, 185, 187, 219, 300, 303, O::bags + O::bagCount + 4,
                               O::bags + 2 * O::bagSize + 1031, 3408, 3408 + 4000, 9039, 9044,
                               9047, 13152, 13159, 14454, 14455, 14486, 14487,
                               PlayerRecordBuilder::itemOffset(0, 1) + 6,
                               PlayerRecordBuilder::itemOffset(2, 63) + 7,
                               O::spells + 42, O::spells + 14 * O::spellSize + 71};
    uint8_t v = 1;
    for (size_t at : reserved) b.u8(at, v++);
    PlayerRecord r;
    ASSERT_EQ(readPlayerRecord(b.bytes().data(), b.bytes().size(), &r), RecordCheck::Clean);
    EXPECT_EQ(firstDifference(imageOf(r), b.bytes()), "");

    // The run-time fields (the live hero, the cast's bolt, the weapon effect state) read as
    // zero and are written as zeros.
    b.u64(O::player, 0x1122334455667788ull).u64(O::lightningBolt, 0x99);
    b.u8(O::weaponEffectState, 0x5A).u8(O::weaponEffectState + 87, 0xA5);
    ASSERT_EQ(readPlayerRecord(b.bytes().data(), b.bytes().size(), &r), RecordCheck::Clean);
    EXPECT_EQ(r.player, nullptr);
    EXPECT_EQ(r.lightningBolt, nullptr);
    EXPECT_EQ(r.weaponEffectState.previousMatrix.m[0][0], 0.0f);
    EXPECT_EQ(r.weaponEffectState.bolt, BoltRef{});
    // Puts values into the run-time fields of the record. The writer must still emit zeros for
    // them.
    r.weaponEffectState.stamp = 77;
    r.weaponEffectState.previousBase = Vec3{1, 2, 3};
    r.weaponEffectState.bolt = BoltRef(0x500000003ull);
    std::vector<uint8_t> written = imageOf(r);
    // Checks the 16 bytes from the player offset and all 88 bytes of the weapon effect state.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(written[O::player + i], 0) << i;
    for (size_t i = 0; i < 88; ++i) EXPECT_EQ(written[O::weaponEffectState + i], 0) << i;
    // Zeroes the builder's copies of those bytes, so the rest of the written image must match it
    // exactly.
    b.u64(O::player, 0).u64(O::lightningBolt, 0);
    b.u8(O::weaponEffectState, 0).u8(O::weaponEffectState + 87, 0);
    EXPECT_EQ(firstDifference(written, b.bytes()), "");
}

// Returns the first four characters of a string as a little-endian 32-bit value, so a string field
// can be compared by its leading bytes. The text needs at least four readable bytes.
uint64_t textBits(const char* text) { return KOT::loadU32LE(reinterpret_cast<const uint8_t*>(text)); }

TEST_F(RecordImageTest, FieldsAreReadFromTheirOffsets) {
    struct Case {
        const char* name;
        size_t offset;
        int width; // bytes, little-endian
        uint64_t value;
        // Reads the field back widened to 64 bits. Casts to a narrower unsigned type first strip
        // sign extension, so 0xFED4 stored in a signed 16-bit count compares equal.
        uint64_t (*field)(const PlayerRecord&);
    };
    const size_t spell0 = O::spells, spell3 = O::spells + 3 * O::spellSize,
                 spell14 = O::spells + 14 * O::spellSize;
    const size_t item12 = PlayerRecordBuilder::itemOffset(1, 2);
    const Case cases[] = {
        {"heroClass", 80, 4, 1, [](const PlayerRecord& r) { return uint64_t(r.heroClass); }},
        {"progressionClass", 76, 4, 3, [](const PlayerRecord& r) { return uint64_t(r.progressionClass); }},
        {"gold", 220, 4, 123456789, [](const PlayerRecord& r) { return uint64_t(r.gold); }},
        {"experience", 88, 4, 0x81234567, [](const PlayerRecord& r) { return uint64_t(uint32_t(r.experience)); }},
        {"recallLevelName", 32, 4, textBits("Ruin"), [](const PlayerRecord& r) { return textBits(r.recallLevelName); }},
        {"recallPosition.y", 68, 4, std::bit_cast<uint32_t>(-12.5f),
         [](const PlayerRecord& r) { return uint64_t(std::bit_cast<uint32_t>(r.recallPosition.y)); }},
        {"hitPointsPerLevel", 184, 1, 0x7B, [](const PlayerRecord& r) { return uint64_t(uint8_t(r.hitPointsPerLevel)); }},
        {"levelCounters[2]", 218, 1, 0xFE, [](const PlayerRecord& r) { return uint64_t(uint8_t(r.levelCounters[2])); }},
        {"featLevels[63]", 228 + 63, 1, 0x85, [](const PlayerRecord& r) { return uint64_t(uint8_t(r.featLevels[63])); }},
        {"maxWeight", 296, 4, std::bit_cast<uint32_t>(310.75f),
         [](const PlayerRecord& r) { return uint64_t(std::bit_cast<uint32_t>(r.maxWeight)); }},
        {"learnedFeats", 304, 8, 0x8000000100000001ull, [](const PlayerRecord& r) { return r.learnedFeats; }},
        {"bag 1 item 2 count", item12 + 4, 2, 0xFED4, [](const PlayerRecord& r) { return uint64_t(uint16_t(r.bags[1].items[2].count)); }},
        {"bag 1 item 2 modifiers", item12 + 8, 8, 0x0123456789ABCDEFull,
         [](const PlayerRecord& r) { return r.bags[1].items[2].modifiers; }},
        {"reserved3408", 3408 + 4000, 1, 0xC3, [](const PlayerRecord& r) { return uint64_t(r.reserved3408[4000]); }},
        {"resetWord9040", 9040, 4, 0x0BADF00D, [](const PlayerRecord& r) { return uint64_t(r.resetWord9040); }},
        {"quest 5 titleKey", 9048 + 5 * 64, 4, textBits("qk05"), [](const PlayerRecord& r) { return textBits(r.quests[5].titleKey); }},
        {"quest 63 bodyKey", 9048 + 63 * 64 + 32, 4, textBits("bd63"), [](const PlayerRecord& r) { return textBits(r.quests[63].bodyKey); }},
        {"questCount", 13144, 4, 17, [](const PlayerRecord& r) { return uint64_t(r.questCount); }},
        {"resetWord13148", 13148, 4, 0xFFFFFFFE, [](const PlayerRecord& r) { return uint64_t(uint32_t(r.resetWord13148)); }},
        {"equipment[7]", 13176 + 28, 4, 1001, [](const PlayerRecord& r) { return uint64_t(r.equipment[7]); }},
        {"spell 0 featBit", spell0 + 72, 8, uint64_t(1) << 40, [](const PlayerRecord& r) { return r.spells[0].featBit; }},
        {"spell 3 glowColourB[2]", spell3 + 60, 2, 0x8001, [](const PlayerRecord& r) { return uint64_t(uint16_t(r.spells[3].glowColourB[2])); }},
        {"spell 3 costMode", spell3 + 37, 1, 2, [](const PlayerRecord& r) { return uint64_t(r.spells[3].costMode); }},
        {"spell 14 id", spell14 + 32, 2, 0x0012, [](const PlayerRecord& r) { return uint64_t(r.spells[14].id); }},
        {"spell 14 manaCost", spell14 + 44, 4, std::bit_cast<uint32_t>(0.375f),
         [](const PlayerRecord& r) { return uint64_t(std::bit_cast<uint32_t>(r.spells[14].manaCost)); }},
        {"blockTimer", 14448, 4, std::bit_cast<uint32_t>(2.5f),
         [](const PlayerRecord& r) { return uint64_t(std::bit_cast<uint32_t>(r.blockTimer)); }},
        {"castSpellSlot", 14452, 2, 14, [](const PlayerRecord& r) { return uint64_t(r.castSpellSlot); }},
        {"spellBarFade", 14480, 4, 0x7FFFFFFF, [](const PlayerRecord& r) { return uint64_t(r.spellBarFade); }},
        {"groundTimer", 14485, 1, 0x80, [](const PlayerRecord& r) { return uint64_t(uint8_t(r.groundTimer)); }},
    };
    // All set in one image, so a field read from a neighbour's bytes shows too.
    PlayerRecordBuilder b = PlayerRecordBuilder::resetAndKit(2);
    // Writes each case's value least significant byte first. For example, 0xFED4 of width 2 puts
    // D4 at the offset and FE one byte after it.
    for (const Case& c : cases)
        for (int i = 0; i < c.width; ++i) b.u8(c.offset + size_t(i), uint8_t(c.value >> (8 * i)));
    PlayerRecord r;
    ASSERT_EQ(readPlayerRecord(b.bytes().data(), b.bytes().size(), &r), RecordCheck::Clean);
    // Each field must read back its own value, and rewriting must reproduce the builder image byte
    // for byte.
    for (const Case& c : cases) EXPECT_EQ(c.field(r), c.value) << c.name;
    EXPECT_EQ(firstDifference(imageOf(r), b.bytes()), "");
}

TEST_F(RecordImageTest, ShortBuffersAreRefused) {
    auto image = PlayerRecordBuilder::resetAndKit(1).bytes();
    PlayerRecord r = patternedRecord();
    const PlayerRecord before = r;
    // A buffer one byte short, or a null source, is refused, and the destination record is left as
    // it was.
    EXPECT_EQ(readPlayerRecord(image.data(), image.size() - 1, &r), RecordCheck::Refused);
    EXPECT_EQ(readPlayerRecord(nullptr, image.size(), &r), RecordCheck::Refused);
    EXPECT_EQ(firstDifference(recordMemory(r), recordMemory(before)), "");

    // The writer refuses a short buffer without touching it.
    std::vector<uint8_t> shortBuffer(kPlayerRecordImageSize - 1, 0x77);
    EXPECT_FALSE(writePlayerRecord(r, shortBuffer.data(), shortBuffer.size()));
    EXPECT_FALSE(writePlayerRecord(r, nullptr, kPlayerRecordImageSize));
    EXPECT_TRUE(std::all_of(shortBuffer.begin(), shortBuffer.end(), [](uint8_t x) { return x == 0x77; }));
    // A longer buffer gets the image at its start and nothing past it.
    std::vector<uint8_t> longBuffer(kPlayerRecordImageSize + 8, 0x77);
    EXPECT_TRUE(writePlayerRecord(r, longBuffer.data(), longBuffer.size()));
    EXPECT_EQ(firstDifference(std::vector<uint8_t>(longBuffer.begin(), longBuffer.begin() + kPlayerRecordImageSize),
                              imageOf(r)), "");
    // Both the byte right after the image and the buffer's last byte keep their fill.
    EXPECT_EQ(longBuffer[kPlayerRecordImageSize], 0x77);
    EXPECT_EQ(longBuffer.back(), 0x77);
}

} // namespace
