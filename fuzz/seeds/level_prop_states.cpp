// Seeds for the level prop state target: one well-formed state per class, laid out from the
// record tables, and damaged ones (short, bit 64, item type 81, chest kind 7, breakable
// container without its debris model, zero quaternion, creature and hero flag bits).
#include "tests/support/registry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian writers: u16 appends the low byte first and u32 the low half first, so u32(b,
// 0x2031) appends 31 20 00 00.
void u8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
void u16(Bytes& b, uint32_t v) {
    u8(b, v);
    u8(b, v >> 8);
}
void u32(Bytes& b, uint32_t v) {
    u16(b, v);
    u16(b, v >> 16);
}

// A 24-byte prop record: three all-ones words, the bit byte and three zero bytes, then w, 100, -50
// and 7 as 16-bit values.
Bytes propRecord(uint8_t bit, int16_t w) {
    Bytes b;
    u32(b, 0xFFFFFFFF);
    u32(b, 0xFFFFFFFF);
    u32(b, 0xFFFFFFFF);
    u8(b, bit);
    u8(b, 0);
    u8(b, 0);
    u8(b, 0);
    u16(b, uint16_t(w));
    u16(b, 100);
    u16(b, uint16_t(-50));
    u16(b, 7);
    return b;
}

// Puts the selector, 0 to 6 in the seeds below, as byte 0 ahead of the state bytes.
Bytes with(uint8_t selector, const Bytes& state) {
    Bytes b(state.size() + 1);
    b[0] = selector;
    std::copy(state.begin(), state.end(), b.begin() + 1);
    return b;
}

} // namespace

KRUX_FUZZ_SEEDS(level_prop_states) {
    sink.add("prop_single", with(0, propRecord(5, 10000)));
    sink.add("prop_bit64", with(0, propRecord(64, 10000)));
    // The same record with w of 0, the seed named a zero quaternion.
    sink.add("prop_zero_quaternion", with(0, propRecord(3, 0)));
    // Four all-ones words, then 0x80000001 with its top and lowest bits set, then 12 zero bytes:
    // 32 bytes in all.
    Bytes multi;
    for (int i = 0; i < 3; ++i) u32(multi, 0xFFFFFFFF);
    u32(multi, 0xFFFFFFFF);
    u32(multi, 0x80000001);
    for (int i = 0; i < 12; ++i) u8(multi, 0);
    sink.add("prop_multi", with(0, multi));
    // A 16-byte item head (4 + 2 + 2 + 4 + 4) whose first word is 3, followed below by an ordinary
    // prop record.
    Bytes item;
    u32(item, 3);
    u16(item, 1);
    u16(item, 0);
    u32(item, 0);
    u32(item, 0x400000);
    Bytes itemState = item;
    const Bytes record = propRecord(0, 10000);
    itemState.insert(itemState.end(), record.begin(), record.end());
    sink.add("item", with(1, itemState));
    Bytes badItem = itemState;
    // Byte 0 is the low byte of the first word, so the item's 3 becomes 81.
    badItem[0] = 81;
    sink.add("item_type_81", with(1, badItem));
    // Five all-ones words, then 16 and 20 as 16-bit values and the word 0x81: 28 bytes.
    Bytes container;
    for (int i = 0; i < 5; ++i) u32(container, 0xFFFFFFFF);
    u16(container, 16);
    u16(container, 20);
    u32(container, 0x81);
    sink.add("container_without_debris", with(2, container));
    Bytes urn = container;
    // Byte 24 is the low byte of the last word, so its 0x81 becomes 0.
    urn[24] = 0;
    sink.add("urn", with(2, urn));
    sink.add("trigger", with(3, Bytes{5, 0, 0, 0, 1}));
    // The trigger state cut from five bytes to three.
    sink.add("trigger_short", with(3, Bytes{5, 0, 0}));
    Bytes wall;
    for (int i = 0; i < 3; ++i) u32(wall, 0xFFFFFFFF);
    u32(wall, 0x2031); // claims creature and hero
    u16(wall, 84);
    u16(wall, 96);
    sink.add("cosmetic_flags", with(4, wall));
    Bytes tree;
    for (int i = 0; i < 4; ++i) u32(tree, 0xFFFFFFFF);
    u32(tree, 0x5);
    u32(tree, 3);
    u32(tree, 0xFFFFFFFF);
    u16(tree, 67);
    u16(tree, 50);
    sink.add("cosmetic_anim", with(5, tree));
    // Bytes 0-3 hold 0xFFFFFFE1, 4-5 hold 30, byte 6 holds 0, byte 7 holds 2 and bytes 8-11 hold
    // 2.
    Bytes chest;
    u32(chest, 0xFFFFFFE1);
    u16(chest, 30);
    u8(chest, 0);
    u8(chest, 2);
    u32(chest, 2);
    sink.add("chest_open", with(6, chest));
    Bytes badChest = chest;
    // Byte 7 is the second single byte, so the 2 there becomes 7.
    badChest[7] = 7;
    sink.add("chest_kind_7", with(6, badChest));
}
