/*
 * Turns an effect type into particle bursts, or into Fire objects, at a point. The looks in
 * kLookRows are built once into static EmitterDefs, and every burst emits through one of them.
 * Each helper draws positions and velocities from gameRandom and randomInUnitSphere: a burst
 * centre is jittered once, and then each particle gets its own sphere direction and sometimes its
 * own offset. spawnEffect picks the helper and its counts and speeds by type, while spawnerLook
 * lets other code emit with the same looks.
 */
#include "props/effect_spawner.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/game_object.h"
#include "props/effect_objects.h"
#include "render/particles.h"

#include <cmath>
#include <cstdio>

namespace {

struct LookRow {
    int32_t start[4], end[4];
    float startSize, endSize, gravity;
    int32_t lifetimeClass, mode, textureGroup;
};

// In SpawnerLook order: start and end colour (256 = 1.0), sizes, gravity, lifetime class,
// blend mode, texture group.
constexpr LookRow kLookRows[kSpawnerLooks] = {
    {{48, 6, 9, 204}, {30, 6, 6, 0}, 4.5f, 1.2f, -2.65f, 1, 0, 6},                  // Blood
    {{48, 6, 9, 204}, {30, 6, 6, 0}, 4.5f, 1.2f, -2.65f, 3, 0, 6},                  // BloodLasting
    {{100, 90, 15, 204}, {80, 70, 5, 0}, 4.5f, 1.2f, -2.65f, 1, 0, 6},              // Ichor
    {{92, 89, 64, 34}, {92, 85, 64, 0}, 20.68f, 9.55f, -5.03f, 2, 0, 2},            // Dust
    {{39, 108, 40, 53}, {40, 87, 19, 0}, 3.98f, 16.48f, -5.49f, 3, 0, 2},           // Green
    {{39, 40, 108, 53}, {160, 160, 220, 0}, 3.98f, 16.48f, -5.49f, 3, 0, 2},        // Blue
    {{22, 21, 6, 235}, {20, 19, 6, 0}, 42.928444f, 56.332664f, -1.20938f, 2, 0, 4}, // Clods
    {{108, 115, 130, 34}, {108, 115, 130, 0}, 20.68f, 9.55f, -5.03f, 2, 0, 2},      // StoneDust
    {{100, 210, 238, 90}, {4, 63, 105, 0}, 20.68f, 30.55f, 2.03f, 2, 0, 2},         // IceMist
    {{100, 210, 238, 90}, {4, 63, 105, 0}, 5.62f, 5.75f, -5.0f, 3, 1, 4},           // IceShard
    {{23, 23, 23, 90}, {4, 13, 8, 0}, 20.68f, 30.55f, 2.03f, 2, 0, 2},              // Smoke
    {{10, 10, 10, 90}, {10, 10, 10, 0}, 5.62f, 5.75f, -5.0f, 1, 0, 4},              // SmokeDark
    {{255, 255, 255, 255}, {0, 0, 0, 0}, 26.0f, 10.0f, -15.0f, 2, 1, 0},            // Flash
};

// The looks are static records (particles find their look through its handle, so it must
// outlive them), built all together, in table order, by the first caller; the guard of the
// function-local static makes that safe should another thread ever call in first.
EmitterDef* looks() {
    static EmitterDef defs[kSpawnerLooks];
    static const bool built = [] {
        for (int i = 0; i < kSpawnerLooks; ++i) {
            const LookRow& r = kLookRows[i];
            initEmitterDef(&defs[i], r.start[0], r.start[1], r.start[2], r.start[3], r.end[0],
                           r.end[1], r.end[2], r.end[3], r.startSize, r.endSize, r.gravity,
                           r.lifetimeClass, r.mode, r.textureGroup, nullptr);
        }
        return true;
    }();
    (void)built;
    return defs;
}

EmitterDef* look(SpawnerLook which) {
    // The enum value indexes the table directly, so SpawnerLook order must match the row order of
    // kLookRows.
    return &looks()[int(which)];
}

// R(n): the next GameRandom value modulo n, as a float offset.
float R(uint32_t n) {
    // n must be non-zero. R(12) gives a whole number from 0 to 11 as a float.
    return float(gameRandom() % n);
}
float U() {
    return float(gameRandom()) / 65536.0f;
}
Vec3 S() {
    Vec3 s;
    randomInUnitSphere(s);
    return s;
}

Vec3 scaled(const Vec3& v, float k) {
    return Vec3{v.x * k, v.y * k, v.z * k};
}

void emit(SpawnerLook which, const Vec3& at, const Vec3& velocity) {
    emitParticle(look(which), at, velocity, 0.0f);
}

// A burst centre: the position moved by (R(n) - half) on x and y and by `low` + R(m) on z.
Vec3 jittered(const Vec3& p, uint32_t n, float half, float low, uint32_t m) {
    // Example: jittered(p, 12, 6, -6, 12) gives x and y from p - 6 to p + 5, and z from p.z - 6 to
    // p.z + 5.
    const float x = (p.x - half) + R(n);
    const float y = (p.y - half) + R(n);
    const float z = (p.z + low) + R(m);
    return Vec3{x, y, z};
}

// The centre plus (R(n) - n / 2) on each axis, drawn per particle.
Vec3 spread(const Vec3& c, uint32_t n) {
    // n / 2 is integer division: for n 24 each axis moves by -12 to 11.
    const float half = float(n / 2);
    const float x = c.x + (R(n) - half);
    const float y = c.y + (R(n) - half);
    const float z = c.z + (R(n) - half);
    return Vec3{x, y, z};
}

void bloodBurst(SpawnerLook which, const Vec3& p) {
    const Vec3 origin = jittered(p, 12, 6.0f, -6.0f, 12);
    const Vec3 s = S();
    const float length = std::sqrt((s.x * s.x) + (s.y * s.y) + (s.z * s.z));
    // The random sphere point becomes a unit burst direction. A zero-length draw falls back to
    // straight up.
    const Vec3 d = length > 0.0f ? scaled(s, 1.0f / length) : Vec3{0, 0, 1};
    char name[32];
    // The low two bits choose one of the four goosh clips.
    std::snprintf(name, sizeof name, "dism_blood_goosh%d.anm", int(gameRandom() & 3) + 1);
    // The sound plays only when the clip entry can be had, while the 300 particles come either
    // way.
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectAt(clip, &p, 1.0f);
    for (int i = 0; i < 300; ++i) {
        const float u = U();
        const Vec3 q = S();
        // Each drop is a 7.86 random spray plus up to 34 along the burst direction, scaled by u,
        // with up to 4 more upward.
        const Vec3 v{(7.86f * q.x) + (u * (34.0f * d.x)), (7.86f * q.y) + (u * (34.0f * d.y)),
                     (7.86f * q.z) + (u * ((34.0f * d.z) + 4.0f))};
        emit(which, origin, v);
    }
}

void dustBurst(SpawnerLook which, const Vec3& p, int count, uint32_t spreadSize) {
    // The centre lands from 18 below to 17 above p on z, and then each particle spreads by
    // spreadSize around it.
    const Vec3 centre = jittered(p, 24, 12.0f, -18.0f, 36);
    for (int i = 0; i < count; ++i) {
        const Vec3 v = scaled(S(), 10.45f);
        emit(which, spread(centre, spreadSize), v);
    }
}

void greenSplash(const Vec3& p, float speed) {
    const Vec3 at = jittered(p, 12, 6.0f, 12.0f, 12);
    for (int i = 0; i < 150; ++i)
        emit(SpawnerLook::Green, at, scaled(S(), speed));
}

void blueSplash(const Vec3& p) {
    // One offset a, b and height h serve the whole splash, and then each particle moves up to 12
    // either way about it.
    const float a = R(12) - 6.0f;
    const float b = R(12) - 6.0f;
    const float h = (p.z + 12.0f) + R(12);
    for (int i = 0; i < 150; ++i) {
        const Vec3 v = scaled(S(), 16.0f);
        const float x = ((p.x + a) + R(24)) - 12.0f;
        const float y = ((p.y + b) + R(24)) - 12.0f;
        const float z = (h + R(24)) - 12.0f;
        emit(SpawnerLook::Blue, Vec3{x, y, z}, v);
    }
}

void flames(const Vec3& p) {
    // The low bit gives 3 or 4 fires, each with its own jittered spot.
    const int count = 3 + int(gameRandom() & 1);
    for (int i = 0; i < count; ++i) {
        const Vec3 at = jittered(p, 12, 6.0f, -18.0f, 36);
        createPooledObject<Fire>(&at); // none without a free block; the others still come
    }
}

void dirtClods(const Vec3& p) {
    for (int i = 0; i < 3; ++i) {
        const Vec3 a = S();
        const Vec3 b = S();
        const Vec3 at{p.x + (15.75f * a.x), p.y + (15.75f * a.y),
                      (p.z + ((15.75f * 0.75f) * a.z)) + 0.07f};
        // The vertical speed is squashed by 0.77 and then raised by 6.05, so most clods go up.
        const Vec3 v{4.75f * b.x, 4.75f * b.y, ((4.75f * 0.77f) * b.z) + 6.05f};
        emit(SpawnerLook::Clods, at, v);
    }
}

// Mist or smoke around M, then shards or dark smoke around H; returns H.
Vec3 twoPartBurst(const Vec3& p, SpawnerLook first, int firstCount, SpawnerLook second,
                  int secondCount, float secondSpeed) {
    // The first part is centred from 5 below to 4 above p, and the second from 12 to 23 above it.
    const Vec3 m = jittered(p, 10, 5.0f, -5.0f, 10);
    for (int i = 0; i < firstCount; ++i) {
        const Vec3 v = scaled(S(), 5.45f);
        emit(first, spread(m, 24), v);
    }
    const Vec3 h = jittered(p, 12, 6.0f, 12.0f, 12);
    for (int i = 0; i < secondCount; ++i) {
        const Vec3 v = scaled(S(), secondSpeed);
        emit(second, spread(h, 24), v);
    }
    return h;
}

} // namespace

