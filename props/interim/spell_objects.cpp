// Interim: spell objects record their arguments.
#include "props/interim/spell_objects.h"

#include <cstring>

SpellObjectRecord spellObjectLog[kSpellObjectLogSize];
int32_t spellObjectCount = 0;

namespace {

SpellObjectRecord& next(const char* className) {
    // Slots are reused in a ring, so the 65th record overwrites slot 0.
    SpellObjectRecord& r = spellObjectLog[spellObjectCount % kSpellObjectLogSize];
    ++spellObjectCount;
    // The slot is cleared first, so any field a maker leaves unset reads as zero or null.
    r = SpellObjectRecord{};
    r.className = className;
    return r;
}

} // namespace

void clearSpellObjectLog() {
    std::memset(spellObjectLog, 0, sizeof spellObjectLog);
    spellObjectCount = 0;
}

const SpellObjectRecord* recentSpellObject(int back) {
    if (back < 0 || back >= spellObjectCount || back >= kSpellObjectLogSize) return nullptr;
    // With 70 records made, back 0 reads slot 69 % 64 = 5, the newest.
    return &spellObjectLog[(spellObjectCount - 1 - back) % kSpellObjectLogSize];
}

void makeBallLightning(const Vec3& at, int16_t heading, GameObject* caster, int level) {
    SpellObjectRecord& r = next("BallLightning");
    r.position = at, r.heading = heading, r.owner = caster, r.values[0] = level;
}

