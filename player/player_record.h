#pragma once
// The persistent hero record. Two are kept in playerRecords and written byte for byte into
// every save file, so the layout below is a file format: every offset is checked at compile
// time, reserved bytes included.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "play/player_count.h"
#include "player/items.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

class GameObject;
struct Player;
struct LightningBolt;
// A checked reference to a lightning bolt (render/trails.h).
enum class BoltRef : uint64_t;

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

// Ability array order.
enum Ability { AbilitySTR = 0, AbilityINT = 1, AbilityWIS = 2, AbilityDEX = 3, AbilityCON = 4,
               AbilityCHA = 5 };

enum HeroClass { HeroArcher = 0, HeroSorceress = 1, HeroFighter = 2, HeroDrow = 3 };

// bag * 1000 + slot; -1 none.
using ItemRef = int32_t;

constexpr int kBagCount = 3;
constexpr int kBagCapacity = 64;
constexpr int kEquipSlots = 16;
constexpr int kSpellSlots = 15;
constexpr int kQuestCapacity = 64;
// Ability scores from a file are brought into 0..255 by the record check.
constexpr int32_t kAbilityScoreLimit = 255;
constexpr int kFeatRows = 64;
constexpr int kHeroClasses = 4;

// EquipSlot: the index of equipment.
enum EquipSlot { SlotOneHanded = 0, SlotTwoHanded = 1, SlotShield = 2, SlotBody = 3,
                 SlotRing = 4, SlotSecondRing = 5, SlotAmulet = 6, SlotQuiver = 7,
                 SlotGloves = 8, SlotBoots = 9, SlotHelmet = 10 };

struct InventoryBag {
    ItemInstance items[kBagCapacity]; // used entries packed from 0; unused ones have type -1
    int32_t count;
    uint8_t reserved[4];
};
static_assert(sizeof(InventoryBag) == 1032);
static_assert(offsetof(InventoryBag, count) == 1024);

struct QuestEntry {
    char titleKey[32];
    char bodyKey[32];
};
static_assert(sizeof(QuestEntry) == 64);

// A learned spell or ability; also the layout of the catalogue's spell templates.
struct SpellSlot {
    char key[32];
    int16_t id;             // spell type; -1 free
    int16_t rechargeFrames;
    uint8_t displayGroup;   // 0: neither shown nor cast
    uint8_t costMode;       // 1 per frame, 0 per cast, 2 own rule
    int16_t minEffect;
    int16_t maxEffect;
    uint8_t reserved42[2];
    float manaCost;
    int16_t glowColourA[4];
    int16_t glowColourB[4];
    float glowRate;
    uint8_t reserved68[4];
    uint64_t featBit;
};
static_assert(sizeof(SpellSlot) == 80);
static_assert(offsetof(SpellSlot, id) == 32);
static_assert(offsetof(SpellSlot, rechargeFrames) == 34);
static_assert(offsetof(SpellSlot, displayGroup) == 36);
static_assert(offsetof(SpellSlot, costMode) == 37);
static_assert(offsetof(SpellSlot, minEffect) == 38);
static_assert(offsetof(SpellSlot, maxEffect) == 40);
static_assert(offsetof(SpellSlot, manaCost) == 44);
static_assert(offsetof(SpellSlot, glowColourA) == 48);
static_assert(offsetof(SpellSlot, glowColourB) == 56);
static_assert(offsetof(SpellSlot, glowRate) == 64);
static_assert(offsetof(SpellSlot, featBit) == 72);

// A compiled-in spell row: the key (31 characters at most), the fields, the glow colours as
// eight values (A's four, then B's) and the number of the feat's bit.
constexpr SpellSlot makeSpellSlot(const char* key, int16_t id, int16_t recharge, uint8_t group,
                                  uint8_t mode, int16_t lo, int16_t hi, float mana,
                                  std::initializer_list<int16_t> colours, float rate, int bit) {
    SpellSlot s{};
    for (int i = 0; key[i] && i < 31; ++i) s.key[i] = key[i];
    s.id = id;
    s.rechargeFrames = recharge;
    s.displayGroup = group;
    s.costMode = mode;
    s.minEffect = lo;
    s.maxEffect = hi;
    s.manaCost = mana;
    int i = 0;
    for (int16_t c : colours) {
        if (i < 4) s.glowColourA[i] = c;
        else if (i < 8) s.glowColourB[i - 4] = c;
        ++i;
    }
    s.glowRate = rate;
    s.featBit = uint64_t(1) << bit;
    return s;
}

// The row that ends a compiled-in spell table: key "END", id -1.
constexpr SpellSlot spellSlotEnd() {
    SpellSlot s{};
    s.key[0] = 'E', s.key[1] = 'N', s.key[2] = 'D';
    s.id = -1;
    return s;
}

