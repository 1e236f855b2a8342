/*
 * Keeps an open-addressed table of pointers to keys that sit inside loaded entries. insertTexts
 * and removeTexts walk an entry's records and fill or clear slots, and lookups probe linearly from
 * a key's home slot, wrapping at the table size. Texts are handed out in place, right after their
 * key, so an entry must stay loaded while its slots point into it. A lookup miss fills the next
 * buffer of a small ring instead of failing.
 */
#include "engine/text_table.h"

#include "kot/system/assert.h"
#include "kot/system/bytes.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "texts are handed out in place as little-endian UTF-16");

const char* textTable[kTextTableSlots];
void (*missingTextHook)(const char* key) = nullptr;

namespace {

char16_t fallbackTexts[kFallbackBuffers][kFallbackTextUnits];
int fallbackIndex = 0;

// The bits are shifted as a signed value, so the top bit is copied in; the hash depends on this.
int32_t arithmeticShiftRight(uint32_t v, int n) { return static_cast<int32_t>(v) >> n; }

// The text that follows a key: the first even address after its terminating 0.
const char16_t* textOfKey(const char* key) {
    auto address = reinterpret_cast<uintptr_t>(key) + std::strlen(key) + 1;
    // Rounds up to even. For example, key "ab" at 0x1000 gives 0x1000 + 2 + 1 = 0x1003, which
    // becomes 0x1004.
    address = (address + 1) & ~uintptr_t(1);
    return reinterpret_cast<const char16_t*>(address);
}

// Walks the records of an entry, never past its end; a record that does not end inside the
// entry ends the walk.
template <class Visit>
void forEachRecord(const uint8_t* entry, int32_t size, Visit visit) {
    if (!entry || size <= 0) return;
    const size_t end = static_cast<size_t>(size);
    const uintptr_t base = reinterpret_cast<uintptr_t>(entry);
    size_t at = 0;
    // A zero byte where a key would start ends the entry.
    while (at < end && entry[at] != 0) {
        auto* zero = static_cast<const uint8_t*>(std::memchr(entry + at, 0, end - at));
        if (!zero) return;
        size_t keyEnd = static_cast<size_t>(zero - entry);
        // The text starts at the first even address after the key's 0.
        size_t unit = ((base + keyEnd + 2) & ~uintptr_t(1)) - base;
        // Scans UTF-16 units up to a zero unit. Requiring unit + 2 <= end keeps every two-byte
        // read inside the entry.
        while (unit + 2 <= end && KOT::loadU16LE(entry + unit) != 0)
            unit += 2;
        // With no terminator before the end, the record is cut, so neither it nor anything after
        // it is visited.
        if (unit + 2 > end) return;
        visit(reinterpret_cast<const char*>(entry + at));
        // The next record starts right after the text's zero unit.
        at = unit + 2;
    }
}

const char* const* probe(const char* key) {
    int32_t slot = textKeySlot(key);
    // At most one lap. An empty slot ends the chain, since insertion never skips an empty slot.
    for (int32_t n = 0; n < kTextTableSlots; ++n) {
        const char* held = textTable[slot];
        if (!held) return nullptr;
        if (std::strcmp(held, key) == 0) return &textTable[slot];
        slot = (slot + 1) & (kTextTableSlots - 1);
    }
    return nullptr; // a full table: one lap and no match
}

} // namespace

int32_t textKeySlot(const char* key) {
    uint32_t h = 0;
    for (const char* c = key; *c; ++c) {
        // Each byte is sign-extended, so bytes above 0x7F subtract. Multiplying by 1025 adds h
        // shifted left by 10, wrapping modulo 2^32.
        h = (h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)))) * 1025u;
        h ^= static_cast<uint32_t>(arithmeticShiftRight(h, 6));
    }
    uint32_t x = h * 9u;
    // The mask keeps the low 13 bits, which works because the slot count is a power of two.
    return static_cast<int32_t>((x ^ static_cast<uint32_t>(arithmeticShiftRight(x, 11))) &
                                (kTextTableSlots - 1));
}

void insertTexts(const uint8_t* entry, int32_t size) {
    forEachRecord(entry, size, [](const char* key) {
        int32_t slot = textKeySlot(key);
        // An equal key in the home slot is pointed at the new entry, so the newest entry's text
        // wins. Equal keys further down the chain are not looked for.
        if (textTable[slot] && std::strcmp(textTable[slot], key) == 0) {
            textTable[slot] = key;
            return;
        }
        for (int32_t n = 0; n < kTextTableSlots; ++n) {
            if (!textTable[slot]) {
                textTable[slot] = key;
                return;
            }
            slot = (slot + 1) & (kTextTableSlots - 1);
        }
        // Reached only after a full lap found no empty slot.
        KOT_ASSERT_TEXT(false, "text table full");
    });
}

void removeTexts(const uint8_t* entry, int32_t size) {
    forEachRecord(entry, size, [](const char* key) {
        int32_t slot = textKeySlot(key);
        for (int32_t n = 0; n < kTextTableSlots; ++n) {
            // Compares addresses, not text, so only a slot pointing into this very entry is
            // cleared. A key that a later entry replaced stays.
            if (textTable[slot] == key) {
                textTable[slot] = nullptr;
                return;
            }
            slot = (slot + 1) & (kTextTableSlots - 1);
        }
    });
}

const char16_t* findText(const char* key) {
    if (!key) return nullptr;
    const char* const* slot = probe(key);
    return slot ? textOfKey(*slot) : nullptr;
}

const char16_t* lookupText(const char* key) {
    if (const char16_t* text = findText(key)) return text;
    // The hook never receives null; a null key is passed as an empty string.
    if (missingTextHook) missingTextHook(key ? key : "");
    // The ring advances before filling, so after a clear the first fallback uses buffer 1.
    fallbackIndex = (fallbackIndex + 1) % kFallbackBuffers;
    char16_t* out = fallbackTexts[fallbackIndex];
    // Zeroing first keeps the text terminated: at most 3 + 16 = 19 units are written into 20.
    std::memset(out, 0, sizeof fallbackTexts[0]);
    out[0] = u'N', out[1] = u'F', out[2] = u':';
    for (int i = 0; key && i < kFallbackKeyChars && key[i]; ++i)
        out[3 + i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(key[i])));
    return out;
}

void clearTextTable() {
    // Drops every slot at once; the entries themselves are not touched.
    std::memset(textTable, 0, sizeof textTable);
    std::memset(fallbackTexts, 0, sizeof fallbackTexts);
    fallbackIndex = 0;
}