const EmitterDef& spawnerLook(SpawnerLook which) {
    return *look(which);
}

void spawnEffect(int type, const Vec3* position) {
    // Building the looks before the null check means even a call with no position leaves
    // spawnerLook's records ready.
    looks();
    // A null position spawns nothing.
    if (!position) return;
    const Vec3 p = *position;
    switch (type) {
    case EffectBlood:
        bloodBurst(SpawnerLook::Blood, p);
        break;
    case EffectBloodLasting:
        bloodBurst(SpawnerLook::BloodLasting, p);
        break;
    case EffectIchor:
        bloodBurst(SpawnerLook::Ichor, p);
        break;
    case EffectDust:
        dustBurst(SpawnerLook::Dust, p, 150, 12);
        break;
    case EffectStoneDust:
        dustBurst(SpawnerLook::StoneDust, p, 300, 24);
        break;
    case EffectGreenSplash:
        greenSplash(p, 10.16f);
        break;
    case EffectGreenSplashFast:
        greenSplash(p, 16.0f);
        break;
    case EffectBlueSplash:
        blueSplash(p);
        break;
    case EffectFlames:
        flames(p);
        break;
    case EffectDirtClods:
        dirtClods(p);
        break;
    case EffectIceBurst:
        twoPartBurst(p, SpawnerLook::IceMist, 25, SpawnerLook::IceShard, 80, 20.0f);
        break;
    case EffectSmokeBurst:
        twoPartBurst(p, SpawnerLook::Smoke, 15, SpawnerLook::SmokeDark, 20, 40.0f);
        break;
    case EffectSmokeBurstFlash: {
        // The flash uses the returned dark-smoke centre, so its five sparks burst where the dark
        // smoke is.
        const Vec3 h = twoPartBurst(p, SpawnerLook::Smoke, 15, SpawnerLook::SmokeDark, 20, 40.0f);
        for (int i = 0; i < 5; ++i) {
            const Vec3 a = S();
            const Vec3 b = S();
            emit(SpawnerLook::Flash,
                 Vec3{h.x + (5.0f * a.x), h.y + (5.0f * a.y), h.z + (5.0f * a.z)},
                 Vec3{21.6f * b.x, 21.6f * b.y, (21.6f * b.z) + 1.633f});
        }
        break;
    }
    default:
        // No random draws happen for an unknown type, so the random sequence is left untouched.
        break; // unknown types spawn nothing
    }
}
