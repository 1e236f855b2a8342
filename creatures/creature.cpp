/*
 * Holds the construction and shared operations of every creature. The constructor records the
 * spawn point as home and applies the initScript, wait and hide parameters, and scaleCreatureStats
 * turns difficulty, level grade, level flags and player count into a monster's numbers. drawTinted
 * builds the model matrix and tints the scene light for afflictions around one model draw.
 * turnToward, steerAroundObstacles and teleportAside change the heading and position, and they
 * keep turnVelocity, steerSide and the grid link for later calls to read back.
 */
#include "creatures/creature.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "player/player_record.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "objects/object_sweeps.h"
#include "world/world_sweeps.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>

// While nonzero, drawTinted skips restoring the scene light colours after a tinted draw.
uint8_t keepTintedLighting = 0;

namespace {

// Statistics are whole numbers of 16 bits; a level grade from damaged data must not turn
// into an out-of-range conversion.
int16_t truncToInt16(float v) {
    // NaN fails every comparison, so it reaches the first test and becomes 0; other values
    // truncate toward zero, e.g. 40000.7 gives 32767 and -12.9 gives -12.
    if (!(v > -32768.0f)) return v != v ? 0 : -32768;
    if (v >= 32767.0f) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

int16_t clampTint(int v) { return static_cast<int16_t>(std::max(v, 0)); }

} // namespace

Creature::Creature(const Vec3* position, int16_t heading, AssetTable* assets, int16_t hp,
                   ObjectParams params)
    : GameObject(position, assets, params) {
    home = *position;
    this->heading = heading;
    hitPoints = hp;
    waypoints[0] = Waypoint{kNoWaypoint, kNoWaypoint};
    clearModelShockArcs(modelEffectState.shockArcs);
    flags |= IsCreature;
    // Each creature takes the next serial, kept in 8 bits, so neighbouring creatures fall on
    // different AI frames.
    aiSerial = creatureSerialCounter++;

    if (const char* script = findParam(params, "initScript")) runActionNow(script);
    // A nonzero "wait" is stored in mode as 8 bits; "hide" then overrides it with the hidden mode
    // and takes the creature off the object grid.
    if (int wait = getIntParam("wait")) mode = static_cast<uint8_t>(wait);
    if (getIntParam("hide")) {
        mode = kCreatureModeHidden;
        detachFromGrid();
    }
}

Creature::~Creature() {
    attacker.clear();
    target.clear();
    releaseAnimChannels(anim);
}

void Creature::setState(int state) { aiState = static_cast<int16_t>(state); }

uint8_t* Creature::hitLatch() { return nullptr; }

const CreatureTraits& Creature::traits() {
    // The class name is fixed once the object is built: look it up on first use.
    if (!traits_) traits_ = &creatureTraitsOf(className());
    return *traits_;
}

const uint8_t* Creature::classModel() const {
    // Null unless the table exists and rows 0 and 1 are both named, so callers must accept a null
    // model.
    if (!assets || !assets[0].name || !assets[1].name) return nullptr;
    return static_cast<const uint8_t*>(assets[1].data);
}

float Creature::freezeFactor() const {
    // Example: level 15 gives 45 / 60 = 0.75; level 0, or anything above 60, gives full speed.
    if (freezeLevel >= 1 && freezeLevel <= 60) return (60 - freezeLevel) / 60.0f;
    return 1.0f;
}

// atan2(dx, dy) measures from the +y axis, so the 0x4000 offset turns it into a heading with
// cosine along x: (1, 0) gives 0 and (0, 1) gives 0x4000.
int16_t headingOfOffset(float dx, float dy) {
    const float a = std::atan2(dx, dy);
    if (a != a) return 0;
    // |a| <= pi, so the product stays within the int range.
    return static_cast<int16_t>(0x4000 - wholeAngleUnits(a * 65536.0f / 6.2831855f));
}

void Creature::runDeathScript() {
    if (const char* script = findParam(params, "deathScript")) runActionNow(script);
}

void scaleCreatureStats(Creature* c, float hpScale, float armourScale, float damageScale,
                        float attackScale, float experienceScale) {
    float L = levelGrade;
    // Difficulty 0 softens hit points and damage; 1 to 3 raise them, and 3 also treats the level
    // as 30 grades higher.
    switch (difficulty) {
    case 0: hpScale *= 0.85f, damageScale *= 0.85f; break;
    case 1: hpScale *= 1.2f, damageScale *= 1.8f; break;
    case 2: hpScale *= 1.6f, damageScale *= 2.3f; break;
    case 3: hpScale *= 1.3f, damageScale *= 1.3f, L = L + 30.0f; break;
    default: break;
    }
    if (playerCount == 2) {
        hpScale *= 1.7f;
        damageScale *= 1.4f;
        experienceScale *= 2.0f;
    }
    // R is 12..17 and varies hit points only, by up to about 40 percent between two monsters of
    // one class.
    const float R = static_cast<float>(12 + gameRandom() % 6);

    float hp, armour, damage, attack, experience;
    // Flag 0x200000 takes precedence over 0x100000, and each flag picks its own set of offsets and
    // factors.
    if (levelFlags & 0x200000) {
        hp = R * ((L + 30.0f) * 0.2f) * hpScale;
        armour = ((L + 30.0f) * 0.1f) * 8.0f * armourScale;
        damage = ((L + 16.0f) * 0.2f) * 6.0f * damageScale;
        attack = ((L + 16.0f) * 0.2f) * 8.0f * attackScale;
        experience = ((L + 21.0f) * 0.5f) * 17.0f * experienceScale;
    } else if (levelFlags & 0x100000) {
        hp = R * ((L + 11.3f) * 0.3f) * hpScale;
        armour = ((L + 18.0f) * 0.1f) * 8.0f * armourScale;
        damage = ((L + 14.0f) * 0.2f) * 5.0f * damageScale;
        attack = ((L + 14.0f) * 0.2f) * 8.0f * attackScale;
        experience = ((L + 9.0f) * 0.5f) * 17.0f * experienceScale;
    } else {
        // Example on this tier: grade 10, difficulty 0, one player, all scales 5 and R = 12 give
        // hp 12 * 3.699 * 4.25 = 188, armour 76, damage 59, attack 101 and experience 385.
        hp = R * ((L + 2.33f) * 0.3f) * hpScale;
        armour = ((L + 9.0f) * 0.1f) * 8.0f * armourScale;
        damage = ((L + 4.0f) * 0.2f) * 5.0f * damageScale;
        attack = ((L + 4.0f) * 0.2f) * 7.0f * attackScale + 3.0f;
        experience = ((L + 1.0f) * 0.5f) * 14.0f * experienceScale;
    }
    c->hitPoints = truncToInt16(hp);
    c->armour = truncToInt16(armour);
    // Damage never falls below 1..2, and experience stays unrounded.
    c->maxDamage = std::max<int16_t>(truncToInt16(damage), 2);
    c->minDamage = 1;
    c->attack = truncToInt16(attack);
    c->experience = experience;
}

void Creature::drawTinted(const uint8_t* model, const uint8_t* textures,
                          const uint8_t* shadowModel) {
    // The rows are the scaled heading axes and the translated position; drawOffset pushes the
    // model forward along the heading without moving the creature.
    const float c = cosAngle16(heading), s = sinAngle16(heading), k = drawScale;
    Vec3 at = position;
    if (drawOffset != 0) {
        at.x += drawOffset * c;
        at.y += drawOffset * s;
    }
    Matrix43 m = {{{-s * k, c * k, 0}, {-c * k, -s * k, 0}, {0, 0, k}, {at.x, at.y, at.z}}};

    // Tints are the scene light's current ambient colour for this draw.
    bool tinted = false;
    if (flags & HitFlash) {
        tintSceneLight(255, 255, 255, 0);
        tinted = true;
    }
    if (flags & Charred) {
        scaleSceneLightColours(0.6f, 0.6f, 0.6f);
        tinted = true;
    }
    // Both tints are built from sceneLight.litAmbient and reach full strength at one second; e.g.
    // coldTime 0.5 gives v = 50: red and green -12, blue +100, the fourth channel +25.
    if (schedule) {
        const uint8_t* d = sceneLight.litAmbient;
        if (coldTime > 0) {
            const int v = static_cast<int>(std::min(1.0f, coldTime) * 100.0f);
            tintSceneLight(clampTint(d[0] - v / 4), clampTint(d[1] - v / 4), clampTint(d[2] + 2 * v),
                           clampTint(d[3] + v / 2));
        }
        if (poisonTime > 0) {
            const int w = static_cast<int>(std::min(1.0f, poisonTime) * 100.0f);
            tintSceneLight(clampTint(d[0] - w), clampTint(d[1] + w / 2), clampTint(d[2] - w),
                           clampTint(d[3] + w / 2));
        }
    }
    // Cold and poison mark the draw as tinted even when not scheduled, so the restore below still
    // runs.
    if (coldTime > 0 || poisonTime > 0) tinted = true;

    drawModelShadow(shadowModel ? shadowModel : model, &m, &anim);
    const Vec3 lighting{at.x, at.y, position.z + height * 0.5f};
    drawModel(model, textures, &lighting, &m, &anim, partMask);

    // HitFlash is cleared after the draw, so one flash lasts a single drawn frame.
    if (tinted) {
        if (!keepTintedLighting) {
            restoreSceneLightColours();
        }
        flags &= ~uint32_t(HitFlash);
    }
}

int16_t Creature::turnToward(int turnMode, const Vec3* point) {
    const int maxTurn = wholeAngleUnits(turnRate * kTurnsPerSecondToAngle16PerFrame);
    int desired = atan2Angle16(point->y - position.y, point->x - position.x);
    if (turnMode == 1) desired += 0x8000;
    // The int16 wrap gives the shortest signed turn, -32768..32767.
    const int16_t diff = static_cast<int16_t>(desired - heading);

    // The velocity gains 1 percent of the remaining angle, then loses 20 percent: from rest with
    // diff 10000 it becomes 100 - 20 = 80, then it is clamped to ±maxTurn.
    int16_t v = static_cast<int16_t>(turnVelocity + static_cast<int>(diff * 0.01f));
    v = static_cast<int16_t>(v - static_cast<int>(0.2f * v));
    turnVelocity = static_cast<int16_t>(std::clamp<int>(v, -maxTurn, maxTurn));

    // While slowed by cold, only that fraction of the velocity is applied, but the stored velocity
    // keeps its full value.
    if (freezeLevel >= 1 && freezeLevel <= 60)
        heading = static_cast<int16_t>(
            heading + static_cast<int>((60 - freezeLevel) / 60.0f * turnVelocity));
    else
        heading = static_cast<int16_t>(heading + turnVelocity);
    return diff;
}

Vec3* steerAroundObstacles(Vec3* out, Creature* self, float lookAhead, float, GameObject* target) {
    *out = Vec3{0, 0, 0};
    const int16_t h = self->heading;
    const float c = cosAngle16(h), s = sinAngle16(h), r = self->radius;
    const Vec3& p = self->position;
    const float z = p.z + 13.0f;

    // One probe of the direction from the start: the free fraction (no hit counts as 1).
    auto probe = [&](Vec3 from, Vec3 direction, GameObject** hit) {
        // A negative fraction means nothing was hit, which counts as fully free.
        const float f = sweepWorldAndObjects(currentWorld, &from, &direction, 1.0f, self, hit, 3);
        return f < 0 ? 1.0f : f;
    };
    const Vec3 ahead{c * lookAhead, s * lookAhead, r};
    GameObject *OF = nullptr, *OL = nullptr, *OR = nullptr;
    const float F = probe(Vec3{p.x, p.y, z}, ahead, &OF);
    const float FL = probe(Vec3{p.x - s * r, p.y + c * r, z}, ahead, &OL);
    const float FR = probe(Vec3{p.x + s * r, p.y - c * r, z}, ahead, &OR);

    if (F >= 1 && FL >= 1 && FR >= 1) {
        self->steerSide = SteerNone;
        return out;
    }
    // A side is chosen only once per obstruction; side probes of radius + 5 test the room to the
    // left and right.
    if (self->steerSide != SteerRight && self->steerSide != SteerLeft) {
        const float m = std::min({F, FL, FR});
        GameObject *SOL = nullptr, *SOR = nullptr;
        const float SL = probe(Vec3{p.x, p.y, z}, Vec3{-s * (r + 5), c * (r + 5), r}, &SOL);
        const float SR = probe(Vec3{p.x, p.y, z}, Vec3{s * (r + 5), -c * (r + 5), r}, &SOR);
        // When the nearest hit of any forward probe is the target itself, no side step is given
        // and the side stays unset.
        if (target && ((OF == target && F == m) || (OL == target && FL == m) ||
                       (OR == target && FR == m)))
            return out;
        int side;
        // The side with the target is taken if the target lies nearer than that side's wall;
        // otherwise the side away from a blocked flank, and finally the side away from a blocked
        // right forward probe.
        if (SOL == target && m > SL) side = SteerLeft;
        else if (SOR == target && m > SR) side = SteerRight;
        else if (SR < 1) side = SteerLeft;
        else if (SL < 1) side = SteerRight;
        else side = FR < 1 ? SteerLeft : SteerRight;
        self->steerSide = side;
    }
    // 12000 Angle16 units, about 66 degrees off the heading.
    const int16_t turned = static_cast<int16_t>(self->steerSide == SteerRight ? h - 12000 : h + 12000);
    out->x = cosAngle16(turned) * 2.0f * r;
    out->y = sinAngle16(turned) * 2.0f * r;
    return out;
}

void Creature::teleportAside(const Vec3* facePoint, float distance) {
    // The draw advances gameSeed, whose bit 0x10000 then sets the search direction.
    gameRandom();
    const int step = (gameSeed & 0x10000) ? -2048 : 2048;
    int16_t h = heading;
    float best = 0;
    int16_t bestHeading = h;
    // 32 headings 2048 units apart cover the full circle in steps of 11.25 degrees, starting at
    // the current heading.
    for (int i = 0; i < 32; ++i) {
        Vec3 from{position.x, position.y, position.z + 12.0f};
        Vec3 direction{cosAngle16(h) * distance, sinAngle16(h) * distance, 0};
        float f = sweepWorld(currentWorld, &from, &direction, 1200.0f, 0);
        if (f < 0 || f > 1) f = 1;
        if (f > best) {
            const Vec3 reached{position.x + cosAngle16(h) * distance * f,
                               position.y + sinAngle16(h) * distance * f, position.z};
            const float floor = findHighestFloor(&reached, radius);
            // A heading counts only if the ground where the sweep stops lies within 12 of the
            // creature's height; a fully free heading ends the search.
            if (floor > position.z - 12.0f && floor < position.z + 12.0f) {
                best = f;
                bestHeading = h;
            }
        }
        if (best == 1.0f) break;
        h = static_cast<int16_t>(h + step);
    }
    // With no acceptable heading the creature stays put, but it is still relinked and turned to
    // the point.
    if (best > 0) {
        position.x += cosAngle16(bestHeading) * distance * best;
        position.y += sinAngle16(bestHeading) * distance * best;
    }
    relinkInGrid(this);
    if (facePoint)
        heading = static_cast<int16_t>(
            atan2Angle16(facePoint->y - position.y, facePoint->x - position.x));
}
