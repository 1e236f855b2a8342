/*
 * Maps names to objects in a 64-slot table with linear probing from each name's hash slot, keeping
 * the caller's text pointers. Lookups stop at the first never-used key, so tombstones keep probe
 * chains unbroken. Registration reuses a tombstone only for the same name.
 */
#include "objects/name_table.h"

#include "kot/system/assert.h"

#include <cstring>

const char* nameKeys[kNameSlots];
GameObject* nameObjects[kNameSlots];

namespace {

// Arithmetic shift of a 32-bit value held unsigned (the hash wraps around).
uint32_t sar(uint32_t v, int n) { return uint32_t(int32_t(v) >> n); }

bool sameName(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

} // namespace

// Each char is added as a signed value, then multiplied by 1025 and mixed with an arithmetic shift
// by 6. The result is multiplied by 9, mixed with a shift by 11, and its low six bits give a slot
// from 0 to 63.
int nameHash(const char* name) {
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) {
        h = (h + uint32_t(int32_t(static_cast<signed char>(*p)))) * 1025u;
        h ^= sar(h, 6);
    }
    uint32_t g = h * 9u;
    return int((g ^ sar(g, 11)) & 63u);
}

bool registerName(const char* name, GameObject* object) {
    int slot = nameHash(name);
    // Every probe ends after one lap of the table.
    for (int step = 0; step < kNameSlots; ++step, slot = (slot + 1) & 63) {
        const char* key = nameKeys[slot];
        // A never-used slot or a tombstone of this same name is taken; live entries and tombstones
        // of other names are passed.
        if (!key || (!nameObjects[slot] && sameName(key, name))) {
            nameKeys[slot] = name;
            nameObjects[slot] = object;
            return true;
        }
    }
    KOT::assertFailed("name table full", __FILE__, __LINE__, nullptr);
    return false;
}

void unregisterName(const char* name, GameObject* object) {
    int slot = nameHash(name);
    for (int step = 0; step < kNameSlots; ++step, slot = (slot + 1) & 63) {
        // Matches by object, not by key, and does not stop at a never-used key: the first slot in
        // the lap holding this object is cleared.
        if (nameObjects[slot] == object) {
            nameObjects[slot] = nullptr;
            return;
        }
    }
}

int findObjectsByName(const char* name, GameObject** out, int max) {
    int slot = nameHash(name);
    // An empty home slot means the name was never stored, since probing starts there.
    if (!nameKeys[slot] || max <= 0) return 0;
    int step = 0;
    // Skips slots of other names until the first key equal to this name.
    while (step < kNameSlots && nameKeys[slot] && !sameName(nameKeys[slot], name)) {
        slot = (slot + 1) & 63;
        ++step;
    }
    int count = 0;
    // Collects live entries of the name until a never-used key or a full lap, passing tombstones
    // and other names along the way.
    for (; step < kNameSlots && nameKeys[slot]; ++step, slot = (slot + 1) & 63) {
        if (nameObjects[slot] && sameName(nameKeys[slot], name)) {
            out[count++] = nameObjects[slot];
            if (count == max) break;
        }
    }
    return count;
}

// This is the only place tombstones are removed.
void clearNameTable() {
    for (int i = 0; i < kNameSlots; ++i) {
        nameKeys[i] = nullptr;
        nameObjects[i] = nullptr;
    }
}
