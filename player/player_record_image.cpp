// The hero record's file image: one field list (visitRecord) walked by a bounded
// little-endian reader and by the matching writer, so the two can never disagree.
#include "player/player_record.h"

#include "kot/system/bytes.h"

#include <cstring>

namespace {

// Reads each field in turn from the image; any read past the end, or a checkpoint that does
// not sit where the layout says, turns ok() false.
class ImageIn {
public:
    ImageIn(const uint8_t* image, size_t size) : in_(image, size) {}

    void field(uint8_t& v) { v = in_.u8(); }
    void field(int8_t& v) { v = int8_t(in_.u8()); }
    void field(char& v) { v = char(in_.u8()); }
    void field(int16_t& v) { v = in_.i16(); }
    void field(int32_t& v) { v = in_.i32(); }
    void field(float& v) { v = in_.f32(); }
    void field(uint64_t& v) {
        uint64_t low = in_.u32();
        v = low | (uint64_t(in_.u32()) << 32);
    }
    // Byte-wide arrays (texts, reserved bytes) have no byte order: copied from the bounded view.
    template <typename T, size_t N>
    void field(T (&a)[N]) {
        if constexpr (sizeof(T) == 1) {
            KOT::ByteView part = in_.view().sub(in_.pos(), N);
            if (in_.skip(N)) std::memcpy(a, part.data(), N);
        } else {
            for (T& e : a) field(e);
        }
    }
    // A pointer from another run means nothing here: its 8 bytes are passed over.
    template <typename T>
    void pointer(T*& p) {
        in_.skip(8);
        p = nullptr;
    }
    // Run-time state means nothing in another run: its bytes are passed over, it reads as zero.
    template <typename T>
    void runtimeOnly(T& v) {
        in_.skip(sizeof(T));
        v = T{};
    }
    void at(size_t offset) { placed_ = placed_ && in_.pos() == offset; }
    bool ok() const { return placed_ && in_.ok(); }

private:
    KOT::ByteReader in_;
    bool placed_ = true;
};

// Stores each field in turn; a field that would pass the end is not written and turns ok()
// false.
class ImageOut {
public:
    ImageOut(uint8_t* image, size_t size) : out_(image), size_(size) {}

