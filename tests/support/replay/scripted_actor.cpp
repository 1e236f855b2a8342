/*
 * Drives a hero object from a fixed script instead of input. Each update picks the move in force
 * by gameTick, steps toward that move's point, then fires the strikes and shots due on that frame.
 * Each strike or shot aims at the nearest target found by a full object scan. The scan goes
 * through forEachObject, which hands a Nearest record to considerTarget through its context
 * pointer. Damage taken comes off the player record, not the object, and spawnScriptedActor sets
 * the record's hit points around construction before scheduling the actor for every frame.
 */
#include "tests/support/replay/scripted_actor.h"

#include "creatures/missile_weapon.h"
#include "engine/math/angle16.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/player_record.h"

#include <cmath>
#include <cstring>

namespace testsupport::replay {

namespace {

// Search state for considerTarget: from and reach are the query, and alsoClass admits one class
// that is not a creature. best and bestGap hold the closest target found so far, and best stays
// null when nothing qualifies.
struct Nearest {
    const GameObject* from;
    float reach;
    const char* alsoClass = nullptr;
    GameObject* best = nullptr;
    float bestGap = 0;
};

// Skips the searcher itself, heroes and objects flagged not alive. A creature counts only with hit
// points above 0. Any other object counts only when alsoClass is set, the object is not Hidden and
// its class name matches alsoClass exactly.
void considerTarget(GameObject* o, void* context) {
    auto& n = *static_cast<Nearest*>(context);
    if (o == n.from || (o->flags & (IsHero | NotAlive))) return;
    if (o->flags & IsCreature) {
        if (static_cast<Creature*>(o)->hitPoints <= 0) return;
    } else if (!n.alsoClass || (o->flags & Hidden) || std::strcmp(o->className(), n.alsoClass) != 0) {
        return;
    }
    const float dx = o->position.x - n.from->position.x, dy = o->position.y - n.from->position.y;
    // Gap between the two surfaces: centres 100 apart with radii 20 and 16 give a gap of 64, which
    // still counts at reach 64. Overlapping objects give a negative gap and beat any object
    // farther off.
    const float gap = std::sqrt(dx * dx + dy * dy) - o->radius - n.from->radius;
    if (gap > n.reach) return;
    // The strict comparison keeps the first object met when two gaps are equal, so ties fall to
    // forEachObject's order.
    if (!n.best || gap < n.bestGap) {
        n.best = o;
        n.bestGap = gap;
    }
}

} // namespace

ScriptedActor::ScriptedActor(const Vec3* at, int16_t facing, int32_t index, const ActorScript* script)
    : Player(at, facing, index), script_(script) {}

void ScriptedActor::update() {
    const int32_t frame = gameTick;
    // The move in force: the last one begun.
    const ActorMove* move = nullptr;
    // The last move in the list whose from has passed wins, so the list's order decides, not the
    // highest from.
    for (const ActorMove& m : script_->moves)
        if (m.from <= frame) move = &m;
    if (move) {
        const float dx = move->to.x - position.x, dy = move->to.y - position.y;
        const float left = std::sqrt(dx * dx + dy * dy);
        if (left > 0.001f) {
            // The step is capped at what is left. With 10 left at speed 4 the actor moves 4; at 3
            // left it lands exactly on the point, and the 0.001 test then stops further steps. z
            // snaps to the target's z.
            const float step = left < move->speed ? left : move->speed;
            position.x += dx / left * step;
            position.y += dy / left * step;
            position.z = move->to.z;
            heading = int16_t(atan2Angle16(dy, dx));
            // Relinked after every position change so grid searches find the actor at its new
            // place.
            relinkInGrid(this);
        }
    }
    for (const ActorStrike& s : script_->strikes) {
        // Due frames for from 10, every 15, until 60 are 10, 25, 40 and 55. An every of 0 or less
        // disables the entry.
        if (frame < s.from || frame > s.until || s.every <= 0 || (frame - s.from) % s.every != 0) continue;
        Nearest n{this, s.reach, s.alsoClass};
        forEachObject(considerTarget, &n);
        if (!n.best) continue;
        strikesLanded += resolveHit(n.best, this, s.minDamage, s.maxDamage, s.attack, 0, s.weaponFlags,
                                    s.hitFlags);
    }
    for (const ActorShot& s : script_->shots) {
        if (frame < s.from || frame > s.until || s.every <= 0 || (frame - s.from) % s.every != 0) continue;
        // No alsoClass is given here, so only living creatures are shot at.
        Nearest n{this, s.reach};
        forEachObject(considerTarget, &n);
        if (!n.best) continue;
        const Vec3 from{position.x, position.y, position.z + 48.0f};
        const float dx = n.best->position.x - from.x, dy = n.best->position.y - from.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Skips a target straight above or below, where there is no horizontal direction to fire
        // along.
        if (!(d > 0.001f)) continue;
        const Vec3 v{dx / d * s.speed, dy / d * s.speed, 0.0f};
        const int16_t h = int16_t(atan2Angle16(dy, dx));
        // Row 0 supplies the missile's model and texture; with no row, both are passed as null.
        // shotsFired counts only missiles the pool actually created.
        const EquipmentModelRow* row = equipmentModelRow(0);
        if (createPooledObject<MissileWeapon>(MissilePlain, row ? row->modelData : nullptr,
                                              row ? row->textureData : nullptr, &from, &v, int16_t(h - 0x4000),
                                              this, 0, 0, s.minDamage, s.maxDamage, 0, 0, s.attack,
                                              int(s.hitFlags)))
            ++shotsFired;
    }
}

void ScriptedActor::takeDamage(int amount, GameObject*, uint32_t) {
    // The attacker and kinds are ignored, and without a record the damage is lost.
    if (PlayerRecord* r = playerRecordAt(playerIndex)) {
        r->hitPoints -= float(amount);
        if (r->hitPoints < 1.0f) r->hitPoints = 1.0f;
    }
}

ScriptedActor* spawnScriptedActor(int32_t index, const Vec3& at, int16_t heading,
                                  const ActorScript& script, float hitPoints) {
    if (PlayerRecord* r = playerRecordAt(index)) r->hitPoints = hitPoints;
    // Returns null when the pool gives no object; only a created actor is scheduled for every
    // frame.
    ScriptedActor* actor = createPooledObject<ScriptedActor>(&at, heading, index, &script);
    // The hero's construction brings the record's hit points down to its maximum: the
    // actor's own come after it.
    if (PlayerRecord* r = playerRecordAt(index)) r->hitPoints = hitPoints;
    if (actor) scheduleEveryFrame(actor);
    return actor;
}

} // namespace testsupport::replay
