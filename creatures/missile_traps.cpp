// Missile traps and corridor shooters.
#include "creatures/missile_traps.h"

#include "creatures/missile_weapon.h"
#include "creatures/spell_bolts.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "props/world_part.h"
#include "world/world_sweeps.h"
#include "world/world_block.h"

#include "kot/system/bytes.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kHardTrapsFlag = 0x200000; // the level's flag for stronger shooter missiles
// Both the distance at which a hero counts as near and the length of each corridor.
constexpr float kShooterReach = 720.0f;
constexpr float kCorridorHalfWidth = 96.0f;
constexpr float kCorridorHalfHeight = 60.0f;
constexpr int kCorridorCapacity = 256; // 255 objects and the end
// A full magazine of 40 fires when its count is a nonzero multiple of 8 (40, 32, 24, 16, 8), so
// one refill gives five arrows.
constexpr int kMagazine = 40;
constexpr int16_t kShooterPeriod = 100;

// One checked decimal number; false when none starts here.
bool readNumber(const char*& p, int16_t* out) {
    const char* s = p;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // A sign without a digit after it reads nothing and leaves p unmoved.
    if (*s < '0' || *s > '9') return false;
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= INT16_MAX + 1) v = v * 10 + (*s - '0'); // beyond int16 it only clamps
    if (negative) v = -v;
    *out = int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
    p = s;
    return true;
}

struct ArrowValues {
    int minimum, maximum, attack;
};

// An arrow of the first equipment model row, without a shooter, after the three draws of its
// spread, tilt and swish.
void shootArrow(GameObject& trap, const Vec3& from, int16_t heading, const ArrowValues& v) {
    // The three draws come first and in this order, so every arrow advances the random sequence by
    // three whatever the later steps find.
    const uint32_t r1 = gameRandom(), r2 = gameRandom(), r3 = gameRandom();
    // The spread offset is r1 % 1000 - 500, i.e. -500 to 499 angle units around the heading.
    const int16_t a = int16_t(heading + int32_t(r1 % 1000) - 500);
    // A flat speed of 400 along the spread angle and a vertical speed of -30 to 29 from r2.
    const Vec3 velocity{400.0f * cosAngle16(a), 400.0f * sinAngle16(a), float(int32_t(r2 % 60) - 30)};
    char cue[32];
    std::snprintf(cue, sizeof cue, "swsh_arrow%d.anm", int(1 + (r3 & 3)));
    playPropCue(&trap, cue);
    const EquipmentModelRow* row = equipmentModelRow(0);
    // Without a shooter, MissileWeapon::touch resolves the hit on whatever the arrow meets; the
    // model faces a quarter turn (0x4000) less than the flight angle.
    createPooledObject<MissileWeapon>(MissilePlain, row ? row->modelData : nullptr,
                                      row ? row->textureData : nullptr, &from, &velocity,
                                      int16_t(a - 0x4000), nullptr, 0, 0, v.minimum, v.maximum, 0,
                                      0, v.attack, 4);
}

void shootBolt(const Vec3& from, int16_t heading, int damage) {
    const Vec3 velocity{240.0f * cosAngle16(heading), 240.0f * sinAngle16(heading), 0.0f};
    createPooledObject<Sparks>(&from, &velocity, nullptr, 0, 0, damage, 0);
}

Vec3 ahead(const GameObject& o, int16_t heading, float distance) {
    return {o.position.x + distance * cosAngle16(heading), o.position.y + distance * sinAngle16(heading),
            o.position.z};
}

struct Direction {
    int16_t heading;
    float ux, uy;
};
// The headings match the unit vectors in 16-bit angle units: 0 is +x, -16384 is -y, -32768 is -x,
// 16384 is +y.
constexpr Direction kDirections[4] = {
    {0, 1, 0}, {int16_t(49152 - 65536), 0, -1}, {int16_t(32768 - 65536), -1, 0}, {16384, 0, 1}};

} // namespace

int readTrapNumbers(const char* text, int16_t* first, int16_t* second) {
    *first = 0;
    *second = 0;
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p; // as a "%d" conversion skips
    if (!readNumber(p, first)) return 0;
    // Only a comma right after the first number leads on: "1,30" gives 2 numbers, "1 ,30" gives 1.
    if (*p != ',') return 1;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    return readNumber(p, second) ? 2 : 1;
}

MissileTrap::MissileTrap(const Vec3* at, int16_t facing, ObjectParams list)
    : GameObject(at, nullptr, list) {
    // Without a parameter list it stays kind 0, period 0: it never shoots.
    if (list && list[0]) readTrapNumbers(list[0], &kind, &period);
    flags |= kDeadFlags;
    heading = facing;
}

void MissileTrap::trigger(int on) {
    if (on)
        scheduleEveryFrame(this);
    else
        leaveUpdateList(this);
}

