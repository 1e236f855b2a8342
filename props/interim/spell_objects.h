#pragma once
// Interim: the spell object that the later props build (BallLightning). Until they land, making one records its arguments and makes nothing.
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;

struct SpellObjectRecord {
    const char* className;
    Vec3 position;
    Vec3 velocity;
    int16_t heading;
    GameObject* owner;  // caster, shooter or owner; compared only
    GameObject* target; // compared only
    int32_t values[3];  // damages, levels, blade kind, the cast-sound flag, by class
    float reals[5];     // the fire trail's values
    const uint8_t* model;
    const uint8_t* texture;
};

inline constexpr int kSpellObjectLogSize = 64;
// The last 64 records, oldest first once full; the count of every record made.
extern SpellObjectRecord spellObjectLog[kSpellObjectLogSize];
extern int32_t spellObjectCount;
void clearSpellObjectLog();
// The record made `back` creations ago (0: the last); null past the kept ones.
const SpellObjectRecord* recentSpellObject(int back);

void makeBallLightning(const Vec3& at, int16_t heading, GameObject* caster, int level);