// A hero's weapon enchantment effects between frames (props/model_emitters). Run-time only:
// zeroed by every hero constructor, written into a record image as zeros.
struct WeaponEffectState {
    Matrix43 previousMatrix; // the weapon at the last fire update
    int32_t stamp;           // frameCounter of the last fire update
    Vec3 previousBase;       // blade base and direction at the last frost update
    Vec3 previousDirection;
    uint8_t reserved76[4];
    BoltRef bolt;            // the shock bolt while it lives
};
static_assert(sizeof(WeaponEffectState) == 88);
static_assert(offsetof(WeaponEffectState, bolt) == 80);

struct PlayerRecord {
    char name[32];
    char recallLevelName[32];
    Vec3 recallPosition;
    int32_t progressionClass;
    int32_t heroClass;
    int8_t level;
    int8_t earnedLevel;
    uint8_t reserved86[2];
    int32_t experience;
    int32_t startingAbilities[6];
    int32_t baseAbilities[6];
    int32_t abilities[6];
    float hitPoints;
    float maxHitPoints;
    float healTime;
    float healPerFrame;
    float manaPerFrame;
    int8_t hitPointsPerLevel;
    uint8_t reserved185[3];
    float mana;
    float maxMana;
    float manaTime;
    int32_t attackBonus;
    int32_t classValues[3];  // written at a new game, read by nothing
    int8_t levelCounters[3];
    uint8_t reserved219;
    int32_t gold;
    int32_t featPoints;
    int8_t featLevels[kFeatRows];
    float carriedWeight;
    float maxWeight;
    uint8_t reserved300[4];
    uint64_t learnedFeats;
    InventoryBag bags[kBagCount];
    uint8_t reserved3408[5632];
    int32_t resetWord9040;   // 0 after a reset, read by nothing
    uint8_t reserved9044[4];
    QuestEntry quests[kQuestCapacity];
    int32_t questCount;
    int32_t resetWord13148;  // -1 after a reset, read by nothing
    uint8_t reserved13152[8];
    Player* player;                 // the live hero; none between levels
    LightningBolt* lightningBolt;   // the channelled lightning of a cast in progress
    ItemRef equipment[kEquipSlots];
    int32_t weaponSets[2];          // weapons-bag slot indices, not ItemRefs
    SpellSlot spells[kSpellSlots];
    float blockTimer;
    int16_t castSpellSlot;
    uint8_t reserved14454[2];
    int32_t spellBarScroll;
    int32_t spellBarOffset;
    float spellBarPhase;
    int32_t spellBarPosition;
    int8_t currentWeaponSet;
    int8_t weaponSwitchPending;
    int8_t spellBarFlag;
    int8_t selectedSpell;
    float spellBarTimer;
    int32_t spellBarFade;
    int8_t weaponStyle;
    int8_t groundTimer;
    uint8_t reserved14486[2];
    WeaponEffectState weaponEffectState;
};

