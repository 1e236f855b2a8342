#pragma once
// Item types, item instances and the modifier bits they carry. Instances are 16-byte values
// stored inside hero records and so inside save files; type rows are addressed by index, so
// the row order of the table is part of the save format.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Modifier bits of ItemInstance::modifiers (and ItemType::defaultModifiers).
namespace ItemMod {
constexpr uint64_t bit(int n) { return uint64_t(1) << n; }
constexpr uint64_t Level = 0xF;           // enchantment level, bits 0-3
constexpr uint64_t Flaming = bit(4);
constexpr uint64_t Defense = bit(5);
constexpr uint64_t Frost = bit(6);
constexpr uint64_t Shock = bit(7);
constexpr uint64_t Wounding = bit(8);
constexpr uint64_t Speed = bit(9);
constexpr uint64_t Keen = bit(10);
constexpr uint64_t FlameBurst = bit(11);
constexpr uint64_t FrostBurst = bit(12);
constexpr uint64_t ShockBurst = bit(13);
constexpr uint64_t Disruption = bit(14);
constexpr uint64_t Elven = bit(15);
constexpr uint64_t Masterwork = bit(21);
constexpr uint64_t Stackable = bit(22);
constexpr uint64_t Superhaste = bit(23);
constexpr uint64_t Unique = bit(24);
constexpr uint64_t Gem = bit(25);
constexpr int VariantShift = 26;
constexpr uint64_t VariantMask = uint64_t(7) << VariantShift; // bits 26-28
constexpr uint64_t NotRandom = bit(29);
constexpr uint64_t Protection = bit(31);
constexpr uint64_t Dexterity = bit(32);
constexpr uint64_t Constitution = bit(33);
constexpr uint64_t Strength = bit(34);
constexpr uint64_t Intelligence = bit(35);
constexpr uint64_t HealthRegeneration = bit(36);
constexpr uint64_t MagicRegeneration = bit(37);
constexpr uint64_t Jeweled = bit(38);
constexpr uint64_t Fine = bit(39);
constexpr uint64_t MaximisedDamage = bit(40);
constexpr uint64_t Adamantine = bit(41);
constexpr uint64_t Mithril = bit(42);
constexpr uint64_t Metal = bit(43);
constexpr uint64_t Rusty = bit(44);
constexpr uint64_t ClothSound = bit(45);
constexpr uint64_t LeatherSound = bit(46);
constexpr uint64_t ChainSound = bit(47);
constexpr uint64_t PlateSound = bit(48);
constexpr uint64_t WoodSound = bit(49);
constexpr uint64_t GlassSound = bit(50);
constexpr uint64_t NecklaceSound = bit(51);
constexpr uint64_t RingSound = bit(52);
constexpr uint64_t StoneSound = bit(53);
constexpr uint64_t GemSound = bit(54);
constexpr uint64_t SmallWeapon = bit(55);
constexpr uint64_t LargeWeapon = bit(57);
constexpr uint64_t Hammer = bit(58);
} // namespace ItemMod

// ItemKind: also the equipment slot an item is worn in.
enum ItemKind : uint8_t {
    KindOneHanded = 0,
    KindTwoHanded = 1,
    KindShield = 2,
    KindBodyArmor = 3,
    KindRing = 4,
    KindSecondRing = 5,
    KindAmulet = 6,
    KindQuiver = 7,
    KindGloves = 8,
    KindBoots = 9,
    KindHelmet = 10,
    KindNotWearable = 11,
};

enum ItemBag : uint8_t { BagWeapons = 0, BagArmor = 1, BagMagic = 2 };

enum ItemCategory : int8_t {
    CategoryLight = 0,
    CategoryGreatSword = 1,
    CategoryAxeHammer = 2,
    CategoryStaffPolearm = 3,
    CategoryBow = 4,
    CategoryArrows = 5,
};

// DamageKind bits.
constexpr uint32_t DamageBlunt = 1;
constexpr uint32_t DamageMissile = 4;
constexpr uint32_t DamageEdged = 8;

struct ItemType {
    const char* name;      // null ends the table
    float weight;
    int16_t defaultCount;
    int16_t minDamage;
    int16_t maxDamage;
    int32_t value;         // list price until computeItemTypeValues fills it
    int32_t armorBonus;
    uint8_t kind;
    uint8_t bag;
    int8_t category;
    uint32_t damageKind;
    uint64_t defaultModifiers; // bits 26-28: number of model variants
    int16_t model;
    int16_t equipModel;
};

constexpr int kItemTypeCount = 81;
// 81 rows and the nameless end row. Only the value column ever changes.
extern ItemType itemTypeTable[kItemTypeCount + 1];

struct ItemInstance {
    int32_t type;        // row of itemTypeTable; negative: no item
    int16_t count;
    uint8_t reserved[2]; // never read; copied with the instance
    uint64_t modifiers;
};
static_assert(sizeof(ItemInstance) == 16);
static_assert(offsetof(ItemInstance, type) == 0);
static_assert(offsetof(ItemInstance, count) == 4);
static_assert(offsetof(ItemInstance, reserved) == 6);
static_assert(offsetof(ItemInstance, modifiers) == 8);

// The row of an instance; none for a negative type or one past the table.
const ItemType* itemTypeOf(const ItemInstance* item);
inline int itemLevel(const ItemInstance& item) { return int(item.modifiers & ItemMod::Level); }
inline int itemVariant(const ItemInstance& item) {
    return int((item.modifiers & ItemMod::VariantMask) >> ItemMod::VariantShift);
}
// Number of model variants a type has (bits 26-28 of its defaults).
inline int itemTypeVariantCount(const ItemType& t) {
    return int((t.defaultModifiers & ItemMod::VariantMask) >> ItemMod::VariantShift);
}
int itemModelIndex(const ItemInstance& item);
int itemEquipModelIndex(const ItemInstance& item);

// Descriptors longer than this are cut: only the first 207 characters are read.
constexpr size_t kItemDescriptorMaxLength = 207;
void parseItemDescriptor(const char* text, ItemInstance* item);
void parseItemDescriptor(std::string_view text, ItemInstance* item);
void rollItemVariant(ItemInstance* item);

// Index of the first row of that exact name, or -1.
int findItemTypeByName(std::string_view name);