void MissileTrap::update() {
    // Shots follow gameTick, not the moment of switching on: period 30 fires on ticks 0, 30, 60
    // and so on.
    if (period < 1 || gameTick % period != 0) return;
    if (kind == TrapFireBolt)
        shootBolt(position, heading, 25);
    else if (kind == TrapArrow)
        shootArrow(*this, position, heading, {2, 8, 100});
}

Shooter::Shooter(const Vec3* at, int shooterKind, ObjectParams list)
    : GameObject(at, nullptr, list) {
    // Its one parameter number is read by nothing.
    kind = int16_t(shooterKind);
    period = kShooterPeriod;
    flags |= kDeadFlags;
    // It starts on the slow every-15th schedule and switches to every frame only while a hero is
    // near.
    scheduleEvery15th(this);
}

void Shooter::update() {
    bool near = false;
    for (int p = 0; p < 2 && !near; ++p) {
        const GameObject* hero = heroObjectOf(p);
        if (!hero) continue;
        const float dx = hero->position.x - position.x, dy = hero->position.y - position.y,
                    dz = hero->position.z - position.z;
        // Squared 3D distances are compared, so no square root is needed.
        near = dx * dx + dy * dy + dz * dz < kShooterReach * kShooterReach;
    }
    // nearHero keeps the last answer, so the schedule changes only when nearness flips.
    if (near != (nearHero != 0)) {
        nearHero = near ? 1 : 0;
        if (near)
            scheduleEveryFrame(this);
        else
            scheduleEvery15th(this);
    }
    const bool refillTick = gameTick % period == 0;
    // Only empty magazines are refilled; a partly spent one keeps its count.
    if (kind == TrapArrow && refillTick)
        for (int8_t& m : magazines)
            if (m == 0) m = kMagazine;
    // Fire-bolt shooters never fill their magazines, so they scan only on refill ticks and fire
    // one bolt per hero in a corridor per period.
    if (!refillTick && !magazines[0] && !magazines[1] && !magazines[2] && !magazines[3]) return;
    for (int d = 0; d < 4; ++d) shootAlong(d);
}

void Shooter::shootAlong(int d) {
    const Direction& dir = kDirections[d];
    // The object's heading is left at the last direction scanned.
    heading = dir.heading;
    const float reachX = dir.ux * kShooterReach, reachY = dir.uy * kShooterReach;
    // Example for direction 2 (-x): the box spans x - 720 to x along the axis and y ± 96 across
    // it, and z ± 60.
    const float halfX = dir.ux != 0 ? 0.0f : kCorridorHalfWidth, halfY = dir.uy != 0 ? 0.0f : kCorridorHalfWidth;
    const Vec3 lo{position.x + std::min(0.0f, reachX) - halfX, position.y + std::min(0.0f, reachY) - halfY,
                  position.z - kCorridorHalfHeight};
    const Vec3 hi{position.x + std::max(0.0f, reachX) + halfX, position.y + std::max(0.0f, reachY) + halfY,
                  position.z + kCorridorHalfHeight};
    GameObject* found[kCorridorCapacity];
    const int n = queryObjectsInBox(&lo, &hi, found, kCorridorCapacity - 1);
    const bool hard = (levelFlags & kHardTrapsFlag) != 0;
    for (int i = 0; i < n; ++i) {
        // Each hero in the box gets its own check, so two heroes in one corridor can draw two
        // shots or spend two arrows.
        if (!(found[i]->flags & IsHero)) continue;
        Vec3 muzzle = ahead(*this, dir.heading, 36.0f);
        Vec3 along{dir.ux, dir.uy, 0.0f};
        // Any sweep result other than -1 within 48 units of the muzzle skips the shot in this
        // direction.
        if (currentWorld && sweepWorld(currentWorld, &muzzle, &along, 48.0f, 3) != -1.0f) continue;
        if (kind == TrapFireBolt) {
            shootBolt(ahead(*this, dir.heading, 34.0f), dir.heading, hard ? 60 : 25);
        } else if (kind == TrapArrow) {
            int8_t& m = magazines[d];
            // The count drops once per hero present, whether or not an arrow was fired, so arrows
            // go out every eighth step.
            if (m != 0 && m % 8 == 0)
                shootArrow(*this, ahead(*this, dir.heading, 22.0f), dir.heading,
                           hard ? ArrowValues{10, 34, 10} : ArrowValues{1, 6, 10});
            if (m != 0) --m;
        }
    }
}

// Only the kind is kept, as two little-endian bytes; magazines and nearness start again from the
// constructor's values.
int Shooter::saveState(void* record) {
    KOT::storeU16LE(static_cast<uint8_t*>(record), uint16_t(kind));
    return 2;
}

int Shooter::restoreState(const void* record, size_t size) {
    // A record shorter than two bytes changes nothing and reports 0 bytes read.
    if (size < 2) return 0;
    kind = int16_t(KOT::loadU16LE(static_cast<const uint8_t*>(record)));
    return 2;
}