    void field(uint8_t v) { if (uint8_t* p = put(1)) p[0] = v; }
    void field(int8_t v) { if (uint8_t* p = put(1)) p[0] = uint8_t(v); }
    void field(char v) { if (uint8_t* p = put(1)) p[0] = uint8_t(v); }
    void field(int16_t v) { if (uint8_t* p = put(2)) KOT::storeU16LE(p, uint16_t(v)); }
    void field(int32_t v) { if (uint8_t* p = put(4)) KOT::storeU32LE(p, uint32_t(v)); }
    void field(float v) { if (uint8_t* p = put(4)) KOT::storeF32LE(p, v); }
    void field(uint64_t v) { if (uint8_t* p = put(8)) KOT::storeU64LE(p, v); }
    template <typename T, size_t N>
    void field(const T (&a)[N]) {
        if constexpr (sizeof(T) == 1) {
            if (uint8_t* p = put(N)) std::memcpy(p, a, N);
        } else {
            for (const T& e : a) field(e);
        }
    }
    // Pointer fields are written as zero bytes.
    template <typename T>
    void pointer(T* const&) {
        if (uint8_t* p = put(8)) std::memset(p, 0, 8);
    }
    // Run-time state is written as zeros.
    template <typename T>
    void runtimeOnly(const T&) {
        if (uint8_t* p = put(sizeof(T))) std::memset(p, 0, sizeof(T));
    }
    void at(size_t offset) { placed_ = placed_ && pos_ == offset; }
    bool ok() const { return placed_ && pos_ <= size_; }

private:
    uint8_t* put(size_t n) {
        if (pos_ > size_ || n > size_ - pos_) {
            pos_ = size_ + 1;
            return nullptr;
        }
        pos_ += n;
        return out_ + pos_ - n;
    }
    uint8_t* out_;
    size_t size_;
    size_t pos_ = 0;
    bool placed_ = true;
};

// Io is ImageIn or ImageOut; the record types are const for writing.
template <typename Io, typename Item>
void visitItem(Io& io, Item& item) {
    io.field(item.type);
    io.field(item.count);
    io.field(item.reserved);
    io.field(item.modifiers);
}

template <typename Io, typename Bag>
void visitBag(Io& io, Bag& bag) {
    for (auto& item : bag.items) visitItem(io, item);
    io.field(bag.count);
    io.field(bag.reserved);
}

template <typename Io, typename Quest>
void visitQuest(Io& io, Quest& quest) {
    io.field(quest.titleKey);
    io.field(quest.bodyKey);
}

template <typename Io, typename Spell>
void visitSpell(Io& io, Spell& s) {
    io.field(s.key);
    io.field(s.id);
    io.field(s.rechargeFrames);
    io.field(s.displayGroup);
    io.field(s.costMode);
    io.field(s.minEffect);
    io.field(s.maxEffect);
    io.field(s.reserved42);
    io.field(s.manaCost);
    io.field(s.glowColourA);
    io.field(s.glowColourB);
    io.field(s.glowRate);
    io.field(s.reserved68);
    io.field(s.featBit);
}

// The record's fields in file order; at() marks where each group starts in the image.
template <typename Io, typename Record>
void visitRecord(Io& io, Record& r) {
    io.field(r.name);
    io.field(r.recallLevelName);
    io.at(64);
    io.field(r.recallPosition.x);
    io.field(r.recallPosition.y);
    io.field(r.recallPosition.z);
    io.field(r.progressionClass);
    io.field(r.heroClass);
    io.field(r.level);
    io.field(r.earnedLevel);
    io.field(r.reserved86);
    io.field(r.experience);
    io.field(r.startingAbilities);
    io.field(r.baseAbilities);
    io.field(r.abilities);
    io.at(164);
    io.field(r.hitPoints);
    io.field(r.maxHitPoints);
    io.field(r.healTime);
    io.field(r.healPerFrame);
    io.field(r.manaPerFrame);
    io.field(r.hitPointsPerLevel);
    io.field(r.reserved185);
    io.field(r.mana);
    io.field(r.maxMana);
    io.field(r.manaTime);
    io.field(r.attackBonus);
    io.field(r.classValues);
    io.field(r.levelCounters);
    io.field(r.reserved219);
    io.at(220);
    io.field(r.gold);
    io.field(r.featPoints);
    io.field(r.featLevels);
    io.field(r.carriedWeight);
    io.field(r.maxWeight);
    io.field(r.reserved300);
    io.field(r.learnedFeats);
    io.at(312);
    for (auto& bag : r.bags) visitBag(io, bag);
    io.at(3408);
    io.field(r.reserved3408);
    io.field(r.resetWord9040);
    io.field(r.reserved9044);
    io.at(9048);
    for (auto& quest : r.quests) visitQuest(io, quest);
    io.field(r.questCount);
    io.field(r.resetWord13148);
    io.field(r.reserved13152);
    io.at(13160);
    io.pointer(r.player);
    io.pointer(r.lightningBolt);
    io.field(r.equipment);
    io.field(r.weaponSets);
    io.at(13248);
    for (auto& spell : r.spells) visitSpell(io, spell);
    io.at(14448);
    io.field(r.blockTimer);
    io.field(r.castSpellSlot);
    io.field(r.reserved14454);
    io.field(r.spellBarScroll);
    io.field(r.spellBarOffset);
    io.field(r.spellBarPhase);
    io.field(r.spellBarPosition);
    io.field(r.currentWeaponSet);
    io.field(r.weaponSwitchPending);
    io.field(r.spellBarFlag);
    io.field(r.selectedSpell);
    io.field(r.spellBarTimer);
    io.field(r.spellBarFade);
    io.field(r.weaponStyle);
    io.field(r.groundTimer);
    io.field(r.reserved14486);
    io.at(14488);
    io.runtimeOnly(r.weaponEffectState);
    io.at(kPlayerRecordImageSize);
}

} // namespace

RecordCheck readPlayerRecord(const uint8_t* image, size_t size, PlayerRecord* out) {
    if (!image || !out || size < kPlayerRecordImageSize) return RecordCheck::Refused;
    PlayerRecord copy{};
    ImageIn in(image, kPlayerRecordImageSize);
    visitRecord(in, copy);
    if (!in.ok()) return RecordCheck::Refused;
    RecordCheck result = checkPlayerRecord(&copy);
    if (result == RecordCheck::Refused) return result;
    *out = copy;
    return result;
}

bool writePlayerRecord(const PlayerRecord& record, uint8_t* image, size_t size) {
    if (!image || size < kPlayerRecordImageSize) return false;
    ImageOut out(image, kPlayerRecordImageSize);
    visitRecord(out, record);
    return out.ok();
}
