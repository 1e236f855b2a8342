// Item descriptors ("longsword+masterwork+1+fireburst") and the model variant roll.
#include "engine/math/gamerandom.h"
#include "player/items.h"

#include <cstring>

namespace {

struct WordBit {
    const char* word;
    uint64_t bit;
};

// Compared in this order; the first exact match sets its bit.
constexpr WordBit kWords[] = {
    {"rusty", ItemMod::Rusty},
    {"fine", ItemMod::Fine},
    {"mithril", ItemMod::Mithril},
    {"adamantine", ItemMod::Adamantine},
    {"masterwork", ItemMod::Masterwork},
    {"keen", ItemMod::Keen},
    {"fire", ItemMod::Flaming},
    {"fireburst", ItemMod::FlameBurst},
    {"ice", ItemMod::Frost},
    {"iceburst", ItemMod::FrostBurst},
    {"shock", ItemMod::Shock},
    {"shockburst", ItemMod::ShockBurst},
    {"wound", ItemMod::Wounding},
    {"speed", ItemMod::Speed},
    {"superhaste", ItemMod::Superhaste},
    {"disruption", ItemMod::Disruption},
    {"defense", ItemMod::Defense},
    {"elven", ItemMod::Elven},
    {"protection", ItemMod::Protection},
    {"dexterity", ItemMod::Dexterity},
    {"constitution", ItemMod::Constitution},
    {"strength", ItemMod::Strength},
    {"intelligence", ItemMod::Intelligence},
    {"healthregeneration", ItemMod::HealthRegeneration},
    {"magicregeneration", ItemMod::MagicRegeneration},
};

// Accepts the same six blank characters that the C library's isspace accepts in the default
// locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a piece as a decimal integer the way the C library's atoi does for ordinary input
// (leading blanks, an optional sign, digits up to the first other character), but with
// wrap-around 32-bit arithmetic so that overlong numbers are defined. Only the low four
// bits of the result are ever used.
uint32_t readPieceNumber(std::string_view piece) {
    size_t i = 0;
    while (i < piece.size() && isBlank(piece[i])) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) {
        negative = piece[i] == '-';
        ++i;
    }
    uint32_t n = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        n = n * 10u + uint32_t(piece[i] - '0');
    // Negation is done in unsigned arithmetic, so "-3" yields 0u - 3 rather than an overflowed
    // int.
    return negative ? 0u - n : n;
}

// A piece such as "2fire" reads as the number 2 and sets level bits only; its word part is
// ignored. A piece reading as zero ("0", "+0", any word) goes to the word table. A piece that
// matches no word, including an empty one, changes nothing.
void applyPiece(std::string_view piece, ItemInstance* item) {
    uint32_t n = readPieceNumber(piece);
    if (n != 0) {
        // Numbers are ORed in rather than stored, so "sword+1+2" ends with 1 | 2 = 3 in the level
        // bits, and "+1+1" stays at 1.
        item->modifiers |= n & ItemMod::Level;
        return;
    }
    for (const WordBit& w : kWords) {
        if (piece == w.word) {
            item->modifiers |= w.bit;
            return;
        }
    }
}

} // namespace

// Resets count and modifiers to the type's defaults before the pieces add bits. The variant is
// rolled last, so a descriptor cannot choose the model variant. Example: "longsword+masterwork+1"
// takes the longsword row's defaults, ORs in Masterwork and level 1, then rolls a weapon variant.
void parseItemDescriptor(std::string_view text, ItemInstance* item) {
    if (!item) return;
    if (text.size() > kItemDescriptorMaxLength) text = text.substr(0, kItemDescriptorMaxLength);
    // With no '+', plus is npos and substr(0, npos) makes the whole text the type name.
    size_t plus = text.find('+');
    std::string_view base = text.substr(0, plus);
    int row = findItemTypeByName(base);
    if (row < 0) row = 0; // unknown names make a short bow
    const ItemType& t = itemTypeTable[row];
    item->type = row;
    item->count = t.defaultCount;
    item->modifiers = t.defaultModifiers;
    // Each piece runs from just after one '+' to the next '+' or the end, so "a++b" and a trailing
    // '+' give empty pieces, which applyPiece ignores.
    while (plus != std::string_view::npos) {
        size_t start = plus + 1;
        plus = text.find('+', start);
        applyPiece(text.substr(start, plus == std::string_view::npos ? plus : plus - start), item);
    }
    rollItemVariant(item);
}

void parseItemDescriptor(const char* text, ItemInstance* item) {
    if (!text) text = "";
    // strnlen bounds the scan, so an unterminated buffer is read no further than the maximum
    // length. A null text becomes an empty name, which no row has, so it parses as row 0.
    parseItemDescriptor(std::string_view(text, strnlen(text, kItemDescriptorMaxLength)), item);
}

void rollItemVariant(ItemInstance* item) {
    const ItemType* t = itemTypeOf(item);
    if (!t) return;
    int n = itemTypeVariantCount(*t);
    int variant = 0;
    if (t->bag != BagWeapons) {
        // Non-weapons pick uniformly among their n variants; a type with no variants keeps variant
        // 0.
        if (n > 0) variant = int(gameRandom() % uint32_t(n));
    } else {
        uint64_t m = item->modifiers;
        float q = 0.2f;
        // Each later test overrides the earlier ones, so the highest grade present decides, from
        // Adamantine down to Rusty; with none set the base is 0.2.
        if (m & ItemMod::Rusty) q = 0.0f;
        if (m & ItemMod::Fine) q = 0.3f;
        if (m & ItemMod::Masterwork) q = 0.5f;
        if (m & ItemMod::Mithril) q = 0.7f;
        if (m & ItemMod::Adamantine) q = 1.0f;
        float draw = float(gameRandom());
        // For draws in 0..65535 this shifts q by at most ±0.3. Example: Masterwork (0.5) with draw
        // 16384 gives 0.5 - 0.15 = 0.35; with 4 variants that is int(1.4) = variant 1.
        q = q + (draw / 65536.0f - 0.5f) * 0.6f;
        // A zero variant count counts as one, so the clamps below force variant 0.
        int count = n > 0 ? n : 1;
        variant = int(float(count) * q);
        if (variant < 0) variant = 0;
        if (variant > count - 1) variant = count - 1;
    }
    // Only the variant field is replaced; the other modifier bits set by the descriptor are kept.
    item->modifiers = (item->modifiers & ~ItemMod::VariantMask) |
                      (uint64_t(variant) << ItemMod::VariantShift);
}