static_assert(std::is_trivially_copyable_v<PlayerRecord>);
static_assert(std::is_standard_layout_v<PlayerRecord>);
static_assert(sizeof(void*) == 8, "each pointer field takes 8 bytes of the record");
static_assert(sizeof(PlayerRecord) == 14576);
// Bytes of one record in a file.
constexpr size_t kPlayerRecordImageSize = 14576;
static_assert(offsetof(PlayerRecord, recallLevelName) == 32);
static_assert(offsetof(PlayerRecord, recallPosition) == 64);
static_assert(offsetof(PlayerRecord, progressionClass) == 76);
static_assert(offsetof(PlayerRecord, heroClass) == 80);
static_assert(offsetof(PlayerRecord, level) == 84);
static_assert(offsetof(PlayerRecord, earnedLevel) == 85);
static_assert(offsetof(PlayerRecord, experience) == 88);
static_assert(offsetof(PlayerRecord, startingAbilities) == 92);
static_assert(offsetof(PlayerRecord, baseAbilities) == 116);
static_assert(offsetof(PlayerRecord, abilities) == 140);
static_assert(offsetof(PlayerRecord, hitPoints) == 164);
static_assert(offsetof(PlayerRecord, maxHitPoints) == 168);
static_assert(offsetof(PlayerRecord, healTime) == 172);
static_assert(offsetof(PlayerRecord, healPerFrame) == 176);
static_assert(offsetof(PlayerRecord, manaPerFrame) == 180);
static_assert(offsetof(PlayerRecord, hitPointsPerLevel) == 184);
static_assert(offsetof(PlayerRecord, mana) == 188);
static_assert(offsetof(PlayerRecord, maxMana) == 192);
static_assert(offsetof(PlayerRecord, manaTime) == 196);
static_assert(offsetof(PlayerRecord, attackBonus) == 200);
static_assert(offsetof(PlayerRecord, classValues) == 204);
static_assert(offsetof(PlayerRecord, levelCounters) == 216);
static_assert(offsetof(PlayerRecord, gold) == 220);
static_assert(offsetof(PlayerRecord, featPoints) == 224);
static_assert(offsetof(PlayerRecord, featLevels) == 228);
static_assert(offsetof(PlayerRecord, carriedWeight) == 292);
static_assert(offsetof(PlayerRecord, maxWeight) == 296);
static_assert(offsetof(PlayerRecord, learnedFeats) == 304);
static_assert(offsetof(PlayerRecord, bags) == 312);
static_assert(offsetof(PlayerRecord, reserved3408) == 3408);
static_assert(offsetof(PlayerRecord, resetWord9040) == 9040);
static_assert(offsetof(PlayerRecord, quests) == 9048);
static_assert(offsetof(PlayerRecord, questCount) == 13144);
static_assert(offsetof(PlayerRecord, resetWord13148) == 13148);
static_assert(offsetof(PlayerRecord, player) == 13160);
static_assert(offsetof(PlayerRecord, lightningBolt) == 13168);
static_assert(offsetof(PlayerRecord, equipment) == 13176);
static_assert(offsetof(PlayerRecord, weaponSets) == 13240);
static_assert(offsetof(PlayerRecord, spells) == 13248);
static_assert(offsetof(PlayerRecord, blockTimer) == 14448);
static_assert(offsetof(PlayerRecord, castSpellSlot) == 14452);
static_assert(offsetof(PlayerRecord, spellBarScroll) == 14456);
static_assert(offsetof(PlayerRecord, spellBarOffset) == 14460);
static_assert(offsetof(PlayerRecord, spellBarPhase) == 14464);
static_assert(offsetof(PlayerRecord, spellBarPosition) == 14468);
static_assert(offsetof(PlayerRecord, currentWeaponSet) == 14472);
static_assert(offsetof(PlayerRecord, weaponSwitchPending) == 14473);
static_assert(offsetof(PlayerRecord, spellBarFlag) == 14474);
static_assert(offsetof(PlayerRecord, selectedSpell) == 14475);
static_assert(offsetof(PlayerRecord, spellBarTimer) == 14476);
static_assert(offsetof(PlayerRecord, spellBarFade) == 14480);
static_assert(offsetof(PlayerRecord, weaponStyle) == 14484);
static_assert(offsetof(PlayerRecord, groundTimer) == 14485);
static_assert(offsetof(PlayerRecord, weaponEffectState) == 14488);

// A record before any game is started or loaded: every equipment slot and both weapon sets
// hold none (-1), everything else zero. The hero records and the save system's import records
// start so.
constexpr PlayerRecord playerRecordAtStart() {
    PlayerRecord r{};
    for (ItemRef& e : r.equipment) e = -1;
    r.weaponSets[0] = r.weaponSets[1] = -1;
    return r;
}

extern PlayerRecord playerRecords[2];

// The record of a player index, or none outside 0..1.
PlayerRecord* playerRecordAt(int player);
// Players (up to the player count) whose record has hit points above 0.
int32_t countLivingPlayers();
// The record's first free spell slot (id -1), or none.
SpellSlot* firstFreeSpellSlot(PlayerRecord& record);
// The live hero of the first playerCount records nearest in three dimensions; the first
// record wins a tie. Null when there is none.
GameObject* findNearestPlayer(const Vec3* point);

// {record, entry of its equipment or weaponSets array}.
struct RecordEntryRef {
    PlayerRecord* record;
    int32_t* entry;
};
// The weaponSets entries hold weapons-bag slot indices.
using WeaponSlotRef = RecordEntryRef;

RecordEntryRef equipmentSlotsRef(PlayerRecord* record);
RecordEntryRef weaponSetsRef(PlayerRecord* record);
RecordEntryRef itemRefAt(RecordEntryRef ref, int n);
// None for -1, and for any reference that names no used entry of the record's bags.
ItemInstance* resolveItemRef(RecordEntryRef ref);
ItemInstance* resolveItemRef(PlayerRecord* record, ItemRef ref);
// bag * 1000 + index of the used entry holding the pointer; -1 when it lies in none.
void setItemRefFromPointer(RecordEntryRef ref, const ItemInstance* item);
ItemRef itemRefFromPointer(const PlayerRecord* record, const ItemInstance* item);
// The weapons-bag entry at the slot index; none for -1 or an unused slot.
ItemInstance* resolveWeaponSlot(WeaponSlotRef ref);

// Records from saves and imports are only checksummed. The check refuses what cannot be
// repaired and brings every index-like field back into range.
enum class RecordCheck { Clean, Repaired, Refused };
RecordCheck checkPlayerRecord(PlayerRecord* record);
// Reads one record image (the first 14,576 bytes) field by field and checks it; a short
// image or a refused record leaves *out untouched. The pointer fields read as none.
RecordCheck readPlayerRecord(const uint8_t* image, size_t size, PlayerRecord* out);
// Writes the record's 14,576-byte image (pointer fields as zero bytes), the exact reverse of
// readPlayerRecord; false, writing nothing, when the buffer is short.
bool writePlayerRecord(const PlayerRecord& record, uint8_t* image, size_t size);
